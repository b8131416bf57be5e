// The generated rewrite rules on the term manager: numerals from its numeral
// table, widths from bit-vector sorts, values compared exactly.
#ifndef BRON_SIMPLIFY_TERM_RULE_SUPPORT_H
#define BRON_SIMPLIFY_TERM_RULE_SUPPORT_H

#include "foundation/qnumber.h"
#include "simplify/rewrite_rule_support.h"
#include "simplify/rewrite_rule_values.h"
#include "terms/term_manager.h"

namespace bron {
namespace genrules {

// Answers what the rules ask about a term, its value and its width straight from the manager, so a
// rule needs no term structure of its own here. A numeral is recognised by the root symbol alone.
template <>
struct RuleSupport<TermManager> {
    using Term = Term_;
    using Value = QNumber;

    static bool is_numeral(TermManager* m, const Term_* t) { return m->is_number(t->get_symbol(), nullptr); }
    static bool numeral(TermManager* m, const Term_* t, QNumber* v) { return m->is_number(t->get_symbol(), v); }
    // Goes through a local size_t, which is what the sort test fills in, and leaves *w untouched
    // when the term's sort is not a bit-vector.
    static bool width(TermManager* m, const Term_* t, unsigned long* w)
    {
        std::size_t x = 0;
        if (!m->is_bv_type(t->get_symbol()->get_output_type(), &x)) {
            return false;
        }
        *w = x;
        return true;
    }
    // Tests for one given constant. The value -1 is special: it asks for all ones at the term's
    // own width, so at width 4 it matches 15.
    static bool has_value(TermManager* m, const Term_* t, long k)
    {
        QNumber v;
        if (!numeral(m, t, &v)) {
            return false;
        }
        if (k != -1) {
            return v == k;
        }
        // Only k == -1 gets here. A numeral without a bit-vector sort has no width and so does not
        // match.
        unsigned long w = 0;
        return width(m, t, &w) && RuleValues::is_all_ones(v, w);
    }
    static int cmp(const QNumber& a, const QNumber& b) { return RuleValues::cmp(a, b); }
    static int cmp_uint(const QNumber& a, unsigned long k) { return RuleValues::cmp_uint(a, k); }
    static bool is_pow2(const QNumber& v, unsigned long* n) { return RuleValues::is_pow2(v, n); }
    static bool sum_fits(const QNumber& a, const QNumber& b, unsigned long w) { return RuleValues::sum_fits(a, b, w); }
    static const Term_* literal(TermManager* m, long k, unsigned long w)
    {
        return m->make_bv_number(RuleValues::literal(k, w), w);
    }
    static const Term_* uint_numeral(TermManager* m, unsigned long n, unsigned long w)
    {
        return m->make_bv_number(RuleValues::literal(static_cast<long>(n), w), w);
    }
    static const Term_* true_term(TermManager* m) { return m->make_true(); }
    static const Term_* false_term(TermManager* m) { return m->make_false(); }
};

}  // namespace genrules
}  // namespace bron

#endif
