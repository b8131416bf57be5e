// Random incremental scripts through the C interface over every logic the
// library serves (QF_UF, QF_LIA, QF_LRA, QF_LIRA with to_int, is_int, div
// and mod, QF_IDL, QF_RDL, QF_BV, QF_FP in a small format, QF_AX, QF_ALIA,
// QF_ABV, QF_NIA, QF_NRA), under option mixes drawn from the option table
// itself, so that an option added to the table is drawn too. Each script
// pushes, pops, checks, checks under assumptions (atoms with term-ITEs,
// equalities, arithmetic atoms) and enumerates all-SAT cubes. Every answer is
// compared with z3; every model is checked by z3 with the value of every
// subterm of the live formulas and of a few other compound terms fixed to
// the model's; every core and set of unsat assumptions is checked unsat by
// z3, a core to hold only formulas asserted at the live levels and a set
// only assumptions of the check; every all-SAT cube is checked satisfiable
// with the live formulas, and a finished enumeration is checked to cover
// them. Where z3 and the library disagree on floating-point, cvc5 decides
// (z3 is not always right on fp.roundToIntegral). Outcomes short of an answer that the settings or the
// terms account for are counted apart, each with its reason: refusals of a
// setting, an unknown check or enumeration under a rounding-mode constant
// (the library serves four modes, not RNA; owed only where z3 finds nothing
// over the four), a lemma-lifting core without stored theory lemmas.
//
// The default run is two short scripts. Knobs for campaigns:
// BRON_CAMPAIGN_SEED (first seed), BRON_CAMPAIGN_ROUNDS (scripts),
// BRON_CAMPAIGN_STEPS (commands a script), BRON_CAMPAIGN_LOGICS=QF_LIA,...
// (only these; QF_UFLIA, QF_UFLRA and QF_AUFLIA, with functions over and into
// the arithmetic sorts, are drawn only when named), BRON_CAMPAIGN_OPTIONS=key=value,... (over the options drawn),
// BRON_CAMPAIGN_SKIP=key,... (options not drawn), BRON_CAMPAIGN_RANDOM_OPTIONS=0
// (none drawn), BRON_CAMPAIGN_BUDGET (seconds a check may take before it is
// a timeout), BRON_CAMPAIGN_OUT=folder (each failing script written there as
// KIND-LOGIC-SEED.smt2, its options in a "; options:" line),
// BRON_CAMPAIGN_TRACE=1 (each command on standard error before it runs),
// BRON_CAMPAIGN_ALLSAT=percent (that share of the steps enumerates all-SAT),
// BRON_CAMPAIGN_KEEP_GOING=1, BRON_CAMPAIGN_VERBOSE=1 (counts),
// BRON_CAMPAIGN_REPLAY=file.smt2 (that script alone, with the options of its
// "; options:" line; check-allsat, get-value, get-unsat-core and
// get-unsat-assumptions as commands, the last two asked of the last check
// however far back: refused, or holding for the formulas live now).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/brontal.h"
#include "capi/capi_checkers.h"
#include "foundation/configuration_setter.h"
#include "z3_oracle.h"

namespace {

using bron::test::knob;

// --- logics -------------------------------------------------------------------------

enum Feature : unsigned {
    UF = 1,
    INT = 2,
    REAL = 4,
    MIXED = 8, // to_real, to_int, is_int, div and mod
    DL = 16,   // difference atoms only
    BV = 32,
    FP = 64,
    AX = 128,  // arrays over uninterpreted sorts
    ALIA = 256,
    ABV = 512,
    NL = 1024,
    DIVMOD = 2048, // div and mod by numerals
    UFA = 4096,    // functions over Int and Real, and from U into them
};

struct Logic {
    char const* name;
    unsigned features;
};

std::vector<Logic> const kLogics = {
    {"QF_UF", UF},         {"QF_LIA", INT | DIVMOD}, {"QF_LRA", REAL},     {"QF_LIRA", INT | REAL | MIXED},
    {"QF_IDL", INT | DL},  {"QF_RDL", REAL | DL},    {"QF_BV", BV},        {"QF_FP", FP | BV},
    {"QF_AX", AX},         {"QF_ALIA", ALIA | INT},  {"QF_ABV", ABV | BV}, {"QF_NIA", INT | NL},
    {"QF_NRA", REAL | NL},
};

// Drawn only where BRON_CAMPAIGN_LOGICS names them, so that every seed of a
// run over all logics keeps its logic.
std::vector<Logic> const kNamedLogics = {
    {"QF_UFLIA", UF | UFA | INT | DIVMOD},
    {"QF_UFLRA", UF | UFA | REAL},
    {"QF_AUFLIA", UF | UFA | ALIA | INT},
};

// --- random text ----------------------------------------------------------------------

// Terms and formulas of a logic as SMT-LIB text. Sort letters: P Bool, U and
// I, E (uninterpreted), N Int, R Real, V (_ BitVec 4), F (_ FloatingPoint 3 5),
// M RoundingMode, X (Array I E), A (Array Int Int), W (Array V V).
class Generator {
public:
    Generator(Logic const& logic, unsigned seed) : f(logic.features), rng(seed) {}

