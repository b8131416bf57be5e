// Summaries of the LA interpolator: A-side forms of constraints, their sums,
// the elimination of variables B cannot see, and terms from the forms.
// Multipliers travel by pointer and are applied only where two forms are
// really added.
#include <string>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_interpolator.h"

namespace bron {
namespace la {

Equation* Interpolator::get_as_rhs(int c, int side)
{
    if (is_zero_constr(c)) {
        return &zero;
    }
    return get_as_rhs(linear_term_of(c), side);
}

// Gives a form e such that the constraint reads 0 <= e: 2x < 5 becomes 5 - 2x - epsilon, and x >=
// 3 becomes x - 3. EQ and NE can be read both ways, and side -1 picks the upper bound, so x != 3
// becomes 3 - x - epsilon, that is x < 3.
Equation* Interpolator::get_as_rhs(LinearTerm const& t, int side)
{
    Equation* e = own(new Equation());
    const LinearTerm::op op = t.relation;
    const bool upper = op == LinearTerm::LT || op == LinearTerm::LE ||
                       ((op == LinearTerm::EQ || op == LinearTerm::NE) && side == -1);
    for (auto const& vc : t.sum) {
        if (upper) {
            e->add_var(vc.coeff.neg(), vc.var);
        } else {
            e->add_var(vc.coeff, vc.var);
        }
    }
    if (!t.constant.is_zero()) {
        e->add_const(upper ? t.constant : t.constant.neg());
    }
    if (op == LinearTerm::LT || op == LinearTerm::NE || op == LinearTerm::GT) {
        e->add_var(QNumber(-1), epsilon_var);
    }
    return e;
}

// Null multipliers count as 1: k1 = 3 with 2x and a null k2 with 1 - x give 5x + 1. The shared
// zero is recognised by its address, but the result is a new form even when both inputs are zero.
Equation* Interpolator::get_comb(QNumber const* k1, Equation const* e1, QNumber const* k2, Equation const* e2)
{
    Equation* out;
    if (e1 == &zero) {
        out = e2->new_copy();
        if (k2 != nullptr) {
            out->mult(*k2);
        }
        return own(out);
    }
    out = e1->new_copy();
    if (k1 != nullptr) {
        out->mult(*k1);
    }
    if (e2 != &zero) {
        const QNumber k = k2 != nullptr ? *k2 : QNumber(1);
        for (auto const& vc : *e2) {
            out->add_var(k * vc.coeff, vc.var);
        }
        QNumber const* c = e2->constant();
        if (c != nullptr && !c->is_zero()) {
            out->add_const(k * *c);
        }
    }
    return own(out);
}

// Files the forms by variable and replaces two that share a variable outside bvars by their sum,
// until no such variable is in two forms. With x hidden, y - x and x - z become y - z. A
// replacement leaves one form fewer, so the loop ends.
void Interpolator::combine_eq_coeff_lists(SummaryList const& list1, SummaryList const& list2, SummaryList* out,
                                          hsh::HashSet<Term_ const*> const& bvars)
{
    typedef hsh::HashMap<Equation*, QNumber*> Inner;
    hsh::HashMap<int, Inner> occurrences;
    Inner constants;
    auto enter = [&](QNumber* k, Equation* e) {
        if (e->size() == 0) {
            if (e != &zero) {
                constants[e] = k;
            }
            return;
        }
        for (auto const& vc : *e) {
            occurrences[vc.var][e] = k;
        }
    };
    for (auto const& pr : list1) {
        enter(pr.first, pr.second);
    }
    for (auto const& pr : list2) {
        enter(pr.first, pr.second);
    }
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto& occ : occurrences) {
            const int v = occ.first;
            // Epsilon only marks strictness, so sharing it is no reason to add two forms.
            if (v == epsilon_var || occ.second.size() < 2) {
                continue;
            }
            Term_ const* t = mapper->to_term(v);
            if (t != nullptr && bvars.find(t) != bvars.end()) {
                continue;
            }
            // Forms and multipliers are copied out first, because the erasures below change the
            // table the iterator points into. The sum has its multipliers applied already and is
            // entered with null.
            auto it = occ.second.begin();
            Equation* e1 = it->first;
            QNumber* k1 = it->second;
            ++it;
            Equation* e2 = it->first;
            QNumber* k2 = it->second;
            Equation* s = get_comb(k1, e1, k2, e2);
            // s only has variables of e1 and e2, so every table it enters exists: the outer
            // table never grows while it is walked.
            auto inner = [&](int x) -> Inner& { return occurrences.find(x)->second; };
            for (Equation* e : {e1, e2}) {
                for (auto const& vc : *e) {
                    inner(vc.var).erase(e);
                }
            }
            if (s->size() == 0) {
                constants[s] = nullptr;
            } else {
                for (auto const& vc : *s) {
                    inner(vc.var)[s] = nullptr;
                }
            }
            changed = true;
        }
    }
    hsh::HashSet<Equation*> emitted;
    for (auto const& occ : occurrences) {
        for (auto const& ek : occ.second) {
            if (emitted.insert(ek.first).second) {
                out->emplace_back(ek.second, ek.first);
            }
        }
    }
    for (auto const& ek : constants) {
        if (emitted.insert(ek.first).second) {
            out->emplace_back(ek.second, ek.first);
        }
    }
    // build_term_from_eq_list reads the front of its list, so an empty result becomes the zero
    // form.
    if (out->empty()) {
        out->emplace_back(nullptr, &zero);
    }
}

