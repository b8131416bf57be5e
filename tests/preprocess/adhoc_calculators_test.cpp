// The ad-hoc calculators: each case names the free arguments, the values of
// the others and the target; a calculator that succeeds must make the term
// evaluate to the target, one that fails must say why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "preprocess/adhoc_calculators.h"
#include "preprocess/model_fixture.h"

namespace bron {
namespace test {
namespace {

using namespace adhoccalculator;

// Messages are compared whole with the text of the exception, so rewording one in a calculator
// breaks these tests.
char const* const NOT_FREE = "Error: term is not free, cannot compute model!";
char const* const NO_VALUE = "We cannot find a value for this atom!";

// tm and stack come from the ModelFixture base, so they exist before coder takes their addresses.
// store is built from coder and must stay declared after it.
struct CalcTest : ::testing::Test, ModelFixture {
    FakeFreeCoder coder{&tm, &stack};
    StorePtr store = make_store(&coder);
    CalcTest() { store->test_init_aux_structures(); }

    // Wraps the calculator type C in a common function type, so that table rows can hold different
    // calculators. The calculator is constructed at each call on the fixture passed in, so the
    // returned function carries no state between runs.
    template <typename C>
    static std::function<void(CalcTest&, Term_ const*, Term_ const*)> calc()
    {
        return [](CalcTest& f, Term_ const* term, Term_ const* value) {
            C c(&f.tm, f.store.get(), &f.coder);
            c(term, value);
        };
    }
    // Frees or values each argument, runs the calculator; "" on success.
    std::string run(std::function<void(CalcTest&, Term_ const*, Term_ const*)> const& c, Term_ const* term,
                    std::vector<Term_ const*> const& vals, Term_ const* target)
    {
        // vals runs parallel to the children of the term and must not be longer than its arity. A
        // null entry frees the argument, any other entry is asserted as its value.
        for (std::size_t i = 0; i < vals.size(); ++i) {
            Term_ const* arg = term->get_child(i);
            if (vals[i] == nullptr) {
                coder.frees.insert(arg);
            } else {
                store->assert_value(arg, vals[i]);
            }
        }
        // Only Exception is turned into a result. The check of the target is skipped in that case,
        // since a calculator that gave up need not have assigned anything.
        try {
            c(*this, term, target);
        } catch (Exception const& e) {
            return e.what();
        }
        // Success is judged by evaluating the whole term, so any solution is accepted here. A
        // mismatch fails the test, yet run still returns the empty string, and callers cannot tell
        // it from the result.
        EXPECT_EQ(target, store->get_normalized(term, false)) << term->to_str();
        return "";
    }
    // Reads back what the store now makes of t. For an argument that stayed free the result is not
    // a good model value, which the if-then-else tests rely on.
    Term_ const* val(Term_ const* t) { return store->get_normalized(t, false); }
};

// One row of the table: an operator over variables of width w, the starting state of its
// arguments, and the outcome. Since -1 is a sentinel, values are written as unsigned patterns, for
// example 255 for the signed -1 at 8 bits.
struct BVCase {
    char const* name;
    // Builders for unary operators take the second variable too and ignore it, so that one
    // signature fits all rows.
    std::function<Term_ const*(TermManager&, Term_ const*, Term_ const*)> build;
    std::function<void(CalcTest&, Term_ const*, Term_ const*)> calc;
    long a; // -1: free
    long b; // -1: free
    // For a predicate nonzero means true. Otherwise it is a numeral of the width of the result,
    // which need not be w.
    long target;
    std::size_t w;
    std::string error;
    // Pins the particular solution, beyond the target check in run: "ult both free" must give 0
    // and 1, not just some ordered pair.
    long want_a; // -1: not checked
    long want_b;
};

// Each row gets its own variables and goes through run. The failing rows show the different
// reasons to give up: no value can reach the target, no argument is free, or the calculator
// refuses the combination, as udiv does when only the divisor is free.
TEST_F(CalcTest, BitVectorTable)
{
    auto mul = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_mul(a, b); };
    auto ult = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_ult(a, b); };
    auto slt = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_slt(a, b); };
    auto ule = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_ule(a, b); };
    auto sle = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_sle(a, b); };
    auto add = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_add(a, b); };
    auto sub = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_sub(a, b); };
    auto bxor = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_xor(a, b); };
    auto comp = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_comp(a, b); };
    auto cat = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_concat(a, b); };
    auto udiv = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_udiv(a, b); };
    auto shl = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_lshl(a, b); };
    auto urem = [](TermManager& m, Term_ const* a, Term_ const* b) { return m.make_bv_urem(a, b); };
    auto neg = [](TermManager& m, Term_ const* a, Term_ const*) { return m.make_bv_neg(a); };
    auto bnot = [](TermManager& m, Term_ const* a, Term_ const*) { return m.make_bv_not(a); };
    // Takes bits 5 down to 2, a 4-bit result. In the "extract" row 44 is 101100 in binary, and its
    // upper four bits 1011 are the target 11.
    auto ext = [](TermManager& m, Term_ const* a, Term_ const*) { return m.make_bv_extract(5, 2, a); };
    // In the "rol" row 0x30 shifted left by 3 is 0x180; the bit that leaves the 8-bit range comes
    // back as bit 0, giving 0x81.
    auto rol = [](TermManager& m, Term_ const* a, Term_ const*) { return m.make_bv_rotate_left(3, a); };
    // In the "ror" row 0x0c has bits 3 and 2 set. Rotating right by 3 takes them to bits 0 and 7,
    // giving 0x81.
    auto ror = [](TermManager& m, Term_ const* a, Term_ const*) {
        return m.make_term(m.make_bv_rotate_right_symbol(3, 8), {a});
    };
    long const T = 1;
    long const F = 0;
    // Values wrap modulo 2^w: 171 * 3 = 513 = 2 * 256 + 1, so 171 solves "mul inverse", while a
    // multiple of 4 can never be 1, and 249 + 10 = 259 gives 3. Signed rows read 128 as -128, with
    // nothing below it, and 255 as -1, the largest value below 0. At one bit the pattern 1 is -1,
    // so 1 is less than 0. Concatenating 10 and 5 at 4 bits gives 10 * 16 + 5 = 165.
    std::vector<BVCase> cases = {
        {"mul inverse", mul, calc<BVMulAdHocCalculator>(), -1, 3, 1, 8, "", 171, -1},
        {"mul even", mul, calc<BVMulAdHocCalculator>(), -1, 4, 1, 8, NO_VALUE, -1, -1},
        {"mul both free", mul, calc<BVMulAdHocCalculator>(), -1, -1, 7, 8, "", 7, 1},
        {"ult at 0", ult, calc<BVUltAdHocCalculator>(), -1, 0, T, 8, NO_VALUE, -1, -1},
        {"ult below 10", ult, calc<BVUltAdHocCalculator>(), -1, 10, T, 8, "", 9, -1},
        {"ult above max", ult, calc<BVUltAdHocCalculator>(), 255, -1, T, 8, NO_VALUE, -1, -1},
        {"ult not above max", ult, calc<BVUltAdHocCalculator>(), 255, -1, F, 8, "", -1, 255},
        {"ult both free", ult, calc<BVUltAdHocCalculator>(), -1, -1, T, 8, "", 0, 1},
        {"slt below 0", slt, calc<BVSltAdHocCalculator>(), -1, 0, T, 8, "", 255, -1},
        {"slt below min", slt, calc<BVSltAdHocCalculator>(), -1, 128, T, 8, NO_VALUE, -1, -1},
        {"slt above max", slt, calc<BVSltAdHocCalculator>(), 127, -1, T, 8, NO_VALUE, -1, -1},
        {"slt above -1", slt, calc<BVSltAdHocCalculator>(), 255, -1, T, 8, "", -1, 0},
        {"slt one bit", slt, calc<BVSltAdHocCalculator>(), -1, -1, T, 1, "", 1, 0},
        {"ule true", ule, calc<BVUleAdHocCalculator>(), 5, -1, T, 8, "", -1, 5},
        {"ule false", ule, calc<BVUleAdHocCalculator>(), 255, -1, F, 8, "", -1, 254},
        {"ule none free", ule, calc<BVUleAdHocCalculator>(), 1, 2, T, 8, NOT_FREE, -1, -1},
        {"sle false", sle, calc<BVSleAdHocCalculator>(), -1, 3, F, 8, "", 4, -1},
        {"extract", ext, calc<BVSelectAdHocCalculator>(), -1, 0, 11, 8, "", 44, -1},
        {"concat", cat, calc<BVConcatAdHocCalculator>(), -1, -1, 165, 4, "", 10, 5},
        {"comp equal", comp, calc<BVCompAdHocCalculator>(), -1, -1, 1, 8, "", 0, 0},
        {"comp differ", comp, calc<BVCompAdHocCalculator>(), -1, -1, 0, 8, "", 1, 0},
        {"comp one free", comp, calc<BVCompAdHocCalculator>(), 255, -1, 0, 8, "", -1, 0},
        {"udiv one valued", udiv, calc<BVUdivAdHocCalculator>(), 6, -1, 3, 8, NOT_FREE, -1, -1},
        {"udiv", udiv, calc<BVUdivAdHocCalculator>(), -1, -1, 3, 8, "", 3, 1},
        {"shl", shl, calc<BVLslAdHocCalculator>(), -1, -1, 3, 8, "", 3, 0},
        {"add none free", add, calc<BVAddAdHocCalculator>(), 1, 2, 3, 8, "term was not free..\n", -1, -1},
        {"add", add, calc<BVAddAdHocCalculator>(), -1, 10, 3, 8, "", 249, -1},
        {"sub b free", sub, calc<BVSubAdHocCalculator>(), 10, -1, 3, 8, "", -1, 7},
        {"sub a free", sub, calc<BVSubAdHocCalculator>(), -1, 10, 3, 8, "", 13, -1},
        {"xor", bxor, calc<BVXorAdHocCalculator>(), -1, 15, 255, 8, "", 240, -1},
        {"urem", urem, calc<BVUremAdHocCalculator>(), -1, -1, 3, 8, "Should not be called is never free!", -1, -1},
        {"neg", neg, calc<BVNegAdHocCalculator>(), -1, 0, 1, 8, "", 255, -1},
        {"not", bnot, calc<BVNotAdHocCalculator>(), -1, 0, 15, 8, "", 240, -1},
        {"rol", rol, calc<BVRolAdHocCalculator>(), -1, 0, 0x81, 8, "", 0x30, -1},
        {"ror", ror, calc<BVRorAdHocCalculator>(), -1, 0, 0x81, 8, "", 0x0c, -1},
    };
    int k = 0;
    for (BVCase const& c : cases) {
        // Freed arguments and asserted values stay in the coder and store shared by all rows, so a
        // variable used twice would start with the state of an earlier row.
        std::string suffix = std::to_string(k++);
        Term_ const* a = var("a" + suffix, tm.get_bv_type(c.w));
        Term_ const* b = var("b" + suffix, tm.get_bv_type(c.w));
        // Built as written: the simplifier would rewrite some roots away.
        tm.simplification_enabled = false;
        Term_ const* term = c.build(tm, a, b);
        tm.simplification_enabled = true;
        // The target needs the width of the result: concat of two 4-bit arguments gives 8 bits,
        // extract 4 and comp 1.
        std::size_t tw = 1;
        tm.is_bv_type(term->get_symbol()->get_output_type(), &tw);
        bool boolean = term->get_symbol()->get_output_type() == tm.get_bool_type();
        // Predicates need a Boolean constant as target, since run compares terms by pointer and a
        // one-bit numeral is a different term.
        Term_ const* target = boolean ? (c.target != 0 ? tm.make_true() : tm.make_false()) : bv(c.target, tw);
        std::vector<Term_ const*> vals{c.a < 0 ? nullptr : bv(c.a, c.w)};
        // A unary term has no second child, and an entry for b would make run ask for one.
        if (term->get_arity() > 1) {
            vals.push_back(c.b < 0 ? nullptr : bv(c.b, c.w));
        }
        EXPECT_EQ(c.error, run(c.calc, term, vals, target)) << c.name;
        // Rows that expect an error have -1 in both columns, so no value is looked up after a
        // calculator gave up.
        if (c.want_a >= 0) {
            EXPECT_EQ(bv(c.want_a, c.w), val(a)) << c.name;
        }
        if (c.want_b >= 0) {
            EXPECT_EQ(bv(c.want_b, c.w), val(b)) << c.name;
        }
    }
}

