// The building blocks of the interval search on the cases that show each
// rule: deduction, dependencies, decisions, search frames and abduction.

#include "terms/term_manager.h"
#include "theories/fp/acdcl_abduction.h"
#include "theories/fp/acdcl_decision.h"
#include "theories/fp/acdcl_deduction.h"
#include "theories/fp/acdcl_dependencies.h"
#include "theories/fp/acdcl_search_frames.h"
#include "theories/fp/fp_packed.h"
#include "tests/fp/fp_test_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// The same 8 exponent and 23 fraction bits are used by var() and num(), so bounds and terms share
// one format.
const IEEEFloat::format F32(8, 23);
const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

IEEEFloat val(double d) { return fp_test_value(d, F32); }

// Gives the neighbouring representable value. Strict bounds become inclusive this way: x < 1 turns
// into x <= step(1.0, false).
IEEEFloat step(double d, bool up)
{
    IEEEFloat v = val(d);
    v.packed_next(up);
    return v;
}

class AcdclTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and that order matters: dom takes
    // tm, trail takes dom, and x, y and z are made through tm.
    TermManager tm;
    std::ostringstream log_text;
    Logger logger;
    FpIntervalDomain dom{&tm};
    FpBoundsTrail trail{dom};
    const Term_* x = var("x");
    const Term_* y = var("y");
    const Term_* z = var("z");

    AcdclTest()
    {
        // The log goes to a string so that the abduction tests can look for the lines of single
        // search steps.
        logger.out = &log_text;
        logger.enable_section("FPACDCL");
        logger.verbosity = 3;
    }

    const Term_* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(8, 23))); }
    const Term_* num(double d) { return tm.make_fp_bits_number(val(d).get_bits(), 8, 23); }

    // Puts t >= v on the trail when lower is true, and t <= v otherwise.
    void push(bool lower, const Term_* t, double v) { trail.push(dom.new_FpBoundElement(lower, t, val(v))); }

    // An interval that no bound has touched yet is initialised here to the whole range. The
    // reference is into the trail, so a later push on t changes what it shows.
    const FpValueInterval& iv(const Term_* t)
    {
        FpValueInterval& i = trail.values[t];
        if (!i.initialised()) {
            i.init(&tm, t);
        }
        return i;
    }

    static bool is(const FpBoundElement* e, bool lower, const Term_* t, const IEEEFloat& v)
    {
        return e->is_lower() == lower && e->term() == t && packed_eq(e->value, v);
    }
};

// ---- deduction ---------------------------------------------------------------------------

TEST_F(AcdclTest, DeductionTurnsNarrowedLeavesIntoBounds)
{
    FpIntervalDeductionManager dm(&logger, dom, 0);
    FpIcp::stats st;
    dm.set_stats(st);
    const FpTLitConstraint lt(TheoryLit(tm.make_fp_lt(x, num(1.0)), false));
    // The top element is a marker: a successful call replaces the contents of out, so it must be
    // gone afterwards.
    std::vector<const FpBoundElement*> out{dom.get_top()};
    ASSERT_TRUE(dm.deduce(trail, lt, out));
    // Both ends of x move: its lower bound comes first, the numeral never shows.
    ASSERT_EQ(out.size(), 2u);
    // A fresh interval still admits NaN, which is ordered below minus infinity. As x < 1 rules NaN
    // out, the lower bound rises to minus infinity.
    EXPECT_TRUE(is(out[0], true, x, val(-INF)));
    EXPECT_TRUE(is(out[1], false, x, step(1.0, false)));
    EXPECT_EQ(st.calls, 1u);
    // Deduce does not touch the trail itself; once its results are pushed, the same constraint has
    // nothing more to add, and the call succeeds with an empty out.
    for (const FpBoundElement* e : out) {
        trail.push(e);
    }
    ASSERT_TRUE(dm.deduce(trail, lt, out));
    EXPECT_TRUE(out.empty()); // nothing new

    // A constraint propagation refutes leaves out as it was.
    push(true, y, 2.0);
    // With y >= 2 on the trail, y < 1 can't hold. The single marker shows that a failed call
    // neither clears out nor appends to it.
    out.assign(1, dom.get_top());
    EXPECT_FALSE(dm.deduce(trail, FpTLitConstraint(TheoryLit(tm.make_fp_lt(y, num(1.0)), false)), out));
    EXPECT_EQ(out.size(), 1u);

    // With the trail in conflict nothing is asked of the propagator, but the call counts.
    push(true, x, 5.0);
    // The new x >= 5 contradicts the upper bound just below 1 that was pushed earlier.
    ASSERT_EQ(trail.conflict_term, x);
    const std::uint64_t attempts = st.attempts;
    EXPECT_FALSE(dm.deduce(trail, lt, out));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(st.attempts, attempts);
    // Four calls were made: two that succeeded, one that was refuted and one on the conflicting
    // trail.
    EXPECT_EQ(st.calls, 4u);
    EXPECT_FALSE(dm.is_unit(trail, lt));
}

