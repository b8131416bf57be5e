// The interpreted Boolean, equality, ordering and arithmetic operators of
// SMT-LIB, and the argument checks that every operator handler shares.
#include <string>
#include <vector>

#include "smtlib/smtlib_term_parser.h"

namespace bron {

using Args = std::vector<const Term_*>;
using Indices = std::vector<QNumber>;
using Handler = SmtLibTermParser::SymbolHandler;

// Default for the form without indices: a handler overrides the overload whose form it accepts,
// and the other one keeps answering null, meaning that no term was built.
const Term_* Handler::operator()(TermManager*, const std::string&, const DataType*, const Args&) const
{
    return nullptr;
}

// Same default for the indexed form, so a plain operator written with indices yields null and not
// a term.
const Term_* Handler::operator()(TermManager*, const std::string&, const DataType*, const Indices&,
                                 const Args&) const
{
    return nullptr;
}

// Checks for n arguments, or n and more when exact is false. Handlers index args right after this
// call without testing again, so they rely on raise_error not returning.
void Handler::check_arity(const char* name, unsigned long n, const Args& args, bool exact) const
{
    if (exact ? args.size() != n : args.size() < n) {
        SmtLibTermParser::raise_error(std::string("ERROR: ") + name + " takes " +
                                      (exact ? "exactly " : "at least ") + std::to_string(n) + " arguments (" +
                                      std::to_string(args.size()) + " given)");
    }
}

void Handler::check_idx_arity(const char* name, unsigned long n, const Indices& indices) const
{
    if (indices.size() != n) {
        SmtLibTermParser::raise_error(std::string("ERROR: ") + name + " takes exactly " + std::to_string(n) +
                                      " index arguments (" + std::to_string(indices.size()) + " given)");
    }
}

// Reads indices[i] without a bounds test, so check_idx_arity has to run first. The int32 test
// makes the cast lossless; the message counts i from 0.
int Handler::check_idx_int(const char* name, const Indices& indices, unsigned long i) const
{
    const QNumber& q = indices[i];
    if (!q.is_int32()) {
        SmtLibTermParser::raise_error("ERROR: " + std::to_string(i) + "-th index value of " + name +
                                      " must be a native integer (" + q.to_str() + " given)");
    }
    return static_cast<int>(q.to_long());
}

namespace {

// The sort of a term is the output type of its head symbol. Handlers compare it by pointer with
// the manager's types.
const DataType* type_of(const Term_* t)
{
    return t->get_symbol()->get_output_type();
}

const Term_* minus_one(TermManager* m)
{
    return m->make_number(QNumber(-1));
}

// A numeral is folded at once, so the negation of 5 is the numeral -5; any other term becomes the
// product -1 * a.
const Term_* negate(TermManager* m, const Term_* a)
{
    QNumber v;
    if (m->is_number(a->get_symbol(), &v)) {
        return m->make_number(v.neg());
    }
    return m->make_times(minus_one(m), a);
}

// Needs at least one argument. A single one comes back unchanged, and a, b, c give f(f(a, b), c).
template <typename F>
const Term_* left_fold(const Args& args, F f)
{
    const Term_* acc = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        acc = f(acc, args[i]);
    }
    return acc;
}

// c(a0, a1) and c(a1, a2) and ..., nested to the left.
template <typename F>
const Term_* pairwise_chain(TermManager* m, const Args& args, F f)
{
    // Reads two arguments unconditionally, so callers must have checked for at least two.
    const Term_* acc = f(args[0], args[1]);
    for (std::size_t i = 2; i < args.size(); ++i) {
        // Each middle argument appears in two links: for a, b, c the result is f(a, b) and f(b,
        // c). The outer pair is left to transitivity.
        acc = m->make_and(acc, f(args[i - 1], args[i]));
    }
    return acc;
}

// Builds the choice from connectives alone: (not c or a) and (c or b). With c true the second
// clause holds and the first reduces to a; with c false it is the other way round.
const Term_* bool_ite(TermManager* m, const Term_* c, const Term_* a, const Term_* b)
{
    return m->make_and(m->make_or(m->make_not(c), a), m->make_or(c, b));
}

// Declares the handler class and ends in the header of its operator(), so the block after each use
// is the method body and sees the arguments as a and the manager as m. Only the overload without
// indices is overridden.
#define BRON_PLAIN_HANDLER(Class)                                                                        \
    class Class : public Handler {                                                                       \
    public:                                                                                              \
        const Term_* operator()(TermManager* m, const std::string&, const DataType*, const Args& a) const \
            override;                                                                                    \
    };                                                                                                   \
    const Term_* Class::operator()(TermManager* m, const std::string&, const DataType*, const Args& a) const

// One argument is accepted and returned as it is, since the fold then never calls make_and.
BRON_PLAIN_HANDLER(AndHandler)
{
    check_arity("and", 1, a, false);
    return left_fold(a, [m](const Term_* x, const Term_* y) { return m->make_and(x, y); });
}

BRON_PLAIN_HANDLER(OrHandler)
{
    check_arity("or", 1, a, false);
    return left_fold(a, [m](const Term_* x, const Term_* y) { return m->make_or(x, y); });
}

BRON_PLAIN_HANDLER(NotHandler)
{
    check_arity("not", 1, a, true);
    return m->make_not(a[0]);
}

// Implication associates to the right, so the fold runs from the last argument to the first: (=> a
// b c) becomes not a or (not b or c).
BRON_PLAIN_HANDLER(ImpliesHandler)
{
    check_arity("=>", 2, a, false);
    const Term_* acc = a.back();
    // The test decrements before the body runs, so i goes from size - 2 down to 0 and the unsigned
    // index is not used after wrapping.
    for (std::size_t i = a.size() - 1; i-- > 0;) {
        acc = m->make_or(m->make_not(a[i]), acc);
    }
    return acc;
}

BRON_PLAIN_HANDLER(IffHandler)
{
    check_arity("iff", 2, a, true);
    return m->make_iff(a[0], a[1]);
}

// The sort of the second argument alone decides: a Boolean branch gives clauses, any other sort a
// term-level ite.
BRON_PLAIN_HANDLER(IteHandler)
{
    check_arity("ite", 3, a, true);
    if (type_of(a[1]) == m->get_bool_type()) {
        return bool_ite(m, a[0], a[1], a[2]);
    }
    return m->make_term_ite(a[0], a[1], a[2]);
}

// The formula-level choice, which builds clauses without looking at the sorts of the branches.
BRON_PLAIN_HANDLER(BoolIteHandler)
{
    check_arity("if_then_else", 3, a, true);
    return bool_ite(m, a[0], a[1], a[2]);
}

BRON_PLAIN_HANDLER(TermIteHandler)
{
    check_arity("ite", 3, a, true);
    return m->make_term_ite(a[0], a[1], a[2]);
}

// Folds to the left, so the result is true when an odd number of arguments is true: for three true
// ones, the first two give false, and false xor true gives true.
BRON_PLAIN_HANDLER(XorHandler)
{
    check_arity("xor", 2, a, false);
    return left_fold(a, [m](const Term_* x, const Term_* y) { return m->make_not(m->make_iff(x, y)); });
}

BRON_PLAIN_HANDLER(NandHandler)
{
    check_arity("nand", 2, a, true);
    return m->make_not(m->make_and(a[0], a[1]));
}

// The sort of the first argument picks iff or equality for the whole chain, so (= a b c) is a = b
// and b = c with one kind of link.
BRON_PLAIN_HANDLER(EqIffHandler)
{
    check_arity("=", 2, a, false);
    if (type_of(a[0]) == m->get_bool_type()) {
        return pairwise_chain(m, a, [m](const Term_* x, const Term_* y) { return m->make_iff(x, y); });
    }
    return pairwise_chain(m, a, [m](const Term_* x, const Term_* y) { return m->make_equal(x, y); });
}

// Builds equalities whatever the sort is; the syntax that uses this handler has a separate iff for
// formulas.
BRON_PLAIN_HANDLER(EqualityHandler)
{
    check_arity("=", 2, a, false);
    return pairwise_chain(m, a, [m](const Term_* x, const Term_* y) { return m->make_equal(x, y); });
}

// Too few arguments yield null here, not an error from check_arity.
BRON_PLAIN_HANDLER(DistinctHandler)
{
    if (a.size() < 2) {
        return nullptr;
    }
    bool boolean = type_of(a[0]) == m->get_bool_type();
    const Term_* acc = nullptr;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Disequality is not transitive, so neighbours are not enough: a != b and b != c still
        // allow a = c. Each unordered pair is taken once, which makes 6 conjuncts for 4 arguments
        // and grows quadratically.
        for (std::size_t j = i + 1; j < a.size(); ++j) {
            const Term_* c = m->make_not(boolean ? m->make_iff(a[i], a[j]) : m->make_equal(a[i], a[j]));
            acc = acc == nullptr ? c : m->make_and(acc, c);
        }
    }
    return acc;
}

