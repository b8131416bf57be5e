// Random incremental scripts through the C interface, as a verification tool
// drives it: declarations, assertions, pushes, pops, checks and checks under
// assumptions (atoms holding term-ITEs, equalities of uninterpreted terms,
// arithmetic and bit-vector atoms) over QF_UF, QF_LIA, QF_LRA, QF_BV, arrays
// and mixes, under the option settings a caller may switch. Every sat answer's
// model is evaluated here from the values of the leaves alone (and each entry
// of its iterator against them), and again, as a
// snapshot, after later pops and checks; every core and
// set of unsat assumptions is checked unsat by the library in a fresh
// environment; every proof is replayed to the empty clause, its theory lemmas
// checked valid and its input clauses implied; answers are compared with z3
// where it is installed.
//
// Knobs for long runs by hand: BRON_INC_SEED (first seed), BRON_INC_ROUNDS
// (scripts), BRON_INC_STEPS (steps a script), BRON_INC_Z3=0 (no oracle; with
// it, a missing z3 fails under CI), BRON_INC_VERBOSE=1 (counts on standard
// output), BRON_INC_KEEP_GOING=1 (go on after a failing script),
// BRON_INC_ARRAYS=0 and BRON_INC_ARR_MODE1=0 (see below), BRON_INC_WIDE=0
// (only the settings the test first varied), BRON_INC_OPTIONS=key=value,...
// (options over the ones drawn, say one core method across seeds),
// BRON_INC_DEBUG=1 (each script on standard error before each check). The wider series
// (BRON_INC_WIDE_SEED, BRON_INC_WIDE_ROUNDS) mixes every theory in one
// script and adds resets, pops to level 0, deep stacks, collections, checks
// the caller stops, a growing set of assumptions with repeats, values of
// terms no formula holds, declarations read again and names dressed as the
// system's own.
#include <gtest/gtest.h>
#include <gmpxx.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/brontal.h"
#include "capi/capi_checkers.h"
#include "z3_oracle.h"

namespace {

using capitest::ExtractorRecord;
using capitest::fresh_answer;
using capitest::ProofChecker;
using capitest::library_extractor;
using capitest::repr;

using bron::test::knob;

// --- values and the evaluator ------------------------------------------------------

// A value of the evaluation: Boolean, number (Int and Real), bit-vector,
// abstract (an element of an uninterpreted sort, named by the model's
// constant) or array (default element and the entries that differ from it).
struct Value {
    // Only the fields of the kind in force mean anything: b for BOOL, q for NUM, bits and width
    // for BV, name for ABS, dflt and entries for ARR. The others keep their defaults, so values
    // are compared through key() and not field by field.
    enum Kind { BOOL, NUM, BV, ABS, ARR } kind = BOOL;
    bool b = false;
    mpq_class q;
    std::uint64_t bits = 0;
    std::size_t width = 0;
    std::string name;
    // Held by pointer because a Value cannot contain itself. Copies of an array share the default
    // element, which works because nothing changes it once it is set.
    std::shared_ptr<Value> dflt;
    // Sorted by the index's key, so the text key() builds does not depend on the order in which
    // the stores were made.
    std::map<std::string, std::pair<Value, Value>> entries; // index key -> (index, element)

    static Value boolean(bool v)
    {
        Value r;
        r.b = v;
        return r;
    }
    static Value number(mpq_class const& v)
    {
        Value r;
        r.kind = NUM;
        r.q = v;
        // key() prints the fraction as it stands, so 2/4 has to become 1/2 here or equal numbers
        // would get different keys.
        r.q.canonicalize();
        return r;
    }
    static Value bv(std::uint64_t v, std::size_t w)
    {
        Value r;
        r.kind = BV;
        r.width = w;
        // Keeps the low w bits, which gives every operator its wrap-around: at 4 bits 9 + 9 = 18
        // becomes 2. A shift by 64 is undefined in C++, so a width of 64 or more takes the word
        // whole.
        r.bits = w >= 64 ? v : v & ((std::uint64_t(1) << w) - 1);
        return r;
    }
    // A canonical text: equal values, equal keys.
    std::string key() const
    {
        // Equality of values is equality of these texts. The width is part of a bit-vector's key,
        // so 5 at 4 bits is "#5_4" and differs from 5 at 2 bits or more. An array with default 0
        // that holds 5 at index 3 gives "[0;3=5]".
        switch (kind) {
        case BOOL:
            return b ? "true" : "false";
        case NUM:
            return q.get_str();
        case BV:
            return "#" + std::to_string(bits) + "_" + std::to_string(width);
        case ABS:
            return name;
        case ARR: {
            std::string s = "[" + dflt->key();
            for (auto const& e : entries) {
                s += ";" + e.first + "=" + e.second.second.key();
            }
            return s + "]";
        }
        }
        return "?";
    }
    Value store(Value const& index, Value const& element) const
    {
        Value r = *this;
        // An element equal to the default is dropped, not stored, so arrays that agree everywhere
        // get one key: default 0, then 5 written at 3, then 0 written at 3 ends as "[0]" again.
        // This is canonical for the Int-indexed arrays of the scripts, where some index is left at
        // the default whatever is written.
        if (element.key() == dflt->key()) {
            r.entries.erase(index.key());
        } else {
            r.entries[index.key()] = {index, element};
        }
        return r;
    }
    Value select(Value const& index) const
    {
        // An index without an entry reads the default element, the counterpart of the erasing in
        // store().
        auto it = entries.find(index.key());
        return it != entries.end() ? it->second.second : *dflt;
    }
};

// Thrown when a term cannot be evaluated or a model value has an unexpected shape. ScriptRun
// catches it around each evaluation and turns it into a test failure that carries the script.
struct EvalError {
    std::string what;
};

// Evaluates formulas from the model values of the leaves (uninterpreted
// constants and applications) and nothing else: the operators' meaning is
// this class's own. Applications of one function to equal arguments must
// get equal values.
class Evaluator {
public:
    explicit Evaluator(bron_env e) : env(e) {}
    // The leaves' values from a snapshot instead of the current model.
    Evaluator(bron_env e, bron_model m) : env(e), snapshot(m) {}

    Value eval(bron_term t)
    {
        // Results are kept by term pointer, so a subterm shared by many formulas is computed once.
        // The memo holds for one model only: a new check or a later look at a snapshot needs a new
        // Evaluator.
        auto hit = memo.find(t.ptr);
        if (hit != memo.end()) {
            return hit->second;
        }
        Value v = compute(t);
        memo[t.ptr] = v;
        return v;
    }

private:
    // Declared noreturn so that functions with a result may end in a call of fail() without a
    // return statement.
    [[noreturn]] void fail(std::string const& what, bron_term t) { throw EvalError{what + ": " + repr(t)}; }

    std::size_t bv_width(bron_term t)
    {
        std::size_t w = 0;
        if (!bron_is_bv_type(env, bron_term_get_type(t), &w)) {
            fail("not a bit-vector", t);
        }
        return w;
    }

    // A value term of the model (literal, abstract constant, array value).
    Value from_model(bron_term v, bron_term of)
    {
        if (BRON_ERROR_TERM(v)) {
            // A snapshot's evaluation leaves no message.
            fail(BRON_ERROR_MODEL(snapshot) ? std::string("no model value (") + bron_last_error_message(env) + ")"
                                            : std::string("no value in the snapshot"),
                 of);
        }
        if (bron_term_is_true(env, v) || bron_term_is_false(env, v)) {
            return Value::boolean(bron_term_is_true(env, v) != 0);
        }
        if (bron_term_is_number(env, v)) {
            mpq_class q;
            bron_term_to_number(env, v, q.get_mpq_t());
            std::size_t w = 0;
            // Bit-vector literals also answer to the number test, so the type decides. Taken as a
            // plain number, a word would get the key "5" instead of "#5_4" and would equal no
            // computed word.
            if (bron_is_bv_type(env, bron_term_get_type(v), &w)) {
                return Value::bv(q.get_num().get_ui(), w);
            }
            return Value::number(q);
        }
        if (bron_term_is_array_const(env, v)) {
            Value r;
            r.kind = Value::ARR;
            r.dflt = std::make_shared<Value>(from_model(bron_term_get_arg(v, 0), of));
            return r;
        }
        if (bron_term_is_array_write(env, v)) {
            // The array below is built first and this write laid over it, so the outermost write
            // to an index wins: 5 at index 1 and then 7 at index 1 over default 0 gives "[0;1=7]".
            Value base = from_model(bron_term_get_arg(v, 0), of);
            return base.store(from_model(bron_term_get_arg(v, 1), of), from_model(bron_term_get_arg(v, 2), of));
        }
        if (bron_term_is_constant(env, v) && bron_term_arity(v) == 0) {
            std::string n = repr(v);
            // An element of an uninterpreted sort has to come back as a constant whose name starts
            // with '@'. Any other name means the library handed out a symbol instead of a value,
            // which is an error and not something to compare.
            if (n.empty() || n[0] != '@') {
                fail("model value " + n + " is no value", of);
            }
            Value r;
            r.kind = Value::ABS;
            r.name = n;
            return r;
        }
        fail("model value " + repr(v) + " is no value", of);
    }

public:
    Value leaf(bron_term t)
    {
        // Usually asked for constants and function applications only. check_model also calls it on
        // compound terms, to set the library's own value of the whole against the one built up by
        // eval().
        return from_model(BRON_ERROR_MODEL(snapshot) ? bron_get_model_value(env, t) : bron_model_eval(snapshot, t), t);
    }
    // A value term the model hands out otherwise (an iterator's entry).
    Value value_of(bron_term v, bron_term of) { return from_model(v, of); }

private:
    mpq_class num(bron_term t)
    {
        Value v = eval(t);
        if (v.kind != Value::NUM) {
            fail("not a number", t);
        }
        return v.q;
    }
    std::uint64_t bits(bron_term t) { return eval(t).bits; }
    static std::int64_t signed_of(std::uint64_t b, std::size_t w)
    {
        // Two's complement: when the top bit is set, 2^w is subtracted, so at 4 bits 1101 = 13
        // becomes 13 - 16 = -3. The shifts need a width from 1 to 62; the scripts use words of 4
        // bits and halves of 2.
        return (b >> (w - 1)) & 1 ? static_cast<std::int64_t>(b) - (std::int64_t(1) << w) : static_cast<std::int64_t>(b);
    }
    bool boolean(bron_term t)
    {
        Value v = eval(t);
        if (v.kind != Value::BOOL) {
            fail("not a Boolean", t);
        }
        return v.b;
    }