TEST_F(AcdclTest, DeductionSkipsCompoundTermsAndNumerals)
{
    FpIntervalDeductionManager dm(&logger, dom, 0);
    // Both bounds together fix y at 1, so x = y + 1 has something definite to give x.
    push(true, y, 1.0);
    push(false, y, 1.0);
    const Term_* sum = tm.make_fp_add(tm.make_fprounding_even(), y, num(1.0));
    std::vector<const FpBoundElement*> out;
    ASSERT_TRUE(dm.deduce(trail, FpTLitConstraint(TheoryLit(tm.make_equal(x, sum), false)), out));
    ASSERT_FALSE(out.empty());
    // The sum and the numeral are part of the constraint too, but bounds are reported for
    // variables alone, and y is already fixed.
    for (const FpBoundElement* e : out) {
        EXPECT_EQ(e->term(), x) << e->to_str();
    }
    // The result in out was not pushed, so x is still unbounded when this literal counts as unit.
    EXPECT_TRUE(dm.is_unit(trail, FpTLitConstraint(TheoryLit(tm.make_fp_isnan(x), false))));
}

// ---- dependencies ------------------------------------------------------------------------

TEST_F(AcdclTest, DefinitionsOfTold)
{
    const Term_* rne = tm.make_fprounding_even();
    const Term_* w = var("w");
    const Term_* sum = tm.make_fp_add(rne, y, z);
    // An equality between a variable and a compound term defines the variable, on whichever side
    // it stands. Two plain variables or a comparison define nothing, though their variables are
    // still recorded.
    struct Case {
        const char* what;
        const Term_* atom;
        const Term_* defined; // null: no definition
        std::vector<const Term_*> leaves;
        std::vector<const Term_*> vars;
    } cases[] = {
        {"x = y + z", tm.make_equal(x, sum), x, {y, z}, {x, y, z}},
        {"fp.eq", tm.make_fp_equal(x, sum), x, {y, z}, {x, y, z}},
        {"variable on the right", tm.make_equal(sum, w), w, {y, z}, {w, y, z}},
        {"two variables", tm.make_equal(x, y), nullptr, {}, {x, y}},
        {"comparison", tm.make_fp_lt(x, sum), nullptr, {}, {x, y, z}},
    };
    for (const Case& c : cases) {
        FpDecDepManager dm(&tm);
        dm.tell_atom(c.atom);
        EXPECT_EQ(dm.variables.size(), c.vars.size()) << c.what;
        for (const Term_* v : c.vars) {
            EXPECT_EQ(dm.variables.count(v), 1u) << c.what;
        }
        if (c.defined == nullptr) {
            EXPECT_TRUE(dm.definitions.empty()) << c.what;
            continue;
        }
        // Definitions are stored by variable and then by the literal that states them, so the key
        // must have the same polarity as the one made active later.
        const TheoryLit key(c.atom, false);
        ASSERT_EQ(dm.definitions.count(c.defined), 1u) << c.what;
        const auto& leaves = dm.definitions[c.defined][key];
        // The leaves are y and z; the rounding mode of the sum is not counted.
        EXPECT_EQ(leaves.size(), c.leaves.size()) << c.what;
        EXPECT_FALSE(dm.depends_on(c.defined, y)) << c.what; // not active yet
        // Telling an atom records its definition, but depends_on follows a definition after its
        // literal is active. The dependency runs from x to y and not back.
        dm.active.insert(key);
        EXPECT_TRUE(dm.depends_on(c.defined, y)) << c.what;
        EXPECT_FALSE(dm.depends_on(y, c.defined)) << c.what;
        hsh::HashSet<const Term_*> deps;
        dm.get_dependencies(c.defined, deps);
        EXPECT_EQ(deps.size(), 2u) << c.what;
    }
}

