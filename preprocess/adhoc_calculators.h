#ifndef BRON_PREPROCESS_ADHOC_CALCULATORS_H
#define BRON_PREPROCESS_ADHOC_CALCULATORS_H

// Inverting free-coded operators: free-input propagation replaced a term by a
// proxy, the search valued only the proxy, and the model still needs values
// for the term's free inputs that give the term the proxy's value.

#include <functional>

#include "foundation/exception.h"

namespace bron {

class FreeCoder;
class ModelStore;
class Term_;
class TermManager;

namespace adhoccalculator {

// Gives the free arguments of one operator's applications values.
class AdHocCalculator {
public:
    BRON_NESTED_ERROR(error);

    AdHocCalculator(TermManager* tm, ModelStore* store, FreeCoder* coder) : tm(tm), store(store), coder(coder) {}
    virtual ~AdHocCalculator() = default;
    // Values the free arguments of `term` so that it evaluates to `value`.
    virtual void operator()(Term_ const* term, Term_ const* value) = 0;

    // An argument resolved for a rule: free (stands for itself) or valued.
    struct Arg {
        Term_ const* t;
        bool free;
    };

protected:
    // Asserts that `term` has `value` in the model; always true.
    bool calculated_value(Term_ const* term, Term_ const* value);
    // The i-th argument of `term`, resolved.
    Arg resolve(Term_ const* term, unsigned i);
    // Requires both arguments free and gives them va and vb.
    void assign_both_free(Term_ const* term, Term_ const* va, Term_ const* vb);
    // The w-bit numeral n.
    Term_ const* bv(long n, Term_ const* typed_like);
    // For an operator with neutral element 0 and an inverse: both free take
    // (value, 0); one free takes inverse(value, other); none fails with not_free.
    void assign_through_inverse(Term_ const* term, Term_ const* value, char const* not_free,
                                std::function<Term_ const*(Term_ const*, Term_ const*)> const& inverse);

    TermManager* tm;    // not owned
    ModelStore* store;  // not owned
    FreeCoder* coder;   // not owned
};

#define BRON_ADHOC_CALCULATOR(Name)                                                  \
    class Name : public AdHocCalculator {                                            \
    public:                                                                          \
        using AdHocCalculator::AdHocCalculator;                                      \
        void operator()(Term_ const* term, Term_ const* value) override;             \
    };

BRON_ADHOC_CALCULATOR(AndAdHocCalculator)
BRON_ADHOC_CALCULATOR(OrAdHocCalculator)
BRON_ADHOC_CALCULATOR(NotAdHocCalculator)
BRON_ADHOC_CALCULATOR(IffAdHocCalculator)
BRON_ADHOC_CALCULATOR(IteAdHocCalculator)
BRON_ADHOC_CALCULATOR(EqAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVConcatAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVSelectAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVNotAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVAndAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVOrAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVXorAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVUltAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVSltAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVUleAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVSleAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVCompAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVNegAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVAddAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVSubAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVMulAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVUdivAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVSdivAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVUremAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVSremAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVLslAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVLsrAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVAsrAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVRolAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVRorAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVZextAdHocCalculator)
BRON_ADHOC_CALCULATOR(BVSextAdHocCalculator)

#undef BRON_ADHOC_CALCULATOR

// Makes the 32 calculators and registers them with the store, in order.
void register_all(ModelStore* store, TermManager* tm, FreeCoder* coder);

} // namespace adhoccalculator
} // namespace bron

#endif
