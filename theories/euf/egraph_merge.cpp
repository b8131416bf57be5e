// Congruence closure proper: asserting atoms, merging classes through the
// signature table, disequalities, conflicts, implied literals, and undoing
// all of it on backtracking (re-telling kept atoms).
#include <utility>

#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace euf {

namespace {

// Bit 63 of Impl::info carries the polarity, and the 63 bits below it the undo stack height at
// which the literal was implied.
constexpr std::uint64_t IMPL_NEGATED = std::uint64_t(1) << 63;

} // namespace

// Gives a pair the same key whichever way round it comes, so lookups in the tables of asserted
// equalities and hypotheses need not try both orders.
Solver::TermPair Solver::ordered(Term_ const* a, Term_ const* b)
{
    return b->get_id() < a->get_id() ? TermPair(b, a) : TermPair(a, b);
}

Solver::NodePair Solver::ordered(EqNode* a, EqNode* b)
{
    return b->id <= a->id ? NodePair(b, a) : NodePair(a, b);
}

// Accepts a null term, which is no numeral, and a null `value` when the caller wants just the yes
// or no.
bool Solver::is_numeral(Term_ const* t, QNumber* value) const
{
    return t != nullptr && manager_->is_number(t->get_symbol(), value);
}

bool Solver::is_leq_symbol(Symbol const* s) const
{
    return s == manager_->get_rat_leq_symbol() || s == manager_->get_int_leq_symbol();
}

// Besides relating the two sides of an equality, ties the atom's own node to true or false, so
// that congruences over the atom and conflicts with its truth value are found as well.
void Solver::push_constraint(Term_ const* atom, bool polarity)
{
    if (checkpoint_depth_ == 0 && keep_told_ && proofs_enabled_) {
        // The polarity travels in bit 0 of the atom's address, which relies on terms being aligned
        // to at least two bytes. backtrack_one hands the tagged word on unchanged.
        undo_stack_.push(CONSTR, nullptr, nullptr, nullptr,
                         reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(atom) | (polarity ? 1u : 0u)));
    }
    std::size_t n = implied_.size();
    Symbol const* s = atom->get_symbol();
    if (!manager_->is_equality(s)) {
        if (!polarity && is_leq_symbol(s)) {
            // Denying a <= b also means a and b differ. assert_neq sees from the atom's symbol
            // that a <= is behind it and compares the values when both classes have a numeral as
            // root.
            assert_neq(must_node(atom->get_child(0), "push_constraint"),
                       must_node(atom->get_child(1), "push_constraint"), atom);
        }
        EqNode* p = must_node(atom, "push_constraint");
        if (polarity) {
            assert_eq(p, true_node(), atom);
        } else {
            // The disequality goes first: if p is already in true's class, it records a conflict
            // that names this atom, and the assert_eq after it then returns without touching the
            // graph.
            assert_neq(p, true_node(), atom);
            assert_eq(p, false_node(), atom);
        }
    } else {
        EqNode* x = must_node(atom->get_child(0), "push_constraint");
        EqNode* y = must_node(atom->get_child(1), "push_constraint");
        EqNode* p = must_node(atom, "push_constraint");
        if (polarity) {
            assert_eq(x, y, atom);
            assert_eq(p, true_node(), atom);
        } else {
            assert_neq(x, y, atom);
            assert_eq(p, false_node(), atom);
        }
    }
    // The literals queued by this call get the height after all its merges, so that their reasons
    // lie wholly below it. At height 40 a positive literal holds 40 and a negated one 2^63 + 40;
    // entries before n keep their own stamps.
    std::uint64_t stamp = undo_stack_.size() & ~IMPL_NEGATED;
    for (std::size_t i = n; i < implied_.size(); ++i) {
        implied_[i].info = (implied_[i].info & IMPL_NEGATED) | stamp;
    }
}

// The result of the first assertion can be ignored: if it makes the graph inconsistent, the second
// one sees that and returns false.
bool Solver::push_constraint(Term_ const* a, Term_ const* b, bool polarity)
{
    EqNode* na = must_node(a, "push_constraint");
    EqNode* nb = must_node(b, "push_constraint");
    Term_ const* eq = make_interface_equality(manager_, a, b);
    EqNode* ne = node_of_term(eq, true);
    if (polarity) {
        assert_eq(na, nb, eq);
        return assert_eq(ne, true_node(), eq);
    }
    assert_neq(na, nb, eq);
    return assert_eq(ne, false_node(), eq);
}

