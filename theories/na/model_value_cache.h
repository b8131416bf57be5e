// Values of arithmetic terms in the linear model, read from the linear
// solver once per check, and three-valued comparisons between them.
#ifndef BRON_THEORIES_NA_MODEL_VALUE_CACHE_H
#define BRON_THEORIES_NA_MODEL_VALUE_CACHE_H

#include <utility>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"

namespace bron {

class Term_;
class TermManager;
class TheorySolver;

namespace na {

// Three-valued truth of the non-linear solver.
enum Truth { TRUE3 = 0, FALSE3 = 1, UNKNOWN3 = 2 };

// Relation codes: 0 <, 1 <=, 2 =, 3 !=, 4 >=, 5 >.
// The code read from the other side (or under a negative factor).
int mirror_relation(int code);
// The code of the negated relation (< against >=, <= against >, = against !=).
int negate_relation(int code);
// Whether v REL w holds, for a code in 0..5.
bool holds(QNumber const& v, int code, QNumber const& w);

// Model values of terms, memoised, absences included.
class ModelValueCache {
public:
    // Over the solver whose model is read (the linear one).
    ModelValueCache(TermManager* tm, TheorySolver* la);
    ModelValueCache(ModelValueCache const&) = delete;
    ModelValueCache& operator=(ModelValueCache const&) = delete;

    // Forgets every value (a new model).
    void clear() { values_.clear(); }
    // The term's value in the current model; false when it has none.
    bool value(Term_ const* t, QNumber& out);
    // Whether value(t1) REL value(t2) holds, on absolute values with `absolute`.
    Truth compare(Term_ const* t1, Term_ const* t2, int code, bool absolute = false);

private:
    TermManager* tm_;
    TheorySolver* la_;
    // (known, value) per term asked for.
    hsh::HashMap<Term_ const*, std::pair<bool, QNumber>> values_;
};

} // namespace na
} // namespace bron

#endif
