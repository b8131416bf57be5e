// The NA solver through the theory-solver protocol: the product and factor
// tables, bound extraction, arming, the lemma descriptor and statistics.
#if BRON_LINUX_BUILD

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "foundation/configuration.h"
#include "proof/proof.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_solver_interface.h"
#include "theories/na/na_proof.h"
#include "theories/na/na_solver_interface.h"
#include "theory/atom_polarity.h"
#include "theory/nested_solver.h"

namespace bron {
namespace {

struct NaFixture : ::testing::Test {
    Configuration conf;
    TermManager tm;
    // Terms are built as an environment builds them.
    StdTermSimplifier simplifier{&tm};
    bool simplifying = install();
    LaSolverInterface la{&conf.theory.la, &tm};
    std::unique_ptr<NaSolverInterface> na;
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* z = var("z");

    NaFixture() { make(); }
    ~NaFixture() override { tm.simplifier = nullptr; }
    bool install()
    {
        tm.simplifier = &simplifier;
        tm.set_simplification(true);
        return true;
    }
    void make() { na.reset(new NaSolverInterface(&conf.theory.na, &tm, &la)); }
    Term_ const* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_rational_type())); }
    Term_ const* num(long n) { return tm.make_number(QNumber(n)); }
    std::uint64_t factor_count(Term_ const* f, Term_ const* key)
    {
        auto entry = na->get_factor_products().find(f);
        if (entry == na->get_factor_products().end()) {
            return 0;
        }
        auto count = entry->second.find(key);
        return count == entry->second.end() ? 0 : count->second;
    }
    // Tells both solvers the atoms and assumes them true on a new level;
    // the non-linear solver armed.
    void assume_all(std::vector<Term_ const*> const& atoms)
    {
        for (Term_ const* atom : atoms) {
            la.tell_atom(atom);
            na->tell_atom(atom);
        }
        la.new_decision_level();
        na->new_decision_level();
        for (Term_ const* atom : atoms) {
            la.assume(TheoryLit(atom, false));
            na->assume(TheoryLit(atom, false));
        }
        na->build_abstract_model();
    }
    bool top_level(Term_ const* p)
    {
        auto entry = na->get_products().find(p);
        EXPECT_NE(na->get_products().end(), entry) << p->to_str();
        return entry != na->get_products().end() && entry->second.top_level;
    }
};

TEST_F(NaFixture, ProtocolBasics)
{
    EXPECT_STREQ("na", na->get_name());
    EXPECT_EQ(std::make_pair(false, true), na->tell_atom(tm.make_leq(x, num(1))));
    EXPECT_EQ(2, na->equal_in_model(x, x));
    EXPECT_TRUE(na->get_products().empty());
    // No products, no arming, approximate: nothing is counted.
    na->build_abstract_model();
    EXPECT_TRUE(na->check(false));
    EXPECT_TRUE(na->check(true));
    TheorySolver::Stats stats = na->get_stats();
    ASSERT_EQ(12u, stats.size());
    EXPECT_EQ(std::make_pair(std::string("num_axiom_checks"), std::string("0")), stats[7]);
    EXPECT_EQ("sat_check_time", stats[10].first);
    EXPECT_EQ("num_square_lemmas", stats[11].first);
    EXPECT_EQ(nullptr, na->get_model_value(x));
    EXPECT_EQ(nullptr, na->get_lemma_proof(nullptr));
}

TEST_F(NaFixture, ProductTables)
{
    Term_ const* three_x = tm.make_times(num(3), x);
    tm.set_simplification(false);
    Term_ const* scaled_x = tm.make_leq(three_x, num(1));
    tm.set_simplification(true);
    EXPECT_FALSE(na->collect_multiplications(scaled_x, true));
    EXPECT_TRUE(na->get_products().empty());
    EXPECT_EQ(1u, factor_count(x, x));

    Term_ const* xy = tm.make_times(x, y);
    tm.set_simplification(false);
    Term_ const* scaled = tm.make_leq(tm.make_times(num(3), xy), num(2));
    tm.set_simplification(true);
    EXPECT_TRUE(na->collect_multiplications(scaled, true));
    EXPECT_TRUE(top_level(xy));

    Term_ const* xyz = tm.make_times(xy, z);
    Term_ const* nested = tm.make_leq(xyz, num(2));
    EXPECT_TRUE(na->collect_multiplications(nested, true));
    EXPECT_TRUE(top_level(xyz));

    Term_ const* xx = tm.make_times(x, x);
    Term_ const* square = tm.make_leq(xx, num(4));
    EXPECT_TRUE(na->collect_multiplications(square, true));
    EXPECT_TRUE(na->collect_multiplications(square, true));
    EXPECT_EQ(4u, factor_count(x, xx));  // x twice per tell
    na->collect_multiplications(square, false);
    EXPECT_NE(na->get_products().end(), na->get_products().find(xx));
    na->collect_multiplications(square, false);
    EXPECT_EQ(na->get_products().end(), na->get_products().find(xx));
    EXPECT_EQ(0u, factor_count(x, xx));
}