BRON_PLAIN_HANDLER(PlusHandler)
{
    check_arity("+", 2, a, false);
    return left_fold(a, [m](const Term_* x, const Term_* y) { return m->make_plus(x, y); });
}

BRON_PLAIN_HANDLER(TimesHandler)
{
    check_arity("*", 2, a, false);
    return left_fold(a, [m](const Term_* x, const Term_* y) { return m->make_times(x, y); });
}

// With one argument this is negation; with more, (- a b c) is built as (a + -1 * b) + -1 * c, so
// no subtraction term is needed.
BRON_PLAIN_HANDLER(MinusNegateHandler)
{
    if (a.size() == 1) {
        return negate(m, a[0]);
    }
    const Term_* m1 = minus_one(m);
    return left_fold(a, [m, m1](const Term_* x, const Term_* y) { return m->make_plus(x, m->make_times(m1, y)); });
}

// The form that is subtraction only; a single argument is an error, as negation is written "~"
// there.
BRON_PLAIN_HANDLER(MinusHandler)
{
    check_arity("-", 2, a, false);
    const Term_* m1 = minus_one(m);
    return left_fold(a, [m, m1](const Term_* x, const Term_* y) { return m->make_plus(x, m->make_times(m1, y)); });
}

BRON_PLAIN_HANDLER(NegateHandler)
{
    check_arity("~", 1, a, true);
    return negate(m, a[0]);
}

