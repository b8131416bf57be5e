// What the generated rewrite rules need besides the term manager's family
// tests and builders. The matchers are templates over the manager type M and
// reach numerals, widths and values only through RuleSupport<M>, which a
// manager type specialises with these static members:
//
//   using Term = ...;                     the term node type
//   using Value = ...;                    the value of a numeral
//   bool is_numeral(M*, const Term*)
//   bool numeral(M*, const Term*, Value* v)
//                                         the value of a numeral; false for another term
//   bool width(M*, const Term*, unsigned long* w)
//                                         width of a bit-vector term; false for another sort
//   bool has_value(M*, const Term*, long k)
//                                         a numeral of value k (0 or 1), or for k = -1 of
//                                         value 2^w - 1 at its own width w
//   int cmp(const Value&, const Value&)   sign of a - b
//   int cmp_uint(const Value&, unsigned long k)
//                                         sign of a - k
//   bool is_pow2(const Value&, unsigned long* n)
//                                         value 2^n for some n >= 0
//   bool sum_fits(const Value&, const Value&, unsigned long w)
//                                         a + b < 2^w
//   const Term* literal(M*, long k, unsigned long w)
//                                         numeral of k in w bits, two's complement for -1
//   const Term* uint_numeral(M*, unsigned long n, unsigned long w)
//   const Term* true_term(M*), false_term(M*)
#ifndef BRON_SIMPLIFY_REWRITE_RULE_SUPPORT_H
#define BRON_SIMPLIFY_REWRITE_RULE_SUPPORT_H

namespace bron {
namespace genrules {

template <class M>
struct RuleSupport;

struct RuleInfo {
    int seq;
    const char* class_name;
    const char* text;
    const char* applicant;  // SymbolTag enumerator name
    int set;                // 0: standard set, 1: preprocessing set
    bool gated;             // fires only while theory.bv.div_by_zero_mode is 0
};

}  // namespace genrules
}  // namespace bron

#endif
