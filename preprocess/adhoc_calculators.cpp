// The ad-hoc calculators: each inverts one operator that free-input
// propagation may replace, choosing values for the replaced term's free
// arguments so that it takes its proxy's value.
#include "preprocess/adhoc_calculators.h"

#include <memory>
#include <vector>

#include "foundation/bvnumber.h"
#include "foundation/logger.h"
#include "foundation/qnumber.h"
#include "preprocess/free_coder.h"
#include "preprocess/model_store.h"
#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {
namespace adhoccalculator {

namespace {

// Thrown when too few arguments of the term are free for the operator's rule to reach the target
// value.
char const* const NOT_FREE = "Error: term is not free, cannot compute model!";
// Thrown when an argument is free but the rule finds no value for it against the fixed one, such
// as b in a <u b = true when a is already the largest numeral.
char const* const NO_VALUE = "We cannot find a value for this atom!";
// Thrown by the remainder and extension calculators, which have no inversion rule at all.
char const* const NEVER_FREE = "Should not be called is never free!";
// Thrown by the equality rule when it would have to make up a numeral for a type other than
// bit-vectors.
char const* const UNSUPPORTED = "asked to create non supported type..\n";

// Compares symbols, so anything other than the constant true, including a term that is not yet a
// constant, counts as false in the rules below.
bool is_true(TermManager* tm, Term_ const* v)
{
    return v->get_symbol() == tm->get_true_symbol();
}

// The unsigned value of a numeral, 0 for another term.
QNumber numval(TermManager* tm, Term_ const* t)
{
    QNumber q;
    if (!tm->is_number(t->get_symbol(), &q)) {
        // Callers cannot tell this 0 from the numeral 0, so the bit-vector rules rely on their
        // fixed arguments and target values being numerals.
        return QNumber(0);
    }
    return q;
}

// Takes the width from the output type. The comparison rules pass a child instead of the term,
// because their result does not have the width of the operands.
std::size_t width_of(TermManager* tm, Term_ const* t)
{
    std::size_t w = 0;
    tm->is_bv_type(t->get_symbol()->get_output_type(), &w);
    return w;
}

// The w-bit numerals are 0 to 2^w - 1, so this is the modulus for wrap-around. Multiplying or
// dividing by it shifts a value by w bits.
QNumber pow2(std::size_t w)
{
    QNumber p;
    BVNumber::pow2(w, &p);
    return p;
}

// The remainder keeps the low bits when m is a power of two. Callers here pass a non-negative x,
// so the sign of a remainder never matters.
QNumber mod(QNumber const& x, QNumber const& m)
{
    QNumber q;
    QNumber r;
    x.divmod(m, q, r);
    return r;
}

// The quotient drops the low bits when m is a power of two: 171 divided by 16 gives 10.
QNumber div(QNumber const& x, QNumber const& m)
{
    QNumber q;
    QNumber r;
    x.divmod(m, q, r);
    return q;
}

// Brings x (between -1 and 2^w) back into the w-bit range.
QNumber twos_complement(QNumber const& x, std::size_t w)
{
    // One addition or subtraction of 2^w is enough because x is at most one step outside the
    // range. With w = 4, 16 becomes 0 and -1 becomes 15.
    QNumber p = pow2(w);
    if (!(x < p)) {
        return x - p;
    }
    if (x < QNumber(0)) {
        return x + p;
    }
    return x;
}

// Folds an operator over numerals with its standard simplification.
template <typename Simpl>
Term_ const* fold(TermManager* tm, Symbol const* s, Term_ const* a, Term_ const* b)
{
    // The operands are numerals, so the simplifier can compute the result directly and no operator
    // application has to be stored as a model value. Simpl is constructed anew for each call and
    // carries no state between folds.
    std::vector<Term_ const*> args{a, b};
    return Simpl()(tm, s, args);
}

} // namespace

// Every rule ends here, once for each argument it decides. The result is always true and the rules
// ignore it; failures are reported by throwing before this point.
bool AdHocCalculator::calculated_value(Term_ const* term, Term_ const* value)
{
    if (store->log_on(2)) {
        store->log(2) << "calculated adhoc " << term->to_shallow_str() << " := " << value->to_shallow_str() << " .."
                      << endlog;
    }
    // Boolean terms are also entered in the store's value cache, in addition to the assertion
    // below that all types get.
    if (term->get_symbol()->get_output_type() == tm->get_bool_type()) {
        store->value_cache()[term] = value;
    }
    store->assert_value(term, value);
    return true;
}

// Tries three outcomes in order: the argument already has a model value, it is still free for this
// parent, or its remaining constants are assigned now. The last outcome changes the store, so
// resolving an argument is not a pure query.
AdHocCalculator::Arg AdHocCalculator::resolve(Term_ const* term, unsigned i)
{
    Term_ const* c = term->get_child(i);
    Term_ const* n = store->get_normalized(c, false);
    if (store->is_good_model_value(n)) {
        // A value the model already has wins over freedom. Otherwise an input shared with another
        // term could be given a second, conflicting value.
        return {n, false};
    }
    // Without a coder nothing counts as free. The original child c is returned, not its normalized
    // form n, because c is the term that will receive the value.
    if (coder != nullptr && coder->child_still_frees_parent_in_current_session(c, term)) {
        return {c, true};
    }
    int counter = 0;
    // The argument is neither valued nor free, so its constants are fixed first and it is
    // normalized again to pick up the resulting value.
    store->assign_free_constants(n, &counter);
    return {store->get_normalized(n, false), false};
}

// Both arguments are resolved and checked before either is assigned, so a failure leaves no
// half-made assignment from this rule.
void AdHocCalculator::assign_both_free(Term_ const* term, Term_ const* va, Term_ const* vb)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    if (!a.free || !b.free) {
        throw error(NOT_FREE);
    }
    calculated_value(a.t, va);
    calculated_value(b.t, vb);
}