    bool has(unsigned feature) const { return (f & feature) != 0; }
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng() % n); }
    bool coin(std::size_t n) { return pick(n) == 0; }

    std::string declarations()
    {
        std::string s;
        if (has(UF)) {
            s += "(declare-sort U 0)\n(declare-fun f (U) U)\n(declare-fun g (U U) U)\n(declare-fun P (U) Bool)\n";
        }
        if (has(AX)) {
            s += "(declare-sort I 0)\n(declare-sort E 0)\n";
        }
        if (has(UFA) && has(INT)) {
            s += "(declare-fun h (Int) Int)\n(declare-fun k (Int Int) Int)\n(declare-fun cu (U) Int)\n";
        }
        if (has(UFA) && has(REAL)) {
            s += "(declare-fun hr (Real) Real)\n(declare-fun cr (U) Real)\n";
        }
        for (int i = 0; i < 3; ++i) {
            s += declare("p", "Bool");
            for (char c : sorts()) {
                if (c != 'P' && c != 'M') {
                    s += declare(stem(c), sort_text(c));
                }
            }
        }
        if (has(FP)) {
            s += declare("m", "RoundingMode");
        }
        return s;
    }

    // A fresh Boolean constant to label an atom with.
    std::string label() { return "q" + std::to_string(declared["q"]++); }
    // A label or a Boolean constant of the declarations.
    std::string label_or_constant() { return declared["q"] > 0 && coin(2) ? var('Q') : var('P'); }

    // A constant declared mid-script.
    std::string fresh_declaration()
    {
        std::string all = sorts();
        char c = all[pick(all.size())];
        return c == 'M' ? declare("m", "RoundingMode") : declare(stem(c), sort_text(c));
    }

    std::string formula(int depth = 2)
    {
        std::size_t k = depth > 0 ? pick(8) : 0;
        if (k < 3) {
            return coin(3) ? "(not " + atom() + ")" : atom();
        }
        std::string a = formula(depth - 1);
        std::string b = formula(depth - 1);
        switch (k) {
        case 3:
        case 4:
            return "(or " + a + " " + b + ")";
        case 5:
            return "(and " + a + " " + b + ")";
        case 6:
            return "(=> " + a + " " + b + ")";
        default:
            return coin(2) ? "(= " + a + " " + b + ")" : "(xor " + a + " " + b + ")";
        }
    }

    std::string atom()
    {
        std::string all = sorts();
        char c = all[pick(all.size())];
        switch (c) {
        case 'P':
            return coin(4) ? "(ite " + var('P') + " " + var('P') + " " + var('P') + ")" : var('P');
        case 'U':
            return coin(3) ? "(P " + term('U', 1) + ")" : eq('U');
        case 'N':
        case 'R':
            return arith_atom(c);
        case 'V': {
            static char const* const rel[] = {"bvule", "bvult", "bvslt", "bvsle", "=", "bvuge", "bvsgt"};
            return "(" + std::string(rel[pick(7)]) + " " + term('V', 2) + " " + term('V', 2) + ")";
        }
        case 'F': {
            static char const* const rel[] = {"fp.leq", "fp.lt", "fp.eq", "=", "fp.gt", "fp.geq"};
            static char const* const test[] = {"fp.isNaN",      "fp.isInfinite", "fp.isZero",    "fp.isNormal",
                                               "fp.isSubnormal", "fp.isNegative", "fp.isPositive"};
            if (coin(3)) {
                return "(" + std::string(test[pick(7)]) + " " + term('F', 2) + ")";
            }
            return "(" + std::string(rel[pick(6)]) + " " + term('F', 2) + " " + term('F', 2) + ")";
        }
        case 'M':
            return "(= " + term('M', 0) + " " + term('M', 0) + ")";
        case 'X':
            return coin(2) ? eq('E') : coin(2) ? eq('I') : eq('X');
        default:
            return eq(c);
        }
    }

    std::string term(char c, int depth)
    {
        std::size_t k = depth > 0 ? pick(10) : 0;
        if (k == 9 && c != 'M') {
            return "(ite " + shallow_literal() + " " + term(c, depth - 1) + " " + term(c, depth - 1) + ")";
        }
        if (k < 4) {
            return leaf(c);
        }
        std::string a = term(c, depth - 1);
        switch (c) {
        case 'U':
            return k < 7 ? "(f " + a + ")" : "(g " + a + " " + term('U', depth - 1) + ")";
        case 'N':
            return int_term(k, a, depth);
        case 'R':
            return real_term(k, a, depth);
        case 'V':
            return bv_term(k, a, depth);
        case 'F':
            return fp_term(k, a, depth);
        case 'E':
            return "(select " + term('X', depth - 1) + " " + term('I', 0) + ")";
        case 'X':
            return "(store " + a + " " + term('I', 0) + " " + term('E', depth - 1) + ")";
        case 'A':
            return k < 7 ? "(store " + a + " " + term('N', 1) + " " + term('N', 1) + ")"
                         : "((as const (Array Int Int)) " + numeral() + ")";
        case 'W':
            return k < 7 ? "(store " + a + " " + term('V', 1) + " " + term('V', 1) + ")"
                         : "((as const (Array (_ BitVec 4) (_ BitVec 4))) " + bv_literal() + ")";
        default:
            return leaf(c);
        }
    }

    // A term of a sort the logic has, for a value query.
    std::string any_term()
    {
        std::string all = sorts();
        char c = all[pick(all.size())];
        return c == 'P' ? formula(1) : term(c, 2);
    }

    // Sort letters of the logic.
    std::string sorts() const
    {
        std::string s = "P";
        s += has(UF) ? "U" : "";
        s += has(INT) ? "N" : "";
        s += has(REAL) ? "R" : "";
        s += has(BV) ? "V" : "";
        s += has(FP) ? "FM" : "";
        s += has(AX) ? "XIE" : "";
        s += has(ALIA) ? "A" : "";
        s += has(ABV) ? "W" : "";
        return s;
    }

