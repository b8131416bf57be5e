// The manager's simplification switch is turned off for one read and turned
// back on also when building the read fails.
#include "theories/arr/unsimplified_read.h"

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace arr {

SimplificationOff::SimplificationOff(TermManager* tm) : tm(tm), saved(tm->simplification_enabled)
{
    tm->simplification_enabled = false;
}

SimplificationOff::~SimplificationOff() { tm->simplification_enabled = saved; }

Term_ const* make_unsimplified_read(TermManager* tm, Term_ const* a, Term_ const* i)
{
    if (tm->is_array_const(a->get_symbol(), nullptr, nullptr)) {
        return a->get_child(0);
    }
    SimplificationOff off(tm);
    return tm->make_array_read(a, i);
}

} // namespace arr
} // namespace bron
