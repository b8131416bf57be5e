#ifndef BRON_THEORIES_BV_WORD_CLAUSIFIER_H
#define BRON_THEORIES_BV_WORD_CLAUSIFIER_H

// The gate-level bit-blaster: every bit of every subterm is a literal of the
// sink, and each operator's circuit writes its clauses straight into the sink.
// Gates fold constant and repeated inputs and share nothing else; sharing of
// subterms comes from the bit cache.

#include <ostream>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/pool.h"
#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "theories/bv/clausifier_common.h"

namespace bron {
namespace bv {

// Bit-blaster of bit-blast mode 0.
class WordClausifier : public ClausifierCommon {
public:
    // An operator hook: bits for a term whose arguments have bits.
    typedef void (WordClausifier::*Hook)(ClauseSink*, Term_ const*);
    typedef std::vector<BvLit> Bits;

    // The configuration may be null (every setting then has its default).
    WordClausifier(TermManager* tm, Configuration::Theory::Bv* config);
    ~WordClausifier() override = default;
    WordClausifier(WordClausifier const&) = delete;
    WordClausifier& operator=(WordClausifier const&) = delete;

    bool is_cached(Term_ const* t) override { return cache.contains(t); }
    bool get_bits(Term_ const* t, std::vector<BvLit>& out) override;
    BvLit bit_blast(Term_ const* t, ClauseSink* sink) override;
    void set_bits(Term_ const* t, ClauseSink* sink, std::vector<BvLit> const& bits) override;
    // Raises `error` when t (for null: a backtrack mark) is not on the trail.
    void retract_upto(Term_ const* t) override;
    bool bit_blast_theory_eq(BvLit l, Term_ const* a, Term_ const* b, ClauseSink* sink) override;
    void notify_interface_term(Term_ const* t, ClauseSink* sink) override;
    void push_backtrack_point() override { cache.trail.push_back(nullptr); }
    void pop_backtrack_point() override { retract_upto(nullptr); }
    // Raises `error` when t has no bits.
    bool make_bits(Term_ const* t, std::vector<BvLit>& bits, ClauseSink* sink) override;

    // Sets the hook of a tag, growing the table as needed.
    void register_hook(SymbolTag::tag tag, Hook hook);
    // The cached bits of a term, or null.
    Bits* lookup(Term_ const* t) { return cache.lookup(t); }
    // Dispatches one term to its hook or to the leaf fallbacks.
    void call_hook(ClauseSink* sink, Term_ const* u, SymbolTag::tag tag);
    // Raises the unsupported-term error; never returns.
    [[noreturn]] void fail(ClauseSink* sink, Term_ const* t);
    // Number of entries of the hook table.
    std::size_t hook_count() const { return hooks.size(); }
    // The terms in the order they received bits; null entries are backtrack marks.
    std::vector<Term_ const*> const& get_trail() const { return cache.trail; }

    // Gates: the output literal, folding constant and repeated inputs first.
    BvLit bit_not(BvLit a) { return -a; }
    BvLit bit_and(ClauseSink* sink, BvLit a, BvLit b);
    BvLit bit_or(ClauseSink* sink, BvLit a, BvLit b);
    BvLit bit_xor(ClauseSink* sink, BvLit a, BvLit b);
    BvLit bit_ite(ClauseSink* sink, BvLit s, BvLit t, BvLit e);
    // out[i] = x[i] and y[i] for every index of x; out is sized by the caller.
    void word_and(ClauseSink* sink, Bits& out, Bits const* x, Bits const* y);

    // The literal of x = y; the last general bit defines out when it is given.
    BvLit word_equal(ClauseSink* sink, Bits const* x, Bits const* y, BvLit out);
    // A pooled one-bit vector of x < y (unsigned); the caller owns it.
    Bits* word_ult(ClauseSink* sink, Bits const* x, Bits const* y, BvLit out);
    // A pooled one-bit vector of x <= y (unsigned); the caller owns it.
    Bits* word_ule(ClauseSink* sink, Bits const* x, Bits const* y, BvLit out);
    // Caches the one bit of an equality term, ending in the sink's proxy when asked.
    void word_equal(ClauseSink* sink, Term_ const* t, bool use_proxy);
    // The hook of equality atoms.
    void word_equal(ClauseSink* sink, Term_ const* t) { word_equal(sink, t, true); }
    // The hook of one-bit comparison terms, which have no variable of their own.
    void word_equal_noproxy(ClauseSink* sink, Term_ const* t) { word_equal(sink, t, false); }

    // Sum and carry of a + b + c, folding constant and repeated inputs.
    void full_adder(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit a, BvLit b, BvLit c);
    // A pooled vector of x + y modulo 2^n; the caller owns it.
    Bits* word_add(ClauseSink* sink, Bits const* x, Bits const* y);
    // A pooled vector of -x modulo 2^n; the caller owns it.
    Bits* word_neg(ClauseSink* sink, Bits const* x);
    // A pooled vector of x shifted right by the word s, filled with the sign bit when arithmetic.
    Bits* word_sr(ClauseSink* sink, Bits const* x, Bits const* s, bool arithmetic);
    // A pooled vector of x shifted left by the word s.
    Bits* word_sl(ClauseSink* sink, Bits const* x, Bits const* s);
    // The bits of a right-shift term; a numeral amount is wired.
    Bits* word_sr(ClauseSink* sink, Term_ const* t, bool arithmetic);