Term_ const* AdHocCalculator::bv(long n, Term_ const* typed_like)
{
    // Only the width is taken from typed_like; its value plays no part.
    return tm->make_bv_number(QNumber(n), width_of(tm, typed_like));
}

void AndAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    // x op x is x for both connectives.
    Term_ const* v = is_true(tm, value) ? tm->make_true() : tm->make_false();
    // Both arguments get the target itself: true needs both to be true, and for false two false
    // arguments are enough.
    assign_both_free(term, v, v);
}

void OrAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    // x op x is x for both connectives.
    Term_ const* v = is_true(tm, value) ? tm->make_true() : tm->make_false();
    // False needs both arguments to be false, and for true two true arguments are more than
    // enough, so copying the target covers both cases.
    assign_both_free(term, v, v);
}

void NotAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    if (!a.free) {
        throw error(NOT_FREE);
    }
    // The argument gets the opposite of the target, as negation is its own inverse.
    calculated_value(a.t, is_true(tm, value) ? tm->make_false() : tm->make_true());
}

// With both sides free, the left is fixed to true and the right carries the target. With one side
// free, that side copies the fixed one for a true target and takes its opposite for a false one.
void IffAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    bool v = is_true(tm, value);
    if (b.free && a.free) {
        calculated_value(a.t, tm->make_true());
        calculated_value(b.t, v ? tm->make_true() : tm->make_false());
    } else if (b.free) {
        // The free side is true exactly when the fixed side and the target agree. With a fixed
        // side of false and a target of false, it becomes true, and false iff true is false as
        // wanted.
        calculated_value(b.t, is_true(tm, a.t) == v ? tm->make_true() : tm->make_false());
    } else if (a.free) {
        calculated_value(a.t, is_true(tm, b.t) == v ? tm->make_true() : tm->make_false());
    } else {
        throw error(NOT_FREE);
    }
}

void IteAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg c = resolve(term, 0);
    Arg t = resolve(term, 1);
    Arg e = resolve(term, 2);
    // Two free arguments are required: either the condition and one branch, or both branches when
    // the condition is already fixed. With a fixed condition and only one free branch, the
    // selected branch might be the fixed one.
    if (int(c.free) + int(t.free) + int(e.free) < 2) {
        throw error(NOT_FREE);
    }
    // An Int branch of a Real if-then-else holds no fractional value.
    QNumber q;
    // For a target such as 1/2, an Int branch cannot be used even if it is free, so the choice of
    // branch below depends on the target as well as on freedom.
    bool fractional = tm->is_number(value->get_symbol(), &q) && !q.is_integral();
    auto holds = [&](Arg const& b) {
        return b.free && !(fractional && b.t->get_symbol()->get_output_type() == tm->get_integer_type());
    };
    // Only the branch the condition selects is given the value: the other
    // one may occur elsewhere and keeps whatever the model says.
    if (!c.free) {
        // The condition is fixed, so the check above implies that both branches are free and the
        // selected one can take the value.
        calculated_value(is_true(tm, c.t) ? t.t : e.t, value);
    } else if (holds(t)) {
        // The condition is free, so it is steered towards a branch that can hold the value. The
        // then-branch is preferred when both can.
        calculated_value(c.t, tm->make_true());
        calculated_value(t.t, value);
    } else if (holds(e)) {
        calculated_value(c.t, tm->make_false());
        calculated_value(e.t, value);
    } else {
        // Reached when the condition is free but each free branch is an Int and the value is
        // fractional.
        throw error(NOT_FREE);
    }
}

void EqAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    bool v = is_true(tm, value);
    if (!a.free && !b.free) {
        throw error(NOT_FREE);
    }
    // With nothing fixed to copy from, concrete numerals must be made up, which is done only for
    // bit-vectors. The pair is 0 and 0 for equal, 1 and 0 for different; both fit any width from 1
    // up.
    if (a.free && b.free) {
        std::size_t w = 0;
        if (!tm->is_bv_type(a.t->get_symbol()->get_output_type(), &w)) {
            throw error(UNSUPPORTED);
        }
        calculated_value(a.t, tm->make_bv_number(QNumber(v ? 0 : 1), w));
        calculated_value(b.t, tm->make_bv_number(QNumber(0), w));
        return;
    }
    Arg const& f = a.free ? a : b;
    Term_ const* n = a.free ? b.t : a.t;
    // Equality only copies the fixed side, so it works for every type, arrays included. Only a
    // disequality needs the type checks below.
    if (v) {
        calculated_value(f.t, n);
        return;
    }
    DataType const* type = f.t->get_symbol()->get_output_type();
    std::size_t w = 0;
    if (tm->is_array_type(type, nullptr, nullptr)) {
        throw error("arrays are not yet supported..\n");
    }
    if (!tm->is_bv_type(type, &w)) {
        throw error(UNSUPPORTED);
    }
    // Adding 1 modulo 2^w always gives a different numeral, even at the top of the range: with w =
    // 4, 15 becomes 0. At width 1 it flips the bit.
    calculated_value(f.t, fold<termsimpl::BVAddSimpl>(tm, tm->make_bv_add_symbol(w), n, tm->make_bv_number(QNumber(1), w)));
}

// Splits the target at bit wb: the first argument holds the high wa bits and the second the low wb
// bits. For wa = wb = 4 and a target of 171, they get 10 and 11.
void BVConcatAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    std::size_t wa = 0;
    std::size_t wb = 0;
    tm->is_bv_concat(term->get_symbol(), &wa, &wb);
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    if (!a.free || !b.free) {
        throw error(NOT_FREE);
    }
    QNumber v = numval(tm, value);
    calculated_value(a.t, tm->make_bv_number(div(v, pow2(wb)), wa));
    calculated_value(b.t, tm->make_bv_number(mod(v, pow2(wb)), wb));
}

void BVSelectAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    std::size_t msb = 0;
    std::size_t lsb = 0;
    std::size_t w = 0;
    tm->is_bv_extract(term->get_symbol(), &msb, &lsb, &w);
    Arg a = resolve(term, 0);
    if (!a.free) {
        throw error(NOT_FREE);
    }
    // Shifting the target up by lsb puts it at the extracted position and leaves all other bits of
    // the argument 0. Extracting from bit 2 with a target of 3 gives 12.
    calculated_value(a.t, tm->make_bv_number(numval(tm, value) * pow2(lsb), w));
}

void BVNotAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    if (!a.free) {
        throw error(NOT_FREE);
    }
    std::size_t w = width_of(tm, term);
    // Subtracting from the all-ones numeral flips every bit: with w = 4, a target of 5 gives 10.
    calculated_value(a.t, tm->make_bv_number(pow2(w) - 1 - numval(tm, value), w));
}

void BVNegAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    if (!a.free) {
        throw error(NOT_FREE);
    }
    std::size_t w = width_of(tm, term);
    // The outer mod matters for a target of 0, where 2^w - 0 is one past the largest w-bit numeral
    // and must become 0.
    calculated_value(a.t, tm->make_bv_number(mod(pow2(w) - numval(tm, value), pow2(w)), w));
}

