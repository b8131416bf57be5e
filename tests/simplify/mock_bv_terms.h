// A small hash-consed bit-vector term store with the builder and family-test
// names of the term manager, and an evaluator with the SMT-LIB meaning of the
// operators (unsigned division by 0 gives all ones, remainder by 0 the
// dividend). The generated rule matchers run on it unchanged, so each rule can
// be checked against the evaluator. Widths are at most 64 bits.
#ifndef BRON_TESTS_SIMPLIFY_MOCK_BV_TERMS_H
#define BRON_TESTS_SIMPLIFY_MOCK_BV_TERMS_H

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "simplify/rewrite_rule_support.h"

namespace mockbv {

// Builders check operand sorts, intern a symbol for the operator with its parameters, then intern
// a term for that symbol and its children, so within one manager equal structure means equal
// pointers. The family tests read the parameters back out of a symbol, and tag_name turns the root
// operator into a string. The evaluator recurses over the same terms and relies on each value
// fitting its width, with no bits set above it. The RuleSupport specialisation at the end answers
// questions about numerals and widths by reading terms directly, and builds constants through the
// manager. Terms and symbols belong to the manager and must not be used after it is gone.
enum class Op {
    Var, Num, True, False, Not, And, Eq, Ite,
    BvNeg, BvNot, BvAdd, BvSub, BvMul, BvUdiv, BvSdiv, BvUrem, BvSrem, BvLshl, BvLshr, BvAshr,
    BvAnd, BvOr, BvXor, BvUlt, BvUle, BvSlt, BvSle, Concat, Extract, Zext, Sext, Rol, Ror
};

// A symbol: the operator with its parameters; out is the result width, 0 for Bool.
struct Sym {
    Op op;
    // The meaning depends on op: a numeral keeps its value in a, a concatenation its two operand
    // widths in a and b, an extraction its high and low bit in a and b, and an extension or
    // rotation its amount in a. Where w is set, it is the operand width, not the result width.
    unsigned long a, b, w;
    unsigned long out;
    std::string name;  // variables only
};

// Children are borrowed pointers into the same manager, and they exist before their parent, so the
// graph has no cycles.
struct Term {
    unsigned long id;
    const Sym* sym;
    std::vector<const Term*> kids;
    uint64_t value;  // numerals only

    const Sym* get_symbol() const { return sym; }
    // The checked access throws std::out_of_range for a bad index instead of reading past the
    // children.
    const Term* get_child(size_t i) const { return kids.at(i); }
    unsigned long get_id() const { return id; }
};

// Width 64 needs its own case because shifting a 64-bit value by 64 is undefined. mask(8) is 255
// and mask(0) is 0.
inline uint64_t mask(unsigned long w) { return w >= 64 ? ~uint64_t(0) : (uint64_t(1) << w) - 1; }

class Manager {
public:
    // The two constants are made first, so they take ids 1 and 2 in every manager.
    Manager() {
        true_t_ = make(sym(Op::True, 0, 0, 0, 0), {});
        false_t_ = make(sym(Op::False, 0, 0, 0, 0), {});
    }

    const Term* true_term() const { return true_t_; }
    const Term* false_term() const { return false_t_; }

    // A fresh variable of width w (0: Boolean).
    const Term* var(const std::string& name, unsigned long w) { return make(sym(Op::Var, 0, 0, 0, w, name), {}); }
    const Term* num(uint64_t v, unsigned long w) {
        // A value with bits above its width is rejected, not truncated: 255 is accepted at width 8
        // and 256 throws.
        if (w == 0 || w > 64 || (v & ~mask(w)) != 0) throw std::invalid_argument("bad numeral");
        // The value goes into the symbol because the term table's key holds only symbol and
        // children; without it, all numerals of one width would collapse into the first one made.
        const Sym* s = sym(Op::Num, v, 0, 0, w);
        return make(s, {}, v);
    }

    static unsigned long sort(const Term* t) { return t->sym->out; }