    // Hooks of the bit-vector operators.
    void word_not(ClauseSink* sink, Term_ const* t);
    void word_and(ClauseSink* sink, Term_ const* t);
    void word_or(ClauseSink* sink, Term_ const* t);
    void word_xor(ClauseSink* sink, Term_ const* t);
    void word_lsl(ClauseSink* sink, Term_ const* t);
    void word_lsr(ClauseSink* sink, Term_ const* t);
    void word_asr(ClauseSink* sink, Term_ const* t);
    void word_rol(ClauseSink* sink, Term_ const* t);
    void word_ror(ClauseSink* sink, Term_ const* t);
    void word_sel(ClauseSink* sink, Term_ const* t);
    void word_concat(ClauseSink* sink, Term_ const* t);
    void word_zext(ClauseSink* sink, Term_ const* t);
    void word_sext(ClauseSink* sink, Term_ const* t);
    void word_neg(ClauseSink* sink, Term_ const* t);
    void word_add(ClauseSink* sink, Term_ const* t);
    void word_sub(ClauseSink* sink, Term_ const* t);
    // Hooks of the predicates and connectives.
    void word_ult(ClauseSink* sink, Term_ const* t);
    void word_ule(ClauseSink* sink, Term_ const* t);
    void word_slt(ClauseSink* sink, Term_ const* t);
    void word_sle(ClauseSink* sink, Term_ const* t);
    void bool_not(ClauseSink* sink, Term_ const* t);
    void bool_and(ClauseSink* sink, Term_ const* t);
    void bool_or(ClauseSink* sink, Term_ const* t);
    void bool_iff(ClauseSink* sink, Term_ const* t);
    void bool_true(ClauseSink* sink, Term_ const* t);
    void bool_false(ClauseSink* sink, Term_ const* t);
    // The hook of operators whose circuits this clausifier lacks: refuses the term.
    void unsupported(ClauseSink* sink, Term_ const* t) { fail(sink, t); }

    // The primitives under the names of the shared arithmetic circuits.
    struct Ops;
    // Hooks of products: by a numeral first factor when there is one, else the array multiplier.
    void word_mul(ClauseSink* sink, Term_ const* t);
    void word_mul_by_constant(ClauseSink* sink, Term_ const* t);
    void word_mul_generic(ClauseSink* sink, Term_ const* t);
    // Hooks of the quotients and remainders.
    void word_udiv(ClauseSink* sink, Term_ const* t);
    void word_urem(ClauseSink* sink, Term_ const* t);
    void word_sdiv(ClauseSink* sink, Term_ const* t);
    void word_srem(ClauseSink* sink, Term_ const* t);
    // Unsigned and signed dividers: overwrite every entry of q and r (sized as a).
    void word_udiv_simple(ClauseSink* sink, Bits const* a, Bits const* b, Bits* q, Bits* r);
    void word_sdiv_simple(ClauseSink* sink, Bits const* a, Bits const* b, Bits* q, Bits* r);
    // Frees v where b is zero in division-by-zero mode 1; nothing otherwise.
    void word_div_complete_semantics(ClauseSink* sink, Bits const* b, Bits* v);
    // The two bits of a rounding-mode constant.
    Bits fp_rounding(IEEEFloat::rounding_mode mode) const;
    // The hook of fp.to_sbv (fp.to_ubv reaches it as an extraction of a wider one).
    void fp_to_bv(ClauseSink* sink, Term_ const* t);
    // The hook of the IEEE bit pattern of a floating-point term: a copy of its bits.
    void fp_as_ieeebv(ClauseSink* sink, Term_ const* t);

    // Constant bits of a numeral; the sink is not used.
    void word_constant(ClauseSink* sink, Term_ const* t);
    // Fresh bits for a bit-vector term.
    void word_variable(ClauseSink* sink, Term_ const* t);
    // One fresh bit for a Boolean term.
    void bool_variable(ClauseSink* sink, Term_ const* t);
    // Fresh bits by the term's sort; false when the sort cannot be bit-blasted.
    bool generic_variable(ClauseSink* sink, Term_ const* t);
    // Bits for a floating-point leaf: the combination's, or fresh ones recorded as a new floating-point term.
    void fp_variable(ClauseSink* sink, Term_ const* t);
    // Bits for a rounding-mode leaf: constant for the four constants, else shared as a floating-point leaf's.
    void fp_rounding_variable(ClauseSink* sink, Term_ const* t);
    // The combination's bits for a leaf of the floating-point side, or width fresh ones recorded as a new floating-point term.
    void shared_leaf(ClauseSink* sink, Term_ const* t, std::size_t width);

    // A vector from the pool, empty.
    Bits* new_bits() { return cache.make(); }
    // Frees a vector's storage and gives it back to the pool.
    void release_bits(Bits* v) { cache.release(v); }
    // Caches v under t and pushes t on the trail.
    void store(Term_ const* t, Bits* v) { cache.store(t, v); }

protected:
    // Writes one clause of the given literals.
    void clause(ClauseSink* sink, std::initializer_list<BvLit> lits);
    // The full adder's step without its header line.
    void add_step(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit a, BvLit b, BvLit c);
    // The bits of child i of t.
    Bits const& child_bits(Term_ const* t, std::size_t i) { return *lookup(t->get_child(i)); }
    // The proxy of an atom, or 0 when the sink offers none.
    BvLit proxy_of(ClauseSink* sink, Term_ const* t);
    // Signed comparison over the unsigned comparison r of the whole words.
    void signed_compare(ClauseSink* sink, Term_ const* t, Bits* r);

    BitCache<BvLit> cache;
    std::vector<Hook> hooks;
};

} // namespace bv
} // namespace bron

#endif
