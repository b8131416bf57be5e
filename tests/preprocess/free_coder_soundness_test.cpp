// For random scripts of small bit-vector and Boolean assertions (widths 1 to
// 4) with backtrack points: after every assertion and every pop, the coded
// assertions on the stack (rewritten formula and restored constraints) are
// satisfiable exactly when the original ones are, checked by enumeration.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "preprocess/free_coder.h"
#include "preprocess/rewrite_stack.h"
#include "preprocess/term_evaluator.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {
namespace {

// Holds one random run: the term manager, rewrite stack and coder under test, plus its own record
// of what was asserted. The stack, the coder and levels are pushed and popped together; if one
// fell out of step, the check would compare assertions from different scopes.
class Script {
public:
    Script(std::uint32_t seed, bool simplify) : rng(seed), simpl(&m), coder(&m, &stack), eval(m)
    {
        m.simplifier = &simpl;
        m.simplification_enabled = simplify;
        w = 1 + pick(4);
        // Narrow widths get more constants, yet the inputs stay small: 4, 6, 6 and 8 bits for
        // widths 1 to 4, plus two Booleans. That leaves room for proxy constants under the 13-bit
        // limit in satisfiable.
        int n_bv = w == 1 ? 4 : w == 2 ? 3 : 2;
        for (int i = 0; i < n_bv; ++i) {
            bvs.push_back(m.make_constant(m.make_symbol("x" + std::to_string(i), m.get_bv_type(w))));
        }
        for (int i = 0; i < 2; ++i) {
            bools.push_back(m.make_constant(m.make_symbol("p" + std::to_string(i), m.get_bool_type())));
        }
        // The base level is never popped, so levels.back() is valid whenever a formula is
        // asserted.
        levels.emplace_back();
    }
    // Members are destroyed in reverse order, so simpl dies before m. Detaching it first means m
    // holds no pointer to a dead simplifier.
    ~Script()
    {
        m.simplification_enabled = false;
        m.simplifier = nullptr;
    }

    // Runs `steps` random actions; counts the checks made and skipped.
    void run(int steps, int& checked, int& skipped, int& proxies, int& restored)
    {
        for (int k = 0; k < steps; ++k) {
            // Draws 0 to 3 push and 4 to 7 pop. At the base level a pop draw falls through to an
            // assertion instead. A push changes no assertion, so it skips the check.
            int action = pick(20);
            if (action < 4) {
                stack.push_backtrack_point();
                coder.push_backtrack_point();
                levels.emplace_back();
                continue;
            }
            if (action < 8 && levels.size() > 1) {
                stack.pop_backtrack_point();
                coder.pop_backtrack_point();
                levels.pop_back();
            } else {
                Term_ const* f = formula(2);
                coder.open_session();
                Term_ const* g = coder(f);
                Term_ const* r = nullptr;
                coder.close_session(r);
                restored += r != m.make_true() ? 1 : 0;
                // The restored constraints are stored with the assertion whose session brought
                // them back, so a pop drops both together.
                levels.back().push_back({f, m.make_and(g, r)});
            }
            std::vector<Term_ const*> originals;
            std::vector<Term_ const*> coded;
            for (auto const& level : levels) {
                for (auto const& a : level) {
                    originals.push_back(a.first);
                    coded.push_back(a.second);
                }
            }
            int sat_original = satisfiable(originals);
            int sat_coded = satisfiable(coded);
            if (sat_original < 0 || sat_coded < 0) {
                ++skipped;
                continue;
            }
            ++checked;
            // A failing ASSERT returns from run only; run_scripts has to look for the fatal
            // failure itself.
            ASSERT_EQ(sat_original, sat_coded) << describe(originals, coded);
        }
        for (RewriteStack::iterator it = stack.begin(); it != stack.end(); ++it) {
            ++proxies;
            EXPECT_NE(it->dst(), nullptr);
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    Term_ const* input() { return bvs[pick(static_cast<int>(bvs.size()))]; }
    Term_ const* numeral() { return m.make_bv_number(QNumber(pick(1 << w)), w); }

    // Every result has width w, so any two can be operands of the next operator. Depth falls by
    // one per level and depth 0 yields a leaf, which bounds the recursion.
    Term_ const* bvterm(int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            return pick(5) == 0 ? numeral() : input();
        }
        Term_ const* a = bvterm(depth - 1);
        Term_ const* b = pick(3) == 0 ? numeral() : bvterm(depth - 1);
        switch (pick(16)) {
        case 0: return m.make_bv_add(a, b);
        case 1: return m.make_bv_sub(a, b);
        case 2: return m.make_bv_mul(a, b);
        case 3: return m.make_bv_and(a, b);
        case 4: return m.make_bv_or(a, b);
        case 5: return m.make_bv_xor(a, b);
        case 6: return m.make_bv_not(a);
        case 7: return m.make_bv_neg(a);
        case 8: return m.make_bv_udiv(a, b);
        case 9: return m.make_bv_urem(a, b);
        case 10: return m.make_bv_lshl(a, b);
        case 11: return m.make_bv_ashr(a, b);
        case 12: {
            // The window of w bits starts anywhere from 0 to w, so its top bit is at most 2w - 1,
            // the highest bit of the concatenation. With w = 4 and lsb = 2 it takes bits 5 down to
            // 2, two from each operand.
            std::size_t lsb = static_cast<std::size_t>(pick(static_cast<int>(w) + 1));
            return m.make_bv_extract(lsb + w - 1, lsb, m.make_bv_concat(a, b));
        }
        case 13: return m.make_bv_rotate_left(static_cast<std::size_t>(pick(w)), a);
        case 14: return m.make_term_ite(atom(0), a, b);
        default: return m.make_bv_mul(a, numeral());
        }
    }
    Term_ const* atom(int depth)
    {
        Term_ const* a = bvterm(depth);
        Term_ const* b = pick(3) == 0 ? numeral() : bvterm(depth);
        switch (pick(7)) {
        case 0: return m.make_bv_ult(a, b);
        case 1: return m.make_bv_ule(b, a);
        case 2: return m.make_bv_slt(a, b);
        case 3: return m.make_bv_sle(a, b);
        case 4: return m.make_equal(a, b);
        case 5: return m.make_equal(m.make_bv_comp(a, b), m.make_bv_number(QNumber(1), 1));
        default: return bools[pick(2)];
        }
    }
    Term_ const* formula(int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            return atom(depth);
        }
        switch (pick(4)) {
        // C++ leaves the order in which the two arguments are built to the compiler, so a seed is
        // sure to name the same script only within one toolchain.
        case 0: return m.make_and(formula(depth - 1), formula(depth - 1));
        case 1: return m.make_or(formula(depth - 1), formula(depth - 1));
        case 2: return m.make_not(formula(depth - 1));
        default: return m.make_iff(formula(depth - 1), atom(depth - 1));
        }
    }

