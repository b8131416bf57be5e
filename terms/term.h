#ifndef BRON_TERMS_TERM_H
#define BRON_TERMS_TERM_H

#include <cstdint>
#include <string>

#include "terms/symbol.h"

namespace bron {

class TermBank;

// One hash-consed node: a symbol applied to children stored inline right
// behind the two fields (16 + 8 * arity bytes). Made only by a TermBank.
class Term_ {
public:
    std::uint64_t get_id() const { return id; }
    const Symbol* get_symbol() const { return symbol; }
    std::uint64_t get_arity() const { return symbol->get_arity(); }
    const Term_* get_child(std::size_t i) const { return children()[i]; }
    const Term_* const* get_children() const { return children(); }

    std::string to_str() const;
    std::string to_shallow_str() const;

private:
    friend class TermBank;
    Term_(std::uint64_t i, const Symbol* s) : id(i), symbol(s) {}
    void set_child(std::size_t i, const Term_* c) { children()[i] = c; }
    const Term_** children() { return reinterpret_cast<const Term_**>(this + 1); }
    const Term_* const* children() const { return reinterpret_cast<const Term_* const*>(this + 1); }

    std::uint64_t id;
    const Symbol* symbol;
};

static_assert(sizeof(Term_) == 16, "children follow the two fields directly");

} // namespace bron

#endif
