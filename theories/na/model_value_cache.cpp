// Model values for the lemma tests: every lemma routine compares the same
// few terms under several relations, so one read per term and check.
#include "theories/na/model_value_cache.h"

#if BRON_LINUX_BUILD

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/theory_solver.h"

namespace bron {
namespace na {

int mirror_relation(int code)
{
    // Indexed by code: 3 < 5 (code 0) read from the other side is 5 > 3 (code 5), while = and !=
    // map to themselves.
    static const int mirrored[] = {5, 4, 2, 3, 1, 0};
    return code >= 0 && code <= 5 ? mirrored[code] : 2;
}

int negate_relation(int code)
{
    // Applying the table twice gives the code back: 1 (<=) goes to 5 (>), and 5 to 1.
    static const int negated[] = {4, 5, 3, 2, 0, 1};
    return code >= 0 && code <= 5 ? negated[code] : 2;
}

bool holds(QNumber const& v, int code, QNumber const& w)
{
    switch (code) {
    case 0:
        return v < w;
    case 1:
        return v < w || v == w;
    case 2:
        return v == w;
    case 3:
        return !(v == w);
    case 4:
        return w < v || v == w;
    case 5:
        return w < v;
    default:
        return false;
    }
}

ModelValueCache::ModelValueCache(TermManager* tm, TheorySolver* la) : tm_(tm), la_(la) {}

bool ModelValueCache::value(Term_ const* t, QNumber& out)
{
    auto found = values_.find(t);
    if (found != values_.end()) {
        // A remembered absence leaves out untouched, so callers must test the result first.
        if (found->second.first) {
            out = found->second.second;
        }
        return found->second.first;
    }
    std::pair<bool, QNumber> entry(false, QNumber());
    if (tm_->is_number(t->get_symbol(), &entry.second)) {
        entry.first = true;
    } else if (la_ != nullptr) {
        Term_ const* v = la_->get_model_value(t);
        entry.first = v != nullptr && tm_->is_number(v->get_symbol(), &entry.second);
    }
    // Failures are stored too, so a term without a value is not asked for again until clear(),
    // which must follow each model change.
    values_[t] = entry;
    if (entry.first) {
        out = entry.second;
    }
    return entry.first;
}

Truth ModelValueCache::compare(Term_ const* t1, Term_ const* t2, int code, bool absolute)
{
    QNumber v;
    QNumber w;
    // A code outside 0..5 must stop here, since holds() would answer false and that would read as
    // FALSE3.
    if (code < 0 || code > 5 || !value(t1, v) || !value(t2, w)) {
        return UNKNOWN3;
    }
    // With -3 and 2 under code 5, the plain test fails but 3 > 2 holds.
    if (absolute) {
        v = abs(v);
        w = abs(w);
    }
    return holds(v, code, w) ? TRUE3 : FALSE3;
}

} // namespace na
} // namespace bron

#endif
