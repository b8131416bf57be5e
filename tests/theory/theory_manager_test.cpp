/*
 * Tests how the theory manager stands between the engine and the solvers: which solvers it builds,
 * how atoms, assignments and checks reach them, and how conflicts, implications and lemmas come
 * back as engine literals. Most tests script fake solvers through their fields, call the manager
 * as the engine would, and compare a shared journal of solver calls or the state read by the
 * probe. Solver indices follow TheoryKind: 0 EUF, 1 LA, 2 BV, 3 FP, 4 arrays. A refusing solver
 * blocks further assignments and checks until cancel_until, so tests that go on after a conflict
 * cancel first.
 */
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_proof.h"
#include "random_theory_check.h"
#include "theory/theory_eq_propagator.h"
#include "theory/theory_manager.h"
#include "theory_test_util.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

using dpll::Lit;
using dpll::mk_lit;
using testutil::FakePolarity;
using testutil::ManagerFixture;

// Names in enum order, taken from the build itself, so that expected journals hold both with and
// without the na solver.
std::vector<std::string> kind_names()
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < THEORY_KIND_COUNT; ++i) {
        names.push_back(theory_kind_name(static_cast<TheoryKind>(i)));
    }
    return names;
}

// Compares whole entries and ignores their position, for tests that ask whether a call happened
// once and not when.
std::size_t count(std::vector<std::string> const& journal, std::string const& what)
{
    std::size_t n = 0;
    for (auto const& j : journal) {
        n += j == what ? 1 : 0;
    }
    return n;
}

// --- construction ----------------------------------------------------------------

TEST(TheoryManagerBuild, EverySolverExistsInOrderAndDisabledOnesAreNeverCalled)
{
    ManagerFixture f;
    Configuration::Theory& th = f.conf.theory;
    testutil::disable_all_theories(th);
#if BRON_LINUX_BUILD
    EXPECT_EQ((std::vector<std::string>{"euf", "la", "bv", "fp", "arr", "na"}), kind_names());
#else
    EXPECT_EQ((std::vector<std::string>{"euf", "la", "bv", "fp", "arr"}), kind_names());
#endif
    f.build();
    // Solvers and statistics exist for disabled kinds as well, so an index means the same kind
    // under any configuration.
    ASSERT_EQ(THEORY_KIND_COUNT, f.mgr->solvers().size());
    EXPECT_EQ(THEORY_KIND_COUNT, TheoryManagerProbe::solver_stats(*f.mgr).size());
    for (std::size_t i = 0; i < THEORY_KIND_COUNT; ++i) {
        EXPECT_EQ(kind_names()[i], f.mgr->solvers()[i]->get_name());
        EXPECT_FALSE(f.mgr->solver_enabled(i));
        EXPECT_EQ(nullptr, f.solver(i).propagator);
    }
    EXPECT_TRUE(TheoryManagerProbe::eq_propagator(*f.mgr)->subscribers().empty());
    int v = f.var(f.atom("a"));
    // One full round of level, assignment, both checks and backtracking. With all solvers off,
    // none of it may reach the journal.
    f.mgr->new_decision_level();
    f.mgr->do_assume(mk_lit(v), false);
    f.mgr->check_approx();
    f.mgr->check_complete();
    f.mgr->cancel_until(0);
    EXPECT_FALSE(f.mgr->has_lemmas());
    EXPECT_EQ(dpll::lit_Undef, f.mgr->get_next_implied());
    EXPECT_TRUE(f.journal.empty());
    EXPECT_FALSE(f.mgr->is_non_theory_var(v)); // still a theory atom
}

TEST(TheoryManagerBuild, PropagatorReachesTheEnabledSolversOnly)
{
    ManagerFixture f;
    f.conf.theory.bv.enabled = false;
    f.build();
    TheoryEqPropagator* p = TheoryManagerProbe::eq_propagator(*f.mgr);
    ASSERT_NE(nullptr, p);
    std::vector<TheorySolver*> expected;
    for (std::size_t i = 0; i < THEORY_KIND_COUNT; ++i) {
        // Index 2 is BV, the one solver switched off here.
        EXPECT_EQ(i == 2 ? nullptr : p, f.solver(i).propagator) << i;
        if (i != 2) {
            expected.push_back(&f.solver(i));
        }
    }
    EXPECT_EQ(expected, p->subscribers());
#if BRON_LINUX_BUILD
    // The non-linear solver works in the linear model: it goes with it.
    ManagerFixture n;
    n.conf.theory.la.enabled = false;
    n.build();
    EXPECT_FALSE(n.mgr->solver_enabled(static_cast<std::size_t>(TheoryKind::NA)));
    EXPECT_EQ(nullptr, n.solver(static_cast<std::size_t>(TheoryKind::NA)).propagator);
#endif

    ManagerFixture g;
    g.conf.theory.eq_propagation = false;
    g.build();
    EXPECT_EQ(nullptr, TheoryManagerProbe::eq_propagator(*g.mgr));
    for (std::size_t i = 0; i < THEORY_KIND_COUNT; ++i) {
        EXPECT_EQ(nullptr, g.solver(i).propagator);
    }
}

