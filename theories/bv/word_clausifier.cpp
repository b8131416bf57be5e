// The gate-level bit-blaster's driver: the hook table, the iterative walk,
// the bit cache with its trail, and the interface the solvers call.

#include "theories/bv/word_clausifier.h"

#include <new>

#include "foundation/termination_test.h"
#include "terms/data_type.h"
#include "theories/bv/operator_hooks.h"
#include "theories/bv/word_walk.h"

namespace bron {
namespace bv {

// Drives the translation of terms into bits. bit_blast walks a term and sends its subterms through
// call_hook, where the hook table, the numeral case and the fresh-variable case are tried in that
// order. Bits are cached under their term and noted on a trail, which retract_upto cuts back to
// undo them. A hook reads its arguments' bits from the cache, so children must be done before
// their parent.
WordClausifier::WordClausifier(TermManager* tm, Configuration::Theory::Bv* cfg)
    : ClausifierCommon(tm, cfg, "BV:Word clausifier - ")
{
    // Room for every bit-blastable operator, so the table is keyed the same
    // way in both builds whichever hooks are present.
    hooks.resize(SymbolTag::FP_AS_IEEEBV + 1, nullptr);
    register_operator_hooks(*this);
    // The shared registration leaves this tag out; with a null entry the comparison would get free
    // bits unrelated to its arguments.
    register_hook(SymbolTag::BV_COMP, static_cast<Hook>(&WordClausifier::word_equal_noproxy));
}

void WordClausifier::clause(ClauseSink* sink, std::initializer_list<BvLit> lits)
{
    // Leftover literals in the sink's buffer would weaken the new clause, so it is emptied first.
    sink->clause.clear();
    sink->clause.insert(sink->clause.end(), lits.begin(), lits.end());
    sink->add_clause();
}

void WordClausifier::register_hook(SymbolTag::tag tag, Hook hook) { set_hook(hooks, tag, hook); }

bool WordClausifier::get_bits(Term_ const* t, std::vector<BvLit>& out)
{
    Bits* v = lookup(t);
    if (v == nullptr) {
        return false;
    }
    out = *v;
    return true;
}

BvLit WordClausifier::bit_blast(Term_ const* t, ClauseSink* sink)
{
    walk(cache, hooks, t, [&](Term_ const* u, SymbolTag::tag tag) { call_hook(sink, u, tag); });
    // Only the lowest bit is returned, which is the whole result for a Boolean term; get_bits
    // gives all bits of a wider one.
    return (*lookup(t))[0];
}

void WordClausifier::call_hook(ClauseSink* sink, Term_ const* u, SymbolTag::tag tag)
{
    before_hook(u);
    // The tag may lie beyond the table, so the size is checked before the entry.
    if (tag < hooks.size() && hooks[tag] != nullptr) {
        (this->*hooks[tag])(sink, u);
        return;
    }
    if (logs(1)) {
        log(1) << "no hook for " << outshallow{u} << endlog;
    }
    Symbol const* s = u->get_symbol();
    bool const numeral = manager->is_number(s, nullptr);
    if (numeral) {
        word_constant(nullptr, u);
        return;
    }
    if (generic_variable(sink, u)) {
        return;
    }
    log_unsupported(u);
    fail(sink, u);
}

void WordClausifier::fail(ClauseSink*, Term_ const* t)
{
    // The clausifier's own error, so that handlers of either class catch it.
    throw error("not supported: " + t->to_shallow_str());
}

void WordClausifier::retract_upto(Term_ const* t)
{
    // Find the stop first, so that a bad request changes nothing.
    std::size_t const stop = cache.trail_end_of(t);
    if (stop == 0) {
        if (t == nullptr) {
            throw error("no backtrack point to pop");
        }
        throw error("retracting a term that has no bits: " + t->to_shallow_str());
    }
    // The stop is one past the entry found, so that entry goes as well: with the trail a, mark, b,
    // retracting the mark has stop 2 and keeps one entry, a.
    cache.pop_to(stop - 1);
}

bool WordClausifier::bit_blast_theory_eq(BvLit lit, Term_ const* a, Term_ const* b, ClauseSink* sink)
{
    Bits* x = lookup(a);
    if (x == nullptr) {
        bit_blast(a, sink);
        x = lookup(a);
    }
    Bits* y = lookup(b);
    if (y == nullptr) {
        bit_blast(b, sink);
        y = lookup(b);
    }
    for (std::size_t i = 0; i < x->size(); ++i) {
        // Opposite literals in one position, such as p and -p or true and false, mean the words
        // can never be equal. The false result tells the caller that no clause about lit was
        // written.
        if ((*y)[i] == -(*x)[i]) {
            return false;
        }
    }
    BvLit e = word_equal(sink, x, y, l_undef);
    // Together the two clauses make lit equivalent to the equality literal.
    clause(sink, {e, -lit});
    clause(sink, {-e, lit});
    return true;
}

void WordClausifier::set_bits(Term_ const* t, ClauseSink* sink, std::vector<BvLit> const& bits)
{
    // A term that already has bits keeps them, and clauses equate them pairwise with the given
    // ones; otherwise the given literals become its bits without a clause.
    if (Bits* v = lookup(t)) {
        for (std::size_t i = 0; i < bits.size(); ++i) {
            clause(sink, {-(*v)[i], bits[i]});
            clause(sink, {(*v)[i], -bits[i]});
        }
        return;
    }
    Bits* v = new_bits();
    *v = bits;
    store(t, v);
}

bool WordClausifier::make_bits(Term_ const* t, std::vector<BvLit>& bits, ClauseSink* sink)
{
    Bits* v = lookup(t);
    if (v == nullptr) {
        throw error("no bits to copy for: " + t->to_shallow_str());
    }
    bits.resize(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) {
        // Each copy is a fresh variable tied to its bit in both directions. The copies are not
        // stored in the cache, so retracting t does not touch them.
        BvLit d = sink->new_atom();
        bits[i] = d;
        clause(sink, {-d, (*v)[i]});
        clause(sink, {d, -(*v)[i]});
    }
    return true;
}

void WordClausifier::notify_interface_term(Term_ const* t, ClauseSink* sink)
{
    // The bits of a cached term are kept, and no clause is written for it.
    if (!is_cached(t)) {
        bit_blast(t, sink);
    }
}

} // namespace bv
} // namespace bron
