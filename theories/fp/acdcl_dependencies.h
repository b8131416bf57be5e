#ifndef BRON_THEORIES_FP_ACDCL_DEPENDENCIES_H
#define BRON_THEORIES_FP_ACDCL_DEPENDENCIES_H

// Which floating-point terms depend on which: the definitions among the told
// atoms, which give the order of decisions, and the index from leaf terms to
// the constraints of the search that mention them.

#include "foundation/hashtable.h"
#include "theories/fp/fp_interval.h"
#include "theories/fp/fp_interval_domain.h"
#include "theory/theory_lit.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace bron {

class TermManager;

namespace fp {

// Whether t is a variable of the interval search: a leaf of the floating-point
// term walks that is no interpreted constant.
bool is_variable_leaf(TermManager* tm, const Term_* t);

// Records definitions x = f(...) of variables and orders variables for decisions.
class FpDecDepManager {
public:
    explicit FpDecDepManager(TermManager* tm);
    FpDecDepManager(const FpDecDepManager&) = delete;
    FpDecDepManager& operator=(const FpDecDepManager&) = delete;

    // Records the atom's definition, or else its variables.
    void tell_atom(const Term_* atom);
    // Whether an active definition of x has y among the leaves of its defining side.
    bool depends_on(const Term_* x, const Term_* y) const;
    // Replaces out by the defining leaves of the active definitions of x.
    void get_dependencies(const Term_* x, hsh::HashSet<const Term_*>& out) const;
    // Rebuilds order: undefined variables first, then defined ones, definers before the defined.
    void compute_order();

    // The terms a variable's definitions (as positive literals) mention, per atom.
    using Definitions = hsh::HashMap<TheoryLit, hsh::HashSet<const Term_*>>;

    TermManager* term_manager;
    hsh::HashMap<const Term_*, Definitions> definitions;
    // The literals assumed in the current check, rounding-mode equalities left out.
    hsh::HashSet<TheoryLit> active;
    hsh::HashSet<const Term_*> variables;
    std::vector<const Term_*> order;
    // Where the defined variables start in order.
    std::size_t first_defined = 0;

private:
    void place(const Term_* x, hsh::HashSet<const Term_*>& placed, const hsh::HashSet<const Term_*>& group,
               std::vector<const Term_*>& out) const;
};

// The constraints of one search, indexed by the leaf terms they mention.
class FpIntervalConstraintDepManager {
public:
    FpIntervalConstraintDepManager(TermManager* tm, FpIntervalDomain& d);
    FpIntervalConstraintDepManager(const FpIntervalConstraintDepManager&) = delete;
    FpIntervalConstraintDepManager& operator=(const FpIntervalConstraintDepManager&) = delete;

    // Appends a literal constraint under every leaf it mentions, and each
    // element of a clause under the kind of bound that makes it false.
    void register_constraint(const FpConstraint* c);

    // The walk that registers a literal constraint under its leaves.
    class DepVisitor {
    public:
        DepVisitor(FpIntervalConstraintDepManager& m, const FpConstraint* c) : manager(m), constraint(c) { }
        // Appends the constraint under a leaf and stops there.
        int visit(const Term_* t, bool pre);

    private:
        FpIntervalConstraintDepManager& manager;
        const FpConstraint* constraint;
    };

    TermManager* term_manager;
    FpIntervalDomain& domain;
    hsh::HashMap<const Term_*, std::vector<const FpConstraint*>> registry;

    // Two watched elements per clause. A clause can only turn unit or false
    // when a bound makes a watched element false: examining every learnt
    // clause on each bound of its terms made the search quadratic in the
    // number learnt.
    struct Watched {
        const FpBoundsConstraint* clause;
        std::size_t index[2];
    };
    struct Watch {
        Watched* watched;
        int slot;
        // The watched value's packed rank (ranked false: compare the values),
        // so a scan of a long list compares words.
        bool ranked;
        // Whether the blocker below is usable (its value has a packed rank
        // and is no NaN).
        bool blocked;
        std::uint64_t rank;
        // Another element of the clause, the other watch when this one was
        // made, as its term word and packed rank: when it is true the clause
        // is, and the watch need not look into the clause at all.
        std::uintptr_t blocker_word;
        std::uint64_t blocker_rank;
    };
    // The watch of slot of w, ranked by the element it watches now, blocked
    // by the element the other slot watches.
    static Watch watch(Watched* w, int slot);
    // Makes b the blocker of w.
    static void block_by(Watch& w, const FpBoundElement& b);
    // Whether a watch list keyed by key is a heap of ranked watches, the one
    // a bound falsifies first on top (the smallest rank under a lower bound).
    static bool heap_order(std::uintptr_t key, const Watch& a, const Watch& b)
    {
        return (key & 1) != 0 ? b.rank < a.rank : a.rank < b.rank;
    }
    // Adds w to the list of key, in heap order when the list is ranked.
    void add_watch(std::uintptr_t key, const Watch& w);
    // Watches keyed by term and kind of the falsifying bound (a lower bound
    // falsifies upper elements); the trail chooses the first watches. Values
    // of one term are all ranked or none: a ranked list is a heap, so a bound
    // visits only the watches it makes false.
    hsh::HashMap<std::uintptr_t, std::vector<Watch>> watches;
    std::vector<std::unique_ptr<Watched>> watched;
    const FpBoundsTrail* trail = nullptr;

private:
    // The trail position that first makes e false, one past the trail when
    // nothing does, -1 when e is false from the start.
    long falsified_at(const FpBoundElement& e) const;
};

} // namespace fp
} // namespace bron

#endif
