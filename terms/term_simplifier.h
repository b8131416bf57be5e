#ifndef BRON_TERMS_TERM_SIMPLIFIER_H
#define BRON_TERMS_TERM_SIMPLIFIER_H

#include <vector>

namespace bron {

class Symbol;
class Term_;

// The construction-time rewriting hook of a term manager. It returns the
// rewritten term of the application, or null to leave it as it is. It may
// reorder `args` in place and must read it before calling any builder.
class TermSimplifier {
public:
    virtual ~TermSimplifier() = default;
    virtual const Term_* operator()(const Symbol* s, std::vector<const Term_*>& args) = 0;
};

} // namespace bron

#endif
