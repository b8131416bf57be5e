// The environment's assembly, its recorded stack and backtrack points, the
// check road's special answers, recovery after an interruption, all-SAT,
// statistics and garbage collection, on propositional problems.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "env_test_util.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using envtest::make_env;

// Turns an expected refusal into its message so that tests can compare text. An exception of
// another type passes through and fails the calling test.
std::string error_of(std::function<void()> const& f)
{
    try {
        f();
    } catch (Environment::error const& e) {
        return e.what();
    }
    // A call that unexpectedly succeeds yields this text, so the failed comparison shows that
    // nothing was thrown.
    return "(no error)";
}

// x0 xor x1 xor ... as a chain of equivalences: needs search, never simplified away.
Term_ const* parity(TermManager* m, std::vector<Term_ const*> const& v, bool odd)
{
    // Each equivalence flips the parity once. With eight inputs there are seven flips, so the
    // plain chain holds when an even number of inputs is true, and negating the first input makes
    // it an odd number. The flag has this meaning for an even number of inputs; with three, it
    // would be reversed. The list must hold at least one.
    Term_ const* acc = odd ? m->make_not(v[0]) : v[0];
    for (std::size_t i = 1; i < v.size(); ++i) {
        acc = m->make_iff(acc, v[i]);
    }
    return acc;
}

TEST(Environment, RecordedStackAndPops)
{
    auto env = make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 3);
    env->assert_formula(p[0]);
    env->push_backtrack_point();
    // This contradicts the base formula, but no check runs before the pop, so the point exists
    // just in the record.
    env->assert_formula(m->make_not(p[0]));
    EXPECT_EQ(1, env->num_backtrack_points());
    // A pop of a point that was never replayed leaves only the first formula.
    env->pop_backtrack_point();
    EXPECT_EQ(0, env->num_backtrack_points());
    std::vector<Term_ const*> live;
    env->get_asserted_formulas(live);
    EXPECT_EQ(std::vector<Term_ const*>{p[0]}, live);
    EXPECT_EQ(1, env->check());

    // Applied points: the formula after the push is removed with it.
    env->push_backtrack_point();
    env->assert_formula(m->make_not(p[0]));
    EXPECT_EQ(0, env->check());
    EXPECT_EQ(0, env->check()); // the stack stays unsatisfiable at this depth
    env->pop_backtrack_point();
    EXPECT_EQ(1, env->check());
    // Both pushes have been popped by now, so one more pop must be refused with an error instead
    // of being ignored.
    EXPECT_EQ("no backtrack points to pop", error_of([&] { env->pop_backtrack_point(); }));
}

TEST(Environment, FalseFormulaBlocksChecksUntilPoppedBelow)
{
    for (bool shallow : {false, true}) {
        auto env = make_env({}, shallow);
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 2);
        env->assert_formula(p[0]);
        env->push_backtrack_point();
        env->assert_formula(m->make_false());
        // An ordinary formula after the false one must not hide it: the level stays unsatisfiable.
        env->assert_formula(p[1]);
        EXPECT_EQ(0, env->check());
        env->push_backtrack_point();
        EXPECT_EQ(0, env->check());
        // The first pop removes a point that holds no formula, so the false formula below it still
        // blocks the check. The second pop removes the level that contains it, and p0 alone is
        // satisfiable.
        env->pop_backtrack_point();
        EXPECT_EQ(0, env->check());
        env->pop_backtrack_point();
        EXPECT_EQ(1, env->check()) << shallow;
    }
}

TEST(Environment, ShallowLabelsAreNumberedAndSkipForeignNames)
{
    auto env = make_env({}, true);
    TermManager* m = env->get_manager();
    // The caller owns ".btlabel1": the environment must not use it as a label.
    Term_ const* user = m->make_constant(m->make_symbol(".btlabel1", m->get_bool_type()));
    env->push_backtrack_point();
    env->assert_formula(m->make_not(user));
    env->push_backtrack_point();
    EXPECT_EQ(1, env->check());
    // Two points need two labels. With number 1 taken by the caller, they get 2 and 3.
    EXPECT_NE(nullptr, m->get_symbol(".btlabel2"));
    EXPECT_NE(nullptr, m->get_symbol(".btlabel3"));
    // The inner point now contradicts the outer one, which holds the negation of the caller's
    // constant. Popping the inner point must bring back a satisfiable stack, which would fail if a
    // label and the caller's constant were the same symbol.
    env->assert_formula(user);
    EXPECT_EQ(0, env->check());
    env->pop_backtrack_point();
    EXPECT_EQ(1, env->check());
}

