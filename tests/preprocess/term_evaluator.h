/*
 * Computes the value of a formula under concrete values for its constants, as a reference to test
 * against. Compiling flattens the term graph into arrays in which operands come before their
 * users, and evaluation then fills the values from front to back without recursion. Programs point
 * straight at the stored values of the constants, so one compilation serves many assignments:
 * change the values, then evaluate again. A separate helper collects the constants that need
 * values.
 */
#ifndef BRON_TESTS_PREPROCESS_TERM_EVALUATOR_H
#define BRON_TESTS_PREPROCESS_TERM_EVALUATOR_H

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {

// Reference semantics of the operators the formulas use, on small values.
// Bit-vectors hold their unsigned value; Booleans 0 and 1.
class Evaluator {
public:
    explicit Evaluator(TermManager& tm) : m(tm) {}

    // A formula laid out children first, evaluated under many assignments.
    struct Program {
        // The four vectors run in parallel, with the formula itself as the last node.
        std::vector<const Term_*> nodes;
        // Positions in nodes of each node's operands, all smaller than the node's own position.
        std::vector<std::vector<std::size_t>> kids;
        std::vector<const QNumber*> inputs; // a constant's or numeral's value, else null
        std::vector<QNumber> vals;
    };

    // Compiling creates the entries; the caller sets them before evaluating. Compiled programs
    // hold pointers to them, so entries must not be erased or move while a program is in use.
    hsh::HashMap<const Term_*, QNumber> values; // of the constants

    // Walks the graph with an explicit stack. A term is first popped unexpanded and pushed again
    // below its children, so its second pop comes when they all have positions.
    Program compile(const Term_* f)
    {
        Program p;
        hsh::HashMap<const Term_*, std::size_t> index;
        std::vector<std::pair<const Term_*, bool>> todo{{f, false}};
        while (!todo.empty()) {
            auto [t, expanded] = todo.back();
            todo.pop_back();
            // A shared term can be on the stack more than once; just its first completion gets a
            // position.
            if (index.find(t) != index.end()) {
                continue;
            }
            if (!expanded) {
                todo.push_back({t, true});
                for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                    todo.push_back({t->get_child(i), false});
                }
                continue;
            }
            index[t] = p.nodes.size();
            p.nodes.push_back(t);
            p.kids.emplace_back();
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                p.kids.back().push_back(index.find(t->get_child(i))->second);
            }
            QNumber n;
            if (m.is_number(t->get_symbol(), &n)) {
                // The value is copied into the member map because the program keeps a pointer and
                // n dies with this iteration.
                p.inputs.push_back(&(numerals[t] = n));
            } else if (t->get_arity() == 0 && m.get_tag(t->get_symbol()) == SymbolTag::UNKNOWN) {
                p.inputs.push_back(&values[t]);
            } else {
                // Operators end up here, and so do true and false, which have tags of their own
                // and are computed.
                p.inputs.push_back(nullptr);
            }
        }
        p.vals.resize(p.nodes.size());
        return p;
    }

    // Needs a Boolean formula, whose value is 0 or 1. The operands of node i are ready when i is
    // reached, thanks to the order of the nodes.
    bool holds(Program& p)
    {
        for (std::size_t i = 0; i < p.nodes.size(); ++i) {
            if (p.inputs[i] != nullptr) {
                p.vals[i] = *p.inputs[i];
                continue;
            }
            args.clear();
            for (std::size_t k : p.kids[i]) {
                args.push_back(p.vals[k]);
            }
            p.vals[i] = compute(p.nodes[i], args);
        }
        return p.vals.back() == 1;
    }

