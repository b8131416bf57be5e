// The search loop around the engine. Literals become constraints in an
// order that propagates equalities first; restarts come after 10, 15, 22, ...
// conflicts and keep what was learnt. Before each decision, and when no
// decision is left, the literals are evaluated on the values fixed so far; a
// false one rules out the values its leaves took (a finite set, so the search
// ends) and the search goes on.

#include "theories/fp/acdcl_search.h"

#include "foundation/sort.h"
#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"
#include "theories/fp/fp_front.h"
#include "theories/fp/fp_model_eval.h"
#include "theories/fp/fp_packed.h"

#include <algorithm>

namespace bron {
namespace fp {

int AcdclConstr_lt::rank(TheoryLit l) const
{
    const bool neg = l.is_negated();
    switch (tm->get_tag(l.atom()->get_symbol())) {
    case SymbolTag::EQ: return neg ? 1000 : 1;
    case SymbolTag::FP_EQ: return neg ? 1000 : 2;
    case SymbolTag::FP_ISNAN: return neg ? 3 : 4;
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL: return neg ? 6 : 5;
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE: return neg ? 11 : 10;
    default: return 1000;
    }
}

bool AcdclConstr_lt::operator()(const std::pair<TheoryLit, unsigned long>& a,
                                const std::pair<TheoryLit, unsigned long>& b) const
{
    const int ra = rank(a.first), rb = rank(b.first);
    return ra < rb || (ra == rb && a.second < b.second);
}

FpAcdclSearch::FpAcdclSearch(Logger* logger, TermManager* t, FpDecDepManager& deps, const FpAcdclOptions& o)
    : tm(t),
      dependencies(deps),
      domain(t),
      trail(domain),
      deduction(logger, domain, o.single_propagation_limit),
      abduction(logger, domain, o.conflict_generalization >= 2 ? 1 : 0, false, o.conflict_generalization != 3,
                o.single_generalization_limit, !o.generalization_fair),
      constraint_deps(t, domain),
      decisions(domain, trail, deps),
      choice(domain, trail),
      proof_manager(t, &domain),
      engine(logger, domain, deduction, trail, constraint_deps, decisions, abduction, choice,
             o.proofs ? &proof_manager : nullptr, o.conflict_generalization == 0)
{
    constraint_deps.trail = &trail;
}

void FpAcdclSearch::set_stats(FpIcp::stats& icp, FpIntervalAbductionManager::stats& abd)
{
    deduction.set_stats(icp);
    abduction.set_stats(abd);
}

void FpAcdclSearch::set_rounding_value(const Term_* t, IEEEFloat::rounding_mode m, const Term_* c)
{
    deduction.set_rounding_value(t, m);
    abduction.set_rounding_value(t, m);
    rounding_terms.push_back(t);
    rounding_constants.push_back(c);
}

bool FpAcdclSearch::propagate_from_head()
{
    // Backtracking sets the head to the trail's end, and a learnt clause's
    // literal may be enqueued before this runs: a held watch whose bound lies
    // at or beyond the head was popped, whatever the trail's length is now.
    while (!held.empty() && held.back().position >= engine.head) {
        constraint_deps.add_watch(held.back().key, held.back().watch);
        held.pop_back();
    }
    while (engine.head < trail.elements.size()) {
        const FpBoundElement* x = trail.elements[engine.head++];
        Logger& lg = engine.log(4);
        if (lg.is_active()) {
            lg << "propagating: " << x->to_str();
        }
        lg << endlog;
        auto it = constraint_deps.registry.find(x->term());
        if (it != constraint_deps.registry.end()) {
            // Indexing, not iterators: nothing registers while propagating, but stay safe.
            for (std::size_t i = 0; i < it->second.size(); ++i) {
                if (!engine.propagate(it->second[i])) {
                    return false;
                }
            }
        }
        if (!propagate_watches(x)) {
            return false;
        }
    }
    return true;
}

bool FpAcdclSearch::blocker_true(const FpIntervalConstraintDepManager::Watch& w) const
{
    if (!w.blocked) {
        return false;
    }
    auto v = trail.values.find(reinterpret_cast<const Term_*>(w.blocker_word & ~std::uintptr_t(1)));
    if (v == trail.values.end() || !v->second.initialised()) {
        return false;
    }
    // As FpValueInterval::eval, on ranks (the packed order, the blocker no
    // NaN): t >= b holds when both ends lie at or above b, t <= b when both
    // lie at or below it.
    std::uint64_t lo = 0, hi = 0;
    if (!v->second.lo().packed_rank(lo) || !v->second.hi().packed_rank(hi)) {
        return false;
    }
    if ((w.blocker_word & 1) != 0) {
        return lo >= w.blocker_rank && hi >= w.blocker_rank;
    }
    return lo <= w.blocker_rank && hi <= w.blocker_rank;
}

bool FpAcdclSearch::propagate_watches(const FpBoundElement* x)
{
    using Deps = FpIntervalConstraintDepManager;
    const std::uintptr_t key = x->term_word;
    auto it = constraint_deps.watches.find(key);
    if (it == constraint_deps.watches.end() || it->second.empty()) {
        return true;
    }
    moved.clear();
    std::vector<Deps::Watch>& list = it->second;
    // Moves a watch x made false to a free element (true), or keeps it and,
    // unless the other watch is true, propagates its clause, which is unit,
    // false or held by the other watch.
    bool ok = true;
    auto visit = [&](Deps::Watch& w) {
        if (blocker_true(w)) {
            return false;
        }
        const FpBoundsConstraint& clause = *w.watched->clause;
        if (clause.size() > 1) {
            const std::size_t other = w.watched->index[1 - w.slot];
            // A clause true by its other watch stays put: that element became
            // true on this level or below, so it stays true until x is undone,
            // and moving the watch would only be undone by a later move.
            auto o = trail.values.find(clause[other].term());
            if (o != trail.values.end() && o->second.initialised() && o->second.eval(clause[other]) == 0) {
                Deps::block_by(w, clause[other]); // found without the clause next time
                return false;
            }
            for (std::size_t j = 0; j < clause.size(); ++j) {
                if (j == other || j == w.watched->index[w.slot]) {
                    continue;
                }
                auto v = trail.values.find(clause[j].term());
                if (v == trail.values.end() || !v->second.initialised() || v->second.eval(clause[j]) != 1) {
                    w.watched->index[w.slot] = j;
                    moved.push_back({clause[j].term_word ^ 1, Deps::watch(w.watched, w.slot)});
                    return true;
                }
            }
        }
        ok = engine.propagate(&clause);
        return false;
    };
    std::uint64_t xr = 0;
    if (x->value.packed_rank(xr) && list.front().ranked) {
        auto order = [key](const Deps::Watch& a, const Deps::Watch& b) { return Deps::heap_order(key, a, b); };
        // A watch that stays on a false element has its clause true or
        // propagated on this level, so it waits, out of the list, until x
        // is undone; tighter bounds of this term would only find it again.
        while (ok && !list.empty() && (x->is_lower() ? list.front().rank < xr : xr < list.front().rank)) {
            Deps::Watch w = list.front();
            std::pop_heap(list.begin(), list.end(), order);
            list.pop_back();
            if (!visit(w)) {
                held.push_back({engine.head - 1, key, w});
            }
        }
    } else {
        std::size_t kept = 0, i = 0;
        for (; i < list.size() && ok; ++i) {
            Deps::Watch w = list[i];
            const FpBoundElement& e = (*w.watched->clause)[w.watched->index[w.slot]];
            const bool falsified = x->is_lower() ? packed_lt(e.value, x->value) : packed_lt(x->value, e.value);
            if (!falsified || !visit(w)) {
                list[kept++] = w;
            }
        }
        for (; i < list.size(); ++i) {
            list[kept++] = list[i];
        }
        list.resize(kept);
    }
    for (const auto& m : moved) {
        constraint_deps.add_watch(m.first, m.second);
    }
    return ok;
}

void FpAcdclSearch::note_rebuilt_terminals(const Term_* atom, hsh::HashSet<const Term_*>& seen)
{
    std::vector<const Term_*> todo{atom};
    while (!todo.empty()) {
        const Term_* t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        if (t != atom && is_terminal(tm, t) && !tm->is_number(t->get_symbol(), nullptr)) {
            const Term_* r = tm->substitute(t, rounding_terms, rounding_constants);
            if (r != t) {
                rebuilt.emplace_back(t, r);
            }
            continue;
        }
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            todo.push_back(t->get_child(i));
        }
    }
}

bool FpAcdclSearch::run(std::vector<std::pair<TheoryLit, unsigned long>> literals)
{
    sortimpl::sort(literals.begin(), literals.size(), AcdclConstr_lt(tm));
    hsh::HashSet<const Term_*> seen_terminals;
    for (const auto& l : literals) {
        FpTLitConstraint* c = new FpTLitConstraint(l.first);
        Engine::InternalProof* leaf = nullptr;
        try {
            leaf = Engine::InternalProof::leaf(c);
        } catch (...) {
            delete c;
            throw;
        }
        engine.do_add_constraint(c, leaf, engine.constraints);
        const Term_* atom = c->lit.atom();
        const Term_* put_in = rounding_terms.empty() ? atom : tm->substitute(atom, rounding_terms, rounding_constants);
        evaluated.push_back({c, put_in});
        if (put_in != atom) {
            note_rebuilt_terminals(atom, seen_terminals);
        }
    }
    dependencies.compute_order();
    for (std::size_t i = 0; i < engine.constraints.size(); ++i) {
        if (!engine.propagate(engine.constraints[i])) {
            break;
        }
    }
    std::uint64_t limit = 10, since_restart = 0;
    std::vector<const FpBoundElement*> learnt;
    for (;;) {
        if (engine.conflict == nullptr) {
            if (propagate_from_head()) {
                if (termination != nullptr) {
                    (*termination)();
                }
                // A literal whose leaves are all fixed is judged before more is decided.
                finish_model(true);
                if (!refute_candidate(false)) {
                    engine.level_starts.push_back(trail.elements.size());
                    const FpBoundElement* d = decisions.decide();
                    if (d != domain.get_top()) {
                        Logger& lg = engine.log(2);
                        if (lg.is_active()) {
                            lg << "got decision: " << d->to_str();
                        }
                        lg << endlog;
                        engine.enqueue(d, nullptr);
                        ++engine.counters.decisions;
                        continue;
                    }
                    engine.log(4) << "no decision possible" << endlog;
                    engine.level_starts.pop_back();
                    finish_model(false);
                    if (!refute_candidate(true)) {
                        return true;
                    }
                }
                if (engine.conflict == nullptr) {
                    continue;
                }
            }
            ++engine.counters.conflicts;
        }
        if (termination != nullptr) {
            (*termination)();
        }
        if (engine.level() == 0) {
            engine.refute_root();
            finish_conflict();
            return false;
        }
        std::size_t backjump = 0;
        Engine::InternalProof* proof = nullptr;
        if (!engine.analyze(learnt, backjump, proof)) {
            finish_conflict();
            return false;
        }
        engine.learn(learnt, backjump, proof);
        if (++since_restart < limit) {
            continue;
        }
        engine.log(2) << "restarting after " << engine.counters.conflicts << " conflicts" << endlog;
        engine.backtrack(0);
        limit = static_cast<std::uint64_t>(static_cast<double>(limit) * 1.5);
        ++engine.counters.restarts;
        since_restart = 0;
    }
}

void FpAcdclSearch::finish_model(bool fixed_only)
{
    model.clear();
    for (const auto& entry : trail.values) {
        const Term_* t = entry.first;
        if (is_terminal(tm, t) && !tm->is_number(t->get_symbol(), nullptr) &&
            (!fixed_only || entry.second.singleton())) {
            model[t] = entry.second.lo();
        }
    }
}

bool FpAcdclSearch::refute_candidate(bool complete)
{
    undecided = false;
    if (model.empty() && !complete) {
        return false;
    }
    const hsh::HashMap<const Term_*, IEEEFloat>* values = &model;
    if (!rebuilt.empty()) {
        evaluation_model = model;
        for (const auto& r : rebuilt) {
            auto found = model.find(r.first);
            if (found != model.end()) {
                evaluation_model[r.second] = found->second;
            }
        }
        values = &evaluation_model;
    }
    for (const auto& e : evaluated) {
        const FpTLitConstraint* c = e.first;
        const Term_* atom = e.second;
        const Term_* v = evaluate_with_model(tm, *values, atom);
        if (v == (c->lit.is_negated() ? tm->make_false() : tm->make_true())) {
            continue;
        }
        if (v != (c->lit.is_negated() ? tm->make_true() : tm->make_false())) {
            undecided = true; // no value: nothing can be excluded on its account
            continue;
        }
        // Its leaves as the search knows them: a terminal over a fixed
        // rounding mode is a leaf of the atom, not of its rebuilt form.
        exclude_candidate(c, c->lit.atom());
        return true;
    }
    return false;
}

namespace {

// The terms of an atom that have a value in the model, not looked into: what its evaluation read.
struct ModelLeaves {
    const hsh::HashMap<const Term_*, IEEEFloat>& model;
    std::vector<const Term_*> found;