    // Family tests.
    bool is_bv_neg(const Sym* s, unsigned long* w) const { return one(s, Op::BvNeg, w); }
    bool is_bv_not(const Sym* s, unsigned long* w) const { return one(s, Op::BvNot, w); }
    bool is_bv_add(const Sym* s, unsigned long* w) const { return one(s, Op::BvAdd, w); }
    bool is_bv_sub(const Sym* s, unsigned long* w) const { return one(s, Op::BvSub, w); }
    bool is_bv_mul(const Sym* s, unsigned long* w) const { return one(s, Op::BvMul, w); }
    bool is_bv_udiv(const Sym* s, unsigned long* w) const { return one(s, Op::BvUdiv, w); }
    bool is_bv_sdiv(const Sym* s, unsigned long* w) const { return one(s, Op::BvSdiv, w); }
    bool is_bv_urem(const Sym* s, unsigned long* w) const { return one(s, Op::BvUrem, w); }
    bool is_bv_srem(const Sym* s, unsigned long* w) const { return one(s, Op::BvSrem, w); }
    bool is_bv_lshl(const Sym* s, unsigned long* w) const { return one(s, Op::BvLshl, w); }
    bool is_bv_lshr(const Sym* s, unsigned long* w) const { return one(s, Op::BvLshr, w); }
    bool is_bv_ashr(const Sym* s, unsigned long* w) const { return one(s, Op::BvAshr, w); }
    bool is_bv_and(const Sym* s, unsigned long* w) const { return one(s, Op::BvAnd, w); }
    bool is_bv_or(const Sym* s, unsigned long* w) const { return one(s, Op::BvOr, w); }
    bool is_bv_xor(const Sym* s, unsigned long* w) const { return one(s, Op::BvXor, w); }
    bool is_bv_ult(const Sym* s, unsigned long* w) const { return one(s, Op::BvUlt, w); }
    bool is_bv_ule(const Sym* s, unsigned long* w) const { return one(s, Op::BvUle, w); }
    bool is_bv_slt(const Sym* s, unsigned long* w) const { return one(s, Op::BvSlt, w); }
    bool is_bv_sle(const Sym* s, unsigned long* w) const { return one(s, Op::BvSle, w); }
    // Reports the widths of the two operands, high part first; the result width is their sum.
    bool is_bv_concat(const Sym* s, unsigned long* w1, unsigned long* w2) const {
        if (s->op != Op::Concat) return false;
        if (w1) *w1 = s->a;
        if (w2) *w2 = s->b;
        return true;
    }
    // The width reported is that of the term extracted from; the slice itself has msb - lsb + 1
    // bits.
    bool is_bv_extract(const Sym* s, unsigned long* msb, unsigned long* lsb, unsigned long* w) const {
        if (s->op != Op::Extract) return false;
        if (msb) *msb = s->a;
        if (lsb) *lsb = s->b;
        if (w) *w = s->w;
        return true;
    }
    bool is_bv_zero_extend(const Sym* s, unsigned long* n, unsigned long* w) const { return two(s, Op::Zext, n, w); }
    bool is_bv_sign_extend(const Sym* s, unsigned long* n, unsigned long* w) const { return two(s, Op::Sext, n, w); }
    bool is_bv_rotate_left(const Sym* s, unsigned long* n, unsigned long* w) const { return two(s, Op::Rol, n, w); }
    bool is_bv_rotate_right(const Sym* s, unsigned long* n, unsigned long* w) const { return two(s, Op::Ror, n, w); }
    bool is_term_ite(const Sym* s, const void** type) const {
        // There is no type object here, so the caller gets null even when the symbol is an
        // if-then-else.
        if (type) *type = nullptr;
        return s->op == Op::Ite;
    }