private:
    static std::string stem(char c)
    {
        switch (c) {
        case 'P': return "p";
        case 'U': return "u";
        case 'N': return "x";
        case 'R': return "r";
        case 'V': return "b";
        case 'F': return "fl";
        case 'M': return "m";
        case 'Q': return "q";
        case 'X': return "ax";
        case 'I': return "i";
        case 'E': return "e";
        case 'A': return "a";
        default: return "w";
        }
    }
    static std::string sort_text(char c)
    {
        switch (c) {
        case 'P': return "Bool";
        case 'U': return "U";
        case 'N': return "Int";
        case 'R': return "Real";
        case 'V': return "(_ BitVec 4)";
        case 'F': return "(_ FloatingPoint 3 5)";
        case 'M': return "RoundingMode";
        case 'X': return "(Array I E)";
        case 'I': return "I";
        case 'E': return "E";
        case 'A': return "(Array Int Int)";
        default: return "(Array (_ BitVec 4) (_ BitVec 4))";
        }
    }

    std::string declare(std::string const& s, std::string const& sort)
    {
        return "(declare-fun " + s + std::to_string(declared[s]++) + " () " + sort + ")\n";
    }
    std::string var(char c) { return stem(c) + std::to_string(pick(static_cast<std::size_t>(declared[stem(c)]))); }

    std::string eq(char c) { return "(" + std::string(coin(5) ? "distinct" : "=") + " " + term(c, 2) + " " + term(c, 2) + ")"; }

    std::string numeral(int lo = -3, int n = 8)
    {
        int v = lo + static_cast<int>(pick(static_cast<std::size_t>(n)));
        return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v);
    }
    std::string real_numeral()
    {
        static char const* const nums[] = {"0.0", "1.0", "(/ 1 2)", "(- 3.0)", "2.5", "(- (/ 7 3))"};
        return nums[pick(6)];
    }
    std::string bv_literal()
    {
        std::string s = "#b";
        for (int i = 0; i < 4; ++i) {
            s += coin(2) ? "0" : "1";
        }
        return s;
    }
    std::string fp_literal()
    {
        static char const* const special[] = {"(_ +zero 3 5)", "(_ -zero 3 5)", "(_ +oo 3 5)", "(_ -oo 3 5)",
                                              "(_ NaN 3 5)"};
        if (coin(3)) {
            return special[pick(5)];
        }
        std::string s = "(fp #b" + std::string(coin(2) ? "0" : "1") + " #b";
        for (int i = 0; i < 3; ++i) {
            s += coin(2) ? "0" : "1";
        }
        s += " #b";
        for (int i = 0; i < 4; ++i) {
            s += coin(2) ? "0" : "1";
        }
        return s + ")";
    }

    std::string leaf(char c)
    {
        switch (c) {
        case 'N':
            return coin(3) ? numeral() : var(c);
        case 'R':
            return coin(3) ? real_numeral() : var(c);
        case 'V':
            return coin(3) ? bv_literal() : var(c);
        case 'F':
            return coin(4) ? fp_literal() : var(c);
        case 'M': {
            static char const* const modes[] = {"RNE", "RTP", "RTN", "RTZ"};
            return coin(3) ? var(c) : modes[pick(4)];
        }
        default:
            return var(c);
        }
    }

    std::string shallow_literal()
    {
        std::string a = var('P');
        if (has(INT) && coin(2)) {
            a = "(<= " + var('N') + " " + numeral() + ")";
        } else if (has(REAL) && coin(2)) {
            a = "(< " + var('R') + " " + real_numeral() + ")";
        } else if (has(BV) && coin(2)) {
            a = "(bvult " + var('V') + " " + bv_literal() + ")";
        } else if (has(UF) && coin(2)) {
            a = "(= " + var('U') + " " + var('U') + ")";
        }
        return coin(3) ? "(not " + a + ")" : a;
    }

    std::string arith_atom(char c)
    {
        static char const* const rel[] = {"<=", "<", "=", ">=", ">", "distinct"};
        std::string r = rel[pick(6)];
        if (has(DL)) {
            // x - y op k, x op y, x op k
            std::string k = c == 'N' ? numeral() : real_numeral();
            switch (pick(3)) {
            case 0:
                return "(" + r + " (- " + var(c) + " " + var(c) + ") " + k + ")";
            case 1:
                return "(" + r + " " + var(c) + " " + var(c) + ")";
            default:
                return "(" + r + " " + var(c) + " " + k + ")";
            }
        }
        if (has(MIXED) && coin(6)) {
            return "(is_int " + term('R', 2) + ")";
        }
        return "(" + r + " " + term(c, 2) + " " + term(c, 2) + ")";
    }

    std::string int_term(std::size_t k, std::string const& a, int depth)
    {
        if (has(DL)) {
            return leaf('N');
        }
        switch (k) {
        case 4:
            return "(+ " + a + " " + term('N', depth - 1) + ")";
        case 5:
            return "(- " + a + " " + term('N', depth - 1) + ")";
        case 6:
            if (has(NL) && coin(2)) {
                return "(* " + a + " " + term('N', depth - 1) + ")";
            }
            return "(* " + numeral() + " " + a + ")";
        case 7:
            if (has(UFA) && coin(2)) {
                return coin(3) ? "(k " + a + " " + term('N', depth - 1) + ")"
                               : coin(2) ? "(h " + a + ")" : "(cu " + term('U', depth - 1) + ")";
            }
            if (has(ALIA) && coin(2)) {
                return "(select " + term('A', depth - 1) + " " + a + ")";
            }
            if (has(MIXED) || has(NL) || (has(DIVMOD) && coin(2))) {
                std::string d = has(NL) && coin(2) ? term('N', depth - 1) : numeral(-3, 7);
                return "(" + std::string(coin(2) ? "div" : "mod") + " " + a + " " + d + ")";
            }
            return "(- " + a + ")";
        default:
            if (has(MIXED)) {
                return "(to_int " + term('R', depth - 1) + ")";
            }
            return coin(2) ? "(abs " + a + ")" : "(+ " + a + " " + numeral() + ")";
        }
    }

    std::string real_term(std::size_t k, std::string const& a, int depth)
    {
        if (has(DL)) {
            return leaf('R');
        }
        switch (k) {
        case 4:
            return "(+ " + a + " " + term('R', depth - 1) + ")";
        case 5:
            return "(- " + a + " " + term('R', depth - 1) + ")";
        case 6:
            if (has(NL) && coin(2)) {
                return "(* " + a + " " + term('R', depth - 1) + ")";
            }
            return "(* " + real_numeral() + " " + a + ")";
        case 7:
            if (has(NL) && coin(2)) {
                return "(/ " + a + " " + term('R', depth - 1) + ")";
            }
            return "(/ " + a + " " + std::string(coin(2) ? "2.0" : "(- 3.0)") + ")";
        default:
            if (has(MIXED)) {
                return "(to_real " + term('N', depth - 1) + ")";
            }
            if (has(UFA) && coin(2)) {
                return coin(2) ? "(hr " + a + ")" : "(cr " + term('U', depth - 1) + ")";
            }
            return "(- " + a + ")";
        }
    }

    std::string bv_term(std::size_t k, std::string const& a, int depth)
    {
        std::string b = term('V', depth - 1);
        switch (k) {
        case 4: {
            static char const* const ops[] = {"bvadd", "bvsub", "bvand", "bvor", "bvxor", "bvmul", "bvnand", "bvxnor"};
            return "(" + std::string(ops[pick(8)]) + " " + a + " " + b + ")";
        }
        case 5: {
            static char const* const ops[] = {"bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvsmod",
                                              "bvshl",  "bvlshr", "bvashr"};
            return "(" + std::string(ops[pick(8)]) + " " + a + " " + b + ")";
        }
        case 6:
            return coin(2) ? "(bvnot " + a + ")" : "(bvneg " + a + ")";
        case 7:
            if (has(ABV) && coin(2)) {
                return "(select " + term('W', depth - 1) + " " + a + ")";
            }
            switch (pick(4)) {
            case 0:
                return "((_ extract 5 2) (concat " + a + " " + b + "))";
            case 1:
                return "((_ extract 3 0) ((_ sign_extend 2) " + a + "))";
            case 2:
                return "((_ rotate_left " + std::to_string(pick(5)) + ") " + a + ")";
            default:
                return "(concat ((_ extract 2 0) " + a + ") (bvcomp " + a + " " + b + "))";
            }
        default:
            return "(bvadd " + a + " " + bv_literal() + ")";
        }
    }

    std::string fp_term(std::size_t k, std::string const& a, int depth)
    {
        std::string rm = term('M', 0);
        std::string b = term('F', depth - 1);
        switch (k) {
        case 4: {
            static char const* const ops[] = {"fp.add", "fp.sub", "fp.mul", "fp.div"};
            return "(" + std::string(ops[pick(4)]) + " " + rm + " " + a + " " + b + ")";
        }
        case 5:
            // fp.fma and fp.rem are not the library's.
            return coin(2) ? "(fp.sqrt " + rm + " " + a + ")" : "(fp.roundToIntegral " + rm + " " + a + ")";
        case 6:
            switch (pick(4)) {
            case 0:
                return "(fp.neg " + a + ")";
            case 1:
                return "(fp.abs " + a + ")";
            case 2:
                return "(fp.min " + a + " " + b + ")";
            default:
                return "(fp.max " + a + " " + b + ")";
            }
        case 7:
            return "((_ to_fp" + std::string(coin(2) ? "" : "_unsigned") + " 3 5) " + rm + " " + term('V', 1) + ")";
        default:
            if (coin(2)) {
                return "((_ to_fp 3 5) (concat " + term('V', 1) + " " + term('V', 1) + "))";
            }
            return "((_ to_fp 3 5) " + rm + " ((_ to_fp 2 3) " + rm + " " + a + "))";
        }
    }

    unsigned f;
    std::mt19937 rng;
    std::map<std::string, int> declared;
};

// --- options from the table -----------------------------------------------------------

using Options = std::vector<std::pair<std::string, std::string>>;

// Keys never drawn: output, tracing and interpolation; switches that turn a
// decision procedure off or change what a term means; the ones a script sets
// itself (models, cores, proofs).
bool never_drawn(std::string const& key)
{
    static char const* const prefixes[] = {"debug.", "printer."};
    for (char const* p : prefixes) {
        if (key.rfind(p, 0) == 0) {
            return true;
        }
    }
    static std::set<std::string> const keys = {"verbosity",
                                               "interpolation",
                                               "model_generation",
                                               "bool_model_generation",
                                               "unsat_core_generation",
                                               "proof_generation",
                                               "theory.bv.div_by_zero_mode",
                                               "theory.fp.minmax_zero_mode",
                                               "theory.la.laz_enabled"};
    if (keys.count(key) != 0) {
        return true;
    }
    return key.size() > 8 && key.compare(key.size() - 8, 8, ".enabled") == 0;
}

struct TableOption {
    std::string key;
    bron::OptionType kind;
};

// Every option of the table a script may draw.
std::vector<TableOption> const& drawable_options()
{
    static std::vector<TableOption> const all = [] {
        struct Registry : bron::ConfigurationSetter {
            Registry() { initialize_options(); }
        } registry;
        std::ostringstream listing;
        registry.parser.print_help(listing, "", bron::ORDER_REGISTRATION, bron::PRINT_TAB);
        std::istringstream lines(listing.str());
        std::vector<TableOption> out;
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] != ' ') {
                continue;
            }
            std::size_t start = 1;
            for (char const* head : {"-[no_]", "(+|-)", "-"}) {
                if (line.compare(1, std::string(head).size(), head) == 0) {
                    start += std::string(head).size();
                    break;
                }
            }
            std::size_t end = line.find_first_of("\t =", start);
            std::string key = line.substr(start, end - start);
            bron::Option* opt = registry.parser.get_option(key);
            if (opt != nullptr && !never_drawn(key)) {
                out.push_back({key, opt->get_kind()});
            }
        }
        return out;
    }();
    return all;
}

// Options drawn for one script from the table; a value an option does not
// take is refused by the configuration and the option left at its default.
Options random_options(std::mt19937& rng, std::set<std::string> const& skip)
{
    Options out;
    for (TableOption const& o : drawable_options()) {
        if (rng() % 3 != 0 || skip.count(o.key) != 0) {
            continue;
        }
        std::string v;
        switch (o.kind) {
        case bron::OPT_BOOL:
            v = rng() % 2 == 0 ? "true" : "false";
            break;
        case bron::OPT_FLOAT: {
            static char const* const values[] = {"0", "0.05", "0.5", "1", "1.5", "3"};
            v = values[rng() % 6];
            break;
        }
        case bron::OPT_UINT:
        case bron::OPT_INT: {
            static char const* const values[] = {"0", "1", "2", "3", "4", "7", "16", "31", "100"};
            v = o.key == "random_seed" ? std::to_string(1 + rng() % 1000) : values[rng() % 9];
            break;
        }
        default:
            continue;
        }
        // Policy 3 turns theory combination off: not a setting that owes answers.
        if (o.key == "theory.interface_eq_policy" && v == "3") {
            v = "1";
        }
        out.push_back({o.key, v});
    }
    std::size_t cores = rng() % 5;
    out.push_back({"unsat_core_generation", std::to_string(cores < 4 ? cores : 0)});
    return out;
}

