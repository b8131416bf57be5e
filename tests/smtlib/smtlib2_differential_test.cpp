// Random SMT-LIB v2 scripts over the reader's corner cases (let shadowing,
// :named, define-fun and define-sort, declare-sort and uninterpreted
// functions, chained comparisons, div/mod and bit-vector division by zero,
// shifts past the width, numeral forms, push and pop with scoped
// declarations, reset-assertions, check-sat-assuming),
// answered through the C API and by z3 under solver options drawn for each
// script. Every answer is compared, every
// model is checked by z3 with the constants fixed to the model's values,
// together with the values of terms no assertion mentions, and every core
// with the unsat assumptions is checked unsat by z3.
// Knobs: BRON_SMTDIFF_ROUNDS, BRON_SMTDIFF_SEED, BRON_SMTDIFF_PROGRAM (path
// of brontal_solve: the one-check form of each script through it as well),
// BRON_SMTDIFF_RANDOM_OPTIONS=0 (the default options only),
// BRON_SMTDIFF_OPTIONS=key=value,... (solver options over those drawn),
// BRON_SMTDIFF_VERBOSE=1 (counts), BRON_SMTDIFF_PRINT=1 (the scripts).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "api/brontal.h"
#include "z3_oracle.h"

namespace bron {
namespace {

#if BRON_MACOS_BUILD
// The macOS build reads only non-zero number constants as divisors, and
// bvadd, bvmul and bvxor of two arguments.
constexpr bool any_divisor = false;
// This is the largest operand count bv_term() hands to nary() for bvadd, bvmul and bvxor. With 2
// the count drawn is 2 + pick(1), so it is 2 every time.
constexpr int bv_args = 2;
#else
// Where this is true, integer and real divisors may be zero or arbitrary terms. Where it is false,
// compound() starts its pick one entry into the divisor tables, past the zero at their head.
constexpr bool any_divisor = true;
constexpr int bv_args = 3;
#endif

// The order matters: make() uses a Kind as the index into its name prefixes and into counts[5]. A
// new kind needs an entry in both, a case in sort_text() and one in leaf().
enum Kind { BOOL, INT, REAL, BV, USORT };

// A sort by its structure. The aliases Byte, Same and Num appear just in the text of declarations,
// so Byte and (_ BitVec 8) are one and the same Sort here.
struct Sort {
    Kind k;
    // The width in bits for BV. The other kinds carry 0 by habit, and equality ignores it for
    // them.
    int w;
    bool operator==(const Sort& o) const { return k == o.k && (k != BV || w == o.w); }
};

// Gives the plain spelling without aliases. The default case stands for USORT, whose one sort is
// named U.
std::string sort_text(Sort s)
{
    switch (s.k) {
    case BOOL: return "Bool";
    case INT: return "Int";
    case REAL: return "Real";
    case BV: return "(_ BitVec " + std::to_string(s.w) + ")";
    default: return "U";
    }
}

// Holds both the uninterpreted functions g0, g1 and the definitions f0, f1, f2. apply() treats
// them alike, since a call looks the same for either.
struct Fun {
    std::string name;
    std::vector<Sort> params;
    Sort result;
};

struct Var {
    std::string name;
    Sort sort;
};

// What a script does after its declarations, in order.
struct Op {
    // DECLARE introduces a constant in the scope just pushed. It is a separate op so that
    // scope_at() can replay when the constant appears and when a POP takes it away.
    enum Type { PUSH, POP, ASSERT, CHECK, CHECK_ASSUMING, RESET, DECLARE } type;
    int n;                           // levels for POP
    std::vector<std::string> terms;  // ASSERT: one formula; CHECK_ASSUMING: literals
    Var var;                         // DECLARE
};

// Builds one random script as a header plus a list of ops. Every choice comes from the one
// generator rng, so an added, removed or reordered draw changes everything that follows it for a
// given seed. Terms are built as text by mutually recursive methods that take a sort and a depth;
// they read env to learn which names are in scope and return an empty string when no term of U can
// be made.
class ScriptGen {
public:
    explicit ScriptGen(unsigned seed) : rng(seed) {}

    // Each text sent to either solver starts with this, including the small model and core
    // queries. It must therefore hold no assertion and no check, or those queries would mean
    // something else.
    std::string header;   // sorts, constants and definitions
    std::vector<Fun> funs;
    // These stay usable after a RESET, unlike the scoped constants and the :named terms. Functions
    // are kept apart in funs and do not enter env.
    std::vector<Var> globals;
    // The :named terms: name and sort, and the op that defines them.
    std::vector<std::pair<Var, std::size_t>> named;
    // The position of an op in this list is its identity elsewhere: named, scope_at() and the
    // tables in run_incremental() all refer to ops by index, so the list must not change once
    // make() is done.
    std::vector<Op> ops;

    // Runs in a fixed order: sorts and constants, uninterpreted functions, definitions, one to
    // three assertions, a first check, then 4 to 11 weighted draws and a last check. Each stage
    // uses names made by the ones before. Run it once, before scope_at(), set_env_to_scope() or
    // extra_term().
    void make()
    {
        header = "(set-option :produce-models true)\n";
        if (coin(2)) {
            header += "(set-logic ALL)\n";
        }
        // The flag is local to make(); later code asks has_usort(). When it is false, each place
        // that draws a sort must swap U for another, because the header then does not declare it.
        bool usort = coin(3);
        if (usort) {
            header += "(declare-sort U 0)\n";
        }
        // Aliases the declarations may go through.
        header += "(define-sort Byte () (_ BitVec 8))\n(define-sort Same (X) X)\n(define-sort Num () Int)\n";
        // Repeated entries raise the chance of two or more constants of one sort, which equalities
        // and ite terms need to be interesting. Each entry is later dropped one time in five, so a
        // sort can also end up without constants.
        std::vector<Sort> sorts{{BOOL, 0}, {BOOL, 0}, {INT, 0}, {INT, 0}, {INT, 0}, {REAL, 0}, {REAL, 0},
                                {BV, 8}, {BV, 8}, {BV, 4}, {BV, 1}};
        // Now and then a wide one: numerals and extreme values past 32 bits.
        if (coin(3)) {
            static const int wide[] = {16, 33, 64};
            sorts.push_back({BV, wide[pick(3)]});
        }
        if (usort) {
            sorts.push_back({USORT, 0});
            sorts.push_back({USORT, 0});
        }
        // One counter for each Kind, shared by all bit-vector widths.
        int counts[5] = {0, 0, 0, 0, 0};
        for (Sort s : sorts) {
            if (coin(5)) {
                continue;
            }
            static const char* prefix[] = {"b", "i", "r", "x", "u"};
            std::string name = prefix[s.k] + std::to_string(counts[s.k]++);
            if (s.k == BV && s.w != 8) {
                // The counter has already moved on, and it is shared by all widths, so the names
                // stay distinct. With nothing dropped, the first four vectors are x0, x1, y4_3 and
                // y1_4.
                name = "y" + std::to_string(s.w) + "_" + std::to_string(counts[s.k]);
            }
            globals.push_back({name, s});
            header += declaration(globals.back());
        }
        // From here on terms may mention the constants. The functions made below have no access to
        // names that come later.
        env.assign(globals.begin(), globals.end());
        // Uninterpreted functions, applied like the definitions.
        int nufs = pick(3);
        for (int f = 0; f < nufs; ++f) {
            Fun uf{"g" + std::to_string(f), {}, pick_sort()};
            std::string params;
            // The loop runs once or twice, so an uninterpreted function has at least one
            // parameter: pick(2) of 1 gives the passes p = 1 and p = 0.
            for (int p = pick(2); p >= 0; --p) {
                Sort ps = pick_sort();
                // The library takes no Boolean arguments of functions.
                ps = (ps.k == USORT && !usort) || ps.k == BOOL ? Sort{INT, 0} : ps;
                uf.params.push_back(ps);
                params += (params.empty() ? "" : " ") + sort_text(ps);
            }
            uf.result = uf.result.k == USORT && !usort ? Sort{BOOL, 0} : uf.result;
            header += "(declare-fun " + uf.name + " (" + params + ") " + sort_text(uf.result) + ")\n";
            funs.push_back(uf);
        }
        // Zero to three definitions. define_fun() adds each to funs after its body is built, so a
        // body can call the earlier ones but not itself.
        int nfuns = pick(4);
        for (int f = 0; f < nfuns; ++f) {
            define_fun(f);
        }
        // The state a RESET returns to. Its first globals.size() entries are the globals;
        // top_assert() appends names behind them, and the RESET branch cuts those off again.
        base = env;
        // These assertions come before any PUSH, so Round::one_check() can cut the script at the
        // first CHECK and be left with level-0 assertions.
        int nasserts = 1 + pick(3);
        for (int a = 0; a < nasserts; ++a) {
            top_assert(true);
        }
        ops.push_back({Op::CHECK, 0, {}, {}});
        int level = 0;
        int nops = 4 + pick(8);
        std::vector<std::size_t> scope_marks;
        for (int o = 0; o < nops; ++o) {
            // The weights are 18 push, 12 pop, 25 assert, 15 check, 25 check with assumptions and
            // 5 for a possible reset. A draw whose condition fails falls to the next branch: at
            // level 3 a draw of 10 becomes a pop, and at level 0 it stays a push while 20 becomes
            // an assertion.
            int r = pick(100);
            if (r < 18 && level < 3) {
                ops.push_back({Op::PUSH, 1, {}, {}});
                // The mark is taken before the scoped constant is added, so the matching POP
                // removes that constant from env as well.
                scope_marks.push_back(env.size());
                ++level;
                if (coin(2)) {
                    Sort s = pick_sort();
                    if (s.k == USORT && !usort) {
                        s = {INT, 0};
                    }
                    // The counter is not lowered by a POP, so no scoped name is used twice.
                    // naming_text() declares all the scoped constants side by side in one script,
                    // where a reused name would be declared twice.
                    Var v{"s" + std::to_string(scoped++), s};
                    ops.push_back({Op::DECLARE, 0, {}, v});
                    env.push_back(v);
                }
            } else if (r < 30 && level > 0) {
                // At most the open levels are popped, so the index into scope_marks below stays in
                // range.
                int n = 1 + pick(level);
                ops.push_back({Op::POP, n, {}, {}});
                level -= n;
                // The mark n from the end is the size of env when the outermost popped level was
                // opened. With marks 5, 7, 8 and n = 2, the mark at index 1 is read: env shrinks
                // to 7 entries and the mark 5 remains.
                env.resize(scope_marks[scope_marks.size() - n]);
                scope_marks.resize(scope_marks.size() - n);
            } else if (r < 55) {
                // Naming is allowed at level 0 alone. A :named term defined inside a pushed level
                // would go out of scope with the POP, and the code that tracks named looks for
                // resets, not pops.
                top_assert(level == 0);
            } else if (r < 70) {
                ops.push_back({Op::CHECK, 0, {}, {}});
            } else if (r < 95) {
                Op op{Op::CHECK_ASSUMING, 0, {}, {}};
                int n = 1 + pick(3);
                for (int i = 0; i < n; ++i) {
                    op.terms.push_back(literal());
                }
                ops.push_back(op);
            } else if (coin(2)) {
                // Drawn with half of the last 5 percent, so about one draw in forty. All levels
                // end with it, hence the level and the marks go back to empty too.
                ops.push_back({Op::RESET, 0, {}, {}});
                level = 0;
                // Names given before do not outlive it.
                base.resize(globals.size());
                env = base;
                scope_marks.clear();
            }
        }
        // Whatever state the draws lead to, it is queried once more.
        ops.push_back({Op::CHECK, 0, {}, {}});
    }

