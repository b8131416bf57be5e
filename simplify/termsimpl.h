#ifndef BRON_SIMPLIFY_TERMSIMPL_H
#define BRON_SIMPLIFY_TERMSIMPL_H

#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "simplify/std_term_simplifier.h"

namespace bron {

class DataType;

namespace termsimpl {

// A literal value: true/false, a numeral, a rounding-mode constant, an array
// built of values, or (with abstract_values) a model's abstract value "@...".
bool is_value(TermManager* m, const Term_* t, bool abstract_values);
// Whether s is an abstract value the model store made ("@" and a number): a
// caller's symbol of such a name is none.
bool is_abstract_value_symbol(TermManager* m, const Symbol* s);

// Outcome of comparing two values.
enum class ValueCmp { EQUAL, DIFFERENT, UNDECIDED };

// Compares two array values (is_value holds for both) index by index; over a
// small finite index sort the writes may cover every index, and then the
// defaults do not matter. The model store decides array values with it.
// With unbounded_open_sorts an uninterpreted index sort counts as infinite
// (as the array solver takes it; a model may choose so): arrays apart in
// their defaults then differ.
ValueCmp compare_array_values(TermManager* m, const Term_* a, const Term_* b, bool unbounded_open_sorts = false);

#define BRON_STATELESS_SIMPL(Name)                                                                     \
    class Name : public StdTermSimplifier::simpl_fun {                                                 \
    public:                                                                                            \
        const Term_* operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args) override; \
    };

// Boolean connectives and if-then-else.
BRON_STATELESS_SIMPL(AndSimpl)
BRON_STATELESS_SIMPL(OrSimpl)
BRON_STATELESS_SIMPL(NotSimpl)
BRON_STATELESS_SIMPL(IffSimpl)
BRON_STATELESS_SIMPL(TermIteSimpl)
// Equality of terms that are not arithmetic; used by EqLeqSimpl.
BRON_STATELESS_SIMPL(GenericEqSimpl)

// Puts every arithmetic argument of an application into polynomial normal
// form. Its containers are scratch storage reused by every call.
class UfArgArithSimpl : public StdTermSimplifier::simpl_fun {
public:
    explicit UfArgArithSimpl(TermManager* m);
    const Term_* operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args) override;

private:
    const DataType* rat_type;
    const DataType* int_type;
    hsh::HashMap<const Term_*, QNumber> coefficients;
    std::vector<const Term_*> monomials;
    std::vector<const Term_*> scratch;
    QNumber constant;
};

class ArrayWriteSimpl : public StdTermSimplifier::simpl_fun {
public:
    explicit ArrayWriteSimpl(TermManager* m) : args_simpl(m) {}
    const Term_* operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args) override;

private:
    UfArgArithSimpl args_simpl;
};

class ArrayReadSimpl : public StdTermSimplifier::simpl_fun {
public:
    explicit ArrayReadSimpl(TermManager* m) : args_simpl(m) {}
    const Term_* operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args) override;

private:
    UfArgArithSimpl args_simpl;
};

// Linear arithmetic.
BRON_STATELESS_SIMPL(PlusSimpl)
BRON_STATELESS_SIMPL(TimesSimpl)
BRON_STATELESS_SIMPL(FloorSimpl)
#if BRON_LINUX_BUILD
// Rational division: numeral divisors become coefficients, the rest stays.
BRON_STATELESS_SIMPL(DivideSimpl)
#endif
BRON_STATELESS_SIMPL(IntModCongrSimpl)

// One functor for = and <=, into the polynomial normal form.
class EqLeqSimpl : public StdTermSimplifier::simpl_fun {
public:
    explicit EqLeqSimpl(TermManager* m);
    const Term_* operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args) override;

private:
    const DataType* rat_type;
    const DataType* int_type;
    GenericEqSimpl generic;
};