// --- oracles ------------------------------------------------------------------------

// A solver program's first answer to a script: 1 sat, 0 unsat, -1 unknown
// or none; -2 when it reports an error (a query this driver built badly).
int program_answer(std::string const& command, std::string const& script)
{
    char path[] = "/tmp/bron_campaign_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        return -1;
    }
    close(fd);
    std::ofstream(path) << script;
    bron::test::ScratchFile keep(path);
    std::string out;
    if (FILE* p = popen((command + " " + path + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof(buf), p) != nullptr) {
            out += buf;
        }
        pclose(p);
    }
    if (out.find("(error") != std::string::npos) {
        return -2;
    }
    return out.rfind("unsat", 0) == 0 ? 0 : out.rfind("sat", 0) == 0 ? 1 : -1;
}

// z3 (4.8) takes two writes over different constant arrays of 4-bit indices
// for equal ((store (const 6) 12 0) = (store (const 0) 0 6) is sat to it),
// so it found models outside complete all-SAT covers and refuted right
// unsat answers. Each constant array becomes an array pinned at all 16
// indices: the same array, as arrays are extensional, which z3 reasons
// about soundly.
std::string pin_bit_vector_constant_arrays(std::string const& script)
{
    static std::string const prefix = "((as const (Array (_ BitVec 4) (_ BitVec 4))) ";
    std::string out, pins;
    std::set<std::string> pinned;
    std::size_t at = 0;
    for (std::size_t p; (p = script.find(prefix, at)) != std::string::npos;) {
        std::size_t v = p + prefix.size();
        std::size_t end = script.find(')', v);
        std::string value = end == std::string::npos ? "" : script.substr(v, end - v);
        bool literal = value.size() > 1 && value[0] == '#' &&
                       value.find_first_of(" ()", 0) == std::string::npos;
        if (!literal) {
            out += script.substr(at, v - at);
            at = v;
            continue;
        }
        std::string name = "campaign_const_array_" + value.substr(1);
        if (pinned.insert(name).second) {
            pins += "(declare-fun " + name + " () (Array (_ BitVec 4) (_ BitVec 4)))\n";
            for (int i = 0; i < 16; ++i) {
                pins += "(assert (= (select " + name + " (_ bv" + std::to_string(i) + " 4)) " + value + "))\n";
            }
        }
        out += script.substr(at, p - at) + name;
        at = end + 1;
    }
    return pins + out + script.substr(at);
}

int z3_answer(std::string const& script)
{
    return program_answer("timeout 30 z3 -smt2",
                          "(set-option :timeout 20000)\n" + pin_bit_vector_constant_arrays(script) + "(check-sat)\n");
}

int cvc5_answer(std::string const& script)
{
    return program_answer("timeout 30 cvc5 --lang smt2 --tlimit 20000", script + "(check-sat)\n");
}

// --- counts and failures --------------------------------------------------------------

struct Counts {
    long scripts = 0, checks = 0, sat = 0, unsat = 0, unknown = 0, models = 0, values = 0, cores = 0,
         unsat_assumptions = 0, allsat = 0, allsat_unknown = 0, cubes = 0, covers = 0, oracle = 0,
         oracle_unknown = 0, cvc5 = 0, z3_overruled = 0, refused = 0, accepted = 0, late_refused = 0;
    std::map<std::string, long> failures;
    std::map<std::string, long> refusals;
    // Outcomes short of an answer that the settings or the terms account for.
    std::map<std::string, long> acceptances;

    std::string text() const
    {
        std::ostringstream o;
        o << scripts << " scripts, " << checks << " checks (" << sat << " sat, " << unsat << " unsat, " << unknown
          << " unknown), " << models << " models checked (" << values << " term values), " << cores << " cores, "
          << unsat_assumptions << " unsat-assumption sets (" << late_refused << " later queries refused), " << allsat
          << " all-SAT runs (" << cubes << " cubes checked, " << covers << " covers, " << allsat_unknown
          << " unknown), " << oracle << " z3 queries (" << oracle_unknown << " unknown), " << cvc5
          << " cvc5 queries (" << z3_overruled << " overruled z3), " << refused << " refusals, " << accepted
          << " accepted non-answers";
        for (auto const& r : refusals) {
            o << "\n  refused " << r.second << "x: " << r.first;
        }
        for (auto const& a : acceptances) {
            o << "\n  accepted " << a.second << "x: " << a.first;
        }
        for (auto const& f : failures) {
            o << "\n  failed " << f.second << "x: " << f.first;
        }
        return o.str();
    }
};

bool is_refusal(std::string const& msg)
{
    return msg.find("not supported") != std::string::npos || msg.find("not compatible") != std::string::npos ||
           msg.find("does not support") != std::string::npos || msg.find("doesn't support") != std::string::npos ||
           msg.find("not available") != std::string::npos ||
           msg.find("unsupported by the current configuration") != std::string::npos;
}

// --- one script ---------------------------------------------------------------------

std::string options_line(Options const& options)
{
    std::string s;
    for (auto const& o : options) {
        s += (s.empty() ? "" : " ") + o.first + "=" + o.second;
    }
    return s;
}

// The top-level commands of a script text, comments left out.
std::vector<std::string> commands_of(std::string const& text)
{
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!quoted && depth == 0 && c == ';') {
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '|') {
            quoted = !quoted;
        }
        if (depth == 0 && c != '(') {
            continue;
        }
        cur += c;
        if (!quoted && c == '(') {
            ++depth;
        } else if (!quoted && c == ')' && --depth == 0) {
            out.push_back(cur);
            cur.clear();
        }
    }
    return out;
}

// The items of a list text "(a b (c d))": its top-level elements.
std::vector<std::string> items_of(std::string const& list)
{
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
        char c = list[i];
        if (depth == 0 && (c == ' ' || c == '\n' || c == '\t')) {
            if (!cur.empty()) {
                out.push_back(cur);
            }
            cur.clear();
            continue;
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        cur += c;
    }
    if (!cur.empty()) {
        out.push_back(cur);
    }
    return out;
}

// The head word of a command and the text after it.
std::pair<std::string, std::string> split_command(std::string const& cmd)
{
    std::size_t end = cmd.find_first_of(" )", 1);
    std::string head = cmd.substr(1, end - 1);
    std::string rest = end < cmd.size() - 1 ? cmd.substr(end + 1, cmd.size() - end - 2) : "";
    return {head, rest};
}

class ScriptRun {
public:
    ScriptRun(std::string logic, Options options, Counts& counts, bool fp)
        : options(std::move(options)), logic(std::move(logic)), counts(counts), fp(fp)
    {
    }

