#ifndef BRON_THEORIES_BV_WORD_WALK_H
#define BRON_THEORIES_BV_WORD_WALK_H

// The children-first walk that both clausifier drivers run over a term
// graph, written once. It is iterative, so deep terms do not exhaust the
// call stack.

#include <cstddef>
#include <vector>

#include "terms/symbol_tag.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace bv {

// Hands every uncached term below t (t included) to handle(u, tag) after its
// arguments, descending only into terms whose tag has a hook. cached(u)
// answers whether u has bits; consider(u) does the same for the term on top
// of the stack and may log it; has_hook(tag) whether a hook is registered.
template <typename Cached, typename Consider, typename HasHook, typename Handle>
void walk_children_first(TermManager* manager, std::vector<Term_ const*>& stack, Term_ const* t, Cached cached,
                         Consider consider, HasHook has_hook, Handle handle)
{
    stack.clear();
    stack.push_back(t);
    while (!stack.empty()) {
        Term_ const* u = stack.back();
        if (consider(u)) {
            stack.pop_back();
            continue;
        }
        SymbolTag::tag const tag = manager->get_tag(u->get_symbol());
        std::size_t const arity = u->get_arity();
        if (has_hook(tag) && arity > 0) {
            bool pushed = false;
            for (std::size_t i = 0; i < arity; ++i) {
                Term_ const* c = u->get_child(i);
                if (!cached(c)) {
                    stack.push_back(c);
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
        }
        stack.pop_back();
        handle(u, tag);
    }
}

// Whether t is a leaf for the theory combination: a constant, an
// if-then-else, an array read or write, or an uninterpreted application.
inline bool is_bit_blast_leaf(TermManager* manager, Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    if (s->get_arity() == 0) {
        return true;
    }
    SymbolTag::tag tag = manager->get_tag(s);
    if (tag != SymbolTag::UNKNOWN) {
        return tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE;
    }
    return manager->is_uninterpreted_function(s);
}

// The number of bits of a numeral of the given sort: its bit-vector width,
// 1 + e + m for a floating-point format, else 1.
inline std::size_t numeral_width(TermManager* manager, DataType const* type)
{
    std::size_t width = 1;
    IEEEFloat::format f;
    if (manager->is_bv_type(type, &width)) {
        return width;
    }
    if (manager->is_fp_type(type, &f)) {
        return 1 + f.exp_width + f.mant_width;
    }
    return 1;
}

// Whether t is one of the four rounding-mode constants, and which (their
// order is the numbering of IEEEFloat::rounding_mode).
inline bool rounding_constant(TermManager* manager, Term_ const* t, IEEEFloat::rounding_mode* mode)
{
    Symbol const* const constants[] = {manager->make_fprounding_even_symbol(), manager->make_fprounding_zero_symbol(),
                                       manager->make_fprounding_plus_inf_symbol(),
                                       manager->make_fprounding_minus_inf_symbol()};
    for (int i = 0; i < 4; ++i) {
        if (t->get_symbol() == constants[i]) {
            *mode = static_cast<IEEEFloat::rounding_mode>(i);
            return true;
        }
    }
    return false;
}

} // namespace bv
} // namespace bron

#endif
