#ifndef BRON_THEORIES_BV_BV_LAZY_SINK_H
#define BRON_THEORIES_BV_BV_LAZY_SINK_H

// The clause sink of the lazy bit-vector solver: bit-blasting writes into a
// private SAT engine that offers no literal of its own for a term, so every
// circuit is encoded in full. It counts the clauses it hands on, which the
// solver reports as a statistic.

#include <cstdint>
#include <vector>

#include "dpll/dpll_solver.h"
#include "theories/bv/clause_sink.h"

namespace bron {
namespace bv {
namespace lazy {

// Writes into the lazy solver's inner engine.
class LazyClauseSink : public ClauseSink {
public:
    explicit LazyClauseSink(DpllSolver* d) : dpll(d) { }
    ~LazyClauseSink() override = default;

    // A fresh inner variable plus 2.
    BvLit new_atom() override { return from_dpll_var(dpll->new_var()); }
    // False: the inner engine has no proxies.
    bool get_proxy(Term_ const*, BvLit*) override { return false; }
    // Hands the buffer to the inner engine (a clause with the true bit is dropped).
    void add_clause() override;

    // Clauses handed to the inner engine so far.
    std::uint64_t get_num_clauses() const { return num_clauses; }

private:
    DpllSolver* dpll; // not owned
    std::vector<dpll::Lit> dpll_lits;
    std::uint64_t num_clauses = 0;
};

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
