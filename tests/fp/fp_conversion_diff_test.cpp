// Random SMT-LIB scripts over two tiny formats, (_ FloatingPoint 2 3) and
// (_ FloatingPoint 3 4), with every conversion (to_fp from a real, a signed
// or unsigned bit-vector, a bit pattern and another format; fp.to_ubv and
// fp.to_sbv, NaN and out-of-range arguments included) and a rounding-mode
// variable, each solved in a back end and judged against brute force: every
// value of every variable, all five rounding modes, and every choice for
// the results SMT-LIB leaves unspecified, evaluated by the reference
// arithmetic of fp_reference.h. A sat answer's model is checked the same way.
//
// Knobs for long runs by hand: BRON_FP_DIFF_ROUNDS (scripts per back end),
// BRON_FP_DIFF_SEED (first seed), BRON_FP_DIFF_LIMIT (most assignments
// enumerated per script), BRON_FP_DIFF_ORACLES=1 (also ask z3, and cvc5 when
// installed, and count where they differ from brute force),
// BRON_FP_DIFF_VERBOSE=1 (print every script).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "api/env_test_util.h"
#include "foundation/exception.h"
#include "terms/term_manager.h"
#include "tests/fp/fp_reference.h"
#include "tests/z3_oracle.h"

namespace bron {
namespace {

using fpref::Format;
using fpref::Mode;
using fpref::Table;
using fpref::Value;

using test::knob;

// The two formats: index 0 and 1.
Format const formats[2] = {{2, 2}, {3, 3}};

// Two switches, in print() and Evaluator::eval(), handle each operator, so a new one needs a case
// in both. For the operators that round, the first kid is a rounding-mode node and the operands
// follow it.
enum Op {
    // Boolean
    AND, OR, NOT, FP_EQ, FP_LT, FP_LEQ, EQ, IS_NAN, IS_INF, IS_ZERO, IS_NORMAL, IS_SUBNORMAL, IS_NEG, IS_POS,
    BV_ULT, BV_SLT,
    // floating point
    FP_VAR, FP_LIT, ADD, SUB, MUL, DIV, SQRT, RTI, NEG, ABS, CAST, FROM_REAL, FROM_SBV, FROM_UBV, FROM_BITS,
    // bit-vector
    BV_VAR, BV_LIT, TO_UBV, TO_SBV, BV_ADD,
    // rounding mode
    RM_LIT, RM_VAR
};

// One flat record serves each operator; fields an operator does not use keep their defaults. That
// matters for fmt: predicates leave it at 0, so their format has to be read from the operand.
struct Node {
    Op op;
    // Indices into Script::nodes. Kids are added before their parent and so have smaller indices,
    // which is what ends the recursion in print() and eval().
    std::vector<int> kids;
    int fmt = 0;       // format of a floating-point node (or of the operand of TO_*BV)
    int width = 0;     // width of a bit-vector node
    int var = 0;       // variable index
    Value lit;         // FP_LIT
    mpq_class real;    // FROM_REAL
    unsigned long bits = 0; // BV_LIT
    Mode mode = fpref::RNE; // RM_LIT
};

// The variables: two of format 0, one of format 1, a 3-bit vector, a rounding mode.
enum Var { X0, Y0, Z1, V3, R, VAR_COUNT };
char const* const var_names[VAR_COUNT] = {"x", "y", "z", "v", "r"};
int const bv_var_width = 3;

// A value of any sort.
struct Val {
    // The sort of the node says which field counts; the others stay at their defaults. An unused
    // variable is represented by a default Val, whose mode is RNE.
    bool b = false;
    Value v;
    unsigned long bv = 0;
    Mode m = fpref::RNE;
};

// A formula stored as nodes in a vector, with links by index, so a script can be copied freely. A
// node may have several parents.
class Script {
public:
    std::vector<Node> nodes;
    int root = -1;
    // Set when a variable's node is created, not when the variable is merely allowed. It decides
    // what is declared, enumerated and read back from the model.
    bool used[VAR_COUNT] = {};
    bool has_to_bv = false;     // an fp.to_ubv or fp.to_sbv
    bool has_bv_var = false;
    int add(Node n)
    {
        // The push may move the whole vector, so a reference to a node does not survive an add.
        // Callers build the node in a local and add it last, after its kids.
        nodes.push_back(std::move(n));
        return static_cast<int>(nodes.size()) - 1;
    }
};

// Draws scripts from a seeded random stream. One seed with the same bv_side repeats the same
// scripts, and further calls of make() continue the stream.
class Generator {
public:
    Generator(unsigned seed, bool bv_side) : rng(seed), bv_side(bv_side) {}

