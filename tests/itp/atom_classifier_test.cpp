// Interpolation groups: filing, the undo trail, the sides of a query and
// the purity of terms; and the clause sink that files the conversion.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/atom_classifier_sink.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using itp::AtomClassifier;

// Constants a, b, c of a sort U, a function f over it, Boolean inputs p, q.
struct ClassifierTest : ::testing::Test {
    // Declaration order matters here: the solver takes pointers to conf and tm, and the sorts,
    // symbols and terms below are built from tm in their initialisers, so both must be constructed
    // first and destroyed last.
    Configuration conf;
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    AtomClassifier classifier;
    DataType const* u = tm.get_simple_type("U", false);
    Symbol const* f = tm.make_symbol("f", tm.get_function_type({u}, u));
    Term_ const* a = constant("a", u);
    Term_ const* b = constant("b", u);
    Term_ const* c = constant("c", u);
    Term_ const* p = constant("p", tm.get_bool_type());
    Term_ const* q = constant("q", tm.get_bool_type());

    ClassifierTest() { classifier.set_solver(&solver); }

    Term_ const* constant(char const* name, DataType const* type)
    {
        return tm.make_constant(tm.make_symbol(name, type));
    }
    Term_ const* fa(Term_ const* x) { return tm.make_term(f, {x}); }
    // Asking again for a term that already has a variable returns that same variable. Tests rely
    // on this when they look up an atom that the sink has already turned into a literal.
    int var_of(Term_ const* t)
    {
        int v;
        solver.make_proxy(t, &v);
        return v;
    }
    // The caller owns the one reference a new clause starts with and must release it. References
    // taken by the classifier come on top of that.
    dpll::Clause* clause(std::vector<dpll::Lit> const& lits) { return dpll::Clause_new(false, 0, lits, false, false); }
};

