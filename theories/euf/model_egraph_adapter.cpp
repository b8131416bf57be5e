// Lets the model store build its model in the EUF solver's congruence
// closure. Values of one class must agree: the graph checks numerals itself,
// the adapter checks the rest (bit-vectors, abstract values, arrays) when
// two classes whose roots are values merge; the store's policy keeps values
// at the roots.
#include "theories/euf/model_egraph_adapter.h"

#include <utility>

#include "simplify/termsimpl.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {

EufModelEGraph::EufModelEGraph(TermManager* tm)
    : tm(tm), graph(tm), selector(this), policy(nullptr), clash_at(0), clash(false)
{
    // The graph keeps a raw pointer to a member of this object, so the adapter must stay at one
    // address while the graph is in use.
    graph.root_selector_ = &selector;
}

// Members are destroyed in reverse order, the selector before the graph, so the pointer is cleared
// while its target still exists.
EufModelEGraph::~EufModelEGraph() { graph.root_selector_ = nullptr; }

void EufModelEGraph::set_root_policy(ModelRootPolicy* p) { policy = p; }

void EufModelEGraph::set_deduction_level(int level) { graph.deduction_level_ = level; }

bool EufModelEGraph::has_node(Term_ const* t) const { return graph.find_node(t) != nullptr; }

void EufModelEGraph::tell_atom(Term_ const* t)
{
    if (!has_node(t)) {
        graph.tell_atom(t);
    }
}

void EufModelEGraph::push_constraint(Term_ const* atom, bool polarity)
{
    tell_atom(atom);
    graph.push_constraint(atom, polarity);
}

// The graph must run first: merges made during its check can set the clash flag that is read
// afterwards.
bool EufModelEGraph::check() { return graph.check() && !clash; }

void EufModelEGraph::push_checkpoint() { graph.push_checkpoint(); }

void EufModelEGraph::backtrack(std::size_t n)
{
    graph.backtrack(n);
    // With clash_at 12, going back to 12 entries or fewer undoes the clashing merge, while 13 or
    // more keep it.
    if (clash && graph.undo_stack_size() <= clash_at) {
        clash = false;
    }
}

Term_ const* EufModelEGraph::get_representative(Term_ const* t) { return graph.get_representative(t); }

void EufModelEGraph::get_all_representatives(std::vector<Term_ const*>* out)
{
    std::vector<Term_ const*> reps;
    graph.get_all_representatives(reps);
    out->insert(out->end(), reps.begin(), reps.end());
}

bool EufModelEGraph::distinct_values(Term_ const* a, Term_ const* b) const
{
    if (a == b || !termsimpl::is_value(tm, a, true) || !termsimpl::is_value(tm, b, true)) {
        return false;
    }
    // Two distinct array terms may still denote the same array, so only a definite DIFFERENT
    // counts as a clash.
    if (tm->is_array_type(a->get_symbol()->get_output_type(), nullptr, nullptr)) {
        return termsimpl::compare_array_values(tm, a, b) == termsimpl::ValueCmp::DIFFERENT;
    }
    return true;
}

void EufModelEGraph::RootSelector::operator()(euf::EqNode*& a, euf::EqNode*& b)
{
    bool terms = a->kind() == euf::EqNode::TERM && b->kind() == euf::EqNode::TERM;
    // Only the first clash is recorded. Later ones sit higher on the undo stack, so undoing the
    // first undoes them as well.
    if (terms && !owner->clash && owner->distinct_values(a->term, b->term)) {
        owner->clash = true;
        owner->clash_at = owner->graph.undo_stack_size();
    }
    if (owner->policy == nullptr) {
        if (b->id < a->id) {
            std::swap(a, b);
        }
        return;
    }
    // The policy works on local copies and swaps only the pointers to them. The test on pa below
    // carries its choice over to the real nodes.
    ModelEqNode na{static_cast<std::size_t>(a->id), a->kind() == euf::EqNode::TERM, a->class_size(),
                   a->kind() == euf::EqNode::TERM ? a->term : nullptr};
    ModelEqNode nb{static_cast<std::size_t>(b->id), b->kind() == euf::EqNode::TERM, b->class_size(),
                   b->kind() == euf::EqNode::TERM ? b->term : nullptr};
    ModelEqNode* pa = &na;
    ModelEqNode* pb = &nb;
    (*owner->policy)(pa, pb);
    if (pa == &nb) {
        std::swap(a, b);
    }
}

} // namespace bron
