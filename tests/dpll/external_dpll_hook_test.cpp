// The external-engine hook against a recording engine and a scripted theory:
// what reaches the engine (guards, assumptions, freezing, resets), how the
// mirrored trail follows the engine's reports (deferred backtracks), and
// that faults of the engine or of a callback leave a clean state.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "dpll/dpll_callback_events.h"
#include "dpll/dpll_probe.h"
#include "dpll/external_dpll_hook.h"
#include "foundation/configuration.h"
#include "theory/theory_manager.h"

namespace bron {
namespace {

using dpll::DpllCallbackEvents;
using dpll::Lit;
using dpll::mk_lit;

// Records every call as a line of text.
struct RecordingEngine : dpll::ExternalDpllInterface {
    // One log for all kinds of call, so a test can compare whole sequences and thereby also show
    // that nothing else was sent.
    std::vector<std::string> calls;
    std::vector<int> model; // per variable number - 1: 1, 0 or anything else
    int vars = 0;
    bool refuse_clauses = false;
    int misnumber = 0;
    // Runs inside solve, so a test can play the engine's search from here by sending events to the
    // hook.
    std::function<bool()> on_solve = [] { return true; };

    static std::string list(std::vector<int> const& v)
    {
        std::string s;
        for (int n : v) {
            s += (s.empty() ? "" : " ") + std::to_string(n);
        }
        return s;
    }
    // The terminating 0 of a clause is logged as well: {1, -2, 0} becomes "add 1 -2 0", or "cb-add
    // 1 -2 0" when the hook says it is inside a callback.
    bool add_clause(std::vector<int>& c, bool, bool in_callback) override
    {
        calls.push_back(std::string(in_callback ? "cb-" : "") + "add " + list(c));
        return !refuse_clauses;
    }
    bool solve(std::vector<int>& assumptions, std::vector<int>& failed) override
    {
        calls.push_back("solve " + list(assumptions));
        failed.clear();
        return on_solve();
    }
    int model_value(int var) override
    {
        // Variable numbers start at 1, so variable 3 reads model[2]. A stored 1 gives 1, a stored
        // 0 gives -1, and other values or variables past the end give 0, meaning undecided.
        int r = static_cast<std::size_t>(var - 1) < model.size() ? model[var - 1] : 2;
        return r == 1 ? 1 : r == 0 ? -1 : 0;
    }
    void set_decision_var(int, bool) override {}
    void set_frozen(int var, bool frozen) override
    {
        calls.push_back("frozen " + std::to_string(var) + " " + std::to_string(frozen ? 1 : 0));
    }
    // Only the reported number is shifted; the engine's own count goes up by one either way.
    int new_var(bool, bool) override { return ++vars + misnumber; }
    void enqueue_assignment(int lit) override { calls.push_back("enqueue " + std::to_string(lit)); }
    void remove_clauses_containing(int var) override { calls.push_back("remove " + std::to_string(var)); }
    void reset_interface() override { calls.push_back("reset"); }
    void fiver_reset() override { calls.push_back("fiver"); }
    void set_callback_sink(DpllCallbackEvents*) override {}

    bool called(std::string const& line) const
    {
        // Looks for an exact line at any position, so it says nothing about order or repetition.
        for (std::string const& c : calls) {
            if (c == line) {
                return true;
            }
        }
        return false;
    }
};

// A theory whose answers the test sets; `during_check` runs inside each check.
struct ScriptedTheory : TheoryManager {
    // Stays set until the test clears it, unlike implied and lemmas, which are used up from the
    // back.
    bool conflicting = false;
    std::vector<Lit> conflict_lits;
    std::vector<Lit> implied;
    std::vector<std::vector<Lit>> lemmas;
    // -1 lets model_found accept the model; 0 makes it answer CONTINUE.
    int model_level = -1;
    bool explains = true;
    std::function<void()> during_check = [] {};

