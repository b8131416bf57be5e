// The abstract CDCL engine on small hand-made trails: propagation, marking,
// learning, backjumping and the search loop's log lines.

#include "terms/term_manager.h"
#include "theories/fp/acdcl_search.h"
#include "theories/fp/fp_packed.h"
#include "tests/fp/fp_test_value.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

const IEEEFloat::format F32(8, 23);

IEEEFloat val(double d) { return fp_test_value(d, F32); }

class EngineTest : public ::testing::Test {
protected:
    TermManager tm;
    std::ostringstream log_text;
    Logger logger;
    FpDecDepManager deps{&tm};
    const Term_* x = var("x");
    const Term_* y = var("y");

    EngineTest()
    {
        logger.out = &log_text;
        logger.enable_section("ACDCL");
        logger.verbosity = 4;
    }

    const Term_* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(8, 23))); }
    const Term_* num(double d) { return tm.make_fp_bits_number(val(d).get_bits(), 8, 23); }

    // Adds the literal as an assumed constraint with a leaf proof.
    const FpConstraint* assume(FpAcdclSearch& s, TheoryLit l)
    {
        FpTLitConstraint* c = new FpTLitConstraint(l);
        s.engine.do_add_constraint(c, FpAcdclSearch::Engine::InternalProof::leaf(c), s.engine.constraints);
        return c;
    }
};

TEST_F(EngineTest, PropagationAndBacktracking)
{
    FpAcdclSearch s(&logger, &tm, deps, FpAcdclOptions());
    const FpConstraint* lt = assume(s, TheoryLit(tm.make_fp_lt(x, num(1.0)), false));
    EXPECT_EQ(s.constraint_deps.registry[x].size(), 1u);
    ASSERT_TRUE(s.engine.propagate(lt));
    EXPECT_EQ(s.trail.elements.size(), 2u);
    EXPECT_EQ(s.engine.counters.propagations, 2u);
    EXPECT_EQ(s.choice.root_size, 2u); // enqueued at the root
    ASSERT_TRUE(s.engine.propagate(lt)); // nothing new: nothing pushed
    EXPECT_EQ(s.trail.elements.size(), 2u);

    s.engine.level_starts.push_back(s.trail.elements.size());
    s.engine.enqueue(s.domain.new_FpBoundElement(true, x, val(2.0)), nullptr);
    EXPECT_FALSE(s.engine.propagate(lt)); // x in [2, prev(1)] is no interval
    EXPECT_EQ(s.engine.conflict, lt);
    EXPECT_EQ(s.engine.head, s.trail.elements.size());
    EXPECT_EQ(s.trail.elements.size(), 3u);

    s.engine.backtrack(1); // the open level only: a log line, nothing else
    EXPECT_EQ(s.trail.elements.size(), 3u);
    EXPECT_EQ(s.engine.level(), 1u);
    s.engine.backtrack(0);
    EXPECT_EQ(s.trail.elements.size(), 2u);
    EXPECT_EQ(s.engine.level(), 0u);
    EXPECT_EQ(s.trail.conflict_term, nullptr);
    const std::string log = log_text.str();
    EXPECT_NE(log.find("ACDCL - examining: C[ "), std::string::npos) << log;
    EXPECT_NE(log.find("ACDCL - conflict found"), std::string::npos);
    EXPECT_NE(log.find("ACDCL - backtracking to level: 1"), std::string::npos);
    EXPECT_NE(log.find("ACDCL - enqueuing: MI(x >= "), std::string::npos);
    EXPECT_NE(log.find("with reason: NULL"), std::string::npos);
}

TEST_F(EngineTest, MarkingKeepsTheStrongerAndRefusesUnentailed)
{
    FpAcdclSearch s(&logger, &tm, deps, FpAcdclOptions());
    s.engine.enqueue(s.domain.new_FpBoundElement(true, x, val(1.0)), nullptr); // 0, root
    s.engine.level_starts.push_back(1);
    s.engine.enqueue(s.domain.new_FpBoundElement(true, x, val(5.0)), nullptr); // 1, level 1
    int count = 0;
    std::size_t backjump = 0;
    std::vector<const FpBoundElement*> elems{s.domain.new_FpBoundElement(true, x, val(3.0)),
                                             s.domain.new_FpBoundElement(true, x, val(4.0)),
                                             s.domain.new_FpBoundElement(true, x, val(0.5))};
    s.engine.update_marking(elems, count, backjump);
    // x >= 3 and x >= 4 both need position 1: one count, the stronger kept; x >= 0.5 is a root fact.
    EXPECT_EQ(count, 1);
    ASSERT_EQ(s.engine.marks.size(), 2u);
    EXPECT_EQ(s.engine.marks[1], elems[1]);
    EXPECT_EQ(s.engine.marks[0], elems[2]);
    EXPECT_EQ(backjump, 0u);
    std::vector<const FpBoundElement*> unentailed{s.domain.new_FpBoundElement(false, y, val(1.0))};
    EXPECT_THROW(s.engine.update_marking(unentailed, count, backjump), FpAcdclSearch::Engine::error);
}

