/*
 * Simplifies arithmetic applications: sums, products, division by numerals, floor, = and <=,
 * integer congruences, and the arithmetic arguments of other applications. Sums and products get
 * local folding and an argument order by term id. The comparisons, congruences and application
 * arguments go through a polynomial instead: poly_norm spreads a term into coefficients per
 * monomial plus a constant, and poly_to_term builds the sum again with the monomials sorted by id.
 * The args vector is both input and working storage, so what is still needed from it must be read
 * before it is refilled.
 */
#include <utility>

#include "foundation/sort.h"
#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {
namespace termsimpl {

namespace {

using CoeffMap = hsh::HashMap<const Term_*, QNumber>;

// Orders monomials by term id rather than by address, so the order does not depend on where the
// terms lie in memory.
struct Term_lt {
    bool operator()(const Term_* a, const Term_* b) const { return a->get_id() < b->get_id(); }
};

// The arity is tested before the symbol. On false, *v must not be used.
inline bool numeral_value(TermManager* m, const Term_* t, QNumber* v)
{
    return t->get_arity() == 0 && m->is_number(t->get_symbol(), v);
}

// Sums and products are treated as binary here: the callers read children 0 and 1 and no others.
inline bool is_sum(TermManager* m, const Term_* t)
{
    const Symbol* s = t->get_symbol();
    return s == m->get_rat_plus_symbol() || s == m->get_int_plus_symbol();
}

inline bool is_product(TermManager* m, const Term_* t)
{
    const Symbol* s = t->get_symbol();
    return s == m->get_rat_times_symbol() || s == m->get_int_times_symbol();
}

// The factor and the other argument of a product with one numeral argument.
inline bool scaled(TermManager* m, const Term_* t, QNumber* factor, const Term_** rest)
{
    if (!is_product(m, t)) {
        return false;
    }
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    QNumber v;
    bool na = numeral_value(m, a, &v);
    // Equal answers mean that neither or both arguments are numerals, and both cases are refused.
    // The call also fills *factor, so for x * 3 the factor is already in place, while for 3 * x it
    // is still in v and is moved over below.
    if (na == numeral_value(m, b, factor)) {
        return false;
    }
    if (na) {
        *factor = std::move(v);
    }
    *rest = na ? b : a;
    return true;
}

// Spreads t1 - t2 (or t1) into coefficient * monomial terms plus a constant.
// With scale, the coefficients become coprime integers (signs kept) and the
// constant is scaled by the same positive factor.
// Sums and scaled terms are shared in a DAG (a let or a definition used
// twice): each is spread once, with the sum of the factors of all its uses,
// so the work is linear in the DAG and not in the tree it stands for.
void poly_norm(TermManager* m, const Term_* t1, const Term_* t2, bool scale, std::vector<const Term_*>& monomials,
               CoeffMap& coeffs, QNumber& constant, bool& all_int)
{
    // The results are added to what the caller passes in, so monomials and coeffs must come in
    // empty and constant must be zero. all_int speaks of the monomials, not of the constant, and
    // stays true when there are none.
    all_int = true;
    const DataType* int_type = m->get_integer_type();
    QNumber x;
    QNumber y;
    const Term_* rest = nullptr;
    // Tells which terms are spread further. It overwrites x and rest as a side effect, so neither
    // may be relied on across a call.
    auto interior = [&](const Term_* t) { return is_sum(m, t) || scaled(m, t, &x, &rest); };
    // The interior terms in an order where every term comes before its
    // arguments: the reverse of a depth-first post-order.
    std::vector<const Term_*> order;
    // Has two uses: it keeps a shared term from being put on the stack twice, and later it tells
    // add which terms are spread instead of being counted as monomials.
    hsh::HashSet<const Term_*> seen;
    std::vector<std::pair<const Term_*, std::size_t>> stack;
    for (const Term_* root : {t1, t2}) {
        if (root != nullptr && interior(root) && seen.insert(root).second) {
            stack.emplace_back(root, 0);
        }
        while (!stack.empty()) {
            const Term_* t = stack.back().first;
            // The second member is the next argument to visit. Both it and the term are read
            // before anything is pushed, because a push may move the stack's storage.
            std::size_t i = stack.back().second++;
            const Term_* child = nullptr;
            if (is_sum(m, t)) {
                child = i < 2 ? t->get_child(i) : nullptr;
            } else if (i == 0) {
                // A scaled term has one argument to follow, the one that is not a numeral. Its
                // second visit finds no child and closes the term.
                scaled(m, t, &x, &child);
            }
            if (child == nullptr) {
                order.push_back(t);
                stack.pop_back();
            } else if (interior(child) && seen.insert(child).second) {
                stack.emplace_back(child, 0);
            }
        }
    }
    // The total factor of each interior term, summed over its uses. The total is complete when the
    // loop below reaches the term, since the terms that use it come earlier in that order.
    CoeffMap factors;
    // Adds k * t to the polynomial: numerals go to the constant, interior terms collect a factor
    // to be spread later, and anything else is a monomial.
    auto add = [&](const Term_* t, const QNumber& k) {
        if (numeral_value(m, t, &x)) {
            // scaled refuses a product of two numerals, so it is multiplied out here. Otherwise 2
            // * 3 would become a monomial.
            constant.self_addmul(x, k);
        } else if (is_product(m, t) && numeral_value(m, t->get_child(0), &x) && numeral_value(m, t->get_child(1), &y)) {
            constant.self_addmul(x * y, k);
        } else if (seen.find(t) != seen.end()) {
            factors[t] += k;
        } else {
            coeffs[t] += k;
            // One monomial of another sort clears the flag for good, even if its coefficient
            // cancels to zero later.
            all_int = all_int && t->get_symbol()->get_output_type() == int_type;
        }
    };
    // For t1 = 2 * (x + y) and t2 = x, the product starts with factor 1 and x with -1. The loop
    // then gives x + y the factor 2, which leaves x with -1 + 2 = 1 and y with 2.
    add(t1, QNumber(1));
    if (t2 != nullptr) {
        add(t2, QNumber(-1));
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Term_* t = *it;
        // A copy and not a reference, because add may insert into factors while k is still in use.
        QNumber k = factors[t];
        if (is_sum(m, t)) {
            add(t->get_child(0), k);
            add(t->get_child(1), k);
        } else {
            scaled(m, t, &y, &rest);
            add(rest, k * y);
        }
    }
    monomials.reserve(coeffs.size());
    QNumber lcm_den(1);
    // A monomial that cancelled keeps its zero entry in coeffs but is not listed, so callers must
    // go by monomials and not by the map.
    for (auto& entry : coeffs) {
        if (!entry.second.is_zero()) {
            monomials.push_back(entry.first);
            if (scale) {
                lcm_den = lcm(lcm_den, entry.second.get_den());
            }
        }
    }
    sortimpl::sort(monomials.begin(), monomials.size(), Term_lt());
    if (scale && !monomials.empty()) {
        // Example: x/2 - y/3 + 1 is multiplied by 6 to 3x - 2y + 6. For 4x + 6y + 3 the common
        // divisor 2 gives 2x + 3y + 3/2, so the constant may end up a fraction although the
        // coefficients are integers.
        QNumber g(0);
        for (const Term_* mono : monomials) {
            QNumber& c = coeffs[mono];
            c *= lcm_den;
            g = gcd(g, c);
        }
        constant *= lcm_den;
        if (!g.is_zero()) {
            QNumber inv = g.inv();
            for (const Term_* mono : monomials) {
                coeffs[mono] *= inv;
            }
            constant *= inv;
        }
    }
}

// The right-nested sum (c1*m1 + (c2*m2 + ...)), built plain; null when empty.
const Term_* poly_to_term(TermManager* m, const std::vector<const Term_*>& monomials, CoeffMap& coeffs,
                          std::vector<const Term_*>& scratch)
{
    // Built from the last monomial backwards, so the one with the smallest id ends up outermost.
    // scratch is overwritten, and when a caller passes its args their old contents are lost.
    const Term_* acc = nullptr;
    const DataType* int_type = m->get_integer_type();
    scratch.resize(2);
    for (auto it = monomials.rbegin(); it != monomials.rend(); ++it) {
        const Term_* mono = *it;
        const QNumber& k = coeffs[mono];
        const Term_* u = mono;
        if (!k.is_one()) {
            const Term_* n = m->make_number(k);
            // The integer product is used only when both the number and the monomial are integers.
            // A fractional coefficient needs the rational symbol. The sum below follows the same
            // rule.
            bool ints = n->get_symbol()->get_output_type() == int_type &&
                        mono->get_symbol()->get_output_type() == int_type;
            scratch[0] = n;
            scratch[1] = mono;
            u = m->do_make_term(ints ? m->get_int_times_symbol() : m->get_rat_times_symbol(), scratch);
        }
        if (acc != nullptr) {
            bool ints = u->get_symbol()->get_output_type() == int_type &&
                        acc->get_symbol()->get_output_type() == int_type;
            scratch[0] = u;
            scratch[1] = acc;
            u = m->do_make_term(ints ? m->get_int_plus_symbol() : m->get_rat_plus_symbol(), scratch);
        }
        acc = u;
    }
    return acc;
}

// Flips the listed coefficients only. The caller has to account for the sign of the constant
// itself.
inline void negate_all(const std::vector<const Term_*>& monomials, CoeffMap& coeffs)
{
    for (const Term_* mono : monomials) {
        QNumber& c = coeffs[mono];
        c = c.neg();
    }
}

// mod divides d; d is an integer.
inline bool divides(const QNumber& mod, const QNumber& d)
{
    QNumber q;
    QNumber r;
    d.divmod(mod, q, r);
    return r.is_zero();
}

} // namespace

// Fetches both sorts once, so that the sort test for each argument is a pointer comparison.
UfArgArithSimpl::UfArgArithSimpl(TermManager* m)
    : rat_type(m->get_rational_type()), int_type(m->get_integer_type())
{
}

// Rewrites each arithmetic argument in place, so that equal polynomials become the same term: f(x
// + (1 + x)) becomes f(2 * x + 1). The coefficients are not scaled, because an argument must keep
// its value.
const Term_* UfArgArithSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Term_* x = args[i];
        const DataType* type = x->get_symbol()->get_output_type();
        if (type != int_type && type != rat_type) {
            continue;
        }
        // These members still hold the polynomial of the previous argument or call, and poly_norm
        // adds to them.
        coefficients.clear();
        monomials.clear();
        constant = QNumber(0);
        bool all_int;
        poly_norm(m, x, nullptr, false, monomials, coefficients, constant, all_int);
        const Term_* sum = poly_to_term(m, monomials, coefficients, scratch);
        const Term_* nx;
        // No monomial is left, as for x + -1 * x + 3, so the argument is just its constant.
        if (sum == nullptr) {
            nx = m->make_number(constant);
        } else if (constant.is_zero()) {
            nx = sum;
        } else {
            // poly_to_term has left scratch with two slots, and sum no longer depends on what they
            // held. The constant goes last.
            scratch[0] = sum;
            scratch[1] = m->make_number(constant);
            nx = m->do_make_term(type == int_type ? m->get_int_plus_symbol() : m->get_rat_plus_symbol(), scratch);
        }
        args[i] = nx;
    }
    return m->do_make_term(s, args);
}

