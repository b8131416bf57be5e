// Simplified terms evaluate like the terms they came from.
#include <random>

#include "foundation/bvnumber.h"
#include "simpl_fixture.h"

namespace bron {
namespace test {
namespace {

struct Val {
    bool b = false;
    QNumber q;
    bool operator==(const Val& o) const { return b == o.b && q == o.q; }
};

QNumber pow2(unsigned long w)
{
    QNumber p;
    BVNumber::pow2(w, &p);
    return p;
}

QNumber mod_pow2(const QNumber& v, unsigned long w)
{
    QNumber q;
    QNumber r;
    QNumber p = pow2(w);
    v.divmod(p, q, r);
    if (r.sign() < 0) {
        r += p;
    }
    return r;
}

QNumber to_signed(const QNumber& v, unsigned long w)
{
    return v.test_bit(w - 1) ? v - pow2(w) : v;
}

// Reference semantics, written from the operators' definitions.
class Evaluator {
public:
    Evaluator(TermManager& m, hsh::HashMap<const Term_*, Val>& vars) : m(m), vars(vars) {}

    Val eval(const Term_* t)
    {
        Val r;
        if (t->get_arity() == 0) {
            if (t == m.make_true() || t == m.make_false()) {
                r.b = t == m.make_true();
            } else if (!m.is_number(t->get_symbol(), &r.q)) {
                r = vars[t];
            }
            return r;
        }
        std::vector<Val> a;
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            a.push_back(eval(t->get_child(i)));
        }
        const Symbol* s = t->get_symbol();
        unsigned long w = 0;
        unsigned long k = 0;
        unsigned long n = 0;
        m.is_bv_type(s->get_output_type(), &w);
        unsigned long wa = 0;
        m.is_bv_type(t->get_child(0)->get_symbol()->get_output_type(), &wa);
        QNumber x;
        QNumber y;
        switch (m.get_tag(s)) {
        case SymbolTag::AND: r.b = a[0].b && a[1].b; break;
        case SymbolTag::OR: r.b = a[0].b || a[1].b; break;
        case SymbolTag::NOT: r.b = !a[0].b; break;
        case SymbolTag::IFF: r.b = a[0].b == a[1].b; break;
        case SymbolTag::ITE: r = a[0].b ? a[1] : a[2]; break;
        case SymbolTag::EQ: r.b = a[0] == a[1]; break;
        case SymbolTag::LEQ: r.b = a[0].q <= a[1].q; break;
        case SymbolTag::PLUS: r.q = a[0].q + a[1].q; break;
        case SymbolTag::TIMES: r.q = a[0].q * a[1].q; break;
        case SymbolTag::FLOOR: r.q = a[0].q.floor(); break;
        case SymbolTag::INT_MOD_CONGR: {
            m.is_int_modular_congruence(s, &x);
            QNumber q;
            (a[0].q - a[1].q).divmod(x, q, y);
            r.b = y.is_zero();
            break;
        }
        case SymbolTag::BV_ADD: r.q = mod_pow2(a[0].q + a[1].q, w); break;
        case SymbolTag::BV_SUB: r.q = mod_pow2(a[0].q - a[1].q, w); break;
        case SymbolTag::BV_MUL: r.q = mod_pow2(a[0].q * a[1].q, w); break;
        case SymbolTag::BV_NEG: r.q = mod_pow2(QNumber(0) - a[0].q, w); break;
        case SymbolTag::BV_NOT: r.q = pow2(w) - 1 - a[0].q; break;
        case SymbolTag::BV_AND: BVNumber::bit_and(a[0].q, a[1].q, &r.q); break;
        case SymbolTag::BV_OR: BVNumber::bit_or(a[0].q, a[1].q, &r.q); break;
        case SymbolTag::BV_XOR: BVNumber::bit_xor(a[0].q, a[1].q, &r.q); break;
        case SymbolTag::BV_ULT: r.b = a[0].q < a[1].q; break;
        case SymbolTag::BV_ULE: r.b = a[0].q <= a[1].q; break;
        case SymbolTag::BV_SLT: r.b = to_signed(a[0].q, wa) < to_signed(a[1].q, wa); break;
        case SymbolTag::BV_SLE: r.b = to_signed(a[0].q, wa) <= to_signed(a[1].q, wa); break;
        case SymbolTag::BV_COMP: r.q = QNumber(a[0].q == a[1].q ? 1 : 0); break;
        case SymbolTag::BV_UDIV:
            if (a[1].q.is_zero()) {
                r.q = pow2(w) - 1;
            } else {
                a[0].q.divmod(a[1].q, r.q, y);
            }
            break;
        case SymbolTag::BV_UREM:
            if (a[1].q.is_zero()) {
                r.q = a[0].q;
            } else {
                a[0].q.divmod(a[1].q, y, r.q);
            }
            break;
        case SymbolTag::BV_LSHL:
            r.q = a[1].q < QNumber(long(w)) ? mod_pow2(a[0].q * pow2(a[1].q.to_long()), w) : QNumber(0);
            break;
        case SymbolTag::BV_LSHR:
            r.q = a[1].q < QNumber(long(w)) ? (a[0].q / pow2(a[1].q.to_long())).floor() : QNumber(0);
            break;
        case SymbolTag::BV_ASHR: {
            long sh = a[1].q < QNumber(long(w)) ? a[1].q.to_long() : long(w);
            r.q = mod_pow2((to_signed(a[0].q, w) / pow2(sh)).floor(), w);
            break;
        }
        case SymbolTag::BV_CONCAT:
            m.is_bv_concat(s, &k, &n);
            r.q = a[0].q * pow2(n) + a[1].q;
            break;
        case SymbolTag::BV_EXTRACT:
            m.is_bv_extract(s, &k, &n, nullptr);
            r.q = mod_pow2((a[0].q / pow2(n)).floor(), k - n + 1);
            break;
        case SymbolTag::BV_ROL:
        case SymbolTag::BV_ROR: {
            bool left = m.get_tag(s) == SymbolTag::BV_ROL;
            left ? m.is_bv_rotate_left(s, &k, nullptr) : m.is_bv_rotate_right(s, &k, nullptr);
            r.q = a[0].q;
            for (unsigned long i = 0; i < k % w; ++i) {
                bool top = r.q.test_bit(left ? w - 1 : 0);
                if (left) {
                    r.q = mod_pow2(r.q * 2, w) + (top ? 1 : 0);
                } else {
                    r.q = (r.q / 2).floor() + (top ? pow2(w - 1) : QNumber(0));
                }
            }
            break;
        }
        case SymbolTag::BV_ZEXT: r.q = a[0].q; break;
        case SymbolTag::BV_SEXT: r.q = mod_pow2(to_signed(a[0].q, wa), w); break;
        default: ADD_FAILURE() << "no reference for " << show(t); break;
        }
        return r;
    }

private:
    TermManager& m;
    hsh::HashMap<const Term_*, Val>& vars;
};

class PropertyTest : public SimplFixture {
protected:
    PropertyTest() : rng(20261213), eval(m, values)
    {
        m.simplification_enabled = false;
        for (const char* n : {"p", "q"}) {
            bools.push_back(var(n, m.get_bool_type()));
        }
        for (const char* n : {"x", "y", "z"}) {
            ints.push_back(var(n, m.get_integer_type()));
        }
        for (const char* n : {"u", "v"}) {
            reals.push_back(var(n, m.get_rational_type()));
        }
    }

