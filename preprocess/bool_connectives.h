#ifndef BRON_PREPROCESS_BOOL_CONNECTIVES_H
#define BRON_PREPROCESS_BOOL_CONNECTIVES_H

#include "terms/term_manager.h"

namespace bron {

// The term manager's Boolean connectives and truth values, kept at hand
// because the formula walks compare every symbol they meet against them.
struct BoolConnectives {
    explicit BoolConnectives(TermManager const* m)
        : and_sym(m->get_and_symbol()), or_sym(m->get_or_symbol()), not_sym(m->get_not_symbol()),
          iff_sym(m->get_iff_symbol()), true_sym(m->get_true_symbol()), false_sym(m->get_false_symbol())
    {
    }

    // Whether s is `and`, `or`, `not` or `iff`.
    bool is_connective(Symbol const* s) const { return s == and_sym || s == or_sym || s == not_sym || s == iff_sym; }
    // Whether s is `true` or `false`.
    bool is_truth_value(Symbol const* s) const { return s == true_sym || s == false_sym; }

    Symbol const* and_sym;
    Symbol const* or_sym;
    Symbol const* not_sym;
    Symbol const* iff_sym;
    Symbol const* true_sym;
    Symbol const* false_sym;
};

} // namespace bron

#endif