void Interpolator::fold_list(SummaryList& list)
{
    while (list.size() > 1) {
        auto last = list.back();
        list.pop_back();
        auto before = list.back();
        list.pop_back();
        list.emplace_back(nullptr, get_comb(last.first, last.second, before.first, before.second));
    }
}

// Summaries stay separate, as a conjunction, only in MULTIPLE_SUMMARIES mode without rounding
// variables; otherwise they are added into one. A multiplier left on a single entry is not
// applied, and a positive one would not change the bound: 0 <= 2x - 4 and 0 <= x - 2 agree.
Term_ const* Interpolator::build_term_from_eq_list(SummaryList const& list)
{
    if (mode == MULTIPLE_SUMMARIES && tight_map.empty()) {
        Term_ const* out = tm->make_true();
        for (auto const& pr : list) {
            out = tm->make_and(out, build_leq_term(pr.second, true));
        }
        return out;
    }
    SummaryList work = list;
    fold_list(work);
    Equation const* e = work.front().second;
    if (tight_map.empty()) {
        return build_leq_term(e, true);
    }
    // Rounding variables are set apart; the rest is the remainder whose bound they shift.
    TightVars vars;
    Equation* remainder = own(new Equation());
    for (auto const& vc : *e) {
        if (tight_map.find(vc.var) != tight_map.end()) {
            vars.emplace_back(vc.var, std::make_pair(vc.coeff, QNumber(0)));
        } else {
            remainder->add_var(vc.coeff, vc.var);
        }
    }
    if (vars.empty()) {
        return build_leq_term(e, true);
    }
    if (e->constant() != nullptr) {
        remainder->add_const(*e->constant());
    }
    return expand_tight_vars(remainder, vars);
}

Interpolator::NoSimplification::NoSimplification(TermManager* tm) : tm(tm), was(tm->simplification_enabled)
{
    tm->set_simplification(false);
}

// Puts back the earlier setting instead of switching simplification on, so nested guards work, and
// does so on a throw too.
Interpolator::NoSimplification::~NoSimplification() { tm->set_simplification(was); }

// Epsilon never becomes a term: only its sign is kept, and a negative one makes the bound strict,
// so x - 3 - epsilon comes out as not (x - 3 <= 0). Without it the result is 0 <= e, or the bare
// sum when as_formula is false.
Term_ const* Interpolator::build_leq_term(Equation const* e, bool as_formula)
{
    Term_ const* sum = nullptr;
    int eps = 0;
    std::size_t others = 0;
    {
        // The guard covers only the building of the sum; the comparison and negation below use the
        // earlier setting.
        NoSimplification off(tm);
        for (auto const& vc : *e) {
            if (vc.var == epsilon_var) {
                eps = vc.coeff.sign();
                continue;
            }
            ++others;
            Term_ const* t = mapper->to_term(vc.var);
            if (t == nullptr) {
                throw error("summary variable without a term: " + std::to_string(vc.var));
            }
            Term_ const* m = tm->make_times(tm->make_number(vc.coeff), t);
            sum = sum == nullptr ? m : tm->make_plus(sum, m);
        }
        QNumber const* c = e->constant();
        if (c != nullptr && !c->is_zero()) {
            Term_ const* n = tm->make_number(*c);
            sum = sum == nullptr ? n : tm->make_plus(sum, n);
        }
    }
    if (sum == nullptr && eps == 0) {
        return as_formula ? tm->make_true() : tm->make_number(QNumber(0));
    }
    if (others == 0 && eps != 0) {
        // Without variables the signs can settle the bound: -2 - epsilon gives false, 2 + epsilon
        // true. Past this test sum cannot be null.
        QNumber const* c = e->constant();
        if (c == nullptr || c->is_zero() || c->sign() == eps) {
            return eps == -1 ? tm->make_false() : tm->make_true();
        }
    }
    Term_ const* zero_term = tm->make_number(QNumber(0));
    if (eps == -1) {
        return tm->make_not(tm->make_leq(sum, zero_term));
    }
    if (as_formula) {
        return tm->make_leq(zero_term, sum);
    }
    return sum;
}

std::string Interpolator::coefflist_to_str(SummaryList const& list)
{
    std::string out;
    for (auto const& pr : list) {
        out += "{ ";
        out += pr.first != nullptr ? pr.first->to_str() : std::string("<NULL>");
        out += ", ";
        out += pr.second->to_str(true);
        out += " }";
    }
    return out;
}

} // namespace la
} // namespace bron
