// Bit-vector formulas as linear integer arithmetic, for interpolating lazy
// bit-vector conflicts in LA(Z): a w-bit term becomes an integer holding its
// unsigned value; opaque terms and pieces of vectors get fresh variables,
// and side constraints (ranges, decompositions, wrap-around counters, bit
// definitions of non-linear operators) tie the integers to the vectors.
// The way back, from an integer interpolant to a bit-vector formula, is
// make_bv. Every encoding admits exactly the values the operator can take
// (only an operator with a zero constant divisor leaves its result free).
#ifndef BRON_THEORIES_BV_BV_ITP_LIA_ENCODER_H
#define BRON_THEORIES_BV_BV_ITP_LIA_ENCODER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"

namespace bron {

class Term_;
class TermManager;

namespace bv {
namespace lazy {

class BvLiaEncoder {
public:
    // A run of equal bits of a constant: lowest bit, length, bit value.
    struct BvChunk {
        std::uint64_t first;
        std::uint64_t length;
        bool value;
    };
    typedef hsh::HashMap<Term_ const*, Term_ const*> TermMap;

    // Source terms are read in src, integer terms made in dst (may be src).
    BvLiaEncoder(TermManager* src, TermManager* dst, bool flag);
    BvLiaEncoder(BvLiaEncoder const&) = delete;
    BvLiaEncoder& operator=(BvLiaEncoder const&) = delete;

    // (encoding of phi with the side constraints, the bit definitions); empties both lists.
    std::pair<Term_ const*, Term_ const*> operator()(Term_ const* phi);
    // Forgets every encoding but those of constants and numerals, and the decompositions.
    void clear_nonconst_cache();
    // The bit-vector formula of an integer formula over this encoder's
    // variables (unsigned reading with the flag); null when some part of it
    // has no bit-vector counterpart.
    Term_ const* make_bv(Term_ const* t, bool is_unsigned);

    // --- support ----------------------------------------------------------------
    // The cached encoding of t (t must be cached).
    Term_ const* get(Term_ const* t) const;
    // The width of t's bit-vector sort, 0 for another sort.
    std::size_t get_width(Term_ const* t) const;
    // The integer of bits hi down to lo of t.
    Term_ const* lia_variable(Term_ const* t, std::size_t hi, std::size_t lo);
    // A fresh ".sigma" (wrap) or ".bv" integer constant.
    Term_ const* get_fresh_var(bool wrap);
    // A fresh ".B" Boolean constant.
    Term_ const* get_fresh_bool_var();
    // A fresh ".sigma" v with (0 <= v) and (v <= n) appended.
    Term_ const* get_fresh_range_var(QNumber const& n);
    // Appends c to the current list.
    void push_constr(Term_ const* c) { current->push_back(c); }
    // Appends (lo <= v) and (v <= hi) as one constraint.
    void push_sigma_constr(Term_ const* v, QNumber const& lo, QNumber const& hi);
    void push_sigma_constr(Term_ const* v, QNumber const& n) { push_sigma_constr(v, QNumber(0), n); }
    // Appends the decomposition of t into its bits, once per t.
    void bitblast(Term_ const* t);
    // The atom: bit i of t is 1.
    Term_ const* get_bit(Term_ const* t, std::size_t i);
    // The atom: t is negative as a signed number.
    Term_ const* get_sign_bit(Term_ const* t);
    // t zero- or sign-extended to width w (source manager).
    Term_ const* extend(Term_ const* t, std::size_t w, bool zero);
    // True when t is a numeral; runs gets its runs of equal bits, lowest first.
    bool get_bv_number_chunks(Term_ const* t, std::vector<BvChunk>& runs) const;
    // The walk's callback: 1 skips the children, 2 descends.
    int visit(Term_ const* t, bool pre);

    // --- leaves and structural operators (each caches what it returns) -----------
    Term_ const* encode_constant(Term_ const* t);
    Term_ const* encode_bv_number(Term_ const* t);
    Term_ const* encode_equal(Term_ const* t);
    Term_ const* encode_bv_leq(Term_ const* t, bool strict, bool is_unsigned);
    Term_ const* encode_bv_concat(Term_ const* t);
    Term_ const* encode_bv_extract(Term_ const* t);
    Term_ const* encode_bv_zext(Term_ const* t);
    Term_ const* encode_bv_sext(Term_ const* t);
    Term_ const* encode_bv_not(Term_ const* t);

