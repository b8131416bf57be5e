// Operator hooks of the gate-level bit-blaster: each reads its children's
// bits from the cache, builds the result from the gates and circuits, and
// caches it. The predicates end in the sink's proxy of the atom, so that the
// atom's own variable is the output of its circuit.

#include "theories/bv/word_clausifier.h"
#include "theories/bv/word_wiring.h"

namespace bron {
namespace bv {

// Gives l_undef when the sink has no proxy for t, whatever the failed call left in p, so callers
// need to test for that one value only.
BvLit WordClausifier::proxy_of(ClauseSink* sink, Term_ const* t)
{
    BvLit p = l_undef;
    if (!sink->get_proxy(t, &p)) {
        p = l_undef;
    }
    return p;
}

// The sink is unused: the result consists of the child's own literals, negated, and needs no
// clauses.
void WordClausifier::word_not(ClauseSink*, Term_ const* t)
{
    trace("word_not ", t);
    Bits const& a = child_bits(t, 0);
    Bits* r = new_bits();
    r->resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = bit_not(a[i]);
    }
    store(t, r);
}

void WordClausifier::word_and(ClauseSink* sink, Term_ const* t)
{
    trace("word_and B..", t);
    Bits const& a = child_bits(t, 0);
    Bits* r = new_bits();
    // The circuit overload works on a vector passed in, so r gets the operand's width beforehand.
    r->assign(a.size(), l_undef);
    word_and(sink, *r, &a, &child_bits(t, 1));
    store(t, r);
}

void WordClausifier::word_or(ClauseSink* sink, Term_ const* t)
{
    trace("word_or ", t);
    Bits const& a = child_bits(t, 0);
    Bits const& b = child_bits(t, 1);
    Bits* r = new_bits();
    r->resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = bit_or(sink, a[i], b[i]);
    }
    store(t, r);
}

void WordClausifier::word_xor(ClauseSink* sink, Term_ const* t)
{
    trace("word_xor ", t);
    Bits const& a = child_bits(t, 0);
    Bits const& b = child_bits(t, 1);
    Bits* r = new_bits();
    r->resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = bit_xor(sink, a[i], b[i]);
    }
    store(t, r);
}

void WordClausifier::word_lsl(ClauseSink* sink, Term_ const* t)
{
    trace("word_lsl", t);
    Bits const& a = child_bits(t, 0);
    QNumber amount(0);
    // A numeral as the amount turns the shift into pure wiring, with l_false moving in at the low
    // end and no gates built. Shifting [a0, a1, a2, a3] by 1 gives [l_false, a0, a1, a2]. Other
    // amounts go through the word_sl circuit.
    if (manager->is_number(t->get_child(1)->get_symbol(), &amount)) {
        Bits* r = new_bits();
        wire_shift_left(*r, a, amount, l_false);
        store(t, r);
        return;
    }
    store(t, word_sl(sink, &a, &child_bits(t, 1)));
}

void WordClausifier::word_lsr(ClauseSink* sink, Term_ const* t)
{
    trace("word_lsr..", t);
    // The flag tells the shared right-shift circuit whether to shift logically (false) or
    // arithmetically (true, as in word_asr).
    store(t, word_sr(sink, t, false));
}

void WordClausifier::word_asr(ClauseSink* sink, Term_ const* t)
{
    trace("word_asr ", t);
    store(t, word_sr(sink, t, true));
}

void WordClausifier::word_rol(ClauseSink*, Term_ const* t)
{
    trace("word_rol..:", t);
    std::size_t amount = 0;
    std::size_t w = 0;
    // The rotation amount is a parameter of the operator symbol, not a child, so the result is a
    // fixed reordering of the child's literals. w is filled in by the query but not needed.
    manager->is_bv_rotate_left(t->get_symbol(), &amount, &w);
    Bits* r = new_bits();
    wire_rotate_left(*r, child_bits(t, 0), amount);
    store(t, r);
}

void WordClausifier::word_ror(ClauseSink*, Term_ const* t)
{
    trace("word_ror ", t);
    std::size_t amount = 0;
    std::size_t w = 0;
    manager->is_bv_rotate_right(t->get_symbol(), &amount, &w);
    Bits* r = new_bits();
    wire_rotate_right(*r, child_bits(t, 0), amount);
    store(t, r);
}

