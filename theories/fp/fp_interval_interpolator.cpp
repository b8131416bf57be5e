// Partial interpolants: a hypothesis and a lemma get theirs from their own
// colour and their literals' colours, a resolution step combines its premises
// by the pivot's colour. The algorithm only decides how a shared colour reads.

#include "theories/fp/fp_interval_interpolator.h"

#include "foundation/safe_file.h"
#include "itp/eq_subst_interpolator.h"
#include "smtlib/smtlib2_api_tracer.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_interpolator.h"
#include "theories/euf/euf_itp_adapter.h"
#include "theories/euf/interface_equality.h"
#include "theories/fp/fp_rounding_proof.h"

#include <string>

namespace bron {
namespace fp {

using Status = itp::TheoryAtomClassifier::status;

FpIntervalInterpolator::FpIntervalInterpolator(TermManager* t, bool inlining, itp::Interpolator::Algorithm a)
    : tm(t), eq_inlining(inlining), algorithm(a)
{
}

const Term_* FpIntervalInterpolator::formula(TheoryLit l) const
{
    return l.is_negated() ? tm->make_not(l.atom()) : l.atom();
}

const Term_* FpIntervalInterpolator::get_interpolant(itp::TheoryAtomClassifier* k, FpIntervalProof* proof)
{
    // Results are keyed by node, atom or bound, and the colours depend on this classifier's split,
    // so nothing from an earlier request may carry over. The rounding equalities are kept, as they
    // depend on the term manager alone.
    cache.clear();
    term_colors.clear();
    bound_colors.clear();
    proof_colors.clear();
    stack.clear();
    classifier = k;
    if (auto* lemma = dynamic_cast<FpRoundingLemma*>(proof)) {
        // The lemma is valid: its interpolant only says which side may use the term.
        const Status s = classifier->classify(lemma->term, false);
        if (s == Status::B_LOCAL || s == Status::AB_COMMON) {
            return tm->make_true();
        }
        if (s == Status::A_LOCAL) {
            return tm->make_false();
        }
        throw error("uncolorable rounding variable");
    }
    if (auto* fixed = dynamic_cast<FpIntervalSymbolicRounding*>(proof)) {
        // The refutation holds under the listed equalities: put their variables back.
        const Term_* itp = do_get_interpolant(fixed->proof);
        std::vector<const Term_*> from;
        std::vector<const Term_*> to;
        for (const Term_* eq : fixed->atoms) {
            const Term_* x = eq->get_child(0);
            const Term_* y = eq->get_child(1);
            const bool x_constant = tm->is_fprounding_even(x->get_symbol()) || tm->is_fprounding_zero(x->get_symbol()) ||
                                    tm->is_fprounding_plus_inf(x->get_symbol()) ||
                                    tm->is_fprounding_minus_inf(x->get_symbol());
            from.push_back(x_constant ? y : x);
            to.push_back(x_constant ? x : y);
        }
        return tm->substitute(itp, from, to);
    }
    // A clash among rounding-mode equalities comes with a EUF proof, so the EUF interpolator does
    // the work and reads the sides through an adapter over the same classifier.
    if (auto* eqs = dynamic_cast<FpRoundingEqProof*>(proof)) {
        auto* eq_proof = dynamic_cast<euf::EqProof*>(eqs->euf_proof);
        if (eq_proof == nullptr) {
            throw error("unknown proof step");
        }
        if (rounding_equalities.empty()) {
            const Term_* const c[] = {tm->make_fprounding_even(), tm->make_fprounding_zero(),
                                      tm->make_fprounding_plus_inf(), tm->make_fprounding_minus_inf()};
            for (int i = 0; i < 4; ++i) {
                for (int j = i + 1; j < 4; ++j) {
                    rounding_equalities.push_back(make_interface_equality(tm, c[i], c[j]));
                }
            }
        }
        // The solver holds the six as false: both sides may use them.
        for (const Term_* eq : rounding_equalities) {
            classifier->add_A_atom(eq);
            classifier->add_B_atom(eq);
        }
        euf::TheoryClassifierAdapter sides(classifier);
        euf::Interpolator euf_itp(tm, eqs->solver);
        return euf_itp.get_interpolant(&sides, eq_proof);
    }
    return do_get_interpolant(proof);
}

// Evaluates the proof bottom-up with an explicit stack, so its depth does not use the call stack.
// A node stays on the stack until it is handled: hypotheses and lemmas finish in one step, while a
// resolution node first pushes its missing premises and is met again once they are done.
const Term_* FpIntervalInterpolator::do_get_interpolant(FpIntervalProof* proof)
{
    if (eq_inlining) {
        if (const Term_* t = get_eq_interpolant(proof)) {
            return t;
        }
    }
    assign_colors(proof);
    stack.push_back(proof);
    while (!stack.empty()) {
        FpIntervalProof* n = stack.back();
        if (find_in_cache(n) != nullptr) {
            stack.pop_back();
        } else if (FpIntervalHyp* h = dynamic_cast<FpIntervalHyp*>(n)) {
            handle_hyp(h);
        } else if (FpIntervalLemma* l = dynamic_cast<FpIntervalLemma*>(n)) {
            handle_lemma(l);
        } else if (FpIntervalRes* r = dynamic_cast<FpIntervalRes*>(n)) {
            handle_res(r);
        } else {
            throw error("unknown proof step");
        }
    }
    return find_in_cache(proof);
}

void FpIntervalInterpolator::push_premises(FpIntervalRes* r)
{
    stack.push_back(r->first);
    for (const FpIntervalRes::Step& s : r->steps) {
        stack.push_back(s.second);
    }
}

// Passes the leaves below root to visit; resolution nodes are only expanded, so they never get a
// colour. The cache doubles as the set of visited nodes: a node that already has an entry is
// skipped together with its premises, so the cache has to be empty on entry for the whole proof to
// be seen.
template <typename Visit> void FpIntervalInterpolator::walk(FpIntervalProof* root, Visit visit)
{
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        FpIntervalProof* n = stack.back();
        stack.pop_back();
        // The null value marks a visit only; find_in_cache reads such an entry as no result yet.
        if (n == nullptr || !cache.insert({n, nullptr}).second) {
            continue;
        }
        if (FpIntervalRes* r = dynamic_cast<FpIntervalRes*>(n)) {
            push_premises(r);
        } else {
            visit(n);
        }
    }
}

// Splits the hypotheses into the A and B lists and lets the equality substitution work on them
// alone, without the lemmas and resolution steps. A null result makes do_get_interpolant fall back
// to the proof.
const Term_* FpIntervalInterpolator::get_eq_interpolant(FpIntervalProof* proof)
{
    std::vector<TheoryLit> a_lits, b_lits;
    bool shared = false;
    walk(proof, [&](FpIntervalProof* n) {
        FpIntervalHyp* h = dynamic_cast<FpIntervalHyp*>(n);
        if (h == nullptr) {
            return;
        }
        const Status s = classifier->classify_atom(h->lit.atom());
        if (s == itp::TheoryAtomClassifier::B_LOCAL) {
            b_lits.push_back(h->lit);
            proof_colors[n] = COLOR_B;
        } else if (s == itp::TheoryAtomClassifier::A_LOCAL) {
            a_lits.push_back(h->lit);
            proof_colors[n] = COLOR_A;
        } else {
            // A shared hypothesis belongs to neither list: inlining gives
            // up and leaves the request to the proof-based procedure.
            shared = true;
        }
    });
    // The visit marks have to go, or the walk in assign_colors would stop at the root.
    cache.clear();
    stack.clear();
    const Term_* itp = nullptr;
    if (!shared) {
        itp::EqSubstInterpolator eq(tm, classifier);
        itp = eq.get_interpolant(a_lits, b_lits);
    }
    // The fallback colours the proof from scratch, so the colours given here are dropped. After a
    // success they stay, which is all that debug_dump_interpolation_check needs.
    if (itp == nullptr) {
        proof_colors.clear();
    }
    return itp;
}

// Fills the three colour maps from the leaves. A status of AB_MIXED or above is refused before
// color_of, which is a plain cast and has no Color for it.
void FpIntervalInterpolator::assign_colors(FpIntervalProof* proof)
{
    using K = itp::TheoryAtomClassifier;
    walk(proof, [&](FpIntervalProof* n) {
        if (FpIntervalHyp* h = dynamic_cast<FpIntervalHyp*>(n)) {
            const Term_* atom = h->lit.atom();
            // Two classifications meet here: hs colours the node and s colours its literal. A
            // local literal must agree with its node, while a shared literal may stand on either
            // side. For example, hs = A_LOCAL with s = AB_COMMON gives node colour A and literal
            // colour AB, which handle_hyp turns into the literal itself under MCMILLAN.
            const Status hs = classifier->classify_atom(atom);
            if (hs >= K::AB_MIXED) {
                throw error("unclassifiable hyp");
            }
            proof_colors[n] = color_of(hs);
            const Status s = classifier->classify(atom, false);
            if ((s == K::A_LOCAL || s == K::B_LOCAL) && s != hs) {
                throw error("mismatch between hyp and lit color");
            }
            if (s != K::A_LOCAL && s != K::B_LOCAL && s != K::AB_COMMON) {
                throw error("uncolorable atom in hyp");
            }
            term_colors[atom] = color_of(s);
        } else if (FpIntervalLemma* l = dynamic_cast<FpIntervalLemma*>(n)) {
            const FpBoundLit& b0 = l->lits[0];
            const Term_* t = b0.to_lit(tm).atom();
            // In a lemma between two bounds lits[0] is a bound: it colours the node and is
            // coloured as a bound as well. Otherwise it is the negated theory literal, whose own
            // colour comes from the hypothesis that add_res_proof resolves the lemma with, so the
            // loop starts at 1.
            const bool bound_first = b0.var != nullptr;
            const Status ls = bound_first ? classifier->classify(t, false) : classifier->classify_atom(t);
            if (ls >= K::AB_MIXED) {
                throw error("uncolorable atom in lemma");
            }
            proof_colors[n] = color_of(ls);
            for (std::size_t i = bound_first ? 0 : 1; i < l->lits.size(); ++i) {
                FpBoundLit key = l->lits[i];
                // The low bit is the polarity. With it cleared, a bound and its complement share
                // one entry, and the lookup in color clears it in the same way.
                key.value &= ~std::uintptr_t(1);
                const Status v = classifier->classify(key.var, false);
                if (v >= K::AB_MIXED) {
                    throw error("uncolorable bound in lemma");
                }
                // A lemma local to one side may mention shared variables but none local to the
                // other side. A shared lemma passes with bounds of either side.
                if ((ls == K::A_LOCAL && v == K::B_LOCAL) || (ls == K::B_LOCAL && v == K::A_LOCAL)) {
                    throw error("mixed lemma");
                }
                bound_colors[key] = color_of(v);
            }
        }
    });
    cache.clear();
}

namespace {

// How a shared colour reads for literals (proof false) or proof nodes (proof true).
FpIntervalInterpolator::Color resolve(FpIntervalInterpolator::Color c, itp::Interpolator::Algorithm a, bool proof)
{
    if (c != FpIntervalInterpolator::COLOR_AB) {
        return c;
    }
    // A shared pivot is therefore joined by a conjunction under MCMILLAN, by a disjunction under
    // MCMILLAN_PRIME, and by the two-part formula of handle_res under SYMMETRIC. With an algorithm
    // outside these three a shared node stays COLOR_AB, which handle_hyp and handle_lemma refuse.
    switch (a) {
    case itp::Interpolator::MCMILLAN: return FpIntervalInterpolator::COLOR_B;
    case itp::Interpolator::SYMMETRIC: return proof ? FpIntervalInterpolator::COLOR_B : c;
    case itp::Interpolator::MCMILLAN_PRIME: return FpIntervalInterpolator::COLOR_A;
    default: return c;
    }
}

} // namespace

FpIntervalInterpolator::Color FpIntervalInterpolator::color(TheoryLit l) const
{
    auto it = term_colors.find(l.atom());
    if (it == term_colors.end()) {
        throw error("uncolored lit");
    }
    return resolve(it->second, algorithm, false);
}

FpIntervalInterpolator::Color FpIntervalInterpolator::color(const FpBoundLit& l) const
{
    if (l.var == nullptr) {
        return color(l.to_lit(tm));
    }
    FpBoundLit key = l;
    key.value &= ~std::uintptr_t(1);
    auto it = bound_colors.find(key);
    if (it == bound_colors.end()) {
        throw error("uncolored bound");
    }
    return resolve(it->second, algorithm, false);
}

FpIntervalInterpolator::Color FpIntervalInterpolator::color(FpIntervalProof* p) const
{
    auto it = proof_colors.find(p);
    if (it == proof_colors.end()) {
        throw error("uncolored proof");
    }
    return resolve(it->second, algorithm, true);
}

const Term_* FpIntervalInterpolator::find_in_cache(const FpIntervalProof* p) const
{
    auto it = cache.find(p);
    return it == cache.end() ? nullptr : it->second;
}

void FpIntervalInterpolator::store_in_cache(const FpIntervalProof* p, const Term_* t) { cache[p] = t; }

// An A hypothesis gives its literal as the partial interpolant, or false when the literal reads as
// A too. A B hypothesis gives the negated literal, or true when the literal reads as B too. For a
// shared literal x in an A hypothesis this is x under MCMILLAN and false under MCMILLAN_PRIME.
void FpIntervalInterpolator::handle_hyp(FpIntervalHyp* h)
{
    stack.pop_back();
    const Color p = color(h);
    if (p != COLOR_A && p != COLOR_B) {
        throw error("bad color for hyp");
    }
    const Color k = color(h->lit);
    const Term_* f = formula(h->lit);
    const Term_* itp;
    if (p == COLOR_A) {
        itp = k == COLOR_A ? tm->make_false() : f;
    } else {
        itp = k == COLOR_B ? tm->make_true() : formula(h->lit.negation());
    }
    store_in_cache(h, itp);
}

// An A lemma gives the disjunction of its literals that do not read as A; a B lemma gives the
// negated disjunction of those that do not read as B. With two shared literals in an A lemma,
// MCMILLAN reads both as B and stores their disjunction, while MCMILLAN_PRIME reads both as A and
// stores false.
void FpIntervalInterpolator::handle_lemma(FpIntervalLemma* l)
{
    stack.pop_back();
    const Color p = color(l);
    if (p == COLOR_AB) {
        throw error("bad color for lemma");
    }
    // False is neutral for the disjunction, so a lemma without a selected literal ends as false on
    // side A and as its negation, true, on side B.
    const Term_* itp = tm->make_false();
    for (const FpBoundLit& b : l->lits) {
        const Color k = color(b);
        if (k != COLOR_A && k != COLOR_B && k != COLOR_AB) {
            throw error("bad status for literal in lemma");
        }
        if (k == COLOR_AB || (k == COLOR_B && p == COLOR_A) || (k == COLOR_A && p == COLOR_B)) {
            itp = tm->make_or(itp, formula(b.to_lit(tm)));
        }
    }
    store_in_cache(l, p == COLOR_A ? itp : tm->make_not(itp));
}

// When premises lack a result, this visit only pushes them and leaves r below them on the stack. A
// later visit finds them all cached and folds the steps from left to right.
void FpIntervalInterpolator::handle_res(FpIntervalRes* r)
{
    bool pushed = false;
    if (find_in_cache(r->first) == nullptr) {
        stack.push_back(r->first);
        pushed = true;
    }
    for (const FpIntervalRes::Step& s : r->steps) {
        if (find_in_cache(s.second) == nullptr) {
            stack.push_back(s.second);
            pushed = true;
        }
    }
    if (pushed) {
        return;
    }
    stack.pop_back();
    const Term_* itp = find_in_cache(r->first);
    for (const FpIntervalRes::Step& s : r->steps) {
        const Term_* j = find_in_cache(s.second);
        switch (color(s.first)) {
        case COLOR_B: itp = tm->make_and(itp, j); break;
        case COLOR_A: itp = tm->make_or(itp, j); break;
        case COLOR_AB: {
            // The step's premise holds the pivot and the clause so far holds its negation x. The
            // formula selects between the two partial interpolants: it equals itp when x is false
            // and j when x is true.
            const Term_* x = formula(s.first.negation().to_lit(tm));
            itp = tm->make_and(tm->make_or(x, itp), tm->make_or(tm->make_not(x), j));
            break;
        }
        default: throw error("bad status for pivot");
        }
    }
    store_in_cache(r, itp);
}

// Needs the colours left by get_interpolant on this proof; a hypothesis without one makes color
// throw. The first file asserts A and not itp, the second B and itp. The split uses the resolved
// colours, so a shared hypothesis goes to the side the algorithm reads it as.
void FpIntervalInterpolator::debug_dump_interpolation_check(FpIntervalProof* proof, const Term_* itp)
{
    static int check = 1;
    stack.clear();
    cache.clear();
    const Term_* a = tm->make_true();
    const Term_* b = tm->make_true();
    walk(proof, [&](FpIntervalProof* n) {
        if (FpIntervalHyp* h = dynamic_cast<FpIntervalHyp*>(n)) {
            const Color c = color(h);
            if (c == COLOR_B) {
                b = tm->make_and(b, formula(h->lit));
            } else if (c == COLOR_A) {
                a = tm->make_and(a, formula(h->lit));
            } else {
                throw error("bad status hyp");
            }
        }
    });
    const std::string n = std::to_string(check);
    // Debug files only when asked, and never through a link.
    {
        private_file_ostream out(("a_impl_itp_" + n + ".smt2").c_str());
        if (out.is_open()) {
            SmtLib2TermPrinter printer(tm, nullptr, "", "", true, nullptr);
            printer.print_formula(out, tm->make_and(a, tm->make_not(itp)));
            out << "(check-sat)\n" << std::flush;
        }
    }
    {
        private_file_ostream out(("b_and__itp_" + n + ".smt2").c_str());
        if (out.is_open()) {
            SmtLib2TermPrinter printer(tm, nullptr, "", "", true, nullptr);
            printer.print_formula(out, tm->make_and(b, itp));
            out << "(check-sat)\n" << std::flush;
        }
    }
    ++check;
}

void FpIntervalInterpolator::debug_dump_interpolation_query(FpIntervalProof* proof, const char* filename)
{
    using K = itp::TheoryAtomClassifier;
    std::vector<TheoryLit> a_lits, b_lits;
    walk(proof, [&](FpIntervalProof* n) {
        if (FpIntervalHyp* h = dynamic_cast<FpIntervalHyp*>(n)) {
            const Status s = classifier->classify_atom(h->lit.atom());
            if (s >= K::AB_MIXED) {
                throw error("bad status hyp");
            }
            // A shared hypothesis is asserted in both groups here, whereas the interpolation check
            // puts it on one side.
            if (s == K::A_LOCAL || s == K::AB_COMMON) {
                a_lits.push_back(h->lit);
            }
            if (s == K::B_LOCAL || s == K::AB_COMMON) {
                b_lits.push_back(h->lit);
            }
        }
    });
    private_file_ostream out(filename);
    if (!out.is_open()) {
        return;
    }
    SmtLib2ApiTracer tracer(nullptr, tm, out, true, false);
    tracer.trace_set_interpolation_group(1);
    for (TheoryLit l : a_lits) {
        tracer.trace_assert_formula(formula(l));
    }
    tracer.trace_set_interpolation_group(2);
    for (TheoryLit l : b_lits) {
        tracer.trace_assert_formula(formula(l));
    }
    tracer.trace_check();
    tracer.trace_get_interpolant({1});
}

} // namespace fp
} // namespace bron
