// The proof walk: an explicit stack, so the long left-deep chains of the
// simplex never deepen the call stack, and one summary list per node, so a
// shared sub-proof is handled once.
#include "theories/la/la_interpolator.h"

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/laz/laz_proof.h"

namespace bron {
namespace la {

// Computes an interpolant for a linear arithmetic conflict by walking its proof from the leaves to
// the root. Each summary list holds pairs of a multiplier and an equation, a null multiplier
// standing for 1; A-side hypotheses contribute their equation, B-side ones the zero equation.
// Combination nodes scale and merge the lists of their premises, and the root's list becomes the
// resulting term. The classifier and the branch-and-bound flag are set per call before the walk,
// because the literal lookups and side tests read them. Lists hold bare pointers into storage that
// clear_cache frees, so terms must be built before it runs.
Interpolator::Interpolator(TermManager* tm, Solver* solver, ItpLinearTermMapper* mapper, Mode mode, bool use_floor)
    : tm(tm), solver(solver), mapper(mapper), mode(mode), use_floor(use_floor), epsilon_var(mapper->get_epsilon_var()),
      zero_constraint(mapper->get_zero_constraint())
{
}

Interpolator::~Interpolator()
{
    clear_cache();
    clear_split_cache();
    proof::Proof::release(zero_proof);
}

namespace {

// Restores the lemma's classifier (and frees a flipped one) however the call ends.
struct FlippedClassifier {
    itp::TheoryAtomClassifier* flipped = nullptr;
    ~FlippedClassifier() { delete flipped; }
};

} // namespace

// In NEGATED_B_SUMMARY mode the walk runs with the flipped classifier and the result is negated:
// the negation of an interpolant for (B, A) is an interpolant for (A, B). The guard frees the
// flipped classifier even when a handler throws.
Term_ const* Interpolator::get_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* proof)
{
    FlippedClassifier guard;
    classifier = c;
    if (mode == NEGATED_B_SUMMARY) {
        guard.flipped = new itp::TheoryAtomClassifier(c->flip());
        classifier = guard.flipped;
    }
    bb_lits.clear();
    Term_ const* out;
    if (laz::LaZInternalBBProof* bb = dynamic_cast<laz::LaZInternalBBProof*>(proof)) {
        in_laz_bb = true;
        out = do_get_laz_bb_interpolant(bb);
    } else {
        in_laz_bb = false;
        out = do_get_interpolant(proof);
    }
    // The flipped classifier dies with the guard, so the member must not keep pointing to it after
    // the return.
    classifier = c;
    if (mode == NEGATED_B_SUMMARY) {
        out = tm->make_not(out);
    }
    return out;
}

// Inside a branch-and-bound proof the ids in bb_lits take precedence over the mapper's. Their
// value is an atom pointer whose low bit is the literal's flag: 0x5001 means the atom at 0x5000
// with the flag set.
TheoryLit Interpolator::lit_of(int c)
{
    if (in_laz_bb) {
        auto b = bb_lits.find(c);
        if (b != bb_lits.end()) {
            std::uintptr_t w = reinterpret_cast<std::uintptr_t>(b->second);
            return TheoryLit(reinterpret_cast<Term_ const*>(w & ~std::uintptr_t(1)), (w & 1) != 0);
        }
    }
    return mapper->to_lit(c);
}

LinearTerm Interpolator::linear_term_of(int c)
{
    if (in_laz_bb) {
        auto b = bb_lits.find(c);
        if (b != bb_lits.end()) {
            return mapper->make_linear(lit_of(c));
        }
    }
    return mapper->linear_term(c);
}

// Asks for the atom's own classification first and computes one only when that is UNKNOWN.
itp::TheoryAtomClassifier::status Interpolator::classify(Term_ const* atom) const
{
    itp::TheoryAtomClassifier::status s = classifier->classify_atom(atom);
    if (s == itp::TheoryAtomClassifier::UNKNOWN) {
        s = classifier->classify(atom, false);
    }
    return s;
}

// Descends into uninterpreted terms too, so both f(x) and x are collected. There is no visited
// set: a shared subterm is walked again, and the result set absorbs the duplicate. The stack is a
// reused member, hence the clear.
void Interpolator::collect_vars(Term_ const* t, hsh::HashSet<Term_ const*>* bvars)
{
    term_stack.clear();
    term_stack.push_back(t);
    while (!term_stack.empty()) {
        Term_ const* x = term_stack.back();
        term_stack.pop_back();
        if (!tm->is_interpreted(x->get_symbol())) {
            bvars->insert(x);
        }
        for (std::size_t i = 0; i < x->get_arity(); ++i) {
            term_stack.push_back(x->get_child(i));
        }
    }
}

SummaryList* Interpolator::find_in_cache(proof::Proof* p)
{
    auto f = cache.find(p);
    return f != cache.end() ? f->second : nullptr;
}

// Replaces and frees a list already stored for the node. Lists are separate heap objects, so
// pointers to other nodes' lists stay valid when the cache grows.
SummaryList* Interpolator::store_in_cache(proof::Proof* p)
{
    SummaryList*& slot = cache[p];
    delete slot;
    slot = new SummaryList();
    return slot;
}

// Hands e to clear_cache for deletion; the caller may use it until then but must not delete it.
Equation* Interpolator::own(Equation* e)
{
    owned_equations.push_back(e);
    return e;
}

// Lists, equations, multipliers and guards go together because they point into one another.
void Interpolator::clear_cache()
{
    for (auto& kv : cache) {
        delete kv.second;
    }
    cache.clear();
    while (!owned_equations.empty()) {
        delete owned_equations.back();
        owned_equations.pop_back();
    }
    owned_numbers.clear();
    tight_map.clear();
    tight_guards.clear();
}

// A node stays on the stack until its premises have lists: its handler pushes the missing ones and
// returns, and the next visit finishes the node. The clearing at the start also drops what an
// earlier walk left behind if it threw.
Term_ const* Interpolator::do_get_interpolant(proof::Proof* proof)
{
    hsh::HashSet<Term_ const*> bvars;
    clear_cache();
    to_process.clear();
    // Split lemmas, equality substitution proofs and branch-and-bound lemmas are answered straight
    // from the root, without the walk.
    if (LaEqSplitLemma* s = dynamic_cast<LaEqSplitLemma*>(proof)) {
        Term_ const* out = get_interpolant_from_split_lemma(s);
        clear_cache();
        return out;
    }
    if (laz::LaZEqSubProof* e = dynamic_cast<laz::LaZEqSubProof*>(proof)) {
        Term_ const* out = get_interpolant_from_laz_eqproof(e);
        clear_cache();
        return out;
    }
    if (laz::LaZBBLemma* l = dynamic_cast<laz::LaZBBLemma*>(proof)) {
        Term_ const* out = get_interpolant_from_laz_bb_lemma(l);
        clear_cache();
        return out;
    }
    to_process.push_back(proof);
    while (!to_process.empty()) {
        proof::Proof* n = to_process.back();
        // A shared premise can be pushed more than once before it is handled; later copies are
        // just popped.
        if (find_in_cache(n) != nullptr) {
            to_process.pop_back();
            continue;
        }
        if (LaComb* c = dynamic_cast<LaComb*>(n)) {
            handle_comb(c, bvars);
        } else if (LaHyp* h = dynamic_cast<LaHyp*>(n)) {
            handle_hyp(h, bvars);
        } else if (LaCombImp* i = dynamic_cast<LaCombImp*>(n)) {
            handle_comb_imp(i, bvars);
        } else if (LaNeq* q = dynamic_cast<LaNeq*>(n)) {
            // Only the root may refute a disequality: below it, the node would get no list.
            if (n != proof) {
                throw error("LaNeq below the root of a proof");
            }
            handle_neq(q, bvars);
        } else if (LaFakeHyp* f = dynamic_cast<LaFakeHyp*>(n)) {
            handle_fakehyp(f, bvars);
        } else if (laz::LaZTighteningProof* t = dynamic_cast<laz::LaZTighteningProof*>(n)) {
            if (use_floor) {
                handle_tightproof_floor(t, bvars);
            } else {
                handle_tightproof(t, bvars);
            }
        } else {
            throw Exception(std::string(error("Unrecognized proof rule: ").what()) + "PN4bron5proof5ProofE");
        }
    }
    Term_ const* out;
    if (SummaryList* root = find_in_cache(proof)) {
        out = build_term_from_eq_list(*root);
    } else {
        // Only a LaNeq root ends the loop without a list of its own; its two halves have theirs.
        LaNeq* q = static_cast<LaNeq*>(proof);
        Term_ const* i1 = build_term_from_eq_list(*find_in_cache(q->lt_proof));
        Term_ const* i2 = build_term_from_eq_list(*find_in_cache(q->gt_proof));
        TheoryLit l = lit_of(q->constraint);
        if (l == TheoryLit()) {
            throw error("unmapped neq in a LaNeq rule");
        }
        itp::TheoryAtomClassifier::status s = classify(l.atom());
        // The disequality splits the refutation into a less-than and a greater-than case. A split
        // on a B literal joins the partial interpolants with and, one on an A literal with or. B
        // is tested first, so an atom colorable on both sides counts as B.
        if (classifier->is_B_colorable(s)) {
            out = tm->make_and(i1, i2);
        } else if (classifier->is_A_colorable(s)) {
            out = tm->make_or(i1, i2);
        } else {
            throw error("AB-mixed neq in a LaNeq rule");
        }
    }
    // The result holds under the guards collected during the walk, so it becomes (g1 and g2 and
    // ...) implies out. This must precede clear_cache, which empties the guard list.
    if (!tight_guards.empty()) {
        Term_ const* g = tm->make_true();
        for (Equation* e : tight_guards) {
            g = tm->make_and(g, build_leq_term(e, true));
        }
        out = tm->make_or(tm->make_not(g), out);
    }
    clear_cache();
    return out;
}

// A literal colorable on both sides counts as B and contributes zero. The variables of B literals
// are gathered in bvars, which the merging of lists receives.
void Interpolator::handle_hyp(LaHyp* p, hsh::HashSet<Term_ const*>& bvars)
{
    to_process.pop_back();
    if (is_zero_constr(p->constraint)) {
        store_in_cache(p)->emplace_back(nullptr, &zero);
        return;
    }
    TheoryLit l = lit_of(p->constraint);
    if (l == TheoryLit()) {
        throw error("unknown constraint in LaHyp");
    }
    itp::TheoryAtomClassifier::status s = classify(l.atom());
    if (classifier->is_B_colorable(s)) {
        collect_vars(l.atom(), &bvars);
        store_in_cache(p)->emplace_back(nullptr, &zero);
    } else if (classifier->is_A_colorable(s)) {
        Equation* e = get_as_rhs(p->constraint, p->side);
        store_in_cache(p)->emplace_back(nullptr, e);
    } else {
        throw error("AB-mixed term in LaHyp");
    }
}

void Interpolator::handle_fakehyp(LaFakeHyp* p, hsh::HashSet<Term_ const*>& bvars)
{
    to_process.pop_back();
    TheoryLit l = lit_of(p->constraint);
    if (l == TheoryLit()) {
        throw error("unknown constraint in LaFakeHyp");
    }
    itp::TheoryAtomClassifier::status s = classify(l.atom());
    if (classifier->is_B_colorable(s)) {
        collect_vars(l.atom(), &bvars);
        store_in_cache(p)->emplace_back(nullptr, &zero);
    } else if (classifier->is_A_colorable(s)) {
        // Takes the equation from the node itself and does not register it with own, so the proof
        // must outlive the walk.
        store_in_cache(p)->emplace_back(nullptr, p->expr);
    } else {
        throw error("AB-mixed term in LaFakeHyp");
    }
}

// Null k means 1 and copies the pairs. With k = 3, the pairs (null, e1) and (2, e2) become (3, e1)
// and (6, e2). The lists in and out must differ, as out is cleared first.
void Interpolator::scale_list(QNumber const* k, SummaryList const& in, SummaryList& out)
{
    out.clear();
    out.reserve(in.size());
    for (auto const& pr : in) {
        if (k == nullptr) {
            out.push_back(pr);
        } else if (pr.first == nullptr || pr.first->is_one()) {
            out.emplace_back(const_cast<QNumber*>(k), pr.second);
        } else {
            // A multiplier met by another is multiplied, never dropped.
            owned_numbers.push_back(*k);
            owned_numbers.back() *= *pr.first;
            // The pair keeps the address of the product, so owned_numbers must not move its
            // elements while it grows.
            out.emplace_back(&owned_numbers.back(), pr.second);
        }
    }
}

void Interpolator::handle_comb(LaComb* p, hsh::HashSet<Term_ const*>& bvars)
{
    SummaryList* l1 = find_in_cache(p->premise1);
    SummaryList* l2 = find_in_cache(p->premise2);
    if (l1 == nullptr || l2 == nullptr) {
        if (l1 == nullptr) {
            to_process.push_back(p->premise1);
        }
        if (l2 == nullptr) {
            to_process.push_back(p->premise2);
        }
        return;
    }
    to_process.pop_back();
    // Scaled copies are used because another node may share a premise with a different
    // coefficient; the cached lists stay unscaled.
    SummaryList s1;
    SummaryList s2;
    scale_list(p->coeff1, *l1, s1);
    scale_list(p->coeff2, *l2, s2);
    SummaryList* out = store_in_cache(p);
    combine_eq_coeff_lists(s1, s2, out, bvars);
}

void Interpolator::handle_comb_imp(LaCombImp* p, hsh::HashSet<Term_ const*>& bvars)
{
    SummaryList* l = find_in_cache(p->premise);
    if (l == nullptr) {
        to_process.push_back(p->premise);
        return;
    }
    to_process.pop_back();
    TheoryLit lit = lit_of(p->constraint);
    if (lit == TheoryLit()) {
        throw error("unkonwn constraint in LaCombImp");
    }
    itp::TheoryAtomClassifier::status s = classify(lit.atom());
    SummaryList h;
    if (classifier->is_B_colorable(s)) {
        collect_vars(lit.atom(), &bvars);
        h.emplace_back(nullptr, &zero);
    } else if (classifier->is_A_colorable(s)) {
        // An implied literal is refuted by assuming its opposite, so the A side contributes the
        // equation of the negation, as if it were a hypothesis.
        TheoryLit neg = lit.negation();
        const int c = mapper->to_constraint(neg);
        // The negation of an implied literal need not have an id of its own.
        Equation* e = c != 0 ? get_as_rhs(c, p->side) : get_as_rhs(mapper->make_linear(neg), p->side);
        h.emplace_back(nullptr, e);
    } else {
        throw error("AB-mixed term in LaCombImp");
    }
    combine_eq_coeff_lists(h, *l, store_in_cache(p), bvars);
}

void Interpolator::handle_neq(LaNeq* p, hsh::HashSet<Term_ const*>& /*bvars*/)
{
    const bool has_lt = find_in_cache(p->lt_proof) != nullptr;
    const bool has_gt = find_in_cache(p->gt_proof) != nullptr;
    if (!has_lt || !has_gt) {
        if (!has_lt) {
            to_process.push_back(p->lt_proof);
        }
        if (!has_gt) {
            to_process.push_back(p->gt_proof);
        }
        return;
    }
    // Stores no list; do_get_interpolant joins the two halves once the stack is empty.
    to_process.pop_back();
}

// The conflict behind the lemma is not eq, le and ge together, and the answer is what its A part
// says in terms of the three atoms. With x = y and x <= y on A, A says x < y, which is returned as
// not (x >= y). Here A is tested first, so an atom colorable on both sides counts as A.
Term_ const* Interpolator::get_interpolant_from_split_lemma(LaEqSplitLemma* p)
{
    auto on_a = [&](Term_ const* atom) {
        itp::TheoryAtomClassifier::status s = classify(atom);
        if (classifier->is_A_colorable(s)) {
            return true;
        }
        if (classifier->is_B_colorable(s)) {
            return false;
        }
        throw error("AB-mixed term in LaEqSplitLemma");
    };
    const bool e = on_a(p->eq);
    const bool l = on_a(p->le);
    const bool g = on_a(p->ge);
    if (e && l && g) {
        return tm->make_false();
    }
    if (!e && !l && !g) {
        return tm->make_true();
    }
    if (e && !l && !g) {
        return tm->make_not(p->eq);
    }
    if (!e && l && !g) {
        return p->le;
    }
    if (!e && !l && g) {
        return p->ge;
    }
    // le and ge together amount to the equality.
    if (!e && l && g) {
        return p->eq;
    }
    if (e && l) {
        return tm->make_not(p->ge);
    }
    return tm->make_not(p->le);
}

} // namespace la
} // namespace bron
