// A caller's SAT engine behind the C interface: the adapter turns the hook's
// calls into calls of the caller's functions and their integer answers into
// results and errors; the callback functions carry the engine's reports back.
#include "api/c_api_frame.h"
#include "dpll/dpll_callback_events.h"

namespace bron {
namespace capi {

namespace {

// Fails with the engine's error text for the operation when it answered non-zero.
void check_answer(int answer, char const* operation)
{
    // Zero is the engine's only success answer here. The operation name streamed into the
    // exception tells the caller which function failed.
    if (answer != 0) {
        throw Exception("error reported by the external SAT solver on ") << operation;
    }
}

} // namespace

bool CExternalDpllInterface::add_clause(std::vector<int>& clause, bool ghost, bool in_callback)
{
    // The engine gets no length, so a 0 ends the list: {3, -5} is passed as 3, -5, 0 and an empty
    // clause as a lone 0. The 0 stays in the caller's vector afterwards.
    clause.push_back(0);
    // Unlike the operations that go through check_answer, a non-zero answer becomes false here and
    // does not throw.
    return engine->add_clause(engine, clause.data(), ghost ? 1 : 0, in_callback ? 1 : 0) == 0;
}

bool CExternalDpllInterface::solve(std::vector<int>& assumptions, std::vector<int>& failed)
{
    assumptions.push_back(0);
    // Starts as null so that an engine that reports no failed assumptions can leave it alone.
    int* out = nullptr;
    int answer = engine->solve(engine, assumptions.data(), &out);
    // Emptied before the answer is judged, so neither a throw nor a satisfiable result leaves
    // literals of an earlier call behind.
    failed.clear();
    if (answer == -1) {
        throw Exception("external SAT solver returned unknown");
    }
    // Only answer 0 comes with failed assumptions. The engine's array must end in 0, as the loop
    // has no other bound; its literals are copied and the array itself is not freed here.
    if (answer == 0 && out != nullptr) {
        for (int const* p = out; *p != 0; ++p) {
            failed.push_back(*p);
        }
    }
    return answer == 1;
}

int CExternalDpllInterface::model_value(int var)
{
    int answer = engine->model_value(engine, var);
    // The engine's 1 and 0 become 1 and -1; every other answer becomes 0, so an unassigned
    // variable is not mistaken for a false one.
    return answer == 1 ? 1 : answer == 0 ? -1 : 0;
}

void CExternalDpllInterface::set_decision_var(int var, bool flag)
{
    check_answer(engine->set_decision_var(engine, var, flag ? 1 : 0), "set_decision_var");
}

void CExternalDpllInterface::set_frozen(int var, bool frozen)
{
    check_answer(engine->set_frozen(engine, var, frozen ? 1 : 0), "set_frozen");
}

int CExternalDpllInterface::new_var(bool decision, bool frozen)
{
    return engine->new_var(engine, decision ? 1 : 0, frozen ? 1 : 0);
}

void CExternalDpllInterface::enqueue_assignment(int lit)
{
    check_answer(engine->enqueue_assignment(engine, lit), "enqueue_assignment");
}

void CExternalDpllInterface::remove_clauses_containing(int var)
{
    check_answer(engine->remove_clauses_containing(engine, var), "remove_clauses_containing");
}

void CExternalDpllInterface::reset_interface()
{
    // The hook the events went to is gone; reports before the next one is
    // wired are refused rather than sent to freed memory.
    callback.events = nullptr;
    // With the sink already cleared, a report made from inside the engine's own reset gets -1 from
    // record_of's callers.
    check_answer(engine->reset(engine), "reset");
}

void CExternalDpllInterface::set_callback_sink(dpll::DpllCallbackEvents* sink)
{
    // The sink goes in before the engine learns the handle, so it may report from within
    // set_callback. The handle points at this object's own callback member, so the object must not
    // move or die while the engine holds it.
    callback.events = sink;
    handle.ptr = &callback;
    check_answer(engine->set_callback(engine, handle), "set_callback");
}

namespace {

// The record of a callback handle whose hook is in place; null otherwise.
CExternalDpllInterface::CallbackRecord* record_of(bron_dpll_callback cb)
{
    auto* r = static_cast<CExternalDpllInterface::CallbackRecord*>(cb.ptr);
    return r != nullptr && r->events != nullptr ? r : nullptr;
}

// Runs one theory check event and hands its answer over.
template <typename Event>
int check_event(bron_dpll_callback cb, int* out_status, int** out_lits, Event event)
{
    CExternalDpllInterface::CallbackRecord* r = record_of(cb);
    // Both outputs are checked before the event runs, so a bad call does not disturb the hook.
    if (r == nullptr || out_status == nullptr || out_lits == nullptr) {
        return -1;
    }
    try {
        // One buffer per record serves the checks and the theory reasons. The array handed out is
        // therefore good only until the next such call, and the engine must not free it.
        r->buffer.clear();
        int answer = event(*r->events, r->buffer);
        // The ending 0 goes in before the data pointer is taken, since push_back may move the
        // storage.
        r->buffer.push_back(0);
        *out_status = answer == dpll::DpllCallbackEvents::CONFLICT ? 0 : answer == dpll::DpllCallbackEvents::OK ? 1 : -1;
        *out_lits = r->buffer.data();
        // This 0 means that the call went through; the verdict is in out_status. A conflict thus
        // returns 0 with status 0, and a clean check returns 0 with status 1.
        return 0;
    } catch (...) {
        return -1;
    }
}

// Runs one notification.
template <typename Event>
int notify(bron_dpll_callback cb, Event event)
{
    CExternalDpllInterface::CallbackRecord* r = record_of(cb);
    if (r == nullptr) {
        return -1;
    }
    try {
        event(*r->events);
        return 0;
    } catch (...) {
        // The caller is the engine's C code, which an exception must not unwind through, so it
        // only learns that the notification failed.
        return -1;
    }
}

} // namespace

} // namespace capi
} // namespace bron