// Folds two numerals and drops a zero. Nested sums are not opened, so (x + 1) + 2 keeps its two
// levels; merging those is left to poly_norm.
const Term_* PlusSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    QNumber a;
    QNumber b;
    bool na = numeral_value(m, args[0], &a);
    bool nb = numeral_value(m, args[1], &b);
    if (na && nb) {
        return m->make_number(a + b);
    }
    if (nb && b.is_zero()) {
        return args[0];
    }
    if (na && a.is_zero()) {
        return args[1];
    }
    // Ordering by id makes x + y and y + x the same term.
    if (args[0]->get_id() > args[1]->get_id()) {
        std::swap(args[0], args[1]);
    }
    return m->do_make_term(s, args);
}

// Folds numerals and puts a single numeral factor first, so x * 3 becomes 3 * x. A factor 0 gives
// the numeral 0 and a factor 1 gives the other argument.
const Term_* TimesSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    QNumber a;
    QNumber b;
    bool na = numeral_value(m, args[0], &a);
    bool nb = numeral_value(m, args[1], &b);
    if (na && nb) {
        return m->make_number(a * b);
    }
    if (nb) {
        if (b.is_zero()) {
            return m->make_number(QNumber(0));
        }
        if (b.is_one()) {
            return args[0];
        }
        std::swap(args[0], args[1]);
        return m->do_make_term(s, args);
    }
    if (na) {
        if (a.is_zero()) {
            return m->make_number(QNumber(0));
        }
        if (a.is_one()) {
            return args[1];
        }
        return m->do_make_term(s, args);
    }
    // Neither argument is a numeral here, so the product is nonlinear and is ordered by id, as
    // sums are.
    if (args[0]->get_id() > args[1]->get_id()) {
        std::swap(args[0], args[1]);
    }
    return m->do_make_term(s, args);
}

