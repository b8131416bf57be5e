// Leaves, circuits and operator hooks of the graph bit-blaster. Everything
// here only builds graph nodes; folding and sharing come from aig_and, so the
// circuits need no constant cases of their own.

#include "theories/bv/aig_circuits.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/fp_bv_combination.h"
#include "theories/bv/word_clausifier.h"
#include "theories/bv/word_walk.h"
#include "theories/bv/word_wiring.h"

namespace bron {
namespace bv {

// --- leaves --------------------------------------------------------------------

void AigWordClausifier::word_constant(Term_ const* t)
{
    // The vector has as many bits as the numeral's output type is wide, and its entries are the
    // two constant nodes, so a numeral takes no inputs.
    trace("word_constant ", t);
    QNumber value(0);
    manager->is_number(t->get_symbol(), &value);
    Refs* v = new_refs();
    wire_constant(*v, value, numeral_width(manager, t->get_symbol()->get_output_type()), aig.aig_true(),
                  aig.aig_false());
    if (logs(3)) {
        log(3) << "Constant " << outshallow{t} << ": " << outaiglist{&aig, v} << endlog;
    }
    store(t, v);
}

// Gives the leaf one unconstrained input per bit, in index order. A type that is not a bit-vector
// yields width 0 and so an empty vector, which is still stored for t.
void AigWordClausifier::word_variable(Term_ const* t)
{
    trace("word_variable ", t);
    std::size_t width = 0;
    if (!manager->is_bv_type(t->get_symbol()->get_output_type(), &width)) {
        width = 0;
    }
    Refs* v = new_refs();
    v->resize(width);
    for (std::size_t i = 0; i < width; ++i) {
        (*v)[i] = fresh_input();
    }
    store(t, v);
}

// Picks the leaf encoding from the output type. A Boolean becomes a one-element vector, the form
// the connectives below read with index 0. False means that the type has no encoding here and that
// nothing was stored for t, so the caller must deal with the term itself.
bool AigWordClausifier::generic_variable(Term_ const* t)
{
    trace("generic variable ", t);
    DataType const* type = t->get_symbol()->get_output_type();
    std::size_t width;
    IEEEFloat::format f;
    if (manager->is_bv_type(type, &width)) {
        word_variable(t);
    } else if (type == manager->get_bool_type()) {
        Refs* v = new_refs();
        v->push_back(fresh_input());
        store(t, v);
    } else if (manager->is_fp_type(type, &f)) {
        fp_variable(t);
    } else if (type == manager->get_fprounding_type()) {
        fp_rounding_variable(t);
    } else {
        return false;
    }
    return true;
}

// A floating-point or rounding-mode leaf always takes fresh inputs; with a
// combination they are tied to the combination's literals through the
// node-literal map, so the conversion to clauses writes those literals and
// both solvers share the bits. Without one the leaf is handed over through
// get_new_fp_terms (the solvers refuse it: nothing would constrain it).
void AigWordClausifier::shared_leaf(Term_ const* t, std::size_t width)
{
    Refs* v = new_refs();
    v->resize(width);
    for (unsigned long& g : *v) {
        g = fresh_input();
    }
    // The inputs exist before the combination is asked for its literals, so the rest of the graph
    // sees ordinary nodes whether or not a combination is set.
    if (fp_combination != nullptr) {
        std::vector<BvLit> bits;
        // Until store is reached, v belongs to this function alone. If the combination throws, v
        // has to be released here before the exception goes on, or it would stay allocated with no
        // term holding it.
        try {
            fp_combination->tell_term(t);
            fp_combination->get_bits(t, bits);
        } catch (...) {
            release_refs(v);
            throw;
        }
        // With a level open, the nodes tied below are also listed in the innermost one, which
        // records what that level added to node_lits. With no level open the entries go into the
        // map alone.
        std::vector<unsigned long>* level = node_levels.empty() ? nullptr : &node_levels.back();
        // Input i is paired with literal i, so both sides must number the bits alike. The loop
        // stops at the shorter vector, and an input beyond it gets no entry in the map.
        for (std::size_t i = 0; i < v->size() && i < bits.size(); ++i) {
            node_lits[(*v)[i]] = bits[i];
            if (level != nullptr) {
                level->push_back((*v)[i]);
            }
        }
    } else {
        new_fp_terms.push_back(t);
    }
    store(t, v);
}

void AigWordClausifier::fp_variable(Term_ const* t)
{
    trace("fp_variable ", t);
    IEEEFloat::format f;
    manager->is_fp_type(t->get_symbol()->get_output_type(), &f);
    // One sign bit plus the exponent and mantissa fields: a format with an 8-bit exponent and a
    // 23-bit mantissa gives 1 + 8 + 23 = 32 inputs.
    shared_leaf(t, 1 + f.exp_width + f.mant_width);
}

// Encodes the mode's enumerator value as two constant bits, low bit first. A mode numbered 2
// becomes {false, true}, since 2 & 1 is 0 and 2 & 2 is not. The variable case must keep the same
// width of two.
AigWordClausifier::Refs AigWordClausifier::fp_rounding(IEEEFloat::rounding_mode mode) const
{
    int const n = static_cast<int>(mode);
    return Refs{(n & 1) != 0 ? aig.aig_true() : aig.aig_false(), (n & 2) != 0 ? aig.aig_true() : aig.aig_false()};
}

// A rounding-mode variable is shared like a float: fresh inputs of its own
// would let fp.to_sbv round by another mode than the floating-point side.
void AigWordClausifier::fp_rounding_variable(Term_ const* t)
{
    trace("fp_rounding_variable ", t);
    IEEEFloat::rounding_mode mode;
    // A fixed mode gets constant bits, which lets the circuits that read it fold. It needs no
    // inputs and is not announced to the combination.
    if (rounding_constant(manager, t, &mode)) {
        Refs* v = new_refs();
        *v = fp_rounding(mode);
        store(t, v);
        return;
    }
    shared_leaf(t, 2);
}

void AigWordClausifier::fp_as_ieeebv(Term_ const* t)
{
    // The term has the same bits as its operand, so no gate is built. It still gets a vector of
    // its own, because store is handed one vector per term.
    Refs* v = new_refs();
    *v = child_refs(t, 0);
    store(t, v);
}

// --- circuits ------------------------------------------------------------------

AigWordClausifier::Refs* AigWordClausifier::word_equal(Refs const& x, Refs const& y)
{
    // The comparison circuits return a one-element vector rather than a bare node so that a hook
    // can pass the result straight to store. Whoever calls them must store or release it.
    Refs* r = new_refs();
    r->push_back(aig_word_equal(aig, x, y));
    return r;
}

AigWordClausifier::Refs* AigWordClausifier::word_ult(Refs const& x, Refs const& y)
{
    if (logs(3)) {
        log(3) << "wordt ult " << endlog;
    }
    if (logs(4)) {
        log(4) << outaiglist{&aig, &x} << " < " << outaiglist{&aig, &y} << endlog;
    }
    Refs* r = new_refs();
    r->push_back(aig_word_ult(aig, x, y));
    return r;
}

AigWordClausifier::Refs* AigWordClausifier::word_ule(Refs const& x, Refs const& y)
{
    if (logs(3)) {
        log(3) << "word_ule " << endlog;
    }
    if (logs(4)) {
        log(4) << outaiglist{&aig, &x} << " <=u " << outaiglist{&aig, &y} << endlog;
    }
    Refs* r = new_refs();
    r->push_back(aig_word_ule(aig, x, y));
    return r;
}

// Computes carry = (a and b) or ((a xor b) and c) and sum = a xor b xor c, using a xor b for both.
// For a = 1, b = 0, c = 1: e = 1, g = 0, h = 1, so carry = 1 and sum = 0. The inputs are passed by
// value, so writing an output cannot disturb them.
void AigWordClausifier::full_adder(unsigned long& sum, unsigned long& carry, unsigned long a, unsigned long b,
                                   unsigned long c)
{
    if (logs(3)) {
        log(3) << "full adder " << endlog;
    }
    unsigned long const e = aig_xor(aig, a, b);
    unsigned long const g = aig.aig_and(a, b);
    unsigned long const h = aig.aig_and(e, c);
    carry = aig_or(aig, g, h);
    sum = aig_xor(aig, e, c);
}

// A ripple-carry adder from bit 0 upwards. The carry out of the top bit is dropped, so the sum
// wraps at the width: with 4 bits, 15 + 1 gives 0. y must have at least as many bits as x, whose
// size sets the width. The caller owns the result.
AigWordClausifier::Refs* AigWordClausifier::word_add(Refs const& x, Refs const& y)
{
    if (logs(3)) {
        log(3) << "word_add " << endlog;
    }
    Refs* r = new_refs();
    r->resize(x.size());
    unsigned long carry = aig.aig_false();
    for (std::size_t i = 0; i < x.size(); ++i) {
        unsigned long out;
        full_adder((*r)[i], out, x[i], y[i], carry);
        carry = out;
    }
    if (logs(4)) {
        log(4) << outaiglist{&aig, &x} << " + " << outaiglist{&aig, &y} << " = " << outaiglist{&aig, r} << endlog;
    }
    return r;
}

// Two's complement negation as not x plus 1. With 4 bits, x = 3 is 0011, inverted 1100, plus 1
// gives 1101, which is 13 or -3. Zero inverts to 1111 and wraps back to 0000.
AigWordClausifier::Refs* AigWordClausifier::word_neg(Refs const& x)
{
    if (logs(3)) {
        log(3) << "word_neg " << endlog;
    }
    Refs* inverted = new_refs();
    Refs* one = new_refs();
    inverted->resize(x.size());
    one->assign(x.size(), aig.aig_false());
    for (std::size_t i = 0; i < x.size(); ++i) {
        (*inverted)[i] = AigManager::aig_not(x[i]);
    }
    // A word of width zero has no bit 0 to set; the adder then returns an empty vector.
    if (!one->empty()) {
        (*one)[0] = aig.aig_true();
    }
    Refs* r = word_add(*inverted, *one);
    // The adder has put its sum in a third vector, so both operands are temporaries that have to
    // be given back here.
    release_refs(inverted);
    release_refs(one);
    return r;
}

AigWordClausifier::Refs* AigWordClausifier::word_sr(Refs const& x, Refs const& s, bool arithmetic)
{
    // An arithmetic shift fills with the sign, which is the last entry because bit 0 comes first.
    // The emptiness test has to precede back(), which is undefined on an empty vector.
    unsigned long const fill = arithmetic && !x.empty() ? x.back() : aig.aig_false();
    // The barrel shifter works in place, so it runs on a copy; x is often the stored vector of a
    // child and must keep its bits.
    Refs* r = new_refs();
    *r = x;
    barrel_shift_right(*r, s, fill,
                       [&](unsigned long c, unsigned long t, unsigned long e) { return aig_ite(aig, c, t, e); });
    return r;
}

AigWordClausifier::Refs* AigWordClausifier::word_sl(Refs const& x, Refs const& s)
{
    // Shifts a copy for the same reason as the right shift. Zeros enter from below whatever the
    // sign, so there is no fill to choose.
    Refs* r = new_refs();
    *r = x;
    barrel_shift_left(*r, s, aig.aig_false(),
                      [&](unsigned long c, unsigned long t, unsigned long e) { return aig_ite(aig, c, t, e); });
    return r;
}

AigWordClausifier::Refs* AigWordClausifier::word_sr(Term_ const* t, bool arithmetic)
{
    if (logs(3)) {
        log(3) << "word_sr " << outshallow{t} << endlog;
    }
    Refs const& x = child_refs(t, 0);
    QNumber amount(0);
    // A numeral amount is known now, so the bits are just moved and the fill put in, with no
    // multiplexers. A variable amount needs the barrel shifter, which selects on the bits of the
    // second operand.
    if (manager->is_number(t->get_child(1)->get_symbol(), &amount)) {
        Refs* r = new_refs();
        wire_shift_right(*r, x, amount, arithmetic && !x.empty() ? x.back() : aig.aig_false());
        return r;
    }
    return word_sr(x, child_refs(t, 1), arithmetic);
}

// --- operator hooks ---------------------------------------------------------------

void AigWordClausifier::word_not(Term_ const* t)
{
    // Inversion is done on the reference itself, without the graph manager, so a negated word adds
    // no nodes.
    trace("word_not ", t);
    Refs const& a = child_refs(t, 0);
    Refs* r = new_refs();
    r->resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = AigManager::aig_not(a[i]);
    }
    store(t, r);
}

void AigWordClausifier::word_and(Term_ const* t)
{
    trace("word_and B..", t);
    Refs const& a = child_refs(t, 0);
    Refs* r = new_refs();
    // aig_word_and writes into a vector it is given, so the vector must have its full width
    // beforehand.
    r->resize(a.size());
    aig_word_and(aig, *r, a, child_refs(t, 1));
    store(t, r);
}

void AigWordClausifier::word_or(Term_ const* t)
{
    trace("word_or ", t);
    Refs const& a = child_refs(t, 0);
    Refs const& b = child_refs(t, 1);
    Refs* r = new_refs();
    r->resize(a.size());
    // The width comes from the first operand and b is indexed without a check, so the operands
    // must be equally wide.
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = aig_or(aig, a[i], b[i]);
    }
    store(t, r);
}

