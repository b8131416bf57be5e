// Simplified terms evaluate like the terms they came from.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>

#include "foundation/bvnumber.h"
#include "simpl_fixture.h"

namespace bron {
namespace test {
namespace {

// A value: a truth value, a number (bit-vectors by their unsigned value,
// floating point by its bit pattern with one NaN), or an array of numbers.
struct Val {
    bool b = false;
    // Fields that a kind of value does not use keep their defaults, so one comparison of b and q
    // serves truth values and numbers alike.
    QNumber q;
    bool array = false;
    // Holds only the indices written explicitly; every other index reads as deflt.
    std::map<QNumber, QNumber> at;
    QNumber deflt;
    // Number of indices of a finite index sort; 0 for an infinite one.
    unsigned long indices = 0;

    QNumber read(const QNumber& i) const
    {
        auto it = at.find(i);
        return it == at.end() ? deflt : it->second;
    }
    // Arrays are compared by what they read, not by how they were written.
    bool operator==(const Val& o) const
    {
        if (!array) {
            return b == o.b && q == o.q;
        }
        // With finitely many indices the defaults may differ. Writing 5 at all four indices over
        // default 0 equals the constant array of 5, so each index is read and the defaults are not
        // compared.
        if (indices != 0) {
            for (unsigned long i = 0; i < indices; ++i) {
                if (read(QNumber(long(i))) != o.read(QNumber(long(i)))) {
                    return false;
                }
            }
            return true;
        }
        // Indices written on either side must read alike on both. Any index outside the two maps
        // reads the default, and an infinite sort always has such an index, so the defaults must
        // agree as well.
        for (const Val* side : {this, &o}) {
            for (auto& e : side->at) {
                if (read(e.first) != o.read(e.first)) {
                    return false;
                }
            }
        }
        return deflt == o.deflt;
    }
};

// Float32 values by pattern, computed by the hardware (round to nearest even).
float to_float(const QNumber& bits)
{
    std::uint32_t u = static_cast<std::uint32_t>(bits.to_long());
    float f;
    // Copies the bit pattern unchanged; a cast would convert the numeric value instead.
    std::memcpy(&f, &u, sizeof f);
    return f;
}

QNumber from_float(float f)
{
    // All NaN patterns collapse into one, so comparing patterns treats any two NaN results as
    // equal.
    if (std::isnan(f)) {
        return QNumber(0x7fc00000L);
    }
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    // The pattern passes through an unsigned type, so that of -0.0 becomes the positive number
    // 0x80000000 and not a negative one.
    return QNumber(long(u));
}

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
    // Brings a negative remainder into the range 0 to 2^w - 1: at width 4, a remainder of -3
    // becomes 13.
    if (r.sign() < 0) {
        r += p;
    }
    return r;
}

// Reads an unsigned value as two's complement: at width 4, 13 has its top bit set and becomes 13 -
// 16 = -3, while 5 stays 5. The width must be at least 1.
QNumber to_signed(const QNumber& v, unsigned long w)
{
    return v.test_bit(w - 1) ? v - pow2(w) : v;
}

// Reference semantics, written from the operators' definitions.
class Evaluator {
public:
    // Keeps a reference to the variable table, so new assignments take effect at the next eval
    // without building a new evaluator.
    Evaluator(TermManager& m, hsh::HashMap<const Term_*, Val>& vars) : m(m), vars(vars) {}

    // Picks the interpretation of the uninterpreted functions.
    void set_functions(long seed) { function_seed = seed; }

