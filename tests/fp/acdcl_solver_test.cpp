// The interval solver as the theory manager drives it: cached answers,
// rounding-mode equalities, models, refused operations and statistics.

#include "foundation/configuration.h"
#include "foundation/termination_test.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theories/fp/acdcl_solver.h"
#include "theories/fp/fp_interval_domain.h"
#include "theories/fp/fp_interval_proof.h"
#include "theories/fp/fp_model_eval.h"
#include "theories/fp/fp_packed.h"
#include "tests/api/env_test_util.h"
#include "tests/fp/fp_test_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// Takes the solver through tell_atom, assume, check and the queries on the result, in that order.
// told() does the first step on the fixture's own solver and returns the literal to assume; tests
// that need a clean state or other options build a further solver over the same term manager.
// Models are compared with expected terms or evaluated again, conflicts are judged by size or by a
// literal they must contain, and a statistic tells a cached answer from a new search. The last
// test runs whole scripts through the environment instead.
class AcdclSolverTest : public ::testing::Test {
protected:
    AcdclSolverTest() { tm.simplifier = &simplifier; }

    TermManager tm;
    // Models are checked by evaluation, which folds with the simplifier.
    StdTermSimplifier simplifier{&tm};
    // Members are initialized in the order they are declared: the solver takes addresses of the
    // configuration and the term manager, and the variables are made by the manager, so both must
    // stay above their users.
    Configuration conf;
    FpAcdclSolver solver{&conf.theory.fp, &tm};
    const Term_* x = var("x");
    const Term_* y = var("y");
    const Term_* r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));

    // The 23 counts the stored fraction bits alone. The same format is written (_ FloatingPoint 8
    // 24) in the scripts at the end, where the hidden bit is counted as well.
    const Term_* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(8, 23))); }
    const Term_* num(double d)
    {
        return tm.make_fp_bits_number(fp_test_value(d, IEEEFloat::format(8, 23)).get_bits(), 8, 23);
    }

    TheoryLit told(const Term_* atom, bool negated = false)
    {
        // Both flags are expected to be true for an atom the solver takes; a plain Boolean
        // constant gives false for both. The atom goes to the fixture's solver, so another solver
        // must be told again.
        EXPECT_EQ(solver.tell_atom(atom), std::make_pair(true, true));
        return TheoryLit(atom, negated);
    }

    // Position 5 is the number of interval propagation calls, as the table of names in the
    // statistics test fixes it. An unchanged value between two checks shows that the second one
    // did not search.
    std::uint64_t calls() const { return std::stoull(solver.get_stats()[5].second); }
};

TEST_F(AcdclSolverTest, CachedAnswersAndConflicts)
{
    const Term_* b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
    EXPECT_EQ(solver.tell_atom(b), std::make_pair(false, false));
    // Opened before the first literal, so that both literals belong to level 1 and cancelling to
    // level 0 removes them together.
    solver.new_decision_level();
    solver.assume(told(tm.make_fp_lt(x, num(1.0))));
    solver.assume(told(tm.make_fp_lt(num(2.0), x)));
    EXPECT_TRUE(solver.check(true)); // the cheap check never searches
    EXPECT_FALSE(solver.check(false));
    std::vector<TheoryLit> conflict;
    solver.get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 2u);
    // Read after the search that found the conflict, as the mark against which the repeated checks
    // are compared.
    const std::uint64_t searched = calls();
    EXPECT_FALSE(solver.check(false)); // answered from the status
    EXPECT_EQ(calls(), searched);
    solver.cancel_until(1); // nothing to cancel
    EXPECT_FALSE(solver.check(false));
    EXPECT_EQ(calls(), searched);
    solver.cancel_until(0);
    // With both literals gone the stored conflict no longer applies; an answer still taken from
    // the old status would be false here.
    EXPECT_TRUE(solver.check(false));
    EXPECT_FALSE(solver.is_incomplete());
}