namespace {

// v rotated left by k bits within w bits.
QNumber rotate_left(QNumber const& v, std::size_t k, std::size_t w)
{
    // Reduces the amount first, so that w - k below is at least 1 and a full turn changes nothing.
    // The width must not be 0.
    k %= w;
    QNumber p = pow2(w);
    // The first part keeps the bits that stay inside the width and the second brings back those
    // pushed out at the top. With w = 4, rotating 9 by 1 gives 18 mod 16 = 2 plus 9 / 8 = 1, which
    // is 3.
    return mod(v * pow2(k), p) + div(v, pow2(w - k));
}

} // namespace

void BVRolAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    std::size_t k = 0;
    std::size_t w = 0;
    tm->is_bv_rotate_left(term->get_symbol(), &k, &w);
    Arg a = resolve(term, 0);
    if (!a.free) {
        throw error(NOT_FREE);
    }
    // Undoes a left rotation by k by going the rest of the way round. With w = 4, k = 1 and a
    // target of 3, rotating left by 3 gives 9. When k is a multiple of w the amount is w, which
    // rotate_left reduces to 0.
    calculated_value(a.t, tm->make_bv_number(rotate_left(numval(tm, value), w - k % w, w), w));
}

void BVRorAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    std::size_t k = 0;
    std::size_t w = 0;
    tm->is_bv_rotate_right(term->get_symbol(), &k, &w);
    Arg a = resolve(term, 0);
    if (!a.free) {
        throw error(NOT_FREE);
    }
    // A right rotation by k is undone by a left rotation by the same k; rotate_left reduces
    // amounts of w or more.
    calculated_value(a.t, tm->make_bv_number(rotate_left(numval(tm, value), k, w), w));
}

void BVAndAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    // Works bit by bit, since x and x is x; no fixed argument is supported.
    assign_both_free(term, value, value);
}

void BVOrAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    // The same choice as for bitwise and, since x or x is x.
    assign_both_free(term, value, value);
}

// Serves xor and addition. Both are commutative, so one inverse function is enough whichever side
// is free; subtraction needs a separate formula for each side and has its own rule.
void AdHocCalculator::assign_through_inverse(Term_ const* term, Term_ const* value, char const* not_free,
                                             std::function<Term_ const*(Term_ const*, Term_ const*)> const& inverse)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    if (a.free && b.free) {
        // a takes the target, b the neutral element.
        calculated_value(a.t, value);
        calculated_value(b.t, tm->make_bv_number(QNumber(0), width_of(tm, term)));
    } else if (a.free || b.free) {
        Arg const& f = a.free ? a : b;
        calculated_value(f.t, inverse(value, a.free ? b.t : a.t));
    } else {
        throw error(not_free);
    }
}

void BVXorAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    std::size_t w = width_of(tm, term);
    assign_through_inverse(term, value, NOT_FREE, [&](Term_ const* v, Term_ const* other) {
        // Xor is its own inverse: from a xor b = v follows a = v xor b.
        return fold<termsimpl::BVXorSimpl>(tm, tm->make_bv_xor_symbol(w), v, other);
    });
}

void BVAddAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    std::size_t w = width_of(tm, term);
    assign_through_inverse(term, value, "term was not free..\n", [&](Term_ const* v, Term_ const* other) {
        // From a + b = v follows a = v - b modulo 2^w. With w = 4, v = 2 and b = 5, a is 13, and
        // 13 + 5 wraps to 2.
        return fold<termsimpl::BVSubSimpl>(tm, tm->make_bv_sub_symbol(w), v, other);
    });
}

void BVSubAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    std::size_t w = width_of(tm, term);
    if (a.free && b.free) {
        // a takes the target, b the neutral element.
        calculated_value(a.t, value);
        calculated_value(b.t, tm->make_bv_number(QNumber(0), w));
    } else if (b.free) {
        // From a - b = v follows b = a - v; the operand order matters here. With w = 4, a = 3 and
        // v = 5, b is 14, and 3 - 14 wraps to 5.
        calculated_value(b.t, fold<termsimpl::BVSubSimpl>(tm, tm->make_bv_sub_symbol(w), a.t, value));
    } else if (a.free) {
        // From a - b = v follows a = b + v modulo 2^w.
        calculated_value(a.t, fold<termsimpl::BVAddSimpl>(tm, tm->make_bv_add_symbol(w), b.t, value));
    } else {
        throw error(NOT_FREE);
    }
}