    // Evaluates the arguments first, then picks the operator by its tag. Nothing is cached between
    // calls, so the same term can be evaluated again under another assignment.
    Val eval(const Term_* t)
    {
        Val r;
        if (t->get_arity() == 0) {
            // A term without arguments is a truth constant, a numeral, or else a variable looked
            // up in the table.
            if (t == m.make_true() || t == m.make_false()) {
                r.b = t == m.make_true();
            } else if (!m.is_number(t->get_symbol(), &r.q)) {
                r = vars[t];
            }
            return r;
        }
        std::vector<Val> a;
        // Every argument is evaluated, including the ITE branch that is not taken.
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            a.push_back(eval(t->get_child(i)));
        }
        const Symbol* s = t->get_symbol();
        // The width of the result. It is 0 for a result that is not a bit-vector, which the
        // UNKNOWN case uses to tell the two kinds apart.
        unsigned long w = 0;
        unsigned long k = 0;
        unsigned long n = 0;
        m.is_bv_type(s->get_output_type(), &w);
        // The width of the first argument. Signed comparisons return a truth value and sign
        // extension changes the width, so w would be the wrong width for reading their operands.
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
        // Floating point terms are compared by pattern here, so NaN equals itself and +0 differs
        // from -0. FP_EQ below uses the hardware comparison, which decides both the other way.
        case SymbolTag::EQ: r.b = a[0] == a[1]; break;
        case SymbolTag::ARRAY_CONST: {
            const DataType* index = nullptr;
            m.is_array_type(s->get_output_type(), &index, nullptr);
            unsigned long iw = 0;
            r.array = true;
            // A 2-bit index sort gives 1 << 2 = 4 indices; an integer index gives 0, meaning
            // infinitely many.
            r.indices = m.is_bv_type(index, &iw) ? 1UL << iw : 0;
            r.deflt = a[0].q;
            break;
        }
        case SymbolTag::ARRAY_WRITE:
            // Starts from a copy of the array below, so a later write to the same index replaces
            // the earlier one.
            r = a[0];
            r.at[a[1].q] = a[2].q;
            break;
        case SymbolTag::ARRAY_READ: r.q = a[0].read(a[1].q); break;
        // Argument 0 is the rounding mode and is ignored, so the operands start at 1. This agrees
        // with the hardware because the generators pass only rounding to nearest even.
        case SymbolTag::FP_ADD: r.q = from_float(to_float(a[1].q) + to_float(a[2].q)); break;
        case SymbolTag::FP_SUB: r.q = from_float(to_float(a[1].q) - to_float(a[2].q)); break;
        case SymbolTag::FP_MUL: r.q = from_float(to_float(a[1].q) * to_float(a[2].q)); break;
        case SymbolTag::FP_DIV: r.q = from_float(to_float(a[1].q) / to_float(a[2].q)); break;
        case SymbolTag::FP_SQRT: r.q = from_float(std::sqrt(to_float(a[1].q))); break;
        // Follows the current rounding mode, so 2.5 becomes 2 under round to nearest even.
        case SymbolTag::FP_ROUND_TO_INT: r.q = from_float(std::nearbyint(to_float(a[1].q))); break;
        case SymbolTag::FP_NEG: r.q = from_float(-to_float(a[0].q)); break;
        case SymbolTag::FP_ABS: r.q = from_float(std::fabs(to_float(a[0].q))); break;
        case SymbolTag::FP_EQ: r.b = to_float(a[0].q) == to_float(a[1].q); break;
        case SymbolTag::FP_LT: r.b = to_float(a[0].q) < to_float(a[1].q); break;
        case SymbolTag::FP_LE: r.b = to_float(a[0].q) <= to_float(a[1].q); break;
        case SymbolTag::FP_ISNAN: r.b = std::isnan(to_float(a[0].q)); break;
        case SymbolTag::FP_ISINF: r.b = std::isinf(to_float(a[0].q)); break;
        case SymbolTag::FP_ISZERO: r.b = to_float(a[0].q) == 0.0f; break;
        case SymbolTag::FP_ISSUBNORMAL: r.b = std::fpclassify(to_float(a[0].q)) == FP_SUBNORMAL; break;
        case SymbolTag::FP_ISNORMAL: r.b = std::fpclassify(to_float(a[0].q)) == FP_NORMAL; break;
        // A NaN is neither negative nor positive, whatever its sign bit, so both sign tests
        // exclude it first.
        case SymbolTag::FP_ISNEG: r.b = !std::isnan(to_float(a[0].q)) && std::signbit(to_float(a[0].q)); break;
        case SymbolTag::FP_ISPOS: r.b = !std::isnan(to_float(a[0].q)) && !std::signbit(to_float(a[0].q)); break;
        case SymbolTag::UNKNOWN: {
            // A function fixed by the seed: a hash of its arguments.
            QNumber h(function_seed);
            for (const Val& v : a) {
                // Equal arguments under one seed give equal results, as a function must. With seed
                // 2 and argument 3, h is 2 * 31 + 3 = 65.
                h = h * 31 + v.q;
            }
            // Bit-vector results are cut to their width. Other results fall between -4 and 3, so
            // different arguments often share a value: 65 mod 8 is 1, which gives -3.
            r.q = w != 0 ? mod_pow2(h, w) : mod_pow2(h, 3) - 4;
            break;
        }
        case SymbolTag::LEQ: r.b = a[0].q <= a[1].q; break;
        case SymbolTag::PLUS: r.q = a[0].q + a[1].q; break;
        case SymbolTag::TIMES: r.q = a[0].q * a[1].q; break;
        case SymbolTag::FLOOR: r.q = a[0].q.floor(); break;
        case SymbolTag::INT_MOD_CONGR: {
            // Two numbers are congruent when the modulus divides their difference: 7 and 1 modulo
            // 3 leave 6, with remainder 0.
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
        // Subtracting from all ones flips every bit: at width 4, 5 becomes 15 - 5 = 10.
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
            // Division by zero has a defined result, all ones, and BV_UREM by zero returns the
            // dividend. The simplifier must keep both.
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
            // The range test comes before to_long, so a huge shift amount is never converted; it
            // simply gives 0. At width 8, 200 shifted by 1 is 400, cut to 144.
            r.q = a[1].q < QNumber(long(w)) ? mod_pow2(a[0].q * pow2(a[1].q.to_long()), w) : QNumber(0);
            break;
        case SymbolTag::BV_LSHR:
            r.q = a[1].q < QNumber(long(w)) ? (a[0].q / pow2(a[1].q.to_long())).floor() : QNumber(0);
            break;
        case SymbolTag::BV_ASHR: {
            // Shifting by the full width or more leaves only copies of the sign bit, so the amount
            // is capped at w. At width 4, 12 means -4: by 1 it gives -2, stored as 14, and by 4
            // the floor of -4/16 is -1, stored as 15.
            long sh = a[1].q < QNumber(long(w)) ? a[1].q.to_long() : long(w);
            r.q = mod_pow2((to_signed(a[0].q, w) / pow2(sh)).floor(), w);
            break;
        }
        case SymbolTag::BV_CONCAT:
            m.is_bv_concat(s, &k, &n);
            // The first argument supplies the high bits, so it moves up by n, the width of the
            // second. With 4-bit parts, 3 and 5 give 3 * 16 + 5 = 53.
            r.q = a[0].q * pow2(n) + a[1].q;
            break;
        case SymbolTag::BV_EXTRACT:
            m.is_bv_extract(s, &k, &n, nullptr);
            // Bits k down to n are kept, both included. Taking bits 5 to 2 of 180 gives floor(180
            // / 4) = 45, and 45 mod 16 = 13.
            r.q = mod_pow2((a[0].q / pow2(n)).floor(), k - n + 1);
            break;
        case SymbolTag::BV_ROL:
        case SymbolTag::BV_ROR: {
            bool left = m.get_tag(s) == SymbolTag::BV_ROL;
            left ? m.is_bv_rotate_left(s, &k, nullptr) : m.is_bv_rotate_right(s, &k, nullptr);
            r.q = a[0].q;
            // Turns one bit at a time; the remainder k % w handles amounts beyond the width.
            for (unsigned long i = 0; i < k % w; ++i) {
                // The bit that falls off is read before the value changes and is put back at the
                // other end. At width 4, 9 turned left once is 18 mod 16 + 1 = 3.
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
        // The operand is read as signed at its own width and stored at the wider one: a 4-bit 13
        // is -3, which becomes 253 at 8 bits.
        case SymbolTag::BV_SEXT: r.q = mod_pow2(to_signed(a[0].q, wa), w); break;
        // An operator without a case fails the test, so any new operator in the generators needs
        // its meaning added here.
        default: ADD_FAILURE() << "no reference for " << show(t); break;
        }
        return r;
    }

private:
    TermManager& m;
    hsh::HashMap<const Term_*, Val>& vars;
    long function_seed = 0;
};

// Builds random terms and checks that simplifying them keeps their value. Derived fixtures widen
// the mix by overriding bv_atom for new atoms and assign_all for the values of new variables.
class PropertyTest : public SimplFixture {
protected:
    // The fixed seed repeats the same random sequence, so a failing term can be produced again
    // with the same build.
    PropertyTest() : rng(20261213), eval(m, values)
    {
        // Stays off while terms are generated, so that they keep the shape they were built in.
        // Only simplified() turns it on, for one call at a time.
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

    // Both bounds are included. Each call advances the shared generator, so an added or removed
    // call changes all later terms.
    long pick(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); }