    // A term of sort s over the names in scope at the point of the last op.
    std::string extra_term(Sort s) { return term(s, 2); }
    // The sorts terms of get-value are drawn from.
    Sort pick_sort()
    {
        // U is in the list even when the script does not declare it. Each caller must replace it
        // in that case, using has_usort() or the local flag.
        static const Sort all[] = {{BOOL, 0}, {INT, 0}, {REAL, 0}, {BV, 8}, {BV, 4}, {BV, 1}, {USORT, 0}};
        Sort s = all[pick(7)];
        // A sixth of the vector draws take the widest declared width. Without a wide constant that
        // is 8, so terms over 16, 33 or 64 bits arise mainly where a constant of that width
        // exists.
        if (s.k == BV && coin(6)) {
            s.w = widest();
        }
        return s;
    }
    // The widest bit-vector sort declared (8 when no wide one is).
    int widest() const
    {
        int w = 8;
        for (const Var& v : globals) {
            w = v.sort.k == BV ? std::max(w, v.sort.w) : w;
        }
        return w;
    }
    // Reads the answer off the header, where the declaration is written before any constant or
    // function. It is valid as soon as make() has passed that point, so define_fun() can rely on
    // it.
    bool has_usort() const { return header.find("declare-sort U") != std::string::npos; }
    // The constants in scope at op i (globals first, then scoped ones).
    std::vector<Var> scope_at(std::size_t i) const
    {
        // Replays the ops before i, leaving out i itself. It tracks constants and not :named
        // terms, because the result also tells run_incremental() which constants to ask the model
        // about.
        std::vector<Var> vars = globals;
        std::vector<std::size_t> marks;
        for (std::size_t j = 0; j < i; ++j) {
            const Op& op = ops[j];
            if (op.type == Op::PUSH) {
                marks.push_back(vars.size());
            } else if (op.type == Op::POP) {
                // The same mark arithmetic as in make(): popping n levels cuts back to the size
                // stored n marks from the end.
                vars.resize(marks[marks.size() - op.n]);
                marks.resize(marks.size() - op.n);
            } else if (op.type == Op::RESET) {
                vars.resize(globals.size());
                marks.clear();
            } else if (op.type == Op::DECLARE) {
                vars.push_back(op.var);
            }
        }
        return vars;
    }
    // Varies the spelling but not the sort: (Same (Same Num)) unfolds to Int and (Same Byte) to (_
    // BitVec 8). The rest of the generator goes on using v.sort.
    std::string declaration(const Var& v)
    {
        std::string s = sort_text(v.sort);
        if (v.sort.k == INT && coin(3)) {
            static const char* forms[] = {"Num", "(Same Int)", "(Same (Same Num))"};
            s = forms[pick(3)];
        } else if (v.sort.k == BV && v.sort.w == 8 && coin(3)) {
            s = coin(2) ? "Byte" : "(Same Byte)";
        }
        // A constant and a function without parameters are the same thing in SMT-LIB, so either
        // form may be used for any constant.
        return coin(2) ? "(declare-const " + v.name + " " + s + ")\n" : "(declare-fun " + v.name + " () " + s + ")\n";
    }

    // A draw from 0 to n - 1. n must be positive, since 0 would divide by zero; callers test a
    // list for emptiness before they pass its size.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // True one time in n, so a larger n makes the event rarer: coin(2) is a half, coin(6) a sixth.
    bool coin(int n) { return pick(n) == 0; }

    // Prepares env for extra terms at op i after make() has finished. It overwrites the
    // generator's scope, so it suits only a generator that will emit no further ops.
    void set_env_to_scope(std::size_t i)
    {
        env = scope_at(i);
        for (auto& n : named) {
            bool reset = false;
            // A name is usable when its assertion comes before i and no RESET lies between. If n0
            // is defined at op 0 and a RESET sits at op 5, a check at op 3 may mention n0 and one
            // at op 7 may not. Pops need no test because names are given at level 0.
            for (std::size_t j = n.second; j < i; ++j) {
                reset = reset || ops[j].type == Op::RESET;
            }
            if (n.second < i && !reset) {
                env.push_back(n.first);
            }
        }
    }

private:
    // Builds a define-fun of zero to two parameters. The parameters are pushed onto env while the
    // body is built and removed afterwards, so visible() handles their shadowing as it does for
    // let.
    void define_fun(int f)
    {
        Fun fun;
        fun.name = "f" + std::to_string(f);
        fun.result = pick_sort();
        // U has no literals, so a result of that sort needs a constant to start from. This tests
        // the outer scope; parameters added later may still hide those constants, which the retry
        // after the first body covers.
        if (fun.result.k == USORT && visible(fun.result).empty()) {
            fun.result = {INT, 0};
        }
        std::vector<Var> saved = env;
        std::string params;
        int n = pick(3);
        for (int p = 0; p < n; ++p) {
            Sort s = pick_sort();
            if (s.k == USORT && !has_usort()) {
                s = {BOOL, 0};
            }
            // A parameter may shadow a constant of another sort.
            std::string name = coin(3) && !globals.empty() ? globals[pick(static_cast<int>(globals.size()))].name
                                                           : "p" + std::to_string(p);
            // Compares with the parameters of this function alone, which start at saved.size().
            // Hiding a global is allowed, but two parameters of one name are not: if both draws
            // give x0, the second becomes p1.
            bool taken = false;
            for (std::size_t q = saved.size(); q < env.size(); ++q) {
                taken = taken || env[q].name == name;
            }
            if (taken) {
                name = "p" + std::to_string(p);
            }
            fun.params.push_back(s);
            env.push_back({name, s});
            // No blank is needed between two parameters, as the parentheses separate them.
            params += "(" + name + " " + sort_text(s) + ")";
        }
        // Makes maybe_name() return terms unchanged. A name inside a body could cover a parameter,
        // and a :named term must be closed.
        in_definition = true;
        std::string body = term(fun.result, 3);
        if (body.empty()) {
            // No term of U where the parameters hide its constants.
            fun.result = {INT, 0};
            // Int cannot run out, because leaf() can fall back on a numeral, so the second attempt
            // yields a body.
            body = term(fun.result, 3);
        }
        in_definition = false;
        env = saved;
        header += "(define-fun " + fun.name + " (" + params + ") " + sort_text(fun.result) + " " + body + ")\n";
        funs.push_back(fun);
    }

    // Adds one assertion of depth up to 4. Names handed out while the formula is built wait in
    // pending and enter env after the op exists, so a formula does not refer to a name it is
    // itself defining.
    void top_assert(bool may_name)
    {
        may_name_now = may_name;
        pending.clear();
        std::string f = term({BOOL, 0}, 4);
        may_name_now = false;
        // The op goes in first, so that ops.size() - 1 below is its own index, the one
        // set_env_to_scope() compares with.
        ops.push_back({Op::ASSERT, 0, {f}, {}});
        for (auto& p : pending) {
            named.push_back({p, ops.size() - 1});
            env.push_back(p);
            // Added to both lists, so env and base agree at level 0.
            base.push_back(p);
        }
        pending.clear();
    }

    // Makes one assumption: half the time a Boolean constant or its negation if one is visible,
    // otherwise an atom with depth-1 operands. may_name_now is false here, so assumptions define
    // no names, and core_block() can drop the unused ones.
    std::string literal()
    {
        std::vector<Var> bools = visible({BOOL, 0});
        if (!bools.empty() && coin(2)) {
            // Visible Booleans include :named formulas, so an assumption can also be the name of
            // an asserted subterm.
            std::string v = bools[pick(static_cast<int>(bools.size()))].name;
            return coin(2) ? v : "(not " + v + ")";
        }
        // Mostly atoms the library takes as assumptions; the rest it refuses.
        std::string a;
        if (coin(3)) {
            a = atom(1);
        } else if (coin(4)) {
            // An atom over a term-ITE.
            Sort s = coin(2) ? Sort{INT, 0} : Sort{BV, 4};
            a = "(= (ite " + term({BOOL, 0}, 1) + " " + term(s, 1) + " " + term(s, 1) + ") " + term(s, 1) + ")";
        } else {
            static const char* ops[] = {"=", "<=", "<", "bvule", "bvslt", "="};
            int op = pick(6);
            // The operator decides the sort by its position: the first three take Int or Real, the
            // last three a vector of 8 or 4 bits. The equality sign is listed in both halves for
            // that reason.
            Sort s = op < 3 ? (coin(2) ? Sort{INT, 0} : Sort{REAL, 0}) : Sort{BV, coin(2) ? 8 : 4};
            a = std::string("(") + ops[op] + " " + term(s, 1) + " " + term(s, 1) + ")";
        }
        return coin(3) ? "(not " + a + ")" : a;
    }

    // Returns the constants of sort s that a term may mention now, newest first. It walks env from
    // the end and remembers every name met, whatever its sort, because an inner binding hides an
    // outer one even when the sorts differ. After a parameter x0 of sort Int, the global x0 of 8
    // bits is not returned for either sort.
    std::vector<Var> visible(Sort s) const
    {
        std::vector<Var> out;
        std::vector<std::string> seen;
        // Testing before the decrement lets the unsigned index reach 0 without wrapping, and an
        // empty env gives no pass.
        for (std::size_t i = env.size(); i-- > 0;) {
            bool shadowed = false;
            for (const std::string& n : seen) {
                shadowed = shadowed || n == env[i].name;
            }
            seen.push_back(env[i].name);
            if (!shadowed && env[i].sort == s) {
                out.push_back(env[i]);
            }
        }
        return out;
    }