TEST_F(CalcTest, BooleanAndEquality)
{
    Term_ const* p = var("p", tm.get_bool_type());
    Term_ const* q = var("q", tm.get_bool_type());
    Term_ const* T = tm.make_true();
    Term_ const* F = tm.make_false();
    // One false argument would do, but the calculator makes both false, and the next two checks
    // fix that choice.
    EXPECT_EQ("", run(calc<AndAdHocCalculator>(), tm.make_and(p, q), {nullptr, nullptr}, F));
    EXPECT_EQ(F, store->value_cache()[p]);
    EXPECT_EQ(F, store->value_cache()[q]);
    Term_ const* r = var("r", tm.get_bool_type());
    Term_ const* s = var("s", tm.get_bool_type());
    // One free argument is not enough for `or`: it is refused even though the other one is already
    // true.
    EXPECT_EQ(NOT_FREE, run(calc<OrAdHocCalculator>(), tm.make_or(r, s), {nullptr, T}, T));
    Term_ const* u = var("u", tm.get_bool_type());
    Term_ const* v = var("v", tm.get_bool_type());
    // The equivalence must be false while v is true, which leaves only false for u.
    EXPECT_EQ("", run(calc<IffAdHocCalculator>(), tm.make_iff(u, v), {nullptr, T}, F));
    EXPECT_EQ(F, store->value_cache()[u]);
    Term_ const* n = var("n", tm.get_bool_type());
    EXPECT_EQ("", run(calc<NotAdHocCalculator>(), tm.make_not(n), {nullptr}, F));
}

