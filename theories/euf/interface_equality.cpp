// Interface equalities are built in one canonical form, so that every solver
// that meets the same two terms obtains the same hash-consed atom and
// therefore the same engine variable.
#include "theories/euf/interface_equality.h"

#include <utility>

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {

Term_ const* InterfaceEqSimplifier::operator()(Symbol const* s, std::vector<Term_ const*>& args)
{
    if (!tm_->is_equality(s)) {
        return tm_->do_make_term(s, args);
    }
    Term_ const* a = args[0];
    Term_ const* b = args[1];
    if (a == b) {
        return tm_->make_true();
    }
    QNumber va;
    QNumber vb;
    bool na = tm_->is_number(a->get_symbol(), &va);
    bool nb = tm_->is_number(b->get_symbol(), &vb);
    if (na && nb) {
        return va == vb ? tm_->make_true() : tm_->make_false();
    }
    bool swap;
    if (na && !tm_->is_interpreted(b->get_symbol())) {
        swap = true;
    } else if (nb && !tm_->is_interpreted(a->get_symbol())) {
        swap = false;
    } else {
        swap = b->get_id() < a->get_id();
    }
    if (swap) {
        std::swap(args[0], args[1]);
    }
    return tm_->do_make_term(s, args);
}

Term_ const* make_interface_equality(TermManager* tm, Term_ const* a, Term_ const* b)
{
    // The manager's own simplifier and flag come back on every exit.
    struct Restore {
        TermManager* tm;
        TermSimplifier* simplifier;
        bool enabled;
        ~Restore()
        {
            tm->simplifier = simplifier;
            tm->simplification_enabled = enabled;
        }
    } restore{tm, tm->simplifier, tm->simplification_enabled};
    InterfaceEqSimplifier local(tm);
    tm->simplifier = &local;
    tm->simplification_enabled = true;
    return tm->make_equal(a, b);
}

} // namespace bron