TEST_F(AcdclTest, SelfDefinitionAndRoundingEqualities)
{
    FpDecDepManager dm(&tm);
    // x = x + y would make x depend on itself, so no definition is kept from it. The entry for x
    // stays, though empty, and that entry is what puts x in the defined group below.
    const Term_* self = tm.make_equal(x, tm.make_fp_add(tm.make_fprounding_even(), x, y));
    dm.tell_atom(self);
    dm.active.insert(TheoryLit(self, false));
    ASSERT_EQ(dm.definitions.count(x), 1u);
    EXPECT_TRUE(dm.definitions[x].empty());
    EXPECT_FALSE(dm.depends_on(x, y));
    EXPECT_FALSE(dm.depends_on(x, x));
    // A variable of rounding mode type is not a floating-point variable to decide on, so it must
    // not be recorded.
    const Term_* r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    dm.tell_atom(tm.make_equal(r, tm.make_fprounding_zero()));
    EXPECT_EQ(dm.variables.count(r), 0u);
    dm.compute_order();
    ASSERT_EQ(dm.order.size(), 2u);
    EXPECT_EQ(dm.order[0], y);
    // first_defined is the index in order where the defined variables begin; here y takes index 0
    // and x index 1.
    EXPECT_EQ(dm.first_defined, 1u);
    EXPECT_EQ(dm.order[1], x); // x is still in the defined group
}

TEST_F(AcdclTest, DecisionOrder)
{
    const Term_* rne = tm.make_fprounding_even();
    FpDecDepManager plain(&tm);
    plain.tell_atom(tm.make_fp_lt(z, tm.make_fp_add(rne, y, x)));
    plain.compute_order();
    // The atom names z, y and x in that order, but the result does not follow it. Without
    // definitions, first_defined equals the number of variables.
    EXPECT_EQ(plain.order, (std::vector<const Term_*>{x, y, z}));
    EXPECT_EQ(plain.first_defined, 3u);

    // x = y + 1 and y = z * 2: z first, then y before x.
    FpDecDepManager chain(&tm);
    const Term_* dx = tm.make_equal(x, tm.make_fp_add(rne, y, num(1.0)));
    const Term_* dy = tm.make_equal(y, tm.make_fp_mul(rne, z, num(2.0)));
    // The atoms are told with the dependent one first, so the right order can't come from the
    // order of telling.
    for (const Term_* a : {dx, dy}) {
        chain.tell_atom(a);
        chain.active.insert(TheoryLit(a, false));
    }
    chain.compute_order();
    EXPECT_EQ(chain.order, (std::vector<const Term_*>{z, y, x}));
    // Of the three, z alone has no definition, so the defined group starts at index 1.
    EXPECT_EQ(chain.first_defined, 1u);

    // A cycle (x = y + 1, y = x * 2) still gives each variable once.
    FpDecDepManager cycle(&tm);
    const Term_* cx = tm.make_equal(x, tm.make_fp_add(rne, y, num(1.0)));
    const Term_* cy = tm.make_equal(y, tm.make_fp_mul(rne, x, num(2.0)));
    for (const Term_* a : {cx, cy}) {
        cycle.tell_atom(a);
        cycle.active.insert(TheoryLit(a, false));
    }
    cycle.compute_order();
    ASSERT_EQ(cycle.order.size(), 2u);
    EXPECT_NE(cycle.order[0], cycle.order[1]);
    // Both variables are defined by each other, so the undefined group is empty and the order has
    // to break the cycle somewhere.
    EXPECT_EQ(cycle.first_defined, 0u);
}