TEST_F(EngineTest, LearningNegatesAndBackjumps)
{
    // x < y at the root; deciding x >= 4 then y <= 2 conflicts. One learnt
    // element (the UIP) sends the search back to the root.
    FpAcdclSearch s(&logger, &tm, deps, FpAcdclOptions());
    const FpConstraint* lt = assume(s, TheoryLit(tm.make_fp_lt(x, y), false));
    ASSERT_TRUE(s.engine.propagate(lt));
    s.engine.level_starts.push_back(s.trail.elements.size());
    s.engine.enqueue(s.domain.new_FpBoundElement(false, y, val(2.0)), nullptr);
    ASSERT_TRUE(s.engine.propagate(lt));
    ASSERT_GT(s.trail.elements.size(), 1u);
    s.engine.level_starts.push_back(s.trail.elements.size());
    s.engine.enqueue(s.domain.new_FpBoundElement(true, x, val(4.0)), nullptr);
    ASSERT_FALSE(s.engine.propagate(lt));
    std::vector<const FpBoundElement*> learnt;
    std::size_t backjump = 7;
    FpAcdclSearch::Engine::InternalProof* proof = nullptr;
    ASSERT_TRUE(s.engine.analyze(learnt, backjump, proof));
    ASSERT_NE(proof, nullptr);
    s.engine.learn(learnt, backjump, proof);
    // The learnt clause excludes the conflict region and asserts its first element.
    const FpBoundsConstraint* c = dynamic_cast<const FpBoundsConstraint*>(s.engine.constraints.back());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(s.engine.counters.learnt, 1u);
    EXPECT_EQ(s.engine.conflict, nullptr);
    EXPECT_EQ(s.engine.reasons.back(), c);
    EXPECT_NE(log_text.str().find("ACDCL - learnt constraint: C[ MI("), std::string::npos);
    EXPECT_LT(s.engine.level(), 2u);
}

TEST_F(EngineTest, NoAnalysisLearnsTheNegatedDecisions)
{
    // x <= v negates to x >= next(v); the last level alone is undone.
    FpAcdclOptions o;
    o.conflict_generalization = 0;
    FpAcdclSearch s(&logger, &tm, deps, o);
    s.engine.level_starts.push_back(0);
    s.engine.enqueue(s.domain.new_FpBoundElement(true, y, val(3.0)), nullptr);
    s.engine.level_starts.push_back(1);
    s.engine.enqueue(s.domain.new_FpBoundElement(false, x, val(2.0)), nullptr);
    std::vector<const FpBoundElement*> learnt;
    std::size_t backjump = 0;
    FpAcdclSearch::Engine::InternalProof* proof = nullptr;
    ASSERT_TRUE(s.engine.analyze(learnt, backjump, proof));
    EXPECT_EQ(proof, nullptr);
    EXPECT_EQ(backjump, 1u);
    s.engine.learn(learnt, backjump, proof);
    const FpBoundsConstraint* c = dynamic_cast<const FpBoundsConstraint*>(s.engine.constraints.back());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->size(), 2u);
    IEEEFloat next2 = val(2.0), prev3 = val(3.0);
    next2.packed_next(true);
    prev3.packed_next(false);
    EXPECT_TRUE((*c)[0].is_lower() && (*c)[0].term() == x && packed_eq((*c)[0].value, next2));
    EXPECT_TRUE(!(*c)[1].is_lower() && (*c)[1].term() == y && packed_eq((*c)[1].value, prev3));
    EXPECT_EQ(s.engine.level(), 1u);
    EXPECT_EQ(s.trail.elements.back()->to_str(), (*c)[0].to_str()); // asserted at level 1
}

