/*
 * Exercises a stack of undoable steps by having each step report its undo and its destruction as
 * text. Tests push steps and backtrack markers in various orders, pop or destroy the stack, then
 * compare the collected text and the numbers of the remaining steps. The temporaries that tests
 * push stay silent when they die, so the text shows what the stack did to its own copies, and in
 * which order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "preprocess/rewrite_stack.h"

namespace bron {
namespace test {
namespace {

// A step that writes "undo N" and "destroy N" into a shared journal; N tells
// the steps apart. Only copies made by the stack write "destroy".
class JournalStep : public RewriteStep {
public:
    JournalStep(std::vector<std::string>* j, int n, bool owned = false, bool failing = false)
        : journal(j), num(n), copy(owned), fail(failing)
    {
    }
    ~JournalStep() override
    {
        if (copy) {
            journal->push_back("destroy " + std::to_string(num));
        }
    }
    void undo() override
    {
        // Throws before anything is written, so a failing undo leaves no "undo" entry.
        if (fail) {
            throw std::runtime_error("undo failed");
        }
        journal->push_back("undo " + std::to_string(num));
    }
    const Term_* src() const override { return nullptr; }
    const Term_* dst() const override { return nullptr; }
    // The copy shares the journal and keeps the fail flag, so it acts like the pushed object. It
    // must come from new, because destroy() deletes it.
    RewriteStep* new_copy() const override { return new JournalStep(journal, num, true, fail); }
    void destroy() override { delete this; }
    bool is_adhoc() const override { return false; }
    int number() const { return num; }

private:
    std::vector<std::string>* journal;
    int num;
    bool copy;
    bool fail;
};

class RewriteStackTest : public ::testing::Test {
protected:
    void add(int n)
    {
        // The step dies when this method returns, so the stack has to hold its own copy.
        JournalStep s(&journal, n);
        stack.push_rewrite(s);
    }
    // The numbers of the live steps, in iteration order.
    std::vector<int> live() const
    {
        std::vector<int> out;
        for (RewriteStack::iterator it = stack.begin(); it != stack.end(); ++it) {
            // The cast is valid because the tests push no other kind of step.
            out.push_back(static_cast<JournalStep*>(*it)->number());
        }
        return out;
    }

    // Declared before the stack and therefore destroyed after it: the stack's destructor still
    // writes "destroy" entries here.
    std::vector<std::string> journal;
    RewriteStack stack;
};

using Journal = std::vector<std::string>;
using Numbers = std::vector<int>;

TEST_F(RewriteStackTest, EmptyAndMarkerOnlyStacksHaveNoSteps)
{
    EXPECT_TRUE(stack.begin() == stack.end());
    stack.pop_backtrack_point();
    EXPECT_TRUE(stack.begin() == stack.end());
    stack.push_backtrack_point();
    stack.push_backtrack_point();
    EXPECT_TRUE(stack.begin() == stack.end());
    EXPECT_TRUE(journal.empty());
}

TEST_F(RewriteStackTest, IterationSkipsMarkersOldestFirst)
{
    stack.push_backtrack_point();
    add(1);
    stack.push_backtrack_point();
    stack.push_backtrack_point();
    add(2);
    add(3);
    stack.push_backtrack_point();
    EXPECT_EQ(live(), (Numbers{1, 2, 3}));

    RewriteStack::iterator it = stack.begin();
    // The postfix form returns the old position, while the iterator itself moves from step 1 over
    // two markers to step 2.
    RewriteStack::iterator old = it++;
    EXPECT_EQ(static_cast<JournalStep*>(*old)->number(), 1);
    EXPECT_EQ(static_cast<JournalStep*>(*it)->number(), 2);
    EXPECT_TRUE(old != it);
    EXPECT_EQ(it->is_active(), true);
}

TEST_F(RewriteStackTest, PopUndoesThenDestroysNewestFirstDownToTheMarker)
{
    add(1);
    stack.push_backtrack_point();
    add(2);
    add(3);
    stack.pop_backtrack_point();
    EXPECT_EQ(journal, (Journal{"undo 3", "destroy 3", "undo 2", "destroy 2"}));
    EXPECT_EQ(live(), (Numbers{1}));
}

TEST_F(RewriteStackTest, PopOfTwoAdjacentMarkersRemovesOnlyTheUpperOne)
{
    add(1);
    stack.push_backtrack_point();
    stack.push_backtrack_point();
    stack.pop_backtrack_point();
    EXPECT_TRUE(journal.empty());
    add(2);
    // The lower marker must still be there: it stops this pop above step 1.
    stack.pop_backtrack_point();
    EXPECT_EQ(journal, (Journal{"undo 2", "destroy 2"}));
    EXPECT_EQ(live(), (Numbers{1}));
}

TEST_F(RewriteStackTest, PopWithoutMarkerEmptiesTheStack)
{
    add(1);
    add(2);
    stack.pop_backtrack_point();
    EXPECT_EQ(journal, (Journal{"undo 2", "destroy 2", "undo 1", "destroy 1"}));
    EXPECT_TRUE(stack.begin() == stack.end());
}

TEST_F(RewriteStackTest, DestructorFreesOldestFirstWithoutUndo)
{
    {
        RewriteStack local;
        JournalStep a(&journal, 1);
        JournalStep b(&journal, 2);
        local.push_rewrite(a);
        local.push_backtrack_point();
        local.push_rewrite(b);
    }
    EXPECT_EQ(journal, (Journal{"destroy 1", "destroy 2"}));
}

TEST_F(RewriteStackTest, StoredStepIsIndependentOfTheCallersObject)
{
    {
        JournalStep s(&journal, 7);
        stack.push_rewrite(s);
    }
    EXPECT_EQ(live(), (Numbers{7}));
    EXPECT_TRUE(journal.empty());
}

TEST_F(RewriteStackTest, FailingUndoStillFreesTheStep)
{
    add(1);
    stack.push_backtrack_point();
    JournalStep bad(&journal, 2, false, true);
    stack.push_rewrite(bad);
    // The exception leaves the pop, yet the journal shows that the step was freed.
    EXPECT_THROW(stack.pop_backtrack_point(), std::runtime_error);
    EXPECT_EQ(journal, (Journal{"destroy 2"}));
    // The marker survived the failed pop; had it been removed, this pop would go on to remove step
    // 1.
    stack.pop_backtrack_point();
    EXPECT_EQ(live(), (Numbers{1}));
}

} // namespace
} // namespace test
} // namespace bron
