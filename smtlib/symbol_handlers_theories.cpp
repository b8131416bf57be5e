// The interpreted bit-vector, array, floating-point and conversion operators
// of SMT-LIB. Widths and formats asked for by indices are bounded here, so
// that a text cannot make the manager build a value of absurd size.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/bvnumber.h"
#include "foundation/ieee_float.h"
#include "smtlib/smtlib_term_parser.h"

namespace bron {

namespace {

using Args = std::vector<const Term_*>;
using Indices = std::vector<QNumber>;
using Handler = SmtLibTermParser::SymbolHandler;

// Turns applications of SMT-LIB operators into terms: a handler checks its argument and index
// counts, then calls the term manager's builders. At the end, register_bv_array_fp_handlers enters
// one handler object per operator name in the parser's table, with a smaller set for v1. Apart
// from V1ArrayConstHandler, the handlers come from macros that declare a class on top of
// TheoryHandler and leave its body to follow. They add no fields of their own, so a result depends
// on the manager and the call's arguments. Order matters inside a handler: counts are checked
// before a[i] or idx[i] is read, and a bounded size is checked before the term of that size is
// built.
const DataType* type_of(const Term_* t)
{
    return t->get_symbol()->get_output_type();
}

std::size_t bv_width(TermManager* m, const Term_* t)
{
    // The 0 is what callers see for a term that is not a bit-vector, since the answer of
    // is_bv_type is dropped here. A caller that divides by the width or subtracts from it must
    // deal with 0 first.
    std::size_t w = 0;
    m->is_bv_type(type_of(t), &w);
    return w;
}

#if BRON_MACOS_BUILD
// With false, the operators folded under this flag and the float comparisons take exactly two
// arguments. With true they also take more: (bvadd a b c) is then read as (bvadd (bvadd a b) c),
// while (fp.lt a b c) becomes a conjunction of neighbouring pairs.
const bool nary_bv = false;
#else
const bool nary_bv = true;
#endif

// Base with the checks made reachable for the helpers above, and an index read as a count.
class TheoryHandler : public Handler {
protected:
    // Exactly n arguments, or (nary) a left fold over at least n.
    template <typename F>
    const Term_* fold(const char* name, unsigned long n, const Args& a, bool nary, F f) const
    {
        // The last argument asks for an exact count, hence the negation of nary. The check has to
        // come before a[0] is read, because the argument list may be empty; the folds here pass an
        // n of 1 or 2.
        check_arity(name, n, a, !nary);
        const Term_* acc = a[0];
        // Starts at 1 because a[0] seeds the accumulator. A single argument, which bvand and bvor
        // accept, is therefore returned as it is, and three arguments give f(f(a0, a1), a2). The
        // left grouping matters for operators that are not associative, such as bvudiv and bvshl.
        for (std::size_t i = 1; i < a.size(); ++i) {
            acc = f(acc, a[i]);
        }
        return acc;
    }

