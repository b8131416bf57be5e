// The NA solver's term side: the tables of products and factors kept in step
// with the told atoms, exact evaluation in the linear model, the violation
// test, and the small term operations of the refinement.
#include "theories/na/na_solver_interface.h"

#if BRON_LINUX_BUILD

#include <algorithm>

#include "simplify/mult_chain_normalizations.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_solver_interface.h"

namespace bron {

// Keeps a record of nonlinear products in step with the atoms told to the solver, and judges those
// products against the linear model. collect_multiplications fills products and, through
// register_factors, factor_products; the same walk with adding false takes the counts back.
// evaluate computes exact rationals either from factor values or from the linear model, each mode
// with its own memo, and is_product_violated and linear_value_exact use it to test a product. The
// functions here fill the memos but do not clear them, so their entries hold for one model only.
// The remaining helpers split terms into factors or addends and rebuild them for the refinement.
bool NaSolverInterface::is_times(Term_ const* t) const
{
    Symbol const* s = t->get_symbol();
    return s == term_manager->get_rat_times_symbol() || s == term_manager->get_int_times_symbol();
}

bool NaSolverInterface::is_plus(Term_ const* t) const
{
    Symbol const* s = t->get_symbol();
    return s == term_manager->get_rat_plus_symbol() || s == term_manager->get_int_plus_symbol();
}

bool NaSolverInterface::is_numeral(Term_ const* t) const { return term_manager->is_number(t->get_symbol(), nullptr); }

// Walks the atom without recursion and handles each distinct subterm once, on leaving it, after
// its children. When adding, a child product is therefore in products before its parent looks it
// up below. Counts rise by one per call, so an atom added twice must be removed twice. Returns
// whether the atom holds a binary product of two non-numeral factors; 2*x alone gives false.
bool NaSolverInterface::collect_multiplications(Term_ const* atom, bool adding)
{
    bool found = false;
    hsh::HashSet<Term_ const*> seen;
    std::vector<std::pair<Term_ const*, bool>> todo{{atom, false}};
    while (!todo.empty()) {
        Term_ const* t = todo.back().first;
        const bool leaving = todo.back().second;
        todo.pop_back();
        if (!leaving) {
            if (!seen.insert(t).second) {
                continue;
            }
            // The term goes back on the stack below its children, marked as leaving, so it
            // surfaces again only when they are done. Children are pushed last first, so child 0
            // is visited first.
            todo.emplace_back(t, true);
            for (std::uint64_t i = t->get_arity(); i-- > 0;) {
                todo.emplace_back(t->get_child(i), false);
            }
            continue;
        }
        if (is_times(t) && t->get_arity() == 2 && !is_numeral(t->get_child(0)) && !is_numeral(t->get_child(1))) {
            found = true;
            if (adding) {
                ProductInfo& info = products[t];
                ++info.atoms[atom];
                la_solver->register_term(t->get_child(0));
                la_solver->register_term(t->get_child(1));
            } else {
                auto entry = products.find(t);
                if (entry != products.end()) {
                    auto count = entry->second.atoms.find(atom);
                    if (count != entry->second.atoms.end() && --count->second == 0) {
                        entry->second.atoms.erase(atom);
                    }
                    // The last atom to go takes the whole record with it, top_level included, so a
                    // product added again later starts afresh.
                    if (entry->second.atoms.empty()) {
                        products.erase(t);
                    }
                }
            }
            register_factors(t, adding);
            // Skipping the rest keeps a nonlinear product from marking its own factors: (x*y)*z
            // does not make x*y top_level, whereas x*y <= 3 and 2*(x*y) do.
            continue;
        }
        if (is_times(t)) {
            register_factors(t, adding);
        }
        if (!products.empty()) {
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                auto entry = products.find(t->get_child(i));
                if (entry != products.end()) {
                    entry->second.top_level = true;
                }
            }
        }
    }
    return found;
}

// Rebuilds t from its non-numeral factors, left to right, starting at 1, so that monomials
// differing only in coefficients share a key: 2*(x*y) and x*y both lead to the same calls, 1 times
// x, then times y.
Term_ const* NaSolverInterface::product_key(Term_ const* t)
{
    Term_ const* key = term_manager->make_number(QNumber(1));
    std::vector<Term_ const*> todo{t};
    while (!todo.empty()) {
        Term_ const* u = todo.back();
        todo.pop_back();
        if (is_times(u)) {
            for (std::uint64_t i = u->get_arity(); i-- > 0;) {
                todo.push_back(u->get_child(i));
            }
        } else if (!is_numeral(u)) {
            key = term_manager->make_times(key, u);
        }
    }
    return key;
}