TEST(Environment, AssumptionsMustBeLiterals)
{
    auto env = make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 2);
    env->assert_formula(m->make_or(p[0], p[1]));
    // The constant true is refused along with the compound formulas, so being Boolean is not
    // enough for an assumption.
    for (Term_ const* bad : {m->make_and(p[0], p[1]), m->make_true(), m->make_iff(p[0], p[1])}) {
        EXPECT_EQ("assumptions can only be literals",
                  error_of([&] { env->check_with_assumptions({TheoryLit(bad, false)}); }));
    }
    // A constant the solver never saw is assumed all the same.
    Term_ const* fresh = envtest::bool_inputs(*env, 1, "q")[0];
    EXPECT_EQ(1, env->check_with_assumptions({TheoryLit(fresh, true), TheoryLit(p[0], true)}));
    // Both disjuncts are assumed false, and neither assumption contradicts the disjunction without
    // the other, so the answer has to name both. The loop below therefore counts two, each
    // negated.
    EXPECT_EQ(0, env->check_with_assumptions({TheoryLit(p[1], true), TheoryLit(p[0], true)}));
    int n = 0;
    for (auto it = env->unsat_assumptions_begin(); it != env->unsat_assumptions_end(); ++it) {
        EXPECT_TRUE(it->is_negated());
        ++n;
    }
    EXPECT_EQ(2, n);
    // An answer under assumptions does not make the stack unsatisfiable.
    EXPECT_EQ(1, env->check());
}

TEST(Environment, RefusedAssumptionsLeaveNoLabelBehind)
{
    // A refused list made a label for the literals before the bad one without
    // asserting its definition: the next check assumed that label unconstrained.
    auto env = make_env({{"model_generation", "true"}});
    TermManager* m = env->get_manager();
    Term_ const* q = envtest::bool_inputs(*env, 1, "q")[0];
    // The good literal comes first on purpose, so the call has already met q when it reaches the
    // constant and refuses the list.
    EXPECT_EQ("assumptions can only be literals",
              error_of([&] { env->check_with_assumptions({TheoryLit(q, true), TheoryLit(m->make_false(), false)}); }));
    // Both signs are tried because a label without its definition would leave q free, and a free q
    // could match one of the two expected values by luck.
    ASSERT_EQ(1, env->check_with_assumptions({TheoryLit(q, false)}));
    EXPECT_EQ(m->make_true(), env->get_model_value(q));
    ASSERT_EQ(1, env->check_with_assumptions({TheoryLit(q, true)}));
    EXPECT_EQ(m->make_false(), env->get_model_value(q));
}

TEST(Environment, UnsatAssumptionsEmptyWhenTheStackIsAlreadyUnsat)
{
    // Neither kind of check searches then, so the engine's final conflict is
    // still the earlier check's, whose assumptions this one does not hold (a
    // plain check listed them).
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain check" : "check under assumptions");
        auto env = make_env();
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 2);
        env->assert_formula(p[0]);
        // The earlier check must leave a non-empty answer, otherwise the comparison at the end
        // would prove nothing about stale assumptions.
        EXPECT_EQ(0, env->check_with_assumptions({TheoryLit(p[0], true)}));
        EXPECT_NE(env->unsat_assumptions_begin(), env->unsat_assumptions_end());
        env->assert_formula(m->make_false());
        // The stack now contains false, so the answer is 0 whatever is assumed. p1 plays no part
        // in it, and p0, named by the earlier check, must be gone from the list.
        EXPECT_EQ(0, plain ? env->check() : env->check_with_assumptions({TheoryLit(p[1], false)}));
        EXPECT_EQ(env->unsat_assumptions_begin(), env->unsat_assumptions_end());
    }
}

