// Splitting EUF conflicts over AB-mixed equalities: the conflict is derived
// again on a private E-graph where every split equality a = b holds through
// its halves a = c and b = c; a mixed disequality is split here, through the
// first B-side term of its coloured path.
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"
#include "theories/euf/euf_interpolator.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace euf {

// The set merges repeated hypotheses, so an atom used several times in the proof is collected
// once.
void Interpolator::extract_constraints(EqProof* proof, hsh::HashSet<Term_ const*>& out)
{
    each_hypothesis(proof, "unexpected proof step in extract_constraints", [&](EqHyp* h) { out.insert(h->atom); });
}

// Returns the conflict in a form free of the split equalities. If nothing has to change, the proof
// itself comes back; if just hypotheses were split, one re-derived conflict does. A mixed
// disequality gives two conflicts, the A half first and the B half second, and its split is
// recorded in `map`. The second pointer is null in the other cases.
std::pair<EqProof*, EqProof*> Interpolator::split_mixed_proof(AbClassifier* classifier, EqProof* proof,
                                                              EqSplitMap& map)
{
    classifier_ = classifier;
    split_constraints_.clear(false);
    nosimpl_map_.clear(false);
    auto* neq = dynamic_cast<EqNeq*>(proof);
    auto* num = dynamic_cast<EqNumericNeq*>(proof);
    bool mixed = false;
    if (neq != nullptr) {
        AbClassifier::status st = classifier_->classify(neq->atom, false);
        if (st == AbClassifier::UNKNOWN) {
            throw error("UNKNOWN status returned by the classifier");
        }
        mixed = st == AbClassifier::AB_MIXED;
        if (mixed && !manager_->is_equality(neq->atom->get_symbol())) {
            throw error("only equalities can be split");
        }
        // An atom the classifier has not seen as an atom yet is registered on a side that can hold
        // its terms, with B preferred when both can.
        if (!mixed && classifier_->classify_atom(neq->atom) == AbClassifier::UNKNOWN) {
            if (AbClassifier::is_B_colorable(st)) {
                classifier_->add_B_atom(neq->atom);
            } else {
                classifier_->add_A_atom(neq->atom);
            }
        }
        extract_constraints(neq->proof, split_constraints_);
    } else if (num != nullptr) {
        extract_constraints(num->proof, split_constraints_);
    } else {
        throw error("unkown proof step");
    }
    bool rewrite = mixed;
    for (Term_ const* a : split_constraints_) {
        rewrite = rewrite || map.find(a) != nullptr;
    }
    if (!rewrite) {
        // The extra reference gives the caller one of its own to release, as with a newly built
        // proof.
        proof->retain();
        return {proof, nullptr};
    }

    Solver* g = split_solver_;
    CheckpointGuard guard(g);
    auto tell = [g](Term_ const* t) {
        if (g->find_node(t) == nullptr) {
            g->tell_atom(t);
        }
    };
    for (Term_ const* a : split_constraints_) {
        // Just the pieces of a split equality are entered, not the mixed equality, so an
        // explanation has to go through the shared term.
        if (EqSplit const* s = map.find(a)) {
            tell(s->a_term);
            tell(s->b_term);
            tell(s->shared);
        } else {
            tell(a);
        }
    }
    for (Term_ const* a : split_constraints_) {
        if (EqSplit const* s = map.find(a)) {
            g->push_constraint(s->a_term, s->shared, true);
            g->push_constraint(s->b_term, s->shared, true);
        } else {
            g->push_constraint(a, true);
        }
    }
    bool consistent = g->check();
    if (neq != nullptr) {
        tell(neq->atom);
    }
    reason_atoms_.clear();
    if (!consistent) {
        // The disequality has not been asserted here, so the equalities are expected to hold
        // together. For a numeric conflict, a clash is the very thing to be explained again.
        if (neq != nullptr) {
            throw error("unexpected conflict in splitting a proof");
        }
        bool first_negated = false;
        reason_atoms_.clear();
        return {g->get_conflict(reason_atoms_, first_negated), nullptr};
    }
    if (neq == nullptr) {
        // The split constraints no longer clash: nothing to explain again.
        throw error("numeric conflict lost in splitting a proof");
    }
    EqProof* reason = g->get_congruence_reason(neq->get_left(), neq->get_right(), reason_atoms_);
    if (!mixed) {
        return {new EqNeq(neq->atom, reason, neq->rhs), nullptr};
    }
    EufItpGraph graph;
    EufItpGraph colored;
    try {
        make_graph(neq->atom, reason, &graph);
        make_colored(graph, &colored);
    } catch (...) {
        proof::Proof::release(reason);
        throw;
    }
    // The graphs keep terms and paths but no proof nodes, so the reason is no longer needed.
    proof::Proof::release(reason);
    Term_ const* x = neq->atom->get_child(0);
    Term_ const* y = neq->atom->get_child(1);
    bool x_b = AbClassifier::is_B_colorable(classifier_->classify(x, true));
    // b is the end that B can hold and a is the other one, whichever way round the equality was
    // written.
    Term_ const* a = x_b ? y : x;
    Term_ const* b = x_b ? x : y;
    Term_ const* c = nullptr;
    Path const* main = colored.path;
    if (main != nullptr && !main->empty()) {
        // Walks from a towards b and stops at the first B-colourable term, whichever way the path
        // faces. For a-s, s-t, t-b with s B-colourable, c is s, the right end of edge 0. For the
        // reversed path b-t, t-s, s-a the loop starts at the last edge and finds s as its left
        // end.
        if (main->front().left == a) {
            for (std::size_t i = 0; i < main->size() && c == nullptr; ++i) {
                Term_ const* t = (*main)[i].right;
                if (AbClassifier::is_B_colorable(classifier_->classify(t, true))) {
                    c = t;
                }
            }
        } else {
            for (std::size_t i = main->size(); i > 0 && c == nullptr; --i) {
                Term_ const* t = (*main)[i - 1].left;
                if (AbClassifier::is_B_colorable(classifier_->classify(t, true))) {
                    c = t;
                }
            }
        }
    }
    if (c == nullptr) {
        throw error("no shared term to split " + neq->atom->to_shallow_str());
    }
    Term_ const* eq_a = make_interface_equality(manager_, a, c);
    Term_ const* eq_b = make_interface_equality(manager_, b, c);
    // Later calls find the atom in the map and assert its two halves in place of the mixed
    // equality.
    map.insert(neq->atom, EqSplit{a, b, c});
    // c may be a middle term built by make_colored, which this E-graph has not met, and it has to
    // be known before equalities with it can be explained.
    tell(c);
    EqProof* proof_a = g->get_congruence_reason(a, c, reason_atoms_);
    EqProof* proof_b = nullptr;
    try {
        proof_b = g->get_congruence_reason(b, c, reason_atoms_);
    } catch (...) {
        proof::Proof::release(proof_a);
        throw;
    }
    // If a differs from b, then c differs from at least one of them. These two conflicts refute
    // both cases, proving a = c and b = c in turn.
    auto* first = new EqNeq(eq_a, proof_a, nullptr);
    auto* second = new EqNeq(eq_b, proof_b, nullptr);
    classifier_->add_A_atom(eq_a);
    classifier_->add_B_atom(eq_b);
    return {first, second};
}

} // namespace euf
} // namespace bron