TEST_F(AcdclTest, DecisionOrderPutsDefinersFirstOnRandomDefinitions)
{
    // "depends on" is not transitive, so a sort by it can misplace definers;
    // the order must still put every definer before what it defines.
    std::mt19937 rng(3);
    const Term_* rne = tm.make_fprounding_even();
    std::vector<const Term_*> vs;
    for (int i = 0; i < 12; ++i) {
        vs.push_back(var(("v" + std::to_string(i)).c_str()));
    }
    for (int trial = 0; trial < 30; ++trial) {
        FpDecDepManager dm(&tm);
        // A random permutation gives the hidden order of definition, so it differs from the order
        // in which the variables were created.
        std::vector<int> perm(vs.size());
        for (std::size_t i = 0; i < perm.size(); ++i) {
            perm[i] = static_cast<int>(i);
        }
        std::shuffle(perm.begin(), perm.end(), rng);
        // Variable perm[i] may be defined from perm[j], j < i: no cycles.
        for (std::size_t i = 1; i < perm.size(); ++i) {
            // About a third of the variables are left without a definition, which gives both
            // groups members to sort.
            if (rng() % 3 == 0) {
                continue;
            }
            // Both operands come from positions before i, and they may be the same variable.
            const Term_* a = vs[static_cast<std::size_t>(perm[rng() % i])];
            const Term_* b = vs[static_cast<std::size_t>(perm[rng() % i])];
            const Term_* def = tm.make_equal(vs[static_cast<std::size_t>(perm[i])], tm.make_fp_add(rne, a, b));
            dm.tell_atom(def);
            dm.active.insert(TheoryLit(def, false));
        }
        dm.compute_order();
        ASSERT_EQ(dm.order.size(), dm.variables.size());
        for (std::size_t i = 0; i < dm.order.size(); ++i) {
            // A variable lies before first_defined exactly when it has no entry in definitions.
            EXPECT_EQ(i < dm.first_defined, dm.definitions.count(dm.order[i]) == 0);
            for (std::size_t j = i + 1; j < dm.order.size(); ++j) {
                // Checks each pair, not just neighbours: no variable may depend on one that comes
                // after it.
                EXPECT_FALSE(dm.depends_on(dm.order[i], dm.order[j])) << trial;
            }
        }
    }
}

TEST_F(AcdclTest, ConstraintIndex)
{
    FpIntervalConstraintDepManager cm(&tm, dom);
    FpBoundsConstraint twice;
    twice.push_back(FpBoundElement(true, x, val(1.0)));
    twice.push_back(FpBoundElement(false, x, val(2.0)));
    cm.register_constraint(&twice);
    // A clause is watched, not indexed: each element under the bound kind
    // that makes it false (x >= 1 under upper bounds of x, x <= 2 under lower ones).
    EXPECT_EQ(cm.registry[x].size(), 0u);
    // The lowest bit of term_word separates the two bound kinds of a term. Flipping it in the word
    // of x >= 1 gives the key for upper bounds of x, since a new upper bound is what can falsify
    // that element.
    const std::uintptr_t upper_x = twice[0].term_word ^ 1, lower_x = twice[1].term_word ^ 1;
    ASSERT_EQ(cm.watches[upper_x].size(), 1u);
    ASSERT_EQ(cm.watches[lower_x].size(), 1u);
    // Each watch leads through its slot back to the position of its element in the clause: 0 for x
    // >= 1 and 1 for x <= 2.
    EXPECT_EQ(cm.watches[upper_x][0].watched->clause, &twice);
    EXPECT_EQ(cm.watches[upper_x][0].watched->index[cm.watches[upper_x][0].slot], 0u);
    EXPECT_EQ(cm.watches[lower_x][0].watched->index[cm.watches[lower_x][0].slot], 1u);
    const Term_* r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    const Term_* one = num(1.0);
    // A literal has no watches of that sort and is indexed under its leaves instead: variables,
    // numeral and rounding mode alike.
    FpTLitConstraint lit(TheoryLit(tm.make_fp_lt(x, tm.make_fp_add(r, y, one)), true));
    cm.register_constraint(&lit);
    EXPECT_EQ(cm.registry[x], (std::vector<const FpConstraint*>{&lit}));
    for (const Term_* t : {y, one, r}) {
        EXPECT_EQ(cm.registry[t], std::vector<const FpConstraint*>{&lit});
    }
}

// ---- decisions ---------------------------------------------------------------------------

