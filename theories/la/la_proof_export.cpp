// LA proofs as external proof rules. The walk uses an explicit stack and the
// proof manager's cache, so shared sub-proofs become shared nodes and long
// chains do not recurse. A node that cannot be exported is an error: a proof
// with a hole would read as a valid one.
#include <string>
#include <vector>

#include "proof/proof_manager.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_interpolator.h"
#include "theories/laz/laz_proof.h"

namespace bron {
namespace la {

// Turns the proof DAG under root into external nodes by a post-order walk. A node stays on the
// stack until its premises have entries in the proof manager's cache, then it is popped, its
// arguments are gathered in children, and the result is cached under the node itself. The lambdas
// share stack and children, so children has to hold exactly one rule's arguments when a node is
// built. Constraints are written as literals, which must be known by the time the node that uses
// them is built.
ExternalProof* Interpolator::get_external_proof(ProofManager* pm, proof::Proof* root)
{
    // Depends on the type of the root alone: a branch-and-bound node deeper in the DAG leaves the
    // flag false.
    in_laz_bb = dynamic_cast<laz::LaZInternalBBProof*>(root) != nullptr;
    std::vector<proof::Proof*> stack{root};
    std::vector<ExternalProof*> children;
    // A null pointer is written as the number 1, matching the null coefficients of LaComb.
    auto number = [&](QNumber const* q) { return pm->get_term_proof(tm->make_number(q != nullptr ? *q : QNumber(1))); };
    auto lit_leaf = [&](TheoryLit l) {
        return pm->get_term_proof(l.is_negated() ? tm->make_not(l.atom()) : l.atom());
    };
    auto literal = [&](int c, bool negate) {
        TheoryLit l = lit_of(c);
        if (l == TheoryLit()) {
            throw error("proof export: constraint " + std::to_string(c) + " has no literal");
        }
        // Two negations cancel: a negated literal asked for with negate gives the bare atom, not a
        // double not.
        const bool neg = l.is_negated() != negate;
        return pm->get_term_proof(neg ? tm->make_not(l.atom()) : l.atom());
    };
    auto store = [&](proof::Proof* n, char const* rule) {
        pm->store_in_cache(n, pm->new_ExternalProof(rule, children.size(), children.data()));
    };
    // Pushes the premises without a node yet; true when all have one.
    auto ready = [&](std::initializer_list<proof::Proof*> premises) {
        // The loop does not stop at the first premise without a node, so one visit pushes them
        // all. The caller leaves its own node on the stack below them and is visited again once
        // they are done.
        bool all = true;
        for (proof::Proof* q : premises) {
            if (pm->find_in_cache(q) == nullptr) {
                stack.push_back(q);
                all = false;
            }
        }
        return all;
    };
    while (!stack.empty()) {
        proof::Proof* n = stack.back();
        // A shared node can be pushed by several parents before it is built; the later copies are
        // dropped here. Null skips the lookup and reaches the error below.
        if (n != nullptr && pm->find_in_cache(n) != nullptr) {
            stack.pop_back();
            continue;
        }
        children.clear();
        if (n == nullptr) {
            throw error("proof export: missing proof node");
        } else if (LaHyp* h = dynamic_cast<LaHyp*>(n)) {
            stack.pop_back();
            // A half of an equality needs its side in front of the literal, since the literal
            // alone does not tell the <= half from the >= half.
            if (h->side != 0) {
                children.push_back(pm->get_term_proof(tm->make_number(QNumber(h->side))));
            }
            children.push_back(literal(h->constraint, false));
            store(n, h->side == 0 ? "la-hyp" : "la-hyp-eq");
        } else if (LaComb* m = dynamic_cast<LaComb*>(n)) {
            if (ready({m->premise1, m->premise2})) {
                stack.pop_back();
                children = {number(m->coeff1), pm->find_in_cache(m->premise1), number(m->coeff2),
                            pm->find_in_cache(m->premise2)};
                store(n, "la-comb");
            }
        } else if (LaCombImp* i = dynamic_cast<LaCombImp*>(n)) {
            // An implied constraint has no rule of its own. It is written as the contradiction 1 *
            // (negated constraint) + 1 * premise, with a hypothesis node made on the spot for the
            // first summand.
            if (ready({i->premise})) {
                stack.pop_back();
                if (i->side != 0) {
                    // The hypothesis is the opposite of what is implied, so the side flips
                    // together with the literal: an implied half with side 1 is assumed with side
                    // -1.
                    children.push_back(pm->get_term_proof(tm->make_number(QNumber(-i->side))));
                }
                children.push_back(literal(i->constraint, true));
                ExternalProof* h = pm->new_ExternalProof(i->side == 0 ? "la-hyp" : "la-hyp-eq", children.size(),
                                                         children.data());
                children = {number(nullptr), h, number(nullptr), pm->find_in_cache(i->premise)};
                store(n, "la-comb");
            }
        } else if (LaNeq* q = dynamic_cast<LaNeq*>(n)) {
            if (ready({q->lt_proof, q->gt_proof})) {
                stack.pop_back();
                children = {literal(q->constraint, false), pm->find_in_cache(q->lt_proof),
                            pm->find_in_cache(q->gt_proof)};
                store(n, "la-neq");
            }
        } else if (LaEqSplitLemma* s = dynamic_cast<LaEqSplitLemma*>(n)) {
            stack.pop_back();
            // All three atoms go out without a negation, although the lemma holds le and ge
            // negated; their position under the rule tells them apart.
            children = {pm->get_term_proof(s->eq), pm->get_term_proof(s->le), pm->get_term_proof(s->ge)};
            store(n, "la-spliteq");
        } else if (LaUnitLemma* u = dynamic_cast<LaUnitLemma*>(n)) {
            stack.pop_back();
            if (u->lit == TheoryLit()) {
                throw error("proof export: unit lemma without a literal");
            }
            children.push_back(pm->get_term_proof(u->lit.is_negated() ? tm->make_not(u->lit.atom()) : u->lit.atom()));
            store(n, "la-unit");
        } else if (laz::LaZInternalBBProof* bb = dynamic_cast<laz::LaZInternalBBProof*>(n)) {
            // The branch constraints live only in the integer layer: their literals are made here.
            map_laz_bb_tlit(bb->constraint1, bb->term1);
            map_laz_bb_tlit(bb->constraint2, bb->term2);
            // Both literals have to exist before the branches are walked, because a hypothesis
            // inside a branch may name these constraints and literal() throws when it finds none.
            // The mapping runs again when the node is revisited after its branches.
            if (ready({bb->branch1, bb->branch2})) {
                stack.pop_back();
                children = {literal(bb->constraint1, false), pm->find_in_cache(bb->branch1),
                            literal(bb->constraint2, false), pm->find_in_cache(bb->branch2)};
                store(n, "la-branch-and-bound");
            }
        } else if (laz::LaZBBLemma* l = dynamic_cast<laz::LaZBBLemma*>(n)) {
            stack.pop_back();
            if (l->lit1 == TheoryLit() || l->lit2 == TheoryLit()) {
                throw error("proof export: branch-and-bound lemma without its literals");
            }
            children = {lit_leaf(l->lit1), lit_leaf(l->lit2)};
            // The third literal is optional, so the rule has two or three arguments.
            if (l->lit3 != TheoryLit()) {
                children.push_back(lit_leaf(l->lit3));
            }
            store(n, "la-branch-and-bound-lemma");
        } else if (laz::LaZEqSubProof* d = dynamic_cast<laz::LaZEqSubProof*>(n)) {
            stack.pop_back();
            if (d->coeffs.size() != d->constraints.size()) {
                throw error("proof export: malformed equality combination");
            }
            for (std::size_t i = 0; i < d->constraints.size(); ++i) {
                children.push_back(number(&d->coeffs[i]));
                children.push_back(literal(d->constraints[i], false));
            }
            store(n, "la-dioph");
        } else if (laz::LaZTighteningProof* t = dynamic_cast<laz::LaZTighteningProof*>(n)) {
            stack.pop_back();
            // One coefficient for each equality and none for the bound: two coefficients go with
            // three constraints. The loop below relies on this when it picks the weight 1 for the
            // last one.
            if (t->constraints.empty() || t->coeffs.size() + 1 != t->constraints.size()) {
                throw error("proof export: malformed tightening");
            }
            // The divisor comes first, then pairs of weight and literal. Coefficients 2 and 3 with
            // constraints c1, c2 and b give the seven arguments divisor, 2, c1, 3, c2, 1, b.
            children.push_back(number(&t->divisor));
            for (std::size_t i = 0; i < t->constraints.size(); ++i) {
                // The tightened bound, last, enters with weight 1.
                children.push_back(number(i < t->coeffs.size() ? &t->coeffs[i] : nullptr));
                children.push_back(literal(t->constraints[i], false));
            }
            store(n, "la-tight");
        } else if (dynamic_cast<laz::LaZConflict*>(n) != nullptr) {
            throw error("proof export: integer conflict without a proof");
        } else {
            throw error("proof export: unexpected LA proof node");
        }
    }
    // The stack runs empty only after root itself was stored; every failure has left by an
    // exception before this.
    return pm->find_in_cache(root);
}

} // namespace la
} // namespace bron
