/*
 * Checks the terms, symbols and numerals a TermManager builds for bit-vector, array and
 * floating-point operators. Each family test builds one term per operator, compares its printed
 * name and result type with literals, then feeds the symbols back to the is_* recognizers to
 * recover the parameters. The error tests run a call through error_of and compare the whole
 * message. Terms and symbols from one manager are unique, so equality is tested by comparing
 * pointers. The last two tests check that families still work after a collection and after a copy
 * into a second manager.
 */
#include <gtest/gtest.h>

#include "terms_test_util.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using test::error_of;

// GoogleTest creates a new fixture object per test, so each test starts with an empty-handed
// manager and may change its flags without restoring them. The member order matters: tm comes
// first because the types and terms below are made by it in their initializers, and i and b must
// be set before n and p use them.
class OperatorsTest : public ::testing::Test {
protected:
    TermManager tm;
    const DataType* b = tm.get_bool_type();
    const DataType* i = tm.get_integer_type();
    const DataType* r = tm.get_rational_type();
    const Term_* x8 = var("x8", tm.get_bv_type(8));
    const Term_* y8 = var("y8", tm.get_bv_type(8));
    const Term_* n = var("n", i);
    const Term_* p = var("p", b);

    // Callable from the member initializers above because it touches only tm, which is already
    // constructed when they run.
    const Term_* var(const std::string& name, const DataType* t) { return tm.make_constant(tm.make_symbol(name, t)); }
    std::string name_of(const Term_* t) { return t->get_symbol()->get_name(); }
    std::string type_of(const Term_* t) { return t->get_symbol()->get_output_type()->to_str(); }
};