    Script make()
    {
        // The helpers append to this local script through sc, so they may run only while make() is
        // active.
        Script s;
        sc = &s;
        // The variables this script may use, within the enumeration budget.
        allowed[X0] = true;
        allowed[Y0] = pick(2) == 0;
        allowed[Z1] = pick(3) == 0;
        // Without bv_side the && skips the draw, so the same seed yields different scripts with
        // and without bit-vectors.
        allowed[V3] = bv_side && pick(2) == 0;
        allowed[R] = pick(3) == 0;
        s.root = formula(2);
        return s;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    // Returns the index of a Boolean node. A connective is drawn one time in three while depth
    // remains, so depth 2 at the root gives at most four atoms.
    int formula(int depth)
    {
        if (depth > 0 && pick(3) == 0) {
            Node n;
            int k = pick(3);
            n.op = k == 0 ? AND : k == 1 ? OR : NOT;
            n.kids.push_back(formula(depth - 1));
            if (n.op != NOT) {
                n.kids.push_back(formula(depth - 1));
            }
            return sc->add(n);
        }
        return atom();
    }

    int atom()
    {
        Node n;
        if (bv_side && pick(3) == 0) {
            // Widths are 2 to 5. The variable v can stand only where the width is 3, so when v is
            // allowed half of these atoms are forced to that width.
            int w = 2 + pick(4);
            if (allowed[V3] && pick(2) == 0) {
                w = bv_var_width;
            }
            int k = pick(3);
            n.op = k == 0 ? EQ : k == 1 ? BV_ULT : BV_SLT;
            n.kids = {bv(w, 2), bv(w, 1)};
            return sc->add(n);
        }
        int f = pick(2);
        int k = pick(12);
        // Of twelve equal draws, 0 to 4 are comparisons, with = counted twice, and 5 to 11 are
        // classifications: k = 7 gives ops[2], IS_ZERO. The node's own fmt stays 0 even when f is
        // 1.
        if (k < 5) {
            Op const ops[] = {FP_EQ, FP_LT, FP_LEQ, EQ, EQ};
            n.op = ops[k];
            n.kids = {fp(f, 2), fp(f, 1)};
        } else {
            Op const ops[] = {IS_NAN, IS_INF, IS_ZERO, IS_NORMAL, IS_SUBNORMAL, IS_NEG, IS_POS};
            n.op = ops[k - 5];
            n.kids = {fp(f, 2)};
        }
        return sc->add(n);
    }

    int rm()
    {
        Node n;
        if (allowed[R] && pick(2) == 0) {
            n.op = RM_VAR;
            n.var = R;
            sc->used[R] = true;
        } else {
            n.op = RM_LIT;
            // Literals come from the first four modes. RNA, the fifth, can enter a script only as
            // a value of the variable r.
            n.mode = static_cast<Mode>(pick(4));
        }
        return sc->add(n);
    }

    Value literal(int f)
    {
        Table const& t = tables()[f];
        std::vector<Value> all = t.all();
        return all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
    }

    int fp_leaf(int f)
    {
        Node n;
        n.fmt = f;
        // Format 0 has the variables x and y, format 1 only z. This picks Z1 for format 1 even
        // when z is not allowed; the next condition then falls back to a literal.
        int const var = f == 0 ? (allowed[Y0] && pick(2) == 0 ? Y0 : X0) : Z1;
        if ((f == 0 || allowed[Z1]) && pick(4) != 0) {
            n.op = FP_VAR;
            n.var = var;
            sc->used[var] = true;
        } else {
            n.op = FP_LIT;
            n.lit = literal(f);
        }
        return sc->add(n);
    }

    // Returns the index of a term of format f. Depth bounds the nesting, and one time in four a
    // leaf is taken early.
    int fp(int f, int depth)
    {
        if (depth == 0 || pick(4) == 0) {
            return fp_leaf(f);
        }
        Node n;
        n.fmt = f;
        int k = pick(16);
        switch (k) {
        case 0:
        case 1:
        case 2:
        case 3: {
            Op const ops[] = {ADD, SUB, MUL, DIV};
            n.op = ops[k];
            // A braced list is evaluated left to right, unlike function arguments, so the random
            // draws happen in a fixed order and a seed reproduces its script.
            n.kids = {rm(), fp(f, depth - 1), fp(f, depth - 1)};
            break;
        }
        case 4:
            n.op = SQRT;
            n.kids = {rm(), fp(f, depth - 1)};
            break;
        case 5:
            n.op = RTI;
            n.kids = {rm(), fp(f, depth - 1)};
            break;
        case 6:
            n.op = pick(2) == 0 ? NEG : ABS;
            n.kids = {fp(f, depth - 1)};
            break;
        case 7:
        case 8:
            n.op = CAST;
            // The operand has the other format, while n.fmt is the target format, in which the
            // result is rounded.
            n.kids = {rm(), fp(1 - f, depth - 1)};
            break;
        case 9: {
            n.op = FROM_REAL;
            n.kids = {rm()};
            // Decimal rationals near the formats' range, some not representable.
            long num = pick(161) - 80;
            // The numerator is -80 to 80 and the denominator 10, 1, 2, 4, 8 or 16. Values up to 80
            // pass the largest finite value of format 1, which is 15, so overflow is drawn too.
            long den = pick(3) == 0 ? 10 : 1L << pick(5);
            n.real = mpq_class(num, den);
            // GMP expects rationals in lowest terms: 16/10 must become 8/5 before it is compared
            // or calculated with.
            n.real.canonicalize();
            break;
        }
        case 10:
        case 11:
            n.op = pick(2) == 0 ? FROM_SBV : FROM_UBV;
            n.kids = {rm(), bv(2 + pick(4), depth - 1)};
            break;
        case 12: {
            n.op = FROM_BITS;
            Format const& g = formats[f];
            // A bit pattern must be as wide as its format: 5 bits for format 0, 7 for format 1. At
            // depth 0, and at neither width equal to v's 3, bv() returns a literal here.
            n.kids = {bv(1 + g.e + g.s, 0)};
            break;
        }
        default:
            // Draws 13 to 15 add no node and try again one level lower; the local node is dropped.
            return fp(f, depth - 1);
        }
        return sc->add(n);
    }

    // Returns the index of a term of width w. With bv_side and depth left, draws 0 to 2 convert
    // from floating point, 3 adds, 4 takes v if it fits, and 5 is a literal. At depth 0, draws 0
    // to 4 take v if it fits. Without bv_side only literals come out, so both has_ flags stay
    // false.
    int bv(int w, int depth)
    {
        Node n;
        n.width = w;
        int k = pick(6);
        if (bv_side && depth > 0 && k < 3) {
            n.op = pick(2) == 0 ? TO_UBV : TO_SBV;
            // Here fmt is the operand's format, since the result has only a width. eval() needs it
            // to encode the argument of an unspecified conversion.
            n.fmt = pick(2);
            n.kids = {rm(), fp(n.fmt, depth - 1)};
            sc->has_to_bv = true;
        } else if (bv_side && depth > 0 && k == 3) {
            n.op = BV_ADD;
            n.kids = {bv(w, depth - 1), bv(w, depth - 1)};
        } else if (bv_side && w == bv_var_width && allowed[V3] && k != 5) {
            n.op = BV_VAR;
            n.var = V3;
            sc->used[V3] = true;
            sc->has_bv_var = true;
        } else {
            n.op = BV_LIT;
            n.bits = static_cast<unsigned long>(pick(1 << w));
        }
        return sc->add(n);
    }

public:
    static std::vector<Table> const& tables()
    {
        // Built once, on first use, and shared by the generator, the printer and the evaluator.
        // The index is the format number, as in formats.
        static std::vector<Table> const t{Table(formats[0]), Table(formats[1])};
        return t;
    }

private:
    std::mt19937 rng;
    bool bv_side;
    bool allowed[VAR_COUNT] = {};
    Script* sc = nullptr;
};

// ---- printing -------------------------------------------------------------------

std::string sort_of_format(int f)
{
    // SMT-LIB counts the hidden bit in the significand width and Format does not, hence the + 1:
    // {3, 3} is printed as (_ FloatingPoint 3 4).
    return "(_ FloatingPoint " + std::to_string(formats[f].e) + " " + std::to_string(formats[f].s + 1) + ")";
}

// Writes the low w bits, highest first: v = 5 and w = 4 give #b0101. Bits above w are ignored.
std::string binary(unsigned long v, int w)
{
    std::string s = "#b";
    for (int i = w - 1; i >= 0; --i) {
        s += ((v >> i) & 1) != 0 ? '1' : '0';
    }
    return s;
}

std::string decimal(mpq_class const& q)
{
    // Denominators are powers of two or ten: exact decimals.
    mpq_class a = abs(q);
    mpz_class scale = 1;
    int digits = 0;
    // Multiplies by ten until the value is an integer: 69/16 becomes 43125 after four steps with
    // scale 10000, printed as 4.3125. The limit of 12 ends the loop for fractions without a finite
    // decimal form; the generator's denominators need at most 4.
    while (mpz_class(a.get_den()) != 1 && digits < 12) {
        a *= 10;
        scale *= 10;
        ++digits;
        a.canonicalize();
    }
    mpz_class whole = a.get_num() / scale;
    mpz_class frac = a.get_num() % scale;
    std::string f = frac.get_str();
    // The remainder loses its leading zeros and they must come back: 1/16 gives 625 with four
    // digits, which has to read 0625.
    while (static_cast<int>(f.size()) < digits) {
        f = "0" + f;
    }
    std::string text = whole.get_str() + "." + (digits == 0 ? "0" : f);
    // SMT-LIB has no negative numerals, so the sign is written as an application of minus.
    return q < 0 ? "(- " + text + ")" : text;
}

// Indexed by Mode, so the order has to follow the enumeration.
char const* const mode_names[5] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};

std::string print(Script const& s, int i)
{
    Node const& n = s.nodes[static_cast<std::size_t>(i)];
    // Prints recursively and without sharing: a node with two parents, like x in the pinned
    // scripts, is written out at each use.
    auto kid = [&](std::size_t k) { return print(s, n.kids[k]); };
    auto app = [&](std::string const& f) {
        std::string out = "(" + f;
        for (std::size_t k = 0; k < n.kids.size(); ++k) {
            out += " " + kid(k);
        }
        return out + ")";
    };
    Format const& g = formats[n.fmt];
    std::string const fmt = std::to_string(g.e) + " " + std::to_string(g.s + 1);
    switch (n.op) {
    case AND: return app("and");
    case OR: return app("or");
    case NOT: return app("not");
    case FP_EQ: return app("fp.eq");
    case FP_LT: return app("fp.lt");
    case FP_LEQ: return app("fp.leq");
    case EQ: return app("=");
    case IS_NAN: return app("fp.isNaN");
    case IS_INF: return app("fp.isInfinite");
    case IS_ZERO: return app("fp.isZero");
    case IS_NORMAL: return app("fp.isNormal");
    case IS_SUBNORMAL: return app("fp.isSubnormal");
    case IS_NEG: return app("fp.isNegative");
    case IS_POS: return app("fp.isPositive");
    case BV_ULT: return app("bvult");
    case BV_SLT: return app("bvslt");
    case FP_VAR:
    case BV_VAR:
    case RM_VAR: return var_names[n.var];
    case FP_LIT: {
        if (n.lit.is_nan()) {
            return "(_ NaN " + fmt + ")";
        }
        // The pattern is cut into sign, exponent and fraction fields. For format 1, 1.0 is 0x18
        // and becomes (fp #b0 #b011 #b000).
        unsigned long b = Generator::tables()[n.fmt].encode(n.lit);
        return "(fp " + binary(b >> (g.e + g.s), 1) + " " + binary((b >> g.s) & ((1UL << g.e) - 1), g.e) + " " +
               binary(b & ((1UL << g.s) - 1), g.s) + ")";
    }
    case ADD: return app("fp.add");
    case SUB: return app("fp.sub");
    case MUL: return app("fp.mul");
    case DIV: return app("fp.div");
    case SQRT: return app("fp.sqrt");
    case RTI: return app("fp.roundToIntegral");
    case NEG: return app("fp.neg");
    case ABS: return app("fp.abs");
    // These three share one SMT-LIB name and are told apart by their arguments: a rounding mode
    // and a float, a rounding mode and a signed bit-vector, or a bit pattern alone.
    case CAST:
    case FROM_SBV:
    case FROM_BITS: return app("(_ to_fp " + fmt + ")");
    case FROM_UBV: return app("(_ to_fp_unsigned " + fmt + ")");
    case FROM_REAL: return "((_ to_fp " + fmt + ") " + kid(0) + " " + decimal(n.real) + ")";
    case BV_LIT: return binary(n.bits, n.width);
    case TO_UBV: return app("(_ fp.to_ubv " + std::to_string(n.width) + ")");
    case TO_SBV: return app("(_ fp.to_sbv " + std::to_string(n.width) + ")");
    case BV_ADD: return app("bvadd");
    case RM_LIT: return mode_names[n.mode];
    }
    return "?";
}

std::string script_text(Script const& s)
{
    std::string out = "(set-logic QF_BVFP)\n";
    // The three null entries are the floating-point variables, whose sorts are made from formats
    // in the loop.
    char const* const sorts[VAR_COUNT] = {nullptr, nullptr, nullptr, "(_ BitVec 3)", "RoundingMode"};
    for (int v = 0; v < VAR_COUNT; ++v) {
        if (s.used[v]) {
            std::string sort = v == X0 || v == Y0 ? sort_of_format(0) : v == Z1 ? sort_of_format(1) : sorts[v];
            out += "(declare-fun " + std::string(var_names[v]) + " () " + sort + ")\n";
        }
    }
    return out + "(assert " + print(s, s.root) + ")\n(check-sat)\n";
}

// ---- brute force -------------------------------------------------------------------

// An unspecified conversion result, identified by operator, width, format,
// rounding mode and argument pattern.
typedef std::tuple<int, int, int, int, unsigned long> Key;

// Thrown by eval() when it meets an unspecified conversion that has no chosen result yet. It is a
// signal to search(), not an error.
struct Need {
    Key key;
    int width;
};

// Evaluates a script exactly under one assignment. It keeps a reference to the script, which must
// outlive it, and the caller fills assign before calling satisfiable().
class Evaluator {
public:
    explicit Evaluator(Script const& s) : s(s) {}