    Value compute(bron_term t)
    {
        // Missing arguments stay null. A branch below touches a0 or a1 only after a test of the
        // operator has shown that the term has them.
        bron_term a0 = bron_term_arity(t) > 0 ? bron_term_get_arg(t, 0) : bron_term{nullptr};
        bron_term a1 = bron_term_arity(t) > 1 ? bron_term_get_arg(t, 1) : bron_term{nullptr};
        if (bron_term_is_true(env, t) || bron_term_is_false(env, t)) {
            return Value::boolean(bron_term_is_true(env, t) != 0);
        }
        if (bron_term_is_number(env, t)) {
            return from_model(t, t);
        }
        if (bron_term_is_constant(env, t)) {
            return leaf(t);
        }
        if (bron_term_is_uf(env, t)) {
            // The key joins the function's identity with the values of the arguments, not their
            // terms: if x and y both have value 3, h(x) and h(y) share one key and must be given
            // the same value. The model is asked for the application itself, so this is what shows
            // that the values form a function.
            std::string k = std::to_string(bron_decl_id(bron_term_get_decl(t)));
            for (std::size_t i = 0; i < bron_term_arity(t); ++i) {
                k += "," + eval(bron_term_get_arg(t, i)).key();
            }
            Value v = leaf(t);
            auto seen = applications.find(k);
            if (seen != applications.end() && seen->second.key() != v.key()) {
                fail("function values differ on equal arguments (" + seen->second.key() + ", " + v.key() + ")", t);
            }
            applications[k] = v;
            return v;
        }
        if (bron_term_is_not(env, t)) {
            return Value::boolean(!boolean(a0));
        }
        if (bron_term_is_and(env, t) || bron_term_is_or(env, t)) {
            // One loop serves both connectives: the first argument that differs from is_and
            // decides, so a false one ends a conjunction and a true one a disjunction. Later
            // arguments are then not evaluated, and a missing value among them goes unnoticed.
            bool is_and = bron_term_is_and(env, t) != 0;
            for (std::size_t i = 0; i < bron_term_arity(t); ++i) {
                if (boolean(bron_term_get_arg(t, i)) != is_and) {
                    return Value::boolean(!is_and);
                }
            }
            return Value::boolean(is_and);
        }
        if (bron_term_is_iff(env, t)) {
            return Value::boolean(boolean(a0) == boolean(a1));
        }
        if (bron_term_is_term_ite(env, t)) {
            // Only the branch the condition selects is evaluated, so the model need not have a
            // value for the leaves of the other.
            return eval(boolean(a0) ? a1 : bron_term_get_arg(t, 2));
        }
        if (bron_term_is_equal(env, t)) {
            // Comparing keys covers every sort at once, arrays included, since their key lists the
            // default and the entries that differ from it.
            return Value::boolean(eval(a0).key() == eval(a1).key());
        }
        if (bron_term_is_leq(env, t)) {
            // The generator also writes <, >= and -, and => among the connectives, which have no
            // case here. The parser must have expressed them through the operators handled above
            // and below, or evaluation ends in "cannot evaluate".
            return Value::boolean(num(a0) <= num(a1));
        }
        if (bron_term_is_plus(env, t)) {
            return Value::number(num(a0) + num(a1));
        }
        if (bron_term_is_times(env, t)) {
            return Value::number(num(a0) * num(a1));
        }
        if (bron_term_is_array_read(env, t)) {
            return eval(a0).select(eval(a1));
        }
        if (bron_term_is_array_write(env, t)) {
            return eval(a0).store(eval(a1), eval(bron_term_get_arg(t, 2)));
        }
        if (bron_term_is_array_const(env, t)) {
            Value r;
            r.kind = Value::ARR;
            r.dflt = std::make_shared<Value>(eval(a0));
            return r;
        }
        // Whatever is left must be a bit-vector operator or comparison; bit_vector() fails on
        // anything else.
        return bit_vector(t, a0, a1);
    }

    Value bit_vector(bron_term t, bron_term a0, bron_term a1)
    {
        std::size_t w = 0;
        // The width of the result, left at 0 when the term is no word. Comparisons are Boolean, so
        // they have to be handled before the test of word below rejects terms that are not words.
        bool word = bron_is_bv_type(env, bron_term_get_type(t), &w) != 0;
        if (bron_term_is_bv_ult(env, t) || bron_term_is_bv_uleq(env, t)) {
            // Words are kept masked to their width, so comparing them as 64-bit unsigned numbers
            // is the unsigned order.
            return Value::boolean(bron_term_is_bv_ult(env, t) ? bits(a0) < bits(a1) : bits(a0) <= bits(a1));
        }
        if (bron_term_is_bv_slt(env, t) || bron_term_is_bv_sleq(env, t)) {
            std::size_t aw = bv_width(a0);
            std::int64_t x = signed_of(bits(a0), aw);
            std::int64_t y = signed_of(bits(a1), aw);
            return Value::boolean(bron_term_is_bv_slt(env, t) ? x < y : x <= y);
        }
        if (!word) {
            fail("cannot evaluate", t);
        }
        if (bron_term_is_bv_plus(env, t)) {
            return Value::bv(bits(a0) + bits(a1), w);
        }
        if (bron_term_is_bv_minus(env, t)) {
            // The 64-bit difference may wrap below zero; masking makes it right for the width: at
            // 4 bits 2 - 5 leaves 13, which stands for -3.
            return Value::bv(bits(a0) - bits(a1), w);
        }
        if (bron_term_is_bv_times(env, t)) {
            return Value::bv(bits(a0) * bits(a1), w);
        }
        if (bron_term_is_bv_neg(env, t)) {
            // Negation as complement plus one: at 4 bits 5 becomes 10 + 1 = 11, and 0 stays 0
            // because the carry is masked off.
            return Value::bv(~bits(a0) + 1, w);
        }
        if (bron_term_is_bv_not(env, t)) {
            return Value::bv(~bits(a0), w);
        }
        if (bron_term_is_bv_and(env, t)) {
            return Value::bv(bits(a0) & bits(a1), w);
        }
        if (bron_term_is_bv_or(env, t)) {
            return Value::bv(bits(a0) | bits(a1), w);
        }
        if (bron_term_is_bv_xor(env, t)) {
            return Value::bv(bits(a0) ^ bits(a1), w);
        }
        if (bron_term_is_bv_lshl(env, t) || bron_term_is_bv_lshr(env, t) || bron_term_is_bv_ashr(env, t)) {
            std::uint64_t x = bits(a0);
            std::uint64_t n = bits(a1);
            if (bron_term_is_bv_lshl(env, t)) {
                // Shifting by the width or more gives 0 in SMT-LIB, while the C++ shift is
                // undefined from 64 on, so the amount is tested first.
                return Value::bv(n >= w ? 0 : x << n, w);
            }
            bool fill = bron_term_is_bv_ashr(env, t) && ((x >> (w - 1)) & 1) != 0;
            std::uint64_t shifted = n >= w ? 0 : x >> n;
            // The n highest bits of a 64-bit word, moved down by 64 - w below so that they become
            // the n highest of the w bits. At 4 bits 1010 shifted by 1 gives 0101, the fill is
            // 1000 and the result 1101. An amount of w or more fills the whole word with the sign.
            std::uint64_t ones = n >= w ? ~std::uint64_t(0) : ~(~std::uint64_t(0) >> n);
            return Value::bv(fill ? shifted | (ones >> (64 - w)) : shifted, w);
        }
        if (bron_term_is_bv_concat(env, t)) {
            // The first argument is the high part, moved up by the width of the second: 10 and 01
            // give 1000 | 01 = 1001.
            return Value::bv((bits(a0) << bv_width(a1)) | bits(a1), w);
        }
        std::size_t msb = 0;
        std::size_t lsb = 0;
        // The test also writes the two bounds. Bits 3 to 2 of 1101 are 13 >> 2 = 3 at width 2; for
        // bits 1 to 0 the mask in Value::bv cuts the upper part away and leaves 01.
        if (bron_term_is_bv_extract(env, t, &msb, &lsb)) {
            return Value::bv(bits(a0) >> lsb, msb - lsb + 1);
        }
        // An operator without a case stops the evaluation, so a formula is never counted as true
        // on a guess.
        fail("cannot evaluate", t);
    }

