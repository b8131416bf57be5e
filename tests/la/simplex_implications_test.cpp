// Bound implications: trivial ones at push time, range ones from rows after a
// check, their reasons, proofs and undoing, and range conflicts.
#include <gtest/gtest.h>

#include "tests/la/la_oracle.h"
#include "tests/la/simplex_fixtures.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace {

using namespace fixtures;

// Sets the kind as the sole flag, on variable 1 throughout, so any two results are comparable. A
// nonzero d makes the bound strict: rc(L, 5, 1) is x > 5.
RangeConstraint rc(int kind, long v, long d = 0)
{
    RangeConstraint c;
    c.var = 1;
    c.bound = DNumber(v, d);
    c.flags = static_cast<uint8_t>(kind);
    return c;
}

using Implied = std::vector<std::pair<int, std::vector<int>>>;

// Copies the first impl_count_ entries, the ones currently in force, in the order they were
// recorded. Comparisons with the result therefore test the order too.
Implied implied(const Solver& s)
{
    Implied out;
    for (uint64_t i = 0; i < s.impl_count_; ++i) {
        out.emplace_back(s.implications_[i].first, s.implications_[i].second.reason);
    }
    return out;
}

// Both constraints bound the same variable, so the answer depends on kind and bound. Strictness
// decides the close cases: x > 3 implies x != 3 while x >= 3 does not, and x > 5 implies x >= 5
// but not the reverse.
TEST(RangeConstraint, CanDeduce)
{
    const int L = RangeConstraint::LOWER_BOUND, E = RangeConstraint::EQUAL_BOUND, U = RangeConstraint::UPPER_BOUND,
              D = RangeConstraint::DISEQ_BOUND;
    struct Case {
        RangeConstraint self, other;
        // 0 means no restriction. With U, the equality x = 4 still yields x <= 6 but no longer x
        // >= 2.
        int filter;
        bool implied;
    } cases[] = {
        {rc(L, 5), rc(L, 3), 0, true},     {rc(L, 3), rc(L, 5), 0, false},   {rc(L, 5, 1), rc(L, 5), 0, true},
        {rc(L, 5), rc(L, 5, 1), 0, false}, {rc(L, 5), rc(D, 3), 0, true},    {rc(L, 3), rc(D, 3), 0, false},
        {rc(L, 3, 1), rc(D, 3), 0, true},  {rc(L, 5), rc(U, 9), 0, false},   {rc(L, 5), rc(E, 5), 0, false},
        {rc(U, 3), rc(U, 5), 0, true},     {rc(U, 5), rc(U, 3), 0, false},   {rc(U, 3), rc(D, 5), 0, true},
        {rc(U, 5, -1), rc(D, 5), 0, true}, {rc(E, 4), rc(L, 2), 0, true},    {rc(E, 4), rc(U, 6), 0, true},
        {rc(E, 4), rc(U, 3), 0, false},    {rc(E, 4), rc(E, 4), 0, true},    {rc(E, 4), rc(D, 3), 0, true},
        {rc(E, 4), rc(D, 4), 0, false},    {rc(E, 4), rc(L, 2), U, false},   {rc(E, 4), rc(U, 6), U, true},
        {rc(D, 4), rc(D, 4), 0, false},    {rc(D, 4), rc(L, -9), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.self.can_deduce(c.other, c.filter), c.implied)
            << c.self.kind() << " " << c.self.bound << " => " << c.other.kind() << " " << c.other.bound;
    }
}

