#ifndef BRON_THEORIES_FP_FP_INTERVAL_PROOF_H
#define BRON_THEORIES_FP_FP_INTERVAL_PROOF_H

// Resolution proofs of interval conflicts over bound literals: hypotheses for
// assumed literals, lemmas for single deductions and bound implications, and
// resolution chains; the recorder that the interval search drives.

#include "foundation/hashtable.h"
#include "proof/proof.h"
#include "theories/fp/fp_interval.h"
#include "theory/theory_lit.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bron {

class TermManager;

namespace fp {

class FpIntervalDomain;

// var >= c in the packed order (negated: var < c), or a theory literal when var is null.
struct FpBoundLit {
    const Term_* var = nullptr;
    // The numeral of c (or the atom), with the negation flag in bit 0.
    std::uintptr_t value = 0;

    FpBoundLit() = default;
    FpBoundLit(const Term_* v, const Term_* t, bool negated)
        : var(v), value(reinterpret_cast<std::uintptr_t>(t) | (negated ? 1u : 0u))
    {
    }
    // The bound literal standing for a theory literal.
    static FpBoundLit of(TheoryLit l) { return FpBoundLit(nullptr, l.atom(), l.is_negated()); }

    // The numeral (or atom) without the flag.
    const Term_* term() const { return reinterpret_cast<const Term_*>(value & ~std::uintptr_t(1)); }
    // Whether the literal is negated.
    bool is_negated() const { return (value & 1) != 0; }
    // Whether both words are zero.
    bool undefined() const { return var == nullptr && value == 0; }
    // The other polarity.
    FpBoundLit negation() const
    {
        FpBoundLit l = *this;
        l.value ^= 1;
        return l;
    }
    bool operator==(const FpBoundLit& o) const { return var == o.var && value == o.value; }
    bool operator!=(const FpBoundLit& o) const { return !(*this == o); }

    // The literal as a formula over the term manager's terms.
    TheoryLit to_lit(TermManager* tm) const;
    // Short text: ids only.
    std::string to_str() const;
    // Text with the terms.
    std::string to_term_str() const;
};

// Base of the interval proof nodes.
class FpIntervalProof : public proof::Proof {
public:
    // Prints the tree below this node; the default prints nothing.
    virtual void debug_dump_rec(std::ostream& os, int indent, bool terms) const;
    // Prints the tree to standard output.
    void debug_dump(bool terms) const;
};

// An assumed theory literal.
class FpIntervalHyp : public FpIntervalProof {
public:
    explicit FpIntervalHyp(TheoryLit l) : lit(l) { }
    void debug_dump_rec(std::ostream& os, int indent, bool terms) const override;

    TheoryLit lit;
};

// A valid clause: one deduction, or a bound implying a weaker one.
class FpIntervalLemma : public FpIntervalProof {
public:
    explicit FpIntervalLemma(std::vector<FpBoundLit> l) : lits(std::move(l)) { }
    void debug_dump_rec(std::ostream& os, int indent, bool terms) const override;

    std::vector<FpBoundLit> lits;
};

// A resolution chain: first, then each (pivot, premise) in order.
class FpIntervalRes : public FpIntervalProof {
public:
    using Step = std::pair<FpBoundLit, FpIntervalProof*>;
    // Takes the caller's references to first and the premises.
    FpIntervalRes(FpIntervalProof* f, std::vector<Step> s) : first(f), steps(std::move(s)) { }
    ~FpIntervalRes() override;
    void debug_dump_rec(std::ostream& os, int indent, bool terms) const override;

    FpIntervalProof* first;
    std::vector<Step> steps;
};

// Records the proofs of the conflicts of one check.
class FpIntervalProofManager {
public:
    using Step = FpIntervalRes::Step;

    // The order of the literals of a theory lemma.
    static bool Lemma_lt(const FpBoundLit& a, const FpBoundLit& b);
    // Hash and equality of lemmas by their literals.
    struct Lemma_hash_eq {
        std::uint64_t operator()(const FpIntervalLemma* l) const;
        bool operator()(const FpIntervalLemma* a, const FpIntervalLemma* b) const;
    };