#if BRON_LINUX_BUILD
// Turns division by a nonzero numeral into a product with its inverse: x / 4 becomes 1/4 * x, and
// 3 / 4 becomes one numeral.
const Term_* DivideSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    QNumber a;
    QNumber b;
    bool na = numeral_value(m, args[0], &a);
    bool nb = numeral_value(m, args[1], &b);
    // A division by zero keeps its open value; so does 0 / y, which is not
    // 0 where y is 0: (/ 0 y) and (/ 0 0) must then be the same value.
    if (!nb || b.is_zero()) {
        return m->do_make_term(s, args);
    }
    if (na) {
        // b is not zero at this point, so its inverse exists.
        return m->make_number(a * b.inv());
    }
    // args may be the manager's own argument buffer, which make_times refills.
    const Term_* x = args[0];
    if (b.is_one()) {
        return x;
    }
    const Term_* coefficient = m->make_number(b.inv());
    return m->make_times(coefficient, x);
}
#endif

// Moves integer summands out of the floor, since floor(i + r) = i + floor(r) for an integer i. For
// n + 5/2 with n an integer the result is n + 2.
const Term_* FloorSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    const Term_* t = args[0];
    const DataType* int_type = m->get_integer_type();
    if (t->get_symbol()->get_output_type() == int_type) {
        return t;
    }
    QNumber v;
    if (numeral_value(m, t, &v)) {
        return m->make_number(v.floor());
    }
    if (!is_sum(m, t)) {
        return m->do_make_term(s, args);
    }
    const Term_* integer = nullptr;
    const Term_* rest = nullptr;
    std::vector<const Term_*> stack{t->get_child(0), t->get_child(1)};
    // A sum met twice is shared (a let or a definition used twice): spreading
    // it would repeat its summands once per path, exponentially many. The
    // floor then stays whole.
    hsh::HashSet<const Term_*> sums;
    bool shared = false;
    // Integer parts are taken whole, even when they are sums. Only sums of another sort are
    // opened, and the remaining terms gather in rest.
    while (!stack.empty() && !shared) {
        const Term_* u = stack.back();
        stack.pop_back();
        if (u->get_symbol()->get_output_type() == int_type) {
            integer = integer == nullptr ? u : m->make_plus(integer, u);
        } else if (is_sum(m, u)) {
            // A failed insert means that this sum was met before. Its children are still pushed,
            // but the loop ends before they are read.
            shared = !sums.insert(u).second;
            stack.push_back(u->get_child(0));
            stack.push_back(u->get_child(1));
        } else {
            rest = rest == nullptr ? u : m->make_plus(rest, u);
        }
    }
    std::vector<const Term_*> one;
    // Without both an integer part and a rest there is nothing to split, and a shared sum left the
    // loop with its parts incomplete. In each case the floor of the whole term is built.
    if (integer == nullptr || rest == nullptr || shared) {
        // make_plus reused the manager's buffer, which may be args.
        one.push_back(t);
        return m->do_make_term(s, one);
    }
    const Term_* f;
    // A numeral rest is rounded down, not toward zero: -1/2 gives -1.
    if (numeral_value(m, rest, &v)) {
        f = m->make_number(v.floor());
    } else {
        one.push_back(rest);
        f = m->do_make_term(s, one);
    }
    return m->make_plus(integer, f);
}

