#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "combination_test_util.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

using testutil::CombinationFixture;

bool has(hsh::HashSet<Term_ const*> const& set, Term_ const* t) { return set.find(t) != set.end(); }

// Whether t is argument i of an application of s, as recorded.
bool at_position(TheoryManager const& m, Term_ const* t, Symbol const* s, int i)
{
    auto it = TheoryManagerProbe::arg_positions(m).find(t);
    return it != TheoryManagerProbe::arg_positions(m).end() && it->second.find(TheoryManager::ArgPos(s, i)) != it->second.end();
}

unsigned mask_of(TheoryManager const& m, Term_ const* t)
{
    auto it = TheoryManagerProbe::term_solver_groups(m).find(t);
    return it == TheoryManagerProbe::term_solver_groups(m).end() ? 0u : it->second.mask;
}

TEST(InterfaceTerms, NotCollectedWithoutSolversOfBothGroups)
{
    CombinationFixture f;
    f.conf.theory.la.enabled = false;
    f.build(3);
    Term_ const* x = f.c("x");
    f.var(f.eq(f.F(x), f.c("y")));
    EXPECT_TRUE(f.has_line("TMANAGER - theory combination not needed because some theory solvers are not enabled, "
                           "not collecting interface terms"));
    EXPECT_TRUE(TheoryManagerProbe::interface_terms(*f.mgr).empty());
    EXPECT_TRUE(TheoryManagerProbe::term_solver_groups(*f.mgr).empty());
    EXPECT_EQ(1u, TheoryManagerProbe::comb_undo_trail(*f.mgr).size());
}

// x = y is a constant equality: its sides are not visited through it, but
// the order solver that takes it has both sides as its terms (group 1), and
// the marks each side gets elsewhere reach the other side. Without the
// group-1 mark an argument of an application that arithmetic sees only
// through such an equality (an ITE's branch) was no interface term, and the
// two groups could settle the equality differently.
TEST(InterfaceTerms, ConstantEqualitySpreadsMarksToBothSides)
{
    CombinationFixture f;
    f.build();
    Term_ const* x = f.c("x");
    Term_ const* y = f.c("y");
    Term_ const* xy = f.eq(x, y);
    f.var(xy);
    EXPECT_TRUE(has(TheoryManagerProbe::const_eqs(*f.mgr), xy));
    EXPECT_EQ(2u, mask_of(*f.mgr, x));
    EXPECT_EQ(2u, mask_of(*f.mgr, y));
    f.var(f.leq(x, f.c("z")));
    EXPECT_TRUE(TheoryManagerProbe::interface_terms(*f.mgr).empty());
    Term_ const* w = f.c("w");
    f.var(f.eq(f.F(y), w)); // y: argument of an EUF application (group 0)
    EXPECT_EQ(3u, mask_of(*f.mgr, x));
    EXPECT_EQ(3u, mask_of(*f.mgr, y));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), x));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), y));
    // The order solver takes w = f(y) as well and gives w a value of its
    // own, which must meet the other values: w and, along the equality, f(y).
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), w));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), f.F(y)));
    EXPECT_EQ(4u, TheoryManagerProbe::interface_terms(*f.mgr).size());
}

// f(x) <= y: the order solver owns the atom, f(x) is alien to it (and so is
// x, below an alien child); y gets the group-1 mark only; inside f(x) EUF
// gives x the group-0 mark and the position (f, 0).
TEST(InterfaceTerms, AlienChildAndItsArgumentsBecomeInterfaceTerms)
{
    CombinationFixture f;
    f.build();
    Term_ const* x = f.c("x");
    Term_ const* y = f.c("y");
    Term_ const* fx = f.F(x);
    f.var(f.leq(fx, y));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), fx));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), x));
    EXPECT_FALSE(has(TheoryManagerProbe::interface_terms(*f.mgr), y));
    EXPECT_EQ(2u, mask_of(*f.mgr, y));
    EXPECT_EQ(1u, mask_of(*f.mgr, x));
    EXPECT_TRUE(at_position(*f.mgr, x, f.f, 0));
    EXPECT_EQ(1u, TheoryManagerProbe::arg_positions(*f.mgr).size());
    // Announced once, in the order found, to the enabled solvers.
    std::vector<Term_ const*> notified = f.factory.order->notified;
    EXPECT_EQ(2u, notified.size());
    f.var(f.leq(y, fx));
    EXPECT_EQ(notified, f.factory.order->notified);
}

