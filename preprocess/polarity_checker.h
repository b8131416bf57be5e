#ifndef BRON_PREPROCESS_POLARITY_CHECKER_H
#define BRON_PREPROCESS_POLARITY_CHECKER_H

#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "preprocess/polarity_query.h"

namespace bron {

class TermManager;
class Term_;

// The signs with which a Boolean term occurs: a set of two bits, combined by union.
enum Polarity { POL_NONE = 0, POL_NEGATIVE = 1, POL_POSITIVE = 2, POL_BOTH = 3 };

// Records with which signs every Boolean subterm of the asserted formulas
// occurs, so that solvers and the model store can ignore the sign an atom
// never has. Changes are undone per backtrack point from a trail.
class PolarityChecker : public PolarityQuery {
public:
    BRON_NESTED_ERROR(error);

    // One change of the map, or a backtrack mark (kind 0).
    struct UndoFrame {
        int kind; // 0 mark, 1 entered, 2 was positive, 3 was negative
        Term_ const* term;
    };

    explicit PolarityChecker(TermManager* m);
    PolarityChecker(PolarityChecker const&) = delete;
    PolarityChecker& operator=(PolarityChecker const&) = delete;

    // A disabled checker records nothing and still answers from what it has.
    void set_enabled(bool on) { enabled_ = on; }
    // Whether the checker records.
    bool enabled() const { return enabled_; }

    // The recorded polarity of a Boolean term; throws `error` for other types.
    Polarity operator()(Term_ const* t) const;
    // The same answer as an int, for the clause sinks.
    int polarity(Term_ const* t) const override { return (*this)(t); }

    // Records f as asserted and passes the signs into its Boolean structure.
    void add_formula(Term_ const* f);
    // Records one sign of an atom (negative when `negated`).
    void add_literal(Term_ const* atom, bool negated);

    // Opens a backtrack point.
    void push_backtrack_point();
    // Undoes every change since the newest mark; without a mark, does nothing.
    void pop_backtrack_point();

private:
    // Merges p into t's entry, writing the undo frame; returns the new polarity.
    Polarity update_polarity(Term_ const* t, Polarity p);
    bool is_bool(Term_ const* t) const;

    TermManager* manager;
    hsh::HashMap<Term_ const*, Polarity> polarities;
    bool enabled_ = true;
    std::vector<UndoFrame> trail;
    std::size_t open_marks = 0; // marks on the trail
    std::vector<std::pair<Term_ const*, Polarity>> work; // storage reused between calls
};

} // namespace bron

#endif
