// Literals and clauses in SMT-LIB v2 text, as the solver's log lines and
// messages write them.
#ifndef BRON_THEORIES_NA_LITERAL_OUTPUT_H
#define BRON_THEORIES_NA_LITERAL_OUTPUT_H

#include <ostream>
#include <vector>

#include "terms/term_output.h"
#include "theory/theory_lit.h"

namespace bron {
namespace na {

// The atom, inside "(not " and ")" when negated.
struct outlit {
    TermManager const* tm;
    TheoryLit lit;
};

// "[ ", each literal followed by " ", then "]".
struct outclause {
    TermManager const* tm;
    std::vector<TheoryLit> const& clause;
};

inline std::ostream& operator<<(std::ostream& out, outlit const& l)
{
    if (l.lit.is_negated()) {
        return out << "(not " << outterm{l.tm, l.lit.atom()} << ")";
    }
    return out << outterm{l.tm, l.lit.atom()};
}

inline std::ostream& operator<<(std::ostream& out, outclause const& c)
{
    out << "[ ";
    for (TheoryLit l : c.clause) {
        out << outlit{c.tm, l} << " ";
    }
    return out << "]";
}

} // namespace na
} // namespace bron

#endif