    // --- arithmetic and bitwise operators -----------------------------------------
    Term_ const* encode_bv_plus(Term_ const* t);
    Term_ const* encode_bv_times(Term_ const* t, bool defs);
    Term_ const* encode_bv_div(Term_ const* t, bool defs);
    Term_ const* encode_bv_rem(Term_ const* t, bool defs);
    Term_ const* encode_bv_shift(Term_ const* t, bool defs);
    Term_ const* encode_bv_and(Term_ const* t, bool defs);
    Term_ const* encode_bv_or(Term_ const* t, bool defs);
    Term_ const* encode_bv_xor(Term_ const* t, bool defs);
    // An integer equal to a * b for a w-bit a (decomposed into 0/1 variables).
    Term_ const* do_encode_bv_times(Term_ const* a, Term_ const* b, std::size_t w);
    // Quotient and remainder of a by b (either output may be null); a zero
    // divisor gives all ones and a, as bvudiv and bvurem do.
    void do_encode_bv_udiv_rem(Term_ const* a, Term_ const* b, std::size_t w, Term_ const** quot,
                               Term_ const** rem);
    // The integer (-1)*a + 2^w.
    Term_ const* do_get_bv_neg(Term_ const* a, std::size_t w);
    // The atom: v is the w-bit negation of a (0 for a = 0).
    Term_ const* neg_equal(Term_ const* v, Term_ const* a, std::size_t w);
    // Appends the clauses of r <=> (c ? a : b).
    void add_ite_constr(Term_ const* r, Term_ const* c, Term_ const* a, Term_ const* b);

    // Fresh integer variable -> the source term it stands for.
    TermMap& get_var_map() { return var_map; }
    // Source term -> its encoding.
    TermMap const& get_cache() const { return cache; }
    // The side constraints and definitions since the last operator() call.
    std::vector<Term_ const*> const& get_constraints() const { return constraints; }
    std::vector<Term_ const*> const& get_definitions() const { return definitions; }

private:
    // Makes the definition list current until destroyed.
    class InDefinitions;

    Term_ const* num(QNumber const& q);
    Term_ const* pow2(std::size_t n);
    Term_ const* fresh(char const* base, std::uint64_t& counter, bool boolean);
    // Appends 0 <= e <= 2^w - 1: the value of a term built from wrapped parts.
    void push_range(Term_ const* e, std::size_t w);
    // The unsigned value of a source numeral.
    bool numeral_value(Term_ const* t, QNumber* q) const;
    // A fresh range variable a with the clauses making it the magnitude of u (s: u is negative).
    Term_ const* magnitude_var(Term_ const* u, Term_ const* s, std::size_t w);
    // The result clauses of a signed division (or remainder) of magnitude r, by the operands' signs.
    void push_by_signs(Term_ const* v, Term_ const* r, Term_ const* sx, Term_ const* sy, bool rem, std::size_t w);
    // The bitwise operators: op 0 and, 1 or, 2 xor.
    Term_ const* bitwise(Term_ const* t, bool defs, int op);
    // Caches e for t and returns it.
    Term_ const* put(Term_ const* t, Term_ const* e);

    friend Term_ const* get_lia_encoding(TermManager*, Term_ const*, hsh::HashMap<Term_ const*, Term_ const*>&,
                                         std::vector<Term_ const*>&);

    TermManager* src;
    TermManager* dst;
    TermMap cache;
    TermMap var_map;
    std::vector<Term_ const*> constraints;
    std::vector<Term_ const*> definitions;
    std::vector<Term_ const*>* current;
    hsh::HashSet<Term_ const*> bitblasted;
    bool defs_switch;
    std::uint64_t bv_count = 0;
    std::uint64_t sigma_count = 0;
    std::uint64_t bool_count = 0;
};

// The integer encoding of t in tm itself; constants keep the variables the
// cache gives them; constraints gets the side constraints and definitions,
// cache every encoding made.
Term_ const* get_lia_encoding(TermManager* tm, Term_ const* t, hsh::HashMap<Term_ const*, Term_ const*>& cache,
                              std::vector<Term_ const*>& constraints);

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
