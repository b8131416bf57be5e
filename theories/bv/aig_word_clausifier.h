#ifndef BRON_THEORIES_BV_AIG_WORD_CLAUSIFIER_H
#define BRON_THEORIES_BV_AIG_WORD_CLAUSIFIER_H

// The bit-blaster of bit-blast modes 1 and 2: hooks only build hash-consed
// and-inverter-graph nodes, and a cone is converted to clauses when an atom
// asks for its literal, so structural sharing acts across all atoms and a
// node is encoded once however many atoms use it.

#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "aig/aig_manager.h"
#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/pool.h"
#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "theories/bv/clausifier_common.h"

namespace bron {
namespace bv {

// The adapter between a conversion and the target sink, built for one conversion.
struct AigClauseSink {
    typedef BvLit Lit;

    TermManager* manager;
    ClauseSink* target;
    hsh::HashMap<unsigned long, BvLit>* node_lits;
    std::vector<unsigned long>* level; // null when no backtrack point is open
    BvLit root_lit = l_undef;
    unsigned long proxy_node = 0;
    BvLit proxy_lit = l_undef;

    // Whether the node of reference g has a literal.
    bool has(unsigned long g) const { return node_lits->find(g & ~1UL) != node_lits->end(); }
    // The literal of reference g (its node must have one).
    BvLit lit(unsigned long g) const
    {
        BvLit l = node_lits->find(g & ~1UL)->second;
        return AigManager::is_negated(g) ? -l : l;
    }
    // Gives the node of g a literal: the proxy when offered for it, else a fresh one.
    BvLit encode(unsigned long g);
    // Writes one clause to the target.
    void add(std::vector<BvLit> const& lits);
};

// Wraps a reference list for a log line: "[ id, ..., id, ]", last first.
struct outaiglist {
    AigManager const* graph;
    std::vector<unsigned long> const* refs;
};
std::ostream& operator<<(std::ostream& out, outaiglist l);

// Bit-blaster of bit-blast modes 1 and 2.
class AigWordClausifier : public ClausifierCommon {
public:
    // An operator hook: graph nodes for a term whose arguments have bits.
    typedef void (AigWordClausifier::*Hook)(Term_ const*);
    typedef std::vector<unsigned long> Refs;

    // The configuration may be null (every setting then has its default).
    AigWordClausifier(TermManager* tm, Configuration::Theory::Bv* config);
    ~AigWordClausifier() override = default;
    AigWordClausifier(AigWordClausifier const&) = delete;
    AigWordClausifier& operator=(AigWordClausifier const&) = delete;

    bool is_cached(Term_ const* t) override { return cache.contains(t); }
    // Only leaves expose bits; a bit without a SAT variable reads 0.
    bool get_bits(Term_ const* t, std::vector<BvLit>& out) override;
    // Any cached term: a node without a literal is computed from its operands.
    bool get_bit_values(Term_ const* t, std::function<bool(BvLit)> const& holds, std::vector<bool>& out) override;
    BvLit bit_blast(Term_ const* t, ClauseSink* sink) override;
    void set_bits(Term_ const* t, ClauseSink* sink, std::vector<BvLit> const& bits) override;
    // Raises `error` when t is not on the trail; null empties it.
    void retract_upto(Term_ const* t) override;
    bool bit_blast_theory_eq(BvLit l, Term_ const* a, Term_ const* b, ClauseSink* sink) override;
    // Graph nodes only; writes no clause.
    void notify_interface_term(Term_ const* t, ClauseSink* sink) override;
    void push_backtrack_point() override { node_levels.emplace_back(); }
    void pop_backtrack_point() override;
    // Raises `error` when t has no bits.
    bool make_bits(Term_ const* t, std::vector<BvLit>& bits, ClauseSink* sink) override;

    // Sets the hook of a tag, growing the table as needed.
    void register_hook(SymbolTag::tag tag, Hook hook);
    // The cached references of a term, or null.
    Refs* lookup(Term_ const* t) { return cache.lookup(t); }
    // Graph nodes for t and its subterms; the reference of t's bit 0.
    unsigned long bit_blast(Term_ const* t);
    // Dispatches one term to its hook or to the leaf fallbacks.
    void call_hook(Term_ const* u, SymbolTag::tag tag);
    // Raises the unsupported-term error; never returns.
    [[noreturn]] void fail(Term_ const* t);
    // Number of entries of the hook table.
    std::size_t hook_count() const { return hooks.size(); }
    // The graph.
    AigManager& graph() { return aig; }
    // The terms in the order they received bits.
    std::vector<Term_ const*> const& get_trail() const { return cache.trail; }
    // The literal of a graph node, 0 when it has none.
    BvLit node_literal(unsigned long g) const;

    // Constant bits of a numeral.
    void word_constant(Term_ const* t);
    // Fresh inputs for a bit-vector term.
    void word_variable(Term_ const* t);
    // Fresh inputs by the term's sort; false when the sort cannot be bit-blasted.
    bool generic_variable(Term_ const* t);
    // Fresh inputs for a floating-point leaf, tied to the combination's bits or recorded as a new floating-point term.
    void fp_variable(Term_ const* t);
    // Bits for a rounding-mode leaf: constant for the four constants, else shared as a floating-point leaf's.
    void fp_rounding_variable(Term_ const* t);
    // Width fresh inputs for a leaf of the floating-point side, tied to the combination's bits or recorded as a new floating-point term.
    void shared_leaf(Term_ const* t, std::size_t width);

