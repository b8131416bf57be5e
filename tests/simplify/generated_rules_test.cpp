/*
 * Checks the generated rewrite rules in two ways over the mock term store. The fixture tests build
 * a term, mostly take a single step through the rule table, and compare the seq that fired and the
 * resulting term by pointer, which depends on equal terms being shared within one Manager. The
 * soundness test parses each rule's own text, lets Instantiator draw random terms of that shape,
 * applies the rule directly by its seq and has compare evaluate both sides under many assignments.
 * In a step the table order decides which of several matching rules wins.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "generated_rewrite_rules.h"
#include "tools/rulegen/rule_lang.h"
#include "simplify/mock_bv_terms.h"

using mockbv::Manager;
using mockbv::Op;
using mockbv::Term;
namespace gr = bron::genrules;
namespace rg = bron::rulegen;

namespace {

// One normalisation step as the normaliser takes it: the rules of the root's
// applicant in registration order, the first that yields a different term.
// Returns the seq that fired (0 for none).
int step(Manager& m, int set, const Term* t, const Term** out) {
    for (const gr::RuleInfo& r : gr::rule_table) {
        // Set 0 holds the standard rules and set 1 the preprocessing ones; an entry of the other
        // set is skipped even if its pattern would match.
        if (r.set != set || std::string(r.applicant) != mockbv::tag_name(t)) continue;
        const Term* o = nullptr;
        // A rule may succeed and still hand back t itself. That is no progress, so the scan goes
        // on to the next entry.
        if (gr::apply_rule(r.seq, &m, t, &o) && o != t) {
            *out = o;
            return r.seq;
        }
    }
    *out = t;
    return 0;
}

// The member order matters: m comes first because the initialisers below use it, and x8 comes
// before y8 so that it has the smaller id, which the operand-ordering rules look at. The terms
// belong to m, so pointers from one test mean nothing in another.
struct Fixture : ::testing::Test {
    Manager m;
    const Term* x8 = m.var("x", 8);
    const Term* y8 = m.var("y", 8);
    const Term* x4 = m.var("x4", 4);
    const Term* y4 = m.var("y4", 4);
    // Width 0 stands for Boolean.
    const Term* p = m.var("p", 0);
    const Term* n(uint64_t v, unsigned long w = 8) { return m.num(v, w); }
    std::pair<int, const Term*> std_step(const Term* t) {
        const Term* o;
        int seq = step(m, 0, t, &o);
        return {seq, o};
    }
    std::pair<int, const Term*> pre_step(const Term* t) {
        const Term* o;
        int seq = step(m, 1, t, &o);
        return {seq, o};
    }
};

TEST_F(Fixture, ComparisonRules) {
    // Equal operands have to be caught by seq 9; the form that seq 10 builds would leave not (x <
    // x) instead of true.
    EXPECT_EQ(std_step(m.make_bv_ule(x8, x8)), std::make_pair(9, m.true_term()));
    EXPECT_EQ(std_step(m.make_bv_ule(x8, y8)), std::make_pair(10, m.make_not(m.make_bv_ult(y8, x8))));
    // 255 is the largest 8-bit value, so being below it means being different from it, and nothing
    // can be above it.
    EXPECT_EQ(std_step(m.make_bv_ult(x8, n(255))), std::make_pair(7, m.make_not(m.make_equal(x8, n(255)))));
    EXPECT_EQ(std_step(m.make_bv_ult(n(255), x8)), std::make_pair(6, m.false_term()));
    // A signed value is below zero exactly when its top bit is 1. That is bit 7 here and bit 0 for
    // the one-bit variable below, the smallest width at which the index w - 1 exists.
    EXPECT_EQ(std_step(m.make_bv_slt(x8, n(0))),
              std::make_pair(12, m.make_equal(m.make_bv_extract(7, 7, x8), m.num(1, 1))));
    const Term* x1 = m.var("x1", 1);
    EXPECT_EQ(std_step(m.make_bv_slt(x1, m.num(0, 1))).second,
              m.make_equal(m.make_bv_extract(0, 0, x1), m.num(1, 1)));
}

TEST_F(Fixture, ArithmeticRules) {
    // 8 is 2^3, so the product becomes a shift by 3. A factor of 1 goes to seq 36 and gives x
    // itself, not a shift by 0.
    EXPECT_EQ(std_step(m.make_bv_mul(n(8), x8)), std::make_pair(37, m.make_bv_lshl(x8, n(3))));
    EXPECT_EQ(std_step(m.make_bv_mul(n(1), x8)), std::make_pair(36, x8));
    // 6 is no power of two; the rule only moves the numeral to the front, where the other
    // multiplication cases above have it.
    EXPECT_EQ(std_step(m.make_bv_mul(x8, n(6))), std::make_pair(33, m.make_bv_mul(n(6), x8)));
    EXPECT_EQ(std_step(m.make_bv_udiv(x8, n(1))), std::make_pair(43, x8));
    EXPECT_EQ(std_step(m.make_bv_udiv(x8, n(4))), std::make_pair(44, m.make_bv_lshr(x8, n(2))));
    EXPECT_EQ(std_step(m.make_bv_srem(x8, n(1))), std::make_pair(47, n(0)));
    EXPECT_EQ(std_step(m.make_bv_sub(x8, x8)), std::make_pair(31, n(0)));
    EXPECT_EQ(std_step(m.make_bv_sub(x8, y8)), std::make_pair(32, m.make_bv_add(x8, m.make_bv_neg(y8))));
    // x was made before y, so it has the smaller id
    EXPECT_EQ(std_step(m.make_bv_add(y8, x8)), std::make_pair(16, m.make_bv_add(x8, y8)));
    // The operands are already in id order, so no rule may fire here; a swap would undo the step
    // above and the two could alternate forever.
    EXPECT_EQ(std_step(m.make_bv_add(x8, y8)).first, 0);
    const Term* x1 = m.var("x1", 1);
    // On one bit, addition modulo 2 is exclusive or. The 8-bit sum of equal operands becomes 2 * x
    // instead, a form that one bit has no room for, as the numeral 2 needs two.
    EXPECT_EQ(std_step(m.make_bv_add(x1, x1)), std::make_pair(30, m.make_bv_xor(x1, x1)));
    EXPECT_EQ(std_step(m.make_bv_add(x8, x8)), std::make_pair(23, m.make_bv_mul(n(2), x8)));
}

TEST_F(Fixture, ExtractionConcatenationAndExtension) {
    // x4 fills bits 7 to 4 of c and y4 bits 3 to 0. An extraction within y4 keeps its indices, one
    // within x4 has 4 subtracted, so 7..5 becomes 3..1, and 5..2 crosses the border and splits
    // into 1..0 of x4 and 3..2 of y4.
    const Term* c = m.make_bv_concat(x4, y4);
    EXPECT_EQ(std_step(m.make_bv_extract(3, 1, c)), std::make_pair(106, m.make_bv_extract(3, 1, y4)));
    EXPECT_EQ(std_step(m.make_bv_extract(7, 5, c)), std::make_pair(109, m.make_bv_extract(3, 1, x4)));
    EXPECT_EQ(std_step(m.make_bv_extract(5, 2, c)),
              std::make_pair(107, m.make_bv_concat(m.make_bv_extract(1, 0, x4), m.make_bv_extract(3, 2, y4))));
    // Bit 4 is the lowest bit of x4, the first one above the border.
    EXPECT_EQ(std_step(m.make_bv_extract(4, 4, c)).second, m.make_bv_extract(0, 0, x4));
    EXPECT_EQ(std_step(m.make_bv_extract(7, 0, x8)), std::make_pair(104, x8));
    // Concatenations lean left, one level per step.
    EXPECT_EQ(std_step(m.make_bv_concat(x8, c)), std::make_pair(116, m.make_bv_concat(m.make_bv_concat(x8, x4), y4)));
    // No step at the root while the first part of the right operand is itself a concatenation.
    EXPECT_EQ(std_step(m.make_bv_concat(x8, m.make_bv_concat(c, y8))).first, 0);
    EXPECT_EQ(std_step(m.make_bv_concat(m.make_bv_concat(x8, x4), y4)).first, 0);
    EXPECT_EQ(std_step(m.make_bv_extract(6, 0, x8)).first, 0);
    // The inner lower bound is added to both outer indices: 3 + 2 = 5 and 3 + 1 = 4.
    EXPECT_EQ(std_step(m.make_bv_extract(2, 1, m.make_bv_extract(6, 3, x8))).second, m.make_bv_extract(5, 4, x8));
    // Bits 9 to 0 are ten bits: the four of x4 and six of the added zeros. With a lower bound of
    // 2, as in the next check, part of x4 itself would be cut off, and no rule fires.
    EXPECT_EQ(std_step(m.make_bv_extract(9, 0, m.make_bv_zero_extend(8, x4))).second,
              m.make_bv_zero_extend(6, x4));
    EXPECT_EQ(std_step(m.make_bv_extract(9, 2, m.make_bv_zero_extend(8, x4))).first, 0);
    // A logical right shift by 1 puts 0 into bit 7, so that bit cannot equal 1. The rule wants the
    // extraction on the left; with the sides swapped nothing fires.
    const Term* lsb = m.make_bv_extract(7, 7, m.make_bv_lshr(x8, n(1)));
    EXPECT_EQ(std_step(m.make_equal(lsb, m.num(1, 1))), std::make_pair(110, m.false_term()));
    EXPECT_EQ(std_step(m.make_equal(m.num(1, 1), lsb)).first, 0);
    EXPECT_EQ(std_step(m.make_bv_zero_extend(2, m.make_bv_zero_extend(3, x8))).second,
              m.make_bv_zero_extend(5, x8));
    EXPECT_EQ(std_step(m.make_bv_sign_extend(2, m.make_bv_zero_extend(3, x8))).first, 0);
    // The two leading zeros make the sign bit 0, so the sign extension adds zeros too: 3 + 2 = 5
    // in total.
    EXPECT_EQ(std_step(m.make_bv_sign_extend(3, m.make_bv_concat(m.num(0, 2), x8))).second,
              m.make_bv_zero_extend(5, x8));
}

TEST_F(Fixture, BitwiseRotationAndShiftRules) {
    EXPECT_EQ(std_step(m.make_bv_rotate_left(8, x8)), std::make_pair(64, x8));
    EXPECT_EQ(std_step(m.make_bv_rotate_left(11, x8)).second, m.make_bv_rotate_left(3, x8));
    // The amounts are added but not reduced in this step: 3 + 5 stays 8, and a further step by seq
    // 64 would remove the full turn.
    EXPECT_EQ(std_step(m.make_bv_rotate_left(3, m.make_bv_rotate_left(5, x8))),
              std::make_pair(66, m.make_bv_rotate_left(8, x8)));
    EXPECT_EQ(std_step(m.make_bv_rotate_right(3, m.make_bv_rotate_right(5, x8))).second,
              m.make_bv_rotate_right(8, x8));
    // Amounts of several widths are reduced in one step; sums do not wrap.
    EXPECT_EQ(std_step(m.make_bv_rotate_left(19, x8)).second, m.make_bv_rotate_left(3, x8));
    EXPECT_EQ(std_step(m.make_bv_rotate_right(4000000003UL, x8)).second, m.make_bv_rotate_right(3, x8));
    const Term* x65 = m.var("x65", 65);
    // With a 64-bit unsigned long the sum is 2^64, which would wrap to 0 in that type. Modulo 65
    // the true result is 16, so the amounts have to be reduced before they are added or be added
    // in a wider type.
    EXPECT_EQ(std_step(m.make_bv_rotate_left(1, m.make_bv_rotate_left(~0UL, x65))).second,
              m.make_bv_rotate_left(16, x65));
    EXPECT_EQ(std_step(m.make_bv_and(x8, m.make_bv_not(x8))), std::make_pair(76, n(0)));
    EXPECT_EQ(std_step(m.make_bv_xor(n(255), x8)), std::make_pair(96, m.make_bv_not(x8)));
    EXPECT_EQ(std_step(m.make_bv_and(n(127), x8)).first, 0);
    // A shift by the full width pushes out each bit of x, while a shift by 7 still keeps the
    // lowest one.
    EXPECT_EQ(std_step(m.make_bv_lshl(x8, n(8))), std::make_pair(50, n(0)));
    EXPECT_EQ(std_step(m.make_bv_lshl(x8, n(7))).first, 0);
    // The new amount is a sum term and not the numeral 7, so the expected term has to be built the
    // same way.
    EXPECT_EQ(std_step(m.make_bv_ashr(m.make_bv_ashr(x8, n(3)), n(4))).second,
              m.make_bv_ashr(x8, m.make_bv_add(n(3), n(4))));
    const Term* x2 = m.var("x2", 2);
    // Two-bit amounts go up to 3. 1 + 2 = 3 still fits and the shifts merge, but 3 + 3 = 6 would
    // wrap to 2 and shift by too little, so the rule must hold back.
    EXPECT_EQ(std_step(m.make_bv_ashr(m.make_bv_ashr(x2, m.num(1, 2)), m.num(2, 2))).first, 62);
    EXPECT_EQ(std_step(m.make_bv_ashr(m.make_bv_ashr(x2, m.num(3, 2)), m.num(3, 2))).first, 0);
    // seq 91 asks c2 to be both 0 and 1: it never fires
    const Term* t = m.make_bv_or(n(3), m.make_bv_concat(x4, m.num(0, 4)));
    const Term* o;
    EXPECT_FALSE(gr::apply_rule(91, &m, t, &o));
}

TEST_F(Fixture, EqualityRules) {
    // 5 sets bit 2, which 3 lacks, so no x can make them equal. 7 contains the bits of 5, so that
    // equation can hold and must be left alone.
    EXPECT_EQ(std_step(m.make_equal(m.make_bv_or(n(5), x8), n(3))), std::make_pair(156, m.false_term()));
    EXPECT_EQ(std_step(m.make_equal(m.make_bv_or(n(5), x8), n(7))).first, 0);
    EXPECT_EQ(std_step(m.make_equal(x8, m.make_bv_add(y8, x8))), std::make_pair(127, m.make_equal(y8, n(0))));
    EXPECT_EQ(std_step(m.make_equal(m.make_bv_add(n(5), x8), n(7))).second,
              m.make_equal(x8, m.make_bv_sub(n(7), n(5))));
    // The zero extension makes the upper four bits 0 while 255 needs them to be 1. A sign
    // extension can reach 255, namely when the four bits of x4 are all ones, 15.
    EXPECT_EQ(std_step(m.make_equal(m.make_bv_zero_extend(4, x4), n(255))).first, 174);
    EXPECT_EQ(std_step(m.make_equal(m.make_bv_sign_extend(4, x4), n(255))).second,
              m.make_equal(x4, m.num(15, 4)));
    EXPECT_EQ(std_step(m.make_equal(m.make_bv_xor(x8, y8), n(255))).second,
              m.make_equal(m.make_bv_not(x8), y8));
    const Term* x1 = m.var("x1", 1);
    // On one bit both values are their own negation, so the equation is true. On 8 bits only 0 and
    // 128 are, so it must stay.
    EXPECT_EQ(std_step(m.make_equal(x1, m.make_bv_neg(x1))), std::make_pair(160, m.true_term()));
    EXPECT_EQ(std_step(m.make_equal(x8, m.make_bv_neg(x8))).first, 0);
    // a zero extension by no bits may well be all ones
    EXPECT_EQ(std_step(m.make_equal(m.make_bv_zero_extend(0, x8), n(255))).first, 0);
    // t1 - t2 = t2 - t3 becomes t1 = (t2 + t2) - t3
    const Term* z8 = m.var("z", 8);
    const Term* e = m.make_equal(m.make_bv_add(x8, m.make_bv_neg(y8)), m.make_bv_add(y8, m.make_bv_neg(z8)));
    EXPECT_EQ(std_step(e), std::make_pair(139, m.make_equal(x8, m.make_bv_sub(m.make_bv_add(y8, y8), z8))));
}

TEST_F(Fixture, PreprocessingRules) {
    EXPECT_EQ(pre_step(m.make_bv_udiv(x8, n(0))), std::make_pair(184, n(255)));
    EXPECT_EQ(pre_step(m.make_bv_urem(x8, n(0))), std::make_pair(193, x8));
    // This holds for a zero divisor too, since the remainder by zero is the dividend, here 0. The
    // same goes for y urem y.
    EXPECT_EQ(pre_step(m.make_bv_urem(n(0), y8)), std::make_pair(194, n(0)));
    EXPECT_EQ(pre_step(m.make_bv_urem(y8, y8)), std::make_pair(196, n(0)));
    // Must not become 0: for y = 0 the signed division 0 / 0 gives all ones.
    EXPECT_EQ(pre_step(m.make_bv_sdiv(n(0), y8)).first, 0);
    const Term* x4b = m.var("x4b", 4);
    // The addition moves into the branches only when both of them are numerals, so that each new
    // sum has constant operands. With the variable x4b in one branch nothing fires.
    EXPECT_EQ(pre_step(m.make_bv_add(m.num(3, 4), m.make_term_ite(p, m.num(1, 4), m.num(2, 4)))).second,
              m.make_term_ite(p, m.make_bv_add(m.num(3, 4), m.num(1, 4)), m.make_bv_add(m.num(3, 4), m.num(2, 4))));
    EXPECT_EQ(pre_step(m.make_bv_add(m.num(3, 4), m.make_term_ite(p, m.num(1, 4), x4b))).first, 0);
    // The numeral is cut where the concatenation is: 7..4 belongs to x4 and 3..0 to y4. The cuts
    // stay extraction terms, as the step does not evaluate them.
    EXPECT_EQ(pre_step(m.make_equal(m.make_bv_concat(x4, y4), n(0xA5))).second,
              m.make_and(m.make_equal(x4, m.make_bv_extract(7, 4, n(0xA5))),
                         m.make_equal(y4, m.make_bv_extract(3, 0, n(0xA5)))));
#if BRON_MACOS_BUILD
    EXPECT_EQ(pre_step(m.make_bv_sdiv(x8, n(0))),
              std::make_pair(188, m.make_term_ite(m.make_bv_slt(x8, n(0)), n(1), n(255))));
#else
    EXPECT_EQ(pre_step(m.make_bv_sdiv(x8, n(0))).first, 0);
#endif
}

// Operands of one builder call: first to last, or last to first in the Linux build.
TEST_F(Fixture, ResultOperandsBuildOrder) {
    // Ids show the build order only for terms that are new. The expected extractions must not be
    // built before the rule runs, or it would get the existing terms with their old ids.
    const Term* c = m.make_bv_concat(x4, y4);
    const Term* t = m.make_bv_extract(5, 2, c);
    const Term* o;
    ASSERT_TRUE(gr::apply_rule(107, &m, t, &o));
    const Term* hi = o->get_child(0);
    const Term* lo = o->get_child(1);
#if BRON_LINUX_BUILD
    EXPECT_GT(hi->get_id(), lo->get_id());
#else
    EXPECT_LT(hi->get_id(), lo->get_id());
#endif
}

// ---------------------------------------------------------------------------
// Soundness of every rule: instances of its pattern at widths up to 8, where
// the rule fires, keep their value under every assignment of their variables
// (or 256 random ones when there are too many).
// ---------------------------------------------------------------------------

class Instantiator {
public:
    Instantiator(Manager& m, std::mt19937& rng, const std::map<std::string, std::string>& alias)
        : m_(m), rng_(rng), alias_(alias) {}

    // want: a width, 0 for Boolean, -1 for any width.
    const Term* build(const rg::ExprP& e, long want) {
        switch (e->kind) {
        case rg::Expr::NUMBER: {
            unsigned long w = width(want);
            // A negative number in a pattern stands for all ones, whatever its size: -1 at width 8
            // gives 255.
            return e->value < 0 ? m_.num(mockbv::mask(w), w) : m_.num(static_cast<uint64_t>(e->value), w);
        }
        case rg::Expr::IDENT: return leaf(e->name, want);
        case rg::Expr::BINARY: {
            if (e->name != "==") throw std::invalid_argument("pattern operator");
            // Both sides get one common width from 1 to 8, so the equalities drawn here compare
            // bit-vectors.
            long w = static_cast<long>(width(-1));
            // The left side is built in its own statement, since the order in which C++ evaluates
            // arguments is unspecified and would change the random draws and the first binding of
            // a name.
            const Term* a = build(e->args[0], w);
            return m_.make_equal(a, build(e->args[1], w));
        }
        case rg::Expr::CALL: return call(e, want);
        default: throw std::invalid_argument("pattern element");
        }
    }

    std::vector<const Term*> vars;

private:
    // Both bounds are included, and lo must not exceed hi.
    unsigned long pick(unsigned long lo, unsigned long hi) {
        return std::uniform_int_distribution<unsigned long>(lo, hi)(rng_);
    }
    unsigned long width(long want) {
        if (want == 0) throw std::invalid_argument("Boolean where a bit-vector is needed");
        return want > 0 ? static_cast<unsigned long>(want) : pick(1, 8);
    }
    const Term* leaf(const std::string& name, long want) {
        // An aliased name uses the key of the name it must be identical to, so both get the same
        // term. Only one level of alias is followed.
        auto a = alias_.find(name);
        const std::string& key = a == alias_.end() ? name : a->second;
        auto it = bound_.find(key);
        // The bound term is returned even if another width is wanted now; the instance is then
        // ill-sorted.
        if (it != bound_.end()) return it->second;
        const Term* t;
        if (want == 0) {
            t = m_.var("b" + std::to_string(vars.size()), 0);
            vars.push_back(t);
        } else {
            unsigned long w = width(want);
            // Names beginning with c become numerals in 85 of 100 draws and others in 25, because
            // rules with conditions on constants would seldom fire on variables.
            bool numeral = pick(0, 99) < (key[0] == 'c' ? 85u : 25u);
            if (numeral) {
                uint64_t mask = mockbv::mask(w);
                uint64_t v;
                // Four of five draws take a value at which rules tend to change their behaviour:
                // 0, 1, all ones or a single set bit. The rest are uniform.
                switch (pick(0, 4)) {
                case 0: v = 0; break;
                case 1: v = 1; break;
                case 2: v = mask; break;
                case 3: v = uint64_t(1) << pick(0, w - 1); break;
                default: v = std::uniform_int_distribution<uint64_t>(0, mask)(rng_); break;
                }
                t = m_.num(v & mask, w);
            } else {
                t = m_.var("v" + std::to_string(vars.size()), w);
                vars.push_back(t);
            }
        }
        bound_[key] = t;
        return t;
    }
    unsigned long param(const rg::ExprP& e, unsigned long value) {
        if (e->kind != rg::Expr::IDENT) throw std::invalid_argument("parameter");
        // emplace leaves an existing entry alone, so a repeated parameter returns its first value
        // and ignores the one proposed now. Callers must use the returned value.
        return params_.emplace(e->name, value).first->second;
    }
    const Term* call(const rg::ExprP& e, long want) {
        const std::string& f = e->name;
        const auto& a = e->args;
        if (f == "extract") {
            // The operand is up to four bits wider than the result, and l is chosen so that the
            // range fits: out = 3, wx = 5 and l = 1 give bits 3 to 1.
            unsigned long out = width(want);
            unsigned long wx = pick(out, out + 4);
            unsigned long l = pick(0, wx - out);
            unsigned long mm = param(a[0], l + out - 1), ll = param(a[1], l);
            return m_.make_bv_extract(mm, ll, build(a[2], static_cast<long>(wx)));
        }
        if (f == "zext" || f == "sext") {
            unsigned long out = want > 0 ? static_cast<unsigned long>(want) : pick(1, 10);
            // An extension by 0 bits gets extra weight, as it is an edge case for rules that
            // reason about the added bits.
            unsigned long k = param(a[0], pick(0, 3) == 0 ? 0 : pick(0, out - 1));
            // A reused parameter may be too large for this width; out - k would then be zero or
            // wrap around, so the instance is dropped first.
            if (k >= out) throw std::invalid_argument("extension");
            const Term* x = build(a[1], static_cast<long>(out - k));
            return f == "zext" ? m_.make_bv_zero_extend(k, x) : m_.make_bv_sign_extend(k, x);
        }
        if (f == "bvrol" || f == "bvror") {
            unsigned long w = width(want);
            // Amounts go past two full turns, so the reducing rules get something to reduce.
            unsigned long k = param(a[0], pick(0, 2 * w + 1));
            const Term* x = build(a[1], static_cast<long>(w));
            return f == "bvrol" ? m_.make_bv_rotate_left(k, x) : m_.make_bv_rotate_right(k, x);
        }
        if (f == "concat") {
            unsigned long out = want > 0 ? static_cast<unsigned long>(want) : pick(2, 10);
            // Each part needs at least one bit, so a width of 1 cannot be split.
            if (out < 2) throw std::invalid_argument("concat");
            unsigned long wa = pick(1, out - 1);
            const Term* x = build(a[0], static_cast<long>(wa));
            return m_.make_bv_concat(x, build(a[1], static_cast<long>(out - wa)));
        }
        if (f == "ite") {
            long w = static_cast<long>(width(want));
            const Term* c = build(a[0], 0);
            const Term* x = build(a[1], w);
            return m_.make_term_ite(c, x, build(a[2], w));
        }
        bool pred = f == "bvult" || f == "bvule" || f == "bvslt" || f == "bvsle";
        if (pred && want > 0) throw std::invalid_argument("predicate as a bit-vector");
        // The operand width of a predicate is independent of its Boolean result and is drawn
        // afresh; other operators pass the wanted width on to their operands.
        long w = static_cast<long>(width(pred ? -1 : want));
        if (a.size() == 1) {
            const Term* x = build(a[0], w);
            if (f == "bvneg") return m_.make_bv_neg(x);
            if (f == "bvnot") return m_.make_bv_not(x);
        } else if (a.size() == 2) {
            const Term* x = build(a[0], w);
            const Term* y = build(a[1], w);
            static const std::map<std::string, const Term* (Manager::*)(const Term*, const Term*)> ops = {
                {"bvadd", &Manager::make_bv_add},   {"bvsub", &Manager::make_bv_sub},
                {"bvmul", &Manager::make_bv_mul},   {"bvudiv", &Manager::make_bv_udiv},
                {"bvsdiv", &Manager::make_bv_sdiv}, {"bvurem", &Manager::make_bv_urem},
                {"bvsrem", &Manager::make_bv_srem}, {"bvlshl", &Manager::make_bv_lshl},
                {"bvlshr", &Manager::make_bv_lshr}, {"bvashr", &Manager::make_bv_ashr},
                {"bvand", &Manager::make_bv_and},   {"bvor", &Manager::make_bv_or},
                {"bvxor", &Manager::make_bv_xor},   {"bvult", &Manager::make_bv_ult},
                {"bvule", &Manager::make_bv_ule},   {"bvslt", &Manager::make_bv_slt},
                {"bvsle", &Manager::make_bv_sle},
            };
            auto it = ops.find(f);
            if (it != ops.end()) return (m_.*(it->second))(x, y);
        }
        throw std::invalid_argument("operator " + f);
    }

    Manager& m_;
    std::mt19937& rng_;
    // Held by reference: the manager, the generator and the alias map must outlive this object.
    const std::map<std::string, std::string>& alias_;
    std::map<std::string, const Term*> bound_;
    std::map<std::string, unsigned long> params_;
};

std::string show(const Term* t) {
    const mockbv::Sym* s = t->sym;
    if (s->op == Op::Var) return s->name;
    if (s->op == Op::Num) return std::to_string(t->value) + "_" + std::to_string(s->out);
    std::string r = "(" + std::string(mockbv::tag_name(t));
    if (s->op == Op::Extract || s->op == Op::Zext || s->op == Op::Sext || s->op == Op::Rol || s->op == Op::Ror)
        r += "[" + std::to_string(s->a) + (s->op == Op::Extract ? ":" + std::to_string(s->b) : "") + "]";
    if (s->op == Op::True) return "true";
    if (s->op == Op::False) return "false";
    if (s->op == Op::Not) r = "(not";
    if (s->op == Op::And) r = "(and";
    for (const Term* k : t->kids) r += " " + show(k);
    return r + ")";
}

// A set, because a variable may occur several times in a term but must get one value per
// assignment.
void collect_vars(const Term* t, std::set<const Term*>& out) {
    if (t->sym->op == Op::Var) out.insert(t);
    for (const Term* k : t->kids) collect_vars(k, out);
}

// Checks that t and r agree everywhere; returns a counterexample text or "".
std::string compare(const Term* t, const Term* r, std::mt19937& rng) {
    std::set<const Term*> vs;
    collect_vars(t, vs);
    std::set<const Term*> rvs;
    collect_vars(r, rvs);
    // A variable that t lacks would make the result depend on something t does not, and it would
    // have no entry in env.
    for (const Term* v : rvs)
        if (!vs.count(v)) return "the result has a new variable " + v->sym->name;
    std::vector<const Term*> vars(vs.begin(), vs.end());
    unsigned long bits = 0;
    // A Boolean has width 0 but still takes one bit of the assignment.
    for (const Term* v : vars) bits += v->sym->out ? v->sym->out : 1;
    // Up to 12 bits means at most 4096 assignments. With no variables, bits is 0 and the one round
    // compares the two constant values.
    bool exhaustive = bits <= 12;
    uint64_t rounds = exhaustive ? uint64_t(1) << bits : 256;
    std::map<const Term*, uint64_t> env;
    for (uint64_t i = 0; i < rounds; ++i) {
        // In the exhaustive case the round number is the assignment itself: with widths 4 and 8,
        // its low four bits go to the first variable and the next eight to the second.
        uint64_t code = i;
        for (const Term* v : vars) {
            unsigned long w = v->sym->out ? v->sym->out : 1;
            if (exhaustive) {
                env[v] = code & mockbv::mask(w);
                code >>= w;
            } else {
                env[v] = std::uniform_int_distribution<uint64_t>(0, mockbv::mask(w))(rng);
            }
        }
        if (mockbv::eval(t, env) != mockbv::eval(r, env)) {
            std::ostringstream s;
            s << show(t) << " ==> " << show(r) << " differ at";
            for (const Term* v : vars) s << " " << v->sym->name << "=" << env[v];
            return s.str();
        }
    }
    return "";
}

TEST(GeneratedRuleSoundness, EveryRuleKeepsTheValue) {
    std::mt19937 rng(20261213);
    std::set<int> never_fired;
    for (const gr::RuleInfo& r : gr::rule_table) {
        rg::RuleText text = rg::split_rule_text(r.text);
        rg::ExprP pattern = rg::ExprParser(text.pattern).parse_all(false);
        std::map<std::string, std::string> alias;
        for (const std::string& c : text.conditions) {
            rg::ExprP e = rg::ExprParser(c).parse_all(true);
            // identity(a, b) demands the same term for both names. Two independent draws would
            // seldom agree, so b is made an alias of a before any instance is built.
            if (e->kind == rg::Expr::CALL && e->name == "identity") alias[e->args[1]->name] = e->args[0]->name;
        }
        int fired = 0;
        std::unique_ptr<Manager> m;
        // Stops after 30 firings, or after 20000 attempts for a rule whose conditions are hard to
        // meet. Ill-sorted instances count as attempts too.
        for (int tries = 0; tries < 20000 && fired < 30; ++tries) {
            // A new store every 400 attempts keeps the number of terms down. The old terms go with
            // it, so no term pointer may be kept from one attempt to the next.
            if (tries % 400 == 0) m = std::make_unique<Manager>();
            Instantiator inst(*m, rng, alias);
            const Term* t;
            try {
                t = inst.build(pattern, pattern->kind == rg::Expr::BINARY ? 0 : -1);
            } catch (const std::invalid_argument&) {
                continue;  // an ill-sorted instance
            }
            const Term* out = nullptr;
            bool ok;
            try {
                // Applied by seq and not through step, so an earlier rule cannot hide this one,
                // and a result equal to t counts as fired.
                ok = gr::apply_rule(r.seq, m.get(), t, &out);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "seq " << r.seq << " " << r.text << ": builds an ill-sorted result from " << show(t)
                              << ": " << e.what();
                break;
            }
            if (!ok) continue;
            ++fired;
            // The sorts are compared first, since equal numeric values at different widths would
            // still be a wrong rewrite.
            std::string bad = Manager::sort(out) != Manager::sort(t) ? "the result has another sort" : compare(t, out, rng);
            if (!bad.empty()) {
                ADD_FAILURE() << "seq " << r.seq << " " << r.text << ": " << bad;
                break;
            }
        }
        // A rule that breaks off with an exception before its first firing lands here as well and
        // then also fails the final check.
        if (fired == 0) never_fired.insert(r.seq);
    }
    // seq 91 asks the impossible of c2
    EXPECT_EQ(never_fired, std::set<int>{91});
}

}  // namespace
