// The internal branch and bound of the integer layer: the set-up's one-sided
// elimination and unit-cube test, the search's outcomes, limit, conflicts and
// proofs, the tear-down after an interruption, the models read from the
// private simplex, and model mutation under the layer's integer test.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "foundation/exception.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/model_mutation.h"
#include "theories/laz/laz_proof.h"
#include "tests/laz/laz_fixture.h"

namespace bron {
namespace {

// Each test, and within the table tests each row, calls make_bb first, then assumes atoms and
// drives the solver z from inside. x and y are null until make_bb has run, so sum(), vx() and vy()
// must not be used before it.
struct InternalBB : laz_test::LazFixture {
    // The theory options are written after make(), which sets up the solver. A limit of 0 stands
    // for an unlimited search.
    void make_bb(bool proofs, bool elimination, bool cube, int limit = 0)
    {
        make(proofs);
        conf.theory.la.laz_internal_branch_and_bound = true;
        conf.theory.la.laz_equality_elimination = elimination;
        conf.theory.la.laz_unit_cube_test = cube;
        conf.theory.la.laz_internal_branch_and_bound_limit = limit;
        x = var("x");
        y = var("y");
    }
    Term_ const* sum(long a, long b) { return tm.make_plus(times(a, x), times(b, y)); }
    Term_ const* le(Term_ const* t, long k) { return tm.make_leq(t, num(k)); }
    // The same less-or-equal builder with its sides swapped: ge(x, 1) is the atom 1 <= x.
    Term_ const* ge(Term_ const* t, long k) { return tm.make_leq(num(k), t); }
    int vx() { return la->get_mapper().variable(x, true); }
    int vy() { return la->get_mapper().variable(y, true); }
    // Finds a counter by its exact name in the printed statistics and parses its text. A name that
    // is not listed reads as 0.
    uint64_t stat(const char* name)
    {
        std::vector<std::pair<std::string, std::string>> stats;
        z->get_stats(stats);
        for (auto const& kv : stats) {
            if (kv.first == name) {
                return std::stoull(kv.second);
            }
        }
        return 0;
    }

    // Puts a != k straight on the simplex: the solver itself would split it.
    void push_disequality(Term_ const* atom)
    {
        // The order matters: the atom is registered, mapped to a constraint id, turned into a
        // linear term under that id and told to the simplex, and then pushed. A failing
        // ASSERT_TRUE leaves this helper, not the test that called it.
        la->tell_atom(atom);
        const int k = la->get_mapper().map_term(atom, true, nullptr, true);
        la::LinearTerm t = la->get_mapper().linear_term(k);
        la->get_constraint_mapper().tell_constraint(la->get_simplex(), k, t);
        ASSERT_TRUE(la->get_simplex()->push_constraint(k));
    }