TEST_F(NaFixture, ProductUnderAProductIsNotTopLevel)
{
    Term_ const* xy = tm.make_times(x, y);
    tm.set_simplification(false);
    Term_ const* xyz = tm.make_times(xy, z);
    tm.set_simplification(true);
    EXPECT_TRUE(na->collect_multiplications(tm.make_leq(xyz, num(2)), true));
    EXPECT_FALSE(top_level(xy));
    EXPECT_TRUE(top_level(xyz));
}

TEST_F(NaFixture, BoundsOfAProductAtom)
{
    Term_ const* xy = tm.make_times(x, y);
    Term_ const* atom = tm.make_leq(xy, num(5));
    na->tell_atom(atom);
    na->extract_bounds(TheoryLit(atom, false));
    Term_ const* rhs = tm.make_plus(num(5), tm.make_times(num(-1), num(0)));
    auto const& bounds = na->get_bounds();
    ASSERT_EQ(2u, bounds.size());
    for (auto const& side : {std::make_pair(x, y), std::make_pair(y, x)}) {
        auto entry = bounds.find(side.first);
        ASSERT_NE(bounds.end(), entry);
        ASSERT_EQ(1u, entry->second.size());
        NaSolverInterface::BoundInfo const& b = *entry->second.begin();
        EXPECT_EQ(side.second, b.m);
        EXPECT_EQ(1, b.kind);
        EXPECT_EQ(rhs, b.rhs);
        EXPECT_EQ(TheoryLit(atom, false), b.lit);
    }
    // A negated <= reads as >; a non-arithmetic atom gives nothing.
    na->extract_bounds(TheoryLit(atom, true));
    EXPECT_EQ(2u, bounds.find(x)->second.size());
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    na->extract_bounds(TheoryLit(p, false));
    EXPECT_EQ(2u, bounds.size());
}

TEST_F(NaFixture, LemmaFlagsFollowThePermanenceOption)
{
    for (bool permanent : {true, false}) {
        conf.theory.na.permanent_lemmas = permanent;
        make();
        Term_ const* xy = tm.make_times(x, y);
        Term_ const* atom = tm.make_equal(xy, num(6));
        la.tell_atom(atom);
        na->tell_atom(atom);
        la.new_decision_level();
        na->new_decision_level();
        la.assume(TheoryLit(atom, false));
        na->assume(TheoryLit(atom, false));
        ASSERT_TRUE(la.check(false));
        // The linear solver's lemmas go first, as the theory manager takes them.
        while (la.has_lemmas()) {
            std::vector<TheoryLit> split;
            la.get_lemma(split);
        }
        na->check(false);
        EXPECT_FALSE(na->has_lemmas());  // not armed yet
        na->build_abstract_model();
        ASSERT_TRUE(na->check(false));
        ASSERT_TRUE(na->has_lemmas());
        std::vector<TheoryLit> lemma{TheoryLit(x, false)};
        TheoryLemmaInfo info = na->get_lemma(lemma);
        EXPECT_EQ(permanent ? 3u : 19u, info.flags);
        EXPECT_EQ(nullptr, info.handle);
        EXPECT_FALSE(lemma.empty());
        EXPECT_NE(TheoryLit(x, false), lemma[0]);
        // A new level disarms: pending lemmas wait.
        na->new_decision_level();
        EXPECT_FALSE(na->has_lemmas() && !na->get_pending_lemmas().empty());
        na->cancel_until(0);
        la.cancel_until(0);
        na->retract_atom(atom);
        la.retract_atom(atom);
    }
}

// The product model check runs under the solver's termination test: a test
// that stops only once the nested search polls it stops the check.
TEST_F(NaFixture, NestedCheckStopsWithTheCallersTest)
{
    struct StopInside : TerminationTest {
        mutable int polls = 0;
        int operator()() const override
        {
            if (NestedSolver::running(NestedSolver::NA_PRODUCT_MODEL)) {
                ++polls;
                throw terminated("caller");
            }
            return 0;
        }
    } stop;
    Term_ const* atom = tm.make_equal(tm.make_times(x, y), num(6));
    na->set_termination_test(&stop);
    na->tell_atom(atom);
    na->new_decision_level();
    na->assume(TheoryLit(atom, false));
    na->build_abstract_model();
    ASSERT_TRUE(la.check(false));
    EXPECT_THROW(na->check(false), TerminationTest::terminated);
    EXPECT_GT(stop.polls, 0);
    EXPECT_FALSE(NestedSolver::running(NestedSolver::NA_PRODUCT_MODEL));
    na->cancel_until(0);
    na->retract_atom(atom);
}

