#ifndef BRON_TESTS_FP_FP_ENC_FIXTURE_H
#define BRON_TESTS_FP_FP_ENC_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/ieee_float.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_encoder.h"

namespace bron {
namespace test {

// An FP manager that keeps operators on numerals unfolded, and a private
// BV manager with the standard simplifier, which folds every encoding of
// numerals down to a numeral.
class FpEncFixture : public ::testing::Test {
protected:
    FpEncFixture() : conf(), simpl(new StdTermSimplifier(&bvm))
    {
        // Formats with a one-bit significand are outside the manager's
        // usual bounds but well defined; the encoder must serve them too.
        fpm.typecheck_enabled = false;
        bvm.simplifier = simpl;
        bvm.simplification_enabled = true;
        fresh_encoder();
    }
    ~FpEncFixture() override
    {
        enc.reset();
        bvm.simplification_enabled = false;
        bvm.simplifier = nullptr;
        delete simpl;
    }
    void fresh_encoder() { enc.reset(new fp::FpBvEncoder(&fpm, &bvm, &conf.theory.fp)); }

    const Term_* rm_term(int k)
    {
        switch (k) {
        case 0:
            return fpm.make_fprounding_even();
        case 1:
            return fpm.make_fprounding_zero();
        case 2:
            return fpm.make_fprounding_plus_inf();
        default:
            return fpm.make_fprounding_minus_inf();
        }
    }
    const Term_* fp_num(const IEEEFloat& v)
    {
        return fpm.make_fp_bits_number(v.get_bits(), v.get_format().exp_width, v.get_format().mant_width);
    }
    // The folded encoding of t, or a failure when it did not fold to a numeral.
    bool folded(const Term_* t, QNumber* value)
    {
        std::vector<const Term_*> side;
        const Term_* r = enc->get_bv_encoding(t, &side);
        if (r == bvm.make_true() || r == bvm.make_false()) {
            *value = QNumber(r == bvm.make_true() ? 1L : 0L);
            return true;
        }
        return bvm.is_number(r->get_symbol(), value);
    }
    // Every value of a small format, with the canonical NaN once.
    static std::vector<IEEEFloat> all_values(const IEEEFloat::format& f)
    {
        std::vector<IEEEFloat> out;
        bool nan_seen = false;
        for (long p = 0; p < (1L << (1 + f.exp_width + f.mant_width)); ++p) {
            IEEEFloat v = IEEEFloat::from_bits(QNumber(p), f);
            if (v.is_nan()) {
                if (nan_seen) {
                    continue;
                }
                nan_seen = true;
                v.self_nan();
            }
            out.push_back(v);
        }
        return out;
    }
    static IEEEFloat with_mode(IEEEFloat v, int rm)
    {
        v.set_rounding_mode(IEEEFloat::rounding_mode(rm));
        return v;
    }
    // IEEEFloat's pattern, with the canonical NaN for every NaN.
    static QNumber bits_of(IEEEFloat v)
    {
        if (v.is_nan()) {
            v.self_nan();
        }
        return v.get_bits();
    }

    Configuration conf;
    TermManager fpm;
    TermManager bvm;
    StdTermSimplifier* simpl;
    std::unique_ptr<fp::FpBvEncoder> enc;
};

} // namespace test
} // namespace bron

#endif