    bron_env env;
    // Null means the current model of the environment. The evaluator does not own the snapshot,
    // and whoever made it must keep it until the evaluator is done.
    bron_model snapshot{nullptr};
    std::map<void*, Value> memo;
    // Value of each application seen so far, by function and argument values. It spans all
    // formulas given to this evaluator, so a clash between two different formulas is found too.
    std::map<std::string, Value> applications;
};

// --- scripts -----------------------------------------------------------------------

// What a script declares and uses.
struct Mix {
    char const* name;
    // The theories in play. Arrays here go from Int to Int, so arr brings Int constants and Int
    // atoms with it even where lia is false.
    bool uf, lia, lra, bv, arr;
};

// Random terms and formulas over the mix's declarations, as SMT-LIB text.
class Generator {
public:
    // style > 0 dresses every constant's name as the system's own names look
    // (quoted, leading apostrophe, dot or at sign, a '!' inside).
    Generator(Mix const& mix, unsigned seed, int style = 0) : mix(mix), rng(seed), style(style) {}

    std::string declarations()
    {
        std::string s;
        // Has to run before anything else is generated: constant() draws among the constants
        // declared so far, and with none declared pick() would divide by zero. The function names
        // stay as they are in every style; only constants are dressed.
        if (mix.uf) {
            s += "(declare-sort U 0)(declare-fun f (U) U)(declare-fun g (U U) U)(declare-fun P (U) Bool)";
        }
        if (mix.uf && mix.lia) {
            s += "(declare-fun h (Int) Int)";
        }
        if (mix.uf && mix.bv) {
            s += "(declare-fun k ((_ BitVec 4)) (_ BitVec 4))";
        }
        // Two constants of each sort, numbered per stem: p0, p1, x0, x1 and so on. With so few,
        // formulas often speak of the same constants and constrain each other.
        for (int i = 0; i < 2; ++i) {
            s += declare_const("p", "Bool");
            if (mix.uf) {
                s += declare_const("u", "U");
            }
            if (mix.lia || mix.arr) {
                s += declare_const("x", "Int");
            }
            if (mix.lra) {
                s += declare_const("r", "Real");
            }
            if (mix.bv) {
                s += declare_const("b", "(_ BitVec 4)");
            }
            if (mix.arr) {
                s += declare_const("A", "(Array Int Int)");
            }
        }
        return s;
    }

    // A new constant of a sort the script has, declared mid-script.
    std::string fresh_declaration()
    {
        std::vector<std::pair<char const*, char const*>> sorts{{"p", "Bool"}};
        if (mix.uf) {
            sorts.push_back({"u", "U"});
        }
        if (mix.lia || mix.arr) {
            sorts.push_back({"x", "Int"});
        }
        if (mix.lra) {
            sorts.push_back({"r", "Real"});
        }
        if (mix.bv) {
            sorts.push_back({"b", "(_ BitVec 4)"});
        }
        // The count of the chosen stem goes up, so a third Int constant is called x2, and later
        // formulas may pick it as well as the first two.
        auto const& s = sorts[pick(sorts.size())];
        return declare_const(s.first, s.second);
    }

    std::string formula(int depth = 2)
    {
        // At depth 0 the draw is from one value and yields a literal, which ends the recursion.
        // Above that two of seven draws also stop early, so the default depth of 2 gives at most
        // four literals.
        int k = pick(depth > 0 ? 7 : 1);
        if (k == 0 || k == 6) {
            return literal();
        }
        std::string a = formula(depth - 1);
        std::string b = formula(depth - 1);
        switch (k) {
        case 1:
        case 2:
            return "(or " + a + " " + b + ")";
        case 3:
            return "(and " + a + " " + b + ")";
        case 4:
            return "(=> " + a + " " + b + ")";
        default:
            return "(= " + a + " " + b + ")";
        }
    }
    // One literal in three is negated.
    std::string literal() { return pick(3) == 0 ? "(not " + atom() + ")" : atom(); }
    std::string atom()
    {
        // Repeating a number raises its weight. For QF_LIA the list is 0, 3, 3, 4, so half the
        // atoms compare two Int terms, a quarter set a term equal to a numeral and a quarter are
        // Boolean.
        std::vector<int> kinds{0};
        if (mix.uf) {
            kinds.insert(kinds.end(), {1, 1, 2});
        }
        if (mix.lia || mix.arr) {
            kinds.insert(kinds.end(), {3, 3, 4});
        }
        if (mix.lra) {
            kinds.insert(kinds.end(), {5, 5});
        }
        if (mix.bv) {
            kinds.insert(kinds.end(), {6, 6, 7});
        }
        if (mix.arr) {
            kinds.insert(kinds.end(), {8});
        }
        switch (kinds[pick(kinds.size())]) {
        case 0:
            return pick(4) == 0 ? "(ite " + constant("p") + " " + constant("p") + " " + constant("p") + ")"
                                : constant("p");
        case 1:
            return "(= " + term('U', 2) + " " + term('U', 2) + ")";
        case 2:
            return "(P " + term('U', 1) + ")";
        case 3: {
            static char const* const rel[] = {"<=", "<", "=", ">="};
            return "(" + std::string(rel[pick(4)]) + " " + term('I', 2) + " " + term('I', 2) + ")";
        }
        case 4:
            // The numerals run from -2 to 2. In so small a range two equalities on one term often
            // contradict each other, which gives unsat answers.
            return "(= " + term('I', 2) + " " + numeral(-2, 5) + ")";
        case 5: {
            static char const* const rel[] = {"<=", "<", "="};
            return "(" + std::string(rel[pick(3)]) + " " + term('R', 2) + " " + term('R', 2) + ")";
        }
        case 6: {
            static char const* const rel[] = {"bvule", "bvult", "bvslt", "bvsle", "="};
            return "(" + std::string(rel[pick(5)]) + " " + term('B', 2) + " " + term('B', 2) + ")";
        }
        case 7:
            return "(= " + term('B', 2) + " " + bv_literal() + ")";
        default:
            return "(= " + term('A', 1) + " " + term('A', 1) + ")";
        }
    }