// With one factor fixed, the other is the target times the inverse of the fixed factor modulo 2^w.
// That inverse exists only for odd factors.
void BVMulAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    std::size_t w = width_of(tm, term);
    if (a.free && b.free) {
        // a takes the target, b the neutral element.
        calculated_value(a.t, value);
        calculated_value(b.t, tm->make_bv_number(QNumber(1), w));
        return;
    }
    if (!a.free && !b.free) {
        throw error(NOT_FREE);
    }
    Arg const& f = a.free ? a : b;
    QNumber k = numval(tm, a.free ? b.t : a.t);
    // A factor that halves evenly, 0 included, shares the divisor 2 with 2^w and has no inverse,
    // so the rule gives up whatever the target is.
    if ((k / 2).is_integral()) {
        throw error(NO_VALUE);
    }
    // The inverse of the odd factor modulo 2^w, by extended Euclid.
    QNumber p = pow2(w);
    // The loop keeps each r equal to its s times k modulo 2^w. When r1 reaches 0, r0 is the common
    // divisor, which is 1 for an odd k, and so s0 is the inverse.
    QNumber r0 = p;
    QNumber r1 = k;
    QNumber s0(0);
    QNumber s1(1);
    while (!(r1 == QNumber(0))) {
        QNumber q = div(r0, r1);
        QNumber r2 = r0 - q * r1;
        QNumber s2 = s0 - q * s1;
        r0 = r1;
        r1 = r2;
        s0 = s1;
        s1 = s2;
    }
    // The coefficient can end up negative. For k = 3 and w = 4 it is -5, which becomes 11, and 3 *
    // 11 = 33 is 1 modulo 16.
    if (s0 < QNumber(0)) {
        s0 += p;
    }
    // With k = 3, w = 4 and a target of 5, this gives 11 * 5 = 55 mod 16 = 7, and 3 * 7 = 21 wraps
    // back to 5.
    calculated_value(f.t, tm->make_bv_number(mod(s0 * numval(tm, value), p), w));
}

void BVUdivAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    // The dividend takes the target and the divisor is 1, so the quotient is exact and division by
    // zero never comes up.
    assign_both_free(term, value, bv(1, term));
}

void BVSdivAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    // Dividing by 1 leaves the target unchanged. At width 1 the divisor's bit pattern means -1,
    // but negating a one-bit value modulo 2 gives the same value.
    assign_both_free(term, value, bv(1, term));
}

void BVLslAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    // A shift by 0 leaves the first argument as it is, so that argument carries the target. The
    // two right shifts below use the same pair.
    assign_both_free(term, value, bv(0, term));
}

void BVLsrAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    assign_both_free(term, value, bv(0, term));
}

void BVAsrAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    assign_both_free(term, value, bv(0, term));
}

void BVCompAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    // The width comes from an operand because the comparison's own result is a single bit.
    std::size_t w = width_of(tm, term->get_child(0));
    // The target is a bit-vector numeral and not a Boolean, so it is tested by value: 1 means
    // equal.
    bool equal = numval(tm, value) == QNumber(1);
    if (a.free && b.free) {
        calculated_value(a.t, tm->make_bv_number(QNumber(equal ? 0 : 1), w));
        calculated_value(b.t, tm->make_bv_number(QNumber(0), w));
    } else if (a.free || b.free) {
        Arg const& f = a.free ? a : b;
        Term_ const* n = a.free ? b.t : a.t;
        // For unequal, the free side becomes the fixed value plus 1, wrapped at the width, which
        // always differs from it.
        calculated_value(f.t, equal ? n
                                    : fold<termsimpl::BVAddSimpl>(tm, tm->make_bv_add_symbol(w), n,
                                                                  tm->make_bv_number(QNumber(1), w)));
    } else {
        throw error(NOT_FREE);
    }
}

namespace {

// The rules of a <u b and a <s b on resolved arguments.
class StrictRule : public AdHocCalculator {
public:
    StrictRule(TermManager* tm, ModelStore* store, FreeCoder* coder) : AdHocCalculator(tm, store, coder) {}
    // Does nothing and exists only because the base class operator is pure virtual. The work is
    // done by apply, which takes arguments that are already resolved and possibly swapped.
    void operator()(Term_ const*, Term_ const*) override {}

