// The engine's generators propose the array axiom instances that the current
// congruence classes make relevant. Each instance handed out is kept in a
// lemma set until the front retracts it, so no check proposes it twice.
#include "theories/arr/macos/lazy_array_engine.h"

#if BRON_MACOS_BUILD

#include "itp/atom_classifier.h"
#include "proof/proof.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/arr/linked_constants.h"
#include "theories/euf/egraph.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace arr {

namespace {

// Takes the records of an interrupted generator back out of its lemma set, so
// that a later check generates them again; a generator that returns keeps them.
template <typename Record, typename Set>
struct EnteredRecords {
    // Both members are references, so the destructor edits the engine's set and the caller's
    // vector directly. The vector must hold only this call's records, which is why the generators
    // clear it before creating the guard.
    Set& set;
    std::vector<Record>& out;
    bool kept = false;
    // An exit that bypasses keep(), such as an exception passing through the generator, arrives
    // here with kept still false. The vector is the only list of what this call inserted, so the
    // set is cleaned from it before it is cleared.
    ~EnteredRecords()
    {
        if (!kept) {
            for (Record& r : out) {
                set.erase(r);
            }
            out.clear();
        }
    }
    // Commits the records and passes the answer through in one expression. A new return path that
    // forgets it would hand the caller an emptied vector along with its answer.
    bool keep(bool answer)
    {
        kept = true;
        return answer;
    }
};

} // namespace

// Zero stands for "no limit": with lazy_lemmas on, a setting of 50 gives 50, while 0, a negative
// setting or lazy_lemmas off gives 0. Callers therefore test for zero before comparing against the
// result.
std::uint64_t Solver::cap(int setting) const
{
    return config->lazy_lemmas && setting > 0 ? static_cast<std::uint64_t>(setting) : 0;
}

// Pairs a live write with its own index. No congruence class is consulted, so a write yields one
// record and then nothing more while that record stays in write_lemmas.
bool Solver::generate_write_lemmas(std::vector<WriteLemma>& out)
{
    out.clear();
    EnteredRecords<WriteLemma, decltype(write_lemmas)> entered{write_lemmas, out};
    poll();
    if (arrays.empty()) {
        return entered.keep(false);
    }
    std::uint64_t limit = cap(config->max_wr_lemmas);
    for (auto const& entry : writes) {
        WriteLemma l{entry.first, entry.first->get_child(1)};
        // Only a fresh insertion counts towards the limit. With a limit of 2 and five new writes,
        // successive calls hand out 2, 2 and 1 records, and the next one returns false.
        if (write_lemmas.insert(l).second) {
            out.push_back(l);
            if (limit != 0 && out.size() >= limit) {
                return entered.keep(true);
            }
        }
    }
    return entered.keep(!out.empty());
}

// Looks for read indices on two sides of a write: in the class of the array it writes to, then in
// the class of the write itself. Both searches share the duplicate set and the budget.
bool Solver::generate_row_lemmas(std::vector<RoWLemma>& out)
{
    out.clear();
    EnteredRecords<RoWLemma, decltype(row_lemmas)> entered{row_lemmas, out};
    if (arrays.empty()) {
        return entered.keep(false);
    }
    // The nonlinearity filter applies only without a model computer, and it only skips the search
    // on the base array's side. The write's own class is searched either way.
    bool filter = config->enable_nonlinear && model_computer == nullptr;
    if (filter) {
        if (config->enable_nonlinear_strat) {
            compute_nonlinear_strat();
        } else {
            compute_nonlinear();
        }
    }
    // Stored lemmas name the index term used when they were proposed, but classes have moved
    // since. Rekeying them by current representative means a lemma on j also blocks k once j and k
    // are merged. An index without a representative stands for itself.
    hsh::HashSet<RoWLemma, ArrLemma_hasher> seen;
    for (RoWLemma const& l : row_lemmas) {
        Term_ const* r = rep(l.index);
        seen.insert(RoWLemma{l.write, r != nullptr ? r : l.index});
    }
    std::uint64_t limit = cap(config->max_row_lemmas);
    // The budget is what remains of the limit, and zero means unlimited to the helper. The loop
    // must therefore break before the budget is used up: with a limit of 5, a first call adding 3
    // leaves 2, and a second adding 2 breaks instead of passing on 0.
    std::uint64_t budget = limit;
    for (auto const& entry : writes) {
        poll();
        Term_ const* w = entry.first;
        Term_ const* a = w->get_child(0);
        if (!filter || nonlinear.count(a) != 0) {
            std::uint64_t h = generate_row_lemmas(w, a, out, seen, budget);
            stats.row_type1_added += h;
            if (limit != 0) {
                if (h >= budget) {
                    break;
                }
                budget -= h;
            }
        } else {
            ++stats.nonlinear_impact;
        }
        std::uint64_t g = generate_row_lemmas(w, w, out, seen, budget);
        stats.row_type2_added += g;
        if (limit != 0) {
            if (g >= budget) {
                break;
            }
            budget -= g;
        }
    }
    return entered.keep(!out.empty());
}