// The names carry the parameters of a family, and the result width follows from them: concat of 3
// and 5 bits gives 3 + 5 = 8, extract [7:4] gives 7 - 4 + 1 = 4, and zero extension by 3 of 8 bits
// gives 11.
TEST_F(OperatorsTest, BitVectorFamilies)
{
    struct Case {
        const Term_* term;
        const char* name;
        const char* type;
        SymbolTag::tag tag;
    };
    const Term_* x3 = var("x3", tm.get_bv_type(3));
    const Term_* x5 = var("x5", tm.get_bv_type(5));
    // The checks after the loop pick rows by position (0, 1, 7, 8, 10, 11 and 12), so a new row
    // belongs at the end or those indexes must move with it.
    std::vector<Case> cases = {
        {tm.make_bv_and(x8, y8), "`bvand_8`", "<BitVec, 8, >", SymbolTag::BV_AND},
        {tm.make_bv_not(x8), "`bvnot_8`", "<BitVec, 8, >", SymbolTag::BV_NOT},
        {tm.make_bv_neg(x8), "`bvneg_8`", "<BitVec, 8, >", SymbolTag::BV_NEG},
        {tm.make_bv_ult(x8, y8), "`bvult_8`", "Bool", SymbolTag::BV_ULT},
        {tm.make_bv_sle(x8, y8), "`bvsle_8`", "Bool", SymbolTag::BV_SLE},
        {tm.make_bv_comp(x8, y8), "`bvcomp_8`", "<BitVec, 1, >", SymbolTag::BV_COMP},
        {tm.make_bv_ashr(x8, y8), "`bvashr_8`", "<BitVec, 8, >", SymbolTag::BV_ASHR},
        {tm.make_bv_concat(x3, x5), "`bvconcat_3_5`", "<BitVec, 8, >", SymbolTag::BV_CONCAT},
        {tm.make_bv_extract(7, 4, x8), "`bvextract_7_4_8`", "<BitVec, 4, >", SymbolTag::BV_EXTRACT},
        {tm.make_bv_extract(5, 5, x8), "`bvextract_5_5_8`", "<BitVec, 1, >", SymbolTag::BV_EXTRACT},
        {tm.make_bv_rotate_left(9, x8), "`bvrol_9_8`", "<BitVec, 8, >", SymbolTag::BV_ROL},
        {tm.make_bv_rotate_left(1, x8), "`bvrol_1_8`", "<BitVec, 8, >", SymbolTag::BV_ROL},
        {tm.make_bv_zero_extend(3, x8), "`bvzext_3_8`", "<BitVec, 11, >", SymbolTag::BV_ZEXT},
        {tm.make_bv_sign_extend(0, x8), "`bvsext_0_8`", "<BitVec, 8, >", SymbolTag::BV_SEXT},
        {tm.make_int_from_ubv(x8), "`ubv2int_8`", "Int", SymbolTag::INT_FROM_UBV},
        {tm.make_int_from_sbv(x8), "`sbv2int_8`", "Int", SymbolTag::INT_FROM_SBV},
        {tm.make_int_to_bv(16, n), "`int2bv_16`", "<BitVec, 16, >", SymbolTag::INT_TO_BV},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_of(c.term), c.name);
        EXPECT_EQ(type_of(c.term), c.type) << c.name;
        EXPECT_EQ(tm.get_tag(c.term->get_symbol()), c.tag) << c.name;
    }
    // Rotating 8 bits by 9 has the same effect as rotating by 1, yet the amount is not reduced
    // modulo the width: `bvrol_9_8` and `bvrol_1_8` stay two symbols.
    EXPECT_NE(cases[10].term->get_symbol(), cases[11].term->get_symbol());
    // Building the same application again must give back the stored term, not an equal copy.
    EXPECT_EQ(tm.make_bv_and(x8, y8), cases[0].term);
    EXPECT_EQ(tm.make_bv_and_symbol(8), cases[0].term->get_symbol());

    std::size_t a = 0, c = 0, w = 0;
    EXPECT_TRUE(tm.is_bv_and(cases[0].term->get_symbol(), &w));
    EXPECT_EQ(w, 8u);
    // The outputs follow the order in the name: width of the first argument, then width of the
    // second.
    EXPECT_TRUE(tm.is_bv_concat(cases[7].term->get_symbol(), &a, &w));
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(w, 5u);
    // Order is high bit, low bit, argument width; the result width, 4 here, is not reported.
    EXPECT_TRUE(tm.is_bv_extract(cases[8].term->get_symbol(), &a, &c, &w));
    EXPECT_EQ(std::vector<std::size_t>({a, c, w}), std::vector<std::size_t>({7, 4, 8}));
    // The first output is the number of added bits, the second the width of the argument, so the
    // result width is their sum, 11.
    EXPECT_TRUE(tm.is_bv_zero_extend(cases[12].term->get_symbol(), &a, &w));
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(w, 8u);
    // Other families, numerals and user symbols: false, outputs untouched.
    w = 77;
    // Three near misses: another family with the same width 8, a numeral of width 8, and a plain
    // constant of that type. None may match on width alone.
    for (const Symbol* s : {cases[1].term->get_symbol(), tm.make_bv_number(QNumber(3), 8)->get_symbol(),
                            x8->get_symbol()}) {
        EXPECT_FALSE(tm.is_bv_and(s, &w));
        EXPECT_FALSE(tm.is_bv_rotate_left(s, nullptr, &w));
    }
    // 77 is a value no recognizer would produce here, so it shows that a failed match did not
    // write to its output.
    EXPECT_EQ(w, 77u);
}