    FpIntervalProofManager(TermManager* tm, FpIntervalDomain* domain);
    virtual ~FpIntervalProofManager();
    FpIntervalProofManager(const FpIntervalProofManager&) = delete;
    FpIntervalProofManager& operator=(const FpIntervalProofManager&) = delete;

    // Starts recording a conflict.
    void begin_proof();
    // One resolution step: the bound a at a trail position, marked as b, deduced by r from premises.
    void add_res_proof(unsigned long position, const FpBoundElement* const& a, const FpBoundElement* const& b,
                       const FpConstraint& r, const std::vector<const FpBoundElement*>& premises);
    // Queues the weakening of stronger to weaker for a trail position.
    void add_marking_proof(unsigned long position, const FpBoundElement* const& stronger,
                           const FpBoundElement* const& weaker);
    // Turns the recorded chain into the proof of the clause being learned.
    void end_proof();
    // The learned clause lost removed in favour of the weaker kept.
    virtual void notify_redundant(const FpBoundElement& removed, const FpBoundElement& kept);
    // Stores the proof of a constraint entering the search.
    void set_proof(const FpConstraint& c);
    // The stored proof of c.
    FpIntervalProof* get_proof(const FpConstraint* c) const;
    // The proof being learned becomes the unsatisfiability proof.
    void set_unsat_proof();
    // The unsatisfiability proof, or null.
    FpIntervalProof* get_unsat_proof() const { return unsat; }
    // The proof of the clause being learned, or null.
    FpIntervalProof* get_current() const { return current; }

    // A chain of one step; the caller's references pass to it.
    FpIntervalRes* new_res(FpIntervalProof* first, FpBoundLit pivot, FpIntervalProof* premise);
    // The literal of a bound, or of its complement when negate is set.
    FpBoundLit make_pivot_lit(const FpBoundElement* const& e, bool negate) const;
    // The lemma of one deduction of c (bottom e: a contradiction), with a reference for the caller.
    FpIntervalLemma* new_tlemma(const FpBoundElement* const& e, const std::vector<const FpBoundElement*>& premises,
                                const FpTLitConstraint* c);
    // The lemma [not a, b], with a reference for the caller.
    FpIntervalLemma* new_tlemma(const FpBoundElement* const& a, const FpBoundElement* const& b);

    // Recomputes every clause below p; true when p proves expected (empty when null).
    bool debug_check_unsat_proof(FpIntervalProof* p, const std::vector<FpBoundLit>* expected) const;
    // Sorts by Lemma_lt and removes duplicates.
    static void debug_sort_for_check(std::vector<FpBoundLit>& lits);
    // Prints the tree with short literal texts.
    void debug_dump_proof(FpIntervalProof* p, std::ostream& os, int indent) const;
    // Prints the tree between "BEGIN PROOF" and "END PROOF" to standard output.
    void debug_dump_proof(FpIntervalProof* p) const;
    // Writes "iclemma_<n>.smt2", the negation of each lemma below p; files that are links are skipped.
    void debug_dump_lemmas(FpIntervalProof* p) const;

private:
    FpIntervalLemma* cached(FpIntervalLemma* l);

    TermManager* tm;
    FpIntervalDomain* domain;
    std::vector<Step> res_chain;
    hsh::HashMap<unsigned long, std::vector<Step>> pending_steps;
    hsh::HashSet<FpIntervalProof*> marked;
    hsh::HashMap<const FpConstraint*, FpIntervalProof*> constraint_proofs;
    FpIntervalProof* current = nullptr;
    FpIntervalProof* unsat = nullptr;
    hsh::HashSet<FpIntervalLemma*, Lemma_hash_eq, Lemma_hash_eq> lemma_cache;
};

} // namespace fp
} // namespace bron

#endif
