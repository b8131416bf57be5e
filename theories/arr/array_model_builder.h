// Array values for models: the evaluator turns a term into a value term from
// the other theories' values, the builder makes each array class a chain of
// writes over a base array from the reads that reached it.
#ifndef BRON_THEORIES_ARR_ARRAY_MODEL_BUILDER_H
#define BRON_THEORIES_ARR_ARRAY_MODEL_BUILDER_H

#include <cstdint>
#include <vector>

#include "foundation/hashtable.h"

namespace bron {

class Term_;
class TermManager;

namespace euf {
class Solver;
}

namespace arr {

class ModelComputer;

// Bottom-up evaluation of a term: the callback of a term walk.
class ModelEvaluator {
public:
    // An evaluator filling the caller's cache from the computer's values.
    ModelEvaluator(TermManager* tm, hsh::HashMap<Term_ const*, Term_ const*>& cache, ModelComputer* computer);
    // The walk's callback: 1 skips the arguments, 2 goes on.
    int visit(Term_ const* t, bool preorder);

private:
    TermManager* tm;
    hsh::HashMap<Term_ const*, Term_ const*>& cache;
    ModelComputer* computer;
    std::vector<Term_ const*> args;
};

// The values of the arrays of one check.
class ModelBuilder {
public:
    // A builder over the manager, the value source and the E-graph of the classes (none owned).
    ModelBuilder(TermManager* tm, ModelComputer* computer, euf::Solver* egraph);
    // Frees the tables only.
    ~ModelBuilder() = default;
    ModelBuilder(ModelBuilder const&) = delete;
    ModelBuilder& operator=(ModelBuilder const&) = delete;

    // The read's value belongs to the array too.
    void add_read(Term_ const* read, Term_ const* array);
    // Builds the array classes and their base arrays.
    void build_model();
    // The model value of an array term, null when it has none.
    Term_ const* get_value(Term_ const* t);
    // The constant array under the first member that rests on one, or null.
    Term_ const* get_base_value(std::vector<Term_ const*> const& cls) const;

private:
    // Opens a class of the given members.
    void add_class(std::vector<Term_ const*> members);
    // Gives every class without a constant array under it the base of a
    // class it is linked to through writes.
    void share_bases();
    // The value of an index term, null when it has none.
    Term_ const* index_value(Term_ const* i);
    // Fills `cells`: each class's own reads and write cells, then every such
    // cell carried through the writes that link classes to the classes
    // that agree with it at that index.
    void collect_cells();
    // The root of c in the union-find forest `parent`.
    static std::uint64_t component_of(std::vector<std::uint64_t>& parent, std::uint64_t c);

    TermManager* tm;
    ModelComputer* computer;
    euf::Solver* egraph;
    hsh::HashMap<Term_ const*, std::uint64_t> class_of;
    std::vector<std::vector<Term_ const*>> classes;
    std::vector<Term_ const*> base_values;
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> reads_at;
    // Per class, the index value of each known cell and the term that gives
    // its element (a read or a written value), in the order found.
    std::vector<std::vector<std::pair<Term_ const*, Term_ const*>>> cells;
    bool cells_collected = false;
};

} // namespace arr
} // namespace bron

#endif
