/*
 * Tests the array front over a real EUF solver: the modes it accepts, the atoms it claims, the
 * terms it calls alien, when a check respects the partition, and which proofs it interpolates.
 * Most tests create a Front with a mode, then call build(), which makes the solver from the same
 * configuration and term manager. Mode 0 offers an engine through get_lai(), mode 1 offers none.
 * Two tests let a TheoryManager build the front instead and pick it out of the solver list.
 */
#if BRON_LINUX_BUILD

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/configuration.h"
#include "foundation/qnumber.h"
#include "terms/term_manager.h"
#include "theories/arr/arr_solver_interface.h"
#include "theories/arr/array_interpolator.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/array_solver_lai.h"
#include "dpll/dpll_solver.h"
#include "theories/euf/euf_solver_interface.h"
#include "theory/theory_manager.h"
#include "theory/tmanager_model_computer.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

// A front over a real EUF solver, arrays from Int to Int.
struct Front {
    // euf gets the addresses of conf and tm, so both must be declared before it. The mode is only
    // stored here; the front does not exist until build().
    explicit Front(int mode) : euf(&conf.theory.euf, &tm)
    {
        conf.theory.arr.mode = mode;
        array = tm.get_array_type(tm.get_integer_type(), tm.get_integer_type());
    }
    // Kept out of the constructor so that a test can change conf first, and so that a refused mode
    // is thrown from here, where EXPECT_THROW can catch it.
    void build() { front.reset(new ArrSolverInterface(&conf.theory.arr, &tm, &euf)); }
    Term_ const* arr(std::string const& n) { return tm.make_constant(tm.make_symbol(n, array)); }
    Term_ const* var(std::string const& n, DataType const* t) { return tm.make_constant(tm.make_symbol(n, t)); }

    Configuration conf;
    TermManager tm;
    EufSolverInterface euf;
    DataType const* array;
    // Declared last, so it is destroyed first, while conf, tm and euf, whose addresses it was
    // given, still exist.
    std::unique_ptr<ArrSolverInterface> front;
};

TEST(ArrFront, ModesOtherThanZeroAndOneAreRefused)
{
    for (int mode : {-1, 2, 7}) {
        Front f(mode);
        EXPECT_THROW(f.build(), TheorySolver::error) << mode;
    }
    for (int mode : {0, 1}) {
        Front f(mode);
        f.build();
        EXPECT_STREQ("arr", f.front->get_name());
        EXPECT_TRUE(f.front->is_euf_extension());
        EXPECT_EQ(mode == 0, f.front->get_lai() != nullptr);
        Term_ const* e = f.tm.make_equal(f.arr("a"), f.arr("b"));
        EXPECT_TRUE(f.front->assume(TheoryLit(e, false)));
        EXPECT_TRUE(f.front->assume(TheoryLit(e, true)));
    }
}