// Turns the path from n to the root of its tree round, making n the root: n-p-q with root q
// becomes the same path with root n. The edges stay the same, only their direction changes.
void Solver::reverse_proof_path(EqNode* n)
{
    EqNode* prev = nullptr;
    while (n != nullptr) {
        EqNode* up = n->proof_parent;
        n->proof_parent = prev;
        prev = n;
        n = up;
    }
}

// A node can take a new parent only if it is the root of its tree. If neither end is, the path in
// the smaller class is reversed first. This has to run before merge, while x and y still have
// separate roots and class sizes.
void Solver::add_proof_edge(EqNode* x, EqNode* y)
{
    if (x->proof_parent == nullptr) {
        x->proof_parent = y;
    } else if (y->proof_parent == nullptr) {
        y->proof_parent = x;
    } else if (x->root->class_size() < y->root->class_size()) {
        reverse_proof_path(x);
        x->proof_parent = y;
    } else {
        reverse_proof_path(y);
        y->proof_parent = x;
    }
    undo_stack_.push(PROOF, x, y);
}

// Adds one equality and then works off the congruences that follow from it, using a list instead
// of recursion. `reason` is null for an equality that no atom asserts; such a call leaves no EQ
// record and queues no implied literals.
bool Solver::assert_eq(EqNode* a, EqNode* b, Term_ const* reason)
{
    ++stats.asserted_eqs;
    if (!consistent_) {
        return false;
    }
    if (reason != nullptr) {
        // An equality that already holds adds no edge and no entry, so explanations keep using the
        // path that was there before it.
        if (a->root == b->root) {
            return true;
        }
        TermPair key = ordered(a->term, b->term);
        if (asserted_eqs_.find(key) != asserted_eqs_.end()) {
            return true;
        }
        // Pushed ahead of the PROOF and MERGE records of the same pair, so on backtracking the
        // reason goes after the edge and the merge that it justifies.
        undo_stack_.push(EQ, a, b);
        asserted_eqs_[key] = reason;
        if (proofs_enabled_) {
            EqHyp*& h = hyp_proofs_[key];
            // Hypotheses survive ordinary backtracking, so one for this pair may be left over from
            // another atom and must then be replaced. The slot is nulled before the allocation, so
            // a throwing `new` leaves no released pointer in the map.
            if (h == nullptr || h->atom != reason) {
                proof::Proof::release(h);
                h = nullptr;
                // The edge this hypothesis justifies: an equality's sides, or
                // an atom and its truth value (an equality atom has both).
                h = new EqHyp(a->term, b->term, reason);
            }
        }
    }
    pending_merges_.push_back(pending_eq{a, b});
    bool first = true;
    while (!pending_merges_.empty()) {
        pending_eq pe = pending_merges_.back();
        pending_merges_.pop_back();
        EqNode* x = pe.a;
        EqNode* y = pe.b;
        // Only the first pair taken from the list is the asserted one. Later pairs were queued by
        // merge as congruences, and those are the ones the propagator is told about.
        bool asserted_pair = first && reason != nullptr;
        first = false;
        if (x->root == y->root) {
            continue;
        }
        // The conflict is noted, but the edge and the merge below still go ahead: get_conflict
        // needs both sides in one class, joined by a forest path.
        if (unmergeable(x, y)) {
            consistent_ = false;
        }
        // Cells of argument lists are merged too, but the forest links term nodes alone;
        // explain_by_congr opens the lists itself.
        if (x->kind() == EqNode::TERM && y->kind() == EqNode::TERM) {
            add_proof_edge(x, y);
            if (consistent_) {
                if (!asserted_pair && eq_propagator_ != nullptr) {
                    EqNode* rf = false_node()->root;
                    if (x != rf && y != rf) {
                        // The added 1 counts the MERGE record that merge() is about to push: with
                        // 41 records after the proof edge, the position given is 42.
                        eq_propagator_->propagate(x->term, y->term, undo_stack_.size() + 1);
                    }
                }
                if (reason != nullptr) {
                    // Must come before the merge: it queues the members of the class that joins
                    // true or false, and afterwards the two rings are one.
                    try_deductions(x, y);
                }
            }
        }
        merge(x->root, y->root);
        if (!consistent_) {
            pending_merges_.clear();
            break;
        }
    }
    return consistent_;
}

