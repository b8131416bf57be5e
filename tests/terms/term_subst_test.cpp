/*
 * Tests term substitution, the visitor that walks terms, and copying terms and types between
 * managers. A substitution keeps a map from old to new terms and a vector of marks for visited
 * ones; callers may supply both, and the tests check what is left in them after success, error and
 * nested use. Walks must visit shared subterms once and must not recurse, which chains of a
 * million applications put to the test. Expected results are usually built in the same manager and
 * compared by pointer, since equal terms are one object.
 */
#include <functional>

#include <gtest/gtest.h>

#include "terms_test_util.h"

#include "terms/term_manager.h"
#include "terms/term_visitor.h"

namespace bron {
namespace {

using test::error_of;

// The members are initialized in order: tm first, then the types, then the symbols and constants
// that need them. f takes one Int and g takes two, both returning Int.
class SubstTest : public ::testing::Test {
protected:
    TermManager tm;
    const DataType* i = tm.get_integer_type();
    const DataType* r = tm.get_rational_type();
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({i}, i));
    const Symbol* g = tm.make_symbol("g", tm.get_function_type({i, i}, i));
    const Term_* x = var("x", i);
    const Term_* y = var("y", i);
    const Term_* z = var("z", i);

    const Term_* var(const std::string& name, const DataType* t) { return tm.make_constant(tm.make_symbol(name, t)); }
    const Term_* F(const Term_* a) { return tm.make_uninterpreted_function(f, {a}); }
    const Term_* G(const Term_* a, const Term_* b) { return tm.make_uninterpreted_function(g, {a, b}); }
};

// All replacements happen at once. With x -> f(x), searching the result again would find x in it
// forever.
TEST_F(SubstTest, ReplacementsAreNotSearchedAgain)
{
    EXPECT_EQ(tm.substitute(G(x, x), {x}, {F(x)}), G(F(x), F(x)));
    hsh::HashMap<const Term_*, const Term_*> cache;
    // The map doubles as the substitution: its initial entries are the replacements. With x -> y
    // and y -> z, f(x) must become f(y); following the second entry as well would give f(z).
    cache[x] = y;
    cache[y] = z;
    std::vector<bool> marks;
    EXPECT_EQ(tm.substitute(F(x), cache, marks, false), F(y));
    // Marks are indexed scratch state that the caller may pass to the next call, so a bit left set
    // would make that call treat a term as already visited.
    for (bool m : marks) {
        EXPECT_FALSE(m);
    }
    // The root itself is a key.
    EXPECT_EQ(tm.substitute(x, cache, marks, false), y);
}

// The map also collects the results for rebuilt subterms, so a later call with the same map can
// answer from it.
TEST_F(SubstTest, CacheIsReused)
{
    hsh::HashMap<const Term_*, const Term_*> cache;
    std::vector<bool> marks;
    const Term_* t = G(F(x), y);
    const Term_* once = tm.substitute(t, {x}, {z}, cache, marks);
    EXPECT_EQ(once, G(F(z), y));
    // The intermediate step f(x) -> f(z) is stored too, not just the replacement x -> z.
    EXPECT_EQ(cache.find(F(x))->second, F(z));
    // Taken after the expected terms above were built, so growth from here on could come only from
    // the second substitution.
    std::size_t terms = tm.get_term_bank()->size();
    EXPECT_EQ(tm.substitute(t, cache, marks, false), once);
    EXPECT_EQ(tm.get_term_bank()->size(), terms);
}

TEST_F(SubstTest, ArgumentAndTypeChecks)
{
    hsh::HashMap<const Term_*, const Term_*> cache;
    std::vector<bool> marks;
    // Two keys with one replacement: the lengths are compared before the first pair is entered, so
    // the map stays empty.
    EXPECT_EQ(error_of([&] { tm.substitute(x, {x, y}, {z}, cache, marks); }), "Incompatible arguments to substitute");
    EXPECT_EQ(cache.size(), 0u);

    const Term_* re = var("re", r);
    const Term_* sum = tm.make_plus(re, re);
    // An Int term may replace a Real one; the rebuilt node keeps its symbol.
    EXPECT_EQ(tm.substitute(sum, {re}, {x})->to_str(), "(`+_rat` x x)");
    // The reverse direction fails: f expects an Int, and a Real term may not stand in for it.
    EXPECT_EQ(error_of([&] { tm.substitute(F(x), {x}, {re}); }), "substitution between terms of incompatible types");
    tm.typecheck_enabled = false;
    EXPECT_EQ(tm.substitute(F(x), {x}, {re})->to_str(), "(f re)");
    // Switched on again because the next call must fail, and because the flag is checked
    // afterwards.
    tm.typecheck_enabled = true;

    // Here the wrong pair is placed in the map directly, not through key and replacement lists.
    // The failing call must not add an entry for f(x), must leave the type checking flag as it
    // was, and must clear its marks even though it ends with an error.
    hsh::HashMap<const Term_*, const Term_*> bad;
    bad[x] = re;
    EXPECT_EQ(error_of([&] { tm.substitute(F(x), bad, marks, true); }),
              "substitution between terms of incompatible types");
    EXPECT_EQ(bad.size(), 1u);
    EXPECT_TRUE(tm.typecheck_enabled);
    for (bool m : marks) {
        EXPECT_FALSE(m);
    }
}

// One stack frame per level would overflow the call stack at this depth, so both substitution and
// visitor need an explicit stack.
TEST_F(SubstTest, DeepChainsUseNoRecursion)
{
    const std::size_t depth = 1000000;
    const Term_* t = x;
    // One vector is reused for all the applications to avoid a million small allocations.
    std::vector<const Term_*> arg(1);
    for (std::size_t k = 0; k < depth; ++k) {
        arg[0] = t;
        t = tm.do_make_term(f, arg);
    }
    const Term_* s = tm.substitute(t, {x}, {y});
    std::size_t n = 0;
    // Descends in a loop instead of comparing against a second chain. If the leaf had not been
    // replaced, the symbol check would stop at x before get_child is called on a term without
    // children.
    for (const Term_* u = s; u != y; u = u->get_child(0)) {
        ASSERT_EQ(u->get_symbol(), f);
        ++n;
    }
    EXPECT_EQ(n, depth);

    struct Counter {
        std::size_t pre = 0;
        int visit(const Term_*, bool preorder)
        {
            pre += preorder;
            // Gives 2 on the way down, which asks for the children, and 1 on the way up, which
            // just continues.
            return 1 + preorder;
        }
    } counter;
    TermVisitor<Counter> walk(&counter, true);
    EXPECT_TRUE(walk.visit(t, true));
    // The million applications of f plus the leaf x, each entered once.
    EXPECT_EQ(counter.pre, depth + 1);
}

// The visitor calls visit before and after a term's children and is steered by the result: 2
// descends, 1 goes on, 0 ends the walk.
TEST_F(SubstTest, VisitorProtocol)
{
    struct Recorder {
        std::vector<std::string> log;
        const Term_* stop_at = nullptr;
        const Term_* skip = nullptr;
        int visit(const Term_* t, bool preorder)
        {
            // Logged before the stop test, so the term that ends the walk still appears in the
            // log.
            log.push_back((preorder ? "+" : "-") + t->to_str());
            if (t == stop_at) {
                return 0;
            }
            return preorder && t != skip ? 2 : 1;
        }
    } rec;
    const Term_* t = G(F(x), x);
    {
        TermVisitor<Recorder> walk(&rec, true);
        walk.visit(t, true);
        // Last child first; the shared x is visited once.
        EXPECT_EQ(rec.log, (std::vector<std::string>{"+(g (f x) x)", "+x", "-x", "+(f x)", "-(f x)", "-(g (f x) x)"}));
    }
    rec.log.clear();
    // Answering 1 for f(x) on the way down still brings the second call for it. The log equals the
    // first one because x, its only child, was already visited as the last argument of g.
    rec.skip = F(x);
    {
        TermVisitor<Recorder> walk(&rec, false);
        walk.visit(t, true);
        EXPECT_EQ(rec.log, (std::vector<std::string>{"+(g (f x) x)", "+x", "-x", "+(f x)", "-(f x)", "-(g (f x) x)"}));
    }
    rec.log.clear();
    rec.skip = nullptr;
    rec.stop_at = x;
    // A walk that borrows the manager's shared marks leaves them clear, also
    // when stopped, for the next walk in them (here the plain substitution).
    TermVisitor<Recorder> walk(&rec, true);
    walk.set_marks(&tm.get_scratch_marks());
    EXPECT_FALSE(walk.visit(t, true));
    // The entries are the root and x, both on the way down. x is the last child and so comes
    // first, and the walk ends there without any call on the way up.
    EXPECT_EQ(rec.log.size(), 2u);
    // Shows that the walk really used the borrowed vector; with an empty one the loop below would
    // check nothing.
    EXPECT_FALSE(tm.get_scratch_marks().empty());
    for (bool m : tm.get_scratch_marks()) {
        EXPECT_FALSE(m);
    }
    EXPECT_EQ(tm.substitute(t, {x}, {y}), G(F(y), y));
}

// A hook that, while f(a) is built, substitutes x by a inside g(y, x) and
// builds f of that: the inner walk runs while the outer one holds its marks.
struct NestingSimplifier : TermSimplifier {
    TermManager& tm;
    const Symbol* f;
    const Symbol* g;
    const Term_* x;
    const Term_* y;
    // Null selects the substitute overload without marks; otherwise the inner substitution works
    // in the vector that the outer one is using.
    std::vector<bool>* marks;
    int nested = 0;
    NestingSimplifier(TermManager& tm, const Symbol* f, const Symbol* g, const Term_* x, const Term_* y,
                      std::vector<bool>* marks)
        : tm(tm), f(f), g(g), x(x), y(y), marks(marks)
    {
    }
    const Term_* operator()(const Symbol* s, std::vector<const Term_*>& args) override
    {
        // Null declines, and the term is built as requested. The counter keeps the hook from
        // answering again while its own substitution is running.
        if (s != f || nested > 0) {
            return nullptr;
        }
        ++nested;
        // The inner substitution builds terms of its own while args still belongs to the outer
        // build, so the argument is kept in a copy.
        std::vector<const Term_*> a = args;
        const Term_* inner = tm.do_make_term(g, {y, x});
        const Term_* r;
        if (marks == nullptr) {
            r = tm.substitute(inner, {x}, {a[0]});
        } else {
            hsh::HashMap<const Term_*, const Term_*> cache;
            // The map is new while the marks are shared, so the inner walk has no stored result
            // for a term that only the outer walk has visited.
            r = tm.substitute(inner, {x}, {a[0]}, cache, *marks);
        }
        --nested;
        // The counter is back at 0 here, so this must be do_make_term, which does not consult the
        // hook; a build that did would enter it again without end.
        return tm.do_make_term(f, {r});
    }
};

// The last child goes first: g(x, y) becomes g(z, y) and y is marked. Then f(z) is built, and the
// hook replaces x by z in g(y, x), giving g(y, z) and so f(g(y, z)). If the inner walk trusted the
// outer mark on y, it would look for a result its own map does not have.
TEST_F(SubstTest, NestedSubstitutionsKeepTheirOwnMarks)
{
    // Outer: x -> z in g(f(x), g(x, y)); building f(z) runs an inner
    // substitution over y, which the outer walk has already marked done.
    std::vector<bool> caller_marks;
    for (std::vector<bool>* inner_marks : {static_cast<std::vector<bool>*>(nullptr), &caller_marks}) {
        SCOPED_TRACE(inner_marks == nullptr ? "scratch marks" : "caller's marks");
        NestingSimplifier hook(tm, f, g, x, y, inner_marks);
        tm.simplifier = &hook;
        tm.set_simplification(true);
        // f is applied through do_make_term here and in the expected term, so the hook acts only
        // inside substitute and cannot alter either of them beforehand.
        const Term_* t = G(tm.do_make_term(f, {x}), tm.do_make_term(g, {x, y}));
        const Term_* expected = G(tm.do_make_term(f, {tm.do_make_term(g, {y, z})}), tm.do_make_term(g, {z, y}));
        if (inner_marks == nullptr) {
            EXPECT_EQ(tm.substitute(t, {x}, {z}), expected);
        } else {
            hsh::HashMap<const Term_*, const Term_*> cache;
            EXPECT_EQ(tm.substitute(t, {x}, {z}, cache, caller_marks), expected);
        }
        // The hook lives on the stack of this iteration, so the manager must let go of it before
        // the iteration ends.
        tm.set_simplification(false);
        tm.simplifier = nullptr;
        for (const std::vector<bool>* m : {&tm.get_scratch_marks(), &caller_marks}) {
            for (bool b : *m) {
                EXPECT_FALSE(b);
            }
        }
    }
}

// Terms, symbols and types belong to the manager that made them, so svar always builds in src, and
// its results may reach dst only through a copy.
class CopyTest : public ::testing::Test {
protected:
    TermManager src;
    TermManager dst;
    const Term_* svar(const std::string& name, const DataType* t) { return src.make_constant(src.make_symbol(name, t)); }
};

TEST_F(CopyTest, TermsSymbolsAndTypes)
{
    const DataType* si = src.get_integer_type();
    const Symbol* sf = src.make_symbol("f", src.get_function_type({si, src.get_bv_type(8)}, src.get_rational_type()));
    const Term_* sx = svar("x", si);
    const Term_* sw = svar("w", src.get_bv_type(8));
    const Term_* app = src.make_uninterpreted_function(sf, {src.make_plus(sx, src.make_number(QNumber(3))), sw});
    const Term_* atom = src.make_equal(app, src.make_number(QNumber(1, 2)));
    const Term_* ite = src.make_term_ite(src.make_int_modular_congruence(QNumber(7), sx, sx), sx, sx);
    const Term_* u = svar("u", src.get_simple_type("U", false));
    const Term_* ueq = src.make_equal(u, u);

    // Give the destination other ids, so that nothing matches by accident.
    dst.make_symbol("pad", dst.get_simple_type("Pad", false));
    // The vector starts with one element to show that copy_terms appends: 1 + 4 = 5. The atom is
    // requested twice and must come out as the same pointer both times.
    std::vector<const Term_*> out{dst.make_true()};
    dst.copy_terms(&src, {atom, ite, ueq, atom}, out, true);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], dst.make_true());
    EXPECT_EQ(out[1]->to_str(), atom->to_str());
    EXPECT_EQ(out[2]->to_str(), ite->to_str());
    EXPECT_EQ(out[3]->to_str(), "(`=_|U|` u u)");
    EXPECT_EQ(out[4], out[1]);
    const Symbol* df = dst.get_symbol("f");
    ASSERT_NE(df, nullptr);
    EXPECT_EQ(df->get_type()->to_str(), "<->, Int, <BitVec, 8, >, Real, >");
    // The copied type must be the one that dst builds for itself, not a second object that prints
    // alike.
    EXPECT_EQ(df->get_type(), dst.get_function_type({dst.get_integer_type(), dst.get_bv_type(8)}, dst.get_rational_type()));
    QNumber v;
    EXPECT_TRUE(dst.is_number(dst.get_symbol("1/2"), &v));
    EXPECT_EQ(v, QNumber(1, 2));
    EXPECT_TRUE(dst.is_int_modular_congruence(dst.get_symbol("`int_mod_congr_7`"), &v));
    EXPECT_EQ(dst.get_tag(dst.get_symbol("`=_|U|`")), SymbolTag::EQ);
    // A later, separate copy finds the term already present and returns it.
    EXPECT_EQ(dst.copy_term(&src, atom), out[1]);

    std::vector<const Symbol*> syms;
    // A built-in symbol such as "and" maps to the destination's own one, and f to the symbol
    // copied earlier.
    dst.copy_symbols(&src, {sf, src.get_and_symbol()}, syms);
    EXPECT_EQ(syms, (std::vector<const Symbol*>{df, dst.get_and_symbol()}));
    std::vector<const DataType*> types;
    dst.copy_types(&src, {src.get_array_type(si, src.get_bv_type(32)), src.get_simple_type("V", false)}, types);
    EXPECT_EQ(types[0], dst.get_array_type(dst.get_integer_type(), dst.get_bv_type(32)));
    EXPECT_EQ(types[1], dst.get_simple_type("V", true));
}

