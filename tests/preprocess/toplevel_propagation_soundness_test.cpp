// For random small conjunctions over Int, Real, Bool and bit-vector
// constants: the propagated formula is satisfiable on small domains whenever
// the original is, and every model of it, extended by the recorded
// substitutions (newest first), is a model of the original, with an
// integral value for every Int constant, whatever the values of the
// constants that vanished. Some rounds protect a constant.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "preprocess/encoder_fixture.h"
#include "preprocess/term_evaluator.h"
#include "preprocess/rewrite_stack.h"
#include "preprocess/toplevel_propagator.h"

namespace bron {
namespace test {
namespace {

// Draws random facts over a small pool of constants and decides satisfiability by brute-force
// enumeration. The test feeds one or two formulas through a single propagator and reads the
// eliminated constants back from its rewrite stack. It then enumerates the original's constants,
// and after that the constants left over, completing each model of the result by evaluating the
// recorded steps. Enumeration and evaluation meet in `eval.values`, the assignment that `exists`
// writes and compiled programs read. All draws come from one generator with a fixed seed, so an
// extra `pick` changes the formulas drawn after it.
class PropagationSoundness : public EncoderFixture {
protected:
    PropagationSoundness() : rng(20261213), eval(m)
    {
        ints = {x, y, z};
        reals = {var("r", m.get_rational_type()), var("s", m.get_rational_type())};
        bools = {c, d};
        nibbles = {var("u", m.get_bv_type(4)), var("v", m.get_bv_type(4))};
        pair = var("w", m.get_bv_type(2));
        bit = var("p", m.get_bv_type(1));
    }

    // Yields 0 to n-1, so n must be at least 1; `pick(2)` is a coin toss. Several calls inside one
    // argument list run in unspecified order, so another compiler may draw other formulas from the
    // same seed.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    const Term_* any(const std::vector<const Term_*>& v) { return v[pick(static_cast<int>(v.size()))]; }
    const Term_* bvnum(long n, std::size_t w) { return m.make_bv_number(QNumber(n), w); }
    const Term_* small() { return num(pick(5) - 2); }
    // Numerators run from -4 to 4: a draw of 7 gives 3/2, a draw of 8 gives 2. These are the nine
    // values `domain` lists for a Real.
    const Term_* half() { return num(pick(9) - 4, 2); }

    // One fact, built as written so that the checkers see its shape.
    const Term_* fact()
    {
        // Draws 0 and 20 have no label and fall to the default, so the mixed sum there comes up
        // twice as often as a singly labelled case.
        switch (pick(23)) {
        case 21:
        case 22: // mixed equalities are where integrality gets lost
            if (pick(2) == 0) {
                return pick(2) ? m.make_equal(any(reals), any(ints)) : m.make_equal(any(ints), any(reals));
            }
            // Both draws may hit the same constant, giving x = x + 1 or x = x + 0: a
            // self-reference that must not become a definition of x.
            return m.make_equal(any(ints), m.make_plus(any(ints), small()));
        case 1: return m.make_equal(any(ints), small());
        case 2: return pick(2) ? m.make_equal(any(reals), any(ints)) : m.make_equal(any(ints), any(reals));
        case 3: return m.make_equal(any(ints), half()); // an Int equal to a fraction
        // With the same constant drawn twice this can be x + x = 1, which has no Int solution.
        case 4: return m.make_equal(m.make_plus(any(ints), any(ints)), small());
        case 5: return m.make_equal(m.make_plus(m.make_times(num(-1), any(reals)), any(reals)), half());
        case 6: return m.make_leq(any(ints), m.make_plus(any(ints), small()));
        case 7: return any(bools);
        case 8: return m.make_not(any(bools));
        case 9: return m.make_iff(any(bools), m.make_leq(any(ints), small()));
        case 10: return m.make_not(m.make_iff(any(bools), m.make_equal(any(ints), any(ints))));
        case 11: return m.make_equal(any(nibbles), m.make_bv_add(any(nibbles), bvnum(pick(16), 4)));
        // Two zero bits go on top, so 0 to 3 fix the constant and 4 to 15 make the fact
        // unsatisfiable.
        case 12: return m.make_equal(m.make_bv_zero_extend(2, pair), bvnum(pick(16), 4));
        // Sign extension from two bits reaches 0, 1, 14 and 15; the other twelve numbers make the
        // fact false.
        case 13: return m.make_equal(bvnum(pick(16), 4), m.make_bv_sign_extend(2, pair));
        case 14: {
            std::size_t lo = static_cast<std::size_t>(pick(4));
            // Keeps hi within lo to 3. For lo = 1 and a draw of 2, hi is 3, the slice is three
            // bits wide and its value is drawn from 0 to 7.
            std::size_t hi = lo + static_cast<std::size_t>(pick(static_cast<int>(4 - lo)));
            return m.make_equal(m.make_bv_extract(hi, lo, any(nibbles)), bvnum(pick(1 << (hi - lo + 1)), hi - lo + 1));
        }
        case 15: return m.make_not(pick(2) ? m.make_equal(bit, bvnum(pick(2), 1)) : m.make_equal(bvnum(pick(2), 1), bit));
        case 16: return m.make_equal(any(reals), m.make_plus(any(reals), half()));
        case 17: return m.make_equal(any(nibbles), any(nibbles));
        case 18: return m.make_bv_ult(any(nibbles), bvnum(pick(16), 4));
        case 19: return m.make_equal(any(ints), any(ints));
        default: return m.make_equal(m.make_plus(any(reals), any(ints)), half());
        }
    }