// Leaves the surviving root in `a`. The larger class wins, and the smaller id on a tie. A numeral
// beats both rules, because the conflict tests read a class's value from its root alone. A custom
// selector replaces all of this.
void Solver::select_new_root(EqNode*& a, EqNode*& b)
{
    if (root_selector_ != nullptr) {
        (*root_selector_)(a, b);
        return;
    }
    if (b->id < a->id) {
        std::swap(a, b);
    }
    if (a->class_size() < b->class_size()) {
        std::swap(a, b);
    }
    if (b->kind() == EqNode::TERM && is_numeral(b->term, nullptr) &&
        !(a->kind() == EqNode::TERM && is_numeral(a->term, nullptr))) {
        std::swap(a, b);
    }
}

// Exchanging the successors of one entry in each ring joins two rings into one, and the same
// exchange on the same two entries splits them again. Merging and undoing can therefore share this
// function.
void Solver::relink_neqs_swap(EqNode* r, EqNode* s)
{
    std::swap(r->neqs->next_neq, s->neqs->next_neq);
}

// Joins the class of s into that of r, or the reverse if the selector says so. The order matters:
// stale signatures go first, then roots and ids change, then signatures are entered anew, and last
// the use lists are joined. undo_merge mirrors this and must be changed along with it.
void Solver::merge(EqNode* r, EqNode* s)
{
    ++stats.merges;
    select_new_root(r, s);
    if (s->neqs != nullptr) {
        if (r->neqs != nullptr) {
            relink_neqs_swap(r, s);
        } else {
            // Now both share one ring. undo_merge recognises this case by the two equal pointers.
            r->neqs = s->neqs;
        }
    }
    // Only the cells using k, the class with fewer uses, are hashed anew. For that to be enough,
    // the merged class has to carry the class_id of the other one, which the swap further down
    // arranges.
    EqNode* k = r->uses_count() < s->uses_count() ? r : s;
    bool k_cdr = k->kind() == EqNode::CONS;
    EqNode* EqNode::*link = k_cdr ? &EqNode::next_cdr_use : &EqNode::next_car_use;
    if (EqNode* h = k->uses) {
        EqNode* u = h;
        do {
            if (u->congruent_to == u) {
                // Has to happen while roots and ids are unchanged, as the old key cannot be
                // computed later. A cell congruent to another one owns no table entry, so it is
                // skipped.
                signature_table_.erase(signature(u));
            }
            u = u->*link;
        } while (u != h);
    }
    EqNode* n = s;
    do {
        n->root = r;
        n = n->next;
    } while (n != s);
    // Swapping one link of each ring splices the two rings into one. The relabelling above relies
    // on s's ring still being separate.
    std::swap(r->next, s->next);
    r->set_class_size(r->class_size() + s->class_size());
    // With 2 uses under id 4 in r and 9 uses under id 7 in s, r takes over id 7: the 9 signatures
    // stay valid and just the 2 of k have to be redone.
    if (r->uses_count() < s->uses_count()) {
        std::swap(r->class_id, s->class_id);
    }
    if (EqNode* h = k->uses) {
        EqNode* u = h;
        do {
            if (u->congruent_to == u) {
                IntPair sig = signature(u);
                auto it = signature_table_.find(sig);
                if (it == signature_table_.end()) {
                    signature_table_[sig] = u;
                } else if (it->second == nullptr) {
                    it->second = u;
                } else {
                    // The signature is taken, so u has become congruent to its holder. It leaves
                    // the table, and the equality of the two waits in the list for assert_eq to
                    // merge them.
                    u->congruent_to = it->second;
                    pending_merges_.push_back(pending_eq{u, it->second});
                }
            }
            u = u->*link;
        } while (u != h);
    }
    // The use lists are joined only now: had they been joined earlier, the loops over k's uses
    // would have run through the other class's cells as well.
    if (s->uses != nullptr) {
        if (r->uses != nullptr) {
            EqNode* EqNode::*l = (r->kind() != EqNode::TERM || s->kind() != EqNode::TERM) ? &EqNode::next_cdr_use
                                                                                          : &EqNode::next_car_use;
            std::swap(r->uses->*l, s->uses->*l);
        } else {
            r->uses = s->uses;
        }
    }
    // Bit 0 is the mark of nearest_common_ancestor and is not part of the count, so it is masked
    // out of the sum.
    r->use_count += s->use_count & ~1u;
    // k is stored because undoing must rehash the same cells.
    undo_stack_.push(MERGE, r, s, k);
}

