/*
 * Rewrites Boolean, equality, if-then-else and array terms into simpler equal ones as they are
 * built, and decides which terms are values. An operator takes a symbol with its arguments and
 * returns an existing term, a rewritten one, or what do_make_term or args_simpl makes of the
 * arguments. Most tests compare term pointers, so they rely on equal terms being shared. Equality
 * of two array values passes through is_value and then compare_array_values, which calls back into
 * make_equal for elements and defaults. Such nested calls can overwrite args, so operators hold on
 * to the terms they still need in locals.
 */
#include <cstdint>

#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {
namespace termsimpl {

namespace {

inline bool is_numeral(TermManager* m, const Term_* t)
{
    return t->get_arity() == 0 && m->is_number(t->get_symbol(), nullptr);
}

// The smaller id first.
inline void order(std::vector<const Term_*>& args)
{
    // Sorting by id lets and(x, y) and and(y, x) end in one shared term. Use it only for
    // commutative symbols, and with at least two arguments.
    if (args[0]->get_id() > args[1]->get_id()) {
        std::swap(args[0], args[1]);
    }
}

// One side is the negation of the other.
inline bool complementary(TermManager* m, const Term_* a, const Term_* b)
{
    // With equal symbols either neither side is a negation or both are. Two negations could be
    // complementary only if one were a double negation, which NotSimpl folds away.
    if (a->get_symbol() == b->get_symbol()) {
        return false;
    }
    const Symbol* n = m->get_not_symbol();
    return (a->get_symbol() == n && a->get_child(0) == b) || (b->get_symbol() == n && b->get_child(0) == a);
}

inline bool is_rounding_constant(TermManager* m, const Symbol* s)
{
    return m->is_fprounding_even(s) || m->is_fprounding_zero(s) || m->is_fprounding_plus_inf(s) ||
           m->is_fprounding_minus_inf(s);
}

// The defining entries of an array value: the outermost element written at
// each index, and the default of its constant array.
struct ArrayEntries {
    hsh::HashMap<const Term_*, const Term_*> at;
    // Stays null until collect_entries reaches the constant array under the writes.
    const Term_* deflt = nullptr;
};

// The term must be a chain of writes ending in a constant array, as is_value guarantees; for
// another base, child 0 would not be the default. For write(write(const(0), 1, 5), 1, 7) the map
// holds only 1 -> 7 and the default is 0.
void collect_entries(TermManager* m, const Term_* t, ArrayEntries& out)
{
    std::vector<const Term_*> chain;
    while (m->is_array_write(t->get_symbol(), nullptr, nullptr)) {
        chain.push_back(t);
        t = t->get_child(0);
    }
    out.deflt = t->get_child(0);
    // From the inside out, so an outer write replaces an inner one.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out.at[(*it)->get_child(1)] = (*it)->get_child(2);
    }
}

// make_equal simplifies while it builds, so the answer is read off the resulting term. An equation
// that is neither true nor false means the pair could not be settled.
ValueCmp decided(TermManager* m, const Term_* e)
{
    if (e == m->make_true()) {
        return ValueCmp::EQUAL;
    }
    return e == m->make_false() ? ValueCmp::DIFFERENT : ValueCmp::UNDECIDED;
}

// What is known of the number of values of an index sort.
enum class Domain { INFINITE, FINITE, UNKNOWN };

std::size_t saturated_pow2(std::uint64_t n)
{
    // Stops short of the type's width, where the shift would be undefined. Callers compare the
    // result with a number of writes, so a saturated count simply means the sort cannot be
    // covered.
    return n >= 63 ? SIZE_MAX : std::size_t(1) << n;
}

// For a finite sort, *count is a lower bound of its number of values
// (saturated), and *exact tells whether that many distinct value terms surely
// cover the sort. Writes are finite, so only a small sort can be covered.
Domain index_domain(TermManager* m, const DataType* t, std::size_t* count, bool* exact)
{
    *exact = true;
    // count is left untouched for infinite and unknown sorts, so it may be read only after FINITE.
    if (t == m->get_integer_type() || t == m->get_rational_type()) {
        return Domain::INFINITE;
    }
    if (t == m->get_bool_type()) {
        *count = 2;
        return Domain::FINITE;
    }
    if (t == m->get_fprounding_type()) {
        // Four rounding-mode constants here; the standard knows a fifth.
        *count = 4;
        *exact = false;
        return Domain::FINITE;
    }
    std::size_t w = 0;
    if (m->is_bv_type(t, &w)) {
        *count = saturated_pow2(w);
        return Domain::FINITE;
    }
    IEEEFloat::format f;
    if (m->is_fp_type(t, &f)) {
        // Every pattern but the NaNs, and one NaN; NaN numerals may differ in
        // their pattern, so a full cover is not trusted.
        std::uint64_t bits = f.exp_width + f.mant_width + 1;
        std::size_t all = saturated_pow2(bits);
        // NaNs have an all-ones exponent and a nonzero mantissa, in both signs: 2 * (2^mant_width
        // - 1). With widths 5 and 10 there are 65536 patterns and 2046 NaNs, so the count is 65536
        // - 2046 + 1 = 63491.
        std::size_t nans = saturated_pow2(f.mant_width + 1) - 2;
        *count = all == SIZE_MAX ? SIZE_MAX : all - nans + 1;
        *exact = false;
        return Domain::FINITE;
    }
    // Uninterpreted sorts may be finite of any size.
    return Domain::UNKNOWN;
}

} // namespace

