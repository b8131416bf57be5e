#ifndef BRON_THEORIES_FP_FP_INTERVAL_INTERPOLATOR_H
#define BRON_THEORIES_FP_FP_INTERVAL_INTERPOLATOR_H

// Interpolants of interval conflicts by a labelled interpolation system over
// their resolution proofs, after an optional try at equality substitution of
// the hypotheses alone.

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "itp/interpolator.h"
#include "itp/theory_atom_classifier.h"
#include "theories/fp/fp_interval_proof.h"

#include <vector>

namespace bron {

class TermManager;

namespace fp {

// Hashes a bound literal key by its variable's id and its value word.
struct FpBoundLitHash {
    std::uint64_t operator()(const FpBoundLit& l) const
    {
        return (l.var == nullptr ? 0 : l.var->get_id() << 32) + l.value;
    }
};

// Computes the theory interpolant of one interval proof.
class FpIntervalInterpolator {
public:
    BRON_NESTED_ERROR(error);

    // The side of an atom, bound or proof node.
    enum Color { COLOR_A = 0, COLOR_B = 1, COLOR_AB = 2 };

    FpIntervalInterpolator(TermManager* tm, bool eq_inlining, itp::Interpolator::Algorithm algorithm);
    FpIntervalInterpolator(const FpIntervalInterpolator&) = delete;
    FpIntervalInterpolator& operator=(const FpIntervalInterpolator&) = delete;

    // The interpolant of proof under the classifier's A/B split.
    const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, FpIntervalProof* proof);
    // Equality inlining, then colouring and the bottom-up walk.
    const Term_* do_get_interpolant(FpIntervalProof* proof);
    // Equality substitution over the hypotheses; null when it gives nothing.
    const Term_* get_eq_interpolant(FpIntervalProof* proof);
    // Colours every node, atom and bound below proof.
    void assign_colors(FpIntervalProof* proof);
    // One step of the bottom-up walk per node kind.
    void handle_hyp(FpIntervalHyp* h);
    void handle_lemma(FpIntervalLemma* l);
    void handle_res(FpIntervalRes* r);
    // Colours with the shared colour resolved by the algorithm.
    Color color(TheoryLit l) const;
    Color color(const FpBoundLit& l) const;
    Color color(FpIntervalProof* p) const;
    // The partial interpolant of p, or null.
    const Term_* find_in_cache(const FpIntervalProof* p) const;
    // Records the partial interpolant of p.
    void store_in_cache(const FpIntervalProof* p, const Term_* t);
    // Writes "a_impl_itp_<n>.smt2" and "b_and__itp_<n>.smt2", both unsatisfiable when itp is right.
    void debug_dump_interpolation_check(FpIntervalProof* proof, const Term_* itp);
    // Writes the A and B hypotheses of proof as an interpolation query trace.
    void debug_dump_interpolation_query(FpIntervalProof* proof, const char* filename);

private:
    // The formula of a theory literal.
    const Term_* formula(TheoryLit l) const;
    // Pushes the premises of r (first, then the steps) on the work stack.
    void push_premises(FpIntervalRes* r);
    // Calls visit on each node below root once, marking visits in the cache.
    template <typename Visit> void walk(FpIntervalProof* root, Visit visit);
    static Color color_of(itp::TheoryAtomClassifier::status s) { return static_cast<Color>(s); }

    TermManager* tm;
    bool eq_inlining;
    itp::Interpolator::Algorithm algorithm;
    itp::TheoryAtomClassifier* classifier = nullptr;
    hsh::HashMap<const FpIntervalProof*, const Term_*> cache;
    std::vector<FpIntervalProof*> stack;
    hsh::HashMap<const Term_*, Color> term_colors;
    hsh::HashMap<FpBoundLit, Color, FpBoundLitHash> bound_colors;
    hsh::HashMap<FpIntervalProof*, Color> proof_colors;
    // The six equalities between distinct rounding-mode constants, made at the first rounding conflict.
    std::vector<const Term_*> rounding_equalities;
};

} // namespace fp
} // namespace bron

#endif
