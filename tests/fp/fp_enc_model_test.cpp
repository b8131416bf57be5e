// Encodings over variables, bit-blasted into a SAT engine with their side
// constraints (and the fresh constants of the if-then-else abstraction): every
// model found is confirmed by IEEEFloat, the rounding mode a variable too.
#include <cstdlib>
#include <map>
#include <random>

#include <gmpxx.h>

#include "dpll/dpll_solver.h"
#include "fp/fp_enc_fixture.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/eager_clause_sink.h"

namespace bron {
namespace test {
namespace {

class FpEncModelTest : public FpEncFixture {
protected:
    FpEncModelTest() : dpll(&conf.dpll, &bvm), sink(&dpll), wc(&bvm, nullptr) { sink.enable_proxy(false); }

    void assert_term(const Term_* atom)
    {
        sink.clause.push_back(wc.bit_blast(atom, &sink));
        sink.add_clause();
    }
    // Encodes an FP atom and asserts it with its side constraints.
    void assert_fp(const Term_* atom)
    {
        std::vector<const Term_*> side;
        assert_term(enc->get_bv_encoding(atom, &side));
        for (const Term_* c : side) {
            assert_term(c);
        }
    }
    // Adds the literal of an encoded FP atom to the assumptions.
    void assume(const Term_* atom, std::vector<dpll::Lit>& assumptions)
    {
        std::vector<const Term_*> side;
        bv::BvLit l = wc.bit_blast(enc->get_bv_encoding(atom, &side), &sink);
        for (const Term_* c : side) {
            assert_term(c);
        }
        if (l != bv::l_true && l != bv::l_false) {
            assumptions.push_back(l > 0 ? 2 * (l - 2) : 2 * (-l - 2) + 1);
        }
    }
    // Gives the encoding of an FP term literals of its own, to read a model.
    void track(const Term_* fp_term)
    {
        const Term_* e = enc->get_cached(fp_term);
        if (e != nullptr && wc.is_cached(e)) {
            ASSERT_TRUE(wc.make_bits(e, tracked[fp_term], &sink));
        }
    }
    // A term the operator does not use has no bits: 0 stands for it.
    QNumber model_bits(const Term_* fp_term)
    {
        mpz_class v = 0;
        const std::vector<bv::BvLit>& bits = tracked[fp_term];
        for (std::size_t k = bits.size(); k-- > 0;) {
            bool one = bits[k] == bv::l_true ||
                       (bits[k] != bv::l_false &&
                        (dpll.get_model_value(std::abs(bits[k]) - 2) == l_True) == (bits[k] > 0));
            v = v * 2 + (one ? 1 : 0);
        }
        return QNumber(v, mpz_class(1));
    }
    const Term_* var(const char* name, const DataType* type) { return fpm.make_constant(fpm.make_symbol(name, type)); }

    DpllSolver dpll;
    bv::eager::EagerClauseSink sink;
    bv::AigWordClausifier wc;
    std::map<const Term_*, std::vector<bv::BvLit>> tracked;
};

enum Op { ADD, SUB, MUL, DIV, SQRT, RTI, CAST_DOWN, CAST_UP, FROM_SBV, MIN, NUM_OPS };

TEST_F(FpEncModelTest, ModelsOfSymbolicEncodingsAreIeeeResults)
{
    IEEEFloat::format f(3, 4), g(2, 2), h(5, 6);
    std::mt19937_64 rng(3);
    for (int op = 0; op < NUM_OPS; ++op) {
        if (op == MUL || op == DIV) {
            // The bit-blaster has no product or quotient circuit yet; the
            // folding checks cover these two.
            continue;
        }
        const Term_* r = var(("r" + std::to_string(op)).c_str(), fpm.get_fprounding_type());
        const Term_* x = var(("x" + std::to_string(op)).c_str(), fpm.get_fp_type(3, 4));
        const Term_* y = var(("y" + std::to_string(op)).c_str(), fpm.get_fp_type(3, 4));
        const Term_* b = var(("b" + std::to_string(op)).c_str(), fpm.get_bv_type(6));
        const IEEEFloat::format& rf = op == CAST_DOWN ? g : op == CAST_UP ? h : f;
        const Term_* z = var(("z" + std::to_string(op)).c_str(), fpm.get_fp_type(rf.exp_width, rf.mant_width));
        const Term_* t;
        switch (op) {
        case ADD: t = fpm.make_fp_add(r, x, y); break;
        case SUB: t = fpm.make_fp_sub(r, x, y); break;
        case MUL: t = fpm.make_fp_mul(r, x, y); break;
        case DIV: t = fpm.make_fp_div(r, x, y); break;
        case SQRT: t = fpm.make_fp_sqrt(r, x); break;
        case RTI: t = fpm.make_fp_round_to_int(r, x); break;
        case CAST_DOWN: t = fpm.make_fp_cast(2, 2, r, x); break;
        case CAST_UP: t = fpm.make_fp_cast(5, 6, r, x); break;
        case FROM_SBV: t = fpm.make_fp_from_sbv(3, 4, r, b); break;
        default: t = fpm.make_fp_min(x, y); break;
        }
        assert_fp(fpm.make_equal(z, t));
        for (const Term_* u : {r, x, y, b, z}) {
            track(u);
        }
        for (int k = 0; k < 12; ++k) {
            // A random x and mode (most of the time); y left to the engine.
            std::vector<dpll::Lit> assumptions;
            if (k % 3 != 2) {
                long p = long(rng() % 256);
                assume(fpm.make_equal(x, fpm.make_fp_bits_number(QNumber(p), 3, 4)), assumptions);
                assume(fpm.make_equal(r, rm_term(int(rng() % 4))), assumptions);
            }
            ASSERT_TRUE(dpll.solve(assumptions)) << op;
            int mode = int(model_bits(r).to_long());
            IEEEFloat vx = with_mode(IEEEFloat::from_bits(model_bits(x), f), mode);
            IEEEFloat vy = IEEEFloat::from_bits(model_bits(y), f);
            IEEEFloat expect = vx;
            switch (op) {
            case ADD: expect += vy; break;
            case SUB: expect -= vy; break;
            case MUL: expect *= vy; break;
            case DIV: expect /= vy; break;
            case SQRT: expect.sqrt(); break;
            case RTI: expect = round(vx); break;
            case CAST_DOWN: expect.set_format(g); break;
            case CAST_UP: expect.set_format(h); break;
            case FROM_SBV: {
                mpz_class u = model_bits(b).get_num_mpz();
                if (u >= 32) {
                    u -= 64;
                }
                expect = IEEEFloat::from_number(QNumber(u, mpz_class(1)), f, IEEEFloat::rounding_mode(mode));
                break;
            }
            default: {
                // Default option value 1: +0 for the pair of zeros.
                int c = ieee_cmp(vx, vy);
                expect = vx.is_nan() ? vy : vy.is_nan() ? vx : c == 0 ? vx : c < 0 ? vx : vy;
                if (vx.is_zero() && vy.is_zero()) {
                    expect.self_zero(vx.get_sign() && vy.get_sign());
                }
                break;
            }
            }
            EXPECT_EQ(bits_of(expect), model_bits(z)) << "op " << op << " mode " << mode << " x " << vx.to_str()
                                                       << " y " << vy.to_str();
        }
    }
}

} // namespace
} // namespace test
} // namespace bron