TEST(SimplexImplications, TrivialOnesAtPushTime)
{
    {
        Solver s(false, 0);
        // Level 2 turns the recording of implications on; the last block leaves the level alone
        // and gets none.
        s.deduction_level_ = 2;
        s.tell_lower_bound(1, 1, DNumber(3, 0));
        s.tell_lower_bound(2, 1, DNumber(5, 0));
        ASSERT_TRUE(s.push_constraint(1));
        EXPECT_TRUE(implied(s).empty()) << "x >= 3 does not imply x >= 5";
        // Constraint 1 has to leave the stack first, so that pushing 2 finds it unasserted and can
        // mark it as implied.
        s.pop_constraint();
        ASSERT_TRUE(s.push_constraint(2));
        EXPECT_EQ(implied(s), (Implied{{1, {2}}}));
        EXPECT_TRUE(s.constraints_[1].flags & RangeConstraint::IMPLIED);
        // An implied constraint pushed later adds no element.
        ASSERT_TRUE(s.push_constraint(1));
        EXPECT_EQ(SimplexProbe::constraint_stack(s).back(), std::make_pair(1, -1));
        // The implied constraint took a stack entry of its own although it changed no bound. This
        // pop removes that entry, and the next one removes constraint 2 together with the
        // implication it caused.
        s.pop_constraint();
        s.pop_constraint();
        EXPECT_EQ(s.impl_count_, 0u);
        EXPECT_FALSE(s.constraints_[1].flags & RangeConstraint::IMPLIED) << "popping undoes the implication";
        ASSERT_TRUE(s.push_constraint(2));
        EXPECT_EQ(s.impl_count_, 1u) << "and it can be implied again";
    }
    for (bool proofs : {false, true}) {
        Solver s(proofs, 0);
        s.deduction_level_ = 2;
        s.tell_lower_bound(1, 1, DNumber(5, 0));
        s.tell_diseq_bound(2, 1, DNumber(3, 0));
        ASSERT_TRUE(s.push_constraint(1));
        EXPECT_EQ(s.impl_count_, proofs ? 0u : 1u) << "a disequality is implied only without proofs";
    }
    {
        Solver s(false, 0); // deduction off: nothing recorded
        s.tell_lower_bound(1, 1, DNumber(3, 0));
        s.tell_lower_bound(2, 1, DNumber(5, 0));
        ASSERT_TRUE(s.push_constraint(2));
        EXPECT_EQ(s.impl_count_, 0u);
    }
}

// x = 4 is pushed as two one-sided bounds, and a proof has to rest on one side. That is why the
// implications come out in two steps, with the upper bound 2 before the lower bound 3.
TEST(SimplexImplications, EqualityImpliesOneKindPerSideWithProofs)
{
    Solver s(true, 0);
    s.deduction_level_ = 2;
    s.tell_equal_bound(1, 1, DNumber(4, 0));
    s.tell_upper_bound(2, 1, DNumber(6, 0));
    s.tell_lower_bound(3, 1, DNumber(2, 0));
    s.tell_upper_bound(4, 1, DNumber(9, 0));
    // The flag must be set before the push, which is when implications are recorded. Without it x
    // <= 9 would follow from x = 4 just as x <= 6 does.
    s.constraints_[4].flags |= RangeConstraint::INTERNAL;
    ASSERT_TRUE(s.push_constraint(1));
    EXPECT_EQ(implied(s), (Implied{{2, {1}}, {3, {1}}}))
        << "x <= 6 while the lower side is pushed, x >= 2 with the upper side; never the internal one";
    ASSERT_EQ(SimplexProbe::impl_proofs(s).size(), 2u);
    // The cast result is used directly, so this relies on the premise being a single hypothesis
    // and not a combination.
    auto side_of = [](LaCombImp* p) { return dynamic_cast<LaHyp*>(p->premise)->side; };
    EXPECT_EQ(side_of(SimplexProbe::impl_proofs(s)[0].second), -1);
    EXPECT_EQ(side_of(SimplexProbe::impl_proofs(s)[1].second), 1);
    // An argument of -1 asks for the implication just before the cursor, here entry 0. A
    // constraint id finds its own entry, and an id that was not implied gives null.
    s.impl_cursor_ = 1;
    LaCombImp* first = s.get_implication_proof(-1);
    EXPECT_EQ(first, SimplexProbe::impl_proofs(s)[0].second);
    // The lookup hands out a counted reference: one belongs to the solver's list and one to the
    // caller, who has to release it.
    EXPECT_EQ(first->refcount(), 2);
    proof::Proof::release(first);
    EXPECT_EQ(s.get_implication_proof(3), SimplexProbe::impl_proofs(s)[1].second);
    proof::Proof::release(SimplexProbe::impl_proofs(s)[1].second);
    EXPECT_EQ(s.get_implication_proof(77), nullptr);
}

