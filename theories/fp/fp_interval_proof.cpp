// Interval proofs. Every bound is one polarity of a literal var >= c, so a
// bound and its complement resolve; lemmas are hash-consed so that a
// deduction repeated in later conflicts shares one node.

#include "theories/fp/fp_interval_proof.h"

#include "foundation/safe_file.h"
#include "foundation/sort.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_interval_domain.h"

#include <iostream>
#include <string>

namespace bron {
namespace fp {

// ---- bound literals ------------------------------------------------------------------

TheoryLit FpBoundLit::to_lit(TermManager* tm) const
{
    // Without a variable the term is the theory atom itself. With one it is a floating-point
    // numeral c, and the literal reads var >= c in an order where NaN lies below -inf and -0 below
    // +0.
    if (var == nullptr) {
        return TheoryLit(term(), is_negated());
    }
    const Term_* num = term();
    IEEEFloat::format f;
    QNumber bits;
    tm->is_fp_type(num->get_symbol()->get_output_type(), &f);
    tm->is_number(num->get_symbol(), &bits);
    const IEEEFloat c = IEEEFloat::from_bits(bits, f);
    const Term_* atom;
    if (c.is_nan()) {
        atom = tm->make_true(); // every value lies at or above NaN
    } else if (!c.is_zero()) {
        atom = tm->make_fp_le(num, var);
    } else {
        // Both zeros start from +0 <= var, which -0 satisfies too. For c = -0 that is already
        // right; for c = +0 the value -0 has to be excluded. So var = -0 satisfies [var >= -0] but
        // not [var >= +0].
        IEEEFloat z(c);
        z.set_sign(false);
        const Term_* pzero = tm->make_fp_bits_number(z.get_bits(), f.exp_width, f.mant_width);
        atom = tm->make_fp_le(pzero, var);
        if (!c.get_sign()) {
            // The IEEE comparison does not tell -0 from +0.
            z.set_sign(true);
            const Term_* nzero = tm->make_fp_bits_number(z.get_bits(), f.exp_width, f.mant_width);
            atom = tm->make_and(atom, tm->make_not(tm->make_equal(var, nzero)));
        }
    }
    return TheoryLit(atom, is_negated());
}

std::string FpBoundLit::to_str() const
{
    if (undefined()) {
        return "tlit_Undef";
    }
    const std::string neg = is_negated() ? "~" : "";
    if (var == nullptr) {
        return neg + std::to_string(term()->get_id());
    }
    return neg + "[" + std::to_string(var->get_id()) + " >= " + std::to_string(term()->get_id()) + "]";
}

std::string FpBoundLit::to_term_str() const
{
    if (undefined()) {
        return "tlit_Undef";
    }
    if (var == nullptr) {
        return (is_negated() ? "~" : "") + term()->to_str();
    }
    return "[" + var->to_str() + (is_negated() ? " < " : " >= ") + term()->to_str() + "]";
}

// ---- nodes ---------------------------------------------------------------------------------

namespace {

std::string lit_text(const FpBoundLit& l, bool terms) { return terms ? l.to_term_str() : l.to_str(); }

} // namespace

void FpIntervalProof::debug_dump_rec(std::ostream&, int, bool) const { }

void FpIntervalProof::debug_dump(bool terms) const
{
    debug_dump_rec(std::cout, 0, terms);
    std::cout << std::endl;
}

void FpIntervalHyp::debug_dump_rec(std::ostream& os, int indent, bool terms) const
{
    os << std::string(static_cast<std::size_t>(indent), ' ') << "(HYP " << lit_text(FpBoundLit::of(lit), terms) << ")";
}

void FpIntervalLemma::debug_dump_rec(std::ostream& os, int indent, bool terms) const
{
    os << std::string(static_cast<std::size_t>(indent), ' ') << "(LEMMA";
    if (!lits.empty() && lits[0].var != nullptr) {
        os << "-BOUNDS";
    }
    for (const FpBoundLit& l : lits) {
        os << " " << lit_text(l, terms);
    }
    os << ")";
}

FpIntervalRes::~FpIntervalRes()
{
    proof::Proof::release(first);
    for (Step& s : steps) {
        proof::Proof::release(s.second);
    }
}

void FpIntervalRes::debug_dump_rec(std::ostream& os, int indent, bool terms) const
{
    os << std::string(static_cast<std::size_t>(indent), ' ') << "(RES\n";
    first->debug_dump_rec(os, indent + 1, terms);
    for (const Step& s : steps) {
        os << " " << lit_text(s.first, terms) << "\n";
        s.second->debug_dump_rec(os, indent + 1, terms);
    }
    os << ")";
}

// ---- the manager ---------------------------------------------------------------------------

bool FpIntervalProofManager::Lemma_lt(const FpBoundLit& a, const FpBoundLit& b)
{
    // Negated literals come first, then theory literals ahead of bounds, then the order of
    // variable and term ids. Constants are ordered by id and not by value: the order only has to
    // be fixed and to put equal literals side by side.
    if (a.is_negated() != b.is_negated()) {
        return a.is_negated();
    }
    if (a.var == b.var) {
        return a.term()->get_id() < b.term()->get_id();
    }
    if ((a.var == nullptr) != (b.var == nullptr)) {
        return a.var == nullptr;
    }
    return a.var->get_id() < b.var->get_id();
}

std::uint64_t FpIntervalProofManager::Lemma_hash_eq::operator()(const FpIntervalLemma* l) const
{
    std::uint64_t h = 0;
    for (const FpBoundLit& lit : l->lits) {
        const std::uint64_t m = lit.var == nullptr ? 0 : lit.var->get_id() << 32;
        // The mix depends on the position of each literal, and equality compares the vectors in
        // order, so two lemmas share a node only when their literals are listed in the same order.
        // Both forms of new_tlemma therefore fix one.
        h ^= (h >> 2) + (h << 6) + m + lit.value;
    }
    return h;
}

bool FpIntervalProofManager::Lemma_hash_eq::operator()(const FpIntervalLemma* a, const FpIntervalLemma* b) const
{
    return a->lits == b->lits;
}

FpIntervalProofManager::FpIntervalProofManager(TermManager* t, FpIntervalDomain* d) : tm(t), domain(d) { }

FpIntervalProofManager::~FpIntervalProofManager()
{
    proof::Proof::release(current);
    proof::Proof::release(unsat);
    for (Step& s : res_chain) {
        proof::Proof::release(s.second);
    }
    for (auto& entry : pending_steps) {
        for (Step& s : entry.second) {
            proof::Proof::release(s.second);
        }
    }
    for (auto& entry : constraint_proofs) {
        proof::Proof::release(entry.second);
    }
    for (FpIntervalLemma* l : lemma_cache) {
        proof::Proof::release(l);
    }
}

// Turns a bound into one polarity of var >= c, so that a bound and its complement use the same
// literal and can resolve. The upper bound x <= v becomes ~[x >= w], with w the next value above
// v; with negate set it becomes [x >= w], which is the negation of x <= v.
FpBoundLit FpIntervalProofManager::make_pivot_lit(const FpBoundElement* const& e, bool negate) const
{
    IEEEFloat v = e->value;
    const IEEEFloat::format f = v.get_format();
    bool negated = negate;
    if (!e->is_lower()) {
        // var <= v is not var >= (the value above v). Past +inf lies no value:
        // var <= +inf always holds, as var >= NaN does; below a NaN bound
        // only NaN is left, which is var < -inf.
        if (v.is_inf() && !v.get_sign()) {
            v.self_nan();
        } else if (v.is_nan()) {
            v.self_inf(true);
            negated = !negate;
        } else {
            v.packed_next(true);
            negated = !negate;
        }
    }
    if (v.is_nan()) {
        v.self_nan();
    }
    const Term_* num = tm->make_fp_bits_number(v.get_bits(), f.exp_width, f.mant_width);
    return FpBoundLit(e->term(), num, negated);
}

// Takes over the caller's reference to l and returns a node with one reference for the caller. A
// duplicate is dropped in favour of the cached node; a new one gets a second reference, which the
// cache holds until the manager is destroyed.
FpIntervalLemma* FpIntervalProofManager::cached(FpIntervalLemma* l)
{
    auto it = lemma_cache.find(l);
    if (it != lemma_cache.end()) {
        proof::Proof::release(l);
        (*it)->retain();
        return *it;
    }
    l->retain();
    lemma_cache.insert(l);
    return l;
}

// Builds the clause saying that the theory literal of c and the premises together imply e: the
// negated literal, the negated premises and e. With two premises it has four literals, or three
// when e is the bottom and the clause states a conflict.
FpIntervalLemma* FpIntervalProofManager::new_tlemma(const FpBoundElement* const& e,
                                                    const std::vector<const FpBoundElement*>& premises,
                                                    const FpTLitConstraint* c)
{
    std::vector<FpBoundLit> lits;
    lits.reserve(premises.size() + 2);
    lits.push_back(FpBoundLit::of(c->lit.negation()));
    for (const FpBoundElement* p : premises) {
        lits.push_back(make_pivot_lit(p, true));
    }
    if (e != domain->get_bottom()) {
        lits.push_back(make_pivot_lit(e, false));
    }
    // The theory literal stays at index 0, where the interpolator's colouring and the dump look
    // for it. The rest is sorted so that a repeated deduction finds its cached node.
    sortimpl::sort(lits.begin() + 1, lits.size() - 1, Lemma_lt);
    return cached(new FpIntervalLemma(std::move(lits)));
}

// The clause "not a, or b", which holds when a entails b. Callers pass the entailing bound first,
// so the same pair gives the same literal order without sorting.
FpIntervalLemma* FpIntervalProofManager::new_tlemma(const FpBoundElement* const& a, const FpBoundElement* const& b)
{
    return cached(new FpIntervalLemma({make_pivot_lit(a, true), make_pivot_lit(b, false)}));
}

// Takes over the caller's references to both premises. The pivot must occur in premise and its
// negation in first, as debug_check_unsat_proof requires.
FpIntervalRes* FpIntervalProofManager::new_res(FpIntervalProof* first, FpBoundLit pivot, FpIntervalProof* premise)
{
    return new FpIntervalRes(first, {Step(pivot, premise)});
}

// Nothing is released here: the last chain has to have been closed by end_proof, and its result
// taken by set_proof or set_unsat_proof, before the next proof begins.
void FpIntervalProofManager::begin_proof()
{
    res_chain.clear();
    pending_steps.clear();
    marked.clear();
    current = nullptr;
}

// Adds the step that resolves on b, the bound as the analysis uses it, against its reason r; a is
// the bound as it stands on the trail. With the bottom as b there is no pivot, so that step has to
// be the first of the chain, the one entry whose pivot end_proof ignores.
void FpIntervalProofManager::add_res_proof(unsigned long position, const FpBoundElement* const& a,
                                           const FpBoundElement* const& b, const FpConstraint& r,
                                           const std::vector<const FpBoundElement*>& premises)
{
    const bool bottom = b == domain->get_bottom();
    const FpBoundLit pivot = bottom ? FpBoundLit() : make_pivot_lit(b, false);
    FpIntervalProof* step;
    if (const FpTLitConstraint* t = dynamic_cast<const FpTLitConstraint*>(&r)) {
        FpIntervalLemma* lemma = new_tlemma(b, premises, t);
        FpIntervalProof* hyp = get_proof(&r);
        hyp->retain();
        // The resolution removes the theory literal and leaves a clause in which the premises
        // imply b. The lemma is built for b directly, so a plays no part in this case.
        step = new_res(lemma, FpBoundLit::of(t->lit), hyp);
    } else {
        step = get_proof(&r);
        step->retain();
        if (!bottom) {
            const FpBoundLit on_trail = make_pivot_lit(a, false);
            // For a trail bound x >= 2 marked as x >= 1, the lemma is ~[x >= 2] or [x >= 1].
            // Resolved with the clause of r on [x >= 2], it leaves a clause with [x >= 1], the
            // pivot recorded for this step.
            if (on_trail != pivot) {
                // The analysis marked a weaker bound than the trail's: weaken the clause.
                step = new_res(new_tlemma(a, b), on_trail, step);
            }
        }
    }
    // The steps waiting for this position go in first: each replaces a weaker literal in the
    // running clause by the stronger one, which the step added below can then resolve away.
    auto it = pending_steps.find(position);
    if (it != pending_steps.end()) {
        res_chain.insert(res_chain.end(), it->second.begin(), it->second.end());
        pending_steps.erase(position);
    }
    res_chain.emplace_back(pivot, step);
}

void FpIntervalProofManager::add_marking_proof(unsigned long position, const FpBoundElement* const& stronger,
                                               const FpBoundElement* const& weaker)
{
    const FpBoundLit w = make_pivot_lit(weaker, false);
    if (make_pivot_lit(stronger, false) == w) {
        return;
    }
    FpIntervalLemma* lemma = new_tlemma(stronger, weaker);
    // One step removes the weaker literal from the running clause, so a second one with the same
    // lemma would find no pivot to resolve on.
    if (marked.count(lemma) != 0) {
        proof::Proof::release(lemma);
        return;
    }
    marked.insert(lemma);
    pending_steps[position].emplace_back(w, lemma);
}

// Turns the collected chain into current. Steps still pending belong to positions that
// add_res_proof did not take up; they rewrite literals that stay in the final clause. The chain
// must hold at least one entry, and a single entry becomes the proof itself without a resolution
// node.
void FpIntervalProofManager::end_proof()
{
    proof::Proof::release(current);
    for (auto& entry : pending_steps) {
        res_chain.insert(res_chain.end(), entry.second.begin(), entry.second.end());
    }
    pending_steps.clear();
    if (res_chain.size() == 1) {
        current = res_chain[0].second;
    } else {
        current = new FpIntervalRes(res_chain[0].second, std::vector<Step>(res_chain.begin() + 1, res_chain.end()));
    }
    // The references now belong to current.
    res_chain.clear();
}

// Keeps the proof in step with a clause that loses a literal: as removed entails kept, resolving
// current on removed with their lemma leaves kept in its place. The new node takes over the
// reference held by current.
void FpIntervalProofManager::notify_redundant(const FpBoundElement& removed, const FpBoundElement& kept)
{
    const FpBoundElement* r = &removed;
    const FpBoundElement* k = &kept;
    FpIntervalLemma* lemma = new_tlemma(r, k);
    current = new_res(lemma, make_pivot_lit(r, false), current);
}

// A theory literal gets a hypothesis of its own; any other constraint takes over the proof in
// current, which is left null. An older proof stored under the same address is released and
// replaced.
void FpIntervalProofManager::set_proof(const FpConstraint& c)
{
    FpIntervalProof* p;
    if (const FpTLitConstraint* t = dynamic_cast<const FpTLitConstraint*>(&c)) {
        p = new FpIntervalHyp(t->lit);
    } else {
        p = current;
        current = nullptr;
    }
    auto ins = constraint_proofs.insert({&c, p});
    if (!ins.second) {
        proof::Proof::release(ins.first->second);
        ins.first->second = p;
    }
}

// The result is borrowed, so a caller that stores it has to retain it. The constraint must have
// gone through set_proof, as the lookup has no fallback.
FpIntervalProof* FpIntervalProofManager::get_proof(const FpConstraint* c) const
{
    return constraint_proofs.find(c)->second;
}

void FpIntervalProofManager::set_unsat_proof()
{
    proof::Proof::release(unsat);
    unsat = current;
    current = nullptr;
}

// ---- checking and printing -------------------------------------------------------------

void FpIntervalProofManager::debug_sort_for_check(std::vector<FpBoundLit>& lits)
{
    sortimpl::sort(lits.begin(), lits.size(), Lemma_lt);
    std::size_t out = 0;
    // Sorting has put equal literals next to each other, so comparing with the last kept one is
    // enough: a, a, b ends as a, b.
    for (std::size_t i = 0; i < lits.size(); ++i) {
        if (out == 0 || lits[out - 1] != lits[i]) {
            lits[out++] = lits[i];
        }
    }
    lits.resize(out);
}

namespace {

bool contains(const std::vector<FpBoundLit>& c, const FpBoundLit& l)
{
    for (const FpBoundLit& x : c) {
        if (x == l) {
            return true;
        }
    }
    return false;
}

void print_lits(const std::vector<FpBoundLit>& lits)
{
    for (const FpBoundLit& l : lits) {
        std::cout << l.to_str() << " ";
    }
    std::cout << "\n";
}

} // namespace

// Recomputes the clause of each node bottom-up and compares that of p with expected, or with the
// empty clause when expected is null. A malformed step returns false without output, while a wrong
// final clause is also printed.
bool FpIntervalProofManager::debug_check_unsat_proof(FpIntervalProof* p, const std::vector<FpBoundLit>* expected) const
{
    hsh::HashMap<const FpIntervalProof*, std::vector<FpBoundLit>> clauses;
    std::vector<const FpIntervalProof*> stack{p};
    while (!stack.empty()) {
        const FpIntervalProof* n = stack.back();
        if (clauses.count(n) != 0) {
            stack.pop_back();
            continue;
        }
        if (const FpIntervalHyp* h = dynamic_cast<const FpIntervalHyp*>(n)) {
            clauses[n] = {FpBoundLit::of(h->lit)};
            stack.pop_back();
            continue;
        }
        if (const FpIntervalLemma* l = dynamic_cast<const FpIntervalLemma*>(n)) {
            std::vector<FpBoundLit> c = l->lits;
            debug_sort_for_check(c);
            clauses[n] = std::move(c);
            stack.pop_back();
            continue;
        }
        const FpIntervalRes* r = dynamic_cast<const FpIntervalRes*>(n);
        if (r == nullptr) {
            return false;
        }
        bool ready = true;
        if (clauses.count(r->first) == 0) {
            stack.push_back(r->first);
            ready = false;
        }
        for (const Step& s : r->steps) {
            if (clauses.count(s.second) == 0) {
                stack.push_back(s.second);
                ready = false;
            }
        }
        if (!ready) {
            continue;
        }
        std::vector<FpBoundLit> c = clauses.find(r->first)->second;
        for (const Step& s : r->steps) {
            const std::vector<FpBoundLit>& d = clauses.find(s.second)->second;
            const FpBoundLit q = s.first, nq = s.first.negation();
            // The running clause must hold the negated pivot but not the pivot, and the premise
            // the reverse: {~q, a} and {q, b} resolve on q to {a, b}.
            if (!contains(c, nq) || contains(c, q) || !contains(d, q) || contains(d, nq)) {
                return false;
            }
            std::vector<FpBoundLit> next;
            for (const FpBoundLit& l : c) {
                if (l != nq) {
                    next.push_back(l);
                }
            }
            for (const FpBoundLit& l : d) {
                if (l != q) {
                    next.push_back(l);
                }
            }
            debug_sort_for_check(next);
            c = std::move(next);
        }
        clauses[n] = std::move(c);
        stack.pop_back();
    }
    const std::vector<FpBoundLit>& got = clauses.find(p)->second;
    bool ok;
    if (expected == nullptr) {
        ok = got.empty();
    } else {
        std::vector<FpBoundLit> want = *expected;
        debug_sort_for_check(want);
        ok = want == got;
    }
    if (!ok) {
        std::cout << "ERROR, expected: ";
        if (expected == nullptr) {
            std::cout << "<empty>";
        } else {
            print_lits(*expected);
        }
        std::cout << ", GOT: ";
        print_lits(got);
    }
    return ok;
}

void FpIntervalProofManager::debug_dump_proof(FpIntervalProof* p, std::ostream& os, int indent) const
{
    p->debug_dump_rec(os, indent, false);
}

void FpIntervalProofManager::debug_dump_proof(FpIntervalProof* p) const
{
    std::cout << "BEGIN PROOF\n";
    debug_dump_proof(p, std::cout, 0);
    std::cout << "\nEND PROOF" << std::endl;
}

// Collects each lemma once, however often the proof uses it, and writes its negation to a file of
// its own. The lemma is valid exactly when the formula in that file is unsatisfiable.
void FpIntervalProofManager::debug_dump_lemmas(FpIntervalProof* p) const
{
    std::vector<const FpIntervalLemma*> lemmas;
    hsh::HashSet<const FpIntervalProof*> seen;
    std::vector<const FpIntervalProof*> stack{p};
    while (!stack.empty()) {
        const FpIntervalProof* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) {
            continue;
        }
        if (const FpIntervalLemma* l = dynamic_cast<const FpIntervalLemma*>(n)) {
            lemmas.push_back(l);
        } else if (const FpIntervalRes* r = dynamic_cast<const FpIntervalRes*>(n)) {
            stack.push_back(r->first);
            for (const Step& s : r->steps) {
                stack.push_back(s.second);
            }
        }
    }
    for (std::size_t i = 0; i < lemmas.size(); ++i) {
        const Term_* disj = tm->make_false();
        for (const FpBoundLit& l : lemmas[i]->lits) {
            const TheoryLit t = l.to_lit(tm);
            disj = tm->make_or(disj, t.is_negated() ? tm->make_not(t.atom()) : t.atom());
        }
        // Written only when asked, and never through a link.
        private_file_ostream out(("iclemma_" + std::to_string(i) + ".smt2").c_str());
        if (!out.is_open()) {
            continue;
        }
        out << ";; lemma: " << static_cast<const void*>(lemmas[i]) << "\n";
        SmtLib2TermPrinter printer(tm, nullptr, "", "", true, nullptr);
        printer.print_formula(out, tm->make_not(disj));
        out << "(check-sat)\n";
    }
}

} // namespace fp
} // namespace bron
