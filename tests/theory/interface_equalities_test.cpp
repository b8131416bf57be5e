#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "combination_test_util.h"
#include "dpll/dpll_probe.h"
#include "theories/euf/interface_equality.h"
#include "theory/interface_equalities.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

using testutil::CombinationFixture;

// A simplifier that must never run while the builder works.
struct Poison : TermSimplifier {
    Term_ const* operator()(Symbol const*, std::vector<Term_ const*>&) override
    {
        ++calls;
        return nullptr;
    }
    int calls = 0;
};

TEST(MakeInterfaceEquality, CanonicalOrderAndDecidedCases)
{
    TermManager tm;
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
    Term_ const* y = tm.make_constant(tm.make_symbol("y", tm.get_integer_type()));
    Term_ const* two = tm.make_number(QNumber(2));
    Term_ const* three = tm.make_number(QNumber(3));
    Term_ const* five = tm.make_number(QNumber(5));
    Term_ const* sum = tm.make_plus(x, y);
    Poison poison;
    tm.simplifier = &poison;
    tm.simplification_enabled = false;
    struct Case {
        Term_ const* a;
        Term_ const* b;
        Term_ const* first; // null: the result is `decided`
        Term_ const* decided;
    } cases[] = {
        {x, x, nullptr, tm.make_true()},
        {two, three, nullptr, tm.make_false()},
        {two, two, nullptr, tm.make_true()},
        {five, x, x, nullptr},
        {x, five, x, nullptr},
        {y, x, x, nullptr},
        {x, y, x, nullptr},
        // An interpreted side against a number: by id, whatever the order.
        {five, sum, sum->get_id() < five->get_id() ? sum : five, nullptr},
        {sum, five, sum->get_id() < five->get_id() ? sum : five, nullptr},
    };
    for (Case const& c : cases) {
        Term_ const* e = make_interface_equality(&tm, c.a, c.b);
        if (c.first == nullptr) {
            EXPECT_EQ(c.decided, e) << c.a->to_str() << " " << c.b->to_str();
        } else {
            ASSERT_TRUE(tm.is_equality(e->get_symbol()));
            EXPECT_EQ(c.first, e->get_child(0)) << c.a->to_str() << " " << c.b->to_str();
            EXPECT_EQ(c.first == c.a ? c.b : c.a, e->get_child(1));
        }
        EXPECT_EQ(&poison, tm.simplifier);
        EXPECT_FALSE(tm.simplification_enabled);
    }
    // The manager's settings come back on failure too.
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    EXPECT_ANY_THROW(make_interface_equality(&tm, p, tm.make_true()));
    EXPECT_EQ(&poison, tm.simplifier);
    EXPECT_FALSE(tm.simplification_enabled);
    EXPECT_EQ(0, poison.calls);
}

TEST(InterfaceEqualities, NotGeneratedWithPolicyOffOrWithoutEuf)
{
    {
        CombinationFixture f;
        f.conf.theory.interface_eq_policy = 3;
        f.conf.model_generation = true;
        f.build(2);
        bool added = true;
        EXPECT_EQ(-1, f.mgr->generate_interface_equalities(&added));
        EXPECT_FALSE(added);
        EXPECT_TRUE(f.has_line("TMANAGER - not generating interface equalities because policy is OFF in the "
                               "configuration"));
        // The cardinality check still runs.
        f.text.str("");
        EXPECT_EQ(-1, f.mgr->boolean_model_found());
        EXPECT_TRUE(f.has_line("TMANAGER - checking cardinality..."));
        EXPECT_TRUE(f.has_line("TMANAGER -     no violation"));
    }
    {
        CombinationFixture f;
        f.conf.theory.euf.enabled = false;
        f.conf.model_generation = true;
        f.build(2);
        EXPECT_EQ(-1, f.mgr->boolean_model_found());
        EXPECT_TRUE(
            f.has_line("TMANAGER - not generating interface equalities because the EUF solver is not enabled"));
        EXPECT_FALSE(f.has_line("TMANAGER - checking cardinality..."));
    }
}

TEST(InterfaceEqualities, NoInterfaceTermsGiveNoEqualities)
{
    CombinationFixture f;
    f.build(2);
    f.var(f.leq(f.c("x"), f.c("y")));
    bool added = true;
    EXPECT_EQ(-1, f.mgr->generate_interface_equalities(&added));
    EXPECT_FALSE(added);
    EXPECT_TRUE(f.has_line("TMANAGER - generated 0 interface equalities"));
}