void AigWordClausifier::word_xor(Term_ const* t)
{
    trace("word_xor ", t);
    Refs const& a = child_refs(t, 0);
    Refs const& b = child_refs(t, 1);
    Refs* r = new_refs();
    r->resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        (*r)[i] = aig_xor(aig, a[i], b[i]);
    }
    store(t, r);
}

void AigWordClausifier::word_lsl(Term_ const* t)
{
    trace("word_lsl", t);
    Refs const& a = child_refs(t, 0);
    QNumber amount(0);
    // The same split as in word_sr: rewiring for a numeral amount, a barrel shifter for any other.
    if (manager->is_number(t->get_child(1)->get_symbol(), &amount)) {
        Refs* r = new_refs();
        wire_shift_left(*r, a, amount, aig.aig_false());
        store(t, r);
        return;
    }
    store(t, word_sl(a, child_refs(t, 1)));
}

void AigWordClausifier::word_lsr(Term_ const* t)
{
    trace("word_lsr..", t);
    store(t, word_sr(t, false));
}

void AigWordClausifier::word_asr(Term_ const* t)
{
    trace("word_asr ", t);
    store(t, word_sr(t, true));
}

void AigWordClausifier::word_rol(Term_ const* t)
{
    trace("word_rol..:", t);
    std::size_t amount = 0;
    std::size_t w = 0;
    // The rotation amount is part of the operator symbol, not a child, so it is known at this
    // point and a rotation never needs a multiplexer.
    manager->is_bv_rotate_left(t->get_symbol(), &amount, &w);
    Refs* r = new_refs();
    wire_rotate_left(*r, child_refs(t, 0), amount);
    store(t, r);
}

