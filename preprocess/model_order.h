#ifndef BRON_PREPROCESS_MODEL_ORDER_H
#define BRON_PREPROCESS_MODEL_ORDER_H

// Which term stands for a class of the model: values first, then terms that
// do not contain the others (so evaluation cannot loop), small ones without
// if-then-else preferred. The same preference orders the reconstruction.

#include <cstddef>
#include <vector>

#include "dpll/lit.h"
#include "foundation/hashtable.h"
#include "preprocess/model_egraph.h"

namespace bron {

class Term_;
class TermManager;

// The model E-graph's root policy and the term preference behind it.
class ModelRootSelector : public ModelRootPolicy {
public:
    // A selector ranking the classes of `graph` (neither owned).
    ModelRootSelector(TermManager* tm, ModelEGraph* graph);
    // Keeps in r1 the root of the merged class.
    void operator()(ModelEqNode*& r1, ModelEqNode*& r2) override;
    // Whether a is the better representative of the two.
    bool is_smaller(Term_ const* a, Term_ const* b);
    // Whether x occurs in y modulo the current classes; memoised in `memo`.
    bool occurs(Term_ const* x, Term_ const* y, lbool& memo);
    // Whether t's symbol is an equality symbol.
    bool is_equality(Term_ const* t) const;
    // Size of t as a tree, memoised for the selector's life.
    std::size_t weight(Term_ const* t);

private:
    // The representative of c when it has a node, else c.
    Term_ const* rep_or_self(Term_ const* c);

    TermManager* tm;
    ModelEGraph* graph;
    std::vector<Term_ const*> work;
    hsh::HashMap<Term_ const*, std::size_t> weights;
    hsh::HashSet<Term_ const*> visited;
};

// Processing order of the reconstruction: non-equalities before equalities,
// otherwise the selector's preference.
struct Model_lt {
    ModelRootSelector* selector;
    bool operator()(Term_ const* a, Term_ const* b) const;
};

// Order of the model iterator: by symbol id, then by term id.
struct ModelIter_lt {
    bool operator()(Term_ const* a, Term_ const* b) const;
};

} // namespace bron

#endif