    std::string int_numeral()
    {
        // Negative values are spelled as applications of minus, since SMT-LIB numerals have no
        // sign. The last two leave or touch the 64-bit range: one is above 2^64, the other is
        // -2^63.
        static const char* nums[] = {"0", "1", "2", "3", "7", "10", "(- 1)", "(- 2)", "(- 5)",
                                     "123456789012345678901", "(- 9223372036854775808)"};
        return nums[pick(11)];
    }
    std::string real_numeral()
    {
        // Includes a fraction with no finite decimal form and a negated zero, which must be
        // treated as plain zero.
        static const char* nums[] = {"0.0", "1.0", "0.5", "2.25", "(- 1.5)", "3.0", "(/ 1 3)", "(- 0.0)", "10.0"};
        return nums[pick(9)];
    }
    // Returns a literal of exactly w bits in one of three spellings, with values weighted towards
    // the extremes. v fits in 64 bits, so wider literals are glued together from parts.
    std::string bv_numeral(int w)
    {
        if (w > 64) {
            // Widths above 64 can arise when bv_term() extracts from a source up to 4 bits wider
            // than a 64-bit result. A width of 66 becomes a 2-bit literal followed by a 64-bit
            // one.
            return "(concat " + bv_numeral(w - 64) + " " + bv_numeral(64) + ")";
        }
        // A shift by the full 64 bits is undefined in C++, so that width gets its mask directly.
        unsigned long long mask = w >= 64 ? ~0ULL : ((1ULL << w) - 1);
        unsigned long long v;
        switch (pick(6)) {
        case 0: v = 0; break;
        case 1: v = mask; break;
        // The sign bit alone, which is the smallest signed value, and in the next case the largest
        // one. For 8 bits these are 128 and 127.
        case 2: v = 1ULL << (w - 1); break;
        case 3: v = mask >> 1; break;
        case 4: v = 1; break;
        // The generator yields 32 bits at a time, so two draws are joined and then cut to the
        // width.
        default: v = ((static_cast<unsigned long long>(rng()) << 32) | rng()) & mask;
        }
        int form = pick(3);
        // A hex digit covers four bits, so other widths cannot use this form. They fall through to
        // the binary one: a 33-bit literal is written in decimal or binary.
        if (form == 0 && w % 4 == 0) {
            std::string s;
            for (int i = w / 4 - 1; i >= 0; --i) {
                // Digits 10 to 15 sit at positions 10 to 15 in lower case and six further on in
                // upper case. The value 11 gives the b at index 11 or the B at index 17, so one
                // literal can mix both cases.
                s += "0123456789abcdefABCDEF"[((v >> (4 * i)) & 15) + (coin(2) && ((v >> (4 * i)) & 15) >= 10 ? 6 : 0)];
            }
            return "#x" + s;
        }
        if (form == 1) {
            return "(_ bv" + std::to_string(v) + " " + std::to_string(w) + ")";
        }
        std::string s;
        // The most significant bit comes first, and leading zeros are kept because the number of
        // digits fixes the width.
        for (int i = w - 1; i >= 0; --i) {
            s += ((v >> i) & 1) != 0 ? '1' : '0';
        }
        return "#b" + s;
    }

    // Returns a term without operands. A visible constant is preferred three times in four;
    // otherwise a literal is used.
    std::string leaf(Sort s)
    {
        std::vector<Var> vs = visible(s);
        if (!vs.empty() && !coin(4)) {
            return vs[pick(static_cast<int>(vs.size()))].name;
        }
        switch (s.k) {
        case BOOL: return coin(2) ? "true" : "false";
        case INT: return int_numeral();
        case REAL: return real_numeral();
        case BV: return bv_numeral(s.w);
        default: {
            // No constant of U in scope: an ite over two that are, or a function.
            for (const Fun& f : funs) {
                // Definitions without parameters are written as bare names, so they can serve as
                // leaves. Functions that take arguments are left to apply().
                if (f.result == s && f.params.empty()) {
                    return f.name;
                }
            }
            // The empty string tells the caller that no leaf of U was found. term() then looks for
            // a visible constant, which this method may have passed over by its own draw.
            return "";
        }
        }
    }

    // Calls a random function whose result has sort s. It gives an empty string if there is none
    // or if an argument cannot be built, and term() then replaces the call by a leaf.
    std::string apply(Sort s, int d)
    {
        std::vector<const Fun*> fs;
        for (const Fun& f : funs) {
            if (f.result == s) {
                fs.push_back(&f);
            }
        }
        if (fs.empty()) {
            return "";
        }
        const Fun* f = fs[pick(static_cast<int>(fs.size()))];
        if (f->params.empty()) {
            // SMT-LIB has no empty application, so parentheses around a lone name would be
            // refused.
            return f->name;
        }
        std::string t = "(" + f->name;
        for (Sort p : f->params) {
            std::string a = term(p, d - 1);
            if (a.empty()) {
                return "";
            }
            t += " " + a;
        }
        return t + ")";
    }

    // Builds a let of one or two bindings around a body of sort s. The bound names enter env for
    // the body and are cut off afterwards, so the scope is restored on the empty return as well.
    std::string let(Sort s, int d)
    {
        // Names of outer lets and of parameters may be bound again; declared
        // and defined names may not (the reader refuses them).
        static const char* names[] = {"v", "w", "p0", "p1", "v", "w", "lt"};
        int n = 1 + pick(2);
        std::string binds;
        std::vector<Var> added;
        for (int i = 0; i < n; ++i) {
            Sort bs = pick_sort();
            if (bs.k == USORT) {
                // U is avoided here so that each bound term is sure to exist.
                bs = {INT, 0};
            }
            std::string name = names[pick(7)];
            bool dup = false;
            for (const Var& a : added) {
                dup = dup || a.name == name;
            }
            if (dup) {
                // A parallel let may not bind one name twice, so a repeat is skipped. The first
                // binding has nothing to clash with, which leaves at least one.
                continue;
            }
            // Parallel bindings: each is read in the outer scope.
            std::string t = term(bs, d - 1);
            // The bound terms are built while let_depth has its outer value and env is unchanged.
            // They are closed when the let itself is outermost, so they may still receive a :named
            // annotation.
            binds += "(" + name + " " + t + ")";
            added.push_back({name, bs});
        }
        std::size_t mark = env.size();
        env.insert(env.end(), added.begin(), added.end());
        // Blocks naming inside the body, where a term could mention the variables bound here and
        // would not be closed.
        ++let_depth;
        std::string body = term(s, d - 1);
        --let_depth;
        env.resize(mark);
        if (body.empty()) {
            return "";
        }
        return "(let (" + binds + ") " + body + ")";
    }

    // Applies op to between lo and hi operands, both ends included. It does not look for empty
    // operands, so the caller must pass a sort for which a term exists.
    std::string nary(const char* op, Sort s, int d, int lo, int hi)
    {
        int n = lo + pick(hi - lo + 1);
        std::string t = std::string("(") + op;
        for (int i = 0; i < n; ++i) {
            t += " " + term(s, d - 1);
        }
        return t + ")";
    }

    // Returns a comparison or predicate whose operands have depth d - 1. Three draws in ten go to
    // the default case, plain comparisons of two integers.
    std::string atom(int d)
    {
        switch (pick(10)) {
        case 0:
        case 1: {
            // Chained comparisons, Int or Real.
            static const char* ops[] = {"<", "<=", ">", ">="};
            return nary(ops[pick(4)], coin(2) ? Sort{INT, 0} : Sort{REAL, 0}, d, 2, 4);
        }
        case 2: {
            Sort s = pick_sort();
            // nary() cannot cope with a missing operand, so U gives way to another sort when none
            // of its constants is visible.
            if (s.k == USORT && visible(s).empty()) {
                s = {BOOL, 0};
            }
            return nary("=", s, d, 2, 4);
        }
        case 3: {
            Sort s = pick_sort();
            if (s.k == USORT && visible(s).empty()) {
                s = {INT, 0};
            }
            // Over single bits three operands are already one too many, because there are two
            // values, so distinct over three is false. Other sorts go up to six operands, which
            // means 15 pairs.
            return nary("distinct", s, d, 2, s.k == BV && s.w == 1 ? 3 : 6);
        }
        case 4: {
            static const char* ops[] = {"bvult", "bvule", "bvugt", "bvuge", "bvslt", "bvsle", "bvsgt", "bvsge"};
            static const int ws[] = {1, 4, 8};
            Sort s{BV, coin(5) ? widest() : ws[pick(3)]};
            return std::string("(") + ops[pick(8)] + " " + term(s, d - 1) + " " + term(s, d - 1) + ")";
        }
        case 5: return "(is_int " + term({REAL, 0}, d - 1) + ")";
        case 6: {
            static const int ws[] = {1, 4, 8};
            Sort s{BV, coin(5) ? widest() : ws[pick(3)]};
            // bvcomp returns a single bit rather than a Boolean, so it is compared with #b1 to
            // become an atom.
            return "(= (bvcomp " + term(s, d - 1) + " " + term(s, d - 1) + ") #b1)";
        }
        default: {
            static const char* ops[] = {"<", "<=", "=", ">="};
            return std::string("(") + ops[pick(4)] + " " + term({INT, 0}, d - 1) + " " + term({INT, 0}, d - 1) + ")";
        }
        }
    }

    // Wraps t in a :named annotation about one time in six, where a name is permitted. The
    // annotated term has the same meaning as t. The coin comes last in the test, so nothing is
    // drawn when naming is ruled out.
    std::string maybe_name(Sort s, std::string t)
    {
        if (!may_name_now || in_definition || let_depth > 0 || !coin(6)) {
            return t;
        }
        // Numbers are not reused, even after a RESET. naming_text() puts every formula of the
        // script into one text, where a second definition of a name would clash.
        std::string name = "n" + std::to_string(named_count++);
        pending.push_back(Var{name, s});
        return "(! " + t + " :named " + name + ")";
    }

    // The entry point of the recursion: a leaf at depth 0 or one time in four, else a compound
    // term. A compound that came back empty is replaced by a leaf, and for sorts other than U this
    // cannot fail.
    std::string term(Sort s, int d)
    {
        std::string t = d <= 0 || coin(4) ? leaf(s) : compound(s, d);
        if (t.empty()) {
            t = leaf(s);
        }
        if (t.empty()) {
            // Only U can run out: make one from a constant if any.
            std::vector<Var> us = visible(s);
            // leaf() skips the constants one time in four, so some may be visible although it
            // returned nothing. The newest is used, without a name. An empty result thus means
            // that no constant of U is visible.
            return us.empty() ? "" : us[0].name;
        }
        return maybe_name(s, t);
    }