// Row x3 = x1 + x2: y = x1, z = x2.
struct RowFixture {
    Solver s;
    // Everything is told and nothing pushed, so each test chooses its own bounds.
    explicit RowFixture(bool proofs) : s(proofs, 0)
    {
        s.deduction_level_ = 2;
        s.tell_equation(100, defn(3, {{1, 1}, {1, 2}}));
        s.tell_lower_bound(1, 1, DNumber(1, 0));
        s.tell_upper_bound(2, 1, DNumber(1, 0));
        s.tell_lower_bound(3, 2, DNumber(0, 0));
        s.tell_upper_bound(4, 2, DNumber(1, 0));
        // With x1 fixed at 1 and x2 in [0, 1] the row confines x3 to [1, 2]. Of the three bounds
        // on x3, 5 and 7 then follow and 6 does not.
        s.tell_upper_bound(5, 3, DNumber(2, 0));
        s.tell_lower_bound(6, 3, DNumber(3, 0));
        s.tell_lower_bound(7, 3, DNumber(1, 0));
    }
};

TEST(SimplexImplications, RangeOfARow)
{
    for (bool proofs : {false, true}) {
        RowFixture f(proofs);
        Solver& s = f.s;
        for (int id : {1, 2, 3, 4}) {
            ASSERT_TRUE(s.push_constraint(id));
        }
        ASSERT_TRUE(s.check(false));
        // The reasons are the bounds that were added up: the upper limit 1 + 1 = 2 uses
        // constraints 2 and 4, the lower limit 1 + 0 = 1 uses 1 and 3.
        EXPECT_EQ(implied(s), (Implied{{5, {2, 4}}, {7, {1, 3}}}))
            << "x <= 2 and x >= 1 follow from the row, x >= 3 does not";
        // A successful check consumes the set of rows waiting to be scanned.
        EXPECT_TRUE(SimplexProbe::touched_rows(s).empty());
        if (proofs) {
            // Each proof with the negated implied bound refutes.
            oracle::Problem p;
            p.originals = 2;
            p.slacks[3] = oracle::Lin{{1, q(1)}, {2, q(1)}};
            for (int id = 1; id <= 7; ++id) {
                const RangeConstraint& c = s.constraints_[id];
                p.told[id] = oracle::Told{c.var, c.kind(), c.bound};
            }
            p.told[50] = oracle::Told{3, RangeConstraint::LOWER_BOUND, DNumber(2, 1)}; // not x <= 2
            p.told[70] = oracle::Told{3, RangeConstraint::UPPER_BOUND, DNumber(1, -1)}; // not x >= 1
            ASSERT_EQ(SimplexProbe::impl_proofs(s).size(), 2u);
            for (int k = 0; k < 2; ++k) {
                const int negation = k == 0 ? 50 : 70;
                LaHyp* negated = new LaHyp();
                negated->constraint = negation;
                SimplexProbe::impl_proofs(s)[k].second->premise->retain();
                LaComb both(nullptr, SimplexProbe::impl_proofs(s)[k].second->premise, nullptr, negated, 0, 0, 0);
                // The combination also uses the negated bound, so its id joins the reason in the
                // list of names the proof may mention.
                std::vector<int> names = s.implications_[k].second.reason;
                names.push_back(negation);
                oracle::check_refutation(p, &both, names);
            }
        }
    }
    {
        // y unbounded above: no upper bound of x follows, lower ones still do.
        RowFixture f(false);
        for (int id : {1, 3, 4}) {
            ASSERT_TRUE(f.s.push_constraint(id));
        }
        ASSERT_TRUE(f.s.check(false));
        EXPECT_EQ(implied(f.s), (Implied{{7, {1, 3}}}));
    }
    {
        // Pushes that move nothing leave the row unscanned.
        RowFixture f(false);
        ASSERT_TRUE(f.s.check(false));
        // x2 already stands at 0, so asserting x2 >= 0 moves no value. The check before it leaves
        // no row waiting, hence the next check has none to scan.
        ASSERT_TRUE(f.s.push_constraint(3));
        ASSERT_TRUE(f.s.check(false));
        EXPECT_EQ(f.s.impl_count_, 0u);
    }
}

