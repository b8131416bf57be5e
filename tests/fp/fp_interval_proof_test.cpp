// Bound literals, interval proof nodes and the proof recorder.

#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_interval_domain.h"
#include "theories/fp/fp_interval_proof.h"
#include "theories/fp/fp_packed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// Checks the pieces from which interval proofs are built, over float formats small enough to
// enumerate or to step through by hand. Bounds from the domain become literals of the form x >= c
// or its negation, the recorder collects deduction steps between begin_proof and end_proof, and
// the checker compares the resulting clause with an expected one. The helpers eval and holds give
// literals an independent meaning, so that the translation to terms can be tested value by value.
// The last test replaces hand-written conflicts by random ones that follow the same recording
// protocol.
class ProofTest : public ::testing::Test {
protected:
    TermManager tm;
    FpIntervalDomain dom{&tm};
    FpIntervalProofManager pm{&tm, &dom};
    IEEEFloat::format f{3, 2};
    const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 2)));

    IEEEFloat pattern(long bits) const { return IEEEFloat::from_bits(QNumber(bits), f); }
    IEEEFloat num(double d) const { return IEEEFloat::from_number(QNumber(mpq_class(d)), f, IEEEFloat::ROUND_EVEN); }
    const Term_* numeral(const IEEEFloat& v) { return tm.make_fp_bits_number(v.get_bits(), 3, 2); }

    // The value of a formula that to_lit builds, with x set to w.
    bool eval(const Term_* t, const IEEEFloat& w)
    {
        if (t == tm.make_true()) {
            return true;
        }
        QNumber bits;
        auto value = [&](const Term_* n) {
            tm.is_number(n->get_symbol(), &bits);
            return IEEEFloat::from_bits(bits, f);
        };
        switch (tm.get_tag(t->get_symbol())) {
        case SymbolTag::AND: return eval(t->get_child(0), w) && eval(t->get_child(1), w);
        case SymbolTag::NOT: return !eval(t->get_child(0), w);
        case SymbolTag::EQ: {
            const Term_* n = t->get_child(0) == x ? t->get_child(1) : t->get_child(0);
            // Equality of terms, unlike IEEE comparison, keeps +0 and -0 apart and treats all NaN
            // patterns as one value.
            return value(n).same_bits(w) || (value(n).is_nan() && w.is_nan());
        }
        case SymbolTag::FP_LE: {
            EXPECT_EQ(t->get_child(1), x);
            // The comparison follows IEEE rules: the two zeros compare equal, and a NaN operand
            // gives neither -1 nor 0, so the atom is false.
            const int c = ieee_cmp(value(t->get_child(0)), w);
            return c == -1 || c == 0;
        }
        default: ADD_FAILURE() << "unexpected " << t->to_str(); return false;
        }
    }

    bool holds(const FpBoundLit& l, const IEEEFloat& w)
    {
        const TheoryLit t = l.to_lit(&tm);
        return eval(t.atom(), w) != t.is_negated();
    }
};

TEST_F(ProofTest, EveryBoundLiteralMeansItsBound)
{
    // All values of (3,2) in patterns; the NaN patterns all stand for NaN.
    std::vector<IEEEFloat> vals;
    // One sign, three exponent and two fraction bits make 64 patterns, and the loops below try
    // every bound against every value in both directions.
    for (long b = 0; b < 64; ++b) {
        vals.push_back(pattern(b));
    }
    for (const IEEEFloat& v : vals) {
        for (bool lower : {true, false}) {
            const FpBoundElement* e = dom.new_FpBoundElement(lower, x, v);
            const FpBoundLit lit = pm.make_pivot_lit(e, false);
            const FpBoundLit neg = pm.make_pivot_lit(e, true);
            EXPECT_EQ(neg, lit.negation());
            for (const IEEEFloat& w : vals) {
                // The reference is packed_le, an order that also ranks NaN, below -inf. The
                // negated literal must hold exactly where the bound fails, NaN included.
                const bool bound = lower ? packed_le(v, w) : packed_le(w, v);
                EXPECT_EQ(holds(lit, w), bound) << e->to_str() << " at " << w.to_str() << " " << lit.to_term_str();
                EXPECT_EQ(holds(neg, w), !bound) << e->to_str() << " at " << w.to_str();
            }
        }
    }
}