    std::string term(char sort, int depth)
    {
        // Depth 0 forces k to 0, and in every sort 0 leads to a constant or a literal, so the
        // recursion ends. The callers pass a sort letter only if the mix has that sort, because
        // the constants it needs are otherwise undeclared.
        int k = depth > 0 ? static_cast<int>(pick(8)) : 0;
        if (k == 7) {
            // One draw in eight is a term-ITE, in whatever sort. Its condition comes from
            // literal_shallow(), which holds no nested terms, so it adds no depth of its own.
            return "(ite " + literal_shallow() + " " + term(sort, depth - 1) + " " + term(sort, depth - 1) + ")";
        }
        switch (sort) {
        case 'U':
            if (k < 4) {
                return constant("u");
            }
            return k < 6 ? "(f " + term('U', depth - 1) + ")"
                         : "(g " + term('U', depth - 1) + " " + term('U', depth - 1) + ")";
        case 'I':
            if (k < 3) {
                return pick(3) == 0 ? numeral(-3, 7) : constant("x");
            }
            if (k == 3) {
                return "(+ " + term('I', depth - 1) + " " + term('I', depth - 1) + ")";
            }
            if (k == 4) {
                return "(- " + term('I', depth - 1) + " " + term('I', depth - 1) + ")";
            }
            if (k == 5 && mix.arr) {
                return "(select " + term('A', depth - 1) + " " + term('I', depth - 1) + ")";
            }
            // Int terms without arrays occur only where lia is set, so uf here implies that h was
            // declared. With arrays the test above has already taken this draw for a select.
            if (k == 5 && mix.uf) {
                return "(h " + term('I', depth - 1) + ")";
            }
            // One factor is a numeral, which keeps the product linear. It may be 0, and then the
            // simplifier can drop the term below it.
            return "(* " + numeral(-2, 5) + " " + term('I', depth - 1) + ")";
        case 'R':
            if (k < 3) {
                static char const* const nums[] = {"0.0", "1.0", "(/ 1 2)", "(- 3.0)"};
                return pick(3) == 0 ? nums[pick(4)] : constant("r");
            }
            if (k < 5) {
                return "(+ " + term('R', depth - 1) + " " + term('R', depth - 1) + ")";
            }
            return "(* " + std::string(pick(2) == 0 ? "2.0" : "(/ 1 3)") + " " + term('R', depth - 1) + ")";
        case 'B': {
            if (k < 3) {
                return pick(3) == 0 ? bv_literal() : constant("b");
            }
            // Words occur only where bv is set, so with uf the function k is declared. Without uf
            // this draw falls through to the binary operators.
            if (k == 3 && mix.uf) {
                return "(k " + term('B', depth - 1) + ")";
            }
            static char const* const ops[] = {"bvadd", "bvsub", "bvand", "bvor", "bvxor", "bvmul"};
            if (k < 6) {
                return "(" + std::string(ops[pick(6)]) + " " + term('B', depth - 1) + " " + term('B', depth - 1) +
                       ")";
            }
            if (pick(2) == 0) {
                return "(" + std::string(pick(2) == 0 ? "bvnot " : "bvneg ") + term('B', depth - 1) + ")";
            }
            // The low half of one term becomes the high half of the result, the high half of
            // another the low half. Two bits and two bits keep the sort at 4 bits, which every
            // other operator here expects.
            return "(concat ((_ extract 1 0) " + term('B', depth - 1) + ") ((_ extract 3 2) " + term('B', depth - 1) +
                   "))";
        }
        default:
            if (k < 4) {
                return constant("A");
            }
            if (k < 6) {
                // Index and element are drawn at depth 0, so a chain of stores grows through the
                // array argument alone.
                return "(store " + term('A', depth - 1) + " " + term('I', 0) + " " + term('I', 0) + ")";
            }
            return "((as const (Array Int Int)) " + std::to_string(pick(3)) + ")";
        }
    }

    // The same state of the generator gives the same number on every platform, which
    // std::uniform_int_distribution would not promise. n must not be 0. ScriptRun draws its steps
    // from here as well, so one extra draw changes the rest of the script for that seed.
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng() % n); }

private:
    // An integer numeral from lo to lo + n - 1.
    std::string numeral(int lo, int n)
    {
        int v = lo + static_cast<int>(pick(static_cast<std::size_t>(n)));
        // SMT-LIB has no negative numerals: -2 has to be written as (- 2).
        return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v);
    }
    std::string literal_shallow()
    {
        std::string a = constant("p");
        if ((mix.lia || mix.arr) && pick(2) == 0) {
            // The bound runs from -2 to 2. With arrays or integers this replaces the Boolean
            // constant half the time; only otherwise is an equality of uninterpreted constants
            // considered.
            a = "(<= " + constant("x") + " " + numeral(-2, 5) + ")";
        } else if (mix.uf && pick(2) == 0) {
            a = "(= " + constant("u") + " " + constant("u") + ")";
        }
        return pick(3) == 0 ? "(not " + a + ")" : a;
    }
    std::string bv_literal()
    {
        std::string s = "#b";
        for (int i = 0; i < 4; ++i) {
            s += pick(2) == 0 ? "0" : "1";
        }
        return s;
    }
    std::string declare_const(std::string const& stem, std::string const& sort)
    {
        // The count per stem makes each name new. It is also the range constant() draws from, so
        // both must build names in the same way: stem, number, then dress().
        std::string name = dress(stem + std::to_string(declared[stem]++));
        return "(declare-fun " + name + " () " + sort + ")";
    }
    std::string constant(std::string const& stem) { return dress(stem + std::to_string(pick(declared[stem]))); }
    std::string dress(std::string const& name) const
    {
        // Row by style: x0 becomes |'x0| in style 1, x0!1 in style 4 and |.x0 x| in style 7. Row 0
        // leaves the name alone, and the last row only quotes it, which in SMT-LIB is the same
        // symbol.
        static char const* const styles[][2] = {{"", ""},   {"|'", "|"}, {"|.def_", "|"}, {"@", ""},    {"", "!1"},
                                                {".", ""},  {"|@", "!0|"}, {"|.", " x|"}, {"|'", "!2|"}, {"|", "|"}};
        return styles[style][0] + name + styles[style][1];
    }

public:
    // Must equal the number of rows in dress(), since run_series reduces the style modulo this
    // number and dress() does not test the index.
    static constexpr int kStyles = 10;
    std::string boolean_constant() { return constant("p"); }
    // A term of a sort the script has: its sort letter and its text.
    std::pair<char, std::string> any_term()
    {
        // The Boolean sort has the letter P and is always there, so the draw below has something
        // to choose from. A Boolean term is made by formula(), the others by term().
        std::string sorts = "P";
        sorts += mix.uf ? "U" : "";
        sorts += mix.lia || mix.arr ? "I" : "";
        sorts += mix.lra ? "R" : "";
        sorts += mix.bv ? "B" : "";
        sorts += mix.arr ? "A" : "";
        char c = sorts[pick(sorts.size())];
        return {c, c == 'P' ? formula(1) : term(c, 2)};
    }

private:
    Mix mix;
    std::mt19937 rng;
    int style;
    std::map<std::string, int> declared;
};

// --- one option setting ----------------------------------------------------------

struct Setting {
    // Set on the configuration in this order. random_setting() also changes an entry by its
    // position, so the first ones must keep their places.
    std::vector<std::pair<std::string, std::string>> options;
    // The value of unsat_core_generation: 0 asks for no cores, 2 has them made with the extractor
    // handed in by check_core, and 1 makes the proofs checked as well.
    int cores = 0;
    bool proofs = false;

    std::string describe() const
    {
        std::string s;
        for (auto const& o : options) {
            s += o.first + "=" + o.second + " ";
        }
        return s;
    }
};

Setting random_setting(std::mt19937& rng)
{
    Setting s;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    s.options.push_back({"model_generation", "true"});
    // BRON_INC_ARR_MODE1=0 keeps the lemmas-on-demand array engine out.
    s.options.push_back({"theory.arr.mode", knob("BRON_INC_ARR_MODE1", 1) != 0 ? std::to_string(pick(2)) : "0"});
    s.options.push_back({"dpll.preprocessor.mode", std::to_string(pick(3))});
    s.options.push_back({"theory.bv.eager", pick(2) == 0 ? "true" : "false"});
    s.options.push_back({"preprocessor.toplevel_propagation", pick(2) == 0 ? "true" : "false"});
    s.proofs = pick(2) == 0;
    s.options.push_back({"proof_generation", s.proofs ? "true" : "false"});
    // Half the settings ask for no core; the others spread over the methods 1 to 3.
    s.cores = pick(2) == 0 ? 0 : 1 + pick(3);
    // Proofs and SAT-level preprocessing are refused together: mostly not asked.
    if ((s.proofs || s.cores == 1) && pick(4) != 0) {
        // Entry 2 is dpll.preprocessor.mode, the third one pushed above; a new option put before
        // it would make this line overwrite the wrong one. One time in four the drawn mode stays,
        // so the refusal is met as well.
        s.options[2].second = "0";
    }
    s.options.push_back({"unsat_core_generation", std::to_string(s.cores)});
    // Core method 1 has its proof checked even when proof_generation was drawn false. This comes
    // after the option was pushed, so the library still gets the value that was drawn.
    s.proofs = s.proofs || s.cores == 1;
    return s;
}

// More of the settings a caller may switch, drawn from a stream of their own
// so that a seed keeps the settings above. BRON_INC_WIDE=0 leaves them out.
void widen_setting(Setting& s, unsigned seed)
{
    if (knob("BRON_INC_WIDE", 1) == 0) {
        return;
    }
    std::mt19937 rng(seed * 104729u + 17u);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto flag = [&]() -> std::string { return pick(2) == 0 ? "true" : "false"; };
#if BRON_MACOS_BUILD
    // Either branch draws exactly one number, so the options below are the same for a seed on
    // every platform even where this one differs.
    int const simplification = pick(16);
#else
    int const simplification = pick(32);
#endif
    s.options.push_back({"preprocessor.simplification", std::to_string(simplification)});
    s.options.push_back({"preprocessor.free_input_propagation", flag()});
    s.options.push_back({"preprocessor.partial_nnf_conversion", flag()});
    s.options.push_back({"preprocessor.ite_minimization", flag()});
    s.options.push_back({"theory.eq_propagation", flag()});
    // Policy 3 turns theory combination off: not a setting that owes right answers.
    s.options.push_back({"theory.interface_eq_policy", std::to_string(pick(3))});
    s.options.push_back({"theory.euf.dyn_ack", std::to_string(pick(3))});
    s.options.push_back({"theory.la.split_rat_eq", flag()});
    s.options.push_back({"theory.bv.bit_blast_mode", std::to_string(pick(3))});
    s.options.push_back({"theory.arr.lazy_lemmas", flag()});
    s.options.push_back({"random_seed", std::to_string(1 + pick(1000))});
}