    Term_ const* x = nullptr;
    Term_ const* y = nullptr;
};

TEST_F(InternalBB, OneSidedVariablesLeaveTheProblem)
{
    // A positive sign means that the eliminated variable is bounded from above by the constraints
    // in its record, a negative one that it is bounded from below. In the third row y <= 10 - x
    // and y <= x - 2 both bound y from above, so one record holds both ids. With x != 3 on the
    // simplex no elimination is expected, although the disequality does not mention y.
    struct Case {
        const char* name;
        std::vector<int> negated; // positions assumed negated
        int skipped;              // position skipped, -1 none
        int sign;                 // 0: no record; else the record is sign * the first variable
        std::vector<int> ids;     // positions of the record's ids
    };
    // The first variable is y here: x + y <= 10 reads 1*y + 1*x <= 10.
    const Case cases[] = {
        {"x + y <= 10", {}, -1, 1, {0}},
        {"x + y >= 3", {}, -1, -1, {0}},
        {"x + y <= 10, x - y >= 2", {}, -1, 1, {0, 1}},
        {"x + y <= 10, x != 3", {}, -1, 0, {}},
        {"x + y <= 10 skipped", {}, 0, 0, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make_bb(false, true, true);
        std::vector<Term_ const*> atoms;
        const std::string name = c.name;
        // The atoms are picked by text in the row's name, so renaming a row can change the problem
        // it runs. The rows with x != 3 and with the skipped atom both fall through to the plain x
        // + y <= 10.
        if (name.find(">= 3") != std::string::npos) {
            atoms = {ge(sum(1, 1), 3)};
        } else if (name.find("x - y") != std::string::npos) {
            atoms = {le(sum(1, 1), 10), ge(sum(1, -1), 2)};
        } else {
            atoms = {le(sum(1, 1), 10)};
        }
        std::vector<TheoryLit> lits;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const bool neg = std::find(c.negated.begin(), c.negated.end(), static_cast<int>(i)) != c.negated.end();
            lits.emplace_back(atoms[i], neg);
        }
        ASSERT_TRUE(assume_lits(lits));
        // The disequality goes on after the literals are assumed and stays out of lits, so no
        // position in the table can refer to it.
        if (name.find("!=") != std::string::npos) {
            push_disequality(tm.make_equal(x, num(3)));
        }
        hsh::HashSet<TheoryLit> skip;
        if (c.skipped >= 0) {
            skip.insert(lits[static_cast<std::size_t>(c.skipped)]);
        }
        // Set-up may take new constraint ids from the mapper. The value saved here is compared
        // after internal_bb_deinit, which has to put the counter back.
        const int next = la->get_mapper().next_constraint_;
        z->internal_bb_init(skip);
        if (c.sign == 0) {
            EXPECT_TRUE(z->eliminated_vars.empty());
        } else {
            // One record is enough: once y has left together with x + y <= 10, no constraint on x
            // remains.
            ASSERT_EQ(1u, z->eliminated_vars.size());
            // The direction is stored as the sign of the variable number, so one integer carries
            // both the variable and the side that bounds it.
            EXPECT_EQ(c.sign * la->get_constraint_mapper().get_all_vars()[0], z->eliminated_vars[0].first);
            std::vector<int> ids;
            for (int p : c.ids) {
                ids.push_back(la->get_mapper().lit_to_constraint(lits[static_cast<std::size_t>(p)]));
            }
            EXPECT_EQ(sorted(ids), sorted(z->eliminated_vars[0].second));
        }
        z->internal_bb_deinit();
        EXPECT_EQ(next, la->get_mapper().next_constraint_);
    }
}

TEST_F(InternalBB, UnitCubeTest)
{
    // Code 0 means that the shrunken problem was feasible and its constraints stay pushed; code 2
    // means that a search is still needed. Rounding x and y moves each by at most 1/2 and x + y by
    // at most 1, so the band 3..7 shrinks to 4..6. For 2x - y = 0 the shift is (2 + 1) / 2 = 3/2,
    // which would ask for a value both >= 3/2 and <= -3/2.
    struct Case {
        const char* name;
        bool equation; // 2x - y = 0 instead of 3 <= x + y <= 7
        bool cube;
        int code;
    } cases[] = {
        {"band, cube on", false, true, 0},
        {"band, cube off", false, false, 2},
        {"2x - y = 0, cube on", true, true, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make_bb(false, false, c.cube);
        if (c.equation) {
            ASSERT_TRUE(assume_all({tm.make_equal(sum(2, -1), num(0))}));
        } else {
            ASSERT_TRUE(assume_all({ge(sum(1, 1), 3), le(sum(1, 1), 7)}));
        }
        // The private simplex and the fresh constraints are inspected between init and deinit,
        // while they still exist.
        EXPECT_EQ(c.code, z->internal_bb_init(hsh::HashSet<TheoryLit>()));
        la::Solver* bb = z->bb_solver;
        const std::vector<int> on_stack = bb->get_constraints_on_stack();
        std::vector<QNumber> cube_bounds;
        // bb_fresh_constraints also lists cube constraints that were popped, so the stack decides
        // which are in force. Taking the absolute value keeps the check independent of whether the
        // bound is stored for x + y or for its negation.
        for (int id : z->bb_fresh_constraints) {
            const la::RangeConstraint& rc = bb->constraints_[id];
            if (std::find(on_stack.begin(), on_stack.end(), id) != on_stack.end()) {
                cube_bounds.push_back(abs(rc.bound.r()));
            }
        }
        if (c.code == 0) {
            // x + y >= 4 and x + y <= 6 stay pushed.
            std::sort(cube_bounds.begin(), cube_bounds.end());
            EXPECT_EQ((std::vector<QNumber>{QNumber(4), QNumber(6)}), cube_bounds);
        } else {
            EXPECT_TRUE(cube_bounds.empty()) << "failed cube constraints are popped";
            // The failed cube must leave no trace: without its two constraints the rational
            // relaxation is feasible again, and the search can start from it.
            EXPECT_TRUE(bb->check(false));
        }
        // Two cube constraints are recorded whether the cube succeeds or fails, one for each side
        // of the band or of the equation. With the cube off there are none.
        EXPECT_EQ(c.cube ? 2u : 0u, z->bb_fresh_constraints.size());
        z->internal_bb_deinit();
    }
}

TEST_F(InternalBB, SearchOutcomes)
{
    // The result is -1 for a conflict, 0 when the limit stops the search, 1 for a model found by
    // the search and 2 for a model from the unit cube. For 2x = 1 the private value is x = 1/2,
    // and the sides x <= 0 and x >= 1 both fail at once, hence exactly two branches. For 2x + 2y =
    // 1 the sum is 1/2 at every rational point, so the box is what keeps the unlimited search
    // finite. The limit rows accept one branch more than the limit.
    struct Case {
        const char* name;
        bool proofs;
        bool cube;
        int limit;
        int result;
        uint64_t min_branches;
        uint64_t max_branches;
    } cases[] = {
        {"2x = 1 by two bounds", false, true, 0, -1, 2, 2},
        {"2x = 1 by two bounds, proofs", true, true, 0, -1, 2, 2},
        {"1 <= x <= 3", false, false, 0, 1, 0, 0},
        {"3 <= x + y <= 7, unit cube", false, true, 0, 2, 0, 0},
        {"2x + 2y = 1 in a box, no limit", false, false, 0, -1, 2, 1000},
        {"2x + 2y = 1 in a box, no limit, proofs", true, false, 0, -1, 2, 1000},
        {"2x + 2y = 1 in a box, limit 1", false, false, 1, 0, 1, 2},
        {"2x + 2y = 1 in a box, limit 3", false, false, 3, 0, 3, 4},
        {"2x + 2y = 1 in a box, limit 5", false, false, 5, 0, 5, 6},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make_bb(c.proofs, false, c.cube, c.limit);
        const std::string name = c.name;
        std::vector<Term_ const*> atoms;
        // The substrings are specific enough to keep the rows apart: "2x + 2y = 1" does not
        // contain "2x = 1", and "3 <= x + y <= 7" does not contain "1 <= x".
        if (name.find("2x = 1") != std::string::npos) {
            // Written as two inequalities instead of an equation, so that the conflict has two
            // separate ids to be checked below.
            atoms = {ge(times(2, x), 1), le(times(2, x), 1)};
        } else if (name.find("1 <= x") != std::string::npos) {
            atoms = {ge(x, 1), le(x, 3)};
        } else if (name.find("x + y <=") != std::string::npos) {
            atoms = {ge(sum(1, 1), 3), le(sum(1, 1), 7)};
        } else {
            atoms = {tm.make_equal(sum(2, 2), num(1)), ge(x, -3), le(x, 3), ge(y, -3), le(y, 3)};
        }
        ASSERT_TRUE(assume_all(atoms));
        // Both counters are saved after the atoms are assumed, so any difference later comes from
        // the run itself.
        const int next = la->get_mapper().next_constraint_;
        const int next_var = la->get_mapper().next_var_;
        const int r = z->internal_bb(hsh::HashSet<TheoryLit>(), c.limit);
        EXPECT_EQ(c.result, r);
        // An exact 1 in each row relies on make_bb starting with fresh counters.
        EXPECT_EQ(1u, stat("num internal branch and bound calls"));
        const uint64_t branches = stat("num internal branch and bound branches");
        EXPECT_LE(c.min_branches, branches);
        EXPECT_GE(c.max_branches, branches);
        EXPECT_EQ(r == 0 ? 1u : 0u, stat("num internal branch and bound timeouts"));
        // Every id and proof of the run is given back.
        EXPECT_EQ(next, la->get_mapper().next_constraint_);
        EXPECT_EQ(next_var, la->get_mapper().next_var_);
        EXPECT_TRUE(z->bb_frames.empty());
        EXPECT_TRUE(z->bb_proofs.empty());
        if (r == -1) {
            // The conflict holds problem constraints only, no branch.
            std::vector<int> ids = z->conflict;
            // Branch constraints lose their ids when the run ends, so one left in the conflict
            // would refer to nothing. Each id must therefore belong to one of the assumed atoms.
            for (int id : ids) {
                EXPECT_TRUE(std::find_if(atoms.begin(), atoms.end(), [&](Term_ const* a) { return this->id(a) == id; }) !=
                            atoms.end())
                    << id;
            }
            if (name.find("2x = 1") != std::string::npos) {
                EXPECT_EQ(sorted({id(atoms[0]), id(atoms[1])}), sorted(ids));
            }
        } else {
            EXPECT_TRUE(z->conflict.empty());
        }
        // The proof is requested in all rows and must be null unless proofs are on and the run
        // ended in a conflict. The test holds the result and releases it at the end of the row.
        proof::Proof* p = z->get_conflict_proof();
        if (c.proofs && r == -1) {
            // The root of the proof must be a split whose two branches both carry a proof, since
            // the conflict needs both sides refuted.
            auto* split = dynamic_cast<laz::LaZInternalBBProof*>(p);
            ASSERT_TRUE(split != nullptr);
            EXPECT_TRUE(split->branch1 != nullptr && split->branch2 != nullptr);
            // The two sides are t <= k and t >= k + 1 of one form.
            la::LinearTerm a = split->term1;
            la::LinearTerm b = split->term2;
            // Which side is stored first is not fixed, so the terms are swapped to put the upper
            // bound in a. For 2x = 1 they are x <= 0 and x >= 1, and 0 + 1 = 1 shows that no
            // integer lies between the sides.
            if (a.relation == la::LinearTerm::GE) {
                std::swap(a, b);
            }
            EXPECT_EQ(la::LinearTerm::LE, a.relation);
            EXPECT_EQ(la::LinearTerm::GE, b.relation);
            EXPECT_EQ(a.constant + QNumber(1), b.constant);
            EXPECT_EQ(a.sum.to_str(true), b.sum.to_str(true));
        } else {
            EXPECT_TRUE(p == nullptr);
        }
        proof::Proof::release(p);
    }
}

TEST_F(InternalBB, BackjumpOverADecisionTheConflictNeverUsed)
{
    // x = 1/2 with room above, y = 1/2 forced: under x's first side the
    // frame on y fails without x's bound, so x's second side is skipped.
    int backjumps = 0;
    int finals = 0;
    // The variable and the side taken first may change with the seed, so 16 seeds are tried, each
    // with and without proofs. The skip needs x >= 1 as the first side: x <= 0 clashes directly
    // with 2x >= 1, which brings x's bound into the conflict.
    for (int seed = 1; seed <= 16; ++seed) {
        for (bool proofs : {false, true}) {
            SCOPED_TRACE(std::to_string(seed) + (proofs ? " with proofs" : ""));
            std::ostringstream out;
            // The search reports a backjump in its log alone, so the log is captured here. The
            // stream lives for one iteration; the solver is destroyed and logger.out is put back
            // before the stream goes away.
            logger.out = &out;
            logger.verbosity = 4;
            logger.enable_section("LAZ");
            // Set ahead of make_bb, so that the seed is in place when the solver is built.
            conf.random_seed = seed;
            make_bb(proofs, false, false);
            Term_ const* x_low = ge(times(2, x), 1);
            Term_ const* y_low = ge(times(2, y), 1);
            Term_ const* y_high = le(times(2, y), 1);
            ASSERT_TRUE(assume_all({x_low, le(x, 5), y_low, y_high}));
            EXPECT_EQ(-1, z->internal_bb(hsh::HashSet<TheoryLit>(), 0));
            const std::string text = out.str();
            const bool jumped = text.find("LAZ - internal BB: backjumping over constraint: ") != std::string::npos;
            backjumps += jumped ? 1 : 0;
            finals += text.find("LAZ - internal BB: final conflict!") != std::string::npos ? 1 : 0;
            // x's lower bound enters only through a conflict of x's first side.
            std::vector<int> ids = sorted(z->conflict);
            // The conflict is compared as a set, so repeated ids are dropped before its size is
            // used.
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            // Two ids without a backjump are also correct: if y is split first, y <= 0 contradicts
            // 2y >= 1 and y >= 1 contradicts 2y <= 1, and x plays no part. The bound x <= 5
            // belongs to neither expected set.
            if (jumped || ids.size() == 2) {
                EXPECT_EQ(sorted({id(y_low), id(y_high)}), ids);
            } else {
                EXPECT_EQ(sorted({id(x_low), id(y_low), id(y_high)}), ids);
            }
            proof::Proof* p = z->get_conflict_proof();
            if (proofs) {
                auto* split = dynamic_cast<laz::LaZInternalBBProof*>(p);
                ASSERT_TRUE(split != nullptr);
                ASSERT_EQ(1u, split->term1.sum.size());
                if (jumped) {
                    // The skipped side leaves the first side's proof: the split on y.
                    EXPECT_EQ(vy(), split->term1.sum.begin()->var);
                }
            }
            proof::Proof::release(p);
            z.reset();
            logger.out = &std::cout;
        }
    }
    // At least one seed must reach the backjump, or the checks guarded by jumped would prove
    // nothing. The 32 final conflicts are 16 seeds times two proof settings.
    EXPECT_GT(backjumps, 0);
    EXPECT_EQ(32, finals);
}

TEST_F(InternalBB, UnsatProofEquationBranchesOnTheSecondMeeting)
{
    // x + y = 2u and x + y = 2v + 1 are tight at every private model and
    // combine into 2v - 2u = -1: the proof's equation leads first to a
    // variable branch, which leaves it standing, then to a split on v - u.
    std::ostringstream out;
    logger.out = &out;
    logger.verbosity = 4;
    logger.enable_section("LAZ");
    make_bb(false, false, false);
    // This mode makes the search look at the proof's equation when it chooses a branch.
    conf.theory.la.laz_cuts_from_proofs_mode = 1;
    Term_ const* u = var("u");
    Term_ const* v = var("v");
    std::vector<Term_ const*> atoms{tm.make_equal(tm.make_plus(sum(1, 1), times(-2, u)), num(0)),
                                    tm.make_equal(tm.make_plus(sum(1, 1), times(-2, v)), num(1))};
    // The bounds make the search finite. They do not cause the conflict, which comes from parity:
    // x + y would have to be both even and odd.
    for (Term_ const* t : {x, y, u, v}) {
        atoms.push_back(ge(t, -3));
        atoms.push_back(le(t, 3));
    }
    ASSERT_TRUE(assume_all(atoms));
    EXPECT_EQ(-1, z->internal_bb(hsh::HashSet<TheoryLit>(), 0));
    const std::string text = out.str();
    // z is a fixture member and outlives this function, so the logger must stop pointing at the
    // local stream before the stream is destroyed.
    logger.out = &std::cout;
    std::size_t proofs = 0;
    for (std::size_t at = text.find("LAZ - internal BB: branching on unsat proof: "); at != std::string::npos;
         at = text.find("LAZ - internal BB: branching on unsat proof: ", at + 1)) {
        ++proofs;
    }
    // The first meeting with the equation gives a variable branch, the second the split on v - u.
    // From 2v - 2u = -1 follows v - u = -1/2, so the sides are v - u <= -1 and v - u >= 0, and
    // both contradict the equation.
    EXPECT_GE(proofs, 2u);
    // The split on the equation's form: a branch over both variables.
    bool equation_side = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A branch on one variable prints no " + ", so a "going" line that contains one shows a
        // split on a form of several variables.
        if (line.find("internal BB: going ") != std::string::npos && line.find(" + ") != std::string::npos) {
            equation_side = true;
        }
    }
    EXPECT_TRUE(equation_side) << text;
}

TEST_F(InternalBB, UnitCubeModelMustKeepTheDisequalities)
{
    // 0 <= x - y <= 3 with x - y != 0, 1, 2, 3 has no integer point; the cube
    // shifts the disequalities to -1, 0, 1, 2, so a rounded point may hit one.
    for (bool cube : {true, false}) {
        // Both settings must end in -1. The cube shrinks 0..3 to 1..2, where x = 3/2, y = 0 is a
        // rational point; rounding x gives a difference of 1 or 2, and both are forbidden. A cube
        // model therefore has to be checked against the original disequalities before it is
        // accepted.
        make_bb(false, true, cube);
        Term_ const* d = sum(1, -1);
        ASSERT_TRUE(assume_all({ge(d, 0), le(d, 3), ge(x, -5), le(x, 5), ge(y, -5), le(y, 5)}));
        for (long k = 0; k <= 3; ++k) {
            push_disequality(tm.make_equal(d, num(k)));
        }
        // The value x - y = 1/2 satisfies all bounds and disequalities, so the conflict below must
        // come from the integer search and not from the simplex.
        ASSERT_TRUE(la->get_simplex()->check(false)) << "feasible over the rationals";
        EXPECT_EQ(-1, z->internal_bb(hsh::HashSet<TheoryLit>(), 0)) << "cube " << cube;
    }
}

TEST_F(InternalBB, InterruptedRunStillGivesItsIdsAndProofsBack)
{
    int interrupted = 0;
    // The 14 runs allow 0, 3, ..., 39 polls, so the interruption falls at different depths of
    // set-up and search. Proofs and the cube are on, so that proofs and fresh constraints may
    // exist when it strikes.
    for (int polls = 0; polls < 40; polls += 3) {
        SCOPED_TRACE(polls);
        make_bb(true, false, true);
        ASSERT_TRUE(assume_all({tm.make_equal(sum(2, 2), num(1)), ge(x, -3), le(x, 3), ge(y, -3), le(y, 3)}));
        const int next = la->get_mapper().next_constraint_;
        const int next_var = la->get_mapper().next_var_;
        laz_test::ThrowAfter stop(polls);
        z->set_termination_test(&stop);
        try {
            z->internal_bb(hsh::HashSet<TheoryLit>(), 0);
        } catch (const TerminationTest::terminated&) {
            ++interrupted;
        }
        // The solver keeps a pointer to stop, which is local to this iteration, so the pointer is
        // cleared before stop is destroyed.
        z->set_termination_test(nullptr);
        EXPECT_EQ(next, la->get_mapper().next_constraint_);
        EXPECT_EQ(next_var, la->get_mapper().next_var_);
        EXPECT_TRUE(z->bb_fresh_constraints.empty());
        EXPECT_TRUE(z->bb_proofs.empty());
        EXPECT_TRUE(z->bb_frames.empty());
    }
    // Runs with many polls may finish normally. At least three must be cut short, or the tear-down
    // after an exception would hardly be tested.
    EXPECT_GT(interrupted, 2);
}

TEST_F(InternalBB, PrivateModelValuesAreRoundedOnlyForTheUnitCube)
{
    // State 4 is the model of the unit cube, state 3 that of a search. Rounding goes to the
    // nearest integer, with halves going down: ceil(v - 1/2) turns 5/2 into 2, 13/5 into ceil(2.1)
    // = 3 and -5/2 into -3. In state 3 the same 5/2 is returned as it is.
    struct Case {
        QNumber value;
        int state;
        QNumber read;
    } cases[] = {
        {QNumber(5L, 2L), 4, QNumber(2)},   {QNumber(13L, 5L), 4, QNumber(3)}, {QNumber(-5L, 2L), 4, QNumber(-3)},
        {QNumber(7), 4, QNumber(7)},        {QNumber(5L, 2L), 3, QNumber(5L, 2L)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value.to_str() + " in state " + std::to_string(c.state));
        make_bb(false, true, true);
        ASSERT_TRUE(assume_all({le(x, 10)}));
        z->bb_solver = new la::Solver(false, 0);
        // The exact value and the simplex's working value are separate stores. Both are filled, so
        // that the plain and the abstract getter can be held to the same answer.
        la::SimplexProbe::model_values(*z->bb_solver)[vx()] = c.value;
        la::SimplexProbe::cur_beta(*z->bb_solver)[vx()] = la::DNumber(c.value);
        z->model_state = c.state;
        QNumber q;
        ASSERT_TRUE(z->internal_bb_get_value(vx(), &q));
        EXPECT_EQ(c.read, q);
        la::DNumber d;
        ASSERT_TRUE(z->internal_bb_get_abstract_value(vx(), &d));
        EXPECT_EQ(la::DNumber(c.read), d);
        // A variable the set-up eliminated has no abstract value here.
        z->eliminated_set.insert(vx());
        EXPECT_FALSE(z->internal_bb_get_abstract_value(vx(), &d));
    }
}

TEST_F(InternalBB, EliminatedVariablesTakeTheTightestCandidate)
{
    struct Bound {
        long coeff;
        la::LinearTerm::op op;
        long k;
    };
    // With sign 1 the constraints are upper bounds, and the smallest is rounded down: min(7/2, 2)
    // = 2. With sign -1 they are lower bounds, and the largest is rounded up: max(7/2, 2) gives 4.
    // A negative coefficient flips the relation, so -2x >= -7 is x <= 7/2 and gives 3. An empty
    // record gives 0.
    struct Case {
        const char* name;
        int sign;
        std::vector<Bound> bounds;
        long value;
    } cases[] = {
        {"from above: 3.5 and 2 give 2", 1, {{2, la::LinearTerm::LE, 7}, {1, la::LinearTerm::LE, 2}}, 2},
        {"from below: 3.5 and 2 give 4", -1, {{2, la::LinearTerm::GE, 7}, {1, la::LinearTerm::GE, 2}}, 4},
        {"from above through -x >= -7/2", 1, {{-2, la::LinearTerm::GE, -7}}, 3},
        {"no constraint", 1, {}, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make_bb(false, true, true);
        ASSERT_TRUE(assume_all({le(x, 10)}));
        z->bb_solver = new la::Solver(false, 0);
        std::vector<int> ids;
        for (Bound const& b : c.bounds) {
            // These ids belong to no assumed atom; their terms are put straight into linear_terms,
            // where build_model can look them up through the record.
            const int id = 1000 + static_cast<int>(ids.size());
            la::LinearTerm t;
            t.sum.add_var(QNumber(b.coeff), vx());
            t.relation = b.op;
            t.constant = QNumber(b.k);
            z->linear_terms[id] = t;
            ids.push_back(id);
        }
        // The record is written by hand in the form that set-up produces, signed variable first
        // and then the ids, so no search has to run.
        z->eliminated_vars.emplace_back(c.sign * vx(), ids);
        z->model_state = 3;
        // The records stay for a model built again (the array engine asks for
        // values during its check): each build gives the same value.
        for (int build = 0; build < 2; ++build) {
            z->build_model(std::vector<la::Equation>());
            QNumber q;
            ASSERT_TRUE(z->get_model_value(vx(), &q));
            EXPECT_EQ(QNumber(c.value), q) << "build " << build;
        }
    }
}

TEST_F(InternalBB, ModelCallsWithoutAModel)
{
    make_bb(false, true, true);
    ASSERT_TRUE(assume_all({le(x, 10)}));
    // State 0 means that no model is available. Each of the three calls must then throw, with a
    // message that names the method.
    z->model_state = 0;
    struct Case {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"unexpected call to laz::Solver::build_model()", [&] { z->build_model(std::vector<la::Equation>()); }},
        {"unexpected call to laz::Solver::get_model_value()",
         [&] {
             QNumber q;
             z->get_model_value(vx(), &q);
         }},
        {"unexpected call to laz::Solver::build_abstract_model()",
         [&] { z->build_abstract_model(hsh::HashSet<Term_ const*>()); }},
    };
    for (Case const& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(c.message), e.what());
        }
    }
    // A fractional private value of an integer variable in a search model.
    z->bb_solver = new la::Solver(false, 0);
    la::SimplexProbe::model_values(*z->bb_solver)[vx()] = QNumber(1L, 2L);
    // State 3 does not round, so x = 1/2 must be refused instead of being handed out as the value
    // of an integer variable. In state 4 the same value would be rounded.
    z->model_state = 3;
    try {
        QNumber q;
        z->get_model_value(vx(), &q);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string("non-integer model value"), e.what());
    }
}

