// The external engine's reports: its trail is mirrored on the hook, and the
// theory checks run on the mirror. Backtracks the engine reports while the
// hook is itself inside a check are deferred to the check's end.
#include "dpll/dpll_callback_events.h"

#include "dpll/external_dpll_hook.h"
#include "foundation/configuration.h"
#include "theory/theory_manager.h"

namespace bron {
namespace dpll {

namespace {

// Leaves the hook outside any callback when an event is left by an exception.
class CallbackScope {
public:
    explicit CallbackScope(ExternalDpllEngineHook* h) : hook(h) { hook->set_incallback(); }
    ~CallbackScope()
    {
        if (!done) {
            hook->abandon_callback();
        }
    }
    CallbackScope(CallbackScope const&) = delete;
    CallbackScope& operator=(CallbackScope const&) = delete;
    // Ends the callback the normal way.
    void end()
    {
        done = true;
        hook->unset_incallback();
    }

private:
    ExternalDpllEngineHook* hook;
    bool done = false;
};

// The numbers of out, then 0, for a log line.
struct outnumbers {
    std::vector<int> const& v;
};

std::ostream& operator<<(std::ostream& os, outnumbers const& n)
{
    for (std::size_t i = 0; i < n.v.size(); ++i) {
        os << (i != 0 ? " " : "") << n.v[i];
    }
    return os;
}

} // namespace

void DpllCallbackEvents::write_clause(Clause const& c, std::vector<int>& out)
{
    for (Lit l : c) {
        out.push_back(ExternalDpllEngineHook::to_number(l));
    }
    out.push_back(0);
}

int DpllCallbackEvents::no_conflict_ater_bcp(std::vector<int>& out)
{
    if (hook->log_on(4)) {
        hook->log_begin() << "BCP sucessfull ..";
        hook->log_end();
    }
    CallbackScope scope(hook);
    hook->check_theory(true);
    if (hook->pending_backtrack_level() >= 0) {
        scope.end();
        if (hook->log_on(4)) {
            hook->log_begin() << "Early case splits ..";
            hook->log_end();
        }
        return CONTINUE;
    }
    TheoryManager* tm = hook->theory_manager_;
    if (tm != nullptr && tm->conflict()) {
        Clause* cl = hook->get_theory_conflict();
        write_clause(*cl, out);
        dpll::release(cl);
        scope.end();
        if (hook->log_on(3)) {
            hook->log_begin() << "T-Conflict: " << outnumbers{out} << " ..";
            hook->log_end();
        }
        return CONFLICT;
    }
    lbool r = hook->add_theory_lemmas();
    if (r != l_Undef || hook->enqueue_theory_implications()) {
        if (hook->log_on(4)) {
            hook->log_begin() << "Late case splits ..";
            hook->log_end();
        }
        scope.end();
        return CONTINUE;
    }
    scope.end();
    if (hook->log_on(4)) {
        hook->log_begin() << "OK ..";
        hook->log_end();
    }
    return OK;
}

int DpllCallbackEvents::model_found(std::vector<int>& out)
{
    if (hook->log_on(3)) {
        hook->log_begin() << "Worker finds model ..";
        hook->log_end();
    }
    CallbackScope scope(hook);
    hook->check_theory(false);
    if (hook->pending_backtrack_level() >= 0) {
        scope.end();
        return CONTINUE;
    }
    TheoryManager* tm = hook->theory_manager_;
    bool conflict = false;
    if (tm != nullptr) {
        conflict = tm->conflict();
        if (!conflict) {
            // As in the built-in search: the complete check's lemmas come
            // before the combination, which reads the solvers' models (a
            // solver with lemmas pending may have built none).
            lbool r = hook->add_theory_lemmas();
            if (r != l_Undef || hook->enqueue_theory_implications()) {
                scope.end();
                return CONTINUE;
            }
            if (tm->boolean_model_found() >= 0 || hook->new_var_in_callback_) {
                scope.end();
                return CONTINUE;
            }
            hook->check_theory(false);
            conflict = tm->conflict();
        }
    }
    if (!conflict) {
        lbool r = hook->add_theory_lemmas();
        if (r != l_Undef || hook->enqueue_theory_implications()) {
            scope.end();
            return CONTINUE;
        }
        // As in the built-in search: the models the last check left are compared too.
        if (tm != nullptr && (tm->recompare_models() >= 0 || hook->new_var_in_callback_)) {
            scope.end();
            return CONTINUE;
        }
        hook->dump_bool_model();
        // The theories' values belong to this model: the built-in search
        // records them at the same point, before anything is undone.
        Configuration const* parent = hook->config()->parent;
        if (tm != nullptr && parent != nullptr && parent->model_generation) {
            tm->build_model();
        }
        scope.end();
        return OK;
    }
    Clause* cl = hook->get_theory_conflict();
    write_clause(*cl, out);
    dpll::release(cl);
    scope.end();
    return CONFLICT;
}

void DpllCallbackEvents::inform_hook_of_assignment(int n)
{
    Lit l = hook->to_lit(n);
    if (hook->log_on(4)) {
        hook->log_begin() << "hook being told about assignment " << n << " ==> " << outlit{l};
        hook->log_end();
    }
    if (hook->pending_backtrack_level() >= 0) {
        hook->pending_assignments_.push_back(l);
        return;
    }
    if (!hook->is_unassigned(l)) {
        // A second assignment would put the variable on the trail twice.
        throw Exception("assignment of an assigned variable from the external SAT solver: ") << n;
    }
    hook->light_unchecked_enqueue(l);
}

void DpllCallbackEvents::inform_hook_of_new_level() { hook->new_decision_level(); }

void DpllCallbackEvents::inform_hook_of_backtrack(int level)
{
    if (level < 0) {
        throw Exception("invalid backtrack level from the external SAT solver: ") << level;
    }
    hook->call_back_safe_cancel_until(static_cast<std::size_t>(level));
}

bool DpllCallbackEvents::ask_hook_for_theory_reason(int n, std::vector<int>& out)
{
    Lit l = hook->to_lit(n);
    if (hook->log_on(3)) {
        hook->log_begin() << "Asking for the reaons for " << outlit{l} << " <== " << n << " ..";
        hook->log_end();
    }
    Clause* cl = hook->get_theory_reason(l, true);
    if (cl == nullptr) {
        // No explanation: the engine must not take an empty clause for one.
        return false;
    }
    write_clause(*cl, out);
    if (hook->log_on(3)) {
        hook->log_begin() << "hook explained " << n << " ==> " << outnumbers{out} << " ..";
        hook->log_end();
    }
    return true;
}

} // namespace dpll
} // namespace bron