// Counts occurrences, not just presence: for x*x the entry of x under this key rises by 2, and
// removal meets x twice and brings it back to 0. Removal builds the key again from t, so
// product_key must give the same term for the same input.
void NaSolverInterface::register_factors(Term_ const* t, bool adding)
{
    Term_ const* key = product_key(t);
    std::vector<Term_ const*> todo{key};
    while (!todo.empty()) {
        Term_ const* x = todo.back();
        todo.pop_back();
        if (is_times(x)) {
            for (std::uint64_t i = x->get_arity(); i-- > 0;) {
                todo.push_back(x->get_child(i));
            }
            continue;
        }
        if (is_numeral(x)) {
            continue;
        }
        if (adding) {
            ++factor_products[x][key];
            continue;
        }
        auto entry = factor_products.find(x);
        if (entry == factor_products.end()) {
            continue;
        }
        auto count = entry->second.find(key);
        if (count != entry->second.end() && --count->second == 0) {
            entry->second.erase(key);
        }
        // An empty entry has to go, since the bound phase takes each key of factor_products as a
        // factor still in use.
        if (entry->second.empty()) {
            factor_products.erase(x);
        }
    }
}

// Tells whether a proper subterm of t is a recorded product whose linear value cannot be relied
// on. With trust_exact_leaves set, a product whose linear value equals that of its factors
// multiplied does not count. The answer depends on the products table, the model and that flag, so
// a leaf_memo entry is good only while all three stay as they are.
bool NaSolverInterface::hides_product(Term_ const* t)
{
    if (t->get_arity() == 0) {
        return false;
    }
    auto known = leaf_memo.find(t);
    if (known != leaf_memo.end()) {
        return known->second;
    }
    bool found = false;
    hsh::HashSet<Term_ const*> seen;
    std::vector<Term_ const*> todo;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        todo.push_back(t->get_child(i));
    }
    while (!todo.empty() && !found) {
        Term_ const* u = todo.back();
        todo.pop_back();
        if (!seen.insert(u).second) {
            continue;
        }
        if (products.find(u) != products.end() && (!trust_exact_leaves || !linear_value_exact(u))) {
            found = true;
        }
        for (std::uint64_t i = 0; i < u->get_arity(); ++i) {
            todo.push_back(u->get_child(i));
        }
    }
    leaf_memo[t] = found;
    return found;
}

// Evaluates bottom up on the shared eval_stack: a term stays on the stack until its children are
// in the memo. With from_factors a product is the product of its factors' values; without it, a
// product takes the value the linear model gives it. On failure out is left untouched, though
// values found so far stay in the memo.
bool NaSolverInterface::evaluate(Term_ const* term, QNumber& out, bool from_factors)
{
    hsh::HashMap<Term_ const*, QNumber>& memo = from_factors ? eval_memo : linear_memo;
    eval_stack.clear();
    eval_stack.push_back(term);
    while (!eval_stack.empty()) {
        Term_ const* s = eval_stack.back();
        // A term can be pushed more than once, as x is for x*x; the later copies are dropped here.
        if (memo.find(s) != memo.end()) {
            eval_stack.pop_back();
            continue;
        }
        QNumber v;
        // In linear mode a product counts as an opaque variable. Only when the model has no value
        // for it are its factors multiplied below.
        if (is_times(s) && !from_factors && value_cache.value(s, v)) {
            memo[s] = v;
            eval_stack.pop_back();
            continue;
        }
        if (is_times(s) || is_plus(s)) {
            bool ready = true;
            for (std::uint64_t i = s->get_arity(); i-- > 0;) {
                if (memo.find(s->get_child(i)) == memo.end()) {
                    eval_stack.push_back(s->get_child(i));
                    ready = false;
                }
            }
            if (ready) {
                QNumber r = memo.find(s->get_child(0))->second;
                for (std::uint64_t i = 1; i < s->get_arity(); ++i) {
                    QNumber const& c = memo.find(s->get_child(i))->second;
                    if (is_times(s)) {
                        r *= c;
                    } else {
                        r += c;
                    }
                }
                memo[s] = r;
                eval_stack.pop_back();
            }
            continue;
        }
        // The linear value of an application over a product need not agree
        // with the product's true value: such a leaf has none.
        if ((from_factors && hides_product(s)) || !value_cache.value(s, v)) {
            // The stack is a member, so the unfinished terms are dropped here.
            eval_stack.clear();
            return false;
        }
        memo[s] = v;
        eval_stack.pop_back();
    }
    out = memo.find(term)->second;
    return true;
}

// A product needs refinement only if some atom using it comes out wrong with true products and its
// own value is wrong too. With x = 2, y = 3 and x*y valued 5, the atom x*y <= 10 told true still
// holds for 6, so the product is left alone; x*y <= 5 fails for 6, and 6 differs from 5, so it is
// violated. An unrecorded product is never violated.
bool NaSolverInterface::is_product_violated(Term_ const* p)
{
    auto entry = products.find(p);
    if (entry == products.end()) {
        return false;
    }
    bool violated = false;
    for (auto const& a : entry->second.atoms) {
        Term_ const* atom = a.first;
        bool& positive = atom_polarity[atom];
        SymbolTag::tag tag = term_manager->get_tag(atom->get_symbol());
        // Other kinds of atom are not evaluated here, so they count as violated and the decision
        // falls to the product's own value.
        if (tag != SymbolTag::LEQ && tag != SymbolTag::EQ) {
            violated = true;
            break;
        }
        QNumber l;
        QNumber r;
        // An atom that cannot be evaluated may be false: it counts as violated.
        if (!evaluate(atom->get_child(0), l, true) || !evaluate(atom->get_child(1), r, true)) {
            violated = true;
            break;
        }
        const bool holds = tag == SymbolTag::EQ ? l == r : l <= r;
        if (holds != positive) {
            violated = true;
            break;
        }
    }
    if (!violated) {
        return false;
    }
    QNumber a;
    QNumber b;
    QNumber pv;
    // Without all three values the product cannot be shown correct, so it is reported as violated.
    if (!evaluate(p->get_child(0), a, true) || !evaluate(p->get_child(1), b, true) || !value_cache.value(p, pv)) {
        return true;
    }
    return !(a * b == pv);
}