// The order that the other three comparisons are reduced to, so only make_leq terms and their
// negations arise.
BRON_PLAIN_HANDLER(LeqHandler)
{
    check_arity("<=", 2, a, false);
    return pairwise_chain(m, a, [m](const Term_* x, const Term_* y) { return m->make_leq(x, y); });
}

// x < y is written as not (y <= x), which is equivalent because the order is total. Swapping the
// operands and negating must go together.
BRON_PLAIN_HANDLER(LtHandler)
{
    check_arity("<", 2, a, false);
    return pairwise_chain(m, a, [m](const Term_* x, const Term_* y) { return m->make_not(m->make_leq(y, x)); });
}

BRON_PLAIN_HANDLER(GeqHandler)
{
    check_arity(">=", 2, a, false);
    return pairwise_chain(m, a, [m](const Term_* x, const Term_* y) { return m->make_leq(y, x); });
}

BRON_PLAIN_HANDLER(GtHandler)
{
    check_arity(">", 2, a, false);
    return pairwise_chain(m, a, [m](const Term_* x, const Term_* y) { return m->make_not(m->make_leq(x, y)); });
}

// Rounds towards minus infinity and not towards zero: -3.5 gives -4.
BRON_PLAIN_HANDLER(ToIntHandler)
{
    check_arity("to_int", 1, a, true);
    return m->make_floor(a[0]);
}

// Returns the argument itself, with no conversion term, so the result keeps the argument's sort.
BRON_PLAIN_HANDLER(ToRealHandler)
{
    (void)m;
    check_arity("to_real", 1, a, true);
    return a[0];
}

// A value is an integer when it equals its floor: 2.5 fails because its floor is 2.
BRON_PLAIN_HANDLER(IsIntHandler)
{
    check_arity("is_int", 1, a, true);
    return m->make_equal(a[0], m->make_floor(a[0]));
}

// Written as ite(0 <= a, a, -1 * a), so zero takes the first branch.
BRON_PLAIN_HANDLER(IntAbsHandler)
{
    check_arity("abs", 1, a, true);
    return m->make_term_ite(m->make_leq(m->make_number(QNumber(0)), a[0]), a[0], m->make_times(minus_one(m), a[0]));
}

// (div x 0) and (mod x 0): SMT-LIB leaves their values open, but each is still
// a function of x, apart from the other and from "/" by zero. The printers
// write its applications back as the operator.
const Term_* by_zero(TermManager* m, const char* op, const Term_* x)
{
    const DataType* type = m->get_function_type({m->get_integer_type()}, m->get_integer_type());
    // The operator name is part of the symbol, giving .uf.div and .uf.mod, which keeps the two
    // functions apart; the same x always gets the same value from one of them.
    return m->make_uninterpreted_function(m->make_system_function(std::string(".uf.") + op, type), {x});
}

// div and mod are operators of the integers: over a Real argument they would
// answer a question the script did not ask.
void check_int_arguments(TermManager* m, const char* name, const Args& a)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (type_of(a[i]) != m->get_integer_type()) {
            SmtLibTermParser::raise_error(std::string("ERROR: ") + name + " argument " + std::to_string(i + 1) +
                                          " must be an Int term (" + a[i]->to_shallow_str() + " given)");
        }
    }
}

