#ifndef BRON_THEORY_THEORY_EQ_PROPAGATOR_H
#define BRON_THEORY_THEORY_EQ_PROPAGATOR_H

#include <utility>
#include <vector>

namespace bron {

class TheorySolver;
class TheoryEq;

// The channel through which equalities derived by one solver reach the
// others. While held (during backtracking) equalities are queued as copies
// and delivered by the next flush, once every solver has backtracked.
class TheoryEqPropagator {
public:
    TheoryEqPropagator() = default;
    TheoryEqPropagator(TheoryEqPropagator const&) = delete;
    TheoryEqPropagator& operator=(TheoryEqPropagator const&) = delete;
    // Destroys the queued copies.
    ~TheoryEqPropagator();

    // Appends a receiver (no duplicate check).
    void subscribe(TheorySolver* solver);
    // Removes the first occurrence of a receiver, if any.
    void unsubscribe(TheorySolver* solver);
    // Hands `eq` (kept by the caller) to every subscriber but `origin`;
    // false when one refused it. Queues a copy while held or queued.
    bool propagate(TheorySolver* origin, TheoryEq* eq);
    // Queues from now on.
    void hold();
    // Releases the hold and delivers the queue; false when a delivery was
    // refused. A solver that refused gets nothing more from this flush.
    bool flush();
    // The first solver that refused a delivery of the last flush, or null.
    TheorySolver* refusing_solver() const { return refusing_; }

    std::vector<TheorySolver*> const& subscribers() const { return subscribers_; }
    std::size_t queued() const { return queue_.size(); }
    bool held() const { return held_; }

private:
    std::vector<TheorySolver*> subscribers_;
    std::vector<std::pair<TheorySolver*, TheoryEq*>> queue_;
    bool held_ = false;
    TheorySolver* refusing_ = nullptr;
};

} // namespace bron

#endif