TEST_F(CopyTest, SubstitutionOnTheWay)
{
    const Term_* sx = svar("x", src.get_integer_type());
    const Term_* sy = svar("y", src.get_integer_type());
    const Term_* d = dst.make_constant(dst.make_symbol("d", dst.get_integer_type()));
    hsh::HashMap<const Term_*, const Term_*> subst;
    // Keys are source terms and values are destination terms: x is replaced by d, while y has no
    // entry and is copied under its name.
    subst[sx] = d;
    const Term_* copy = dst.copy_term_with_subst(&src, src.make_plus(sx, sy), subst);
    EXPECT_EQ(copy->to_str(), "(`+_int` d y)");
}

// Symbols are matched by name across managers, so a clash of types has to be an error; otherwise
// an Int term would silently turn into a Real one.
TEST_F(CopyTest, SameNameOtherTypeIsRefused)
{
    dst.make_symbol("x", dst.get_rational_type());
    const Term_* sx = svar("x", src.get_integer_type());
    EXPECT_EQ(error_of([&] { dst.copy_term(&src, sx); }),
              "can't copy symbol x of type Int: the destination has it with type Real");
}

TEST_F(CopyTest, DeepTypes)
{
    // A chain of arrays far deeper than the call stack, and a type over
    // itself whose tree doubles per level.
    const DataType* si = src.get_integer_type();
    const DataType* chain = si;
    const DataType* self = src.get_simple_type("T", false);
    for (int k = 0; k < 50000; ++k) {
        chain = src.get_array_type(si, chain);
    }
    // After 64 levels the written-out tree has 2^64 leaves but just 64 distinct array types, so
    // the copy must handle each distinct type once instead of each occurrence.
    for (int k = 0; k < 64; ++k) {
        self = src.get_array_type(self, self);
    }
    // Joins both shapes in one type, whose parts are also copied on their own in the same call.
    const DataType* fn = src.get_function_type({self, chain}, chain);
    std::vector<const DataType*> out;
    dst.copy_types(&src, {chain, self, fn}, out);
    const DataType* di = dst.get_integer_type();
    const DataType* dchain = di;
    const DataType* dself = dst.get_simple_type("T", true);
    for (int k = 0; k < 50000; ++k) {
        dchain = dst.get_array_type(di, dchain);
    }
    for (int k = 0; k < 64; ++k) {
        dself = dst.get_array_type(dself, dself);
    }
    // Compared by pointer with types built directly in dst; printing them is no option, as the
    // text for the doubled type would have 2^64 leaves.
    EXPECT_EQ(out, (std::vector<const DataType*>{dchain, dself, dst.get_function_type({dself, dchain}, dchain)}));
}

} // namespace
} // namespace bron
