#ifndef BRON_PREPROCESS_REWRITE_STACK_H
#define BRON_PREPROCESS_REWRITE_STACK_H

#include <cstddef>
#include <vector>

namespace bron {

class Term_;

// One rewrite that a preprocessing pass made, kept for backtracking and for
// giving the eliminated term a model value.
class RewriteStep {
public:
    virtual ~RewriteStep();
    // Reverts what the pass keeps for this step; called when a backtrack
    // point above the step is popped.
    virtual void undo() = 0;
    // The term that disappeared (for an ad-hoc step: the fresh term now in
    // the formula).
    virtual const Term_* src() const = 0;
    // What src() was rewritten to (for an ad-hoc step: the replaced term).
    virtual const Term_* dst() const = 0;
    // A heap copy; the stack stores only such copies.
    virtual RewriteStep* new_copy() const = 0;
    // Frees a copy made by new_copy().
    virtual void destroy() = 0;
    // True when the model value must be computed backwards by an ad-hoc
    // calculator instead of equating src() with dst().
    virtual bool is_adhoc() const = 0;
    // Whether model reconstruction takes the step into account.
    virtual bool is_active() const;
};

// The record of all rewrite steps, oldest first, with a null entry as the
// marker of each backtrack point.
class RewriteStack {
public:
    // Walks the live steps oldest first, skipping markers in place.
    class iterator {
    public:
        // Positioned at the first step at or after `start`.
        iterator(const std::vector<RewriteStep*>& steps, std::size_t start);
        // The step at the current position.
        RewriteStep* operator*() const { return cur; }
        RewriteStep* operator->() const { return cur; }
        // Moves to the next step.
        iterator& operator++();
        // Moves to the next step; returns the position before the move.
        iterator operator++(int);
        bool operator==(const iterator& o) const { return arr == o.arr && idx == o.idx; }
        bool operator!=(const iterator& o) const { return !(*this == o); }
        // Moves past markers from the current index.
        void adjust();
        // Loads the step at the current index when it is inside the array.
        void set_cur();

    private:
        const std::vector<RewriteStep*>* arr;
        std::size_t idx;
        RewriteStep* cur;
    };

    RewriteStack();
    ~RewriteStack();
    RewriteStack(const RewriteStack&) = delete;
    RewriteStack& operator=(const RewriteStack&) = delete;

    // Opens a backtrack point.
    void push_backtrack_point();
    // Undoes and frees, newest first, the steps above the topmost marker and
    // removes the marker; with no marker, every step.
    void pop_backtrack_point();
    // Stores a copy of the step; the caller keeps its own object.
    void push_rewrite(const RewriteStep& step);

    // The oldest live step.
    iterator begin() const { return iterator(steps, 0); }
    // Past the newest step.
    iterator end() const { return iterator(steps, steps.size()); }

private:
    std::vector<RewriteStep*> steps;
};

} // namespace bron

#endif