    long pick(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); }

    const Term_* arith(int depth, bool integer)
    {
        std::vector<const Term_*>& leaves = integer ? ints : reals;
        if (depth == 0 || pick(0, 3) == 0) {
            return pick(0, 2) == 0 ? (integer ? num(pick(-4, 4)) : num(pick(-9, 9), pick(1, 3)))
                                   : leaves[pick(0, leaves.size() - 1)];
        }
        switch (pick(0, 4)) {
        case 0: return m.make_plus(arith(depth - 1, integer), arith(depth - 1, integer));
        case 1: return m.make_times(num(pick(-3, 3)), arith(depth - 1, integer));
        case 2: return m.make_times(arith(depth - 1, integer), arith(depth - 1, integer));
        case 3: return m.make_term_ite(boolean(depth - 1), arith(depth - 1, integer), arith(depth - 1, integer));
        default: return integer ? m.make_floor(arith(depth - 1, false)) : m.make_plus(arith(depth - 1, true), arith(depth - 1, false));
        }
    }

    const Term_* boolean(int depth)
    {
        if (depth == 0 || pick(0, 4) == 0) {
            long c = pick(0, 5);
            return c == 0 ? m.make_true() : c == 1 ? m.make_false() : bools[pick(0, bools.size() - 1)];
        }
        bool integer = pick(0, 1) == 0;
        switch (pick(0, 9)) {
        case 8:
        case 9: {
            // Scaled linear atoms, where tightening and scaling matter.
            const Term_* lin = m.make_plus(m.make_times(num(pick(-4, 4)), ints[pick(0, 2)]),
                                           m.make_times(num(pick(-4, 4)), ints[pick(0, 2)]));
            const Term_* c = pick(0, 1) == 0 ? num(pick(-5, 5)) : num(pick(-9, 9), 2);
            bool swap = pick(0, 1) == 0;
            if (pick(0, 2) == 0) {
                return m.make_equal(swap ? c : lin, swap ? lin : c);
            }
            return m.make_leq(swap ? c : lin, swap ? lin : c);
        }
        case 0: return m.make_and(boolean(depth - 1), boolean(depth - 1));
        case 1: return m.make_or(boolean(depth - 1), boolean(depth - 1));
        case 2: return m.make_not(boolean(depth - 1));
        case 3: return m.make_iff(boolean(depth - 1), boolean(depth - 1));
        case 4: return m.make_equal(arith(depth - 1, integer), arith(depth - 1, integer));
        case 5: return m.make_int_modular_congruence(QNumber(pick(1, 4)), arith(depth - 1, true), arith(depth - 1, true));
        case 6: return bv_atom(depth - 1);
        default: return m.make_leq(arith(depth - 1, integer), arith(depth - 1, integer));
        }
    }

