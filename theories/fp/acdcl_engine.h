#ifndef BRON_THEORIES_FP_ACDCL_ENGINE_H
#define BRON_THEORIES_FP_ACDCL_ENGINE_H

// Conflict-driven learning lifted from literals to the elements of an
// abstract domain: elements are pushed on a trail, constraints deduce new
// elements, conflicts are explained by abduction and marked on the trail down
// to the first unique implication point, and the negated marks are learnt. A
// reference-counted DAG of its own records which constraints a refutation
// used; an optional proof manager hears every step to build a checkable proof.

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/sort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bron {
namespace acdcl {

// The engine over the domain its traits bind: T::Element (a pointer to a
// bound), T::Constraint, T::Domain, T::Trail, T::DeductionManager,
// T::ConstraintDepManager, T::DecisionHeuristic, T::AbductionManager,
// T::ChoiceHeuristic and T::ProofManager.
template <typename T>
class Acdcl {
public:
    BRON_NESTED_ERROR(error);

    using Element = typename T::Element;
    using Constraint = typename T::Constraint;
    using Domain = typename T::Domain;
    using Trail = typename T::Trail;
    using DeductionManager = typename T::DeductionManager;
    using ConstraintDepManager = typename T::ConstraintDepManager;
    using DecisionHeuristic = typename T::DecisionHeuristic;
    using AbductionManager = typename T::AbductionManager;
    using ChoiceHeuristic = typename T::ChoiceHeuristic;
    using ProofManager = typename T::ProofManager;

    // A node of the refutation DAG: a leaf stands for an assumed constraint,
    // an inner node for a learnt constraint or the final conflict.
    class InternalProof {
    public:
        // A leaf for c, with one reference.
        static InternalProof* leaf(const Constraint* c)
        {
            InternalProof* p = new InternalProof();
            p->header = LEAF | 1;
            p->constraint = c;
            return p;
        }
        // An inner node without children, with one reference.
        static InternalProof* node()
        {
            InternalProof* p = new InternalProof();
            p->header = 1;
            p->children = new std::vector<InternalProof*>();
            return p;
        }
        // Takes one more reference.
        void ref() { ++header; }
        // Appends q, whose reference the caller has taken.
        void add_child(InternalProof* q) { children->push_back(q); }
        // Drops one reference; at zero drops the children's and frees the node.
        void unref()
        {
            // Iterative, so a long chain of learnt constraints frees without deep recursion.
            std::vector<InternalProof*> dead{this};
            while (!dead.empty()) {
                InternalProof* p = dead.back();
                dead.pop_back();
                if ((--p->header & COUNT) != 0) {
                    continue;
                }
                if (!p->is_leaf()) {
                    dead.insert(dead.end(), p->children->begin(), p->children->end());
                    delete p->children;
                }
                delete p;
            }
        }
        // Whether this is a leaf.
        bool is_leaf() const { return (header & LEAF) != 0; }
        // The constraint of a leaf.
        const Constraint* get_constraint() const { return constraint; }
        // The children of an inner node.
        const std::vector<InternalProof*>& get_children() const { return *children; }

    private:
        static const std::uint64_t LEAF = std::uint64_t(1) << 63;
        static const std::uint64_t COUNT = LEAF - 1;
        InternalProof() = default;

        std::uint64_t header = 0;
        union {
            const Constraint* constraint;
            std::vector<InternalProof*>* children;
        };
    };

    // The counters of one search.
    struct Counters {
        std::uint64_t propagations = 0;
        std::uint64_t conflicts = 0;
        std::uint64_t decisions = 0;
        std::uint64_t learnt = 0;
        std::uint64_t restarts = 0;
    };

    Acdcl(Logger* logger, Domain& domain, DeductionManager& deduction, Trail& trail, ConstraintDepManager& deps,
          DecisionHeuristic& decisions, AbductionManager& abduction, ChoiceHeuristic& choice,
          ProofManager* proof_manager, bool no_analysis)
        : logger(logger),
          domain(domain),
          deduction(deduction),
          trail(trail),
          deps(deps),
          decisions(decisions),
          abduction(abduction),
          choice(choice),
          proof_manager(proof_manager),
          no_analysis(no_analysis)
    {
    }

    ~Acdcl()
    {
        if (refutation != nullptr) {
            refutation->unref();
        }
        for (auto& entry : proofs) {
            if (entry.second != nullptr) {
                entry.second->unref();
            }
        }
        for (std::size_t i = constraints.size(); i-- > 0;) {
            delete constraints[i];
        }
    }

    Acdcl(const Acdcl&) = delete;
    Acdcl& operator=(const Acdcl&) = delete;

    // Selects the section "ACDCL" at level and writes the prefix when it will print.
    Logger& log(int level)
    {
        Logger& lg = (*logger)("ACDCL") << loglevel(level);
        if (lg.is_active()) {
            lg << "ACDCL - ";
        }
        return lg;
    }

    // Pushes e with its reason (null for a decision).
    void enqueue(const Element& e, const Constraint* reason)
    {
        Logger& lg = log(4);
        if (lg.is_active()) {
            lg << "enqueuing: " << text(e) << " with reason: " << text(reason);
        }
        lg << endlog;
        trail.push(e);
        reasons.push_back(reason);
        if (level_starts.empty()) {
            choice.root_size = trail.elements.size();
        }
    }

    // Propagates c; false on a conflict, which is then recorded.
    bool propagate(const Constraint* c)
    {
        Logger& lg = log(4);
        if (lg.is_active()) {
            lg << "examining: " << text(c);
        }
        lg << endlog;
        deduced.clear();
        if (!deduction.deduce(trail, *c, deduced)) {
            log(4) << "conflict found" << endlog;
            conflict = c;
            head = trail.elements.size();
            return false;
        }
        for (std::size_t i = 0; i < deduced.size(); ++i) {
            enqueue(deduced[i], c);
            ++counters.propagations;
        }
        return true;
    }

    // Undoes every level above level.
    void backtrack(std::size_t level)
    {
        log(2) << "backtracking to level: " << level << endlog;
        if (level >= level_starts.size()) {
            return;
        }
        while (trail.elements.size() > level_starts[level]) {
            pop_last();
        }
        head = trail.elements.size();
        level_starts.resize(level);
    }

    // Takes c and one reference to p (null in no-analysis mode) and registers c.
    void do_add_constraint(Constraint* c, InternalProof* p, std::vector<Constraint*>& list)
    {
        list.push_back(c);
        InternalProof*& slot = proofs[c];
        if (slot != nullptr) {
            slot->unref();
        }
        slot = p;
        deps.register_constraint(c);
        if (proof_manager != nullptr) {
            proof_manager->set_proof(*c);
        }
        Logger& lg = log(4);
        if (lg.is_active()) {
            lg << "added constraint: " << text(c);
        }
        lg << endlog;
    }

    // Appends to out the elements at or below pos that explain e through reason.
    void generalize(std::size_t pos, const Element& e, const Constraint* reason, bool root, std::vector<Element>& out)
    {
        Logger& lg = log(2);
        if (lg.is_active()) {
            lg << "updating marking from deduction: " << text(e) << ", reason: " << text(reason);
        }
        lg << endlog;
        abduction.abduce(choice, trail, static_cast<unsigned long>(pos), e, *reason, root, out);
        Logger& lg2 = log(2);
        if (lg2.is_active()) {
            lg2 << "generalized to " << text(out);
        }
        lg2 << endlog;
    }

    // Marks, for each element, the first trail position that entails it.
    void update_marking(std::vector<Element>& elems, int& count, std::size_t& backjump)
    {
        Logger& lg = log(4);
        if (lg.is_active()) {
            lg << "decomposed: " << text(elems);
        }
        lg << endlog;
        for (const Element& e : elems) {
            Logger& l1 = log(4);
            if (l1.is_active()) {
                l1 << "looking at: " << text(e);
            }
            l1 << endlog;
            std::size_t k = 0, j = 0;
            bool found = false;
            for (; k < trail.elements.size(); ++k) {
                while (j < level_starts.size() && level_starts[j] == k) {
                    ++j;
                }
                if (domain.leq(trail.elements[k], e)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                // Every explanation holds on the trail; marking such an element at
                // the root would learn from a fact nothing established.
                throw error("internal error: no trail element entails " + text(e));
            }
            auto it = marks.find(k);
            if (it == marks.end()) {
                if (j >= level_starts.size()) {
                    ++count;
                } else if (backjump < j) {
                    log(4) << "updated backtrack level from " << backjump << " to " << j << endlog;
                    backjump = j;
                }
                Logger& l2 = log(4);
                if (l2.is_active()) {
                    l2 << "marking " << k << " with " << text(e);
                }
                l2 << endlog;
                marks[k] = e;
                continue;
            }
            Logger& l3 = log(4);
            if (l3.is_active()) {
                l3 << "updating marking of " << k << " from " << text(it->second);
            }
            l3 << endlog;
            if (domain.leq(e, it->second)) {
                if (proof_manager != nullptr) {
                    proof_manager->add_marking_proof(k, e, it->second);
                }
                it->second = e;
            } else if (proof_manager != nullptr) {
                proof_manager->add_marking_proof(k, it->second, e);
            }
            Logger& l4 = log(4);
            if (l4.is_active()) {
                l4 << "   updated to " << text(it->second);
            }
            l4 << endlog;
        }
    }

    // Analyses the conflict while a decision level is open. False when the
    // analysis reached the root (the refutation is then set); otherwise
    // learnt, backjump and the proof node (null without analysis) are set.
    bool analyze(std::vector<Element>& learnt, std::size_t& backjump_level, InternalProof*& proof)
    {
        learnt.clear();
        proof = nullptr;
        if (no_analysis) {
            for (std::size_t l = level_starts.size(); l-- > 0;) {
                const Element& d = trail.elements[level_starts[l]];
                learnt.push_back(domain.new_FpBoundElement(d->is_lower(), d->term(), d->value));
            }
            backjump_level = level_starts.size() - 1;
            return true;
        }
        if (proof_manager != nullptr) {
            proof_manager->begin_proof();
        }
        marks.clear();
        int count = 0;
        std::size_t backjump = 0;
        explanation.clear();
        generalize(trail.elements.size() - 1, domain.get_bottom(), conflict, false, explanation);
        update_marking(explanation, count, backjump);
        if (count == 0) {
            marks.clear();
            backtrack(backjump);
            backjump = 0;
            update_marking(explanation, count, backjump);
        }
        InternalProof* p = InternalProof::node();
        add_proof_child(p, conflict);
        if (proof_manager != nullptr) {
            proof_manager->add_res_proof(trail.elements.size(), domain.get_bottom(), domain.get_bottom(), *conflict,
                                         explanation);
        }
        while (count > 0) {
            const std::size_t pos = trail.elements.size() - 1;
            auto it = marks.find(pos);
            if (it == marks.end()) {
                pop_last();
                continue;
            }
            if (count == 1) {
                break; // the first unique implication point
            }
            const Element m = it->second;
            const Constraint* r = reasons[pos];
            if (r == nullptr) {
                p->unref();
                throw error("internal error: a decision below the unique implication point");
            }
            --count;
            const Element t = take_last();
            explanation.clear();
            generalize(pos - 1, m, r, false, explanation);
            update_marking(explanation, count, backjump);
            add_proof_child(p, r);
            if (proof_manager != nullptr) {
                proof_manager->add_res_proof(pos, t, m, *r, explanation);
                domain.release(t);
            }
            marks.erase(pos);
            domain.release(m);
        }
        std::vector<std::pair<std::size_t, Element>> sorted(marks.begin(), marks.end());
        sortimpl::sort(sorted.begin(), sorted.size(), pos_lt);
        learnt_levels.clear();
        for (const auto& mark : sorted) {
            learnt.push_back(mark.second);
            learnt_levels.push_back(static_cast<std::size_t>(
                std::upper_bound(level_starts.begin(), level_starts.end(), mark.first) - level_starts.begin()));
        }
        if (proof_manager != nullptr && level_starts.empty()) {
            for (const auto& mark : sorted) {
                const std::size_t pos = mark.first;
                const Constraint* r = reasons[pos];
                const Element t = take_at(pos);
                while (trail.elements.size() > pos) {
                    pop_last();
                }
                explanation.clear();
                if (pos > 0) {
                    generalize(pos - 1, mark.second, r, true, explanation);
                    update_marking(explanation, count, backjump);
                }
                proof_manager->add_res_proof(pos, t, mark.second, *r, explanation);
                domain.release(t);
            }
        }
        if (proof_manager != nullptr) {
            proof_manager->end_proof();
        }
        marks.clear();
        if (level_starts.empty()) {
            if (proof_manager != nullptr) {
                proof_manager->set_unsat_proof();
            }
            refutation = p;
            return false;
        }
        backjump_level = learnt.size() == 1 ? 0 : backjump;
        proof = p;
        return true;
    }

    // Learns the negation of the marked elements and asserts its first element.
    void learn(std::vector<Element>& learnt, std::size_t backjump_level, InternalProof* proof)
    {
        for (Element& e : learnt) {
            auto* w = const_cast<typename T::MutableElement>(e);
            const bool was_upper = !w->is_lower();
            w->term_word ^= 1;
            w->value.packed_next(was_upper);
        }
        // Dropping a redundant element can drop the one that set the backjump
        // level: the clause is then unit lower down, and a jump to the old
        // level would leave it watched on an element false below that level,
        // so a later backjump would miss its propagation.
        const std::vector<Element> before(learnt);
        domain.remove_redundant(learnt, proof_manager);
        if (learnt_levels.size() == before.size() && learnt.size() < before.size()) {
            std::size_t level = 0;
            for (std::size_t i = 1; i < learnt.size(); ++i) {
                const std::size_t k = static_cast<std::size_t>(std::find(before.begin(), before.end(), learnt[i]) -
                                                               before.begin());
                level = std::max(level, learnt_levels[k]);
            }
            backjump_level = std::min(backjump_level, level);
        }
        learnt_levels.clear();
        const Element a = learnt.front();
        Constraint* c = domain.get_constraint(learnt);
        Logger& lg = log(4);
        if (lg.is_active()) {
            lg << "learnt constraint: " << text(c);
        }
        lg << endlog;
        do_add_constraint(c, proof, constraints);
        ++counters.learnt;
        backtrack(backjump_level);
        conflict = nullptr;
        enqueue(a, c);
    }

    // Refutes the conflict found with no decision open; sets the refutation.
    void refute_root()
    {
        if (no_analysis) {
            return;
        }
        marks.clear();
        int count = 0;
        std::size_t backjump = 0;
        explanation.clear();
        generalize(trail.elements.size() - 1, domain.get_bottom(), conflict, true, explanation);
        update_marking(explanation, count, backjump);
        InternalProof* p = InternalProof::node();
        add_proof_child(p, conflict);
        if (proof_manager != nullptr) {
            proof_manager->begin_proof();
            proof_manager->add_res_proof(trail.elements.size(), domain.get_bottom(), domain.get_bottom(), *conflict,
                                         explanation);
        }
        for (std::size_t pos = trail.elements.size(); pos-- > 0;) {
            auto it = marks.find(pos);
            if (it == marks.end()) {
                pop_last();
                continue;
            }
            const Element m = it->second;
            const Constraint* r = reasons[pos];
            const Element t = proof_manager != nullptr ? trail.elements[pos] : domain.get_bottom();
            if (proof_manager != nullptr) {
                trail.elements[pos] = domain.get_bottom();
            }
            explanation.clear();
            if (pos > 0) {
                pop_last();
                generalize(pos - 1, m, r, true, explanation);
                update_marking(explanation, count, backjump);
            }
            add_proof_child(p, r);
            if (proof_manager != nullptr) {
                proof_manager->add_res_proof(pos, t, m, *r, explanation);
                domain.release(t);
            }
        }
        if (proof_manager != nullptr) {
            proof_manager->end_proof();
            proof_manager->set_unsat_proof();
        }
        refutation = p;
    }

    // The constraints the refutation rests on, each once, depth first.
    std::vector<const Constraint*> refutation_leaves() const
    {
        std::vector<const Constraint*> out;
        if (refutation == nullptr) {
            return out;
        }
        std::vector<const InternalProof*> stack{refutation};
        hsh::HashSet<const InternalProof*> seen;
        while (!stack.empty()) {
            const InternalProof* p = stack.back();
            stack.pop_back();
            if (!seen.insert(p).second) {
                continue;
            }
            if (p->is_leaf()) {
                out.push_back(p->get_constraint());
            } else {
                for (const InternalProof* q : p->get_children()) {
                    stack.push_back(q);
                }
            }
        }
        return out;
    }

    // Decision levels open.
    std::size_t level() const { return level_starts.size(); }
    // The proof node of a constraint (null when it has none).
    InternalProof* proof_of(const Constraint* c) const
    {
        auto it = proofs.find(c);
        return it == proofs.end() ? nullptr : it->second;
    }

    Logger* logger;
    Domain& domain;
    DeductionManager& deduction;
    Trail& trail;
    ConstraintDepManager& deps;
    DecisionHeuristic& decisions;
    AbductionManager& abduction;
    ChoiceHeuristic& choice;
    ProofManager* proof_manager;
    std::vector<Constraint*> constraints;
    std::size_t head = 0;
    const Constraint* conflict = nullptr;
    std::vector<const Constraint*> reasons;
    std::vector<std::size_t> level_starts;
    hsh::HashMap<const Constraint*, InternalProof*> proofs;
    InternalProof* refutation = nullptr;
    bool no_analysis;
    hsh::HashMap<std::size_t, Element> marks;
    std::vector<Element> deduced;
    std::vector<Element> explanation;
    // The decision level of each element analyze learnt, in its order.
    std::vector<std::size_t> learnt_levels;
    Counters counters;

private:
    static bool pos_lt(const std::pair<std::size_t, Element>& a, const std::pair<std::size_t, Element>& b)
    {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    }

    // Pops the last element: its reason, its interval levels, and its block unless a constant.
    void pop_last()
    {
        reasons.pop_back();
        trail.pop();
    }

    // Pops the last element but keeps it out of the pool when a proof manager still needs it.
    Element take_last()
    {
        const std::size_t pos = trail.elements.size() - 1;
        const Element t = take_at(pos);
        pop_last();
        return t;
    }

    // The element at pos, replaced by the bottom constant when a proof manager needs it.
    Element take_at(std::size_t pos)
    {
        const Element t = trail.elements[pos];
        if (proof_manager == nullptr) {
            return domain.get_bottom();
        }
        trail.elements[pos] = domain.get_bottom();
        return t;
    }

    void add_proof_child(InternalProof* p, const Constraint* c)
    {
        InternalProof* q = proof_of(c);
        if (q != nullptr) {
            q->ref();
            p->add_child(q);
        }
    }

    std::string text(const Element& e) const { return e->to_str(); }
    std::string text(const Constraint* c) const { return c == nullptr ? "NULL" : c->to_str(); }
    std::string text(const std::vector<Element>& es) const
    {
        std::string s = "[";
        for (const Element& e : es) {
            s += " " + e->to_str();
        }
        return s + " ]";
    }
};

} // namespace acdcl
} // namespace bron

#endif