    // Builders: operand sorts are checked, nothing is simplified.
    const Term* make_bv_neg(const Term* a) { return unary(Op::BvNeg, a); }
    const Term* make_bv_not(const Term* a) { return unary(Op::BvNot, a); }
    const Term* make_bv_add(const Term* a, const Term* b) { return binary(Op::BvAdd, a, b, false); }
    const Term* make_bv_sub(const Term* a, const Term* b) { return binary(Op::BvSub, a, b, false); }
    const Term* make_bv_mul(const Term* a, const Term* b) { return binary(Op::BvMul, a, b, false); }
    const Term* make_bv_udiv(const Term* a, const Term* b) { return binary(Op::BvUdiv, a, b, false); }
    const Term* make_bv_sdiv(const Term* a, const Term* b) { return binary(Op::BvSdiv, a, b, false); }
    const Term* make_bv_urem(const Term* a, const Term* b) { return binary(Op::BvUrem, a, b, false); }
    const Term* make_bv_srem(const Term* a, const Term* b) { return binary(Op::BvSrem, a, b, false); }
    const Term* make_bv_lshl(const Term* a, const Term* b) { return binary(Op::BvLshl, a, b, false); }
    const Term* make_bv_lshr(const Term* a, const Term* b) { return binary(Op::BvLshr, a, b, false); }
    const Term* make_bv_ashr(const Term* a, const Term* b) { return binary(Op::BvAshr, a, b, false); }
    const Term* make_bv_and(const Term* a, const Term* b) { return binary(Op::BvAnd, a, b, false); }
    const Term* make_bv_or(const Term* a, const Term* b) { return binary(Op::BvOr, a, b, false); }
    const Term* make_bv_xor(const Term* a, const Term* b) { return binary(Op::BvXor, a, b, false); }
    const Term* make_bv_ult(const Term* a, const Term* b) { return binary(Op::BvUlt, a, b, true); }
    const Term* make_bv_ule(const Term* a, const Term* b) { return binary(Op::BvUle, a, b, true); }
    const Term* make_bv_slt(const Term* a, const Term* b) { return binary(Op::BvSlt, a, b, true); }
    const Term* make_bv_sle(const Term* a, const Term* b) { return binary(Op::BvSle, a, b, true); }
    const Term* make_bv_concat(const Term* a, const Term* b) {
        bv(a);
        bv(b);
        if (sort(a) + sort(b) > 64) throw std::invalid_argument("too wide");
        // The first operand becomes the high bits. Both operand widths are kept in the symbol,
        // since the evaluator shifts by the second.
        return make(sym(Op::Concat, sort(a), sort(b), 0, sort(a) + sort(b)), {a, b});
    }
    const Term* make_bv_extract(unsigned long msb, unsigned long lsb, const Term* a) {
        bv(a);
        // Both bounds are inclusive and count from bit 0, so bits 7 down to 4 of an 8-bit term
        // give a 4-bit result.
        if (msb < lsb || msb >= sort(a)) throw std::invalid_argument("bad extraction");
        return make(sym(Op::Extract, msb, lsb, sort(a), msb - lsb + 1), {a});
    }
    const Term* make_bv_zero_extend(unsigned long n, const Term* a) { return extend(Op::Zext, n, a); }
    const Term* make_bv_sign_extend(unsigned long n, const Term* a) { return extend(Op::Sext, n, a); }
    const Term* make_bv_rotate_left(unsigned long n, const Term* a) { return rotate(Op::Rol, n, a); }
    const Term* make_bv_rotate_right(unsigned long n, const Term* a) { return rotate(Op::Ror, n, a); }
    const Term* make_term_ite(const Term* c, const Term* a, const Term* b) {
        // The branches may both be Boolean, since that is just the equal sort 0.
        if (sort(c) != 0 || sort(a) != sort(b)) throw std::invalid_argument("ite sorts");
        return make(sym(Op::Ite, 0, 0, 0, sort(a)), {c, a, b});
    }
    const Term* make_equal(const Term* a, const Term* b) {
        if (sort(a) != sort(b)) throw std::invalid_argument("equality sorts");
        // The result is Boolean, so the operands' sort is kept in w; it is 0 when Booleans are
        // compared.
        return make(sym(Op::Eq, 0, 0, sort(a), 0), {a, b});
    }
    const Term* make_not(const Term* a) {
        if (sort(a) != 0) throw std::invalid_argument("not of a bit-vector");
        return make(sym(Op::Not, 0, 0, 0, 0), {a});
    }
    const Term* make_and(const Term* a, const Term* b) {
        if (sort(a) != 0 || sort(b) != 0) throw std::invalid_argument("and of a bit-vector");
        return make(sym(Op::And, 0, 0, 0, 0), {a, b});
    }