TEST(ArrFront, ModeOneForwardsToTheLemmasOnDemandEngine)
{
    Front f(1);
    f.build();
    Term_ const* x = f.var("x", f.tm.get_integer_type());
    // The pair is owned, then handled. Mode 0 answers {false, false} to the same x = 3, so the
    // second half depends on the mode.
    EXPECT_EQ(std::make_pair(false, true), f.front->tell_atom(f.tm.make_equal(x, f.tm.make_number(QNumber(3)))));
    Term_ const* e = f.tm.make_equal(f.arr("a"), f.tm.make_array_write(f.arr("b"), x, x));
    EXPECT_EQ(std::make_pair(true, true), f.front->tell_atom(e));
    // The write lemma first, then the extensionality lemma of the equality.
    std::vector<TheoryLit> lemma;
    ASSERT_TRUE(f.front->has_lemmas());
    f.front->get_lemma(lemma);
    EXPECT_EQ(1u, lemma.size());
    ASSERT_TRUE(f.front->has_lemmas());
    f.front->get_lemma(lemma);
    ASSERT_EQ(2u, lemma.size());
    EXPECT_EQ(TheoryLit(e, false), lemma[1]);
    EXPECT_FALSE(f.front->has_lemmas());
    // Even a term compared with itself gets 2 here, so the result cannot be read as a plain true
    // or false.
    EXPECT_EQ(2, f.front->equal_in_model(f.arr("a"), f.arr("a")));
    TheorySolver::Stats stats = f.front->get_stats();
    ASSERT_EQ(4u, stats.size());
    EXPECT_EQ(std::make_pair(std::string("write lemmas added"), std::string("1")), stats[0]);
    EXPECT_EQ(std::make_pair(std::string("ext lemmas added"), std::string("1")), stats[1]);
    // Boolean indices are taken: extensionality compares the two cells, no witness.
    f.tm.bool_args_forbidden = false;
    DataType const* by_bool = f.tm.get_array_type(f.tm.get_bool_type(), f.tm.get_integer_type());
    Term_ const* p = f.tm.make_constant(f.tm.make_symbol("p", by_bool));
    Term_ const* q = f.tm.make_constant(f.tm.make_symbol("q", by_bool));
    Term_ const* pq = f.tm.make_equal(p, q);
    EXPECT_EQ(std::make_pair(true, true), f.front->tell_atom(pq));
    ASSERT_TRUE(f.front->has_lemmas());
    // lemma still holds the two literals from before. The exact comparison below passes only if
    // get_lemma() replaces the contents.
    f.front->get_lemma(lemma);
    std::vector<TheoryLit> cells;
    // The expected clause is q[true] != p[true] or q[false] != p[false] or p = q. Bool has two
    // values, so agreement on both cells is agreement everywhere. The order of literals counts, as
    // whole vectors are compared.
    for (Term_ const* k : {f.tm.make_true(), f.tm.make_false()}) {
        cells.push_back(TheoryLit(f.tm.make_equal(f.tm.make_array_read(q, k), f.tm.make_array_read(p, k)), true));
    }
    cells.push_back(TheoryLit(pq, false));
    EXPECT_EQ(cells, lemma);
}

TEST(ArrFront, OwnedIsAnArrayEqualityHandledIsWhatTheEngineTook)
{
    Front f(0);
    f.build();
    Term_ const* a = f.arr("a");
    Term_ const* i = f.var("i", f.tm.get_integer_type());
    Term_ const* x = f.var("x", f.tm.get_integer_type());
    struct Case {
        Term_ const* atom;
        std::pair<bool, bool> answer;
    } cases[] = {
        {f.tm.make_equal(a, f.arr("b")), {true, true}},
        {f.tm.make_equal(x, f.tm.make_number(QNumber(3))), {false, false}},
        {f.tm.make_equal(f.tm.make_array_read(a, i), x), {false, true}},
    };
    // Only the equality between arrays is owned. The equality on a[i] compares integers, so it is
    // not owned, but the engine takes it for the read inside; x = 3 holds no array term and is
    // left alone.
    for (Case const& c : cases) {
        EXPECT_EQ(c.answer, f.front->tell_atom(c.atom)) << c.atom->to_str();
    }
}

TEST(ArrFront, AlienTerms)
{
    Front f(0);
    f.build();
    Term_ const* a = f.arr("a");
    Term_ const* x = f.var("x", f.tm.get_integer_type());
    Term_ const* p = f.var("p", f.tm.get_bool_type());
    // h takes an array and returns Int, g does the reverse. In the table h(a) is alien and g(x) is
    // not: for an application an array argument is not enough, an array result is.
    Symbol const* h = f.tm.make_symbol("h", f.tm.get_function_type({f.array}, f.tm.get_integer_type()));
    Symbol const* g = f.tm.make_symbol("g", f.tm.get_function_type({f.tm.get_integer_type()}, f.array));
    struct Case {
        Term_ const* t;
        bool alien;
    } cases[] = {
        {f.tm.make_equal(a, f.arr("b")), false},
        {f.tm.make_equal(x, f.tm.make_number(QNumber(1))), true},
        {x, false},
        {p, true},
        {a, false},
        {f.tm.make_array_read(a, x), false},
        {f.tm.make_array_write(a, x, x), false},
        {f.tm.make_array_const(f.array, x), false},
        {f.tm.make_uninterpreted_function(h, {a}), true},
        {f.tm.make_uninterpreted_function(g, {x}), false},
        {f.tm.make_plus(x, x), true},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.alien, f.front->is_alien(c.t)) << c.t->to_str();
    }
}