// n applications f(x_i) that the order solver makes equal (each equal to z)
// while EUF keeps them apart: every pair of them is a candidate.
struct EqualInOrder {
    explicit EqualInOrder(CombinationFixture& f, int n) : f(f)
    {
        Term_ const* z = f.c("z");
        for (int i = 0; i < n; ++i) {
            Term_ const* fx = f.F(f.c("x" + std::to_string(i)));
            apps.push_back(fx);
            for (Term_ const* a : {f.leq(fx, z), f.leq(z, fx)}) {
                f.var(a);
                f.factory.order->assume(TheoryLit(a, false));
            }
        }
    }
    // The candidates expected from the pair walk over the manager's set.
    std::vector<Term_ const*> expected(std::size_t limit)
    {
        std::vector<Term_ const*> out;
        hsh::HashSet<Term_ const*> const& set = TheoryManagerProbe::interface_eq_terms(*f.mgr);
        for (auto i = set.begin(); i != set.end() && out.size() <= limit; ++i) {
            auto j = i;
            for (++j; j != set.end() && out.size() <= limit; ++j) {
                if (f.factory.order->equal_in_model(*i, *j) == 0 && f.factory.euf->equal_in_model(*i, *j) == 1) {
                    out.push_back(make_interface_equality(&f.tm, *i, *j));
                }
            }
        }
        return out;
    }
    CombinationFixture& f;
    std::vector<Term_ const*> apps;
};

TEST(InterfaceEqualities, CandidatesFollowTheSetOrderAndStopPastTheBatchSize)
{
    for (int batch : {100, 0}) {
        CombinationFixture f;
        f.conf.theory.interface_eq_batch_size = batch;
        f.build();
        EqualInOrder setup(f, 16); // 120 pairs
        bool added = false;
        f.mgr->generate_interface_equalities(&added);
        EXPECT_TRUE(added);
        std::size_t limit = batch == 0 ? 1000 : 100;
        std::vector<Term_ const*> expected = setup.expected(limit);
        EXPECT_EQ(batch == 0 ? 120u : 101u, expected.size());
        std::vector<Term_ const*> out;
        f.mgr->get_interface_eqs_abstract_model(out, 1);
        EXPECT_EQ(expected, out);
        EXPECT_EQ(expected.size(), TheoryManagerProbe::necessary_interface_eqs(*f.mgr));
        // Each candidate is now an atom of the engine and a decision variable.
        for (Term_ const* e : out) {
            auto v = f.engine->term_to_var().find(e);
            ASSERT_NE(f.engine->term_to_var().end(), v);
            EXPECT_TRUE(f.engine->decision_var(v->second));
            EXPECT_EQ(l_True, DpllProbe::preferred_phase(*f.engine, v->second));
            EXPECT_NE(TheoryManagerProbe::interface_eq_vars(*f.mgr).end(), TheoryManagerProbe::interface_eq_vars(*f.mgr).find(v->second));
        }
    }
}

TEST(InterfaceEqualities, ModelCandidatesGroupTermsByValue)
{
    CombinationFixture f;
    f.build();
    EqualInOrder setup(f, 5);
    bool added = false;
    f.mgr->generate_interface_equalities(&added);
    std::vector<Term_ const*> out;
    f.mgr->get_interface_eqs_model(out, 1);
    // The applications share the value of z; the x_i are unknown to the order solver.
    EXPECT_EQ(10u, out.size());
    for (Term_ const* e : out) {
        EXPECT_NE(setup.apps.end(), std::find(setup.apps.begin(), setup.apps.end(), e->get_child(0)));
        EXPECT_NE(setup.apps.end(), std::find(setup.apps.begin(), setup.apps.end(), e->get_child(1)));
    }
}

TEST(InterfaceEqualities, EagerPolicyAddsEveryPairOnceAsNonDecisionAtom)
{
    CombinationFixture f;
    f.conf.theory.interface_eq_policy = 1;
    f.build(2);
    Term_ const* x = f.c("x");
    Term_ const* y = f.c("y");
    f.var(f.leq(f.F(x), f.F(y))); // interface terms f(x), x, f(y), y
    f.var(f.leq(f.F(f.tm.make_number(QNumber(1))), f.F(f.tm.make_number(QNumber(2)))));
    // And f(1), 1, f(2), 2: 28 pairs, less the two numbers, never paired.
    ASSERT_EQ(8u, TheoryManagerProbe::interface_terms(*f.mgr).size());
    bool added = false;
    f.mgr->generate_interface_equalities(&added);
    EXPECT_EQ(27u, TheoryManagerProbe::extra_interface_eqs(*f.mgr));
    for (auto it = f.mgr->interface_eq_begin(); it != f.mgr->interface_eq_end(); ++it) {
        Term_ const* e = make_interface_equality(&f.tm, (*it).first, (*it).second);
        int v = f.engine->term_to_var().find(e)->second;
        EXPECT_FALSE(f.engine->decision_var(v));
        EXPECT_EQ(l_True, DpllProbe::preferred_phase(*f.engine, v));
        EXPECT_TRUE(f.has_line("TMANAGER - added interface equality: " + e->to_str() + " - " + std::to_string(v)));
    }
    f.mgr->generate_interface_equalities(&added);
    EXPECT_EQ(27u, TheoryManagerProbe::extra_interface_eqs(*f.mgr));
}