    // Counts distinct terms, the two Boolean constants included; building an existing term again
    // leaves it unchanged.
    size_t size() const { return terms_.size(); }

private:
    const Sym* sym(Op op, unsigned long a, unsigned long b, unsigned long w, unsigned long out,
                   const std::string& name = "") {
        // Every field takes part in the key. Asking twice for a variable with the same name and
        // width therefore gives the same symbol, while the same name at another width gives a
        // different one.
        auto key = std::make_tuple(static_cast<int>(op), a, b, w, out, name);
        auto it = syms_.find(key);
        if (it != syms_.end()) return it->second.get();
        auto s = std::make_unique<Sym>(Sym{op, a, b, w, out, name});
        const Sym* p = s.get();
        syms_[key] = std::move(s);
        return p;
    }
    // Children are compared by address, which is enough because they are interned already. The
    // value is not part of the key, so a caller passing one must also encode it in the symbol, as
    // num does.
    const Term* make(const Sym* s, std::vector<const Term*> kids, uint64_t value = 0) {
        auto key = std::make_pair(s, kids);
        auto it = terms_.find(key);
        if (it != terms_.end()) return it->second.get();
        // An id is used up only when a term is really new, so ids ascend in order of creation and
        // a child's id is below its parent's.
        auto t = std::make_unique<Term>(Term{next_id_++, s, kids, value});
        const Term* p = t.get();
        terms_[key] = std::move(t);
        return p;
    }
    static void bv(const Term* a) {
        if (sort(a) == 0) throw std::invalid_argument("not a bit-vector");
    }
    const Term* unary(Op op, const Term* a) {
        bv(a);
        return make(sym(op, 0, 0, sort(a), sort(a)), {a});
    }
    // With pred set the result is Boolean, but w still records the operand width, which signed
    // comparisons need. Checking only a for being a bit-vector suffices, because b must then have
    // the same nonzero width.
    const Term* binary(Op op, const Term* a, const Term* b, bool pred) {
        bv(a);
        if (sort(a) != sort(b)) throw std::invalid_argument("operand widths differ");
        return make(sym(op, 0, 0, sort(a), pred ? 0 : sort(a)), {a, b});
    }
    const Term* extend(Op op, unsigned long n, const Term* a) {
        bv(a);
        if (sort(a) + n > 64) throw std::invalid_argument("too wide");
        return make(sym(op, n, 0, sort(a), sort(a) + n), {a});
    }
    const Term* rotate(Op op, unsigned long n, const Term* a) {
        bv(a);
        // The amount is stored unreduced, so rotating an 8-bit term by 1 and by 9 gives two
        // different terms with the same value.
        return make(sym(op, n, 0, sort(a), sort(a)), {a});
    }
    // The output is written only on a match, and a caller that does not need the width may pass
    // null.
    static bool one(const Sym* s, Op op, unsigned long* w) {
        if (s->op != op) return false;
        if (w) *w = s->w;
        return true;
    }
    // Serves the extensions and rotations, whose amount sits in a; w is the operand width, so an
    // extended term is n bits wider than reported.
    static bool two(const Sym* s, Op op, unsigned long* n, unsigned long* w) {
        if (s->op != op) return false;
        if (n) *n = s->a;
        if (w) *w = s->w;
        return true;
    }