    Val assign[VAR_COUNT];

    // Whether some choice of the unspecified results makes the script true.
    bool satisfiable()
    {
        choices.clear();
        return search();
    }

private:
    bool search()
    {
        // Evaluation runs until it needs an unspecified result, then each value of that width is
        // tried and the formula evaluated again from the root. Further needs are handled by the
        // nested calls, so a script with two such results of width 4 takes at most 16 * 16
        // complete evaluations.
        try {
            return eval(s.root).b;
        } catch (Need const& need) {
            for (unsigned long v = 0; v < (1UL << need.width); ++v) {
                choices[need.key] = v;
                if (search()) {
                    choices.erase(need.key);
                    return true;
                }
            }
            // The choice is removed on both ways out, so the enclosing level starts its next value
            // without leftovers from this one.
            choices.erase(need.key);
            return false;
        }
    }

    Val eval(int i)
    {
        Node const& n = s.nodes[static_cast<std::size_t>(i)];
        std::vector<Val> k;
        for (int c : n.kids) {
            // Stopping at the deciding operand leaves the truth value alone but avoids branching
            // over unspecified results that cannot matter. The last evaluated operand is then the
            // answer, which is why AND and OR both read k.back().
            if (n.op == AND && !k.empty() && !k.back().b) {
                break;
            }
            if (n.op == OR && !k.empty() && k.back().b) {
                break;
            }
            k.push_back(eval(c));
        }
        // The result format for operators that produce a float. For the predicates this is format
        // 0 whatever their operands are, so they look up the operand's table instead.
        Table const& t = Generator::tables()[n.fmt];
        Val r;
        auto mode = [&]() { return k[0].m; };
        switch (n.op) {
        case AND: r.b = k.back().b; break;
        case OR: r.b = k.back().b; break;
        case NOT: r.b = !k[0].b; break;
        case FP_EQ: r.b = fpref::fp_eq(k[0].v, k[1].v); break;
        case FP_LT: r.b = fpref::fp_lt(k[0].v, k[1].v); break;
        case FP_LEQ: r.b = fpref::fp_lt(k[0].v, k[1].v) || fpref::fp_eq(k[0].v, k[1].v); break;
        case EQ: {
            // The node does not record which sort it compares, so the first operand's operator
            // tells. On floats SMT-LIB's = is identity, where NaN equals NaN and the two zeros
            // differ, the reverse of fp.eq.
            Node const& a = s.nodes[static_cast<std::size_t>(n.kids[0])];
            bool const is_bv = a.op == BV_VAR || a.op == BV_LIT || a.op == TO_UBV || a.op == TO_SBV || a.op == BV_ADD;
            r.b = is_bv ? k[0].bv == k[1].bv : k[0].v.same(k[1].v);
            break;
        }
        case IS_NAN: r.b = k[0].v.is_nan(); break;
        case IS_INF: r.b = k[0].v.is_inf(); break;
        case IS_ZERO: r.b = k[0].v.is_zero(); break;
        case IS_NORMAL: r.b = Generator::tables()[s.nodes[static_cast<std::size_t>(n.kids[0])].fmt].is_normal(k[0].v); break;
        case IS_SUBNORMAL:
            r.b = Generator::tables()[s.nodes[static_cast<std::size_t>(n.kids[0])].fmt].is_subnormal(k[0].v);
            break;
        // NaN is neither negative nor positive, whatever its sign field holds. Zeros are
        // classified by their sign.
        case IS_NEG: r.b = !k[0].v.is_nan() && k[0].v.neg; break;
        case IS_POS: r.b = !k[0].v.is_nan() && !k[0].v.neg; break;
        case BV_ULT: r.b = k[0].bv < k[1].bv; break;
        case BV_SLT: {
            int w = s.nodes[static_cast<std::size_t>(n.kids[0])].width;
            // Reads the pattern as two's complement: at width 3, 6 has its top bit set and becomes
            // 6 - 8 = -2.
            auto sgn = [w](unsigned long b) { return long(b) - (((b >> (w - 1)) & 1) != 0 ? (1L << w) : 0L); };
            r.b = sgn(k[0].bv) < sgn(k[1].bv);
            break;
        }
        case FP_VAR:
        case BV_VAR:
        case RM_VAR: return assign[n.var];
        case FP_LIT: r.v = n.lit; break;
        case ADD: r.v = fpref::add(t, mode(), k[1].v, k[2].v); break;
        case SUB: r.v = fpref::add(t, mode(), k[1].v, fpref::neg(k[2].v)); break;
        case MUL: r.v = fpref::mul(t, mode(), k[1].v, k[2].v); break;
        case DIV: r.v = fpref::div(t, mode(), k[1].v, k[2].v); break;
        case SQRT: r.v = fpref::sqrt(t, mode(), k[1].v); break;
        case RTI: r.v = fpref::round_to_integral(t, mode(), k[1].v); break;
        case NEG: r.v = fpref::neg(k[0].v); break;
        case ABS:
            r.v = k[0].v;
            r.v.neg = false;
            break;
        case CAST: r.v = fpref::cast(t, mode(), k[1].v); break;
        case FROM_REAL: r.v = t.round(n.real, mode()); break;
        case FROM_SBV:
        case FROM_UBV: {
            // The conversion node has no width of its own, so it comes from the argument. For a
            // signed source of width 4, pattern 13 stands for 13 - 16 = -3.
            int w = s.nodes[static_cast<std::size_t>(n.kids[1])].width;
            long x = long(k[1].bv);
            if (n.op == FROM_SBV && ((k[1].bv >> (w - 1)) & 1) != 0) {
                x -= 1L << w;
            }
            r.v = t.round(mpq_class(x), mode());
            break;
        }
        case FROM_BITS: r.v = t.decode(k[0].bv); break;
        case BV_LIT: r.bv = n.bits; break;
        case TO_UBV:
        case TO_SBV: {
            bool const is_signed = n.op == TO_SBV;
            mpz_class out;
            // Succeeds when the rounded value fits the width, and out then holds the result's bit
            // pattern, not its signed value. NaN, infinities and values out of range go to the
            // other branch.
            if (fpref::to_integer(k[1].v, mode(), n.width, is_signed, &out)) {
                r.bv = out.get_ui();
            } else {
                Value arg = k[1].v;
                // An unspecified result may be anything, but equal arguments must give equal
                // results. Everything the result depends on is therefore in the key, and two
                // applications that agree on it share one choice.
                Key key(is_signed ? 1 : 0, n.width, n.fmt, int(mode()), Generator::tables()[n.fmt].encode(arg));
                auto it = choices.find(key);
                if (it == choices.end()) {
                    throw Need{key, n.width};
                }
                r.bv = it->second;
            }
            break;
        }
        // Addition wraps at the width: 6 + 5 at width 3 is 11, and the mask leaves 3.
        case BV_ADD: r.bv = (k[0].bv + k[1].bv) & ((1UL << n.width) - 1); break;
        case RM_LIT: r.m = n.mode; break;
        }
        return r;
    }