// Bit-vector constant folding.
BRON_STATELESS_SIMPL(BVConcatSimpl)
BRON_STATELESS_SIMPL(BVSelectSimpl)
BRON_STATELESS_SIMPL(BVNotSimpl)
BRON_STATELESS_SIMPL(BVAndSimpl)
BRON_STATELESS_SIMPL(BVOrSimpl)
BRON_STATELESS_SIMPL(BVXorSimpl)
BRON_STATELESS_SIMPL(BVUltSimpl)
BRON_STATELESS_SIMPL(BVSltSimpl)
BRON_STATELESS_SIMPL(BVUleSimpl)
BRON_STATELESS_SIMPL(BVSleSimpl)
BRON_STATELESS_SIMPL(BVCompSimpl)
BRON_STATELESS_SIMPL(BVNegSimpl)
BRON_STATELESS_SIMPL(BVAddSimpl)
BRON_STATELESS_SIMPL(BVSubSimpl)
BRON_STATELESS_SIMPL(BVMulSimpl)
BRON_STATELESS_SIMPL(BVUdivSimpl)
BRON_STATELESS_SIMPL(BVSdivSimpl)
BRON_STATELESS_SIMPL(BVUremSimpl)
BRON_STATELESS_SIMPL(BVSremSimpl)
BRON_STATELESS_SIMPL(BVLslSimpl)
BRON_STATELESS_SIMPL(BVLsrSimpl)
BRON_STATELESS_SIMPL(BVAsrSimpl)
BRON_STATELESS_SIMPL(BVRolSimpl)
BRON_STATELESS_SIMPL(BVRorSimpl)
BRON_STATELESS_SIMPL(BVZextSimpl)
BRON_STATELESS_SIMPL(BVSextSimpl)

// Floating-point and integer/bit-vector conversion folding.
BRON_STATELESS_SIMPL(FpAddSimpl)
BRON_STATELESS_SIMPL(FpSubSimpl)
BRON_STATELESS_SIMPL(FpMulSimpl)
BRON_STATELESS_SIMPL(FpDivSimpl)
BRON_STATELESS_SIMPL(FpSqrtSimpl)
BRON_STATELESS_SIMPL(FpNegSimpl)
BRON_STATELESS_SIMPL(FpCastSimpl)
BRON_STATELESS_SIMPL(FpRoundToIntSimpl)
BRON_STATELESS_SIMPL(FpAbsSimpl)
BRON_STATELESS_SIMPL(FpMinSimpl)
BRON_STATELESS_SIMPL(FpMaxSimpl)
BRON_STATELESS_SIMPL(FpEqSimpl)
BRON_STATELESS_SIMPL(FpLtSimpl)
BRON_STATELESS_SIMPL(FpLeSimpl)
BRON_STATELESS_SIMPL(FpToBvSimpl)
BRON_STATELESS_SIMPL(FpFromSBvSimpl)
BRON_STATELESS_SIMPL(FpFromUBvSimpl)
BRON_STATELESS_SIMPL(FpAsIEEEBvSimpl)
BRON_STATELESS_SIMPL(FpFromIEEEBvSimpl)
BRON_STATELESS_SIMPL(FpIsNaNSimpl)
BRON_STATELESS_SIMPL(FpIsInfSimpl)
BRON_STATELESS_SIMPL(FpIsZeroSimpl)
BRON_STATELESS_SIMPL(FpIsSubnormalSimpl)
BRON_STATELESS_SIMPL(FpIsNormalSimpl)
BRON_STATELESS_SIMPL(FpIsNegSimpl)
BRON_STATELESS_SIMPL(FpIsPosSimpl)
BRON_STATELESS_SIMPL(IntToBvSimpl)
BRON_STATELESS_SIMPL(IntFromSBvSimpl)
BRON_STATELESS_SIMPL(IntFromUBvSimpl)

#undef BRON_STATELESS_SIMPL

} // namespace termsimpl
} // namespace bron

#endif