EqLeqSimpl::EqLeqSimpl(TermManager* m) : rat_type(m->get_rational_type()), int_type(m->get_integer_type()) {}

// Tries the cheap cases first: the same term twice, sorts that are not arithmetic, two numerals,
// and equations between plain terms. What remains becomes p = r or p <= r, where p is the
// polynomial of a - b without its constant. For example, x + 1 <= y + 3 becomes x + -1 * y <= 2
// when x has the smaller id.
const Term_* EqLeqSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    const Term_* a = args[0];
    const Term_* b = args[1];
    if (a == b) {
        return m->make_true();
    }
    const DataType* ta = a->get_symbol()->get_output_type();
    if (ta != rat_type && ta != int_type) {
        return generic(m, s, args);
    }
    bool eq = m->is_equality(s);
    QNumber va;
    QNumber vb;
    bool na = numeral_value(m, a, &va);
    bool nb = numeral_value(m, b, &vb);
    if (na && nb) {
        if (va == vb) {
            return m->make_true();
        }
        // The values differ here, so an equation is false and <= comes down to a strict
        // comparison.
        return !eq && va < vb ? m->make_true() : m->make_false();
    }
    // Each side is a numeral or has an uninterpreted root symbol, so there is no arithmetic to
    // spread. Only the order is fixed: a numeral goes right, otherwise the smaller id goes left.
    if (eq && (na || !m->is_interpreted(a->get_symbol())) && (nb || !m->is_interpreted(b->get_symbol()))) {
        if (na || nb) {
            if (na) {
                std::swap(args[0], args[1]);
                std::swap(va, vb);
            }
            // After the swap the numeral is on the right with its value in vb. An integer term
            // cannot equal a fraction such as 1/2.
            if (args[0]->get_symbol()->get_output_type() == int_type && !vb.is_integral()) {
                return m->make_false();
            }
        } else if (a->get_id() > b->get_id()) {
            std::swap(args[0], args[1]);
        }
        return m->do_make_term(s, args);
    }

    std::vector<const Term_*> monomials;
    CoeffMap coeffs;
    QNumber k;
    bool all_int;
    // Scaling is allowed because both sides are multiplied by the same positive factor, which
    // changes neither = nor the direction of <=.
    poly_norm(m, a, b, true, monomials, coeffs, k, all_int);
    if (monomials.empty()) {
        // a - b is the constant k, so a = b means k = 0 and a <= b means k <= 0.
        bool holds = eq ? k.is_zero() : k <= 0;
        return holds ? m->make_true() : m->make_false();
    }
    bool reversed = false;
    QNumber r;
    // The leading coefficient is made positive. Negating turns -x + k <= 0 into k <= x, so
    // reversed records that the numeral belongs on the left. An equation needs no such swap.
    if (coeffs[monomials[0]] < 0) {
        negate_all(monomials, coeffs);
        r = k;
        reversed = true;
    } else {
        r = k.neg();
    }
    // The coefficients are integers and so are the monomials, so the sum cannot equal a fraction
    // and 2 * x + 4 * y = 3 is false. A bound is tightened: x <= 3/2 becomes x <= 1, and 3/2 <= x
    // becomes 2 <= x.
    if (all_int && !r.is_integral()) {
        if (eq) {
            return m->make_false();
        }
        r = reversed ? r.floor() + 1 : r.floor();
    }
    if (monomials.size() == 1) {
        // The leading coefficient is positive by now, so the division keeps the direction.
        r /= coeffs[monomials[0]];
        const Term_* n = m->make_number(r);
        args.assign({monomials[0], n});
        if (reversed && !eq) {
            std::swap(args[0], args[1]);
        }
        return m->do_make_term(s, args);
    }
    if (monomials.size() == 2 && r.is_zero()) {
        const QNumber& c1 = coeffs[monomials[0]];
        const QNumber& c2 = coeffs[monomials[1]];
        // Opposite coefficients and no constant leave a plain comparison of two monomials, with no
        // product or sum built. The first coefficient is positive, so only the second can be the
        // negative one.
        if (c2 < 0 && c1 == c2.neg()) {
            args.assign({monomials[0], monomials[1]});
            if (reversed && !eq) {
                std::swap(args[0], args[1]);
            }
            return m->do_make_term(s, args);
        }
    }
    // args serves as scratch here. Its two original sides are already in the polynomial and are
    // not needed again.
    const Term_* sum = poly_to_term(m, monomials, coeffs, args);
    const Term_* n = m->make_number(r);
    args.assign({sum, n});
    if (reversed && !eq) {
        std::swap(args[0], args[1]);
    }
    return m->do_make_term(s, args);
}