    // Symbols are held through unique_ptr, so the raw pointers handed out stay valid while the map
    // grows.
    std::map<std::tuple<int, unsigned long, unsigned long, unsigned long, unsigned long, std::string>,
             std::unique_ptr<Sym>>
        syms_;
    std::map<std::pair<const Sym*, std::vector<const Term*>>, std::unique_ptr<Term>> terms_;
    unsigned long next_id_ = 1;
    const Term* true_t_;
    const Term* false_t_;
};

// The name of the tag of a term's root operator, as the rule table names applicants.
inline const char* tag_name(const Term* t) {
    // Variables, numerals, the Boolean constants, negation and conjunction fall to the default and
    // give an empty name.
    switch (t->sym->op) {
    case Op::Eq: return "EQ";
    case Op::Ite: return "ITE";
    case Op::BvNeg: return "BV_NEG";
    case Op::BvNot: return "BV_NOT";
    case Op::BvAdd: return "BV_ADD";
    case Op::BvSub: return "BV_SUB";
    case Op::BvMul: return "BV_MUL";
    case Op::BvUdiv: return "BV_UDIV";
    case Op::BvSdiv: return "BV_SDIV";
    case Op::BvUrem: return "BV_UREM";
    case Op::BvSrem: return "BV_SREM";
    case Op::BvLshl: return "BV_LSHL";
    case Op::BvLshr: return "BV_LSHR";
    case Op::BvAshr: return "BV_ASHR";
    case Op::BvAnd: return "BV_AND";
    case Op::BvOr: return "BV_OR";
    case Op::BvXor: return "BV_XOR";
    case Op::BvUlt: return "BV_ULT";
    case Op::BvUle: return "BV_ULE";
    case Op::BvSlt: return "BV_SLT";
    case Op::BvSle: return "BV_SLE";
    case Op::Concat: return "BV_CONCAT";
    case Op::Extract: return "BV_EXTRACT";
    case Op::Zext: return "BV_ZEXT";
    case Op::Sext: return "BV_SEXT";
    case Op::Rol: return "BV_ROL";
    case Op::Ror: return "BV_ROR";
    default: return "";
    }
}

// Value of a term under an assignment of its variables (Booleans as 0 and 1).
inline uint64_t eval(const Term* t, const std::map<const Term*, uint64_t>& env) {
    // Children are evaluated on demand and nothing is cached, so a subterm shared by several
    // parents is computed once per path to it.
    auto k = [&](size_t i) { return eval(t->kids[i], env); };
    const Sym* s = t->sym;
    // Comparisons have result width 0, so they take the operand width instead; otherwise the sign
    // helpers would look for the top bit of a zero-width value.
    unsigned long w = s->op == Op::Eq || s->op == Op::BvUlt || s->op == Op::BvUle || s->op == Op::BvSlt ||
                              s->op == Op::BvSle
                          ? s->w
                          : s->out;
    uint64_t m = mask(w);
    // Two's complement within w bits: at width 8, neg(1) is 255, and neg(128) is 128 again.
    auto neg = [&](uint64_t x) { return (~x + 1) & m; };
    auto msb = [&](uint64_t x) { return (x >> (w - 1)) & 1; };
    // A set top bit fills all bits above w with ones before the cast, so 0xFF at width 8 becomes
    // -1.
    auto sgn = [&](uint64_t x) { return msb(x) ? static_cast<int64_t>(x | ~m) : static_cast<int64_t>(x); };
    auto udiv = [&](uint64_t a, uint64_t b) { return b == 0 ? m : a / b; };
    auto urem = [&](uint64_t a, uint64_t b) { return b == 0 ? a : a % b; };
    switch (s->op) {
    // A variable without an entry throws std::out_of_range. The value is used as given, so the
    // assignment must supply one that fits the variable's width.
    case Op::Var: return env.at(t);
    case Op::Num: return t->value;
    case Op::True: return 1;
    case Op::False: return 0;
    case Op::Not: return 1 - k(0);
    case Op::And: return k(0) & k(1);
    case Op::Eq: return k(0) == k(1);
    // Only the chosen branch is evaluated, so variables that occur solely in the other one need no
    // value.
    case Op::Ite: return k(0) ? k(1) : k(2);
    case Op::BvNeg: return neg(k(0));
    case Op::BvNot: return ~k(0) & m;
    // Unsigned arithmetic wraps at 64 bits and the mask then cuts to w, which leaves the right low
    // bits: 200 + 100 at width 8 gives 300 & 255 = 44.
    case Op::BvAdd: return (k(0) + k(1)) & m;
    case Op::BvSub: return (k(0) - k(1)) & m;
    case Op::BvMul: return (k(0) * k(1)) & m;
    case Op::BvUdiv: return udiv(k(0), k(1));
    case Op::BvUrem: return urem(k(0), k(1));
    // Divides magnitudes and restores the sign, rounding toward zero. At width 4, -7 / 2 is a = 9
    // and b = 2: the magnitudes give 7 / 2 = 3, and neg(3) = 13 is -3. Division by zero needs no
    // extra case: a negative dividend gives neg(all ones) = 1, any other gives all ones.
    case Op::BvSdiv: {
        uint64_t a = k(0), b = k(1);
        uint64_t q = udiv(msb(a) ? neg(a) : a, msb(b) ? neg(b) : b);
        return msb(a) != msb(b) ? neg(q) : q;
    }
    // The sign follows the dividend: at width 4, -7 rem 2 has magnitude 1 and gives 15, which is
    // -1. With divisor 0 the magnitude comes back and is negated again, which restores the
    // dividend.
    case Op::BvSrem: {
        uint64_t a = k(0), b = k(1);
        uint64_t r = urem(msb(a) ? neg(a) : a, msb(b) ? neg(b) : b);
        return msb(a) ? neg(r) : r;
    }
    case Op::BvLshl: {
        uint64_t b = k(1);
        // The test must come before the shift, because C++ leaves a 64-bit shift by 64 or more
        // undefined.
        return b >= w ? 0 : (k(0) << b) & m;
    }
    case Op::BvLshr: {
        uint64_t b = k(1);
        return b >= w ? 0 : k(0) >> b;
    }
    case Op::BvAshr: {
        uint64_t a = k(0), b = k(1);
        // Shifting out every bit leaves copies of the sign bit: all ones for a negative value,
        // otherwise 0.
        if (b >= w) return msb(a) ? m : 0;
        // Shifting the signed value brings in sign bits, and the mask removes those above w: 0xF0
        // by 2 at width 8 is -16 >> 2 = -4, so 0xFC.
        return static_cast<uint64_t>(sgn(a) >> b) & m;
    }
    case Op::BvAnd: return k(0) & k(1);
    case Op::BvOr: return k(0) | k(1);
    case Op::BvXor: return k(0) ^ k(1);
    case Op::BvUlt: return k(0) < k(1);
    case Op::BvUle: return k(0) <= k(1);
    case Op::BvSlt: return sgn(k(0)) < sgn(k(1));
    case Op::BvSle: return sgn(k(0)) <= sgn(k(1));
    // The shift is by the low operand's width, which is at most 63 because the high part has at
    // least one bit and the sum is at most 64. Joining 4-bit 0xA and 0x5 gives 0xA5.
    case Op::Concat: return (k(0) << s->b) | k(1);
    // Here m has the width of the slice, so it drops the bits above msb after the shift has
    // dropped those below lsb.
    case Op::Extract: return (k(0) >> s->b) & m;
    case Op::Zext: return k(0);
    case Op::Sext: {
        uint64_t a = k(0);
        unsigned long aw = s->w;
        // The sign bit is tested at the operand width, while m covers the extended width: 4-bit
        // 0x9 extended by 4 becomes 0xF9.
        return (a >> (aw - 1)) & 1 ? (a | (~mask(aw))) & m : a;
    }
    case Op::Rol:
    case Op::Ror: {
        uint64_t a = k(0);
        unsigned long n = s->a % w;
        // A right rotation by n is a left one by w - n; the second remainder turns w back into 0
        // when n is 0. For 0x81 at width 8, rotating right by 1 becomes left by 7 and gives 0xC0.
        if (s->op == Op::Ror) n = (w - n) % w;
        // Amount 0 returns early, because a >> (w - n) would otherwise shift by the full width,
        // which is undefined at 64.
        return n == 0 ? a : ((a << n) | (a >> (w - n))) & m;
    }
    }
    throw std::logic_error("unknown operator");
}

}  // namespace mockbv