private:
    // The value of x / 0: open, so any function of x does; this one is not
    // constant, to tell apart different dividends.
    static QNumber by_zero(const QNumber& x) { return x * QNumber(3) + QNumber(1, 2); }
    // Keeps the low w bits, also of a negative v: with w = 4, -3 becomes 13. The width must be
    // small enough for 1L << w to fit in a long.
    static long bits(long v, std::size_t w) { return v & ((1L << w) - 1); }
    // Reads v as two's complement: with w = 4, 7 stays 7 and 9 becomes 9 - 16 = -7. Needs w of at
    // least 1.
    static long signed_of(long v, std::size_t w) { return v >= (1L << (w - 1)) ? v - (1L << w) : v; }
    // Division by zero gives all ones, 15 for w = 4.
    static long udiv(long a, long b, std::size_t w) { return b == 0 ? (1L << w) - 1 : a / b; }
    static long urem(long a, long b) { return b == 0 ? a : a % b; }
    static long sdiv(long a, long b, std::size_t w)
    {
        if (b == 0) {
            // By zero, a negative dividend gives 1 and any other gives all ones, which reads as
            // -1.
            return signed_of(a, w) < 0 ? 1 : (1L << w) - 1;
        }
        // C++ division truncates toward zero: with w = 4, 9 / 2 is -7 / 2 = -3, stored as 13.
        return bits(signed_of(a, w) / signed_of(b, w), w);
    }
    static long srem(long a, long b, std::size_t w)
    {
        // The remainder takes the dividend's sign: with w = 4, 9 and 2 give -7 % 2 = -1, stored as
        // 15.
        return b == 0 ? a : bits(signed_of(a, w) % signed_of(b, w), w);
    }
    std::size_t width_of(const Term_* t)
    {
        std::size_t w = 0;
        m.is_bv_type(t->get_symbol()->get_output_type(), &w);
        return w;
    }

    // The vector a holds the operand values in child order. The lambda b reads one as a Boolean
    // and l as a long, so bit-vector and converted integer values must fit in a long.
    QNumber compute(const Term_* t, const std::vector<QNumber>& a)
    {
        const Symbol* s = t->get_symbol();
        QNumber n;
        auto b = [&](std::size_t i) { return a[i] == 1; };
        auto l = [&](std::size_t i) { return a[i].to_long(); };
        std::size_t w = width_of(t);
        std::size_t msb = 0;
        std::size_t lsb = 0;
        std::size_t ow = 0;
        switch (m.get_tag(s)) {
        case SymbolTag::TRUE: return 1;
        case SymbolTag::FALSE: return 0;
        case SymbolTag::AND: return b(0) && b(1);
        case SymbolTag::OR: return b(0) || b(1);
        case SymbolTag::NOT: return !b(0);
        case SymbolTag::IFF: return b(0) == b(1);
        case SymbolTag::PLUS: {
            QNumber sum;
            for (const QNumber& q : a) {
                sum += q;
            }
            return sum;
        }
        case SymbolTag::TIMES: {
            QNumber product(1);
            for (const QNumber& q : a) {
                product *= q;
            }
            return product;
        }
#if BRON_LINUX_BUILD
        case SymbolTag::DIVIDE: return a[1].is_zero() ? by_zero(a[0]) : a[0] / a[1];
#endif
        case SymbolTag::FLOOR: return a[0].floor();
        case SymbolTag::LEQ: return a[0] <= a[1];
        case SymbolTag::EQ: return a[0] == a[1];
        case SymbolTag::ITE: return b(0) ? a[1] : a[2];
        case SymbolTag::INT_MOD_CONGR:
            m.is_int_modular_congruence(s, &n);
            // Congruent when n divides the difference: for n = 3, 7 and 1 give 6 / 3 = 2, an
            // integer.
            return ((a[0] - a[1]) / n).is_integral();
        case SymbolTag::BV_EXTRACT:
            m.is_bv_extract(s, &msb, &lsb, &ow);
            return bits(l(0) >> lsb, msb - lsb + 1);
        // The first operand supplies the high bits: 2 joined with a 3-bit 5 is 2 * 8 + 5 = 21.
        case SymbolTag::BV_CONCAT: return (l(0) << width_of(t->get_child(1))) + l(1);
        case SymbolTag::BV_NEG: return bits(-l(0), w);
        case SymbolTag::BV_NOT: return bits(~l(0), w);
        case SymbolTag::BV_ADD: return bits(l(0) + l(1), w);
        case SymbolTag::BV_SUB: return bits(l(0) - l(1), w);
        case SymbolTag::BV_MUL: return bits(l(0) * l(1), w);
        case SymbolTag::BV_UDIV: return udiv(l(0), l(1), w);
        case SymbolTag::BV_UREM: return urem(l(0), l(1));
        case SymbolTag::BV_SDIV: return sdiv(l(0), l(1), w);
        case SymbolTag::BV_SREM: return srem(l(0), l(1), w);
        case SymbolTag::BV_AND: return l(0) & l(1);
        case SymbolTag::BV_OR: return l(0) | l(1);
        case SymbolTag::BV_XOR: return l(0) ^ l(1);
        // Shifting out every bit gives 0, and the test also keeps an oversized count away from the
        // C++ shift.
        case SymbolTag::BV_LSHL: return l(1) >= static_cast<long>(w) ? 0 : bits(l(0) << l(1), w);
        case SymbolTag::BV_LSHR: return l(1) >= static_cast<long>(w) ? 0 : l(0) >> l(1);
        // Larger counts are capped at w - 1, which leaves copies of the sign bit: with w = 4, 9
        // shifted by 6 is -7 >> 3 = -1, stored as 15.
        case SymbolTag::BV_ASHR: return bits(signed_of(l(0), w) >> (l(1) >= static_cast<long>(w) ? w - 1 : l(1)), w);
        case SymbolTag::BV_COMP: return l(0) == l(1);
        case SymbolTag::BV_ROL:
            m.is_bv_rotate_left(s, &lsb, &ow);
            // A full turn changes nothing, so the count is reduced first. With w = 4, rotating 9
            // left by 1 gives (18 | 1) & 15 = 3.
            lsb %= w;
            return bits((l(0) << lsb) | (l(0) >> (w - lsb)), w);
        case SymbolTag::BV_ROR:
            m.is_bv_rotate_right(s, &lsb, &ow);
            lsb %= w;
            return bits((l(0) >> lsb) | (l(0) << (w - lsb)), w);
        case SymbolTag::BV_ZEXT: return a[0];
        case SymbolTag::BV_SEXT: return bits(signed_of(l(0), width_of(t->get_child(0))), w);
        case SymbolTag::BV_ULT: return l(0) < l(1);
        case SymbolTag::BV_ULE: return l(0) <= l(1);
        // The result is Boolean, so w says nothing about the operands and the width is read from
        // the first child.
        case SymbolTag::BV_SLT: return signed_of(l(0), width_of(t->get_child(0))) < signed_of(l(1), width_of(t->get_child(0)));
        case SymbolTag::BV_SLE: return signed_of(l(0), width_of(t->get_child(0))) <= signed_of(l(1), width_of(t->get_child(0)));
        case SymbolTag::INT_TO_BV: {
            long mod = 1L << w;
            // The C++ remainder can be negative, hence the added mod: with w = 4, -3 gives (-3 +
            // 16) % 16 = 13.
            return ((l(0) % mod) + mod) % mod;
        }
        case SymbolTag::INT_FROM_UBV: return a[0];
        case SymbolTag::INT_FROM_SBV: return signed_of(l(0), width_of(t->get_child(0)));
        case SymbolTag::UNKNOWN: break;
        default: throw std::runtime_error(std::string("no reference semantics for ") + s->get_name());
        }
        // The division-by-zero functions: the standard result is one witness.
        std::string name = s->get_name();
        if (name.rfind(".uf.SymbolTag::DIVIDE", 0) == 0) {
            // Must be the same function of the dividend that the DIVIDE case uses for a zero
            // divisor.
            return by_zero(a[0]);
        }
        // There is a first child here: symbols without arguments and with an unknown tag got an
        // input in compile() and are not computed.
        std::size_t aw = width_of(t->get_child(0));
        if (name.rfind(".uf.SymbolTag::BV_UDIV.", 0) == 0) {
            return udiv(l(0), 0, aw);
        }
        if (name.rfind(".uf.SymbolTag::BV_SDIV.", 0) == 0) {
            return sdiv(l(0), 0, aw);
        }
        if (name.rfind(".uf.SymbolTag::BV_UREM.", 0) == 0 || name.rfind(".uf.SymbolTag::BV_SREM.", 0) == 0) {
            return a[0];
        }
        throw std::runtime_error("unexpected function " + name);
    }

    TermManager& m;
    hsh::HashMap<const Term_*, QNumber> numerals;
    std::vector<QNumber> args;
};

// The user constants of f not in skip, in order of first appearance.
inline std::vector<const Term_*> user_constants(TermManager& m, const Term_* f, const hsh::HashSet<const Term_*>& skip)
{
    std::vector<const Term_*> out;
    hsh::HashSet<const Term_*> seen;
    std::vector<const Term_*> todo{f};
    while (!todo.empty()) {
        const Term_* t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        if (t->get_arity() == 0 && m.is_constant(t->get_symbol()) && t != m.make_true() && t != m.make_false() &&
            skip.count(t) == 0) {
            out.push_back(t);
        }
        // The last child pushed is the first one popped, so the walk goes through children from
        // right to left.
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            todo.push_back(t->get_child(i));
        }
    }
    return out;
}

} // namespace test
} // namespace bron

#endif