// BRON_INC_OPTIONS over the options drawn; the checks follow the core
// method and the proofs it sets.
void override_setting(Setting& s)
{
    // A key already present is replaced in place, and an unknown one is added at the end.
    for (bron::test::KnobOption const& o : bron::test::knob_options("BRON_INC_OPTIONS")) {
        bool found = false;
        for (auto& have : s.options) {
            if (have.first == o.key) {
                have.second = o.value;
                found = true;
            }
        }
        if (!found) {
            s.options.push_back({o.key, o.value});
        }
    }
    for (auto const& o : s.options) {
        if (o.first == "unsat_core_generation") {
            s.cores = std::atoi(o.second.c_str());
        }
    }
    // Worked out anew from the final options, so that a knob which turns proofs off also turns off
    // their check. Without the knob this gives back what random_setting() chose.
    s.proofs = s.cores == 1;
    for (auto const& o : s.options) {
        if (o.first == "proof_generation" && o.second == "true") {
            s.proofs = true;
        }
    }
}

// Counts over a run.
struct Counts {
    int scripts = 0, checks = 0, sat = 0, unsat = 0, models = 0, cores = 0, unsat_assumptions = 0, proofs = 0,
        proof_lemmas = 0, proof_hyps = 0, oracle = 0, refused = 0, values = 0, stopped = 0, snapshots = 0, entries = 0;
    // How often each refusal message came, so that a summary shows which settings were never
    // really exercised.
    std::map<std::string, int> refusals;
    std::string text() const
    {
        std::ostringstream o;
        o << scripts << " scripts, " << checks << " checks (" << sat << " sat, " << unsat << " unsat), " << models
          << " models evaluated (" << entries << " iterator entries), " << cores << " cores, " << unsat_assumptions
          << " unsat-assumption sets, " << proofs << " proofs (" << proof_lemmas << " theory lemmas, " << proof_hyps
          << " input clauses checked), " << oracle << " z3 answers, " << values << " values of other terms, "
          << snapshots << " snapshot evaluations, " << stopped << " stopped checks, " << refused << " refusals";
        for (auto const& r : refusals) {
            o << "\n  refused " << r.second << "x: " << r.first;
        }
        return o.str();
    }
};

// Runs one script under one setting; failures are reported with the script.
class ScriptRun {
public:
    ScriptRun(Mix const& mix, Setting const& setting, unsigned seed, int steps, bool oracle, Counts& counts)
        : gen(mix, seed), setting(setting), steps(steps), oracle(oracle), counts(counts), snapshot_rng(seed * 31u + 7u)
    {
    }
    // The wider run: names dressed as system names, resets, pops to level
    // 0, deep stacks, a growing set of assumptions with repeats, values of
    // terms no formula holds.
    ScriptRun(Mix const& mix, Setting const& setting, unsigned seed, int steps, bool oracle, Counts& counts,
              int style)
        : gen(mix, seed, style), setting(setting), steps(steps), oracle(oracle), counts(counts), wide(true),
          snapshot_rng(seed * 31u + 7u)
    {
    }

    void go()
    {
        bron_config cfg = bron_create_config();
        for (auto const& o : setting.options) {
            ASSERT_EQ(0, bron_set_option(cfg, o.first.c_str(), o.second.c_str())) << o.first;
        }
        env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        if (BRON_ERROR_ENV(env)) {
            // Some combinations of options are turned down when the environment is made. Those
            // count as refusals and the script ends without being counted; any other message is a
            // failure.
            std::string msg = bron_last_error_message(env);
            ASSERT_TRUE(is_refusal(msg)) << msg << "\n" << where();
            refused(msg);
            return;
        }
        declare(gen.declarations());
        // One frame for the base level, which is never popped. From here on the frames number one
        // more than the library's backtrack points, and check() compares the two.
        frames.assign(1, {});
        for (int i = 0; i < steps && !stopped; ++i) {
            step();
        }
        // A script that was not cut short ends with a plain check, so even one that drew no check
        // on the way tests something.
        if (!stopped) {
            check({});
        }
        // Must come before the environment is destroyed: it evaluates the snapshots one last time
        // and their terms belong to this environment.
        drop_snapshots();
        bron_destroy_env(env);
        ++counts.scripts;
    }

private:
    std::string where() const { return "setting: " + setting.describe() + "\nscript:\n" + script.str(); }