    // Three draws in twenty give a let, a function call or an ite, which fit any sort. The others
    // go to the operators of the sort. Each operand is built with depth d - 1, which bounds the
    // size of the term.
    std::string compound(Sort s, int d)
    {
        int r = pick(20);
        if (r == 0) {
            return let(s, d);
        }
        if (r == 1) {
            return apply(s, d);
        }
        if (r == 2) {
            std::string a = term(s, d - 1);
            std::string b = term(s, d - 1);
            // This can happen for U alone. Returning an empty string lets term() try a leaf.
            if (a.empty() || b.empty()) {
                return "";
            }
            return "(ite " + term({BOOL, 0}, d - 1) + " " + a + " " + b + ")";
        }
        switch (s.k) {
        case BOOL: {
            switch (pick(8)) {
            case 0: return "(not " + term(s, d - 1) + ")";
            // One operand is allowed for and and or, so the reader also meets these operators in
            // their unary form.
            case 1: return nary("and", s, d, 1, 3);
            case 2: return nary("or", s, d, 1, 3);
            case 3: return nary("xor", s, d, 2, 3);
            case 4: return nary("=>", s, d, 2, 3);
            case 5: return nary("=", s, d, 2, 3);
            default: return atom(d);
            }
        }
        case INT: {
            switch (pick(9)) {
            case 0: return nary("+", s, d, 2, 3);
            case 1: return nary("-", s, d, 1, 3);
            case 2:
                // A numeral is the left factor four times in five, which keeps most products
                // linear.
                return "(* " + (coin(5) ? term(s, d - 1) : int_numeral()) + " " + term(s, d - 1) + ")";
            case 3:
            case 4: {
                static const char* divisors[] = {"0", "1", "(- 1)", "2", "(- 3)", "7"};
                // Where arbitrary divisors are off, the index is 1 + pick(5), which skips the zero
                // at position 0. Where they are on, it is pick(6) over the full table, and one
                // time in four a term stands there instead.
                std::string divisor = any_divisor && coin(4) ? term(s, d - 1) : divisors[pick(6 - !any_divisor) + !any_divisor];
                return std::string(coin(2) ? "(div " : "(mod ") + term(s, d - 1) + " " + divisor + ")";
            }
            case 5: return "(abs " + term(s, d - 1) + ")";
            case 6: return "(to_int " + term({REAL, 0}, d - 1) + ")";
            default: return leaf(s);
            }
        }
        case REAL: {
            switch (pick(7)) {
            case 0: return nary("+", s, d, 2, 3);
            case 1: return nary("-", s, d, 1, 3);
            case 2: return "(* " + real_numeral() + " " + term(s, d - 1) + ")";
            case 3: {
                static const char* divisors[] = {"0.0", "2.0", "(- 4.0)", "0.5"};
                // The same index shift as for Int: three non-zero entries where arbitrary divisors
                // are off, all four otherwise.
                std::string divisor = any_divisor && coin(4) ? term(s, d - 1) : divisors[pick(4 - !any_divisor) + !any_divisor];
                return "(/ " + term(s, d - 1) + " " + divisor + ")";
            }
            case 4: return "(to_real " + term({INT, 0}, d - 1) + ")";
            default: return leaf(s);
            }
        }
        case BV: return bv_term(s.w, d);
        default: return leaf(s);
        }
    }

    // Every branch must yield exactly w bits, because callers place the result next to other terms
    // of that width. Branches that change widths work backwards from w to the widths of their
    // operands.
    std::string bv_term(int w, int d)
    {
        Sort s{BV, w};
        switch (pick(12)) {
        case 0: {
            static const char* ops[] = {"bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvsmod"};
            // A third of the divisors are a literal zero, for which SMT-LIB fixes the results of
            // these operators, so both solvers must agree on them.
            std::string divisor = coin(3) ? "(_ bv0 " + std::to_string(w) + ")" : term(s, d - 1);
            return std::string("(") + ops[pick(5)] + " " + term(s, d - 1) + " " + divisor + ")";
        }
        case 1: {
            static const char* ops[] = {"bvshl", "bvlshr", "bvashr"};
            // At or past the width, as far as a numeral of the width goes.
            int past = w >= 8 ? w + pick(3) : std::min(w + pick(3), (1 << w) - 1);
            // The amount is written as a numeral of w bits, so it must stay below 2^w. For 1 bit
            // it is cut to 1, for 2 bits to at most 3, while from 8 bits on w + 2 fits without a
            // cut.
            std::string amount = coin(2) ? "(_ bv" + std::to_string(past) + " " + std::to_string(w) + ")"
                                         : term(s, d - 1);
            return std::string("(") + ops[pick(3)] + " " + term(s, d - 1) + " " + amount + ")";
        }
        case 2: {
            static const char* ops[] = {"bvadd", "bvsub", "bvmul", "bvxor", "bvand", "bvor"};
            int op = pick(6);
            // bvsub takes two operands, bvand and bvor two or three, and the other three operators
            // up to bv_args.
            return nary(ops[op], s, d, 2, op == 1 ? 2 : op >= 4 ? 3 : bv_args);
        }
        case 3:
            if (coin(2)) {
                static const char* ops[] = {"bvnand", "bvnor", "bvxnor"};
                return std::string("(") + ops[pick(3)] + " " + term(s, d - 1) + " " + term(s, d - 1) + ")";
            }
            return std::string(coin(2) ? "(bvneg " : "(bvnot ") + term(s, d - 1) + ")";
        case 4: {
            // Goes from 0 to 2w + 1, so full turns and more are covered. For 4 bits the largest
            // amount is 9, which has the effect of 1.
            int amount = pick(2 * w + 2);
            return std::string("((_ ") + (coin(2) ? "rotate_left " : "rotate_right ") + std::to_string(amount) + ") " +
                   term(s, d - 1) + ")";
        }
        case 5: {
            // extract from a wider vector
            int wide = w + pick(5);
            // Sources of a declared width are favoured, since constants can appear in them. If the
            // one picked is narrower than w, the width of up to w + 4 drawn above stays.
            const int declared[] = {1, 4, 8, widest()};
            int src = declared[pick(4)];
            if (src >= w) {
                wide = src;
            }
            // lo is at most wide - w, so the top index lo + w - 1 stays inside the source. Taking
            // 4 bits from 8 with lo = 2 gives extract 5 2. With equal widths the whole vector is
            // taken.
            int lo = pick(wide - w + 1);
            return "((_ extract " + std::to_string(lo + w - 1) + " " + std::to_string(lo) + ") " +
                   term({BV, wide}, d - 1) + ")";
        }
        case 6: {
            // One bit cannot be split into two non-empty parts, and pick(w - 1) would get 0.
            // bvcomp is used instead, as its result has one bit.
            if (w == 1) {
                return "(bvcomp " + term({BV, 4}, d - 1) + " " + term({BV, 4}, d - 1) + ")";
            }
            int a = 1 + pick(w - 1);
            return "(concat " + term({BV, a}, d - 1) + " " + term({BV, w - a}, d - 1) + ")";
        }
        case 7: {
            // k is at most w - 1, which leaves the operand one bit or more. An extension by 0 is
            // included.
            int k = pick(w);
            return std::string("((_ ") + (coin(2) ? "zero_extend " : "sign_extend ") + std::to_string(k) + ") " +
                   term({BV, w - k}, d - 1) + ")";
        }
        case 8: {
            std::vector<int> divs;
            // The count must divide w for the copies to fill it exactly. For 4 bits it is 1, 2 or
            // 4, with operands of 4, 2 or 1 bits.
            for (int n = 1; n <= w; ++n) {
                if (w % n == 0) {
                    divs.push_back(n);
                }
            }
            int n = divs[pick(static_cast<int>(divs.size()))];
            return "((_ repeat " + std::to_string(n) + ") " + term({BV, w / n}, d - 1) + ")";
        }
        default: return leaf(s);
        }
    }

    std::mt19937 rng;
    // The names in scope, outermost first. Later entries hide earlier ones of the same name, so
    // scopes are opened by appending and closed by cutting back to an earlier size.
    std::vector<Var> env;
    std::vector<Var> base;
    // Names handed out by maybe_name() for the assertion being built; top_assert() empties it
    // before and after.
    std::vector<Var> pending;
    bool may_name_now = false;
    bool in_definition = false;
    // Above zero while the body of a let is being built. It is a count and not a flag because lets
    // nest.
    int let_depth = 0;
    int named_count = 0;
    int scoped = 0;
};

using Options = std::vector<std::pair<std::string, std::string>>;

// A few solver options drawn for one script: engine, preprocessing and
// theory settings under which every answer must stay the same. Options that
// change the meaning of a term (division by zero, fp.min of zeros) or turn
// off a decision procedure are left out.
Options random_options(unsigned seed)
{
    struct Choice {
        const char* key;
        std::vector<const char*> values;
    };
    // The values are the texts passed to bron_set_option(). make_config() fails the test for a key
    // or value the library refuses, so an entry for a renamed option shows up as soon as it is
    // drawn.
    static const std::vector<Choice> choices = {
        {"dpll.ghost_filtering", {"true", "false"}},
        {"dpll.minimize_model", {"true", "false"}},
        {"dpll.branching_cache_phase", {"0", "1", "2"}},
        {"dpll.branching_initial_phase", {"0", "1", "2"}},
        {"dpll.branching_random_frequency", {"0", "0.2", "1"}},
        {"dpll.branching_random_invalidate_phase_cache", {"true", "false"}},
        {"dpll.branching_random_ignore_polarity", {"true", "false"}},
        {"dpll.restart_strategy", {"0", "1", "2", "3"}},
        {"dpll.restart_initial", {"1", "2", "50"}},
        {"dpll.pop_btpoint_reset_var_order", {"true", "false"}},
        {"dpll.glucose_var_activity", {"true", "false"}},
        {"dpll.glucose_learnt_minimization", {"true", "false"}},
        {"dpll.store_tlemmas", {"true", "false"}},
        {"dpll.preprocessor.mode", {"0", "1", "2"}},
        {"dpll.preprocessor.elimination_phase", {"1", "2"}},
        {"dpll.preprocessor.elimination_recent_vars_only", {"true", "false"}},
        {"dpll.preprocessor.try_reelimination", {"true", "false"}},
        {"dpll.preprocessor.clause_size_limit", {"2", "20"}},
        {"dpll.preprocessor.elimination_grow_limit", {"0", "8"}},
        {"preprocessor.simplification", {"0", "1", "2", "3", "4", "7", "8", "9", "15", "16", "17", "24", "31"}},
        {"preprocessor.toplevel_propagation", {"true", "false"}},
        {"preprocessor.toplevel_propagation_limit", {"0", "1", "2"}},
        {"preprocessor.ite_minimization", {"true", "false"}},
        {"preprocessor.partial_nnf_conversion", {"true", "false"}},
        {"preprocessor.free_input_propagation", {"true", "false"}},
        {"theory.eq_propagation", {"true", "false"}},
        {"theory.interface_eq_policy", {"0", "1", "2"}},
        {"theory.pairwise_interface_eq", {"true", "false"}},
        {"theory.interface_eq_batch_size", {"0", "1", "3"}},
        {"theory.pure_literal_filtering", {"true", "false"}},
        {"theory.la.split_rat_eq", {"true", "false"}},
        {"theory.la.delay_alien", {"true", "false"}},
        {"theory.la.pivoting_greedy_threshold", {"0", "1", "5"}},
        {"theory.la.lazy_expl_threshold", {"0", "1", "10"}},
        {"theory.la.pure_equality_filtering", {"true", "false"}},
        {"theory.la.detect_euf_fragment", {"true", "false"}},
        {"theory.la.deduction_enabled", {"true", "false"}},
        {"theory.la.laz_equality_elimination", {"true", "false"}},
        {"theory.la.laz_internal_branch_and_bound", {"true", "false"}},
        {"theory.la.laz_internal_branch_and_bound_limit", {"0", "1", "3"}},
        {"theory.la.laz_cuts_from_proofs_mode", {"0", "1", "2", "3"}},
        {"theory.la.laz_unit_cube_test", {"true", "false"}},
        {"theory.euf.dyn_ack", {"0", "1", "2"}},
        {"theory.euf.dyn_ack_threshold", {"1", "3"}},
        {"theory.euf.dyn_ack_limit", {"1", "1000"}},
        {"theory.bv.eager", {"true", "false"}},
        {"theory.bv.bit_blast_mode", {"0", "1", "2"}},
        {"theory.bv.delay_propagated_eqs", {"true", "false"}},
        {"theory.bv.lazydpll.restart_strategy", {"0", "3"}},
        {"theory.bv.lazydpll.branching_cache_phase", {"0", "1", "2"}},
        {"theory.bv.lazydpll.ghost_filtering", {"true", "false"}},
#if !BRON_MACOS_BUILD
        {"theory.na.permanent_lemmas", {"true", "false"}},
        {"theory.na.eager_lemmas", {"true", "false"}},
#endif
        // Cores by lemma lifting need an extractor: not asked here.
        {"unsat_core_generation", {"0", "1", "3"}},
        {"random_seed", {"1", "7", "12345"}},
        {"printer.bv_number_format", {"0", "1", "2"}},
    };
    // A generator of its own, so the draws here do not shift those of ScriptGen. A seed gives the
    // same script with random options on or off, which helps to tell whether a failure depends on
    // an option.
    std::mt19937 rng(seed * 7919u + 17u);
    Options out;
    bool proofs = false;
    for (const Choice& c : choices) {
        // Each option is set one time in four; the others keep the library's default.
        if (rng() % 4 == 0) {
            out.push_back({c.key, c.values[rng() % c.values.size()]});
            proofs = proofs || (out.back().first == "unsat_core_generation" && out.back().second == "1");
        }
    }
    // Cores from proofs are refused with SAT-level preprocessing.
    for (auto& o : out) {
        // Rewrites a preprocessing mode that was drawn.
        o.second = proofs && o.first == "dpll.preprocessor.mode" ? "0" : o.second;
    }
    if (proofs) {
        // Covers the case where no mode was drawn, so the default does not apply either. If one
        // was drawn, the key is set twice to the same value 0.
        out.push_back({"dpll.preprocessor.mode", "0"});
    }
    return out;
}

// Writes the form BRON_SMTDIFF_OPTIONS takes, so the trace of a failure can be handed back through
// that variable.
std::string options_text(const Options& options)
{
    std::string s;
    for (const auto& o : options) {
        s += (s.empty() ? "" : ",") + o.first + "=" + o.second;
    }
    return s;
}

// A configuration with the given options, then those of
// BRON_SMTDIFF_OPTIONS (key=value,...).
bron_config make_config(bool models, const Options& options = {})
{
    // The caller owns the result and must destroy it, which the callers do right after creating
    // the environment.
    bron_config cfg = bron_create_config();
    if (models) {
        bron_set_option(cfg, "model_generation", "true");
    }
    for (const auto& o : options) {
        // A non-fatal check, since the fatal ones need a function that returns void. The
        // configuration is returned in any case, and the test is marked as failed.
        EXPECT_EQ(0, bron_set_option(cfg, o.first.c_str(), o.second.c_str())) << "bad option " << o.first;
    }
    for (const test::KnobOption& o : test::knob_options("BRON_SMTDIFF_OPTIONS")) {
        // An entry without a value fails before the library is called.
        EXPECT_TRUE(o.has_value && bron_set_option(cfg, o.key.c_str(), o.value.c_str()) == 0)
            << "bad option " << o.key << (o.has_value ? "=" + o.value : "");
    }
    return cfg;
}

// Put before each script z3 reads: a query z3 cannot settle (a quotient by a
// free divisor among huge numerals) answers unknown instead of stopping the run.
const char* const z3_time_limit = "(set-option :timeout 30000)\n";

// Totals over all rounds of one test. Round holds a reference to it, so it must outlive the
// rounds.
struct Counts {
    unsigned scripts = 0, checks = 0, sat = 0, unsat = 0, unknown = 0, models = 0, values = 0, oracle = 0,
             oracle_unknown = 0, refused = 0, program = 0, cores = 0;
};

// One script: the library's answers through the C API, z3's on the text.
class Round {
public:
    // The script is complete once the constructor ends. The seed is the only source of the script,
    // and the options affect just the library's side.
    Round(unsigned seed, Counts& c, Options o) : g(seed), counts(c), options(std::move(o)) { g.make(); }