// Unsat under an assumption with its negation in a point: the pop of that
// point ends the answer (the assumption alone is satisfiable again); a
// point pushed and popped afterwards without a check takes nothing away.
TEST(Environment, APopEndsAnUnsatAnswerUnderAssumptions)
{
    for (bool shallow : {false, true}) {
        for (bool checked_point : {true, false}) {
            SCOPED_TRACE(std::string(shallow ? "shallow" : "deep") + (checked_point ? ", checked point" : ", later point"));
            auto env = make_env({}, shallow);
            TermManager* m = env->get_manager();
            Term_ const* p = envtest::bool_inputs(*env, 1)[0];
            // With a checked point, the negation of p lives inside the point and leaves with it.
            // Otherwise it sits at the base, and the point is opened after the check.
            if (checked_point) {
                env->push_backtrack_point();
            }
            env->assert_formula(m->make_not(p));
            EXPECT_EQ(0, env->check_with_assumptions({TheoryLit(p, false)}));
            EXPECT_TRUE(env->unsat_answer_stands());
            if (!checked_point) {
                env->push_backtrack_point();
                // This contradicts the base, but no check sees it before the pop, so the standing
                // answer must not depend on it.
                env->assert_formula(p);
            }
            env->pop_backtrack_point();
            EXPECT_EQ(!checked_point, env->unsat_answer_stands());
            // After a checked point is popped nothing constrains p, so assuming it gives 1, and a
            // satisfiable answer is no standing unsat answer. In the other case the negation is
            // still at the base and the result is 0 again.
            EXPECT_EQ(checked_point ? 1 : 0, env->check_with_assumptions({TheoryLit(p, false)}));
            EXPECT_EQ(!checked_point, env->unsat_answer_stands());
        }
    }
}

TEST(Environment, SolverDisabledAnswersUnknown)
{
    auto env = make_env({{"debug.solver_enabled", "false"}});
    TermManager* m = env->get_manager();
    env->assert_formula(m->make_false());
    // Even a stack that contains false is reported as unknown, so the switch takes precedence over
    // the trivial unsat answer. An empty assumption list gets the same result.
    EXPECT_EQ(-1, env->check());
    EXPECT_EQ(-1, env->check_with_assumptions({}));
}

TEST(Environment, InterruptedCheckRebuildsAndReplays)
{
    for (bool shallow : {false, true}) {
        auto env = make_env({}, shallow);
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 8);
        envtest::StopTest stop;
        env->set_termination_test(&stop);
        env->assert_formula(m->make_or(p[0], p[1]));
        env->push_backtrack_point();
        env->assert_formula(parity(m, p, true));
        // The parity formula forces a real search, during which the armed test is polled and
        // throws. A formula settled by simplification might end before the first poll.
        EXPECT_THROW(env->check(), TerminationTest::terminated);
        EXPECT_EQ(-1, env->get_status());
        int before = stop.polls;
        stop.armed = false;
        // Nothing is asserted again by the caller, so this answer rests on the environment
        // replaying both levels by itself.
        EXPECT_EQ(1, env->check());
        EXPECT_GT(stop.polls, before); // the rebuilt search still polls the test
        // The same parity and its negation now share the pushed level, so the replayed formula
        // must really be in the solver for the check to give 0. The pop removes both and leaves
        // the disjunction.
        env->assert_formula(m->make_not(parity(m, p, true)));
        EXPECT_EQ(0, env->check());
        env->pop_backtrack_point();
        EXPECT_EQ(1, env->check()) << shallow;
        EXPECT_EQ(0, env->num_backtrack_points());
    }
}

TEST(Environment, ResetAssertionsKeepsTheTerminationTest)
{
    auto env = make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 8);
    envtest::StopTest stop;
    env->set_termination_test(&stop);
    env->assert_formula(m->make_false());
    env->push_backtrack_point();
    // Drops the false formula together with the open point. If the false formula survived, the
    // check below could answer at once, and if the termination test were lost, the search would
    // finish; either way the expected exception would be missing.
    env->reset_assertions();
    EXPECT_EQ(0, env->num_backtrack_points());
    env->assert_formula(parity(m, p, false));
    EXPECT_THROW(env->check(), TerminationTest::terminated);
}

// Counts the models and remembers their sizes.
class CountModels : public AllSatModelFoundHook {
public:
    // The call operator is const, so the record it writes has to be mutable.
    bool operator()(std::vector<TheoryLit> const& model) const override
    {
        sizes.push_back(model.size());
        // The model is recorded before the comparison, so a limit of 1 stops at the first model,
        // with that model already stored. Returning false asks the enumeration to stop.
        return sizes.size() < limit;
    }
    mutable std::vector<std::size_t> sizes;
    // Far above the largest count expected in these tests, so enumerations run to their end unless
    // a test lowers it.
    std::size_t limit = 1000;
};

TEST(Environment, AllSatLeavesTheStackAsItWas)
{
    for (bool shallow : {false, true}) {
        auto env = make_env({}, shallow);
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 3);
        env->assert_formula(m->make_or(p[0], p[1]));
        env->push_backtrack_point();
        env->assert_formula(m->make_not(p[0]));
        CountModels hook;
        // With p0 false the disjunction forces p1, which leaves one assignment of the two
        // constants.
        EXPECT_EQ(1, env->allsat(hook, {p[0], p[1]}));
        // A constant no assertion mentions doubles the count.
        CountModels again;
        EXPECT_EQ(2, env->allsat(again, {p[0], p[1], p[2]}));
        // The blocking clauses went with the enumeration.
        EXPECT_EQ(1, env->check()) << shallow;
        env->pop_backtrack_point();
        CountModels all;
        // Once the negation of p0 is popped, three of the four assignments satisfy the
        // disjunction. A clause left over from the two enumerations inside the point would lower
        // the count.
        EXPECT_EQ(3, env->allsat(all, {p[0], p[1]}));
        EXPECT_EQ(1, env->check());
    }
}