    const Term_* arith(int depth, bool integer)
    {
        std::vector<const Term_*>& leaves = integer ? ints : reals;
        // Depth 0 forces a leaf and ends the recursion; above that, one term in four stops early.
        // A third of the leaves are numerals and the rest variables.
        if (depth == 0 || pick(0, 3) == 0) {
            return pick(0, 2) == 0 ? (integer ? num(pick(-4, 4)) : num(pick(-9, 9), pick(1, 3)))
                                   : leaves[pick(0, leaves.size() - 1)];
        }
        switch (pick(0, 4)) {
        case 0: return m.make_plus(arith(depth - 1, integer), arith(depth - 1, integer));
        case 1: return m.make_times(num(pick(-3, 3)), arith(depth - 1, integer));
        case 2: return m.make_times(arith(depth - 1, integer), arith(depth - 1, integer));
        case 3: return m.make_term_ite(boolean(depth - 1), arith(depth - 1, integer), arith(depth - 1, integer));
        // Mixes the two number sorts: an integer term takes the floor of a rational one, and a
        // rational term adds an integer one.
        default: return integer ? m.make_floor(arith(depth - 1, false)) : m.make_plus(arith(depth - 1, true), arith(depth - 1, false));
        }
    }

    const Term_* boolean(int depth)
    {
        if (depth == 0 || pick(0, 4) == 0) {
            // Of six equally likely picks, one gives true, one false and four a variable, so
            // constants appear without swamping the term.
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
            // Half of the bounds have denominator 2, which makes rounding matter over integers: 2
            // * x <= 7/2 holds exactly when x <= 1.
            const Term_* c = pick(0, 1) == 0 ? num(pick(-5, 5)) : num(pick(-9, 9), 2);
            // Puts the constant on either side, which yields lower as well as upper bounds.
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
        // The modulus starts at 1, because the evaluator divides by it.
        case 5: return m.make_int_modular_congruence(QNumber(pick(1, 4)), arith(depth - 1, true), arith(depth - 1, true));
        // A virtual call, so derived fixtures bring in their own atoms at any depth of a Boolean
        // term.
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
            // Small ranges make equalities and tight bounds come out true often enough to be
            // tested both ways.
            values[i].q = QNumber(pick(-6, 6));
        }
        for (const Term_* r : reals) {
            // Denominators up to 4 give non-integer values, without which floor and mixed
            // comparisons would hardly be tested.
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
        // Children are rebuilt first, so each call to the simplifier receives arguments that are
        // already simplified.
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            args.push_back(simplified(t->get_child(i)));
        }
        // On only around this single make_term; the recursion above and the generators run with it
        // off.
        m.simplification_enabled = true;
        const Term_* r = m.make_term(t->get_symbol(), args);
        m.simplification_enabled = false;
        return r;
    }