    std::string script() const
    {
        std::string s = g.header;
        for (const Op& op : g.ops) {
            s += op_text(op);
        }
        return s;
    }

    // The declarations and the assertions before the first check: what the
    // example program answers.
    std::string one_check() const
    {
        // Relies on make() placing no PUSH, DECLARE or RESET before the first CHECK. The result is
        // a prefix of the full script, which is why the first answer of z3 to that script also
        // serves here.
        std::string s = g.header;
        for (const Op& op : g.ops) {
            if (op.type == Op::CHECK) {
                break;
            }
            s += op_text(op);
        }
        return s + "(check-sat)\n";
    }

    // Asks z3 about the whole script first, then compares the one-check form and the incremental
    // run with those answers. Answers are matched by position.
    void run(const std::string& program)
    {
        ++counts.scripts;
        std::string text = script();
        if (std::getenv("BRON_SMTDIFF_PRINT") != nullptr) {
            std::printf("%s", text.c_str());
            // Flushed before any solving, so the script is on the output even if a solver crashes
            // or hangs.
            std::fflush(stdout);
        }
        std::vector<std::string> expected = lines_of(test::run_z3(z3_time_limit + text));
        std::vector<std::string> oracle;
        for (const std::string& l : expected) {
            if (l == "sat" || l == "unsat" || l == "unknown") {
                oracle.push_back(l);
            } else {
                // A line that is not an answer means z3 objected to the text. Going on would shift
                // the answers against the checks, so the round ends here as a failure.
                ADD_FAILURE() << "oracle error: " << l << "\n" << text;
                return;
            }
        }
        counts.oracle += static_cast<unsigned>(oracle.size());
        check_one(oracle.empty() ? "" : oracle[0], program);
        run_incremental(text, oracle);
    }

private:
    // Splits the output into lines and drops the blank ones, so that line k is the answer to check
    // k.
    static std::vector<std::string> lines_of(const std::string& s)
    {
        std::vector<std::string> out;
        std::istringstream in(s);
        std::string l;
        while (std::getline(in, l)) {
            if (!l.empty()) {
                out.push_back(l);
            }
        }
        return out;
    }

    static std::string op_text(const Op& op)
    {
        switch (op.type) {
        case Op::PUSH: return "(push 1)\n";
        case Op::POP: return "(pop " + std::to_string(op.n) + ")\n";
        case Op::ASSERT: return "(assert " + op.terms[0] + ")\n";
        case Op::CHECK: return "(check-sat)\n";
        case Op::RESET: return "(reset-assertions)\n";
        case Op::DECLARE: return "(declare-const " + op.var.name + " " + sort_text(op.var.sort) + ")\n";
        // The remaining type is CHECK_ASSUMING. Its literals are written in the order in which
        // run_incremental() passes them as terms.
        default: {
            std::string s = "(check-sat-assuming (";
            for (const std::string& l : op.terms) {
                s += " " + l;
            }
            return s + "))\n";
        }
        }
    }

    static std::string answer_text(bron_result r)
    {
        return r == BRON_SAT ? "sat" : r == BRON_UNSAT ? "unsat" : "unknown";
    }

    // unknown agrees with everything, so a time limit or a refused check on either side does not
    // count as a wrong answer.
    static bool conflicting(const std::string& a, const std::string& b)
    {
        return (a == "sat" && b == "unsat") || (a == "unsat" && b == "sat");
    }

    // The script with one check, read whole as the example program reads it.
    void check_one(const std::string& oracle, const std::string& program)
    {
        std::string text = one_check();
        // Models are off here and on in run_incremental(), so the same assertions are solved under
        // two configurations.
        bron_config cfg = make_config(false, options);
        bron_env env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        bron_term f = bron_from_smtlib2(env, text.c_str());
        // Stays unknown if the text is refused. The test on the program's output below uses it to
        // accept a missing answer.
        std::string a = "unknown";
        if (BRON_ERROR_TERM(f)) {
            ADD_FAILURE() << "refused: " << bron_last_error_message(env) << "\n" << text;
        } else {
            ASSERT_EQ(0, bron_assert_formula(env, f)) << bron_last_error_message(env);
            a = answer_text(bron_solve(env));
            EXPECT_FALSE(conflicting(a, oracle)) << "one check: " << a << " but z3 " << oracle << "\n" << text;
        }
        bron_destroy_env(env);
        if (!program.empty()) {
            char path[] = "/tmp/brontal_smtdiff_XXXXXX";
            int fd = mkstemp(path);
            ASSERT_GE(fd, 0);
            // mkstemp() is needed for a fresh file name; the descriptor itself is not used, as the
            // text is written through a stream.
            close(fd);
            // The stream is a temporary that is closed at the end of this statement, so the text
            // is complete on disk before the program starts.
            std::ofstream(path) << text;
            std::vector<int> got = test::solver_answers(program, path);
            std::remove(path);
            ++counts.program;
            // No answer only where the library refuses the check (the
            // macOS build's non-linear terms).
            EXPECT_TRUE(got.size() == 1 || (got.empty() && a == "unknown")) << "no answer from " << program << "\n"
                                                                              << text;
            if (got.size() == 1 && (oracle == "sat" || oracle == "unsat")) {
                // The program's answers are numbers here, 1 for sat and 0 for unsat. The test
                // rejects just the opposite answer: with sat from z3, 0 fails.
                EXPECT_NE(got[0], oracle == "sat" ? 0 : 1) << "program: wrong answer\n" << text;
            }
        }
    }

    // Every formula, literal and constant of the script as a term of env, by
    // the names given to them in one text read by the library.
    std::string naming_text(const std::vector<std::pair<std::string, std::string>>& wanted) const
    {
        std::string s = g.header;
        for (const Op& op : g.ops) {
            // Scoped constants are declared without regard to their levels, because one flat text
            // must be able to name the terms of all scopes. This works since their names do not
            // repeat.
            if (op.type == Op::DECLARE) {
                s += "(declare-const " + op.var.name + " " + sort_text(op.var.sort) + ")\n";
            }
        }
        for (const auto& w : wanted) {
            // The term is bound by a let whose body is true, so it gets a name without
            // constraining anything. Terms of any sort can be named this way, not just formulas.
            s += "(assert (let ((dq_bound (! " + w.second + " :named " + w.first + "))) true))\n";
        }
        return s;
    }