TEST(Environment, AllSatOverEveryAtomAndOnUnsat)
{
    // Every atom the engine has: top-level propagation would take p0 away.
    auto env = make_env({{"preprocessor.toplevel_propagation", "false"}});
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 2);
    env->assert_formula(m->make_iff(p[0], p[1]));
    CountModels hook;
    // An empty list of important symbols enumerates over the engine's own atoms. The equivalence
    // has two models, both true or both false, and each must report both atoms.
    EXPECT_EQ(2, env->allsat(hook, {}));
    for (std::size_t n : hook.sizes) {
        EXPECT_EQ(2u, n);
    }
    EXPECT_EQ("allsat important symbols might only be Boolean constants",
              error_of([&] { env->allsat(hook, {m->make_and(p[0], p[1])}); }));
    // Adding the negation of the same equivalence leaves no model, so the enumeration returns 0
    // instead of raising an error, and a plain check agrees.
    env->assert_formula(m->make_not(m->make_iff(p[0], p[1])));
    EXPECT_EQ(0, env->allsat(hook, {}));
    EXPECT_EQ(0, env->check());
}

TEST(Environment, StoppedAllSatRecoversAtTheNextCheck)
{
    auto env = make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 3);
    env->assert_formula(m->make_or(p[0], p[1]));
    CountModels hook;
    hook.limit = 1;
    // A hook that returns false ends the enumeration with an exception and not with a partial
    // count, and the status falls back to unknown.
    EXPECT_THROW(env->allsat(hook, {p[0], p[1], p[2]}), DpllSolver::interrupted);
    EXPECT_EQ(-1, env->get_status());
    env->assert_formula(m->make_not(p[2]));
    EXPECT_EQ(1, env->check());
    CountModels all;
    // p2 is now fixed to false, so the count is the three assignments of p0 and p1. A clause that
    // blocked the model found before the stop could take one of them away.
    EXPECT_EQ(3, env->allsat(all, {p[0], p[1], p[2]}));
}

TEST(Environment, RefusedFeaturesSayWhy)
{
    auto env = make_env();
    TermManager* m = env->get_manager();
    env->assert_formula(envtest::bool_inputs(*env, 1)[0]);
    EXPECT_EQ(1, env->check());
    EXPECT_EQ("model generation not enabled", error_of([&] { env->get_model_value(m->make_true()); }));
    EXPECT_EQ("unsat core generation not enabled", error_of([&] { env->unsat_core_begin(); }));
    EXPECT_EQ("Interpolation not enabled in this environment", error_of([&] { env->new_interpolation_group(); }));
    EXPECT_EQ("Interpolation not enabled in this environment", error_of([&] { env->get_interpolant({0}); }));
    EXPECT_EQ("only Boolean constants can be set as preferred for branching",
              error_of([&] { env->add_preferred_for_branching(m->make_true(), l_True); }));
    env->declare_simple_type("U");
    Term_ const* u = m->make_constant(env->declare_function("u", env->get_simple_type("U")));
    EXPECT_EQ("only Boolean formulas can be asserted", error_of([&] { env->assert_formula(u); }));
    // A null formula is turned down with the same message as a term of a non-Boolean type, so the
    // caller gets an error in both cases.
    EXPECT_EQ("only Boolean formulas can be asserted", error_of([&] { env->assert_formula(nullptr); }));
    env->push_backtrack_point();
    EXPECT_EQ("can't set external solver, assertion stack is not empty",
              error_of([&] { env->set_external_solver(nullptr); }));

    auto itp = make_env({{"interpolation", "true"}});
    Term_ const* q = envtest::bool_inputs(*itp, 1)[0];
    EXPECT_EQ("Interpolation enabled, but no interpolation group set", error_of([&] { itp->assert_formula(q); }));
    EXPECT_EQ(0, itp->num_backtrack_points());
    EXPECT_EQ("Invalid interpolation group", error_of([&] { itp->set_interpolation_group(-1); }));
    // No group has been created yet, so even zero is out of range.
    EXPECT_EQ("Invalid interpolation group", error_of([&] { itp->set_interpolation_group(0); }));
    // No check has run in this environment, so the refusal comes from its status even though the
    // list of groups is empty.
    EXPECT_EQ("the environment status is not UNSAT", error_of([&] { itp->get_interpolant({}); }));
    EXPECT_EQ("allsat is not compatible with proof generation", error_of([&] {
                  CountModels hook;
                  itp->allsat(hook, {});
              }));

}

