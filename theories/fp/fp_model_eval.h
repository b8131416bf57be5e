// The value of a floating-point term under IEEE values given to some of its
// subterms: the term rebuilt with those values, folded by the simplifiers.
#ifndef BRON_THEORIES_FP_FP_MODEL_EVAL_H
#define BRON_THEORIES_FP_FP_MODEL_EVAL_H

#include "foundation/hashtable.h"
#include "foundation/ieee_float.h"
#include "terms/term_manager.h"

#include <vector>

namespace bron {
namespace fp {

// The value of t (a numeral when every operator on the way folds), or null
// when t depends on a leaf that has no value in the model.
Term_ const* evaluate_with_model(TermManager* manager, hsh::HashMap<Term_ const*, IEEEFloat> const& model,
                                 Term_ const* t);

// The application of s to args made with simplification on, so operators on
// numerals fold to a numeral (not for every one: the minimum of two zeros of
// opposite signs stays as it is).
Term_ const* make_folded(TermManager* manager, Symbol const* s, std::vector<Term_ const*> const& args);

} // namespace fp
} // namespace bron

#endif