    // Replays the ops through the C API on one environment. All terms are parsed up front from a
    // single text; the ops then only push, pop, assert and solve with those terms. For each sat or
    // unsat answer a query is written for z3, and these run in two batches at the end.
    void run_incremental(const std::string& text, const std::vector<std::string>& oracle)
    {
        // Names for every formula: the level-0 assertions first, in order, so
        // that the :named terms they hold are defined before later uses.
        std::vector<std::pair<std::string, std::string>> wanted;
        // For each op, the positions in wanted of its formulas. An ASSERT has one entry, a
        // CHECK_ASSUMING one for each literal and the other ops none.
        std::vector<std::vector<std::size_t>> term_of_op(g.ops.size());
        for (std::size_t i = 0; i < g.ops.size(); ++i) {
            for (const std::string& t : g.ops[i].terms) {
                term_of_op[i].push_back(wanted.size());
                // The number in the name is the position in wanted. The library's list is put back
                // in order by that number below.
                wanted.push_back({"dq_t" + std::to_string(wanted.size()), t});
            }
        }
        // Constants and extra terms for the model checks, at each check.
        struct Check {
            std::size_t op;
            std::vector<Var> vars;
            // Parallel to vars: entry k is the position in wanted of the constant vars[k].
            std::vector<std::size_t> var_terms;
            struct Extra {
                std::string text;
                std::size_t index;
                Sort sort;
            };
            std::vector<Extra> extras;
        };
        std::vector<Check> checks;
        for (std::size_t i = 0; i < g.ops.size(); ++i) {
            if (g.ops[i].type != Op::CHECK && g.ops[i].type != Op::CHECK_ASSUMING) {
                continue;
            }
            Check c{i, g.scope_at(i), {}, {}};
            for (const Var& v : c.vars) {
                c.var_terms.push_back(wanted.size());
                wanted.push_back({"dq_t" + std::to_string(wanted.size()), v.name});
            }
            // extra_term() reads the generator's scope, which still reflects the end of the
            // script, so it has to be set for this check first.
            g.set_env_to_scope(i);
            for (int e = 0; e < 2; ++e) {
                Sort s = g.pick_sort();
                if (s.k == USORT && !g.has_usort()) {
                    s = {REAL, 0};
                }
                std::string t = g.extra_term(s);
                if (t.empty()) {
                    continue;
                }
                // The index is recorded before the push, when wanted.size() is the position the
                // term is about to take.
                c.extras.push_back({t, wanted.size(), s});
                wanted.push_back({"dq_t" + std::to_string(wanted.size()), t});
            }
            checks.push_back(c);
        }
        bron_config cfg = make_config(true, options);
        bron_env env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        std::string naming = naming_text(wanted);
        std::size_t n = 0;
        char** names = nullptr;
        bron_term* terms = nullptr;
        if (bron_named_list_from_smtlib2(env, naming.c_str(), &n, &names, &terms) != 0) {
            ADD_FAILURE() << "refused: " << bron_last_error_message(env) << "\n" << naming;
            bron_destroy_env(env);
            return;
        }
        std::vector<bron_term> by_index(wanted.size(), bron_term{nullptr});
        for (std::size_t i = 0; i < n; ++i) {
            std::string name = names[i];
            // The list also holds the script's own names such as n0, which are skipped here. No
            // particular order of the list is assumed.
            if (name.rfind("dq_t", 0) == 0) {
                by_index[std::stoul(name.substr(4))] = terms[i];
            }
            bron_free(names[i]);
        }
        // The strings are released one by one in the loop, then the two arrays that held them.
        bron_free(names);
        bron_free(terms);
        std::size_t check = 0;
        // All queries of a kind go into one text, separated by (reset), so z3 is started once for
        // each kind. The parallel list keeps the blocks, and line k of the output belongs to block
        // k.
        std::string model_checks, core_checks;
        std::vector<std::string> model_check_what, core_check_what;
        std::vector<std::size_t> active;  // assertion ops in force
        std::vector<std::size_t> marks;
        // Stops at the first failure, since later answers would build on a broken state. A DECLARE
        // matches no branch: its constant was already created with the other terms.
        for (std::size_t i = 0; i < g.ops.size() && !::testing::Test::HasFailure(); ++i) {
            const Op& op = g.ops[i];
            if (op.type == Op::PUSH) {
                ASSERT_EQ(0, bron_push_backtrack_point(env));
                // Remembers how many assertions were in force, so a POP can restore that count.
                marks.push_back(active.size());
            } else if (op.type == Op::POP) {
                for (int k = 0; k < op.n; ++k) {
                    // The library is popped one level at a time, while the text for z3 uses a
                    // single (pop n). The two must come to the same state.
                    ASSERT_EQ(0, bron_pop_backtrack_point(env));
                }
                // With marks 2, 3, 5 and n = 2, the entry at index 1 is 3: three assertions stay
                // in force and one mark is left.
                active.resize(marks[marks.size() - op.n]);
                marks.resize(marks.size() - op.n);
            } else if (op.type == Op::RESET) {
                // The terms in by_index are used again after this call, so the reset clears the
                // assertions and levels but is not followed by a new parse.
                ASSERT_EQ(0, bron_reset_env(env));
                active.clear();
                marks.clear();
            } else if (op.type == Op::ASSERT) {
                ASSERT_EQ(0, bron_assert_formula(env, by_index[term_of_op[i][0]])) << bron_last_error_message(env);
                active.push_back(i);
            } else if (op.type == Op::CHECK || op.type == Op::CHECK_ASSUMING) {
                std::vector<bron_term> lits;
                for (std::size_t k : term_of_op[i]) {
                    lits.push_back(by_index[k]);
                }
                bron_result r = op.type == Op::CHECK ? bron_solve(env)
                                                     : bron_solve_with_assumptions(env, lits.data(), lits.size());
                std::string a = answer_text(r);
                // An unknown with a message is counted as a check the library declined, for
                // instance an assumption of a form it does not take. It is not a failure.
                if (r == BRON_UNKNOWN && bron_last_error_message(env)[0] != '\0') {
                    ++counts.refused;
                    if (std::getenv("BRON_SMTDIFF_VERBOSE") != nullptr) {
                        std::printf("refused: %s\n", bron_last_error_message(env));
                    }
                }
                ++counts.checks;
                (a == "sat" ? counts.sat : a == "unsat" ? counts.unsat : counts.unknown)++;
                // If z3 gave fewer answers than there are checks, the library's own answer is
                // used, so the comparison passes.
                const std::string& o = check < oracle.size() ? oracle[check] : a;
                counts.oracle_unknown += o == "unknown";
                EXPECT_FALSE(conflicting(a, o)) << "check " << check << ": " << a << " but z3 " << o << "\n" << text;
                if (a == "sat") {
                    // The model belongs to the latest answer, so the values must be read now,
                    // before the next op changes the environment.
                    std::string block = model_block(env, checks[check], active, op, by_index);
                    if (!block.empty()) {
                        model_checks += z3_time_limit + block + "(check-sat)\n(reset)\n";
                        model_check_what.push_back(block);
                    }
                } else if (a == "unsat") {
                    // The core and the unsat assumptions also describe the latest check and are
                    // read before going on. An empty block means that the failure has been
                    // reported already.
                    std::string block = core_block(env, checks[check].vars, active, term_of_op, i, by_index);
                    if (!block.empty()) {
                        core_checks += z3_time_limit + block + "(check-sat)\n(reset)\n";
                        core_check_what.push_back(block);
                    }
                }
                // Advances once for each check op, whatever the answer. It indexes both checks and
                // the answers of z3, which were built in the same order.
                ++check;
            }
        }
        // The blocks are plain text by now, so the environment is not needed for the z3 runs.
        bron_destroy_env(env);
        if (!model_checks.empty()) {
            std::vector<std::string> got = lines_of(test::run_z3(model_checks));
            counts.models += static_cast<unsigned>(model_check_what.size());
            for (std::size_t k = 0; k < model_check_what.size(); ++k) {
                // A missing line becomes a text that is no answer, so it fails below instead of
                // being passed over.
                std::string r = k < got.size() ? got[k] : "<none>";
                EXPECT_TRUE(r == "sat" || r == "unknown") << "model refuted (" << r << ")\n"
                                                          << model_check_what[k] << "\nscript:\n" << text;
            }
        }
        if (!core_checks.empty()) {
            std::vector<std::string> got = lines_of(test::run_z3(core_checks));
            counts.cores += static_cast<unsigned>(core_check_what.size());
            for (std::size_t k = 0; k < core_check_what.size(); ++k) {
                std::string r = k < got.size() ? got[k] : "<none>";
                EXPECT_TRUE(r == "unsat" || r == "unknown") << "core not unsat (" << r << ")\n"
                                                            << core_check_what[k] << "\nscript:\n" << text;
            }
        }
    }

    // The declarations of the constants among vars that are not global.
    std::string scoped_declarations(const std::vector<Var>& vars) const
    {
        // The header declares the globals already, and a second declaration would be an error, so
        // those are left out by name.
        std::string s;
        for (const Var& v : vars) {
            bool global = false;
            for (const Var& gv : g.globals) {
                global = global || gv.name == v.name;
            }
            if (!global) {
                s += "(declare-const " + v.name + " " + sort_text(v.sort) + ")\n";
            }
        }
        return s;
    }

    // A z3 script that is unsat when the core of the last check is: the
    // assertions of the core (all those in force where cores are off) and
    // the assumptions of the final conflict. The others only define their
    // :named terms.
    std::string core_block(bron_env env, const std::vector<Var>& vars, const std::vector<std::size_t>& active,
                           const std::vector<std::vector<std::size_t>>& term_of_op, std::size_t at,
                           const std::vector<bron_term>& by_index)
    {
        std::vector<bron_term> core;
        bool cores = false;
        for (const auto& o : options) {
            // Any mode other than 0 produces cores. With cores off, every assertion in force goes
            // into the query instead.
            cores = cores || (o.first == "unsat_core_generation" && o.second != "0");
        }
        if (cores) {
            std::size_t n = 0;
            bron_term* got = bron_get_unsat_core(env, &n);
            if (got == nullptr) {
                ADD_FAILURE() << "no core: " << bron_last_error_message(env);
                return "";
            }
            // The terms are copied out because the returned array is the caller's to free.
            core.assign(got, got + n);
            bron_free(got);
        }
        std::vector<bron_term> assumed;
        if (g.ops[at].type == Op::CHECK_ASSUMING) {
            std::size_t n = 0;
            bron_term* got = bron_get_unsat_assumptions(env, &n);
            if (got == nullptr) {
                ADD_FAILURE() << "no unsat assumptions: " << bron_last_error_message(env);
                return "";
            }
            assumed.assign(got, got + n);
            bron_free(got);
        }
        // Terms are compared by their ids. Two assertions of the same formula can share one, and
        // then both are taken as part of the core.
        auto same = [](bron_term a, bron_term b) { return bron_term_id(a) == bron_term_id(b); };
        std::string s = g.header + scoped_declarations(vars);
        for (std::size_t a : active) {
            // Without cores this starts as true, so the loop over the empty core changes nothing
            // and the assertion is kept.
            bool in = !cores;
            for (bron_term t : core) {
                in = in || same(t, by_index[term_of_op[a][0]]);
            }
            const std::string& f = g.ops[a].terms[0];
            // An assertion outside the core becomes a tautology rather than being dropped. Later
            // formulas may use an n0 that is defined inside it, and z3 would reject them as
            // unknown symbols.
            s += in ? "(assert " + f + ")\n" : "(assert (or true " + f + "))\n";
        }
        for (std::size_t k = 0; k < g.ops[at].terms.size(); ++k) {
            bool in = false;
            for (bron_term t : assumed) {
                in = in || same(t, by_index[term_of_op[at][k]]);
            }
            // Assumptions define no names, so those outside the final conflict can be left out
            // entirely.
            s += in ? "(assert " + g.ops[at].terms[k] + ")\n" : "";
        }
        // Each formula of the core is one in force, each of the
        // assumptions one assumed.
        for (bron_term t : core) {
            bool in = false;
            for (std::size_t a : active) {
                in = in || same(t, by_index[term_of_op[a][0]]);
            }
            // The query alone would not notice a foreign formula in the core, because it is built
            // from active, so this is tested separately.
            EXPECT_TRUE(in) << "the core holds a formula not in force";
        }
        for (bron_term t : assumed) {
            bool in = false;
            for (std::size_t k : term_of_op[at]) {
                in = in || same(t, by_index[k]);
            }
            EXPECT_TRUE(in) << "an unsat assumption not assumed";
        }
        return s;
    }