// Marks the nodes from a upwards in bit 0 of use_count, climbs from b to the first marked node,
// then clears the marks. `last`, where the first walk ended, stays unmarked and is compared
// directly. For nodes in different trees the result is the root of b's tree.
EqNode* Solver::nearest_common_ancestor(EqNode* a, EqNode* b)
{
    EqNode* last = a;
    for (EqNode* n = a; n != b && n->proof_parent != nullptr; n = n->proof_parent) {
        n->use_count |= 1u;
        last = n->proof_parent;
    }
    EqNode* c = b;
    while (c != last && (c->use_count & 1u) == 0) {
        if (c->proof_parent == nullptr) {
            break;
        }
        c = c->proof_parent;
    }
    for (EqNode* n = a; n != last; n = n->proof_parent) {
        n->use_count &= ~1u;
    }
    return c;
}

// Tests whether joining the two classes contradicts something known, and if so fills in the
// conflict fields for get_conflict. It must see the classes before they are merged.
bool Solver::unmergeable(EqNode* a, EqNode* b)
{
    EqNode* ra = a->root;
    EqNode* rb = b->root;
    if (ra == rb) {
        return false;
    }
    if (ra->kind() == EqNode::TERM) {
        QNumber va, vb;
        // Looking at the roots is enough, since select_new_root puts a numeral at the root of its
        // class.
        if (rb->kind() == EqNode::TERM && is_numeral(ra->term, &va) && is_numeral(rb->term, &vb) && !(va == vb)) {
            conflict_a = a;
            conflict_b = b;
            conflict_atom = nullptr;
            conflict_numeric = true;
            conflict_numeral_a = ra->term;
            conflict_numeral_b = rb->term;
            return true;
        }
        EqNode* rt = true_node()->root;
        EqNode* rf = false_node()->root;
        EqNode* n = nullptr;
        EqNode* m = nullptr;
        if (ra == rf && rb == rt) {
            n = a;
            m = b;
        } else if (ra == rt && rb == rf) {
            n = b;
            m = a;
        }
        if (n != nullptr) {
            EqNode* f = false_node();
            // Finds g, the neighbour of the false node on the path to n, since the edge between
            // them names an atom asserted false. If false lies above n, g is the last node before
            // it; if not, the path leaves through false's parent. If n is false itself, the
            // neighbour is m, across the edge about to be added.
            EqNode* c = nearest_common_ancestor(n, f);
            EqNode* g;
            if (c == f) {
                g = m;
                for (EqNode* x = n; x != f; x = x->proof_parent) {
                    g = x;
                }
            } else {
                g = f->proof_parent;
            }
            conflict_a = g;
            conflict_b = m;
            conflict_atom = nullptr;
            conflict_numeric = false;
            conflict_numeral_a = conflict_numeral_b = nullptr;
            return true;
        }
    }
    if (ra->neqs != nullptr && rb->neqs != nullptr) {
        NeqEntry* e1 = ra->neqs;
        NeqEntry* e2 = rb->neqs;
        // A disequality has an entry on the rings of both its classes, so the scan may stop once
        // the shorter ring is done: rings of 2 and 50 entries take at most 2 rounds. `other` may
        // have been merged since, hence the look at its root.
        do {
            Term_ const* atom = nullptr;
            if (e1->other->root == rb) {
                atom = e1->atom;
            } else if (e2->other->root == ra) {
                atom = e2->atom;
            }
            if (atom != nullptr) {
                conflict_a = a;
                conflict_b = b;
                conflict_atom = atom;
                conflict_numeric = false;
                conflict_numeral_a = conflict_numeral_b = nullptr;
                return true;
            }
            e1 = e1->next_neq;
            e2 = e2->next_neq;
        } while (e1 != ra->neqs && e2 != rb->neqs);
    }
    return false;
}