TEST(Environment, TypesAndDeclarations)
{
    auto env = make_env();
    EXPECT_EQ("Undeclared type: U", error_of([&] { env->get_simple_type("U"); }));
    env->declare_simple_type("U");
    EXPECT_EQ("Already-declared type: U", error_of([&] { env->declare_simple_type("U"); }));
    DataType const* u = env->get_simple_type("U");
    Symbol const* f = env->declare_function("f", env->get_compound_type({u, u}));
    EXPECT_EQ(f, env->get_symbol("f"));
    // Unknown symbols come back as null, unlike unknown types, which raise an error. Callers have
    // to handle the two lookups differently.
    EXPECT_EQ(nullptr, env->get_symbol("g"));
}

TEST(Environment, SubstitutionWithAndWithoutTheCallersCache)
{
    auto env = make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 3);
    Term_ const* f = m->make_or(p[0], m->make_and(p[1], p[2]));
    hsh::HashMap<Term_ const*, Term_ const*> map;
    map[p[0]] = p[2];
    // Terms are shared, so building the expected formula again gives the same pointer, and
    // comparing pointers compares structure.
    EXPECT_EQ(m->make_or(p[2], m->make_and(p[1], p[2])), env->apply_substitution(f, map));
    hsh::HashMap<Term_ const*, Term_ const*> const& view = map;
    EXPECT_EQ(m->make_or(p[2], m->make_and(p[1], p[2])), env->apply_substitution(f, view));
    EXPECT_EQ(1u, map.size());
    std::vector<bool> visited;
    // This overload uses the caller's map as its cache and adds entries to it, so the map grows
    // beyond the single pair put in. The two calls before it must leave the map at size 1.
    env->apply_substitution(f, map, visited);
    EXPECT_GT(map.size(), 1u);
}

TEST(Environment, SharedEnvironmentsShareTerms)
{
    auto owner = make_env();
    Environment shared(owner->get_config(), owner->get_manager());
    auto p = envtest::bool_inputs(*owner, 2);
    TermManager* m = shared.get_manager();
    EXPECT_EQ(p[0], m->make_constant(m->get_symbol("p0")));
    // The two stacks contradict each other on p1, so if formulas leaked through the common manager
    // one of the checks would answer 0. Each environment must see just its own assertions.
    shared.assert_formula(m->make_and(p[0], m->make_not(p[1])));
    owner->assert_formula(m->make_and(p[0], p[1]));
    EXPECT_EQ(1, shared.check());
    EXPECT_EQ(1, owner->check());
    shared.assert_formula(p[1]);
    EXPECT_EQ(0, shared.check());
    EXPECT_EQ(1, owner->check());
}

TEST(Environment, StatisticsNames)
{
    auto env = make_env();
    std::ostringstream out;
    env->print_stats(out, "");
    std::string text = out.str();
    EXPECT_EQ(0u, text.find(":sat-checks 0\n:sat-restarts 0\n:sat-decisions 0\n"));
    EXPECT_NE(std::string::npos, text.find(":sat-theory-conflicts 0\n"));

    Environment::stats raw = env->get_raw_stats();
    raw.theories.push_back({"euf", {{"Egraph Nodes created", "7"}}});
    raw.theories.push_back({"", {{"x", "1"}}});
    auto cooked = Environment::get_stats(raw);
    // Guards the index 8 and the index two from the end used below. The two theories added by hand
    // are the last entries, in the order they were pushed.
    ASSERT_GE(cooked.size(), 12u);
    EXPECT_EQ(":sat-conflicts", cooked[8].first);
    // The theory's name becomes a prefix, capitals become lower case and spaces become hyphens:
    // Egraph Nodes created turns into :euf-egraph-nodes-created.
    EXPECT_EQ((std::pair<std::string, std::string>(":euf-egraph-nodes-created", "7")), cooked[cooked.size() - 2]);
    EXPECT_EQ((std::pair<std::string, std::string>(":theory-x", "1")), cooked.back());
    std::ostringstream one;
    Environment::print_stats({{"a", "b"}}, one, "; ");
    EXPECT_EQ("; a b\n", one.str());
}