    // Runs the commands; a refused setting ends the script early.
    void go(std::vector<std::string> const& cmds)
    {
        // A value out of an option's range is refused when the environment is
        // made: that option is left at its default.
        for (int attempt = 0; attempt < 20; ++attempt) {
            make_env();
            std::string msg = BRON_ERROR_ENV(env) ? bron_last_error_message(env) : "";
            std::string const invalid = "invalid value for option ";
            std::size_t at = msg.find(invalid);
            std::string key;
            if (at != std::string::npos) {
                key = msg.substr(at + invalid.size());
                key = key.substr(0, key.find_first_of(" :("));
            } else {
                // Settings refused together: made again without the second.
                static std::pair<char const*, char const*> const clashes[] = {
                    {"SAT-level preprocessing", "dpll.preprocessor.mode"},
                    {"FP<->BV combination", "theory.fp.bv_combination_enabled"},
                    {"eager fp solver", "theory.fp.mode"},
                };
                for (auto const& c : clashes) {
                    key = msg.find(c.first) != std::string::npos ? c.second : key;
                }
                if (key.empty()) {
                    break;
                }
            }
            Options kept;
            for (auto const& o : options) {
                if (o.first != key) {
                    kept.push_back(o);
                }
            }
            if (kept.size() == options.size()) {
                break;
            }
            options = kept;
        }
        if (BRON_ERROR_ENV(env)) {
            std::string msg = bron_last_error_message(env);
            if (is_refusal(msg)) {
                refused(msg);
            } else {
                fail("env", "no environment: " + msg);
            }
            return;
        }
        frames.assign(1, {});
        if (knob("BRON_CAMPAIGN_TRACE", 0) != 0) {
            std::fprintf(stderr, "; options: %s\n", options_line(options).c_str());
        }
        for (std::string const& c : cmds) {
            if (stopped) {
                break;
            }
            command(c);
        }
        bron_destroy_env(env);
        ++counts.scripts;
    }

    bool failed = false;
    std::string kind;
    std::string transcript;
    Options options;

private:
    void make_env()
    {
        bron_config cfg = bron_create_config();
        bron_set_option(cfg, "model_generation", "true");
        if (logic == "QF_FP") {
            // The unspecified sign of fp.min and fp.max of two zeros, as the oracles take it.
            bron_set_option(cfg, "theory.fp.minmax_zero_mode", "4");
        }
        Options taken;
        for (auto const& o : options) {
            if (bron_set_option(cfg, o.first.c_str(), o.second.c_str()) == 0) {
                taken.push_back(o);
                cores = o.first == "unsat_core_generation" ? std::atoi(o.second.c_str()) : cores;
            }
        }
        options = taken;
        env = bron_create_env(cfg);
        bron_destroy_config(cfg);
    }

    // --- commands ---
    void command(std::string const& cmd)
    {
        if (knob("BRON_CAMPAIGN_TRACE", 0) != 0) {
            // A crash leaves no report: the commands so far are on standard error.
            std::fprintf(stderr, "%s\n", cmd.c_str());
        }
        auto [head, rest] = split_command(cmd);
        if (head == "declare-fun" || head == "declare-const" || head == "declare-sort" || head == "define-sort") {
            decls += cmd + "\n";
            log(cmd);
            if (BRON_ERROR_TERM(bron_from_smtlib2(env, cmd.c_str()))) {
                fail("parse", cmd + ": " + bron_last_error_message(env));
            }
        } else if (head == "assert") {
            bron_term t = parse(rest);
            if (stopped) {
                return;
            }
            log(cmd);
            if (bron_assert_formula(env, t) != 0) {
                fail("assert", bron_last_error_message(env));
                return;
            }
            frames.back().push_back({t, rest});
        } else if (head == "push") {
            log(cmd);
            for (int n = rest.empty() ? 1 : std::atoi(rest.c_str()); n > 0; --n) {
                bron_push_backtrack_point(env);
                frames.emplace_back();
            }
        } else if (head == "pop") {
            int n = rest.empty() ? 1 : std::atoi(rest.c_str());
            if (n >= static_cast<int>(frames.size())) {
                return;
            }
            log(cmd);
            for (; n > 0; --n) {
                bron_pop_backtrack_point(env);
                frames.pop_back();
            }
        } else if (head == "reset-assertions") {
            log(cmd);
            bron_reset_env(env);
            frames.assign(1, {});
        } else if (head == "check-sat") {
            check({});
        } else if (head == "check-sat-assuming") {
            std::vector<std::pair<bron_term, std::string>> assumed;
            for (std::string const& a : items_of(rest)) {
                bron_term t = parse(a);
                if (stopped) {
                    return;
                }
                if (is_literal(t)) {
                    assumed.push_back({t, a});
                }
            }
            check(assumed);
        } else if (head == "check-allsat") {
            std::vector<std::pair<bron_term, std::string>> atoms;
            for (std::string const& a : items_of(rest)) {
                bron_term t = parse(a);
                if (stopped) {
                    return;
                }
                if (is_literal(t) && !bron_term_is_not(env, t)) {
                    atoms.push_back({t, a});
                }
            }
            if (!atoms.empty()) {
                all_sat(atoms);
            }
        } else if (head == "get-unsat-core" || head == "get-unsat-assumptions") {
            log(cmd);
            if (head == "get-unsat-assumptions") {
                check_unsat_assumptions(last_assumed, true);
            } else if (cores != 0) {
                check_core(last_assumed, true);
            }
        } else if (head == "get-value") {
            if (last_sat) {
                std::vector<std::pair<bron_term, std::string>> terms;
                for (std::string const& a : items_of(rest)) {
                    terms.push_back({parse(a), a});
                }
                if (!stopped) {
                    log(cmd);
                    check_values(terms);
                }
            }
        }
    }

    void log(std::string const& text) { transcript += text + "\n"; }

    bron_term parse(std::string const& text)
    {
        bron_term t = bron_from_string(env, text.c_str());
        if (BRON_ERROR_TERM(t)) {
            fail("parse", text + ": " + bron_last_error_message(env));
        }
        return t;
    }

    // An atom or a negated atom, not one the simplifier folded into a
    // connective or a constant: no assumption a caller could make.
    bool is_literal(bron_term t)
    {
        bron_term a = bron_term_is_not(env, t) ? bron_term_get_arg(t, 0) : t;
        return !(bron_term_is_true(env, a) || bron_term_is_false(env, a) || bron_term_is_and(env, a) ||
                 bron_term_is_or(env, a) || bron_term_is_iff(env, a) || bron_term_is_not(env, a));
    }

    // --- failures ---
    void fail(std::string const& k, std::string const& what)
    {
        if (failed) {
            return;
        }
        failed = true;
        stopped = true;
        kind = k;
        message = what;
        ++counts.failures[k];
    }

    void refused(std::string const& msg)
    {
        ++counts.refused;
        ++counts.refusals[msg];
        stopped = true;
    }

    void accepted(std::string const& why)
    {
        ++counts.accepted;
        ++counts.acceptances[why];
    }

    // The value of an option the environment took, "" when it was not set.
    std::string option(std::string const& key) const
    {
        std::string v;
        for (auto const& o : options) {
            v = o.first == key ? o.second : v;
        }
        return v;
    }

    // What a message refuses, as the refusal is counted; "" when the message
    // is no refusal under this script's settings.
    std::string refusal(std::string const& msg) const
    {
        if (is_refusal(msg)) {
            return msg;
        }
        // Without the combination a bit-vector term under a floating-point
        // one is bound by nothing: refused, never decided on a guess.
        if ((msg.find("no FP<->BV combination binds it") != std::string::npos ||
             msg.find("cannot relate a bit-vector operand of a floating-point term") != std::string::npos) &&
            option("theory.fp.bv_combination_enabled") == "false") {
            return "a term shared by FP and BV without theory.fp.bv_combination_enabled";
        }
        // The interval back end takes no bit-vector operands and no
        // floating-point interface terms.
        if (msg == "unimplemented" && option("theory.fp.mode") == "2") {
            return "unimplemented: an FP/BV or FP interface term under theory.fp.mode=2";
        }
        return "";
    }