    void apply(Arg const& a, Arg const& b, bool v, std::size_t w, bool is_signed)
    {
        QNumber p = pow2(w);
        if (a.free && b.free) {
            // At width 1 the signed values are 0 and -1, the latter with bit pattern 1. The usual
            // pair of 0 and 1 would compare the wrong way round, so a true target uses a = 1 and b
            // = 0.
            if (is_signed && w == 1) {
                calculated_value(a.t, tm->make_bv_number(QNumber(v ? 1 : 0), w));
                calculated_value(b.t, tm->make_bv_number(QNumber(0), w));
            } else {
                calculated_value(a.t, tm->make_bv_number(QNumber(0), w));
                // 0 < 1 makes the comparison true and 0 < 0 makes it false.
                calculated_value(b.t, tm->make_bv_number(QNumber(v ? 1 : 0), w));
            }
        } else if (b.free) {
            QNumber n = numval(tm, a.t);
            if (!v) {
                // Equal arguments make a strict comparison false, signed or unsigned, without any
                // risk of running out of range.
                calculated_value(b.t, a.t);
                return;
            }
            // Nothing is above the largest value, so no b can exist there. With w = 4 that value
            // is 7 when signed and 15 when unsigned.
            QNumber top = is_signed ? pow2(w - 1) - 1 : p - 1;
            if (n == top) {
                throw error(NO_VALUE);
            }
            // The next value up is enough. In the signed case with w = 4, n = 15 stands for -1 and
            // n + 1 = 16 wraps to 0, which is indeed larger.
            calculated_value(b.t, tm->make_bv_number(twos_complement(n + 1, w), w));
        } else if (a.free) {
            QNumber n = numval(tm, b.t);
            if (!v) {
                calculated_value(a.t, b.t);
                return;
            }
            // Nothing is below the smallest value, whose pattern is 8 for signed and 0 for
            // unsigned numbers when w = 4.
            QNumber bottom = is_signed ? pow2(w - 1) : QNumber(0);
            if (n == bottom) {
                throw error(NO_VALUE);
            }
            // In the signed case n may be 0, and n - 1 = -1 then wraps to the all-ones pattern,
            // which stands for -1.
            calculated_value(a.t, tm->make_bv_number(twos_complement(n - 1, w), w));
        } else {
            throw error(NOT_FREE);
        }
    }
};

// Goes through a temporary StrictRule, since the method that stores values is protected in the
// calculator base class.
void strict(TermManager* tm, ModelStore* store, FreeCoder* coder, AdHocCalculator::Arg const& a,
            AdHocCalculator::Arg const& b, bool v, std::size_t w, bool is_signed)
{
    StrictRule(tm, store, coder).apply(a, b, v, w, is_signed);
}

} // namespace

void BVUltAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    // The operand width must be read from a child, as the comparison itself is Boolean.
    strict(tm, store, coder, a, b, is_true(tm, value), width_of(tm, term->get_child(0)), false);
}

void BVSltAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    strict(tm, store, coder, a, b, is_true(tm, value), width_of(tm, term->get_child(0)), true);
}

// a <= b holds exactly when b < a does not.
void BVUleAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    if (!a.free && !b.free) {
        throw error(NOT_FREE);
    }
    // The arguments are swapped and the target is negated together. With a = 5 fixed, a true
    // target sets b to 5 and a false one sets b to 4. A false target with a = 0 has no solution
    // and throws.
    strict(tm, store, coder, b, a, !is_true(tm, value), width_of(tm, term->get_child(0)), false);
}

void BVSleAdHocCalculator::operator()(Term_ const* term, Term_ const* value)
{
    Arg a = resolve(term, 0);
    Arg b = resolve(term, 1);
    if (!a.free && !b.free) {
        throw error(NOT_FREE);
    }
    // The same swap with signed bounds, so a false target fails when a is the most negative value.
    strict(tm, store, coder, b, a, !is_true(tm, value), width_of(tm, term->get_child(0)), true);
}

// The four calculators from here on throw for any input. They are registered all the same, so
// applying one of these operators' rules ends in an explicit error.
void BVUremAdHocCalculator::operator()(Term_ const*, Term_ const*)
{
    throw error(NEVER_FREE);
}