void WordClausifier::word_sel(ClauseSink*, Term_ const* t)
{
    trace("word_sel ", t);
    std::size_t msb = 0;
    std::size_t lsb = 0;
    std::size_t w = 0;
    manager->is_bv_extract(t->get_symbol(), &msb, &lsb, &w);
    Bits* r = new_bits();
    wire_extract(*r, child_bits(t, 0), msb, lsb);
    store(t, r);
}

void WordClausifier::word_concat(ClauseSink*, Term_ const* t)
{
    trace("word_concat ", t);
    Bits* r = new_bits();
    wire_concat(*r, child_bits(t, 0), child_bits(t, 1));
    store(t, r);
}

void WordClausifier::word_zext(ClauseSink*, Term_ const* t)
{
    trace("word_zext ", t);
    std::size_t w = 0;
    // The target width comes from the result type of t; the child's width is just the size of its
    // cached bits.
    manager->is_bv_type(t->get_symbol()->get_output_type(), &w);
    Bits* r = new_bits();
    wire_extend(*r, child_bits(t, 0), w, l_false);
    store(t, r);
}

void WordClausifier::word_sext(ClauseSink*, Term_ const* t)
{
    trace("word_sext ", t);
    std::size_t w = 0;
    manager->is_bv_type(t->get_symbol()->get_output_type(), &w);
    Bits const& a = child_bits(t, 0);
    Bits* r = new_bits();
    // The fill is the sign bit, which sits last because bit 0 comes first: 1010 widened to six
    // bits becomes 111010. The empty test is needed because back() on an empty vector is
    // undefined.
    wire_extend(*r, a, w, a.empty() ? l_false : a.back());
    store(t, r);
}

void WordClausifier::word_neg(ClauseSink* sink, Term_ const* t)
{
    trace("word_neg B..", t);
    store(t, word_neg(sink, &child_bits(t, 0)));
}

void WordClausifier::word_add(ClauseSink* sink, Term_ const* t)
{
    trace("word_add B..", t);
    store(t, word_add(sink, &child_bits(t, 0), &child_bits(t, 1)));
}

void WordClausifier::word_sub(ClauseSink* sink, Term_ const* t)
{
    trace("word_sub ", t);
    // Computes a - b as a + (-b) modulo 2^w. In four bits 3 - 5 becomes 3 + 11 = 14, the pattern
    // of -2. The negated operand is a temporary and goes back once the adder has read it; r is
    // handed to store.
    Bits* n = word_neg(sink, &child_bits(t, 1));
    Bits* r = word_add(sink, &child_bits(t, 0), n);
    release_bits(n);
    store(t, r);
}

void WordClausifier::word_ult(ClauseSink* sink, Term_ const* t)
{
    trace("word ult ", t);
    BvLit p = proxy_of(sink, t);
    Bits* r = word_ult(sink, &child_bits(t, 0), &child_bits(t, 1), p);
    // The proxy was offered to the circuit as its output, but a constant top bit in either operand
    // makes the last step a bit_ite, whose result can be another literal. The clauses tie it to
    // the atom before the proxy is cached.
    if (p != l_undef && (*r)[0] != p) {
        clause(sink, {-(*r)[0], p});
        clause(sink, {-p, (*r)[0]});
        (*r)[0] = p;
    }
    store(t, r);
}

void WordClausifier::word_ule(ClauseSink* sink, Term_ const* t)
{
    trace("word_ule B..", t);
    if (logs(4)) {
        log(4) << outshallow{t} << endlog;
    }
    BvLit p = proxy_of(sink, t);
    Bits* r = word_ule(sink, &child_bits(t, 0), &child_bits(t, 1), p);
    // The same tie as in word_ult: after a folded top bit, the literal returned need not be the
    // proxy.
    if (p != l_undef && (*r)[0] != p) {
        clause(sink, {-(*r)[0], p});
        clause(sink, {-p, (*r)[0]});
        (*r)[0] = p;
    }
    store(t, r);
}

