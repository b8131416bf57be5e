// A Boolean index's value is explained by the fewest atoms that fix it: all
// arguments of a connective whose value needs all of them, one argument
// where one decides.
#include "theories/arr/bool_index_values.h"

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/array_model_computer.h"

namespace bron {
namespace arr {

// Evaluates a Boolean index by recursing through its connectives down to atoms, whose values come
// from the model computer. Both value and explain start from eval; explain_as then walks down
// again, calling eval on arguments to pick those that fix the result. Nothing is cached, so the
// model must stay the same during a call.
bool BoolIndexValues::is_connective(Term_ const* t) const
{
    Symbol const* s = t->get_symbol();
    return s == tm->get_not_symbol() || s == tm->get_and_symbol() || s == tm->get_or_symbol() ||
           s == tm->get_iff_symbol();
}

bool BoolIndexValues::atom_value(Term_ const* a, bool& v)
{
    if (a == tm->make_true() || a == tm->make_false()) {
        v = a == tm->make_true();
        return true;
    }
    Term_ const* x = computer != nullptr ? (*computer)(a) : nullptr;
    // Null and any term other than the two truth constants count as no value, and v stays
    // unwritten. Without a computer, only the constants themselves have values.
    if (x != tm->make_true() && x != tm->make_false()) {
        return false;
    }
    v = x == tm->make_true();
    return true;
}

bool BoolIndexValues::eval(Term_ const* k, bool& v)
{
    if (!is_connective(k)) {
        return atom_value(k, v);
    }
    Symbol const* s = k->get_symbol();
    if (s == tm->get_not_symbol()) {
        if (!eval(k->get_child(0), v)) {
            return false;
        }
        v = !v;
        return true;
    }
    if (s == tm->get_iff_symbol()) {
        bool a;
        bool b;
        if (!eval(k->get_child(0), a) || !eval(k->get_child(1), b)) {
            return false;
        }
        v = a == b;
        return true;
    }
    // and / or: one argument at the deciding value decides, even beside an unknown one.
    bool decider = s == tm->get_or_symbol();
    bool known = true;
    for (std::uint64_t n = 0; n < k->get_arity(); ++n) {
        bool a;
        if (!eval(k->get_child(n), a)) {
            // An unknown argument does not end the loop, since a later one may still decide: or(x,
            // y) with x unknown and y true is true.
            known = false;
        } else if (a == decider) {
            v = decider;
            return true;
        }
    }
    // This is written even when the result is unknown, so callers must test the return before
    // using v. With no arguments, and gives true and or gives false.
    v = !decider;
    return known;
}

Term_ const* BoolIndexValues::value(Term_ const* k)
{
    bool v;
    if (!eval(k, v)) {
        return nullptr;
    }
    return v ? tm->make_true() : tm->make_false();
}

void BoolIndexValues::explain_as(Term_ const* k, bool v, std::vector<TheoryLit>& out)
{
    if (k == tm->make_true() || k == tm->make_false()) {
        return;
    }
    if (!is_connective(k)) {
        // The second argument is the negation flag, so an atom that is false yields its negated
        // literal, which is true in the model.
        out.push_back(TheoryLit(k, !v));
        return;
    }
    Symbol const* s = k->get_symbol();
    if (s == tm->get_not_symbol()) {
        explain_as(k->get_child(0), !v, out);
        return;
    }
    if (s == tm->get_iff_symbol()) {
        bool a = false;
        bool b = false;
        eval(k->get_child(0), a);
        eval(k->get_child(1), b);
        explain_as(k->get_child(0), a, out);
        explain_as(k->get_child(1), b, out);
        return;
    }
    // For and(p, q, r) with p true and q false, v equals the decider false: p is skipped and only
    // q is explained. Were all three true, v would differ from the decider and each would be
    // explained.
    bool decider = s == tm->get_or_symbol();
    for (std::uint64_t n = 0; n < k->get_arity(); ++n) {
        bool a;
        if (v == decider && eval(k->get_child(n), a) && a == decider) {
            explain_as(k->get_child(n), a, out);
            return;
        }
        if (v != decider) {
            explain_as(k->get_child(n), v, out);
        }
    }
}

void BoolIndexValues::explain(Term_ const* k, std::vector<TheoryLit>& out)
{
    bool v;
    if (eval(k, v)) {
        explain_as(k, v, out);
    }
}

void BoolIndexValues::undecided_atoms(Term_ const* k, std::vector<Term_ const*>& out)
{
    // Every argument is visited, even where one already decides the value, and an atom that occurs
    // twice is listed twice.
    if (is_connective(k)) {
        for (std::uint64_t n = 0; n < k->get_arity(); ++n) {
            undecided_atoms(k->get_child(n), out);
        }
        return;
    }
    bool v;
    if (!atom_value(k, v)) {
        out.push_back(k);
    }
}

} // namespace arr
} // namespace bron
