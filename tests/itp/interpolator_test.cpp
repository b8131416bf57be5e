// The Boolean interpolator on hand-made proofs: the colours of each kind of
// atom under the three algorithms, the partial interpolants of leaves and
// resolutions, the refusals, and a proof deep enough that a recursive walk
// would exhaust the stack. Random A/B problems run through the environment
// (tests/api).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/interpolator.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

namespace dp = dpll::proof;
using dpll::mk_lit;
using itp::Interpolator;
using proof::Proof;

// Atoms: a (group 0 only), b (group 1 only), s (both), m (of no group, over
// a and b: mixed), t a backtrack-point variable without a term, u a
// variable without a term; of no group either, as a theory solver makes
// them, xa over a and s, xb over b and s, xs over s alone. A is group 0.
struct InterpolatorTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    std::unique_ptr<DpllSolver> solver;
    itp::AtomClassifier classifier;
    std::vector<Proof*> proofs; // released at the end
    Term_ const* ta = atom("a");
    Term_ const* tb = atom("b");
    Term_ const* ts = atom("s");
    int a, b, s, m, t, u, xa, xb, xs;

    InterpolatorTest()
    {
        solver.reset(new DpllSolver(&conf.dpll, &tm));
        classifier.set_solver(solver.get());
        classifier.new_group_index();
        classifier.new_group_index();
        a = proxy(ta);
        b = proxy(tb);
        s = proxy(ts);
        m = proxy(tm.make_iff(ta, tb));
        t = solver->new_var();
        u = solver->new_var();
        xa = proxy(tm.make_iff(ta, ts));
        xb = proxy(tm.make_iff(tb, ts));
        xs = proxy(tm.make_iff(ts, tm.make_not(ts)));
        classifier.add_atom(a, 0);
        classifier.add_atom(b, 1);
        classifier.add_atom(s, 0);
        classifier.add_atom(s, 1);
        classifier.add_btpoint_atom(t);
        classifier.set_A_groups({0});
    }
    ~InterpolatorTest() override
    {
        for (Proof* p : proofs) {
            Proof::release(p);
        }
    }
    Term_ const* atom(char const* name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
    int proxy(Term_ const* x)
    {
        int v = -1;
        solver->make_proxy(x, &v);
        return v;
    }
    // A clause hypothesis filed in a group (none for -1), kept by the test.
    dp::ClauseHyp* hyp(std::vector<dpll::Lit> const& lits, int group)
    {
        dpll::Clause* c = dpll::Clause_new(false, 0, lits, false, false);
        if (group >= 0) {
            classifier.add_clause(c, group);
        }
        auto* h = new dp::ClauseHyp(c);
        proofs.push_back(h);
        return h;
    }
    dp::BooleanResolutionChain* res(Proof* first, std::vector<std::pair<dpll::Lit, Proof*>> const& steps)
    {
        first->retain();
        auto* c = new dp::BooleanResolutionChain(first);
        for (auto const& st : steps) {
            st.second->retain();
            c->add_to_chain(st.first, st.second);
        }
        proofs.push_back(c);
        return c;
    }
    // The value of a formula over s with s set to the given value; an
    // explicit stack, for the interpolants of deep proofs.
    bool eval(Term_ const* root, bool value)
    {
        hsh::HashMap<Term_ const*, bool> values;
        std::vector<Term_ const*> stack{root};
        while (!stack.empty()) {
            Term_ const* x = stack.back();
            if (values.find(x) != values.end()) {
                stack.pop_back();
                continue;
            }
            Symbol const* sym = x->get_symbol();
            if (x == ts || sym == tm.get_true_symbol() || sym == tm.get_false_symbol()) {
                values[x] = x == ts ? value : sym == tm.get_true_symbol();
                stack.pop_back();
                continue;
            }
            bool pushed = false;
            for (std::size_t i = 0; i < x->get_arity(); ++i) {
                if (values.find(x->get_child(i)) == values.end()) {
                    stack.push_back(x->get_child(i));
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
            stack.pop_back();
            bool l = values[x->get_child(0)];
            if (sym == tm.get_not_symbol()) {
                values[x] = !l;
            } else if (sym == tm.get_and_symbol()) {
                values[x] = l && values[x->get_child(1)];
            } else if (sym == tm.get_or_symbol()) {
                values[x] = l || values[x->get_child(1)];
            } else {
                throw Exception("not a formula over s");
            }
        }
        return values[root];
    }
    std::string error_of(Proof* p, int algorithm)
    {
        Interpolator itp(solver.get(), nullptr, &classifier);
        try {
            itp.get_interpolant(p, static_cast<Interpolator::Algorithm>(algorithm));
        } catch (Interpolator::error const& e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(InterpolatorTest, ColoursPerAlgorithm)
{
    Interpolator itp(solver.get(), nullptr, &classifier);
    typedef Interpolator I;
    struct Case {
        int var;
        I::Color mcmillan, symmetric, prime;
    };
    for (Case const& c : std::vector<Case>{{a, I::COLOR_A, I::COLOR_A, I::COLOR_A},
                                           {b, I::COLOR_B, I::COLOR_B, I::COLOR_B},
                                           {s, I::COLOR_B, I::COLOR_AB, I::COLOR_A},
                                           {t, I::COLOR_A, I::COLOR_A, I::COLOR_A},
                                           {u, I::COLOR_A, I::COLOR_B, I::COLOR_B},
                                           {xa, I::COLOR_A, I::COLOR_A, I::COLOR_A},
                                           {xb, I::COLOR_B, I::COLOR_B, I::COLOR_B},
                                           {xs, I::COLOR_B, I::COLOR_AB, I::COLOR_A},
                                           {m, I::COLOR_A, I::COLOR_B, I::COLOR_B}}) {
        EXPECT_EQ(c.mcmillan, itp.color_mcmillan(c.var)) << c.var;
        EXPECT_EQ(c.symmetric, itp.color_symmetric(c.var)) << c.var;
        EXPECT_EQ(c.prime, itp.color_mcmillan_prime(c.var)) << c.var;
    }
    EXPECT_EQ(I::COLOR_AB, itp.join(I::COLOR_A, I::COLOR_B));
    EXPECT_EQ(I::COLOR_NONE, itp.meet(I::COLOR_A, I::COLOR_B));
    EXPECT_TRUE(itp.leq(I::COLOR_NONE, I::COLOR_B));
    EXPECT_FALSE(itp.leq(I::COLOR_A, I::COLOR_B));
}

// A: (a | s), (~a); B: (~s | b), (~b). Resolving on a (A-local), then on s
// (shared), then on b (B-local): every algorithm gives a formula over s
// alone that is equivalent to s, the only interpolant of this split. The
// same with the atoms of a theory solver's making in place of a and b: no
// group holds them, their symbols place them.
TEST_F(InterpolatorTest, SharedPivotFollowsTheAlgorithm)
{
    for (std::pair<int, int> local : {std::make_pair(a, b), std::make_pair(xa, xb)}) {
        dp::ClauseHyp* c1 = hyp({mk_lit(local.first), mk_lit(s)}, 0);
        dp::ClauseHyp* c2 = hyp({mk_lit(local.first, true)}, 0);
        dp::ClauseHyp* c3 = hyp({mk_lit(s, true), mk_lit(local.second)}, 1);
        dp::ClauseHyp* c4 = hyp({mk_lit(local.second, true)}, 1);
        auto* root =
            res(c1, {{mk_lit(local.first, true), c2}, {mk_lit(s, true), c3}, {mk_lit(local.second, true), c4}});
        for (int alg = 0; alg < 3; ++alg) {
            Interpolator itp(solver.get(), nullptr, &classifier);
            Term_ const* I = itp.get_interpolant(root, static_cast<Interpolator::Algorithm>(alg));
            EXPECT_EQ(nullptr, itp.find_in_cache(root)) << "the cache is emptied";
            for (bool value : {false, true}) {
                EXPECT_EQ(value, eval(I, value)) << alg << " " << local.first;
            }
        }
    }
}

TEST_F(InterpolatorTest, Refusals)
{
    // A clause filed nowhere that is no assumption.
    EXPECT_EQ("Hypothesis belongs neither to A nor to B", error_of(hyp({mk_lit(a)}, -1), 0));
    // Outside the three algorithms every pivot is unclassified.
    dp::ClauseHyp* p1 = hyp({mk_lit(a)}, 0);
    dp::ClauseHyp* p2 = hyp({mk_lit(a, true)}, 0);
    EXPECT_EQ("Unclassified pivot variable", error_of(res(p1, {{mk_lit(a, true), p2}}), 5));
    // A projected literal without a term must be a backtrack point's.
    EXPECT_EQ("Invalid proxy for global atom", error_of(hyp({mk_lit(u), mk_lit(a)}, 0), 2));
    EXPECT_EQ("(no error)", error_of(hyp({mk_lit(t), mk_lit(a)}, 0), 2));
    // A chain on an atom no side can hold is an ie-local sub-proof: its
    // pivots must be positive mixed atoms, its leaves theory lemmas.
    dp::ClauseHyp* q1 = hyp({mk_lit(m, true)}, 0);
    dp::ClauseHyp* q2 = hyp({mk_lit(m)}, 1);
    EXPECT_EQ("can't build ie-local interpolant", error_of(res(q2, {{mk_lit(m, true), q1}}), 0));
    EXPECT_EQ("Unexpected proof node in a ie-local subproof", error_of(res(q1, {{mk_lit(m), q2}}), 0));
}

// a turned into s and back, one nested chain per level, all in A, and ~s
// in B: the interpolant is s, and the walk needs no recursion.
TEST_F(InterpolatorTest, DeepProofsNeedNoRecursion)
{
    const int depth = 200001;
    dp::ClauseHyp* to_b = hyp({mk_lit(a, true), mk_lit(s)}, 0);
    dp::ClauseHyp* to_a = hyp({mk_lit(s, true), mk_lit(a)}, 0);
    Proof* below = hyp({mk_lit(a)}, 0);
    below->retain();
    dpll::Lit holds = mk_lit(a);
    for (int i = 0; i < depth; ++i) {
        dp::ClauseHyp* next = holds == mk_lit(a) ? to_b : to_a;
        next->retain();
        auto* c = new dp::BooleanResolutionChain(next);
        c->add_to_chain(holds, below);
        below = c;
        holds = holds == mk_lit(a) ? mk_lit(s) : mk_lit(a);
    }
    dp::ClauseHyp* last = hyp({dpll::neg(holds)}, 1);
    last->retain();
    auto* root = new dp::BooleanResolutionChain(last);
    root->add_to_chain(holds, below);
    proofs.push_back(root);
    Interpolator itp(solver.get(), nullptr, &classifier);
    Term_ const* I = itp.get_interpolant(root, Interpolator::MCMILLAN_PRIME);
    EXPECT_FALSE(eval(I, false));
    EXPECT_TRUE(eval(I, true));
}

} // namespace
} // namespace bron