// Walks the reads on the arrays in t's class and records w against their index classes. Returns
// the number of lemmas added, which the caller charges to its budget.
std::uint64_t Solver::generate_row_lemmas(Term_ const* w, Term_ const* t, std::vector<RoWLemma>& out,
                                          hsh::HashSet<RoWLemma, ArrLemma_hasher>& seen, std::uint64_t budget)
{
    Term_ const* i = w->get_child(1);
    std::uint64_t count = 0;
    std::vector<Term_ const*> members;
    std::vector<Term_ const*> index_class;
    euf->get_congruence_class(t, members);
    for (Term_ const* x : members) {
        auto reads = reads_map_.find(x);
        if (reads == reads_map_.end()) {
            continue;
        }
        for (auto const& entry : reads->second) {
            Term_ const* rho = rep(entry.first->get_child(1));
            // If the representative is the write's own index term, the read is at the written
            // position, where an instance about differing indices has nothing to say.
            if (rho == nullptr || rho == i) {
                continue;
            }
            Term_ const* k = rho;
            // In local mode the lemma may only mix terms the classifier finds compatible with the
            // write. If the representative fails, another member of its class can stand in for it;
            // if no member fits, the index is skipped.
            if (only_local_lemmas && classifier != nullptr && !classifier->are_compatible(w, rho, false)) {
                k = nullptr;
                euf->get_congruence_class(rho, index_class);
                for (Term_ const* y : index_class) {
                    if (y != rho && classifier->are_compatible(w, y, false)) {
                        k = y;
                        break;
                    }
                }
                if (k == nullptr) {
                    continue;
                }
            }
            if (seen.insert(RoWLemma{w, rho}).second) {
                RoWLemma l{w, k};
                out.push_back(l);
                row_lemmas.insert(l);
                ++count;
                if (budget != 0 && count >= budget) {
                    return count;
                }
            }
        }
    }
    return count;
}

// Without cross, pairs within one bowtie component are tried first, and pairs across components
// only if that pass adds nothing. The relation has to be computed before either pass, because both
// compare components through it.
bool Solver::generate_ext_lemmas(std::vector<ExtLemma>& out, bool cross)
{
    out.clear();
    EnteredRecords<ExtLemma, decltype(ext_lemmas)> entered{ext_lemmas, out};
    poll();
    if (arrays.empty() || only_local_lemmas) {
        return entered.keep(false);
    }
    compute_bowtie_relation();
    hsh::HashSet<ExtLemma, ArrLemma_hasher> seen;
    for (ExtLemma const& l : ext_lemmas) {
        Term_ const* x = rep(l.first);
        Term_ const* y = rep(l.second);
        x = x != nullptr ? x : l.first;
        y = y != nullptr ? y : l.second;
        // The smaller id goes first, as in the pass below, so that a pair has one key whichever
        // array is met first.
        if (y->get_id() < x->get_id()) {
            std::swap(x, y);
        }
        seen.insert(ExtLemma{x, y, {}});
    }
    bool added = do_generate_ext_lemmas(out, seen, cross);
    // The second pass reuses seen. Pairs already rejected inside a component are not examined
    // again, whereas cross pairs were skipped before being entered and are still open.
    if (!cross && !added) {
        added = do_generate_ext_lemmas(out, seen, true);
    }
    return entered.keep(added);
}