TEST(TheoryManagerBuild, CardinalityCheckExistsWithModelsOrArrayModeOneOverEuf)
{
    struct Case {
        bool models;
        int arr_mode;
        bool euf;
        bool exists;
    } cases[] = {{false, 0, true, false}, {false, 1, true, true}, {true, 0, true, true}, {true, 1, false, false}};
    // The fields read: models, array mode, EUF, expected. The last case has both reasons for the
    // check, yet no checker is built because EUF is off.
    for (Case const& c : cases) {
        ManagerFixture f;
        f.conf.model_generation = c.models;
        f.conf.theory.arr.mode = c.arr_mode;
        f.conf.theory.euf.enabled = c.euf;
        f.conf.theory.bv.enabled = false;
        f.build();
        EXPECT_EQ(c.exists, TheoryManagerProbe::cardinality_checker(*f.mgr) != nullptr) << c.models << c.arr_mode << c.euf;
        if (c.exists) {
            // The checker covers the enabled solvers other than EUF: the loop starts after index 0
            // and passes over the disabled BV at 2.
            std::vector<TheorySolver*> covered;
            for (std::size_t i = 1; i < THEORY_KIND_COUNT; ++i) {
                if (i != 2) {
                    covered.push_back(&f.solver(i));
                }
            }
            EXPECT_EQ(covered, f.factory.card->covered);
        }
    }
}

TEST(TheoryManagerBuild, BatchSizeZeroMeansNoLimit)
{
    for (int size : {0, 1, 100}) {
        ManagerFixture f;
        f.conf.theory.interface_eq_batch_size = size;
        f.build();
        // Stored as the largest size_t, 0 becomes a limit that no batch reaches; 1 and 100 are
        // kept as given.
        EXPECT_EQ(size == 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(size),
                  TheoryManagerProbe::interface_eq_batch_size(*f.mgr));
    }
}

TEST(TheoryManagerBuild, InstallersReachEverySolverAndLoggerIsOwnedOnce)
{
    ManagerFixture f;
    f.conf.model_generation = true;
    f.build();
    Logger a;
    Logger b;
    f.mgr->set_logger(&a);
    f.mgr->set_logger(&b); // the manager's own logger was deleted once, at the first call
    EXPECT_EQ(&b, TheoryManagerProbe::logger(*f.mgr));
    // The cardinality checker must follow the change of logger too. Model generation is on above
    // so that there is one.
    EXPECT_EQ(&b, f.factory.card->logger);
}

TEST(TheoryManagerBuild, MissingBuildersBecomeSolversThatRefuseTheirAtoms)
{
    Configuration conf;
    // No floating-point back end has this mode.
    conf.theory.fp.mode = 3;
    TermManager tm;
    DpllSolver engine(&conf.dpll, &tm);
    // No factory is passed, so the manager uses its own builders and not the fakes.
    TheoryManager mgr(&conf.theory, &tm, &engine);
    // Must come before the first make_proxy, which reaches the solvers through the manager.
    engine.set_theory_manager(&mgr);
    ASSERT_EQ(THEORY_KIND_COUNT, mgr.solvers().size());
    EXPECT_STREQ("euf", mgr.solvers()[0]->get_name());
    EXPECT_TRUE(mgr.solvers()[0]->is_euf_extension());
    EXPECT_TRUE(mgr.solvers()[4]->is_euf_extension());
    EXPECT_FALSE(mgr.solvers()[1]->is_euf_extension());
    int v = -1;
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    EXPECT_TRUE(engine.make_proxy(p, &v)); // purely Boolean: fine
    DataType const* f = tm.get_fp_type(8, 24);
    Term_ const* atom = tm.make_fp_le(tm.make_constant(tm.make_symbol("f", f)), tm.make_constant(tm.make_symbol("g", f)));
    try {
        engine.make_proxy(atom, &v);
        // Reached only if make_proxy does not throw. The message expected below names both the
        // theory and the atom.
        ADD_FAILURE() << "a theory atom without its solver was accepted";
    } catch (TheorySolver::error const& e) {
        EXPECT_EQ("no fp solver in this build for the atom " + atom->to_shallow_str(), e.what());
    }
    // Arithmetic has its solver.
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
    EXPECT_TRUE(engine.make_proxy(tm.make_leq(x, tm.make_number(QNumber(1))), &v));
    // An atom of a theory that has its solver is not refused by the missing ones.
    DataType const* u = tm.get_simple_type("U", false);
    Term_ const* a = tm.make_constant(tm.make_symbol("a", u));
    Term_ const* b = tm.make_constant(tm.make_symbol("b", u));
    EXPECT_TRUE(engine.make_proxy(tm.make_equal(a, b), &v));
}

TEST(TheoryManagerBuild, RefusesMissingParts)
{
    Configuration conf;
    TermManager tm;
    DpllSolver engine(&conf.dpll, &tm);
    // One null at a time, so that each of the three pointers is shown to be required on its own.
    EXPECT_THROW(TheoryManager(nullptr, &tm, &engine), TheoryManager::error);
    EXPECT_THROW(TheoryManager(&conf.theory, nullptr, &engine), TheoryManager::error);
    EXPECT_THROW(TheoryManager(&conf.theory, &tm, nullptr), TheoryManager::error);
}