    const Term_* conjunction(int facts)
    {
        const Term_* f = fact();
        for (int i = 1; i < facts; ++i) {
            // One time in three the new fact goes in front, so a definition may stand before or
            // after the facts that use it.
            f = pick(3) ? m.make_and(f, fact()) : m.make_and(fact(), f);
        }
        return f;
    }

    std::vector<QNumber> domain(const Term_* t)
    {
        const DataType* type = t->get_symbol()->get_output_type();
        std::vector<QNumber> out;
        std::size_t w = 0;
        if (type == m.get_integer_type()) {
            for (long i = -2; i <= 2; ++i) {
                out.push_back(QNumber(i));
            }
        } else if (type == m.get_rational_type()) {
            for (long i = -4; i <= 4; ++i) {
                out.push_back(QNumber(i, 2));
            }
        } else if (m.is_bv_type(type, &w)) {
            for (long i = 0; i < (1L << w); ++i) {
                out.push_back(QNumber(i));
            }
        } else {
            out = {QNumber(0), QNumber(1)};
        }
        return out;
    }

    std::vector<const Term_*> constants(const Term_* t) { return user_constants(m, t, {}); }

    // Number of assignments `exists` may have to try, 1 for an empty list. One Int, one Real and
    // one 4-bit constant give 5 * 9 * 16 = 720.
    std::size_t space(const std::vector<const Term_*>& consts)
    {
        std::size_t n = 1;
        for (const Term_* t : consts) {
            n *= domain(t).size();
        }
        return n;
    }

    // Calls `body` under every assignment of `consts` until it answers true.
    template <typename F>
    bool exists(const std::vector<const Term_*>& consts, std::size_t i, F body)
    {
        // Past the last constant the assignment is complete. On success the loops unwind without
        // touching `eval.values`, so the satisfying assignment stays there. `body` is copied at
        // each level, so its results must go out through references.
        if (i == consts.size()) {
            return body();
        }
        for (const QNumber& v : domain(consts[i])) {
            eval.values[consts[i]] = v;
            if (exists(consts, i + 1, body)) {
                return true;
            }
        }
        return false;
    }