// A check that leaves a violated product without a nested model reports the
// answer incomplete until a later check finds nothing wrong; the flag and the
// nested model both start over with every check.
TEST_F(NaFixture, ViolatedProductsMakeTheAnswerIncomplete)
{
    Term_ const* xy = tm.make_times(x, y);
    Term_ const* atom = tm.make_equal(xy, num(6));
    na->tell_atom(atom);  // the linear solver never hears of it: x*y has no value
    na->new_decision_level();
    na->assume(TheoryLit(atom, false));
    na->build_abstract_model();
    ASSERT_TRUE(la.check(false));
    EXPECT_TRUE(na->check(false));
    EXPECT_TRUE(na->is_incomplete());
    EXPECT_FALSE(na->is_model_valid());
    TheorySolver::Stats stats = na->get_stats();
    EXPECT_EQ("1", stats[7].second);  // num_axiom_checks
    EXPECT_EQ("1", stats[8].second);  // num_sat_checks
    // Without the atom on the trail nothing is violated.
    na->cancel_until(0);
    na->build_abstract_model();
    EXPECT_TRUE(na->check(false));
    EXPECT_FALSE(na->is_incomplete());
}

// Integer factors whose linear model is fractional: the linear solver leaves
// a branch-and-bound lemma and has no model yet, so the non-linear check
// waits for it, its answer not final (it once read the model and failed with
// "unexpected call to laz::Solver::build_model()").
TEST_F(NaFixture, WaitsForTheIntegerModel)
{
    Term_ const* a = tm.make_constant(tm.make_symbol("a", tm.get_integer_type()));
    Term_ const* b = tm.make_constant(tm.make_symbol("b", tm.get_integer_type()));
    Term_ const* ab = tm.make_times(a, b);
    Term_ const* two = tm.make_number(QNumber(2));
    Term_ const* three_b = tm.make_times(tm.make_number(QNumber(3)), b);
    std::vector<Term_ const*> atoms{tm.make_equal(tm.make_plus(tm.make_times(two, a), three_b), num(1)),
                                    tm.make_leq(num(0), b), tm.make_leq(b, num(0)),
                                    tm.make_leq(num(7), ab)};
    assume_all(atoms);
    ASSERT_TRUE(la.check(false));
    ASSERT_TRUE(la.has_lemmas());  // 2a + 3b = 1 with b = 0: a branch
    EXPECT_TRUE(na->check(false));
    EXPECT_TRUE(na->get_pending_lemmas().empty());
    EXPECT_TRUE(na->is_incomplete());
    EXPECT_EQ("0", na->get_stats()[7].second);  // num_axiom_checks
}

// The product model check leaves out an inequality that no clause of the
// input names, whichever solver's lemma brought it in (this one's, or the
// linear solver's split of a lemma's disequality): lemmas hold whatever its
// value. An atom the input names still binds the nested problem.
TEST_F(NaFixture, LemmaInequalitiesAreLeftOut)
{
    struct Input : AtomPolarity {
        int polarity(Term_ const*) const override { return 3; }
        void add_literal(Term_ const*, bool) override {}
        bool is_input_atom(Term_ const* atom) const override { return names.count(atom) != 0; }
        std::set<Term_ const*> names;
    } input;
    Term_ const* xy = tm.make_times(x, y);
    Term_ const* told = tm.make_leq(x, num(5));
    // Positive factors under a negative product: no nested model, lemmas.
    std::vector<Term_ const*> atoms{tm.make_leq(xy, num(-1)), tm.make_leq(num(1), x), tm.make_leq(num(1), y), told};
    assume_all(atoms);
    ASSERT_TRUE(la.check(false));
    ASSERT_TRUE(na->check(false));
    std::vector<Term_ const*> own;
    while (na->has_lemmas()) {
        std::vector<TheoryLit> clause;
        na->get_lemma(clause);
        for (TheoryLit lit : clause) {
            if (tm.get_tag(lit.atom()->get_symbol()) == SymbolTag::LEQ &&
                std::find(atoms.begin(), atoms.end(), lit.atom()) == atoms.end()) {
                own.push_back(lit.atom());
            }
        }
    }
    ASSERT_FALSE(own.empty());
    Term_ const* mine = own.front();
    EXPECT_FALSE(na->is_lemma_inequality(TheoryLit(mine, false)));  // no polarity information: kept
    na->set_polarity_checker(&input);
    EXPECT_TRUE(na->is_lemma_inequality(TheoryLit(mine, false)));
    EXPECT_TRUE(na->is_lemma_inequality(TheoryLit(mine, true)));
    // Told before any lemma but named by no input clause (another solver's
    // lemma atom): left out too.
    EXPECT_TRUE(na->is_lemma_inequality(TheoryLit(told, false)));
    input.names.insert(told);
    EXPECT_FALSE(na->is_lemma_inequality(TheoryLit(told, false)));
    input.names.insert(mine);
    EXPECT_FALSE(na->is_lemma_inequality(TheoryLit(mine, false)));
    // Equalities always bind: the equality solver may rest on them.
    Term_ const* eq = tm.make_equal(x, num(3));
    EXPECT_FALSE(na->is_lemma_inequality(TheoryLit(eq, true)));
    input.names.clear();
    na->set_polarity_checker(nullptr);
    na->cancel_until(0);
}