TEST(TheoryManagerBuild, AFailingSolverBuilderReleasesWhatWasBuilt)
{
    struct Failing : testutil::FakeFactory {
        TheorySolver* make_solver(TheoryKind kind, TheorySolverContext const& ctx) const override
        {
            if (kind == TheoryKind::FP) {
                // The context lists the solvers already made. FP has index 3, so three come before
                // it.
                EXPECT_EQ(3u, ctx.made.size()); // euf, la, bv so far
                throw TheorySolver::error("fp solver failed");
            }
            return FakeFactory::make_solver(kind, ctx);
        }
    };
    std::vector<std::string> journal;
    Failing factory;
    factory.journal = &journal;
    Configuration conf;
    TermManager tm;
    DpllSolver engine(&conf.dpll, &tm);
    // The three solvers made before are deleted (a leak would fail under the sanitizer).
    EXPECT_THROW(TheoryManager(&conf.theory, &tm, &engine, factory), TheorySolver::error);
    // The factory still lists the three pointers, but the solvers behind them are gone: only their
    // number may be read here.
    EXPECT_EQ(3u, factory.made.size());
}

// --- atoms ------------------------------------------------------------------------

TEST(TheoryManagerAtoms, OnlyTheoryAtomsReachTheSolvers)
{
    ManagerFixture f;
    f.build();
    Term_ const* p = f.bool_const("p");
    Term_ const* q = f.bool_const("q");
    // A Boolean constant, a conjunction, true and an equivalence of Booleans: none concerns a
    // theory, so each is marked as a non-theory variable, with no solver call and no undo entry.
    std::vector<Term_ const*> plain = {p, f.tm.make_and(p, q), f.tm.make_true(), f.tm.make_iff(p, q)};
    for (std::size_t i = 0; i < plain.size(); ++i) {
        f.mgr->tell_atom(plain[i], static_cast<int>(i));
        EXPECT_TRUE(f.mgr->is_non_theory_var(static_cast<int>(i))) << plain[i]->to_str();
    }
    EXPECT_TRUE(f.journal.empty());
    EXPECT_TRUE(TheoryManagerProbe::comb_undo_trail(*f.mgr).empty());
    Term_ const* eq = f.tm.make_equal(f.int_const("x"), f.int_const("y"));
    f.mgr->tell_atom(eq, 4);
    EXPECT_FALSE(f.mgr->is_non_theory_var(4));
    ASSERT_EQ(THEORY_KIND_COUNT, f.journal.size());
    for (std::size_t i = 0; i < THEORY_KIND_COUNT; ++i) {
        EXPECT_EQ(kind_names()[i] + " tell " + eq->to_str(), f.journal[i]);
    }
    // One bit per solver, all set because each fake wants the atom: with five solvers (1 << 5) - 1
    // = 31, with six 63.
    EXPECT_EQ((std::uint64_t(1) << THEORY_KIND_COUNT) - 1, TheoryManagerProbe::interested_solvers(*f.mgr, 4));
    ASSERT_EQ(1u, TheoryManagerProbe::comb_undo_trail(*f.mgr).size());
    // Telling a theory atom leaves one undo frame that carries the variable; retract_atom takes
    // such frames off again.
    EXPECT_EQ(4u, TheoryManagerProbe::comb_undo_trail(*f.mgr)[0].payload);
    EXPECT_EQ(0u, TheoryManagerProbe::comb_undo_trail(*f.mgr)[0].kind);
    EXPECT_THROW(f.mgr->tell_atom(eq, -1), TheoryManager::error);
}

TEST(TheoryManagerAtoms, TablesGrowAsToldAndShrinkAsRetracted)
{
    ManagerFixture f;
    f.build();
    Term_ const* a = f.atom("a");
    struct Step {
        int var;
        std::size_t size;
    } steps[] = {{0, 1}, {1, 2}, {5, 6}};
    // The table reaches up to the highest variable told. After 0 and 1, telling 5 gives size 6,
    // with entries for 2, 3 and 4 that nobody told.
    for (Step const& s : steps) {
        f.mgr->tell_atom(a, s.var);
        EXPECT_EQ(s.size, f.mgr->non_theory_vars_size()) << s.var;
    }

    ManagerFixture g;
    g.build();
    // Set before the atom is told, because that is when the manager records who wants its
    // assignments.
    g.solver(1).wants_assignments = false;
    Term_ const* b = g.atom("b");
    g.mgr->tell_atom(b, 3);
    g.mgr->tell_atom(g.atom("c"), 7);
    EXPECT_EQ(8u, g.mgr->non_theory_vars_size());
    EXPECT_EQ(2u, TheoryManagerProbe::comb_undo_trail(*g.mgr).size());
    g.journal.clear();
    // Retraction works back to the given variable: the table shrinks from 8 entries to 3, and the
    // frame of 7, told later, goes as well. The solvers hear only about b.
    g.mgr->retract_atom(b, 3);
    EXPECT_EQ(3u, g.mgr->non_theory_vars_size());
    // EUF retracts every theory atom; the others only the ones they asked for.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < THEORY_KIND_COUNT; ++i) {
        if (i != 1) {
            expected.push_back(kind_names()[i] + " retract " + b->to_str());
        }
    }
    EXPECT_EQ(expected, g.journal);
    EXPECT_TRUE(TheoryManagerProbe::comb_undo_trail(*g.mgr).empty());
    EXPECT_TRUE(TheoryManagerProbe::atoms_retracted(*g.mgr));
    // A variable never told is nobody's: nothing to undo.
    g.journal.clear();
    g.mgr->retract_atom(b, 40);
    EXPECT_TRUE(g.journal.empty());
    EXPECT_EQ(3u, g.mgr->non_theory_vars_size());
}

