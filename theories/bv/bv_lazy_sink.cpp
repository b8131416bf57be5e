// Clauses of the bit-blasters into the lazy solver's inner engine.

#include "theories/bv/bv_lazy_sink.h"

namespace bron {
namespace bv {
namespace lazy {

void LazyClauseSink::add_clause()
{
    for (BvLit b : clause) {
        if (b == l_false) {
            continue;
        }
        if (b == l_true) {
            dpll_lits.clear();
            clause.clear();
            return;
        }
        dpll_lits.push_back(to_dpll_lit(b));
    }
    dpll->add_clause_inplace(dpll_lits, false, true);
    dpll_lits.clear();
    clause.clear();
    ++num_clauses;
}

} // namespace lazy
} // namespace bv
} // namespace bron
