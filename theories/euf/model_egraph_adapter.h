// The model store's E-graph seam implemented by the EUF solver's E-graph: a
// private graph per model, with the store's root policy and with values of
// different kinds kept apart (the graph itself only knows numerals).
#ifndef BRON_THEORIES_EUF_MODEL_EGRAPH_ADAPTER_H
#define BRON_THEORIES_EUF_MODEL_EGRAPH_ADAPTER_H

#include <cstddef>
#include <vector>

#include "preprocess/model_egraph.h"
#include "theories/euf/egraph.h"

namespace bron {

class TermManager;

// A ModelEGraph over an own euf::Solver.
class EufModelEGraph : public ModelEGraph {
public:
    // A graph over the manager's terms.
    explicit EufModelEGraph(TermManager* tm);
    ~EufModelEGraph() override;
    EufModelEGraph(EufModelEGraph const&) = delete;
    EufModelEGraph& operator=(EufModelEGraph const&) = delete;

    void set_root_policy(ModelRootPolicy* policy) override;
    void set_deduction_level(int level) override;
    bool has_node(Term_ const* t) const override;
    void tell_atom(Term_ const* t) override;
    void push_constraint(Term_ const* atom, bool polarity) override;
    // False once the graph is inconsistent or a class holds two different values.
    bool check() override;
    void push_checkpoint() override;
    void backtrack(std::size_t n) override;
    Term_ const* get_representative(Term_ const* t) override;
    void get_all_representatives(std::vector<Term_ const*>* out) override;

private:
    // Hands each merge to the store's policy and watches for value clashes.
    class RootSelector : public euf::EqRootSelector {
    public:
        explicit RootSelector(EufModelEGraph* owner) : owner(owner) {}
        void operator()(euf::EqNode*& a, euf::EqNode*& b) override;

    private:
        EufModelEGraph* owner;
    };

    // Whether two values can never be equal.
    bool distinct_values(Term_ const* a, Term_ const* b) const;

    TermManager* tm;
    euf::Solver graph;
    RootSelector selector;
    ModelRootPolicy* policy;
    // Undo-stack size when two different values met; none while consistent.
    std::size_t clash_at;
    bool clash;
};

} // namespace bron

#endif
