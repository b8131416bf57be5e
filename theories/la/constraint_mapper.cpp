// Constraints to bounds over slack variables. Slacks, their definition ids and
// the variables after them are handed out and given back in stack order, so
// retracting the constraint that made a slack frees everything numbered after.
#include "theories/la/constraint_mapper.h"

#include <algorithm>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {

// The hash is order-sensitive: the running value feeds into every step, so the same variables
// listed in another order normally hash differently. It reads just the variable and coefficient of
// each entry, the same data the equality below compares, so polynomials that compare equal also
// hash equal.
uint64_t ConstraintMapper::Equation_hash_eq::operator()(const Equation* e) const
{
    uint64_t h = 0;
    for (const Equation::VarCoeff& vc : *e) {
        h ^= h * 64 + h / 4 + static_cast<uint64_t>(static_cast<int64_t>(vc.var)) + Hasher<QNumber>()(vc.coeff);
    }
    return h;
}

bool ConstraintMapper::Equation_hash_eq::operator()(const Equation* a, const Equation* b) const
{
    // Equal sizes let the loop below advance both iterators while testing only the first one for
    // its end.
    if (a->size() != b->size()) {
        return false;
    }
    for (auto i = a->begin(), j = b->begin(); i != a->end(); ++i, ++j) {
        if (i->var != j->var || i->coeff != j->coeff) {
            return false;
        }
    }
    return true;
}

ConstraintMapper::ConstraintMapper(LinearTermMapper* m) : term_mapper(m) {}

ConstraintMapper::~ConstraintMapper()
{
    // slack_equations owns the polynomials; polynomial_slacks uses the same pointers as keys and
    // must not delete them again.
    for (auto& kv : slack_equations) {
        delete kv.second;
    }
}

bool ConstraintMapper::constraint_is_int(const LinearTerm& t) const
{
    // Without an atom that has two sides the answer is false, so a strict bound is then told with
    // an infinitesimal instead of being rounded to an integer.
    if (t.term == nullptr || t.term->get_arity() < 2) {
        return false;
    }
    const DataType* integer = term_mapper->get_term_manager()->get_integer_type();
    return t.term->get_child(0)->get_symbol()->get_output_type() == integer &&
           t.term->get_child(1)->get_symbol()->get_output_type() == integer;
}

bool ConstraintMapper::knows(Solver* s, int id)
{
    return s->equation_ids_.count(id) != 0 || s->constraints_.count(id) != 0;
}

// Looks for a slack in three steps: one this id created, one for the same polynomial, then one for
// its negation. Only when all fail is a slack made. If x - y <= 3 created slack 5, then y - x < 1
// negates to x - y and gets -5.
int ConstraintMapper::map_constraint(int id, LinearTerm& t)
{
    // Only the id that created a slack is recorded here; ids that share it are resolved through
    // polynomial_slacks.
    auto known = constraint_slack.find(id);
    if (known != constraint_slack.end()) {
        return known->second;
    }
    const Equation& p = t.sum;
    for (const Equation::VarCoeff& vc : p) {
        insert_var(vc.var);
    }
    // With proofs, (dis)equalities keep their own sign: their hypotheses name one side.
    const bool own_sign = proof_logging && (t.relation == LinearTerm::EQ || t.relation == LinearTerm::NE);
    if (!own_sign && p.is_simple()) {
        return 0;
    }
    auto same = polynomial_slacks.find(&p);
    if (same != polynomial_slacks.end()) {
        return same->second;
    }
    Equation* copy = p.new_copy();
    if (!own_sign) {
        // The copy is negated just for the lookup and turned back before it is stored, so a slack
        // always stands for the polynomial in the sign that first asked for it.
        copy->mult(QNumber(-1L));
        auto negated = polynomial_slacks.find(copy);
        if (negated != polynomial_slacks.end()) {
            delete copy;
            return -negated->second;
        }
        copy->mult(QNumber(-1L));
    }
    // Slacks draw from the term mapper's counter, so a slack and an ordinary variable never get
    // the same number.
    const int s = term_mapper->next_var_++;
    slack_equations[s] = copy;
    // The table hashes the contents of copy, so the polynomial must not change while it is a key.
    polynomial_slacks[copy] = s;
    // Definition ids count down from -1.
    slack_def_constraint[s] = next_def_id--;
    constraint_slack[id] = s;
    return s;
}

