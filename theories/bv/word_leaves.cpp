// Bits of the leaves of bit-blasting: numerals get constant bits, every other
// leaf of a bit-blastable sort gets fresh, unconstrained bits.

#include "theories/bv/word_clausifier.h"

#include "foundation/qnumber.h"
#include "theories/bv/fp_bv_combination.h"
#include "theories/bv/word_walk.h"
#include "theories/bv/word_wiring.h"

namespace bron {
namespace bv {

void WordClausifier::word_constant(ClauseSink*, Term_ const* t)
{
    if (logs(3)) {
        log(3) << "word_constant " << outshallow{t} << endlog;
    }
    QNumber value(0);
    manager->is_number(t->get_symbol(), &value);
    Bits* v = new_bits();
    wire_constant(*v, value, numeral_width(manager, t->get_symbol()->get_output_type()), l_true, l_false);
    if (logs(3)) {
        log(3) << "Constant " << outshallow{t} << ": " << outlits{v} << endlog;
    }
    store(t, v);
}

void WordClausifier::word_variable(ClauseSink* sink, Term_ const* t)
{
    if (logs(3)) {
        log(3) << "word_variable " << outshallow{t} << endlog;
    }
    std::size_t width = 0;
    if (!manager->is_bv_type(t->get_symbol()->get_output_type(), &width)) {
        width = 0;
    }
    Bits* v = new_bits();
    v->resize(width);
    for (std::size_t i = 0; i < width; ++i) {
        (*v)[i] = sink->new_atom();
    }
    store(t, v);
}

void WordClausifier::bool_variable(ClauseSink* sink, Term_ const* t)
{
    if (logs(3)) {
        log(3) << "bool variable " << outshallow{t} << endlog;
    }
    BvLit l = sink->new_atom();
    Bits* v = new_bits();
    v->push_back(l);
    if (logs(4)) {
        log(4) << "Variable " << outshallow{t} << ": " << outlits{v} << endlog;
    }
    store(t, v);
}

bool WordClausifier::generic_variable(ClauseSink* sink, Term_ const* t)
{
    if (logs(3)) {
        log(3) << "generic variable " << outshallow{t} << endlog;
    }
    DataType const* type = t->get_symbol()->get_output_type();
    std::size_t width;
    IEEEFloat::format f;
    if (manager->is_bv_type(type, &width)) {
        word_variable(sink, t);
    } else if (type == manager->get_bool_type()) {
        bool_variable(sink, t);
    } else if (manager->is_fp_type(type, &f)) {
        fp_variable(sink, t);
    } else if (type == manager->get_fprounding_type()) {
        fp_rounding_variable(sink, t);
    } else {
        return false;
    }
    return true;
}

// With a combination the bits of a floating-point or rounding-mode leaf are
// the combination's own literals, shared with the floating-point solver;
// without one they are fresh and the leaf is handed over through
// get_new_fp_terms (the solvers refuse it: nothing would constrain it).
void WordClausifier::shared_leaf(ClauseSink* sink, Term_ const* t, std::size_t width)
{
    Bits* v = new_bits();
    if (fp_combination != nullptr) {
        try {
            fp_combination->tell_term(t);
            fp_combination->get_bits(t, *v);
        } catch (...) {
            release_bits(v);
            throw;
        }
    } else {
        v->resize(width);
        for (BvLit& b : *v) {
            b = sink->new_atom();
        }
        new_fp_terms.push_back(t);
    }
    store(t, v);
}

void WordClausifier::fp_variable(ClauseSink* sink, Term_ const* t)
{
    trace("fp_variable ", t);
    IEEEFloat::format f;
    manager->is_fp_type(t->get_symbol()->get_output_type(), &f);
    shared_leaf(sink, t, 1 + f.exp_width + f.mant_width);
}

WordClausifier::Bits WordClausifier::fp_rounding(IEEEFloat::rounding_mode mode) const
{
    int const n = static_cast<int>(mode);
    return Bits{(n & 1) != 0 ? l_true : l_false, (n & 2) != 0 ? l_true : l_false};
}

// A rounding-mode variable is shared like a float: fresh bits of its own
// would let fp.to_sbv round by another mode than the floating-point side.
void WordClausifier::fp_rounding_variable(ClauseSink* sink, Term_ const* t)
{
    trace("fp_rounding_variable ", t);
    IEEEFloat::rounding_mode mode;
    if (rounding_constant(manager, t, &mode)) {
        Bits* v = new_bits();
        *v = fp_rounding(mode);
        store(t, v);
        return;
    }
    shared_leaf(sink, t, 2);
}

void WordClausifier::fp_as_ieeebv(ClauseSink*, Term_ const* t)
{
    Bits* v = new_bits();
    *v = child_bits(t, 0);
    store(t, v);
}

} // namespace bv
} // namespace bron