// --- assignments, checks, conflicts ---------------------------------------------------

TEST(TheoryManagerSearch, RefusingSolverStopsTheOthersUntilCancel)
{
    ManagerFixture f;
    f.build();
    int va = f.var(f.atom("a"));
    int vb = f.var(f.atom("b"));
    // Creating the variables told the atoms to the solvers; clearing leaves only the assignments
    // to compare.
    f.journal.clear();
    f.solver(0).refuse_assume = true;
    f.mgr->do_assume(mk_lit(va), false);
    // EUF comes first and refuses, so the assignment goes no further and the conflict is put down
    // to index 0.
    EXPECT_EQ((std::vector<std::string>{"euf assume " + f.atom("a")->to_str()}), f.journal);
    EXPECT_TRUE(f.mgr->conflict());
    EXPECT_EQ(0, TheoryManagerProbe::conflicting_solver(*f.mgr));
    EXPECT_EQ(1u, TheoryManagerProbe::solver_stats(*f.mgr)[0].conflicts);
    // While the conflict stands, these calls return without reaching a solver: the journal keeps
    // its single entry.
    f.mgr->do_assume(mk_lit(vb, true), false);
    f.mgr->check_approx();
    f.mgr->check_complete();
    EXPECT_EQ(1u, f.journal.size());
    EXPECT_TRUE(f.mgr->conflict());
    f.mgr->cancel_until(0);
    EXPECT_FALSE(f.mgr->conflict());
    // The old entry plus one cancel_until for each solver. Those that did not see the refused
    // assignment are told to backtrack too.
    EXPECT_EQ(THEORY_KIND_COUNT + 1, f.journal.size());
    f.solver(0).refuse_assume = false;
    f.journal.clear();
    f.mgr->do_assume(mk_lit(vb, true), false);
    ASSERT_EQ(THEORY_KIND_COUNT, f.journal.size());
    EXPECT_EQ("arr assume ~" + f.atom("b")->to_str(), f.journal[4]);
}

