// Adders and barrel shifters of the gate-level bit-blaster. The full adder
// folds every constant input exactly, so constant words and carries cost no
// variable; the general cell costs two variables and fourteen clauses.

#include "theories/bv/word_clausifier.h"
#include "theories/bv/word_wiring.h"

namespace bron {
namespace bv {

// Builds sums, negations and shifts bit by bit from the lowest bit up. word_add chains add_step,
// each carry feeding the next bit, and word_neg is an addition on top of it. Shifts by a word
// choose between literals with bit_ite, while a numeral amount only moves them. Result vectors
// come from the pool and belong to the caller.
void WordClausifier::full_adder(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit a, BvLit b, BvLit c)
{
    if (logs(3)) {
        log(3) << "full adder " << endlog;
    }
    add_step(sink, sum, carry, a, b, c);
}

void WordClausifier::add_step(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit a, BvLit b, BvLit c)
{
    if (logs(5)) {
        log(5) << "sum_consts " << endlog;
    }
    BvLit in[3] = {a, b, c};
    BvLit var[3];
    int nv = 0;
    int k = 0;
    // The result is k plus the nv literals left in var; false inputs add nothing.
    for (BvLit x : in) {
        if (x == l_true) {
            ++k;
        } else if (x != l_false) {
            var[nv++] = x;
        }
    }
    switch (nv) {
    case 0:
        sum = (k % 2 == 1) ? l_true : l_false;
        carry = k >= 2 ? l_true : l_false;
        return;
    // With one true input, 1 + v has the sum not v and the carry v; with two, 2 + v has the sum v
    // and a true carry.
    case 1:
        sum = k == 1 ? -var[0] : var[0];
        carry = k == 0 ? l_false : (k == 1 ? var[0] : l_true);
        return;
    case 2: {
        BvLit p = var[0];
        BvLit q = var[1];
        // 2p + k needs no gate: k alone is the sum and p the carry.
        if (p == q) {
            sum = k == 1 ? l_true : l_false;
            carry = q;
            return;
        }
        BvLit x = bit_xor(sink, p, q);
        if (k == 0) {
            sum = x;
            carry = bit_and(sink, p, q);
        } else {
            // For p true and q false, p + q + 1 = 2 gives a false sum and a true carry, hence the
            // negated xor and the or.
            sum = -x;
            carry = bit_or(sink, p, q);
        }
        return;
    }
    default:
        break;
    }
    // No input is constant here. Each clause fixes s for one row of the truth table: with a and b
    // true and c false, the second forces s false, as 1 + 1 + 0 = 2.
    BvLit s = sink->new_atom();
    clause(sink, {-a, -b, -c, s});
    clause(sink, {-a, -b, c, -s});
    clause(sink, {-a, b, -c, -s});
    clause(sink, {a, -b, -c, -s});
    clause(sink, {-a, b, c, s});
    clause(sink, {a, -b, c, s});
    clause(sink, {a, b, -c, s});
    clause(sink, {a, b, c, -s});
    // Two true inputs force the carry true through the first three clauses, two false ones force
    // it false through the last three.
    BvLit o = sink->new_atom();
    clause(sink, {-a, -b, o});
    clause(sink, {-a, -c, o});
    clause(sink, {-b, -c, o});
    clause(sink, {a, b, -o});
    clause(sink, {a, c, -o});
    clause(sink, {c, b, -o});
    sum = s;
    carry = o;
}

WordClausifier::Bits* WordClausifier::word_add(ClauseSink* sink, Bits const* x, Bits const* y)
{
    if (logs(3)) {
        log(3) << "word_add " << endlog;
    }
    std::size_t const n = x->size();
    Bits* r = new_bits();
    r->resize(n);
    // The false first carry lets bit 0 fold to a half adder. The carry out of the top bit is
    // dropped, and y needs at least as many bits as x.
    BvLit carry = l_false;
    for (std::size_t i = 0; i < n; ++i) {
        BvLit sum;
        BvLit out;
        add_step(sink, sum, out, (*x)[i], (*y)[i], carry);
        if (logs(4)) {
            log(4) << "i = " << i << " x = " << outlit{(*x)[i]} << " y = " << outlit{(*y)[i]}
                   << " cin = " << outlit{carry} << endlog;
            log(4) << "   sum = " << outlit{sum} << " = " << outlit{out} << endlog;
        }
        (*r)[i] = sum;
        carry = out;
    }
    if (logs(4)) {
        log(4) << outlits{x} << " + " << outlits{y} << " = " << outlits{r} << endlog;
    }
    return r;
}

// Inverts and adds one: 4-bit 3 is 0011, inverted 1100, plus one 1101, which is 13 = 16 - 3.
WordClausifier::Bits* WordClausifier::word_neg(ClauseSink* sink, Bits const* x)
{
    if (logs(3)) {
        log(3) << "word_neg " << endlog;
    }
    Bits* inverted = new_bits();
    Bits* one = new_bits();
    inverted->resize(x->size());
    one->assign(x->size(), l_false);
    for (std::size_t i = 0; i < x->size(); ++i) {
        (*inverted)[i] = -(*x)[i];
    }
    if (!one->empty()) {
        (*one)[0] = l_true;
    }
    Bits* r = word_add(sink, inverted, one);
    release_bits(inverted);
    release_bits(one);
    return r;
}

WordClausifier::Bits* WordClausifier::word_sr(ClauseSink* sink, Bits const* x, Bits const* s, bool arithmetic)
{
    // The last bit is the sign, as bit 0 is the lowest; an empty word has none to read.
    BvLit const fill = arithmetic && !x->empty() ? x->back() : l_false;
    Bits* r = new_bits();
    *r = *x;
    // The shifter works in place on the copy, so the literals of x, which may be cached, stay as
    // they were.
    barrel_shift_right(*r, *s, fill, [&](BvLit c, BvLit t, BvLit e) { return bit_ite(sink, c, t, e); });
    return r;
}

WordClausifier::Bits* WordClausifier::word_sl(ClauseSink* sink, Bits const* x, Bits const* s)
{
    Bits* r = new_bits();
    *r = *x;
    barrel_shift_left(*r, *s, l_false, [&](BvLit c, BvLit t, BvLit e) { return bit_ite(sink, c, t, e); });
    return r;
}

WordClausifier::Bits* WordClausifier::word_sr(ClauseSink* sink, Term_ const* t, bool arithmetic)
{
    if (logs(3)) {
        log(3) << "word_sr " << outshallow{t} << endlog;
    }
    Bits const& x = child_bits(t, 0);
    QNumber amount(0);
    // Wiring gets no sink, so a numeral amount costs no clause and the amount's own bits are not
    // looked up.
    if (manager->is_number(t->get_child(1)->get_symbol(), &amount)) {
        Bits* r = new_bits();
        wire_shift_right(*r, x, amount, arithmetic && !x.empty() ? x.back() : l_false);
        return r;
    }
    return word_sr(sink, &x, &child_bits(t, 1), arithmetic);
}

} // namespace bv
} // namespace bron