TEST_F(InternalBB, IntegerTestOfTheLayer)
{
    make_bb(false, true, true);
    Term_ const* r = tm.make_constant(tm.make_symbol("r", tm.get_rational_type()));
    // 2x = 3y: the system eliminates one of them through a fresh variable.
    ASSERT_TRUE(assume_all({tm.make_equal(times(2, x), times(3, y)), tm.make_leq(r, tm.make_number(QNumber(1)))}));
    // The equations have to be solved first, because this step creates the substitutions and fresh
    // variables that the integer test asks about. Neither 2 nor 3 is a unit coefficient, so 2x =
    // 3y needs a fresh variable t, as in x = 3t, y = 2t.
    ASSERT_TRUE(z->check_equalities());
    const laz::IntVarTest test{&tm, &la->get_mapper(), &z->dioph};
    const int vr = la->get_mapper().variable(r, true);
    int substituted = 0;
    for (int v : {vx(), vy()}) {
        // A substituted variable is computed from others and cannot be moved on its own, so the
        // test refuses it although its type is integer.
        EXPECT_EQ(!z->dioph.has_substitution(v), test(v)) << v;
        substituted += z->dioph.has_substitution(v) ? 1 : 0;
    }
    EXPECT_GE(substituted, 1);
    EXPECT_FALSE(test(vr)) << "a real variable";
    EXPECT_FALSE(test(la->get_mapper().next_var_ + 10)) << "no term";
    int artificial = 0;
    // A fresh variable of the equation system still counts as an integer here, though
    // BranchingSuitabilityQueries shows that it must not be branched on.
    for (int v = 1; v < la->get_mapper().next_var_; ++v) {
        if (z->dioph.is_artificial_var(v)) {
            ++artificial;
            EXPECT_TRUE(test(v)) << v;
        }
    }
    EXPECT_GE(artificial, 1);
}

