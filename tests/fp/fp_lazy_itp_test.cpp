// The interpolator of lazy floating-point conflicts on hand-made conflicts:
// which method answers in which mode, and each of its failures.

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_interval_interpolator.h"
#include "theories/fp/fp_lazy_itp.h"
#include "theories/fp/fp_lazy_solver.h"
#include "tests/fp/fp_test_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

class LazyItpTest : public ::testing::Test {
protected:
    LazyItpTest() { groups.set_solver(&dpll); }

    TermManager tm;
    Configuration conf;
    DpllSolver dpll{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    const Term_* a = var("a");
    const Term_* b = var("b");
    const Term_* s1 = var("s1");
    const Term_* s2 = var("s2");
    const Term_* r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));

    const Term_* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(2, 2))); }

    struct Side {
        // The literals of A, of B, and of neither (their atoms are classified by their symbols).
        std::vector<TheoryLit> a, b, neither;
    };

    // The interpolant of the conflict a + b in a mode, or the error's text.
    std::string run(const Side& side, int mode, bool eq_only = false)
    {
        itp::TheoryAtomClassifier k(&groups);
        FpBvProof proof;
        for (TheoryLit l : side.a) {
            k.add_A_atom(l.atom());
            proof.lits.push_back(l);
        }
        for (TheoryLit l : side.b) {
            k.add_B_atom(l.atom());
            proof.lits.push_back(l);
        }
        proof.lits.insert(proof.lits.end(), side.neither.begin(), side.neither.end());
        const itp::Interpolator::Algorithm algs[] = {itp::Interpolator::MCMILLAN, itp::Interpolator::SYMMETRIC,
                                                     itp::Interpolator::MCMILLAN_PRIME};
        FpLazyBvInterpolator interp(&tm, mode % 2 == 0, algs[mode / 2]);
        try {
            const Term_* i = interp.get_interpolant(&k, &proof);
            if (eq_only) {
                // The equality method alone gives the same answer: no interval refutation was needed.
                EXPECT_EQ(interp.get_eq_interpolant(&proof), i);
            }
            return i == nullptr ? "null" : i->to_str();
        } catch (const FpLazyBvInterpolator::error& e) {
            return std::string("error: ") + e.what();
        } catch (const FpIntervalInterpolator::error& e) {
            return std::string("interval error: ") + e.what();
        }
    }
};

TEST_F(LazyItpTest, MethodsAndFailures)
{
    const Term_* one = tm.make_fp_bits_number(fp_test_value(1.0, IEEEFloat::format(2, 2)).get_bits(), 2, 2);
    const TheoryLit as1(tm.make_equal(a, s1), false), as2(tm.make_equal(a, s2), false);
    const TheoryLit s12(tm.make_equal(s1, s2), true);
    const TheoryLit mixed(tm.make_fp_lt(a, b), false);
    const TheoryLit a_high(tm.make_fp_lt(one, a), false), b_low(tm.make_fp_lt(b, one), false);
    const TheoryLit rne(tm.make_equal(r, tm.make_fprounding_even()), false);
    const TheoryLit rtz(tm.make_equal(r, tm.make_fprounding_zero()), false);
    struct Case {
        const char* what;
        Side side;
        int mode;
        std::string expected; // empty: any interpolant
    } cases[] = {
        {"equalities alone, even mode", {{as1, as2}, {s12}, {}}, 0, ""},
        {"equalities alone, odd mode", {{as1, as2}, {s12}, {}}, 1, ""},
        {"a mixed atom, even mode", {{a_high}, {b_low}, {mixed}}, 2, "error: bad status hyp"},
        {"a mixed atom, odd mode", {{a_high}, {b_low}, {mixed}}, 3, "interval error: unclassifiable hyp"},
        {"consistent literals", {{a_high}, {b_low}, {}}, 5, "error: Impossible to get an unsat proof with ACDCL"},
        {"rounding modes only", {{rne}, {rtz}, {}}, 1, ""},
    };
    for (const Case& c : cases) {
        const std::string got = run(c.side, c.mode, c.mode == 0);
        if (c.expected.empty()) {
            EXPECT_EQ(got.find("error"), std::string::npos) << c.what << ": " << got;
        } else {
            EXPECT_EQ(got, c.expected) << c.what;
        }
    }
    // A conflict of rounding-mode equalities alone: the interpolant is A's
    // equality, r = RNE (it excludes B's r = RTZ).
    const std::string rounding = run({{rne}, {rtz}, {}}, 1);
    EXPECT_NE(rounding.find(rne.atom()->to_str()), std::string::npos) << rounding;
    EXPECT_EQ(rounding.find(rtz.atom()->to_str()), std::string::npos) << rounding;
}

} // namespace
