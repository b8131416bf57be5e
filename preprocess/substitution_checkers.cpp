// Each checker looks at one shape of fact. None tests for cycles: the
// propagator's dependency walk removes cyclic candidates for all of them.
#include "preprocess/substitution_checkers.h"

#include "foundation/qnumber.h"
#include "terms/term_manager.h"

namespace bron {
namespace tpsubst {

namespace {

bool free_constant(ToplevelPropagator* p, const Term_* t)
{
    return p->as_constant(t) && !p->is_protected_now(t);
}

const DataType* type_of(const Term_* t)
{
    return t->get_symbol()->get_output_type();
}

bool is_bv_equality(TermManager* m, const Term_* fact)
{
    return m->is_equality(fact->get_symbol()) && m->is_bv_type(type_of(fact->get_child(0)), nullptr);
}

bool is_rewritten(ToplevelPropagator* p, const Term_* v, const Term_* w)
{
    return !p->occurs(v, w, false);
}

} // namespace

// Tries to replace v by w, writing the output pointers just on success, so the caller can try the
// other orientation after a failure. With values_only set, w must pass is_value; otherwise the
// propagator's occurs test must not find v in w. The accepted value is first rewritten with the
// substitutions of the current iteration.
bool EqSubst::try_pair(ToplevelPropagator* p, TermManager* m, const Term_* v, const Term_* w, const Term_** var,
                       const Term_** value)
{
    if (!free_constant(p, v)) {
        return false;
    }
    // Also when the Real side is protected: the Int constant would lose its
    // integrality with a Real value.
    if (type_of(v) == m->get_integer_type() && type_of(w) == m->get_rational_type()) {
        return false;
    }
    if (values_only ? !is_value(m, w) : !is_rewritten(p, v, w)) {
        return false;
    }
    *var = v;
    *value = p->perform_substitutions(w, p->iteration_map());
    return true;
}

bool EqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                         const Term_** value, bool* keep)
{
    *keep = false;
    const Term_* l = fact->get_child(0);
    const Term_* r = fact->get_child(1);
    bool l_const = p->as_constant(l);
    const Term_* x = l_const ? l : r;
    const Term_* y = l_const ? r : l;
    if (type_of(x) == m->get_integer_type() && type_of(y) == m->get_rational_type()) {
        // An Int constant never takes a Real value; the Real side may take the Int one.
        return try_pair(p, m, y, x, var, value);
    }
    // The swapped attempt is made only when l is a constant, because otherwise y is l and cannot
    // be the variable. It succeeds, for example, when l is protected but r is free.
    return try_pair(p, m, x, y, var, value) || (l_const && try_pair(p, m, y, x, var, value));
}

// A value is a numeral, or an array term built from writes and constant arrays whose leaves are
// all numerals. Writing 5 at index 1 into a constant array of 0 passes; writing a constant symbol
// x there does not. Visited term ids are marked, so a shared subterm is expanded once.
bool EqSubst::is_value(TermManager* m, const Term_* t)
{
    if (m->is_number(t->get_symbol(), nullptr)) {
        return true;
    }
    if (!m->is_array_type(type_of(t), nullptr, nullptr)) {
        return false;
    }
    std::vector<const Term_*> stack{t};
    std::vector<const Term_*> touched;
    bool ok = true;
    while (ok && !stack.empty()) {
        const Term_* u = stack.back();
        stack.pop_back();
        if (u->get_id() < marks.size() && marks[u->get_id()]) {
            continue;
        }
        if (u->get_id() >= marks.size()) {
            marks.resize(u->get_id() + 1, false);
        }
        marks[u->get_id()] = true;
        touched.push_back(u);
        SymbolTag::tag tag = m->get_tag(u->get_symbol());
        if (tag == SymbolTag::ARRAY_WRITE || tag == SymbolTag::ARRAY_CONST) {
            for (std::uint64_t i = 0; i < u->get_arity(); ++i) {
                stack.push_back(u->get_child(i));
            }
        } else if (!m->is_number(u->get_symbol(), nullptr)) {
            ok = false;
        }
    }
    // The marks survive between calls, so the bits set here are cleared, also after an early
    // failure. A bit left set would make a later walk skip that term unchecked.
    for (const Term_* u : touched) {
        marks[u->get_id()] = false;
    }
    return ok;
}

// Solves a linear equation for a free constant that is a summand of the left side with coefficient
// 1 or -1; the right side is not searched. From x + 2*y = 5 it gets x = -1*(2*y) + 5, and from
// -1*x + 2*y = 3 it gets x = 2*y + -1*3. A first walk over the nested sums picks the summand, a
// second one adds up the others.
bool RatPolyEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                                const Term_** value)
{
    const Term_* l = fact->get_child(0);
    const Term_* r = fact->get_child(1);
    const DataType* lt = type_of(l);
    if (lt != m->get_rational_type() && lt != m->get_integer_type()) {
        return false;
    }
    // Terms below are built with simplification switched off; the guard puts the earlier setting
    // back on every return path and on an exception.
    struct Restore {
        TermManager* m;
        bool saved;
        ~Restore() { m->simplification_enabled = saved; }
    } restore{m, m->simplification_enabled};
    m->simplification_enabled = false;

    auto is_plus = [m](const Term_* t) {
        return t->get_symbol() == m->get_rat_plus_symbol() || t->get_symbol() == m->get_int_plus_symbol();
    };
    auto is_times = [m](const Term_* t) {
        return t->get_symbol() == m->get_rat_times_symbol() || t->get_symbol() == m->get_int_times_symbol();
    };
    const Term_* chosen = nullptr;
    const Term_* v = nullptr;
    bool negative = false;
    stack.clear();
    stack.push_back(l);
    // The summand pushed last is looked at first, so in x + y = 5 with both constants free, y is
    // chosen.
    while (!stack.empty() && chosen == nullptr) {
        const Term_* t = stack.back();
        stack.pop_back();
        QNumber c;
        if (is_times(t) && m->is_number(t->get_child(0)->get_symbol(), &c) && c == QNumber(-1) &&
            free_constant(p, t->get_child(1))) {
            chosen = t;
            v = t->get_child(1);
            negative = true;
        } else if (free_constant(p, t)) {
            chosen = t;
            v = t;
        } else if (is_plus(t)) {
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                stack.push_back(t->get_child(i));
            }
        }
    }
    stack.clear();
    if (chosen == nullptr) {
        return false;
    }
    const Term_* minus_one = m->make_number(QNumber(-1));
    const Term_* sum = nullptr;
    bool left_out = false;
    stack.push_back(l);
    while (!stack.empty()) {
        const Term_* t = stack.back();
        stack.pop_back();
        if (is_plus(t)) {
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                stack.push_back(t->get_child(i));
            }
            continue;
        }
        // Just one occurrence is left out. In x + x = 4 the second x stays in the sum, which gives
        // -1*x + 4, and the occurs test below turns the candidate down.
        if (t == chosen && !left_out) {
            left_out = true;
            continue;
        }
        // Moving the other summands to the right flips their sign. Solving for a negated constant
        // multiplies by -1 once more, so there they keep their sign and the right side takes the
        // factor instead.
        const Term_* c = negative ? t : m->make_times(minus_one, t);
        sum = sum == nullptr ? c : m->make_plus(c, sum);
    }
    const Term_* rhs = negative ? m->make_times(minus_one, r) : r;
    const Term_* val = sum == nullptr ? rhs : m->make_plus(sum, rhs);
    if (p->occurs(v, val, false)) {
        return false;
    }
    // A Real value for an Int constant would drop the requirement that the constant is integral.
    if (type_of(v) == m->get_integer_type() && type_of(val) == m->get_rational_type()) {
        return false;
    }
    *var = v;
    *value = val;
    return true;
}