    // The library serves four rounding modes while SMT-LIB knows a fifth
    // (RNA): with a rounding-mode constant in force it answers no unsat and
    // ends no enumeration, which is owed only over the four.
    bool symbolic_rounding(std::string const& text) const
    {
        for (std::string const& m : rounding_constants()) {
            for (std::size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + 1)) {
                auto delimits = [&](std::size_t i) {
                    return i >= text.size() || text[i] == ' ' || text[i] == '(' || text[i] == ')' || text[i] == '\n';
                };
                if ((at == 0 || delimits(at - 1)) && delimits(at + m.size())) {
                    return true;
                }
            }
        }
        return false;
    }

    std::vector<std::string> rounding_constants() const
    {
        std::vector<std::string> out;
        std::istringstream lines(decls);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find("RoundingMode)") != std::string::npos) {
                std::istringstream words(line);
                std::string head, name;
                words >> head >> name;
                out.push_back(name);
            }
        }
        return out;
    }

    // The rounding-mode constants kept to the four modes the library serves.
    std::string four_modes() const
    {
        std::string s;
        for (std::string const& m : rounding_constants()) {
            s += "(assert (not (= " + m + " RNA)))\n";
        }
        return s;
    }

public:
    std::string message;

private:
    // --- z3 scripts ---
    std::string live_asserts(std::vector<std::pair<bron_term, std::string>> const& extra) const
    {
        std::string s;
        for (auto const& fr : frames) {
            for (auto const& f : fr) {
                s += "(assert " + f.second + ")\n";
            }
        }
        for (auto const& a : extra) {
            s += "(assert " + a.second + ")\n";
        }
        return s;
    }

    // z3's answer to a query; where it refutes the library on floating-point,
    // cvc5 decides. expected: the library's claim (1 sat, 0 unsat).
    int oracle(std::string const& script, int expected)
    {
        ++counts.oracle;
        int z = z3_answer(decls + script);
        if (z == -2) {
            fail("oracle-error", "z3 reports an error on:\n" + decls + script);
            return -1;
        }
        if (z < 0) {
            ++counts.oracle_unknown;
        }
        if (z >= 0 && z != expected && fp) {
            ++counts.cvc5;
            int c = cvc5_answer(decls + script);
            if (c == expected) {
                ++counts.z3_overruled;
                return c;
            }
        }
        return z;
    }

    // --- checks ---
    static int stop_at_deadline(void* data)
    {
        auto const* end = static_cast<std::chrono::steady_clock::time_point const*>(data);
        return std::chrono::steady_clock::now() > *end ? 1 : 0;
    }

    void check(std::vector<std::pair<bron_term, std::string>> const& assumed)
    {
        std::string line = assumed.empty() ? "(check-sat)" : "(check-sat-assuming (";
        std::vector<bron_term> terms;
        for (auto const& a : assumed) {
            terms.push_back(a.first);
            line += (terms.size() > 1 ? " " : "") + a.second;
        }
        log(assumed.empty() ? line : line + "))");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(knob("BRON_CAMPAIGN_BUDGET", 20));
        bron_set_termination_test(env, stop_at_deadline, &deadline);
        int r = assumed.empty() ? bron_solve(env) : bron_solve_with_assumptions(env, terms.data(), terms.size());
        bron_set_termination_test(env, nullptr, nullptr);
        ++counts.checks;
        last_sat = r == BRON_SAT;
        last_assumed = assumed;
        if (r == BRON_UNKNOWN) {
            ++counts.unknown;
            std::string msg = bron_last_error_message(env);
            std::string live = live_asserts(assumed);
            if (!refusal(msg).empty()) {
                refused(refusal(msg));
            } else if (std::chrono::steady_clock::now() > deadline) {
                fail("timeout", "no answer within the budget");
            } else if (logic == "QF_NIA" || logic == "QF_NRA") {
                // Non-linear checks may end open.
            } else if (fp && symbolic_rounding(live) && oracle(four_modes() + live, 0) == 0) {
                accepted("unknown check: unsat over the four rounding modes served, a rounding-mode constant in force");
            } else {
                fail("unknown", "unknown: '" + msg + "'");
            }
            return;
        }
        (r == BRON_SAT ? counts.sat : counts.unsat) += 1;
        int z = oracle(live_asserts(assumed), r);
        if (z >= 0 && z != r) {
            fail(r == BRON_SAT ? "wrong-sat" : "wrong-unsat", "z3 disagrees");
            return;
        }
        if (r == BRON_SAT) {
            check_model(assumed);
        } else {
            check_unsat(assumed);
        }
    }

    // The text of a model value for z3; elements of uninterpreted sorts
    // become constants of the query, distinct from each other.
    std::string value_text(bron_term v)
    {
        char* text = bron_to_smtlib2_term(env, v);
        std::string out = text != nullptr ? text : "";
        bron_free(text);
        collect_abstract(v);
        return out;
    }

    void collect_abstract(bron_term v)
    {
        std::size_t n = bron_term_arity(v);
        for (std::size_t i = 0; i < n; ++i) {
            collect_abstract(bron_term_get_arg(v, i));
        }
        if (n == 0 && bron_term_is_constant(env, v)) {
            std::string name = capitest::repr(v);
            if (!name.empty() && name[0] == '@') {
                char* sort = bron_type_repr(bron_term_get_type(v));
                char* text = bron_to_smtlib2_term(env, v);
                abstract[sort != nullptr ? sort : "?"].insert(text != nullptr ? text : name);
                bron_free(text);
                bron_free(sort);
            }
        }
    }

    std::string abstract_declarations()
    {
        std::string s;
        for (auto const& bysort : abstract) {
            for (std::string const& name : bysort.second) {
                s += "(declare-const " + name + " " + bysort.first + ")\n";
            }
            if (bysort.second.size() > 1) {
                s += "(assert (distinct";
                for (std::string const& name : bysort.second) {
                    s += " " + name;
                }
                s += "))\n";
            }
        }
        return s;
    }

    // Every subterm of t once, arguments first.
    void subterms(bron_term t, std::set<void*>& seen, std::vector<bron_term>& out)
    {
        if (!seen.insert(t.ptr).second) {
            return;
        }
        for (std::size_t i = 0; i < bron_term_arity(t); ++i) {
            subterms(bron_term_get_arg(t, i), seen, out);
        }
        if (!bron_term_is_number(env, t) && !bron_term_is_true(env, t) && !bron_term_is_false(env, t)) {
            out.push_back(t);
        }
    }

    // The values of the terms' subterms as equations for z3; false on a
    // value the library does not give.
    bool value_equations(std::vector<bron_term> const& roots, std::string& eqs)
    {
        std::set<void*> seen;
        std::vector<bron_term> all;
        for (bron_term t : roots) {
            subterms(t, seen, all);
        }
        for (bron_term t : all) {
            bron_term v = bron_get_model_value(env, t);
            if (BRON_ERROR_TERM(v)) {
                fail("value", "no value for " + capitest::repr(t) + ": " + bron_last_error_message(env));
                return false;
            }
            char* text = bron_to_smtlib2_term(env, t);
            std::string tt = text != nullptr ? text : "";
            bron_free(text);
            eqs += "(assert (= " + tt + " " + value_text(v) + "))\n";
            ++counts.values;
        }
        return true;
    }

    void check_model(std::vector<std::pair<bron_term, std::string>> const& assumed)
    {
        abstract.clear();
        model_roots.clear();
        for (auto const& fr : frames) {
            for (auto const& f : fr) {
                model_roots.push_back(f.first);
            }
        }
        for (auto const& a : assumed) {
            model_roots.push_back(a.first);
        }
        model_formulas = live_asserts(assumed);
        std::string eqs;
        if (!value_equations(model_roots, eqs)) {
            return;
        }
        int z = oracle(abstract_declarations() + model_formulas + eqs, 1);
        if (z == 0) {
            fail("model", "z3 refutes the model:\n" + abstract_declarations() + eqs);
            return;
        }
        ++counts.models;
    }

    // The values of the terms come from the model of the last check: checked
    // together with its formulas and the values of their subterms.
    void check_values(std::vector<std::pair<bron_term, std::string>> const& terms)
    {
        abstract.clear();
        std::vector<bron_term> roots = model_roots;
        for (auto const& t : terms) {
            roots.push_back(t.first);
        }
        std::string eqs;
        if (!value_equations(roots, eqs)) {
            return;
        }
        if (oracle(abstract_declarations() + model_formulas + eqs, 1) == 0) {
            fail("value", "z3 refutes the values:\n" + abstract_declarations() + eqs);
        }
    }

    // The text of a formula asserted at a level not popped, as the caller
    // asserted it; null for any other term.
    std::string const* live_text(bron_term t) const
    {
        for (auto const& fr : frames) {
            for (auto const& f : fr) {
                if (f.first.ptr == t.ptr) {
                    return &f.second;
                }
            }
        }
        return nullptr;
    }

    std::string text_of(bron_term t)
    {
        if (std::string const* live = live_text(t)) {
            return *live;
        }
        char* s = bron_to_smtlib2_term(env, t);
        std::string out = s != nullptr ? s : "";
        bron_free(s);
        return out;
    }

    void check_unsat(std::vector<std::pair<bron_term, std::string>> const& assumed)
    {
        if (!assumed.empty()) {
            check_unsat_assumptions(assumed, false);
        }
        if (cores != 0 && !stopped) {
            check_core(assumed, false);
        }
    }

    // A query made later than right after an unsatisfiable check may be
    // refused; whatever it hands out must hold for the formulas live now.
    bool refused_late(bool late)
    {
        if (late && std::string(bron_last_error_message(env)) == "the environment status is not UNSAT") {
            ++counts.late_refused;
            return true;
        }
        return false;
    }

    void check_unsat_assumptions(std::vector<std::pair<bron_term, std::string>> const& assumed, bool late)
    {
        {
            std::size_t n = 0;
            bron_term* failed_assumptions = bron_get_unsat_assumptions(env, &n);
            if (failed_assumptions == nullptr) {
                if (!refused_late(late)) {
                    fail("assumptions", std::string("no unsat assumptions: ") + bron_last_error_message(env));
                }
                return;
            }
            std::vector<std::pair<bron_term, std::string>> set;
            for (std::size_t i = 0; i < n; ++i) {
                std::string text;
                for (auto const& a : assumed) {
                    text = a.first.ptr == failed_assumptions[i].ptr ? a.second : text;
                }
                if (text.empty()) {
                    fail("assumptions", capitest::repr(failed_assumptions[i]) + " was not assumed");
                }
                set.push_back({failed_assumptions[i], text});
            }
            bron_free(failed_assumptions);
            if (stopped) {
                return;
            }
            if (oracle(live_asserts(set), 0) == 1) {
                fail("assumptions", "the unsat assumptions are satisfiable with the live formulas");
                return;
            }
            ++counts.unsat_assumptions;
        }
    }

    void check_core(std::vector<std::pair<bron_term, std::string>> const& assumed, bool late)
    {
        std::size_t n = 0;
        capitest::ExtractorRecord rec;
        bron_term* core = cores == 2 ? bron_get_unsat_core_ext(env, &n, capitest::library_extractor, &rec)
                                     : bron_get_unsat_core(env, &n);
        if (core == nullptr) {
            std::string msg = bron_last_error_message(env);
            if (refused_late(late)) {
                return;
            }
            if (!refusal(msg).empty()) {
                ++counts.refused;
                ++counts.refusals[refusal(msg)];
            } else if (cores == 2 && msg == "failure in computing unsat core with external extractor" &&
                       rec.satisfiable && option("dpll.store_tlemmas") == "false") {
                // An explicit dpll.store_tlemmas=false wins over the lemma
                // lifting that wants it: the extractor gets the clauses
                // without the theory lemmas, a set that may well be satisfiable.
                accepted("lemma-lifting core without stored theory lemmas (dpll.store_tlemmas=false): no Boolean core");
            } else {
                fail("core", "no core: " + msg +
                                 (rec.satisfiable ? " (the extractor found the " + std::to_string(rec.clauses) +
                                                        " clauses satisfiable)"
                                                  : ""));
            }
            return;
        }
        std::string s;
        std::string foreign;
        for (std::size_t i = 0; i < n; ++i) {
            s += "(assert " + text_of(core[i]) + ")\n";
            foreign += live_text(core[i]) != nullptr ? "" : " " + text_of(core[i]);
        }
        bron_free(core);
        if (!foreign.empty()) {
            fail("core", "the core holds formulas not asserted at the live levels:" + foreign);
            return;
        }
        for (auto const& a : assumed) {
            s += "(assert " + a.second + ")\n";
        }
        if (oracle(s, 0) == 1) {
            fail("core", "the core is satisfiable:\n" + s);
            return;
        }
        ++counts.cores;
    }

    struct Cubes {
        ScriptRun* run;
        std::vector<std::string> cubes;
    };

    static int on_cube(bron_term* model, int size, void* data)
    {
        auto* c = static_cast<Cubes*>(data);
        std::string cube;
        for (int i = 0; i < size; ++i) {
            cube += " " + c->run->text_of(model[i]);
        }
        c->cubes.push_back(size == 0 ? "true" : size == 1 ? cube.substr(1) : "(and" + cube + ")");
        return c->cubes.size() < 64 ? 1 : 0;
    }

    void all_sat(std::vector<std::pair<bron_term, std::string>> const& atoms)
    {
        std::string line = "(check-allsat (";
        std::vector<bron_term> terms;
        for (auto const& a : atoms) {
            terms.push_back(a.first);
            line += (terms.size() > 1 ? " " : "") + a.second;
        }
        log(line + "))");
        last_sat = false;
        last_assumed.clear();
        Cubes c{this, {}};
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(knob("BRON_CAMPAIGN_BUDGET", 20));
        bron_set_termination_test(env, stop_at_deadline, &deadline);
        int r = bron_all_sat(env, terms.data(), terms.size(), on_cube, &c);
        bron_set_termination_test(env, nullptr, nullptr);
        ++counts.allsat;
        std::string live = live_asserts({});
        // An enumeration that ran out of models under a rounding-mode
        // constant ends unknown (its refutations hold for four modes only):
        // its cubes must still cover every model over the four.
        std::string msg = r == -1 ? bron_last_error_message(env) : "";
        bool four_mode_cover = r == -1 && c.cubes.size() < 64 && fp && symbolic_rounding(live) &&
                               std::chrono::steady_clock::now() <= deadline && refusal(msg).empty() &&
                               (msg.find("unknown") != std::string::npos || msg.find("rounding") != std::string::npos);
        if (r == -1 && c.cubes.size() < 64 && !four_mode_cover) {
            // Unknown, as a check may be: the cubes before it must still hold.
            bool const unknown = msg.find("the enumeration is unknown") != std::string::npos;
            if (std::chrono::steady_clock::now() > deadline) {
                fail("timeout", "all-SAT without an end within the budget");
            } else if (!refusal(msg).empty()) {
                ++counts.refused;
                ++counts.refusals[refusal(msg)];
            } else if (unknown) {
                ++counts.allsat_unknown;
            } else if (msg.empty()) {
                fail("allsat", "all-SAT failed without a reason");
            } else if (logic != "QF_NIA" && logic != "QF_NRA") {
                fail("allsat", "all-SAT failed: '" + msg + "' after " + std::to_string(c.cubes.size()) + " cubes");
            }
            if (!unknown) {
                return;
            }
        }
        if (r >= 0 && static_cast<std::size_t>(r) != c.cubes.size()) {
            fail("allsat", "all-SAT counts " + std::to_string(r) + " models, handed out " +
                               std::to_string(c.cubes.size()));
            return;
        }
        for (std::string const& cube : c.cubes) {
            if (oracle(live + "(assert " + cube + ")\n", 1) == 0) {
                fail("allsat-cube", "the cube " + cube + " is unsatisfiable with the live formulas");
                return;
            }
            ++counts.cubes;
        }
        if (r >= 0 || four_mode_cover) {
            std::string s = (four_mode_cover ? four_modes() : "") + live;
            for (std::string const& cube : c.cubes) {
                s += "(assert (not " + cube + "))\n";
            }
            if (oracle(s, 0) == 1) {
                fail("allsat-cover", "the " + std::to_string(c.cubes.size()) + " cubes do not cover the models of " +
                                         "the live formulas" + (four_mode_cover ? " over the four rounding modes" : ""));
                return;
            }
            ++counts.covers;
            if (four_mode_cover) {
                accepted("all-SAT unknown under a rounding-mode constant, its cubes cover the four modes");
            }
        }
    }

    std::string logic;
    Counts& counts;
    bool fp;
    int cores = 0;
    bron_env env{nullptr};
    std::string decls;
    std::vector<std::vector<std::pair<bron_term, std::string>>> frames;
    std::map<std::string, std::set<std::string>> abstract;
    bool stopped = false;
    bool last_sat = false;
    // The formulas of the last sat check (live assertions and assumptions).
    std::vector<bron_term> model_roots;
    std::string model_formulas;
    // The assumptions of the last check, for cores asked for later.
    std::vector<std::pair<bron_term, std::string>> last_assumed;
};

