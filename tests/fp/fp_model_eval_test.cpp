// Floating-point model evaluation: values of terms under IEEE values given to
// some of their subterms, folded by the standard simplifier.
#include <gtest/gtest.h>

#include <string>

#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_model_eval.h"

namespace bron {
namespace {

class FpModelEvalTest : public ::testing::Test {
protected:
    FpModelEvalTest() : simplifier(&tm)
    {
        tm.simplifier = &simplifier;
        tm.simplification_enabled = false;
        model[x] = value(1.5);
        model[y] = value(2.25);
    }
    ~FpModelEvalTest() override { tm.simplifier = nullptr; }
    Term_ const* var(char const* name, DataType const* type) { return tm.make_constant(tm.make_symbol(name, type)); }
    // Quarters are exact in Float32.
    static IEEEFloat value(double d)
    {
        return IEEEFloat::from_number(QNumber(static_cast<long>(d * 4), 4), IEEEFloat::format(8, 23),
                                      IEEEFloat::ROUND_EVEN);
    }
    Term_ const* num(double d)
    {
        IEEEFloat v = value(d);
        return tm.make_fp_bits_number(v.get_bits(), 8, 23);
    }
    Term_ const* eval(Term_ const* t) { return fp::evaluate_with_model(&tm, model, t); }

    TermManager tm;
    StdTermSimplifier simplifier;
    DataType const* f32 = tm.get_fp_type(8, 23);
    Term_ const* x = var("x", f32);
    Term_ const* y = var("y", f32);
    Term_ const* z = var("z", f32);
    hsh::HashMap<Term_ const*, IEEEFloat> model;
};

TEST_F(FpModelEvalTest, Cases)
{
    Term_ const* r = var("r", tm.get_fprounding_type());
    Term_ const* b = var("b", tm.get_bv_type(32));
    Term_ const* rne = tm.make_fprounding_even();
    Term_ const* sum = tm.make_fp_add(rne, x, y);
    struct Row {
        Term_ const* term;
        Term_ const* expected; // null: no value
    } const rows[] = {
        {x, num(1.5)},
        {sum, num(3.75)},
        {tm.make_fp_lt(sum, num(4.0)), tm.make_true()},
        {tm.make_not(tm.make_fp_isnan(tm.make_fp_mul(rne, x, y))), tm.make_true()},
        // A leaf without a value leaves every term above it without one.
        {z, nullptr},
        {tm.make_fp_add(rne, x, z), nullptr},
        {tm.make_fp_add(r, x, y), nullptr},
        // Conversions from bit-vectors are leaves; an IEEE pattern of a numeral folds.
        {tm.make_fp_from_sbv(8, 23, rne, b), nullptr},
        {tm.make_fp_from_ieeebv(8, 23, tm.make_bv_number(value(1.5).get_bits(), 32)), num(1.5)},
        {tm.make_fp_from_ieeebv(8, 23, b), nullptr},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(row.expected, eval(row.term)) << row.term->to_str();
    }
    // A term in the model is its numeral, whatever its arguments.
    model[sum] = value(10.0);
    EXPECT_EQ(num(10.0), eval(sum));
    model[tm.make_fp_from_sbv(8, 23, rne, b)] = value(-2.0);
    EXPECT_EQ(num(-4.0), eval(tm.make_fp_add(rne, tm.make_fp_from_sbv(8, 23, rne, b),
                                             tm.make_fp_from_sbv(8, 23, rne, b))));
}

TEST_F(FpModelEvalTest, SimplificationFlagRestored)
{
    for (bool before : {false, true}) {
        tm.simplification_enabled = before;
        eval(tm.make_fp_add(tm.make_fprounding_zero(), x, y));
        eval(tm.make_fp_add(tm.make_fprounding_zero(), x, z));
        EXPECT_EQ(before, tm.simplification_enabled);
    }
}

} // namespace
} // namespace bron
