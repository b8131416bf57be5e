/*
 * Checks which terms the coder replaces by a proxy constant, when a later mention brings the
 * defining constraint back, and how a pop undoes both. Most tests go through a fixture that runs
 * one session per assertion: open, code, close, in that order. What was replaced is then read from
 * the rewrite stack that the coder shares, and from the captured log. The stack and the coder must
 * be pushed and popped together. A table covers the operators one by one with a new coder for each
 * row, and a last group queries the freeness tests directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/logger.h"
#include "preprocess/free_coder.h"
#include "preprocess/freeness_tests.h"
#include "preprocess/rewrite_stack.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {
namespace {

// A coder over a plain term manager (no simplification, so the terms stay as
// built) that logs into a string, with bit-vector constants x, y, z of width
// 4 and Boolean constants p, q.
class FreeCoderTest : public ::testing::Test {
protected:
    FreeCoderTest() : coder(&m, &stack)
    {
        log.out = &log_text;
        log.verbosity = 2;
        log.enable_section("FREECODER");
        coder.set_logger(&log);
        x = bv("x");
        y = bv("y");
        z = bv("z");
        p = var("p", m.get_bool_type());
        q = var("q", m.get_bool_type());
    }

    Term_ const* var(std::string const& name, DataType const* type) { return m.make_constant(m.make_symbol(name, type)); }
    Term_ const* bv(std::string const& name, std::size_t w = 4) { return var(name, m.get_bv_type(w)); }
    Term_ const* num(long v, std::size_t w = 4) { return m.make_bv_number(QNumber(v), w); }

    // One session as the environment runs it: the rewritten formula and the
    // restored constraints, conjoined.
    Term_ const* assert_formula(Term_ const* f)
    {
        coder.open_session();
        Term_ const* g = coder(f);
        Term_ const* r = nullptr;
        coder.close_session(r);
        last_restored = r;
        // The manager does not simplify, so this conjunction keeps its shape: child 0 is the
        // rewritten formula and child 1 the restored constraints, even when those are just true.
        // The tests rely on both positions.
        return m.make_and(g, r);
    }
    // Both objects need the same backtrack points, because the coder's sessions and the steps they
    // put on the stack have to be undone as a unit.
    void push()
    {
        stack.push_backtrack_point();
        coder.push_backtrack_point();
    }
    void pop()
    {
        stack.pop_backtrack_point();
        coder.pop_backtrack_point();
    }
    // The definitions of the active steps on the rewrite stack, oldest first.
    std::vector<Term_ const*> definitions()
    {
        std::vector<Term_ const*> out;
        for (RewriteStack::iterator it = stack.begin(); it != stack.end(); ++it) {
            // Restoring a constraint deactivates its step without removing it from the stack. An
            // empty result therefore means that nothing was replaced or that everything replaced
            // has been restored.
            if (it->is_active()) {
                out.push_back(it->dst());
            }
        }
        return out;
    }
    bool declared(Term_ const* t)
    {
        for (Term_ const* d : definitions()) {
            if (d == t) {
                return true;
            }
        }
        return false;
    }
    // The proxy of t named as the coder names it.
    Term_ const* proxy_of(Term_ const* t)
    {
        // Works by name only, so it gives null when t has no proxy, and it would find the wrong
        // constant if a user symbol already held that name.
        Symbol const* s = m.get_symbol(".free_" + std::to_string(t->get_id()) + "_");
        return s == nullptr ? nullptr : m.make_constant(s);
    }
    // The log lines written since the last call.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::istringstream in(log_text.str());
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        // Emptying the buffer makes each call return new lines only. Tests also call this just to
        // discard what earlier sessions logged.
        log_text.str("");
        return out;
    }
    bool logged(std::vector<std::string> const& all, std::string const& line)
    {
        for (std::string const& l : all) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    // The order matters: m and stack precede the coder that receives their addresses, and log_text
    // and log are destroyed after the coder that writes to them.
    TermManager m;
    RewriteStack stack;
    std::ostringstream log_text;
    Logger log;
    FreeCoder coder;
    Term_ const* x;
    Term_ const* y;
    Term_ const* z;
    Term_ const* p;
    Term_ const* q;
    // Null until the first assert_formula, then the constraints restored by the latest session.
    Term_ const* last_restored = nullptr;
};

// With x occurring nowhere else, x < 5 can be made true (x = 0) or false (x = 5) at will, so a
// fresh Boolean constant can stand for it.
TEST_F(FreeCoderTest, ComparisonWithAFreeInputBecomesItsProxy)
{
    Term_ const* f = m.make_bv_ult(x, num(5));
    Term_ const* g = assert_formula(f)->get_child(0);
    std::string name = ".free_" + std::to_string(f->get_id()) + "_";
    EXPECT_EQ(g->get_symbol()->get_name(), name);
    EXPECT_EQ(g->get_symbol()->get_type(), m.get_bool_type());
    EXPECT_EQ(last_restored, m.make_true());
    EXPECT_EQ(definitions(), std::vector<Term_ const*>{f});
    EXPECT_TRUE(coder.is_proxy_for_unconstrained_term(g));
    // The query also holds for the input x, which is itself unconstrained, but not for the term
    // that was replaced.
    EXPECT_TRUE(coder.is_proxy_for_unconstrained_term(x));
    EXPECT_FALSE(coder.is_proxy_for_unconstrained_term(f));
    std::vector<std::string> all = lines();
    EXPECT_TRUE(logged(all, "FREECODER - (" + std::string(f->get_symbol()->get_name()) + " _ _) (" +
                                std::to_string(f->get_id()) + ") is replaceable "));
    EXPECT_TRUE(logged(all, "FREECODER - x is a free child responsible for this .."));
    EXPECT_TRUE(logged(all, "FREECODER - We can replace 1 / 6 .."));
    EXPECT_TRUE(logged(all, "FREECODER - We can replace: "));
    EXPECT_TRUE(logged(all, "FREECODER - " + name + " <== " + f->to_shallow_str()));
    EXPECT_TRUE(logged(all, "FREECODER - Restoring the following constraints: " + m.make_true()->to_shallow_str() + " .."));
}

// A value of x chosen to suit one comparison would fix the other. y occurs once, but it cannot
// free y <= x by itself: with x = 15 the comparison holds for every y.
TEST_F(FreeCoderTest, InputUnderTwoParentsFreesNothing)
{
    Term_ const* f = m.make_and(m.make_bv_ult(x, num(5)), m.make_bv_ule(y, x));
    EXPECT_EQ(assert_formula(f), m.make_and(f, m.make_true()));
    EXPECT_TRUE(definitions().empty());
    EXPECT_TRUE(logged(lines(), "FREECODER - We can replace 0 / 12 .."));
}

// Multiplying by 3 is a bijection on 4-bit values, since 3 * 11 = 33 = 1 modulo 16, so x frees the
// product. Its proxy then frees the sum. The comparison stays, because z occurs twice and so the
// remainder on its right is not free.
TEST_F(FreeCoderTest, ProductChainGivesNestedProxies)
{
    Term_ const* mul = m.make_bv_mul(x, num(3));
    Term_ const* sum = m.make_bv_add(mul, y);
    Term_ const* f = m.make_bv_ule(sum, m.make_bv_urem(z, z));
    assert_formula(f);
    Term_ const* inner = proxy_of(mul);
    Term_ const* outer = proxy_of(sum);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(outer, nullptr);
    Term_ const* outer_def = m.make_bv_add(inner, y);
    // Steps are listed innermost first, and the outer definition mentions the inner proxy rather
    // than the product it stands for.
    EXPECT_EQ(definitions(), (std::vector<Term_ const*>{mul, outer_def}));
    EXPECT_TRUE(coder.child_still_frees_parent_in_current_session(inner, outer_def));
    EXPECT_TRUE(coder.child_still_frees_parent_in_current_session(y, outer_def));
    EXPECT_TRUE(coder.child_still_frees_parent_in_current_session(x, mul));
    // Freeing is recorded one layer at a time: x frees the product, and only the product's proxy
    // frees the sum.
    EXPECT_FALSE(coder.child_still_frees_parent_in_current_session(x, outer_def));
    // A product by an even numeral loses a bit: nothing above it is free.
    Term_ const* w = bv("w");
    Term_ const* v = bv("v");
    assert_formula(m.make_bv_ule(m.make_bv_add(m.make_bv_mul(w, num(6)), m.make_bv_urem(v, v)), v));
    // The second assertion adds no step; the two counted here come from the first one.
    EXPECT_EQ(definitions().size(), 2u);
}

// Once x is mentioned again, the proxy of x < 5 can no longer take a value independently of x, so
// the session has to return the equivalence that ties them. x and y both occur twice in the new
// assertion, which keeps it from producing replacements of its own.
TEST_F(FreeCoderTest, LaterMentionRestoresTheConstraint)
{
    Term_ const* f = m.make_bv_ult(x, num(5));
    Term_ const* prox = assert_formula(f)->get_child(0);
    Term_ const* second = m.make_bv_ule(x, y);
    lines();
    Term_ const* g = assert_formula(m.make_and(second, m.make_bv_ule(y, x)));
    Term_ const* constraint = m.make_iff(f, prox);
    // The result is built by conjoining constraints onto true, and with simplification off that
    // leading true remains visible. Boolean proxies are tied with an equivalence, bit-vector ones
    // with an equality.
    EXPECT_EQ(last_restored, m.make_and(m.make_true(), constraint));
    EXPECT_EQ(g->get_child(1), last_restored);
    EXPECT_TRUE(coder.has_its_unconstraint_part_restored(prox));
    EXPECT_TRUE(coder.has_its_unconstraint_part_restored(x));
    EXPECT_TRUE(definitions().empty()); // the step is no longer active
    std::vector<std::string> all = lines();
    EXPECT_TRUE(logged(all, "FREECODER - restoring the constraint for " + prox->to_str() + " <== " +
                                constraint->to_shallow_str()));
    // The same term again is its proxy, and nothing more is restored.
    Term_ const* h = assert_formula(m.make_not(f));
    // The proxy has appeared before, so its negation is not replaced by another proxy.
    EXPECT_EQ(h, m.make_and(m.make_not(prox), m.make_true()));
}

// The repeated term is swapped for its proxy as a whole, so x below it does not count as mentioned
// again and nothing is restored. Asserting x < 5 and its negation thus becomes the proxy and its
// negation, which conflict as they should.
TEST_F(FreeCoderTest, WholeEarlierAssertionReusesItsProxy)
{
    Term_ const* f = m.make_bv_ult(x, num(5));
    Term_ const* prox = assert_formula(f)->get_child(0);
    EXPECT_EQ(assert_formula(m.make_not(f)), m.make_and(m.make_not(prox), m.make_true()));
    EXPECT_EQ(last_restored, m.make_true());
    EXPECT_FALSE(coder.has_its_unconstraint_part_restored(prox));
}

// Mentioning the product by itself ties the inner proxy to it, but the sum's definition can stay
// out. For an outer value of 2 and an inner value of 5, y = 13 still solves it, as 5 + 13 = 18 = 2
// modulo 16.
TEST_F(FreeCoderTest, InnerProxyMentionedAgainIsRestored)
{
    Term_ const* mul = m.make_bv_mul(x, num(3));
    Term_ const* sum = m.make_bv_add(mul, y);
    assert_formula(m.make_bv_ule(sum, m.make_bv_urem(z, z)));
    Term_ const* inner = proxy_of(mul);
    // y still frees the sum: only the product's constraint comes back.
    assert_formula(m.make_bv_ule(mul, m.make_bv_urem(z, z)));
    EXPECT_EQ(last_restored, m.make_and(m.make_true(), m.make_equal(mul, inner)));
    EXPECT_EQ(definitions(), std::vector<Term_ const*>{m.make_bv_add(inner, y)});
}

// Either input alone can absorb the other. After x returns, a sum of 1 with x = 3 is met by y =
// 14, so no constraint is needed. Once y is mentioned too, nothing is left to adjust and the
// equality must come back.
TEST_F(FreeCoderTest, SumStaysFreeUntilBothInputsReturn)
{
    Term_ const* sum = m.make_bv_add(x, y);
    Term_ const* f = m.make_bv_ule(sum, m.make_bv_urem(z, z));
    assert_formula(f);
    Term_ const* prox = proxy_of(sum);
    assert_formula(m.make_bv_ule(x, m.make_bv_urem(z, z)));
    EXPECT_EQ(last_restored, m.make_true());
    // An input is marked as restored even when its return brings no constraint back.
    EXPECT_TRUE(coder.has_its_unconstraint_part_restored(x));
    EXPECT_FALSE(coder.has_its_unconstraint_part_restored(prox));
    assert_formula(m.make_bv_ule(y, m.make_bv_urem(z, z)));
    EXPECT_EQ(last_restored, m.make_and(m.make_true(), m.make_equal(sum, prox)));
}

// Both sessions after the push have to be undone: the first made x < 5 replaceable, and the second
// marked x and the proxy as restored. Leaving either behind would make the coder treat the next
// mention of x wrongly.
TEST_F(FreeCoderTest, PopForgetsTheSessionsAfterTheBacktrackPoint)
{
    Term_ const* f = m.make_bv_ult(x, num(5));
    push();
    Term_ const* prox = assert_formula(f)->get_child(0);
    // y occurs twice here, so this session only restores and adds no new step.
    assert_formula(m.make_bv_ule(x, m.make_bv_urem(y, y)));
    EXPECT_TRUE(coder.has_its_unconstraint_part_restored(prox));
    EXPECT_FALSE(coder.has_not_previously_appeared(x));
    lines();
    pop();
    EXPECT_FALSE(coder.is_replaceable(f));
    EXPECT_FALSE(coder.has_its_unconstraint_part_restored(prox));
    EXPECT_FALSE(coder.has_its_unconstraint_part_restored(x));
    EXPECT_TRUE(coder.has_not_previously_appeared(x));
    EXPECT_FALSE(coder.is_proxy_for_unconstrained_term(prox));
    EXPECT_TRUE(definitions().empty());
    std::vector<std::string> all = lines();
    EXPECT_EQ(all.front(), "FREECODER - poping bt point ");
    EXPECT_TRUE(logged(all, "FREECODER - x will be considered a fresh var again .."));
    EXPECT_TRUE(logged(all, "FREECODER - The constraints corresponding to " + prox->to_str() +
                                " are no longer restored .."));
    EXPECT_TRUE(logged(all, "FREECODER - The term proxied by " + prox->to_str() + " is no longer replacable .."));
    // x is fresh again: the same assertion is replaced anew.
    EXPECT_EQ(assert_formula(f)->get_child(0), prox);
    EXPECT_EQ(definitions(), std::vector<Term_ const*>{f});
}

// Assertions made before any push belong to the base scope. The pop may remove only the session
// that followed the push.
TEST_F(FreeCoderTest, SessionsBeforeTheFirstBacktrackPointStay)
{
    Term_ const* f = m.make_bv_ult(x, num(5));
    assert_formula(f);
    lines();
    push();
    assert_formula(m.make_bv_ule(y, m.make_bv_urem(z, z)));
    pop();
    EXPECT_TRUE(coder.is_replaceable(f));
    EXPECT_FALSE(coder.has_not_previously_appeared(x));
    EXPECT_EQ(definitions(), std::vector<Term_ const*>{f});
    // The earlier lines were discarded just before the push, so the push message comes first.
    EXPECT_TRUE(lines().front() == "FREECODER - pushing bt point ");
}

// A bare constant has no operator above it, yet the session must still record it as having
// appeared.
TEST_F(FreeCoderTest, ConstantAssertedAloneIsNoLongerFree)
{
    // Otherwise (not p) would be replaced by a free proxy and p, not p
    // would be satisfiable.
    EXPECT_EQ(assert_formula(p), m.make_and(p, m.make_true()));
    EXPECT_EQ(assert_formula(m.make_not(p)), m.make_and(m.make_not(p), m.make_true()));
    EXPECT_TRUE(definitions().empty());
}

// The reverse order of the test above: the negation is replaced first, then p arrives alone.
// Without the equivalence, p and the proxy could both be true, although they stand for p and not
// p.
TEST_F(FreeCoderTest, ConstantAssertedAloneRestoresWhatItFreed)
{
    Term_ const* f = m.make_not(p);
    Term_ const* prox = assert_formula(f)->get_child(0);
    EXPECT_EQ(definitions(), std::vector<Term_ const*>{f});
    assert_formula(p);
    EXPECT_EQ(last_restored, m.make_and(m.make_true(), m.make_iff(f, prox)));
    EXPECT_TRUE(definitions().empty());
}

// The user symbol is created after f, because the clashing name depends on the id of f.
TEST_F(FreeCoderTest, ProxyNamesAvoidUserSymbols)
{
    Term_ const* f = m.make_bv_ult(x, num(5));
    std::string name = ".free_" + std::to_string(f->get_id()) + "_";
    Term_ const* user = var(name, m.get_bool_type());
    Term_ const* g = assert_formula(f)->get_child(0);
    EXPECT_NE(g, user);
    // The proxy's name only has to begin with the usual one; rfind from position 0 is a prefix
    // test.
    EXPECT_EQ(std::string(g->get_symbol()->get_name()).rfind(name, 0), 0u);
    EXPECT_TRUE(m.is_constant(g->get_symbol()));
    // With the plain name taken, the proxy is looked up through the coder rather than by name.
    EXPECT_EQ(coder.return_proxy_for_unconstrained_term(f), g);
}

// Logging must not influence coding: with the section off the log stays empty, yet the proxy is
// created under its usual name.
TEST_F(FreeCoderTest, DisabledSectionWritesNothing)
{
    log.disable_section("FREECODER");
    push();
    Term_ const* f = m.make_bv_ult(x, num(5));
    Term_ const* g = assert_formula(f);
    pop();
    EXPECT_TRUE(log_text.str().empty());
    EXPECT_EQ(std::string(g->get_child(0)->get_symbol()->get_name()), ".free_" + std::to_string(f->get_id()) + "_");
}

// Chains of 20000 nested terms would risk exhausting the call stack if the coder recursed into
// children, so this guards its traversal and its restoring step.
TEST(FreeCoderDeep, LongChainsCostNoCallStack)
{
    TermManager tm;
    RewriteStack rs;
    FreeCoder fc(&tm, &rs);
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(4)));
    Term_ const* f = p;
    Term_ const* t = x;
    for (int i = 0; i < 20000; ++i) {
        // Each negation has a single parent, so every one can be freed by the proxy below it. The
        // remainders all share x, which also stands on the right of the comparison.
        f = tm.make_not(f);
        t = tm.make_bv_urem(t, x);
    }
    // Every negation is replaced in turn; the remainders never are.
    fc.open_session();
    Term_ const* g = fc(tm.make_and(f, tm.make_bv_ule(t, x)));
    Term_ const* r = nullptr;
    fc.close_session(r);
    // The whole chain has collapsed into one proxy, while the other conjunct comes back unchanged.
    EXPECT_TRUE(tm.is_constant(g->get_child(0)->get_symbol()));
    EXPECT_EQ(g->get_child(1), tm.make_bv_ule(t, x));
    std::size_t steps = 0;
    for (RewriteStack::iterator it = rs.begin(); it != rs.end(); ++it) {
        ++steps;
    }
    EXPECT_EQ(steps, 20000u);
    // A later mention of p restores the whole chain, innermost first.
    fc.open_session();
    fc(tm.make_or(p, tm.make_bv_ule(x, x)));
    fc.close_session(r);
    for (RewriteStack::iterator it = rs.begin(); it != rs.end(); ++it) {
        // The steps are still on the stack, but with p mentioned again each proxy in the chain has
        // lost what freed it.
        EXPECT_FALSE(it->is_active());
    }
}

// One row: a term over free inputs (x, y of width 4, p, q Boolean, arrays),
// constrained ones (c, b: each also occurs twice elsewhere) and numerals;
// whether it is declared replaceable.
struct FreenessCase {
    char const* what;
    // Building is deferred to a function because every row gets its own manager, and terms belong
    // to the manager that made them.
    std::function<Term_ const*(TermManager&, std::vector<Term_ const*> const&)> build;
    bool replaced;
};

TEST(FreenessTable, OperatorsAndTheirSideConditions)
{
    // These are indices into the vector k filled in the loop below; the two lists must keep the
    // same order.
    enum { X, Y, C, P, Q, B, A, I, V, X1 };
    // Numerals are written unsigned, also in the signed rows. At width 4, 8 is the smallest signed
    // value, -8, and 7 is the largest.
    auto n = [](TermManager& tm, long v) { return tm.make_bv_number(QNumber(v), 4); };
    // A row is true when the coder accepts that the free inputs can give the term any value. x*3
    // reaches all 16 values but x*6 only even ones; x&x is just x, while x^x is stuck at 0.
    // Comparisons with a bound fail at the extreme: x<0 and 15<x are false for every x, whereas
    // x<=14 can go either way. The table records the coder's rules, which can be stricter than the
    // semantics: p<=>q is left alone although p could decide it.
    std::vector<FreenessCase> cases = {
        {"x+y", [](TermManager& tm, auto const& k) { return tm.make_bv_add(k[X], k[Y]); }, true},
        {"x+c", [](TermManager& tm, auto const& k) { return tm.make_bv_add(k[X], k[C]); }, true},
        {"x+x", [](TermManager& tm, auto const& k) { return tm.make_bv_add(k[X], k[X]); }, false},
        {"c-x", [](TermManager& tm, auto const& k) { return tm.make_bv_sub(k[C], k[X]); }, true},
        {"x^x", [](TermManager& tm, auto const& k) { return tm.make_bv_xor(k[X], k[X]); }, false},
        {"comp x c", [](TermManager& tm, auto const& k) { return tm.make_bv_comp(k[X], k[C]); }, true},
        {"comp x x", [](TermManager& tm, auto const& k) { return tm.make_bv_comp(k[X], k[X]); }, false},
        {"x*3", [&](TermManager& tm, auto const& k) { return tm.make_bv_mul(k[X], n(tm, 3)); }, true},
        {"3*x", [&](TermManager& tm, auto const& k) { return tm.make_bv_mul(n(tm, 3), k[X]); }, true},
        {"x*6", [&](TermManager& tm, auto const& k) { return tm.make_bv_mul(k[X], n(tm, 6)); }, false},
        {"6*x", [&](TermManager& tm, auto const& k) { return tm.make_bv_mul(n(tm, 6), k[X]); }, false},
        {"x*y", [](TermManager& tm, auto const& k) { return tm.make_bv_mul(k[X], k[Y]); }, true},
        {"x*x", [](TermManager& tm, auto const& k) { return tm.make_bv_mul(k[X], k[X]); }, false},
        {"x*c", [](TermManager& tm, auto const& k) { return tm.make_bv_mul(k[X], k[C]); }, false},
        {"concat x y", [](TermManager& tm, auto const& k) { return tm.make_bv_concat(k[X], k[Y]); }, true},
        {"concat x c", [](TermManager& tm, auto const& k) { return tm.make_bv_concat(k[X], k[C]); }, false},
        {"concat x x", [](TermManager& tm, auto const& k) { return tm.make_bv_concat(k[X], k[X]); }, false},
        {"udiv x y", [](TermManager& tm, auto const& k) { return tm.make_bv_udiv(k[X], k[Y]); }, true},
        {"sdiv x c", [](TermManager& tm, auto const& k) { return tm.make_bv_sdiv(k[X], k[C]); }, false},
        {"lshl x y", [](TermManager& tm, auto const& k) { return tm.make_bv_lshl(k[X], k[Y]); }, true},
        {"ashr x x", [](TermManager& tm, auto const& k) { return tm.make_bv_ashr(k[X], k[X]); }, false},
        {"x&x", [](TermManager& tm, auto const& k) { return tm.make_bv_and(k[X], k[X]); }, true},
        {"x|y", [](TermManager& tm, auto const& k) { return tm.make_bv_or(k[X], k[Y]); }, true},
        {"x&c", [](TermManager& tm, auto const& k) { return tm.make_bv_and(k[X], k[C]); }, false},
        {"extract x", [](TermManager& tm, auto const& k) { return tm.make_bv_extract(2, 1, k[X]); }, true},
        {"not x", [](TermManager& tm, auto const& k) { return tm.make_bv_not(k[X]); }, true},
        {"neg x", [](TermManager& tm, auto const& k) { return tm.make_bv_neg(k[X]); }, true},
        {"rol x", [](TermManager& tm, auto const& k) { return tm.make_bv_rotate_left(1, k[X]); }, true},
        {"zext x", [](TermManager& tm, auto const& k) { return tm.make_bv_zero_extend(2, k[X]); }, false},
        {"sext x", [](TermManager& tm, auto const& k) { return tm.make_bv_sign_extend(2, k[X]); }, false},
        {"urem x y", [](TermManager& tm, auto const& k) { return tm.make_bv_urem(k[X], k[Y]); }, false},
        {"srem x y", [](TermManager& tm, auto const& k) { return tm.make_bv_srem(k[X], k[Y]); }, false},
        {"x<5", [&](TermManager& tm, auto const& k) { return tm.make_bv_ult(k[X], n(tm, 5)); }, true},
        {"5<x", [&](TermManager& tm, auto const& k) { return tm.make_bv_ult(n(tm, 5), k[X]); }, true},
        {"x<y", [](TermManager& tm, auto const& k) { return tm.make_bv_ult(k[X], k[Y]); }, true},
        {"x<c", [](TermManager& tm, auto const& k) { return tm.make_bv_ult(k[X], k[C]); }, false},
        {"x<x", [](TermManager& tm, auto const& k) { return tm.make_bv_ult(k[X], k[X]); }, false},
        {"x<=x", [](TermManager& tm, auto const& k) { return tm.make_bv_ule(k[X], k[X]); }, false},
        {"x<0", [&](TermManager& tm, auto const& k) { return tm.make_bv_ult(k[X], n(tm, 0)); }, false},
        {"15<x", [&](TermManager& tm, auto const& k) { return tm.make_bv_ult(n(tm, 15), k[X]); }, false},
        {"x<=15", [&](TermManager& tm, auto const& k) { return tm.make_bv_ule(k[X], n(tm, 15)); }, false},
        {"0<=x", [&](TermManager& tm, auto const& k) { return tm.make_bv_ule(n(tm, 0), k[X]); }, false},
        {"x<=14", [&](TermManager& tm, auto const& k) { return tm.make_bv_ule(k[X], n(tm, 14)); }, true},
        {"1<=x", [&](TermManager& tm, auto const& k) { return tm.make_bv_ule(n(tm, 1), k[X]); }, true},
        {"x<s MIN", [&](TermManager& tm, auto const& k) { return tm.make_bv_slt(k[X], n(tm, 8)); }, false},
        {"x<s MAX", [&](TermManager& tm, auto const& k) { return tm.make_bv_slt(k[X], n(tm, 7)); }, true},
        {"MAX<s x", [&](TermManager& tm, auto const& k) { return tm.make_bv_slt(n(tm, 7), k[X]); }, false},
        {"x<=s MAX", [&](TermManager& tm, auto const& k) { return tm.make_bv_sle(k[X], n(tm, 7)); }, false},
        {"MIN<=s x", [&](TermManager& tm, auto const& k) { return tm.make_bv_sle(n(tm, 8), k[X]); }, false},
        {"x<=s MIN", [&](TermManager& tm, auto const& k) { return tm.make_bv_sle(k[X], n(tm, 8)); }, true},
        {"x1<1", [](TermManager& tm, auto const& k) { return tm.make_bv_ult(k[X1], tm.make_bv_number(1, 1)); }, true},
        {"x1<s 0", [](TermManager& tm, auto const& k) { return tm.make_bv_slt(k[X1], tm.make_bv_number(0, 1)); }, true},
        {"x1<s 1", [](TermManager& tm, auto const& k) { return tm.make_bv_slt(k[X1], tm.make_bv_number(1, 1)); }, false},
        {"x=c", [](TermManager& tm, auto const& k) { return tm.make_equal(k[X], k[C]); }, true},
        {"x=5", [&](TermManager& tm, auto const& k) { return tm.make_equal(k[X], n(tm, 5)); }, true},
        {"x=x", [](TermManager& tm, auto const& k) { return tm.make_equal(k[X], k[X]); }, false},
        {"p&q", [](TermManager& tm, auto const& k) { return tm.make_and(k[P], k[Q]); }, true},
        {"p|p", [](TermManager& tm, auto const& k) { return tm.make_or(k[P], k[P]); }, true},
        {"p&b", [](TermManager& tm, auto const& k) { return tm.make_and(k[P], k[B]); }, false},
        {"not p", [](TermManager& tm, auto const& k) { return tm.make_not(k[P]); }, true},
        {"p<=>q", [](TermManager& tm, auto const& k) { return tm.make_iff(k[P], k[Q]); }, false},
        {"ite p x c", [](TermManager& tm, auto const& k) { return tm.make_term_ite(k[P], k[X], k[C]); }, true},
        {"ite b x y", [](TermManager& tm, auto const& k) { return tm.make_term_ite(k[B], k[X], k[Y]); }, true},
        {"ite b x c", [](TermManager& tm, auto const& k) { return tm.make_term_ite(k[B], k[X], k[C]); }, false},
        {"read a c", [](TermManager& tm, auto const& k) { return tm.make_array_read(k[A], k[C]); }, true},
        {"write a i v", [](TermManager& tm, auto const& k) { return tm.make_array_write(k[A], k[I], k[V]); }, true},
        {"write a i c", [](TermManager& tm, auto const& k) { return tm.make_array_write(k[A], k[I], k[C]); }, false},
        {"write a c v", [](TermManager& tm, auto const& k) { return tm.make_array_write(k[A], k[C], k[V]); }, false},
        {"write a i i", [](TermManager& tm, auto const& k) { return tm.make_array_write(k[A], k[I], k[I]); }, false},
    };
    for (FreenessCase const& row : cases) {
        // A fresh manager and coder per row: every input is new.
        TermManager tm;
        RewriteStack rs;
        FreeCoder fc(&tm, &rs);
        auto mk = [&](char const* name, DataType const* t) { return tm.make_constant(tm.make_symbol(name, t)); };
        DataType const* w4 = tm.get_bv_type(4);
        // The order must match the enum above, as rows pick their inputs by position.
        std::vector<Term_ const*> k = {mk("x", w4),
                                       mk("y", w4),
                                       mk("c", w4),
                                       mk("p", tm.get_bool_type()),
                                       mk("q", tm.get_bool_type()),
                                       mk("b", tm.get_bool_type()),
                                       mk("a", tm.get_array_type(w4, w4)),
                                       mk("i", w4),
                                       mk("v", w4),
                                       mk("x1", tm.get_bv_type(1))};
        Term_ const* t = row.build(tm, k);
        // c and b stay constrained whatever becomes of t.
        Term_ const* keep = tm.make_and(tm.make_bv_ule(k[C], tm.make_bv_add(k[C], k[C])),
                                        tm.make_or(k[B], tm.make_not(k[B])));
        // A Boolean t can be a conjunct directly. Any other type has to be wrapped in a predicate
        // to get a formula.
        DataType const* type = t->get_symbol()->get_output_type();
        Term_ const* use = t;
        if (type != tm.get_bool_type()) {
            // An uninterpreted predicate above t is never replaced.
            Symbol const* g = tm.make_symbol("g", tm.get_function_type({type}, tm.get_bool_type()));
            use = tm.make_uninterpreted_function(g, {t});
        }
        fc.open_session();
        fc(tm.make_and(use, keep));
        Term_ const* r = nullptr;
        fc.close_session(r);
        bool found = false;
        for (RewriteStack::iterator it = rs.begin(); it != rs.end(); ++it) {
            // The operands of t are inputs or numerals, never proxies, so a step that replaces t
            // has t itself as its definition and a pointer comparison is enough.
            found = found || it->dst() == t;
        }
        EXPECT_EQ(found, row.replaced) << row.what;
    }
}

// Passing false asks whether a term is still freed after some inputs have returned, rather than
// whether it may be replaced for the first time.
TEST_F(FreeCoderTest, TestsInStillFreeModeCountOnlyUnrestoredFreeChildren)
{
    Term_ const* sum = m.make_bv_add(x, y);
    assert_formula(m.make_bv_ule(sum, m.make_bv_urem(z, z)));
    BVFreeCoderTest bvt(&m, &coder);
    EXPECT_TRUE(bvt(sum, false));
    // Not the definition of the proxy that x and y free.
    EXPECT_FALSE(bvt(m.make_bv_sub(x, y), false));
    assert_formula(m.make_bv_ule(x, m.make_bv_urem(z, z)));
    EXPECT_TRUE(bvt(sum, false)); // y still frees it
    // One returned operand is enough to fail this stricter check, even though the sum as a whole
    // is still free.
    EXPECT_FALSE(bvt.check_both_operands_free(sum, false));
    std::vector<FreeCoder::test_fun*> none;
    // With no tests to apply, no term counts as free.
    EXPECT_FALSE(apply_freerulers(none, sum, false));
}

} // namespace
} // namespace test
} // namespace bron
