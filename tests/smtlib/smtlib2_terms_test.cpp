// Terms read from SMT-LIB v2 text: name resolution, numerals, definitions
// and the shapes that the operator handlers build.
#include "smtlib_test_util.h"

namespace bron {
namespace test {
namespace {

// Put in front of each term on the first read, so a case can use these names undeclared; any other
// name, such as a, has to be bound by a let in the term or it is unknown. Float32 shows up in the
// shapes as 8_23, its 24 significand bits less the hidden one.
const char* const decls =
    "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)(declare-fun u () Real)"
    "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)"
    "(declare-fun b () (_ BitVec 8))(declare-fun c () (_ BitVec 8))(declare-fun d () (_ BitVec 8))"
    "(declare-fun f () Float32)(declare-fun g () Float32)(declare-fun h () Float32)"
    "(declare-fun rm () RoundingMode)(declare-fun A () (Array Int Int))\n";

struct Case {
    const char* term;
    const char* expected;  // the shape, or the error message
};

// GoogleTest finds this overload through the namespace of Case and shows the term of a failing
// parameter in place of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.term;
}

// Each case gets a fixture of its own, hence a fresh manager, so symbols made while reading one
// term can't change the shape or the error of the next.
class TermCase : public Smt2Fixture, public ::testing::WithParamInterface<Case> {};

TEST_P(TermCase, ReadsAsExpected)
{
    std::string text = std::string(decls) + "(assert " + GetParam().term + ")";
    std::string err = error_of(text);
    // An error ends the case here. A term that should fail but reads goes on to the second parse,
    // where its shape is compared with the expected message and the mismatch is reported.
    if (!err.empty()) {
        EXPECT_EQ(GetParam().expected, err);
        return;
    }
    // The fixture owns the reader through a raw pointer and deletes it in its destructor, so the
    // old one has to go before the pointer is overwritten.
    delete reader;
    reader = new SmtLib2Parser(&m, true);
    // No declarations this time: the new reader finds x, b and the others as symbols that the
    // first read left in the manager. This parse has no try block around it, so an error raised
    // only on the second read fails the test as an uncaught exception.
    std::istringstream in(std::string("(assert ") + GetParam().term + ")");
    EXPECT_EQ(GetParam().expected, show(reader->parse(in)));
}

// Chains and n-ary forms are spelled out: (< x y z) becomes x < y and y < z, each a negated <=
// with its sides swapped, while or nests to the left and => to the right. Messages are compared
// whole, with the counts and terms they quote. (_ bv300 8) fails because 8 bits end at 255; a
// width of 0 or of 2 to the 32nd makes the whole indexed symbol unknown. BRON_MACOS_BUILD picks
// which of two sets of division and chaining rows applies.
const Case core_cases[] = {
    {"(and p)", "p"},
    {"(or p q r)", "(or (or p q) r)"},
    {"(not p q)", "ERROR: not takes exactly 1 arguments (2 given)"},
    {"(=> p q r)", "(or (not p) (or (not q) r))"},
    {"(= x y z)", "(and (= x y) (= y z))"},
    {"(= p q)", "(iff p q)"},
    {"(< x y z)", "(and (not (<= y x)) (not (<= z y)))"},
    {"(>= x y)", "(<= y x)"},
    {"(> x y)", "(not (<= x y))"},
    {"(ite p q r)", "(and (or (not p) q) (or p r))"},
    {"(= (ite p x y) z)", "(= (ite_int p x y) z)"},
    {"(distinct x y z)", "(and (and (not (= x y)) (not (= x z))) (not (= y z)))"},
    {"(distinct x)", "unknown symbol: distinct"},
    {"(xor p q r)", "(not (iff (not (iff p q)) r))"},
    {"(= (- 5) x)", "(= -5 x)"},
    {"(= (- x) y)", "(= (* -1 x) y)"},
    {"(= (- x y z) 0)", "(= (+ (+ x (* -1 y)) (* -1 z)) 0)"},
    {"(= (to_real x) u)", "(= x u)"},
    {"(is_int u)", "(= u (floor u))"},
    {"(= 2.0 2)", "(= 2 2)"},
    {"(= 0.5 u)", "(= 1/2 u)"},
    {"((_ divisible 3) x)", "(int_mod_congr_3 x 0)"},
    {"and", "unknown symbol: and"},
    {"(frob x)", "unknown symbol: frob"},
    {"(let ((a x)) (a y))", "wrong number of arguments for symbol `a'"},
    {"(= (as x Real) u)", "bad type requested for symbol `x'"},
    {"(= (_ bv5 8) b)", "(= 5_8 b)"},
    {"(= (_ bv0 0) b)", "unknown indexed symbol: bv0"},
    {"(= (_ bv5 4294967296) b)", "unknown indexed symbol: bv5"},
    {"(= (_ bv300 8) b)", "the number 300 doesn't fit in 8 bits"},
    {"(= #b00000101 #x05)", "(= 5_8 5_8)"},
    {"(= #xfF b)", "(= 255_8 b)"},
    {"(let ((a x)) (let ((a y)) (= a z)))", "(= y z)"},
    {"(let ((a x)) (and (let ((a y)) (= a z)) (= a z)))", "(and (= y z) (= x z))"},
    {"(let ((x y)) (= x z))", "symbol `x' already defined"},
    {"(let ((a x) (a y)) (= a z))", "symbol `a' already defined"},
    // The bindings of one let are parallel: k is the outer a.
    {"(let ((a x)) (let ((a y) (k a)) (= k z)))", "(= x z)"},
    {"(let ((a x) (k a)) (= k z))", "unknown symbol: a"},
    {"(RNE x)", "Incompatible arguments to substitute"},
    // By zero each of div and mod is a function of the dividend of its own.
    {"(= (mod x 0) y)", "(= (.uf.mod x) y)"},
    {"(= (div x 0) (div 5 0))", "(= (.uf.div x) (.uf.div 5))"},
    // They are operators of the integers: a Real argument is a sort error.
    {"(= (div u 2) x)", "ERROR: div argument 1 must be an Int term (u given)"},
    {"(= (mod x 0.5) x)", "ERROR: mod argument 2 must be an Int term (1/2 given)"},
    {"(= (div x (+ u 1)) x)", "ERROR: div argument 2 must be an Int term ((`+_rat` _ _) given)"},
#if !BRON_MACOS_BUILD
    {"(= (div (to_real x) 2.0) x)",
     "(= (ite_int (<= 0 2) (floor (/_rat x 2)) (* -1 (floor (/_rat x (* -1 2))))) x)"},
#endif
#if BRON_MACOS_BUILD
    {"(= (div x 3) y)", "(= (floor (* x 1/3)) y)"},
    {"(= (div x (- 3)) y)", "(= (* -1 (floor (* x 1/3))) y)"},
    {"(= (div x y) z)", "div with non-constant divisor unsupported"},
    {"(= (/ 6 4) u)", "(= 3/2 u)"},
    {"(= (/ u 4) u)", "(= (* 1/4 u) u)"},
    {"(= (/ 1 u) u)", "division between two non-constant arguments unsupported"},
    {"(= (/ u 0) u)", "/ by zero unsupported"},
    {"(= (bvadd b c d) b)", "ERROR: bvadd takes exactly 2 arguments (3 given)"},
    {"(fp.lt f g h)", "ERROR: fp.lt takes exactly 2 arguments (3 given)"},
#else
    {"(= (div x y) z)",
     "(= (ite_int (= y 0) (.uf.div x) (ite_int (<= 0 y) (floor (/_rat x y)) (* -1 (floor (/_rat x (* -1 y)))))) z)"},
    {"(= (/ u x y) u)", "(= (/_rat (/_rat u x) y) u)"},
    {"(= (/ u) u)", "ERROR: / takes at least 2 arguments (1 given)"},
    {"(= (bvadd b c d) b)", "(= (bvadd_8 (bvadd_8 b c) d) b)"},
    {"(fp.lt f g h)", "(and (fplt_8_23 f g) (fplt_8_23 g h))"},
#endif
};

// Tests are numbered by array index, as in Core/TermCase.ReadsAsExpected/0, so a row added in the
// middle renumbers those after it, and one number can mean different terms in the two builds.
INSTANTIATE_TEST_SUITE_P(Core, TermCase, ::testing::ValuesIn(core_cases));

// Many widths and counts here sit at the edge of a range. Rotating by 2147483647 is reduced modulo
// 8 to 7, while 4294967295 no longer fits a native integer. Extending b by 16777208 gives exactly
// the limit of 16777216 bits, so w itself is accepted and only (concat w w), at 33554432, fails.
// For floats, 0.5 has the bits 1056964608 (0x3f000000), the triple with exponent field 127 gives
// 1065353216, and minus zero is the sign bit alone, 2147483648.
const Case theory_cases[] = {
    {"(= ((_ repeat 1) b) c)", "(= b c)"},
    {"(= ((_ repeat 3) b) ((_ zero_extend 16) c))", "(= (bvconcat_16_8 (bvconcat_8_8 b b) b) (bvzext_16_8 c))"},
    {"(= ((_ repeat 0) b) c)", "ERROR: repeat count must be at least 1 (0 given)"},
    {"(= (bvand b) c)", "(= b c)"},
    {"(= (bvsmod p c) c)", "type error. term p is not a bit-vector"},
    {"(= ((_ extract 7 0) b c) b)", "ERROR: extract takes exactly 1 arguments (2 given)"},
    {"(= (extract b) c)", "unknown symbol: extract"},
    {"(= ((_ extract 3 0 1) b) c)", "ERROR: extract takes exactly 2 index arguments (3 given)"},
    {"(= ((_ rotate_left 4294967295) b) c)",
     "ERROR: 0-th index value of rotate_left must be a native integer (4294967295 given)"},
    {"(= ((_ rotate_left 2147483647) b) c)", "(= (bvrol_7_8 b) c)"},
    {"(= ((_ zero_extend 2147483647) b) c)", "bit-vector width out of range: 2147483655 (at most 16777216)"},
    {"(= ((_ repeat 2147483647) b) c)", "bit-vector width out of range: 16777217 (at most 16777216)"},
    {"(= ((_ rotate_right 18446744073709551615) b) c)",
     "ERROR: 0-th index value of rotate_right must be a native integer (18446744073709551615 given)"},
    {"(= (let ((w ((_ zero_extend 16777208) b))) (concat w w)) c)",
     "bit-vector width out of range: 33554432 (at most 16777216)"},
    {"(= (select A x) (select (store A x y) z))", "(= (read_int_int A x) (read_int_int (write_int_int A x y) z))"},
    {"(= ((as const (Array Int Int)) 0) A)", "(= (const_int_int 0) A)"},
    {"(= (const 0) A)", "unqualified const identifier, please use (as const sort)"},
    {"(= ((as const Int) 0) A)", "qualifier for const identifier must be an Array sort"},
    {"(fp.eq f ((_ to_fp 8 24) RNE 0.5))", "(fpeq_8_23 f 1056964608_8_23)"},
    {"(fp.eq f ((_ to_fp 8 24) #x3f800000))", "(fpeq_8_23 f (fpfromieeebv__32_8_23 1065353216_32))"},
    {"(fp.eq f ((_ to_fp 8 24) RNE u))", "ERROR: fprat argument 2 must be a positive rational literal (u given)"},
    {"(fp.eq f ((_ to_fp 8 24) p))", "wrong arguments for to_fp"},
    {"(fp.eq f (fp #b0 #b01111111 #b00000000000000000000000))", "(fpeq_8_23 f 1065353216_8_23)"},
    {"(fp.eq f (fp #b00 #b01111111 #b00000000000000000000000))", "ERROR: fp argument 1 must have width 1"},
    {"(fp.eq f (fp p #b01111111 #b00000000000000000000000))", "ERROR: fp argument 1 must be a bit-vector term (p given)"},
    {"(fp.eq (_ +zero 8 24) (_ -zero 8 24))", "(fpeq_8_23 0_8_23 2147483648_8_23)"},
    {"(fp.isNaN ((_ NaN 8 24) f))", "ERROR: NaN takes exactly 0 arguments (1 given)"},
    {"(fp.isNaN (_ NaN 40 24))", "floating-point format out of range: 40 24 (at most 20 65536)"},
    {"(fp.isNaN (_ NaN 8 0))", "floating-point significand width must be at least 1"},
};

INSTANTIATE_TEST_SUITE_P(Theories, TermCase, ::testing::ValuesIn(theory_cases));

} // namespace
} // namespace test
} // namespace bron
