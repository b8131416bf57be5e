// The atoms and alien terms of the bit-vector back ends.

#include "theories/bv/bv_atoms.h"

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace bv {

bool is_bv_predicate(TermManager* tm, Term_ const* t)
{
    switch (tm->get_tag(t->get_symbol())) {
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE:
        return true;
    case SymbolTag::EQ:
        // Looking at the first child is enough, because both sides of an equality have the same
        // type.
        return tm->is_bv_type(t->get_child(0)->get_symbol()->get_output_type(), nullptr);
    default:
        return false;
    }
}

bool is_alien_bv_term(TermManager* tm, Term_ const* t)
{
    SymbolTag::tag const tag = tm->get_tag(t->get_symbol());
    // The range test relies on the declaration order of SymbolTag: an operator tag placed outside
    // BV_CONCAT to BV_SEXT has to be named separately, as the three conversions are.
    if ((tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) || tag == SymbolTag::FP_TO_BV ||
        tag == SymbolTag::FP_AS_IEEEBV || tag == SymbolTag::INT_TO_BV) {
        return false;
    }
    Symbol const* s = t->get_symbol();
    // Operators have already returned, so a term of another type cannot belong here.
    if (!tm->is_bv_type(s->get_output_type(), nullptr)) {
        return true;
    }
    return !(tm->is_constant(s) || tm->is_term_ite(s, nullptr) || tm->is_number(s, nullptr));
}

} // namespace bv
} // namespace bron