TEST_F(ProofTest, UpperAndLowerBoundsShareLiterals)
{
    const IEEEFloat v = num(1.5);
    IEEEFloat above = v;
    // In this format the value after 1.5 is 1.75, so x <= 1.5 is the negation of x >= 1.75. Having
    // one literal for both lets a lower and an upper bound resolve against each other.
    above.packed_next(true);
    const FpBoundLit up = pm.make_pivot_lit(dom.new_FpBoundElement(false, x, v), false);
    const FpBoundLit low = pm.make_pivot_lit(dom.new_FpBoundElement(true, x, above), false);
    EXPECT_EQ(up, low.negation());
    // x <= +inf always holds, like x >= NaN; x <= NaN leaves only NaN: x < -inf.
    IEEEFloat inf = v, nan = v, minf = v;
    inf.self_inf(false);
    nan.self_nan();
    minf.self_inf(true);
    // +inf is the last value in the order and has no successor to negate, so the bound turns into
    // the trivially true x >= NaN.
    EXPECT_EQ(pm.make_pivot_lit(dom.new_FpBoundElement(false, x, inf), false),
              pm.make_pivot_lit(dom.new_FpBoundElement(true, x, nan), false));
    EXPECT_EQ(pm.make_pivot_lit(dom.new_FpBoundElement(false, x, nan), false),
              pm.make_pivot_lit(dom.new_FpBoundElement(true, x, minf), true));
}

TEST_F(ProofTest, LiteralTexts)
{
    EXPECT_EQ(FpBoundLit().to_str(), "tlit_Undef");
    EXPECT_EQ(FpBoundLit().to_term_str(), "tlit_Undef");
    const Term_* c = numeral(num(2));
    const FpBoundLit l(x, c, true);
    const std::string ids = std::to_string(x->get_id()) + " >= " + std::to_string(c->get_id());
    EXPECT_EQ(l.to_str(), "~[" + ids + "]");
    EXPECT_EQ(l.to_term_str(), "[" + x->to_str() + " < " + c->to_str() + "]");
    EXPECT_EQ(l.negation().to_term_str(), "[" + x->to_str() + " >= " + c->to_str() + "]");
    const Term_* atom = tm.make_fp_isnan(x);
    EXPECT_EQ(FpBoundLit::of(TheoryLit(atom, true)).to_str(), "~" + std::to_string(atom->get_id()));
    EXPECT_EQ(FpBoundLit::of(TheoryLit(atom, false)).to_term_str(), atom->to_str());
    // to_lit of the zeros and of NaN.
    IEEEFloat nz = num(0);
    nz.set_sign(true);
    // -0 lies directly below +0 in the packed order, but IEEE <= cannot tell them apart. So x >=
    // -0 is just 0 <= x, while x >= +0 needs an extra conjunct that rules out -0.
    EXPECT_EQ(FpBoundLit(x, numeral(nz), false).to_lit(&tm).atom(), tm.make_fp_le(numeral(num(0)), x));
    EXPECT_EQ(FpBoundLit(x, numeral(num(0)), false).to_lit(&tm).atom(),
              tm.make_and(tm.make_fp_le(numeral(num(0)), x), tm.make_not(tm.make_equal(x, numeral(nz)))));
    IEEEFloat nan = num(0);
    nan.self_nan();
    // x >= NaN holds for every value, so its atom is true and the negated literal is false.
    const TheoryLit t = FpBoundLit(x, numeral(nan), true).to_lit(&tm);
    EXPECT_EQ(t.atom(), tm.make_true());
    EXPECT_TRUE(t.is_negated());
}