void AigWordClausifier::word_ror(Term_ const* t)
{
    trace("word_ror ", t);
    std::size_t amount = 0;
    std::size_t w = 0;
    manager->is_bv_rotate_right(t->get_symbol(), &amount, &w);
    Refs* r = new_refs();
    wire_rotate_right(*r, child_refs(t, 0), amount);
    store(t, r);
}

void AigWordClausifier::word_sel(Term_ const* t)
{
    trace("word_sel ", t);
    std::size_t msb = 0;
    std::size_t lsb = 0;
    std::size_t w = 0;
    // Both bounds are read from the symbol, so selecting bits is wiring and leaves the graph as it
    // is.
    manager->is_bv_extract(t->get_symbol(), &msb, &lsb, &w);
    Refs* r = new_refs();
    wire_extract(*r, child_refs(t, 0), msb, lsb);
    store(t, r);
}

void AigWordClausifier::word_concat(Term_ const* t)
{
    trace("word_concat ", t);
    Refs* r = new_refs();
    wire_concat(*r, child_refs(t, 0), child_refs(t, 1));
    store(t, r);
}

void AigWordClausifier::word_zext(Term_ const* t)
{
    trace("word_zext ", t);
    std::size_t w = 0;
    // The target width is taken from the result type, so the number of added bits need not be
    // worked out here.
    manager->is_bv_type(t->get_symbol()->get_output_type(), &w);
    Refs* r = new_refs();
    wire_extend(*r, child_refs(t, 0), w, aig.aig_false());
    store(t, r);
}