TEST_F(AcdclSolverTest, ModelValues)
{
    solver.assume(told(tm.make_fp_equal(x, num(1.5))));
    solver.assume(told(tm.make_fp_lt(y, x)));
    solver.assume(told(tm.make_fp_lt(num(1.0), y)));
    ASSERT_TRUE(solver.check(false));
    const Term_* vx = solver.get_model_value(x);
    const Term_* vy = solver.get_model_value(y);
    ASSERT_NE(vx, nullptr);
    ASSERT_NE(vy, nullptr);
    // 1.5 is the one value equal to 1.5, so the model has no choice for x. The comparison is by
    // pointer and relies on the manager returning the same term for the same bits.
    EXPECT_EQ(vx, num(1.5));
    EXPECT_EQ(solver.equal_in_model(x, x), 0);
    // y lies strictly between 1 and 1.5, so it differs from x in whatever model is found. The
    // results are 0 for equal, 1 for different and 2 when a side has no value here, as with the
    // rounding mode below.
    EXPECT_EQ(solver.equal_in_model(x, y), 1);
    EXPECT_EQ(solver.equal_in_model(x, r), 2);
    EXPECT_EQ(solver.get_model_value(r), nullptr);
}

TEST_F(AcdclSolverTest, RoundingModeEqualities)
{
    const Term_* sum = tm.make_fp_add(r, x, y);
    // The last two columns are the size of the conflict and whether a positive answer is flagged
    // as incomplete. The flag is expected when the sum depends on an r that no equality fixes:
    // excluding RTZ still leaves four of the five modes, so that case is treated like a free r.
    struct Case {
        const char* what;
        std::vector<TheoryLit> lits;
        bool sat;
        std::size_t conflict;
        bool unconfirmed;
    } cases[] = {
        {"r = RNE and r = RTZ", {told(tm.make_equal(r, tm.make_fprounding_even())), told(tm.make_equal(r, tm.make_fprounding_zero()))}, false, 2, false},
        {"a true RNE = RTZ", {told(tm.make_equal(tm.make_fprounding_even(), tm.make_fprounding_zero()))}, false, 1, false},
        {"RNE = RNE", {told(tm.make_equal(tm.make_fprounding_even(), tm.make_fprounding_even()))}, true, 0, false},
        {"r = RNE, not r = RNE", {told(tm.make_equal(r, tm.make_fprounding_even())), told(tm.make_equal(r, tm.make_fprounding_even()), true)}, false, 2, false},
        {"r fixed", {told(tm.make_equal(r, tm.make_fprounding_zero())), told(tm.make_fp_lt(sum, x))}, true, 0, false},
        {"r free", {told(tm.make_fp_lt(sum, x))}, true, 0, true},
        {"r only excluded", {told(tm.make_equal(r, tm.make_fprounding_zero()), true), told(tm.make_fp_lt(sum, x))}, true, 0, true},
    };
    for (const Case& c : cases) {
        // A solver of its own keeps the cases apart. The literals were told to the fixture's
        // solver while the table was built, so their atoms are told again to this one.
        FpAcdclSolver s(&conf.theory.fp, &tm);
        for (TheoryLit l : c.lits) {
            s.tell_atom(l.atom());
            s.assume(l);
        }
        EXPECT_EQ(s.check(false), c.sat) << c.what;
        EXPECT_EQ(s.is_incomplete(), c.unconfirmed) << c.what;
        std::vector<TheoryLit> conflict;
        // Asked for after positive answers too, where the expected size is 0.
        s.get_conflict(conflict);
        EXPECT_EQ(conflict.size(), c.conflict) << c.what;
        if (!c.sat) {
            // A failed rounding check leaves the status: the next check decides again.
            EXPECT_FALSE(s.check(false)) << c.what;
        }
    }
    // A conflict of the search takes the literal that fixed its rounding mode along.
    FpAcdclSolver s(&conf.theory.fp, &tm);
    const TheoryLit fix = told(tm.make_equal(r, tm.make_fprounding_zero()));
    const TheoryLit a = told(tm.make_fp_equal(x, num(1.0))), b = told(tm.make_fp_equal(y, num(1.0)));
    // 1 + 1 is exactly 2 in every rounding mode, so 2.5 < sum is false whatever r is. The conflict
    // must name the equality on r all the same, because the sum was evaluated with the mode it
    // fixed.
    const TheoryLit c = told(tm.make_fp_lt(num(2.5), sum));
    for (TheoryLit l : {fix, a, b, c}) {
        s.tell_atom(l.atom());
        s.assume(l);
    }
    ASSERT_FALSE(s.check(false));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), fix), conflict.end());
}