// Keeps one more term alive through a collection.
class KeepOne : public Environment::gc_hook {
public:
    explicit KeepOne(Term_ const* t) : term(t) {}
    void operator()(std::vector<Term_ const*>& terms, std::vector<Symbol const*>&,
                    std::vector<DataType const*>&) override
    {
        // The collector passes its lists by reference, and a term appended here counts as one to
        // keep. The flag lets the test tell that the hook ran at all.
        terms.push_back(term);
        called = true;
    }
    Term_ const* term;
    bool called = false;
};

TEST(Environment, GcKeepsTheStackAndReplaysIt)
{
    for (bool shallow : {false, true}) {
        auto env = make_env({}, shallow);
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 4);
        env->assert_formula(m->make_or(p[0], p[1]));
        env->push_backtrack_point();
        env->assert_formula(m->make_not(p[0]));
        EXPECT_EQ(1, env->check());
        // This term is in no assertion and the keep set below is empty, so the hook alone protects
        // it. Finding the same pointer when it is built again shows that it was not collected.
        Term_ const* kept = m->make_and(p[2], p[3]);
        KeepOne hook(kept);
        env->gc(hsh::HashSet<Term_ const*>(), hook);
        EXPECT_TRUE(hook.called);
        EXPECT_EQ(kept, m->make_and(p[2], p[3]));
        // With the disjunction and the negation of p0 this is a contradiction, so a result of 0
        // needs both formulas to have survived the collection. The pop then removes both
        // negations, since they share one level.
        env->assert_formula(m->make_not(p[1]));
        EXPECT_EQ(0, env->check());
        env->pop_backtrack_point();
        EXPECT_EQ(1, env->check()) << shallow;
    }
}

TEST(Environment, ProgressLinesAtVerbosityOne)
{
    auto env = make_env({{"verbosity", "1"}});
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 2);
    env->assert_formula(m->make_or(p[0], p[1]));
    env->push_backtrack_point();
    env->assert_formula(p[0]);
    // Capture starts after the push was recorded, yet the expected output contains its line:
    // points are applied when a check replays the stack, each level being preprocessed before the
    // next push. The search line follows once both levels are in.
    testing::internal::CaptureStdout();
    env->check();
    env->pop_backtrack_point();
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("preprocessing...\npush\npreprocessing...\nsearching...\npop\n", out);
}

} // namespace
} // namespace bron

namespace bron {
namespace {

TEST(Environment, FailedReplayIsRebuiltNotSkipped)
{
    for (bool per_formula : {false, true}) {
        // Propagating not p0 would make the level false before the atom is reached.
        // With proofs on, the floating-point solver refuses its atoms.
        envtest::Options o = {{"preprocessor.toplevel_propagation", "false"}, {"proof_generation", "true"}};
        if (per_formula) {
            o.push_back({"unsat_core_generation", "3"});
        }
        auto env = make_env(o);
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 2);
        DataType const* f = m->get_fp_type(8, 24);
        Term_ const* x = m->make_constant(env->declare_function("x", f));
        Term_ const* y = m->make_constant(env->declare_function("y", f));
        env->assert_formula(m->make_not(p[0]));
        env->push_backtrack_point();
        // Contradicts the base and is replayed before the atom that raises the exception. If the
        // second check took the failed level as done, it could return an answer where an exception
        // is due.
        env->assert_formula(p[0]);
        env->assert_formula(m->make_fp_le(x, y));
        EXPECT_THROW(env->check(), Exception);
        // The failure must not leave p0 out of the solver.
        EXPECT_THROW(env->check(), Exception);
        env->pop_backtrack_point();
        EXPECT_EQ(1, env->check());
        // After the pop just the negation of p0 is left, which gave 1. Asserting p0 must now give
        // 0, which shows that the base formula is still in the solver after the failures.
        env->assert_formula(p[0]);
        EXPECT_EQ(0, env->check()) << per_formula;
    }
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// Records whether type checking was on while it ran.
class TypecheckProbe : public AllSatModelFoundHook {
public:
    explicit TypecheckProbe(TermManager* m) : manager(m) {}
    bool operator()(std::vector<TheoryLit> const&) const override
    {
        // Reads the flag while the enumeration is running, which a test could not see from
        // outside, and returns true so that each model adds one sample.
        seen.push_back(manager->typecheck_enabled);
        return true;
    }
    TermManager* manager;
    mutable std::vector<bool> seen;
};

TEST(Environment, AllSatHookRunsWithTypeChecking)
{
    auto env = make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 2);
    env->assert_formula(m->make_or(p[0], p[1]));
    ASSERT_TRUE(m->typecheck_enabled);
    TypecheckProbe probe(m);
    EXPECT_EQ(3, env->allsat(probe, {p[0], p[1]}));
    // Three assignments satisfy the disjunction, so this comparison checks the number of calls as
    // well as the value seen in each. The flag must also be on once the enumeration is over.
    EXPECT_EQ((std::vector<bool>{true, true, true}), probe.seen);
    EXPECT_TRUE(m->typecheck_enabled);
}

} // namespace
} // namespace bron

