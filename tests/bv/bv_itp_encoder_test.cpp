// The bit-vector to integer encoder: the shapes of its encodings on the
// cases where the shape is the point (runs, pieces, extensions, wrap
// counters, fresh names), and every operator checked by enumeration at
// widths 1 to 4 in the library's LA(Z) solver: with the side constraints and
// definitions, the encoding admits the operator's value and, unless a fresh
// variable stands for a free result, no other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_itp_lia_encoder.h"

namespace bron {
namespace {

using bv::lazy::BvLiaEncoder;

// Each test gets its own pair of managers: bit-vector terms are built in src, and their integer
// encodings appear in dst. Expected encodings are built by hand in dst and compared as pointers,
// so an expectation has to repeat the encoder's exact shape, down to argument order and summands
// such as 0 or factors such as 1. No simplifier is installed here, which keeps those shapes as
// they were built.
struct EncoderTest : ::testing::Test {
    TermManager src;
    TermManager dst;
    // Declared after both managers because it is constructed from their addresses; members are
    // built in this order and destroyed in reverse.
    BvLiaEncoder enc{&src, &dst, false};

    Term_ const* bv(char const* name, std::size_t w) { return src.make_constant(src.make_symbol(name, src.get_bv_type(w))); }
    Term_ const* bvnum(long v, std::size_t w) { return src.make_bv_number(QNumber(v), w); }
    Term_ const* I(long v) { return dst.make_number(QNumber(v)); }
    // Looks up an existing dst symbol by name and never creates one, so the encoder must already
    // have introduced that name; an absent name gives a null symbol.
    Term_ const* var(std::string const& name) { return dst.make_constant(dst.get_symbol(name)); }
    // Has the same conjunction shape, lower bound first, as the range constraints the encoder
    // appends, so the two can be compared by pointer.
    Term_ const* range(Term_ const* v, long lo, long hi)
    {
        return dst.make_and(dst.make_leq(I(lo), v), dst.make_leq(v, I(hi)));
    }
    // Rebuilding the extract term in src yields the key the encoder cached earlier, so this finds
    // a piece that was made before and does not request a new one.
    Term_ const* piece(Term_ const* x, std::size_t hi, std::size_t lo) { return enc.get(src.make_bv_extract(hi, lo, x)); }
};

TEST_F(EncoderTest, ConstantsAsRuns)
{
    struct Case {
        long value;
        std::size_t width;
        std::vector<BvLiaEncoder::BvChunk> runs;
    };
    // Runs go from the lowest bit up, each as first bit, length and bit value. 0x34 is 0011 0100:
    // two zeros, a one, a zero, two ones, two zeros. The lengths add up to the width, so the
    // leading zeros of 0x0F at width 8 form a run of their own.
    std::vector<Case> cases{
        {0x34, 8, {{0, 2, false}, {2, 1, true}, {3, 1, false}, {4, 2, true}, {6, 2, false}}},
        {0, 1, {{0, 1, false}}},
        {0xF, 4, {{0, 4, true}}},
        {0x0F, 8, {{0, 4, true}, {4, 4, false}}},
    };
    for (Case const& c : cases) {
        std::vector<BvLiaEncoder::BvChunk> runs;
        ASSERT_TRUE(enc.get_bv_number_chunks(bvnum(c.value, c.width), runs));
        ASSERT_EQ(c.runs.size(), runs.size()) << c.value;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(c.runs[i].first, runs[i].first);
            EXPECT_EQ(c.runs[i].length, runs[i].length);
            EXPECT_EQ(c.runs[i].value, runs[i].value);
        }
    }
    // For a term that is not a numeral the method reports false and leaves the output vector
    // alone, which the sentinel entry shows.
    std::vector<BvLiaEncoder::BvChunk> untouched{{7, 7, true}};
    EXPECT_FALSE(enc.get_bv_number_chunks(bv("x", 8), untouched));
    EXPECT_EQ(1u, untouched.size());
}

TEST_F(EncoderTest, LeavesAndFreshNames)
{
    // A caller's own ".bv" in the source never meets the encoder's names.
    Term_ const* x = bv(".bv", 8);
    // The first element of the pair joins the encoded formula with the side constraints, here the
    // range of the new variable. The second holds the definitions, and is true when there are
    // none.
    auto r = enc(src.make_equal(x, bvnum(3, 8)));
    Term_ const* v = enc.get(x);
    EXPECT_EQ(".bv", std::string(v->get_symbol()->get_name()));
    EXPECT_EQ(dst.make_and(dst.make_equal(v, I(3)), range(v, 0, 255)), r.first);
    EXPECT_EQ(dst.make_true(), r.second);
    // The variable map leads back from the integer variable in dst to the source constant it
    // stands for.
    EXPECT_EQ(x, enc.get_var_map()[v]);
    // A second call reuses the variable and adds nothing.
    auto again = enc(src.make_equal(x, bvnum(3, 8)));
    // The range was handed out with the first call, so only the bare equation comes back. A caller
    // that drops the first result therefore loses the bounds of v.
    EXPECT_EQ(dst.make_equal(v, I(3)), again.first);
    EXPECT_EQ(dst.make_true(), again.second);
    // true as a whole formula, and inside one (a fresh ".B").
    auto t = enc(src.make_true());
    EXPECT_EQ(dst.make_true(), t.first);
    EXPECT_EQ(dst.make_true(), t.second);
    Term_ const* p = src.make_constant(src.make_symbol("p", src.get_bool_type()));
    // The result is discarded; the call is made for the cache entries it leaves for p and for the
    // nested true.
    enc(src.make_and(p, src.make_true()));
    EXPECT_EQ(".B", std::string(enc.get(p)->get_symbol()->get_name()).substr(0, 2));
    EXPECT_NE(enc.get(p), enc.get(src.make_true()));
    EXPECT_EQ(enc.get_var_map().end(), enc.get_var_map().find(enc.get(p)));
}

TEST_F(EncoderTest, StructuralShapes)
{
    Term_ const* x = bv("x", 8);
    Term_ const* b = bv("b", 4);
    // The encode methods are called one by one in this test, so the operands are put in the cache
    // first.
    enc.encode_constant(x);
    enc.encode_constant(b);
    Term_ const* ex = enc.get(x);
    Term_ const* eb = enc.get(b);

    // x[5:2]: e(x) = L + (4P + 64H) with 2-bit L, 4-bit P, 2-bit H; the result is P.
    Term_ const* mid = src.make_bv_extract(5, 2, x);
    // The constraint list only grows during these steps. Remembering its size lets the checks
    // address exactly what the next call appended.
    std::size_t before = enc.get_constraints().size();
    Term_ const* P = enc.encode_bv_extract(mid);
    Term_ const* L = piece(x, 1, 0);
    Term_ const* H = piece(x, 7, 6);
    EXPECT_EQ(P, piece(x, 5, 2));
    // Three ranges in order from low piece to high, then the equation that ties them to e(x). With
    // x = 182, binary 10110110, the pieces are L = 2, P = 13 and H = 2, and 2 + 4*13 + 64*2 = 182.
    // The ranges make this split unique; without them P could trade value with L or H.
    ASSERT_EQ(before + 4, enc.get_constraints().size());
    EXPECT_EQ(range(L, 0, 3), enc.get_constraints()[before]);
    EXPECT_EQ(range(P, 0, 15), enc.get_constraints()[before + 1]);
    EXPECT_EQ(range(H, 0, 3), enc.get_constraints()[before + 2]);
    EXPECT_EQ(dst.make_equal(ex, dst.make_plus(L, dst.make_plus(dst.make_times(I(4), P), dst.make_times(I(64), H)))),
              enc.get_constraints().back());

    // The whole operand, and the lowest bit of a 1-bit term, are the operand.
    Term_ const* one = bv("o", 1);
    enc.encode_constant(one);
    before = enc.get_constraints().size();
    // No new variable and no equation is needed when the requested bits cover the whole operand.
    EXPECT_EQ(enc.get(one), enc.lia_variable(one, 0, 0));
    EXPECT_EQ(before, enc.get_constraints().size());

    // Concatenation: 16 e(a) + e(b).
    EXPECT_EQ(dst.make_plus(dst.make_times(I(16), ex), eb), enc.encode_bv_concat(src.make_bv_concat(x, b)));

    // Sign extension from 4 to 8 bits: K = 240.
    Term_ const* sx = src.make_bv_sign_extend(4, b);
    before = enc.get_constraints().size();
    Term_ const* v = enc.encode_bv_sext(sx);
    // s says that the sign bit of b is set, which for a 4-bit value means at least 8. Then the
    // four new upper bits are ones and add 256 - 16 = 240: b = 9 becomes 249, while b = 5 stays 5.
    Term_ const* s = dst.make_leq(I(8), eb);
    ASSERT_EQ(before + 3, enc.get_constraints().size());
    EXPECT_EQ(range(v, 0, 255), enc.get_constraints()[before]);
    EXPECT_EQ(dst.make_or(dst.make_not(s), dst.make_equal(v, dst.make_plus(eb, I(240)))),
              enc.get_constraints()[before + 1]);
    EXPECT_EQ(dst.make_or(s, dst.make_equal(v, eb)), enc.get_constraints()[before + 2]);

    // Complement: 255 - e(x).
    EXPECT_EQ(dst.make_plus(I(255), dst.make_times(I(-1), ex)), enc.encode_bv_not(src.make_bv_not(x)));

    // After clear_nonconst_cache the constant keeps its variable, a piece gets a new one.
    enc.clear_nonconst_cache();
    EXPECT_EQ(ex, enc.get(x));
    enc.encode_bv_extract(mid);
    EXPECT_NE(P, piece(x, 5, 2));
}

TEST_F(EncoderTest, ArithmeticShapes)
{
    Term_ const* x = bv("x", 8);
    Term_ const* y = bv("y", 8);
    Term_ const* z = bv("z", 8);
    for (Term_ const* t : {x, y, z}) {
        enc.encode_constant(t);
    }
    enc.encode_bv_number(bvnum(3, 8));
    enc.encode_bv_number(bvnum(0, 8));
    enc.encode_bv_number(bvnum(1, 8));
    Term_ const* ex = enc.get(x);
    // A unary operator leaves y out; a constant y is its numeral.
    Term_ const* ey = enc.get_cache().find(y) != enc.get_cache().end() ? enc.get(y) : nullptr;
    auto sigma = [&](std::string const& n) { return var(n); };

    // x + y: summands y then x, one counter in [0, 1], summed from 0.
    std::size_t before = enc.get_constraints().size();
    // The sum of two 8-bit values is at most 510, so at most one multiple of 256 has to be taken
    // off. The range on the result then leaves a single choice for the counter: 200 + 100 = 300
    // needs s0 = 1 and gives 44.
    Term_ const* sum = enc.encode_bv_plus(src.make_bv_add(x, y));
    // Names are numbered in order of creation: .sigma, then .sigma_0, .sigma_1 and so on. The
    // expectations below depend on that order, so an encoding inserted between them that takes a
    // counter shifts the later numbers.
    Term_ const* s0 = sigma(".sigma");
    Term_ const* expected = dst.make_plus(dst.make_plus(dst.make_plus(I(0), ey), ex), dst.make_times(I(-256), s0));
    EXPECT_EQ(expected, sum);
    EXPECT_EQ(range(s0, 0, 1), enc.get_constraints()[before]);
    EXPECT_EQ(range(sum, 0, 255), enc.get_constraints()[before + 1]);

    // x - y: the counter reaches -1 (0 - 1 is 255).
    before = enc.get_constraints().size();
    enc.encode_bv_plus(src.make_bv_sub(x, y));
    // The difference lies between -255 and 255, so a negative one is lifted by one multiple of
    // 256, which is a counter of -1.
    EXPECT_EQ(range(sigma(".sigma_0"), -1, 0), enc.get_constraints()[before]);

    // (x + y) + z: three summands, counter in [0, 2].
    before = enc.get_constraints().size();
    // The nested sum is flattened into one sum with a single counter. Its largest value is 3*255 =
    // 765, and 765 / 256 rounds down to 2. Encoding the inner sum by itself would give two
    // counters, each in [0, 1].
    enc.encode_bv_plus(src.make_bv_add(src.make_bv_add(x, y), z));
    EXPECT_EQ(range(sigma(".sigma_1"), 0, 2), enc.get_constraints()[before]);

    // x * 3: 3 e(x) - 256 s with 0 <= s <= 2; x * 0 and x * 1 append nothing.
    before = enc.get_constraints().size();
    // The largest product is 255*3 = 765, hence the bound 2 on the counter. Multiplying by a
    // numeral stays linear, so no bits of x are needed.
    Term_ const* m3 = enc.encode_bv_times(src.make_bv_mul(x, bvnum(3, 8)), true);
    EXPECT_EQ(dst.make_plus(dst.make_times(ex, I(3)), dst.make_times(I(-256), sigma(".sigma_2"))), m3);
    EXPECT_EQ(range(sigma(".sigma_2"), 0, 2), enc.get_constraints()[before]);
    before = enc.get_constraints().size();
    EXPECT_EQ(I(0), enc.encode_bv_times(src.make_bv_mul(x, bvnum(0, 8)), true));
    EXPECT_EQ(ex, enc.encode_bv_times(src.make_bv_mul(x, bvnum(1, 8)), true));
    // The two trivial products above return a term that already exists, so neither a counter nor a
    // range is added.
    EXPECT_EQ(before, enc.get_constraints().size());

    // x * y: the result variable; x's bits, 16 clauses over 8 partial
    // products and the product with its counter go to the definitions.
    Term_ const* prod = enc.encode_bv_times(src.make_bv_mul(x, y), true);
    EXPECT_EQ(".bv", std::string(prod->get_symbol()->get_name()).substr(0, 3));
    std::vector<Term_ const*> const& defs = enc.get_definitions();
    // 8 bit ranges and the decomposition, 16 clauses, the counter, the product.
    EXPECT_EQ(8u + 1u + 16u + 2u, defs.size());
    // The eight names from .sigma_3 to .sigma_10 are used up between the counter of x * 3 and this
    // one, so this counter comes last.
    Term_ const* last_sigma = dst.make_constant(dst.get_symbol(".sigma_11"));
    // The largest product is 255*255 = 65025 = 254*256 + 1, so the counter never has to exceed
    // 254.
    EXPECT_EQ(range(last_sigma, 0, 254), defs[defs.size() - 2]);

    // Division and remainder by constants.
    before = enc.get_constraints().size();
    // Unsigned division by a nonzero constant is the floor of a rational multiple, here e(x) / 4.
    // The quotient cannot leave the 8-bit range, so nothing is appended.
    EXPECT_EQ(dst.make_floor(dst.make_times(dst.make_number(QNumber(1, 4)), ex)),
              enc.encode_bv_div(src.make_bv_udiv(x, bvnum(4, 8)), true));
    EXPECT_EQ(before, enc.get_constraints().size());
    Term_ const* r4 = enc.encode_bv_rem(src.make_bv_urem(x, bvnum(4, 8)), true);
    // The remainder is a variable of its own, fixed by two facts together: it is congruent to e(x)
    // modulo 4 and it is at most 3. The congruence alone would also admit x itself.
    EXPECT_EQ(dst.make_int_modular_congruence(QNumber(4), r4, ex), enc.get_constraints()[before + 1]);
    EXPECT_EQ(dst.make_leq(r4, I(3)), enc.get_constraints()[before + 2]);

    // Shifts by constants on 8 bits.
    Term_ const* three = bvnum(3, 8);
    Term_ const* eight = bvnum(8, 8);
    Term_ const* nine = bvnum(9, 8);
    for (Term_ const* k : {three, eight, nine}) {
        enc.encode_bv_number(k);
    }
    // Shifting by the full width leaves no bit of x in place, so both logical shifts fold to 0.
    EXPECT_EQ(I(0), enc.encode_bv_shift(src.make_bv_lshl(x, eight), true));
    EXPECT_EQ(I(0), enc.encode_bv_shift(src.make_bv_lshr(x, eight), true));
    EXPECT_EQ(dst.make_floor(dst.make_times(dst.make_number(QNumber(1, 8)), ex)),
              enc.encode_bv_shift(src.make_bv_lshr(x, three), true));
    before = enc.get_constraints().size();
    Term_ const* a3 = enc.encode_bv_shift(src.make_bv_ashr(x, three), true);
    Term_ const* q = dst.make_floor(dst.make_times(dst.make_number(QNumber(1, 8)), ex));
    // sx says that the sign bit of the 8-bit x is set.
    Term_ const* sx = dst.make_leq(I(128), ex);
    // With the sign bit set, the three vacated upper bits are ones and add 256 - 32 = 224 to the
    // logical shift. For x = 128 the quotient is 16 and the result 240, which is 0x80 shifted to
    // 0xF0.
    EXPECT_EQ(dst.make_or(dst.make_not(sx), dst.make_equal(a3, dst.make_plus(I(224), q))),
              enc.get_constraints()[before + 1]);
    before = enc.get_constraints().size();
    Term_ const* a9 = enc.encode_bv_shift(src.make_bv_ashr(x, nine), true);
    // Once the amount reaches the width only copies of the sign bit remain: 255 for a negative x
    // and 0 otherwise.
    EXPECT_EQ(dst.make_or(dst.make_not(sx), dst.make_equal(a9, I(255))), enc.get_constraints()[before + 1]);
    EXPECT_EQ(dst.make_or(sx, dst.make_equal(a9, I(0))), enc.get_constraints()[before + 2]);

    // x & 0x0F: pieces x[3:0] and x[7:4]; | and ^ over the same pieces.
    Term_ const* mask = bvnum(0x0F, 8);
    enc.encode_bv_number(mask);
    Term_ const* a = enc.encode_bv_and(src.make_bv_and(x, mask), true);
    Term_ const* P1 = piece(x, 3, 0);
    Term_ const* P2 = piece(x, 7, 4);
    // The runs of the mask decide how x is cut. The low run of ones keeps P1, and the high run of
    // zeros contributes no summand at all.
    EXPECT_EQ(dst.make_plus(I(0), dst.make_times(I(1), P1)), a);
    EXPECT_EQ(dst.make_equal(ex, dst.make_plus(dst.make_plus(I(0), dst.make_times(I(1), P1)), dst.make_times(I(16), P2))),
              enc.get_constraints().back());
    // Under the low run of ones the result is the constant 15 whatever P1 is, and under the zeros
    // it is P2. P2 is the same variable as in the conjunction, so the cut of x is shared between
    // operators.
    EXPECT_EQ(dst.make_plus(dst.make_plus(I(0), dst.make_times(I(1), I(15))), dst.make_times(I(16), P2)),
              enc.encode_bv_or(src.make_bv_or(x, mask), true));

    // A shift by a variable amount: 64 cells, 256 clauses, 8 equivalences, all definitions.
    BvLiaEncoder fresh(&src, &dst, false);
    fresh.encode_constant(x);
    fresh.encode_constant(y);
    auto base = fresh(src.make_true()); // empties nothing, only checks the lists start empty
    (void)base;
    const std::size_t c0 = fresh.get_constraints().size();
    fresh.encode_bv_shift(src.make_bv_lshl(x, y), true);
    EXPECT_EQ(c0, fresh.get_constraints().size());
    std::size_t cells = 0;
    std::size_t clauses = 0;
    std::size_t iffs = 0;
    for (Term_ const* d : fresh.get_definitions()) {
        // Definitions are told apart by shape alone: an equivalence by its top symbol, and a cell
        // clause by a disjunction whose first child is again a disjunction, which means at least
        // three literals. Ranges and two-literal clauses are not counted.
        if (dst.get_tag(d->get_symbol()) == SymbolTag::IFF) {
            ++iffs;
        } else if (dst.get_tag(d->get_symbol()) == SymbolTag::OR && dst.get_tag(d->get_child(0)->get_symbol()) == SymbolTag::OR) {
            ++clauses;
        }
    }
    // Counts the fresh Booleans by probing .B, .B_0, .B_1 and onward until a name is absent. With
    // 64 cells the last one is .B_62. The names live in dst, so a fresh Boolean made earlier in
    // this test by either encoder would be counted as well.
    for (std::size_t i = 0;; ++i) {
        std::string name = i == 0 ? ".B" : ".B_" + std::to_string(i - 1);
        if (dst.get_symbol(name) == nullptr) {
            break;
        }
        ++cells;
    }
    // The cells are 8 stages by 8 bits, and 256 is four clauses for each cell.
    EXPECT_EQ(64u, cells);
    EXPECT_EQ(256u, clauses);
    EXPECT_EQ(8u, iffs);
}

TEST_F(EncoderTest, EncodingInItsOwnManager)
{
    // Integer terms in the source manager itself; a cached constant keeps its term.
    Term_ const* x = bv("x", 8);
    Term_ const* y = bv(".bv", 8); // a caller's name that the encoder's would take
    Term_ const* u = src.make_constant(src.make_symbol("u", src.get_integer_type()));
    hsh::HashMap<Term_ const*, Term_ const*> cache;
    // Seeding the cache makes u the encoding of x, and the encoder then adds no range for it;
    // bounding u is left to the caller.
    cache[x] = u;
    // The placeholder entry is there to show that the call replaces the contents of this vector
    // instead of appending to them.
    std::vector<Term_ const*> constraints{src.make_true()};
    Term_ const* sum = src.make_bv_add(x, y);
    Term_ const* e = bv::lazy::get_lia_encoding(&src, src.make_bv_ult(sum, y), cache, constraints);
    EXPECT_EQ(u, cache[x]);
    ASSERT_TRUE(cache.find(sum) != cache.end());
    // Source and integer terms share one manager here, so the encoder has to pick a name other
    // than the caller's .bv; reusing it would meet a symbol of bit-vector type.
    EXPECT_NE(y->get_symbol(), cache[y]->get_symbol());
    EXPECT_EQ(src.get_integer_type(), cache[y]->get_symbol()->get_output_type());
    ASSERT_TRUE(cache.find(y) != cache.end());
    // Over the integers a strict comparison becomes sum + 1 <= y, so no strict inequality is
    // needed.
    EXPECT_EQ(src.make_leq(src.make_plus(cache[sum], src.make_number(QNumber(1))), cache[y]), e);
    // y's range, the counter's range, the sum's range; what constraints held is gone.
    EXPECT_EQ(3u, constraints.size());
    EXPECT_NE(src.make_true(), constraints[0]);
}

// --- the enumeration check -----------------------------------------------------------

struct OpCase {
    // Used in failure messages and as the test name, and also compared by free_result and the
    // parameterized test, so renaming an entry can change which checks it gets.
    char const* name;
    // Builds the term over x and y (y is a numeral for the constant cases).
    std::function<Term_ const*(TermManager&, Term_ const*, Term_ const*)> make;
    // The SMT-LIB value on unsigned operands of width w.
    std::function<unsigned long(unsigned long, unsigned long, std::size_t)> value;
    // True for predicates. Their term is asserted directly, whereas other results are first
    // equated with a bit-vector constant r.
    bool boolean;
};

// Reads the low w bits as two's complement: at width 4 the value 10 has its top bit set and
// becomes 10 - 16 = -6, while 5 stays 5.
long sval(unsigned long a, std::size_t w) { return (a >> (w - 1)) & 1 ? static_cast<long>(a) - (1L << w) : static_cast<long>(a); }

// Ones in the low w bits, for example 15 at width 4. The width must stay below that of unsigned
// long, since a shift by the full width is undefined.
unsigned long mask(std::size_t w) { return (1UL << w) - 1; }

// Division by zero yields all ones and the remainder by zero yields the dividend, as SMT-LIB
// defines them.
unsigned long udiv(unsigned long a, unsigned long b, std::size_t w) { return b == 0 ? mask(w) : a / b; }
unsigned long urem(unsigned long a, unsigned long b, std::size_t) { return b == 0 ? a : a % b; }
// Unsigned subtraction wraps, so masking gives the two's complement negation: at width 3, 5
// becomes 3, and both 0 and the minimum 4 map to themselves.
unsigned long neg(unsigned long a, std::size_t w) { return (0UL - a) & mask(w); }
unsigned long sdiv(unsigned long a, unsigned long b, std::size_t w)
{
    const bool na = sval(a, w) < 0;
    const bool nb = sval(b, w) < 0;
    // Divides the magnitudes and then restores the sign, which truncates toward zero. At width 3,
    // 5 is -3, and -3 / 2 gives magnitude 1 and result 7, which is -1. With a zero divisor the
    // unsigned rule applies first, so a negative dividend gives 1 and any other gives all ones.
    unsigned long q = udiv(na ? neg(a, w) : a, nb ? neg(b, w) : b, w);
    return na != nb ? neg(q, w) : q;
}
unsigned long srem(unsigned long a, unsigned long b, std::size_t w)
{
    const bool na = sval(a, w) < 0;
    const bool nb = sval(b, w) < 0;
    unsigned long r = urem(na ? neg(a, w) : a, nb ? neg(b, w) : b, w);
    // The remainder takes the sign of the dividend alone: at width 3, -3 rem 2 is -1, stored as 7.
    // With a zero divisor the two negations cancel and the dividend comes back.
    return na ? neg(r, w) : r;
}

std::vector<OpCase> const& op_cases()
{
    using T = Term_ const*;
    // Built on the first call and shared afterwards. Tests select an entry by its position, so the
    // number of entries has to agree with the range used to instantiate the suite.
    static const std::vector<OpCase> cases{
        {"bvadd", [](TermManager& m, T x, T y) { return m.make_bv_add(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) { return (a + b) & mask(w); }, false},
        {"bvsub", [](TermManager& m, T x, T y) { return m.make_bv_sub(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) { return (a - b) & mask(w); }, false},
        {"bvneg", [](TermManager& m, T x, T) { return m.make_bv_neg(x); },
         [](unsigned long a, unsigned long, std::size_t w) { return neg(a, w); }, false},
        {"bvnot", [](TermManager& m, T x, T) { return m.make_bv_not(x); },
         [](unsigned long a, unsigned long, std::size_t w) { return ~a & mask(w); }, false},
        {"bvmul", [](TermManager& m, T x, T y) { return m.make_bv_mul(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) { return (a * b) & mask(w); }, false},
        {"bvudiv", [](TermManager& m, T x, T y) { return m.make_bv_udiv(x, y); }, udiv, false},
        {"bvurem", [](TermManager& m, T x, T y) { return m.make_bv_urem(x, y); }, urem, false},
        {"bvsdiv", [](TermManager& m, T x, T y) { return m.make_bv_sdiv(x, y); }, sdiv, false},
        {"bvsrem", [](TermManager& m, T x, T y) { return m.make_bv_srem(x, y); }, srem, false},
        {"bvshl", [](TermManager& m, T x, T y) { return m.make_bv_lshl(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) { return b >= w ? 0 : (a << b) & mask(w); }, false},
        {"bvlshr", [](TermManager& m, T x, T y) { return m.make_bv_lshr(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) { return b >= w ? 0 : a >> b; }, false},
        {"bvashr", [](TermManager& m, T x, T y) { return m.make_bv_ashr(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) {
             // Amounts of w or more are clamped to w - 1, which already leaves only sign copies.
             // At width 4, 10 is -6, and shifted by 1 it is -3, stored as 13.
             long s = sval(a, w) >> (b >= w ? w - 1 : b);
             return static_cast<unsigned long>(s) & mask(w);
         },
         false},
        {"bvand", [](TermManager& m, T x, T y) { return m.make_bv_and(x, y); },
         [](unsigned long a, unsigned long b, std::size_t) { return a & b; }, false},
        {"bvor", [](TermManager& m, T x, T y) { return m.make_bv_or(x, y); },
         [](unsigned long a, unsigned long b, std::size_t) { return a | b; }, false},
        {"bvxor", [](TermManager& m, T x, T y) { return m.make_bv_xor(x, y); },
         [](unsigned long a, unsigned long b, std::size_t) { return a ^ b; }, false},
        {"bvult", [](TermManager& m, T x, T y) { return m.make_bv_ult(x, y); },
         [](unsigned long a, unsigned long b, std::size_t) { return static_cast<unsigned long>(a < b); }, true},
        {"bvule", [](TermManager& m, T x, T y) { return m.make_bv_ule(x, y); },
         [](unsigned long a, unsigned long b, std::size_t) { return static_cast<unsigned long>(a <= b); }, true},
        {"bvslt", [](TermManager& m, T x, T y) { return m.make_bv_slt(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) { return static_cast<unsigned long>(sval(a, w) < sval(b, w)); },
         true},
        {"bvsle", [](TermManager& m, T x, T y) { return m.make_bv_sle(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) {
             return static_cast<unsigned long>(sval(a, w) <= sval(b, w));
         },
         true},
        {"concat", [](TermManager& m, T x, T y) { return m.make_bv_concat(x, y); },
         [](unsigned long a, unsigned long b, std::size_t w) { return (a << w) | b; }, false},
        {"sext", [](TermManager& m, T x, T) { return m.make_bv_sign_extend(2, x); },
         [](unsigned long a, unsigned long, std::size_t w) { return static_cast<unsigned long>(sval(a, w)) & mask(w + 2); },
         false},
        {"zext", [](TermManager& m, T x, T) { return m.make_bv_zero_extend(2, x); },
         [](unsigned long a, unsigned long, std::size_t) { return a; }, false},
        {"extract-high",
         [](TermManager& m, T x, T) {
             std::size_t w = 0;
             m.is_bv_type(x->get_symbol()->get_output_type(), &w);
             // Takes the upper part from bit w / 2 up, so at width 3 it is bits 2 to 1 and 5
             // becomes 2.
             return m.make_bv_extract(w - 1, w / 2, x);
         },
         [](unsigned long a, unsigned long, std::size_t w) { return a >> (w / 2); }, false},
        {"extract-low", [](TermManager& m, T x, T) { return m.make_bv_extract(0, 0, x); },
         [](unsigned long a, unsigned long, std::size_t) { return a & 1; }, false},
    };
    return cases;
}

// Whether the result is left to a fresh variable for these operands (a zero constant divisor).
bool free_result(std::string const& op, bool constant, unsigned long k)
{
    // Applies only when the divisor is the numeral 0. A variable divisor that happens to be 0 is
    // still held to the exact value from udiv, urem, sdiv or srem.
    return constant && k == 0 && (op == "bvudiv" || op == "bvurem" || op == "bvsdiv" || op == "bvsrem");
}

std::size_t width_of(TermManager& m, Term_ const* t)
{
    std::size_t w = 0;
    m.is_bv_type(t->get_symbol()->get_output_type(), &w);
    return w;
}

// One operator at one width, y either a variable or the constant k.
void check_encoding(OpCase const& op, std::size_t w, bool constant, unsigned long k)
{
    // Encodes the operator once, asserts the result for good, and then tries operand values on top
    // of it. This asks two things: that the right value is possible for each tried pair, and that
    // no other value is.
    TermManager src;
    TermManager dst;
    StdTermSimplifier simplifier(&dst);
    dst.simplifier = &simplifier;
    // Unlike in the shape tests, terms in dst are simplified here, since only their meaning
    // matters and the solver has to work through them.
    dst.set_simplification(true);
    Term_ const* x = src.make_constant(src.make_symbol("x", src.get_bv_type(w)));
    Term_ const* y = constant ? src.make_bv_number(QNumber(static_cast<long>(k)), w)
                              : src.make_constant(src.make_symbol("y", src.get_bv_type(w)));
    Term_ const* t = op.make(src, x, y);
    Term_ const* phi = t;
    Term_ const* r = nullptr;
    if (!op.boolean) {
        // The width comes from the built term, not from w, because concat gives 2w bits, the
        // extensions w + 2, and the extracts fewer or as many.
        r = src.make_constant(src.make_symbol("r", src.get_bv_type(width_of(src, t))));
        phi = src.make_equal(r, t);
    }
    BvLiaEncoder enc(&src, &dst, false);
    auto e = enc(phi);
    Configuration conf;
    Environment env(conf, &dst);
    // Both halves of the pair are needed: definitions such as the bit decomposition of a variable
    // product are what tie the result variable to the operands. They are asserted outside any
    // backtrack point and so hold in every query below.
    env.assert_formula(dst.make_and(e.first, e.second));
    Term_ const* ex = enc.get(x);
    // A unary operator leaves y out; a constant y is its numeral.
    Term_ const* ey = enc.get_cache().find(y) != enc.get_cache().end() ? enc.get(y) : nullptr;
    const bool exact = !free_result(op.name, constant, k);
    Term_ const* other = dst.make_false();
    for (unsigned long a = 0; a <= mask(w); ++a) {
        for (unsigned long b = 0; b <= mask(w); ++b) {
            // A constant y leaves only the row b = k, and an operator without y is run once for
            // each a, with b = 0.
            if ((constant && b != k) || (ey == nullptr && b > 0)) {
                continue;
            }
            // At width 4 a fixed sample of the variable pairs, the extremes included.
            if (w == 4 && !constant && ey != nullptr && (a * 7 + b * 3) % 4 != 0 && a != 15 && b != 0) {
                continue;
            }
            const unsigned long val = op.value(a, b, w);
            std::string what = std::string(op.name) + " w=" + std::to_string(w) + (constant ? " const" : "") + " " +
                               std::to_string(a) + " " + std::to_string(b) + " -> " + std::to_string(val);
            Term_ const* given = dst.make_equal(ex, dst.make_number(QNumber(static_cast<long>(a))));
            if (ey != nullptr) {
                given = dst.make_and(given, dst.make_equal(ey, dst.make_number(QNumber(static_cast<long>(b)))));
            }
            auto check = [&](Term_ const* extra) {
                // The operand values are asserted above a backtrack point and withdrawn after the
                // check; otherwise the second pair would contradict the first. A result of 1 means
                // satisfiable and 0 unsatisfiable.
                env.push_backtrack_point();
                env.assert_formula(dst.make_and(given, extra));
                const int res = env.check();
                env.pop_backtrack_point();
                return res;
            };
            if (op.boolean) {
                // The encoding is asserted: it holds exactly when the value is true.
                EXPECT_EQ(val != 0 ? 1 : 0, check(dst.make_true())) << what;
                continue;
            }
            Term_ const* er = enc.get(r);
            Term_ const* v = dst.make_number(QNumber(static_cast<long>(val)));
            EXPECT_EQ(1, check(dst.make_equal(er, v))) << what;
            if (exact) {
                // Collects, for each tried pair, the claim that these operands go with a different
                // result.
                other = dst.make_or(other, dst.make_and(given, dst.make_not(dst.make_equal(er, v))));
            }
        }
    }
    // No pair of operands leaves room for another result: one query for all.
    env.assert_formula(other);
    EXPECT_EQ(0, env.check()) << op.name << " w=" << w << (constant ? " const " : " ") << k;
}

// One operator per case, so that the cases run side by side.
class EncoderEnumeration : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EncoderEnumeration, WidthsOneToFour)
{
    // The parameter is an index into the operator table.
    OpCase const& op = op_cases()[GetParam()];
    const std::string name = op.name;
    // Unary operators ignore y, so running them again with constants would repeat the same check.
    const bool binary = name != "bvneg" && name != "bvnot" && name != "sext" && name != "zext" &&
                        name.compare(0, 7, "extract") != 0;
    for (std::size_t w = 1; w <= 4; ++w) {
        // At width 1 the upper part would be bit 0, the same extract that extract-low already
        // covers.
        if (name == "extract-high" && w < 2) {
            continue;
        }
        check_encoding(op, w, false, 0);
        // These operators are checked with variable operands only.
        if (!binary || op.boolean || name == "concat" || name == "bvadd" || name == "bvsub") {
            continue;
        }
        for (unsigned long k = 0; k <= mask(w); ++k) {
            // At width 3 the constants kept are 0, 1, 3, 4 and 6, and at width 4 they are 0, 1, 3,
            // 8 and 14. Widths 1 and 2 try every constant.
            if (w >= 3 && k != 0 && k != 1 && k != 3 && k != mask(w) - 1 && k != (1UL << (w - 1))) {
                continue; // a sample of the constants: 0, 1, 3, the sign bit, all ones but one
            }
            check_encoding(op, w, true, k);
        }
    }
}

// The bound 24 is the size of the operator table. An entry added there is not run until the bound
// grows, and a bound past the end would index outside the vector.
INSTANTIATE_TEST_SUITE_P(Operators, EncoderEnumeration, ::testing::Range<std::size_t>(0, 24),
                         [](::testing::TestParamInfo<std::size_t> const& info) {
                             std::string n = op_cases()[info.param].name;
                             for (char& c : n) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // extract-high is registered as extract_high.
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return n;
                         });

} // namespace
} // namespace bron
