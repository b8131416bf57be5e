#ifndef BRON_THEORIES_BV_EAGER_CLAUSE_SINK_H
#define BRON_THEORIES_BV_EAGER_CLAUSE_SINK_H

// The clause sink into the main SAT engine: bit variables are engine
// variables, and a Boolean term the engine knows is handed out as a proxy so
// that an atom's circuit ends in the atom's own variable.

#include <vector>

#include "dpll/dpll_solver.h"
#include "theories/bv/clause_sink.h"

namespace bron {
namespace bv {
namespace eager {

// Writes into a DpllSolver.
class EagerClauseSink : public ClauseSink {
public:
    // Proxies start switched on.
    explicit EagerClauseSink(DpllSolver* d) : dpll(d) { }
    ~EagerClauseSink() override = default;

    // A fresh engine variable plus 2.
    BvLit new_atom() override { return from_dpll_var(dpll->new_var()); }
    // The engine's variable of t (made on demand) while proxies are on.
    bool get_proxy(Term_ const* t, BvLit* out) override;
    // Converts the buffer and adds it to the engine.
    void add_clause() override;

    // The value of engine variable v: from the model when asked or when the
    // engine has a SAT-level preprocessor, else from the current assignment.
    lbool value(int v, bool from_model) const;
    // Switches the proxies on or off.
    void enable_proxy(bool on) { use_proxy = on; }

private:
    DpllSolver* dpll; // not owned
    std::vector<dpll::Lit> lit_buffer;
    bool use_proxy = true;
};

} // namespace eager
} // namespace bv
} // namespace bron

#endif
