/*
 * Holds terms in a growing list and keeps, by position in that list, which class each belongs to.
 * Adding a new term or pushing a constraint ends in close(), which merges whatever has become
 * congruent, and each merge lets the installed policy decide which root survives. Conflicts are
 * not noticed while constraints arrive; check() looks for them on request. Checkpoints save the
 * classes and disequalities but not the list, so positions stay valid after backtracking.
 */
#ifndef BRON_TESTS_PREPROCESS_FAKE_MODEL_EGRAPH_H
#define BRON_TESTS_PREPROCESS_FAKE_MODEL_EGRAPH_H

// A naive congruence closure standing in for the EUF solver's E-graph in the
// model store's tests: union-find over term nodes, congruence by rescanning
// signatures after every merge, checkpoints by copying the state.

#include <map>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "preprocess/model_egraph.h"
#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {

class FakeModelEGraph : public ModelEGraph {
public:
    // True and false need nodes from the start, because push_constraint merges asserted atoms with
    // them.
    explicit FakeModelEGraph(TermManager* tm) : tm(tm)
    {
        tell_atom(tm->make_true());
        tell_atom(tm->make_false());
    }
    void set_root_policy(ModelRootPolicy* p) override { policy = p; }
    void set_deduction_level(int level) override { deduction = level; }
    bool has_node(Term_ const* t) const override { return index.find(t) != index.end(); }
    void tell_atom(Term_ const* t) override
    {
        if (has_node(t)) {
            return;
        }
        // Children go in first, since close() looks up the position of each child of every listed
        // term.
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            tell_atom(t->get_child(i));
        }
        index[t] = terms.size();
        terms.push_back(t);
        // The size before the push is the new node's own position, so it starts as its own root.
        // This relies on the state's vectors being as long as the term list.
        st.parent.push_back(st.parent.size());
        st.size.push_back(1);
        // A new term may already be congruent to an old one: with a = b asserted and f(a) present,
        // adding f(b) must join the two.
        close();
    }
    void push_constraint(Term_ const* atom, bool polarity) override
    {
        tell_atom(atom);
        if (tm->is_equality(atom->get_symbol())) {
            if (polarity) {
                merge(node(atom->get_child(0)), node(atom->get_child(1)));
            } else {
                st.diseqs.emplace_back(node(atom->get_child(0)), node(atom->get_child(1)));
            }
        } else {
            merge(node(atom), node(polarity ? tm->make_true() : tm->make_false()));
        }
        close();
    }
    bool check() override
    {
        // Groups the value terms by class; two different values in one class mean a conflict.
        std::map<std::size_t, std::vector<Term_ const*>> values;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (termsimpl::is_value(tm, terms[i], true)) {
                values[find(i)].push_back(terms[i]);
            }
        }
        for (auto const& c : values) {
            for (std::size_t k = 1; k < c.second.size(); ++k) {
                if (distinct(c.second[0], c.second[k])) {
                    return false;
                }
            }
        }
        for (auto const& d : st.diseqs) {
            // Stored positions are resolved to roots only now, so merges made after the
            // disequality was pushed count as well.
            if (find(d.first) == find(d.second)) {
                return false;
            }
        }
        return true;
    }
    void push_checkpoint() override { saved.push_back(st); }
    // Undoes the n latest checkpoints and removes them, so n must not exceed the number saved; 0
    // changes nothing.
    void backtrack(std::size_t n) override
    {
        for (; n > 0; --n) {
            State s = saved.back();
            saved.pop_back();
            // Nodes made since the checkpoint stay, each in its own class.
            for (std::size_t i = s.parent.size(); i < terms.size(); ++i) {
                s.parent.push_back(i);
                s.size.push_back(1);
            }
            st = s;
        }
    }
    Term_ const* get_representative(Term_ const* t) override
    {
        auto it = index.find(t);
        return it == index.end() ? nullptr : terms[find(it->second)];
    }
    void get_all_representatives(std::vector<Term_ const*>* out) override
    {
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (find(i) == i) {
                out->push_back(terms[i]);
            }
        }
    }
    int deduction = 2;

private:
    // The two size_t vectors run parallel to the term list, and the disequalities are pairs of
    // positions in it.
    struct State {
        std::vector<std::size_t> parent;
        std::vector<std::size_t> size;
        std::vector<std::pair<std::size_t, std::size_t>> diseqs;
    };
    bool distinct(Term_ const* a, Term_ const* b)
    {
        if (a == b) {
            return false;
        }
        // Different pointers are enough for other types, but equal arrays can be written in
        // several ways, so only a definite DIFFERENT counts.
        if (tm->is_array_type(a->get_symbol()->get_output_type(), nullptr, nullptr)) {
            return termsimpl::compare_array_values(tm, a, b) == termsimpl::ValueCmp::DIFFERENT;
        }
        return true;
    }
    // The term must have been added before, as the subscript would otherwise insert an entry for
    // it.
    std::size_t node(Term_ const* t) { return index[t]; }
    std::size_t find(std::size_t i) const
    {
        while (st.parent[i] != i) {
            i = st.parent[i];
        }
        return i;
    }
    void merge(std::size_t a, std::size_t b)
    {
        std::size_t ra = find(a);
        std::size_t rb = find(b);
        if (ra == rb) {
            return;
        }
        ModelEqNode n1{ra, true, st.size[ra], terms[ra]};
        ModelEqNode n2{rb, true, st.size[rb], terms[rb]};
        ModelEqNode* p1 = &n1;
        ModelEqNode* p2 = &n2;
        if (policy != nullptr) {
            (*policy)(p1, p2);
        }
        // Whichever node p1 points to after the policy ran becomes the root, and its size grows by
        // the other's: 3 and 2 give 5. Without a policy the first argument's root stays.
        st.parent[p2->index] = p1->index;
        st.size[p1->index] += st.size[p2->index];
    }
    void close()
    {
        // Repeats until a pass merges nothing, because one merge can make further parents
        // congruent: a = b joins f(a) with f(b), and that joins g(f(a)) with g(f(b)). It ends
        // since each merge leaves one class fewer.
        for (bool changed = true; changed;) {
            changed = false;
            std::map<std::pair<Symbol const*, std::vector<std::size_t>>, std::size_t> sigs;
            for (std::size_t i = 0; i < terms.size(); ++i) {
                Term_ const* t = terms[i];
                if (t->get_arity() == 0) {
                    continue;
                }
                std::vector<std::size_t> kids;
                for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
                    kids.push_back(find(node(t->get_child(k))));
                }
                auto ins = sigs.emplace(std::make_pair(t->get_symbol(), kids), i);
                // emplace keeps the first term with a signature, so a failed insert means an
                // earlier term has the same symbol and child classes.
                if (!ins.second && find(ins.first->second) != find(i)) {
                    merge(ins.first->second, i);
                    changed = true;
                }
            }
        }
    }

    TermManager* tm;
    ModelRootPolicy* policy = nullptr;
    std::vector<Term_ const*> terms;
    hsh::HashMap<Term_ const*, std::size_t> index;
    State st;
    std::vector<State> saved;
};

} // namespace test
} // namespace bron

#endif