    // A z3 script that holds when the model satisfies the assertions in force
    // (their :named terms defined by them) and the assumptions, with the
    // constants and extra terms at their values.
    template <typename C>
    std::string model_block(bron_env env, const C& c, const std::vector<std::size_t>& active, const Op& op,
                            const std::vector<bron_term>& by_index)
    {
        // Only constants and extra terms are fixed to values. The uninterpreted functions stay
        // free, so z3 checks that some interpretation of them fits the model.
        std::string s = g.header + scoped_declarations(c.vars);
        for (std::size_t a : active) {
            s += "(assert " + g.ops[a].terms[0] + ")\n";
        }
        // Empty for a plain CHECK.
        for (const std::string& l : op.terms) {
            s += "(assert " + l + ")\n";
        }
        // The distinct printed values of sort U, in the order they are met. The position of a
        // value gives its name in the query.
        std::vector<std::string> uvalues;
        std::string eqs;
        // Writes the model's value of t to out as SMT-LIB text and returns false if the library
        // gives none.
        auto value_of = [&](bron_term t, Sort sort, std::string& out) {
            bron_term v = bron_get_model_value(env, t);
            if (BRON_ERROR_TERM(v)) {
                return false;
            }
            char* text = bron_to_smtlib2_term(env, v);
            if (text == nullptr) {
                return false;
            }
            out = text;
            bron_free(text);
            if (sort.k == USORT) {
                std::size_t k = 0;
                while (k < uvalues.size() && uvalues[k] != out) {
                    ++k;
                }
                if (k == uvalues.size()) {
                    uvalues.push_back(out);
                }
                // The library's own text for a value of U means nothing to z3, so it is replaced
                // by a constant. If u0 and u1 print alike and a third term differs, they become
                // dq_u0, dq_u0 and dq_u1, which keeps both the equality and the difference.
                out = "dq_u" + std::to_string(k);
            }
            return true;
        };
        for (std::size_t k = 0; k < c.vars.size(); ++k) {
            std::string v;
            EXPECT_TRUE(value_of(by_index[c.var_terms[k]], c.vars[k].sort, v))
                << "no value for " << c.vars[k].name << ": " << bron_last_error_message(env);
            if (!v.empty()) {
                // Collected apart from s, since the dq_u constants must be declared before these
                // lines and their number is known only after all values have been read.
                eqs += "(assert (= " + c.vars[k].name + " " + v + "))\n";
            }
        }
        for (const auto& e : c.extras) {
            std::string v;
            if (value_of(by_index[e.index], e.sort, v)) {
                eqs += "(assert (= " + e.text + " " + v + "))\n";
                ++counts.values;
            } else {
                ADD_FAILURE() << "no value for " << e.text << ": " << bron_last_error_message(env);
            }
        }
        for (std::size_t k = 0; k < uvalues.size(); ++k) {
            s += "(declare-const dq_u" + std::to_string(k) + " U)\n";
        }
        // distinct needs two operands at least. Without this line z3 could merge values the model
        // keeps apart, and a wrong model could pass.
        if (uvalues.size() > 1) {
            s += "(assert (distinct";
            for (std::size_t k = 0; k < uvalues.size(); ++k) {
                s += " dq_u" + std::to_string(k);
            }
            s += "))\n";
        }
        return s + eqs;
    }

    ScriptGen g;
    // Shared with the other rounds of the test and owned by the test itself.
    Counts& counts;
    Options options;
};

TEST(SmtLib2Differential, AgainstZ3)
{
    BRON_REQUIRE_ORACLE("z3");
    unsigned rounds = test::knob("BRON_SMTDIFF_ROUNDS", 10);
    unsigned seed = test::knob("BRON_SMTDIFF_SEED", 1);
    const char* program = std::getenv("BRON_SMTDIFF_PROGRAM");
    bool random_opts = test::knob("BRON_SMTDIFF_RANDOM_OPTIONS", 1) != 0;
    Counts counts;
    // Ends after the first failing round, so the trace shows one seed.
    for (unsigned r = 0; r < rounds && !::testing::Test::HasFailure(); ++r) {
        // The sum is what matters for repeating a round: round 4 from seed 10 is round 0 from seed
        // 14, with the same script and the same options.
        SCOPED_TRACE("seed " + std::to_string(seed + r));
        if (std::getenv("BRON_SMTDIFF_VERBOSE") != nullptr) {
            std::printf("seed %u\n", seed + r);
            std::fflush(stdout);
        }
        Options options = random_opts ? random_options(seed + r) : Options();
        SCOPED_TRACE("options " + options_text(options));
        Round round(seed + r, counts, options);
        round.run(program != nullptr ? program : "");
    }
    if (std::getenv("BRON_SMTDIFF_VERBOSE") != nullptr) {
        std::printf("scripts %u checks %u sat %u unsat %u unknown %u models %u values %u cores %u oracle %u "
                    "oracle-unknown %u refused %u program %u\n",
                    counts.scripts, counts.checks, counts.sat, counts.unsat, counts.unknown, counts.models,
                    counts.values, counts.cores, counts.oracle, counts.oracle_unknown, counts.refused,
                    counts.program);
    }
    // Keeps a run that checked nothing, such as one with zero rounds, from passing.
    EXPECT_GT(counts.checks, 0u);
}

// SMT-LIB v1 benchmarks, each written along with its v2 twin for z3: let,
// flet, if_then_else, iff, implies, ~ and the v1 bit-vector forms.
class V1Gen {
public:
    explicit V1Gen(unsigned seed) : rng(seed) {}

    struct Pair {
        // The same term or text in both syntaxes.
        std::string v1, v2;
    };

    // The benchmark and the twin script (without its check).
    Pair make()
    {
        // The two declaration lists must name the same constants with the same sorts. The test
        // also passes these eight names to model_equalities(), so a constant added here belongs
        // there too.
        Pair decl{"(benchmark dq :logic QF_AUFLIRA :status unknown :extrafuns ((x Int) (y Int) (u Real) "
                  "(v BitVec[8]) (w BitVec[8]) (z BitVec[4])) :extrapreds ((p) (q))",
                  "(declare-fun x () Int)\n(declare-fun y () Int)\n(declare-fun u () Real)\n"
                  "(declare-fun v () (_ BitVec 8))\n(declare-fun w () (_ BitVec 8))\n"
                  "(declare-fun z () (_ BitVec 4))\n(declare-fun p () Bool)\n(declare-fun q () Bool)\n"};
        int n = pick(3);
        for (int i = 0; i <= n; ++i) {
            Pair f = formula(3);
            // The last formula becomes :formula and those before it :assumption. With n = 2 that
            // is two assumptions and one formula, and the twin has three assertions.
            decl.v1 += (i == n ? " :formula " : " :assumption ") + f.v1;
            decl.v2 += "(assert " + f.v2 + ")\n";
        }
        decl.v1 += ")";
        return decl;
    }

private:
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool coin(int n) { return pick(n) == 0; }

    // Applies an operator with a possibly different name in each syntax, such as iff and =, to the
    // same arguments.
    Pair join(const char* v1op, const char* v2op, const std::vector<Pair>& args)
    {
        Pair r{std::string("(") + v1op, std::string("(") + v2op};
        for (const Pair& a : args) {
            r.v1 += " " + a.v1;
            r.v2 += " " + a.v2;
        }
        r.v1 += ")";
        r.v2 += ")";
        return r;
    }

    // Like integer(), real() and bv(), this turns to a leaf at depth 0, which ends the recursion.
    // The depth falls by one with each operator.
    Pair formula(int d)
    {
        if (d <= 0 || coin(5)) {
            if (!fvars.empty() && coin(2)) {
                const std::string& f = fvars[pick(static_cast<int>(fvars.size()))];
                // v1 marks formula variables with a dollar sign. The list stores the bare name,
                // which is what the twin uses.
                return {"$" + f, f};
            }
            static const char* leaves[] = {"p", "q", "true", "false"};
            std::string l = leaves[pick(4)];
            return {l, l};
        }
        switch (pick(12)) {
        case 0: return join("not", "not", {formula(d - 1)});
        case 1: return join("and", "and", {formula(d - 1), formula(d - 1), formula(d - 1)});
        case 2: return join("or", "or", {formula(d - 1), formula(d - 1)});
        case 3: return join("iff", "=", {formula(d - 1), formula(d - 1)});
        case 4: return join("implies", "=>", {formula(d - 1), formula(d - 1)});
        case 5: return join("xor", "xor", {formula(d - 1), formula(d - 1)});
        case 6: return join("if_then_else", "ite", {formula(d - 1), formula(d - 1), formula(d - 1)});
        // The bound formula is an argument, so it is built before bind() adds the new name and
        // cannot refer to it.
        case 7: return bind("flet", '$', formula(d - 1), fvars, d);
        case 8: return bind("let", '?', integer(d - 1), tvars, d);
        case 9: {
            static const char* ops[] = {"bvult", "bvule", "bvslt", "bvsge", "="};
            const char* op = ops[pick(5)];
            // Both operands need the same width, so it is drawn once for the pair.
            int width = coin(2) ? 8 : 4;
            return join(op, op, {bv(width, d - 1), bv(width, d - 1)});
        }
        case 10: {
            if (coin(3)) {
                return join("IsInt", "is_int", {real(d - 1)});
            }
            static const char* ops[] = {"<", "<=", ">", ">=", "="};
            const char* op = ops[pick(5)];
            return coin(3) ? join(op, op, {real(d - 1), real(d - 1)}) : join(op, op, {integer(d - 1), integer(d - 1)});
        }
        default: return join("distinct", "distinct", {integer(d - 1), integer(d - 1), integer(d - 1)});
        }
    }

    // A v1 flet or let of bound around a formula, a v2 let in the twin.
    Pair bind(const char* op, char sigil, const Pair& bound, std::vector<std::string>& names, int d)
    {
        // The counter gives each variable its own name, so this generator has no shadowing.
        std::string name = std::string(sigil == '$' ? "lf" : "lz") + std::to_string(fresh++);
        // The name is visible while the body is built and taken off right after. names is fvars
        // for flet and tvars for let, which keeps formula variables out of integer terms.
        names.push_back(name);
        Pair body = formula(d - 1);
        names.pop_back();
        // v1 has a single binding in one pair of parentheses; v2 has a list of bindings and so
        // needs two.
        return {"(" + std::string(op) + " (" + sigil + name + " " + bound.v1 + ") " + body.v1 + ")",
                "(let ((" + name + " " + bound.v2 + ")) " + body.v2 + ")"};
    }