TEST_F(InternalBB, BranchingSuitabilityQueries)
{
    make_bb(false, true, true);
    Term_ const* r = tm.make_constant(tm.make_symbol("r", tm.get_rational_type()));
    Term_ const* w = var("w");
    // 2w = 3y brings a fresh variable; x + y and x + r get slacks.
    ASSERT_TRUE(assume_all({tm.make_equal(times(2, w), times(3, y)), le(sum(1, 1), 5),
                            tm.make_leq(tm.make_plus(x, r), tm.make_number(QNumber(3)))}));
    ASSERT_TRUE(z->check_equalities());
    la::ConstraintMapper& cm = la->get_constraint_mapper();
    int artificial = 0;
    for (int v = 1; v < la->get_mapper().next_var_; ++v) {
        artificial = z->dioph.is_artificial_var(v) ? v : artificial;
    }
    ASSERT_NE(0, artificial);
    EXPECT_TRUE(z->var_is_good_for_bb(vx()));
    EXPECT_FALSE(z->var_is_good_for_bb(artificial));
    int slacks = 0;
    // A slack passes var_is_good_for_bb even when its row contains the real r, so that query alone
    // does not justify a split. equation_is_good_for_bb looks into the row: x + y can be split
    // between integers, while x + r may take a fractional value.
    for (int s : cm.get_all_equation_vars()) {
        bool has_real = false;
        for (const la::Equation::VarCoeff& vc : *cm.get_equation(s)) {
            has_real = has_real || vc.var == la->get_mapper().variable(r, true);
        }
        SCOPED_TRACE(cm.get_equation(s)->to_str(true));
        EXPECT_TRUE(z->var_is_good_for_bb(s));
        EXPECT_EQ(!has_real, z->equation_is_good_for_bb(s));
        ++slacks;
    }
    EXPECT_GE(slacks, 2);
}

