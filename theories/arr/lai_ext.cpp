// The lazy-axiom engine's extensionality lemmas: for two array classes that
// nothing forces apart or together, a = b or they differ at a fresh index.
// Filters keep the pairs few: write groups, the ext_arg condition, witnesses
// of a known difference, and pure disequalities.
#include "theories/arr/array_solver_lai.h"

#if BRON_LINUX_BUILD

#include <string>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/pure_disequality.h"
#include "theories/euf/egraph.h"
#include "theory/array_model_computer.h"

namespace bron {
namespace arr {

bool ArraySolverLAI::generate_ext_lemmas()
{
    poll();
    if (array_terms.empty() || respect_partition) {
        return false;
    }
    compute_write_groups();
    PairSet done;
    for (TermPair const& p : ext_instances) {
        Term_ const* a = rep(p.first);
        Term_ const* b = rep(p.second);
        if (a != nullptr && b != nullptr) {
            done.insert(TermPair(a, b));
        }
    }
    generate_ext_lemmas_pass(done, 0);
    if (pending.empty()) {
        generate_ext_lemmas_pass(done, 1);
    }
    return !pending.empty();
}

void ArraySolverLAI::compute_write_groups()
{
    write_group.clear();
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> members;
    std::vector<Term_ const*> reps;
    euf->get_all_representatives(reps);
    for (Term_ const* r : reps) {
        std::vector<Term_ const*>& list = members[r];
        for (auto m = euf->congruence_class_begin(r), end = euf->congruence_class_end(r); m != end; ++m) {
            write_group[*m] = r;
            list.push_back(*m);
        }
    }
    for (auto const& entry : writes) {
        Term_ const* w = entry.first;
        Term_ const* g1 = write_group_of(w->get_child(0));
        Term_ const* g2 = write_group_of(w);
        if (g1 == g2 || g1 == nullptr || g2 == nullptr) {
            continue;
        }
        std::vector<Term_ const*>& s1 = members[g1];
        std::vector<Term_ const*>& s2 = members[g2];
        Term_ const* into = s1.size() < s2.size() ? g2 : g1;
        std::vector<Term_ const*>& from = s1.size() < s2.size() ? s1 : s2;
        std::vector<Term_ const*>& to = s1.size() < s2.size() ? s2 : s1;
        for (Term_ const* m : from) {
            write_group[m] = into;
            to.push_back(m);
        }
        from.clear();
    }
}

Term_ const* ArraySolverLAI::write_group_of(Term_ const* t) const
{
    auto it = write_group.find(t);
    return it == write_group.end() ? nullptr : it->second;
}

bool ArraySolverLAI::generate_ext_lemmas_pass(PairSet& done, int pass)
{
    bool limited = config->lazy_lemmas && config->max_ext_lemmas != 0;
    std::size_t limit = static_cast<std::size_t>(config->max_ext_lemmas);
    array_args_by_class.clear();
    for (auto const& x : array_args) {
        Term_ const* p = rep(x.first);
        if (p == nullptr) {
            continue;
        }
        auto& table = array_args_by_class[p];
        for (auto const& use : x.second) {
            if (table.find(use.first) == table.end()) {
                table[use.first] = use.second;
            }
        }
    }
    std::size_t count = 0;
    for (auto x = array_terms.begin(), end = array_terms.end(); x != end; ++x) {
        poll();
        Term_ const* p = rep(x->first);
        if (p == nullptr) {
            continue;
        }
        DataType const* type = p->get_symbol()->get_output_type();
        auto y = x;
        for (++y; y != end; ++y) {
            Term_ const* q = rep(y->first);
            // Arrays of two sorts are never equal: no lemma relates them.
            if (q == nullptr || q == p || q->get_symbol()->get_output_type() != type) {
                continue;
            }
            TermPair ab(p, q);
            Term_ const* gp = write_group_of(p);
            if (gp != write_group_of(q)) {
                if (pass == 0) {
                    continue;
                }
                DataType const* index = nullptr;
                mgr->is_array_type(gp->get_symbol()->get_output_type(), &index, nullptr);
                if (!mgr->is_finite_domain_type(index, nullptr) && model_computer == nullptr) {
                    continue;
                }
            }
            if (!done.insert(ab).second) {
                continue;
            }
            if (config->enable_witness && find_witness(p, q)) {
                continue;
            }
            if (euf->unmergeable_terms(p, q)) {
                // A pure disequality may be false in the model, the arrays
                // equal, unless a function takes both: their applications
                // would then be one point against their values.
                if (disequality_is_pure(p, q) && !ext_arg_condition(p, q)) {
                    continue;
                }
                ext_instances.insert(ab);
                append(make_ext_lemma(ab.first, ab.second));
                ++count;
            } else if (ext_arg_condition(p, q)) {
                ext_instances.insert(ab);
                append(make_ext_lemma(ab.first, ab.second));
                if (limited && count >= limit) {
                    return true;
                }
                ++count;
            }
        }
    }
    return count > 0;
}

bool ArraySolverLAI::find_witness(Term_ const* a, Term_ const* b)
{
    hsh::HashSet<Term_ const*> sets[2];
    Term_ const* arrays[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        Logger& l = log(5);
        if (l.is_active()) {
            l << "find_witness: for " << (k == 0 ? "a=" : "b=") << outterm{mgr, arrays[k]};
        }
        l << endlog;
        for (auto m = euf->congruence_class_begin(arrays[k]), end = euf->congruence_class_end(arrays[k]); m != end;
             ++m) {
            auto reads = reads_of.find(*m);
            if (reads == reads_of.end()) {
                continue;
            }
            for (auto const& r : reads->second) {
                sets[k].insert(r.first);
            }
        }
    }
    bool result = unmergeable_indicies(sets[0], sets[1]);
    if (result) {
        log(5) << "find_witness: " << "Unmergeable indices prevented an instantiation." << endlog;
    }
    return result;
}

bool ArraySolverLAI::ext_arg_condition(Term_ const* p, Term_ const* q)
{
    auto pt = array_args_by_class.find(p);
    auto qt = array_args_by_class.find(q);
    if (pt == array_args_by_class.end() || qt == array_args_by_class.end() || pt->second.empty() ||
        qt->second.empty()) {
        return false;
    }
    if (!config->enable_ext_arg) {
        // Off, any two arrays under functions count: the condition is the
        // only trigger of the lemmas such pairs need.
        return true;
    }
    for (auto const& u1 : pt->second) {
        Term_ const* f1 = u1.first;
        long s1 = 0;
        if (!euf->get_node_symbol_id(f1, s1)) {
            s1 = 0;
        }
        for (auto const& u2 : qt->second) {
            Term_ const* f2 = u2.first;
            long s2 = 0;
            if (!euf->get_node_symbol_id(f2, s2)) {
                s2 = 0;
            }
            std::size_t k = u1.second.position;
            // Same symbol node, same position; the arity test keeps two
            // applications without symbol nodes from being compared past an end.
            if (s1 != s2 || k != u2.second.position || f1->get_arity() != f2->get_arity()) {
                continue;
            }
            // Another array argument may still take the same value: two
            // applications over pairs of arrays are one point once both
            // pairs are equal.
            bool same = true;
            for (std::size_t m = 0; m < f1->get_arity() && same; ++m) {
                Term_ const* x = f1->get_child(m);
                same = m == k || mgr->is_array_type(x->get_symbol()->get_output_type(), nullptr, nullptr) ||
                       write_group_of(x) == write_group_of(f2->get_child(m));
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

bool ArraySolverLAI::disequality_is_pure(Term_ const* p, Term_ const* q)
{
    return arr::disequality_is_pure(euf, config->enable_ext_polarity ? polarity_checker : nullptr, p, q);
}

bool ArraySolverLAI::is_witness(Term_ const* t) const { return witness_terms.count(t) != 0; }

Term_ const* ArraySolverLAI::witness_index(Term_ const* a, Term_ const* b, Term_ const* eq, DataType const* type)
{
    TermPair key(a, b);
    auto it = witnesses.find(key);
    if (it != witnesses.end()) {
        return it->second;
    }
    // Named after the equality; after the pair when the equality folded.
    std::string name = mgr->is_equality(eq->get_symbol())
                           ? ".idx" + std::to_string(eq->get_id())
                           : ".idx" + std::to_string(key.first->get_id()) + "_" + std::to_string(key.second->get_id());
    // The engine's own symbol: a user's constant of the same name is never
    // taken for it (an index a user constrains would make the lemma invalid).
    Term_ const* k = mgr->make_constant(witness_symbols.declare(mgr, name, type));
    witnesses[key] = k;
    witness_terms.insert(k);
    return k;
}

ArraySolverLAI::PendingLemma ArraySolverLAI::make_ext_lemma(Term_ const* a, Term_ const* b)
{
    DataType const* index = nullptr;
    mgr->is_array_type(a->get_symbol()->get_output_type(), &index, nullptr);
    Term_ const* eq = mgr->make_equal(a, b);
    PendingLemma l;
    l.source = eq;
    if (!is_false(eq)) {
        l.clause.push_back(TheoryLit(eq, false));
    }
    Term_ const* k = nullptr;
    std::vector<Term_ const*> at;
    if (index == mgr->get_bool_type()) {
        // Over Bool the two indices are the witnesses: a fresh Boolean
        // constant inside reads is never decided, so a difference there
        // would stay unfounded.
        at = {mgr->make_true(), mgr->make_false()};
    } else {
        k = witness_index(a, b, eq, index);
        at = {k};
    }
    for (Term_ const* x : at) {
        TheoryLit g = same(make_unsimplified_read(mgr, a, x), make_unsimplified_read(mgr, b, x));
        if (!lit_true(g)) {
            l.clause.push_back(TheoryLit(g.atom(), !g.is_negated()));
        }
    }
    if (proofs_on()) {
        l.proof = new ExtProof(a, b, k);
    }
    ++num_ext_lemmas;
    return l;
}

} // namespace arr
} // namespace bron

#endif