    void declare(std::string const& text)
    {
        // Grows and never shrinks, also when the level of a declaration is popped. z3, the
        // collection step and redeclare() all get the full list.
        decls += text;
        script << text << "\n";
        EXPECT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(env, text.c_str()))) << bron_last_error_message(env);
    }

    bron_term parse(std::string const& text)
    {
        bron_term t = bron_from_string(env, text.c_str());
        EXPECT_FALSE(BRON_ERROR_TERM(t)) << text << ": " << bron_last_error_message(env);
        return t;
    }

    void step()
    {
        // Of the first 20 values 8 assert, 2 push, 1 pops, 1 declares, 3 check and 5 check under
        // assumptions. A wide run adds ten more, so a third of its steps go to wide_step().
        std::size_t k = gen.pick(wide ? 30 : 20);
        if (k >= 20) {
            wide_step(k);
        } else if (k < 8) {
            std::string text = gen.formula();
            bron_term f = parse(text);
            script << "(assert " << text << ")\n";
            EXPECT_EQ(0, bron_assert_formula(env, f)) << bron_last_error_message(env);
            // The term goes to the library's own checks and the text to z3, so the two must stay
            // together and say the same.
            frames.back().push_back({f, text});
        } else if (k < 10) {
            script << "(push 1)\n";
            EXPECT_EQ(0, bron_push_backtrack_point(env));
            frames.emplace_back();
        } else if (k < 11) {
            // At the base level there is nothing to pop and the step does nothing.
            if (frames.size() > 1) {
                script << "(pop 1)\n";
                EXPECT_EQ(0, bron_pop_backtrack_point(env));
                frames.pop_back();
                check_snapshots();
            }
        } else if (k < 12) {
            declare(gen.fresh_declaration());
        } else if (k < 15) {
            check({});
        } else {
            std::vector<std::pair<bron_term, std::string>> assumed;
            // One to three attempts. add_assumption() may turn some down, and if none is left the
            // check is a plain one.
            for (std::size_t n = 1 + gen.pick(3); n > 0; --n) {
                add_assumption(assumed);
            }
            check(assumed);
        }
    }

    // A random literal to assume, unless the simplifier folded it into a
    // connective or a constant, which is no assumption a caller could make.
    void add_assumption(std::vector<std::pair<bron_term, std::string>>& assumed)
    {
        std::string a = gen.atom();
        bron_term t = parse(a);
        // Looks through one negation, because an assumption may be an atom or its negation. What
        // is tested below is the term the parser made, not the text, since simplification may have
        // changed its form.
        bron_term atom = bron_term_is_not(env, t) ? bron_term_get_arg(t, 0) : t;
        if (bron_term_is_true(env, atom) || bron_term_is_false(env, atom) || bron_term_is_and(env, atom) ||
            bron_term_is_or(env, atom) || bron_term_is_iff(env, atom) || bron_term_is_not(env, atom)) {
            return;
        }
        if (gen.pick(3) == 0) {
            // Term and text are negated together, so that z3 is asked the same question as the
            // library.
            t = bron_make_not(env, t);
            a = "(not " + a + ")";
        }
        assumed.push_back({t, a});
    }

    void wide_step(std::size_t k)
    {
        switch (k) {
        case 20: // reset: the declarations stay, every formula and level goes
            // The snapshots are evaluated and released first, while the formulas they hold are
            // still in place. The growing assumptions are kept, so later checks use terms made
            // before the reset.
            drop_snapshots();
            script << "(reset-assertions)\n";
            EXPECT_EQ(0, bron_reset_env(env)) << bron_last_error_message(env);
            frames.assign(1, {});
            break;
        case 21: // back to level 0, then a check
            while (frames.size() > 1) {
                script << "(pop 1)\n";
                EXPECT_EQ(0, bron_pop_backtrack_point(env)) << bron_last_error_message(env);
                frames.pop_back();
            }
            check({});
            break;
        case 22: // a deep stack, a formula now and then
            // 8 to 47 new levels, about one in eight of them with a formula, so most levels are
            // empty.
            for (std::size_t n = 8 + gen.pick(40); n > 0; --n) {
                script << "(push 1)\n";
                EXPECT_EQ(0, bron_push_backtrack_point(env));
                frames.emplace_back();
                if (gen.pick(8) == 0) {
                    std::string text = gen.formula(1);
                    script << "(assert " << text << ")\n";
                    bron_term f = parse(text);
                    EXPECT_EQ(0, bron_assert_formula(env, f)) << bron_last_error_message(env);
                    frames.back().push_back({f, text});
                }
            }
            break;
        case 23: // a pop of many levels at once
            // At most frames.size() - 1 levels, so the base frame stays. The snapshots are looked
            // at only after the last pop.
            for (std::size_t n = gen.pick(frames.size()); n > 0; --n) {
                script << "(pop 1)\n";
                EXPECT_EQ(0, bron_pop_backtrack_point(env));
                frames.pop_back();
            }
            check_snapshots();
            break;
        case 24: // the same name declared again: the same symbol, or a clear refusal
            redeclare();
            break;
        case 25: { // a collection keeping the assumptions; the formulas are the library's to keep
            // It rebuilds the solver as a reset does: the snapshots end.
            drop_snapshots();
            // The growing set lives on across steps, so its terms must be named here to outlast
            // the collection. Repeats in it are passed on as they are.
            std::vector<bron_term> keep;
            for (auto const& a : growing) {
                keep.push_back(a.first);
            }
            script << "; collection\n";
            EXPECT_EQ(0, bron_gc_env(env, keep.data(), keep.size())) << bron_last_error_message(env);
            // The symbols no kept term held are gone: declared anew.
            EXPECT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(env, decls.c_str()))) << bron_last_error_message(env);
            break;
        }
        case 26: // a check the caller stops after some polls, then the next ones
            // Stops after 1 to 40 polls. The steps that follow show whether the environment still
            // answers rightly after an interrupted check.
            check({}, 1 + static_cast<int>(gen.pick(40)));
            break;
        default: // the growing set of assumptions, now and then one twice
            // Kept from step to step, so successive checks share most of their assumptions. It
            // starts over once it has passed ten, or by a draw of one in six.
            if (growing.size() > 10 || gen.pick(6) == 0) {
                growing.clear();
            }
            add_assumption(growing);
            if (!growing.empty() && gen.pick(3) == 0) {
                // Puts a copy of an assumption already there at the end, so the library gets the
                // same term twice in one call.
                growing.push_back(growing[gen.pick(growing.size())]);
            }
            check(growing);
            break;
        }
    }

    // Every declaration read again (the same names, the same sorts), and one
    // name declared with another sort: the same symbols as before, and a
    // clear refusal of the other sort.
    void redeclare()
    {
        std::string name = gen.boolean_constant();
        // Taken before anything is read again, so that the pointers below tell whether the name
        // still means the same symbol.
        bron_term before = parse(name);
        script << "; the declarations read again\n";
        EXPECT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(env, decls.c_str()))) << bron_last_error_message(env)
                                                                              << "\n" << where();
        EXPECT_EQ(before.ptr, parse(name).ptr) << name << " names another symbol\n" << where();
        // The name is a Boolean constant and no constant of the scripts has this array sort, so
        // the declaration clashes in every mix.
        std::string other = "(declare-fun " + name + " () (Array Int Bool))";
        EXPECT_TRUE(BRON_ERROR_TERM(bron_from_smtlib2(env, other.c_str()))) << other << "\n" << where();
        // The refused declaration must leave no trace: the name still has to lead to the first
        // symbol.
        EXPECT_EQ(before.ptr, parse(name).ptr) << name << " names another symbol\n" << where();
    }

    std::vector<bron_term> live() const
    {
        // The asserted formulas from the base level upwards. Assumptions are not among them;
        // callers add those themselves where they count.
        std::vector<bron_term> out;
        for (auto const& fr : frames) {
            for (auto const& f : fr) {
                out.push_back(f.first);
            }
        }
        return out;
    }

    // The answer z3 gives to the live formulas under the assumptions.
    int z3_answer(std::vector<std::pair<bron_term, std::string>> const& assumed)
    {
        // z3 gets one flat script: all declarations and the formulas still on the stack, without
        // pushes and pops. It therefore answers from scratch what the library answers
        // incrementally.
        std::string s = "(set-option :produce-models false)" + decls;
        for (auto const& fr : frames) {
            for (auto const& f : fr) {
                s += "(assert " + f.second + ")";
            }
        }
        for (auto const& a : assumed) {
            s += "(assert " + a.second + ")";
        }
        s += "(check-sat)";
        std::string r = bron::test::run_z3(s);
        ++counts.oracle;
        // 1 and 0 are compared with the library's answer directly, so they must equal BRON_SAT and
        // BRON_UNSAT. Any other output gives -1, which the caller takes as no opinion.
        return r == "sat" ? 1 : r == "unsat" ? 0 : -1;
    }

    static int stop_after(void* data)
    {
        // Counts down the caller's variable and asks to stop once it reaches 0. It goes on saying
        // stop after that, and check() reads the variable afterwards to see whether the test has
        // fired.
        int& polls = *static_cast<int*>(data);
        return --polls <= 0 ? 1 : 0;
    }

    // polls > 0: the caller's termination test stops the check after that
    // many polls; an unknown answer is then no failure.
    void check(std::vector<std::pair<bron_term, std::string>> const& assumed, int polls = 0)
    {
        std::vector<bron_term> terms;
        script << (assumed.empty() ? "(check-sat" : "(check-sat-assuming (");
        for (auto const& a : assumed) {
            terms.push_back(a.first);
            script << " " << a.second;
        }
        script << (assumed.empty() ? ")\n" : "))\n");
        if (knob("BRON_INC_DEBUG", 0) != 0) {
            // A checked build stops inside a check: the script so far comes first.
            std::fprintf(stderr, "%s\n---\n", where().c_str());
        }
        // Frames and backtrack points must run in step, or live() would give a different set of
        // formulas from the one the library solves.
        EXPECT_EQ(frames.size() - 1, bron_num_backtrack_points(env)) << where();
        check_snapshots();
        bool const stoppable = polls > 0;
        if (stoppable) {
            script << "; stopped after " << polls << " polls\n";
            // The library is given the address of a parameter of this call, so the test has to be
            // taken out again right after the solve, before any return.
            EXPECT_EQ(0, bron_set_termination_test(env, stop_after, &polls));
        }
        int r = assumed.empty() ? bron_solve(env) : bron_solve_with_assumptions(env, terms.data(), terms.size());
        if (stoppable) {
            EXPECT_EQ(0, bron_set_termination_test(env, nullptr, nullptr));
        }
        ++counts.checks;
        // An unknown answer is excused only when the countdown ran out. With polls left the caller
        // did not stop the check, and the answer is handled as for any other check. A check that
        // finishes in time is verified in full.
        if (r == BRON_UNKNOWN && stoppable && polls <= 0) {
            ++counts.stopped;
            return;
        }
        if (r == BRON_UNKNOWN) {
            std::string msg = bron_last_error_message(env);
            if (is_refusal(msg)) {
                refused(msg);
                // After a refusal the script ends, since the later checks run under the same
                // setting.
                stopped = true;
                return;
            }
            ADD_FAILURE() << "no answer: '" << msg << "'\n" << where();
            stopped = true;
            return;
        }
        (r == BRON_SAT ? counts.sat : counts.unsat) += 1;
        if (oracle) {
            int z = z3_answer(assumed);
            if (z >= 0) {
                EXPECT_EQ(z, r) << "z3 disagrees\n" << where();
                // When the answer itself is wrong, checking a model or a core for it would only
                // add more failures.
                if (z != r) {
                    stopped = true;
                    return;
                }
            }
        }
        if (r == BRON_SAT) {
            check_model(terms);
        } else {
            check_unsat(terms);
        }
    }

    void check_model(std::vector<bron_term> const& assumed)
    {
        // One evaluator for the formulas, the iterator and the extra terms, so that function
        // values are held against each other across all of them.
        Evaluator ev(env);
        std::vector<bron_term> all = live();
        all.insert(all.end(), assumed.begin(), assumed.end());
        for (bron_term f : all) {
            try {
                // A value that is not Boolean leaves b at false and so is reported as well.
                if (!ev.eval(f).b) {
                    ADD_FAILURE() << "the model falsifies " << repr(f) << "\n" << where();
                    stopped = true;
                    return;
                }
            } catch (EvalError const& e) {
                ADD_FAILURE() << "model: " << e.what << "\n" << where();
                stopped = true;
                return;
            }
        }
        ++counts.models;
        check_iterator(ev);
        // Taken before the extra terms below are parsed, and with the assumptions among the
        // formulas, because the model has to satisfy those too.
        take_snapshot(all);
        // Terms no formula holds, some over constants no formula names: the
        // library's value of the whole against the value built from its leaves.
        for (int i = 0; wide && i < 3 && !stopped; ++i) {
            std::string text = gen.any_term().second;
            bron_term t = parse(text);
            try {
                // Built from the leaves by the evaluator's own operators. The line below asks the
                // library for the whole term; the two meet only in the values of the leaves.
                std::string mine = ev.eval(t).key();
                std::string its = ev.leaf(t).key();
                if (mine != its) {
                    ADD_FAILURE() << "the value of " << text << " is " << its << ", its leaves make " << mine << "\n"
                                  << where();
                    stopped = true;
                }
            } catch (EvalError const& e) {
                ADD_FAILURE() << "value of " << text << ": " << e.what << "\n" << where();
                stopped = true;
            }
            ++counts.values;
        }
    }

    // Every entry the model's iterator hands out is the value its term has
    // by the values of its leaves.
    void check_iterator(Evaluator& ev)
    {
        // The iterator must be destroyed here, so failures inside the loop break or set stopped
        // and do not return.
        bron_model_iterator it = bron_create_model_iterator(env);
        if (BRON_ERROR_MODEL_ITERATOR(it)) {
            ADD_FAILURE() << "no model iterator: " << bron_last_error_message(env) << "\n" << where();
            stopped = true;
            return;
        }
        while (!stopped && bron_model_iterator_has_next(it)) {
            bron_term t{nullptr};
            bron_term v{nullptr};
            if (bron_model_iterator_next(it, &t, &v) != 0) {
                ADD_FAILURE() << "the model iterator failed: " << bron_last_error_message(env) << "\n" << where();
                stopped = true;
                break;
            }
            try {
                // For a constant or an application this compares two ways of asking the library,
                // the iterator and the single value. For a compound term it compares the entry
                // with a value computed here.
                std::string its = ev.value_of(v, t).key();
                std::string mine = ev.eval(t).key();
                if (its != mine) {
                    ADD_FAILURE() << "the model iterator gives " << repr(t) << " the value " << its
                                  << ", its leaves make " << mine << "\n"
                                  << where();
                    stopped = true;
                }
            } catch (EvalError const& e) {
                ADD_FAILURE() << "model iterator: " << e.what << "\n" << where();
                stopped = true;
            }
            ++counts.entries;
        }
        bron_destroy_model_iterator(it);
    }

    // A snapshot of the model of a sat check, with the formulas it held:
    // later pops and checks leave it a model of them.
    struct Snapshot {
        // A plain handle that copies do not own. It is released in two places: take_snapshot() for
        // the oldest one and drop_snapshots() for the rest.
        bron_model model;
        std::vector<bron_term> formulas;
        std::size_t at;
    };

    void take_snapshot(std::vector<bron_term> const& held)
    {
        // About one sat answer in three is kept.
        if (snapshot_rng() % 3 != 0) {
            return;
        }
        bron_model m = bron_get_model(env);
        if (BRON_ERROR_MODEL(m)) {
            ADD_FAILURE() << "no snapshot of a model: " << bron_last_error_message(env) << "\n" << where();
            stopped = true;
            return;
        }
        script << "; snapshot " << snapshots_taken++ << " of the model\n";
        // The number is the one just written into the script, before the increment, so a failure
        // message can be matched to its place there.
        snapshots.push_back({m, held, snapshots_taken - 1});
        // At most three are kept, as each is evaluated again at every check and after pops. The
        // oldest handle is released before its entry goes.
        if (snapshots.size() > 3) {
            bron_destroy_model(snapshots.front().model);
            snapshots.erase(snapshots.begin());
        }
    }

    void check_snapshots()
    {
        for (Snapshot const& m : snapshots) {
            // A new evaluator each time: with an old memo the values would not be read from the
            // snapshot again, and a change in it would go unseen.
            Evaluator ev(env, m.model);
            for (bron_term f : m.formulas) {
                if (stopped) {
                    return;
                }
                try {
                    if (!ev.eval(f).b) {
                        ADD_FAILURE() << "snapshot " << m.at << " falsifies " << repr(f) << " now\n" << where();
                        stopped = true;
                    }
                } catch (EvalError const& e) {
                    ADD_FAILURE() << "snapshot " << m.at << ": " << e.what << "\n" << where();
                    stopped = true;
                }
            }
            ++counts.snapshots;
        }
    }

    void drop_snapshots()
    {
        // A last look at each snapshot before its handle is released. Callers use this ahead of
        // whatever ends the snapshots' life: a reset, a collection or the end of the environment.
        check_snapshots();
        for (Snapshot const& m : snapshots) {
            bron_destroy_model(m.model);
        }
        snapshots.clear();
    }

    void expect_unsat(std::vector<bron_term> const& set, char const* what)
    {
        // Anything but unsat is a failure, an unknown answer included, because the claim has then
        // not been confirmed.
        int r = fresh_answer(env, set);
        if (r != BRON_UNSAT) {
            ADD_FAILURE() << what << " is not unsat (fresh answer " << r << ")\n" << where();
            stopped = true;
        }
    }

    void check_unsat(std::vector<bron_term> const& assumed)
    {
        if (!assumed.empty()) {
            std::size_t n = 0;
            bron_term* failed = bron_get_unsat_assumptions(env, &n);
            if (failed == nullptr) {
                ADD_FAILURE() << "no unsat assumptions: " << bron_last_error_message(env) << "\n" << where();
                stopped = true;
                return;
            }
            // The library names only the assumptions that took part, and they need the asserted
            // formulas to be contradictory. So the live formulas go into the set with them.
            std::vector<bron_term> set = live();
            for (std::size_t i = 0; i < n; ++i) {
                bool given = false;
                for (bron_term a : assumed) {
                    // Compared by pointer: the library must hand back the very terms it was given,
                    // not equivalents of them.
                    given = given || a.ptr == failed[i].ptr;
                }
                EXPECT_TRUE(given) << repr(failed[i]) << " was not assumed\n" << where();
                set.push_back(failed[i]);
            }
            // The array is the caller's to free. The terms copied into the set stay usable, since
            // they belong to the environment.
            bron_free(failed);
            expect_unsat(set, "the live formulas with the unsat assumptions");
            ++counts.unsat_assumptions;
        }
        // The core and the proof are asked for while the unsat answer is still the last one.
        // fresh_answer() works in another environment, so the check above does not disturb this
        // one.
        if (setting.cores != 0 && !stopped) {
            check_core(assumed);
        }
        if (setting.proofs && !stopped) {
            check_proof(assumed);
        }
    }

    void refused(std::string const& what)
    {
        ++counts.refused;
        ++counts.refusals[what];
    }

    void check_core(std::vector<bron_term> const& assumed)
    {
        std::size_t n = 0;
        ExtractorRecord rec;
        // Only method 2 takes a function that reduces the clause set; rec notes what it was
        // handed. The other methods leave rec as it was made.
        bron_term* core = setting.cores == 2 ? bron_get_unsat_core_ext(env, &n, library_extractor, &rec)
                                             : bron_get_unsat_core(env, &n);
        if (core == nullptr) {
            std::string msg = bron_last_error_message(env);
            // Looked at before the message: a satisfiable clause set given to the extractor is a
            // failure even when the message would pass for a refusal.
            if (rec.satisfiable) {
                ADD_FAILURE() << "the extractor was handed a satisfiable clause set (" << rec.clauses
                              << " clauses)\n"
                              << where();
                stopped = true;
            } else if (is_refusal(msg)) {
                refused(msg);
            } else {
                ADD_FAILURE() << "no core: '" << msg << "'\n" << where();
                stopped = true;
            }
            return;
        }
        std::vector<bron_term> set(core, core + n);
        bron_free(core);
        std::vector<bron_term> all = live();
        for (bron_term c : set) {
            bool asserted = false;
            for (bron_term f : all) {
                // Every member has to be a formula now on the stack, by pointer. One from a popped
                // level would show here.
                asserted = asserted || f.ptr == c.ptr;
            }
            EXPECT_TRUE(asserted) << repr(c) << " in the core is no live formula\n" << where();
        }
        // The core names asserted formulas only, so after a check under assumptions it is
        // contradictory only together with them.
        set.insert(set.end(), assumed.begin(), assumed.end());
        expect_unsat(set, "the core with the assumptions");
        ++counts.cores;
    }

    void check_proof(std::vector<bron_term> const& assumed)
    {
        bron_proof_manager pm = bron_get_proof_manager(env);
        if (BRON_ERROR_PROOF_MANAGER(pm)) {
            std::string msg = bron_last_error_message(env);
            if (is_refusal(msg)) {
                refused(msg);
                return;
            }
            ADD_FAILURE() << "no proof for an unsat answer: '" << msg << "'\n" << where();
            stopped = true;
            return;
        }
        bron_proof root = bron_get_proof(pm);
        ProofChecker checker(env);
        // replay() returns an empty text when the proof goes through, and it fills the lists of
        // lemmas and input clauses used below.
        std::string err = BRON_ERROR_PROOF(root) ? "no proof root" : checker.replay(root);
        if (!err.empty()) {
            ADD_FAILURE() << "proof: " << err << "\n" << where();
            stopped = true;
        }
        std::size_t budget = 40;
        for (auto const& lemma : checker.lemmas) {
            if (stopped || budget-- == 0) {
                break;
            }
            std::vector<bron_term> negation;
            bool witness = false;
            for (bron_term l : lemma) {
                // A clause is valid exactly when the negations of all its literals cannot hold
                // together. For (not a) or b the set is a and not b, after simplification, and it
                // must be unsat without any of the script's formulas.
                negation.push_back(bron_make_not(env, l));
                witness = witness || mentions_system_symbol(l, ".array_witness") || mentions_system_symbol(l, ".idx");
            }
            // An extensionality lemma reads both arrays at an index of its
            // own (each array engine names it its way): it holds by that
            // index's choice, not by the theory alone.
            if (witness) {
                continue;
            }
            expect_unsat(negation, ("the negated theory lemma of " + std::to_string(lemma.size()) + " literals").c_str());
            ++counts.proof_lemmas;
        }
        std::vector<bron_term> base = live();
        base.insert(base.end(), assumed.begin(), assumed.end());
        for (auto const& hyp : checker.hyps) {
            if (stopped || budget-- == 0) {
                break;
            }
            // An input clause need not be valid by itself, only follow from the formulas and
            // assumptions. So its negated literals are added to a fresh copy of those, and the
            // whole must be unsat.
            std::vector<bron_term> set = base;
            bool own = false;
            for (bron_term l : hyp) {
                set.push_back(bron_make_not(env, l));
                own = own || mentions_system_symbol(l);
            }
            // A clause over the system's own symbols (labels, proxies) is a
            // definition: it holds by construction, not by the formulas.
            if (!own) {
                expect_unsat(set, "the formulas with a negated input clause of the proof");
                ++counts.proof_hyps;
            }
        }
        bron_destroy_proof_manager(pm);
        ++counts.proofs;
    }

    bool mentions_system_symbol(bron_term t, std::string const& prefix = ".") const
    {
        // Only symbols without arguments are compared, and only at their start: .def_3 matches the
        // default prefix but not .idx. For an application the arguments are searched and the
        // function's own name is not looked at.
        if (bron_term_arity(t) == 0) {
            return repr(t).compare(0, prefix.size(), prefix) == 0;
        }
        for (std::size_t i = 0; i < bron_term_arity(t); ++i) {
            if (mentions_system_symbol(bron_term_get_arg(t, i), prefix)) {
                return true;
            }
        }
        return false;
    }

    // Refusals the library announces for a setting it does not serve; each
    // is counted and named in the run's summary.
    static bool is_refusal(std::string const& msg)
    {
        // Told apart by the wording of the message alone. An empty or new message is no refusal
        // and makes the test fail, so a change of these texts in the library has to be followed
        // here.
        return msg.find("not supported") != std::string::npos || msg.find("not compatible") != std::string::npos ||
               msg.find("does not support") != std::string::npos || msg.find("not available") != std::string::npos;
    }

    Generator gen;
    Setting setting;
    int steps;
    bool oracle;
    // Belongs to run_series and gathers the numbers of all its scripts, so it must outlive this
    // object.
    Counts& counts;
    bool wide = false;
    // Assumptions carried from one wide step to the next, with their text for z3.
    std::vector<std::pair<bron_term, std::string>> growing;
    // A stream of its own, so that deciding on snapshots takes no number from the generator and a
    // seed keeps its script.
    std::mt19937 snapshot_rng;
    std::vector<Snapshot> snapshots;
    std::size_t snapshots_taken = 0;
    bron_env env{nullptr};
    std::string decls;
    std::ostringstream script;
    // One entry per level, each with the formulas asserted there, as term and text. Popping a
    // level drops its entry and with it those formulas from live().
    std::vector<std::vector<std::pair<bron_term, std::string>>> frames;
    // Set by the first failure that makes going on pointless, and by a refusal. go() and the loops
    // test it and leave early, but still release what they hold.
    bool stopped = false;
};