    // Values for every variable; extended with each new kind of variable.
    virtual void assign_all() { assign(); }

    // Terms from make, each against its simplified form under eight assignments.
    template <typename Make>
    void check_many(int rounds, Make make)
    {
        for (int i = 0; i < rounds; ++i) {
            const Term_* t = make();
            // Simplified once per term; the eight assignments then reuse both forms.
            const Term_* s = simplified(t);
            for (int j = 0; j < 8; ++j) {
                // Both terms are evaluated under the same assignment, so it must come before the
                // two eval calls and not between them.
                assign_all();
                // Only the truth value is compared, so make must return Boolean terms. The first
                // mismatch leaves this function and prints both forms.
                ASSERT_EQ(eval.eval(t).b, eval.eval(s).b) << show(t) << "\n  simplified to " << show(s);
            }
        }
    }

    std::mt19937 rng;
    // Declared before eval, which keeps a reference to it.
    hsh::HashMap<const Term_*, Val> values;
    Evaluator eval;
    std::vector<const Term_*> bools;
    std::vector<const Term_*> ints;
    std::vector<const Term_*> reals;
};

TEST_F(PropertyTest, BooleanAndArithmeticTermsKeepTheirValue)
{
    // 400 terms under eight assignments each make 3200 comparisons.
    check_many(400, [&] { return boolean(4); });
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
        // Variables exist only at widths 4 and 8; any other width gets a random numeral that fits
        // it.
        if (w != 4 && w != 8) {
            return m.make_bv_number(QNumber(pick(0, (1L << w) - 1)), w);
        }
        std::vector<const Term_*>& leaves = w == 8 ? bv8 : bv4;
        if (depth == 0 || pick(0, 3) == 0) {
            if (pick(0, 2) == 0) {
                // Zero, one, all ones and the lone sign bit, where rules tend to apply: 0, 1, 15
                // and 8 at width 4.
                long specials[] = {0, 1, (1L << w) - 1, 1L << (w - 1)};
                long v = pick(0, 1) == 0 ? specials[pick(0, 3)] : pick(0, (1L << w) - 1);
                return m.make_bv_number(QNumber(v), w);
            }
            return leaves[pick(0, leaves.size() - 1)];
        }
        // Operands keep the width w, as the operators below need; cases that change the width pass
        // their own to bv_term.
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
        // Amounts up to 20 exceed both widths, so rotations that wrap around are covered too.
        case 13: return m.make_bv_rotate_left(pick(0, 20), sub());
        case 14: return m.make_bv_rotate_right(pick(0, 20), sub());
        // Every case must return width w: two 4-bit parts make 8 bits, and bits 5 to 2 of an 8-bit
        // term make 4.
        case 15: return w == 8 ? m.make_bv_concat(bv_term(depth - 1, 4), bv_term(depth - 1, 4))
                               : m.make_bv_extract(5, 2, bv_term(depth - 1, 8));
        case 16: return w == 8 ? m.make_bv_zero_extend(4, bv_term(depth - 1, 4)) : sub();
        case 17: return w == 8 ? m.make_bv_sign_extend(4, bv_term(depth - 1, 4)) : sub();
        case 18: return m.make_term_ite(boolean(depth - 1), sub(), sub());
        // Selects the whole term, so the extraction changes nothing and a rule may drop it.
        case 19: return w == 8 ? m.make_bv_extract(7, 0, sub()) : m.make_bv_extract(3, 0, sub());
        // The comparison yields a single bit; w - 1 more zeros bring it to width w.
        case 20: return m.make_bv_zero_extend(w - 1, m.make_bv_comp(sub(), sub()));
        default: return m.make_bv_sign_extend(0, sub());
        }
    }

