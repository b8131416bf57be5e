#ifndef BRON_THEORIES_FP_FP_INTERVAL_H
#define BRON_THEORIES_FP_FP_INTERVAL_H

// The abstract values of the interval search over floating point: intervals
// of one term held as stacks (so the trail can tighten and restore them level
// by level), the map of all intervals, single bounds, and the constraints the
// search stores.

#include "foundation/hashtable.h"
#include "foundation/ieee_float.h"
#include "terms/term.h"
#include "theory/theory_lit.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bron {

class TermManager;

namespace fp {

class FpBoundElement;

// The interval [lo, hi] of one term in the packed order, as stacks of levels.
class FpValueInterval {
public:
    static const bool INFO_LOWER = true;
    static const bool INFO_UPPER = false;

    // [lo, hi] as the first level.
    void init(IEEEFloat lo, IEEEFloat hi);
    // The whole format [NaN, +inf] as the first level.
    void init(const IEEEFloat::format& f);
    // The first level for t: its numeral value, or the whole format of its sort.
    void init(TermManager* tm, const Term_* t);
    // 0 when the bound holds on the whole interval, 1 on none of it, 2 otherwise.
    int eval(const FpBoundElement& e) const;
    // Whether the interval has levels and hi lies below lo.
    bool empty() const;
    // Whether the interval has levels and lo and hi have one bit pattern.
    bool singleton() const;
    // Whether the interval has levels.
    bool initialised() const { return !info.empty(); }
    // Removes the last level from the stack it was pushed on.
    void pop_level()
    {
        const bool upper_level = info.back() == INFO_UPPER;
        info.pop_back();
        if (upper_level) {
            upper.pop_back();
        } else {
            lower.pop_back();
        }
    }
    // The current lower end.
    const IEEEFloat& lo() const { return lower.back(); }
    // The current upper end.
    const IEEEFloat& hi() const { return upper.back(); }
    // The current lower end, writable.
    IEEEFloat& lo() { return lower.back(); }
    // The current upper end, writable.
    IEEEFloat& hi() { return upper.back(); }
    // The printed form, "[EMPTY]" without levels.
    std::string to_str() const;

    std::vector<IEEEFloat> lower;
    std::vector<IEEEFloat> upper;
    std::vector<bool> info;
};

// Writes "[lo:hi]" followed by the number of levels.
std::ostream& operator<<(std::ostream& out, const FpValueInterval& v);

// The intervals of all floating-point terms met so far.
class FpValueElement : public hsh::HashMap<const Term_*, FpValueInterval> {
public:
    // Every entry as "term{id} := interval" on its own line.
    std::string to_str() const;
};

// Writes every entry of the map in its iteration order.
std::ostream& operator<<(std::ostream& out, const FpValueElement& v);

// Empties m and keeps the stacks of its intervals, emptied, in spare: maps
// that are filled and emptied for every check would otherwise allocate three
// stacks per entry each time.
void clear_keeping_stacks(hsh::HashMap<const Term_*, FpValueInterval>& m, std::vector<FpValueInterval>& spare);
// m[t], built on stacks taken from spare when the entry is new.
FpValueInterval& entry_on_spare(hsh::HashMap<const Term_*, FpValueInterval>& m, const Term_* t,
                                std::vector<FpValueInterval>& spare);

// One bound t >= v (lower) or t <= v (upper); the kind is bit 0 of the term word.
class FpBoundElement {
public:
    FpBoundElement() : term_word(0) { }
    FpBoundElement(bool is_lower, const Term_* t, const IEEEFloat& v)
        : term_word(reinterpret_cast<std::uintptr_t>(t) | (is_lower ? 1u : 0u)), value(v)
    {
    }

    // The bounded term, kind bit masked off.
    const Term_* term() const { return reinterpret_cast<const Term_*>(term_word & ~std::uintptr_t(1)); }
    // Whether this is a lower bound (term >= value).
    bool is_lower() const { return (term_word & 1) != 0; }
    // Writes "MI(term >= value)" or "MI(term <= value)".
    std::ostream& print(std::ostream& out) const;
    // The printed form.
    std::string to_str() const;

    std::uintptr_t term_word;
    IEEEFloat value;
};

// A constraint of the search: a clause of bounds or an asserted literal.
class FpConstraint {
public:
    virtual ~FpConstraint() = default;
    // Writes the constraint.
    virtual std::ostream& print(std::ostream& out) const = 0;
    // The printed form.
    std::string to_str() const;
};

// A disjunction of bounds: holds when one of them does.
class FpBoundsConstraint : public FpConstraint, public std::vector<FpBoundElement> {
public:
    // Writes "C[ e1 e2 ... ]".
    std::ostream& print(std::ostream& out) const override;
};

// A theory literal asserted by the SAT engine.
class FpTLitConstraint : public FpConstraint {
public:
    explicit FpTLitConstraint(TheoryLit l) : lit(l) { }
    // Writes "C[ " then "!" for a negative literal, the atom, "{id} ]".
    std::ostream& print(std::ostream& out) const override;

    TheoryLit lit;
};

namespace utils {

// A split point half way between the bit patterns of a and b, of a's format.
IEEEFloat pick_mid_packed(const IEEEFloat& a, const IEEEFloat& b);
// A split point by averaging a and b rounded down; pick_mid_packed with a NaN.
IEEEFloat pick_mid_avg(IEEEFloat a, IEEEFloat b);

} // namespace utils

} // namespace fp
} // namespace bron

#endif