// Decides a congruence when the difference of its sides is constant, and otherwise writes it as a
// sum on the left and a reduced numeral on the right.
const Term_* IntModCongrSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    QNumber mod;
    m->is_int_modular_congruence(s, &mod);
    // Modulo 1 all integers are congruent.
    if (mod.is_one()) {
        return m->make_true();
    }
    QNumber va;
    QNumber vb;
    // Fractions reach here only with type checking off; they are not decided.
    if (numeral_value(m, args[0], &va) && numeral_value(m, args[1], &vb)) {
        QNumber d = va - vb;
        if (!d.is_integral()) {
            return m->do_make_term(s, args);
        }
        // The sides are congruent when the modulus divides their difference: 7 and 1 modulo 3
        // differ by 6.
        return divides(mod, d) ? m->make_true() : m->make_false();
    }
    std::vector<const Term_*> monomials;
    CoeffMap coeffs;
    QNumber k;
    bool all_int;
    // No scaling here, because dividing out a factor can change a congruence: 2 * x = 0 modulo 4
    // also holds for x = 2, but x = 0 modulo 4 does not.
    poly_norm(m, args[0], args[1], false, monomials, coeffs, k, all_int);
    // A fractional constant is not decided. args is still untouched, so the original application
    // is built.
    if (!k.is_integral()) {
        return m->do_make_term(s, args);
    }
    if (monomials.empty()) {
        return divides(mod, k) ? m->make_true() : m->make_false();
    }
    QNumber r;
    // Negating both sides keeps a congruence, so the leading coefficient can be made positive
    // without recording a direction.
    if (coeffs[monomials[0]] < 0) {
        negate_all(monomials, coeffs);
        r = k;
    } else {
        r = k.neg();
    }
    QNumber q;
    QNumber rem;
    // The right side is replaced by its remainder, so x = 7 modulo 3 becomes x = 1 modulo 3.
    r.divmod(mod, q, rem);
    const Term_* sum = poly_to_term(m, monomials, coeffs, args);
    const Term_* n = m->make_number(rem);
    args.assign({sum, n});
    return m->do_make_term(s, args);
}

} // namespace termsimpl
} // namespace bron