// Both terms must be array values of the same type. The written indices are settled first, then
// the defaults, which count only if some index is left unwritten. UNDECIDED is the answer whenever
// a step cannot be proved, so callers must not read it as different.
ValueCmp compare_array_values(TermManager* m, const Term_* a, const Term_* b, bool unbounded_open_sorts)
{
    const DataType* index = nullptr;
    m->is_array_type(a->get_symbol()->get_output_type(), &index, nullptr);
    ArrayEntries side[2];
    collect_entries(m, a, side[0]);
    collect_entries(m, b, side[1]);
    // Every written index, with each side's element there (its default where
    // that side did not write it).
    std::size_t written = side[0].at.size();
    for (int s = 0; s < 2; ++s) {
        ArrayEntries& mine = side[s];
        ArrayEntries& other = side[1 - s];
        for (auto& entry : mine.at) {
            auto hit = other.at.find(entry.first);
            // The second pass handles just the indices that only the second side wrote; shared
            // ones were compared in the first pass.
            if (s == 1 && hit != other.at.end()) {
                continue;
            }
            // Adds nothing in the first pass and one per new index in the second, giving the size
            // of the union. Writes at {1, 2} and {2, 3} give 2 + 1 = 3.
            written += s;
            const Term_* there = hit != other.at.end() ? hit->second : other.deflt;
            ValueCmp c = decided(m, m->make_equal(entry.second, there));
            // A single differing index makes the arrays differ, and an undecided one ends the
            // search as well, even if a later index might have proved a difference.
            if (c != ValueCmp::EQUAL) {
                return c;
            }
        }
    }
    // The defaults matter only at an index neither side wrote.
    if (side[0].deflt == side[1].deflt) {
        return ValueCmp::EQUAL;
    }
    std::size_t count = 0;
    bool exact = true;
    Domain d = index_domain(m, index, &count, &exact);
    // The caller may vouch that open sorts are unbounded. This is accepted only for simple,
    // non-array index sorts; others stay UNKNOWN.
    if (d == Domain::UNKNOWN && unbounded_open_sorts && index->is_simple() &&
        !m->is_array_type(index, nullptr, nullptr)) {
        d = Domain::INFINITE;
    }
    // With all indices written, no default is visible and the arrays agree. Over 2-bit indices
    // four distinct writes reach count = 4, while three leave one index where the defaults decide.
    // An inexact count cannot prove coverage.
    if (d == Domain::FINITE && written >= count) {
        return exact ? ValueCmp::EQUAL : ValueCmp::UNDECIDED;
    }
    ValueCmp c = decided(m, m->make_equal(side[0].deflt, side[1].deflt));
    // Different defaults prove a difference only if an unwritten index exists, which an unknown
    // sort cannot promise. Equal defaults need no such proof.
    return d == Domain::UNKNOWN && c == ValueCmp::DIFFERENT ? ValueCmp::UNDECIDED : c;
}

