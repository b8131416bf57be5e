// Model values read back from the SAT assignment of bits, and bottom-up
// evaluation of the terms the graph clausifier exposes no bits for.

#include "theories/bv/eager_model_evaluator.h"

#include "foundation/bvnumber.h"
#include "foundation/qnumber.h"
#include "terms/term_visitor.h"

namespace bron {
namespace bv {
namespace eager {

// Turns the SAT assignment back into term values. A term with bits is read as a sum of powers of
// two; a compound term without bits goes to evaluate_with_current_model, whose visitor tries this
// operator on a subterm before descending and folds the children's values on the way up. Those
// inner calls pass compound as false, so the two do not recurse into each other. The map of values
// is shared by the whole walk and holds null for a part without a value, which spreads to a parent
// rebuilt from it.
Term_ const* EagerBVModelEvaluator::operator()(Term_ const* t, bool compound, bool from_model, bool allow_fp)
{
    DataType const* type = t->get_symbol()->get_output_type();
    std::size_t width = 0;
    IEEEFloat::format f;
    bool const is_bv = tm->is_bv_type(type, &width);
    bool const is_fp = allow_fp && tm->is_fp_type(type, &f);
    bool const is_rm = allow_fp && type == tm->get_fprounding_type();
    if (!is_bv && !is_fp && !is_rm) {
        return nullptr;
    }
    std::vector<BvLit> bits;
    if (clausifier->get_bits(t, bits)) {
        QNumber n(0);
        QNumber p;
        // Bit 0 is the lowest: bits true, false, true give 1 + 4 = 5 with width 3.
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (holds(bits[i], from_model)) {
                BVNumber::pow2(i, &p);
                n += p;
            }
        }
        if (is_bv) {
            return tm->make_bv_number(n, bits.size());
        }
        if (is_rm) {
            if (n < 4) {
                return tm->make_fprounding(IEEEFloat::rounding_mode(n.to_long()));
            }
            return n.is_int32() ? nullptr : tm->make_fprounding_even();
        }
        return tm->make_fp_bits_number(n, f.exp_width, f.mant_width);
    }
    if (compound && !clausifier->is_terminal(t)) {
        return evaluate_with_current_model(t, from_model);
    }
    return tm->is_number(t->get_symbol(), nullptr) ? t : nullptr;
}

bool EagerBVModelEvaluator::holds(BvLit b, bool from_model) const
{
    // Constants are settled first, since they stand for no engine variable and must not reach the
    // subtraction below.
    if (b == l_true || b == l_false || b == l_undef) {
        return b == l_true;
    }
    // Literal -7 reads variable 5 and holds when that is false. An unassigned variable makes both
    // 7 and -7 fail.
    lbool v = sink->value(std::abs(b) - 2, from_model);
    return b > 0 ? v == l_True : v == l_False;
}

Term_ const* EagerBVModelEvaluator::circuit_value(Term_ const* t, bool from_model)
{
    std::vector<bool> values;
    if (!tm->is_bv_type(t->get_symbol()->get_output_type(), nullptr) ||
        !clausifier->get_bit_values(t, [this, from_model](BvLit b) { return holds(b, from_model); }, values)) {
        return nullptr;
    }
    QNumber n(0);
    QNumber p;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i]) {
            BVNumber::pow2(i, &p);
            n += p;
        }
    }
    return tm->make_bv_number(n, values.size());
}

Term_ const* EagerBVModelEvaluator::default_value(Term_ const* t)
{
    DataType const* type = t->get_symbol()->get_output_type();
    std::size_t width = 0;
    IEEEFloat::format f;
    if (tm->is_bv_type(type, &width)) {
        return tm->make_bv_number(QNumber(0), width);
    }
    if (tm->is_fp_type(type, &f)) {
        return tm->make_fp_bits_number(QNumber(0), f.exp_width, f.mant_width);
    }
    if (type == tm->get_fprounding_type()) {
        return tm->make_fprounding_even();
    }
    if (type == tm->get_bool_type()) {
        return tm->make_false();
    }
    return nullptr;
}

Term_ const* EagerBVModelEvaluator::evaluate_with_current_model(Term_ const* t, bool from_model)
{
    // The destructor puts the flag back on every exit, also when the walk throws.
    struct Restore {
        TermManager* tm;
        bool saved;
        ~Restore() { tm->simplification_enabled = saved; }
    } restore{tm, tm->simplification_enabled};
    tm->simplification_enabled = true;
    hsh::HashMap<Term_ const*, Term_ const*> values;
    EvaluatorVisitor visitor(this, &values, from_model, t);
    TermVisitor<EvaluatorVisitor> walk(&visitor, true);
    // A walk of its own marks: an evaluation may run inside another walk.
    std::vector<bool> marks;
    walk.set_marks(&marks);
    walk.visit(t, true);
    auto it = values.find(t);
    return it == values.end() ? nullptr : it->second;
}

int EagerBVModelEvaluator::EvaluatorVisitor::visit(Term_ const* u, bool before_children)
{
    if (before_children) {
        if (values->find(u) != values->end()) {
            return 1;
        }
        // For the root only bit-vector bits are read; floating-point and rounding-mode bits count
        // just for the terms below it.
        if (Term_ const* v = (*evaluator)(u, false, from_model, u != root)) {
            (*values)[u] = v;
            return 1;
        }
        // A compound term gets its value on the way up, once its children have theirs; a terminal
        // one must be settled now.
        if (!evaluator->clausifier->is_terminal(u)) {
            return 2;
        }
        // Null for a sort without a value: it marks the leaf as done.
        (*values)[u] = evaluator->default_value(u);
        return 1;
    }
    // A value found on the way down stands and is not folded again.
    if (values->find(u) != values->end()) {
        return 2;
    }
    args.clear();
    for (std::size_t i = 0; i < u->get_arity(); ++i) {
        auto it = values->find(u->get_child(i));
        if (it == values->end() || it->second == nullptr) {
            // A part without a value leaves the whole without one.
            (*values)[u] = nullptr;
            return 2;
        }
        args.push_back(it->second);
    }
    // Simplification is on during the walk, so the values 3 and 5 under a 4-bit addition fold to
    // the numeral 8.
    Term_ const* v = evaluator->tm->make_term(u->get_symbol(), args);
    // If the circuit gives no value either, the term as built is kept, so a stored result need not
    // be a numeral.
    if (!evaluator->tm->is_number(v->get_symbol(), nullptr)) {
        // A division by zero whose result is left unspecified (division-by-
        // zero mode 1) folds to no value: its bits hold the one the search chose.
        if (Term_ const* b = evaluator->circuit_value(u, from_model)) {
            v = b;
        }
    }
    (*values)[u] = v;
    return 2;
}

} // namespace eager
} // namespace bv
} // namespace bron
