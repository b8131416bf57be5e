#ifndef BRON_SIMPLIFY_TERM_SHAPES_H
#define BRON_SIMPLIFY_TERM_SHAPES_H

#include "terms/data_type.h"

namespace bron {
namespace shapes {

// An array type: the standard Array type with an index and an element type.
inline bool is_array_type(const DataType* t)
{
    if (t->is_simple() || t->get_num_components() != 3) {
        return false;
    }
    const DataType* base = t->get_component(0);
    return base->is_simple() && base->get_name() == "Array";
}

} // namespace shapes
} // namespace bron

#endif