bool IffSubst::operator()(ToplevelPropagator* p, TermManager*, const Term_* fact, const Term_** var,
                          const Term_** value)
{
    const Term_* l = fact->get_child(0);
    const Term_* r = fact->get_child(1);
    bool l_const = p->as_constant(l);
    const Term_* x = l_const ? l : r;
    const Term_* y = l_const ? r : l;
    for (int round = 0; round < (l_const ? 2 : 1); ++round) {
        if (free_constant(p, x) && is_rewritten(p, x, y)) {
            *var = x;
            *value = p->perform_substitutions(y, p->iteration_map());
            return true;
        }
        std::swap(x, y);
    }
    return false;
}

// Relies on not (a iff b) being the same as a iff (not b): IffSubst finds the pair for the inner
// equivalence and the value is then negated, so a gets not b.
bool NotIffSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                             const Term_** value)
{
    const Term_* e = fact->get_child(0);
    if (e->get_symbol() != m->get_iff_symbol()) {
        return false;
    }
    IffSubst iff;
    if (!iff(p, m, e, var, value)) {
        return false;
    }
    *value = m->make_not(*value);
    return true;
}

// A fact that is itself a free Boolean constant has to hold, so the constant becomes true.
bool BoolConstSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                                const Term_** value)
{
    if (!free_constant(p, fact)) {
        return false;
    }
    *var = fact;
    *value = m->make_true();
    return true;
}

