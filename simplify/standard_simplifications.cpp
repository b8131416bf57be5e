/*
 * Fills a new simplifier with its operator functors and then with the generated rewrite rules.
 * Each functor is allocated here and handed over under one symbol tag, and the simplifier deletes
 * it at the end. When a term is built, the functor of its tag runs first and the normaliser's
 * rules then see the functor's result.
 */
#include "simplify/bv_rewrite_rules.h"
#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {
namespace termsimpl {

namespace {

template <typename F, typename... Args>
void add(StdTermSimplifier* s, SymbolTag::tag t, Args... args)
{
    F* f = new F(args...);
    try {
        // Ownership passes only when this call returns. If it throws, for instance because the tag
        // is already taken, f is not in the table, so deleting it here cannot clash with the
        // cleanup in the simplifier's constructor.
        s->register_simplification(t, f);
    } catch (...) {
        delete f;
        throw;
    }
}

} // namespace

void register_standard_simplifications(TermManager* m, StdTermSimplifier* s)
{
    using T = SymbolTag;
    add<AndSimpl>(s, T::AND);
    add<OrSimpl>(s, T::OR);
    add<NotSimpl>(s, T::NOT);
    add<IffSimpl>(s, T::IFF);
    add<TermIteSimpl>(s, T::ITE);
    // EQ and LEQ each get their own EqLeqSimpl object, because the simplifier deletes every table
    // entry separately.
    add<EqLeqSimpl>(s, T::EQ, m);
    add<PlusSimpl>(s, T::PLUS);
    add<TimesSimpl>(s, T::TIMES);
#if BRON_LINUX_BUILD
    // Where this line is not built, DIVIDE has no functor and its terms start as plain
    // applications.
    add<DivideSimpl>(s, T::DIVIDE);
#endif
    add<FloorSimpl>(s, T::FLOOR);
    add<EqLeqSimpl>(s, T::LEQ, m);
    add<IntModCongrSimpl>(s, T::INT_MOD_CONGR);
    add<ArrayWriteSimpl>(s, T::ARRAY_WRITE, m);
    // This serves symbols whose tag is UNKNOWN itself; it is no fallback for tags without a
    // functor.
    add<UfArgArithSimpl>(s, T::UNKNOWN, m);
    add<ArrayReadSimpl>(s, T::ARRAY_READ, m);
    add<BVConcatSimpl>(s, T::BV_CONCAT);
    add<BVSelectSimpl>(s, T::BV_EXTRACT);
    add<BVNotSimpl>(s, T::BV_NOT);
    add<BVAndSimpl>(s, T::BV_AND);
    add<BVOrSimpl>(s, T::BV_OR);
    add<BVXorSimpl>(s, T::BV_XOR);
    add<BVUltSimpl>(s, T::BV_ULT);
    add<BVSltSimpl>(s, T::BV_SLT);
    add<BVUleSimpl>(s, T::BV_ULE);
    add<BVSleSimpl>(s, T::BV_SLE);
    add<BVCompSimpl>(s, T::BV_COMP);
    add<BVNegSimpl>(s, T::BV_NEG);
    add<BVAddSimpl>(s, T::BV_ADD);
    add<BVSubSimpl>(s, T::BV_SUB);
    add<BVMulSimpl>(s, T::BV_MUL);
    add<BVUdivSimpl>(s, T::BV_UDIV);
    add<BVSdivSimpl>(s, T::BV_SDIV);
    add<BVUremSimpl>(s, T::BV_UREM);
    add<BVSremSimpl>(s, T::BV_SREM);
    add<BVLslSimpl>(s, T::BV_LSHL);
    add<BVLsrSimpl>(s, T::BV_LSHR);
    add<BVAsrSimpl>(s, T::BV_ASHR);
    add<BVRolSimpl>(s, T::BV_ROL);
    add<BVRorSimpl>(s, T::BV_ROR);
    add<BVZextSimpl>(s, T::BV_ZEXT);
    add<BVSextSimpl>(s, T::BV_SEXT);
    add<FpAddSimpl>(s, T::FP_ADD);
    add<FpSubSimpl>(s, T::FP_SUB);
    add<FpMulSimpl>(s, T::FP_MUL);
    add<FpDivSimpl>(s, T::FP_DIV);
    add<FpSqrtSimpl>(s, T::FP_SQRT);
    add<FpNegSimpl>(s, T::FP_NEG);
    add<FpCastSimpl>(s, T::FP_CAST);
    add<FpRoundToIntSimpl>(s, T::FP_ROUND_TO_INT);
    add<FpAbsSimpl>(s, T::FP_ABS);
    add<FpMinSimpl>(s, T::FP_MIN);
    add<FpMaxSimpl>(s, T::FP_MAX);
    add<FpEqSimpl>(s, T::FP_EQ);
    add<FpLtSimpl>(s, T::FP_LT);
    add<FpLeSimpl>(s, T::FP_LE);
    add<FpToBvSimpl>(s, T::FP_TO_BV);
    add<FpFromSBvSimpl>(s, T::FP_FROM_SBV);
    add<FpFromUBvSimpl>(s, T::FP_FROM_UBV);
    add<FpAsIEEEBvSimpl>(s, T::FP_AS_IEEEBV);
    add<FpFromIEEEBvSimpl>(s, T::FP_FROM_IEEEBV);
    add<FpIsNaNSimpl>(s, T::FP_ISNAN);
    add<FpIsInfSimpl>(s, T::FP_ISINF);
    add<FpIsZeroSimpl>(s, T::FP_ISZERO);
    add<FpIsSubnormalSimpl>(s, T::FP_ISSUBNORMAL);
    add<FpIsNormalSimpl>(s, T::FP_ISNORMAL);
    add<FpIsNegSimpl>(s, T::FP_ISNEG);
    add<FpIsPosSimpl>(s, T::FP_ISPOS);
    add<IntToBvSimpl>(s, T::INT_TO_BV);
    add<IntFromSBvSimpl>(s, T::INT_FROM_SBV);
    add<IntFromUBvSimpl>(s, T::INT_FROM_UBV);
    // The normaliser is a member built before the constructor body runs, so it can already take
    // rules here.
    register_generated_standard_rules(&s->get_normalizer());
}

} // namespace termsimpl
} // namespace bron