    const Term_* bv_atom(int depth) override
    {
        // One width is chosen for both operands, since the comparisons need equal widths.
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

    void assign_all() override
    {
        // Base variables are assigned too, because Boolean and arithmetic terms appear inside
        // bit-vector ITE conditions.
        PropertyTest::assign_all();
        assign_bv();
    }

    void assign_bv()
    {
        for (const Term_* t : bv8) {
            values[t].q = QNumber(pick(0, 255));
        }
        // The constructor creates just one 4-bit variable, so no loop is needed.
        values[bv4[0]].q = QNumber(pick(0, 15));
    }

    std::vector<const Term_*> bv8;
    std::vector<const Term_*> bv4;
};

TEST_F(BvPropertyTest, BitVectorTermsKeepTheirValue)
{
    // Each term has a bit-vector atom at its root; Boolean and arithmetic parts enter through ITE
    // conditions.
    check_many(300, [&] { return bv_atom(4); });
}

// Arrays (integer and 2-bit indices), Float32 terms and uninterpreted
// functions mixed in with the bit-vector atoms.
class MixedPropertyTest : public BvPropertyTest {
protected:
    MixedPropertyTest()
    {
        const DataType* i = m.get_integer_type();
        int_array = m.get_array_type(i, i);
        bv_array = m.get_array_type(m.get_bv_type(2), m.get_bv_type(4));
        for (const char* n : {"A", "B"}) {
            int_arrays.push_back(var(n, int_array));
        }
        for (const char* n : {"C", "D"}) {
            bv_arrays.push_back(var(n, bv_array));
        }
        // A symbolic index among numeral ones, so that the simplifier cannot always tell which
        // element a write changes.
        index2 = var("i2", m.get_bv_type(2));
        float32 = m.get_fp_type(8, 23);
        for (const char* n : {"fx", "fy"}) {
            floats.push_back(var(n, float32));
        }
        f = m.make_symbol("f", m.get_function_type({i}, i));
        g = m.make_symbol("g", m.get_function_type({m.get_bv_type(8), m.get_bv_type(8)}, m.get_bv_type(8)));
    }