TEST_F(EngineTest, BackjumpFollowsTheElementsLeftAfterRedundancy)
{
    // y <= 2 on level 1, x >= 1 on level 2, x >= 3 on level 3; then
    // x <= 2.5 | w >= 5 and x <= 2.5 | v >= 5 propagate, and
    // w <= 4 | v <= 4 | x <= 0.5 | y >= 3 is false. Learnt: x <= 2.5 | y >= 3,
    // x <= 0.5 (level 2) being redundant beside the asserted element. The
    // clause is unit on level 1 already: jumping only to level 2 left it
    // watched on an element false since level 1, and undoing level 2 later
    // lost its propagation.
    FpAcdclSearch s(&logger, &tm, deps, FpAcdclOptions());
    const Term_* w = var("w");
    const Term_* v = var("v");
    auto clause = [&](std::vector<FpBoundElement> elems) {
        std::vector<const FpBoundElement*> ptrs;
        for (const FpBoundElement& e : elems) {
            ptrs.push_back(&e);
        }
        FpBoundsConstraint* c = s.domain.get_constraint(ptrs);
        s.engine.do_add_constraint(c, FpAcdclSearch::Engine::InternalProof::leaf(c), s.engine.constraints);
        return c;
    };
    const FpConstraint* to_w = clause({{false, x, val(2.5)}, {true, w, val(5.0)}});
    const FpConstraint* to_v = clause({{false, x, val(2.5)}, {true, v, val(5.0)}});
    const FpConstraint* last = clause({{false, w, val(4.0)}, {false, v, val(4.0)}, {false, x, val(0.5)}, {true, y, val(3.0)}});
    const FpBoundElement* decided[3] = {s.domain.new_FpBoundElement(false, y, val(2.0)),
                                         s.domain.new_FpBoundElement(true, x, val(1.0)),
                                         s.domain.new_FpBoundElement(true, x, val(3.0))};
    s.engine.enqueue(s.domain.new_FpBoundElement(true, w, val(0.0)), nullptr); // root facts
    s.engine.enqueue(s.domain.new_FpBoundElement(true, v, val(0.0)), nullptr);
    for (const FpBoundElement* d : decided) {
        s.engine.level_starts.push_back(s.trail.elements.size());
        s.engine.enqueue(d, nullptr);
    }
    ASSERT_TRUE(s.engine.propagate(to_w));
    ASSERT_TRUE(s.engine.propagate(to_v));
    ASSERT_EQ(s.trail.elements.size(), 7u);
    ASSERT_FALSE(s.engine.propagate(last));
    std::vector<const FpBoundElement*> learnt;
    std::size_t backjump = 0;
    FpAcdclSearch::Engine::InternalProof* proof = nullptr;
    ASSERT_TRUE(s.engine.analyze(learnt, backjump, proof));
    s.engine.learn(learnt, backjump, proof);
    const FpBoundsConstraint* c = dynamic_cast<const FpBoundsConstraint*>(s.engine.constraints.back());
    ASSERT_NE(c, nullptr);
    const FpBoundElement x_le(false, x, val(2.5)), y_ge(true, y, val(3.0));
    ASSERT_EQ(c->size(), 2u) << c->to_str();
    EXPECT_EQ((*c)[0].to_str(), x_le.to_str());
    EXPECT_EQ((*c)[1].to_str(), y_ge.to_str());
    EXPECT_EQ(s.engine.level(), 1u);
    EXPECT_EQ(s.trail.elements.back()->to_str(), x_le.to_str()); // asserted on level 1
}

TEST_F(EngineTest, SearchLogsAndAnswers)
{
    // x < 1 and 2 < x: refuted at the root by the first propagation, no conflict counted.
    {
        FpAcdclSearch s(&logger, &tm, deps, FpAcdclOptions());
        const TheoryLit a(tm.make_fp_lt(x, num(1.0)), false), b(tm.make_fp_lt(num(2.0), x), false);
        EXPECT_FALSE(s.run({{a, 0}, {b, 1}}));
        EXPECT_EQ(s.engine.counters.conflicts, 0u);
        EXPECT_EQ(s.engine.counters.decisions, 0u);
        EXPECT_EQ(s.conflict.size(), 2u);
    }
    // No literal: every told variable is decided down to one value.
    deps.tell_atom(tm.make_fp_lt(x, y));
    FpAcdclSearch s(&logger, &tm, deps, FpAcdclOptions());
    EXPECT_TRUE(s.run({}));
    ASSERT_EQ(s.model.size(), 2u);
    EXPECT_TRUE(s.model.count(x) == 1 && s.model.count(y) == 1);
    EXPECT_GT(s.engine.counters.decisions, 0u);
    EXPECT_NE(log_text.str().find("ACDCL - got decision: MI("), std::string::npos);
    EXPECT_NE(log_text.str().find("ACDCL - no decision possible"), std::string::npos);
}

TEST_F(EngineTest, ConstraintOrder)
{
    AcdclConstr_lt lt(&tm);
    const Term_* eq = tm.make_equal(x, y);
    const Term_* fpeq = tm.make_fp_equal(x, y);
    const Term_* nan = tm.make_fp_isnan(x);
    const Term_* zero = tm.make_fp_iszero(x);
    const Term_* less = tm.make_fp_lt(x, y);
    const Term_* normal = tm.make_fp_isnormal(x);
    // In order: =, fp.eq, not isNaN, isNaN, isZero, not isZero, <, not <, then the rest by position.
    const std::vector<std::pair<TheoryLit, unsigned long>> order = {
        {TheoryLit(eq, false), 9},     {TheoryLit(fpeq, false), 8}, {TheoryLit(nan, true), 7},
        {TheoryLit(nan, false), 6},    {TheoryLit(zero, false), 5}, {TheoryLit(zero, true), 4},
        {TheoryLit(less, false), 3},   {TheoryLit(less, true), 2},  {TheoryLit(normal, false), 0},
        {TheoryLit(eq, true), 1},
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = 0; j < order.size(); ++j) {
            EXPECT_EQ(lt(order[i], order[j]), i < j) << i << " " << j;
        }
    }
}

} // namespace
