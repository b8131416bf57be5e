// Constraints that tie a quotient or a non-linear product to its arguments;
// the term itself stays for the arithmetic solvers.
#include "preprocess/nonlinear_encoders.h"

#include "terms/term_manager.h"

namespace bron {

#if BRON_LINUX_BUILD

const Symbol* DivideEncoder::get_uf_div(TermManager* m)
{
    if (by_zero == nullptr) {
        const DataType* r = m->get_rational_type();
        by_zero = fresh.declare(m, ".uf.SymbolTag::DIVIDE", m->get_function_type({r}, r));
    }
    return by_zero;
}

bool DivideEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                               hsh::HashSet<const Term_*>&)
{
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    const Term_* zero = m->make_number(QNumber(0));
    const Term_* b_zero = m->make_equal(b, zero);
    const Term_* defined = m->make_equal(m->make_times(b, t), a);
    constraints.push_back(m->make_or(b_zero, defined));
    // b = 0 alone leaves t open per term; a function of a keeps (/ x y) and
    // (/ u v) equal where x = u and y = v = 0.
    if (b_zero != m->make_false()) {
        const Term_* value = m->make_uninterpreted_function(get_uf_div(m), {a});
        constraints.push_back(m->make_or(m->make_not(b_zero), m->make_equal(t, value)));
    }
    return true;
}

namespace {

// u > 0, as not (u <= 0).
const Term_* positive(TermManager* m, const Term_* u, const Term_* zero)
{
    return m->make_not(m->make_leq(u, zero));
}

// u < 0, as not (0 <= u).
const Term_* negative(TermManager* m, const Term_* u, const Term_* zero)
{
    return m->make_not(m->make_leq(zero, u));
}

} // namespace

bool TimesZeroLineEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                                      hsh::HashSet<const Term_*>&)
{
    const Term_* x = t->get_child(0);
    const Term_* y = t->get_child(1);
    if (m->is_number(x->get_symbol(), nullptr) || m->is_number(y->get_symbol(), nullptr)) {
        return false;
    }
    const Term_* zero = m->make_number(QNumber(0));
    const Term_* x_zero = m->make_equal(x, zero);
    const Term_* y_zero = m->make_equal(y, zero);
    const Term_* t_zero = m->make_equal(t, zero);
    constraints.push_back(m->make_iff(m->make_or(x_zero, y_zero), t_zero));
    const Term_* px = positive(m, x, zero);
    const Term_* py = positive(m, y, zero);
    const Term_* nx = negative(m, x, zero);
    const Term_* ny = negative(m, y, zero);
    const Term_* same = m->make_or(m->make_and(px, py), m->make_and(nx, ny));
    constraints.push_back(m->make_iff(positive(m, t, zero), same));
    // A square is never negative: its positivity constraint says it all.
    if (x != y) {
        const Term_* differ = m->make_or(m->make_and(px, ny), m->make_and(nx, py));
        constraints.push_back(m->make_iff(negative(m, t, zero), differ));
    }
    return true;
}

#endif

} // namespace bron
