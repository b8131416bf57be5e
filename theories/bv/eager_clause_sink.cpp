// Clauses of the bit-blasters into the main SAT engine.

#include "theories/bv/eager_clause_sink.h"

namespace bron {
namespace bv {
namespace eager {

// Hands the bit-blasters' clauses to the engine without their constant literals, and reads
// variable values back. Callers fill clause, and add_clause leaves it empty for the next one.
bool EagerClauseSink::get_proxy(Term_ const* t, BvLit* out)
{
    if (!use_proxy) {
        return false;
    }
    int v;
    dpll->make_proxy(t, &v);
    *out = from_dpll_var(v);
    return true;
}

void EagerClauseSink::add_clause()
{
    bool satisfied = false;
    for (BvLit b : clause) {
        if (b == l_false) {
            continue;
        }
        if (b == l_true) {
            satisfied = true;
            break;
        }
        lit_buffer.push_back(to_dpll_lit(b));
    }
    // If every literal was false, the engine gets an empty clause, so the contradiction is not
    // lost.
    if (!satisfied) {
        dpll->add_clause_inplace(lit_buffer, false, true);
    }
    // Emptied for a satisfied clause too, whose earlier literals would otherwise join the next
    // one.
    lit_buffer.clear();
    clause.clear();
}

lbool EagerClauseSink::value(int v, bool from_model) const
{
    if (from_model || dpll->preprocessor() != nullptr) {
        return dpll->get_model_value(v);
    }
    return dpll->value(v);
}

} // namespace eager
} // namespace bv
} // namespace bron
