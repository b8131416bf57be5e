/*
 * Exercises the EUF interpolator at three levels: its helpers on hand-built proofs, the splitting
 * and re-proving of conflicts taken from an E-graph, and random problems run through the
 * theory-solver interface. A classifier says which side, A or B, an atom or symbol belongs to; it
 * is filled before a proof is split or interpolated, and splitting adds new atoms to it. Results
 * are judged by other means: a proof checker, a brute-force satisfiability test and the library's
 * own solver. Returned proofs carry a reference that the test has to release.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/eq_itp_map.h"
#include "itp/theory_atom_classifier.h"
#include "proof/proof_manager.h"
#include "theories/euf/egraph.h"
#include "theories/euf/euf_interpolator.h"
#include "theories/euf/euf_solver_interface.h"
#include "euf_test_util.h"

namespace bron {
namespace {

using euf::AbClassifier;
typedef euf::Interpolator Itp;

// Sides of symbols and atoms, as the interpolation framework keeps them.
struct SetClassifier : AbClassifier {
    explicit SetClassifier(TermManager& tm) : tm(tm) {}
    // Puts the symbols of t on a side (0 A, 1 B).
    void add_symbols(int side, Term_ const* t)
    {
        std::vector<Term_ const*> stack{t};
        while (!stack.empty()) {
            Term_ const* x = stack.back();
            stack.pop_back();
            // Interpreted symbols such as equality are recorded too; classify looks at them only
            // when all_symbols is set.
            symbols[side].insert(x->get_symbol());
            for (std::size_t i = 0; i < x->get_arity(); ++i) {
                stack.push_back(x->get_child(i));
            }
        }
    }
    status of(bool a, bool b) const
    {
        // The two-sided case has to be tested first, since a alone would already give A_LOCAL.
        return a && b ? AB_COMMON : a ? A_LOCAL : b ? B_LOCAL : UNKNOWN;
    }
    status classify_atom(Term_ const* atom) const override
    {
        return of(atoms[0].count(atom) != 0, atoms[1].count(atom) != 0);
    }
    status classify(Term_ const* t, bool all_symbols) const override
    {
        // A term belongs to a side when each symbol looked at is there. With f on both sides, a on
        // A and b on B, f(a) leaves all_a true and all_b false, hence A_LOCAL; f(a) = f(b) leaves
        // neither, hence AB_MIXED. A term with no symbol to look at keeps both and counts as
        // common.
        bool all_a = true;
        bool all_b = true;
        std::vector<Term_ const*> stack{t};
        while (!stack.empty()) {
            Term_ const* x = stack.back();
            stack.pop_back();
            Symbol const* s = x->get_symbol();
            if (all_symbols || !tm.is_interpreted(s)) {
                bool a = symbols[0].count(s) != 0;
                bool b = symbols[1].count(s) != 0;
                if (!a && !b) {
                    // One symbol on neither side settles the answer, whatever the rest of the term
                    // holds.
                    return UNKNOWN;
                }
                all_a = all_a && a;
                all_b = all_b && b;
            }
            for (std::size_t i = 0; i < x->get_arity(); ++i) {
                stack.push_back(x->get_child(i));
            }
        }
        return all_a || all_b ? of(all_a, all_b) : AB_MIXED;
    }
    void add_A_atom(Term_ const* atom) override
    {
        atoms[0].insert(atom);
        // The atom's symbols join the side as well, so adding an atom can turn a term that was
        // local to B into a common one.
        add_symbols(0, atom);
    }
    void add_B_atom(Term_ const* atom) override
    {
        atoms[1].insert(atom);
        add_symbols(1, atom);
    }
    TermManager& tm;
    std::set<Symbol const*> symbols[2];
    std::set<Term_ const*> atoms[2];
};

// The framework's map of split equalities.
struct SplitMap : euf::EqSplitMap {
    euf::EqSplit const* find(Term_ const* atom) const override
    {
        auto it = splits.find(atom);
        return it == splits.end() ? nullptr : &it->second;
    }
    // A second split of the same atom replaces the first.
    void insert(Term_ const* atom, euf::EqSplit const& s) override { splits[atom] = s; }
    std::map<Term_ const*, euf::EqSplit> splits;
};

struct InterpolatorTest : ::testing::Test {
    // Proof recording is switched on here, before a test can assert anything on g.
    InterpolatorTest() : sig(tm), cls(tm), g(&tm), itp(&tm, &g) { g.proofs_enabled_ = true; }
    // Asserts the literals on the E-graph and returns the proof of its conflict.
    euf::EqProof* conflict(std::vector<std::pair<Term_ const*, bool>> const& lits)
    {
        for (auto const& l : lits) {
            g.tell_atom(l.first);
        }
        for (auto const& l : lits) {
            g.push_constraint(l.first, l.second);
        }
        EXPECT_FALSE(g.check());
        std::vector<Term_ const*> atoms;
        bool first_negated = false;
        // The returned proof comes with a reference, which the calling test releases.
        return g.get_conflict(atoms, first_negated);
    }
    // tm comes first because the other members are built on it; itp also needs g, so it comes
    // after g.
    TermManager tm;
    testutil::EufSignature sig;
    SetClassifier cls;
    euf::Solver g;
    Itp itp;
};

// f(a) = f(b) by congruence through a = c (A) and c = b (B): the edge
// between the sides is split through f(c).
TEST_F(InterpolatorTest, ColouringSplitsACongruenceBetweenTheSides)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    Term_ const* fa = sig.F(a);
    Term_ const* fb = sig.F(b);
    Term_ const* diseq = sig.eq(fa, fb);
    cls.add_A_atom(sig.eq(a, c));
    cls.add_B_atom(sig.eq(c, b));
    // None of the atoms filed above mentions f, and f(c) is a term the colouring has to introduce.
    // Putting f and c on both sides makes f(c) common, f(a) local to A and f(b) local to B.
    cls.add_symbols(0, sig.F(c));
    cls.add_symbols(1, sig.F(c));
    euf::EqProof* p = conflict({{sig.eq(a, c), true}, {sig.eq(c, b), true}, {diseq, false}});
    auto* neq = dynamic_cast<euf::EqNeq*>(p);
    ASSERT_NE(nullptr, neq);
    // make_graph and make_colored take no classifier argument, so it has to be set beforehand.
    itp.set_classifier(&cls);
    Itp::EufItpGraph graph;
    // neq->proof proves f(a) = f(b), the equality that the asserted disequality denies.
    ASSERT_TRUE(itp.make_graph(diseq, neq->proof, &graph));
    Itp::EufItpGraph colored;
    ASSERT_TRUE(itp.make_colored(graph, &colored));
    ASSERT_NE(nullptr, colored.path);
    ASSERT_EQ(2u, colored.path->size());
    Itp::EufItpEdge e1 = (*colored.path)[0];
    Itp::EufItpEdge e2 = (*colored.path)[1];
    Term_ const* fc = sig.F(c);
    EXPECT_TRUE((e1 == Itp::EufItpEdge{fa, fc}));
    EXPECT_TRUE((e2 == Itp::EufItpEdge{fc, fb}));
    // False colours an edge for A and true for B: f(a) = f(c) rests on a = c, and f(c) = f(b) on c
    // = b.
    EXPECT_FALSE(colored.colors[e1]);
    EXPECT_TRUE(colored.colors[e2]);
    // f has one argument, so the path that justifies the edge is at index 0.
    EXPECT_EQ("[ (a -- c) ]", itp.path_to_str(colored.parents[e1].at(0)));
    EXPECT_EQ("[ (c -- b) ]", itp.path_to_str(colored.parents[e2].at(0)));
    std::string text = itp.graph_to_str(colored);
    EXPECT_EQ(0u, text.find("BEGIN GRAPH\n[ ((f a) -- (f c)) ((f c) -- (f b)) ]\nPARENTS\n"));
    EXPECT_NE(std::string::npos, text.find("EDGE COLORS\n"));
    proof::Proof::release(p);
}

TEST_F(InterpolatorTest, DumpsOfEmptyGraphAndIdenticalArguments)
{
    Itp::EufItpGraph empty;
    EXPECT_EQ("BEGIN GRAPH\n[ ]\nPARENTS\nEDGE COLORS\nEND GRAPH\n", itp.graph_to_str(empty));
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    auto* congr = new euf::EqCongr(sig.G(a, b), sig.G(a, c));
    // The null argument is the identical pair a, a and is printed as REFL.
    congr->args = {nullptr, new euf::EqHyp(b, c, sig.eq(b, c))};
    testing::internal::CaptureStdout();
    itp.dump_proof(congr);
    EXPECT_EQ("(EQCONGR: <(g a b) : (g a c)>\n (REFL)\n (EQHYP: (= b c)))\n", testing::internal::GetCapturedStdout());
    proof::Proof::release(congr);
}

TEST_F(InterpolatorTest, ErrorsNameTheProblem)
{
    Term_ const* a = sig.c("a");
    Term_ const* one = tm.make_number(QNumber(1));
    euf::EqNumericRel rel(one, one, sig.eq(a, a), nullptr, nullptr);
    struct Case {
        euf::EqProof* proof;
        bool split;
        std::string message;
    } cases[] = {
        {&rel, false, "EqNumericRel unsupported"},
        {nullptr, false, "unrecognized proof"},
        {nullptr, true, "unkown proof step"},
        {&rel, true, "unkown proof step"},
    };
    SplitMap map;
    // The same two proofs go to both entry points, since the message depends on the entry point as
    // well as the proof. Messages are compared whole, letter for letter.
    for (Case const& c : cases) {
        try {
            if (c.split) {
                itp.split_mixed_proof(&cls, c.proof, map);
            } else {
                itp.get_interpolant(&cls, c.proof);
            }
            // Reached when the call returns normally, which fails the case.
            ADD_FAILURE() << c.message;
        } catch (Itp::error const& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
    // An unclassified term in a congruence edge.
    EXPECT_THROW(itp.are_compatible(sig.F(sig.c("zz")), sig.F(a)), Itp::error);
}

// A middle term of integer operators over Real arguments takes the rational symbol.
TEST_F(InterpolatorTest, MiddleTermsOfMixedTypesUseRationalSymbols)
{
    Term_ const* i = tm.make_constant(tm.make_symbol("i", tm.get_integer_type()));
    Term_ const* j = tm.make_constant(tm.make_symbol("j", tm.get_integer_type()));
    Term_ const* r = tm.make_constant(tm.make_symbol("r", tm.get_rational_type()));
    Term_ const* plus = tm.make_plus(i, j);
    Term_ const* leq = tm.make_leq(i, j);
    // Integer arguments give back the very same term, so terms can be compared by pointer.
    EXPECT_EQ(plus, itp.make_term_nosimpl(plus->get_symbol(), {i, j}));
    // One rational argument is enough to change the symbol, in either position: {r, j} here, {i,
    // r} for the comparison.
    EXPECT_EQ(tm.get_rat_plus_symbol(), itp.make_term_nosimpl(plus->get_symbol(), {r, j})->get_symbol());
    EXPECT_EQ(tm.get_rat_leq_symbol(), itp.make_term_nosimpl(leq->get_symbol(), {i, r})->get_symbol());
    Term_ const* eq = itp.make_term_nosimpl(tm.make_equal(i, j)->get_symbol(), {r, j});
    // The expected symbol is read off an equality r = j that the manager builds itself.
    EXPECT_EQ(tm.make_equal(r, j)->get_symbol(), eq->get_symbol());
}

// An error between the checkpoint and its backtrack leaves nothing behind:
// after a failed re-proof with a = b asserted, a = c no longer follows from
// b = c alone.
TEST_F(InterpolatorTest, ReproofGraphIsBacktrackedOnErrors)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    auto* broken = new euf::EqTrans(a, c);
    // A valid hypothesis beside a null step lets the failure come when a = b is already on the
    // graph.
    broken->steps = {nullptr, new euf::EqHyp(a, b, sig.eq(a, b))};
    hsh::HashSet<Term_ const*> atoms;
    EXPECT_THROW(itp.recompute_proof(nullptr, broken, &atoms), Itp::error);
    proof::Proof::release(broken);
    // The claim a = c carries the atom b = c, which does not justify it. Were a = b left over from
    // the failed call, a = b and b = c would prove it and nothing would be thrown.
    auto* claim = new euf::EqHyp(a, c, sig.eq(b, c));
    EXPECT_THROW(itp.recompute_proof(nullptr, claim, &atoms), euf::Solver::error);
    proof::Proof::release(claim);
    // After two failures the same interpolator still has to re-prove a plain hypothesis.
    auto* good = new euf::EqHyp(b, c, sig.eq(b, c));
    euf::EqProof* again = itp.recompute_proof(nullptr, good, &atoms);
    ASSERT_NE(nullptr, again);
    std::set<Term_ const*> used;
    // The checker returns an empty string for a valid proof and collects its hypotheses in used.
    EXPECT_EQ("", testutil::check_eq_proof(tm, again, used));
    EXPECT_EQ(b, again->get_left());
    proof::Proof::release(again);
    proof::Proof::release(good);
}

// A hypothesis joining an atom to false is that atom asserted false: the
// re-proof asserts it so, and proves again what the E-graph proved.
TEST_F(InterpolatorTest, ReproofKeepsAtomsAssertedFalse)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    struct Case {
        char const* what;
        Term_ const* asserted_false;
        Term_ const* implied_false;
    };
    // With a = b true, P(b) false forces P(a) false, and b = c false forces a = c false.
    for (Case k : std::vector<Case>{{"predicate", sig.P(b), sig.P(a)}, {"equality", sig.eq(b, c), sig.eq(a, c)}}) {
        // A new E-graph per case keeps the literals of the first case out of the second.
        euf::Solver e(&tm);
        e.proofs_enabled_ = true;
        Term_ const* ab = sig.eq(a, b);
        for (Term_ const* t : {ab, k.asserted_false, k.implied_false}) {
            e.tell_atom(t);
        }
        e.push_constraint(k.asserted_false, false);
        e.push_constraint(ab, true);
        ASSERT_TRUE(e.check()) << k.what;
        std::vector<Term_ const*> reasons;
        bool first_negated = false;
        auto* neq = dynamic_cast<euf::EqNeq*>(e.get_implied_reason(k.implied_false, true, reasons, first_negated));
        ASSERT_NE(nullptr, neq) << k.what;
        hsh::HashSet<Term_ const*> atoms;
        euf::EqProof* again = itp.recompute_proof(k.implied_false, neq->proof, &atoms);
        std::set<Term_ const*> used;
        EXPECT_EQ("", testutil::check_eq_proof(tm, again, used)) << k.what;
        // Both asserted atoms must turn up, the false one included: a re-proof that lost it would
        // have no ground for the conclusion.
        EXPECT_EQ((std::set<Term_ const*>{ab, k.asserted_false}), used) << k.what;
        proof::Proof::release(again);
        proof::Proof::release(neq);
    }
}

// The check files are numbered per call, and a link in their place is not followed.
TEST_F(InterpolatorTest, CheckFilesAreNumberedAndNeverFollowLinks)
{
    // mkdtemp overwrites the X's in place, so the template has to be a writable array.
    char dir_template[] = "/tmp/euf_itp_check_XXXXXX";
    char* dir = mkdtemp(dir_template);
    ASSERT_NE(nullptr, dir);
    char old_dir[4096];
    ASSERT_NE(nullptr, getcwd(old_dir, sizeof old_dir));
    // The check files are opened by bare name in the working directory, so the test moves into its
    // own directory and keeps the old path to return to.
    ASSERT_EQ(0, chdir(dir));
    std::string target = std::string(dir) + "/target";
    { std::ofstream(target.c_str()) << ""; }
    // The link takes the name that the second call will use. Following it would put text into
    // target.
    ASSERT_EQ(0, symlink(target.c_str(), "euf_a_imp_itp.001.smt"));
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* ab = sig.eq(a, b);
    cls.add_A_atom(ab);
    itp.set_classifier(&cls);
    auto* p = new euf::EqNeq(ab, new euf::EqHyp(a, b, ab), nullptr);
    // The calls use the numbers 000, 001 and 002, each with a pair of names, one for the A check
    // and one for the B check.
    for (int i = 0; i < 3; ++i) {
        itp.debug_dump_interpolation_check(p, tm.make_false());
    }
    proof::Proof::release(p);
    auto read = [](char const* name) {
        std::ifstream in(name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(0u, read("euf_a_imp_itp.000.smt").find("(benchmark unnamed"));
    // Number 002 shows that counting went on after the call that met the link.
    EXPECT_NE(std::string::npos, read("euf_b_and_itp.002.smt").find("QF_UF"));
    EXPECT_EQ("", read(target.c_str()));
    // rmdir takes an empty directory only, so the names go first; remove deletes the link itself,
    // and target has its own entry.
    for (char const* f : {"euf_a_imp_itp.000.smt", "euf_a_imp_itp.001.smt", "euf_a_imp_itp.002.smt",
                          "euf_b_and_itp.000.smt", "euf_b_and_itp.001.smt", "euf_b_and_itp.002.smt", "target"}) {
        std::remove(f);
    }
    ASSERT_EQ(0, chdir(old_dir));
    rmdir(dir);
}

// x = t1 (A), t1 = c (A), c = y (B) against x != y, an AB-mixed atom: the
// split goes through c, the first B-side term after x.
TEST_F(InterpolatorTest, MixedDisequalityIsSplitAtTheFirstSharedTerm)
{
    Term_ const* x = sig.c("x");
    Term_ const* t1 = sig.c("t1");
    Term_ const* c = sig.c("c");
    Term_ const* y = sig.c("y");
    // xy is filed on neither side. x is known to A and y to B, which makes it mixed, while c
    // occurs in an atom of each side and can serve as the shared term.
    Term_ const* xy = sig.eq(x, y);
    cls.add_A_atom(sig.eq(x, t1));
    cls.add_A_atom(sig.eq(t1, c));
    cls.add_B_atom(sig.eq(c, y));
    euf::EqProof* p = conflict({{sig.eq(x, t1), true}, {sig.eq(t1, c), true}, {sig.eq(c, y), true}, {xy, false}});
    SplitMap map;
    auto r = itp.split_mixed_proof(&cls, p, map);
    ASSERT_NE(nullptr, r.first);
    ASSERT_NE(nullptr, r.second);
    ASSERT_EQ(1u, map.splits.count(xy));
    euf::EqSplit s = map.splits[xy];
    EXPECT_EQ(x, s.a_term);
    EXPECT_EQ(y, s.b_term);
    EXPECT_EQ(c, s.shared);
    auto* first = dynamic_cast<euf::EqNeq*>(r.first);
    auto* second = dynamic_cast<euf::EqNeq*>(r.second);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The test does not rely on which end of a half comes first, so the ends are compared as sets.
    std::set<Term_ const*> ends1{first->get_left(), first->get_right()};
    std::set<Term_ const*> ends2{second->get_left(), second->get_right()};
    EXPECT_EQ((std::set<Term_ const*>{x, c}), ends1);
    EXPECT_EQ((std::set<Term_ const*>{y, c}), ends2);
    std::set<Term_ const*> used;
    // used gathers the hypotheses of both halves, so the set compared below is their union.
    EXPECT_EQ("", testutil::check_eq_proof(tm, first, used));
    EXPECT_EQ("", testutil::check_eq_proof(tm, second, used));
    EXPECT_EQ((std::set<Term_ const*>{sig.eq(x, t1), sig.eq(t1, c), sig.eq(c, y)}), used);
    // classify_atom reads the atom sets alone, so these answers show that the split filed x = c
    // with A and c = y with B.
    EXPECT_EQ(AbClassifier::A_LOCAL, cls.classify_atom(first->atom));
    EXPECT_EQ(AbClassifier::B_LOCAL, cls.classify_atom(second->atom));
    proof::Proof::release(r.first);
    proof::Proof::release(r.second);

    // The split hypothesis x = y is replaced by its halves in a later conflict.
    Term_ const* fx = sig.F(x);
    Term_ const* fy = sig.F(y);
    euf::Solver g2(&tm);
    g2.proofs_enabled_ = true;
    Term_ const* ffe = sig.eq(fx, fy);
    for (Term_ const* t : {xy, ffe}) {
        g2.tell_atom(t);
    }
    g2.push_constraint(xy, true);
    g2.push_constraint(ffe, false);
    std::vector<Term_ const*> atoms;
    bool fn = false;
    euf::EqProof* q = g2.get_conflict(atoms, fn);
    cls.add_symbols(0, fx);
    cls.add_symbols(1, fy);
    // This also puts y among the A symbols. f(x) = f(y) is then no longer mixed, and the conflict
    // comes back in one piece with a null second half.
    cls.add_A_atom(ffe);
    auto r2 = itp.split_mixed_proof(&cls, q, map);
    ASSERT_NE(nullptr, r2.first);
    EXPECT_EQ(nullptr, r2.second);
    std::set<Term_ const*> hyps;
    EXPECT_EQ("", testutil::check_eq_proof(tm, r2.first, hyps));
    // x = y is replaced by its halves x = c and y = c.
    EXPECT_EQ(2u, hyps.size());
    EXPECT_EQ(0u, hyps.count(xy));
    proof::Proof::release(r2.first);
    proof::Proof::release(q);

    // Nothing split under a conflict: it comes back as it is.
    auto same = itp.split_mixed_proof(&cls, p, map);
    // The same pointer comes back with a reference of its own, which is why p is released twice
    // below.
    EXPECT_EQ(p, same.first);
    EXPECT_EQ(nullptr, same.second);
    proof::Proof::release(same.first);
    proof::Proof::release(p);
}

// The formula with true and false folded away (the CNF conversion takes neither).
Term_ const* fold_constants(TermManager& tm, Term_ const* t)
{
    // The comparisons below are by pointer and rely on the manager handing out one true and one
    // false.
    Term_ const* T = tm.make_true();
    Term_ const* F = tm.make_false();
    switch (tm.get_tag(t->get_symbol())) {
    case SymbolTag::NOT: {
        Term_ const* a = fold_constants(tm, t->get_child(0));
        return a == T ? F : a == F ? T : tm.make_not(a);
    }
    case SymbolTag::AND:
    case SymbolTag::OR: {
        bool is_and = tm.get_tag(t->get_symbol()) == SymbolTag::AND;
        Term_ const* unit = is_and ? T : F;
        Term_ const* zero = is_and ? F : T;
        // unit doubles as the mark for nothing collected so far, so a lone surviving child is
        // returned bare: and(true, p, true) gives p, and a connective whose children all fold to
        // unit gives unit.
        Term_ const* r = unit;
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            Term_ const* a = fold_constants(tm, t->get_child(i));
            // One absorbing child decides the result: and(p, false) is false, or(p, true) is true.
            if (a == zero) {
                return zero;
            }
            if (a != unit) {
                r = r == unit ? a : is_and ? tm.make_and(r, a) : tm.make_or(r, a);
            }
        }
        return r;
    }
    default:
        // Atoms, true and false come back unchanged; connectives other than the three above are
        // not looked into.
        return t;
    }
}

typedef std::vector<std::pair<Term_ const*, bool>> Lits;

// Random A and B literal sets over A-local, B-local and shared constants and f
// of them.
void random_sides(std::mt19937& rng, testutil::EufSignature& sig, Lits lits[2])
{
    std::vector<Term_ const*> side_terms[2];
    for (int side = 0; side < 2; ++side) {
        std::string p = side == 0 ? "a" : "b";
        for (int i = 0; i < 2; ++i) {
            side_terms[side].push_back(sig.c(p + std::to_string(i)));
        }
    }
    std::vector<Term_ const*> shared{sig.c("s0"), sig.c("s1")};
    for (int side = 0; side < 2; ++side) {
        std::vector<Term_ const*> pool = side_terms[side];
        pool.insert(pool.end(), shared.begin(), shared.end());
        // The size is fixed before the loop because the pool grows in it: four constants become
        // eight terms, with f applied once and not nested.
        std::size_t base = pool.size();
        for (std::size_t i = 0; i < base; ++i) {
            pool.push_back(sig.F(pool[i]));
        }
        // Gives three to five literals a side.
        int n = 3 + static_cast<int>(rng() % 3);
        while (static_cast<int>(lits[side].size()) < n) {
            Term_ const* x = pool[rng() % pool.size()];
            Term_ const* y = pool[rng() % pool.size()];
            // An equality of a term with itself is drawn again. Repeats are kept, and two shared
            // terms can give the same atom to both sides, which the callers have to allow for.
            if (x != y) {
                // About one literal in four is a disequality; equalities alone between these terms
                // could not conflict.
                lits[side].emplace_back(sig.eq(x, y), rng() % 4 != 0);
            }
        }
    }
}

// One round's problem: its manager, its two sides and their union.
struct RandomProblem {
    explicit RandomProblem(std::mt19937& rng) : sig(tm)
    {
        conf.proof_generation = true;
        random_sides(rng, sig, lits);
        all = lits[0];
        all.insert(all.end(), lits[1].begin(), lits[1].end());
        // The verdict comes from the brute-force test, and conflict_proof then expects the solver
        // to agree with it.
        unsat = !testutil::brute_force_euf_sat(all);
    }
    Configuration conf;
    TermManager tm;
    testutil::EufSignature sig;
    Lits lits[2];
    Lits all;
    bool unsat = false;
};

// The E-graph's conflict proof of the literals (one reference to the caller).
proof::Proof* conflict_proof(TermManager& tm, EufSolverInterface& s, Lits const& lits)
{
    for (auto const& l : lits) {
        s.tell_atom(l.first);
        // TheoryLit takes a negation flag, the opposite of the sign kept in the pair.
        s.assume(TheoryLit(l.first, !l.second));
    }
    EXPECT_FALSE(s.check(true));
    std::vector<TheoryLit> out;
    // The literals are not used; the call is made before the proof of the conflict is fetched.
    s.get_conflict(out);
    proof::Proof* proof = s.get_conflict_proof();
    EXPECT_NE(nullptr, proof);
    std::set<Term_ const*> hyps;
    // The proof is checked before it is interpolated, so that a broken proof is not mistaken for a
    // wrong interpolant.
    EXPECT_EQ("", testutil::check_eq_proof(tm, static_cast<euf::EqProof*>(proof), hyps));
    return proof;
}

// The conjunction of the literals.
Term_ const* conj(TermManager& tm, Lits const& ls)
{
    // An empty list gives true, which library_unsat folds away before asserting.
    Term_ const* f = tm.make_true();
    for (auto const& l : ls) {
        f = tm.make_and(f, l.second ? l.first : tm.make_not(l.first));
    }
    return f;
}

// Whether the conjunction of the formulas is unsatisfiable, by the library
// itself (a constant folded away first).
bool library_unsat(TermManager& tm, std::vector<Term_ const*> const& fs)
{
    Configuration c;
    c.preprocessor.simplification = 0;
    // The environment works on the caller's term manager, so the formulas go in without being
    // translated.
    Environment env(c, &tm);
    for (Term_ const* f0 : fs) {
        Term_ const* f = fold_constants(tm, f0);
        if (f == tm.make_false()) {
            // A false formula settles the conjunction without the solver; true ones add nothing
            // and are skipped below.
            return true;
        }
        if (f != tm.make_true()) {
            env.assert_formula(f);
        }
    }
    // A result of 0 means unsatisfiable.
    return env.check() == 0;
}

// Checks I against its sides: A implies I, I and B are unsatisfiable, and
// every uninterpreted symbol of I is shared.
template <typename Shared>
void check_interpolant(TermManager& tm, Term_ const* itp, Lits const& a_side, Lits const& b_side, Shared shared)
{
    std::vector<Term_ const*> stack{itp};
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        stack.pop_back();
        // Interpreted symbols belong to neither side and may appear freely in an interpolant.
        if (!tm.is_interpreted(t->get_symbol())) {
            EXPECT_TRUE(shared(t->get_symbol())) << itp->to_str();
        }
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_child(i));
        }
    }
    EXPECT_TRUE(library_unsat(tm, {conj(tm, a_side), tm.make_not(itp)})) << "A does not imply " << itp->to_str();
    EXPECT_TRUE(library_unsat(tm, {itp, conj(tm, b_side)})) << itp->to_str() << " is consistent with B";
}

// Random A and B literal sets; each unsatisfiable pair's EUF conflict gets an
// interpolant I, checked against the sides.
TEST(EufInterpolation, RandomProblemsGiveInterpolants)
{
    // The fixed seed repeats the same problems on each run.
    std::mt19937 rng(4242);
    int checked = 0;
    // Satisfiable draws use up a round without counting; the lower bound after the loop keeps the
    // test from passing on too few interpolants.
    for (int round = 0; round < 400 && checked < 40; ++round) {
        RandomProblem p(rng);
        if (!p.unsat) {
            continue;
        }
        TermManager& tm = p.tm;
        Lits const* lits = p.lits;
        SetClassifier cls(tm);
        for (auto const& l : lits[0]) {
            cls.add_A_atom(l.first);
        }
        for (auto const& l : lits[1]) {
            cls.add_B_atom(l.first);
        }
        EufSolverInterface s(&p.conf.theory.euf, &tm);
        proof::Proof* proof = conflict_proof(tm, s, p.all);
        ASSERT_NE(nullptr, proof);
        Term_ const* itp = s.get_theory_interpolant(&cls, proof);
        // The interpolant is a term of tm and is still used below, after the proof has been given
        // back.
        proof::Proof::release(proof);
        ++checked;

        // A literal of an atom that both sides have counts on the B side.
        Lits a_side;
        Lits b_side = lits[1];
        for (auto const& l : lits[0]) {
            (cls.classify_atom(l.first) == AbClassifier::AB_COMMON ? b_side : a_side).push_back(l);
        }
        check_interpolant(tm, itp, a_side, b_side, [&](Symbol const* x) {
            return cls.symbols[0].count(x) != 0 && cls.symbols[1].count(x) != 0;
        });
    }
    EXPECT_GE(checked, 20);
}

// The query's classifier with the atoms filed in group 0 (A) or 1 (B), and
// the framework's lemma classifier over it, as the theory manager makes them.
struct FrameworkSides {
    FrameworkSides(Configuration& conf, TermManager& tm) : dpll(&conf.dpll, &tm) { groups.set_solver(&dpll); }
    int var_of(Term_ const* t)
    {
        int v = -1;
        // Filing and has_atom both go through this call, so they rely on make_proxy giving the
        // same variable for the same atom.
        dpll.make_proxy(t, &v);
        return v;
    }
    // Files the literals' atoms; an atom in both lists goes to B only.
    void file(Lits const& a, Lits const& b)
    {
        // B goes first, since the A loop asks whether an atom is already in group 1.
        for (auto const& l : b) {
            groups.add_atom(var_of(l.first), 1);
        }
        for (auto const& l : a) {
            if (!groups.has_atom(var_of(l.first), 1)) {
                groups.add_atom(var_of(l.first), 0);
            }
        }
        groups.set_A_groups({0});
        // Built once the groups are filled and A is named; the atoms are then registered with it
        // one by one.
        lemma.reset(new itp::TheoryAtomClassifier(&groups));
        for (Lits const* ls : {&a, &b}) {
            for (auto const& l : *ls) {
                lemma->add_atom(var_of(l.first));
            }
        }
    }
    // Declared before groups and lemma, which are set up on top of it, and so destroyed after
    // them.
    DpllSolver dpll;
    itp::AtomClassifier groups;
    std::unique_ptr<itp::TheoryAtomClassifier> lemma;
};

// The same check through the theory-solver interface with the framework's
// classifier, and the conflict's proof exported through the proof manager:
// an "euf-neq" root whose hypotheses are atoms of the problem.
TEST(EufInterpolation, FrameworkClassifierThroughTheSolverInterface)
{
    std::mt19937 rng(977);
    int checked = 0;
    for (int round = 0; round < 200 && checked < 15; ++round) {
        RandomProblem p(rng);
        if (!p.unsat) {
            continue;
        }
        TermManager& tm = p.tm;
        Lits const* lits = p.lits;
        FrameworkSides sides(p.conf, tm);
        sides.file(lits[0], lits[1]);
        Lits a_side;
        Lits b_side = lits[1];
        // Divides the literals by the rule that file uses, so the check and the classifier agree
        // on atoms found on both sides.
        for (auto const& l : lits[0]) {
            (sides.groups.has_atom(sides.var_of(l.first), 1) ? b_side : a_side).push_back(l);
        }
        EufSolverInterface s(&p.conf.theory.euf, &tm);
        // The interpolant and the export are asked for through the base class rather than the EUF
        // type.
        TheorySolver& ts = s;
        proof::Proof* proof = conflict_proof(tm, s, p.all);
        ASSERT_NE(nullptr, proof);
        Term_ const* itp = ts.get_theory_interpolant(sides.lemma.get(), proof);
        ++checked;
        check_interpolant(tm, itp, a_side, b_side, [&](Symbol const* x) {
            return sides.lemma->classify_symbol(x) == itp::TheoryAtomClassifier::AB_COMMON;
        });

        ProofManager pm(&tm, &sides.dpll, nullptr, proof);
        ExternalProof* root = ts.get_external_proof(&pm, proof);
        proof::Proof::release(proof);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(root, pm.find_in_cache(proof));
        EXPECT_STREQ("euf-neq", root->get_name());
        std::set<Term_ const*> atoms;
        for (auto const& l : p.all) {
            atoms.insert(l.first);
        }
        int hyps = 0;
        // A hypothesis with several parents is visited once for each, so hyps counts visits, not
        // distinct nodes; the test needs it to be above zero.
        std::vector<ExternalProof*> stack{root};
        while (!stack.empty()) {
            ExternalProof* n = stack.back();
            stack.pop_back();
            ASSERT_NE(nullptr, n);
            // Leaves carry a term, not a rule, and are skipped before a name is asked for.
            if (n->is_term()) {
                continue;
            }
            if (std::string(n->get_name()) == "euf-hyp") {
                ++hyps;
                ASSERT_EQ(1u, n->get_arity());
                // A hypothesis has its atom as its one child, and that atom must be one of the
                // problem's.
                EXPECT_EQ(1u, atoms.count(n->get_child(0)->get_term()));
            }
            for (std::size_t i = 0; i < n->get_arity(); ++i) {
                stack.push_back(n->get_child(i));
            }
        }
        EXPECT_GT(hyps, 0);
    }
    EXPECT_GE(checked, 10);
}

// A mixed disequality x != y, split through the interface into the
// framework's map: x = c becomes an A atom of the lemma classifier, c = y a B one.
TEST(EufInterpolation, FrameworkSplitOfAMixedDisequality)
{
    Configuration conf;
    conf.proof_generation = true;
    TermManager tm;
    testutil::EufSignature sig(tm);
    Term_ const* x = sig.c("x");
    Term_ const* c = sig.c("c");
    Term_ const* y = sig.c("y");
    Term_ const* xy = sig.eq(x, y);
    Lits a{{sig.eq(x, c), true}};
    Lits b{{sig.eq(c, y), true}};
    FrameworkSides sides(conf, tm);
    sides.file(a, b);
    EufSolverInterface s(&conf.theory.euf, &tm);
    TheorySolver& ts = s;
    // xy is asserted but filed in neither group. x is known to A alone and y to B alone, so the
    // atom is mixed and the conflict needs the split.
    proof::Proof* proof = conflict_proof(tm, s, {a[0], b[0], {xy, false}});
    ASSERT_NE(nullptr, proof);
    itp::EqItpMap map(&tm);
    // The map is given the classifier before the split, so that the atoms of the new halves can be
    // filed there.
    map.set_classifier(sides.lemma.get());
    auto parts = ts.split_mixed_proof(sides.lemma.get(), proof, map);
    // The halves carry their own references, so the whole conflict can be given back before they
    // are read.
    proof::Proof::release(proof);
    ASSERT_NE(nullptr, parts.first);
    ASSERT_NE(nullptr, parts.second);
    ASSERT_EQ(1u, map.splits.count(xy));
    itp::EqItpInfo info = map.splits.find(xy)->second;
    EXPECT_EQ(x, info.a);
    EXPECT_EQ(y, info.b);
    EXPECT_EQ(c, info.c);
    auto* first = dynamic_cast<euf::EqNeq*>(parts.first);
    auto* second = dynamic_cast<euf::EqNeq*>(parts.second);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(itp::TheoryAtomClassifier::A_LOCAL, sides.lemma->classify_atom(first->atom));
    EXPECT_EQ(itp::TheoryAtomClassifier::B_LOCAL, sides.lemma->classify_atom(second->atom));
    // Each half is a conflict of its own side: its interpolant is false (A) or true (B).
    Term_ const* i1 = ts.get_theory_interpolant(sides.lemma.get(), parts.first);
    Term_ const* i2 = ts.get_theory_interpolant(sides.lemma.get(), parts.second);
    // The solver decides here, so an interpolant that is equivalent to false without being the
    // constant itself passes too.
    EXPECT_TRUE(library_unsat(tm, {i1})) << i1->to_str();
    EXPECT_TRUE(library_unsat(tm, {tm.make_not(i2)})) << i2->to_str();
    proof::Proof::release(parts.first);
    proof::Proof::release(parts.second);
}

} // namespace
} // namespace bron
