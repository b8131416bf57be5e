#ifndef BRON_TERMS_TERM_OUTPUT_H
#define BRON_TERMS_TERM_OUTPUT_H

// Stream wrappers that print terms as SMT-LIB v2 text for logs and dumps.

#include <ostream>
#include <vector>

#include "terms/term.h"

namespace bron {

class TermManager;

// A term with its repeated subterms bound by let.
struct outterm {
    const TermManager* manager;
    const Term_* term;
};

// Prints what outterm prints; kept for the log lines that ask for it.
struct outshallowterm {
    const TermManager* manager;
    const Term_* term;
};

// "[ ", each term as outterm prints it followed by a blank, then "]".
struct outtermlist {
    const TermManager* manager;
    const std::vector<const Term_*>* terms;
};

std::ostream& operator<<(std::ostream& out, const outterm& t);
std::ostream& operator<<(std::ostream& out, const outshallowterm& t);
std::ostream& operator<<(std::ostream& out, const outtermlist& l);

} // namespace bron

#endif
