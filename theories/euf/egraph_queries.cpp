// Read-only views of the E-graph: classes, representatives, disequalities
// after a conflict, and the debug dump of the undo stack and all classes.
#include <iostream>

#include "foundation/sort.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"

namespace bron {
namespace euf {

namespace {

// Orders by term id, so the dump does not depend on pointer values.
bool term_lt(Term_ const* a, Term_ const* b) { return a->get_id() < b->get_id(); }

} // namespace

// The class is a ring through next. Coming back to the start sets both pointers to null, which is
// the end iterator's state; a class of one node gets there after a single step. The end iterator
// itself must not be advanced.
Solver::ClassIterator& Solver::ClassIterator::operator++()
{
    cur_ = cur_->next;
    if (cur_ == first_) {
        cur_ = first_ = nullptr;
    }
    return *this;
}

// Replaces the contents of out; a term without a node gives an empty list.
void Solver::get_congruence_class(Term_ const* t, std::vector<Term_ const*>& out) const
{
    out.clear();
    for (ClassIterator i = congruence_class_begin(t); i != congruence_class_end(t); ++i) {
        out.push_back(*i);
    }
}

Solver::ClassIterator Solver::congruence_class_begin(Term_ const* t) const
{
    EqNode* n = find_node(t);
    if (n == nullptr) {
        return ClassIterator(nullptr, nullptr);
    }
    // Starting at the root makes the order the same whichever member was asked for.
    return ClassIterator(n->root, n->root);
}

Solver::ClassIterator Solver::congruence_class_end(Term_ const* /*t*/) const { return ClassIterator(nullptr, nullptr); }

Term_ const* Solver::get_representative(Term_ const* t) const
{
    EqNode* n = find_node(t);
    return n == nullptr ? nullptr : n->root->term;
}

// Many nodes lead to one root, and the set keeps that root's term once: with a and b merged under
// a, and c alone, the result is a and c.
void Solver::get_all_representatives(std::vector<Term_ const*>& out) const
{
    TermSet roots;
    for (EqNode* n : term_nodes_) {
        if (n != nullptr && n->kind() == EqNode::TERM) {
            roots.insert(n->root->term);
        }
    }
    out.assign(roots.begin(), roots.end());
}

// A term the graph has no node for counts as mergeable, so the answer is false.
bool Solver::unmergeable_terms(Term_ const* a, Term_ const* b)
{
    EqNode* na = find_node(a);
    EqNode* nb = find_node(b);
    if (na == nullptr || nb == nullptr) {
        return false;
    }
    return unmergeable(na, nb);
}

// Answers only while a conflict is recorded; otherwise it returns false before looking up nodes,
// which would throw for an unknown term.
bool Solver::collect_disequalities(Term_ const* a, Term_ const* b, std::vector<Term_ const*>& out)
{
    if (conflict_a == nullptr || conflict_b == nullptr || conflict_atom == nullptr) {
        return false;
    }
    EqNode* na = must_node(a, "collect_disequalities");
    EqNode* nb = must_node(b, "collect_disequalities");
    // Matches are appended to what out already holds, so success is judged by growth: from 2
    // entries, one match gives 3 and true.
    std::size_t before = out.size();
    if (NeqEntry* h = na->neqs) {
        NeqEntry* e = h;
        // The list is circular, so the test comes after the step and the head is visited exactly
        // once.
        do {
            if (e->other->root == nb->root) {
                out.push_back(e->atom);
            }
            e = e->next_neq;
        } while (e != h);
    }
    return out.size() > before;
}

void Solver::debug_dump() { debug_dump(std::cout); }

// Lists the undo records oldest first, then the classes. Class ids are read from the nodes now, so
// an old record shows the present id and not the one at the time it was pushed.
void Solver::debug_dump(std::ostream& out)
{
    out << "BEGIN EUF DUMP\n"
        << "UNDO STACK\n";
    std::size_t checkpoints = 0;
    for (std::size_t i = 0; i < undo_stack_.size(); ++i) {
        UndoRecord const& r = undo_stack_.at(i);
        // Only cast here; the words are null for records such as SYMBOL and TELL, so each case
        // uses just those its kind fills.
        EqNode* n1 = static_cast<EqNode*>(r.w1);
        EqNode* n2 = static_cast<EqNode*>(r.w2);
        switch (r.kind) {
        case CHECKPOINT:
            out << "CHECKPOINT: --- " << checkpoints++ << " ---\n";
            break;
        case SYMBOL: {
            Term_ const* t = static_cast<Term_ const*>(r.w4);
            long key = 0;
            if (!get_node_symbol_id(t, key)) {
                key = 0;
            }
            out << "SYMBOL[" << key << "]: " << t->get_symbol()->get_name() << "\n";
            break;
        }
        case CONS:
            out << "CONS: " << n1->class_id << " " << n2->class_id;
            // A SYMB node keeps its key in term, so the pointer may be followed only for a TERM
            // node.
            if (n1->kind() == EqNode::TERM) {
                out << " [" << n1->term->get_id() << "]";
            }
            out << "\n";
            break;
        case TELL: {
            Term_ const* t = static_cast<Term_ const*>(r.w4);
            // Throws if the atom has no node, as would happen between the push in tell_atom and
            // the building of its cell.
            EqNode* n = must_node(t, "debug_dump");
            out << "TELL[" << t->get_id() << ":" << n->class_id << ":" << n->id << "]: " << t->to_str() << "\n";
            break;
        }
        case MERGE:
            out << "MERGE: " << n1->class_id << " " << n2->class_id << " " << static_cast<EqNode*>(r.w3)->class_id
                << "\n";
            break;
        case EQ:
        case NEQ:
            out << (r.kind == EQ ? "EQ: " : "NEQ: ") << n1->term->get_id() << "[" << n1->class_id << "] "
                << n2->term->get_id() << "[" << n2->class_id << "]\n";
            break;
        case PROOF:
            out << "PROOF: " << n1->class_id << " " << n2->class_id << "\n";
            break;
        case CONSTR: {
            // Bit 0 of the word is a flag packed into the term pointer and has to be masked off
            // before use: 0x1001 is the term at 0x1000 with flag 1.
            std::uintptr_t w = reinterpret_cast<std::uintptr_t>(r.w4);
            Term_ const* t = reinterpret_cast<Term_ const*>(w & ~std::uintptr_t(1));
            out << "CONSTR[" << t->get_id() << ":" << (w & 1u) << "]: " << t->to_str() << "\n";
            break;
        }
        default:
            break;
        }
    }
    out << "\nCONGRUENCE CLASSES:\n";
    std::vector<Term_ const*> reps;
    get_all_representatives(reps);
    sortimpl::sort(reps.begin(), reps.size(), term_lt);
    std::vector<Term_ const*> members;
    for (Term_ const* r : reps) {
        out << "--- " << r->get_id() << " ---\n";
        // The vector is reused for each class because get_congruence_class clears it first.
        get_congruence_class(r, members);
        sortimpl::sort(members.begin(), members.size(), term_lt);
        for (Term_ const* m : members) {
            out << m->get_id() << " ";
        }
        out << "\n------------\n";
    }
    out << "END EUF DUMP" << std::endl;
}

} // namespace euf
} // namespace bron
