// Explanations over the proof forest: every edge is an asserted equality or
// a congruence, so the atoms on the forest path between two nodes imply
// their equality. Reading the forest changes no state, so explaining an
// older literal leaves later assertions in place.
#include <algorithm>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"

namespace bron {
namespace euf {

// With `rhs` set, the disequality is between the atom itself and a truth value. Without it, the
// two sides are the atom's own arguments, so the atom must then have two children, as an equality
// or a <= has.
Term_ const* EqNeq::get_left() const { return rhs != nullptr ? atom : atom->get_child(0); }

Term_ const* EqNeq::get_right() const { return rhs != nullptr ? rhs : atom->get_child(1); }

// Must run before each independent explanation: the cache below decides which pairs are skipped as
// already explained, so entries left from an earlier run would leave their atoms out of the new
// one. The cached proofs are dropped without a release, because the cache takes no reference when
// it stores them.
void Solver::start_explanation()
{
    explanation_.clear();
    negated_atoms_.clear();
    proof_cache_.clear();
    expanded_congruences_.clear();
    used_congruences_.clear();
    used_transitivity_.clear();
    congruence_at_top_ = false;
}

// Gives the asserting atom of a forest edge between two non-Boolean terms, and null for a
// congruence edge or an edge that ties an atom to its truth value. The ordered key makes the
// direction of the edge irrelevant.
Term_ const* Solver::asserted_term_edge(EqNode* n, EqNode* p) const
{
    auto it = asserted_eqs_.find(ordered(n->term, p->term));
    if (it == asserted_eqs_.end() || n->kind() != EqNode::TERM || p->kind() != EqNode::TERM) {
        return nullptr;
    }
    DataType const* bool_type = manager_->get_bool_type();
    if (n->term->get_symbol()->get_output_type() == bool_type || p->term->get_symbol()->get_output_type() == bool_type) {
        return nullptr;
    }
    return it->second;
}

// Lays out the whole path from a over the common ancestor c to b, then records a step for each two
// neighbouring asserted edges. A congruence edge yields a null atom, which breaks the chain, so no
// step spans it.
void Solver::record_transitivity(EqNode* a, EqNode* b, EqNode* c)
{
    std::vector<EqNode*>& path = trans_path_;
    path.clear();
    for (EqNode* n = a; n != c; n = n->proof_parent) {
        path.push_back(n);
    }
    path.push_back(c);
    std::size_t const middle = path.size();
    for (EqNode* n = b; n != c; n = n->proof_parent) {
        path.push_back(n);
    }
    // The second half was collected from b upwards and has to be turned round. With a=1, b=5, c=3
    // and the paths 1-2-3 and 5-4-3, the vector holds 1 2 3 5 4 with middle 3, and becomes 1 2 3 4
    // 5.
    std::reverse(path.begin() + static_cast<std::ptrdiff_t>(middle), path.end());
    Term_ const* previous = nullptr;
    for (std::size_t i = 1; i < path.size(); ++i) {
        Term_ const* atom = asserted_term_edge(path[i - 1], path[i]);
        if (atom != nullptr && previous != nullptr) {
            used_transitivity_.push_back(TransStep{path[i - 2]->term, path[i - 1]->term, path[i]->term, previous, atom});
        }
        previous = atom;
    }
}

// Two arguments that were asserted equal directly cost one atom and no walk of the forest; other
// pairs go through explain_by_trans. The returned proof carries a reference for the caller.
EqProof* Solver::explain_args(EqNode* x, EqNode* y, TermSet& out)
{
    auto it = asserted_eqs_.find(ordered(x->term, y->term));
    if (it == asserted_eqs_.end()) {
        return explain_by_trans(x, y, out);
    }
    Term_ const* atom = it->second;
    out.insert(atom);
    Term_ const* f = manager_->make_false();
    // An edge to the false node comes from asserting the atom with negative polarity, so the atom
    // enters the explanation as a negated literal. `out` holds bare atoms, hence the separate set.
    if (x->term == f || y->term == f) {
        negated_atoms_.insert(atom);
    }
    if (!proofs_enabled_) {
        return nullptr;
    }
    auto h = hyp_proofs_.find(ordered(x->term, y->term));
    if (h == hyp_proofs_.end() || h->second == nullptr) {
        throw error("internal error: no hypothesis proof for " + atom->to_shallow_str());
    }
    // The hypothesis stays owned by hyp_proofs_, which releases it on its own schedule, so the
    // caller needs a reference of its own.
    h->second->retain();
    return h->second;
}

// A pair with no entry among the asserted equalities can only have become a forest edge through
// congruence, so the lookup is enough to tell the two kinds apart.
EqProof* Solver::explain_edge(EqNode* n, EqNode* p, TermSet& out)
{
    if (asserted_eqs_.find(ordered(n->term, p->term)) != asserted_eqs_.end()) {
        return explain_args(n, p, out);
    }
    return explain_by_congr(n, p, out);
}

// Requires c to be a proper ancestor of n. With `from_ancestor` the result reads c = n instead of
// n = c; a path of one edge is returned bare, without an EqTrans around it.
EqProof* Solver::explain_to_ancestor(EqNode* n, EqNode* c, bool from_ancestor, TermSet& out)
{
    if (n->proof_parent == c) {
        // A lone congruence edge is built with its ends exchanged, so that the proof states c = n
        // as the caller asked.
        if (from_ancestor && asserted_eqs_.find(ordered(n->term, c->term)) == asserted_eqs_.end()) {
            return explain_by_congr(c, n, out);
        }
        return explain_edge(n, c, out);
    }
    EqTrans* t = nullptr;
    if (proofs_enabled_) {
        t = from_ancestor ? new EqTrans(c->term, n->term) : new EqTrans(n->term, c->term);
    }
    // Edges are met from n upwards. For n-p-c, the steps become (n,p), (p,c) in the plain
    // direction and (p,c), (n,p) from the ancestor. With proofs off the walk still has to be made,
    // for the atoms it adds to `out`.
    for (EqNode* m = n; m != c; m = m->proof_parent) {
        EqProof* e = explain_edge(m, m->proof_parent, out);
        if (t == nullptr) {
            continue;
        }
        if (from_ancestor) {
            t->steps.push_front(e);
        } else {
            t->steps.push_back(e);
        }
    }
    return t;
}

// Needs both nodes in one class. That also holds for a conflict found while merging, because
// assert_eq adds the edge and joins the classes even after it has seen the conflict.
EqProof* Solver::explain_by_trans(EqNode* a, EqNode* b, TermSet& out)
{
    if (a->root != b->root || a->kind() != EqNode::TERM || b->kind() != EqNode::TERM) {
        throw error("internal error: explaining an equality that does not hold");
    }
    NodePair key = ordered(a, b);
    auto cached = proof_cache_.find(key);
    // A null entry is a hit too: with proofs off it says that the atoms of this pair are already
    // in `out`, and skipping it keeps shared subproblems from being walked again.
    if (cached != proof_cache_.end()) {
        if (cached->second != nullptr) {
            cached->second->retain();
        }
        return cached->second;
    }
    EqNode* c = nearest_common_ancestor(a, b);
    EqProof* side_a = a != c ? explain_to_ancestor(a, c, false, out) : nullptr;
    EqProof* side_b = b != c ? explain_to_ancestor(b, c, true, out) : nullptr;
    if (track_transitivity_) {
        record_transitivity(a, b, c);
    }
    EqProof* result = nullptr;
    if (proofs_enabled_) {
        if (side_a != nullptr && side_b == nullptr) {
            result = side_a;
        } else if (side_b != nullptr && side_a == nullptr) {
            result = side_b;
        } else {
            // Reached when both sides have a proof, or neither has. For a == b neither has one,
            // and the result is an EqTrans without steps, that is, reflexivity.
            EqTrans* t = new EqTrans(a->term, b->term);
            if (side_a != nullptr) {
                t->steps.push_back(side_a);
            }
            if (side_b != nullptr) {
                t->steps.push_back(side_b);
            }
            result = t;
        }
    }
    // Stored without a retain: the reference goes to the caller, and later hits take their own. An
    // entry is therefore usable only while the proof built in this explanation is alive.
    proof_cache_[key] = result;
    return result;
}

// Walks the two argument lists in step, starting at the cdr so that the function symbol in the car
// is passed over, and explains the pairs of arguments that differ.
EqProof* Solver::explain_by_congr(EqNode* a, EqNode* b, TermSet& out)
{
    NodePair key = ordered(a, b);
    auto cached = proof_cache_.find(key);
    if (cached != proof_cache_.end()) {
        if (cached->second != nullptr) {
            cached->second->retain();
        }
        return cached->second;
    }
    expanded_congruences_[key] = nullptr;
    if (track_congruences_) {
        used_congruences_.push_back(ordered(a->term, b->term));
        // Overwritten at each congruence expanded, so it ends up true only if the last one was
        // reached before any atom had been collected.
        congruence_at_top_ = out.empty();
    }
    EqCongr* p = proofs_enabled_ ? new EqCongr(a->term, b->term) : nullptr;
    EqNode* la = a->cdr;
    EqNode* lb = b->cdr;
    while (la != &EqNode::nil_node && lb != &EqNode::nil_node) {
        EqNode* x = la->car;
        EqNode* y = lb->car;
        EqProof* arg = nullptr;
        if (x->term != y->term) {
            arg = explain_args(x, y, out);
        }
        if (p != nullptr) {
            // Identical arguments leave a null here, which keeps the index in `args` equal to the
            // argument's position.
            p->args.push_back(arg);
        }
        la = la->cdr;
        lb = lb->cdr;
    }
    proof_cache_[key] = p;
    return p;
}

// The conflict fields select one of four forms. Where an atom is at the centre of the conflict it
// goes first in `atoms`, with `first_negated` giving its polarity, and the atoms explaining the
// rest follow it.
EqProof* Solver::get_conflict(std::vector<Term_ const*>& atoms, bool& first_negated)
{
    start_explanation();
    EqProof* result = nullptr;
    if (conflict_numeric) {
        // A numeral here is the term of a class root, so each side is explained as equal to its
        // numeral. A side that is the numeral's own node needs no proof.
        EqNode* na = must_node(conflict_numeral_a, "get_conflict");
        EqNode* nb = must_node(conflict_numeral_b, "get_conflict");
        if (conflict_atom != nullptr) {
            EqProof* pa = conflict_a != na ? explain_by_trans(conflict_a, na, explanation_) : nullptr;
            EqProof* pb = conflict_b != nb ? explain_by_trans(conflict_b, nb, explanation_) : nullptr;
            atoms.push_back(conflict_atom);
            Symbol const* s = conflict_atom->get_symbol();
            first_negated = manager_->is_equality(s) || is_leq_symbol(s);
            if (proofs_enabled_) {
                result = new EqNumericRel(conflict_numeral_a, conflict_numeral_b, conflict_atom, pa, pb);
            }
        } else {
            // Two different numerals ended up in one class. No single atom is to blame, so `atoms`
            // holds just the explanation of their equality.
            EqProof* pm = explain_by_trans(na, nb, explanation_);
            first_negated = false;
            if (proofs_enabled_) {
                result = new EqNumericNeq(conflict_numeral_a, conflict_numeral_b, pm);
            }
        }
    } else if (conflict_atom != nullptr) {
        // If one side of the failed disequality is in true's class, the atom was denied as a
        // predicate, and what needs explaining is atom = true. Otherwise it is the equality of the
        // atom's two arguments.
        EqNode* rt = true_node()->root;
        bool predicate = rt == conflict_a->root || rt == conflict_b->root;
        EqNode* x;
        EqNode* y;
        if (predicate) {
            x = must_node(conflict_atom, "get_conflict");
            y = true_node();
        } else {
            x = must_node(conflict_atom->get_child(0), "get_conflict");
            y = must_node(conflict_atom->get_child(1), "get_conflict");
        }
        EqProof* p = explain_by_trans(x, y, explanation_);
        atoms.push_back(conflict_atom);
        Symbol const* s = conflict_atom->get_symbol();
        first_negated = predicate || manager_->is_equality(s) || is_leq_symbol(s);
        if (proofs_enabled_) {
            result = new EqNeq(conflict_atom, p, predicate ? manager_->make_true() : nullptr);
        }
    } else {
        // unmergeable() chose conflict_a as the neighbour of the false node on the path, so this
        // explanation is the single edge between them and yields the atom that was asserted false.
        EqProof* p1 = explain_by_trans(conflict_a, false_node(), explanation_);
        if (explanation_.empty()) {
            proof::Proof::release(p1);
            throw error("internal error: a conflict of true against false without its atom");
        }
        Term_ const* v = *explanation_.begin();
        // The first run served to find v. Its atoms and cache entries must go before v is
        // explained as true, or they would mix into the second result; p1 can then be released, as
        // nothing refers to it.
        start_explanation();
        atoms.push_back(v);
        first_negated = true;
        EqProof* p2 = explain_by_trans(conflict_a, true_node(), explanation_);
        proof::Proof::release(p1);
        if (proofs_enabled_) {
            result = new EqNeq(v, p2, nullptr);
        }
    }
    for (Term_ const* a : explanation_) {
        atoms.push_back(a);
    }
    return result;
}

// Appends to `atoms` and leaves what is there, unlike explain_implied, which clears it first.
EqProof* Solver::get_congruence_reason(Term_ const* a, Term_ const* b, std::vector<Term_ const*>& atoms)
{
    start_explanation();
    EqProof* p = explain_by_trans(must_node(a, "get_congruence_reason"), must_node(b, "get_congruence_reason"),
                                  explanation_);
    for (Term_ const* t : explanation_) {
        atoms.push_back(t);
    }
    return p;
}

EqProof* Solver::explain_implied(Term_ const* atom, bool negated, std::vector<Term_ const*>& atoms,
                                 bool& first_negated)
{
    atoms.clear();
    EqNode* u = must_node(atom, "get_implied_reason");
    EqNode* w = negated ? false_node() : true_node();
    if (u->root != w->root) {
        throw error("internal error: explaining a literal the E-graph does not imply: " + atom->to_shallow_str());
    }
    start_explanation();
    first_negated = false;
    EqProof* p = explain_by_trans(u, w, explanation_);
    for (Term_ const* t : explanation_) {
        // The atom can itself label an edge on the path once it has been asserted; a literal must
        // not be listed among its own reasons.
        if (t != atom) {
            atoms.push_back(t);
        }
    }
    if (!proofs_enabled_) {
        return nullptr;
    }
    return new EqNeq(atom, p, w->term);
}

EqProof* Solver::get_implied_reason(Term_ const* atom, bool negated, std::vector<Term_ const*>& atoms,
                                    bool& first_negated)
{
    return explain_implied(atom, negated, atoms, first_negated);
}

// `position` is the undo stack height handed out with the literal by get_next_implied. A stack now
// lower than that has lost records the implication may rest on, while a higher one only has later
// additions.
EqProof* Solver::get_implied_reason(Term_ const* atom, std::size_t position, bool negated,
                                    std::vector<Term_ const*>& atoms, bool& first_negated)
{
    // The forest edges below `position` are still in place, and the forest
    // path between two nodes is unique: the path found now uses only them.
    if (position > undo_stack_.size()) {
        throw error("internal error: explaining a literal whose implication was undone: " +
                    atom->to_shallow_str());
    }
    return explain_implied(atom, negated, atoms, first_negated);
}

} // namespace euf
} // namespace bron