using namespace bron;
using namespace bron::capi;

extern "C" {

int bron_set_external_dpll_engine(bron_env h, bron_external_dpll_engine* engine)
{
    CEnv* e = static_cast<CEnv*>(h.ptr);
    return with_env(h, -1, [&](Environment& env, TermManager&) {
        if (engine != nullptr) {
            // Called unchecked from the search: a missing one would be a jump to null.
            std::pair<char const*, bool> const functions[] = {
                {"new_var", engine->new_var != nullptr},
                {"set_decision_var", engine->set_decision_var != nullptr},
                {"set_frozen", engine->set_frozen != nullptr},
                {"add_clause", engine->add_clause != nullptr},
                {"solve", engine->solve != nullptr},
                {"model_value", engine->model_value != nullptr},
                {"enqueue_assignment", engine->enqueue_assignment != nullptr},
                {"remove_clauses_containing", engine->remove_clauses_containing != nullptr},
                {"reset", engine->reset != nullptr},
                {"set_callback", engine->set_callback != nullptr},
            };
            // All entries are checked before anything is stored, so a refused engine leaves the
            // previous one in place. The error names the first gap in table order: with solve and
            // reset both missing, it names solve.
            for (auto const& f : functions) {
                if (!f.second) {
                    throw Exception("external SAT engine without a ") << f.first << " function";
                }
            }
        }
        // Only the pointer is kept, so the caller's struct must outlive its use. Null takes the
        // external engine out again, and reports are refused until set_callback_sink wires a new
        // sink.
        e->external.engine = engine;
        e->external.callback.events = nullptr;
        env.set_external_solver(engine != nullptr ? &e->external : nullptr);
        return 0;
    });
}

int bron_dpll_callback_no_conflict_after_bcp(bron_dpll_callback cb, int* out_status, int** out_lits)
{
    return check_event(cb, out_status, out_lits,
                       [](dpll::DpllCallbackEvents& ev, std::vector<int>& out) { return ev.no_conflict_ater_bcp(out); });
}

int bron_dpll_callback_model_found(bron_dpll_callback cb, int* out_status, int** out_lits)
{
    return check_event(cb, out_status, out_lits,
                       [](dpll::DpllCallbackEvents& ev, std::vector<int>& out) { return ev.model_found(out); });
}

int bron_dpll_callback_notify_assignment(bron_dpll_callback cb, int lit)
{
    return notify(cb, [lit](dpll::DpllCallbackEvents& ev) { ev.inform_hook_of_assignment(lit); });
}

int bron_dpll_callback_notify_new_level(bron_dpll_callback cb)
{
    return notify(cb, [](dpll::DpllCallbackEvents& ev) { ev.inform_hook_of_new_level(); });
}

int bron_dpll_callback_notify_backtrack(bron_dpll_callback cb, int level)
{
    return notify(cb, [level](dpll::DpllCallbackEvents& ev) { ev.inform_hook_of_backtrack(level); });
}

int bron_dpll_callback_ask_theory_reason(bron_dpll_callback cb, int lit, int** out_reason)
{
    CExternalDpllInterface::CallbackRecord* r = record_of(cb);
    if (r == nullptr || out_reason == nullptr) {
        return -1;
    }
    try {
        // This overwrites the literals of the last check as well, so the engine has to be done
        // with them before it asks for a reason.
        r->buffer.clear();
        // When the hook has no reason to give, out_reason stays untouched and the engine sees the
        // same -1 as for a failure.
        if (!r->events->ask_hook_for_theory_reason(lit, r->buffer)) {
            return -1;
        }
        r->buffer.push_back(0);
        *out_reason = r->buffer.data();
        return 0;
    } catch (...) {
        return -1;
    }
}

} // extern "C"