bool NegBoolConstSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                                   const Term_** value)
{
    const Term_* b = fact->get_child(0);
    if (!free_constant(p, b)) {
        return false;
    }
    *var = b;
    *value = m->make_false();
    return true;
}

bool BVExtEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                              const Term_** value)
{
    if (!is_bv_equality(m, fact)) {
        return false;
    }
    auto is_ext = [m, this](const Term_* t) {
        return sign ? m->is_bv_sign_extend(t->get_symbol(), nullptr, nullptr)
                    : m->is_bv_zero_extend(t->get_symbol(), nullptr, nullptr);
    };
    const Term_* l = fact->get_child(0);
    const Term_* r = fact->get_child(1);
    const Term_* z = is_ext(r) ? r : (is_ext(l) ? l : nullptr);
    if (z == nullptr) {
        return false;
    }
    const Term_* n = z == r ? l : r;
    const Term_* c = z->get_child(0);
    // This is the width before extension, so the value is the low w bits of the numeral: for a
    // 4-bit c and the 8-bit numeral 5, bits 3 to 0, which is 5 again.
    std::size_t w = 0;
    if (!free_constant(p, c) || !m->is_number(n->get_symbol(), nullptr) || !m->is_bv_type(type_of(c), &w)) {
        return false;
    }
    *var = c;
    *value = m->make_bv_extract(w - 1, 0, n);
    return true;
}

const Term_* BVSelectEqSubst::fresh(TermManager* m, const std::string& name, std::size_t width)
{
    return m->make_constant(symbols.declare(m, name, m->get_bv_type(width)));
}

// Solves extract(hi, lo, x) = numeral for x by surrounding the numeral with fresh constants for
// the bits the equation leaves open. With w = 8, hi = 5 and lo = 2 the value is a 2-bit high part,
// the 4-bit numeral and a 2-bit low part. When the extract covers all of x, no fresh constant is
// made and x gets the numeral itself.
bool BVSelectEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                                 const Term_** value)
{
    if (!is_bv_equality(m, fact)) {
        return false;
    }
    const Term_* l = fact->get_child(0);
    const Term_* r = fact->get_child(1);
    std::size_t hi = 0;
    std::size_t lo = 0;
    std::size_t w = 0;
    const Term_* e = r;
    const Term_* n = l;
    if (!m->is_bv_extract(r->get_symbol(), &hi, &lo, &w)) {
        e = l;
        n = r;
        if (!m->is_bv_extract(l->get_symbol(), &hi, &lo, &w)) {
            return false;
        }
    }
    const Term_* x = e->get_child(0);
    if (!m->is_number(n->get_symbol(), nullptr) || !free_constant(p, x)) {
        return false;
    }
    // The id of the extract term and the bit range go into the name, which keeps the parts of one
    // extract and those of different extracts apart: id 12 with the widths above gives .ruw12_7_6
    // and .ruw12_1_0.
    std::string base = ".ruw" + std::to_string(e->get_id()) + "_";
    const Term_* v = n;
    const Term_* high = nullptr;
    const Term_* low = nullptr;
    if (hi + 1 < w) {
        high = fresh(m, base + std::to_string(w - 1) + "_" + std::to_string(hi + 1), w - 1 - hi);
        v = m->make_bv_concat(high, v);
    }
    if (lo > 0) {
        low = fresh(m, base + std::to_string(lo - 1) + "_0", lo);
        v = m->make_bv_concat(v, low);
    }
    *var = x;
    *value = v;
    if (high != nullptr) {
        p->notify_introduced_var(high);
    }
    if (low != nullptr) {
        p->notify_introduced_var(low);
    }
    return true;
}

