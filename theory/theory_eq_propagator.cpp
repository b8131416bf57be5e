// Delivery of derived equalities between theory solvers, queued while the
// manager backtracks so that no solver sees them half-way.
#include "theory/theory_eq_propagator.h"

#include <algorithm>

#include "theory/theory_solver.h"

namespace bron {

TheoryEqPropagator::~TheoryEqPropagator()
{
    for (auto& q : queue_) {
        TheoryEq::destroy(q.second);
    }
}

void TheoryEqPropagator::subscribe(TheorySolver* solver) { subscribers_.push_back(solver); }

void TheoryEqPropagator::unsubscribe(TheorySolver* solver)
{
    auto it = std::find(subscribers_.begin(), subscribers_.end(), solver);
    if (it != subscribers_.end()) {
        subscribers_.erase(it);
    }
}

bool TheoryEqPropagator::propagate(TheorySolver* origin, TheoryEq* eq)
{
    if (held_ || !queue_.empty()) {
        // Later equalities stay behind earlier ones.
        TheoryEq* copy = eq->new_copy();
        try {
            queue_.emplace_back(origin, copy);
        } catch (...) {
            TheoryEq::destroy(copy);
            throw;
        }
        return true;
    }
    for (TheorySolver* s : subscribers_) {
        if (s != origin && !s->assume(eq)) {
            return false;
        }
    }
    return true;
}

void TheoryEqPropagator::hold() { held_ = true; }

bool TheoryEqPropagator::flush()
{
    held_ = false;
    refusing_ = nullptr;
    std::vector<TheorySolver*> refused;
    // Every copy is destroyed and the queue emptied, also when a solver throws.
    struct Drain {
        std::vector<std::pair<TheorySolver*, TheoryEq*>>& q;
        ~Drain()
        {
            for (auto& p : q) {
                TheoryEq::destroy(p.second);
            }
            q.clear();
        }
    } drain{queue_};
    for (auto& q : queue_) {
        for (TheorySolver* s : subscribers_) {
            if (s == q.first || std::find(refused.begin(), refused.end(), s) != refused.end()) {
                continue;
            }
            if (!s->assume(q.second)) {
                // A solver in conflict takes no further assumption before it
                // has described the conflict.
                refused.push_back(s);
            }
        }
    }
    if (!refused.empty()) {
        refusing_ = refused.front();
    }
    return refused.empty();
}

} // namespace bron