// Returns a marker text when nothing is thrown, so a missing exception shows up as a readable
// mismatch instead of passing silently.
std::string error_of(std::function<void()> const& fn)
{
    try {
        fn();
    } catch (Exception const& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(ClassifierTest, GroupsAreNumberedAndNeverReused)
{
    EXPECT_EQ(0, classifier.new_group_index());
    classifier.push_backtrack_point();
    EXPECT_EQ(1, classifier.new_group_index());
    int v = var_of(tm.make_equal(a, b));
    classifier.add_atom(v, 1);
    classifier.pop_backtrack_point();
    // The pop takes back the filing of v but not the group: the count stays at 2 and the next
    // index is 2, so an index handed out in a popped scope cannot come to mean another group.
    EXPECT_EQ(2, classifier.num_groups());
    EXPECT_FALSE(classifier.has_atom(v, 1));
    EXPECT_EQ(2, classifier.new_group_index());
    // Filing into group 5 makes groups 3 to 5.
    classifier.add_atom(v, 5);
    EXPECT_EQ(6, classifier.num_groups());
    EXPECT_TRUE(classifier.has_atom(v, 5));
    // Asking about a group past the end answers false.
    EXPECT_FALSE(classifier.has_atom(v, 6));
    EXPECT_FALSE(classifier.has_atom(-1));
}

TEST_F(ClassifierTest, NoCurrentGroupFailsBeforeAnyChange)
{
    int v = var_of(p);
    EXPECT_EQ("No interpolation group for atom: " + std::to_string(v), error_of([&] { classifier.add_atom(v, -1); }));
    dpll::Clause* cl = clause({dpll::mk_lit(v)});
    // Position 0 means the message starts with this text; what follows it, describing the clause,
    // is left open.
    EXPECT_EQ(0, error_of([&] { classifier.add_clause(cl, -1); }).find("No interpolation group for clause: "));
    // Still the test's own reference alone, so the refusal comes before the classifier retains the
    // clause or creates a group.
    EXPECT_EQ(1u, cl->refcount());
    EXPECT_EQ(0, classifier.num_groups());
    dpll::release(cl);
}

// A pop undoes only what its scope filed: an atom filed before the scope
// stays, and its symbols are counted down once.
TEST_F(ClassifierTest, PopUndoesOnlyTheScopesFilings)
{
    int g = classifier.new_group_index();
    int ab = var_of(tm.make_equal(a, fa(b)));
    classifier.add_atom(ab, g);
    classifier.push_backtrack_point();
    // This second filing must leave nothing on the undo trail. If it did, the pop would remove an
    // atom that belongs to the outer scope, and the counts of a, b and f would drop with it.
    classifier.add_atom(ab, g);
    int cc = var_of(tm.make_equal(c, c));
    classifier.add_atom(cc, g);
    // 99 is a bare number with no term behind it; backtrack-point atoms are undone by the same pop
    // as filings.
    classifier.add_btpoint_atom(99);
    EXPECT_TRUE(classifier.is_btpoint_atom(99));
    classifier.set_A_groups({g});
    EXPECT_TRUE(classifier.term_is_A_pure(c));
    classifier.pop_backtrack_point();
    EXPECT_TRUE(classifier.has_atom(ab, g));
    EXPECT_FALSE(classifier.has_atom(cc, g));
    EXPECT_FALSE(classifier.is_btpoint_atom(99));
    classifier.set_A_groups({g});
    // f(a) was never filed itself. It is pure because f and a both occur in a = f(b), which
    // survived the pop, while c occurred only in the popped atom c = c.
    EXPECT_TRUE(classifier.term_is_A_pure(fa(a)));
    EXPECT_FALSE(classifier.term_is_A_pure(c));
}

TEST_F(ClassifierTest, ClausesHoldOneReferencePerEntry)
{
    int g = classifier.new_group_index();
    dpll::Clause* kept = clause({dpll::mk_lit(var_of(p))});
    classifier.add_clause(kept, g);
    classifier.push_backtrack_point();
    dpll::Clause* scoped = clause({dpll::mk_lit(var_of(q))});
    classifier.add_clause(scoped, g);
    classifier.add_clause(scoped, g);
    classifier.add_clause(kept, g);
    // One reference is the test's and one the classifier's. Filing kept again inside the scope
    // adds none, so the pop must not give one back either: kept stays at 2, while scoped, filed
    // twice but held once, falls from 2 to 1.
    EXPECT_EQ(2u, kept->refcount());
    EXPECT_EQ(2u, scoped->refcount());
    classifier.pop_backtrack_point();
    EXPECT_EQ(2u, kept->refcount());
    EXPECT_EQ(1u, scoped->refcount());
    classifier.set_A_groups({g});
    EXPECT_TRUE(classifier.is_of_A(kept));
    EXPECT_FALSE(classifier.is_of_A(scoped));
    dpll::release(scoped);
    dpll::release(kept);
}

TEST_F(ClassifierTest, SidesOfAQuery)
{
    int g0 = classifier.new_group_index();
    int g1 = classifier.new_group_index();
    int x = var_of(tm.make_equal(a, b));
    int y = var_of(tm.make_equal(b, c));
    classifier.add_atom(x, g0);
    classifier.add_atom(y, g1);
    dpll::Clause* cl = clause({dpll::mk_lit(x)});
    classifier.add_clause(cl, g0);

    // No A group: everything filed is B.
    classifier.set_A_groups(std::vector<int>{});
    EXPECT_FALSE(classifier.is_of_A(cl));
    EXPECT_TRUE(classifier.is_of_B(cl));
    EXPECT_FALSE(classifier.atom_is_of_A(x));
    EXPECT_TRUE(classifier.atom_is_of_B(x));

    // 7 and -1 name no existing group; they are passed over without an error and g0 still becomes
    // A.
    classifier.set_A_groups({g0, 7, -1});
    EXPECT_TRUE(classifier.atom_is_of_A(x));
    EXPECT_FALSE(classifier.atom_is_of_B(x));
    EXPECT_TRUE(classifier.atom_is_of_B(y));
    // b occurs in a = b of g0 and in b = c of g1, so both sides know it; a occurs in g0 alone.
    EXPECT_TRUE(classifier.symbol_is_common(b->get_symbol(), false));
    EXPECT_FALSE(classifier.symbol_is_common(a->get_symbol(), false));
    // The status is 0 for a term only A can hold, 1 for one that B can hold, which includes the
    // shared b, and 2 for a = c, which needs a symbol from each side.
    EXPECT_EQ(0, classifier.get_term_status(a));
    EXPECT_EQ(1, classifier.get_term_status(c));
    EXPECT_EQ(1, classifier.get_term_status(b));
    EXPECT_EQ(2, classifier.get_term_status(tm.make_equal(a, c)));
    EXPECT_TRUE(classifier.term_is_AB_mixed(tm.make_equal(a, c)));

    // Temporary atoms count until the next build.
    int z = var_of(p);
    EXPECT_FALSE(classifier.atom_is_of_A(z));
    classifier.add_temporary_A_atom(z);
    EXPECT_TRUE(classifier.atom_is_of_A(z));
    // This builds the sides afresh with group 0 as A, so x stays in A while z, which no group
    // holds, is lost.
    classifier.set_frontier(0);
    EXPECT_FALSE(classifier.atom_is_of_A(z));
    EXPECT_TRUE(classifier.atom_is_of_A(x));
    // A filing after the build is answered from the groups again.
    classifier.add_atom(z, g0);
    EXPECT_TRUE(classifier.atom_is_of_A(z));
    dpll::release(cl);
}

TEST_F(ClassifierTest, InterpretedSymbolsAndMixedTerms)
{
    // Numbers and equality are interpreted, so this term fits either side even though no group
    // exists yet. It gets status 1, just as a shared term does.
    Term_ const* only_interpreted = tm.make_equal(tm.make_number(QNumber(1)), tm.make_number(QNumber(2)));
    EXPECT_TRUE(classifier.symbol_is_common(tm.get_true_symbol(), false));
    EXPECT_TRUE(classifier.term_is_A_pure(only_interpreted));
    EXPECT_EQ(1, classifier.get_term_status(only_interpreted));
    EXPECT_FALSE(classifier.term_is_AB_mixed(only_interpreted));
    EXPECT_FALSE(classifier.term_is_mixed(only_interpreted));

    for (int i = 0; i < 3; ++i) {
        classifier.new_group_index();
    }
    classifier.add_atom(var_of(tm.make_equal(a, fa(b))), 0);
    classifier.add_atom(var_of(tm.make_equal(c, c)), 1);
    Term_ const* t = fa(a);
    // Mixed in this sense does not mean that no group fits: f(a) is reported as mixed, yet group 0
    // is compatible with it, since a = f(b) brings in both f and a.
    EXPECT_TRUE(classifier.term_is_mixed(t));
    EXPECT_EQ(std::vector<int>{0}, classifier.get_compatible_groups(t, false));
    EXPECT_TRUE(classifier.are_compatible(t, b, false));
    // c occurs only in group 1 and f(a) fits only group 0, so no single group can hold both; b
    // works above because it is in group 0 too.
    EXPECT_FALSE(classifier.are_compatible(t, c, false));
    // The atom of a group is never mixed.
    EXPECT_FALSE(classifier.term_is_mixed(tm.make_equal(a, fa(b))));
}

TEST_F(ClassifierTest, ResetAndGcDropClauses)
{
    int g = classifier.new_group_index();
    dpll::Clause* cl = clause({dpll::mk_lit(var_of(p))});
    dpll::Clause* only_ours = clause({dpll::mk_lit(var_of(q))});
    classifier.add_clause(cl, g);
    classifier.add_clause(only_ours, g);
    // From here the classifier holds the last reference to only_ours, so the test must not touch
    // that pointer after the collection below.
    dpll::release(only_ours);
    classifier.gc(true);
    // The collection leaves cl at two references, because the test still holds it besides the
    // classifier.
    EXPECT_EQ(1u, cl->refcount() - 1);
    classifier.reset_group(g);
    EXPECT_EQ(1u, cl->refcount());
    // Resetting a group empties it and returns its clause references, but the group keeps its
    // number.
    EXPECT_EQ(1, classifier.num_groups());
    dpll::release(cl);
}

// The sink files each atom and clause of the conversion under the current group.
struct SinkTest : ClassifierTest {
    DpllClauseSink dpll_sink{&tm, &solver, nullptr, false};
    itp::AtomClassifierSink sink{&tm, &classifier, &dpll_sink};
};

TEST_F(SinkTest, FilesAtomsAndClausesOnce)
{
    int g0 = classifier.new_group_index();
    int g1 = classifier.new_group_index();
    classifier.set_current_group(g0);
    classifier.push_backtrack_point();
    sink.begin_clause(false);
    // The two negations cancel, so the literal filed is p itself, as the comparison below shows.
    // The second argument of add_literal negates, which turns q into its negative literal.
    sink.add_literal(tm.make_not(tm.make_not(p)), false);
    sink.add_literal(q, true);
    sink.end_clause();
    int vp = var_of(p);
    EXPECT_EQ((std::vector<dpll::Lit>{dpll::mk_lit(vp), dpll::mk_lit(var_of(q), true)}),
              std::vector<dpll::Lit>(dpll_sink.literals.begin(), dpll_sink.literals.begin() + 2));
    EXPECT_TRUE(classifier.has_atom(vp, g0));
    // Old atom in the same group: no second filing, so one pop removes it.
    sink.begin_clause(false);
    sink.add_literal(p, false);
    sink.add_literal(q, false);
    sink.end_clause();
    // Old atom of another group: filed there too.
    classifier.set_current_group(g1);
    sink.begin_clause(false);
    sink.add_literal(p, false);
    sink.add_literal(tm.make_equal(a, b), false);
    sink.end_clause();
    EXPECT_TRUE(classifier.has_atom(vp, g0));
    EXPECT_TRUE(classifier.has_atom(vp, g1));
    // A label never used in a literal stays in no group.
    Term_ const* label = constant("lbl", tm.get_bool_type());
    sink.create_label(label);
    EXPECT_FALSE(classifier.has_atom(var_of(label)));
    // One pop clears the filings of p in both g0 and g1, although the current group changed in
    // between; has_atom without a group asks about any group.
    classifier.pop_backtrack_point();
    EXPECT_FALSE(classifier.has_atom(vp));
}

TEST_F(SinkTest, ClauseWithoutObjectIsNotFiled)
{
    classifier.set_current_group(classifier.new_group_index());
    sink.begin_clause(false);
    sink.add_literal(p, false);
    sink.add_literal(p, true);
    // p together with its negation is a tautology, for which the solver makes no clause object;
    // the sink has to cope with a null result and file nothing.
    EXPECT_EQ(nullptr, sink.end_clause());
    classifier.set_current_group(-1);
    sink.begin_clause(false);
    // q has no variable yet, so the message names the number the solver would hand out next.
    EXPECT_EQ("No interpolation group for atom: " + std::to_string(solver.next_var()),
              error_of([&] { sink.add_literal(q, false); }));
    // p already has a variable and was filed in a group by the first clause, but that does not
    // exempt it: without a current group a known atom is refused as well.
    EXPECT_EQ("No interpolation group for atom: " + std::to_string(var_of(p)),
              error_of([&] { sink.add_literal(p, false); }));
}

} // namespace
} // namespace bron
