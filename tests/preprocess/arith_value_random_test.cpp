// Random arithmetic over sums, products, numerals and divisions keeps its
// value, at random points and with exact rationals, through the term
// simplifier, the product normaliser and the constraint encoder.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "preprocess/constraint_encoder.h"
#include "simplify/mult_chain_normalizations.h"
#include "simplify/simpl_fixture.h"
#include "simplify/term_normalizer.h"
#include "term_evaluator.h"

#if BRON_LINUX_BUILD
namespace bron {
namespace test {
namespace {

class ArithValueRandomTest : public SimplFixture {
protected:
    // The seed is fixed and terms and points draw from the same generator, so a failure repeats in
    // the same build. Adding or moving a draw changes every later term and point.
    ArithValueRandomTest() : rng(1853), norm(&m)
    {
        register_mult_chain_normalizations(&norm);
        for (const char* name : {"x", "y", "z"}) {
            ints.push_back(var(name, m.get_integer_type()));
        }
        for (const char* name : {"u", "v"}) {
            reals.push_back(var(name, m.get_rational_type()));
        }
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    // A random term, built without the simplifier.
    const Term_* random_term(int depth)
    {
        // Above depth 0 a quarter of the calls still end in a leaf, so depth is only an upper
        // bound and the shapes vary.
        if (depth == 0 || pick(4) == 0) {
            switch (pick(4)) {
            case 0: return ints[static_cast<std::size_t>(pick(3))];
            case 1: return reals[static_cast<std::size_t>(pick(2))];
            case 2: return num(pick(5) - 2);
            // Halves from -3/2 to 3/2, some of which are whole numbers, such as 2/2.
            default: return num(pick(7) - 3, 2);
            }
        }
        const Term_* a = random_term(depth - 1);
        const Term_* b = random_term(depth - 1);
        switch (pick(3)) {
        case 0: return m.make_plus(a, b);
        case 1: return m.make_times(a, b);
        // The divisor can be zero, as a numeral or at some point, so the treatment of division by
        // zero must agree between evaluator and rewrites.
        default: return m.make_divide(a, b);
        }
    }

    void assign(Evaluator& ev)
    {
        for (const Term_* i : ints) {
            ev.values[i] = QNumber(pick(7) - 3);
        }
        for (const Term_* r : reals) {
            ev.values[r] = QNumber(pick(9) - 4, 1 + pick(3));
        }
    }

    std::mt19937 rng;
    TermNormalizer norm;
    std::vector<const Term_*> ints;
    std::vector<const Term_*> reals;
};

// The raw equation t = w holds at every point, because w is given the value of t there. Each
// rewritten form must then hold as well; comparing formulas instead of values lets the encoder's
// result be checked in the same way.
TEST_F(ArithValueRandomTest, SimplifiedNormalisedAndEncodedTermsKeepTheirValue)
{
    Evaluator ev(m);
    const Term_* w = var("w", m.get_rational_type());
    ConstraintEncoder::config cfg;
    cfg.arith_encoding = true;
    ConstraintEncoder encoder(&m, cfg, nullptr);
    for (int round = 0; round < 150; ++round) {
        m.simplification_enabled = false;
        const Term_* t = random_term(4);
        const Term_* raw_eq = m.make_equal(t, w);
        m.simplification_enabled = true;
        // Every node rebuilt through the simplifier.
        hsh::HashMap<const Term_*, const Term_*> none;
        const Term_* simplified = m.substitute(raw_eq, none, m.get_scratch_marks(), false);
        const Term_* normalised = norm(simplified);
        std::vector<const Term_*> constraints;
        const Term_* encoded = encoder.encode(normalised, &constraints);
        // The encoded formula counts only together with its constraints, so a constraint that is
        // false at some point is caught too.
        const Term_* all = encoded;
        for (const Term_* c : constraints) {
            all = m.make_and(all, c);
        }
        // Compiled once per round and evaluated at each of the eight points.
        Evaluator::Program value = ev.compile(t);
        Evaluator::Program checks[] = {ev.compile(simplified), ev.compile(normalised), ev.compile(all)};
        for (int point = 0; point < 8; ++point) {
            assign(ev);
            // Called for its side effect: t is arithmetic, so the returned truth value is ignored
            // and the last entry of vals holds the value of t. This must come before the checks,
            // which read w.
            ev.holds(value);
            ev.values[w] = value.vals.back();
            for (Evaluator::Program& p : checks) {
                ASSERT_TRUE(ev.holds(p)) << show(raw_eq) << "\nbecame " << show(p.nodes.back()) << "\nwhere "
                                         << show(t) << " = " << value.vals.back().to_str();
            }
        }
    }
}

} // namespace
} // namespace test
} // namespace bron
#endif
