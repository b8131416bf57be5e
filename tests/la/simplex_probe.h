// The one way tests reach past the simplex's interface: its assignment, bound
// stacks and proofs, to set up states the public calls cannot make directly
// and to read them in place.
#ifndef BRON_TESTS_LA_SIMPLEX_PROBE_H
#define BRON_TESTS_LA_SIMPLEX_PROBE_H

#include <algorithm>
#include <utility>
#include <vector>

#include "theories/la/simplex.h"

namespace bron {
namespace la {

class SimplexProbe {
public:
    static Values& cur_beta(Solver& s) { return s.cur_beta_; }
    static Values& saved_beta(Solver& s) { return s.saved_beta_; }
    static VarMap<VariableBounds, true, false>& var_bounds(Solver& s) { return s.var_bounds_; }
    static std::vector<int>& changed_vars(Solver& s) { return s.changed_vars_; }
    static uint64_t& auto_greedy_threshold(Solver& s) { return s.auto_greedy_threshold_; }
    static std::vector<std::pair<int, int>>& constraint_stack(Solver& s) { return s.constraint_stack_; }
    static VarMap<std::vector<int>, true, true>& var_constraints(Solver& s) { return s.var_constraints_; }
    static VarSet& touched_rows(Solver& s) { return s.touched_rows_; }
    static hsh::HashMap<int, QNumber>& model_values(Solver& s) { return s.model_values_; }
    static VarSparseSet& to_check(Solver& s) { return s.to_check_; }
    static hsh::HashMap<int, LaHyp*>& hyp_proofs(Solver& s) { return s.hyp_proofs_; }
    static std::vector<std::pair<int, LaCombImp*>>& impl_proofs(Solver& s) { return s.impl_proofs_; }
    static LaProof*& conflict_proof(Solver& s) { return s.conflict_proof_; }
    static std::vector<int>& adjusted_vars(Solver& s) { return s.adjusted_vars_; }
    // The checked build's invariant checks over every variable and row.
    static void check_invariants(const Solver& s, bool within_bounds)
    {
        std::vector<int> all;
        for (size_t v = 1; v < std::max(s.cur_beta_.size(), s.var_bounds_.size()); ++v) {
            all.push_back(static_cast<int>(v));
        }
        for (const auto& r : s.tableau_.rows()) {
            all.push_back(r.first);
        }
        s.check_invariants(all, within_bounds);
    }
};

} // namespace la
} // namespace bron

#endif