// BRON_INC_ARRAYS=0 leaves the array mixes out.
std::vector<Mix> const kMixes = {
    {"QF_UF", true, false, false, false, false},  {"QF_LIA", false, true, false, false, false},
    {"QF_LRA", false, false, true, false, false}, {"QF_BV", false, false, false, true, false},
    {"QF_AX", false, false, false, false, true},  {"QF_UFLIA", true, true, false, false, false},
    {"QF_UFBV", true, false, false, true, false}, {"QF_AUFLIA", true, true, false, false, true},
    {"QF_UFLRA", true, false, true, false, false},
};

// Runs rounds scripts from seed base over the mixes; wide: the wider steps
// and names dressed in one of the generator's styles.
void run_series(std::vector<Mix> const& mixes, unsigned base, int rounds, bool wide)
{
    int steps = knob("BRON_INC_STEPS", 16);
    bool oracle = knob("BRON_INC_Z3", 1) != 0;
    if (oracle && !bron::test::z3_installed()) {
        // The model, core and proof checks stand without it, except under CI.
        ASSERT_FALSE(bron::test::oracle_required()) << "z3 not installed (CI is set: scripts/deps.sh installs it)";
        // Without z3 a wrong sat answer can still show in its model. A wrong unsat answer is left
        // to the checks of assumptions, core and proof.
        oracle = false;
    }
    Counts counts;
    for (int round = 0; round < rounds; ++round) {
        unsigned seed = base + static_cast<unsigned>(round);
        // Mix, setting and script follow from the seed alone, so a failing one can be run again by
        // starting there with one round. The mix depends on the number of mixes too: leaving the
        // arrays out assigns the seeds differently.
        std::mt19937 rng(seed * 7919u);
        Mix const& mix = mixes[seed % mixes.size()];
        Setting setting = random_setting(rng);
        widen_setting(setting, seed);
        override_setting(setting);
        SCOPED_TRACE(std::string(mix.name) + " seed " + std::to_string(seed));
        if (wide) {
            // The style changes every seven seeds: 1 to 6 use the plain names, 7 to 13 style 1,
            // and seed 23 gives 23 / 7 = 3. So each style meets several mixes.
            ScriptRun(mix, setting, seed, steps, oracle, counts, static_cast<int>(seed / 7 % Generator::kStyles)).go();
        } else {
            ScriptRun(mix, setting, seed, steps, oracle, counts).go();
        }
        // Covers failures from anywhere in the test, also an ASSERT in go(), which leaves only
        // that function.
        if (::testing::Test::HasFailure() && knob("BRON_INC_KEEP_GOING", 0) == 0) {
            break;
        }
        if (knob("BRON_INC_VERBOSE", 0) != 0 && round % 100 == 99) {
            std::printf("after %d rounds: %s\n", round + 1, counts.text().c_str());
            std::fflush(stdout);
        }
    }
    if (knob("BRON_INC_VERBOSE", 0) != 0) {
        std::printf("%s\n", counts.text().c_str());
    }
    // Keeps a run from passing empty-handed, for instance when every setting was refused. A run by
    // hand with very few scripts can fail here for lack of one of the two answers.
    EXPECT_GT(counts.sat, 0);
    EXPECT_GT(counts.unsat, 0);
}