void AigWordClausifier::word_sext(Term_ const* t)
{
    trace("word_sext ", t);
    std::size_t w = 0;
    manager->is_bv_type(t->get_symbol()->get_output_type(), &w);
    Refs const& a = child_refs(t, 0);
    Refs* r = new_refs();
    // The new high bits all reuse the sign bit's node: 1010 extended to 6 bits becomes 111010. An
    // empty operand has no sign bit, so false stands in.
    wire_extend(*r, a, w, a.empty() ? aig.aig_false() : a.back());
    store(t, r);
}

void AigWordClausifier::word_neg(Term_ const* t)
{
    trace("word_neg B..", t);
    store(t, word_neg(child_refs(t, 0)));
}

void AigWordClausifier::word_add(Term_ const* t)
{
    trace("word_add B..", t);
    store(t, word_add(child_refs(t, 0), child_refs(t, 1)));
}

// Subtraction is x + (-y), wrapping at the width. With 4 bits, 3 - 5 becomes 3 + 11 = 14, which is
// -2. The negated operand is a temporary and is released once the sum exists.
void AigWordClausifier::word_sub(Term_ const* t)
{
    trace("word_sub ", t);
    Refs* n = word_neg(child_refs(t, 1));
    Refs* r = word_add(child_refs(t, 0), *n);
    release_refs(n);
    store(t, r);
}