// Fails at once if the sides are already equal or if their numerals contradict the atom; otherwise
// it leaves an entry on both classes for unmergeable to find at a later merge.
bool Solver::assert_neq(EqNode* a, EqNode* b, Term_ const* atom)
{
    ++stats.asserted_neqs;
    if (!consistent_) {
        return false;
    }
    EqNode* ra = a->root;
    EqNode* rb = b->root;
    auto record = [&](bool numeric) {
        consistent_ = false;
        conflict_a = a;
        conflict_b = b;
        conflict_atom = atom;
        conflict_numeric = numeric;
        conflict_numeral_a = numeric ? ra->term : nullptr;
        conflict_numeral_b = numeric ? rb->term : nullptr;
        return false;
    };
    if (ra == rb) {
        return record(false);
    }
    QNumber va, vb;
    // This case is a denied a <= b with both values known. With a = 3 and b = 5, 5 < 3 is false,
    // so a <= b does hold and denying it is a conflict. With a = 5 and b = 3 the denial agrees
    // with the values.
    if (ra->kind() == EqNode::TERM && rb->kind() == EqNode::TERM && is_numeral(ra->term, &va) &&
        is_numeral(rb->term, &vb) && !manager_->is_equality(atom->get_symbol()) && is_leq_symbol(atom->get_symbol()) &&
        !(vb < va)) {
        return record(true);
    }
    NeqEntry* e1 = static_cast<NeqEntry*>(neq_pool_.allocate());
    NeqEntry* e2 = static_cast<NeqEntry*>(neq_pool_.allocate());
    *e1 = NeqEntry{ra, atom, nullptr};
    *e2 = NeqEntry{rb, atom, nullptr};
    // A new entry goes in behind the ring's head, which stays put. undo_merge depends on that, as
    // it splits the rings at the same two heads that merge joined them at.
    auto join = [](EqNode* r, NeqEntry* e) {
        if (r->neqs != nullptr) {
            e->next_neq = r->neqs->next_neq;
            r->neqs->next_neq = e;
        } else {
            r->neqs = e;
            e->next_neq = e;
        }
    };
    // The entries are placed crosswise: e1 names ra and sits on rb's ring, e2 names rb and sits on
    // ra's.
    join(rb, e1);
    join(ra, e2);
    undo_stack_.push(NEQ, ra, rb, e1, e2);
    return true;
}

// When a class joins true, its members become implied literals, the asserted atom's own node among
// them. From level 2 on the same is done, negated, for a class joining false. The height is left
// at 0 here and filled in by push_constraint.
void Solver::try_deductions(EqNode* x, EqNode* y)
{
    if (deduction_level_ <= 0) {
        return;
    }
    EqNode* rx = x->root;
    EqNode* ry = y->root;
    auto queue_class = [&](EqNode* r, bool negated) {
        EqNode* n = r;
        do {
            implied_.push_back(Impl{n->term, negated ? IMPL_NEGATED : 0});
            n = n->next;
        } while (n != r);
    };
    EqNode* rt = true_node()->root;
    if (rx == rt || ry == rt) {
        queue_class(rx == rt ? ry : rx, false);
        return;
    }
    if (deduction_level_ >= 2) {
        EqNode* rf = false_node()->root;
        if (rx == rf || ry == rf) {
            queue_class(rx == rf ? ry : rx, true);
        }
    }
}

// Takes merge back step by step. It relies on later records being undone already, so that r, s and
// k look exactly as merge left them.
void Solver::undo_merge(EqNode* r, EqNode* s, EqNode* k)
{
    // Comes first because the test for swapping the class ids back compares the use counts as they
    // were before the merge.
    r->use_count -= s->use_count & ~1u;
    if (s->uses != nullptr) {
        // Equal pointers mean that r had no uses of its own and borrowed s's ring. Otherwise the
        // swap cuts the joined ring in two, so the walk below meets k's cells alone.
        if (r->uses == s->uses) {
            r->uses = nullptr;
        } else {
            EqNode* EqNode::*l = (r->kind() != EqNode::TERM || s->kind() != EqNode::TERM) ? &EqNode::next_cdr_use
                                                                                          : &EqNode::next_car_use;
            std::swap(r->uses->*l, s->uses->*l);
        }
    }
    EqNode* EqNode::*link = k->kind() == EqNode::CONS ? &EqNode::next_cdr_use : &EqNode::next_car_use;
    if (EqNode* h = k->uses) {
        EqNode* u = h;
        do {
            if (u->congruent_to == u) {
                // The keys entered after the merge must be removed while the merged ids still
                // stand.
                signature_table_.erase(signature(u));
            }
            u = u->*link;
        } while (u != h);
    }
    if (r->uses_count() < s->uses_count()) {
        std::swap(r->class_id, s->class_id);
    }
    r->set_class_size(r->class_size() - s->class_size());
    std::swap(r->next, s->next);
    EqNode* n = s;
    // The ring has just been split, so this reaches s's old members and none of r's.
    do {
        n->root = s;
        n = n->next;
    } while (n != s);
    if (EqNode* h = k->uses) {
        EqNode* u = h;
        do {
            EqNode* m = u->congruent_to;
            // A cell returns to the table if it was a holder, or if this merge was what made it
            // congruent. Say f(a) and f(b) became congruent by merging a and b: their arguments
            // now have different roots, so the cell gets its own entry back. Cells congruent
            // before the merge stay as they are.
            if (m == u || m->car->root != u->car->root || m->cdr->root != u->cdr->root) {
                signature_table_[signature(u)] = u;
                u->congruent_to = u;
            }
            u = u->*link;
        } while (u != h);
    }
    if (r->neqs != nullptr && r->neqs == s->neqs) {
        r->neqs = nullptr;
    } else if (s->neqs != nullptr) {
        relink_neqs_swap(r, s);
    }
}