namespace bron {
namespace {

TEST(Environment, SharedEnvironmentOutlivesItsOwnerAndSurvivesItsCollections)
{
    auto owner = make_env();
    // Built from the owner environment itself and not from its bare manager. The rest of the test
    // relies on that link: the owner's collection must keep the shared stack, and the manager must
    // outlive the owner.
    auto shared = std::unique_ptr<Environment>(new Environment(owner->get_config(), *owner));
    TermManager* m = owner->get_manager();
    ASSERT_EQ(m, shared->get_manager());
    auto p = envtest::bool_inputs(*owner, 3);
    shared->assert_formula(m->make_or(p[0], p[1]));
    shared->push_backtrack_point();
    shared->assert_formula(m->make_not(p[0]));
    EXPECT_EQ(1, shared->check());
    // Only the owner's caller keeps anything: the shared stack must survive.
    owner->gc(hsh::HashSet<Term_ const*>());
    shared->assert_formula(m->make_not(p[1]));
    EXPECT_EQ(0, shared->check());
    // From here on the shared environment is the last user of the manager. The pop, the check and
    // the printing below all touch terms created through the owner.
    owner.reset();
    shared->pop_backtrack_point();
    EXPECT_EQ(1, shared->check());
    std::vector<Term_ const*> live;
    shared->get_asserted_formulas(live);
    ASSERT_EQ(1u, live.size());
    EXPECT_EQ("(`or` p0 p1)", live[0]->to_str());
}

} // namespace
} // namespace bron

namespace bron {
namespace {

std::string captured(std::function<void()> const& f)
{
    testing::internal::CaptureStdout();
    try {
        f();
    } catch (...) {
        // gtest allows one capture of standard output at a time, so it has to be ended before the
        // exception goes on, or the next capture in the program would abort.
        testing::internal::GetCapturedStdout();
        throw;
    }
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(Environment, WarningsInSectionEnv)
{
    std::string out = captured([] {
        // The environment is created inside the captured function because the warning about the
        // trace file is expected as the very first output, ahead of anything printed by the
        // checks.
        auto env = make_env({{"verbosity", "1"},
                             {"debug.api_call_trace", "2"},
                             {"debug.api_call_trace_filename", "/nonexistent-dir/trace.c"}});
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 2);
        env->assert_formula(p[0]);
        CountModels hook;
        // p0 is asserted and p1 occurs nowhere, so the two models differ in p1 alone. That
        // unmentioned constant also causes the second warning.
        EXPECT_EQ(2, env->allsat(hook, {p[0], p[1]}));
        EXPECT_EQ(1, env->check());
        (void)m;
    });
    EXPECT_EQ(0u, out.find("WARNING: can't open file `/nonexistent-dir/trace.c' for writing, tracing of API calls "
                           "disabled\n"));
    EXPECT_NE(std::string::npos, out.find("WARNING: unknown allsat important symbol: p1, assuming it is "
                                          "unconstrained\n"));

    // With the section off, nothing of it shows.
    std::string quiet = captured([] {
        Configuration c = envtest::make_config({{"verbosity", "1"}});
        c.log_sections = {"DPLL", "EUF"};
        Environment env(c);
        auto p = envtest::bool_inputs(env, 1);
        CountModels hook;
        // p0 is unasserted here, the same condition that produced the warning above, and the
        // verbosity is unchanged. The list of sections is what keeps it silent.
        env.allsat(hook, {p[0]});
    });
    EXPECT_EQ(std::string::npos, quiet.find("WARNING"));
}

TEST(Environment, NoStoredTheoryLemmasWithoutTheOption)
{
    auto env = make_env();
    auto p = envtest::bool_inputs(*env, 2);
    env->assert_formula(env->get_manager()->make_or(p[0], p[1]));
    EXPECT_EQ(1, env->check());
    EXPECT_EQ(env->theory_lemmas_begin(), env->theory_lemmas_end());
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// An input that free-input propagation replaced by a proxy is constrained
// again once an assumption names it, at every shallow or deep level.
TEST(Environment, AssumptionsOnFreedInputs)
{
    for (bool shallow : {false, true}) {
        auto envp = envtest::make_free_input_env(shallow);
        Environment& env = *envp;
        TermManager* m = env.get_manager();
        auto p = envtest::bool_inputs(env, 3);
        env.assert_formula(m->make_and(m->make_not(p[0]), m->make_or(p[1], p[2])));
        env.push_backtrack_point();
        // The same question is asked inside the point and again after the pop, because a
        // constraint brought back at the inner level must not vanish with it while its formula is
        // still at the base.
        EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[0], false)})) << shallow;
        env.pop_backtrack_point();
        EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[0], false)})) << shallow;
        EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[1], true), TheoryLit(p[2], true)})) << shallow;
        // p2 can still satisfy the disjunction. A result of 0 would mean that an assumption of the
        // previous call had stayed in force.
        EXPECT_EQ(1, env.check_with_assumptions({TheoryLit(p[1], true)})) << shallow;
    }
}