namespace bron {
namespace genrules {

// Most helpers ignore the manager and read the term itself; only those that return terms go
// through it.
template <>
struct RuleSupport<mockbv::Manager> {
    using M = mockbv::Manager;
    using Term = mockbv::Term;
    using Value = uint64_t;

    static bool is_numeral(M*, const Term* t) { return t->sym->op == mockbv::Op::Num; }
    // On a non-numeral, v keeps its old content, so callers must test the result before using it.
    static bool numeral(M*, const Term* t, Value* v) {
        if (t->sym->op != mockbv::Op::Num) return false;
        *v = t->value;
        return true;
    }
    static bool width(M*, const Term* t, unsigned long* w) {
        // Boolean terms have no width, so they report failure and leave w untouched.
        if (t->sym->out == 0) return false;
        *w = t->sym->out;
        return true;
    }
    static bool has_value(M*, const Term* t, long k) {
        if (t->sym->op != mockbv::Op::Num) return false;
        // The constant -1 stands for all ones at the term's own width, so it matches 255 at width
        // 8 and 15 at width 4.
        return k == -1 ? t->value == mockbv::mask(t->sym->out) : t->value == static_cast<Value>(k);
    }
    static int cmp(const Value& a, const Value& b) { return a < b ? -1 : a > b ? 1 : 0; }
    static int cmp_uint(const Value& a, unsigned long k) { return cmp(a, k); }
    static bool is_pow2(const Value& v, unsigned long* n) {
        // v & (v - 1) clears the lowest set bit, so it is 0 for 8 but 8 for 12. Zero would pass
        // that test too and must be excluded first, since the loop below would find no matching
        // bit.
        if (v == 0 || (v & (v - 1)) != 0) return false;
        unsigned long i = 0;
        while ((Value(1) << i) != v) ++i;
        *n = i;
        return true;
    }
    static bool sum_fits(const Value& a, const Value& b, unsigned long w) {
        return w >= 63 || a + b < (Value(1) << w);
    }
    static const Term* literal(M* m, long k, unsigned long w) {
        // A negative constant is cut to its two's complement at width w, so -2 at width 8 becomes
        // 254. A nonnegative one is passed on unchanged, and num throws if it does not fit.
        return m->num(k < 0 ? mockbv::mask(w) & static_cast<Value>(k) : static_cast<Value>(k), w);
    }
    static const Term* uint_numeral(M* m, unsigned long n, unsigned long w) { return m->num(n, w); }
    static const Term* true_term(M* m) { return m->true_term(); }
    static const Term* false_term(M* m) { return m->false_term(); }
};

}  // namespace genrules
}  // namespace bron

#endif