// Undoes the newest record. With `keep`, told terms and saved constraints are set aside instead of
// being forgotten.
void Solver::backtrack_one(bool keep)
{
    UndoRecord r = undo_stack_.top();
    undo_stack_.pop();
    switch (r.kind) {
    case CHECKPOINT:
        --checkpoint_depth_;
        break;
    case SYMBOL: {
        Term_ const* t = static_cast<Term_ const*>(r.w4);
        // Term-level ite nodes are filed by the negated id of the term, other symbols by their
        // symbol id; the sign keeps the two kinds of key apart.
        long key = manager_->is_term_ite(t->get_symbol(), nullptr) ? -static_cast<long>(t->get_id())
                                                                    : static_cast<long>(t->get_symbol()->get_id());
        auto it = symbol_nodes_.find(key);
        EqNode* n = it->second;
        symbol_nodes_.erase(key);
        node_pool_.release(n);
        ++stats.nodes_deleted;
        break;
    }
    case CONS:
        undo_cons(static_cast<EqNode*>(r.w1), static_cast<EqNode*>(r.w2));
        break;
    case TELL:
        if (keep) {
            pending_told_.push_back(reinterpret_cast<PendingTermInfo>(r.w4));
        }
        break;
    case MERGE:
        ++stats.merges_undone;
        undo_merge(static_cast<EqNode*>(r.w1), static_cast<EqNode*>(r.w2), static_cast<EqNode*>(r.w3));
        break;
    case EQ: {
        EqNode* a = static_cast<EqNode*>(r.w1);
        EqNode* b = static_cast<EqNode*>(r.w2);
        TermPair key = ordered(a->term, b->term);
        asserted_eqs_.erase(key);
        // Outside a retraction the hypothesis stays, ready for the next time the same atom is
        // asserted on this pair.
        if (proofs_enabled_ && retracting_) {
            auto it = hyp_proofs_.find(key);
            if (it != hyp_proofs_.end()) {
                proof::Proof::release(it->second);
                hyp_proofs_.erase(key);
            }
        }
        break;
    }
    case NEQ: {
        auto unlink = [](EqNode* root, NeqEntry* e) {
            if (e->next_neq == e) {
                root->neqs = nullptr;
                return;
            }
            // The ring has single links, so the predecessor has to be searched for. An entry alone
            // on its ring is handled above, where the head becomes null.
            NeqEntry* p = root->neqs;
            while (p->next_neq != e) {
                p = p->next_neq;
            }
            p->next_neq = e->next_neq;
            if (root->neqs == e) {
                root->neqs = e->next_neq;
            }
        };
        EqNode* ra = static_cast<EqNode*>(r.w1);
        EqNode* rb = static_cast<EqNode*>(r.w2);
        NeqEntry* e1 = static_cast<NeqEntry*>(r.w3);
        NeqEntry* e2 = static_cast<NeqEntry*>(r.w4);
        unlink(ra, e2);
        unlink(rb, e1);
        neq_pool_.release(e1);
        neq_pool_.release(e2);
        break;
    }
    case PROOF: {
        EqNode* a = static_cast<EqNode*>(r.w1);
        EqNode* b = static_cast<EqNode*>(r.w2);
        // The edge may have been turned round by a later path reversal, which undoing does not
        // restore, so both directions are tried.
        if (a->proof_parent == b) {
            a->proof_parent = nullptr;
        } else if (b->proof_parent == a) {
            b->proof_parent = nullptr;
        }
        break;
    }
    case CONSTR:
        if (keep) {
            saved_constraints_.push_back(reinterpret_cast<std::uintptr_t>(r.w4));
        }
        break;
    default:
        throw error("internal error: unknown undo record");
    }
}