// A random script of a logic: its commands, and terms for value queries.
std::vector<std::string> random_script(Generator& gen, int steps)
{
    std::vector<std::string> cmds = commands_of(gen.declarations());
    // After a check (run when it is sat), the values of terms no formula holds.
    auto values = [&]() {
        if (gen.coin(2)) {
            cmds.push_back("(get-value (" + gen.any_term() + " " + gen.any_term() + "))");
        }
    };
    int level = 0;
    // Without the knob the scripts of a seed stay as they were.
    unsigned const allsat_share = knob("BRON_CAMPAIGN_ALLSAT", 0);
    for (int i = 0; i < steps; ++i) {
        std::size_t k = gen.pick(100);
        if (allsat_share > 0) {
            k = gen.pick(100) < allsat_share ? 90 : k;
        }
        if (k < 30) {
            cmds.push_back("(assert " + gen.formula(gen.coin(2) ? 0 : 2) + ")");
        } else if (k < 40) {
            cmds.push_back("(push 1)");
            ++level;
        } else if (k < 47) {
            if (level > 0) {
                cmds.push_back("(pop 1)");
                --level;
            }
        } else if (k < 51) {
            cmds.push_back(gen.fresh_declaration());
            cmds.back().pop_back();
        } else if (k < 65) {
            cmds.push_back("(check-sat)");
            values();
        } else if (k < 88) {
            std::string s = "(check-sat-assuming (";
            for (std::size_t n = 1 + gen.pick(3); n > 0; --n) {
                s += gen.atom() + (n > 1 ? " " : "");
            }
            cmds.push_back(s + "))");
            values();
        } else if (k < 97) {
            // All-SAT takes Boolean constants: each atom gets one, defined by it.
            std::string s = "(check-allsat (";
            for (std::size_t n = 1 + gen.pick(4); n > 0; --n) {
                std::string q = gen.label();
                cmds.push_back("(declare-fun " + q + " () Bool)");
                cmds.push_back("(assert (= " + q + " " + gen.atom() + "))");
                s += q + " ";
            }
            cmds.push_back(s + gen.label_or_constant() + "))");
        } else {
            cmds.push_back("(reset-assertions)");
            level = 0;
        }
    }
    cmds.push_back("(check-sat)");
    values();
    return cmds;
}