// Lemmas of a check under a backtrack point that the search has not taken
// when the point pops go with it, and their proofs with them: they may name
// terms whose definitions went with the point. A check under the next point
// makes them again.
TEST_F(NaFixture, LemmasPendingAtAPopGoWithThePoint)
{
    for (bool proofs : {false, true}) {
        conf.proof_generation = proofs;
        make();
        Term_ const* xy = tm.make_times(x, y);
        // Positive factors under a negative product: several lemmas.
        std::vector<Term_ const*> atoms{tm.make_leq(xy, num(-1)), tm.make_leq(num(1), x), tm.make_leq(num(1), y)};
        for (int round = 0; round < 2; ++round) {
            la.push_backtrack_point();
            na->push_backtrack_point();
            assume_all(atoms);
            ASSERT_TRUE(la.check(false));
            ASSERT_TRUE(na->check(false));
            ASSERT_GE(na->get_pending_lemmas().size(), 2u) << proofs << round;
            std::vector<TheoryLit> clause;
            na->get_lemma(clause);
            EXPECT_FALSE(clause.empty());
            proof::Proof* p = na->get_lemma_proof(nullptr);
            EXPECT_EQ(proofs, p != nullptr) << round;
            proof::Proof::release(p);
            // The search backtracks and pops before taking the rest.
            na->new_decision_level();
            na->cancel_until(0);
            la.cancel_until(0);
            for (auto atom = atoms.rbegin(); atom != atoms.rend(); ++atom) {
                na->retract_atom(*atom);
                la.retract_atom(*atom);
            }
            na->pop_backtrack_point();
            la.pop_backtrack_point();
            EXPECT_TRUE(na->get_pending_lemmas().empty()) << proofs << round;
            na->build_abstract_model();
            EXPECT_FALSE(na->has_lemmas()) << proofs << round;
            EXPECT_EQ(nullptr, na->get_lemma_proof(nullptr)) << proofs << round;
        }
    }
}

