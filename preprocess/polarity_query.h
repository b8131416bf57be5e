#ifndef BRON_PREPROCESS_POLARITY_QUERY_H
#define BRON_PREPROCESS_POLARITY_QUERY_H

namespace bron {

class Term_;

// What the clause sinks ask of the polarity checker: with which signs a
// Boolean term occurs in the asserted formulas.
class PolarityQuery {
public:
    virtual ~PolarityQuery() = default;
    // 0 not recorded, 1 negative only, 2 positive only, 3 both.
    virtual int polarity(Term_ const* term) const = 0;
};

} // namespace bron

#endif