TEST_F(ProofTest, LemmasAreShared)
{
    const FpBoundElement* a = dom.new_FpBoundElement(true, x, num(3));
    const FpBoundElement* b = dom.new_FpBoundElement(true, x, num(1));
    // The lemma says that x >= 3 implies x >= 1, written as a clause: x >= 3 fails or x >= 1
    // holds. The dump below shows these two literals in that order.
    FpIntervalLemma* l1 = pm.new_tlemma(a, b);
    FpIntervalLemma* l2 = pm.new_tlemma(a, b);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(l1->refcount(), 3); // the cache and two callers
    std::ostringstream out;
    pm.debug_dump_proof(l1, out, 0);
    EXPECT_EQ(out.str(), "(LEMMA-BOUNDS " + pm.make_pivot_lit(a, true).to_str() + " " +
                             pm.make_pivot_lit(b, false).to_str() + ")");
    proof::Proof::release(l1);
    proof::Proof::release(l2);
}

TEST_F(ProofTest, ConflictProofChecks)
{
    // x < 1 deduces x <= pred(1); with 2 < x that is a conflict.
    const Term_* one = numeral(num(1));
    const Term_* two = numeral(num(2));
    FpTLitConstraint c1(TheoryLit(tm.make_fp_lt(x, one), false));
    FpTLitConstraint c2(TheoryLit(tm.make_fp_lt(two, x), false));
    pm.set_proof(c1);
    pm.set_proof(c2);
    IEEEFloat below_one = num(1);
    below_one.packed_next(false);
    const FpBoundElement* e1 = dom.new_FpBoundElement(false, x, below_one);
    const FpBoundElement* bottom = dom.get_bottom();

    pm.begin_proof();
    // Steps go in from the conflict downwards: c2 refutes e1, here x <= 0.875, at position 1, then
    // c1 justifies e1 at position 0 and needs no premise, which leaves the empty clause.
    pm.add_res_proof(1, bottom, bottom, c2, {e1});
    pm.add_res_proof(0, e1, e1, c1, {});
    pm.end_proof();
    pm.set_unsat_proof();
    FpIntervalProof* p = pm.get_unsat_proof();
    EXPECT_TRUE(pm.debug_check_unsat_proof(p, nullptr));
    std::ostringstream out;
    pm.debug_dump_proof(p, out, 0);
    EXPECT_EQ(out.str().compare(0, 6, "(RES\n "), 0) << out.str();
    EXPECT_NE(out.str().find("(LEMMA ~" + std::to_string(c2.lit.atom()->get_id())), std::string::npos);

    // One step alone is its own proof; the checker reports a non-empty clause.
    pm.begin_proof();
    // With c1's step left out nothing justifies e1, so the proof ends in the clause that negates
    // e1 and is not an unsatisfiability proof.
    pm.add_res_proof(1, bottom, bottom, c2, {e1});
    pm.end_proof();
    FpIntervalProof* single = pm.get_current();
    ASSERT_NE(dynamic_cast<FpIntervalRes*>(single), nullptr);
    EXPECT_EQ(dynamic_cast<FpIntervalRes*>(single)->first, pm.new_tlemma(bottom, {e1}, &c2));
    proof::Proof::release(dynamic_cast<FpIntervalRes*>(single)->first); // the reference new_tlemma gave
    const std::vector<FpBoundLit> clause{pm.make_pivot_lit(e1, true)};
    EXPECT_TRUE(pm.debug_check_unsat_proof(single, &clause));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pm.debug_check_unsat_proof(single, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR, expected: <empty>, GOT: " + pm.make_pivot_lit(e1, true).to_str() + " \n");

    // The learned clause loses a stronger bound: the proof follows.
    FpBoundsConstraint learned;
    learned.push_back(FpBoundElement(false, x, below_one));
    pm.set_proof(learned);
    EXPECT_EQ(pm.get_proof(&learned), single);
}

TEST_F(ProofTest, RedundantBoundsRewriteTheCurrentProof)
{
    // A clause {x > 3, x > 1} from two premises; x > 3 is dropped for x > 1.
    const Term_* atom = tm.make_fp_isnan(x);
    FpTLitConstraint c(TheoryLit(atom, false));
    pm.set_proof(c);
    const FpBoundElement* le3 = dom.new_FpBoundElement(false, x, num(3));
    const FpBoundElement* le1 = dom.new_FpBoundElement(false, x, num(1));
    pm.begin_proof();
    // Premises enter the clause negated: x <= 3 and x <= 1 leave the literals x >= 3.5 and x >=
    // 1.25, the next values in this format.
    pm.add_res_proof(2, dom.get_bottom(), dom.get_bottom(), c, {le3, le1});
    pm.end_proof();
    IEEEFloat above3 = num(3), above1 = num(1);
    above3.packed_next(true);
    above1.packed_next(true);
    std::vector<const FpBoundElement*> clause{dom.new_FpBoundElement(true, x, above3),
                                              dom.new_FpBoundElement(true, x, above1)};
    // Passing pm lets the removal extend the current proof as well: x >= 3.5 implies x >= 1.25, so
    // the stronger literal can be resolved away and the clause keeps only the weaker one.
    dom.remove_redundant(clause, &pm);
    ASSERT_EQ(clause.size(), 1u);
    const std::vector<FpBoundLit> expect{pm.make_pivot_lit(clause[0], false)};
    EXPECT_TRUE(pm.debug_check_unsat_proof(pm.get_current(), &expect));
}

TEST_F(ProofTest, MarkingStepsAreQueuedOnce)
{
    const FpBoundElement* strong = dom.new_FpBoundElement(true, x, num(3));
    const FpBoundElement* weak = dom.new_FpBoundElement(true, x, num(1));
    const FpBoundElement* same = dom.new_FpBoundElement(true, x, num(3));
    pm.begin_proof();
    pm.add_marking_proof(0, strong, same); // one literal: nothing
    pm.add_marking_proof(0, strong, weak);
    pm.add_marking_proof(1, strong, weak); // the same lemma: not again
    FpTLitConstraint c(TheoryLit(tm.make_fp_isnan(x), true));
    pm.set_proof(c);
    pm.add_res_proof(1, dom.get_bottom(), dom.get_bottom(), c, {strong});
    pm.end_proof();
    // The chain: the conflict step, then the weakening queued for position 0.
    FpIntervalRes* r = dynamic_cast<FpIntervalRes*>(pm.get_current());
    ASSERT_NE(r, nullptr);
    // One step in all means that neither the pair with equal literals nor the repeated lemma was
    // added.
    ASSERT_EQ(r->steps.size(), 1u);
    EXPECT_EQ(r->steps[0].first, pm.make_pivot_lit(weak, false));
}

TEST_F(ProofTest, LemmaFilesAreNeverWrittenThroughLinks)
{
    char dir[] = "/tmp/icp_lemmasXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char* old = getcwd(nullptr, 0);
    // The lemma files are written under relative names, so the test moves to a fresh directory and
    // has to go back before it ends, as the working directory belongs to the whole process.
    ASSERT_EQ(chdir(dir), 0);
    // The link points at a file that does not exist; writing through it would create that file,
    // which the access call near the end would notice.
    ASSERT_EQ(symlink("/tmp/icp_lemma_target_never", "iclemma_1.smt2"), 0);
    const FpBoundElement* a = dom.new_FpBoundElement(true, x, num(3));
    const FpBoundElement* b = dom.new_FpBoundElement(true, x, num(1));
    FpIntervalLemma* l1 = pm.new_tlemma(a, b);
    FpIntervalLemma* l2 = pm.new_tlemma(b, a);
    // l1 takes a to b and l2 takes b back to a, so b is the pivot. The resolvent itself is of no
    // interest, only that the node reaches two distinct lemmas.
    FpIntervalRes* r = pm.new_res(l1, pm.make_pivot_lit(b, false), l2);
    pm.debug_dump_lemmas(r);
    std::ifstream first("iclemma_0.smt2");
    std::string line;
    std::getline(first, line);
    EXPECT_EQ(line.compare(0, 11, ";; lemma: 0"), 0) << line;
    EXPECT_NE(access("/tmp/icp_lemma_target_never", F_OK), 0);
    proof::Proof::release(r);
    unlink("iclemma_0.smt2");
    unlink("iclemma_1.smt2");
    ASSERT_EQ(chdir(old), 0);
    free(old);
    rmdir(dir);
}

} // namespace