TEST_F(AcdclTest, DecisionStages)
{
    FpDecDepManager deps(&tm);
    // The order is set by hand, so the test does not depend on compute_order.
    deps.order = {x, y, z};
    deps.first_defined = 2; // z only once x and y are fixed
    FpIntervalDecisionHeuristic h(dom, trail, deps);
    struct Expect {
        bool lower;
        const Term_* t;
        IEEEFloat v;
    };
    // First NaN is excluded for x and then y by a lower bound of minus infinity. After that the
    // infinities are cut off at both ends, one variable at a time, before any split.
    const std::vector<Expect> stages = {
        {true, x, val(-INF)},         {true, y, val(-INF)},         {true, x, step(-INF, true)},
        {false, x, step(INF, false)}, {true, y, step(-INF, true)}, {false, y, step(INF, false)},
    };
    // The heuristic reads the trail, so each decision must be pushed before the next one is asked
    // for.
    for (const Expect& e : stages) {
        const FpBoundElement* d = h.decide();
        EXPECT_TRUE(is(d, e.lower, e.t, e.v)) << d->to_str();
        trail.push(d);
    }
    // Splits alternate between x and y and always narrow; z waits.
    const Term_* last = nullptr;
    for (int i = 0; i < 20; ++i) {
        const FpBoundElement* d = h.decide();
        ASSERT_NE(d, dom.get_top());
        EXPECT_NE(d->term(), z);
        EXPECT_NE(d->term(), last);
        last = d->term();
        // This has to be a copy, because the push below changes the interval in place.
        const FpValueInterval before = iv(last);
        trail.push(d);
        // A split must move at least one end strictly inwards, or the search could repeat it for
        // ever, and it must leave some value in the interval.
        EXPECT_TRUE(packed_lt(before.lo(), iv(last).lo()) || packed_lt(iv(last).hi(), before.hi())) << d->to_str();
        EXPECT_FALSE(iv(last).empty());
    }
    // When every variable is fixed there is nothing to decide.
    FpBoundsTrail fixed(dom);
    for (const Term_* t : {x, y, z}) {
        fixed.push(dom.new_FpBoundElement(true, t, val(1.0)));
        fixed.push(dom.new_FpBoundElement(false, t, val(1.0)));
    }
    // Uses the same order on another trail, where z is fixed as well; the top element stands for
    // no decision.
    FpIntervalDecisionHeuristic done(dom, fixed, deps);
    EXPECT_EQ(done.decide(), dom.get_top());
    deps.order.clear();
    deps.first_defined = 0;
    EXPECT_EQ(h.decide(), dom.get_top());
}

TEST_F(AcdclTest, DecisionNaNStagePicksTheFirstQualifying)
{
    FpDecDepManager deps(&tm);
    deps.order = {x, y};
    deps.first_defined = 2;
    push(true, x, -INF); // x has no NaN left, y has
    FpIntervalDecisionHeuristic h(dom, trail, deps);
    // x comes first in the order but no longer qualifies, so the stage has to move on to y instead
    // of ending.
    EXPECT_TRUE(is(h.decide(), true, y, val(-INF)));
}

TEST_F(AcdclTest, SplitsNarrowAndAreReproducible)
{
    // [1, next(1)]: the averaging midpoint is 1 itself, so only t <= 1 narrows.
    FpDecDepManager deps(&tm);
    deps.order = {x};
    deps.first_defined = 1;
    push(true, x, 1.0);
    trail.push(dom.new_FpBoundElement(false, x, step(1.0, true)));
    // The seed may vary the split, but t >= 1 would just repeat the bound x already has. All eight
    // seeds must therefore give x <= 1.
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        FpIntervalDecisionHeuristic h(dom, trail, deps);
        h.random_state = seed;
        EXPECT_TRUE(is(h.decide(), false, x, val(1.0))) << seed;
    }
    // Same order and intervals give the same first split from the seed 42.
    FpDecDepManager two(&tm);
    two.order = {x, y};
    two.first_defined = 2;
    push(true, y, 0.0);
    push(false, y, 100.0);
    FpIntervalDecisionHeuristic a(dom, trail, two), b(dom, trail, two);
    const FpBoundElement* da = a.decide();
    const FpBoundElement* db = b.decide();
    // Compared as text, since the two decisions need not be the same object.
    EXPECT_EQ(da->to_str(), db->to_str());
}

// ---- search frames -----------------------------------------------------------------------