    // Circuits: pooled result vectors, owned by the caller.
    Refs* word_equal(Refs const& x, Refs const& y);
    Refs* word_ult(Refs const& x, Refs const& y);
    Refs* word_ule(Refs const& x, Refs const& y);
    void full_adder(unsigned long& sum, unsigned long& carry, unsigned long a, unsigned long b, unsigned long c);
    Refs* word_add(Refs const& x, Refs const& y);
    Refs* word_neg(Refs const& x);
    Refs* word_sr(Refs const& x, Refs const& s, bool arithmetic);
    Refs* word_sl(Refs const& x, Refs const& s);
    Refs* word_sr(Term_ const* t, bool arithmetic);

    // Hooks.
    void word_not(Term_ const* t);
    void word_and(Term_ const* t);
    void word_or(Term_ const* t);
    void word_xor(Term_ const* t);
    void word_lsl(Term_ const* t);
    void word_lsr(Term_ const* t);
    void word_asr(Term_ const* t);
    void word_rol(Term_ const* t);
    void word_ror(Term_ const* t);
    void word_sel(Term_ const* t);
    void word_concat(Term_ const* t);
    void word_zext(Term_ const* t);
    void word_sext(Term_ const* t);
    void word_neg(Term_ const* t);
    void word_add(Term_ const* t);
    void word_sub(Term_ const* t);
    void word_ult(Term_ const* t);
    void word_ule(Term_ const* t);
    void word_slt(Term_ const* t);
    void word_sle(Term_ const* t);
    void word_equal(Term_ const* t);
    void bool_not(Term_ const* t);
    void bool_and(Term_ const* t);
    void bool_or(Term_ const* t);
    void bool_iff(Term_ const* t);
    void bool_true(Term_ const* t);
    void bool_false(Term_ const* t);
    // The hook of operators whose circuits this clausifier lacks: refuses the term.
    void unsupported(Term_ const* t) { fail(t); }

    // The primitives under the names of the shared arithmetic circuits.
    struct Ops;
    // Hooks of products: by a numeral first factor when there is one, else the array multiplier.
    void word_mul(Term_ const* t);
    void word_mul_by_constant(Term_ const* t);
    void word_mul_generic(Term_ const* t);
    // Hooks of the quotients and remainders.
    void word_udiv(Term_ const* t);
    void word_urem(Term_ const* t);
    void word_sdiv(Term_ const* t);
    void word_srem(Term_ const* t);
    // Unsigned and signed dividers: overwrite every entry of q and r (sized as a).
    void word_udiv_simple(Refs const* a, Refs const* b, Refs* q, Refs* r);
    void word_sdiv_simple(Refs const* a, Refs const* b, Refs* q, Refs* r);
    // Frees v where b is zero in division-by-zero mode 1; nothing otherwise.
    void word_div_complete_semantics(Refs const* b, Refs* v);
    // The two bits of a rounding-mode constant.
    Refs fp_rounding(IEEEFloat::rounding_mode mode) const;
    // The hook of fp.to_sbv (fp.to_ubv reaches it as an extraction of a wider one).
    void fp_to_bv(Term_ const* t);
    // The hook of the IEEE bit pattern of a floating-point term: a copy of its bits.
    void fp_as_ieeebv(Term_ const* t);

    // A vector from the pool, empty.
    Refs* new_refs() { return cache.make(); }
    // Frees a vector's storage and gives it back to the pool.
    void release_refs(Refs* v) { cache.release(v); }
    // Caches v under t and pushes t on the trail.
    void store(Term_ const* t, Refs* v) { cache.store(t, v); }

private:
    // The references of child i of t.
    Refs const& child_refs(Term_ const* t, std::size_t i) { return *lookup(t->get_child(i)); }
    // A fresh input.
    unsigned long fresh_input() { return aig.aig_var(next_input++); }
    // The adapter for one conversion into sink.
    AigClauseSink adapter(ClauseSink* sink);
    // Converts r for the adapter: Tseitin, or cut-based in bit-blast mode 2.
    void convert(unsigned long r, AigClauseSink& a);
    // The literal of r, converting its cone when needed.
    BvLit literal_of(unsigned long r, ClauseSink* sink);
    // Writes (-c, l) and (-l, c).
    void tie(ClauseSink* sink, BvLit c, BvLit l);
    // Signed comparison over the unsigned comparison r of the whole words.
    void signed_compare(Term_ const* t, Refs* r);

    AigManager aig;
    bool cut_based;
    int next_input = 2;
    BitCache<unsigned long> cache;
    hsh::HashMap<unsigned long, BvLit> node_lits;
    std::vector<std::vector<unsigned long>> node_levels;
    std::vector<Hook> hooks;
};

} // namespace bv
} // namespace bron

#endif
