/*
 * Hands tests the theory manager's internal state through static functions that take a const
 * manager. Containers come back as references, so a test that keeps one sees later changes and
 * must let go of it before the manager dies; numbers and pointers are copies of the moment.
 */
#ifndef BRON_TESTS_THEORY_THEORY_MANAGER_PROBE_H
#define BRON_TESTS_THEORY_THEORY_MANAGER_PROBE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "theory/theory_manager.h"

namespace bron {

// The one way tests read the theory manager's state past its interface:
// counters, the combination's bookkeeping and the objects it owns.
class TheoryManagerProbe {
public:
    using M = TheoryManager;
    static std::vector<M::TSBasicStats> const& solver_stats(M const& m) { return m.solver_stats_; }
    // One bit for each solver that wants the variable's assignments: 63 when all of six do.
    static std::uint64_t interested_solvers(M const& m, int var) { return m.interested_solvers(var); }
    // An index into the solver list, where 0 is a real solver, EUF, and does not mean none.
    static int conflicting_solver(M const& m) { return m.conflicting_solver_; }
    // Null when equality propagation is switched off.
    static TheoryEqPropagator* eq_propagator(M const& m) { return m.eq_propagator_; }
    // Null unless EUF is enabled and either model generation or array mode 1 asks for the check.
    static TheoryLemmaSource* cardinality_checker(M const& m) { return m.cardinality_checker_; }
    static TManagerModelComputer* model_computer(M const& m) { return m.model_computer_; }
    // Keyed by the id that get_lemma returned.
    static hsh::HashMap<std::size_t, M::TLemmaInfo> const& lemmas(M const& m) { return m.lemmas_; }
    static hsh::HashSet<int> const& interface_eq_vars(M const& m) { return m.interface_eq_vars_; }
    static std::vector<M::TCombUndoFrame> const& comb_undo_trail(M const& m) { return m.comb_undo_trail_; }
    static bool atoms_retracted(M const& m) { return m.atoms_retracted_; }
    static std::size_t interface_eq_batch_size(M const& m) { return m.interface_eq_batch_size_; }
    static Logger* logger(M const& m) { return m.logger_; }
    static hsh::HashSet<Term_ const*> const& interface_terms(M const& m) { return m.interface_terms_; }
    static hsh::HashSet<Term_ const*> const& interface_eq_terms(M const& m) { return m.interface_eq_terms_; }
    static hsh::HashMap<Term_ const*, M::TSolverIndexSet> const& term_solver_groups(M const& m)
    {
        return m.term_solver_groups_;
    }
    static hsh::HashMap<Term_ const*, M::ArgPosSet> const& arg_positions(M const& m) { return m.arg_positions_; }
    static hsh::HashSet<Term_ const*> const& const_eqs(M const& m) { return m.const_eqs_; }
    static std::uint64_t necessary_interface_eqs(M const& m) { return m.necessary_interface_eqs_; }
    static std::uint64_t extra_interface_eqs(M const& m) { return m.extra_interface_eqs_; }
};

} // namespace bron

#endif
