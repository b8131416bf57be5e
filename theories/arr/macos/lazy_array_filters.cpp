// Without pruning, read-over-write instances would be made for every read and
// every write over equal arrays and extensionality instances for every pair of
// arrays. These relations, rebuilt from the E-graph when a generator needs
// them, keep only the candidates that can matter.
#include "theories/arr/macos/lazy_array_engine.h"

#if BRON_MACOS_BUILD

#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "terms/term_visitor.h"
#include "theories/arr/pure_disequality.h"
#include "theories/euf/egraph.h"

namespace bron {
namespace arr {

void Solver::compute_bowtie_relation()
{
    bowtie.clear();
    std::vector<Term_ const*> reps;
    euf->get_all_representatives(reps);
    hsh::HashMap<Term_ const*, TermSet> classes;
    std::vector<Term_ const*> members;
    for (Term_ const* r : reps) {
        euf->get_congruence_class(r, members);
        TermSet& cls = classes[r];
        for (Term_ const* x : members) {
            cls.insert(x);
            bowtie[x] = r;
        }
    }
    for (auto const& entry : writes) {
        Term_ const* w = entry.first;
        auto under = bowtie.find(w->get_child(0));
        auto over = bowtie.find(w);
        // A write or array the E-graph does not hold links no classes.
        if (under == bowtie.end() || over == bowtie.end()) {
            continue;
        }
        Term_ const* ra = under->second;
        Term_ const* rw = over->second;
        if (ra == rw) {
            continue;
        }
        // Smaller into larger; on a tie the array's side stays.
        TermSet& ca = classes[ra];
        TermSet& cw = classes[rw];
        Term_ const* keep = ca.size() < cw.size() ? rw : ra;
        TermSet& from = ca.size() < cw.size() ? ca : cw;
        TermSet& into = ca.size() < cw.size() ? cw : ca;
        for (Term_ const* x : from) {
            bowtie[x] = keep;
            into.insert(x);
        }
    }
}

Term_ const* Solver::bowtie_representative(Term_ const* t) const
{
    auto it = bowtie.find(t);
    return it != bowtie.end() ? it->second : nullptr;
}

int Solver::ArrNonlinearVisitor::visit(Term_ const* u, bool preorder)
{
    if (!preorder) {
        return 2;
    }
    TermManager* m = solver->manager;
    if (u == root) {
        solver->nonlinear.insert(u);
        return 2;
    }
    if (m->is_term_ite(u->get_symbol(), nullptr)) {
        return 1;
    }
    if (m->is_array_write(u->get_symbol(), nullptr, nullptr)) {
        solver->nonlinear.insert(u);
        return 2;
    }
    if (solver->is_array_term(u)) {
        solver->nonlinear.insert(u);
        return 0;
    }
    return 2;
}

template <typename Pull>
void Solver::compute_nonlinear_over(CountMap const& terms, bool log_terms, Pull pull)
{
    nonlinear.clear();
    ++stats.nonlinear_execs;
    for (auto x = terms.begin(); x != terms.end(); ++x) {
        if (log_terms) {
            log(log_level_1, "ARRs") << "a: " << outshallowterm{manager, x->first} << endlog;
        }
        Term_ const* r = rep(x->first);
        if (r == nullptr || nonlinear.count(r) != 0) {
            continue;
        }
        auto y = x;
        for (++y; y != terms.end(); ++y) {
            if (rep(y->first) == r) {
                pull(x->first);
                break;
            }
        }
    }
}

template <typename Visitor>
void Solver::pull_class(Term_ const* t)
{
    std::vector<Term_ const*> members;
    euf->get_congruence_class(t, members);
    for (Term_ const* m : members) {
        Visitor cb{this, m};
        TermVisitor<Visitor> walk(&cb, true);
        walk.visit(m, true);
    }
}

void Solver::compute_nonlinear()
{
    compute_nonlinear_over(writes, false, [this](Term_ const* w) { pull_nonlinear(w); });
    // A constant array fixes every cell of its class: a write there must pass
    // the reads of the array under it up to the constant, as a second write
    // would (else a cell the constant fixes stays free).
    for (auto const& entry : consts) {
        Term_ const* r = rep(entry.first);
        if (r != nullptr && nonlinear.count(r) == 0) {
            pull_nonlinear(entry.first);
        }
    }
}

void Solver::pull_nonlinear(Term_ const* w) { pull_class<ArrNonlinearVisitor>(w); }

namespace {

// Whether u's sort may follow last's in a stratified walk.
bool may_follow(hsh::HashMap<DataType const*, Solver::ArrSort> const& sorts, Term_ const* last, Term_ const* u)
{
    DataType const* lt = last->get_symbol()->get_output_type();
    DataType const* ut = u->get_symbol()->get_output_type();
    if (lt == ut) {
        return true;
    }
    auto l = sorts.find(lt);
    auto r = sorts.find(ut);
    return l != sorts.end() && r != sorts.end() && l->second.id <= r->second.id;
}

} // namespace

int Solver::ArrNonlinearStratVisitor::visit(Term_ const* u, bool preorder)
{
    if (!preorder) {
        return 2;
    }
    TermManager* m = solver->manager;
    if (u == last) {
        solver->nonlinear.insert(u);
        return 2;
    }
    if (m->is_term_ite(u->get_symbol(), nullptr)) {
        return 1;
    }
    if (m->is_array_write(u->get_symbol(), nullptr, nullptr)) {
        if (!may_follow(solver->sorts, last, u)) {
            return 0;
        }
        solver->nonlinear.insert(u);
        last = u;
        return 2;
    }
    if (solver->is_array_term(u)) {
        if (may_follow(solver->sorts, last, u)) {
            solver->nonlinear.insert(u);
        }
        return 0;
    }
    return 2;
}

void Solver::compute_nonlinear_strat()
{
    compute_nonlinear_over(arrays, true, [this](Term_ const* a) { pull_nonlinear_strat(a); });
}

void Solver::pull_nonlinear_strat(Term_ const* a) { pull_class<ArrNonlinearStratVisitor>(a); }

void Solver::compute_foreign_by_rep()
{
    foreign_by_rep.clear();
    for (auto const& entry : foreign) {
        Term_ const* r = rep(entry.first);
        if (r == nullptr) {
            continue;
        }
        auto& apps = foreign_by_rep[r];
        for (auto const& f : entry.second) {
            apps.insert(f);
        }
    }
}

bool Solver::check_ext_arg_condition(Term_ const* a, Term_ const* b)
{
    ++stats.ext_arg_execs;
    if (function_takes_both(a, b)) {
        return true;
    }
    ++stats.ext_arg_impact;
    return false;
}

bool Solver::function_takes_both(Term_ const* a, Term_ const* b)
{
    auto fa = foreign_by_rep.find(a);
    auto fb = foreign_by_rep.find(b);
    if (fa != foreign_by_rep.end() && fb != foreign_by_rep.end() && !fa->second.empty() && !fb->second.empty()) {
        // An argument without a bowtie entry is related to itself only.
        auto related = [this](Term_ const* x) {
            auto it = bowtie.find(x);
            return it != bowtie.end() ? it->second : x;
        };
        for (auto const& f1 : fa->second) {
            for (auto const& f2 : fb->second) {
                long s1 = 0;
                long s2 = 0;
                euf->get_node_symbol_id(f1.first, s1);
                euf->get_node_symbol_id(f2.first, s2);
                if (s1 != s2 || f1.second != f2.second) {
                    continue;
                }
                // Another array argument may still take the same value: two
                // applications over pairs of arrays are one point once both
                // pairs are equal.
                bool all = true;
                for (std::uint64_t h = 0; h < f1.first->get_arity() && all; ++h) {
                    Term_ const* x = f1.first->get_child(h);
                    if (h != f1.second && !is_array_term(x, nullptr, nullptr)) {
                        all = related(x) == related(f2.first->get_child(h));
                    }
                }
                if (all) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool Solver::find_witness(Term_ const* a, Term_ const* b)
{
    ++stats.wit_execs;
    TermSet ra;
    TermSet rb;
    std::vector<Term_ const*> members;
    for (auto side : {std::make_pair(a, &ra), std::make_pair(b, &rb)}) {
        euf->get_congruence_class(side.first, members);
        for (Term_ const* x : members) {
            auto it = reads_map_.find(x);
            if (it != reads_map_.end()) {
                for (auto const& r : it->second) {
                    side.second->insert(r.first);
                }
            }
        }
    }
    bool w = unmergeable_indicies(ra, rb, nullptr, nullptr);
    if (w) {
        ++stats.wit_impact;
    }
    return w;
}

bool Solver::unmergeable_indicies(TermSet& A, TermSet& B, Term_ const** out_a, Term_ const** out_b)
{
    bool found = false;
    if (!A.empty() && !B.empty()) {
        for (Term_ const* ra : A) {
            poll();
            Term_ const* iota = rep(ra->get_child(1));
            if (iota == nullptr) {
                continue;
            }
            for (Term_ const* rb : B) {
                // Reads of arrays kept apart by a pure disequality get no
                // extensionality lemma: the model may make them equal, and
                // then they witness no difference (arrays of arrays).
                if (rep(rb->get_child(1)) == iota && euf->unmergeable_terms(ra, rb) &&
                    !(is_array_term(ra) && disequality_is_pure(rep(ra), rep(rb)))) {
                    found = true;
                    if (out_a != nullptr) {
                        *out_a = ra;
                    }
                    if (out_b != nullptr) {
                        *out_b = rb;
                    }
                }
            }
        }
    }
    log(log_level_2, "ARRs") << "unmergeable indicies: " << (found ? 1 : 0) << endlog;
    return found;
}

bool Solver::disequality_is_pure(Term_ const* a, Term_ const* b)
{
    return arr::disequality_is_pure(euf, config->enable_ext_polarity ? polarity_checker : nullptr, a, b);
}

} // namespace arr
} // namespace bron

#endif