    std::size_t count_index(const char* name, const Indices& idx, unsigned long i) const
    {
        int v = check_idx_int(name, idx, i);
        // The sign must be tested while the value is still an int: cast to std::size_t, -1 would
        // become the largest count there is and upset the width sums made from it.
        if (v < 0) {
            SmtLibTermParser::raise_error("ERROR: " + std::to_string(i) + "-th index value of " + name +
                                          " must not be negative (" + idx[i].to_str() + " given)");
        }
        return static_cast<std::size_t>(v);
    }
    // The single index of a conversion to a bit-vector: its width, within
    // the reader's bounds.
    std::size_t width_index(const char* name, const Indices& idx) const
    {
        // Runs before the read of index 0, which needs an index to be there.
        check_idx_arity(name, 1, idx);
        std::size_t w = count_index(name, idx, 0);
        SmtLibTermParser::check_bv_width(w);
        return w;
    }
    // eb and sb of an SMT-LIB format, within the reader's bounds.
    void fp_format(const char* name, const Indices& idx, std::size_t* e, std::size_t* m) const
    {
        check_idx_arity(name, 2, idx);
        std::size_t eb = count_index(name, idx, 0);
        std::size_t sb = count_index(name, idx, 1);
        // Done before the subtraction below, which would wrap round for an sb of 0. SMT-LIB's sb
        // counts the hidden leading bit and the manager's mantissa width does not, so the indices
        // 8 and 24 come back as 8 and 23.
        SmtLibTermParser::check_fp_format(eb, sb);
        *e = eb;
        *m = sb - 1;
    }
};

// Declares the class for an operator without indices and ends in the header of its operator(), so
// the braces after a use are the method body. In that body the names m, type and a are in scope;
// the operator's name is left unnamed because a handler already knows it.
#define BRON_PLAIN(Class)                                                                                \
    class Class : public TheoryHandler {                                                                 \
    public:                                                                                              \
        const Term_* operator()(TermManager* m, const std::string&, const DataType* type, const Args& a)  \
            const override;                                                                              \
    };                                                                                                   \
    const Term_* Class::operator()(TermManager* m, const std::string&, const DataType* type, const Args& a) \
        const

// The same for an operator written with indices, as in (_ extract 7 4): it overrides the overload
// that also receives idx. An operator that takes both forms needs both overloads, which is why
// V1ArrayConstHandler is written out by hand.
#define BRON_INDEXED(Class)                                                                              \
    class Class : public TheoryHandler {                                                                 \
    public:                                                                                              \
        const Term_* operator()(TermManager* m, const std::string&, const DataType* type, const Indices& idx, \
                                const Args& a) const override;                                           \
    };                                                                                                   \
    const Term_* Class::operator()(TermManager* m, const std::string&, const DataType* type,             \
                                   const Indices& idx, const Args& a) const

// Operators of one argument, and of two with fixed arity, mapped onto one builder call.
#define BRON_UNARY(Class, name, expr)  \
    BRON_PLAIN(Class)                  \
    {                                  \
        (void)type;                    \
        check_arity(name, 1, a, true); \
        return expr;                   \
    }
// The expression is expanded after the arity check, so it may use a[0] and a[1] freely. It may
// name an argument twice or in swapped order, since the arguments are terms already built and
// nothing is evaluated again.
#define BRON_BINARY(Class, name, expr) \
    BRON_PLAIN(Class)                  \
    {                                  \
        (void)type;                    \
        check_arity(name, 2, a, true); \
        return expr;                   \
    }
// Here f is an expression over x and y, not a function: x is the result so far and y the next
// argument. The lambda captures m because the expression calls the manager.
#define BRON_NARY(Class, name, n, nary, f)                                                                    \
    BRON_PLAIN(Class)                                                                                      \
    {                                                                                                      \
        (void)type;                                                                                        \
        return fold(name, n, a, nary, [m](const Term_* x, const Term_* y) { return f; });                     \
    }

BRON_PLAIN(BVConcatHandler)
{
    (void)type;
    check_arity("concat", 2, a, true);
    // Nested concatenations double widths quickly; the result is bounded like every width.
    SmtLibTermParser::check_bv_width(bv_width(m, a[0]) + bv_width(m, a[1]));
    return m->make_bv_concat(a[0], a[1]);
}

// Operators without a builder call of their own are composed from others. The greater-than forms
// swap their operands, so bvugt a b is bvult b a, and nand and nor negate the result of and and
// or. A fold of bvxnor negates at every step, giving not(not(a xor b) xor c) for three arguments.
BRON_UNARY(BVNotHandler, "bvnot", m->make_bv_not(a[0]))
BRON_NARY(BVAndHandler, "bvand", 1, true, m->make_bv_and(x, y))
BRON_NARY(BVOrHandler, "bvor", 1, true, m->make_bv_or(x, y))
BRON_BINARY(BVNandHandler, "bvnand", m->make_bv_not(m->make_bv_and(a[0], a[1])))
BRON_BINARY(BVNorHandler, "bvnor", m->make_bv_not(m->make_bv_or(a[0], a[1])))
BRON_NARY(BVXorHandler, "bvxor", 2, nary_bv, m->make_bv_xor(x, y))
BRON_NARY(BVXnorHandler, "bvxnor", 2, nary_bv, m->make_bv_not(m->make_bv_xor(x, y)))
BRON_UNARY(BVNegHandler, "bvneg", m->make_bv_neg(a[0]))
BRON_NARY(BVAddHandler, "bvadd", 2, nary_bv, m->make_bv_add(x, y))
BRON_BINARY(BVSubHandler, "bvsub", m->make_bv_sub(a[0], a[1]))
BRON_NARY(BVMulHandler, "bvmul", 2, nary_bv, m->make_bv_mul(x, y))
BRON_NARY(BVUdivHandler, "bvudiv", 2, nary_bv, m->make_bv_udiv(x, y))
BRON_BINARY(BVSdivHandler, "bvsdiv", m->make_bv_sdiv(a[0], a[1]))
BRON_NARY(BVUremHandler, "bvurem", 2, nary_bv, m->make_bv_urem(x, y))
BRON_BINARY(BVSremHandler, "bvsrem", m->make_bv_srem(a[0], a[1]))
BRON_NARY(BVLshlHandler, "bvshl", 2, nary_bv, m->make_bv_lshl(x, y))
BRON_NARY(BVLshrHandler, "bvlshr", 2, nary_bv, m->make_bv_lshr(x, y))
BRON_BINARY(BVAshrHandler, "bvashr", m->make_bv_ashr(a[0], a[1]))
BRON_BINARY(BVUltHandler, "bvult", m->make_bv_ult(a[0], a[1]))
BRON_BINARY(BVUleHandler, "bvule", m->make_bv_ule(a[0], a[1]))
BRON_BINARY(BVSltHandler, "bvslt", m->make_bv_slt(a[0], a[1]))
BRON_BINARY(BVSleHandler, "bvsle", m->make_bv_sle(a[0], a[1]))
BRON_BINARY(BVUgtHandler, "bvugt", m->make_bv_ult(a[1], a[0]))
BRON_BINARY(BVUgeHandler, "bvuge", m->make_bv_ule(a[1], a[0]))
BRON_BINARY(BVSgtHandler, "bvsgt", m->make_bv_slt(a[1], a[0]))
BRON_BINARY(BVSgeHandler, "bvsge", m->make_bv_sle(a[1], a[0]))
BRON_BINARY(BVCompHandler, "bvcomp", m->make_bv_comp(a[0], a[1]))
// Against the zero of x's width: redor is x != 0, redand is x == ~0.
BRON_UNARY(BVRedOrHandler, "bvredor",
           m->make_bv_not(m->make_bv_comp(a[0], m->make_bv_number(QNumber(0), bv_width(m, a[0])))))
BRON_UNARY(BVRedAndHandler, "bvredand",
           m->make_bv_comp(a[0], m->make_bv_not(m->make_bv_number(QNumber(0), bv_width(m, a[0])))))

BRON_PLAIN(BVSmodHandler)
{
    (void)type;
    // The result takes the sign of the divisor t, unlike bvsrem, which follows the dividend. It is
    // built from an unsigned remainder of absolute values and then corrected according to the two
    // signs.
    check_arity("bvsmod", 2, a, true);
    const Term_* s = a[0];
    const Term_* t = a[1];
    // Both types are tested up front because bv_width answers 0 for other terms, and w - 1 below
    // would then wrap round to a huge bit position.
    for (const Term_* x : {s, t}) {
        if (!m->is_bv_type(type_of(x), nullptr)) {
            throw TermManager::error("type error. term " + x->to_shallow_str() + " is not a bit-vector");
        }
    }
    std::size_t w = bv_width(m, s);
    const Term_* z1 = m->make_bv_number(QNumber(0), 1);
    // True when the top bit of s is 0, so ps and pt mean "not negative". They are terms and not
    // C++ conditions, as the operands may be symbolic; hence the cases below become nested ite
    // terms.
    const Term_* ps = m->make_equal(m->make_bv_extract(w - 1, w - 1, s), z1);
    const Term_* pt = m->make_equal(m->make_bv_extract(w - 1, w - 1, t), z1);
    // Negating the smallest value gives the same bits back: 1000 in width 4 stays 1000. That still
    // works, because the unsigned remainder reads it as 8, the right magnitude.
    const Term_* abs_s = m->make_term_ite(ps, s, m->make_bv_neg(s));
    const Term_* abs_t = m->make_term_ite(pt, t, m->make_bv_neg(t));
    const Term_* u = m->make_bv_urem(abs_s, abs_t);
    const Term_* nu = m->make_bv_neg(u);
    // A zero remainder must be caught first: for s = -6 and t = 3, u is 0 and the mixed-sign case
    // would give 0 + 3 = 3 instead of 0. With s = -7 and t = 3, u is 1 and -1 + 3 gives 2. With s
    // = 7 and t = -3, 1 + (-3) gives -2. If both are negative, as with -7 and -3, the result is -u
    // = -1.
    return m->make_term_ite(
        m->make_or(m->make_equal(u, m->make_bv_number(QNumber(0), w)), m->make_and(ps, pt)), u,
        m->make_term_ite(m->make_and(m->make_not(ps), pt), m->make_bv_add(nu, t),
                         m->make_term_ite(m->make_and(ps, m->make_not(pt)), m->make_bv_add(u, t), nu)));
}

BRON_INDEXED(BVExtractHandler)
{
    (void)type;
    check_arity("extract", 1, a, true);
    check_idx_arity("extract", 2, idx);
    // The first index is the high bit and the second the low one, both included: (_ extract 7 4)
    // takes the four bits 7 to 4.
    std::size_t i = count_index("extract", idx, 0);
    std::size_t j = count_index("extract", idx, 1);
    return m->make_bv_extract(i, j, a[0]);
}

// Extensions widen the operand; the result's width is bounded like any other.
std::size_t extension(TermManager* m, const Term_* t, std::size_t k)
{
    // Here k is the number of bits added, not the new width: extending 8 bits by 24 checks 32. The
    // check throws from inside the argument list of the builder call, so an extension that is too
    // wide is never built.
    SmtLibTermParser::check_bv_width(bv_width(m, t) + k);
    return k;
}

// A rotation by k is one by k modulo the width.
std::size_t rotation(TermManager* m, const Term_* t, std::size_t k)
{
    std::size_t w = bv_width(m, t);
    // Rotating 8 bits by 10 is the same as rotating them by 2. The test for 0 avoids a division by
    // zero when the operand is not a bit-vector; k then goes to the builder unchanged.
    return w == 0 ? k : k % w;
}

// One operand and one index k.
#define BRON_ONE_INDEX(Class, name, result)            \
    BRON_INDEXED(Class)                                \
    {                                                  \
        (void)type;                                    \
        check_arity(name, 1, a, true);                 \
        check_idx_arity(name, 1, idx);                 \
        std::size_t k = count_index(name, idx, 0);     \
        return result;                                 \
    }
BRON_ONE_INDEX(BVZeroExtendHandler, "zero_extend", m->make_bv_zero_extend(extension(m, a[0], k), a[0]))
BRON_ONE_INDEX(BVSignExtendHandler, "sign_extend", m->make_bv_sign_extend(extension(m, a[0], k), a[0]))
BRON_ONE_INDEX(BVRotateLeftHandler, "rotate_left", m->make_bv_rotate_left(rotation(m, a[0], k), a[0]))
BRON_ONE_INDEX(BVRotateRightHandler, "rotate_right", m->make_bv_rotate_right(rotation(m, a[0], k), a[0]))

BRON_INDEXED(BVRepeatHandler)
{
    (void)type;
    check_arity("repeat", 1, a, true);
    check_idx_arity("repeat", 1, idx);
    std::size_t k = count_index("repeat", idx, 0);
    // No bit-vector has width 0, so repeating 0 times has no result.
    if (k == 0) {
        SmtLibTermParser::raise_error("ERROR: repeat count must be at least 1 (0 given)");
    }
    std::size_t w = bv_width(m, a[0]);
    // Dividing the bound avoids forming k * w, and for whole numbers it is the same test. With a
    // bound of 100 and w = 30 the quotient is 3, so k = 3 (90 bits) passes and k = 4 (120 bits)
    // does not. The call below passes a width just over the bound so that the usual width error is
    // raised.
    if (w != 0 && k > SmtLibTermParser::max_bv_width / w) {
        SmtLibTermParser::check_bv_width(SmtLibTermParser::max_bv_width + 1);
    }
    const Term_* acc = a[0];
    // Appends k - 1 further copies, so a count of 1 returns the operand itself and 3 gives ((a a)
    // a). The loop relies on the test above to keep its length within bounds.
    for (std::size_t i = 1; i < k; ++i) {
        acc = m->make_bv_concat(acc, a[0]);
    }
    return acc;
}

BRON_BINARY(ArrayReadHandler, "select", m->make_array_read(a[0], a[1]))

BRON_PLAIN(ArrayWriteHandler)
{
    (void)type;
    check_arity("store", 3, a, true);
    return m->make_array_write(a[0], a[1], a[2]);
}

BRON_PLAIN(ArrayConstHandler)
{
    check_arity("const", 1, a, true);
    // The element alone does not tell the index sort, so the array sort has to come from the
    // qualifier, as in ((as const (Array Int Int)) 0). A null type means that no qualifier was
    // written; it must be ruled out before is_array_type looks at it.
    if (type == nullptr) {
        SmtLibTermParser::raise_error("unqualified const identifier, please use (as const sort)");
    }
    if (!m->is_array_type(type, nullptr, nullptr)) {
        SmtLibTermParser::raise_error("qualifier for const identifier must be an Array sort");
    }
    return m->make_array_const(type, a[0]);
}

// SMT-LIB v1 has no qualified identifiers: its printer writes a constant
// array as (const v) over the integers and (const[iw:ew] v) over bit-vectors,
// after the two forms of its Array sort, and these read back to that array.
class V1ArrayConstHandler : public TheoryHandler {
public:
    // The type argument is left unnamed because the form itself decides the sort: without indices
    // both index and element are integers.
    const Term_* operator()(TermManager* m, const std::string&, const DataType*, const Args& a) const override
    {
        check_arity("const", 1, a, true);
        return m->make_array_const(m->get_array_type(m->get_integer_type(), m->get_integer_type()), a[0]);
    }
    // With two indices, the first gives the width of the array's index and the second that of its
    // elements.
    const Term_* operator()(TermManager* m, const std::string&, const DataType*, const Indices& idx,
                            const Args& a) const override
    {
        check_arity("const", 1, a, true);
        check_idx_arity("const", 2, idx);
        auto width = [&](unsigned long i) {
            return static_cast<std::size_t>(std::max(0, check_idx_int("const", idx, i)));
        };
        return m->make_array_const(m->get_array_type(m->get_bv_type(width(0)), m->get_bv_type(width(1))), a[0]);
    }
};

// For arithmetic that rounds: a[0] is the rounding mode and a[1] and a[2] are the operands, in the
// order SMT-LIB writes them. Swapping operands would change fp.sub and fp.div.
#define BRON_FP3(Class, name, builder) \
    BRON_PLAIN(Class)                  \
    {                                  \
        (void)type;                    \
        check_arity(name, 3, a, true); \
        return m->builder(a[0], a[1], a[2]); \
    }
BRON_FP3(FpAddHandler, "fp.add", make_fp_add)
BRON_FP3(FpSubHandler, "fp.sub", make_fp_sub)
BRON_FP3(FpMulHandler, "fp.mul", make_fp_mul)
BRON_FP3(FpDivHandler, "fp.div", make_fp_div)
BRON_BINARY(FpSqrtHandler, "fp.sqrt", m->make_fp_sqrt(a[0], a[1]))
BRON_BINARY(FpRoundToIntHandler, "fp.roundToIntegral", m->make_fp_round_to_int(a[0], a[1]))
BRON_UNARY(FpNegHandler, "fp.neg", m->make_fp_neg(a[0]))
BRON_UNARY(FpAbsHandler, "fp.abs", m->make_fp_abs(a[0]))
BRON_BINARY(FpMinHandler, "fp.min", m->make_fp_min(a[0], a[1]))
BRON_BINARY(FpMaxHandler, "fp.max", m->make_fp_max(a[0], a[1]))
BRON_UNARY(FpIsNaNHandler, "fp.isNaN", m->make_fp_isnan(a[0]))
BRON_UNARY(FpIsInfHandler, "fp.isInfinite", m->make_fp_isinf(a[0]))
BRON_UNARY(FpIsZeroHandler, "fp.isZero", m->make_fp_iszero(a[0]))
BRON_UNARY(FpIsSubnormalHandler, "fp.isSubnormal", m->make_fp_issubnormal(a[0]))
BRON_UNARY(FpIsNormalHandler, "fp.isNormal", m->make_fp_isnormal(a[0]))
BRON_UNARY(FpIsPositiveHandler, "fp.isPositive", m->make_fp_ispos(a[0]))
BRON_UNARY(FpIsNegativeHandler, "fp.isNegative", m->make_fp_isneg(a[0]))
BRON_UNARY(IntFromUBvHandler, "ubv_to_int", m->make_int_from_ubv(a[0]))
BRON_UNARY(IntFromSBvHandler, "sbv_to_int", m->make_int_from_sbv(a[0]))

// Comparisons: two arguments, or (Linux build) a pairwise chain.
#define BRON_FP_CMP(Class, name, builder, swapped)                                                    \
    BRON_PLAIN(Class)                                                                                 \
    {                                                                                                 \
        (void)type;                                                                                   \
        check_arity(name, 2, a, !nary_bv);                                                            \
        auto f = [m](const Term_* x, const Term_* y) { return swapped ? m->builder(y, x) : m->builder(x, y); }; \
        const Term_* acc = f(a[0], a[1]);                                                             \
        for (std::size_t i = 2; i < a.size(); ++i) {                                                  \
            acc = m->make_and(acc, f(a[i - 1], a[i]));                                                \
        }                                                                                             \
        return acc;                                                                                   \
    }
BRON_FP_CMP(FpEqHandler, "fp.eq", make_fp_equal, false)
BRON_FP_CMP(FpLtHandler, "fp.lt", make_fp_lt, false)
BRON_FP_CMP(FpLeHandler, "fp.leq", make_fp_le, false)
BRON_FP_CMP(FpGtHandler, "fp.gt", make_fp_lt, true)
BRON_FP_CMP(FpGeHandler, "fp.geq", make_fp_le, true)

BRON_PLAIN(FpNumHandler)
{
    (void)type;
    check_arity("fp", 3, a, true);
    // The types are tested before the widths so that an argument of another sort is reported by
    // its position, counted from 1, and not as a wrong width.
    for (std::size_t j = 0; j < 3; ++j) {
        if (!m->is_bv_type(type_of(a[j]), nullptr)) {
            throw Exception("ERROR: fp argument " + std::to_string(j + 1) + " must be a bit-vector term (" +
                            a[j]->to_shallow_str() + " given)");
        }
    }
    if (bv_width(m, a[0]) != 1) {
        SmtLibTermParser::raise_error("ERROR: fp argument 1 must have width 1");
    }
    std::size_t e = bv_width(m, a[1]);
    std::size_t mw = bv_width(m, a[2]);
    // The third argument holds only the stored fraction, so 1 is added for the hidden bit to get
    // the sb that the check expects.
    SmtLibTermParser::check_fp_format(e, mw + 1);
    QNumber s, x, f;
    // If all three parts are literals, the value is built directly as a float number. One symbolic
    // part is enough to need the concatenation at the end instead.
    if (m->is_number(a[0]->get_symbol(), &s) && m->is_number(a[1]->get_symbol(), &x) &&
        m->is_number(a[2]->get_symbol(), &f)) {
        // Packs sign, exponent and fraction from the top bit down, shifting by the width of the
        // part that comes next. With e = 2 and mw = 2, the parts 1, 01 and 10 give 1, then 4 | 1 =
        // 5, then 20 | 2 = 22, which is 10110. This is the same bit order as the concatenation
        // below.
        mpz_class pattern = s.get_num_mpz() & 1;
        pattern <<= e;
        pattern |= x.get_num_mpz();
        pattern <<= mw;
        pattern |= f.get_num_mpz();
        return m->make_fp_bits_number(QNumber(pattern, mpz_class(1)), e, mw);
    }
    return m->make_fp_from_ieeebv(e, mw, m->make_bv_concat(a[0], m->make_bv_concat(a[1], a[2])));
}

// The special values: no arguments, a format as indices.
#define BRON_FP_SPECIAL(Class, name, expr)      \
    BRON_INDEXED(Class)                         \
    {                                           \
        (void)type;                             \
        check_arity(name, 0, a, true);          \
        std::size_t e, s;                       \
        fp_format(name, idx, &e, &s);           \
        return expr;                            \
    }

const Term_* fp_zero(TermManager* m, std::size_t e, std::size_t s, bool negative)
{
    // Builds the zero in IEEEFloat first and sets the sign as a separate step, because the two
    // zeros differ only in their sign bit and a plain number cannot carry a minus on 0.
    IEEEFloat v(IEEEFloat::format(e, s), IEEEFloat::ROUND_EVEN);
    v.self_zero(false);
    if (negative) {
        v.set_sign(true);
    }
    return m->make_fp_bits_number(v.get_bits(), e, s);
}

BRON_FP_SPECIAL(FpNaNHandler, "NaN", m->make_fp_nan(e, s))
BRON_FP_SPECIAL(FpPInfHandler, "+oo", m->make_fp_plus_inf(e, s))
BRON_FP_SPECIAL(FpMInfHandler, "-oo", m->make_fp_minus_inf(e, s))
BRON_FP_SPECIAL(FpPZeroHandler, "+zero", fp_zero(m, e, s, false))
BRON_FP_SPECIAL(FpMZeroHandler, "-zero", fp_zero(m, e, s, true))

BRON_INDEXED(ToFpHandler)
{
    (void)type;
    std::size_t e, s;
    fp_format("to_fp", idx, &e, &s);
    // With one bit-vector argument and no rounding mode, the bits are reinterpreted as a float.
    // With a rounding mode in front, a bit-vector is instead read as a signed integer and
    // converted, in the last case below.
    if (a.size() == 1 && m->is_bv_type(type_of(a[0]), nullptr)) {
        return m->make_fp_from_ieeebv(e, s, a[0]);
    }
    // Compares type pointers, which relies on the manager handing out a single object for the
    // rounding-mode type.
    if (a.size() == 2 && type_of(a[0]) == m->get_fprounding_type()) {
        const DataType* t1 = type_of(a[1]);
        if (m->is_fp_type(t1, nullptr)) {
            return m->make_fp_cast(e, s, a[0], a[1]);
        }
        if (m->is_subtype(t1, m->get_rational_type())) {
            QNumber v;
            // The real number is rounded while the term is being built, so its value must be known
            // now; a symbolic real cannot be converted here.
            if (!m->is_number(a[1]->get_symbol(), &v)) {
                SmtLibTermParser::raise_error("ERROR: fprat argument 2 must be a positive rational literal (" +
                                              a[1]->to_shallow_str() + " given)");
            }
            auto rat = [&](const Term_* rm) { return m->make_fp_rat_number(v, e, s, rm); };
            const Symbol* r = a[0]->get_symbol();
            // One of these four constants gives a single float number. Any other mode term, such
            // as a variable, needs the value for each mode and an ite that picks among them.
            if (m->is_fprounding_even(r) || m->is_fprounding_zero(r) || m->is_fprounding_plus_inf(r) ||
                m->is_fprounding_minus_inf(r)) {
                return rat(a[0]);
            }
            const Term_* rne = m->make_fprounding_even();
            const Term_* rtz = m->make_fprounding_zero();
            const Term_* rtp = m->make_fprounding_plus_inf();
            const Term_* rtn = m->make_fprounding_minus_inf();
            // The fifth mode, nearest with ties away from zero: nearest-even
            // but at an exact tie, where it is the neighbour of greater magnitude.
            IEEEFloat::format f(e, s);
            // Rounding down and up yields the two neighbours of v in the format, with equal bits
            // when v is representable.
            IEEEFloat below = IEEEFloat::from_number(v, f, IEEEFloat::ROUND_MINUS_INF);
            IEEEFloat above = IEEEFloat::from_number(v, f, IEEEFloat::ROUND_PLUS_INF);
            const Term_* rna = rat(rne);
            // A tie means that v is the midpoint, tested without division as 2v = below + above.
            // In Float(2, 3), 2.25 lies between 2 and 2.5: nearest-even gives 2, while this mode
            // gives 2.5. For -2.25 the greater magnitude is below, -2.5. An infinite neighbour is
            // left out because it has no number to add; there nearest-even already agrees, as both
            // nearest modes overflow from the midpoint on.
            if (!below.is_inf() && !above.is_inf() && below.get_bits() != above.get_bits() &&
                v + v == below.to_number() + above.to_number()) {
                rna = m->make_fp_bits_number((v < QNumber(0) ? below : above).get_bits(), e, s);
            }
            // The four modes that can be named are tested in turn, and rna is what remains when
            // none of them matches.
            return m->make_term_ite(
                m->make_equal(a[0], rne), rat(rne),
                m->make_term_ite(
                    m->make_equal(a[0], rtz), rat(rtz),
                    m->make_term_ite(m->make_equal(a[0], rtp), rat(rtp),
                                     m->make_term_ite(m->make_equal(a[0], rtn), rat(rtn), rna))));
        }
        if (m->is_bv_type(t1, nullptr)) {
            return m->make_fp_from_sbv(e, s, a[0], a[1]);
        }
    }
    // Reached by every combination not handled above. Control must not come back from this call,
    // as no value is returned after it.
    SmtLibTermParser::raise_error("wrong arguments for to_fp");
}

BRON_INDEXED(ToFpUnsignedHandler)
{
    (void)type;
    std::size_t e, s;
    fp_format("to_fp_unsigned", idx, &e, &s);
    check_arity("to_fp_unsigned", 2, a, true);
    return m->make_fp_from_ubv(e, s, a[0], a[1]);
}

// The conversion term counts modulo 2^w at every argument; SMT-LIB leaves
// fp.to_sbv and fp.to_ubv unspecified for NaN, the infinities and every
// value that rounds outside the result's range. Those arguments take the
// value of an uninterpreted function of the rounding mode and the float, one
// per operator, width and format, so that nothing is pinned there and each
// operator keeps its own choice. Inside the range fp.to_ubv w is the low w
// bits of the signed conversion to w + 1 bits, which also prints faithfully.
const Term_* smtlib_fp_to_bv(TermManager* m, bool is_signed, std::size_t w, const Term_* rm, const Term_* x)
{
    // An unsigned result needs one bit more in the signed conversion: 200 does not fit in 8 signed
    // bits but does in 9, as 011001000, whose low 8 bits are 200 again.
    const Term_* exact = is_signed ? m->make_fp_to_bv(w, rm, x) : m->make_bv_extract(w - 1, 0, m->make_fp_to_bv(w + 1, rm, x));
    IEEEFloat::format f;
    m->is_fp_type(type_of(x), &f);
    std::size_t e = static_cast<std::size_t>(f.exp_width);
    std::size_t s = static_cast<std::size_t>(f.mant_width);
    // The range is [lo, 2^k) with lo = -2^k (signed) or 0. Finite values
    // round to integers below 2^(emax+1), so only a larger bound cuts nothing
    // off; 2^(emax+1) itself is +inf in the format, the value a rounding to
    // it overflows to (3.5 upward in Float(2, 3)).
    std::size_t k = is_signed ? w - 1 : w;
    bool bounded = e - 1 < 63 && k <= (std::size_t(1) << (e - 1));
    // The range is tested on the rounded value, not on x. With w = 8 unsigned, -0.4 rounded to
    // nearest becomes a zero and is in range, while 255.5 becomes 256 and is not.
    const Term_* r = m->make_fp_round_to_int(rm, x);
    const Term_* exactly = m->make_fprounding_even(); // exact, or 2^(emax+1) to inf
    const Term_* in_range = m->make_and(m->make_not(m->make_fp_isnan(x)), m->make_not(m->make_fp_isinf(x)));
    if (bounded) {
        QNumber hi;
        BVNumber::pow2(k, &hi);
        // The upper bound is strict and the lower one is not, as in two's complement: for w = 8
        // signed, k is 7 and the test is -128 <= r < 128. The bounds are powers of two because
        // those are exact in the format, whereas 2^k - 1 might be rounded.
        in_range = m->make_and(in_range, m->make_fp_lt(r, m->make_fp_rat_number(hi, e, s, exactly)));
        if (is_signed) {
            in_range = m->make_and(in_range, m->make_fp_le(m->make_fp_rat_number(QNumber(0) - hi, e, s, exactly), r));
        }
    }
    if (!is_signed) {
        in_range = m->make_and(in_range, m->make_fp_le(m->make_fp_rat_number(QNumber(0), e, s, exactly), r));
    }
    // Width and format are part of the name because they fix the function's type: two conversions
    // that share a name also agree on the type and so on the value outside the range. Signed and
    // unsigned use different prefixes to stay independent.
    std::string name = std::string(is_signed ? ".fp.to_sbv." : ".fp.to_ubv.") + std::to_string(w) + "." +
                       std::to_string(e) + "_" + std::to_string(s);
    const Symbol* unspecified = m->make_system_symbol(
        name, m->get_function_type({m->get_fprounding_type(), type_of(x)}, m->get_bv_type(w)));
    return m->make_term_ite(in_range, exact, m->make_uninterpreted_function(unspecified, {rm, x}));
}

BRON_INDEXED(FpToSBvHandler)
{
    (void)type;
    check_arity("fp.to_sbv", 2, a, true);
    // The width is read and bounded before smtlib_fp_to_bv starts, since its arguments are
    // evaluated first; the helper computes with w without checking it again.
    return smtlib_fp_to_bv(m, true, width_index("fp.to_sbv", idx), a[0], a[1]);
}

BRON_INDEXED(FpToUBvHandler)
{
    (void)type;
    check_arity("fp.to_ubv", 2, a, true);
    return smtlib_fp_to_bv(m, false, width_index("fp.to_ubv", idx), a[0], a[1]);
}

BRON_INDEXED(IntToBvHandler)
{
    (void)type;
    check_arity("to_bv", 1, a, true);
    return m->make_int_to_bv(width_index("to_bv", idx), a[0]);
}

} // namespace

void register_bv_array_fp_handlers(bool v1, SmtLibTermParser::HandlerTable& table)
{
    // The names given here are what a text must use, and the handlers repeat them in their error
    // messages, so a renamed operator has to be changed in both places.
    auto add = [&table](const char* name, Handler* h) { SmtLibTermParser::register_handler(table, name, h); };
    add("extract", new BVExtractHandler);
    add("concat", new BVConcatHandler);
    add("bvnot", new BVNotHandler);
    add("bvand", new BVAndHandler);
    add("bvor", new BVOrHandler);
    add("bvnand", new BVNandHandler);
    add("bvnor", new BVNorHandler);
    add("bvxor", new BVXorHandler);
    add("bvxnor", new BVXnorHandler);
    add("bvneg", new BVNegHandler);
    add("bvadd", new BVAddHandler);
    add("bvsub", new BVSubHandler);
    add("bvmul", new BVMulHandler);
    add("bvudiv", new BVUdivHandler);
    add("bvsdiv", new BVSdivHandler);
    add("bvurem", new BVUremHandler);
    add("bvsrem", new BVSremHandler);
    add("bvsmod", new BVSmodHandler);
    add("bvshl", new BVLshlHandler);
    add("bvlshr", new BVLshrHandler);
    add("bvashr", new BVAshrHandler);
    add("bvult", new BVUltHandler);
    add("bvule", new BVUleHandler);
    add("bvslt", new BVSltHandler);
    add("bvsle", new BVSleHandler);
    add("bvugt", new BVUgtHandler);
    add("bvuge", new BVUgeHandler);
    add("bvsgt", new BVSgtHandler);
    add("bvsge", new BVSgeHandler);
    add("repeat", new BVRepeatHandler);
    add("zero_extend", new BVZeroExtendHandler);
    add("sign_extend", new BVSignExtendHandler);
    add("rotate_left", new BVRotateLeftHandler);
    add("rotate_right", new BVRotateRightHandler);
    add("bvcomp", new BVCompHandler);
    add("bvredor", new BVRedOrHandler);
    add("bvredand", new BVRedAndHandler);
    add("select", new ArrayReadHandler);
    add("store", new ArrayWriteHandler);
    // The return ends the table for v1 after its own form of const, so nothing below is known
    // there. An operator meant for both versions has to be added above this test.
    if (v1) {
        add("const", new V1ArrayConstHandler);
        return;
    }
    add("const", new ArrayConstHandler);
    add("fp.add", new FpAddHandler);
    add("fp.sub", new FpSubHandler);
    add("fp.mul", new FpMulHandler);
    add("fp.div", new FpDivHandler);
    add("fp.sqrt", new FpSqrtHandler);
    add("fp.neg", new FpNegHandler);
    add("fp.eq", new FpEqHandler);
    add("fp.lt", new FpLtHandler);
    add("fp.leq", new FpLeHandler);
    add("fp.gt", new FpGtHandler);
    add("fp.geq", new FpGeHandler);
    add("fp", new FpNumHandler);
    add("NaN", new FpNaNHandler);
    add("+oo", new FpPInfHandler);
    add("-oo", new FpMInfHandler);
    add("+zero", new FpPZeroHandler);
    add("-zero", new FpMZeroHandler);
    add("to_fp", new ToFpHandler);
    add("to_fp_unsigned", new ToFpUnsignedHandler);
    add("fp.to_sbv", new FpToSBvHandler);
    add("fp.to_ubv", new FpToUBvHandler);
    add("fp.isNaN", new FpIsNaNHandler);
    add("fp.isInfinite", new FpIsInfHandler);
    add("fp.isZero", new FpIsZeroHandler);
    add("fp.isSubnormal", new FpIsSubnormalHandler);
    add("fp.isNormal", new FpIsNormalHandler);
    add("fp.roundToIntegral", new FpRoundToIntHandler);
    add("fp.abs", new FpAbsHandler);
    add("fp.min", new FpMinHandler);
    add("fp.max", new FpMaxHandler);
    add("fp.isPositive", new FpIsPositiveHandler);
    add("fp.isNegative", new FpIsNegativeHandler);
    add("to_bv", new IntToBvHandler);
    add("ubv_to_int", new IntFromUBvHandler);
    add("sbv_to_int", new IntFromSBvHandler);
}

} // namespace bron
