// The LA theory solver through the theory-solver protocol: which atoms it
// takes, what reaches the simplex, conflicts, lemmas, interface equalities,
// retraction order and interruption.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/configuration.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/la_solver_interface.h"
#include "theory/theory_eq.h"

namespace bron {
namespace {

// Runs the LA solver end to end as an engine would: tell atoms, assume literals or equalities,
// check, then read conflicts, lemmas, implied literals or a model. The fixture owns one
// configuration and one term manager, and a test creates its solver with make_solver after
// changing the options it needs. Expected results are stated as literals over the same terms,
// while the constraint stack, id counters and active constraints are read directly to show what
// the calls left inside. Retraction and backtracking are checked by those counters and stacks
// returning to their starting values.
struct LaFixture : ::testing::Test {
    // Can be called again within a test: reset builds the new solver first and then destroys the
    // old one. The solver gets a pointer into conf, so a test sets its options before this call.
    void make_solver() { la.reset(new LaSolverInterface(&conf.theory.la, &tm)); }
    Term_ const* var(const char* name, bool integer = false)
    {
        return tm.make_constant(tm.make_symbol(name, integer ? tm.get_integer_type() : tm.get_rational_type()));
    }
    Term_ const* num(long n, long d = 1) { return tm.make_number(QNumber(n, d)); }
    // Tells and assumes each literal, then checks completely.
    bool assume_all(std::vector<TheoryLit> const& lits)
    {
        for (TheoryLit l : lits) {
            la->tell_atom(l.atom());
        }
        la->new_decision_level();
        for (TheoryLit l : lits) {
            la->assume(l);
        }
        return la->check(false);
    }
    // Takes copies so that sorting by word leaves the callers' vectors alone. Order is ignored but
    // repetition is not: {a, a} differs from {a}, so a literal named twice in a conflict fails the
    // comparison.
    static bool same_set(std::vector<TheoryLit> a, std::vector<TheoryLit> b)
    {
        auto less = [](TheoryLit x, TheoryLit y) { return x.word() < y.word(); };
        std::sort(a.begin(), a.end(), less);
        std::sort(b.begin(), b.end(), less);
        return a == b;
    }

