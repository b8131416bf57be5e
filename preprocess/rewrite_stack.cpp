/*
 * Keeps heap copies of rewrite steps in one array, with null entries as backtrack markers, so that
 * a pop can undo and free the steps above the newest marker. The stack owns a copy from the push
 * until a pop or its own destructor destroys it; the destructor frees without undoing. Iterators
 * hold an index into the same array and pass over the null entries.
 */
#include "preprocess/rewrite_stack.h"

namespace bron {

RewriteStep::~RewriteStep() = default;

bool RewriteStep::is_active() const
{
    return true;
}

RewriteStack::iterator::iterator(const std::vector<RewriteStep*>& steps, std::size_t start)
    : arr(&steps), idx(start), cur(nullptr)
{
    adjust();
    set_cur();
}

RewriteStack::iterator& RewriteStack::iterator::operator++()
{
    ++idx;
    adjust();
    set_cur();
    return *this;
}

RewriteStack::iterator RewriteStack::iterator::operator++(int)
{
    // Steps may have been appended since this iterator reached the end; settling it first lets the
    // returned copy hold a live step.
    adjust();
    set_cur();
    iterator old(*this);
    ++*this;
    return old;
}

void RewriteStack::iterator::adjust()
{
    while (idx < arr->size() && (*arr)[idx] == nullptr) {
        ++idx;
    }
}

void RewriteStack::iterator::set_cur()
{
    if (idx < arr->size()) {
        cur = (*arr)[idx];
    }
}

RewriteStack::RewriteStack() = default;

RewriteStack::~RewriteStack()
{
    for (RewriteStep* s : steps) {
        if (s != nullptr) {
            s->destroy();
        }
    }
}

void RewriteStack::push_backtrack_point()
{
    steps.push_back(nullptr);
}

void RewriteStack::pop_backtrack_point()
{
    while (!steps.empty()) {
        RewriteStep* s = steps.back();
        steps.pop_back();
        if (s == nullptr) {
            return;
        }
        // The step is off the array already, so a failing undo cannot leave
        // it to be freed twice.
        struct Destroy {
            RewriteStep* s;
            ~Destroy() { s->destroy(); }
        } guard{s};
        s->undo();
    }
}

void RewriteStack::push_rewrite(const RewriteStep& step)
{
    RewriteStep* copy = step.new_copy();
    try {
        steps.push_back(copy);
    } catch (...) {
        // The array did not take the copy, so it must be freed here.
        copy->destroy();
        throw;
    }
}

} // namespace bron