bool Solver::do_generate_ext_lemmas(std::vector<ExtLemma>& out, hsh::HashSet<ExtLemma, ArrLemma_hasher>& seen,
                                    bool cross)
{
    if (config->enable_ext_arg || config->enable_foreign || config->enable_ext_polarity) {
        compute_foreign_by_rep();
    }
    std::uint64_t limit = cap(config->max_ext_lemmas);
    std::uint64_t count = 0;
    // An array absent from the relation maps to null, so two absent arrays count as belonging to
    // the same component.
    auto bowtie_of = [this](Term_ const* x) {
        auto it = bowtie.find(x);
        return it != bowtie.end() ? it->second : nullptr;
    };
    for (auto o = arrays.begin(); o != arrays.end(); ++o) {
        poll();
        Term_ const* ro = rep(o->first);
        if (ro == nullptr) {
            // Every told array has a node; one without takes part in no pair.
            continue;
        }
        auto p = o;
        for (++p; p != arrays.end(); ++p) {
            Term_ const* rp = rep(p->first);
            // Arrays of two sorts are never equal: no lemma relates them.
            if (rp == nullptr || rp->get_symbol()->get_output_type() != ro->get_symbol()->get_output_type()) {
                continue;
            }
            ExtLemma l{ro->get_id() <= rp->get_id() ? ro : rp, ro->get_id() <= rp->get_id() ? rp : ro, {}};
            if (bowtie_of(l.first) != bowtie_of(l.second)) {
                if (!cross) {
                    continue;
                }
                DataType const* index = nullptr;
                is_array_term(l.first, &index);
                // Without a model computer, a cross pair matters only over a finite index sort. An
                // infinite one leaves room for a fresh index at which the two arrays can differ.
                if (model_computer == nullptr && !manager->is_finite_domain_type(index, nullptr)) {
                    continue;
                }
            }
            if (!seen.insert(l).second) {
                continue;
            }
            if (config->enable_witness && find_witness(ro, rp)) {
                continue;
            }
            // Arrays already known to be distinct skip the foreign and argument filters below,
            // which could otherwise drop the pair. They raise the count, but the limit is tested
            // only after a pair that went through those filters.
            if (euf->unmergeable_terms(ro, rp)) {
                ext_lemmas.insert(l);
                out.push_back(l);
                ++count;
                // A pure disequality may be false in the model, the arrays
                // equal, unless a function takes both: their applications
                // would then be one point against their values. Without the
                // disequalities the front keeps the lemma. This holds with
                // the argument condition off too.
                if (config->enable_ext_polarity && !function_takes_both(ro, rp)) {
                    log(log_level_1, "ARRs") << "collect_disequalities" << endlog;
                    euf->collect_disequalities(ro, rp, out.back().disequalities);
                }
                continue;
            }
            if (ro == rp) {
                continue;
            }
            if (config->enable_foreign) {
                ++stats.foreign_execs;
                // Keeps a pair only if both classes occur in foreign_by_rep. The first counter
                // tells how many pairs reached this test, the second how many it dropped.
                if (foreign_by_rep.find(ro) == foreign_by_rep.end() ||
                    foreign_by_rep.find(rp) == foreign_by_rep.end()) {
                    ++stats.foreign_impact;
                    continue;
                }
            }
            if (config->enable_ext_arg && !check_ext_arg_condition(ro, rp)) {
                continue;
            }
            ext_lemmas.insert(l);
            out.push_back(l);
            ++count;
            if (limit != 0 && count >= limit) {
                return true;
            }
        }
    }
    return count != 0;
}

