#ifndef BRON_THEORIES_BV_EAGER_MODEL_EVALUATOR_H
#define BRON_THEORIES_BV_EAGER_MODEL_EVALUATOR_H

// Model values of the solvers that bit-blast into the main SAT engine: a term
// with bits reads them from the assignment; a compound term without bits is
// rebuilt from its children's values with simplification on, which folds it
// to a value, and one that does not fold (a division by zero whose result is
// left unspecified) reads its circuit. A light object, made anew for each query.

#include <vector>

#include "foundation/hashtable.h"
#include "terms/term_manager.h"
#include "theories/bv/eager_clause_sink.h"
#include "theories/bv/word_clausifier_interface.h"

namespace bron {
namespace bv {
namespace eager {

// Evaluates terms over one clausifier and its sink.
class EagerBVModelEvaluator {
public:
    // The callback of the bottom-up walk.
    class EvaluatorVisitor {
    public:
        EvaluatorVisitor(EagerBVModelEvaluator* e, hsh::HashMap<Term_ const*, Term_ const*>* cache, bool from_model,
                         Term_ const* root)
            : evaluator(e), values(cache), from_model(from_model), root(root)
        {
        }
        // 1 skips the children of u, 2 goes on.
        int visit(Term_ const* u, bool before_children);

    private:
        EagerBVModelEvaluator* evaluator;
        hsh::HashMap<Term_ const*, Term_ const*>* values;
        std::vector<Term_ const*> args;
        bool from_model;
        Term_ const* root;
    };

    EagerBVModelEvaluator(TermManager* tm, WordClausifierInterface* c, EagerClauseSink* s)
        : tm(tm), clausifier(c), sink(s)
    {
    }

    // The value of t, or null: from its bits, else (when compound) from its children.
    Term_ const* operator()(Term_ const* t, bool compound, bool from_model, bool allow_fp);
    // Bottom-up evaluation of t; null when some part of it has no value.
    Term_ const* evaluate_with_current_model(Term_ const* t, bool from_model);

private:
    // Whether the bit literal is true in the assignment (or model).
    bool holds(BvLit b, bool from_model) const;
    // The bit-vector value t's bits hold, read through its circuit; null without bits.
    Term_ const* circuit_value(Term_ const* t, bool from_model);
    // A value of t's sort for a leaf that nothing constrains; null for sorts without one.
    Term_ const* default_value(Term_ const* t);

    TermManager* tm;
    WordClausifierInterface* clausifier;
    EagerClauseSink* sink;
};

} // namespace eager
} // namespace bv
} // namespace bron

#endif