    std::size_t non_theory_vars_size() const override { return 0; }
    void new_decision_level() override {}
    void cancel_until(int) override {}
    void push_backtrack_point() override {}
    void pop_backtrack_point() override {}
    void check_approx() override { during_check(); }
    void check_complete() override { during_check(); }
    bool conflict() const override { return conflicting; }
    void get_conflict(std::vector<Lit>& out) override { out = conflict_lits; }
    Lit get_next_implied() override
    {
        if (implied.empty()) {
            return dpll::lit_Undef;
        }
        // Handed out without looking at the assignment, so a test can offer a literal that is
        // already true.
        Lit l = implied.back();
        implied.pop_back();
        return l;
    }
    // Every implied literal is explained by the first variable being true.
    bool get_explanation(Lit, bool, std::vector<Lit>& out) override
    {
        // Filled in even when explains is false, which lets a test see that the hook passes
        // nothing on after a refusal.
        out.assign(1, mk_lit(0));
        return explains;
    }
    bool has_lemmas() override { return !lemmas.empty(); }
    unsigned get_lemma(std::vector<Lit>& out, bool* ghost, bool* permanent) override
    {
        out = lemmas.back();
        lemmas.pop_back();
        *ghost = true;
        *permanent = true;
        return 1;
    }
    int boolean_model_found() override { return model_level; }
};

// Connects a hook to the recording engine and the scripted theory, with events standing for the
// engine's side. The hook is declared after the objects it points to and so is destroyed before
// them. Variable v of the hook is number v + 1 in the engine, negative for a negated literal:
// mk_lit(1, true) is -2.
struct ExternalHook : ::testing::Test {
    Configuration conf;
    RecordingEngine engine;
    ScriptedTheory theory;
    ExternalDpllEngineHook hook{&conf.dpll, nullptr};
    DpllCallbackEvents* events = nullptr;

