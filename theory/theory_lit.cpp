// Printing of theory literals for the logs.
#include "theory/theory_lit.h"

#include "terms/term.h"

namespace bron {

std::ostream& operator<<(std::ostream& out, outtlit const& l)
{
    if (l.lit.is_negated()) {
        return out << "(not " << l.lit.atom()->to_str() << ")";
    }
    return out << l.lit.atom()->to_str();
}

} // namespace bron