TEST_F(AcdclTest, SearchFramesFromTheTrail)
{
    // The numbers beside the pushes are trail positions, which the limits below refer to.
    FpIntervalChoiceHeuristic choice(dom, trail);
    push(false, z, 9.0); // 1, level 0
    push(false, z, 8.0); // 2, level 0: the newest level-0 bound caps
    choice.root_size = 2;
    push(true, x, 1.0);  // 3
    push(false, y, 4.0); // 4
    push(false, z, 7.0); // 5
    push(true, y, 0.5);  // 6
    push(true, x, 2.0);  // 7
    FpValueElement e;
    // Indexing creates the entries; a variable needs one in e to get search frames.
    e[x];
    e[y];
    e[z];
    std::vector<FpIntervalSearchFrame>& frames = choice.get_search_candidates(e);
    ASSERT_EQ(frames.size(), 4u); // x lower, y lower, y upper, z upper; no z lower
    // Looks a frame up by term and side, because the order of the candidates is not part of what
    // is tested. After a failure it returns the first frame merely to have a valid reference.
    auto frame = [&](const Term_* t, bool lower) -> const FpIntervalSearchFrame& {
        for (const FpIntervalSearchFrame& f : frames) {
            if (f.bound.term() == t && f.bound.is_lower() == lower) {
                return f;
            }
        }
        ADD_FAILURE() << "no frame";
        return frames[0];
    };
    struct Limit {
        int pos;
        double v;
    };
    // A limit pairs a trail position with the value the bound falls back to when it is relaxed
    // past that position. The entry at -1 holds the weakest value allowed.
    auto check = [&](const FpIntervalSearchFrame& f, double bound, std::vector<Limit> limits, bool inf) {
        EXPECT_TRUE(packed_eq(f.bound.value, val(bound))) << f.to_str();
        ASSERT_EQ(f.limits.size(), limits.size()) << f.to_str();
        for (std::size_t i = 0; i < limits.size(); ++i) {
            EXPECT_EQ(f.limits[i].first, limits[i].pos) << f.to_str();
            // NaN must match NaN here, as it is the value of a lower bound that has been relaxed
            // completely.
            EXPECT_TRUE(packed_eq(f.limits[i].second, val(limits[i].v))) << f.to_str() << " " << i;
        }
        EXPECT_EQ(f.max_limit_inf(), inf) << f.to_str();
    };
    // x has lower bounds 1 at position 3 and 2 at position 7. Going back past 7 leaves 1, and
    // going back past 3 leaves no bound, written as NaN.
    check(frame(x, true), 2.0, {{-1, NaN}, {3, NaN}, {7, 1.0}}, true);
    check(frame(y, true), 0.5, {{-1, NaN}, {6, NaN}}, true);
    check(frame(y, false), 4.0, {{-1, INF}, {4, INF}}, true);
    // The level-0 bound z <= 8 caps the relaxation, so z <= 7 can go back to 8 and no further, and
    // the weakest limit is not infinite.
    check(frame(z, false), 7.0, {{-1, 8.0}, {5, 8.0}}, false);
    EXPECT_EQ(frame(x, true).to_str(), "S[MI(x >= " + val(2.0).to_str() + "), " + val(1.0).to_str() + ", 7, 3, 0]");

    // Only level-0 bounds: the bound is the cap and the single target.
    choice.root_size = 7;
    std::vector<FpIntervalSearchFrame>& root = choice.get_search_candidates(e);
    ASSERT_EQ(root.size(), 4u);
    // The lookup still goes through the first reference, so this check relies on
    // get_search_candidates filling the same vector again. With root_size 7 all the bounds pushed
    // are at level 0.
    check(frame(z, false), 7.0, {{-1, 7.0}}, false);
    // The heap order: the frame of the newest target is greatest.
    FpIntervalSearchFrame a(true, x, val(1.0)), b(true, y, val(1.0));
    // Both bounds have the value 1, so the newest positions, 3 and 5, have to decide the
    // comparison.
    a.push_limit(3, val(0.0));
    b.push_limit(5, val(0.0));
    EXPECT_TRUE(a < b);
}

// ---- abduction ---------------------------------------------------------------------------

class AbductionTest : public AcdclTest {
protected:
    FpIntervalChoiceHeuristic choice{dom, trail};
    std::vector<const FpBoundElement*> out;

    // Sorts the elements before joining them, so that tests compare the answer as a set and not by
    // the order in which it was built.
    std::string answer() const
    {
        std::vector<std::string> texts;
        for (const FpBoundElement* e : out) {
            texts.push_back(e->to_str());
        }
        std::sort(texts.begin(), texts.end());
        std::string s;
        for (const std::string& t : texts) {
            s += t + " ";
        }
        return s;
    }

    // Must sort and join exactly as answer() does, since the two strings are compared directly.
    static std::string texts(std::vector<FpBoundElement> es)
    {
        std::vector<std::string> ts;
        for (const FpBoundElement& e : es) {
            ts.push_back(e.to_str());
        }
        std::sort(ts.begin(), ts.end());
        std::string s;
        for (const std::string& t : ts) {
            s += t + " ";
        }
        return s;
    }
};

