// The SAT engine that hands the search to a caller-supplied engine: it keeps
// the variables, the term mapping and the theory interaction, and mirrors the
// external engine's trail from the events it reports.
#ifndef BRON_DPLL_EXTERNAL_DPLL_HOOK_H
#define BRON_DPLL_EXTERNAL_DPLL_HOOK_H

#include <cstddef>
#include <vector>

#include "dpll/dpll_solver.h"
#include "dpll/external_dpll_interface.h"

namespace bron {

// A DpllSolver whose clauses, variables and solving go to an external engine.
class ExternalDpllEngineHook : public DpllSolver {
    friend class dpll::DpllCallbackEvents;

public:
    // Orders a clause before it is handed over: unassigned literals first,
    // then false ones, then true ones, the most recent first within each.
    struct ClauseLitLess {
        DpllSolver const* s;
        bool operator()(Lit x, Lit y) const;
    };

    // Fails when proof generation is on: the engine's proofs are not ours.
    ExternalDpllEngineHook(Configuration::Dpll* config, TermManager* tm);
    ~ExternalDpllEngineHook() override;

    // Installs the engine (not owned) and hands it the callback sink.
    void set_dpll_engine_interface(dpll::ExternalDpllInterface* e);
    // The sink through which the engine reports back.
    dpll::DpllCallbackEvents* callback_sink() const { return events_; }

    // DIMACS number of a literal.
    static int to_number(Lit l) { return (dpll::var(l) + 1) * (dpll::sign(l) != 0 ? -1 : 1); }
    // The literal of a DIMACS number; fails unless it names a known variable.
    Lit to_lit(long n) const;

    int new_var() override;
    Clause* add_clause_inplace(std::vector<Lit>& lits, bool theory_flag, bool ghost_flag) override;
    // Hands the clause to the engine as it is, its guard included.
    void send_clause(std::vector<Lit>& lits, bool ghost_flag);
    void cancel_until(unsigned long level) override;
    bool enqueue_theory_implications() override;
    lbool add_theory_lemmas() override;
    bool solve() override;
    bool solve(std::vector<Lit> const& assumptions) override;
    int push_backtrack_point() override;
    int pop_backtrack_point() override;
    void remove_clauses_containing(int var) override;
    void build_model() override;
    void set_frozen(int var, bool frozen) override;

    // Marks the start of an engine callback.
    void set_incallback();
    // Releases the theory clauses no assignment of the mirrored trail rests on.
    void drop_theory_clauses();
    // Ends a callback: applies a deferred backtrack and the assignments
    // reported after it.
    void unset_incallback();
    // Ends a callback left by an exception: as unset_incallback, but never
    // throws and always leaves the callback state clear.
    void abandon_callback() noexcept;
    // A backtrack request of the engine, deferred while inside a callback.
    void call_back_safe_cancel_until(std::size_t level);
    // Assigns l at the current level with no reason; its trail position.
    int light_unchecked_enqueue(Lit l);
    // Whether a callback is being served.
    bool in_callback() const { return in_callback_; }
    // The deferred backtrack level, -1 for none.
    int pending_backtrack_level() const { return pending_level_; }
    // Assignments reported after the deferred backtrack.
    std::vector<Lit> const& pending_assignments() const { return pending_assignments_; }

private:
    // The engine's answer under the labels and the given assumptions.
    bool solve_with(std::vector<Lit> const& assumptions);
    dpll::ExternalDpllInterface& engine() const;

    std::vector<Lit> pending_assignments_;
    int pending_level_ = -1;
    dpll::ExternalDpllInterface* engine_ = nullptr;
    dpll::DpllCallbackEvents* events_ = nullptr;
    std::vector<int> failed_assumptions_;
    std::vector<bool> frozen_;
    bool in_callback_ = false;
    bool new_var_in_callback_ = false;
    // The mirrored trail's length at each open backtrack point: the theories
    // forget what they were told after it, so a pop offers the rest again.
    std::vector<std::size_t> btpoint_trail_sizes_;
    // Scratch lists of the hand-overs.
    std::vector<int> numbers_;
    std::vector<Lit> lemma_;
};

} // namespace bron

#endif
