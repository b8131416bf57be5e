#ifndef BRON_TERMS_SYMBOL_H
#define BRON_TERMS_SYMBOL_H

#include <cstdint>

#include "terms/data_type.h"

namespace bron {

// A function symbol: a constant (arity 0) or a function of fixed arity.
// Created and owned by a Signature; compared by pointer.
class Symbol {
public:
    Symbol(std::uint64_t i, const char* n, std::uint64_t a, const DataType* t)
        : id(i), name(n), arity(a), type(t)
    {
    }

    std::uint64_t get_id() const { return id; }
    const char* get_name() const { return name; }
    std::uint64_t get_arity() const { return arity; }
    const DataType* get_type() const { return type; }
    // The result type: the type itself for a constant, else the last
    // component of the function type.
    const DataType* get_output_type() const
    {
        return arity == 0 ? type : type->get_components().back();
    }

private:
    // The signature gives a symbol a new name when it moves one out of the way.
    friend class Signature;

    std::uint64_t id;
    const char* name;
    std::uint64_t arity;
    const DataType* type;
};

} // namespace bron

#endif