    // Overridden by the bit-vector variant.
    virtual const Term_* bv_atom(int depth) { return m.make_leq(arith(depth, true), arith(depth, false)); }

    void assign()
    {
        for (const Term_* b : bools) {
            values[b].b = pick(0, 1) == 1;
        }
        for (const Term_* i : ints) {
            values[i].q = QNumber(pick(-6, 6));
        }
        for (const Term_* r : reals) {
            values[r].q = QNumber(pick(-12, 12), pick(1, 4));
        }
    }

    // The same term built again bottom-up with simplification on.
    const Term_* simplified(const Term_* t)
    {
        if (t->get_arity() == 0) {
            return t;
        }
        std::vector<const Term_*> args;
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            args.push_back(simplified(t->get_child(i)));
        }
        m.simplification_enabled = true;
        const Term_* r = m.make_term(t->get_symbol(), args);
        m.simplification_enabled = false;
        return r;
    }

    void check_many(int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            const Term_* t = boolean(4);
            const Term_* s = simplified(t);
            for (int j = 0; j < 8; ++j) {
                assign();
                ASSERT_EQ(eval.eval(t).b, eval.eval(s).b) << show(t) << "\n  simplified to " << show(s);
            }
        }
    }

    std::mt19937 rng;
    hsh::HashMap<const Term_*, Val> values;
    Evaluator eval;
    std::vector<const Term_*> bools;
    std::vector<const Term_*> ints;
    std::vector<const Term_*> reals;
};

TEST_F(PropertyTest, BooleanAndArithmeticTermsKeepTheirValue)
{
    check_many(400);
}

// Bit-vector atoms mixed in, over widths 4 and 8.
class BvPropertyTest : public PropertyTest {
protected:
    BvPropertyTest()
    {
        for (const char* n : {"b", "c"}) {
            bv8.push_back(var(n, m.get_bv_type(8)));
        }
        bv4.push_back(var("d", m.get_bv_type(4)));
    }