TEST_F(CalcTest, IteGivesOnlyTheSelectedBranch)
{
    DataType const* B8 = tm.get_bv_type(8);
    Term_ const* c = var("c", tm.get_bool_type());
    Term_ const* t = var("t", B8);
    Term_ const* e = var("e", B8);
    // The then-branch is fixed at 5 and cannot give 7, so the condition must become false and the
    // free else-branch takes the 7.
    EXPECT_EQ("", run(calc<IteAdHocCalculator>(), tm.make_term_ite(c, t, e), {nullptr, bv(5, 8), nullptr}, bv(7, 8)));
    EXPECT_EQ(tm.make_false(), store->value_cache()[c]);
    EXPECT_EQ(bv(7, 8), val(e));
    Term_ const* c2 = var("c2", tm.get_bool_type());
    Term_ const* t2 = var("t2", B8);
    Term_ const* e2 = var("e2", B8);
    EXPECT_EQ("", run(calc<IteAdHocCalculator>(), tm.make_term_ite(c2, t2, e2), {tm.make_true(), nullptr, nullptr},
                      bv(9, 8)));
    EXPECT_EQ(bv(9, 8), val(t2));
    EXPECT_FALSE(store->is_good_model_value(val(e2))) << "the unselected branch keeps its freedom";
    Term_ const* c3 = var("c3", tm.get_bool_type());
    Term_ const* t3 = var("t3", B8);
    Term_ const* e3 = var("e3", B8);
    // With everything free the term still evaluates to 1 while e3 has no value, so the condition
    // was made true and t3 carries the target.
    EXPECT_EQ("", run(calc<IteAdHocCalculator>(), tm.make_term_ite(c3, t3, e3), {nullptr, nullptr, nullptr}, bv(1, 8)));
    EXPECT_FALSE(store->is_good_model_value(val(e3)));
    Term_ const* c4 = var("c4", tm.get_bool_type());
    Term_ const* t4 = var("t4", B8);
    Term_ const* e4 = var("e4", B8);
    // A free condition alone is refused when both branches have values, even if one of them equals
    // the target.
    EXPECT_EQ(NOT_FREE, run(calc<IteAdHocCalculator>(), tm.make_term_ite(c4, t4, e4), {nullptr, bv(1, 8), bv(2, 8)},
                            bv(1, 8)));
}