    const Term_* bv(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }

    const Term_* int_array_term(int depth)
    {
        if (depth == 0 || pick(0, 2) == 0) {
            return pick(0, 1) == 0 ? int_arrays[pick(0, 1)] : m.make_array_const(int_array, arith(1, true));
        }
        // Half of the indices are numerals from -2 to 2, so repeated writes often hit the same
        // element.
        const Term_* idx = pick(0, 1) == 0 ? num(pick(-2, 2)) : arith(1, true);
        return m.make_array_write(int_array_term(depth - 1), idx, arith(1, true));
    }

    // Often a value: a constant array written at numeral indices, which the
    // simplifier compares index by index.
    const Term_* bv_array_term(int depth)
    {
        // One in six is a variable and one in six a bare constant array; the other four carry
        // writes.
        long kind = pick(0, 5);
        if (kind == 0) {
            return bv_arrays[pick(0, 1)];
        }
        const Term_* t = m.make_array_const(bv_array, bv(pick(0, 1) * 5, 4));
        if (kind == 1) {
            return t;
        }
        // Mostly 5, so that writes covering every index often agree.
        for (long k = pick(3, 8); k > 0; --k) {
            // One index in eight is the variable, and the others are numerals from 0 to 3, which
            // cover the whole 2-bit sort.
            const Term_* idx = pick(0, 7) == 0 ? index2 : bv(pick(0, 3), 2);
            const Term_* v = pick(0, 7) == 0 ? bv_term(depth, 4) : bv(pick(0, 7) == 0 ? 0 : 5, 4);
            t = m.make_array_write(t, idx, v);
        }
        return t;
    }

    // The only rounding mode generated, because the evaluator computes with the hardware's round
    // to nearest even.
    const Term_* rne() { return m.make_fprounding_even(); }

    const Term_* fp_term(int depth)
    {
        if (depth == 0 || pick(0, 3) == 0) {
            static const long specials[] = {0,          0x80000000L, 0x3f800000L, 0xbf800000L, 0x7f800000L,
                                            0xff800000L, 0x7fc00000L, 0x00000001L, 0x00800000L, 0x7f7fffffL};
            // The upper bound 9 must follow the length of specials, which has ten entries.
            return pick(0, 1) == 0 ? floats[pick(0, 1)] : m.make_fp_bits_number(QNumber(specials[pick(0, 9)]), 8, 23);
        }
        auto sub = [&] { return fp_term(depth - 1); };
        switch (pick(0, 7)) {
        case 0: return m.make_fp_add(rne(), sub(), sub());
        case 1: return m.make_fp_sub(rne(), sub(), sub());
        case 2: return m.make_fp_mul(rne(), sub(), sub());
        case 3: return m.make_fp_div(rne(), sub(), sub());
        case 4: return m.make_fp_sqrt(rne(), sub());
        case 5: return m.make_fp_round_to_int(rne(), sub());
        case 6: return m.make_fp_neg(sub());
        default: return m.make_fp_abs(sub());
        }
    }

    const Term_* apply(const Symbol* fn, std::vector<const Term_*> args) { return m.make_term(fn, args); }

