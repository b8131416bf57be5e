// Definitions are found syntactically among the told atoms: an equality with
// a variable on one side and a compound term on the other. The decision order
// puts definers before the variables they define by a walk rather than by a
// sort on "depends on", which is no strict weak order (it is not transitive,
// and active definitions may form cycles); the walk breaks cycles by id.

#include "theories/fp/acdcl_dependencies.h"

#include "foundation/sort.h"
#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"
#include "theories/fp/fp_front.h"
#include "theories/fp/fp_packed.h"

#include <algorithm>
#include <utility>

namespace bron {
namespace fp {

// The arity test matters: a leaf of the walk that has arguments counts as a variable even when its
// symbol is interpreted.
bool is_variable_leaf(TermManager* tm, const Term_* t)
{
    const Symbol* s = t->get_symbol();
    return is_terminal(tm, t) && !(s->get_arity() == 0 && tm->is_interpreted(s));
}

namespace {

// Collects the floating-point leaves under a term, looking through leaves of other sorts.
class TermDepCallback {
public:
    TermDepCallback(TermManager* m, hsh::HashSet<const Term_*>& out) : tm(m), collected(out) { }

    int visit(const Term_* t, bool pre)
    {
        // Returning 2 goes on into the children, 1 does not. A leaf of another sort is entered as
        // well, so floating-point leaves among its arguments are still found.
        if (!pre || !is_variable_leaf(tm, t)) {
            return pre ? 2 : 1;
        }
        if (tm->is_fp_type(t->get_symbol()->get_output_type(), nullptr)) {
            collected.insert(t);
            return 1;
        }
        return 2;
    }

private:
    TermManager* tm;
    hsh::HashSet<const Term_*>& collected;
};

void collect(TermManager* tm, const Term_* t, hsh::HashSet<const Term_*>& out)
{
    TermDepCallback cb(tm, out);
    TermVisitor<TermDepCallback> walk(&cb, true);
    walk.visit(t, true);
}

bool id_lt(const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); }

bool id_gt(const Term_* a, const Term_* b) { return a->get_id() > b->get_id(); }

} // namespace

FpDecDepManager::FpDecDepManager(TermManager* tm) : term_manager(tm) { }

// For x = y + z the entry definitions[x][atom] becomes {y, z}, and all three become variables. An
// atom of any other shape only adds its leaves to variables.
void FpDecDepManager::tell_atom(const Term_* atom)
{
    const SymbolTag::tag tag = term_manager->get_tag(atom->get_symbol());
    const bool candidate =
        atom->get_arity() == 2 &&
        (tag == SymbolTag::FP_EQ ||
         (tag == SymbolTag::EQ &&
          atom->get_child(0)->get_symbol()->get_output_type() != term_manager->get_fprounding_type()));
    if (candidate) {
        const Term_* a0 = atom->get_child(0);
        const Term_* a1 = atom->get_child(1);
        const bool l0 = is_variable_leaf(term_manager, a0);
        const bool l1 = is_variable_leaf(term_manager, a1);
        // Exactly one side must be a variable: x = y gives no direction to order by, so it falls
        // through to the plain collection below.
        if (l0 != l1) {
            const Term_* v = l0 ? a0 : a1;
            const Term_* d = l0 ? a1 : a0;
            // The key is the positive literal because only an equality assumed true defines
            // anything. Lookups compare it with active, so a definition told here stays without
            // effect until its literal is in that set.
            const TheoryLit key(atom, false);
            Definitions& defs = definitions[v];
            hsh::HashSet<const Term_*>& leaves = defs[key];
            collect(term_manager, d, leaves);
            variables.insert(v);
            // leaves refers into defs, so it has to be read before the erase below ends its life.
            for (const Term_* y : leaves) {
                variables.insert(y);
            }
            if (leaves.count(v) != 0) {
                // x = f(x, ...) orders nothing; x still counts as defined.
                defs.erase(key);
            }
            return;
        }
    }
    collect(term_manager, atom, variables);
}

// Looks one step deep only: with x = f(y) and y = g(z), x depends on y but not on z.
bool FpDecDepManager::depends_on(const Term_* x, const Term_* y) const
{
    auto it = definitions.find(x);
    if (it == definitions.end()) {
        return false;
    }
    for (const auto& def : it->second) {
        if (active.count(def.first) != 0 && def.second.count(y) != 0) {
            return true;
        }
    }
    return false;
}

void FpDecDepManager::get_dependencies(const Term_* x, hsh::HashSet<const Term_*>& out) const
{
    out.clear();
    auto it = definitions.find(x);
    if (it == definitions.end()) {
        return;
    }
    for (const auto& def : it->second) {
        if (active.count(def.first) != 0) {
            for (const Term_* y : def.second) {
                out.insert(y);
            }
        }
    }
}

// The flag of a stack entry is false for a variable still to be expanded and true for one whose
// definers are done and which can be output. With x defined from y (id 3) and z (id 7), neither
// defined from the other, the output is y, z, x.
void FpDecDepManager::place(const Term_* root, hsh::HashSet<const Term_*>& placed,
                            const hsh::HashSet<const Term_*>& group, std::vector<const Term_*>& out) const
{
    // Depth first, definers of a variable (smallest id first) before it; a
    // variable met again while its own definers are being placed is skipped.
    std::vector<std::pair<const Term_*, bool>> stack{{root, false}};
    hsh::HashSet<const Term_*> deps;
    std::vector<const Term_*> sorted;
    while (!stack.empty()) {
        const std::pair<const Term_*, bool> top = stack.back();
        stack.pop_back();
        if (top.second) {
            out.push_back(top.first);
            continue;
        }
        // Two dependents can both push a variable before it is expanded; the later copy is dropped
        // here. Marking on expansion rather than on output is also what ends cycles: with x = f(y)
        // and y = g(x), starting at x gives y, then x.
        if (!placed.insert(top.first).second) {
            continue;
        }
        stack.push_back({top.first, true});
        get_dependencies(top.first, deps);
        sorted.clear();
        // Undefined definers are not in group, as compute_order has put them in front already.
        for (const Term_* y : deps) {
            if (group.count(y) != 0 && placed.count(y) == 0) {
                sorted.push_back(y);
            }
        }
        // Descending ids, because the stack reverses them: the smallest id is pushed last and
        // expanded first.
        sortimpl::sort(sorted.begin(), sorted.size(), id_gt);
        for (const Term_* y : sorted) {
            stack.push_back({y, false});
        }
    }
}

// The result depends on active, so it has to be rebuilt when the assumed literals change. Sorting
// by id keeps the iteration order of the hash set from reaching the decisions.
void FpDecDepManager::compute_order()
{
    order.clear();
    std::vector<const Term_*> defined;
    hsh::HashSet<const Term_*> group;
    for (const Term_* v : variables) {
        if (definitions.count(v) == 0) {
            order.push_back(v);
        } else {
            defined.push_back(v);
            group.insert(v);
        }
    }
    sortimpl::sort(order.begin(), order.size(), id_lt);
    sortimpl::sort(defined.begin(), defined.size(), id_lt);
    // Must be read before place appends defined variables to the same vector.
    first_defined = order.size();
    // Shared by all the walks, so a variable placed as a definer of an earlier root is not output
    // again.
    hsh::HashSet<const Term_*> placed;
    for (const Term_* v : defined) {
        if (placed.count(v) == 0) {
            place(v, placed, group, order);
        }
    }
}

FpIntervalConstraintDepManager::FpIntervalConstraintDepManager(TermManager* tm, FpIntervalDomain& d)
    : term_manager(tm), domain(d)
{
}

int FpIntervalConstraintDepManager::DepVisitor::visit(const Term_* t, bool pre)
{
    if (!pre) {
        return 1;
    }
    if (is_terminal(manager.term_manager, t)) {
        manager.registry[t].push_back(constraint);
        return 1;
    }
    return 2;
}

FpIntervalConstraintDepManager::Watch FpIntervalConstraintDepManager::watch(Watched* w, int slot)
{
    Watch out{w, slot, false, false, 0, 0, 0};
    out.ranked = (*w->clause)[w->index[slot]].value.packed_rank(out.rank);
    // In a clause of one element both indices are equal, so the element is its own blocker, which
    // still holds that a true blocker makes the clause true.
    block_by(out, (*w->clause)[w->index[1 - slot]]);
    return out;
}

void FpIntervalConstraintDepManager::block_by(Watch& w, const FpBoundElement& b)
{
    w.blocker_word = b.term_word;
    // Every NaN has rank 0 while the packed order tells NaNs apart: a NaN
    // blocker is left to the comparison of values.
    w.blocked = b.value.packed_rank(w.blocker_rank) && w.blocker_rank != 0;
}

void FpIntervalConstraintDepManager::add_watch(std::uintptr_t key, const Watch& w)
{
    std::vector<Watch>& list = watches[key];
    list.push_back(w);
    // push_heap expects everything before the last entry to be a heap already, so ranked watches
    // have to be added one at a time, each sifted up before the next is appended.
    if (w.ranked) {
        std::push_heap(list.begin(), list.end(),
                       [key](const Watch& a, const Watch& b) { return heap_order(key, a, b); });
    }
}

long FpIntervalConstraintDepManager::falsified_at(const FpBoundElement& e) const
{
    if (trail == nullptr) {
        return 0;
    }
    auto it = trail->values.find(e.term());
    // A result of 1 from eval is taken as e being false on the current interval. Anything else
    // rates the element past every trail position, so it is preferred as a watch.
    if (it == trail->values.end() || !it->second.initialised() || it->second.eval(e) != 1) {
        return static_cast<long>(trail->elements.size());
    }
    for (std::size_t k = 0; k < trail->elements.size(); ++k) {
        const FpBoundElement* x = trail->elements[k];
        // Flipping the lowest bit of the term word gives the opposite kind of bound on the same
        // term. For e as x <= 3 and a trail of x >= 2, x >= 5, the answer is 1. The comparison is
        // strict because x >= 3 still allows x = 3.
        if (x->term_word == (e.term_word ^ 1) &&
            (x->is_lower() ? packed_lt(e.value, x->value) : packed_lt(x->value, e.value))) {
            return static_cast<long>(k);
        }
    }
    return -1;
}

void FpIntervalConstraintDepManager::register_constraint(const FpConstraint* c)
{
    if (const FpBoundsConstraint* clause = dynamic_cast<const FpBoundsConstraint*>(c)) {
        if (clause->empty()) {
            return;
        }
        // Watch the two elements made false last (or not at all): after a
        // backjump they are the first to be free again.
        std::size_t best[2] = {0, 0};
        // Starting at -2, below the lowest rating of -1, makes the first element always fill a
        // slot. Ratings 3, 7, 5 end with elements 1 and 2 watched. Ties keep the earlier element,
        // so without a trail, where all ratings are 0, the first two are taken.
        long at[2] = {-2, -2};
        for (std::size_t i = 0; i < clause->size(); ++i) {
            const long a = falsified_at((*clause)[i]);
            if (a > at[0]) {
                best[1] = best[0];
                at[1] = at[0];
                best[0] = i;
                at[0] = a;
            } else if (a > at[1]) {
                best[1] = i;
                at[1] = a;
            }
        }
        // Each Watched is allocated on its own because the watches hold raw pointers to it, which
        // must survive the growth of this vector.
        watched.push_back(std::unique_ptr<Watched>(new Watched{clause, {best[0], best[1]}}));
        Watched* w = watched.back().get();
        const int slots = clause->size() > 1 ? 2 : 1;
        for (int k = 0; k < slots; ++k) {
            // Filed under the opposite kind of bound: an element x <= 3 goes to the list for lower
            // bounds on x, the ones that can make it false.
            add_watch((*clause)[w->index[k]].term_word ^ 1, watch(w, k));
        }
        return;
    }
    // Whatever is not a clause is taken to be a literal constraint; the cast below is unchecked,
    // so a third kind of constraint would need its own branch before this point.
    DepVisitor dv(*this, c);
    TermVisitor<DepVisitor> walk(&dv, true);
    walk.set_marks(&term_manager->get_scratch_marks());
    walk.visit(static_cast<const FpTLitConstraint*>(c)->lit.atom(), true);
}

} // namespace fp
} // namespace bron
