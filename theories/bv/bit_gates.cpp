// One-bit gates of the gate-level bit-blaster. Each folds constant, equal and
// complementary inputs before it takes a variable, so constant bits from
// numerals and extensions cost nothing.

#include "theories/bv/word_clausifier.h"

namespace bron {
namespace bv {

// Returns a literal equal to a and b. The early returns add neither variable nor clause; otherwise
// three clauses define g in both directions, so it can be used under either sign.
BvLit WordClausifier::bit_and(ClauseSink* sink, BvLit a, BvLit b)
{
    if (logs(3)) {
        log(3) << "bit_and " << endlog;
    }
    if (a == b) {
        return a;
    }
    if (a == -b || a == l_false || b == l_false) {
        return l_false;
    }
    if (a == l_true) {
        return b;
    }
    if (b == l_true) {
        return a;
    }
    BvLit g = sink->new_atom();
    clause(sink, {-a, -b, g});
    clause(sink, {a, -g});
    clause(sink, {b, -g});
    return g;
}

// The dual of bit_and: true absorbs, false is neutral, and complementary inputs give true.
BvLit WordClausifier::bit_or(ClauseSink* sink, BvLit a, BvLit b)
{
    if (logs(3)) {
        log(3) << "bit_or " << endlog;
    }
    if (a == l_true || b == l_true) {
        return l_true;
    }
    if (a == l_false) {
        return b;
    }
    if (b == l_false || a == b) {
        return a;
    }
    if (a == -b) {
        return l_true;
    }
    BvLit g = sink->new_atom();
    clause(sink, {-a, g});
    clause(sink, {-b, g});
    clause(sink, {a, b, -g});
    return g;
}

// A constant input leaves the other literal or its negation, so no gate is needed. Otherwise each
// of the four clauses rules out g's wrong value for one assignment of a and b.
BvLit WordClausifier::bit_xor(ClauseSink* sink, BvLit a, BvLit b)
{
    if (logs(3)) {
        log(3) << "bit xor " << endlog;
    }
    if (a == l_false) {
        return b;
    }
    if (a == l_true) {
        return -b;
    }
    if (b == l_false) {
        return a;
    }
    if (b == l_true) {
        return -a;
    }
    if (a == b) {
        return l_false;
    }
    if (a == -b) {
        return l_true;
    }
    BvLit g = sink->new_atom();
    clause(sink, {-a, -b, -g});
    clause(sink, {a, b, -g});
    clause(sink, {-a, b, g});
    clause(sink, {a, -b, g});
    return g;
}

// Returns t when s holds and e when it does not. Equal branches make the selector irrelevant, and
// opposite constant branches reduce the gate to s or its negation.
BvLit WordClausifier::bit_ite(ClauseSink* sink, BvLit s, BvLit t, BvLit e)
{
    if (logs(3)) {
        log(3) << "bit ite " << endlog;
    }
    if (s == l_false) {
        return e;
    }
    if (s == l_true || t == e) {
        return t;
    }
    if (t == l_false && e == l_true) {
        return -s;
    }
    if (t == l_true && e == l_false) {
        return s;
    }
    // Two clauses tie g to t under s, and two tie it to e under -s.
    BvLit g = sink->new_atom();
    clause(sink, {-s, -t, g});
    clause(sink, {-s, t, -g});
    clause(sink, {s, -e, g});
    clause(sink, {s, e, -g});
    return g;
}

// The caller must size out to x's width beforehand, and y must be at least as wide. Entry i is
// written after both inputs at i are read, so out may be one of the operands.
void WordClausifier::word_and(ClauseSink* sink, Bits& out, Bits const* x, Bits const* y)
{
    if (logs(3)) {
        log(3) << "word_and " << endlog;
    }
    for (std::size_t i = 0; i < x->size(); ++i) {
        out[i] = bit_and(sink, (*x)[i], (*y)[i]);
    }
    if (logs(4)) {
        log(4) << outlits{x} << " & " << outlits{y} << " = " << outlits{&out} << endlog;
    }
}

} // namespace bv
} // namespace bron
