/*
 * Checks the two modes of the NNF generator: the full call, which expands equivalences, and
 * apply_partial, which may keep one that stands at a top-level conjunct. Results are compared by
 * pointer, so the term manager has to hand out one shared object for equal terms. Fixed cases pin
 * the exact shapes, random formulas are compared with their results under all assignments, and a
 * very deep formula bounds the running time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "preprocess/nnf_generator.h"
#include "preprocess_test_util.h"

namespace bron {
namespace {

struct NnfTest : ::testing::Test, testutil::BoolTerms {
    NNFGenerator nnf{&tm};
    Term_ const* a = inputs[0];
    Term_ const* b = inputs[1];
    Term_ const* c = inputs[2];
    Term_ const* x = inputs[3];
    Term_ const* y = inputs[4];
    Term_ const* z = inputs[5];
    // A Boolean atom that is no uninterpreted constant.
    Term_ const* eq = tm.make_equal(tm.make_constant(tm.make_symbol("i", tm.get_integer_type())),
                                    tm.make_number(QNumber(1)));

    // The expansion for a positive position. A negated equivalence instead becomes (p and not q)
    // or (q and not p), as the cases below spell out.
    Term_ const* expanded(Term_ const* p, Term_ const* q) { return And(Or(Not(p), q), Or(Not(q), p)); }
    // Whether `not` stands only directly above atoms and no `iff` is left
    // (unless allowed).
    bool in_nnf(Term_ const* f, bool iff_allowed)
    {
        for (Term_ const* t : connectives_in(f)) {
            Symbol const* s = t->get_symbol();
            if (s == tm.get_iff_symbol() && !iff_allowed) {
                return false;
            }
            // Only a child without arguments passes as an atom, so this would reject a negated eq;
            // use it on formulas over plain constants.
            if (s == tm.get_not_symbol() && t->get_child(0)->get_arity() != 0) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(NnfTest, ExactResults)
{
    enum { FULL, PARTIAL, BOTH };
    // Each equivalence kept in partial mode has the constant x as a side; the one between And(a,
    // b) and eq is expanded although it stands at the top. Position decides too: in Or(Iff(x, y),
    // z) the equivalence is no conjunct and is expanded.
    struct Case {
        int mode;
        Term_ const* in;
        Term_ const* out;
    } cases[] = {
        {BOTH, And(Or(a, Not(b)), c), And(Or(a, Not(b)), c)},
        {BOTH, Not(And(a, b)), Or(Not(a), Not(b))},
        {BOTH, Not(Or(a, b)), And(Not(a), Not(b))},
        {BOTH, Not(Not(a)), a},
        {BOTH, Not(Or(Not(And(a, Not(b))), c)), And(And(a, Not(b)), Not(c))},
        {PARTIAL, And(Iff(x, Or(a, b)), c), And(Iff(x, Or(a, b)), c)},
        {PARTIAL, And(c, And(Iff(Not(a), x), b)), And(c, And(Iff(Not(a), x), b))},
        {PARTIAL, Or(Iff(x, y), z), Or(expanded(x, y), z)},
        {PARTIAL, Iff(And(a, b), eq), And(Or(Or(Not(a), Not(b)), eq), Or(Not(eq), And(a, b)))},
        {PARTIAL, Iff(x, eq), Iff(x, eq)},
        {PARTIAL, Not(Iff(x, y)), Or(And(x, Not(y)), And(y, Not(x)))},
        {FULL, And(Iff(x, y), z), And(expanded(x, y), z)},
        {FULL, Not(Iff(x, y)), Or(And(x, Not(y)), And(y, Not(x)))},
    };
    for (Case const& k : cases) {
        if (k.mode != PARTIAL) {
            EXPECT_EQ(k.out, nnf(k.in)) << "full " << k.in->to_str() << " gave " << nnf(k.in)->to_str();
        }
        if (k.mode != FULL) {
            EXPECT_EQ(k.out, nnf.apply_partial(k.in))
                << "partial " << k.in->to_str() << " gave " << nnf.apply_partial(k.in)->to_str();
        }
    }
}

TEST_F(NnfTest, AtomsAreNeverEntered)
{
    tm.bool_args_forbidden = false;
    Symbol const* f = tm.make_symbol("f", tm.get_function_type({tm.get_bool_type()}, tm.get_bool_type()));
    // Full mode rewrites Not(Iff(a, b)) where it stands among the connectives, so finding it
    // unchanged shows that the argument was not visited.
    Term_ const* atom = tm.make_uninterpreted_function(f, {Not(Iff(a, b))});
    EXPECT_EQ(Not(atom), nnf(Not(atom)));
    EXPECT_EQ(And(Not(atom), Not(a)), nnf(Not(Or(atom, a))));
}

// An equivalence kept at a top-level conjunct that also stands under a
// negation elsewhere in the formula is expanded there.
TEST_F(NnfTest, KeptEquivalenceUnderANegationIsExpanded)
{
    Term_ const* e = Iff(x, y);
    Term_ const* f = And(Or(Not(e), z), e); // the last conjunct is processed first
    Term_ const* want = And(Or(Or(And(x, Not(y)), And(y, Not(x))), z), e);
    EXPECT_EQ(want, nnf.apply_partial(f));
    // Two negations: the equivalence itself again.
    Term_ const* g = And(Or(Not(Not(e)), z), e);
    EXPECT_EQ(And(Or(e, z), e), nnf.apply_partial(g));
    // Negated sides are moved inward on both polarities.
    Term_ const* h = Iff(x, Not(And(a, b)));
    Term_ const* nh = And(Not(h), h);
    EXPECT_EQ(And(Or(And(x, And(a, b)), And(Or(Not(a), Not(b)), Not(x))), Iff(x, Or(Not(a), Not(b)))),
              nnf.apply_partial(nh));
}

TEST_F(NnfTest, RandomFormulasKeepTheirMeaning)
{
    std::mt19937 rng(5);
    const int n_inputs = 6;
    for (int round = 0; round < 300; ++round) {
        Term_ const* f = random_formula(rng, n_inputs, 1 + rng() % 10);
        // A kept equivalence, sometimes also under a negation in the formula.
        Term_ const* e = Iff(inputs[rng() % n_inputs], random_formula(rng, n_inputs, 3));
        switch (rng() % 3) {
        case 0: f = And(e, f); break;
        case 1: f = And(Or(Not(e), f), e); break;
        default: break;
        }
        Term_ const* full = nnf(f);
        Term_ const* partial = nnf.apply_partial(f);
        EXPECT_TRUE(in_nnf(full, false)) << full->to_str();
        EXPECT_TRUE(in_nnf(partial, true)) << partial->to_str();
        // Six inputs give 64 assignments, so agreement on all of them is full equivalence over
        // these inputs.
        for (std::uint32_t bits = 0; bits < (1u << n_inputs); ++bits) {
            bool want = eval(f, bits);
            ASSERT_EQ(want, eval(full, bits)) << f->to_str();
            ASSERT_EQ(want, eval(partial, bits)) << f->to_str();
        }
    }
}

TEST_F(NnfTest, DeepFormulasNeedNoRecursion)
{
    const int n = 40000;
    Term_ const* f = a;
    for (int i = 0; i < n; ++i) {
        Term_ const* v = inputs[i % inputs.size()];
        switch (i % 4) {
        case 0: f = Not(And(f, v)); break;
        case 1: f = Or(v, f); break;
        // An expansion uses both sides in both polarities, so without shared results the work
        // would double at each of these 10000 levels.
        case 2: f = Iff(f, v); break;
        default: f = Not(f); break;
        }
    }
    auto start = std::chrono::steady_clock::now();
    Term_ const* full = nnf(f);
    Term_ const* partial = nnf.apply_partial(f);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(nullptr, full);
    // The last step, i = 39999, takes the default case and wraps the equivalence of step 39998 in
    // Not, so both modes must expand it.
    EXPECT_EQ(full, partial); // no equivalence at a top-level conjunct
    EXPECT_LT(seconds, 20.0);
}

} // namespace
} // namespace bron
