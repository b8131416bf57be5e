#ifndef BRON_THEORIES_BV_WORD_CLAUSIFIER_INTERFACE_H
#define BRON_THEORIES_BV_WORD_CLAUSIFIER_INTERFACE_H

// The bit-blaster as the theory solvers drive it, and the listener through
// which the floating-point/bit-vector combination reaches the solvers.

#include <cstddef>
#include <functional>
#include <vector>

#include "foundation/exception.h"
#include "terms/term.h"
#include "theories/bv/clause_sink.h"

namespace bron {

class FpBvCombination;
class Logger;
class TerminationTest;
class Term_;

namespace bv {

// A bit-blaster keeping a bit cache and a trail of the terms it gave bits.
class WordClausifierInterface {
public:
    // The clausifiers' error.
    BRON_NESTED_ERROR(error);

    virtual ~WordClausifierInterface() = default;
    // Logs through the given logger from now on.
    virtual void set_logger(Logger* logger) = 0;
    // Polled before each operator hook.
    virtual void set_termination_test(TerminationTest const* test) = 0;
    // Whether the term has cached bits.
    virtual bool is_cached(Term_ const* t) = 0;
    // The term's cached bits into out; false, out untouched, when it has none.
    virtual bool get_bits(Term_ const* t, std::vector<BvLit>& out) = 0;
    // The values of the term's cached bits (bit 0 first) when holds tells
    // which literals are true; false, out untouched, when it has none.
    virtual bool get_bit_values(Term_ const* t, std::function<bool(BvLit)> const& holds, std::vector<bool>& out)
    {
        std::vector<BvLit> bits;
        if (!get_bits(t, bits)) {
            return false;
        }
        out.assign(bits.size(), false);
        for (std::size_t i = 0; i < bits.size(); ++i) {
            out[i] = holds(bits[i]);
        }
        return true;
    }
    // Gives t and its subterms bits through the sink; returns bit 0 of t.
    virtual BvLit bit_blast(Term_ const* t, ClauseSink* sink) = 0;
    // Records bits for an uncached term, or ties a cached term's bits to them.
    virtual void set_bits(Term_ const* t, ClauseSink* sink, std::vector<BvLit> const& bits) = 0;
    // Pops the trail down to and including t (null: the last backtrack mark).
    virtual void retract_upto(Term_ const* t) = 0;
    // Makes l equivalent to a = b at the bit level; false when that is false.
    virtual bool bit_blast_theory_eq(BvLit l, Term_ const* a, Term_ const* b, ClauseSink* sink) = 0;
    // Bit-blasts t unless it has bits.
    virtual void notify_interface_term(Term_ const* t, ClauseSink* sink) = 0;
    // Whether t is a leaf for the theory combination.
    virtual bool is_terminal(Term_ const* t) = 0;
    // Opens a backtrack point.
    virtual void push_backtrack_point() = 0;
    // Undoes everything since the matching push.
    virtual void pop_backtrack_point() = 0;
    // The floating-point/bit-vector combination, or null.
    virtual void set_fp_combination(FpBvCombination* c) = 0;
    // Hands over the floating-point leaves that received fresh bits; false when none.
    virtual bool get_new_fp_terms(std::vector<Term_ const*>& out) = 0;
    // Fresh literals equivalent to a cached term's bits.
    virtual bool make_bits(Term_ const* t, std::vector<BvLit>& bits, ClauseSink* sink) = 0;
};

// Refuses the floating-point leaves the last bit-blasting handed over: with no
// combination to bind them their bits would be free, and a conversion such
// as fp.to_sbv of them unconstrained (a wrong sat).
inline void refuse_unbound_fp_terms(WordClausifierInterface* c)
{
    std::vector<Term_ const*> unbound;
    if (c->get_new_fp_terms(unbound)) {
        throw Exception("bv: the floating-point term " + unbound.front()->to_shallow_str() +
                        " is an operand of a bit-vector term, but no FP<->BV combination binds it "
                        "(theory.fp.bv_combination_enabled is off or the floating-point solver is disabled)");
    }
}

} // namespace bv

// The side of a solver that shares bits with the floating-point/bit-vector combination.
class FpBvCombListener {
public:
    virtual ~FpBvCombListener() = default;
    // Stores the combination object.
    virtual void set_fp_bv_combination(FpBvCombination* c) = 0;
    // The term has become shared between the two theories.
    virtual void fp_bv_comb_notify_tell(Term_ const* t) = 0;
    // The term's bits for the combination.
    virtual void fp_bv_comb_get_bits(Term_ const* t, std::vector<bv::BvLit>& out) = 0;
};

} // namespace bron

#endif
