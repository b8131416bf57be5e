// The term classification shared by every floating-point back end: which
// atoms are theirs, which terms lie outside the theory, and where their term
// walks stop.
#include "theories/fp/fp_front.h"

#include <vector>

#include "foundation/hashtable.h"

namespace bron {
namespace fp {

namespace {

// Classifies terms by symbol tag and output type, without keeping any state between calls. The
// type test here, floating-point or rounding mode, decides both which equalities belong to the
// solver and which terms without a floating-point operator are alien. The rounding search walks a
// whole formula, while the other tests look at a term's own symbol and, for equalities, at its
// arguments.
bool is_fp_or_rounding(TermManager* m, DataType const* type)
{
    return m->is_fp_type(type, nullptr) || type == m->get_fprounding_type();
}

// A floating-point operator other than the two whose result is a bit-vector.
bool is_fp_operator(SymbolTag::tag tag)
{
    // Both tests are ranges over the enum, so the result depends on the declaration order of the
    // tags: a tag inserted between the end points counts as a floating-point operator.
    return (tag >= SymbolTag::FP_EQ && tag <= SymbolTag::FP_FROM_UBV) ||
           (tag >= SymbolTag::FP_ISNAN && tag <= SymbolTag::FP_FROM_IEEEBV);
}

} // namespace

bool should_handle(TermManager* manager, Term_ const* atom)
{
    switch (manager->get_tag(atom->get_symbol())) {
    case SymbolTag::FP_EQ:
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
    case SymbolTag::FP_ISNAN:
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL:
    case SymbolTag::FP_ISNORMAL:
    case SymbolTag::FP_ISNEG:
    case SymbolTag::FP_ISPOS:
        return true;
    case SymbolTag::EQ:
        // One side is enough, since both sides of an equality have the same type.
        return is_fp_or_rounding(manager, atom->get_child(0)->get_symbol()->get_output_type());
    default:
        return false;
    }
}

bool is_alien(TermManager* manager, Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    SymbolTag::tag tag = manager->get_tag(s);
    if (is_fp_operator(tag)) {
        return false;
    }
    if (tag == SymbolTag::EQ) {
        // An equality is alien as soon as one side is, so an equality of two bit-vector terms is
        // alien too.
        return is_alien(manager, t->get_child(0)) || is_alien(manager, t->get_child(1));
    }
    DataType const* type = s->get_output_type();
    if (!is_fp_or_rounding(manager, type)) {
        return true;
    }
    if (manager->is_constant(s) || manager->is_term_ite(s, nullptr) || manager->is_number(s, nullptr)) {
        return false;
    }
    // What is left with a floating-point type is, for example, an application of an uninterpreted
    // function.
    if (manager->is_fp_type(type, nullptr)) {
        return true;
    }
    // Only rounding-mode terms get here. The constant modes have arity 0 and are not alien; a
    // function application that yields a mode is.
    return s->get_arity() != 0;
}

bool is_terminal(TermManager* manager, Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    if (s->get_arity() == 0) {
        return true;
    }
    switch (manager->get_tag(s)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV:
        return true;
    default:
        return manager->is_uninterpreted_function(s);
    }
}

bool is_concrete_rounding(TermManager* manager, Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    return manager->is_fprounding_even(s) || manager->is_fprounding_zero(s) || manager->is_fprounding_plus_inf(s) ||
           manager->is_fprounding_minus_inf(s);
}

// Depth-first search with its own stack, so deep formulas cannot exhaust the call stack. An
// if-then-else is not counted itself, but its children are pushed: in ite(c, even, r) with a
// variable r, the search passes the ite and returns true at r.
bool has_symbolic_rounding(TermManager* manager, Term_ const* f)
{
    DataType const* rounding = manager->get_fprounding_type();
    hsh::HashSet<Term_ const*> seen;
    std::vector<Term_ const*> stack{f};
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        stack.pop_back();
        // Shared subterms are expanded once; without this the walk could take exponential time on
        // a formula with much sharing.
        if (!seen.insert(t).second) {
            continue;
        }
        if (t->get_symbol()->get_output_type() == rounding && !is_concrete_rounding(manager, t) &&
            !manager->is_term_ite(t->get_symbol(), nullptr)) {
            return true;
        }
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_child(i));
        }
    }
    return false;
}

} // namespace fp
} // namespace bron