// Turns the unsigned comparison in r into the signed one and stores r under t, so the caller must
// not use or release r afterwards. With equal signs, two's-complement order matches unsigned
// order; with different signs, the negative operand is smaller. For 1111 and 0001 (-1 and 1), u is
// false since 15 > 1, yet sa without sb makes o true. Both operands need at least one bit, as
// back() is read.
void WordClausifier::signed_compare(ClauseSink* sink, Term_ const* t, Bits* r)
{
    Bits const& a = child_bits(t, 0);
    Bits const& b = child_bits(t, 1);
    BvLit const sa = a.back();
    BvLit const sb = b.back();
    BvLit const u = (*r)[0];
    BvLit o = proxy_of(sink, t);
    // Without a proxy a fresh variable takes the result; with one, the clauses below define the
    // atom's variable directly and no tie is needed.
    if (o == l_undef) {
        o = sink->new_atom();
    }
    // o <-> (sa and not sb) or ((sa <-> sb) and u)
    clause(sink, {-sa, -sb, -u, o});
    clause(sink, {-sa, -sb, u, -o});
    clause(sink, {sa, sb, -u, o});
    clause(sink, {sa, sb, u, -o});
    clause(sink, {-sa, sb, o});
    clause(sink, {sa, -sb, -o});
    (*r)[0] = o;
    store(t, r);
}

void WordClausifier::word_slt(ClauseSink* sink, Term_ const* t)
{
    trace("word_slt ", t);
    Bits const& a = child_bits(t, 0);
    Bits const& b = child_bits(t, 1);
    if (logs(4)) {
        log(4) << outshallow{t} << endlog;
        log(4) << outlits{&a} << " <s " << outlits{&b} << endlog;
    }
    // l_undef keeps the proxy out of the unsigned circuit. Otherwise the atom's variable would be
    // defined as the unsigned result and again by signed_compare, which contradict each other when
    // the signs differ.
    signed_compare(sink, t, word_ult(sink, &a, &b, l_undef));
}

void WordClausifier::word_sle(ClauseSink* sink, Term_ const* t)
{
    trace("word_sle ", t);
    // The unsigned <= already covers equality, so signed_compare serves both the strict and the
    // non-strict order.
    signed_compare(sink, t, word_ule(sink, &child_bits(t, 0), &child_bits(t, 1), l_undef));
}

void WordClausifier::bool_not(ClauseSink*, Term_ const* t)
{
    trace("bool not ", t);
    Bits* r = new_bits();
    r->push_back(-child_bits(t, 0)[0]);
    store(t, r);
}

void WordClausifier::bool_and(ClauseSink* sink, Term_ const* t)
{
    trace("bool and  ", t);
    // Folds the children from the left, so three of them take two bit_and steps and a single child
    // passes through unchanged. Child 0 is read without a check, so the term needs at least one.
    BvLit x = child_bits(t, 0)[0];
    for (std::size_t i = 1; i < t->get_arity(); ++i) {
        x = bit_and(sink, x, child_bits(t, i)[0]);
    }
    Bits* r = new_bits();
    r->push_back(x);
    store(t, r);
}

void WordClausifier::bool_or(ClauseSink* sink, Term_ const* t)
{
    trace("bool or ", t);
    BvLit x = child_bits(t, 0)[0];
    for (std::size_t i = 1; i < t->get_arity(); ++i) {
        x = bit_or(sink, x, child_bits(t, i)[0]);
    }
    Bits* r = new_bits();
    r->push_back(x);
    store(t, r);
}

void WordClausifier::bool_iff(ClauseSink* sink, Term_ const* t)
{
    Bits* r = new_bits();
    // Equivalence is the negated exclusive or. Only children 0 and 1 are read, so the term has to
    // be binary.
    r->push_back(-bit_xor(sink, child_bits(t, 0)[0], child_bits(t, 1)[0]));
    store(t, r);
}

void WordClausifier::bool_true(ClauseSink*, Term_ const* t)
{
    trace("bool true ", t);
    Bits* r = new_bits();
    // Caching the constant literal itself, not a variable forced to true, lets circuits that test
    // for l_true fold it.
    r->push_back(l_true);
    store(t, r);
}

void WordClausifier::bool_false(ClauseSink*, Term_ const* t)
{
    trace("bool false ", t);
    Bits* r = new_bits();
    r->push_back(l_false);
    store(t, r);
}

} // namespace bv
} // namespace bron