bool is_abstract_value_symbol(TermManager* m, const Symbol* s)
{
    // The leading '@' alone is not enough; the manager must also know the symbol as a system one.
    return s->get_name()[0] == '@' && m->is_system_symbol(s);
}

// Picks the test by the term's type. Arrays are peeled layer by layer and must end in a constant
// array; abstract_values decides whether symbols such as those of open sorts count as values.
bool is_value(TermManager* m, const Term_* t, bool abstract_values)
{
    // Iterative over the write chain; index and element values recurse.
    for (;;) {
        const DataType* type = t->get_symbol()->get_output_type();
        if (type == m->get_bool_type()) {
            return t == m->make_true() || t == m->make_false();
        }
        if (type == m->get_integer_type() || type == m->get_rational_type() || m->is_bv_type(type, nullptr) ||
            m->is_fp_type(type, nullptr)) {
            return is_numeral(m, t);
        }
        if (type == m->get_fprounding_type()) {
            return is_rounding_constant(m, t->get_symbol());
        }
        if (m->is_array_type(type, nullptr, nullptr)) {
            if (m->is_array_const(t->get_symbol(), nullptr, nullptr)) {
                // The element becomes the new term and its type is read afresh, so a constant
                // array of arrays is handled by the same loop.
                t = t->get_child(0);
                continue;
            }
            if (!m->is_array_write(t->get_symbol(), nullptr, nullptr)) {
                return false;
            }
            if (!is_value(m, t->get_child(1), abstract_values) || !is_value(m, t->get_child(2), abstract_values)) {
                return false;
            }
            t = t->get_child(0);
            continue;
        }
        return abstract_values && is_abstract_value_symbol(m, t->get_symbol());
    }
}

// Constants, equal arguments and complementary pairs are folded before order, so a new conjunction
// is built only when none of these rules applies.
const Term_* AndSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    const Term_* a = args[0];
    const Term_* b = args[1];
    if (a == b) {
        return a;
    }
    const Term_* t = m->make_true();
    const Term_* f = m->make_false();
    if (a == t) {
        return b;
    }
    if (b == t) {
        return a;
    }
    if (a == f || b == f) {
        return f;
    }
    if (complementary(m, a, b)) {
        return f;
    }
    order(args);
    return m->do_make_term(s, args);
}

// The dual of AndSimpl: true absorbs, false disappears, and x or not x becomes true.
const Term_* OrSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    const Term_* a = args[0];
    const Term_* b = args[1];
    if (a == b) {
        return a;
    }
    const Term_* t = m->make_true();
    const Term_* f = m->make_false();
    if (a == t || b == t) {
        return t;
    }
    if (a == f) {
        return b;
    }
    if (b == f) {
        return a;
    }
    if (complementary(m, a, b)) {
        return t;
    }
    order(args);
    return m->do_make_term(s, args);
}

// Removing double negation here also keeps the one-level check in complementary sufficient.
const Term_* NotSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    const Term_* a = args[0];
    if (a == m->make_true()) {
        return m->make_false();
    }
    if (a == m->make_false()) {
        return m->make_true();
    }
    if (a->get_symbol() == m->get_not_symbol()) {
        return a->get_child(0);
    }
    return m->do_make_term(s, args);
}

// A constant side leaves the other side or its negation: iff(false, x) becomes not x. The result
// of make_not is returned directly, since that call does its own simplification.
const Term_* IffSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    const Term_* a = args[0];
    const Term_* b = args[1];
    const Term_* t = m->make_true();
    const Term_* f = m->make_false();
    if (a == b) {
        return t;
    }
    if (a == t) {
        return b;
    }
    if (b == t) {
        return a;
    }
    if (a == f) {
        return m->make_not(b);
    }
    if (b == f) {
        return m->make_not(a);
    }
    if (complementary(m, a, b)) {
        return f;
    }
    order(args);
    return m->do_make_term(s, args);
}

// Equal branches make the condition irrelevant, so it is dropped even when it is not a constant.
const Term_* TermIteSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    if (args[0] == m->make_true()) {
        return args[1];
    }
    if (args[0] == m->make_false()) {
        return args[2];
    }
    if (args[1] == args[2]) {
        return args[1];
    }
    return m->do_make_term(s, args);
}