// --- predicates and connectives ----------------------------------------------------

void AigWordClausifier::word_ult(Term_ const* t)
{
    trace("word ult ", t);
    store(t, word_ult(child_refs(t, 0), child_refs(t, 1)));
}

void AigWordClausifier::word_ule(Term_ const* t)
{
    trace("word_ule B..", t);
    if (logs(4)) {
        log(4) << outshallow{t} << endlog;
    }
    store(t, word_ule(child_refs(t, 0), child_refs(t, 1)));
}

// Turns an unsigned result r into the signed one and stores r, taking it over from the caller.
// With 4 bits, -1 < 1 compares 1111 with 0001: unsigned says false, but the signs differ, so the
// answer is sa = true. Words with different signs are never equal, so the same correction serves
// both < and <=. Both operands need at least one bit.
void AigWordClausifier::signed_compare(Term_ const* t, Refs* r)
{
    unsigned long const sa = child_refs(t, 0).back();
    unsigned long const sb = child_refs(t, 1).back();
    // Equal signs defer to the unsigned comparison; else a is less when negative.
    unsigned long const s = aig_iff(aig, sa, sb);
    (*r)[0] = aig_ite(aig, s, (*r)[0], sa);
    store(t, r);
}

void AigWordClausifier::word_slt(Term_ const* t)
{
    trace("word_slt ", t);
    Refs const& a = child_refs(t, 0);
    Refs const& b = child_refs(t, 1);
    if (logs(4)) {
        log(4) << outshallow{t} << endlog;
        log(4) << outaiglist{&aig, &a} << " <s " << outaiglist{&aig, &b} << endlog;
    }
    // The unsigned comparison has to come first, because signed_compare rewrites its single entry.
    signed_compare(t, word_ult(a, b));
}

void AigWordClausifier::word_sle(Term_ const* t)
{
    trace("word_sle ", t);
    signed_compare(t, word_ule(child_refs(t, 0), child_refs(t, 1)));
}

void AigWordClausifier::word_equal(Term_ const* t)
{
    trace("word equal B..", t);
    store(t, word_equal(child_refs(t, 0), child_refs(t, 1)));
}

void AigWordClausifier::bool_not(Term_ const* t)
{
    Refs* r = new_refs();
    r->push_back(AigManager::aig_not(child_refs(t, 0)[0]));
    store(t, r);
}

void AigWordClausifier::bool_and(Term_ const* t)
{
    // Chains the conjunction from left to right over any number of children. At least one child is
    // required, since child 0 is read unconditionally; with exactly one, its node becomes the
    // result.
    unsigned long x = child_refs(t, 0)[0];
    for (std::size_t i = 1; i < t->get_arity(); ++i) {
        x = aig.aig_and(x, child_refs(t, i)[0]);
    }
    Refs* r = new_refs();
    r->push_back(x);
    store(t, r);
}

void AigWordClausifier::bool_or(Term_ const* t)
{
    // Built like bool_and, with the same need for a first child.
    unsigned long x = child_refs(t, 0)[0];
    for (std::size_t i = 1; i < t->get_arity(); ++i) {
        x = aig_or(aig, x, child_refs(t, i)[0]);
    }
    Refs* r = new_refs();
    r->push_back(x);
    store(t, r);
}

void AigWordClausifier::bool_iff(Term_ const* t)
{
    // Reads exactly two children, unlike the conjunction and disjunction above.
    Refs* r = new_refs();
    r->push_back(aig_iff(aig, child_refs(t, 0)[0], child_refs(t, 1)[0]));
    store(t, r);
}

void AigWordClausifier::bool_true(Term_ const* t)
{
    Refs* r = new_refs();
    r->push_back(aig.aig_true());
    store(t, r);
}

void AigWordClausifier::bool_false(Term_ const* t)
{
    Refs* r = new_refs();
    r->push_back(aig.aig_false());
    store(t, r);
}

} // namespace bv
} // namespace bron