    void SetUp() override
    {
        hook.set_dpll_engine_interface(&engine);
        hook.set_theory_manager(&theory);
        events = hook.callback_sink();
    }
    // Opens a level and assigns the literal of number n, as the engine reports it.
    void decide(int n)
    {
        // The level has to be opened first, or the literal would belong to the level below.
        events->inform_hook_of_new_level();
        events->inform_hook_of_assignment(n);
    }
};

// Variable 1 is x and the point takes number 2 as its label. The clause {x} is sent as "1 -2 0",
// so it binds only while 2 is assumed, which solve does as long as the point is open.
TEST_F(ExternalHook, BacktrackPointsReachTheEngineAsGuardsAndAssumptions)
{
    int x = hook.new_var();
    EXPECT_TRUE(engine.called("frozen 1 1")); // every variable is frozen from its creation
    int label = hook.push_backtrack_point();
    std::vector<Lit> clause{mk_lit(x)};
    hook.add_clause_inplace(clause, false, false);
    EXPECT_TRUE(engine.called("add 1 -2 0"));
    EXPECT_TRUE(hook.solve());
    EXPECT_TRUE(engine.called("solve 2 0"));
    engine.calls.clear();
    EXPECT_EQ(label, hook.pop_backtrack_point());
    // The "fiver" call must come before the removal of the clauses that carry the label.
    EXPECT_EQ((std::vector<std::string>{"fiver", "remove 2"}), engine.calls);
    EXPECT_THROW(hook.pop_backtrack_point(), Exception);
}

TEST_F(ExternalHook, ClausesFalseInsideACallbackResetTheEngineFirst)
{
    hook.new_var();
    hook.new_var();
    decide(-1);
    engine.calls.clear();
    std::vector<Lit> clause{mk_lit(0)};
    hook.add_clause_inplace(clause, false, false);
    EXPECT_EQ((std::vector<std::string>{"add 1 0"}), engine.calls);
    engine.calls.clear();
    hook.set_incallback();
    // Variable 1 is false at level 1 and variable 2 is open. The open literal is moved to the
    // front, giving "2 1 0".
    clause = {mk_lit(0), mk_lit(1)}; // unit, but at the current level: no reset
    hook.add_clause_inplace(clause, false, false);
    // This clause is entirely false under the assignment. Inside a callback it needs "fiver"
    // first, while the same clause above, outside one, was sent alone.
    clause = {mk_lit(0)};
    hook.add_clause_inplace(clause, false, false);
    hook.unset_incallback();
    EXPECT_EQ((std::vector<std::string>{"cb-add 2 1 0", "fiver", "cb-add 1 0"}), engine.calls);
}

// The point is opened before the variables are made, so its label is number 1, a is 2 and b is 3.
// The lemma a or not b therefore arrives as "2 -3" behind the label's -1, written twice.
TEST_F(ExternalHook, ALemmaUnderAPointCarriesTheLabelTwice)
{
    hook.push_backtrack_point();
    int a = hook.new_var();
    int b = hook.new_var();
    theory.lemmas.push_back({mk_lit(a), mk_lit(b, true)});
    engine.calls.clear();
    EXPECT_EQ(l_True, hook.add_theory_lemmas());
    EXPECT_EQ((std::vector<std::string>{"add -1 -1 2 -3 0"}), engine.calls);
}

// Variable a was unfrozen by the test, so solve freezes it just for the time it is an assumption
// and then restores it. The engine values 1, 0 and 5 become l_True, l_False and l_Undef.
TEST_F(ExternalHook, ModelValuesAndAssumptionFreezing)
{
    int a = hook.new_var();
    hook.new_var();
    hook.new_var();
    engine.model = {1, 0, 5};
    hook.set_frozen(a, false);
    engine.calls.clear();
    // The recording engine does not compare its model with the assumptions, so assuming -1 while
    // the model has variable 1 true is no contradiction here.
    ASSERT_TRUE(hook.solve(std::vector<Lit>{mk_lit(a, true)}));
    EXPECT_EQ((std::vector<std::string>{"frozen 1 1", "solve -1 0", "frozen 1 0"}), engine.calls);
    EXPECT_EQ((std::vector<lbool>{l_True, l_False, l_Undef}), hook.model());
    engine.on_solve = [] { return false; };
    // The engine still holds its values, but an unsatisfiable answer must leave the hook with no
    // model.
    EXPECT_FALSE(hook.solve());
    EXPECT_TRUE(hook.model().empty());
}

// Variable n is decided at level n, up to 6. The requests 3, 5 and 2 leave 2 pending, and only -4,
// reported after the last accepted request, is kept. The mirror stays at level 6 until the check
// ends, then drops to level 2 and takes on -4, which is possible because level 4, where 4 was
// true, is gone by then.
TEST_F(ExternalHook, BacktracksInsideACallbackWaitForItsEnd)
{
    for (int v = 0; v < 6; ++v) {
        hook.new_var();
    }
    for (int n = 1; n <= 6; ++n) {
        decide(n);
    }
    theory.during_check = [&] {
        events->inform_hook_of_backtrack(3);
        events->inform_hook_of_assignment(-6); // discarded with the later, lower request
        events->inform_hook_of_backtrack(5);   // above the pending one: nothing
        events->inform_hook_of_backtrack(2);
        events->inform_hook_of_assignment(-4);
        EXPECT_EQ(6, hook.decision_level());
    };
    theory.conflicting = true; // not even looked at: the backtrack comes first
    std::vector<int> out;
    EXPECT_EQ(DpllCallbackEvents::CONTINUE, events->no_conflict_ater_bcp(out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(2, hook.decision_level());
    EXPECT_EQ((std::vector<Lit>{mk_lit(0), mk_lit(1), mk_lit(3, true)}), hook.trail());
    EXPECT_FALSE(hook.in_callback());
    // -1 means that no backtrack is pending.
    EXPECT_EQ(-1, hook.pending_backtrack_level());
    // Outside a callback a backtrack is at once.
    events->inform_hook_of_backtrack(1);
    EXPECT_EQ(1, hook.decision_level());
}

// The theory throws after the engine has already reported a backtrack to level 1 and the literal
// -3. Both must still be applied while the exception leaves the hook, otherwise the mirrored trail
// would no longer match the engine.
TEST_F(ExternalHook, AnExceptionInACallbackLeavesItsStateClear)
{
    for (int v = 0; v < 4; ++v) {
        hook.new_var();
        decide(v + 1);
    }
    theory.during_check = [&] {
        events->inform_hook_of_backtrack(1);
        events->inform_hook_of_assignment(-3);
        throw Exception("theory failure");
    };
    std::vector<int> out;
    EXPECT_THROW(events->model_found(out), Exception);
    EXPECT_FALSE(hook.in_callback());
    EXPECT_EQ(-1, hook.pending_backtrack_level());
    EXPECT_TRUE(hook.pending_assignments().empty());
    // The engine had gone back: the mirror did too.
    EXPECT_EQ(1, hook.decision_level());
    EXPECT_EQ((std::vector<Lit>{mk_lit(0), mk_lit(2, true)}), hook.trail());
    // A clause added now is not one added inside a callback.
    theory.during_check = [] {};
    engine.calls.clear();
    std::vector<Lit> clause{mk_lit(1, true)};
    hook.add_clause_inplace(clause, false, false);
    // The missing "cb-" prefix shows that the callback flag was cleared.
    EXPECT_EQ((std::vector<std::string>{"add -2 0"}), engine.calls);
}

TEST_F(ExternalHook, TheoryAnswersOfTheChecks)
{
    hook.new_var();
    hook.new_var();
    decide(1);
    decide(-2);
    std::vector<int> out;
    EXPECT_EQ(DpllCallbackEvents::OK, events->no_conflict_ater_bcp(out));

    theory.conflicting = true;
    theory.conflict_lits = {mk_lit(0), mk_lit(1, true)};
    EXPECT_EQ(DpllCallbackEvents::CONFLICT, events->no_conflict_ater_bcp(out));
    // The theory names true literals, 1 and -2; the engine gets the clause of their negations,
    // closed by 0. The literal from level 2 stands first.
    EXPECT_EQ((std::vector<int>{2, -1, 0}), out);
    out.clear();
    EXPECT_EQ(DpllCallbackEvents::CONFLICT, events->model_found(out));
    EXPECT_EQ(3u, out.size());
    EXPECT_EQ(0, out.back());
    theory.conflicting = false;

    // Variable 1 is true already, yet the literal is still passed on to the engine and the answer
    // is CONTINUE.
    theory.implied = {mk_lit(0)};
    engine.calls.clear();
    out.clear();
    EXPECT_EQ(DpllCallbackEvents::CONTINUE, events->no_conflict_ater_bcp(out));
    EXPECT_EQ((std::vector<std::string>{"enqueue 1"}), engine.calls);

    theory.model_level = 0; // interface equalities to decide first
    EXPECT_EQ(DpllCallbackEvents::CONTINUE, events->model_found(out));
    theory.model_level = -1;
    EXPECT_EQ(DpllCallbackEvents::OK, events->model_found(out));
    EXPECT_TRUE(out.empty());
}

// The engine keeps its copies of conflicts and reasons; the hook's go when
// the check ends, so a long run of checks does not keep them all.
TEST_F(ExternalHook, TheoryClausesDoNotOutliveTheCheck)
{
    hook.new_var();
    hook.new_var();
    // Plays five conflicts within one solve, so the three checks below go through fifteen. The
    // learnt list must be empty after each check, not merely after the last.
    engine.on_solve = [this] {
        for (int round = 0; round < 5; ++round) {
            decide(1);
            decide(-2);
            std::vector<int> out;
            theory.conflicting = true;
            theory.conflict_lits = {mk_lit(0), mk_lit(1, true)};
            EXPECT_EQ(DpllCallbackEvents::CONFLICT, events->no_conflict_ater_bcp(out));
            theory.conflicting = false;
            // Sent outside a callback, so it takes effect at once. Without it the next decide(1)
            // would meet an assigned variable, which the hook refuses with an exception.
            events->inform_hook_of_backtrack(0);
        }
        return false;
    };
    for (int check = 0; check < 3; ++check) {
        EXPECT_FALSE(hook.solve());
        EXPECT_TRUE(DpllProbe::learnts(hook).empty()) << check;
    }
}

TEST_F(ExternalHook, ReasonsAndLiteralNumbersAreChecked)
{
    hook.new_var();
    hook.new_var();
    decide(1);
    std::vector<int> out;
    EXPECT_TRUE(events->ask_hook_for_theory_reason(-2, out));
    // The implied literal comes first, followed by the negated explanation: -2 because 1 is true
    // gives the clause {-2, -1}.
    EXPECT_EQ((std::vector<int>{-2, -1, 0}), out);
    theory.explains = false;
    out.clear();
    EXPECT_FALSE(events->ask_hook_for_theory_reason(-2, out));
    EXPECT_TRUE(out.empty());
    // With two variables the valid numbers are 1, 2 and their negatives. INT_MIN is a case of its
    // own, since its absolute value does not fit into an int.
    for (int bad : {0, 3, -3, INT_MIN, INT_MAX}) {
        EXPECT_THROW(events->inform_hook_of_assignment(bad), Exception) << bad;
        EXPECT_THROW(events->ask_hook_for_theory_reason(bad, out), Exception) << bad;
    }
    EXPECT_THROW(events->inform_hook_of_assignment(1), Exception); // assigned already
    EXPECT_THROW(events->inform_hook_of_backtrack(-1), Exception);
    // The refused calls have left the trail as it was.
    EXPECT_EQ((std::vector<Lit>{mk_lit(0)}), hook.trail());
}

TEST_F(ExternalHook, RefusedClausesAndMisnumberedVariablesAreErrors)
{
    hook.new_var();
    engine.refuse_clauses = true;
    std::vector<Lit> clause{mk_lit(0)};
    // A bare EXPECT_THROW would not compare the message; ADD_FAILURE is reached only if nothing
    // was thrown.
    try {
        hook.add_clause_inplace(clause, false, false);
        ADD_FAILURE() << "no error";
    } catch (Exception const& e) {
        EXPECT_EQ("error reported by the external SAT solver on add_clause", e.get_msg());
    }
    // The engine's count goes from 1 to 2 and it reports 2 + 3 = 5, hence the numbers in the
    // message.
    engine.misnumber = 3;
    try {
        hook.new_var();
        ADD_FAILURE() << "no error";
    } catch (Exception const& e) {
        EXPECT_EQ("external SAT solver made variable 5 where 2 was expected", e.get_msg());
    }
    // The third variable is reported as 3 - 100 = -97, so a negative number must be refused as
    // well.
    engine.misnumber = -100;
    EXPECT_THROW(hook.new_var(), Exception);
}

// A plain TEST, because the fixture would build its hook from a default configuration. The
// constructor itself throws, so the flag must be set beforehand; it is set on conf and has to be
// visible through the pointer to conf.dpll.
TEST(ExternalDpllHook, RefusesProofGeneration)
{
    Configuration conf;
    conf.proof_generation = true;
    try {
        ExternalDpllEngineHook hook(&conf.dpll, nullptr);
        ADD_FAILURE() << "no error";
    } catch (Exception const& e) {
        EXPECT_EQ("proof generation is not compatible with external SAT solvers", e.get_msg());
    }
}

} // namespace
} // namespace bron