// Compares p's value in the linear model with the product of its factors' linear values; a missing
// value counts as not exact. It uses linear mode only, which does not call hides_product, so the
// call from there cannot recurse without end.
bool NaSolverInterface::linear_value_exact(Term_ const* p)
{
    // Called from inside an evaluation too: its stack is kept aside.
    std::vector<Term_ const*> outer;
    outer.swap(eval_stack);
    QNumber a;
    QNumber b;
    QNumber pv;
    const bool exact = evaluate(p->get_child(0), a, false) && evaluate(p->get_child(1), b, false) &&
                       value_cache.value(p, pv) && a * b == pv;
    eval_stack.swap(outer);
    return exact;
}

// True when every recorded product agrees with its factors in the linear model, and so also when
// no product is recorded.
bool NaSolverInterface::linear_model_exact()
{
    for (auto const& entry : products) {
        if (!linear_value_exact(entry.first)) {
            return false;
        }
    }
    return true;
}

Term_ const* NaSolverInterface::normalize(Term_ const* t)
{
    Term_ const* r = normalizer(t);
    // The product rules rewrite products below a parent only: a product at the
    // root (a bound times a cofactor, y*(2*z)) kept its numerals inside and
    // matched no recorded product, so its bound lemma was never made.
    return is_times(r) ? canonical_product(term_manager, r) : r;
}

// Gives the leaves of nested products or nested sums; a term of another kind comes back as the
// single element. Numerals stay in the list and repeats are kept. Sorting by id makes x*y and y*x
// yield the same list.
std::vector<Term_ const*> NaSolverInterface::flatten(Term_ const* t, bool as_product)
{
    std::vector<Term_ const*> out;
    std::vector<Term_ const*> todo{t};
    while (!todo.empty()) {
        Term_ const* u = todo.back();
        todo.pop_back();
        if (as_product ? is_times(u) : is_plus(u)) {
            for (std::uint64_t i = u->get_arity(); i-- > 0;) {
                todo.push_back(u->get_child(i));
            }
        } else {
            out.push_back(u);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](Term_ const* a, Term_ const* b) { return a->get_id() < b->get_id(); });
    return out;
}

// Leaves out one occurrence of x only: from x, x, y without x it builds x*y. An empty remainder
// gives 1, and if x is absent the whole product is built.
Term_ const* NaSolverInterface::product_without(std::vector<Term_ const*> const& list, Term_ const* x)
{
    Term_ const* r = term_manager->make_number(QNumber(1));
    bool skipped = false;
    for (Term_ const* u : list) {
        if (!skipped && u == x) {
            skipped = true;
            continue;
        }
        r = term_manager->make_times(r, u);
    }
    return normalize(r);
}

// Drops by position, not by term, so an equal addend elsewhere in the list stays. A single addend
// leaves 0.
Term_ const* NaSolverInterface::sum_without(std::vector<Term_ const*> const& list, std::size_t i)
{
    Term_ const* r = term_manager->make_number(QNumber(0));
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (k != i) {
            r = term_manager->make_plus(r, list[k]);
        }
    }
    return r;
}

Term_ const* NaSolverInterface::cofactor(Term_ const* monomial, Term_ const* x)
{
    return product_without(flatten(monomial, true), x);
}

// True when each product among t's addends is already recorded, once a numeral coefficient is
// stripped: 2*(x*y) + z needs x*y in products, while 3*y needs nothing. The bound phase uses it to
// avoid lemmas that bring in new products.
bool NaSolverInterface::products_known(Term_ const* t)
{
    for (Term_ const* u : flatten(t, false)) {
        if (is_times(u) && u->get_arity() == 2) {
            if (is_numeral(u->get_child(0))) {
                u = u->get_child(1);
            } else if (is_numeral(u->get_child(1))) {
                u = u->get_child(0);
            }
        }
        if (is_times(u) && products.find(u) == products.end()) {
            return false;
        }
    }
    return true;
}

// Compares linear values, not values from factors. The relation code must lie in 0 to 5; a code
// outside that, or a side without a value, gives UNKNOWN3 rather than a guess.
na::Truth NaSolverInterface::compare_in_model(Term_ const* s, Term_ const* t, int rel)
{
    QNumber v;
    QNumber w;
    if (rel < 0 || rel > 5 || !evaluate(s, v, false) || !evaluate(t, w, false)) {
        return na::UNKNOWN3;
    }
    return na::holds(v, rel, w) ? na::TRUE3 : na::FALSE3;
}

} // namespace bron

#endif
