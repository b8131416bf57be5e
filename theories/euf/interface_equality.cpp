// Interface equalities are built with their sides ordered by term id, so that
// every solver that meets the same two terms obtains the same atom.
#include "theories/euf/interface_equality.h"

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {

Term_ const* make_interface_equality(TermManager* tm, Term_ const* a, Term_ const* b)
{
    if (a == b) {
        return tm->make_true();
    }
    if (b->get_id() < a->get_id()) {
        return tm->make_equal(b, a);
    }
    return tm->make_equal(a, b);
}

} // namespace bron
