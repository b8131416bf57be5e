#ifndef BRON_TERMS_SYMBOL_TAG_H
#define BRON_TERMS_SYMBOL_TAG_H

#include <cstdint>
#include <string>

namespace bron {

// The kind of an interpreted operator. The values are public (the C API hands
// them out), so the order is fixed; the Linux build has DIVIDE after TIMES.
struct SymbolTag {
    enum tag : std::uint32_t {
        UNKNOWN,
        TRUE,
        FALSE,
        AND,
        OR,
        NOT,
        IFF,
        PLUS,
        TIMES,
#if BRON_LINUX_BUILD
        DIVIDE,
#endif
        FLOOR,
        LEQ,
        EQ,
        ITE,
        INT_MOD_CONGR,
        BV_CONCAT,
        BV_EXTRACT,
        BV_NOT,
        BV_AND,
        BV_OR,
        BV_XOR,
        BV_ULT,
        BV_SLT,
        BV_ULE,
        BV_SLE,
        BV_COMP,
        BV_NEG,
        BV_ADD,
        BV_SUB,
        BV_MUL,
        BV_UDIV,
        BV_SDIV,
        BV_UREM,
        BV_SREM,
        BV_LSHL,
        BV_LSHR,
        BV_ASHR,
        BV_ROL,
        BV_ROR,
        BV_ZEXT,
        BV_SEXT,
        ARRAY_READ,
        ARRAY_WRITE,
        ARRAY_CONST,
        FP_EQ,
        FP_LT,
        FP_LE,
        FP_NEG,
        FP_ADD,
        FP_SUB,
        FP_MUL,
        FP_DIV,
        FP_SQRT,
        FP_ABS,
        FP_MIN,
        FP_MAX,
        FP_CAST,
        FP_ROUND_TO_INT,
        FP_FROM_SBV,
        FP_FROM_UBV,
        FP_TO_BV,
        FP_AS_IEEEBV,
        FP_ISNAN,
        FP_ISINF,
        FP_ISZERO,
        FP_ISSUBNORMAL,
        FP_ISNORMAL,
        FP_ISNEG,
        FP_ISPOS,
        FP_FROM_IEEEBV,
        INT_FROM_UBV,
        INT_FROM_SBV,
        INT_TO_BV
    };

    // "SymbolTag::" and the enumerator's name; empty outside the enumeration.
    static std::string to_str(tag t);
};

} // namespace bron

#endif
