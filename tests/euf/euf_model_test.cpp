// The EUF model (class values kept past backtracking) and the model store's
// E-graph adapter (value clashes, root policy, backtracking).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/configuration.h"
#include "theories/euf/euf_solver_interface.h"
#include "theories/euf/model_egraph_adapter.h"
#include "euf_test_util.h"

namespace bron {
namespace {

// Solver with a small signature over one sort. Each test asserts literals, snapshots a model with
// build_model and then reads values back.
struct EufModelSnapshotTest : ::testing::Test {
    EufModelSnapshotTest() : sig(tm), s(&conf.theory.euf, &tm) {}
    // Asserts the literals at a new decision level; true when consistent.
    bool assume(std::vector<TheoryLit> const& lits)
    {
        // The literals go in at a level of their own, so cancel_until(0) can take them back. An
        // atom is told before its literal is assumed.
        s.new_decision_level();
        for (TheoryLit l : lits) {
            s.tell_atom(l.atom());
            s.assume(l);
        }
        return s.check(false);
    }

    // Members are built in this order: sig takes tm, and s takes addresses inside conf and tm, so
    // both must be declared before them.
    Configuration conf;
    TermManager tm;
    testutil::EufSignature sig;
    EufSolverInterface s;
};

TEST_F(EufModelSnapshotTest, ClassValuePrefersRelevantThenConstantsThenIfThenElse)
{
    Term_ const* a = sig.c("a");
    Term_ const* x = sig.c("x");
    Term_ const* y = sig.c("y");
    Term_ const* fa = sig.F(a);
    // The second argument of TheoryLit is the negation flag, so false asserts the equality. Here
    // f(a), x and y form one class.
    ASSERT_TRUE(assume({TheoryLit(sig.eq(fa, x), false), TheoryLit(sig.eq(x, y), false)}));
    hsh::HashSet<Term_ const*> relevant;
    relevant.insert(y);
    // y is the one relevant member, so it stands for the whole class although x is a constant too.
    s.build_model(relevant);
    for (Term_ const* t : {fa, x, y}) {
        EXPECT_EQ(y, s.get_model_value(t)) << t->to_str();
    }
    s.build_model(hsh::HashSet<Term_ const*>());
    Term_ const* v = s.get_model_value(fa);
    // With no relevant term either constant may win, but f(a) may not. The next check makes sure
    // that all members agree on the choice.
    EXPECT_TRUE(v == x || v == y);
    EXPECT_EQ(v, s.get_model_value(y));

    // Applications only: the if-then-else term stands for the class.
    Term_ const* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term_ const* ite = tm.make_term_ite(q, sig.F(sig.c("b")), sig.F(sig.c("c")));
    Term_ const* g = sig.G(fa, fa);
    // This opens a second level above the first. g(f(a), f(a)) and the if-then-else form a class
    // without a constant.
    ASSERT_TRUE(assume({TheoryLit(sig.eq(g, ite), false)}));
    s.build_model(hsh::HashSet<Term_ const*>());
    EXPECT_EQ(ite, s.get_model_value(g));
}

TEST_F(EufModelSnapshotTest, ModelOutlivesBacktrackingAndClassesAreKeyedByRepresentative)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    ASSERT_TRUE(assume({TheoryLit(sig.eq(a, b), false), TheoryLit(sig.eq(b, c), true)}));
    s.build_model(hsh::HashSet<Term_ const*>());
    // Read the representative before the backtrack, because afterwards a and b are in separate
    // classes and the model's key could no longer be found this way.
    Term_ const* rep = s.get_solver()->get_representative(a);
    Term_ const* other = rep == a ? b : a;
    s.cancel_until(0);
    EXPECT_EQ(s.get_model_value(a), s.get_model_value(b));
    EXPECT_NE(s.get_model_value(a), s.get_model_value(c));
    ASSERT_NE(nullptr, s.get_model_congruence_class(rep));
    EXPECT_EQ(2u, s.get_model_congruence_class(rep)->size());
    // Looking up a class with a member that is not its representative gives null, even though that
    // member has a model value.
    EXPECT_EQ(nullptr, s.get_model_congruence_class(other));
    EXPECT_EQ(nullptr, s.get_model_value(sig.c("never_told")));
}

// Prefers the lower creation index, and counts its calls.
struct CountingPolicy : ModelRootPolicy {
    // The parameters are references to pointers, so the swap reaches the caller: after the call r1
    // is the node with the lower index.
    void operator()(ModelEqNode*& r1, ModelEqNode*& r2) override
    {
        ++calls;
        if (r2->index < r1->index) {
            std::swap(r1, r2);
        }
    }
    int calls = 0;
};

TEST(EufModelEGraph, DifferentValuesNeverShareAClass)
{
    TermManager tm;
    testutil::EufSignature sig(tm);
    Term_ const* u0 = tm.make_constant(tm.make_system_symbol("@0", sig.u));
    Term_ const* u1 = tm.make_constant(tm.make_system_symbol("@1", sig.u));
    Term_ const* x = sig.c("x");
    Term_ const* bx = tm.make_constant(tm.make_symbol("bx", tm.get_bv_type(4)));
    struct Case {
        Term_ const* t;
        Term_ const* v1;
        Term_ const* v2;
    };
    // The same steps run for three sorts: two distinct constants of the uninterpreted sort, the
    // 4-bit numbers 3 and 5, and the integers 1 and 2.
    for (Case c : {Case{x, u0, u1}, Case{bx, tm.make_bv_number(QNumber(3), 4), tm.make_bv_number(QNumber(5), 4)},
                   Case{tm.make_constant(tm.make_symbol("n", tm.get_integer_type())), tm.make_number(QNumber(1)),
                        tm.make_number(QNumber(2))}}) {
        SCOPED_TRACE(c.v1->to_str());
        EufModelEGraph g(&tm);
        CountingPolicy policy;
        g.set_root_policy(&policy);
        g.set_deduction_level(0);
        g.push_constraint(tm.make_equal(c.t, c.v1), true);
        ASSERT_TRUE(g.check());
        EXPECT_GT(policy.calls, 0);
        // The checkpoint comes after t = v1 has been checked, so backtrack(1) removes the two
        // later constraints and keeps that first one.
        g.push_checkpoint();
        g.push_constraint(tm.make_equal(c.t, c.v1), true);
        EXPECT_TRUE(g.check()) << "a value agrees with itself";
        g.push_constraint(tm.make_equal(c.t, c.v2), true);
        EXPECT_FALSE(g.check());
        g.backtrack(1);
        EXPECT_TRUE(g.check());
        // The value itself represents the class, so asking for the representative of t yields its
        // value.
        EXPECT_EQ(c.v1, g.get_representative(c.t));
        std::vector<Term_ const*> reps;
        g.get_all_representatives(&reps);
        EXPECT_NE(reps.end(), std::find(reps.begin(), reps.end(), c.v1));
    }
}

TEST(EufModelEGraph, BooleanAtomsJoinTheirTruthValue)
{
    TermManager tm;
    testutil::EufSignature sig(tm);
    EufModelEGraph g(&tm);
    Term_ const* pa = sig.P(sig.c("a"));
    Term_ const* pb = sig.P(sig.c("b"));
    EXPECT_FALSE(g.has_node(pa));
    g.push_constraint(pa, true);
    g.push_constraint(pb, false);
    EXPECT_TRUE(g.has_node(pa));
    EXPECT_EQ(g.get_representative(pa), g.get_representative(tm.make_true()));
    EXPECT_EQ(g.get_representative(pb), g.get_representative(tm.make_false()));
    // a = b makes p(a) and p(b) congruent, but one has joined true and the other false, so the
    // graph becomes inconsistent.
    g.push_constraint(sig.eq(sig.c("a"), sig.c("b")), true);
    EXPECT_FALSE(g.check());
}

} // namespace
} // namespace bron
