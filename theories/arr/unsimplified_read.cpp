// The manager's simplification switch is turned off for one read and turned
// back on also when building the read fails.
#include "theories/arr/unsimplified_read.h"

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace arr {

// Saving the previous value instead of assuming true lets scopes nest: an inner guard puts back
// false and the outer one the original setting.
SimplificationOff::SimplificationOff(TermManager* tm) : tm(tm), saved(tm->simplification_enabled)
{
    tm->simplification_enabled = false;
}

SimplificationOff::~SimplificationOff() { tm->simplification_enabled = saved; }

Term_ const* make_unsimplified_read(TermManager* tm, Term_ const* a, Term_ const* i)
{
    // A constant array holds the same element at each index, so its child 0 answers the read
    // whatever i is.
    if (tm->is_array_const(a->get_symbol(), nullptr, nullptr)) {
        return a->get_child(0);
    }
    SimplificationOff off(tm);
    return tm->make_array_read(a, i);
}

bool reads_at_symbolic_rounding(TermManager* tm, Term_ const* atom)
{
    // Slot 0 serves an atom that is itself a read; slots 1 and 2 are filled for an equality and
    // stay null otherwise, hence the null test in the loop.
    Term_ const* parts[3] = {atom, nullptr, nullptr};
    if (tm->is_equality(atom->get_symbol())) {
        parts[1] = atom->get_child(0);
        parts[2] = atom->get_child(1);
    }
    for (Term_ const* t : parts) {
        if (t == nullptr || !tm->is_array_read(t->get_symbol(), nullptr, nullptr)) {
            continue;
        }
        Term_ const* i = t->get_child(1);
        Symbol const* s = i->get_symbol();
        // Child 1 of a read is its index. An if-then-else index is exempt along with the four
        // constants.
        if (s->get_output_type() == tm->get_fprounding_type() && !tm->is_fprounding_even(s) &&
            !tm->is_fprounding_zero(s) && !tm->is_fprounding_plus_inf(s) && !tm->is_fprounding_minus_inf(s) &&
            !tm->is_term_ite(s, nullptr)) {
            return true;
        }
    }
    return false;
}

} // namespace arr
} // namespace bron