    Script const& s;
    std::map<Key, unsigned long> choices;
};

// Every assignment of the script's variables, r's fifth mode last.
template <typename F>
void each_assignment(Script const& s, Evaluator& ev, F f)
{
    std::vector<std::vector<Val>> domains(VAR_COUNT);
    for (int v = 0; v < VAR_COUNT; ++v) {
        if (!s.used[v]) {
            // An unused variable gets one default value, so it neither multiplies the assignments
            // nor needs a special case in the counting below.
            domains[v].push_back(Val());
            continue;
        }
        if (v == X0 || v == Y0 || v == Z1) {
            for (Value const& x : Generator::tables()[v == Z1 ? 1 : 0].all()) {
                Val val;
                val.v = x;
                domains[v].push_back(val);
            }
        } else if (v == V3) {
            for (unsigned long b = 0; b < (1UL << bv_var_width); ++b) {
                Val val;
                val.bv = b;
                domains[v].push_back(val);
            }
        } else {
            // RNA is the last mode, and r is the last and slowest variable of the enumeration, so
            // all assignments with the other four modes come first.
            for (int m = 0; m < 5; ++m) {
                Val val;
                val.m = static_cast<Mode>(m);
                domains[v].push_back(val);
            }
        }
    }
    std::vector<std::size_t> at(VAR_COUNT, 0);
    for (;;) {
        for (int v = 0; v < VAR_COUNT; ++v) {
            ev.assign[v] = domains[v][at[v]];
        }
        if (!f()) {
            return;
        }
        int v = 0;
        // Counts like an odometer with x as the fastest digit: an index that reaches the end of
        // its domain returns to 0 and carries into the next. With only v and r used, v runs
        // through its 8 values before r moves on. Domains of size 1 carry at once, and a carry out
        // of the last digit ends the enumeration.
        while (v < VAR_COUNT && ++at[v] == domains[v].size()) {
            at[v] = 0;
            ++v;
        }
        if (v == VAR_COUNT) {
            return;
        }
    }
}

// The number of assignments each_assignment() would visit, so the sizes here must match its
// domains: v and r together give 8 * 5 = 40. Choices for unspecified results are not counted.
std::size_t assignment_count(Script const& s)
{
    std::size_t const sizes[VAR_COUNT] = {Generator::tables()[0].all().size(), Generator::tables()[0].all().size(),
                                          Generator::tables()[1].all().size(), 1UL << bv_var_width, 5};
    std::size_t n = 1;
    for (int v = 0; v < VAR_COUNT; ++v) {
        n *= s.used[v] ? sizes[v] : 1;
    }
    return n;
}

struct Truth {
    bool sat4 = false; // with one of the four modes the back ends know
    bool sat5 = false; // with any mode
};

Truth brute_force(Script const& s)
{
    Evaluator ev(s);
    Truth t;
    each_assignment(s, ev, [&]() {
        if (ev.satisfiable()) {
            t.sat5 = true;
            // Without r in the script its mode keeps the default RNE, so sat4 and sat5 agree
            // there. They differ only when the script needs RNA.
            t.sat4 = t.sat4 || ev.assign[R].m != fpref::RNA;
        }
        // Stops at the first witness with a known mode, as that settles both answers. A witness
        // with RNA alone does not stop the search.
        return !t.sat4;
    });
    return t;
}

// ---- the solver's side ----------------------------------------------------------------------

Value model_value(Environment& env, Term_ const* t, int f)
{
    TermManager* tm = env.get_manager();
    QNumber bits;
    Term_ const* v = env.get_model_value(t);
    EXPECT_TRUE(v != nullptr && tm->is_number(v->get_symbol(), &bits));
    // The model gives a float as a number holding its bit pattern, which the table of format f
    // decodes.
    return Generator::tables()[f].decode(std::stoul(bits.to_str()));
}

// Whether the environment's model, read back variable by variable, satisfies the script.
bool model_satisfies(Environment& env, Script const& s)
{
    TermManager* tm = env.get_manager();
    Evaluator ev(s);
    for (int v = 0; v < VAR_COUNT; ++v) {
        if (!s.used[v]) {
            continue;
        }
        // Variables are found by the name script_text() declared them with, so both must use
        // var_names.
        Term_ const* var = tm->make_constant(tm->get_user_symbol(var_names[v]));
        if (v == X0 || v == Y0 || v == Z1) {
            ev.assign[v].v = model_value(env, var, v == Z1 ? 1 : 0);
        } else if (v == V3) {
            QNumber bits;
            Term_ const* val = env.get_model_value(var);
            EXPECT_TRUE(val != nullptr && tm->is_number(val->get_symbol(), &bits));
            ev.assign[v].bv = std::stoul(bits.to_str());
        } else {
            Term_ const* val = env.get_model_value(var);
            // In the order of the first four Mode values, so the matching index is the mode
            // itself. The comparison is by pointer and relies on equal constants being the same
            // term.
            Term_ const* const modes[4] = {tm->make_fprounding_even(), tm->make_fprounding_zero(),
                                           tm->make_fprounding_plus_inf(), tm->make_fprounding_minus_inf()};
            int m = 0;
            while (m < 4 && modes[m] != val) {
                ++m;
            }
            EXPECT_LT(m, 4) << "no rounding-mode constant in the model";
            ev.assign[v].m = static_cast<Mode>(m);
        }
    }
    // Only variables are read from the model. The unspecified conversion results are searched
    // again, so a model passes if some choice of them fits it.
    return ev.satisfiable();
}

// Runs a command on a temporary file holding the script and returns the first line of its output.
// A failure yields text that is neither sat nor unsat, which judge() counts as no answer.
std::string run_program(std::string const& command, std::string const& script)
{
    char path[] = "/tmp/brontal_fp_diff_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        return "<no temp file>";
    }
    // mkstemp is needed just for the unique name. The stream that follows is a temporary,
    // destroyed at the end of its statement, so the text is on disk before the command reads it.
    close(fd);
    { std::ofstream(path) << script; }
    std::string result;
    if (FILE* p = popen((command + " " + path + " 2>&1").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof(buf), p) != nullptr) {
            result += buf;
        }
        pclose(p);
    }
    std::remove(path);
    return result.substr(0, result.find('\n'));
}