// One bit has two values, so excluding one fixes the other: not (x = 0) gives x = 1, and not (x =
// 1) gives x = 0. Wider vectors are refused, since a disequality leaves them more than one value.
bool BVDiseqOneSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                                 const Term_** value)
{
    const Term_* e = fact->get_child(0);
    std::size_t w = 0;
    if (!m->is_equality(e->get_symbol()) || !m->is_bv_type(type_of(e->get_child(0)), &w) || w != 1) {
        return false;
    }
    QNumber n;
    const Term_* cand = nullptr;
    if (m->is_number(e->get_child(0)->get_symbol(), &n)) {
        cand = e->get_child(1);
    } else if (m->is_number(e->get_child(1)->get_symbol(), &n)) {
        cand = e->get_child(0);
    } else {
        return false;
    }
    if (!free_constant(p, cand)) {
        return false;
    }
    *var = cand;
    *value = m->make_bv_number(QNumber(n == QNumber(0) ? 1 : 0), 1);
    return true;
}

// The term replaced here is an array read at a numeral index, not a constant. The substitution
// covers this one read term, while the equality also constrains the array, and keep is set to
// true, unlike in EqSubst.
bool ArrayReadEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                                  const Term_** value, bool* keep)
{
    *keep = true;
    const Term_* l = fact->get_child(0);
    const Term_* r = fact->get_child(1);
    auto is_read = [m](const Term_* t) { return m->is_array_read(t->get_symbol(), nullptr, nullptr); };
    const Term_* a = is_read(r) ? r : (is_read(l) ? l : nullptr);
    if (a == nullptr) {
        return false;
    }
    const Term_* o = a == r ? l : r;
    if (!m->is_number(a->get_child(1)->get_symbol(), nullptr) || p->is_protected_now(a)) {
        return false;
    }
    std::vector<const Term_*> stack{o};
    hsh::HashSet<const Term_*> visited;
    while (!stack.empty()) {
        const Term_* t = stack.back();
        stack.pop_back();
        if (!visited.insert(t).second) {
            continue;
        }
        // No read may occur anywhere in the other side, which also ensures that the value does not
        // contain the read it replaces.
        if (is_read(t)) {
            return false;
        }
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_child(i));
        }
    }
    *var = a;
    *value = o;
    return true;
}

// The tag is a precondition of the checkers: several read the children of the fact without testing
// its own symbol, so they need a two-sided fact under EQ and IFF and a negation under NOT. What
// stands below the negation is tested by NotIffSubst and BVDiseqOneSubst themselves.
void register_standard_substitutions(ToplevelPropagator* p)
{
    p->register_substitution(SymbolTag::EQ, new EqSubst(false));
    p->register_substitution(SymbolTag::EQ, new RatPolyEqSubst());
    p->register_substitution(SymbolTag::IFF, new IffSubst());
    p->register_substitution(SymbolTag::NOT, new NotIffSubst());
    p->register_substitution(SymbolTag::UNKNOWN, new BoolConstSubst());
    p->register_substitution(SymbolTag::NOT, new NegBoolConstSubst());
    p->register_substitution(SymbolTag::EQ, new BVZextEqSubst());
    p->register_substitution(SymbolTag::EQ, new BVSextEqSubst());
    p->register_substitution(SymbolTag::EQ, new BVSelectEqSubst());
    p->register_substitution(SymbolTag::NOT, new BVDiseqOneSubst());
}

} // namespace tpsubst
} // namespace bron
