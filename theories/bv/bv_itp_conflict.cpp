// The sides of conflict literals, shared by every interpolation method.
#include "theories/bv/bv_itp_conflict.h"

#include <sstream>

#include "foundation/exception.h"
#include "itp/theory_atom_classifier.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"

namespace bron {
namespace bv {
namespace lazy {

Term_ const* literal_formula(TermManager* tm, TheoryLit l)
{
    return l.is_negated() ? tm->make_not(l.atom()) : l.atom();
}

bool literal_on_B(TermManager* tm, itp::TheoryAtomClassifier* k, TheoryLit l)
{
    // A common atom passes both tests, so asking about B first is what sends it there; swapped, it
    // would move to A. The bit-level method and the debugging dumps both divide literals through
    // this function, so they agree on the sides.
    const itp::TheoryAtomClassifier::status s = k->classify_atom(l.atom());
    if (k->is_B_colorable(s)) {
        return true;
    }
    if (k->is_A_colorable(s)) {
        return false;
    }
    // Reached only by an atom that fits neither side, for instance one mixing both.
    std::ostringstream out;
    out << "Bad classification for lit ";
    if (l.is_negated()) {
        out << "(not " << outterm{tm, l.atom()} << ")";
    } else {
        out << outterm{tm, l.atom()};
    }
    out << ": " << k->to_str(s);
    throw Exception(out.str());
}

} // namespace lazy
} // namespace bv
} // namespace bron
