#ifndef BRON_PREPROCESS_MODEL_EGRAPH_H
#define BRON_PREPROCESS_MODEL_EGRAPH_H

// What the model store needs of a congruence-closure E-graph and of the
// theories' values. The store evaluates its model in an E-graph of its own;
// these seams keep it independent of the EUF solver and the theory manager,
// which implement them.

#include <cstddef>
#include <vector>

namespace bron {

class Term_;

// A class root as the root policy sees it.
struct ModelEqNode {
    // Creation order of the node, fixed for its life.
    std::size_t index;
    // False for an internal node of the E-graph that stands for no term.
    bool is_term;
    // Size of the node's class (meaningful at a root).
    std::size_t class_size;
    // The term of a term node.
    Term_ const* term;
};

// Chooses the root of a merged class.
class ModelRootPolicy {
public:
    virtual ~ModelRootPolicy() = default;
    // Called with the roots of two merging classes; r1 leaves holding the new root.
    virtual void operator()(ModelEqNode*& r1, ModelEqNode*& r2) = 0;
};

// The congruence-closure E-graph the model store builds its model in.
class ModelEGraph {
public:
    virtual ~ModelEGraph() = default;
    // Installs the root policy (not owned) consulted at every merge.
    virtual void set_root_policy(ModelRootPolicy* policy) = 0;
    // 0: no Boolean deductions from merges; 1: with true only; 2: with both.
    virtual void set_deduction_level(int level) = 0;
    // Whether the term has a node.
    virtual bool has_node(Term_ const* t) const = 0;
    // Creates the nodes of the term and its subterms.
    virtual void tell_atom(Term_ const* t) = 0;
    // Asserts an atom: an equality merges or separates its sides, another
    // Boolean atom joins the true or false class.
    virtual void push_constraint(Term_ const* atom, bool polarity) = 0;
    // False once the E-graph is inconsistent.
    virtual bool check() = 0;
    // Opens a backtrack point.
    virtual void push_checkpoint() = 0;
    // Undoes the newest n backtrack points.
    virtual void backtrack(std::size_t n) = 0;
    // The representative term of t's class, null when t has no node.
    virtual Term_ const* get_representative(Term_ const* t) = 0;
    // Appends every class root's term once.
    virtual void get_all_representatives(std::vector<Term_ const*>* out) = 0;
};

// The theory solvers' values after a satisfiable check.
class ModelTheoryValues {
public:
    virtual ~ModelTheoryValues() = default;
    // The value the theories give t, else a representative, else t itself.
    virtual Term_ const* get_model_value(Term_ const* t) = 0;
};

} // namespace bron

#endif