    // 1 when some assignment of the constants satisfies every formula, 0 when
    // none does, -1 when there are too many to try.
    int satisfiable(std::vector<Term_ const*> const& formulas)
    {
        Term_ const* all = m.make_true();
        for (Term_ const* f : formulas) {
            all = m.make_and(all, f);
        }
        std::vector<Term_ const*> consts;
        std::vector<std::size_t> widths;
        std::size_t bits = 0;
        hsh::HashSet<Term_ const*> seen;
        std::vector<Term_ const*> todo{all};
        while (!todo.empty()) {
            Term_ const* t = todo.back();
            todo.pop_back();
            // Terms are shared, so a constant can be reached by several paths. Counting it twice
            // would inflate bits and give it two slices of the counter.
            if (!seen.insert(t).second) {
                continue;
            }
            if (m.is_constant(t->get_symbol())) {
                std::size_t width = 1;
                m.is_bv_type(t->get_symbol()->get_output_type(), &width);
                consts.push_back(t);
                widths.push_back(width);
                bits += width;
            }
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                todo.push_back(t->get_child(i));
            }
        }
        // At most 2^13 = 8192 assignments are tried per query.
        if (bits > 13) {
            return -1;
        }
        Evaluator::Program program = eval.compile(all);
        for (std::uint64_t v = 0; v < (std::uint64_t(1) << bits); ++v) {
            // The counter is cut into one slice per constant, lowest bits first. For widths 4 and
            // 1, v = 21 gives 5 to the first and 1 to the second. With no constants the loop runs
            // once and evaluates the closed formula.
            std::uint64_t rest = v;
            for (std::size_t i = 0; i < consts.size(); ++i) {
                eval.values[consts[i]] = QNumber(static_cast<long>(rest & ((std::uint64_t(1) << widths[i]) - 1)));
                rest >>= widths[i];
            }
            if (eval.holds(program)) {
                return 1;
            }
        }
        return 0;
    }

    static std::string describe(std::vector<Term_ const*> const& originals, std::vector<Term_ const*> const& coded)
    {
        std::string out;
        for (std::size_t i = 0; i < originals.size(); ++i) {
            out += originals[i]->to_str() + "\n  coded: " + coded[i]->to_str() + "\n";
        }
        return out;
    }

    // Initialisation follows this order: m and stack are built before the coder that is handed
    // their addresses.
    std::mt19937 rng;
    TermManager m;
    StdTermSimplifier simpl;
    RewriteStack stack;
    FreeCoder coder;
    Evaluator eval;
    std::size_t w;
    std::vector<Term_ const*> bvs;
    std::vector<Term_ const*> bools;
    // One entry per open backtrack level, each a list of pairs: the original assertion, then its
    // coded form.
    std::vector<std::vector<std::pair<Term_ const*, Term_ const*>>> levels;
};

void run_scripts(bool simplify)
{
    int checked = 0;
    int skipped = 0;
    int proxies = 0;
    int restored = 0;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        // The added 1 keeps the seeds of the two tests apart, since multiples of 7919 never differ
        // by one.
        Script script(seed * 7919u + (simplify ? 1u : 0u), simplify);
        script.run(8, checked, skipped, proxies, restored);
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "seed " << seed;
            return;
        }
    }
    // The scripts exercise what they are for.
    EXPECT_GT(checked, 4 * skipped);
    // These floors stop the test from passing emptily: if the coder replaced nothing, original and
    // coded formulas would agree trivially.
    EXPECT_GT(proxies, 100);
    EXPECT_GT(restored, 20);
}

TEST(FreeCoderSoundness, CodedAssertionsAreEquisatisfiableAcrossPushPop)
{
    run_scripts(false);
}

TEST(FreeCoderSoundness, SameWithTheStandardSimplifier)
{
    run_scripts(true);
}

} // namespace
} // namespace test
} // namespace bron