// A refinement that reaches the tangent planes queues each clause once, its
// proof beside it: the frontier asks for every clause at each corner of the
// new points, and those corners repeat each other and the points themselves.
TEST_F(NaFixture, TangentRefinementQueuesEachClauseOnce)
{
    auto words = [](std::vector<TheoryLit> const& clause) {
        std::vector<std::uint64_t> w;
        for (TheoryLit l : clause) {
            w.push_back(l.word());
        }
        return w;
    };
    Term_ const* u = var("u");
    Term_ const* xy = tm.make_times(x, y);
    // x = y = 2 under x*y = 7, the factors fixed through other terms so that
    // no bound lemma applies: only planes cut the point off.
    std::vector<Term_ const*> atoms{tm.make_equal(xy, num(7)), tm.make_equal(x, u), tm.make_equal(y, z),
                                    tm.make_equal(u, num(2)), tm.make_equal(z, num(2))};
    for (bool frontier : {true, false}) {
        for (bool proofs : {false, true}) {
            conf.proof_generation = proofs;
            conf.theory.na.enable_tangent_lemmas_frontier = frontier;
            LaSolverInterface fresh_la{&conf.theory.la, &tm};
            na.reset(new NaSolverInterface(&conf.theory.na, &tm, &fresh_la));
            fresh_la.new_decision_level();
            na->new_decision_level();
            for (Term_ const* atom : atoms) {
                fresh_la.tell_atom(atom);
                na->tell_atom(atom);
                fresh_la.assume(TheoryLit(atom, false));
                na->assume(TheoryLit(atom, false));
            }
            na->build_abstract_model();
            ASSERT_TRUE(fresh_la.check(false));
            // The linear solver's lemmas (its splits) go first, as in a search.
            while (fresh_la.has_lemmas()) {
                std::vector<TheoryLit> split;
                fresh_la.get_lemma(split);
            }
            ASSERT_TRUE(na->check(false));
            std::vector<std::vector<TheoryLit>> const& queued = na->get_pending_lemmas();
            ASSERT_FALSE(queued.empty()) << frontier << proofs;
            TheorySolver::Stats stats = na->get_stats();
            EXPECT_EQ("0", stats[4].second);  // num_bound_lemmas
            EXPECT_NE("0", stats[5].second);  // num_tangent_lemmas
            std::set<std::vector<std::uint64_t>> distinct;
            for (auto const& clause : queued) {
                distinct.insert(words(clause));
            }
            EXPECT_EQ(distinct.size(), queued.size()) << frontier << proofs;
            // Handed out from the back, each clause with its own proof.
            while (na->has_lemmas()) {
                std::vector<TheoryLit> clause;
                na->get_lemma(clause);
                proof::Proof* p = na->get_lemma_proof(nullptr);
                ASSERT_EQ(proofs, p != nullptr);
                if (p != nullptr) {
                    EXPECT_EQ(clause, static_cast<na::NaProof*>(p)->clause);
                    EXPECT_STREQ("na-mul-tangent", static_cast<na::NaProof*>(p)->get_rule_name());
                    proof::Proof::release(p);
                }
                EXPECT_EQ(1u, distinct.erase(words(clause))) << frontier << proofs;
            }
            EXPECT_TRUE(distinct.empty());
            EXPECT_EQ(nullptr, na->get_lemma_proof(nullptr));
            na.reset();
        }
    }
}

// After a failed product model check the solver asks the search for the
// atom values of a rational point of the nested problem bound by the level-0
// literals only: x*x = 4, 0 <= x gives x = 2, so the decided x < 2 is to be
// flipped. x*x = 2 has no rational point: no hint, whatever was decided.
TEST_F(NaFixture, PhaseHintsSteerToARationalPoint)
{
    struct Case {
        long square;
        Term_ const* decided; // assumed false at level 1
        Term_ const* hinted;  // asked to be true, or null for no hint at all
    };
    Term_ const* x_at_least_2 = tm.make_leq(num(2), x);
    Term_ const* x_is_0 = tm.make_equal(x, num(0));
    for (Case const& c : {Case{4, x_at_least_2, x_at_least_2}, Case{2, x_is_0, nullptr}}) {
        LaSolverInterface fresh_la{&conf.theory.la, &tm};
        na.reset(new NaSolverInterface(&conf.theory.na, &tm, &fresh_la));
        std::vector<Term_ const*> top{tm.make_equal(tm.make_times(x, x), num(c.square)), tm.make_leq(num(0), x)};
        for (Term_ const* atom : top) {
            fresh_la.tell_atom(atom);
            na->tell_atom(atom);
            fresh_la.assume(TheoryLit(atom, false));
            na->assume(TheoryLit(atom, false));
        }
        fresh_la.tell_atom(c.decided);
        na->tell_atom(c.decided);
        fresh_la.new_decision_level();
        na->new_decision_level();
        fresh_la.assume(TheoryLit(c.decided, true));
        na->assume(TheoryLit(c.decided, true));
        na->build_abstract_model();
        ASSERT_TRUE(fresh_la.check(false));
        // The linear solver's own lemmas (its splits) go first, as in a search.
        while (fresh_la.has_lemmas()) {
            std::vector<TheoryLit> clause;
            fresh_la.get_lemma(clause);
        }
        ASSERT_TRUE(na->check(false));
        EXPECT_EQ("1", na->get_stats()[7].second) << c.square; // num_axiom_checks
        EXPECT_FALSE(na->is_model_valid()) << c.square;
        std::vector<TheoryLit> hints;
        na->take_phase_hints(hints);
        if (c.hinted == nullptr) {
            EXPECT_TRUE(hints.empty()) << c.square;
        } else {
            EXPECT_NE(hints.end(), std::find(hints.begin(), hints.end(), TheoryLit(c.hinted, false))) << c.square;
            EXPECT_EQ(hints.end(), std::find(hints.begin(), hints.end(), TheoryLit(c.hinted, true))) << c.square;
        }
        std::vector<TheoryLit> again;
        na->take_phase_hints(again);
        EXPECT_TRUE(again.empty()) << c.square;
        na.reset();
    }
}

} // namespace
} // namespace bron

#endif
