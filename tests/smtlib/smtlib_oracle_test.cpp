// Printed scripts checked by an independent solver run as a program: the
// text must parse and give the known answer in every layout and numeral
// format. Skipped where z3 is not installed.

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "smtlib/smtlib2_api_tracer.h"
#include "smtlib/smtlib2_term_printer.h"
#include "printer_test_util.h"
#include "z3_oracle.h"

namespace bron {
namespace {

struct OracleTest : test::PrinterFixture {
    void SetUp() override
    {
        BRON_REQUIRE_ORACLE("z3");
    }

    // The formula printed as a script in both layouts and every numeral
    // format; one run of the oracle reads them all, separated by resets.
    void expect(const Term_* f, const std::string& answer, int bv_formats = 1, int fp_formats = 1)
    {
        std::string all, answers;
        for (const std::string& text : scripts(f, 0, bv_formats - 1, 0, fp_formats - 1)) {
            all += text + "(check-sat)\n(reset)\n";
            answers += (answers.empty() ? "" : "\n") + answer;
        }
        EXPECT_EQ(answers, test::run_z3(all)) << all;
    }
};

TEST_F(OracleTest, ArithmeticAndNames)
{
    const Term_* r = constant("r", tm.get_rational_type());
    const Term_* odd = constant("a b|(assert", tm.get_integer_type());
    const Term_* let = constant("let", tm.get_integer_type());
    const Term_* one_x = constant("1x", tm.get_bool_type());
    // r + x <= -3/4, x = odd = let, odd >= 0: sat; and x <= 3 with not x <= 4: unsat.
    const Term_* f = tm.make_and(tm.make_leq(tm.make_plus(r, x), tm.make_number(QNumber(-3, 4))),
                                 tm.make_and(tm.make_equal(x, odd), tm.make_and(tm.make_equal(odd, let), one_x)));
    expect(tm.make_and(f, tm.make_leq(tm.make_number(QNumber(0)), odd)), "sat");
    expect(tm.make_and(f, tm.make_and(atom, tm.make_not(tm.make_leq(odd, tm.make_number(QNumber(3)))))), "unsat");
}

TEST_F(OracleTest, BitVectorsAndArrays)
{
    const DataType* bv8 = tm.get_bv_type(8);
    const Term_* b = constant("b", bv8);
    const Term_* five = tm.make_bv_number(QNumber(5), 8);
    expect(tm.make_and(tm.make_equal(tm.make_bv_add(b, five), tm.make_bv_number(QNumber(10), 8)),
                       tm.make_not(tm.make_equal(b, five))),
           "unsat", 3);
    const Term_* low = tm.make_bv_extract(3, 0, b);
    expect(tm.make_not(tm.make_equal(tm.make_bv_extract(3, 0, tm.make_bv_concat(tm.make_bv_number(QNumber(0), 4), b)),
                                      low)),
           "unsat", 3);
    const Term_* a = constant("arr", tm.get_array_type(bv8, tm.get_bv_type(6)));
    const Term_* v = tm.make_bv_number(QNumber(33), 6);
    expect(tm.make_not(tm.make_equal(tm.make_array_read(tm.make_array_write(a, b, v), b), v)), "unsat", 3);
}

TEST_F(OracleTest, FloatingPointNumerals)
{
    const Term_* rm = tm.make_fprounding_even();
    // Numerals at the ends of the range: the smallest subnormal and the largest normal.
    const Term_* one = tm.make_fp_bits_number(QNumber(1065353216), 8, 23);
    const Term_* two = tm.make_fp_bits_number(QNumber(1073741824), 8, 23);
    const Term_* tiny = tm.make_fp_bits_number(QNumber(1), 8, 23);
    const Term_* huge = tm.make_fp_bits_number(QNumber(0x7f7fffff), 8, 23);
    const Term_* minus = tm.make_fp_bits_number(QNumber(3204448256L), 8, 23);
    const Term_* f = constant("f", tm.get_fp_type(8, 23));
    expect(tm.make_not(tm.make_fp_equal(tm.make_fp_add(rm, one, one), two)), "unsat");
    expect(tm.make_and(tm.make_fp_equal(f, tiny), tm.make_not(tm.make_fp_issubnormal(f))), "unsat", 1, 3);
    expect(tm.make_and(tm.make_fp_isnormal(huge), tm.make_fp_lt(minus, tm.make_fp_neg(tiny))), "sat", 1, 3);
    expect(tm.make_and(tm.make_fp_isnan(tm.make_fp_nan(8, 23)), tm.make_fp_isinf(tm.make_fp_minus_inf(8, 23))), "sat",
           1, 3);
}

TEST_F(OracleTest, TracesReplay)
{
    for (bool global : {true, false}) {
        std::ostringstream o;
        {
            SmtLib2ApiTracer tr(&config, &tm, o, global, true);
            tr.trace_symbol_declaration(x->get_symbol());
            tr.trace_assert_formula(conj);
            tr.trace_check();
            tr.trace_push_backtrack_point();
            tr.trace_assert_formula(tm.make_not(tm.make_leq(x, tm.make_number(QNumber(4)))));
            tr.trace_check();
            tr.trace_pop_backtrack_point();
            tr.trace_check_with_assumptions({TheoryLit(p, true)});
            tr.trace_check_allsat({});
        }
        std::string script = o.str();
        // check-allsat is the system's own command; the oracle does not know it.
        script = script.substr(0, script.find("(check-allsat"));
        std::string answers = test::run_z3(script);
        EXPECT_NE(std::string::npos, answers.find("sat\nunsat\nunsat")) << script << answers;
    }
}

} // namespace
} // namespace bron