std::set<std::string> knob_set(char const* name)
{
    std::set<std::string> out;
    for (bron::test::KnobOption const& o : bron::test::knob_options(name)) {
        out.insert(o.key);
    }
    return out;
}

Options with_knob_options(Options o)
{
    for (bron::test::KnobOption const& k : bron::test::knob_options("BRON_CAMPAIGN_OPTIONS")) {
        bool found = false;
        for (auto& have : o) {
            if (have.first == k.key) {
                have.second = k.value;
                found = true;
            }
        }
        if (!found) {
            o.push_back({k.key, k.value});
        }
    }
    return o;
}

void report(ScriptRun const& run, std::string const& logic, unsigned seed)
{
    std::string text = "; " + run.kind + " (" + logic + ", seed " + std::to_string(seed) + "): " +
                       run.message.substr(0, run.message.find('\n')) + "\n; options: " + options_line(run.options) +
                       "\n" + run.transcript;
    ADD_FAILURE() << run.kind << ": " << run.message << "\n" << text;
    char const* out = std::getenv("BRON_CAMPAIGN_OUT");
    if (out != nullptr && out[0] != '\0') {
        std::ofstream(std::string(out) + "/" + run.kind + "-" + logic + "-" + std::to_string(seed) + ".smt2") << text;
    }
}

// The logic a replayed script names in its first comment line, else QF_LIA.
std::string replay_logic(std::string const& text)
{
    std::vector<Logic> all = kLogics;
    all.insert(all.end(), kNamedLogics.begin(), kNamedLogics.end());
    for (Logic const& l : all) {
        if (text.find("(" + std::string(l.name) + ",") != std::string::npos ||
            text.find("(set-logic " + std::string(l.name) + ")") != std::string::npos) {
            return l.name;
        }
    }
    return "QF_LIA";
}

TEST(CApiCampaign, RandomScriptsOverAllLogicsHold)
{
    BRON_REQUIRE_ORACLE("z3");
    Counts counts;
    char const* replay = std::getenv("BRON_CAMPAIGN_REPLAY");
    if (replay != nullptr && replay[0] != '\0') {
        std::ifstream in(replay);
        std::stringstream text;
        text << in.rdbuf();
        Options options;
        std::string line;
        std::istringstream lines(text.str());
        while (std::getline(lines, line)) {
            if (line.rfind("; options:", 0) == 0) {
                std::istringstream items(line.substr(10));
                std::string kv;
                while (items >> kv) {
                    options.push_back({kv.substr(0, kv.find('=')), kv.substr(kv.find('=') + 1)});
                }
            }
        }
        std::string logic = replay_logic(text.str());
        ScriptRun run(logic, with_knob_options(options), counts, logic == "QF_FP");
        run.go(commands_of(text.str()));
        if (run.failed) {
            report(run, logic, 0);
        }
        std::printf("%s\n", counts.text().c_str());
        return;
    }
    std::vector<Logic> logics;
    std::set<std::string> only = knob_set("BRON_CAMPAIGN_LOGICS");
    for (Logic const& l : kLogics) {
        if (only.empty() || only.count(l.name) != 0) {
            logics.push_back(l);
        }
    }
    for (Logic const& l : kNamedLogics) {
        if (only.count(l.name) != 0) {
            logics.push_back(l);
        }
    }
    ASSERT_FALSE(logics.empty());
    std::set<std::string> skip = knob_set("BRON_CAMPAIGN_SKIP");
    bool drawn = knob("BRON_CAMPAIGN_RANDOM_OPTIONS", 1) != 0;
    unsigned base = knob("BRON_CAMPAIGN_SEED", 1);
    // Two short scripts by default: the suite stays fast, the driver stays alive.
    unsigned rounds = knob("BRON_CAMPAIGN_ROUNDS", 2);
    int steps = static_cast<int>(knob("BRON_CAMPAIGN_STEPS", 6));
    bool verbose = knob("BRON_CAMPAIGN_VERBOSE", 0) != 0;
    for (unsigned round = 0; round < rounds; ++round) {
        unsigned seed = base + round;
        Logic const& logic = logics[seed % logics.size()];
        std::mt19937 rng(seed * 7919u + 3u);
        Options options = with_knob_options(drawn ? random_options(rng, skip) : Options());
        Generator gen(logic, seed);
        std::vector<std::string> cmds = random_script(gen, steps);
        ScriptRun run(logic.name, options, counts, (logic.features & FP) != 0);
        run.go(cmds);
        if (run.failed) {
            report(run, logic.name, seed);
            if (knob("BRON_CAMPAIGN_KEEP_GOING", 0) == 0) {
                break;
            }
        }
        if (verbose && round % 50 == 49) {
            std::printf("after %u scripts: %s\n", round + 1, counts.text().c_str());
            std::fflush(stdout);
        }
    }
    if (verbose) {
        std::printf("%s\n", counts.text().c_str());
    }
    EXPECT_GT(counts.sat, 0);
}

} // namespace
