// The term stream wrappers print through a temporary v2 printer, so log lines
// show terms in the same syntax as every other output.

#include "terms/term_output.h"

#include "smtlib/smtlib2_term_printer.h"

namespace bron {

std::ostream& operator<<(std::ostream& out, const outterm& t)
{
    // The printer only reads the manager; its interface is not const.
    SmtLib2TermPrinter p(const_cast<TermManager*>(t.manager), nullptr, "", "", true, nullptr);
    p.print_atom(out, t.term, true);
    return out;
}

std::ostream& operator<<(std::ostream& out, const outshallowterm& t)
{
    return out << outterm{t.manager, t.term};
}

std::ostream& operator<<(std::ostream& out, const outtermlist& l)
{
    out << "[ ";
    for (const Term_* t : *l.terms) {
        out << outterm{l.manager, t} << " ";
    }
    return out << "]";
}

} // namespace bron
