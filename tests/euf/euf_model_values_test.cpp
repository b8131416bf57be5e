/*
 * Checks which term a model picks as the value of a class, how classes are looked up, and how two
 * terms compare in the current graph. The fixture asserts equalities at the base level, and
 * class_of lists a class straight from the live graph. The tests then build models and compare
 * them with that list. A model is a snapshot: building it again replaces the answers, while terms
 * created later are unknown to it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/configuration.h"
#include "theories/euf/euf_solver_interface.h"
#include "euf_test_util.h"

namespace bron {
namespace {

// A solver whose E-graph holds the classes asserted by equalities.
struct EufModelValuesTest : ::testing::Test {
    EufModelValuesTest() : sig(tm), s(&conf.theory.euf, &tm) {}
    // Returns void because ASSERT_TRUE leaves the function with a plain return. A failure here
    // ends this helper, not the test that called it.
    void assert_eqs(std::vector<std::pair<Term_ const*, Term_ const*>> const& eqs)
    {
        for (auto const& e : eqs) {
            Term_ const* atom = sig.eq(e.first, e.second);
            s.tell_atom(atom);
            s.assume(TheoryLit(atom, false));
        }
        ASSERT_TRUE(s.check(true));
    }
    // Keeps the order in which the graph iterates the class, which the value choice and the stored
    // class are compared against.
    std::vector<Term_ const*> class_of(Term_ const* t)
    {
        std::vector<Term_ const*> out;
        for (auto i = s.congruence_class_begin(t); i != s.congruence_class_end(t); ++i) {
            out.push_back(*i);
        }
        return out;
    }

    Configuration conf;
    TermManager tm;
    testutil::EufSignature sig;
    EufSolverInterface s;
};

TEST_F(EufModelValuesTest, ValueTermPrefersRelevantThenConstantThenIte)
{
    Term_ const* a = sig.c("a");
    Term_ const* fa = sig.F(a);
    Term_ const* x = sig.c("x");
    Term_ const* y = sig.c("y");
    assert_eqs({{fa, x}, {x, y}});
    std::vector<Term_ const*> members = class_of(x);
    ASSERT_EQ(3u, members.size());
    // The first constant in class order is expected to win. With members f(a), x, y that is
    // members[1], so x, and y becomes the other constant.
    Term_ const* first_constant = members[0] == fa ? members[1] : members[0];
    Term_ const* other_constant = first_constant == x ? y : x;

    // The rows run from no preference to competing ones: a relevant constant beats an earlier
    // constant, a relevant application beats irrelevant constants, and among relevant terms the
    // constant beats the application.
    struct Case {
        std::vector<Term_ const*> relevant;
        Term_ const* value;
    } cases[] = {
        {{}, first_constant},
        {{other_constant}, other_constant},
        {{fa}, fa},
        {{fa, other_constant}, other_constant},
    };
    for (Case const& c : cases) {
        hsh::HashSet<Term_ const*> relevant;
        for (Term_ const* t : c.relevant) {
            relevant.insert(t);
        }
        s.build_model(relevant);
        for (Term_ const* m : members) {
            EXPECT_EQ(c.value, s.get_model_value(m)) << m->to_str();
        }
    }
    Term_ const* r = s.get_representative(x);
    ASSERT_NE(nullptr, s.get_model_congruence_class(r));
    // Vectors are compared, so the model must hold the same members in the same order as the live
    // class.
    EXPECT_EQ(members, *s.get_model_congruence_class(r));
    for (Term_ const* m : members) {
        if (m != r) {
            EXPECT_EQ(nullptr, s.get_model_congruence_class(m));
        }
    }
    // The model describes the graph at build time only.
    Term_ const* b = sig.c("b");
    // b was created after the last build and has no model value, whereas the live graph answers
    // for an unknown term with the term itself.
    EXPECT_EQ(nullptr, s.get_model_value(b));
    EXPECT_EQ(b, s.get_representative(b));
}

TEST_F(EufModelValuesTest, ApplicationsOnlyChooseTheIfThenElse)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
    Term_ const* fa = sig.F(a);
    Term_ const* fb = sig.F(b);
    Term_ const* ite = tm.make_term_ite(c, fa, fb);
    Term_ const* gab = sig.G(a, b);
    // g(a, b), f(a) and the if-then-else end up in one class that has no constant.
    assert_eqs({{gab, fa}, {fa, ite}});
    hsh::HashSet<Term_ const*> none;
    s.build_model(none);
    EXPECT_EQ(ite, s.get_model_value(gab));
    EXPECT_EQ(ite, s.get_model_value(fa));
}

TEST_F(EufModelValuesTest, EqualInModelIsThreeValued)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    assert_eqs({{a, b}});
    Term_ const* other = sig.eq(a, c);
    // The atom is told but not assumed, so c is known to the graph while staying outside the class
    // of a.
    s.tell_atom(other);
    // 0 means the same class, 1 means both terms are known but in different classes, and 2 is the
    // answer for d, which no atom mentions.
    EXPECT_EQ(0, s.equal_in_model(a, b));
    EXPECT_EQ(1, s.equal_in_model(a, c));
    EXPECT_EQ(2, s.equal_in_model(a, sig.c("d")));
    EXPECT_NO_THROW(s.build_abstract_model());
    EXPECT_EQ(7u, s.get_stats().size());
    // Statistics are read by position, so reordering them breaks this check.
    EXPECT_EQ("num asserted equalities", s.get_stats()[2].first);
    EXPECT_EQ(std::to_string(s.get_solver()->stats.asserted_eqs), s.get_stats()[2].second);
}

} // namespace
} // namespace bron