    // Replaces the bit-vector atoms of the base fixture. Nested Boolean terms reach it as well, so
    // arrays, floats and functions also occur in ITE conditions at any depth that allows them.
    const Term_* bv_atom(int depth) override
    {
        switch (pick(0, 8)) {
        case 0: return m.make_equal(int_array_term(depth), int_array_term(depth));
        case 1: return m.make_leq(m.make_array_read(int_array_term(depth), arith(1, true)), arith(1, true));
        case 2:
        // Two of the nine picks lead here, which gives comparisons of finite arrays more weight.
        case 8: return m.make_equal(bv_array_term(depth), bv_array_term(depth));
        case 3: return m.make_equal(m.make_array_read(bv_array_term(depth), bv(pick(0, 3), 2)), bv_term(depth, 4));
        case 4: {
            const Term_* a = fp_term(depth);
            const Term_* b = fp_term(depth);
            switch (pick(0, 10)) {
            case 0: return m.make_fp_equal(a, b);
            case 1: return m.make_fp_lt(a, b);
            case 2: return m.make_fp_le(a, b);
            case 3: return m.make_fp_isnan(a);
            case 4: return m.make_fp_isinf(a);
            case 5: return m.make_fp_iszero(a);
            case 6: return m.make_fp_issubnormal(a);
            case 7: return m.make_fp_isnormal(a);
            case 8: return m.make_fp_isneg(a);
            case 9: return m.make_fp_ispos(a);
            // Plain equality compares patterns, unlike make_fp_equal in case 0, so a rule that
            // confuses the two shows up on zeros and NaN.
            default: return m.make_equal(a, b);
            }
        }
        // Two calls of one function: they must agree whenever their arguments have equal values.
        case 5: return m.make_equal(apply(f, {arith(depth, true)}), apply(f, {arith(depth, true)}));
        case 6: return m.make_leq(apply(f, {arith(depth, true)}), arith(depth, true));
        default: return m.make_equal(apply(g, {bv_term(depth, 8), bv_term(depth, 8)}), bv_term(depth, 8));
        }
    }

    void assign_all() override
    {
        BvPropertyTest::assign_all();
        assign_rest();
    }

    void assign_rest()
    {
        for (const Term_* a : int_arrays) {
            Val& v = values[a];
            // Clears what the previous assignment left behind; otherwise old entries in at would
            // pile up.
            v = Val();
            v.array = true;
            v.deflt = QNumber(pick(-3, 3));
            for (long k = pick(0, 3); k > 0; --k) {
                // Repeated indices overwrite each other, so the array may hold fewer entries than
                // k.
                v.at[QNumber(pick(-2, 2))] = QNumber(pick(-3, 3));
            }
        }
        for (const Term_* a : bv_arrays) {
            Val& v = values[a];
            v = Val();
            v.array = true;
            // Must equal the count that ARRAY_CONST computes for this sort, because operator==
            // chooses its comparison by the left operand's count.
            v.indices = 4;
            // Defaults and entries are 0 or 5, the values bv_array_term favours, so that variables
            // and built arrays can turn out equal.
            v.deflt = QNumber(pick(0, 1) * 5);
            for (long k = pick(0, 4); k > 0; --k) {
                v.at[QNumber(pick(0, 3))] = QNumber(pick(0, 1) * 5);
            }
        }
        values[index2].q = QNumber(pick(0, 3));
        for (const Term_* x : floats) {
            std::uint32_t bits = std::uniform_int_distribution<std::uint32_t>()(rng);
            // Half of the values are multiples of 0.5 from -2 to 2, where results are often exact
            // or equal. The rest are arbitrary patterns, passed through from_float so that every
            // NaN takes the one agreed pattern.
            values[x].q = pick(0, 1) == 0 ? from_float(float(pick(-4, 4)) / 2) : from_float(to_float(QNumber(long(bits))));
        }
        // Each assignment also picks new functions; the seed is set once, before both terms are
        // evaluated, so f and g mean the same in each.
        eval.set_functions(pick(0, 1000));
    }

    const DataType* int_array;
    const DataType* bv_array;
    const DataType* float32;
    std::vector<const Term_*> int_arrays;
    std::vector<const Term_*> bv_arrays;
    std::vector<const Term_*> floats;
    const Term_* index2;
    const Symbol* f;
    const Symbol* g;
};

TEST_F(MixedPropertyTest, ArrayFloatAndFunctionTermsKeepTheirValue)
{
    // Calls the overridden bv_atom, so every root is an array, float or function atom.
    check_many(400, [&] { return bv_atom(3); });
}

} // namespace
} // namespace test
} // namespace bron