struct Counts {
    int sat = 0, unsat = 0, unknown = 0, refused = 0, models = 0, no_model = 0, rm_var = 0, oracle_runs = 0,
        oracle_gave_up = 0, oracle_differs = 0;
};

struct Settings {
    std::string mode;
    bool oracles = false;
    bool z3 = false;
    bool cvc5 = false;
};

Settings settings_for(char const* mode)
{
    Settings st;
    st.mode = mode;
    st.oracles = knob("BRON_FP_DIFF_ORACLES", 0) != 0;
    // The && chain keeps the shell from being started unless oracles were asked for.
    st.cvc5 = st.oracles && std::system("command -v cvc5 >/dev/null 2>&1") == 0;
    st.z3 = st.oracles && test::z3_installed();
    return st;
}

// Solves one script in the back end and judges the answer and its model
// against brute force (and the oracles when asked).
void judge(Settings const& st, Script const& s, std::string const& where, Counts& c)
{
    // Only mode "1" is expected to take bit-vector variables and fp.to_*bv, and only mode "2" may
    // answer unknown without a fifth-mode reason.
    bool const bv_ok = st.mode == "1";
    bool const may_give_up = st.mode == "2";
    envtest::Options options{{"model_generation", "true"}, {"theory.fp.mode", st.mode}};
    if (st.mode == "0") {
        options.push_back({"theory.fp.bv_combination_enabled", "false"});
    }
    std::string const text = script_text(s);
    Truth const truth = brute_force(s);
    int answer;
    // Declared outside the try block because the model is read from the same environment after the
    // check.
    std::unique_ptr<Environment> env;
    try {
        env = envtest::make_env(options);
        std::istringstream in(text);
        env->assert_formula(env->from_smt2_script(in));
        answer = env->check();
    } catch (Exception const& e) {
        // An exception is right only when a back end without the combination meets bit-vector
        // content. Any other one fails the test.
        bool const expected_refusal = !bv_ok && (s.has_to_bv || s.has_bv_var);
        EXPECT_TRUE(expected_refusal) << e.what() << "\n" << where;
        ++c.refused;
        return;
    }
    if (answer == 1) {
        ++c.sat;
        EXPECT_TRUE(truth.sat5) << "sat, brute force says unsat: " << where;
        try {
            EXPECT_TRUE(model_satisfies(*env, s)) << "model fails: " << where;
            ++c.models;
        } catch (Exception const& e) {
            // A sat answer owes a model: a rounding mode left free once the
            // passes removed its if-then-else used to get none.
            ++c.no_model;
            ADD_FAILURE() << "no model (" << e.what() << "): " << where;
        }
    } else if (answer == 0) {
        ++c.unsat;
        // Compared with all five modes: if only RNA satisfies the script, unsat is a wrong answer
        // and unknown the acceptable one.
        EXPECT_FALSE(truth.sat5) << "unsat, brute force says sat: " << where;
    } else {
        ++c.unknown;
        // Unknown only for a possible fifth mode, or from the interval search.
        bool const allowed = may_give_up || (s.used[R] && !truth.sat4);
        EXPECT_TRUE(allowed) << "unknown: " << where;
    }
    if (st.z3 || st.cvc5) {
        // The oracles are held to all five modes. A difference is counted and printed but does not
        // fail the test, unlike one in the back end.
        std::string const expected = truth.sat5 ? "sat" : "unsat";
        for (int k = 0; k < 2; ++k) {
            if ((k == 0 && !st.z3) || (k == 1 && !st.cvc5)) {
                continue;
            }
            std::string got =
                run_program(k == 0 ? "timeout 20 z3 -smt2" : "timeout 20 cvc5 --fp-exp --lang smt2", text);
            ++c.oracle_runs;
            if (got != "sat" && got != "unsat") {
                ++c.oracle_gave_up;
            } else if (got != expected) {
                ++c.oracle_differs;
                std::printf("; %s says %s, brute force %s: %s\n", k == 0 ? "z3" : "cvc5", got.c_str(),
                            expected.c_str(), where.c_str());
            }
        }
    }
}

