#ifndef BRON_TESTS_EUF_EGRAPH_PROBE_H
#define BRON_TESTS_EUF_EGRAPH_PROBE_H

#include <vector>

#include "theories/euf/egraph.h"

namespace bron {
namespace euf {

// The one way tests reach past the E-graph's interface: break its state on
// purpose and write the explanation records the EUF solver reads.
class EgraphProbe {
public:
    // Drops a cell's entry from the signature table.
    static void forget_signature(Solver& g, EqNode* cell) { g.signature_table_.erase(g.signature(cell)); }
    // The congruences of the last explanation, as the explanation writes them.
    static std::vector<Solver::TermPair>& used_congruences(Solver& g) { return g.used_congruences_; }
    // Whether the last explanation's first congruence came before any atom.
    static bool& congruence_at_top(Solver& g) { return g.congruence_at_top_; }
};

} // namespace euf
} // namespace bron

#endif