TEST_F(AcdclSolverTest, ModelsPropagationCannotJudgeAreExcluded)
{
    // Interval propagation does not narrow through a square root or an
    // absolute value: such literals are judged by evaluation under candidate
    // models, and a candidate that makes one false is ruled out.
    const IEEEFloat::format f(2, 2);
    const Term_* a = tm.make_constant(tm.make_symbol("a", tm.get_fp_type(2, 2)));
    auto tiny = [&](double d) { return tm.make_fp_bits_number(fp_test_value(d, f).get_bits(), 2, 2); };
    // Rounded to this format, the roots of 2 (1.41) and 2.5 (1.58) are both 1.5, while 1.75 gives
    // 1.25 and 3 gives 1.75. So the first case has two solutions, and asking for a > 2 leaves 2.5
    // alone. The other two have none: a root is never below -1, and |a| is never less than a.
    const Term_* root = tm.make_fp_sqrt(tm.make_fprounding_even(), a);
    struct Case {
        const char* what;
        std::vector<const Term_*> atoms;
        bool sat;
    } const cases[] = {
        {"sqrt a = 1.5", {tm.make_fp_equal(root, tiny(1.5))}, true},
        {"sqrt a = 1.5, a > 2", {tm.make_fp_equal(root, tiny(1.5)), tm.make_fp_lt(tiny(2.0), a)}, true},
        {"sqrt a < -1", {tm.make_fp_lt(root, tiny(-1.0))}, false},
        {"|a| < a", {tm.make_fp_lt(tm.make_fp_abs(a), a)}, false},
    };
    FpIntervalDomain domain(&tm);
    FpIntervalProofManager checker(&tm, &domain);
    for (const Case& c : cases) {
        // Kept as text so that it can go into the failure message; subtracting '0' gives the
        // number. Setting 0 does no conflict analysis and so has no proof to record, which is why
        // proofs are switched on for 2 alone.
        for (const char* generalization : {"0", "2"}) {
            conf.theory.fp.acdcl_conflict_generalization = generalization[0] - '0';
            conf.proof_generation = generalization[0] != '0';
            FpAcdclSolver s(&conf.theory.fp, &tm);
            for (const Term_* atom : c.atoms) {
                s.tell_atom(atom);
                s.assume(TheoryLit(atom, false));
            }
            ASSERT_EQ(s.check(false), c.sat) << c.what << " generalization " << generalization;
            // Judging candidates by evaluation must end in a definite answer; a model that was
            // merely not refuted would be flagged.
            EXPECT_FALSE(s.is_incomplete()) << c.what;
            if (!c.sat) {
                std::vector<TheoryLit> conflict;
                s.get_conflict(conflict);
                // Both unsatisfiable cases have a single atom, so the conflict has to be exactly
                // that literal.
                EXPECT_EQ(conflict.size(), c.atoms.size()) << c.what;
                // The exclusions are lemmas of the refutation, which checks.
                proof::Proof* p = s.get_conflict_proof();
                if (conf.proof_generation) {
                    auto* refutation = dynamic_cast<FpIntervalProof*>(p);
                    ASSERT_NE(refutation, nullptr) << c.what;
                    EXPECT_TRUE(checker.debug_check_unsat_proof(refutation, nullptr)) << c.what;
                }
                proof::Proof::release(p);
                continue;
            }
            QNumber bits;
            // The model value comes back as a numeral term, so its bits are read from the symbol
            // and turned into a float again for the evaluator.
            ASSERT_TRUE(tm.is_number(s.get_model_value(a)->get_symbol(), &bits)) << c.what;
            hsh::HashMap<const Term_*, IEEEFloat> model;
            model[a] = IEEEFloat::from_bits(bits, f);
            for (const Term_* atom : c.atoms) {
                // The atoms are evaluated apart from the solver, so any correct value passes, be
                // it 2 or 2.5 in the first case.
                EXPECT_EQ(evaluate_with_model(&tm, model, atom), tm.make_true()) << c.what;
            }
        }
    }
}

struct StopAtOnce : TerminationTest {
    // Throws at the first poll, so a search that polls at all is cut off before it has an answer.
    int operator()() const override { throw terminated("stop"); }
};