void run_back_end(char const* mode, long rounds, long first_seed)
{
    bool const bv_ok = std::string(mode) == "1";
    long const limit = knob("BRON_FP_DIFF_LIMIT", 4000);
    bool const verbose = knob("BRON_FP_DIFF_VERBOSE", 0) != 0;
    Settings const st = settings_for(mode);
    Counts c;
    for (long round = 0; round < rounds; ++round) {
        unsigned const seed = static_cast<unsigned>(first_seed + round);
        // The back ends without the FP/BV combination get a fifth of their
        // scripts with bit-vector conversions, which they must refuse.
        bool const bv_side = bv_ok || seed % 5 == 0;
        Generator g(seed, bv_side);
        Script s = g.make();
        // Redraws from the same stream until the script fits the limit. A seed therefore names the
        // same script only under the same BRON_FP_DIFF_LIMIT.
        while (assignment_count(s) > static_cast<std::size_t>(limit)) {
            s = g.make();
        }
        std::string const text = script_text(s);
        if (verbose) {
            std::printf("; seed %u mode %s\n%s", seed, mode, text.c_str());
        }
        c.rm_var += s.used[R] ? 1 : 0;
        judge(st, s, std::string("mode ") + mode + " seed " + std::to_string(seed) + "\n" + text, c);
    }
    std::printf("mode %s: %ld scripts (%d with a rounding-mode variable): sat %d (models checked %d, no model %d), "
                "unsat %d, unknown %d, refused %d; oracle runs %d, no answer %d, differing %d\n",
                mode, rounds, c.rm_var, c.sat, c.models, c.no_model, c.unsat, c.unknown, c.refused, c.oracle_runs,
                c.oracle_gave_up, c.oracle_differs);
    // Both answers occur, or the scripts test little.
    if (rounds >= 20) {
        // With 40 rounds this asks for more than 4 sat answers and more than 2 others. Unknown
        // counts with unsat, since mode "2" may give up; runs under 20 rounds are too short to
        // judge.
        EXPECT_GT(c.sat, rounds / 10) << mode;
        EXPECT_GT(c.unsat + c.unknown, rounds / 20) << mode;
    }
}