namespace {

// Random conflicts analysed the way the search does: each trail position was
// deduced from an assumed literal and earlier positions (cited as the bound or
// a weaker one); the conflict is resolved back to the hypotheses, so the
// recorded proof must check as the empty clause.
TEST_F(ProofTest, RandomConflictsCheckAsUnsat)
{
    std::mt19937 rng(3);
    std::vector<const Term_*> vars;
    for (int i = 0; i < 4; ++i) {
        vars.push_back(tm.make_constant(tm.make_symbol("v" + std::to_string(i), tm.get_fp_type(3, 4))));
    }
    std::vector<std::unique_ptr<FpTLitConstraint>> reasons;
    // The number of reasons so far goes into the atom's name, so no atom recurs in later rounds.
    // The returned pointers stay valid while the vector grows, because it holds owning pointers.
    auto assumed = [&]() {
        // Distinct atoms; the recorder does not look inside them.
        const Term_* atom = tm.make_constant(tm.make_symbol("p" + std::to_string(reasons.size()), tm.get_bool_type()));
        reasons.emplace_back(new FpTLitConstraint(TheoryLit(atom, rng() % 2 == 0)));
        pm.set_proof(*reasons.back());
        return reasons.back().get();
    };
    for (int round = 0; round < 100; ++round) {
        const std::size_t n = 1 + rng() % 7;
        std::vector<const FpBoundElement*> trail, cite;
        std::vector<const FpTLitConstraint*> why;
        std::vector<std::vector<std::size_t>> premises;
        for (std::size_t i = 0; i < n; ++i) {
            const bool lower = rng() % 2 == 0;
            // Distinct bounds whose neighbours are no other position's bound.
            const IEEEFloat v =
                IEEEFloat::from_number(QNumber(static_cast<long>(i), 2L), {3, 4}, IEEEFloat::ROUND_EVEN);
            const Term_* var = vars[rng() % 4];
            trail.push_back(dom.new_FpBoundElement(lower, var, v));
            // Cited as itself or as the weaker neighbour bound.
            IEEEFloat w = v;
            // A lower bound gets weaker by moving down, an upper bound by moving up. For i = 2 the
            // value is 1, and a lower bound is then cited as x >= 0.96875.
            w.packed_next(!lower);
            cite.push_back(rng() % 2 == 0 ? trail.back() : dom.new_FpBoundElement(lower, var, w));
            why.push_back(assumed());
            premises.emplace_back();
            // Only earlier positions are eligible, which keeps the deductions free of cycles.
            for (std::size_t j = 0; j < i; ++j) {
                if (rng() % 3 == 0) {
                    premises.back().push_back(j);
                }
            }
        }
        std::vector<std::size_t> conflict;
        for (std::size_t j = 0; j < n; ++j) {
            // The newest position is always included, so the conflict never comes out empty, even
            // for n = 1.
            if (rng() % 2 == 0 || j + 1 == n) {
                conflict.push_back(j);
            }
        }
        auto cited = [&](const std::vector<std::size_t>& ps) {
            std::vector<const FpBoundElement*> out;
            for (std::size_t j : ps) {
                out.push_back(cite[j]);
            }
            return out;
        };
        std::vector<bool> marked(n, false);
        pm.begin_proof();
        pm.add_res_proof(n, dom.get_bottom(), dom.get_bottom(), *assumed(), cited(conflict));
        for (std::size_t j : conflict) {
            marked[j] = true;
        }
        // Going down once is enough: premises lie below i, so marks set here are still to be
        // visited. An unmarked position is not cited by the clause, so it has nothing to resolve.
        for (std::size_t i = n; i-- > 0;) {
            if (!marked[i]) {
                continue;
            }
            // The deduced bound and the cited one are passed separately, since they may differ and
            // the clause so far contains the cited one.
            pm.add_res_proof(i, trail[i], cite[i], *why[i], cited(premises[i]));
            for (std::size_t j : premises[i]) {
                marked[j] = true;
            }
        }
        pm.end_proof();
        pm.set_unsat_proof();
        EXPECT_TRUE(pm.debug_check_unsat_proof(pm.get_unsat_proof(), nullptr)) << round;
    }
}

} // namespace