// Looks at numerals only: a divisor that is zero in value but not written as a numeral gives
// false. The value c is read only after is_number has filled it.
bool is_zero_numeral(TermManager* m, const Term_* d)
{
    QNumber c;
    return m->is_number(d->get_symbol(), &c) && c.is_zero();
}

#if BRON_MACOS_BUILD

// Division only by numerals: the value of the divisor, else the reader's error.
QNumber constant_divisor(TermManager* m, const Term_* d, const char* op)
{
    QNumber c;
    if (!m->is_number(d->get_symbol(), &c)) {
        SmtLibTermParser::raise_error(std::string(op) + " with non-constant divisor unsupported");
    }
    return c;
}

// The quotient by a numeral other than 0.
const Term_* int_div(TermManager* m, const Term_* x, const Term_* d, const char* op)
{
    // The divisor must already be known not to be 0, as inv needs a reciprocal; both callers test
    // for zero first.
    QNumber r = constant_divisor(m, d, op).inv();
    if (r.sign() > 0) {
        return m->make_floor(m->make_times(x, m->make_number(r)));
    }
    // For a negative divisor, floor by its absolute value and negate: 7 div -2 has r = -1/2,
    // floor(7/2) = 3 and result -3, which leaves remainder 1.
    return m->make_times(minus_one(m), m->make_floor(m->make_times(x, m->make_number(r.neg()))));
}

BRON_PLAIN_HANDLER(DivideHandler)
{
    check_arity("/", 2, a, true);
    QNumber c;
    if (!m->is_number(a[1]->get_symbol(), &c)) {
        SmtLibTermParser::raise_error("division between two non-constant arguments unsupported");
    }
    // No reciprocal of zero exists, and no division term to stand for it.
    if (c.is_zero()) {
        SmtLibTermParser::raise_error("/ by zero unsupported");
    }
    QNumber v;
    // Two numerals are divided exactly, so (/ 6 4) is the numeral 3/2; otherwise the term is
    // multiplied by the reciprocal and stays linear.
    if (m->is_number(a[0]->get_symbol(), &v)) {
        v /= c;
        return m->make_number(v);
    }
    return m->make_times(m->make_number(c.inv()), a[0]);
}

BRON_PLAIN_HANDLER(IntDivHandler)
{
    check_arity("div", 2, a, true);
    check_int_arguments(m, "div", a);
    if (is_zero_numeral(m, a[1])) {
        return by_zero(m, "div", a[0]);
    }
    return int_div(m, a[0], a[1], "div");
}

BRON_PLAIN_HANDLER(IntModHandler)
{
    check_arity("mod", 2, a, true);
    check_int_arguments(m, "mod", a);
    if (is_zero_numeral(m, a[1])) {
        return by_zero(m, "mod", a[0]);
    }
    const Term_* q = int_div(m, a[0], a[1], "mod");
    // The remainder is x - d * q with q from int_div: for -7 mod 2, q is floor(-7/2) = -4 and the
    // result is -7 + 8 = 1.
    return m->make_plus(a[0], m->make_times(minus_one(m), m->make_times(a[1], q)));
}

#else

// Where d is not 0, the quotient: floor(x/d) for d > 0, -floor(x/-d) for
// d < 0; or the remainder: x - d*floor(x/d) and x + d*floor(-(x/d)). The
// remainder takes the product by d in each case and over x/d alone: the
// floor's bounds (floor(x/d) > x/d - 1) then carry over to the product, next
// to the quotient's own d*(x/d) = x, which bounds the remainder by |d|. A
// product of d with the whole case split leaves that out of reach.
const Term_* int_div(TermManager* m, bool mod, const Term_* x, const Term_* d)
{
    const Term_* m1 = minus_one(m);
    // This test also holds for d = 0, so the caller has to settle that case outside.
    const Term_* positive = m->make_leq(m->make_number(QNumber(0)), d);
    const Term_* q_pos = m->make_floor(m->make_divide(x, d));
    if (!mod) {
        const Term_* q_neg = m->make_floor(m->make_divide(x, m->make_times(m1, d)));
        // For 7 div -2 the second branch applies: floor(7/2) = 3, negated to -3.
        return m->make_term_ite(positive, q_pos, m->make_times(m1, q_neg));
    }
    // For 7 mod -2 this is floor(-(7/-2)) = floor(3.5) = 3, and x + d * 3 = 1.
    const Term_* q_neg = m->make_floor(m->make_times(m1, m->make_divide(x, d)));
    return m->make_term_ite(positive, m->make_plus(x, m->make_times(m1, m->make_times(d, q_pos))),
                            m->make_plus(x, m->make_times(d, q_neg)));
}

