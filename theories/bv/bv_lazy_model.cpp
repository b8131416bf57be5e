// What the lazy bit-vector solver reports after a search: values read from
// the inner engine's last model, its counters, and its conflict proofs in the
// external format.

#include <string>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_lazy_conflict.h"
#include "theories/bv/bv_lazy_solver.h"
#include "theories/bv/eager_clause_sink.h"
#include "theories/bv/eager_model_evaluator.h"

namespace bron {
namespace bv {
namespace lazy {

Term_ const* LazyBVSolverInterface::do_get_model_value(Term_ const* t, bool evaluate)
{
    // The evaluator of the eager solver reads bits through a sink; one over
    // the inner engine, asked for model values, reads the inner model.
    eager::EagerClauseSink reader(sat_solver);
    reader.enable_proxy(false);
    eager::EagerBVModelEvaluator eval(term_manager, clausifier, &reader);
    return eval(t, evaluate, true, false);
}

Term_ const* LazyBVSolverInterface::get_model_value(Term_ const* t) { return do_get_model_value(t, true); }

int LazyBVSolverInterface::equal_in_model(Term_ const* a, Term_ const* b)
{
    Term_ const* x = do_get_model_value(a, true);
    Term_ const* y = do_get_model_value(b, true);
    if (x == nullptr || y == nullptr) {
        return 2;
    }
    return x == y ? 0 : 1;
}

TheorySolver::Stats LazyBVSolverInterface::get_stats() const
{
    DpllSolver::stats const s = sat_solver->get_stats();
    Stats out;
    out.emplace_back("num sat vars", std::to_string(sat_solver->next_var()));
    out.emplace_back("num sat clauses", std::to_string(sink->get_num_clauses()));
    out.emplace_back("dpll restarts", std::to_string(s.restarts));
    out.emplace_back("dpll decisions", std::to_string(s.decisions));
    out.emplace_back("dpll propagations", std::to_string(s.propagations));
    out.emplace_back("dpll conflicts", std::to_string(s.conflicts));
    return out;
}

ExternalProof* LazyBVSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p)
{
    BvProof* conflict_of = dynamic_cast<BvProof*>(p);
    if (conflict_of == nullptr) {
        throw error("bv: not a proof of the lazy bit-vector solver");
    }
    return export_conflict(pm, term_manager, p, conflict_of->lits, "bv-conflict");
}

} // namespace lazy
} // namespace bv
} // namespace bron
