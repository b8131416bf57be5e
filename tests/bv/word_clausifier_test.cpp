/*
 * Checks a word-level clausifier by feeding it terms or raw bit words and inspecting the clauses,
 * cached words and trail it leaves behind. Small circuits are tested by brute force: a recording
 * sink collects the clauses, and each input assignment must leave a single possible output. The
 * term tests share one fixture whose sink numbers fresh variables from a counter, so resetting
 * that counter makes the expected literals predictable. Literals 1 and -1 are the constants true
 * and false, so variables start at 2. The last test replaces the recording sink with a real SAT
 * solver and reads the bits back from its model.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "bv_test_util.h"
#include "dpll/dpll_solver.h"
#include "foundation/check.h"
#include "foundation/configuration.h"
#include "foundation/termination_test.h"
#include "theories/bv/eager_clause_sink.h"
#include "theories/bv/word_clausifier.h"

namespace bron {
namespace {

using bv::BvLit;
using bvtest::RecordingSink;
// Bit 0 is the least significant: the value 5 at width 4 is {1, -1, 1, -1}.
typedef std::vector<BvLit> Bits;

// The term manager is declared before the clausifier that receives its address, so it is
// constructed first and destroyed last.
struct ClausifierTest : ::testing::Test {
    TermManager tm;
    bv::WordClausifier wc{&tm, nullptr};
    RecordingSink sink;

    Term_ const* var(char const* name, DataType const* type) { return tm.make_constant(tm.make_symbol(name, type)); }
    Term_ const* bv(char const* name, std::size_t w) { return var(name, tm.get_bv_type(w)); }
    // A failed lookup fails the test but does not stop it; the caller then gets an empty word,
    // because get_bits leaves its output alone for an uncached term.
    Bits bits(Term_ const* t)
    {
        Bits b;
        EXPECT_TRUE(wc.get_bits(t, b));
        return b;
    }
};

// The three circuits over two words of widths 1 to 4 whose bits mix fresh
// variables, constants and (in y) copies or negations of x's bit: for every
// assignment of the variables, with and without a result literal, the
// clauses force exactly the right answer.
TEST_F(ClausifierTest, ComparatorsForceExactlyTheRightAnswer)
{
    // The fixed seed makes a failing pattern reproducible from one run to the next.
    std::mt19937 rng(7);
    for (std::size_t w = 1; w <= 4; ++w) {
        for (int pattern = 0; pattern < 25; ++pattern) {
            BvLit next = 2;
            Bits x(w), y(w);
            for (std::size_t i = 0; i < w; ++i) {
                int k = static_cast<int>(rng() % 4);
                // Half of the draws give a fresh variable and a quarter each constant, so folding
                // and general bit pairs meet within one word.
                x[i] = k == 0 ? bv::l_true : k == 1 ? bv::l_false : next++;
            }
            for (std::size_t i = 0; i < w; ++i) {
                int k = static_cast<int>(rng() % 6);
                // Negating also works where x's bit is a constant, since true is 1 and false is
                // -1.
                y[i] = k == 0 ? bv::l_true : k == 1 ? bv::l_false : k == 2 ? x[i] : k == 3 ? -x[i] : next++;
            }
            // Variables from 2 up to here are inputs; those from here on belong to the circuit. At
            // width 4 there are at most eight inputs, hence at most 256 assignments below.
            BvLit const inputs_end = next;
            for (int circuit = 0; circuit < 3; ++circuit) {
                for (bool with_out : {false, true}) {
                    sink.clauses.clear();
                    // Restarting the counter together with the emptied clause list makes the runs
                    // independent. The given output literal is drawn after this, so it counts as a
                    // circuit variable and not as an input.
                    sink.next = inputs_end;
                    BvLit given = with_out ? sink.new_atom() : bv::l_undef;
                    BvLit result;
                    if (circuit == 0) {
                        result = wc.word_equal(&sink, &x, &y, given);
                    } else {
                        // The comparators return a one-bit word that the caller must hand back, so
                        // the literal is copied out before the release.
                        Bits* r = circuit == 1 ? wc.word_ult(&sink, &x, &y, given) : wc.word_ule(&sink, &x, &y, given);
                        result = (*r)[0];
                        wc.release_bits(r);
                    }
                    // Bit v - 2 of m is the value of variable v: with inputs 2 and 3, m = 2 sets
                    // variable 2 false and variable 3 true. A pattern of constants alone still
                    // runs once, with m = 0.
                    for (long m = 0; m < (1L << (inputs_end - 2)); ++m) {
                        std::vector<bool> a(static_cast<std::size_t>(inputs_end), false);
                        for (BvLit v = 2; v < inputs_end; ++v) {
                            a[static_cast<std::size_t>(v)] = ((m >> (v - 2)) & 1) != 0;
                        }
                        unsigned X = 0, Y = 0;
                        for (std::size_t i = 0; i < w; ++i) {
                            X |= static_cast<unsigned>(bvtest::value_of(x[i], a)) << i;
                            Y |= static_cast<unsigned>(bvtest::value_of(y[i], a)) << i;
                        }
                        bool expected = circuit == 0 ? X == Y : circuit == 1 ? X < Y : X <= Y;
                        // The comparison is with a one-element set, so an output left free to take
                        // both values fails, and so do clauses that no value satisfies.
                        std::set<bool> got = bvtest::forced_values(sink.clauses, a, inputs_end, sink.next, result);
                        ASSERT_EQ(std::set<bool>{expected}, got)
                            << "circuit " << circuit << " width " << w << " out " << with_out << " " << bv::outlits{&x}
                            << " " << bv::outlits{&y};
                        // Comparing absolute values covers equal and complementary pairs at once,
                        // and 1 stands for both constants. A top pair of 3 and -3, for instance,
                        // permits a result other than the given literal.
                        if (with_out && given != result) {
                            // The result literal goes unused only when the last bit pair is folded.
                            ASSERT_TRUE(std::abs(x[w - 1]) == std::abs(y[w - 1]) || std::abs(x[w - 1]) == 1 ||
                                        std::abs(y[w - 1]) == 1);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(ClausifierTest, CircuitEdgeCases)
{
    // Words without bits show the value each chain starts from: equality and less-or-equal hold,
    // less-than does not.
    Bits empty;
    EXPECT_EQ(bv::l_true, wc.word_equal(&sink, &empty, &empty, bv::l_undef));
    Bits* lt = wc.word_ult(&sink, &empty, &empty, bv::l_undef);
    Bits* le = wc.word_ule(&sink, &empty, &empty, bv::l_undef);
    EXPECT_EQ(Bits{bv::l_false}, *lt);
    EXPECT_EQ(Bits{bv::l_true}, *le);
    wc.release_bits(lt);
    wc.release_bits(le);
    Bits x = {2, 3};
    EXPECT_EQ(bv::l_true, wc.word_equal(&sink, &x, &x, bv::l_undef));
    EXPECT_TRUE(sink.clauses.empty());
    // A complementary pair makes the chain false without stopping it: the
    // later general bit still takes a variable, forced false.
    Bits y = {-2, 4};
    // Starts above the literals 2, 3 and 4 used by the words, so the 5 expected below can come
    // from nowhere but the circuit.
    sink.next = 5;
    BvLit e = wc.word_equal(&sink, &x, &y, bv::l_undef);
    EXPECT_EQ(5, e);
    EXPECT_TRUE(std::find(sink.clauses.begin(), sink.clauses.end(), Bits{-5}) != sink.clauses.end());
    // Less-than of a word with itself is not folded: six clauses a bit, of
    // which the sink drops the two that hold the constant seed true at bit 0.
    sink.clauses.clear();
    lt = wc.word_ult(&sink, &x, &x, bv::l_undef);
    // Two bits at six clauses make twelve, less the two dropped ones.
    EXPECT_EQ(10u, sink.clauses.size());
    wc.release_bits(lt);
}

TEST_F(ClausifierTest, EqualityAtomsEndInTheProxy)
{
    Term_ const* x = bv("x", 3);
    Term_ const* y = bv("y", 3);
    Term_ const* eq = tm.make_equal(x, y);
    sink.proxies = true;
    BvLit l = wc.bit_blast(eq, &sink);
    ASSERT_EQ(1u, sink.proxy_of.size());
    EXPECT_EQ(sink.proxy_of[0].second, l);
    // Blasting a cached atom again must emit no clauses, yet it appends the atom to the trail once
    // more. Retraction relies on that extra entry to undo just the latest call.
    std::size_t clauses = sink.clauses.size();
    std::size_t trail = wc.get_trail().size();
    EXPECT_EQ(l, wc.bit_blast(eq, &sink));
    EXPECT_EQ(clauses, sink.clauses.size());
    EXPECT_EQ(trail + 1, wc.get_trail().size());
    EXPECT_EQ(eq, wc.get_trail().back());

    // The last bit constant: the proxy is tied by two clauses and cached.
    Term_ const* z = bv("z", 2);
    // The numeral 1 at width 2 has a false top bit, so the last pair folds to a plain literal
    // instead of producing an output variable that the proxy could be.
    Term_ const* c = tm.make_bv_number(QNumber(1), 2);
    Term_ const* eqc = tm.make_equal(z, c);
    BvLit p = wc.bit_blast(eqc, &sink);
    EXPECT_EQ(sink.proxy_of.back().second, p);
    EXPECT_EQ(Bits{p}, bits(eqc));
    std::size_t n = sink.clauses.size();
    ASSERT_GE(n, 2u);
    // The first tying clause reads "g implies p", so negating its first literal recovers the
    // circuit's own output g. The second clause is the converse, which makes p and g equivalent.
    BvLit g = -sink.clauses[n - 2][0];
    EXPECT_EQ((Bits{-g, p}), sink.clauses[n - 2]);
    EXPECT_EQ((Bits{-p, g}), sink.clauses[n - 1]);

    // bvcomp asks for no proxy.
    Term_ const* cmp = tm.make_bv_comp(x, y);
    std::size_t proxies = sink.proxy_of.size();
    wc.bit_blast(cmp, &sink);
    EXPECT_EQ(proxies, sink.proxy_of.size());
}

TEST_F(ClausifierTest, NumeralsAndFreshLeaves)
{
    struct Row {
        long value;
        std::size_t width;
        Bits expected;
    };
    // Numerals become constant literals alone; the zero row shows that leading zero bits are kept
    // up to the full width.
    std::vector<Row> rows = {{5, 4, {1, -1, 1, -1}}, {1, 1, {1}}, {0, 3, {-1, -1, -1}}};
    for (Row const& r : rows) {
        Term_ const* n = tm.make_bv_number(QNumber(r.value), r.width);
        wc.bit_blast(n, &sink);
        EXPECT_EQ(r.expected, bits(n));
    }
    QNumber big(1);
    // Doubling 65 times gives a value too large for a 64-bit integer, so bit 65 of the word must
    // come from the big number itself.
    for (int i = 0; i < 65; ++i) {
        big = big * QNumber(2);
    }
    Term_ const* n = tm.make_bv_number(big, 70);
    wc.bit_blast(n, &sink);
    Bits expected(70, bv::l_false);
    expected[65] = bv::l_true;
    EXPECT_EQ(expected, bits(n));
    EXPECT_TRUE(sink.clauses.empty());

    // f(x) gets fresh bits; x none.
    Term_ const* x = bv("x", 8);
    DataType const* fty = tm.get_function_type({tm.get_bv_type(8)}, tm.get_bv_type(8));
    Term_ const* fx = tm.make_uninterpreted_function(tm.make_symbol("f", fty), {x});
    // Restarting at 2 fixes the numbering: the eight bits of f(x) take 2 to 9 and the Boolean p
    // then gets 10. Had x been blasted as well, these numbers would shift.
    sink.next = 2;
    wc.bit_blast(fx, &sink);
    EXPECT_EQ((Bits{2, 3, 4, 5, 6, 7, 8, 9}), bits(fx));
    EXPECT_FALSE(wc.is_cached(x));
    Term_ const* p = var("p", tm.get_bool_type());
    EXPECT_EQ(10, wc.bit_blast(p, &sink));

    // Leaves that cannot be bit-blasted stay out of the cache and the trail.
    Term_ const* i = var("i", tm.get_integer_type());
    std::size_t trail = wc.get_trail().size();
    // Calling the leaf handler directly shows that it reports an integer variable by returning
    // false, whereas bit_blast throws for one.
    EXPECT_FALSE(wc.generic_variable(&sink, i));
    EXPECT_FALSE(wc.is_cached(i));
    EXPECT_EQ(trail, wc.get_trail().size());

    std::vector<Term_ const*> fp_terms{x};
    EXPECT_FALSE(wc.get_new_fp_terms(fp_terms));
    EXPECT_EQ(1u, fp_terms.size());
}

TEST_F(ClausifierTest, UnsupportedTermsRaiseTheClausifiersError)
{
    Term_ const* x = bv("x", 2);
    Term_ const* i = var("i", tm.get_integer_type());
    Term_ const* j = var("j", tm.get_integer_type());
    // This equality is never blasted, so it has neither a trail entry nor cached bits for the
    // later calls to find.
    Term_ const* eq = tm.make_equal(x, x);
    wc.bit_blast(x, &sink);
    Term_ const* ij = tm.make_equal(i, j);
    try {
        wc.bit_blast(ij, &sink);
        FAIL();
    } catch (bv::WordClausifierInterface::error const& e) {
        // The message names j, the second operand, so the walk reaches the last child before the
        // first.
        EXPECT_EQ("not supported: " + j->to_shallow_str(), e.what());
    }
    // The failed attempt must not leave the equality looking cached, or this second call would
    // return a literal instead of throwing.
    EXPECT_THROW(wc.bit_blast(ij, &sink), Exception);
    EXPECT_TRUE(wc.is_cached(x));
    // Bad retractions change nothing.
    EXPECT_THROW(wc.retract_upto(eq), bv::WordClausifierInterface::error);
    EXPECT_THROW(wc.pop_backtrack_point(), bv::WordClausifierInterface::error);
    Bits b;
    EXPECT_THROW(wc.make_bits(eq, b, &sink), bv::WordClausifierInterface::error);
    EXPECT_TRUE(wc.is_cached(x));
    // Everything the failed call cached sits behind its trail entry.
    wc.retract_upto(ij);
    EXPECT_TRUE(wc.is_cached(x));
}

// A clausifier whose bvnot hook leaves a broken word: one bit short, or with
// an undefined bit.
struct BrokenNot : bv::WordClausifier {
    bool short_word = false;
    BrokenNot(TermManager* tm) : WordClausifier(tm, nullptr) {}
    void broken_not(bv::ClauseSink*, Term_ const* t)
    {
        Bits* v = new_bits();
        // Looking up the child is valid here because its bits are cached before the hook runs.
        v->assign(lookup(t->get_child(0))->size(), bv::l_undef);
        // Each mode has a single defect: for a three-bit child, the result is either three
        // undefined bits or two valid ones.
        if (short_word) {
            *v = *lookup(t->get_child(0));
            v->pop_back();
        }
        store(t, v);
    }
};

TEST_F(ClausifierTest, BrokenWordsStopCheckedBuilds)
{
    if (!checked_build) {
        GTEST_SKIP() << "the invariant checks are compiled out";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (bool short_word : {false, true}) {
        BrokenNot broken(&tm);
        broken.short_word = short_word;
        Term_ const* x = bv("x", 3);
        // Blasting x beforehand with the stock handling ensures that the expected death comes from
        // the negation.
        broken.bit_blast(x, &sink);
        // The hook type points to a member of the base class, so the derived member needs an
        // explicit cast. Calling it is well defined because the object really is a BrokenNot.
        broken.register_hook(SymbolTag::BV_NOT, static_cast<bv::WordClausifier::Hook>(&BrokenNot::broken_not));
        EXPECT_DEATH(broken.bit_blast(tm.make_bv_not(x), &sink), "word_defined") << short_word;
    }
}

TEST_F(ClausifierTest, BacktrackPointsAndRetraction)
{
    Term_ const* x = bv("x", 2);
    Term_ const* y = bv("y", 2);
    Term_ const* z = bv("z", 2);
    Term_ const* exy = tm.make_equal(x, y);
    Term_ const* eyz = tm.make_equal(y, z);
    wc.bit_blast(exy, &sink);
    // The words of x and y are already on the trail at this mark, so the pop removes z and the
    // second equality but keeps y, although that equality uses it too.
    wc.push_backtrack_point();
    wc.bit_blast(eyz, &sink);
    EXPECT_TRUE(wc.is_cached(z));
    wc.pop_backtrack_point();
    EXPECT_FALSE(wc.is_cached(eyz));
    EXPECT_FALSE(wc.is_cached(z));
    EXPECT_TRUE(wc.is_cached(y));
    EXPECT_TRUE(wc.is_cached(exy));

    wc.bit_blast(eyz, &sink);
    // z was first blasted during the call for this equality and lies behind its trail entry, so it
    // goes as well.
    wc.retract_upto(eyz);
    EXPECT_FALSE(wc.is_cached(eyz));
    EXPECT_FALSE(wc.is_cached(z));
    // After a call that found the atom cached, only the atom goes.
    wc.bit_blast(exy, &sink);
    wc.retract_upto(exy);
    EXPECT_FALSE(wc.is_cached(exy));
    EXPECT_TRUE(wc.is_cached(x));
    // A re-blasted leaf gets new bits.
    Bits old = bits(x);
    wc.retract_upto(x);
    EXPECT_FALSE(wc.is_cached(x));
    wc.bit_blast(x, &sink);
    // Literals kept from before a retraction no longer describe the term, so callers must fetch
    // its bits again.
    EXPECT_NE(old, bits(x));
}

TEST_F(ClausifierTest, InterfaceOperations)
{
    Term_ const* a = bv("a", 2);
    Term_ const* b = bv("b", 2);
    // Setting bits on an uncached term just stores them; clauses arise when the term already has
    // bits to be tied to.
    wc.set_bits(a, &sink, {2, 3});
    wc.set_bits(b, &sink, {-2, 4});
    EXPECT_TRUE(sink.clauses.empty());
    // Bit 0 pairs 2 with -2, so the words can never be equal and literal 9 gets no clause.
    // Comparing a with itself folds to true instead, and 9 becomes a unit clause.
    EXPECT_FALSE(wc.bit_blast_theory_eq(9, a, b, &sink));
    EXPECT_TRUE(sink.clauses.empty());
    EXPECT_TRUE(wc.bit_blast_theory_eq(9, a, a, &sink));
    EXPECT_EQ(std::vector<Bits>{Bits{9}}, sink.clauses);
    sink.clauses.clear();
    wc.set_bits(a, &sink, {});
    EXPECT_TRUE(sink.clauses.empty());
    // A word shorter than the cached one ties just the bits it has: bit 0 makes 2 and 5
    // equivalent, while literal 3 stays unconstrained.
    wc.set_bits(a, &sink, {5});
    EXPECT_EQ((std::vector<Bits>{{-2, 5}, {2, -5}}), sink.clauses);
    sink.clauses.clear();
    // The copy of b takes fresh variables 20 and 21, each tied to its original bit by two clauses,
    // hence the four counted below.
    sink.next = 20;
    Bits copy;
    EXPECT_TRUE(wc.make_bits(b, copy, &sink));
    EXPECT_EQ((Bits{20, 21}), copy);
    EXPECT_EQ(4u, sink.clauses.size());
    Bits untouched{7};
    EXPECT_FALSE(wc.get_bits(bv("c", 2), untouched));
    EXPECT_EQ(Bits{7}, untouched);
    Term_ const* c = bv("c", 2);
    wc.notify_interface_term(c, &sink);
    EXPECT_TRUE(wc.is_cached(c));

    DataType const* fty = tm.get_function_type({tm.get_bv_type(2)}, tm.get_bv_type(2));
    Term_ const* fa = tm.make_uninterpreted_function(tm.make_symbol("f", fty), {a});
    EXPECT_TRUE(wc.is_terminal(a));
    EXPECT_TRUE(wc.is_terminal(fa));
    EXPECT_FALSE(wc.is_terminal(tm.make_equal(a, b)));
    EXPECT_FALSE(wc.is_terminal(tm.make_bv_comp(a, b)));
    // The table is keyed by the tag enumerator in both builds.
    EXPECT_EQ(static_cast<std::size_t>(SymbolTag::FP_AS_IEEEBV) + 1, wc.hook_count());
}

// Allows n polls and throws on the next one. The counter is mutable because the polling operator
// is const.
struct StopAfter : TerminationTest {
    mutable int left;
    explicit StopAfter(int n) : left(n) { }
    int operator()() const override
    {
        if (--left < 0) {
            throw terminated("user-requested termination");
        }
        return 0;
    }
};

TEST_F(ClausifierTest, TerminationInterruptsAndLogsNameTheWork)
{
    Term_ const* x = bv("x", 1);
    Term_ const* y = bv("y", 1);
    // With one poll allowed, the blast gets past its first check and is interrupted at the second.
    StopAfter stop(1);
    wc.set_termination_test(&stop);
    EXPECT_THROW(wc.bit_blast(tm.make_equal(x, y), &sink), TerminationTest::terminated);
    // The spent counter would throw on each later poll, and the fixture's clausifier outlives this
    // local object.
    wc.set_termination_test(nullptr);

    Logger log;
    std::ostringstream out;
    log.out = &out;
    log.verbosity = 4;
    log.enable_section("BV");
    wc.set_logger(&log);
    // A new variable compared with a numeral makes one call pass through the leaf, constant and
    // equality paths, whose log lines are all expected below.
    Term_ const* z = bv("z", 1);
    wc.bit_blast(tm.make_equal(z, tm.make_bv_number(QNumber(1), 1)), &sink);
    std::string text = out.str();
    for (char const* line : {"BV:Word clausifier - considering ", "BV:Word clausifier - calling a hook for ",
                             "BV:Word clausifier - no hook for ", "BV:Word clausifier - word equal B..",
                             "BV:Word clausifier - Constant ", ": [ T ]"}) {
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
    }
    Term_ const* i = var("i", tm.get_integer_type());
    EXPECT_THROW(wc.bit_blast(tm.make_equal(i, i), &sink), Exception);
    EXPECT_NE(std::string::npos, out.str().find("Trying to bitblast the unsuported term i type:Int symbol:i number:0 "
                                                "function:0 bv:0 bool:0"))
        << out.str();
}

// A deep term is walked with the driver's own stack.
TEST_F(ClausifierTest, DeepTermsBlastWithoutRecursion)
{
    Term_ const* t = bv("p", 1);
    Term_ const* q = bv("q", 1);
    // bvcomp yields a single bit, so each result can be an operand of the next. Recursing once per
    // level would risk exhausting the call stack at this depth.
    for (int i = 0; i < 100000; ++i) {
        t = tm.make_bv_comp(t, q);
    }
    BvLit l = wc.bit_blast(t, &sink);
    // A value of 2 or more means a positive variable literal, so the chain has not collapsed to a
    // constant.
    EXPECT_GE(l, 2);
    EXPECT_TRUE(wc.is_cached(q));
}

// End to end through the main SAT engine: an equality with a numeral,
// asserted, gives a model whose bits read that numeral.
TEST(EagerClausifier, ModelsOfBlastedAtoms)
{
    Configuration conf;
    TermManager tm;
    DpllSolver solver(&conf.dpll, &tm);
    bv::eager::EagerClauseSink sink(&solver);
    bv::WordClausifier wc(&tm, &conf.theory.bv);
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(4)));
    Term_ const* y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(4)));
    Term_ const* eq = tm.make_equal(x, tm.make_bv_number(QNumber(11), 4));
    BvLit l = wc.bit_blast(eq, &sink);
    // Asking for the proxy after the blast yields the atom's existing variable. Solver variables
    // count from 0 and literals from 2, hence the offset in the check.
    int v;
    solver.make_proxy(eq, &v);
    EXPECT_EQ(v + 2, l); // the atom's own variable ends the circuit
    sink.clause = {l};
    sink.add_clause();
    Term_ const* exy = tm.make_equal(x, y);
    // The blast finishes before its literal is assigned, so the clause then holds that one literal
    // and asserts the equality as a unit.
    sink.clause = {wc.bit_blast(exy, &sink)};
    sink.add_clause();
    ASSERT_TRUE(solver.solve());
    solver.build_model();
    // y is never compared with the numeral; it can read 11 just because the second equality
    // carries the value over from x.
    for (Term_ const* t : {x, y}) {
        Bits b;
        ASSERT_TRUE(wc.get_bits(t, b));
        unsigned value = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            // Subtracting 2 turns a literal back into a solver variable. This works because x and
            // y are plain constants whose bits are fresh variables, not the literals 1 or -1.
            lbool m = sink.value(std::abs(b[i]) - 2, true);
            ASSERT_NE(l_Undef, m);
            // A negative literal inverts the model's value. For 11, bits 0, 1 and 3 contribute 1 +
            // 2 + 8.
            value |= static_cast<unsigned>((m == l_True) != (b[i] < 0)) << i;
        }
        EXPECT_EQ(11u, value);
    }
}

} // namespace
} // namespace bron