// Works from the top of the stack, where undoing has left the earliest told term, so terms come
// back in their original order. An odd entry is a marker: what lies beneath it waits until its
// depth is reached again, or is told at once when the depth is at the limit or above.
void Solver::retell()
{
    while (!pending_told_.empty()) {
        PendingTermInfo e = pending_told_.back();
        if (e & 1u) {
            std::uint64_t level = e >> 1;
            if (checkpoint_depth_ < level && checkpoint_depth_ < keep_told_limit_) {
                return;
            }
            pending_told_.pop_back();
            continue;
        }
        pending_told_.pop_back();
        if (e != 0) {
            Term_ const* t = reinterpret_cast<Term_ const*>(e);
            // Pushed before the node is built, as the record belongs below those of the nodes made
            // for the term.
            undo_stack_.push(TELL, nullptr, nullptr, nullptr, const_cast<Term_*>(t));
            node_of_term(t, true);
            ++stats.atoms_retold;
        }
    }
}

void Solver::push_marker()
{
    // Undoing a checkpoint from depth 2 leaves depth 1, so the marker is (2 << 1) | 1 = 5, and
    // retell holds the terms below it back until depth 2.
    pending_told_.push_back(static_cast<PendingTermInfo>(((checkpoint_depth_ + 1) << 1) | 1u));
}

// The checkpoint record is pushed before retell, so terms told again here belong to the new level
// and are undone with it. Implied literals not yet fetched are dropped.
void Solver::push_checkpoint()
{
    undo_stack_.push(CHECKPOINT);
    ++checkpoint_depth_;
    implied_.clear();
    retell();
    check_invariants_amortised();
}

// Undoes n levels, each up to and including its checkpoint record, and puts a marker on top of
// each level's terms so that they return at their own depth.
void Solver::backtrack(std::size_t n)
{
    for (; n > 0; --n) {
        while (!undo_stack_.empty()) {
            bool cp = undo_stack_.top().kind == CHECKPOINT;
            backtrack_one(keep_told_);
            if (cp) {
                break;
            }
        }
        if (keep_told_) {
            push_marker();
        }
    }
    implied_.clear();
    consistent_ = true;
    retell();
    check_invariants_amortised();
}

// Undoes down to a stack height, which may lie between two checkpoints. Terms told above the
// height but within the current level get no marker and are told again at once, so the stack can
// be higher than `size` on return.
void Solver::backtrack_at(std::size_t size)
{
    while (undo_stack_.size() > size) {
        bool cp = undo_stack_.top().kind == CHECKPOINT;
        backtrack_one(keep_told_);
        if (cp && keep_told_) {
            push_marker();
        }
    }
    implied_.clear();
    consistent_ = true;
    retell();
    check_invariants_amortised();
}

// A lower limit drops the terms waiting for deeper levels. Going down from the top, a marker gives
// the level of the terms below it: with limit 1, those under the marker 5 (level 2) are set to 0,
// which retell skips. Raising the limit drops nothing.
void Solver::set_backtrack_keep_told_checkpoint_limit(std::size_t limit)
{
    if (limit < keep_told_limit_) {
        std::uint64_t level = 0;
        for (std::size_t i = pending_told_.size(); i-- > 0;) {
            PendingTermInfo& e = pending_told_[i];
            if (e & 1u) {
                level = e >> 1;
            } else if (level > limit) {
                e = 0;
            }
        }
    }
    keep_told_limit_ = limit;
}

// Hands out literals in the order they were implied. On an empty queue it returns false and leaves
// the outputs untouched; `position` may be null, `term` and `negated` may not.
bool Solver::get_next_implied(Term_ const** term, bool* negated, std::size_t* position)
{
    if (implied_.empty()) {
        return false;
    }
    Impl i = implied_.front();
    implied_.pop_front();
    *term = i.term;
    *negated = (i.info & IMPL_NEGATED) != 0;
    if (position != nullptr) {
        *position = static_cast<std::size_t>(i.info & ~IMPL_NEGATED);
    }
    return true;
}

} // namespace euf
} // namespace bron