const Term_* GenericEqSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    const Term_* a = args[0];
    const Term_* b = args[1];
    if (a == b) {
        return m->make_true();
    }
    bool na = is_numeral(m, a);
    bool nb = is_numeral(m, b);
    if (na && nb) {
        return m->make_false();
    }
    if (m->is_array_type(a->get_symbol()->get_output_type(), nullptr, nullptr)) {
        // Constant arrays are equal exactly when their elements are, because an index sort is
        // never empty. This holds for elements that are not values too.
        if (m->is_array_const(a->get_symbol(), nullptr, nullptr) &&
            m->is_array_const(b->get_symbol(), nullptr, nullptr)) {
            return m->make_equal(a->get_child(0), b->get_child(0));
        }
        // Abstract values are admitted here, unlike in ArrayReadSimpl.
        if (is_value(m, a, true) && is_value(m, b, true)) {
            ValueCmp c = compare_array_values(m, a, b);
            if (c != ValueCmp::UNDECIDED) {
                return c == ValueCmp::EQUAL ? m->make_true() : m->make_false();
            }
            // The comparisons reused the manager's buffer, which may be args.
            args.assign({a, b});
        }
    }
    // A lone numeral goes to the right, so (= 5 x) is built as (= x 5). In the other cases the ids
    // decide, which makes both spellings one term.
    if (na != nb) {
        if (na) {
            std::swap(args[0], args[1]);
        }
    } else {
        order(args);
    }
    return m->do_make_term(s, args);
}

// Removes writes that have no effect or are overwritten. For write(write(a, 1, 5), 1, 7) the inner
// write is dropped, giving write(a, 1, 7); with different indices both writes stay.
const Term_* ArrayWriteSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    for (;;) {
        const Term_* a = args[0];
        const Term_* i = args[1];
        const Term_* v = args[2];
        const Term_* r = nullptr;
        if (m->is_array_write(a->get_symbol(), nullptr, nullptr)) {
            if (a->get_child(1) == i) {
                if (a->get_child(2) == v) {
                    r = a;
                } else {
                    // The inner write can no longer be seen through the outer one, so the write is
                    // redone on the array below it.
                    args[0] = a->get_child(0);
                    r = args_simpl(m, s, args);
                }
            }
        } else if (m->is_array_const(a->get_symbol(), nullptr, nullptr) && a->get_child(0) == v) {
            r = a;
        }
        if (r == nullptr) {
            // Writing back what the array already holds at that index changes nothing.
            if (m->is_array_read(v->get_symbol(), nullptr, nullptr) && v->get_child(0) == a &&
                v->get_child(1) == i) {
                r = a;
            } else {
                return args_simpl(m, s, args);
            }
        }
        if (r->get_symbol() != s) {
            return r;
        }
        // The result is itself a write with this symbol, so its parts go through the rules once
        // more. The loop ends when no rule applies or the result has another symbol.
        args.assign({r->get_child(0), r->get_child(1), r->get_child(2)});
    }
}

// Reads through the writes of an array value from the outside in. Reading index 1 of
// write(write(const(0), 1, 5), 2, 7) skips the write at 2 and returns 5. A constant array needs no
// value check, since its element is the same at every index.
const Term_* ArrayReadSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    const Term_* a = args[0];
    const Term_* i = args[1];
    if (m->is_array_const(a->get_symbol(), nullptr, nullptr)) {
        return a->get_child(0);
    }
    if (is_value(m, a, false) && is_value(m, i, false)) {
        const Term_* cur = a;
        for (;;) {
            if (m->is_array_const(cur->get_symbol(), nullptr, nullptr)) {
                return cur->get_child(0);
            }
            if (!m->is_array_write(cur->get_symbol(), nullptr, nullptr)) {
                break;
            }
            const Term_* e = m->make_equal(cur->get_child(1), i);
            if (e == m->make_true()) {
                return cur->get_child(2);
            }
            // An undecided index stops the walk: this write might be the one that is read, so it
            // must stay in the term.
            if (e != m->make_false()) {
                break;
            }
            // This write is provably at another index, so reading from the array below gives the
            // same element. If the walk stops later, the read is rebuilt on this shorter array.
            cur = cur->get_child(0);
        }
        // make_equal reused the manager's buffer, which may be args.
        args.assign({cur, i});
    }
    return args_simpl(m, s, args);
}

} // namespace termsimpl
} // namespace bron
