// Boolean interpolation over a resolution proof, walked with an explicit
// stack so that deep proofs do not exhaust the call stack; each node is
// interpolated once, after its premises, and shared nodes reuse the result.
#include "itp/interpolator.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "itp/atom_classifier.h"
#include "itp/eq_itp_map.h"
#include "itp/theory_atom_classifier.h"
#include "proof/proof_walk.h"
#include "smtlib/smtlib_term_printer.h"
#include "terms/term_manager.h"
#include "theories/euf/interface_equality.h"
#include "theory/theory_manager.h"

namespace bron {
namespace itp {

namespace dp = dpll::proof;

Interpolator::Interpolator(DpllSolver* d, TheoryManager* t, AtomClassifier* c) : dpll(d), theories(t), classifier(c) {}

Interpolator::~Interpolator() = default;

// Gives null for a negative variable, one past the end of the table, or an entry with no term, so
// callers must test the result.
Term_ const* Interpolator::atom_of(int var) const
{
    std::vector<Term_ const*> const& terms = dpll->var_to_term();
    return var >= 0 && static_cast<std::size_t>(var) < terms.size() ? terms[var] : nullptr;
}

// A variable without a term gives null for either sign. The sign test comes second so that
// make_not does not receive a null atom.
Term_ const* Interpolator::lit_term(dpll::Lit l)
{
    Term_ const* atom = atom_of(dpll::var(l));
    if (atom == nullptr || dpll::sign(l) == 0) {
        return atom;
    }
    return dpll->term_manager()->make_not(atom);
}

bool Interpolator::is_btpoint(int var) const { return classifier->is_btpoint_atom(var); }

// --- colours -------------------------------------------------------------------------

unsigned Interpolator::sides(int var) const
{
    // The flags combine, so an atom filed on both sides yields SIDE_A | SIDE_B and zero means
    // neither side. Zero is final for btpoints and for atoms the classifier knows; the rest go on
    // to the symbol test below.
    unsigned out = (classifier->atom_is_of_A(var) ? SIDE_A : 0u) | (classifier->atom_is_of_B(var) ? SIDE_B : 0u);
    if (out != 0 || is_btpoint(var) || classifier->has_atom(var)) {
        return out;
    }
    // An atom a theory solver made is filed in no group; its symbols place
    // it, as they place it for the theory interpolants.
    auto found = theory_atom_sides.find(var);
    // A stored zero is an answer as well, so an atom whose term is pure on neither side is not
    // tested twice.
    if (found != theory_atom_sides.end()) {
        return found->second;
    }
    Term_ const* t = atom_of(var);
    if (t != nullptr) {
        // A term that is pure for both sides gets both flags and is then coloured as a shared
        // atom.
        out = (classifier->term_is_A_pure(t) ? SIDE_A : 0u) | (classifier->term_is_B_pure(t) ? SIDE_B : 0u);
    }
    theory_atom_sides[var] = out;
    return out;
}

// Shared atoms count as B here. An atom on neither side falls to A, so a zero from sides() must
// not be read as an error.
Interpolator::Color Interpolator::color_mcmillan(int var) const
{
    return (sides(var) & SIDE_B) != 0 ? COLOR_B : COLOR_A;
}

// Shared atoms keep a colour of their own, COLOR_AB, which chain_interpolant resolves with the
// pivot itself. An atom on neither side is A if it is a btpoint and B otherwise.
Interpolator::Color Interpolator::color_symmetric(int var) const
{
    unsigned s = sides(var);
    if ((s & SIDE_A) != 0) {
        return (s & SIDE_B) != 0 ? COLOR_AB : COLOR_A;
    }
    return is_btpoint(var) ? COLOR_A : COLOR_B;
}

// The mirror of color_mcmillan for shared atoms: they count as A. Lemmas must agree with this,
// which is why set_common_atoms_to_A is switched on for this algorithm.
Interpolator::Color Interpolator::color_mcmillan_prime(int var) const
{
    return (sides(var) & SIDE_A) != 0 || is_btpoint(var) ? COLOR_A : COLOR_B;
}

Interpolator::Color Interpolator::color(int var) const
{
    switch (algorithm) {
    case MCMILLAN:
        return color_mcmillan(var);
    case SYMMETRIC:
        return color_symmetric(var);
    case MCMILLAN_PRIME:
        return color_mcmillan_prime(var);
    }
    return COLOR_NONE;
}

// The colours form a diamond: COLOR_NONE at the bottom, COLOR_AB at the top, A and B between them
// and not comparable with each other.
bool Interpolator::leq(Color c, Color e) const { return c == e || c == COLOR_NONE || e == COLOR_AB; }

// Least upper bound in the order of leq: A with B gives AB, and COLOR_NONE leaves the other colour
// unchanged.
Interpolator::Color Interpolator::join(Color c, Color e) const
{
    if (c == e || c == COLOR_NONE) {
        return e;
    }
    if (e == COLOR_NONE || c == COLOR_AB) {
        return c;
    }
    return COLOR_AB;
}

// Greatest lower bound in the order of leq: A with B gives COLOR_NONE, and COLOR_AB leaves the
// other colour unchanged.
Interpolator::Color Interpolator::meet(Color c, Color e) const
{
    if (c == e || c == COLOR_NONE || e == COLOR_AB) {
        return c;
    }
    if (e == COLOR_NONE || c == COLOR_AB) {
        return e;
    }
    return COLOR_NONE;
}

// --- leaves --------------------------------------------------------------------------

Term_ const* Interpolator::get_projection(dp::ClauseHyp* hyp, Color c)
{
    TermManager* tm = dpll->term_manager();
    Term_ const* out = nullptr;
    for (dpll::Lit l : *hyp->clause) {
        int v = dpll::var(l);
        // Keeps the literals whose colour lies at or below c. A shared literal is therefore in the
        // B projection under MCMILLAN, but in neither the A nor the B projection under SYMMETRIC,
        // where AB is above both.
        if (!leq(color(v), c)) {
            continue;
        }
        Term_ const* t = lit_term(l);
        if (t == nullptr) {
            // A btpoint may lack a term and is left out of the disjunction; for another variable a
            // missing term would silently lose a literal, so it is an error.
            if (is_btpoint(v)) {
                continue;
            }
            throw error("Invalid proxy for global atom");
        }
        out = out == nullptr ? t : tm->make_or(out, t);
    }
    // With no literal kept the projection is the empty disjunction, false.
    return out == nullptr ? tm->make_false() : out;
}

// An A clause gives its B projection, a B clause the negation of its A projection. Under MCMILLAN,
// with s shared, the A clause (a or s) gives s, while the B clause (s or b) projects to false and
// gives its negation. The A test comes first, so a clause filed on both sides is handled as A.
Term_ const* Interpolator::hyp_interpolant(dp::ClauseHyp* hyp)
{
    TermManager* tm = dpll->term_manager();
    if (classifier->is_of_A(hyp->clause)) {
        return get_projection(hyp, COLOR_B);
    }
    if (classifier->is_of_B(hyp->clause)) {
        return tm->make_not(get_projection(hyp, COLOR_A));
    }
    if (dynamic_cast<dp::AssumptionHyp*>(hyp) == nullptr) {
        throw error("Hypothesis belongs neither to A nor to B");
    }
    // An assumption is placed by its first literal alone; -1 stands for an empty clause and has no
    // atom.
    int v = hyp->clause->size() > 0 ? dpll::var((*hyp->clause)[0]) : -1;
    if (is_btpoint(v)) {
        // False is neutral in the disjunction that chain_interpolant builds when it resolves on a
        // btpoint.
        return tm->make_false();
    }
    switch (color(v)) {
    case COLOR_A:
        return get_projection(hyp, COLOR_B);
    case COLOR_B:
        return tm->make_not(get_projection(hyp, COLOR_A));
    case COLOR_AB:
        throw error("Assumption literal shared by A and B");
    case COLOR_NONE:
        break;
    }
    throw error("Unclassified assumption literal");
}

Term_ const* Interpolator::lemma_interpolant(dp::TheoryLemma* lemma)
{
    TheoryAtomClassifier tac(classifier);
    // Must match color(): if the lemma put shared atoms on another side than the resolution steps
    // do, the partial interpolants would not fit together.
    tac.set_common_atoms_to_A(algorithm == MCMILLAN_PRIME);
    tac.add_clause(*lemma->clause, false);
    Term_ const* out = theories->get_theory_interpolant(&tac, lemma->theory_proof);
    if (out == nullptr) {
        throw error("no interpolant for a theory lemma");
    }
    return out;
}

// --- resolution ------------------------------------------------------------------------

Term_ const* Interpolator::chain_interpolant(dp::BooleanResolutionChain* chain)
{
    TermManager* tm = dpll->term_manager();
    // Every premise must already be in the cache, as get_interpolant ensures by walking them
    // first. The steps are then folded from left to right; a chain without steps takes over the
    // result of its first premise.
    Term_ const* out = find_in_cache(chain->first);
    for (auto const& step : chain->chain) {
        int v = dpll::var(step.first);
        Term_ const* j = find_in_cache(step.second);
        // Tested before the colour, so a btpoint pivot is joined by disjunction whichever side its
        // atom is on.
        if (is_btpoint(v)) {
            out = tm->make_or(out, j);
            continue;
        }
        switch (color(v)) {
        case COLOR_A:
            out = tm->make_or(out, j);
            break;
        case COLOR_B:
            out = tm->make_and(out, j);
            break;
        case COLOR_AB: {
            // s is the pivot as the clause derived so far holds it.
            Term_ const* atom = atom_of(v);
            if (atom == nullptr) {
                throw error("Invalid proxy for global atom");
            }
            Term_ const* s = dpll::sign(step.first) == 0 ? tm->make_not(atom) : atom;
            // For a step on the positive literal p, the clause so far holds ~p and the premise
            // holds p, so the result is (~p or out) and (p or j). Swapping the two guards would
            // attach each partial interpolant to the wrong case.
            out = tm->make_and(tm->make_or(s, out), tm->make_or(tm->make_not(s), j));
            break;
        }
        case COLOR_NONE:
            throw error("Unclassified pivot variable");
        }
    }
    return out;
}

Term_ const* Interpolator::get_interpolant(proof::Proof* root, Algorithm a)
{
    // Has to be set before the walk, since color() and lemma_interpolant read it. The memo of
    // sides is cleared with it so that answers from one proof do not serve another.
    algorithm = a;
    theory_atom_sides.clear();
    if (root == nullptr) {
        throw error("no proof to interpolate");
    }
    std::vector<proof::Proof*> stack{root};
    while (!stack.empty()) {
        proof::Proof* n = stack.back();
        if (n == nullptr) {
            throw error("a missing premise in the proof");
        }
        // A shared node can be on the stack several times; the later visits end here.
        if (find_in_cache(n) != nullptr) {
            stack.pop_back();
            continue;
        }
        // Assumptions are clause hypotheses too and take this branch; hyp_interpolant tells them
        // apart.
        if (auto* hyp = dynamic_cast<dp::ClauseHyp*>(n)) {
            stack.pop_back();
            store_in_cache(n, hyp_interpolant(hyp));
        } else if (auto* chain = dynamic_cast<dp::BooleanResolutionChain*>(n)) {
            if (!chain->chain.empty()) {
                // The first pivot decides for the whole chain; get_ie_local_interpolant then
                // checks the pivots of every step and throws if one does not fit.
                int v = dpll::var(chain->chain.front().first);
                // Only a pivot no side can hold starts an ie-local sub-proof.
                if (!is_btpoint(v) && sides(v) == 0 && !classifier->has_atom(v)) {
                    // The chain stays on the stack here, and the next round finds it cached and
                    // pops it.
                    store_in_cache(n, get_ie_local_interpolant(chain));
                    continue;
                }
            }
            // While a premise is still open the chain stays below it on the stack and is looked at
            // again once the premises are done.
            if (proof::push_unfinished_premises(chain, stack,
                                                [this](proof::Proof* p) { return find_in_cache(p) != nullptr; })) {
                continue;
            }
            stack.pop_back();
            store_in_cache(n, chain_interpolant(chain));
        } else if (auto* lemma = dynamic_cast<dp::TheoryLemma*>(n)) {
            stack.pop_back();
            store_in_cache(n, lemma_interpolant(lemma));
        } else {
            throw error("Unexpected proof node");
        }
    }
    // Read before the clear, which drops the entry of the root along with the others.
    Term_ const* out = find_in_cache(root);
    cache.clear();
    theory_atom_sides.clear();
    return out;
}

// The walk takes null to mean not yet interpolated, so a null result must not be stored.
Term_ const* Interpolator::find_in_cache(proof::Proof* p) const
{
    auto found = cache.find(p);
    return found == cache.end() ? nullptr : found->second;
}

void Interpolator::store_in_cache(proof::Proof* p, Term_ const* itp) { cache[p] = itp; }

// --- ie-local sub-proofs ----------------------------------------------------------------

namespace {

// Releases the proofs split off during one ie-local computation, the last
// one first, however the computation ends.
struct TemporaryProofs {
    // A reference to the interpolator's own list, so proofs added after the guard is set up are
    // released as well.
    std::vector<proof::Proof*>& proofs;
    ~TemporaryProofs()
    {
        while (!proofs.empty()) {
            proof::Proof* p = proofs.back();
            // Taken off the list before the release, so the list does not hold a pointer to a
            // proof already given up.
            proofs.pop_back();
            proof::Proof::release(p);
        }
    }
};

} // namespace

Term_ const* Interpolator::get_ie_local_interpolant(dp::BooleanResolutionChain* root)
{
    TermManager* tm = dpll->term_manager();
    // Declared before the pairs and the map, so it is destroyed after them and the split proofs
    // outlive both.
    TemporaryProofs guard{temporary_proofs};
    typedef std::pair<Term_ const*, Term_ const*> Pair;
    // A lemma stores the interpolants of its two parts, the second null when there is one part; a
    // chain stores its combined result and null.
    hsh::HashMap<proof::Proof*, Pair> pairs;
    EqItpMap map(tm);
    auto known = [&](proof::Proof* p) { return pairs.find(p) != pairs.end(); };
    std::vector<proof::Proof*> stack{root};
    while (!stack.empty()) {
        proof::Proof* n = stack.back();
        // A null node passes this test, fails both casts below and ends in the final throw.
        if (n != nullptr && known(n)) {
            stack.pop_back();
            continue;
        }
        if (auto* chain = dynamic_cast<dp::BooleanResolutionChain*>(n)) {
            bool pushed = false;
            if (!known(chain->first)) {
                stack.push_back(chain->first);
                pushed = true;
            }
            for (auto const& step : chain->chain) {
                Term_ const* t = atom_of(dpll::var(step.first));
                // Each pivot must have a term, be mixed and occur positively in the step's
                // premise. This is checked before the chain is combined, on every visit.
                if (t == nullptr || !classifier->term_is_mixed(t) || dpll::sign(step.first) != 0) {
                    throw error("can't build ie-local interpolant");
                }
                if (!known(step.second)) {
                    stack.push_back(step.second);
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
            stack.pop_back();
            Term_ const* out = pairs[chain->first].first;
            for (auto const& step : chain->chain) {
                Pair const& premise = pairs[step.second];
                Term_ const* t = atom_of(dpll::var(step.first));
                Term_ const* j = premise.first;
                Term_ const* tested = t;
                // The premises are finished first, so their lemmas have already been split with
                // this map when the pivot is looked up.
                auto split = map.splits.find(t);
                if (split != map.splits.end()) {
                    // A lemma split into one part has nothing to add for the B half.
                    j = premise.second != nullptr ? tm->make_or(premise.first, premise.second) : premise.first;
                    // The mixed pivot has no side of its own, so the equality of the split's b and
                    // c stands in for it and picks the connective.
                    tested = make_interface_equality(tm, split->second.b, split->second.c);
                }
                // B is tested first, so an equality that is pure for both sides is joined by
                // conjunction.
                if (classifier->term_is_B_pure(tested)) {
                    out = tm->make_and(out, j);
                } else if (classifier->term_is_A_pure(tested)) {
                    out = tm->make_or(out, j);
                } else {
                    throw error("cur_eq unknown to the classifier");
                }
            }
            pairs[n] = Pair(out, nullptr);
        } else if (auto* lemma = dynamic_cast<dp::TheoryLemma*>(n)) {
            stack.pop_back();
            // Its shared atoms go where the labelling puts them, as for a lemma outside.
            TheoryAtomClassifier tac(classifier);
            tac.set_common_atoms_to_A(algorithm == MCMILLAN_PRIME);
            tac.add_clause(*lemma->clause, true);
            // The map now points at a local classifier, so both ways out of the try block must
            // reset it before that object goes out of scope.
            map.set_classifier(&tac);
            try {
                auto parts = theories->split_mixed_proof(&tac, lemma->theory_proof, map);
                // Handed to the guard at once, so that the parts are released even if one of the
                // interpolant calls below throws.
                temporary_proofs.push_back(parts.first);
                if (parts.second != nullptr) {
                    temporary_proofs.push_back(parts.second);
                }
                Term_ const* i1 = theories->get_theory_interpolant(&tac, parts.first);
                Term_ const* i2 =
                    parts.second != nullptr ? theories->get_theory_interpolant(&tac, parts.second) : nullptr;
                pairs[n] = Pair(i1, i2);
            } catch (...) {
                map.set_classifier(nullptr);
                throw;
            }
            map.set_classifier(nullptr);
        } else {
            throw error("Unexpected proof node in a ie-local subproof");
        }
    }
    // The root is a chain, so its second half is null and the first is the whole result.
    return pairs[root].first;
}

// --- debugging aids -----------------------------------------------------------------------

Interpolator::LitSet Interpolator::get_lit_set(dpll::Clause const& c) const
{
    LitSet out;
    for (dpll::Lit l : c) {
        out.insert(l);
    }
    return out;
}

// The disjunction of the clause's literals, false if it is empty. Literals without a term are left
// out, so the formula can be stronger than the clause.
Term_ const* Interpolator::get_term(dpll::Clause const& c)
{
    TermManager* tm = dpll->term_manager();
    Term_ const* out = tm->make_false();
    for (dpll::Lit l : c) {
        if (Term_ const* t = lit_term(l)) {
            out = tm->make_or(out, t);
        }
    }
    return out;
}

Interpolator::LitSet Interpolator::get_resolution(dp::BooleanResolutionChain* chain, LitSetMap const& sets) const
{
    auto set_of = [&](proof::Proof* p) {
        // A premise without an entry counts as the empty set.
        auto found = sets.find(p);
        return found == sets.end() ? LitSet() : found->second;
    };
    LitSet out = set_of(chain->first);
    for (auto const& step : chain->chain) {
        // The complement leaves the running set before the premise is merged, the pivot itself
        // after it. With {~p, q} and a step on p with {p, r}, the result is {q, r}.
        out.erase(dpll::neg(step.first));
        for (dpll::Lit l : set_of(step.second)) {
            out.insert(l);
        }
        out.erase(step.first);
    }
    return out;
}

void Interpolator::dump_lit_set(LitSet const& s) const
{
    std::vector<dpll::Lit> lits(s.begin(), s.end());
    // Sorted so that the output does not depend on the iteration order of the set.
    std::sort(lits.begin(), lits.end());
    for (dpll::Lit l : lits) {
        std::cout << (dpll::sign(l) != 0 ? "~" : "") << dpll::var(l) << " ";
    }
    std::cout << std::endl;
}

// Collects the hypotheses below the chain into one conjunction per side, each starting from true.
// Nodes are visited once; a clause filed on both sides enters both, and theory lemmas or clauses
// on neither side add nothing.
std::pair<Term_ const*, Term_ const*> Interpolator::get_AB(dp::BooleanResolutionChain* chain)
{
    TermManager* tm = dpll->term_manager();
    Term_ const* a = tm->make_true();
    Term_ const* b = tm->make_true();
    hsh::HashSet<proof::Proof*> seen;
    std::vector<proof::Proof*> stack{chain};
    while (!stack.empty()) {
        proof::Proof* n = stack.back();
        stack.pop_back();
        if (n == nullptr || !seen.insert(n).second) {
            continue;
        }
        if (auto* c = dynamic_cast<dp::BooleanResolutionChain*>(n)) {
            stack.push_back(c->first);
            for (auto const& step : c->chain) {
                stack.push_back(step.second);
            }
        } else if (auto* hyp = dynamic_cast<dp::ClauseHyp*>(n)) {
            if (classifier->is_of_A(hyp->clause)) {
                a = tm->make_and(a, get_term(*hyp->clause));
            }
            if (classifier->is_of_B(hyp->clause)) {
                b = tm->make_and(b, get_term(*hyp->clause));
            }
        }
    }
    return std::make_pair(a, b);
}

void Interpolator::debug_dump_res_check(Term_ const* A, Term_ const* B, dp::BooleanResolutionChain* chain,
                                        LitSetMap const& sets, Term_ const* I)
{
    // Lives across calls, so each check gets its own number and its two files share it.
    static int counter = 1;
    TermManager* tm = dpll->term_manager();
    Term_ const* ca = tm->make_false();
    Term_ const* cb = tm->make_false();
    auto found = sets.find(chain);
    if (found != sets.end()) {
        for (dpll::Lit l : found->second) {
            int v = dpll::var(l);
            Term_ const* t = lit_term(l);
            // Splits what is left of the clause by side. B comes first, so a shared atom goes to
            // cb; literals that fit no side are dropped.
            if (classifier->atom_is_of_B(v)) {
                if (t != nullptr) {
                    cb = tm->make_or(cb, t);
                }
            } else if (t == nullptr) {
                continue;
            } else if (classifier->atom_is_of_A(v) || classifier->term_is_A_pure(t)) {
                ca = tm->make_or(ca, t);
            } else if (classifier->term_is_B_pure(t)) {
                cb = tm->make_or(cb, t);
            }
        }
    }
    int number = counter++;
    char name[32];
    auto dump = [&](char const* pattern, Term_ const* f) {
        std::snprintf(name, sizeof name, pattern, number);
        std::ofstream out(name);
        // A file that cannot be opened is skipped without an error.
        if (out) {
            SmtLib1TermPrinter printer(tm, nullptr, "", "");
            printer.print_formula(out, f);
        }
    };
    dump("res_a.%04d.smt", tm->make_and(A, tm->make_not(tm->make_or(I, ca))));
    dump("res_b.%04d.smt", tm->make_and(tm->make_and(B, I), tm->make_not(cb)));
}

void Interpolator::debug_dump_contra_check(dp::TheoryLemma*, Term_ const*) {}

} // namespace itp
} // namespace bron