TEST(InterfaceTerms, EqualityOfConstantAndApplicationIsAnExtraConstantEquality)
{
    CombinationFixture f;
    f.build(4);
    Term_ const* x = f.c("x");
    Term_ const* y = f.c("y");
    Term_ const* e = f.eq(x, f.F(y));
    f.var(e);
    EXPECT_TRUE(has(TheoryManagerProbe::const_eqs(*f.mgr), e));
    EXPECT_TRUE(f.has_line("TMANAGER - considering extra const eq " + e->to_str()));
    // A group-1 mark on x flows to f(y) along it: both become interface terms.
    f.var(f.leq(x, f.c("z")));
    EXPECT_EQ(3u, mask_of(*f.mgr, f.F(y)));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), x));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), f.F(y)));
}

TEST(InterfaceTerms, EqualityNoSolverOwnsMakesBothSidesInterfaceTerms)
{
    CombinationFixture f;
    f.build(4);
    Term_ const* sum = f.tm.make_plus(f.c("x"), f.c("y"));
    Term_ const* fz = f.F(f.c("z"));
    Term_ const* e = f.eq(sum, fz);
    f.var(e);
    EXPECT_TRUE(f.has_line("TMANAGER - " + e->to_str() + " is a mixed equality, so both children are interface terms"));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), sum));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), fz));
}

TEST(InterfaceTerms, FiniteDomainArgumentOfApplicationIsAnInterfaceTerm)
{
    CombinationFixture f;
    f.build();
    DataType const* bv = f.tm.get_bv_type(4);
    Symbol const* h = f.tm.make_symbol("h", f.tm.get_function_type({bv, f.tm.get_integer_type()}, f.tm.get_integer_type()));
    Term_ const* b = f.tm.make_constant(f.tm.make_symbol("b", bv));
    Term_ const* x = f.c("x");
    Term_ const* hbx = f.tm.make_uninterpreted_function(h, {b, x});
    f.var(f.eq(hbx, f.c("y")));
    EXPECT_TRUE(has(TheoryManagerProbe::interface_terms(*f.mgr), b));
    EXPECT_FALSE(has(TheoryManagerProbe::interface_terms(*f.mgr), x));
    EXPECT_TRUE(at_position(*f.mgr, b, h, 0));
    EXPECT_TRUE(at_position(*f.mgr, x, h, 1));
}

// Retracting the newest atom undoes exactly its findings, newest first, and
// tells every solver of the interface terms it had added.
TEST(InterfaceTerms, RetractingTheNewestAtomRestoresTheStateBeforeIt)
{
    CombinationFixture f;
    f.build();
    Term_ const* x = f.c("x");
    Term_ const* y = f.c("y");
    f.var(f.eq(f.F(y), f.c("w")));
    f.engine->push_backtrack_point();
    std::size_t trail = TheoryManagerProbe::comb_undo_trail(*f.mgr).size();
    hsh::HashMap<Term_ const*, TheoryManager::TSolverIndexSet> groups = TheoryManagerProbe::term_solver_groups(*f.mgr);
    std::size_t told = f.factory.order->notified.size(); // w and f(y), from the equality
    std::size_t interface_before = TheoryManagerProbe::interface_terms(*f.mgr).size();
    Term_ const* fx = f.F(x);
    Term_ const* atom = f.leq(fx, y);
    f.var(atom);
    std::vector<Term_ const*> added(f.factory.order->notified.begin() + static_cast<std::ptrdiff_t>(told),
                                    f.factory.order->notified.end());
    ASSERT_EQ(3u, added.size()); // f(x), x and y (both groups now)
    f.engine->pop_backtrack_point();
    std::vector<Term_ const*> expected(added.rbegin(), added.rend());
    EXPECT_EQ(expected, f.factory.order->retracted);
    EXPECT_EQ(trail, TheoryManagerProbe::comb_undo_trail(*f.mgr).size());
    EXPECT_EQ(interface_before, TheoryManagerProbe::interface_terms(*f.mgr).size());
    for (Term_ const* t : added) {
        EXPECT_FALSE(has(TheoryManagerProbe::interface_terms(*f.mgr), t));
    }
    EXPECT_EQ(groups.size(), TheoryManagerProbe::term_solver_groups(*f.mgr).size());
    for (auto const& g : groups) {
        EXPECT_EQ(g.second.mask, mask_of(*f.mgr, g.first));
    }
    EXPECT_EQ(TheoryManagerProbe::arg_positions(*f.mgr).end(), TheoryManagerProbe::arg_positions(*f.mgr).find(x));
}

} // namespace
} // namespace bron