    int visit(const Term_* t, bool before)
    {
        if (!before) {
            return 1;
        }
        if (model.count(t) != 0) {
            found.push_back(t);
            return 1;
        }
        return 2;
    }
};

} // namespace

bool FpAcdclSearch::exclude_candidate(const FpTLitConstraint* c, const Term_* atom)
{
    ModelLeaves leaves{model, {}};
    TermVisitor<ModelLeaves> walk(&leaves, true);
    walk.visit(atom, true);
    // The literal is false wherever its leaves take these values: each leaf
    // at its value, bounds that every value meets left out.
    std::vector<const FpBoundElement*> point;
    for (const Term_* x : leaves.found) {
        const IEEEFloat& v = model.find(x)->second;
        if (!v.is_nan()) {
            point.push_back(domain.new_FpBoundElement(true, x, v));
        }
        if (!v.is_inf() || v.get_sign()) {
            point.push_back(domain.new_FpBoundElement(false, x, v));
        }
    }
    if (point.empty()) {
        // False whatever the values: a refutation at the root, with nothing to learn above it.
        engine.backtrack(0);
    }
    if (engine.proof_manager != nullptr) {
        engine.proof_manager->begin_proof();
        engine.proof_manager->add_res_proof(trail.elements.size(), domain.get_bottom(), domain.get_bottom(), *c, point);
        engine.proof_manager->end_proof();
    }
    for (const FpBoundElement* e : point) {
        auto* w = const_cast<FpBoundElement*>(e);
        const bool was_upper = !w->is_lower();
        w->term_word ^= 1;
        w->value.packed_next(was_upper);
    }
    FpBoundsConstraint* blocking = domain.get_constraint(point);
    for (const FpBoundElement* e : point) {
        domain.release(e);
    }
    Engine::InternalProof* node = nullptr;
    try {
        node = Engine::InternalProof::node();
    } catch (...) {
        delete blocking;
        throw;
    }
    Engine::InternalProof* leaf = engine.proof_of(c);
    if (leaf != nullptr) {
        leaf->ref();
        node->add_child(leaf);
    }
    Logger& lg = engine.log(2);
    if (lg.is_active()) {
        lg << "excluding the candidate model: " << blocking->to_str();
    }
    lg << endlog;
    engine.do_add_constraint(blocking, node, engine.constraints);
    return engine.propagate(blocking);
}

void FpAcdclSearch::finish_conflict()
{
    model.clear();
    conflict.clear();
    if (engine.refutation != nullptr) {
        for (const FpConstraint* c : engine.refutation_leaves()) {
            conflict.push_back(static_cast<const FpTLitConstraint*>(c)->lit);
        }
        return;
    }
    for (const FpConstraint* c : engine.constraints) {
        const Engine::InternalProof* p = engine.proof_of(c);
        if (p != nullptr && p->is_leaf()) {
            conflict.push_back(static_cast<const FpTLitConstraint*>(c)->lit);
        }
    }
}

} // namespace fp
} // namespace bron