bool ConstraintMapper::tell_constraint(Solver* s, int id, LinearTerm& t, bool is_int)
{
    if (knows(s, id)) {
        return false;
    }
    const int v = map_constraint(id, t);
    if (v > 0) {
        // The definition is p - v = 0, for example x - y - s = 0. It is built in a local copy
        // because the stored polynomial is a hash key.
        Equation def = *slack_equations[v];
        def.add_var(QNumber(-1L), v);
        def.set_basic_word(v);
        s->tell_equation(slack_def_constraint[v], def);
    }
    int x;
    LinearTerm::op op = t.relation;
    QNumber k = t.constant;
    if (v > 0) {
        x = v;
    } else if (v < 0) {
        // The slack stands for the negated polynomial, so relation and constant are mirrored: y -
        // x < 1 becomes x - y > -1.
        x = -v;
        op = LinearTerm::flip_op(op);
        k = k.neg();
    } else {
        x = t.sum.begin()->var;
        // With a coefficient of -1 the bound is mirrored onto the variable itself: -x <= 3 becomes
        // x >= -3.
        if (t.sum.begin()->coeff.sign() < 0) {
            op = LinearTerm::flip_op(op);
            k = k.neg();
        }
    }
    switch (op) {
    case LinearTerm::LT:
        // x < k over the integers is x <= ceil(k) - 1, which is k - 1 only for integral k.
        if (is_int) {
            // The ceiling is computed as -floor(-k): for k = 5/2, floor(-5/2) is -3, so the bound
            // is 3 - 1 = 2; for k = 3 it is 2 as well.
            s->tell_upper_bound(id, x, DNumber(k.neg().floor().neg() - QNumber(1L)));
        } else {
            // Over the reals the strict bound is kept exactly as k minus an infinitesimal, so x <
            // 5 is told as <5,-1>.
            s->tell_upper_bound(id, x, DNumber(k, QNumber(-1L)));
        }
        break;
    case LinearTerm::LE:
        s->tell_upper_bound(id, x, DNumber(k));
        break;
    case LinearTerm::EQ:
        s->tell_equal_bound(id, x, DNumber(k));
        break;
    case LinearTerm::NE:
        s->tell_diseq_bound(id, x, DNumber(k));
        break;
    case LinearTerm::GE:
        s->tell_lower_bound(id, x, DNumber(k));
        break;
    case LinearTerm::GT:
        // x > k over the integers is x >= floor(k) + 1.
        if (is_int) {
            s->tell_lower_bound(id, x, DNumber(k.floor() + QNumber(1L)));
        } else {
            s->tell_lower_bound(id, x, DNumber(k, QNumber(1L)));
        }
        break;
    default:
        break;
    }
    return true;
}

// An id that created a slack takes the slack down with it, so the constraints sharing that slack
// must be retracted earlier. An id that merely shares one loses just its bound.
void ConstraintMapper::retract_constraint(Solver* s, int id)
{
    auto made = constraint_slack.find(id);
    if (made != constraint_slack.end()) {
        const int b = made->second;
        const int g = slack_def_constraint[b];
        if (s != nullptr) {
            s->retract_equation(g, b);
        }
        // Handing back the id by counting up is right only in stack order: after -1 and -2 the
        // counter is -3, and retracting the second slack makes -2 the next id again.
        ++next_def_id;
        slack_def_constraint.erase(b);
        constraint_slack.erase(id);
        if (s != nullptr) {
            // This reads next_var_ as the upper end of the range, so it runs before the term
            // mapper gives the numbers back.
            for (int v = term_mapper->next_var_ - 1; v >= b; --v) {
                s->interface_vars_.erase(v);
            }
        }
        term_mapper->free_vars_upto(b);
        remove_vars_upto(b);
        Equation* e = slack_equations[b];
        // Erasing by key hashes and compares the polynomial's contents, so it has to happen before
        // the delete below.
        polynomial_slacks.erase(e);
        slack_equations.erase(b);
        delete e;
    }
    if (s != nullptr && knows(s, id)) {
        s->retract_bound(id);
    }
}

std::vector<int> ConstraintMapper::get_all_equation_vars() const
{
    std::vector<int> out;
    out.reserve(slack_equations.size());
    for (const auto& kv : slack_equations) {
        out.push_back(kv.first);
    }
    return out;
}

void ConstraintMapper::insert_var(int v)
{
    // The binary search relies on all_vars being sorted, and inserting at the found place keeps it
    // sorted and free of duplicates.
    auto at = std::lower_bound(all_vars.begin(), all_vars.end(), v);
    if (at == all_vars.end() || *at != v) {
        all_vars.insert(at, v);
    }
}

void ConstraintMapper::remove_vars_upto(int v)
{
    all_vars.erase(std::lower_bound(all_vars.begin(), all_vars.end(), v), all_vars.end());
}

void ConstraintMapper::free_vars_upto(int v)
{
    if (all_vars.empty() || all_vars.back() < v) {
        return;
    }
    remove_vars_upto(v);
}

void ConstraintMapper::clear_cache()
{
    for (auto& kv : slack_equations) {
        delete kv.second;
    }
    slack_def_constraint.clear();
    constraint_slack.clear();
    slack_equations.clear();
    polynomial_slacks.clear();
}

} // namespace la
} // namespace bron
