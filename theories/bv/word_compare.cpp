// Equality and unsigned comparison circuits of the gate-level bit-blaster.
// Each ripples from the least significant bit; an optional result literal
// lets the last general bit define the atom's own variable directly.

#include "theories/bv/word_clausifier.h"

namespace bron {
namespace bv {

// The running literal r says that the bits below i agree. Constant bits fold into bit_and, while a
// general pair of literals gets a variable e of its own. y is indexed up to the size of x, so it
// must be at least as wide. Passing out does not guarantee that it is used: if the top pair folds,
// another literal comes back and the caller has to tie the two.
BvLit WordClausifier::word_equal(ClauseSink* sink, Bits const* x, Bits const* y, BvLit out)
{
    if (logs(3)) {
        log(3) << "word equal " << endlog;
    }
    std::size_t const n = x->size();
    // With no bits compared the words count as equal, so two empty words give l_true.
    BvLit r = l_true;
    for (std::size_t i = 0; i < n; ++i) {
        BvLit a = (*x)[i];
        BvLit b = (*y)[i];
        if (a == l_false) {
            r = bit_and(sink, -b, r);
        } else if (a == l_true) {
            r = bit_and(sink, b, r);
        } else if (b == l_false) {
            r = bit_and(sink, -a, r);
        } else if (b == l_true) {
            r = bit_and(sink, a, r);
        } else if (a == b) {
            // r unchanged
        } else if (a == -b) {
            r = l_false; // the chain goes on: a later general bit still defines a variable
        } else {
            // Only the top pair may take out: on a lower pair the atom would mean equality of a
            // prefix. With x = [a0, l_true] and y = [b0, b1], bit 0 gets a fresh e and bit 1 gives
            // bit_and(b1, e), so out stays unused.
            BvLit e = (i == n - 1 && out != l_undef) ? out : sink->new_atom();
            clause(sink, {-a, b, -e});
            clause(sink, {a, -b, -e});
            // At bit 0 r is still l_true, so its clauses leave r out; higher up e must also imply
            // r, and needs r to become true.
            if (i > 0) {
                clause(sink, {r, -e});
                clause(sink, {-a, -b, -r, e});
                clause(sink, {a, b, -r, e});
            } else {
                clause(sink, {-a, -b, e});
                clause(sink, {a, b, e});
            }
            r = e;
        }
    }
    return r;
}

void WordClausifier::word_equal(ClauseSink* sink, Term_ const* t, bool use_proxy)
{
    if (logs(3)) {
        log(3) << "word equal B.." << outshallow{t} << endlog;
    }
    Bits const* x = lookup(t->get_child(0));
    Bits const* y = lookup(t->get_child(1));
    BvLit p = l_undef;
    if (use_proxy && !sink->get_proxy(t, &p)) {
        p = l_undef;
    }
    Bits* v = new_bits();
    v->push_back(word_equal(sink, x, y, p));
    // The circuit may end in a constant or a gate output instead of the proxy. Two clauses then
    // make both equivalent, and the proxy is what gets cached. If the result is l_true, the first
    // clause forces p.
    if (p != l_undef && (*v)[0] != p) {
        clause(sink, {-(*v)[0], p});
        clause(sink, {-p, (*v)[0]});
        (*v)[0] = p;
    }
    store(t, v);
}

WordClausifier::Bits* WordClausifier::word_ult(ClauseSink* sink, Bits const* x, Bits const* y, BvLit out)
{
    if (logs(3)) {
        log(3) << "wordt ult " << endlog;
    }
    if (logs(4)) {
        log(4) << outlits{x} << " < " << outlits{y} << endlog;
    }
    Bits* result = new_bits();
    std::size_t const n = x->size();
    // w means x < y on the bits below i, and an empty prefix is not less. Where the bits differ
    // the higher one decides, otherwise w passes through: for x = 01 and y = 10, bit 0 gives
    // l_false and bit 1 gives l_true.
    BvLit w = l_false;
    for (std::size_t i = 0; i < n; ++i) {
        BvLit a = (*x)[i];
        BvLit b = (*y)[i];
        if (a == l_true) {
            w = bit_ite(sink, b, w, l_false);
        } else if (a == l_false) {
            w = bit_ite(sink, b, l_true, w);
        } else if (b == l_true) {
            w = bit_ite(sink, a, w, l_true);
        } else if (b == l_false) {
            w = bit_ite(sink, -a, w, l_false);
        } else {
            // There is no special case for a == b or a == -b as in word_equal: the six clauses
            // stay correct then, some of them turning into tautologies.
            BvLit v = (i == n - 1 && out != l_undef) ? out : sink->new_atom();
            bool const detail = logs(4);
            if (detail) {
                log(4) << "i = " << i << " x = " << outlit{a} << " y = " << outlit{b} << " w = " << outlit{w}
                       << " v = " << outlit{v} << endlog;
            }
            // The marks run together with the next line of the log.
            auto mark = [&](int k) {
                if (detail) {
                    log(4) << k << "; " << flushlog;
                }
            };
            mark(1);
            clause(sink, {a, b, w, -v});
            mark(2);
            clause(sink, {a, b, -w, v});
            mark(3);
            clause(sink, {a, -b, v});
            mark(4);
            clause(sink, {-a, b, -v});
            mark(5);
            clause(sink, {-a, -b, w, -v});
            mark(6);
            clause(sink, {-a, -b, -w, v});
            w = v;
        }
        if (logs(4)) {
            log(4) << "i = " << i << " x = " << outlit{a} << " y = " << outlit{b} << " w = " << outlit{w}
                   << " v = " << outlit{w} << endlog;
        }
    }
    result->push_back(w);
    return result;
}

WordClausifier::Bits* WordClausifier::word_ule(ClauseSink* sink, Bits const* x, Bits const* y, BvLit out)
{
    if (logs(3)) {
        log(3) << "word_ule " << endlog;
    }
    if (logs(4)) {
        log(4) << outlits{x} << " <=u " << outlits{y} << endlog;
    }
    Bits* result = new_bits();
    std::size_t const n = x->size();
    // Equal words satisfy <=, so the chain starts at l_true where word_ult starts at l_false. For
    // x = 10 and y = 01, bit 0 keeps l_true and bit 1 gives bit_and(l_false, l_true), which is
    // l_false.
    BvLit w = l_true;
    for (std::size_t i = 0; i < n; ++i) {
        BvLit a = (*x)[i];
        BvLit b = (*y)[i];
        if (a == l_false) {
            w = bit_or(sink, b, w);
        } else if (a == l_true) {
            w = bit_and(sink, b, w);
        } else if (b == l_false) {
            w = bit_and(sink, -a, w);
        } else if (b == l_true) {
            w = bit_or(sink, -a, w);
        } else {
            BvLit v = (i == n - 1 && out != l_undef) ? out : sink->new_atom();
            // Where a and b agree v copies w; where they differ v takes the value of b.
            clause(sink, {-a, -b, -w, v});
            clause(sink, {-a, -b, w, -v});
            clause(sink, {-a, b, -v});
            clause(sink, {a, -b, v});
            clause(sink, {a, b, -w, v});
            clause(sink, {a, b, w, -v});
            w = v;
        }
    }
    result->push_back(w);
    return result;
}

} // namespace bv
} // namespace bron