// A term a solver made for itself is paired with none eagerly; the models'
// comparison still finds the equality that makes them agree.
TEST(InterfaceEqualities, EagerPolicyLeavesASolversOwnTermsToTheModels)
{
    for (bool both_bounds : {false, true}) {
        CombinationFixture f;
        f.conf.theory.interface_eq_policy = 1;
        f.build();
        Term_ const* x = f.c("x");
        Term_ const* y = f.c("y");
        Term_ const* fx = f.F(x);
        f.factory.order->own.insert(fx);
        std::vector<std::vector<dpll::Lit>> clauses = {{dpll::mk_lit(f.var(f.leq(x, y)))},
                                                       {dpll::mk_lit(f.var(f.leq(fx, f.F(y))), true)}};
        if (both_bounds) {
            clauses.push_back({dpll::mk_lit(f.var(f.leq(y, x)))});
        }
        for (auto& c : clauses) {
            f.engine->add_clause_inplace(c, false, false);
        }
        // x = y forces f(x) = f(y) through EUF, against f(x) > f(y).
        EXPECT_EQ(!both_bounds, f.engine->solve()) << both_bounds;
        // Interface terms x, y, f(x), f(y): the pairs without f(x).
        ASSERT_EQ(4u, TheoryManagerProbe::interface_terms(*f.mgr).size());
        EXPECT_EQ(3u, TheoryManagerProbe::extra_interface_eqs(*f.mgr)) << both_bounds;
        for (int v : TheoryManagerProbe::interface_eq_vars(*f.mgr)) {
            Term_ const* e = f.engine->var_to_term()[static_cast<std::size_t>(v)];
            bool with_own = e->get_child(0) == fx || e->get_child(1) == fx;
            // Only the models' comparison, which the engine decides, speaks of f(x).
            EXPECT_TRUE(!with_own || f.engine->decision_var(v)) << e->to_str();
        }
        EXPECT_EQ(both_bounds, TheoryManagerProbe::necessary_interface_eqs(*f.mgr) > 0) << both_bounds;
    }
}

// A candidate that already has a variable becomes a decision variable; when
// its value, assigned above level 0, is one the input never needs (pure
// literal), the engine is sent below that level to decide it again.
TEST(InterfaceEqualities, StaleCandidateSendsTheEngineBack)
{
    for (int polarity : {1, 2, 3}) {
        CombinationFixture f;
        f.conf.theory.pure_literal_filtering = true;
        f.build();
        EqualInOrder setup(f, 2);
        bool added = false;
        EXPECT_EQ(-1, f.mgr->generate_interface_equalities(&added));
        ASSERT_TRUE(added);
        Term_ const* e = make_interface_equality(&f.tm, setup.apps[0], setup.apps[1]);
        int v = f.var(e);
        f.engine->set_decision_var(v, false);
        testutil::PolarityOf polarities;
        polarities.given[e] = polarity;
        f.mgr->set_polarity_checker(&polarities);
        f.engine->new_decision_level();
        f.engine->new_decision_level();
        f.engine->unchecked_enqueue(dpll::mk_lit(v), nullptr); // true at level 2
        // Only negative occurrences make a true equality stale.
        EXPECT_EQ(polarity == 1 ? 1 : -1, f.mgr->generate_interface_equalities(&added)) << polarity;
        EXPECT_FALSE(added);
        EXPECT_TRUE(f.engine->decision_var(v));
        f.engine->cancel_until(0);
        f.mgr->set_polarity_checker(nullptr);
    }
}

TEST(InterfaceEqualities, SameArgumentsFilter)
{
    CombinationFixture f;
    f.build();
    Term_ const* x = f.c("x");
    Term_ const* y = f.c("y");
    Term_ const* z = f.c("z");
    f.var(f.leq(f.F(x), f.F(y)));
    f.var(f.leq(z, x));
    EXPECT_TRUE(f.mgr->check_same_args(x, y));
    EXPECT_FALSE(f.mgr->check_same_args(x, z));
    EXPECT_FALSE(f.mgr->check_same_args(f.c("unknown"), x));
    f.conf.theory.pairwise_interface_eq = false;
    EXPECT_TRUE(f.mgr->check_same_args(x, z));
}

// Two small problems end to end: the engine decides the candidate equalities.
TEST(InterfaceEqualities, EngineDecidesCandidatesToAgreement)
{
    for (bool both_bounds : {false, true}) {
        CombinationFixture f;
        f.build();
        Term_ const* x = f.c("x");
        Term_ const* y = f.c("y");
        std::vector<std::vector<dpll::Lit>> clauses = {{dpll::mk_lit(f.var(f.leq(x, y)))},
                                                       {dpll::mk_lit(f.var(f.eq(f.F(x), f.F(y))), true)}};
        if (both_bounds) {
            clauses.push_back({dpll::mk_lit(f.var(f.leq(y, x)))});
        }
        for (auto& c : clauses) {
            f.engine->add_clause_inplace(c, false, false);
        }
        EXPECT_EQ(!both_bounds, f.engine->solve()) << both_bounds;
        // Only the bounds make the order solver equate what EUF keeps apart.
        EXPECT_EQ(both_bounds, TheoryManagerProbe::necessary_interface_eqs(*f.mgr) > 0) << both_bounds;
    }
}

} // namespace
} // namespace bron