// A constraint restored by an assumption while the stack is already known
// unsatisfiable still holds once the pop clears that answer.
TEST(Environment, ConstraintsRestoredWhileUnsatSurviveThePop)
{
    for (bool shallow : {false, true}) {
        for (char const* cores : {"0", "3"}) {
            Configuration c = envtest::make_config({{"unsat_core_generation", cores}});
            c.shallow_incrementality = shallow;
            c.preprocessor.free_input_propagation = true;
            Environment env(c);
            TermManager* m = env.get_manager();
            auto p = envtest::bool_inputs(env, 3);
            Term_ const* n1 = m->make_not(p[1]);
            // Forces p1 to be false, and through the equivalence p2 as well.
            env.assert_formula(m->make_and(m->make_iff(m->make_not(p[2]), n1), n1));
            env.push_backtrack_point();
            env.assert_formula(m->make_and(p[0], m->make_not(p[0])));
            EXPECT_EQ(0, env.check());
            // The contradiction on p0 already gives 0 here, so this call cannot show whether the
            // constraint on p1 came back. The same assumption after the pop can, because then the
            // base formula is the one reason left for 0.
            EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[1], false)}));
            env.pop_backtrack_point();
            EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[1], false)})) << shallow << cores;
            EXPECT_EQ(1, env.check_with_assumptions({TheoryLit(p[1], true)})) << shallow << cores;
        }
    }
}

// p2 is substituted away by top-level propagation, so the free-input pass
// never sees the first formula and frees p0 and p1 in the second. The
// definition an assumption on p2 brings back must restore them.
TEST(Environment, SubstitutedDefinitionsRestoreFreedInputs)
{
    for (bool shallow : {false, true}) {
        auto envp = envtest::make_free_input_env(shallow);
        Environment& env = *envp;
        TermManager* m = env.get_manager();
        auto p = envtest::bool_inputs(env, 3);
        env.assert_formula(m->make_iff(p[2], m->make_iff(m->make_not(p[0]), m->make_not(p[1]))));
        env.push_backtrack_point();
        env.assert_formula(p[2]);
        // Contradicts p2, which is asserted in the pushed level although propagation has
        // substituted it away.
        EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[1], true), TheoryLit(p[2], true)})) << shallow;
        // The first formula makes p2 true exactly when p0 and p1 are equal. Both false agrees with
        // the asserted p2 and gives 1, while p0 true with p1 false would need p2 false and gives
        // 0.
        EXPECT_EQ(1, env.check_with_assumptions({TheoryLit(p[1], true), TheoryLit(p[0], true)})) << shallow;
        EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[1], true), TheoryLit(p[0], false)})) << shallow;
    }
}

} // namespace
} // namespace bron

namespace bron {
namespace {

TEST(Environment, AllSatOverFreedInputs)
{
    for (bool shallow : {false, true}) {
        auto envp = envtest::make_free_input_env(shallow);
        Environment& env = *envp;
        TermManager* m = env.get_manager();
        auto p = envtest::bool_inputs(env, 3);
        // p0 and p1 occur once each: the pass frees them.
        env.assert_formula(m->make_and(m->make_or(p[0], p[1]), p[2]));
        CountModels hook;
        // The disjunction allows three assignments. If the freed inputs were enumerated without
        // their constraint, the count would be four.
        EXPECT_EQ(3, env.allsat(hook, {p[0], p[1]})) << shallow;
        EXPECT_EQ(1, env.check());
        // The constraint must still bind both inputs after the enumeration: with each assumed
        // false, the disjunction fails.
        EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[0], true), TheoryLit(p[1], true)}));
    }
}

} // namespace
} // namespace bron