TEST_F(AbductionTest, ClauseReasonWithoutGeneralisation)
{
    // The third argument is 0 here; the tests below that expect a generalised answer pass 1.
    FpIntervalAbductionManager am(&logger, dom, 0, false, true, 0, false);
    FpBoundsConstraint clause;
    clause.push_back(FpBoundElement(true, y, val(5.0)));
    clause.push_back(FpBoundElement(true, x, val(3.0)));
    clause.push_back(FpBoundElement(false, z, val(1.0)));
    // The clause is y >= 5 or x >= 3 or z <= 1. To force x >= 3 the other two must be false, so
    // the reason is y below 5 and z above 1.
    const FpBoundElement* deduced = dom.new_FpBoundElement(true, x, val(3.0));
    out.push_back(dom.get_top()); // never cleared
    am.abduce(choice, trail, 0, deduced, clause, false, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(is(out[1], false, y, step(5.0, false)));
    EXPECT_TRUE(is(out[2], true, z, step(1.0, true)));
    out.clear();
    // With the bottom element a conflict is explained, so all three elements are negated, x >= 3
    // included.
    am.abduce(choice, trail, 0, dom.get_bottom(), clause, true, out);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(am.own_stats.calls, 2u);
}

TEST_F(AbductionTest, LiteralReasonWithoutGeneralisation)
{
    FpIntervalAbductionManager am(&logger, dom, 1, false, true, 0, false);
    push(true, x, 5.0);
    push(false, x, 9.0);
    push(false, y, 3.0);
    iv(z); // whole interval: no bound
    const Term_* one = num(1.0);
    // The numeral gets an interval as well, but it must not show up in the reason.
    iv(one);
    const FpTLitConstraint lit(TheoryLit(tm.make_fp_lt(x, tm.make_fp_add(tm.make_fprounding_even(), y, one)), false));
    // At the root the manager does not generalise.
    am.abduce(choice, trail, 0, dom.get_bottom(), lit, true, out);
    // The reason is whatever the trail holds for x and y. x <= 9 does not help refute x < y + 1
    // but stays, because nothing is searched at the root.
    EXPECT_EQ(answer(), texts({{true, x, val(5.0)}, {false, x, val(9.0)}, {false, y, val(3.0)}}));
    EXPECT_EQ(am.own_stats.search_attempts, 0u);
}

TEST_F(AbductionTest, SearchRelaxesToTheOlderLimit)
{
    push(true, x, 1.0);  // 1
    push(true, x, 5.0);  // 2
    push(false, y, 3.0); // 3
    push(false, y, 0.5); // 4
    // x >= 5 and y <= 0.5 refute x < y, and each has an older, weaker bound to fall back to.
    const FpTLitConstraint lit(TheoryLit(tm.make_fp_lt(x, y), false));
    FpIntervalAbductionManager am(&logger, dom, 1, false, true, 0, false);
    FpIntervalAbductionManager::stats st;
    // From here on the counts go to st, which is why own_stats stays at zero.
    am.set_stats(st);
    am.abduce(choice, trail, 0, dom.get_bottom(), lit, false, out);
    // y <= 3 still refutes x < y with x >= 5; x >= 1 does not.
    EXPECT_EQ(answer(), texts({{true, x, val(5.0)}, {false, y, val(3.0)}}));
    EXPECT_EQ(st.calls, 1u);
    EXPECT_EQ(st.search_generalizations, 1u);
    EXPECT_GE(st.search_attempts, 4u);
    EXPECT_EQ(am.own_stats.calls, 0u);
    const std::string log = log_text.str();
    // Relaxing y from 0.5 to 3 succeeds because 5 < 3 is still false, while relaxing x to 1 fails
    // because 1 < 3 holds.
    EXPECT_NE(log.find("FPABD - Try relaxing from: MI(y <= " + val(0.5).to_str() + ") to: " + val(3.0).to_str() +
                       ", constr: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("FPABD -    OK"), std::string::npos);
    EXPECT_NE(log.find("FPABD -    FAIL"), std::string::npos);
}

TEST_F(AbductionTest, RemovalAndLevelZeroBounds)
{
    // y >= next(2) follows from x < y and x >= 2: y's own bound is not needed.
    push(true, x, 2.0);  // 1
    push(false, y, 7.0); // 2
    const FpTLitConstraint lit(TheoryLit(tm.make_fp_lt(x, y), false));
    // This is the bound that x < y gives with x >= 2, as y must then be at least the value after
    // 2.
    const FpBoundElement* deduced = dom.new_FpBoundElement(true, y, step(2.0, true));
    {
        FpIntervalAbductionManager am(&logger, dom, 1, false, true, 0, false);
        am.abduce(choice, trail, 0, deduced, lit, false, out);
        // The manager lives in its own block, so its counters and those of the second manager
        // below both start from zero.
        EXPECT_EQ(am.own_stats.search_generalizations, 1u);
        EXPECT_NE(log_text.str().find("FPABD - REMOVED: 0, MI(y <= " + val(7.0).to_str() + ")"), std::string::npos)
            << log_text.str();
    }
    EXPECT_EQ(answer(), texts({{true, x, val(2.0)}}));
    // A level-0 bound is never removed, only relaxed up to its level-0 value.
    out.clear();
    // Now both positions belong to level 0, so y <= 7 has to stay in the answer although the
    // deduction does not need it.
    choice.root_size = 2;
    FpIntervalAbductionManager am(&logger, dom, 1, false, true, 0, false);
    am.abduce(choice, trail, 0, deduced, lit, false, out);
    EXPECT_EQ(answer(), texts({{true, x, val(2.0)}, {false, y, val(7.0)}}));
}

TEST_F(AbductionTest, EverythingRemovedKeepsTheTrailBounds)
{
    // x <= prev(2) follows from x < 2 alone, so the removal pass drops x's
    // frame; the answer is then the bounds copied from the trail.
    push(true, x, 1.0);
    const FpTLitConstraint lit(TheoryLit(tm.make_fp_lt(x, num(2.0)), false));
    // The literal alone gives this bound, whatever the trail says about x.
    const FpBoundElement* deduced = dom.new_FpBoundElement(false, x, step(2.0, false));
    FpIntervalAbductionManager am(&logger, dom, 1, false, true, 0, false);
    am.abduce(choice, trail, 0, deduced, lit, false, out);
    // The removal still counts as one generalisation, yet the answer must not come out empty.
    EXPECT_EQ(answer(), texts({{true, x, val(1.0)}}));
    EXPECT_EQ(am.own_stats.search_generalizations, 1u);
}

TEST_F(AbductionTest, SyntacticGeneralisation)
{
    // C = x >= 3 or y <= 1 or y >= 8 explains x >= 3 with y in [4, 6]:
    // the widest answer is y in [next(1), prev(8)].
    push(true, y, 4.0);
    push(false, y, 6.0);
    push(false, x, 2.0);
    FpBoundsConstraint clause;
    clause.push_back(FpBoundElement(true, x, val(3.0)));
    clause.push_back(FpBoundElement(false, y, val(1.0)));
    clause.push_back(FpBoundElement(true, y, val(8.0)));
    // x >= 3 is the deduced element, so the trail bound x <= 2 that contradicts it has no place in
    // the reason.
    const FpBoundElement* deduced = dom.new_FpBoundElement(true, x, val(3.0));
    FpIntervalAbductionManager am(&logger, dom, 1, false, true, 0, false);
    am.abduce(choice, trail, 0, deduced, clause, false, out);
    // The trail bounds 4 and 6 are widened to the last values that still falsify y <= 1 and y >=
    // 8. That is one syntactic generalisation for each of the two elements.
    EXPECT_EQ(answer(), texts({{true, y, step(1.0, true)}, {false, y, step(8.0, false)}}));
    EXPECT_EQ(am.own_stats.syntactic_generalizations, 2u);
    // Two upper elements on one term: the answer falsifies both, in either order.
    for (bool flip : {false, true}) {
        FpBoundsConstraint two;
        two.push_back(FpBoundElement(false, y, val(flip ? 3.0 : 1.0)));
        two.push_back(FpBoundElement(false, y, val(flip ? 1.0 : 3.0)));
        out.clear();
        // To falsify both y <= 1 and y <= 3, y must lie above 3, so the stronger demand wins
        // whichever element comes first. The trail bound y >= 4 implies it.
        am.abduce(choice, trail, 0, dom.get_bottom(), two, false, out);
        EXPECT_EQ(answer(), texts({{true, y, step(3.0, true)}})) << flip;
    }
}

} // namespace