TEST(TheoryManagerSearch, ChecksCountCallsAndConflictIsLoggedInEngineTerms)
{
    ManagerFixture f;
    f.build();
    std::ostringstream text;
    Logger log;
    log.out = &text;
    log.verbosity = 1;
    log.enable_section("TMANAGER");
    f.mgr->set_logger(&log);
    Term_ const* a = f.atom("a");
    Term_ const* b = f.atom("b");
    int va = f.var(a);
    int vb = f.var(b);
    f.solver(1).conflict = {TheoryLit(a, false), TheoryLit(b, true)};
    f.solver(1).refuse_check = true;
    f.mgr->check_approx();
    f.mgr->check_complete(); // no solver called: la is still in conflict
    EXPECT_EQ(1, TheoryManagerProbe::conflicting_solver(*f.mgr));
    // A reference, so the counts read after the cancel below are the current ones.
    auto const& st = TheoryManagerProbe::solver_stats(*f.mgr);
    // EUF passes the check and LA refuses it, so BV is not asked: 1, 1 and 0 calls. The complete
    // check adds nothing, since the conflict already stood.
    EXPECT_EQ(1u, st[0].total_calls);
    EXPECT_EQ(0u, st[0].complete_calls);
    EXPECT_EQ(1u, st[1].total_calls);
    EXPECT_EQ(1u, st[1].conflicts);
    EXPECT_EQ(0u, st[2].total_calls);
    // The 99 shows that get_conflict replaces the old content and does not append to it.
    std::vector<Lit> out{99};
    f.mgr->get_conflict(out);
    // Literals keep the solver's order and signs. The engine receives the conflicting conjunction
    // itself, here a and not b, and not the clause that negates it.
    EXPECT_EQ((std::vector<Lit>{mk_lit(va), mk_lit(vb, true)}), out);
    EXPECT_EQ("TMANAGER - Conflict: " + std::to_string(va) + " ~" + std::to_string(vb) + " ..\n", text.str());
    dpll::proof::TheoryProof* p = f.mgr->get_conflict_proof();
    EXPECT_EQ(&f.solver(1), p->solver);
    EXPECT_NE(nullptr, p->proof);
    // The proof object belongs to the caller, who has to release it.
    proof::Proof::release(p);

    text.str("");
    // The conflict still stands, so LA can be asked again. An empty answer is accepted: it gives
    // an empty list and a log line without literals.
    f.solver(1).conflict.clear();
    f.mgr->get_conflict(out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ("TMANAGER - Conflict:  ..\n", text.str());

    // A conflict on an atom the engine never saw cannot be translated.
    f.solver(1).conflict = {TheoryLit(f.atom("c"), false)};
    EXPECT_THROW(f.mgr->get_conflict(out), TheoryManager::error);

    // Lifts the conflict, so that the next check reaches the solvers again.
    f.mgr->cancel_until(0);
    f.solver(1).refuse_check = false;
    f.mgr->check_complete();
    // EUF's second call, and its first complete one: the complete check made during the conflict
    // was not counted.
    EXPECT_EQ(2u, st[0].total_calls);
    EXPECT_EQ(1u, st[0].complete_calls);
    // No solver is in conflict any more, so there is nothing to describe or to prove.
    EXPECT_THROW(f.mgr->get_conflict(out), TheoryManager::error);
    EXPECT_THROW(f.mgr->get_conflict_proof(), TheoryManager::error);
}

TEST(TheoryManagerSearch, PureLiteralsAreFilteredAboveLevelZero)
{
    ManagerFixture f;
    f.conf.theory.pure_literal_filtering = true;
    f.build();
    std::ostringstream text;
    Logger log;
    log.out = &text;
    log.verbosity = 2;
    log.enable_section("TMANAGER");
    f.mgr->set_logger(&log);
    FakePolarity pol;
    f.mgr->set_polarity_checker(&pol);
    Term_ const* a = f.atom("a"); // occurs only positively
    Term_ const* b = f.atom("b"); // occurs only negatively
    Term_ const* c = f.atom("c"); // occurs only positively
    pol.given[a] = 2;
    pol.given[b] = 1;
    pol.given[c] = 2;
    int va = f.var(a);
    int vb = f.var(b);
    int vc = f.var(c);

    // Like not a below, not c sets an atom to the side on which it does not occur; only the level
    // differs, and here the literal goes through.
    f.engine->unchecked_enqueue(mk_lit(vc, true), nullptr); // level 0: never filtered
    f.journal.clear();
    f.mgr->do_assume(mk_lit(vc, true), true);
    EXPECT_EQ(1u, count(f.journal, "euf assume ~" + c->to_str()));

    f.engine->new_decision_level();
    f.engine->unchecked_enqueue(mk_lit(va, true), nullptr);
    f.engine->unchecked_enqueue(mk_lit(vb, false), nullptr);
    f.journal.clear();
    // a occurs only positively and is made false, b only negatively and is made true. Such a
    // literal satisfies no clause, so above level 0 it is logged and kept from the solvers.
    f.mgr->do_assume(mk_lit(va, true), true);
    f.mgr->do_assume(mk_lit(vb, false), true);
    EXPECT_TRUE(f.journal.empty());
    EXPECT_EQ("TMANAGER - filtering out (not " + a->to_str() + ")\nTMANAGER - filtering out " + b->to_str() + "\n",
              text.str());
    f.mgr->do_assume(mk_lit(va, true), false); // unfiltered when asked so
    EXPECT_EQ(1u, count(f.journal, "euf assume ~" + a->to_str()));
}

// --- implications and explanations -------------------------------------------------

TEST(TheoryManagerSearch, ImplicationsDrainSolverBySolverSkippingAssignedOnes)
{
    ManagerFixture f;
    f.build();
    Term_ const* a = f.atom("a");
    Term_ const* b = f.atom("b");
    Term_ const* c = f.atom("c");
    int va = f.var(a);
    int vb = f.var(b);
    int vc = f.var(c);
    EXPECT_EQ(dpll::lit_Undef, f.mgr->get_next_implied());
    // a is already true in the engine, so when EUF implies it below there is nothing left to
    // assign and the manager passes over it.
    f.engine->unchecked_enqueue(mk_lit(va), nullptr);
    f.solver(0).implied = {TheoryLit(a, false), TheoryLit(b, false)};
    f.solver(1).implied = {TheoryLit(c, true)};
    f.mgr->check_approx();
    EXPECT_EQ(mk_lit(vb), f.mgr->get_next_implied());
    EXPECT_EQ(mk_lit(vc, true), f.mgr->get_next_implied());
    EXPECT_EQ(dpll::lit_Undef, f.mgr->get_next_implied());
    // EUF implied two literals, but only b was handed out; the skipped a does not count.
    EXPECT_EQ(1u, TheoryManagerProbe::solver_stats(*f.mgr)[0].implications);
    EXPECT_EQ(1u, TheoryManagerProbe::solver_stats(*f.mgr)[1].implications);

    // Each literal is explained by the solver that implied it.
    f.solver(0).explanation = {TheoryLit(a, false)};
    // LA may turn down a lazy request: the manager then returns false and leaves out as it was,
    // with its 42. The second request is a required one, which LA has to answer.
    f.solver(1).decline_lazy = true;
    f.journal.clear();
    std::vector<Lit> out{42};
    EXPECT_FALSE(f.mgr->get_explanation(mk_lit(vc, true), false, out));
    EXPECT_EQ((std::vector<Lit>{42}), out);
    EXPECT_TRUE(f.mgr->get_explanation(mk_lit(vc, true), true, out));
    // LA's script names no reasons, so the answer is an empty list that replaces the 42.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(f.mgr->get_explanation(mk_lit(vb), false, out));
    EXPECT_EQ((std::vector<Lit>{mk_lit(va)}), out);
    EXPECT_EQ((std::vector<std::string>{"la explain ~" + c->to_str() + " lazy",
                                        "la explain ~" + c->to_str() + " required",
                                        "euf explain " + b->to_str() + " lazy"}),
              f.journal);
    EXPECT_EQ(1u, TheoryManagerProbe::solver_stats(*f.mgr)[0].explanations);
    // LA was asked twice but explained once; the declined request is not counted.
    EXPECT_EQ(1u, TheoryManagerProbe::solver_stats(*f.mgr)[1].explanations);
    dpll::proof::TheoryProof* p = f.mgr->get_implied_proof(mk_lit(vb));
    EXPECT_EQ(&f.solver(0), p->solver);
    proof::Proof::release(p);

    // Literals no solver implied, or without an atom, are refused.
    EXPECT_THROW(f.mgr->get_explanation(mk_lit(va), true, out), TheoryManager::error);
    // The sign matters: b was implied, its negation was not.
    EXPECT_THROW(f.mgr->get_explanation(mk_lit(vb, true), true, out), TheoryManager::error);
    EXPECT_THROW(f.mgr->get_implied_proof(mk_lit(va)), TheoryManager::error);
    EXPECT_THROW(f.mgr->get_explanation(mk_lit(5000), true, out), TheoryManager::error);
    EXPECT_THROW(f.mgr->get_explanation(-2, true, out), TheoryManager::error);
}

// --- lemmas ---------------------------------------------------------------------------

TEST(TheoryManagerLemmas, FlagWordsGiveTheEngineFlags)
{
    ManagerFixture f;
    f.build();
    Term_ const* a = f.atom("a");
    struct Case {
        std::uint32_t flags;
        bool first;
        bool second;
    } cases[] = {{3, true, true}, {19, true, false}, {2, false, false}, {0, false, false}, {1, true, true},
                 {41, true, true}, {11, true, true}, {15, true, true}};
    // In these cases the first result follows bit 0 of the word: 1, 3, 11, 15, 19 and 41 have it,
    // 0 and 2 do not. The second also needs bit 4 to be clear, so 19, which is 16 + 2 + 1, gives
    // true and then false.
    for (Case const& c : cases) {
        TheoryLemmaInfo info;
        info.flags = c.flags;
        f.solver(2).lemmas.push_back({{TheoryLit(a, false)}, info});
        ASSERT_TRUE(f.mgr->has_lemmas());
        std::vector<Lit> out;
        bool first = false;
        bool second = false;
        f.mgr->get_lemma(out, &first, &second);
        EXPECT_EQ(c.first, first) << c.flags;
        EXPECT_EQ(c.second, second) << c.flags;
        EXPECT_EQ((std::vector<Lit>{mk_lit(f.var(a))}), out);
    }
}

TEST(TheoryManagerLemmas, IdsAreReusedAndRoutedToTheirSolver)
{
    ManagerFixture f;
    f.build();
    Term_ const* a = f.atom("a");
    // The handle is the solver's own mark for its lemma. Here it is a plain number that the
    // journal shows again in the retract and proof calls.
    auto push = [&](std::uintptr_t handle) {
        TheoryLemmaInfo info;
        info.handle = reinterpret_cast<void*>(handle);
        f.solver(1).lemmas.push_back({{TheoryLit(a, true)}, info});
    };
    auto take = [&] {
        std::vector<Lit> out;
        bool x;
        bool y;
        EXPECT_TRUE(f.mgr->has_lemmas());
        return f.mgr->get_lemma(out, &x, &y);
    };
    push(10);
    push(20);
    EXPECT_EQ(1u, take());
    EXPECT_EQ(2u, take());
    EXPECT_FALSE(f.mgr->has_lemmas());
    f.journal.clear();
    // Frees id 1 while id 2 stays in use. The manager translates the id back to the handle 10 that
    // the solver knows.
    f.mgr->retract_lemma(1);
    EXPECT_EQ((std::vector<std::string>{"la retract_lemma 10"}), f.journal);
    push(30);
    push(40);
    // The freed id is used before a new one: handle 30 gets 1, and handle 40 then gets 3.
    EXPECT_EQ(1u, take());
    EXPECT_EQ(3u, take());
    EXPECT_EQ(3u, TheoryManagerProbe::lemmas(*f.mgr).size());
    dpll::proof::TheoryProof* p = f.mgr->get_lemma_proof(2);
    EXPECT_EQ(&f.solver(1), p->solver);
    // Id 2 still leads to handle 20, although id 1 next to it has changed hands.
    EXPECT_EQ("la lemma_proof 20", f.journal.back());
    proof::Proof::release(p);

    // Ids never handed out, or already retracted, are refused.
    f.mgr->retract_lemma(3);
    EXPECT_THROW(f.mgr->retract_lemma(3), TheoryManager::error);
    EXPECT_THROW(f.mgr->get_lemma_proof(3), TheoryManager::error);
    EXPECT_THROW(f.mgr->retract_lemma(0), TheoryManager::error);
    EXPECT_THROW(f.mgr->get_lemma_proof(77), TheoryManager::error);
    // No lemma without a pending one.
    std::vector<Lit> out;
    bool x;
    bool y;
    EXPECT_THROW(f.mgr->get_lemma(out, &x, &y), TheoryManager::error);
    // A lemma with a default-made literal is announced as pending, but refused when it has to be
    // turned into engine literals.
    f.solver(1).lemmas.push_back({{TheoryLit()}, TheoryLemmaInfo()});
    ASSERT_TRUE(f.mgr->has_lemmas());
    EXPECT_THROW(f.mgr->get_lemma(out, &x, &y), TheoryManager::error);
}

TEST(TheoryManagerLemmas, NewLemmaAtomsGetVariablesAsTheFlagsSay)
{
    ManagerFixture f;
    f.conf.model_generation = true;
    f.build();
    FakePolarity pol;
    f.mgr->set_polarity_checker(&pol);
    Term_ const* dep = f.atom("dep");
    int vdep = f.var(dep);
    // Takes the dependency out of the decisions, so that a new atom that follows it can be told
    // from one with the default state.
    f.engine->set_decision_var(vdep, false);
    Term_ const* old = f.atom("old");
    int vold = f.var(old);
    // Not passed to f.var: the engine has no variable for this atom until get_lemma creates one.
    Term_ const* fresh = f.atom("fresh");
    TheoryLemmaInfo info;
    info.flags = TLEMMA_NO_INTERFACE_SCAN | TLEMMA_DECISION_DEPENDENCY | TLEMMA_PROBLEM_ATOMS;
    info.dependency = dep;
    f.solver(0).lemmas.push_back({{TheoryLit(old, true), TheoryLit(fresh, false)}, info});
    f.journal.clear();
    ASSERT_TRUE(f.mgr->has_lemmas());
    std::vector<Lit> out;
    bool x;
    bool y;
    f.mgr->get_lemma(out, &x, &y);
    int vfresh = f.engine->term_to_var().find(fresh)->second;
    EXPECT_EQ((std::vector<Lit>{mk_lit(vold, true), mk_lit(vfresh)}), out);
    EXPECT_EQ(1u, count(f.journal, "euf tell " + fresh->to_str())); // told when proxied
    // Only the atom that got its variable through the lemma is recorded here; the old atom had one
    // already and stays out.
    EXPECT_NE(TheoryManagerProbe::interface_eq_vars(*f.mgr).end(), TheoryManagerProbe::interface_eq_vars(*f.mgr).find(vfresh));
    EXPECT_EQ(TheoryManagerProbe::interface_eq_vars(*f.mgr).end(), TheoryManagerProbe::interface_eq_vars(*f.mgr).find(vold));
    EXPECT_FALSE(f.engine->decision_var(vfresh)); // follows the dependency
    // The link to the dependency lasts: a later change of dep changes the new atom too, so its
    // state is not a copy taken once.
    f.engine->set_decision_var(vdep, true);
    EXPECT_TRUE(f.engine->decision_var(vfresh));
    // The problem mark goes to the atom made for this lemma; one that existed before keeps its
    // state.
    EXPECT_TRUE(f.engine->is_problem_var(vfresh));
    EXPECT_FALSE(f.engine->is_problem_var(vold));
    // The polarity checker hears of the whole lemma in order and with signs, old atoms included.
    EXPECT_EQ((std::vector<std::pair<Term_ const*, bool>>{{old, true}, {fresh, false}}), pol.told);
}

// An atom left out of the decisions (as the eager interface equalities are)
// becomes a decision when a problem lemma mentions it, so that the lemma can
// be met; not when it is the lemma's own dependency (an equality split once
// assigned), which would otherwise be decided in every later search.
TEST(TheoryManagerLemmas, UndecidedEqualityBecomesADecisionUnlessItIsTheDependency)
{
    struct Case {
        char const* name;
        std::uint32_t flags;
        bool dependency_is_it;
        bool decided_after;
    } cases[] = {
        {"problem lemma", TLEMMA_PROBLEM_CLAUSE, false, true},
        {"learnt lemma", 0, false, false},
        {"split of it", TLEMMA_PROBLEM_CLAUSE | TLEMMA_NO_INTERFACE_SCAN | TLEMMA_DECISION_DEPENDENCY, true, false},
        {"split of another", TLEMMA_PROBLEM_CLAUSE | TLEMMA_NO_INTERFACE_SCAN | TLEMMA_DECISION_DEPENDENCY, false, true},
    };
    for (Case const& c : cases) {
        ManagerFixture f;
        f.build();
        Term_ const* eq = f.atom("eq");
        TheoryLemmaInfo first;
        first.flags = TLEMMA_NO_INTERFACE_SCAN;
        // eq gets its variable through a first lemma and not through f.var, so it enters the
        // engine the way an equality made during the search does.
        f.solver(1).lemmas.push_back({{TheoryLit(eq, false)}, first});
        std::vector<Lit> out;
        bool x;
        bool y;
        ASSERT_TRUE(f.mgr->has_lemmas());
        f.mgr->get_lemma(out, &x, &y);
        int veq = f.engine->term_to_var().find(eq)->second;
        // Taken out of the decisions by hand, so that a true value after the second lemma can only
        // come from that lemma.
        f.engine->set_decision_var(veq, false);
        Term_ const* other = f.atom("other");
        int vother = f.var(other);
        Term_ const* fresh = f.atom("fresh");
        TheoryLemmaInfo info;
        info.flags = c.flags;
        info.dependency = c.dependency_is_it ? eq : other;
        f.solver(1).lemmas.push_back({{TheoryLit(eq, false), TheoryLit(fresh, true)}, info});
        ASSERT_TRUE(f.mgr->has_lemmas());
        f.mgr->get_lemma(out, &x, &y);
        int vfresh = f.engine->term_to_var().find(fresh)->second;
        EXPECT_EQ((std::vector<Lit>{mk_lit(veq), mk_lit(vfresh, true)}), out) << c.name;
        // A learnt lemma does not promote eq, and neither does a split whose dependency is eq
        // itself. The other two are problem clauses that depend on something else or on nothing,
        // so eq can be decided again.
        EXPECT_EQ(c.decided_after, f.engine->decision_var(veq)) << c.name;
        if (c.flags & TLEMMA_DECISION_DEPENDENCY) {
            int master = c.dependency_is_it ? veq : vother;
            // The new atom follows its dependency: it is undecided along with eq in the split of
            // it, and has the state of the other atom in the split of another.
            EXPECT_EQ(f.engine->decision_var(master), f.engine->decision_var(vfresh)) << c.name;
        }
    }
}
TEST(TheoryManagerLemmas, CardinalityLemmasHaveNoSolver)
{
    ManagerFixture f;
    // Without model generation there would be no cardinality checker under this configuration, and
    // so no lemma of its own to test.
    f.conf.model_generation = true;
    f.build();
    Term_ const* a = f.atom("a");
    f.factory.card->lemmas.push_back({TheoryLit(a, false)});
    ASSERT_TRUE(f.mgr->has_lemmas());
    std::vector<Lit> out;
    bool x = false;
    bool y = false;
    unsigned id = f.mgr->get_lemma(out, &x, &y);
    EXPECT_TRUE(x && y);
    // The null solver marks the lemma as the checker's: its proof names no solver, and retracting
    // it goes to the checker.
    EXPECT_EQ(nullptr, TheoryManagerProbe::lemmas(*f.mgr).find(id)->second.solver);
    dpll::proof::TheoryProof* p = f.mgr->get_lemma_proof(id);
    EXPECT_EQ(nullptr, p->solver);
    proof::Proof::release(p);
    f.journal.clear();
    f.mgr->retract_lemma(id);
    EXPECT_EQ((std::vector<std::string>{"card retract_lemma"}), f.journal);
    EXPECT_FALSE(f.mgr->has_lemmas());
}

// --- equality propagation while backtracking ----------------------------------------

TEST(TheoryManagerSearch, EqualitiesFromBacktrackingArriveAfterEverySolverAndRefusalsAreKept)
{
    ManagerFixture f;
    f.build();
    Term_ const* x = f.int_const("x");
    Term_ const* y = f.int_const("y");
    Term_ const* a = f.atom("a");
    // Gives a its variable, so that LA's conflict on it can be translated at the end.
    f.var(a);
    // Runs inside EUF's own cancel_until, the first of the round, while the other solvers have not
    // yet backtracked. propagate still returns true, although LA refuses the equality later,
    // because delivery waits.
    f.solver(0).on_cancel = [&] {
        TheoryEq eq(x, y);
        EXPECT_TRUE(f.solver(0).propagator->propagate(&f.solver(0), &eq));
    };
    f.solver(1).refuse_eq = true;
    f.solver(1).conflict = {TheoryLit(a, false)};
    f.journal.clear();
    f.mgr->cancel_until(0);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < THEORY_KIND_COUNT; ++i) {
        expected.push_back(kind_names()[i] + " cancel_until 0");
    }
    // Starts at 1 because the sender does not get its own equality back. The deliveries come after
    // the last cancel_until, so no solver takes the equality in its old state, and LA's refusal
    // does not keep it from the solvers behind.
    for (std::size_t i = 1; i < THEORY_KIND_COUNT; ++i) {
        expected.push_back(kind_names()[i] + " assume_eq Teq(= x y)");
    }
    EXPECT_EQ(expected, f.journal);
    // The refused equality is la's conflict now, not a lost one.
    EXPECT_TRUE(f.mgr->conflict());
    EXPECT_EQ(1, TheoryManagerProbe::conflicting_solver(*f.mgr));
    std::vector<Lit> out;
    f.mgr->get_conflict(out);
    EXPECT_EQ(1u, out.size());
    // With the hook in place the next cancel would send the equality again, and LA would refuse it
    // again.
    f.solver(0).on_cancel = nullptr;
    f.mgr->cancel_until(0);
    EXPECT_FALSE(f.mgr->conflict());
}

} // namespace
} // namespace bron