// Texts are compared in full, so changing a message in the manager means changing it here too.
TEST_F(OperatorsTest, BitVectorErrors)
{
    struct Case {
        // The lambdas capture the fixture by reference and run only in the loop below, so a
        // constant such as x16 is not created until its row is reached.
        std::function<void()> call;
        std::string message;
    };
    // Several rows fix the order of the checks. Extract [3:4] is given the Int term n, yet the
    // empty range is reported, so the range order is tested before the argument type. In
    // make_bv_add the first operand sets the expected width, so x16 is the one blamed. For
    // numerals, 256 is 2^8, the first value too big for 8 bits. At width 0 the fit test comes
    // first: 1 fails it, while 0 passes and is then stopped by the width check.
    std::vector<Case> cases = {
        {[&] { tm.make_bv_extract(3, 4, n); }, "bv extraction of an empty range: [3:4]"},
        {[&] { tm.make_bv_extract(8, 0, x8); }, "range too large in bv extraction. arg has width 8, but range is [8:0]"},
        {[&] { tm.make_bv_extract(1, 0, p); }, "type error. term p is not a bit-vector"},
        {[&] { tm.make_bv_add(n, x8); }, "type error. term n is not a bit vector"},
        {[&] { tm.make_bv_concat(x8, n); }, "type error. term n is not a bit vector"},
        {[&] { tm.make_bv_not(n); }, "type error. term n is not a bit-vector"},
        {[&] { tm.make_bv_add(x8, var("x16", tm.get_bv_type(16))); },
         "type error. term x16 has type <BitVec, 16, >, but <BitVec, 8, > was expected. (make_bv_add)"},
        {[&] { tm.make_int_from_sbv(n); }, "type error. term n is not a bit vector"},
        {[&] { tm.make_int_to_bv(8, p); }, "type error. term p has type Bool, but Int was expected. (make_int_to_bv)"},
        {[&] { tm.make_bv_number(QNumber(256), 8); }, "the number 256 doesn't fit in 8 bits"},
        {[&] { tm.make_bv_number(QNumber(-1), 8); }, "can't make a bv number from a negative number: -1"},
        {[&] { tm.make_bv_number(QNumber(1, 2), 8); }, "can't make a bv number from a fractional number: 1/2"},
        {[&] { tm.make_bv_number(QNumber(1), 0); }, "the number 1 doesn't fit in 0 bits"},
        {[&] { tm.make_bv_number(QNumber(0), 0); }, "invalid bit-vector width: 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.call), c.message);
    }
    // Numerals are validated with type checking off too.
    tm.typecheck_enabled = false;
    EXPECT_EQ(error_of([&] { tm.make_bv_number(QNumber(-1), 8); }), "can't make a bv number from a negative number: -1");
    EXPECT_EQ(error_of([&] { tm.make_bv_number(QNumber(256), 8); }), "the number 256 doesn't fit in 8 bits");
}

TEST_F(OperatorsTest, BitVectorNumerals)
{
    // 255 is 2^8 - 1, the largest value that 8 bits hold. The name is the value, an underscore and
    // the width.
    const Term_* v = tm.make_bv_number(QNumber(255), 8);
    EXPECT_EQ(name_of(v), "255_8");
    EXPECT_EQ(tm.make_bv_number(QNumber(255), 8), v);
    // The width is part of a numeral's identity: 255 at 9 bits is another term.
    EXPECT_NE(tm.make_bv_number(QNumber(255), 9), v);
    QNumber value;
    EXPECT_TRUE(tm.is_number(v->get_symbol(), &value));
    EXPECT_EQ(value, QNumber(255));
    EXPECT_TRUE(tm.is_interpreted(v->get_symbol()));
    // Numerals count as interpreted but belong to no operator family, so code that switches on the
    // tag has to ask is_number separately.
    EXPECT_EQ(tm.get_tag(v->get_symbol()), SymbolTag::UNKNOWN);
    // 2^100 - 1 fills all 100 bits and is beyond any 64-bit integer, so value, name and fit test
    // must work on big integers throughout. Adding 1 gives 2^100, which needs 101 bits and is
    // refused.
    mpz_class big = (mpz_class(1) << 100) - 1;
    EXPECT_EQ(name_of(tm.make_bv_number(QNumber(big, mpz_class(1)), 100)), big.get_str() + "_100");
    EXPECT_EQ(error_of([&] { tm.make_bv_number(QNumber(big + 1, mpz_class(1)), 100); }),
              "the number " + mpz_class(big + 1).get_str() + " doesn't fit in 100 bits");
    EXPECT_EQ(name_of(tm.make_bv_number(QNumber(9), 64)), "9_64");
    // User constants can never take a numeral's name.
    EXPECT_EQ(error_of([&] { tm.make_symbol("5_8", i); }), "Symbol name 5_8 is reserved for numerals");
    // The refused make_symbol call must not leave anything behind under this name, or the numeral
    // could not be built now.
    EXPECT_EQ(name_of(tm.make_bv_number(QNumber(5), 8)), "5_8");
}

// Array symbols are parameterized by index type and element type, in that order, both in the name
// and in the recognizers' outputs.
TEST_F(OperatorsTest, ArrayFamilies)
{
    const DataType* aii = tm.get_array_type(i, i);
    const Term_* a = var("a", aii);
    const Term_* read = tm.make_array_read(a, n);
    EXPECT_EQ(tm.make_array_read(a, n), read);
    EXPECT_EQ(name_of(read), "`read_int_int`");
    // The term builder takes its symbol from the same family as the symbol factory, so both give
    // one pointer.
    EXPECT_EQ(tm.make_array_read_symbol(i, i), read->get_symbol());
    EXPECT_EQ(name_of(tm.make_array_write(a, n, n)), "`write_int_int`");
    EXPECT_EQ(type_of(tm.make_array_write(a, n, n)), "<Array, Int, Int, >");
    // Unlike read and write, the constant array cannot derive its type from its arguments, as the
    // value z fixes only the element type. The full array type is therefore passed in.
    const Term_* c = tm.make_array_const(tm.get_array_type(i, r), var("z", r));
    EXPECT_EQ(name_of(c), "`const_int_rat`");
    // A compound type is embedded in the name with its full printed form, so nested arrays and
    // different bit-vector widths get different symbols.
    EXPECT_STREQ(tm.make_array_read_symbol(i, tm.get_array_type(i, i))->get_name(), "`read_int_<Array, Int, Int, >`");
    EXPECT_STREQ(tm.make_array_read_symbol(tm.get_bv_type(32), tm.get_bv_type(8))->get_name(),
                 "`read_<BitVec, 32, >_<BitVec, 8, >`");

    const DataType *index = nullptr, *element = nullptr;
    // The recovered types are the manager's own type objects, hence the pointer comparison with i
    // and r.
    EXPECT_TRUE(tm.is_array_const(c->get_symbol(), &index, &element));
    EXPECT_EQ(index, i);
    EXPECT_EQ(element, r);
    EXPECT_TRUE(tm.is_array_read(read->get_symbol(), &index, &element));
    // The write symbol has the same index and element types as the read symbol, so only the family
    // can tell them apart.
    EXPECT_FALSE(tm.is_array_read(tm.make_array_write_symbol(i, i), nullptr, nullptr));
    EXPECT_FALSE(tm.is_array_write(a->get_symbol(), nullptr, nullptr));

    // The first two calls fail on the array itself, one on a term and one on a type. The write
    // fails on its value: p is Bool where the element type Int is needed. The last shows that a
    // Bool index is refused as soon as the symbol is requested.
    EXPECT_EQ(error_of([&] { tm.make_array_read(x8, n); }), "type error. term x8 is not an array");
    EXPECT_EQ(error_of([&] { tm.make_array_const(i, n); }), "type error. type Int is not an array");
    EXPECT_EQ(error_of([&] { tm.make_array_write(a, n, p); }),
              "type error. term p has type Bool, but Int was expected. (make_array_write)");
    EXPECT_EQ(error_of([&] { tm.make_array_read_symbol(b, i); }), "Arrays with Bool as argument are not supported");
}

// A format is written as exponent bits and fraction bits without the sign bit, so 8:23 takes 1 + 8
// + 23 = 32 bits in all. That sum is where the 32 in the fpasbv name comes from, although the call
// passes no width.
TEST_F(OperatorsTest, FloatingPointFamilies)
{
    const Term_* f = var("f", tm.get_fp_type(8, 23));
    const Term_* g = var("g", tm.get_fp_type(8, 23));
    const Term_* d = var("d", tm.get_fp_type(11, 52));
    const Term_* rm = tm.make_fprounding_even();
    const Term_* w16 = var("w16", tm.get_bv_type(16));
    struct Case {
        const Term_* term;
        const char* name;
        const char* type;
    };
    // Rows 2, 8, 9, 10 and 11 are used by position below. Conversions list the source parameters
    // first and the target's after them: `fpcast__8_23_11_52` goes from 8:23 to 11:52, and
    // `fpfromsbv__16_5_10` from 16 bits to 5:10. The builders, in contrast, take only the target
    // parameters and read the source from the argument.
    std::vector<Case> cases = {
        {tm.make_fp_equal(f, g), "`fpeq_8_23`", "Bool"},
        {tm.make_fp_lt(f, g), "`fplt_8_23`", "Bool"},
        {tm.make_fp_add(rm, f, g), "`fpadd_8_23`", "<FP, 8:23, >"},
        {tm.make_fp_max(f, g), "`fpmax_8_23`", "<FP, 8:23, >"},
        {tm.make_fp_neg(f), "`fpneg_8_23`", "<FP, 8:23, >"},
        {tm.make_fp_sqrt(rm, d), "`fpsqrt_11_52`", "<FP, 11:52, >"},
        {tm.make_fp_abs(f), "`fpabs_8_23`", "<FP, 8:23, >"},
        {tm.make_fp_round_to_int(rm, f), "`fproundtoint_8_23`", "<FP, 8:23, >"},
        {tm.make_fp_cast(11, 52, rm, f), "`fpcast__8_23_11_52`", "<FP, 11:52, >"},
        {tm.make_fp_to_bv(32, rm, f), "`fptobv__8_23_32`", "<BitVec, 32, >"},
        {tm.make_fp_as_ieeebv(f), "`fpasbv__8_23_32`", "<BitVec, 32, >"},
        {tm.make_fp_from_sbv(5, 10, rm, w16), "`fpfromsbv__16_5_10`", "<FP, 5:10, >"},
        {tm.make_fp_from_ubv(5, 10, rm, w16), "`fpfromubv__16_5_10`", "<FP, 5:10, >"},
        {tm.make_fp_from_ieeebv(8, 23, var("w32", tm.get_bv_type(32))), "`fpfromieeebv__32_8_23`", "<FP, 8:23, >"},
        {tm.make_fp_isnan(f), "`fpisnan_8_23`", "Bool"},
        {tm.make_fp_ispos(f), "`fpispos_8_23`", "Bool"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_of(c.term), c.name);
        EXPECT_EQ(type_of(c.term), c.type) << c.name;
    }
    // Rounding to a 32-bit integer and reinterpreting the 32 stored bits share the parameters 8,
    // 23 and 32 and the result type, so the family prefix alone keeps them apart.
    EXPECT_NE(cases[9].term->get_symbol(), cases[10].term->get_symbol());
    std::size_t a = 0, bb = 0, c = 0, e = 0;
    // Source first again: bit-vector width 16, then the target format 5:10. For is_fp_to_bv below,
    // the format comes first and the width last.
    EXPECT_TRUE(tm.is_fp_from_sbv(cases[11].term->get_symbol(), &a, &bb, &c));
    EXPECT_EQ(std::vector<std::size_t>({a, bb, c}), std::vector<std::size_t>({16, 5, 10}));
    EXPECT_TRUE(tm.is_fp_to_bv(tm.make_fp_to_bv_symbol(5, 10, 16), &a, &bb, &c));
    EXPECT_EQ(std::vector<std::size_t>({a, bb, c}), std::vector<std::size_t>({5, 10, 16}));
    EXPECT_TRUE(tm.is_fp_cast(cases[8].term->get_symbol(), &a, &bb, &c, &e));
    EXPECT_EQ(std::vector<std::size_t>({a, bb, c, e}), std::vector<std::size_t>({8, 23, 11, 52}));
    // A null output is allowed on a successful match too, for a caller that needs just one of the
    // parameters.
    EXPECT_TRUE(tm.is_fp_add(cases[2].term->get_symbol(), &a, nullptr));
    EXPECT_FALSE(tm.is_fp_sub(cases[2].term->get_symbol(), &a, &bb));
    EXPECT_EQ(tm.get_tag(cases[2].term->get_symbol()), SymbolTag::FP_ADD);
    EXPECT_TRUE(tm.is_fprounding_even(rm->get_symbol()));
    EXPECT_EQ(name_of(tm.make_fprounding_minus_inf()), "`fprounding_minus_inf`");

    struct Err {
        std::function<void()> call;
        std::string message;
    };
    // As with bit-vectors, the first floating-point operand sets the expected format, so d is
    // blamed in f + d. The ieeebv row passes 31 bits where 8:23 needs 32. In the last row m has
    // the rounding-mode type but is a free constant, and converting a rational to bits needs a
    // definite mode.
    std::vector<Err> errors = {
        {[&] { tm.make_fp_add(rm, n, g); }, "type error. term n is not a FP"},
        {[&] { tm.make_fp_add(rm, f, d); },
         "type error. term d has type <FP, 11:52, >, but <FP, 8:23, > was expected. (make_fp_add)"},
        {[&] { tm.make_fp_from_sbv(8, 23, rm, n); }, "type error. term n is not a BV"},
        {[&] { tm.make_fp_from_ieeebv(8, 23, var("w31", tm.get_bv_type(31))); },
         "type error. term w31 is not of the correct BV type"},
        {[&] { tm.make_fp_rat_number(QNumber(1), 8, 23, var("m", tm.get_fprounding_type())); },
         "unsupported rounding mode: m"},
    };
    for (const Err& c2 : errors) {
        EXPECT_EQ(error_of(c2.call), c2.message);
    }
}

// A floating-point numeral is named by its bit pattern read as an unsigned integer, followed by
// the format.
TEST_F(OperatorsTest, FloatingPointNumerals)
{
    const Term_* zero = tm.make_fp_bits_number(QNumber(0), 8, 23);
    EXPECT_EQ(name_of(zero), "0_8_23");
    EXPECT_EQ(tm.make_fp_bits_number(QNumber(0), 8, 23), zero);
    EXPECT_EQ(type_of(zero), "<FP, 8:23, >");
    // 1.0 has the biased exponent 127 and a zero fraction, so its pattern is 127 * 2^23 =
    // 1065353216.
    EXPECT_EQ(name_of(tm.make_fp_rat_number(QNumber(1), 8, 23, tm.make_fprounding_even())), "1065353216_8_23");
    // Infinity has all exponent bits set and a zero fraction: 255 * 2^23 = 2139095040. The sign
    // bit adds 2^31, giving 4286578688 for minus infinity.
    EXPECT_EQ(name_of(tm.make_fp_plus_inf(8, 23)), "2139095040_8_23");
    EXPECT_EQ(name_of(tm.make_fp_minus_inf(8, 23)), "4286578688_8_23");
    const Term_* nan = tm.make_fp_nan(8, 23);
    // The chosen NaN is minus infinity's pattern plus 1: sign and exponent bits set and the lowest
    // fraction bit on.
    EXPECT_EQ(name_of(nan), "4286578689_8_23");
    // Every NaN pattern is the one NaN of its format.
    EXPECT_EQ(tm.make_fp_bits_number(QNumber((1L << 32) - 1), 8, 23), nan);
    EXPECT_EQ(tm.make_fp_bits_number(QNumber(0x7FC00000L), 8, 23), nan);
    EXPECT_EQ(error_of([&] { tm.make_fp_bits_number(QNumber(1L << 32), 8, 23); }),
              "the number 4294967296 doesn't fit in 32 bits");
    EXPECT_EQ(error_of([&] { tm.make_fp_bits_number(QNumber(-1), 8, 23); }),
              "can't make a FP number from a negative number: -1");
    EXPECT_EQ(error_of([&] { tm.make_fp_bits_number(QNumber(1, 2), 8, 23); }),
              "can't make a FP number from a fractional number: 1/2");
    // The range check has to hold without type checking as well, since a pattern above 32 bits has
    // no meaning in this format.
    tm.typecheck_enabled = false;
    EXPECT_EQ(error_of([&] { tm.make_fp_bits_number(QNumber(1L << 32), 8, 23); }),
              "the number 4294967296 doesn't fit in 32 bits");
    tm.typecheck_enabled = true;
    EXPECT_EQ(error_of([&] { tm.make_symbol("0_8_23", tm.get_fp_type(8, 23)); }),
              "Symbol name 0_8_23 is reserved for numerals");
}

// The manager must not hand out a symbol it has already collected. Only keep is passed as a root,
// which also holds x8 and y8 as its children; the bvand term is left unreferenced. After the
// collection, the bvadd symbol must be the old one, while bvand must come back with its name,
// width and tag complete. Other fixture terms, such as n and p, are not roots and are not used
// again here.
TEST_F(OperatorsTest, FamiliesAreRebuiltAfterCollection)
{
    const Term_* keep = tm.make_bv_add(x8, y8);
    tm.make_bv_and(x8, y8);
    tm.gc({keep}, {}, {});
    EXPECT_EQ(tm.make_bv_add_symbol(8), keep->get_symbol());
    const Symbol* s = tm.make_bv_and_symbol(8);
    EXPECT_STREQ(s->get_name(), "`bvand_8`");
    std::size_t w = 0;
    EXPECT_TRUE(tm.is_bv_and(s, &w));
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(tm.get_tag(s), SymbolTag::BV_AND);
}

// Copied symbols have to be registered in the destination as family members and numerals, not just
// as names, so the recognizers are asked there as well.
TEST(OperatorsCopyTest, FamiliesAndNumeralsAreRebuilt)
{
    TermManager src;
    TermManager dst;
    auto var = [&](const std::string& n, const DataType* t) { return src.make_constant(src.make_symbol(n, t)); };
    const Term_* f = var("f", src.get_fp_type(8, 23));
    const Term_* sum = src.make_fp_add(src.make_fprounding_zero(), f, src.make_fp_nan(8, 23));
    const Term_* x = var("x", src.get_bv_type(8));
    const Term_* bv = src.make_bv_extract(3, 0, src.make_bv_rotate_left(2, src.make_bv_add(x, src.make_bv_number(QNumber(5), 8))));
    const Term_* a = var("a", src.get_array_type(src.get_integer_type(), src.get_bv_type(8)));
    // The equality compares two 8-bit values: an array element read at the integer value of x, and
    // the sum converted to 8 bits. It brings read, write, both kinds of conversion and an integer
    // numeral into one term.
    const Term_* arr = src.make_equal(src.make_array_read(src.make_array_write(a, src.make_number(QNumber(1)), x),
                                                          src.make_int_from_ubv(x)),
                                      src.make_fp_to_bv(8, src.make_fprounding_even(), sum));
    std::vector<const Term_*> out;
    dst.copy_terms(&src, {sum, bv, arr}, out, false);
    ASSERT_EQ(out.size(), 3u);
    // The two managers own separate terms, so pointers cannot be compared across them; the printed
    // form can.
    EXPECT_EQ(out[0]->to_str(), sum->to_str());
    EXPECT_EQ(out[1]->to_str(), bv->to_str());
    EXPECT_EQ(out[2]->to_str(), arr->to_str());
    std::size_t e = 0, s = 0;
    EXPECT_TRUE(dst.is_fp_add(out[0]->get_symbol(), &e, &s));
    EXPECT_EQ(e, 8u);
    QNumber v;
    EXPECT_TRUE(dst.is_number(dst.get_symbol("5_8"), &v));
    EXPECT_EQ(v, QNumber(5));
    // The arguments of fpadd are rounding mode, f and NaN, so child 2 is the NaN. Building it
    // directly in the destination must find the copied term.
    EXPECT_EQ(dst.make_fp_nan(8, 23), out[0]->get_child(2));
    EXPECT_TRUE(dst.is_array_write(dst.get_symbol("`write_int_<BitVec, 8, >`"), nullptr, nullptr));
}

} // namespace
} // namespace bron
