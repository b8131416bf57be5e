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
#include "theories/bv/word_clausifier_interface.h"

namespace bron {
namespace bv {

// Wraps a term for a log line; the text is made only when the line is written.
struct outshallow {
    Term_ const* term;
};
std::ostream& operator<<(std::ostream& out, outshallow t);

// Bit-blaster of bit-blast mode 0.
class WordClausifier : public WordClausifierInterface {
public:
    // An operator hook: bits for a term whose arguments have bits.
    typedef void (WordClausifier::*Hook)(ClauseSink*, Term_ const*);
    typedef std::vector<BvLit> Bits;

    // The configuration may be null (every setting then has its default).
    WordClausifier(TermManager* tm, Configuration::Theory::Bv* config);
    ~WordClausifier() override;
    WordClausifier(WordClausifier const&) = delete;
    WordClausifier& operator=(WordClausifier const&) = delete;

    void set_logger(Logger* logger) override;
    void set_termination_test(TerminationTest const* test) override { termination_test = test; }
    bool is_cached(Term_ const* t) override { return bit_cache.find(t) != bit_cache.end(); }
    bool get_bits(Term_ const* t, std::vector<BvLit>& out) override;
    BvLit bit_blast(Term_ const* t, ClauseSink* sink) override;
    void set_bits(Term_ const* t, ClauseSink* sink, std::vector<BvLit> const& bits) override;
    // Raises `error` when t (for null: a backtrack mark) is not on the trail.
    void retract_upto(Term_ const* t) override;
    bool bit_blast_theory_eq(BvLit l, Term_ const* a, Term_ const* b, ClauseSink* sink) override;
    void notify_interface_term(Term_ const* t, ClauseSink* sink) override;
    bool is_terminal(Term_ const* t) override;
    void push_backtrack_point() override { trail.push_back(nullptr); }
    void pop_backtrack_point() override { retract_upto(nullptr); }
    void set_fp_combination(FpBvCombination* c) override { fp_combination = c; }
    bool get_new_fp_terms(std::vector<Term_ const*>& out) override;
    // Raises `error` when t has no bits.
    bool make_bits(Term_ const* t, std::vector<BvLit>& bits, ClauseSink* sink) override;

    // Sets the hook of a tag, growing the table as needed.
    void register_hook(SymbolTag::tag tag, Hook hook);
    // The cached bits of a term, or null.
    Bits* lookup(Term_ const* t);
    // Dispatches one term to its hook or to the leaf fallbacks.
    void call_hook(ClauseSink* sink, Term_ const* u, SymbolTag::tag tag);
    // Raises the unsupported-term error; never returns.
    [[noreturn]] void fail(ClauseSink* sink, Term_ const* t);
    // Number of entries of the hook table.
    std::size_t hook_count() const { return hooks.size(); }
    // The terms in the order they received bits; null entries are backtrack marks.
    std::vector<Term_ const*> const& get_trail() const { return trail; }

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

    // Constant bits of a numeral; the sink is not used.
    void word_constant(ClauseSink* sink, Term_ const* t);
    // Fresh bits for a bit-vector term.
    void word_variable(ClauseSink* sink, Term_ const* t);
    // One fresh bit for a Boolean term.
    void bool_variable(ClauseSink* sink, Term_ const* t);
    // Fresh bits by the term's sort; false when the sort cannot be bit-blasted.
    bool generic_variable(ClauseSink* sink, Term_ const* t);
    // Fresh bits for a floating-point leaf, recorded as a new floating-point term.
    void fp_variable(ClauseSink* sink, Term_ const* t);
    // Two fresh bits for a rounding-mode leaf, recorded as a new floating-point term.
    void fp_rounding_variable(ClauseSink* sink, Term_ const* t);

    // A vector from the pool, empty.
    Bits* new_bits();
    // Frees a vector's storage and gives it back to the pool.
    void release_bits(Bits* v);
    // Caches v under t and pushes t on the trail.
    void store(Term_ const* t, Bits* v);

protected:
    // Whether a line of the given level can be written at all.
    bool logs(int level) const { return logger->verbosity >= level; }
    // Starts a line of the driver's section at a level, with the prefix.
    Logger& log(int level);
    // Writes one clause of the given literals.
    void clause(ClauseSink* sink, std::initializer_list<BvLit> lits);

    TermManager* manager; // not owned
    Configuration::Theory::Bv* config; // not owned; may be null
    Logger* logger;
    bool owns_logger = true;
    TerminationTest const* termination_test = nullptr;
    hsh::HashMap<Term_ const*, Bits*> bit_cache;
    std::vector<Term_ const*> trail;
    std::vector<Hook> hooks;
    MemoryPool<sizeof(Bits)> vector_pool;
    FpBvCombination* fp_combination = nullptr; // not owned
    std::vector<Term_ const*> new_fp_terms;
    std::vector<Term_ const*> work_stack;
};

} // namespace bv
} // namespace bron

#endif