TEST(ArrFront, PartitionIsRespectedExceptOnAFullCheckOverAnAbstractModel)
{
    Front f(0);
    f.conf.interpolation = true;
    f.build();
    arr::ArraySolverLAI* lai = f.front->get_lai();
    f.front->check(true);
    EXPECT_TRUE(lai->get_respect_partition());
    f.front->build_abstract_model();
    EXPECT_TRUE(lai->get_abstract_model_ready());
    // With the model ready, the argument decides: false lifts the partition, true puts it back.
    // Each check sets the flag anew.
    f.front->check(false);
    EXPECT_FALSE(lai->get_respect_partition());
    f.front->check(true);
    EXPECT_TRUE(lai->get_respect_partition());
    f.front->build_abstract_model();
    // Backtracking drops the abstract model, so the same check(false) that lifted the partition
    // above now respects it.
    f.front->cancel_until(0);
    EXPECT_FALSE(lai->get_abstract_model_ready());
    f.front->check(false);
    EXPECT_TRUE(lai->get_respect_partition());
}

// The lazy-axiom engine gives lemmas only over an abstract model: with
// interface equalities off the manager still builds one for each accepted
// assignment, when it compares the models.
TEST(ArrFront, TheManagerBuildsAbstractModelsWithInterfaceEqualitiesOff)
{
    for (int policy : {0, 3}) {
        Configuration conf;
        conf.theory.interface_eq_policy = policy;
        TermManager tm;
        DpllSolver engine(&conf.dpll, &tm);
        TheoryManager mgr(&conf.theory, &tm, &engine, default_theory_solver_factory());
        auto* front = dynamic_cast<ArrSolverInterface*>(mgr.solvers()[static_cast<std::size_t>(TheoryKind::ARR)]);
        ASSERT_NE(nullptr, front);
        front->check(false);
        EXPECT_FALSE(front->get_lai()->get_abstract_model_ready()) << policy;
        // This call builds the model; the check(false) before it did not. Nothing was asserted, so
        // the assignment accepted here is empty.
        EXPECT_EQ(-1, mgr.boolean_model_found()) << policy;
        EXPECT_TRUE(front->get_lai()->get_abstract_model_ready()) << policy;
    }
}

TEST(ArrFront, TheManagerBuildsTheFrontOverEufWithItsModelComputer)
{
    for (bool models : {false, true}) {
        Configuration conf;
        conf.model_generation = models;
        TermManager tm;
        DpllSolver engine(&conf.dpll, &tm);
        TheoryManager mgr(&conf.theory, &tm, &engine, default_theory_solver_factory());
        auto* front = dynamic_cast<ArrSolverInterface*>(mgr.solvers()[static_cast<std::size_t>(TheoryKind::ARR)]);
        ASSERT_NE(nullptr, front);
        // The engine asks for other solvers' values only for models.
        EXPECT_EQ(models ? TheoryManagerProbe::model_computer(mgr) : nullptr, front->get_lai()->get_model_computer());
    }
}

TEST(ArrFront, InterpolationTakesArrayLemmaProofsOnly)
{
    Front f(0);
    f.build();
    proof::Proof* other = new proof::Proof();
    try {
        f.front->get_theory_interpolant(nullptr, other);
        ADD_FAILURE() << "a proof of no array lemma was interpolated";
    } catch (Exception const& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("unknown proof type: ")) << e.what();
    }
    proof::Proof::release(other);
    arr::ExtProof ext(f.arr("a"), f.arr("b"), f.var("k", f.tm.get_integer_type()));
    // ext is an array lemma proof of the extensionality kind and lives on the stack, so it is not
    // released. With a null first argument the call still throws, here an Interpolator::error.
    EXPECT_THROW(f.front->get_theory_interpolant(nullptr, &ext), arr::Interpolator::error);
}

} // namespace
} // namespace bron

#endif