    std::mt19937 rng;
    Evaluator eval;
    std::vector<const Term_*> ints, reals, bools, nibbles;
    const Term_* pair;
    const Term_* bit;
};

TEST_F(PropagationSoundness, RandomConjunctionsKeepTheirModels)
{
    int checked = 0;
    int substituted = 0;
    // A round skipped for its size still uses up one of the 2000 attempts.
    for (int round = 0; checked < 250 && round < 2000; ++round) {
        // Off while the facts are built, so they are not simplified on construction; on again
        // before the propagator runs.
        m.simplification_enabled = false;
        const Term_* f1 = conjunction(1 + pick(3));
        const Term_* f2 = pick(2) ? conjunction(1 + pick(2)) : nullptr;
        m.simplification_enabled = true;
        const Term_* original = f2 == nullptr ? f1 : m.make_and(f1, f2);
        std::vector<const Term_*> orig_consts = constants(original);
        if (space(orig_consts) > 4000) {
            continue;
        }
        SCOPED_TRACE(show(f1) + (f2 == nullptr ? "" : " then " + show(f2)));

        RewriteStack stack;
        ToplevelPropagator prop(&m, &stack, true, true);
        if (pick(2) == 0) {
            prop.set_protected(pick(3) ? any(reals) : any(ints));
        }
        const Term_* g = prop(f1, 0);
        // The second formula meets the substitutions made for the first, so definitions carry over
        // between calls.
        if (f2 != nullptr) {
            g = m.make_and(g, prop(f2, 0));
        }
        std::vector<std::pair<const Term_*, const Term_*>> steps;
        for (auto it = stack.begin(); it != stack.end(); ++it) {
            steps.emplace_back(it->src(), it->dst());
        }
        substituted += static_cast<int>(steps.size());
        // The result's constants, with those of the original that neither
        // survive nor are substituted: any value of theirs must do.
        std::vector<const Term_*> free = constants(g);
        for (const Term_* t : orig_consts) {
            bool kept = false;
            for (const Term_* u : free) {
                kept = kept || u == t;
            }
            for (const auto& s : steps) {
                kept = kept || s.first == t;
            }
            if (!kept) {
                free.push_back(t);
            }
        }
        if (space(free) > 20000) {
            continue;
        }
        ++checked;

        Evaluator::Program orig = eval.compile(original);
        Evaluator::Program result = eval.compile(g);
        std::vector<Evaluator::Program> values;
        for (const auto& s : steps) {
            values.push_back(eval.compile(s.second));
        }

        // This can be false although the original has a model: x = y + 2 with y = 2 needs x = 4,
        // outside the Int range tried here.
        bool orig_sat = exists(orig_consts, 0, [&] { return eval.holds(orig); });
        bool result_sat = false;
        // The callback answers true on a failure, to end the search, so the return value of
        // `exists` is ignored and `result_sat` carries the answer.
        exists(free, 0, [&] {
            if (!eval.holds(result)) {
                return false;
            }
            result_sat = true;
            // Backwards, because an older value may mention a constant eliminated later. With x :=
            // y + 1 and then y := 2, y must be set to 2 before x can become 3.
            for (std::size_t k = steps.size(); k-- > 0;) {
                // Called for its effect: it fills `vals`, whose last entry is the value of the
                // whole term.
                eval.holds(values[k]);
                const QNumber& v = values[k].vals.back();
                eval.values[steps[k].first] = v;
                // The evaluator computes with rationals, so 5/2 for an Int could satisfy the
                // formula unnoticed.
                if (steps[k].first->get_symbol()->get_output_type() == m.get_integer_type()) {
                    EXPECT_TRUE(v.is_integral()) << show(steps[k].first) << " := " << show(steps[k].second);
                }
            }
            bool extends = eval.holds(orig);
            EXPECT_TRUE(extends) << "a model of " << show(g) << " is none of the original";
            return !extends; // stop at the first failure
        });
        // The other way round the models of the result were extended above:
        // their values may lie outside the small domains.
        EXPECT_TRUE(!orig_sat || result_sat) << show(g);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    // A break after a failure usually trips this as well; the earlier message is then the one to
    // read.
    EXPECT_GE(checked, 250);
    EXPECT_GT(substituted, 250); // the formulas do exercise the checkers
}

} // namespace
} // namespace test
} // namespace bron
