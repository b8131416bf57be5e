#ifndef BRON_PREPROCESS_MODEL_CHECK_H
#define BRON_PREPROCESS_MODEL_CHECK_H

// An evaluation of formulas in a model that takes from the model only the
// values of its leaves (uninterpreted constants and applications): the
// connectives, if-then-else and equality are evaluated here, the other
// interpreted operators by folding their values, and applications of one
// function to equal arguments must have equal values. It shares nothing of
// the model store's reasoning, so it can judge the store's answers.

#include <functional>
#include <string>
#include <vector>

#include "foundation/hashtable.h"

namespace bron {

class Term_;
class TermManager;

class ModelCheck {
public:
    // leaf_value gives a leaf's value (a literal, true or false, an abstract
    // value or an array value) and may throw.
    ModelCheck(TermManager* m, std::function<Term_ const*(Term_ const*)> leaf_value);

    // "" when no formula evaluates to false, else what went wrong. A
    // formula whose value this evaluation cannot fold is passed over.
    std::string falsified(std::vector<Term_ const*> const& formulas);

private:
    // The value of t; null when it does not fold to a value.
    Term_ const* value(Term_ const* t);
    Term_ const* compute(Term_ const* t, std::vector<Term_ const*> const& args);
    // Equal, different, or null when the two values cannot be compared here.
    Term_ const* equal_values(Term_ const* a, Term_ const* b);

    TermManager* manager;
    std::function<Term_ const*(Term_ const*)> leaf_value;
    hsh::HashMap<Term_ const*, Term_ const*> values;
    // Each application's symbol and argument values, as text, to its value.
    hsh::HashMap<std::string, Term_ const*> applications;
    std::string problem;
};

} // namespace bron

#endif