TEST_F(CalcTest, Equality)
{
    DataType const* B8 = tm.get_bv_type(8);
    Term_ const* x = var("x", B8);
    Term_ const* y = var("y", B8);
    // With both sides free and a false target, two different values have to be made up: 1 for the
    // left side and 0 for the right.
    EXPECT_EQ("", run(calc<EqAdHocCalculator>(), tm.make_equal(x, y), {nullptr, nullptr}, tm.make_false()));
    EXPECT_EQ(bv(1, 8), val(x));
    EXPECT_EQ(bv(0, 8), val(y));
    Term_ const* x2 = var("x2", B8);
    Term_ const* y2 = var("y2", B8);
    // The made-up value must differ from the other side; next to 255 it is 0, which is also 255 +
    // 1 at 8 bits.
    EXPECT_EQ("", run(calc<EqAdHocCalculator>(), tm.make_equal(x2, y2), {nullptr, bv(255, 8)}, tm.make_false()));
    EXPECT_EQ(bv(0, 8), val(x2));
    Term_ const* i = var("i", tm.get_integer_type());
    Term_ const* j = var("j", tm.get_integer_type());
    // A false equality needs a value different from the 4, and the calculator makes none up for
    // integers. The true equality below works for the same type, as it can take over the 4.
    EXPECT_EQ("asked to create non supported type..\n",
              run(calc<EqAdHocCalculator>(), tm.make_equal(i, j), {nullptr, num(4)}, tm.make_false()));
    Term_ const* i2 = var("i2", tm.get_integer_type());
    Term_ const* j2 = var("j2", tm.get_integer_type());
    EXPECT_EQ("", run(calc<EqAdHocCalculator>(), tm.make_equal(i2, j2), {nullptr, num(4)}, tm.make_true()));
    EXPECT_EQ(num(4), val(i2));
    DataType const* A = tm.get_array_type(tm.get_integer_type(), B8);
    Term_ const* a = var("arr_a", A);
    Term_ const* b = var("arr_b", A);
    EXPECT_EQ("arrays are not yet supported..\n",
              run(calc<EqAdHocCalculator>(), tm.make_equal(a, b), {nullptr, tm.make_array_const(A, bv(0, 8))},
                  tm.make_false()));
}

} // namespace
} // namespace test
} // namespace bron