    const Term_* bv_term(int depth, unsigned long w)
    {
        if (w != 4 && w != 8) {
            return m.make_bv_number(QNumber(pick(0, (1L << w) - 1)), w);
        }
        std::vector<const Term_*>& leaves = w == 8 ? bv8 : bv4;
        if (depth == 0 || pick(0, 3) == 0) {
            if (pick(0, 2) == 0) {
                long specials[] = {0, 1, (1L << w) - 1, 1L << (w - 1)};
                long v = pick(0, 1) == 0 ? specials[pick(0, 3)] : pick(0, (1L << w) - 1);
                return m.make_bv_number(QNumber(v), w);
            }
            return leaves[pick(0, leaves.size() - 1)];
        }
        auto sub = [&] { return bv_term(depth - 1, w); };
        switch (pick(0, 21)) {
        case 0: return m.make_bv_add(sub(), sub());
        case 1: return m.make_bv_sub(sub(), sub());
        case 2: return m.make_bv_mul(sub(), sub());
        case 3: return m.make_bv_neg(sub());
        case 4: return m.make_bv_not(sub());
        case 5: return m.make_bv_and(sub(), sub());
        case 6: return m.make_bv_or(sub(), sub());
        case 7: return m.make_bv_xor(sub(), sub());
        case 8: return m.make_bv_udiv(sub(), sub());
        case 9: return m.make_bv_urem(sub(), sub());
        case 10: return m.make_bv_lshl(sub(), sub());
        case 11: return m.make_bv_lshr(sub(), sub());
        case 12: return m.make_bv_ashr(sub(), sub());
        case 13: return m.make_bv_rotate_left(pick(0, 20), sub());
        case 14: return m.make_bv_rotate_right(pick(0, 20), sub());
        case 15: return w == 8 ? m.make_bv_concat(bv_term(depth - 1, 4), bv_term(depth - 1, 4))
                               : m.make_bv_extract(5, 2, bv_term(depth - 1, 8));
        case 16: return w == 8 ? m.make_bv_zero_extend(4, bv_term(depth - 1, 4)) : sub();
        case 17: return w == 8 ? m.make_bv_sign_extend(4, bv_term(depth - 1, 4)) : sub();
        case 18: return m.make_term_ite(boolean(depth - 1), sub(), sub());
        case 19: return w == 8 ? m.make_bv_extract(7, 0, sub()) : m.make_bv_extract(3, 0, sub());
        case 20: return m.make_bv_zero_extend(w - 1, m.make_bv_comp(sub(), sub()));
        default: return m.make_bv_sign_extend(0, sub());
        }
    }

    const Term_* bv_atom(int depth) override
    {
        unsigned long w = pick(0, 1) == 0 ? 4 : 8;
        const Term_* a = bv_term(depth, w);
        const Term_* b = bv_term(depth, w);
        switch (pick(0, 4)) {
        case 0: return m.make_equal(a, b);
        case 1: return m.make_bv_ult(a, b);
        case 2: return m.make_bv_ule(a, b);
        case 3: return m.make_bv_slt(a, b);
        default: return m.make_bv_sle(a, b);
        }
    }

    void assign_bv()
    {
        for (const Term_* t : bv8) {
            values[t].q = QNumber(pick(0, 255));
        }
        values[bv4[0]].q = QNumber(pick(0, 15));
    }

    std::vector<const Term_*> bv8;
    std::vector<const Term_*> bv4;
};

TEST_F(BvPropertyTest, BitVectorTermsKeepTheirValue)
{
    for (int i = 0; i < 300; ++i) {
        const Term_* t = bv_atom(4);
        const Term_* s = simplified(t);
        for (int j = 0; j < 8; ++j) {
            assign();
            assign_bv();
            ASSERT_EQ(eval.eval(t).b, eval.eval(s).b) << show(t) << "\n  simplified to " << show(s);
        }
    }
}

} // namespace
} // namespace test
} // namespace bron