class FpConversionDiff : public ::testing::TestWithParam<char const*> { };

TEST_P(FpConversionDiff, RandomScriptsAgainstBruteForce)
{
    // Short in CI; the interval search is the slowest per script.
    long const fallback = std::string(GetParam()) == "1" ? 40 : 20;
    // The parameter is the mode string. The round count depends on the mode unless the environment
    // sets it.
    run_back_end(GetParam(), knob("BRON_FP_DIFF_ROUNDS", fallback), knob("BRON_FP_DIFF_SEED", 1));
}

INSTANTIATE_TEST_SUITE_P(FpBackEnds, FpConversionDiff, ::testing::Values("1", "0", "2"));

// Scripts that once gave a wrong model or an internal error, each judged in
// every back end like a random one.
class ScriptBuilder {
public:
    Script s;
    int rm_var()
    {
        s.used[R] = true;
        return node(RM_VAR, {}, 0, [](Node& n) { n.var = R; });
    }
    int rm(Mode m)
    {
        return node(RM_LIT, {}, 0, [m](Node& n) { n.mode = m; });
    }
    int var(Var v)
    {
        s.used[v] = true;
        return node(FP_VAR, {}, v == Z1 ? 1 : 0, [v](Node& n) { n.var = v; });
    }
    int lit(int f, Value const& v)
    {
        return node(FP_LIT, {}, f, [&v](Node& n) { n.lit = v; });
    }
    // Here mode is the index of a rounding-mode node, as made by rm() or rm_var(), not a Mode
    // value.
    int real(int f, int mode, mpq_class const& q)
    {
        return node(FROM_REAL, {mode}, f, [&q](Node& n) { n.real = q; });
    }
    int to_sbv(int width, int mode, int x)
    {
        // judge() needs this flag to accept the refusal of modes "0" and "2".
        s.has_to_bv = true;
        int const f = s.nodes[static_cast<std::size_t>(x)].fmt;
        return node(TO_SBV, {mode, x}, f, [width](Node& n) { n.width = width; });
    }
    // f has to be given for a float result of format 1, since the default is format 0.
    int op(Op o, std::vector<int> kids, int f = 0)
    {
        return node(o, std::move(kids), f, [](Node&) {});
    }

private:
    template <typename F>
    int node(Op o, std::vector<int> kids, int f, F set)
    {
        Node n;
        n.op = o;
        n.kids = std::move(kids);
        n.fmt = f;
        set(n);
        // Every new node becomes the root, so the outermost operator must be built last. Nested
        // calls do this by themselves, because arguments are evaluated before the call.
        return s.root = s.add(n);
    }
};