// Calls the range step directly on the row of x3, without check, so that the conflict comes from
// this step. The row gives x3 >= 1 + 1 = 2 against the asserted x3 <= 0.
TEST(SimplexImplications, RangeConflictHasItsOwnProof)
{
    RowFixture f(true);
    Solver& s = f.s;
    s.tell_upper_bound(8, 3, DNumber(0, 0));
    s.tell_lower_bound(9, 2, DNumber(1, 0));
    s.deduction_level_ = 0; // set the stage without implications
    for (int id : {8, 1, 9}) {
        ASSERT_TRUE(s.push_constraint(id));
    }
    // A proof is planted as if left over from before, to show that the range conflict installs its
    // own instead of keeping this one.
    SimplexProbe::conflict_proof(s) = new LaComb(nullptr, s.get_or_create_hyp_proof(1, true), nullptr,
                                   s.get_or_create_hyp_proof(9, true), 0, 0, 0); // an earlier conflict's
    LaProof* earlier = SimplexProbe::conflict_proof(s);
    earlier->retain(); // kept alive, so a new proof cannot take its address
    EXPECT_FALSE(s.try_range_implications(3)) << "x >= 2 from the row, x <= 0 asserted: told x >= 1 conflicts";
    // The bounds behind the row's limit come first and the asserted bound they clash with last.
    // Constraint 7, whose implication exposed the clash, was never pushed and so is not named.
    EXPECT_EQ(s.conflict_, (std::vector<int>{1, 9, 8}));
    EXPECT_TRUE(s.in_conflict_);
    ASSERT_NE(SimplexProbe::conflict_proof(s), earlier);
    oracle::Problem p;
    p.originals = 2;
    p.slacks[3] = oracle::Lin{{1, q(1)}, {2, q(1)}};
    for (int id : {1, 8, 9}) {
        const RangeConstraint& c = s.constraints_[id];
        p.told[id] = oracle::Told{c.var, c.kind(), c.bound};
    }
    oracle::check_refutation(p, SimplexProbe::conflict_proof(s), s.conflict_);
    proof::Proof::release(earlier);
}

// With no other term the row's sum is empty, so both of its limits are 0 and its reasons are empty
// lists.
TEST(SimplexImplications, RowOfItsBasicVariableAlone)
{
    for (bool proofs : {false, true}) {
        Solver s(proofs, 0);
        s.deduction_level_ = 2;
        Equation e; // x1 = 0
        e.add_var(q(-1), 1);
        e.set_basic_word(1);
        s.tell_equation(100, e);
        s.tell_upper_bound(1, 1, DNumber(5, 0));
        ASSERT_TRUE(s.check(false));
        // Put in by hand so that the second check has this row to scan, whatever the first one did
        // with it.
        SimplexProbe::touched_rows(s).insert(1);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(s.check(false));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // x1 = 0 implies x1 <= 5 with no premise: recorded only where no proof is needed.
        EXPECT_EQ(implied(s), proofs ? Implied() : Implied({{1, {}}}));
        EXPECT_TRUE(SimplexProbe::impl_proofs(s).empty());
    }
}

} // namespace
} // namespace la
} // namespace bron