// Draws on two sources: reads on arrays equal to a constant array, and pairs of equal arrays whose
// write chains rest on constants of different value. No limit applies to either.
bool Solver::generate_const_lemmas(std::vector<ConstLemma>& out)
{
    out.clear();
    EnteredRecords<ConstLemma, decltype(const_lemmas)> entered{const_lemmas, out};
    poll();
    if (consts.empty()) {
        return entered.keep(false);
    }
    auto offer = [this, &out](Term_ const* array_equality, Term_ const* value_equality) {
        if (only_local_lemmas && classifier != nullptr &&
            !classifier->are_compatible(array_equality, value_equality, false)) {
            return;
        }
        ConstLemma l{array_equality, value_equality};
        if (const_lemmas.insert(l).second) {
            out.push_back(l);
        }
    };
    std::vector<Term_ const*> members;
    for (auto const& entry : consts) {
        Term_ const* c = entry.first;
        Term_ const* v = c->get_child(0);
        Term_ const* rv = rep(v);
        euf->get_congruence_class(c, members);
        for (Term_ const* x : members) {
            auto reads = reads_map_.find(x);
            if (x == c || reads == reads_map_.end()) {
                continue;
            }
            for (auto const& r : reads->second) {
                // A read already in the value's class satisfies the lemma. If c holds 5
                // everywhere, x is in c's class and read(x, i) is not known to be 5, the offer
                // pairs c = x with 5 = read(x, i).
                if (rep(r.first) != rv) {
                    offer(make_interface_equality(manager, c, x), manager->make_equal(v, r.first));
                }
            }
        }
    }
    for (auto const& entry : const_base) {
        Term_ const* a = entry.first;
        Term_ const* v = entry.second->get_child(0);
        Term_ const* rv = rep(v);
        euf->get_congruence_class(a, members);
        for (Term_ const* y : members) {
            auto base = const_base.find(y);
            if (y == a || base == const_base.end()) {
                continue;
            }
            Term_ const* v2 = base->second->get_child(0);
            // Two chains of writes can hide their constants entirely when the index sort is small:
            // two writes may fill both positions of a one-bit index. The constants' values then
            // need not agree, so such pairs are left out.
            if (rep(v2) != rv && !chains_may_cover(manager, a, y)) {
                offer(make_interface_equality(manager, a, y), manager->make_equal(v, v2));
            }
        }
    }
    return entered.keep(!out.empty());
}

// Builds whole clauses saying that the reasons for a link imply equal constant values. They go
// into no lemma set, so an unchanged link produces its clause again on the next call.
bool Solver::generate_linked_const_lemmas(std::vector<std::vector<TheoryLit>>& out)
{
    out.clear();
    if (only_local_lemmas) {
        return false;
    }
    auto by_class = [this](Term_ const* t) { return rep(t); };
    std::vector<ConstLink> links = linked_constants_of(manager, writes, consts, by_class, apart_classes(by_class));
    std::vector<Term_ const*> atoms;
    for (ConstLink const& link : links) {
        std::vector<TheoryLit> clause;
        hsh::HashSet<TheoryLit> seen;
        for (auto const& s : link.same) {
            if (s.first == s.second) {
                continue;
            }
            atoms.clear();
            // Only the atoms are needed for the clause, so the returned proof is released at once.
            proof::Proof::release(euf->get_congruence_reason(s.first, s.second, atoms));
            for (Term_ const* a : atoms) {
                // The literal is the opposite of how the atom was used. Reasons "p true" and "q
                // false" with values v and w give the clause: not p, or q, or v = w.
                TheoryLit l(a, !euf->explained_negated(a));
                if (seen.insert(l).second) {
                    clause.push_back(l);
                }
            }
        }
        Term_ const* eq = manager->make_equal(link.from->get_child(0), link.to->get_child(0));
        // Identical values make the clause trivially true, so it is dropped. Values that can never
        // be equal, such as 3 and 5, make the equality false; it is then left out, and the clause
        // rests on the negated reasons alone.
        if (eq == manager->make_true()) {
            continue;
        }
        if (eq != manager->make_false()) {
            clause.push_back(TheoryLit(eq, false));
        }
        out.push_back(std::move(clause));
    }
    return !out.empty();
}

} // namespace arr
} // namespace bron

#endif