    // The order of these members matters: la is declared last and so destroyed first, while conf
    // and tm, whose addresses it was given, still exist.
    Configuration conf;
    TermManager tm;
    std::unique_ptr<LaSolverInterface> la;
};

TEST_F(LaFixture, TakesOnlyArithmeticAtoms)
{
    make_solver();
    const DataType* u = tm.get_simple_type("U", false);
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term_ const* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term_ const* a = tm.make_constant(tm.make_symbol("a", u));
    Term_ const* b = tm.make_constant(tm.make_symbol("b", u));
    Term_ const* x = var("x");
    EXPECT_EQ(std::make_pair(false, false), la->tell_atom(tm.make_iff(p, q)));
    EXPECT_EQ(std::make_pair(false, false), la->tell_atom(tm.make_equal(a, b)));
    // Ids start at 1, so the two refused atoms used none up.
    EXPECT_EQ(1, la->get_mapper().next_constraint_);
    EXPECT_EQ(std::make_pair(true, true), la->tell_atom(tm.make_leq(x, num(1))));
    EXPECT_EQ(std::make_pair(true, true), la->tell_atom(tm.make_equal(x, num(2))));
    EXPECT_STREQ("la", la->get_name());
    TheorySolver::Stats stats = la->get_stats();
    ASSERT_FALSE(stats.empty());
    // Telling x = 2 does not count as a split yet. The entry is addressed by position, here and in
    // the split test below.
    EXPECT_EQ(std::make_pair(std::string("num equalities split"), std::string("0")), stats[0]);
}

TEST_F(LaFixture, AtomsTrueOrFalseByThemselvesBecomeUnitLemmas)
{
    make_solver();
    // Simplification is off only while these two atoms are built, so that comparisons between
    // plain numbers stay atoms the solver can be told.
    tm.set_simplification(false);
    Term_ const* yes = tm.make_leq(num(0), num(1));
    Term_ const* no = tm.make_leq(num(1), num(0));
    tm.set_simplification(true);
    la->tell_atom(yes);
    la->tell_atom(no);
    ASSERT_TRUE(la->check(true));
    std::vector<TheoryLit> seen;
    // Draining the queue into seen lets the lemmas come in either order; each must be a single
    // literal with no flags and no dependency.
    while (la->has_lemmas()) {
        std::vector<TheoryLit> lemma;
        TheoryLemmaInfo info = la->get_lemma(lemma);
        ASSERT_EQ(1u, lemma.size());
        EXPECT_EQ(0u, info.flags);
        EXPECT_EQ(nullptr, info.dependency);
        seen.push_back(lemma[0]);
    }
    // The second argument of TheoryLit is the negation: 0 <= 1 is asserted as it stands and 1 <= 0
    // is asserted negated.
    EXPECT_TRUE(same_set({TheoryLit(yes, false), TheoryLit(no, true)}, seen));
}

TEST_F(LaFixture, NegatedSplitEqualityOnlyQueuesItsLemma)
{
    make_solver();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* eq = tm.make_equal(x, y);
    la->tell_atom(eq);
    ASSERT_TRUE(la->assume(TheoryLit(eq, true)));
    ASSERT_TRUE(la->check(false));
    // The disequality leaves no bound in the simplex. It is handled by the lemma x = y or not (x
    // <= y) or not (y <= x), whose last two literals are the strict halves y < x and x < y.
    EXPECT_TRUE(la::SimplexProbe::constraint_stack(*la->get_simplex()).empty());
    ASSERT_TRUE(la->has_lemmas());
    std::vector<TheoryLit> lemma;
    TheoryLemmaInfo info = la->get_lemma(lemma);
    EXPECT_EQ(15u, info.flags);
    EXPECT_EQ(eq, info.dependency);
    ASSERT_EQ(3u, lemma.size());
    EXPECT_EQ(TheoryLit(eq, false), lemma[0]);
    EXPECT_EQ(TheoryLit(tm.make_leq(x, y), true), lemma[1]);
    EXPECT_EQ(TheoryLit(tm.make_leq(y, x), true), lemma[2]);
    // Reading a lemma takes it off the queue; its handle is what brings it back below.
    EXPECT_FALSE(la->has_lemmas());
    EXPECT_EQ("1", la->get_stats()[0].second);
    // A retracted split lemma is offered again.
    la->retract_lemma(info.handle);
    EXPECT_TRUE(la->has_lemmas());
}

TEST_F(LaFixture, RationalEqualityWithoutSplittingTellsItsNegation)
{
    // With splitting off, the negated equality has to reach the simplex itself instead of becoming
    // a lemma.
    conf.theory.la.split_rat_eq = false;
    make_solver();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    std::vector<TheoryLit> lits{TheoryLit(tm.make_leq(x, y), false), TheoryLit(tm.make_leq(y, x), false),
                                TheoryLit(tm.make_equal(x, y), true)};
    // x <= y and y <= x leave only x = y, which the third literal excludes. Any two of the three
    // can hold together, so the conflict must name all of them.
    EXPECT_FALSE(assume_all(lits));
    std::vector<TheoryLit> conflict;
    la->get_conflict(conflict);
    EXPECT_TRUE(same_set(lits, conflict));
}

TEST_F(LaFixture, ConflictsNameTheAssumedLiterals)
{
    make_solver();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* z = var("z");
    // x < y, y < x, and an unrelated z <= 0.
    std::vector<TheoryLit> lits{TheoryLit(tm.make_leq(y, x), true), TheoryLit(tm.make_leq(x, y), true),
                                TheoryLit(tm.make_leq(z, num(0)), false)};
    // A negated y <= x is x < y, so the first two literals contradict each other; z <= 0 plays no
    // part and must not show up in the conflict.
    EXPECT_FALSE(assume_all(lits));
    std::vector<TheoryLit> conflict;
    la->get_conflict(conflict);
    EXPECT_TRUE(same_set({lits[0], lits[1]}, conflict));
    // Backtracking to level 0 drops the assumptions.
    la->cancel_until(0);
    la->new_decision_level();
    // Without y < x the rest is satisfiable. The atoms are still told after backtracking, so they
    // are only assumed again.
    la->assume(lits[0]);
    la->assume(lits[2]);
    EXPECT_TRUE(la->check(false));
    // Values are read only after a successful complete check and build_model. The strict bound
    // must survive in the concrete numbers, so x has to be less than y, not equal to it.
    la->build_model();
    Term_ const* vx = la->get_model_value(x);
    Term_ const* vy = la->get_model_value(y);
    QNumber qx, qy, sum;
    ASSERT_TRUE(tm.is_number(vx->get_symbol(), &qx));
    ASSERT_TRUE(tm.is_number(vy->get_symbol(), &qy));
    EXPECT_LT(qx, qy);
    // A term without a variable of its own is evaluated from its variables.
    Term_ const* t = tm.make_plus(tm.make_times(num(2), x), num(1));
    ASSERT_TRUE(tm.is_number(la->get_model_value(t)->get_symbol(), &sum));
    // For instance, if the model gives x = -1, the term 2*x + 1 must evaluate to -1.
    EXPECT_EQ(QNumber(2) * qx + QNumber(1), sum);
    la->cancel_until(0);
    EXPECT_EQ(0u, la::SimplexProbe::constraint_stack(*la->get_simplex()).size());
}

TEST_F(LaFixture, InterfaceEqualityFoldingToFalseFailsTheNextCheck)
{
    make_solver();
    Term_ const* x = var("x");
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({tm.get_rational_type()}, tm.get_rational_type()));
    Term_ const* fx = tm.make_uninterpreted_function(f, {x});
    // Received equalities count even before any atom over a compound term
    // (EUF may equate arithmetic terms no atom mentions).
    TheoryEq early(num(1), num(2));
    // 1 = 2 has no variables left and is false at once, so assume itself reports it without the
    // simplex.
    EXPECT_FALSE(la->assume(&early));
    la->tell_atom(tm.make_leq(fx, num(3)));
    TheoryEq eq(num(1), num(2));
    EXPECT_FALSE(la->assume(&eq));
    // The failure is remembered until the conflict has been read; the check after get_conflict
    // passes again.
    EXPECT_FALSE(la->check(true));
    std::vector<TheoryLit> conflict;
    la->get_conflict(conflict);
    EXPECT_TRUE(la->check(true));
    // A received equality between arithmetic terms becomes a pushed constraint.
    Term_ const* y = var("y");
    // The equality is built with the term of smaller id on the left, whichever of x and y that is.
    TheoryEq teq(x->get_id() < y->get_id() ? x : y, x->get_id() < y->get_id() ? y : x);
    EXPECT_TRUE(la->assume(&teq));
    EXPECT_TRUE(la->check(true));
    // Only the equality counts as active: the atom f(x) <= 3 was told but never assumed.
    EXPECT_EQ(1u, la->get_simplex()->num_active_constraints_);
}

TEST_F(LaFixture, AtomsAreRetractedLastToldFirst)
{
    make_solver();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* a = tm.make_leq(tm.make_plus(x, y), num(1));
    Term_ const* b = tm.make_leq(x, tm.make_times(num(3), y));
    la->tell_atom(a);
    la->tell_atom(b);
    // b was told after a, so a cannot go first. The refused call must leave both atoms in place,
    // since the two retractions that follow still have to work in the right order.
    EXPECT_THROW(la->retract_atom(a), TheorySolver::error);
    la->retract_atom(b);
    la->retract_atom(a);
    // Both counters are back at 1, so the constraint ids and the variables made for the two atoms
    // have been given back, not merely marked unused.
    EXPECT_EQ(1, la->get_mapper().next_constraint_);
    EXPECT_EQ(1, la->get_mapper().next_var_);
    EXPECT_TRUE(la->get_constraint_mapper().get_all_vars().empty());
    EXPECT_TRUE(la->get_simplex()->constraints_.empty());
}

TEST_F(LaFixture, RefusedAtomLeavesNothingBehind)
{
    make_solver();
    const DataType* rrr = tm.get_function_type({tm.get_rational_type(), tm.get_rational_type()}, tm.get_rational_type());
    Term_ const* x = var("x");
    // This symbol carries the PLUS tag without being the manager's own addition, and the mapper
    // refuses to translate it.
    Term_ const* odd = tm.make_term(tm.add_interpreted_symbol("oddplus", rrr, SymbolTag::PLUS), {x, x});
    Term_ const* good = tm.make_leq(x, num(4));
    la->tell_atom(good);
    EXPECT_THROW(la->tell_atom(tm.make_leq(odd, num(0))), la::LinearTermMapper::error);
    // The good atom is still the last told one.
    la->retract_atom(good);
    EXPECT_EQ(1, la->get_mapper().next_constraint_);
}

TEST_F(LaFixture, NonIntegralModelWithoutIntegerLayerIsAnError)
{
    conf.theory.la.laz_enabled = false;
    make_solver();
    Term_ const* i = var("i", true);
    Term_ const* two_i = tm.make_times(num(2), i);
    // Together the atoms force 2*i = 1, so i = 1/2: fine over the rationals, impossible for an
    // integer.
    std::vector<TheoryLit> lits{TheoryLit(tm.make_leq(two_i, num(1)), false),
                                TheoryLit(tm.make_leq(num(1), two_i), false)};
    for (TheoryLit l : lits) {
        la->tell_atom(l.atom());
        la->assume(l);
    }
    // The quick check looks no further than the rational solution and passes. The complete check
    // must not accept i = 1/2, and with the integer layer disabled it can only throw.
    EXPECT_TRUE(la->check(true));
    EXPECT_THROW(la->check(false), TheorySolver::error);
}

TEST_F(LaFixture, ImpliedLiteralsAreExplainedLazilyBeyondTheThreshold)
{
    // Each row gives the threshold, whether the first request is forced, and whether it is
    // answered. At threshold 0 an unforced request is declined and a forced one answered; at 10
    // even the unforced one is answered.
    struct Case {
        unsigned threshold;
        bool first_forced;
        bool first_answer;
    } cases[] = {{0, false, false}, {0, true, true}, {10, false, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.threshold);
        conf.theory.la.lazy_expl_threshold = c.threshold;
        make_solver();
        Term_ const* x = var("x");
        TheoryLit a(tm.make_leq(x, num(1)), false);
        TheoryLit b(tm.make_leq(x, num(2)), false);
        la->tell_atom(a.atom());
        la->tell_atom(b.atom());
        la->new_decision_level();
        la->assume(a);
        ASSERT_TRUE(la->check(true));
        // The engine asks for the reason right after the literal, forced or not.
        ASSERT_EQ(b, la->get_next_implied());
        std::vector<TheoryLit> out;
        EXPECT_EQ(c.first_answer, la->get_explanation(b, c.first_forced, out));
        // An empty literal means that nothing more is implied.
        EXPECT_EQ(TheoryLit(), la->get_next_implied());
        // Asked again later, forced, the reason is still there.
        out.clear();
        ASSERT_TRUE(la->get_explanation(b, true, out));
        EXPECT_EQ(std::vector<TheoryLit>{a}, out);
    }
}

// Throws once its count of polls reaches `at` (0: never), counting all the same.
struct CountingTest : TerminationTest {
    int operator()() const override
    {
        // The test for equality makes it throw once only: later polls exceed at and return 0. As
        // polls is at least 1 here, at = 0 never matches.
        if (++polls == at) {
            throw terminated("stop");
        }
        return 0;
    }
    // Mutable because the call operator is const yet has to count.
    mutable int polls = 0;
    int at = 0;
};

TEST_F(LaFixture, InterruptionPopsTheDelayedConstraints)
{
    // f(x) = y involves an uninterpreted application, so with this option it is held back until
    // the simplex has accepted the other constraints.
    conf.theory.la.delay_alien = true;
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({tm.get_rational_type()}, tm.get_rational_type()));
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* fx = tm.make_uninterpreted_function(f, {x});
    std::vector<TheoryLit> lits{TheoryLit(tm.make_leq(x, num(1)), false), TheoryLit(tm.make_equal(fx, y), false),
                                TheoryLit(tm.make_leq(num(2), y), false)};
    // Each run starts with a new solver and the same literals, so the poll count of an
    // uninterrupted run locates the same point in an interrupted one.
    auto run = [&](CountingTest& test) {
        make_solver();
        la->set_termination_test(&test);
        for (TheoryLit l : lits) {
            la->tell_atom(l.atom());
        }
        la->new_decision_level();
        la->new_decision_level();
        for (TheoryLit l : lits) {
            la->assume(l);
        }
        return la->check(false);
    };
    CountingTest count;
    ASSERT_TRUE(run(count));
    // The delayed equality stays for the model, and comes off at the next change.
    ASSERT_EQ(4u, la::SimplexProbe::constraint_stack(*la->get_simplex()).size()); // both sides
    la->new_decision_level();
    ASSERT_EQ(2u, la::SimplexProbe::constraint_stack(*la->get_simplex()).size());
    CountingTest stop;
    stop.at = count.polls; // the last poll lies in the second simplex check, after the delayed pushes
    EXPECT_THROW(run(stop), TerminationTest::terminated);
    // The exception must not leave the delayed pair behind: only the two ordinary bounds remain,
    // as after an ordinary change.
    EXPECT_EQ(2u, la::SimplexProbe::constraint_stack(*la->get_simplex()).size());
    stop.at = 0;
    // The interrupted solver stays usable; the same problem is solved once the test stops
    // throwing.
    EXPECT_TRUE(la->check(false));
    la->cancel_until(0);
    EXPECT_TRUE(la::SimplexProbe::constraint_stack(*la->get_simplex()).empty());
}

} // namespace
} // namespace bron