TEST(CApiIncrementalRandom, ModelsCoresProofsAndAnswersHold)
{
    std::vector<Mix> mixes;
    for (Mix const& m : kMixes) {
        // Tests the flag and not the name, so a new mix with arrays is left out by the knob as
        // well.
        if (!m.arr || knob("BRON_INC_ARRAYS", 1) != 0) {
            mixes.push_back(m);
        }
    }
    run_series(mixes, static_cast<unsigned>(knob("BRON_INC_SEED", 1)), knob("BRON_INC_ROUNDS", 10), false);
}

// Every theory in one script, resets, pops to level 0, deep stacks, a
// growing set of assumptions, values of other terms, declarations read
// again, names like the system's own. Knobs: BRON_INC_WIDE_SEED,
// BRON_INC_WIDE_ROUNDS, and the ones above.
TEST(CApiIncrementalRandom, WideScriptsOverAllTheoriesHold)
{
    // Each of these has bit-vectors beside at least one other theory, and the second sets all five
    // flags.
    std::vector<Mix> const mixes = {
        {"QF_AUFBVLIA", true, true, false, true, true},
        {"QF_AUFBVLIRA", true, true, true, true, true},
        {"QF_UFBVLIA", true, true, false, true, false},
        {"QF_ABV", false, false, false, true, true},
    };
    run_series(mixes, static_cast<unsigned>(knob("BRON_INC_WIDE_SEED", 1)), knob("BRON_INC_WIDE_ROUNDS", 2), true);
}

} // namespace