    Pair integer(int d)
    {
        if (d <= 0 || coin(4)) {
            if (!tvars.empty() && coin(2)) {
                const std::string& t = tvars[pick(static_cast<int>(tvars.size()))];
                return {"?" + t, t};
            }
            switch (pick(5)) {
            case 0: return {"x", "x"};
            case 1: return {"y", "y"};
            case 2: return {"(~ 3)", "(- 3)"};
            default: {
                std::string n = std::to_string(pick(12));
                return {n, n};
            }
            }
        }
        switch (pick(5)) {
        case 0: return join("+", "+", {integer(d - 1), integer(d - 1)});
        case 1: return join("-", "-", {integer(d - 1), integer(d - 1)});
        case 2: return join("~", "-", {integer(d - 1)});
        case 3: {
            std::string k = std::to_string(pick(5));
            // One factor is a numeral from 0 to 4, so products stay linear.
            return join("*", "*", {{k, k}, integer(d - 1)});
        }
        // v1 uses ite between terms, but if_then_else between formulas as in formula().
        default: return join("ite", "ite", {formula(d - 1), integer(d - 1), integer(d - 1)});
        }
    }

    Pair real(int d)
    {
        if (d <= 0 || coin(3)) {
            static const char* leaves[] = {"u", "2.5", "0.0", "1.0"};
            std::string l = leaves[pick(4)];
            return coin(4) ? Pair{"(~ " + l + ")", "(- " + l + ")"} : Pair{l, l};
        }
        switch (pick(4)) {
        case 0: return join("+", "+", {real(d - 1), real(d - 1)});
        // The divisor is the constant 2.0, or 0.0 half of the time where such divisors are read.
        case 1: return join("/", "/", {real(d - 1), coin(2) || !any_divisor ? Pair{"2.0", "2.0"} : Pair{"0.0", "0.0"}});
        case 2: return join("*", "*", {{"0.5", "0.5"}, real(d - 1)});
        default: return join("ite", "ite", {formula(d - 1), real(d - 1), real(d - 1)});
        }
    }

    // width must be 4 or 8: the constants and several branches below exist for these two alone.
    Pair bv(int width, int d)
    {
        std::string ws = std::to_string(width);
        if (d <= 0 || coin(4)) {
            // Drawn even when a constant is chosen below, and below 2^width so that each spelling
            // can hold it.
            unsigned value = static_cast<unsigned>(pick(1 << width));
            switch (pick(5)) {
            case 0: return width == 8 ? Pair{"v", "v"} : Pair{"z", "z"};
            case 1: return width == 8 ? Pair{"w", "w"} : Pair{"z", "z"};
            case 2: {
                std::string b;
                for (int i = width - 1; i >= 0; --i) {
                    b += ((value >> i) & 1) != 0 ? '1' : '0';
                }
                return {"bvbin" + b, "#b" + b};
            }
            case 3: {
                char h[8];
                // Padded with zeros, since the number of digits fixes the width: the value 5 is 05
                // for 8 bits and 5 for 4 bits.
                std::snprintf(h, sizeof h, width == 8 ? "%02x" : "%01x", value);
                return {std::string("bvhex") + h, std::string("#x") + h};
            }
            // The value 5 in 4 bits is bv5[4] in v1 and (_ bv5 4) in v2.
            default: return {"bv" + std::to_string(value) + "[" + ws + "]", "(_ bv" + std::to_string(value) + " " + ws + ")"};
            }
        }
        switch (pick(9)) {
        case 0: {
            static const char* ops[] = {"bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvsmod", "bvshl", "bvlshr", "bvashr"};
            const char* op = ops[pick(8)];
            return join(op, op, {bv(width, d - 1), bv(width, d - 1)});
        }
        case 1: {
            static const char* ops[] = {"bvadd", "bvsub", "bvmul", "bvand", "bvor", "bvxor", "bvnand", "bvnor"};
            const char* op = ops[pick(8)];
            return join(op, op, {bv(width, d - 1), bv(width, d - 1)});
        }
        case 2: return bv_unary(width, d);
        case 3: {
            // The source has 8 bits. For 4 bits lo runs from 0 to 4, and lo = 3 gives the range
            // 6:3; for 8 bits lo is 0 and the whole vector is taken.
            int lo = pick(8 - width + 1);
            std::string idx = std::to_string(lo + width - 1) + ":" + std::to_string(lo);
            Pair a = bv(8, d - 1);
            return {"(extract[" + idx + "] " + a.v1 + ")",
                    "((_ extract " + std::to_string(lo + width - 1) + " " + std::to_string(lo) + ") " + a.v2 + ")"};
        }
        case 4: {
            if (width == 8) {
                return join("concat", "concat", {bv(4, d - 1), bv(4, d - 1)});
            }
            Pair a = bv(4, d - 1);
            // This part is reached for 4 bits, so the amount goes up to 8, two full turns.
            int k = pick(2 * width + 1);
            const char* op = coin(2) ? "rotate_left" : "rotate_right";
            return {"(" + std::string(op) + "[" + std::to_string(k) + "] " + a.v1 + ")",
                    "((_ " + std::string(op) + " " + std::to_string(k) + ") " + a.v2 + ")"};
        }
        case 5: {
            if (width == 4) {
                Pair a = bv(4, d - 1);
                // An extension by 0 keeps the 4 bits; it is there for the syntax.
                return {"(zero_extend[0] " + a.v1 + ")", "((_ zero_extend 0) " + a.v2 + ")"};
            }
            Pair a = bv(4, d - 1);
            const char* op = coin(2) ? "zero_extend" : "sign_extend";
            return {"(" + std::string(op) + "[4] " + a.v1 + ")", "((_ " + std::string(op) + " 4) " + a.v2 + ")"};
        }
        case 6: {
            if (width == 8) {
                Pair a = bv(4, d - 1);
                return {"(repeat[2] " + a.v1 + ")", "((_ repeat 2) " + a.v2 + ")"};
            }
            return join("ite", "ite", {formula(d - 1), bv(width, d - 1), bv(width, d - 1)});
        }
        default: return join("ite", "ite", {formula(d - 1), bv(width, d - 1), bv(width, d - 1)});
        }
    }

    Pair bv_unary(int width, int d)
    {
        const char* op = coin(2) ? "bvnot" : "bvneg";
        return join(op, op, {bv(width, d - 1)});
    }

    std::mt19937 rng;
    std::vector<std::string> fvars, tvars;
    int fresh = 0;
};

// The model's values of the named constants as assertions for z3.
std::string model_equalities(bron_env env, const std::string& declarations, const std::vector<std::string>& names)
{
    // The values are read by name: each constant is tagged dq_ plus its name in a small script of
    // trivially true assertions, parsed in the same environment. This happens after solving and
    // must leave the model in place.
    std::string text = declarations;
    for (const std::string& n : names) {
        text += "(assert (let ((dq_bound (! " + n + " :named dq_" + n + "))) true))\n";
    }
    std::size_t count = 0;
    char** got = nullptr;
    bron_term* terms = nullptr;
    if (bron_named_list_from_smtlib2(env, text.c_str(), &count, &got, &terms) != 0) {
        ADD_FAILURE() << bron_last_error_message(env) << "\n" << text;
        return "";
    }
    std::string eqs;
    for (std::size_t i = 0; i < count; ++i) {
        bron_term v = bron_get_model_value(env, terms[i]);
        char* value = BRON_ERROR_TERM(v) ? nullptr : bron_to_smtlib2_term(env, v);
        EXPECT_NE(nullptr, value) << "no value for " << got[i] << ": " << bron_last_error_message(env);
        if (value != nullptr) {
            // Dropping the first three characters removes the dq_ tag, so dq_x gives an equation
            // for x.
            eqs += "(assert (= " + std::string(got[i]).substr(3) + " " + value + "))\n";
        }
        bron_free(value);
        bron_free(got[i]);
    }
    bron_free(got);
    bron_free(terms);
    return eqs;
}

TEST(SmtLib1Differential, AgainstZ3)
{
    BRON_REQUIRE_ORACLE("z3");
    unsigned rounds = test::knob("BRON_SMTDIFF_ROUNDS", 10);
    unsigned seed = test::knob("BRON_SMTDIFF_SEED", 1);
    Counts counts;
    for (unsigned r = 0; r < rounds && !::testing::Test::HasFailure(); ++r) {
        SCOPED_TRACE("seed " + std::to_string(seed + r));
        V1Gen gen(seed + r);
        V1Gen::Pair b = gen.make();
        if (std::getenv("BRON_SMTDIFF_PRINT") != nullptr) {
            std::printf("%s\n%s", b.v1.c_str(), b.v2.c_str());
            std::fflush(stdout);
        }
        std::string oracle = test::run_z3(b.v2 + "(check-sat)\n");
        // z3 gets one check here, so its whole output is a single answer. Anything else is an
        // error in the twin and ends the test.
        ASSERT_TRUE(oracle == "sat" || oracle == "unsat" || oracle == "unknown") << oracle << "\n" << b.v2;
        ++counts.oracle;
        bron_config cfg = make_config(true);
        bron_env env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        bron_term f = bron_from_smtlib1(env, b.v1.c_str());
        if (BRON_ERROR_TERM(f)) {
            ADD_FAILURE() << "refused: " << bron_last_error_message(env) << "\n" << b.v1;
        } else {
            ++counts.scripts;
            ++counts.checks;
            ASSERT_EQ(0, bron_assert_formula(env, f)) << bron_last_error_message(env);
            bron_result a = bron_solve(env);
            EXPECT_FALSE((a == BRON_SAT && oracle == "unsat") || (a == BRON_UNSAT && oracle == "sat"))
                << "v1: " << a << " but z3 " << oracle << "\n" << b.v1 << "\n" << b.v2;
            (a == BRON_SAT ? counts.sat : a == BRON_UNSAT ? counts.unsat : counts.unknown)++;
            if (a == BRON_SAT) {
                // The twin starts with its declarations and has at least one assertion, so
                // everything before the first one is the declarations alone.
                std::string decls = b.v2.substr(0, b.v2.find("(assert"));
                std::string eqs = model_equalities(env, decls, {"x", "y", "u", "v", "w", "z", "p", "q"});
                // The equations are added to the full twin. If z3 finds it unsat, the model breaks
                // an assertion or a value was printed wrongly.
                std::string check = test::run_z3(b.v2 + eqs + "(check-sat)\n");
                ++counts.models;
                EXPECT_TRUE(check == "sat" || check == "unknown") << "model refuted (" << check << ")\n" << b.v1
                                                                  << "\n" << b.v2 << eqs;
            }
        }
        bron_destroy_env(env);
    }
    if (std::getenv("BRON_SMTDIFF_VERBOSE") != nullptr) {
        std::printf("v1 scripts %u sat %u unsat %u unknown %u models %u oracle %u\n", counts.scripts, counts.sat,
                    counts.unsat, counts.unknown, counts.models, counts.oracle);
    }
    EXPECT_GT(counts.checks, 0u);
}

} // namespace
} // namespace bron