TEST_F(AcdclSolverTest, RefusalsTerminationAndStatistics)
{
    try {
        solver.notify_interface_term(x);
        ADD_FAILURE() << "no error";
    } catch (const TheorySolver::error& e) {
        EXPECT_STREQ(e.what(), "unimplemented");
    }
    solver.notify_interface_term(r); // not floating point: nothing
    std::vector<bv::BvLit> bits;
    EXPECT_THROW(solver.fp_bv_comb_get_bits(x, bits), TheorySolver::error);
    EXPECT_THROW(solver.fp_bv_comb_notify_tell(x), TheorySolver::error);
    // The cast selects the overload for equalities. A null equality is accepted and reported as no
    // conflict.
    EXPECT_TRUE(solver.assume(static_cast<TheoryEq*>(nullptr)));

    StopAtOnce stop;
    solver.set_termination_test(&stop);
    solver.assume(told(tm.make_fp_lt(x, y)));
    // The exception passes through check() to the caller. It must not leave a finished status
    // behind, or the next check would answer without having searched.
    EXPECT_THROW(solver.check(false), TerminationTest::terminated);
    // The test object is local while the solver belongs to the fixture and outlives it, so the
    // pointer has to be cleared before this function ends.
    solver.set_termination_test(nullptr);
    EXPECT_TRUE(solver.check(false)); // still to be searched

    const char* names[] = {"acdcl decisions",
                           "acdcl conflicts",
                           "acdcl propagations",
                           "acdcl learnts",
                           "acdcl restarts",
                           "interval propagation calls",
                           "interval propagation attempts",
                           "interval propagations",
                           "conflict generalization calls",
                           "conflict search generalization attempts",
                           "conflict search generalizations",
                           "conflict syntactic generalizations",
                           "conflict generalization time"};
    const TheorySolver::Stats stats = solver.get_stats();
    // An ASSERT because the loop below indexes the names by the size of the statistics and would
    // run past the array if there were more.
    ASSERT_EQ(stats.size(), 13u);
    for (std::size_t i = 0; i < stats.size(); ++i) {
        EXPECT_EQ(stats[i].first, names[i]);
    }
    EXPECT_GT(std::stoull(stats[0].second), 0u);
    EXPECT_STREQ(solver.get_name(), "fp");
}

TEST(AcdclEndToEnd, ScriptsInModeTwo)
{
    const char* decls = "(declare-fun x () (_ FloatingPoint 8 24))(declare-fun y () (_ FloatingPoint 8 24))"
                        "(declare-fun z () (_ FloatingPoint 8 24))(declare-fun r () RoundingMode)";
    // The expected value is 1 for satisfiable and 0 for unsatisfiable. In the second script y is
    // not NaN, so the clause forces x < 1 against 2 < x. In the fourth, 0 < x < 2 keeps x * x
    // below 4, and rounding toward zero cannot lift it above 4. The last one is met by minus
    // infinity.
    struct Case {
        const char* script;
        int expected;
    } cases[] = {
        {"(assert (fp.lt x y))(assert (fp.lt y ((_ to_fp 8 24) RNE 1.0)))", 1},
        {"(assert (or (fp.lt x ((_ to_fp 8 24) RNE 1.0)) (fp.isNaN y)))"
         "(assert (fp.lt ((_ to_fp 8 24) RNE 2.0) x))(assert (not (fp.isNaN y)))",
         0},
        {"(assert (= z (fp.add RNE x y)))(assert (fp.eq x ((_ to_fp 8 24) RNE 1.0)))"
         "(assert (fp.eq y ((_ to_fp 8 24) RNE 1.0)))(assert (not (fp.eq z ((_ to_fp 8 24) RNE 2.0))))",
         0},
        {"(assert (= r RTZ))(assert (= z (fp.mul r x x)))(assert (fp.lt ((_ to_fp 8 24) RNE 4.0) z))"
         "(assert (fp.lt x ((_ to_fp 8 24) RNE 2.0)))(assert (fp.lt ((_ to_fp 8 24) RNE 0.0) x))",
         0},
        {"(assert (= r RNE))(assert (= r RTZ))", 0},
        {"(assert (fp.isInfinite x))(assert (fp.lt x ((_ to_fp 8 24) RNE 0.0)))(assert (not (fp.isNaN y)))", 1},
    };
    for (const Case& c : cases) {
        // A new environment for each script, since they all declare the same names and the
        // assertions of one must not reach the next.
        auto env = envtest::make_env({{"theory.fp.mode", "2"}});
        std::istringstream in(std::string(decls) + c.script);
        // The declarations are put in front of each script, which need not use all of them.
        // Parsing yields one formula, and nothing counts as asserted until it is passed on here.
        env->assert_formula(env->from_smt2_script(in));
        EXPECT_EQ(c.expected, env->check()) << c.script;
    }
}

} // namespace
