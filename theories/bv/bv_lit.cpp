// Log formats of bit literals and bit lists.

#include "theories/bv/bv_lit.h"

#include <ostream>

namespace bron {
namespace bv {

// Prints bit literals for the log, and bit lists by printing one literal at a time.
std::ostream& operator<<(std::ostream& out, outlit l)
{
    if (l.lit == l_true) {
        return out << "T";
    }
    if (l.lit == l_false) {
        return out << "F";
    }
    if (l.lit == l_undef) {
        return out << "?";
    }
    if (l.lit < 0) {
        out << "~";
    }
    // Variables start at literal 2, so -7 prints as ~5.
    return out << (std::abs(l.lit) - 2);
}

std::ostream& operator<<(std::ostream& out, outlits l)
{
    out << "[";
    std::vector<BvLit> const& v = *l.bits;
    // Index 0 is the least significant bit, so the walk runs backwards: {1, 5} prints as "[ 3, T
    // ]".
    for (std::size_t i = v.size(); i-- > 0;) {
        out << " " << outlit{v[i]};
        if (i != 0) {
            out << ",";
        }
    }
    return out << " ]";
}

Logger& operator<<(Logger& log, std::vector<BvLit>& bits) { return log << outlits{&bits}; }

} // namespace bv
} // namespace bron
