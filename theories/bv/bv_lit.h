#ifndef BRON_THEORIES_BV_BV_LIT_H
#define BRON_THEORIES_BV_BV_LIT_H

// The literal of the bit-blasters: one signed word, so that negation is plain
// arithmetic negation and the two constants fold through the same sign rule.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dpll/lit.h"
#include "foundation/logger.h"

namespace bron {
namespace bv {

// 1 true, -1 false, 0 none; v >= 2 is SAT variable v - 2, -v its negation.
typedef std::int32_t BvLit;

const BvLit l_true = 1;
const BvLit l_false = -1;
const BvLit l_undef = 0;

// The SAT engine's literal of a bit literal that names a variable.
inline dpll::Lit to_dpll_lit(BvLit b) { return dpll::mk_lit(std::abs(b) - 2, b < 0); }

// The bit literal of the SAT variable with index v.
inline BvLit from_dpll_var(int v) { return static_cast<BvLit>(v + 2); }

// Wraps one literal for a log line: "T", "F", "?" or ["~"]index.
struct outlit {
    BvLit lit;
};

// Wraps a bit list for a log line: "[ msb, ..., lsb ]".
struct outlits {
    std::vector<BvLit> const* bits;
};

std::ostream& operator<<(std::ostream& out, outlit l);
std::ostream& operator<<(std::ostream& out, outlits l);

// A bit list in the log, most significant bit first.
Logger& operator<<(Logger& log, std::vector<BvLit>& bits);

} // namespace bv
} // namespace bron

#endif