// (op x d) with its value by zero; a numeral divisor keeps only its own case.
const Term_* int_div_mod(TermManager* m, bool mod, const Term_* x, const Term_* d)
{
    const char* op = mod ? "mod" : "div";
    if (is_zero_numeral(m, d)) {
        return by_zero(m, op, x);
    }
    const Term_* r = int_div(m, mod, x, d);
    // A numeral that gets here is not 0, so the guard below would add a case that can't occur.
    if (m->is_number(d->get_symbol(), nullptr)) {
        return r;
    }
    // The zero test is outermost because int_div would send d = 0 to its branch for positive
    // divisors.
    return m->make_term_ite(m->make_equal(d, m->make_number(QNumber(0))), by_zero(m, op, x), r);
}

// Associates to the left, so (/ 24 4 2) is (24 / 4) / 2 = 3. Divisors need not be numerals.
BRON_PLAIN_HANDLER(DivideHandler)
{
    check_arity("/", 2, a, false);
    return left_fold(a, [m](const Term_* x, const Term_* y) { return m->make_divide(x, y); });
}

// Chains to the left with the case by zero applied at each step: (div 17 3 2) is 5 div 2 = 2. The
// sort check covers the script's arguments before any folding.
BRON_PLAIN_HANDLER(IntDivHandler)
{
    check_arity("div", 2, a, false);
    check_int_arguments(m, "div", a);
    return left_fold(a, [m](const Term_* x, const Term_* y) { return int_div_mod(m, false, x, y); });
}

BRON_PLAIN_HANDLER(IntModHandler)
{
    check_arity("mod", 2, a, true);
    check_int_arguments(m, "mod", a);
    return int_div_mod(m, true, a[0], a[1]);
}

#endif

// Overrides only the indexed overload, so divisible without an index gets the null default. With
// index 3 it states that the argument is congruent to 0 modulo 3.
class DivisibleHandler : public Handler {
public:
    const Term_* operator()(TermManager* m, const std::string&, const DataType*, const Indices& idx,
                            const Args& a) const override
    {
        // Both checks come before idx[0] and a[0] are read.
        check_arity("divisible", 1, a, true);
        check_idx_arity("divisible", 1, idx);
        return m->make_int_modular_congruence(idx[0], a[0], m->make_number(QNumber(0)));
    }
};

#undef BRON_PLAIN_HANDLER

} // namespace

// Fills the table for one syntax. Names common to both can still get different handlers, so a
// change to "-", "=" or "ite" has to be made in the right branch.
void register_core_handlers(bool v1, SmtLibTermParser::HandlerTable& table)
{
    auto add = [&table](const char* name, Handler* h) { SmtLibTermParser::register_handler(table, name, h); };
    add("and", new AndHandler);
    add("or", new OrHandler);
    add("not", new NotHandler);
    // In v1 the choice between formulas and between terms has two names, each with its own
    // handler; v2 has one "ite" that decides by sort.
    if (v1) {
        add("implies", new ImpliesHandler);
        add("iff", new IffHandler);
        add("if_then_else", new BoolIteHandler);
        add("ite", new TermIteHandler);
    } else {
        add("=>", new ImpliesHandler);
        add("ite", new IteHandler);
    }
    add("+", new PlusHandler);
    add("*", new TimesHandler);
    add("to_int", new ToIntHandler);
    add("to_real", new ToRealHandler);
    add("~", new NegateHandler);
    if (v1) {
        add("-", new MinusHandler);
    } else {
        add("-", new MinusNegateHandler);
    }
    add("/", new DivideHandler);
    add("<", new LtHandler);
    add("<=", new LeqHandler);
    add(">", new GtHandler);
    add(">=", new GeqHandler);
    if (v1) {
        add("=", new EqualityHandler);
    } else {
        add("=", new EqIffHandler);
    }
    add("distinct", new DistinctHandler);
    add("xor", new XorHandler);
    add("nand", new NandHandler);
    add("divisible", new DivisibleHandler);
    add("is_int", new IsIntHandler);
    // IsInt is a second v1 name for is_int and gets its own handler object; abs, div and mod are
    // registered for v2 only.
    if (v1) {
        add("IsInt", new IsIntHandler);
    } else {
        add("abs", new IntAbsHandler);
        add("div", new IntDivHandler);
        add("mod", new IntModHandler);
    }
}

} // namespace bron