TEST(FpConversionDiff, PinnedScripts)
{
    std::vector<Script> scripts;
    {
        // (= (fp.abs ((_ to_fp 3 4) r 1.6)) z): r free once z is eliminated;
        // its model value was no mode, which picked the fifth branch.
        ScriptBuilder b;
        // 1.6 lies between 3/2 and 13/8 in format 1, so the value of z depends on r: RTZ gives 3/2
        // and RNE 13/8.
        b.op(EQ, {b.op(ABS, {b.real(1, b.rm_var(), mpq_class(8, 5))}, 1), b.var(Z1)}, 1);
        scripts.push_back(b.s);
    }
    {
        // The unspecified fp.to_sbv of x and of r*x*x (both +inf) took two
        // values: the two choices never met as interface terms.
        ScriptBuilder b;
        int const x = b.var(X0);
        int const sq = b.op(MUL, {b.rm_var(), x, x});
        // When x is +inf both conversions have the same key and must agree, which makes bvult
        // false. A satisfying model needs another x.
        b.op(BV_ULT, {b.to_sbv(4, b.rm(fpref::RTP), sq), b.to_sbv(4, b.rm(fpref::RTP), x)});
        scripts.push_back(b.s);
    }
    {
        // x = +inf makes both the unspecified fp.to_sbv at (RNE, +inf): the
        // numeral only the application held had no value in the FP solver, so
        // no interface equality joined it with x.
        ScriptBuilder b;
        int const inf = b.lit(0, Value::inf(false));
        b.op(BV_ULT, {b.to_sbv(5, b.rm(fpref::RNE), inf), b.to_sbv(5, b.rm(fpref::RNE), b.var(X0))});
        scripts.push_back(b.s);
    }
    {
        // (= (fp.sub RTN (fp.mul r y 0.5) y) ((_ to_fp 2 3) r -4.3125)): a NaN
        // result against a NaN-free side widened it again instead of emptying
        // it, and the interval search blamed the next clause.
        ScriptBuilder b;
        int const y = b.var(Y0);
        int const prod = b.op(MUL, {b.rm_var(), y, b.lit(0, Value::finite(false, mpq_class(1, 2)))});
        int const lhs = b.op(SUB, {b.rm(fpref::RTN), prod, y});
        // The two rounding-mode nodes are the same variable r. -69/16 is beyond format 0's largest
        // magnitude of 3.5, so it rounds to -3.5 under RTZ and RTP and to -inf under RNE and RTN.
        b.op(EQ, {lhs, b.real(0, b.rm_var(), mpq_class(-69, 16))});
        scripts.push_back(b.s);
    }
    for (char const* mode : {"0", "1", "2"}) {
        Settings const st = settings_for(mode);
        Counts c;
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            judge(st, scripts[i], std::string("mode ") + mode + " pinned " + std::to_string(i) + "\n" +
                                      script_text(scripts[i]), c);
        }
    }
}

// The reference itself, on values whose roundings are known.
TEST(FpReference, KnownRoundings)
{
    Table const t(Format{3, 3}); // (_ FloatingPoint 3 4): 1.000 to 1.111 times 2^-2 .. 2^3
    EXPECT_EQ(mpq_class(15), t.max());
    struct Case {
        mpq_class q;
        Mode m;
        mpq_class expected;
    } const cases[] = {
        {mpq_class(17, 16), fpref::RNE, 1},        // tie between 1 and 9/8: even
        {mpq_class(17, 16), fpref::RNA, mpq_class(9, 8)}, // tie: away
        {mpq_class(19, 16), fpref::RNE, mpq_class(5, 4)}, // tie between 9/8 and 5/4: even is 5/4
        {mpq_class(-17, 16), fpref::RTP, -1},
        {mpq_class(-17, 16), fpref::RTN, mpq_class(-9, 8)},
        {mpq_class(1, 64), fpref::RNE, 0},         // half the least subnormal: even is zero
        {mpq_class(1, 64), fpref::RNA, mpq_class(1, 32)},
    };
    for (Case const& c : cases) {
        Value v = t.round(c.q, c.m);
        // An assertion rather than an expectation, so that q() is not read from a value that is
        // not finite.
        ASSERT_EQ(Value::FINITE, v.kind);
        EXPECT_EQ(c.expected, v.q()) << c.q << " mode " << c.m;
    }
    // 31/2 is halfway between 15 and 16, the next step if the exponent had no limit. The tie goes
    // to the even 16, which overflows; RTZ stays at 15, and 61/4 is below the halfway point and
    // rounds down.
    EXPECT_TRUE(t.round(mpq_class(31, 2), fpref::RNE).is_inf()); // max + half an ulp
    EXPECT_EQ(mpq_class(15), t.round(mpq_class(31, 2), fpref::RTZ).q());
    EXPECT_EQ(mpq_class(15), t.round(mpq_class(61, 4), fpref::RNE).q());
    // Patterns round-trip, 1.0 is 0 011 000.
    for (unsigned long b = 0; b < 128; ++b) {
        Value v = t.decode(b);
        // The format has 14 NaN patterns but a NaN value does not keep which one it came from, so
        // these cannot be expected to round-trip.
        if (!v.is_nan()) {
            EXPECT_EQ(b, t.encode(v));
        }
    }
    EXPECT_EQ(mpq_class(1), t.decode(0x18).q());
    mpz_class n;
    // Whether a value fits is decided after rounding: -0.5 becomes 0 under RNE and fits three
    // unsigned bits, but becomes -1 under RNA and does not.
    EXPECT_TRUE(fpref::to_integer(Value::finite(true, mpq_class(1, 2)), fpref::RNE, 3, false, &n)); // -0.5 -> 0
    EXPECT_FALSE(fpref::to_integer(Value::finite(true, mpq_class(1, 2)), fpref::RNA, 3, false, &n)); // -> -1
    // -4 is the least signed 3-bit value and still fits. Its pattern 100 is returned as the
    // unsigned number 4.
    EXPECT_TRUE(fpref::to_integer(Value::finite(true, mpq_class(4)), fpref::RNE, 3, true, &n));
    EXPECT_EQ(mpz_class(4), n); // -4 in 3 bits
}

} // namespace
} // namespace bron