void BVSremAdHocCalculator::operator()(Term_ const*, Term_ const*)
{
    throw error(NEVER_FREE);
}

void BVZextAdHocCalculator::operator()(Term_ const*, Term_ const*)
{
    throw error(NEVER_FREE);
}

void BVSextAdHocCalculator::operator()(Term_ const*, Term_ const*)
{
    throw error(NEVER_FREE);
}

namespace {

template <typename C>
void add(ModelStore* store, TermManager* tm, FreeCoder* coder, SymbolTag::tag tag)
{
    // The store receives a raw pointer and no reference is kept here. The constructor takes the
    // term manager before the store, the reverse of this function's order.
    store->register_ad_hoc_rule(tag, new C(tm, store, coder));
}

} // namespace

// The calculators keep the three raw pointers, so the store, the manager and the coder must
// outlive their use. The coder may be null, in which case resolve treats no argument as free.
void register_all(ModelStore* s, TermManager* tm, FreeCoder* c)
{
    add<AndAdHocCalculator>(s, tm, c, SymbolTag::AND);
    add<OrAdHocCalculator>(s, tm, c, SymbolTag::OR);
    add<NotAdHocCalculator>(s, tm, c, SymbolTag::NOT);
    add<IffAdHocCalculator>(s, tm, c, SymbolTag::IFF);
    add<IteAdHocCalculator>(s, tm, c, SymbolTag::ITE);
    add<EqAdHocCalculator>(s, tm, c, SymbolTag::EQ);
    add<BVConcatAdHocCalculator>(s, tm, c, SymbolTag::BV_CONCAT);
    // Tag and class must match, because a calculator reads the operator's indices from the term's
    // symbol itself, here the extracted bit range.
    add<BVSelectAdHocCalculator>(s, tm, c, SymbolTag::BV_EXTRACT);
    add<BVNotAdHocCalculator>(s, tm, c, SymbolTag::BV_NOT);
    add<BVAndAdHocCalculator>(s, tm, c, SymbolTag::BV_AND);
    add<BVOrAdHocCalculator>(s, tm, c, SymbolTag::BV_OR);
    add<BVXorAdHocCalculator>(s, tm, c, SymbolTag::BV_XOR);
    add<BVUltAdHocCalculator>(s, tm, c, SymbolTag::BV_ULT);
    add<BVSltAdHocCalculator>(s, tm, c, SymbolTag::BV_SLT);
    add<BVUleAdHocCalculator>(s, tm, c, SymbolTag::BV_ULE);
    add<BVSleAdHocCalculator>(s, tm, c, SymbolTag::BV_SLE);
    add<BVCompAdHocCalculator>(s, tm, c, SymbolTag::BV_COMP);
    add<BVNegAdHocCalculator>(s, tm, c, SymbolTag::BV_NEG);
    add<BVAddAdHocCalculator>(s, tm, c, SymbolTag::BV_ADD);
    add<BVSubAdHocCalculator>(s, tm, c, SymbolTag::BV_SUB);
    add<BVMulAdHocCalculator>(s, tm, c, SymbolTag::BV_MUL);
    add<BVUdivAdHocCalculator>(s, tm, c, SymbolTag::BV_UDIV);
    add<BVSdivAdHocCalculator>(s, tm, c, SymbolTag::BV_SDIV);
    add<BVUremAdHocCalculator>(s, tm, c, SymbolTag::BV_UREM);
    add<BVSremAdHocCalculator>(s, tm, c, SymbolTag::BV_SREM);
    add<BVLslAdHocCalculator>(s, tm, c, SymbolTag::BV_LSHL);
    add<BVLsrAdHocCalculator>(s, tm, c, SymbolTag::BV_LSHR);
    add<BVAsrAdHocCalculator>(s, tm, c, SymbolTag::BV_ASHR);
    add<BVRolAdHocCalculator>(s, tm, c, SymbolTag::BV_ROL);
    add<BVRorAdHocCalculator>(s, tm, c, SymbolTag::BV_ROR);
    add<BVZextAdHocCalculator>(s, tm, c, SymbolTag::BV_ZEXT);
    add<BVSextAdHocCalculator>(s, tm, c, SymbolTag::BV_SEXT);
}

} // namespace adhoccalculator
} // namespace bron