TEST_F(InternalBB, MutationUnderTheLayersIntegerTest)
{
    // x and w start with the same value and x has to move away. In the bounded row it leaves 2,
    // cannot take 3 because u holds it, and ends at 4, still within its bounds. In the unbounded
    // row it goes to -1, just below the 0 it shared with w.
    struct Case {
        const char* name;
        bool bounded;
        long expected;
    } cases[] = {
        {"unbounded, shared 0: below every value", false, -1},
        {"in [2, 4], 2 shared, 3 taken: 4", true, 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make_bb(false, true, true);
        Term_ const* w = var("w");
        Term_ const* u = var("u");
        // Variables of the layer's terms in a simplex of their own.
        const int a = la->get_mapper().variable(x, false);
        const int b = la->get_mapper().variable(w, false);
        const int e = la->get_mapper().variable(u, false);
        la::Solver s(false, 0);
        const long start = c.bounded ? 2 : 0;
        // Constraint ids are handed out from 1 without gaps, and the loop below relies on this
        // when it pushes 1 to id - 1.
        int id = 1;
        if (c.bounded) {
            s.tell_lower_bound(id++, a, la::DNumber(2, 0));
            s.tell_upper_bound(id++, a, la::DNumber(4, 0));
            s.tell_equal_bound(id++, b, la::DNumber(2, 0));
            s.tell_equal_bound(id++, e, la::DNumber(3, 0));
        } else {
            s.tell_upper_bound(id++, e, la::DNumber(100, 0));
        }
        for (int k = 1; k < id; ++k) {
            ASSERT_TRUE(s.push_constraint(k));
        }
        // Both variables are set to the same start value by hand, so that there is a shared value
        // to break up whatever the simplex would have chosen.
        s.update(a, la::DNumber(start, 0), la::SimplexProbe::cur_beta(s));
        s.update(b, la::DNumber(start, 0), la::SimplexProbe::cur_beta(s));
        ASSERT_TRUE(s.check(false));
        s.interface_vars_.insert(a);
        s.interface_vars_.insert(b);
        // u counts as a taken value in the bounded row, so it becomes an interface variable there.
        // In the other row it stays outside the set.
        if (c.bounded) {
            s.interface_vars_.insert(e);
        }
        s.do_model_mutation(laz::IntVarTest{&tm, &la->get_mapper(), &z->dioph});
        EXPECT_EQ(la::DNumber(c.expected, 0), la::SimplexProbe::cur_beta(s)[a]);
        EXPECT_EQ(la::DNumber(start, 0), la::SimplexProbe::cur_beta(s)[b]) << "alone in its value by then";
        // Mutation may change values but must not leave the feasible region, so x is checked
        // against its bounds again.
        EXPECT_TRUE(s.lower(a) <= la::SimplexProbe::cur_beta(s)[a] && la::SimplexProbe::cur_beta(s)[a] <= s.upper(a));
    }
}

} // namespace
} // namespace bron
