#ifndef BRON_TESTS_RANDOM_ARRAY_SCRIPTS_H
#define BRON_TESTS_RANDOM_ARRAY_SCRIPTS_H

// Random QF_AX formulas for the array tests of both builds, and a model
// check that does not trust the solver: every assertion is evaluated from
// the model values of its constants alone.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "foundation/exception.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term_manager.h"
#include "z3_oracle.h"

namespace bron {
namespace test {

// The sorts of one script.
enum class ArraySorts {
    UNINTERPRETED, // I to E
    INT, // Int to Int, with numerals and a constant array
    BV2, // 2-bit vectors to 2-bit vectors, with numerals and a constant array
    BOOL_CELLS, // Bool to E, indexed by true and false only
    BOOL_FORMULAS, // Bool to E, indexed by Boolean constants and formulas too
    LIA, // Int to Int with linear arithmetic: sums, if-then-else, comparisons, reads as indices
    NESTED, // Int to arrays of Int to Int, writes and reads at both levels, no arithmetic
    NESTED_LIA, // the same with the arithmetic of LIA
};

// The terms of one script, picked at random.
struct ArrayScriptTerms {
    ArrayScriptTerms(TermManager* m, ArraySorts sorts, std::mt19937& rng) : m(m), rng(rng)
    {
        arith = sorts == ArraySorts::LIA || sorts == ArraySorts::NESTED_LIA;
        nested = sorts == ArraySorts::NESTED || sorts == ArraySorts::NESTED_LIA;
        bool numerals = sorts == ArraySorts::INT || sorts == ArraySorts::BV2 || arith || nested;
        bool by_bool = sorts == ArraySorts::BOOL_CELLS || sorts == ArraySorts::BOOL_FORMULAS;
        DataType const* index = sorts == ArraySorts::INT || arith || nested ? m->get_integer_type()
                                : sorts == ArraySorts::BV2 ? m->get_bv_type(2)
                                : by_bool                  ? m->get_bool_type()
                                                           : m->get_simple_type("I", false);
        DataType const* element = numerals ? index : m->get_simple_type("E", false);
        array = m->get_array_type(index, element);
        for (char const* n : {"a", "b", "c"}) {
            arrays.push_back(m->make_constant(m->make_symbol(n, array)));
        }
        if (sorts == ArraySorts::BOOL_CELLS) {
            indices = {m->make_true(), m->make_false()};
        } else if (sorts == ArraySorts::BOOL_FORMULAS) {
            Term_ const* p = m->make_constant(m->make_symbol("p", index));
            Term_ const* q = m->make_constant(m->make_symbol("q", index));
            indices = {m->make_true(), p, q, m->make_not(p), m->make_and(p, q)};
        } else {
            for (char const* n : {"i", "j", "k"}) {
                indices.push_back(m->make_constant(m->make_symbol(n, index)));
            }
        }
        for (char const* n : {"d", "e"}) {
            elements.push_back(m->make_constant(m->make_symbol(n, element)));
        }
        if (numerals) {
            Term_ const* zero = number(0, element);
            indices.push_back(zero);
            elements.push_back(zero);
            elements.push_back(number(1, element));
            arrays.push_back(m->make_array_const(array, zero));
        }
        if (arith) {
            indices.push_back(number(-3, index));
            elements.push_back(number(-1, element));
            arrays.push_back(m->make_array_const(array, number(2, element)));
        }
        if (nested) {
            indices.push_back(number(1, index));
            outer = m->get_array_type(index, array);
            for (char const* n : {"aa", "bb", "cc"}) {
                rows.push_back(m->make_constant(m->make_symbol(n, outer)));
            }
            rows.push_back(m->make_array_const(outer, m->make_array_const(array, number(0, element))));
        }
    }
    Term_ const* number(long v, DataType const* sort)
    {
        std::size_t width = 0;
        return m->is_bv_type(sort, &width) ? m->make_bv_number(QNumber(v), width) : m->make_number(QNumber(v));
    }
    template <typename T> T pick(std::vector<T> const& v) { return v[rng() % v.size()]; }
    Term_ const* array_term(int depth)
    {
        if (depth == 0 || rng() % 3 == 0) {
            return pick(arrays);
        }
        if (nested && rng() % 3 == 0) {
            Term_ const* aa = outer_term(depth - 1);
            return m->make_array_read(aa, index_term(depth - 1));
        }
        if (arith) {
            Term_ const* a = array_term(depth - 1);
            Term_ const* i = index_term(depth - 1);
            return m->make_array_write(a, i, element_term(depth - 1));
        }
        return m->make_array_write(array_term(depth - 1), pick(indices), element_term(0));
    }
    // An array of arrays: a constant, or a row written into one.
    Term_ const* outer_term(int depth)
    {
        if (depth == 0 || rng() % 3 == 0) {
            return pick(rows);
        }
        Term_ const* aa = outer_term(depth - 1);
        Term_ const* i = index_term(depth - 1);
        return m->make_array_write(aa, i, array_term(depth - 1));
    }
    // An index: a constant or numeral, and with arithmetic also a sum or a read.
    Term_ const* index_term(int depth)
    {
        if (!arith) {
            return pick(indices);
        }
        switch (rng() % 6) {
        case 0: {
            Term_ const* i = pick(indices);
            return m->make_plus(i, number(rng() % 2 ? 1 : -1, m->get_integer_type()));
        }
        case 1:
            if (depth > 0) {
                Term_ const* a = array_term(depth - 1);
                return m->make_array_read(a, pick(indices));
            }
            return pick(indices);
        default: return pick(indices);
        }
    }
    Term_ const* element_term(int depth)
    {
        if (arith) {
            return arith_term(depth);
        }
        if (depth == 0 || rng() % 2 == 0) {
            return pick(elements);
        }
        return m->make_array_read(array_term(depth - 1), pick(indices));
    }
    Term_ const* arith_term(int depth)
    {
        unsigned r = depth == 0 ? 0 : rng() % 7;
        switch (r) {
        case 2:
        case 3: {
            Term_ const* a = array_term(depth - 1);
            return m->make_array_read(a, index_term(depth - 1));
        }
        case 4: {
            Term_ const* x = arith_term(depth - 1);
            return m->make_plus(x, pick(elements));
        }
        case 5: {
            Term_ const* x = arith_term(depth - 1);
            return m->make_times(number(rng() % 2 ? 2 : -1, m->get_integer_type()), x);
        }
        case 6: {
            Term_ const* c = m->make_leq(pick(elements), pick(indices));
            Term_ const* x = arith_term(depth - 1);
            return m->make_term_ite(c, x, pick(elements));
        }
        default: return pick(elements);
        }
    }
    // The equality of two indices (an equivalence of Boolean ones).
    Term_ const* same_index(Term_ const* x, Term_ const* y)
    {
        return x->get_symbol()->get_output_type() == m->get_bool_type() ? m->make_iff(x, y) : m->make_equal(x, y);
    }
    Term_ const* atom()
    {
        if (nested && rng() % 4 == 0) {
            Term_ const* aa = outer_term(2);
            return m->make_equal(aa, outer_term(2));
        }
        if (arith) {
            switch (rng() % 6) {
            case 0: {
                Term_ const* a = array_term(2);
                return m->make_equal(a, array_term(2));
            }
            case 1: {
                Term_ const* i = index_term(1);
                return m->make_equal(i, index_term(1));
            }
            case 2: {
                Term_ const* x = element_term(2);
                return m->make_leq(x, element_term(2));
            }
            default: {
                Term_ const* x = element_term(3);
                return m->make_equal(x, element_term(2));
            }
            }
        }
        switch (rng() % 5) {
        case 0: return m->make_equal(array_term(2), array_term(2));
        case 1:
            if (indices.size() > 2) {
                return same_index(pick(indices), pick(indices));
            }
            return m->make_equal(element_term(2), element_term(2));
        default: return m->make_equal(element_term(3), element_term(2));
        }
    }
    Term_ const* clause()
    {
        Term_ const* c = m->make_false();
        for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
            Term_ const* a = atom();
            c = m->make_or(c, rng() % 2 ? a : m->make_not(a));
        }
        return c;
    }

    TermManager* m;
    std::mt19937& rng;
    bool arith = false;
    bool nested = false;
    DataType const* array;
    DataType const* outer = nullptr;
    std::vector<Term_ const*> rows; // the arrays of arrays
    std::vector<Term_ const*> arrays;
    std::vector<Term_ const*> indices;
    std::vector<Term_ const*> elements;
};

// The conjunction of the active assertions.
inline Term_ const* conjunction(TermManager* m, std::vector<std::vector<Term_ const*>> const& frames)
{
    Term_ const* all = m->make_true();
    for (auto const& f : frames) {
        for (Term_ const* t : f) {
            all = m->make_and(all, t);
        }
    }
    return all;
}

// The checks of random scripts, kept for one z3 run at the end.
struct ScriptChecks {
    std::vector<std::string> scripts; // each check's script
    std::vector<std::string> answers; // "sat", "unsat" or "unknown"
    std::vector<std::string> where; // the place and the formula, for messages
    int sat = 0;

    // Records a check at `at` of the formula `all`, printed as `script`.
    void add(std::string const& script, std::string const& at, Term_ const* all, int answer)
    {
        scripts.push_back(script);
        answers.push_back(answer == 1 ? "sat" : answer == 0 ? "unsat" : "unknown");
        where.push_back(at + ": " + all->to_str());
        sat += answer == 1 ? 1 : 0;
    }
};

// Evaluates formulas over the model values of their constants, which
// `model` gives (an array's value as a chain of writes over a constant
// array); an error text instead of a value for what it cannot evaluate.
template <typename Model> class ArrayModelCheck {
public:
    ArrayModelCheck(TermManager* m, Model model) : m(m), model(model) { }

    // Whether the formula is true in the model; `error` says why it could not be evaluated.
    bool holds(Term_ const* formula, std::string& error)
    {
        error.clear();
        Value v = eval(formula, false);
        if (!this->error.empty()) {
            error = this->error;
            this->error.clear();
            return false;
        }
        return v.scalar == m->make_true();
    }

    // The assertions of the frames that the model does not make true, each
    // with the reason; with `library`, also those the library's own
    // evaluation calls otherwise than true where this one finds them true,
    // or true where this one finds them false.
    std::vector<std::string> failures(std::vector<std::vector<Term_ const*>> const& frames,
                                      std::function<Term_ const*(Term_ const*)> const& library = nullptr)
    {
        std::vector<std::string> out;
        for (auto const& f : frames) {
            for (Term_ const* t : f) {
                std::string why;
                bool ok = false;
                try {
                    ok = holds(t, why);
                } catch (Exception const& e) {
                    why = e.what();
                }
                if (!ok) {
                    out.push_back(t->to_str() + " " + why);
                }
                if (!library || (!ok && !why.empty())) {
                    continue;
                }
                std::string said;
                try {
                    Term_ const* v = library(t);
                    said = v == m->make_true() ? "true" : v->to_str();
                } catch (Exception const& e) {
                    said = e.what();
                }
                if (ok != (said == "true")) {
                    out.push_back(t->to_str() + ": the library evaluates it " + said);
                }
            }
        }
        return out;
    }

private:
    // A scalar value term, or an array: a default and the cells written over
    // it, each a value again (an array's cells may be arrays).
    struct Value {
        Term_ const* scalar = nullptr;
        std::shared_ptr<Value const> fallback;
        std::vector<std::pair<Term_ const*, Value>> cells;
        DataType const* index = nullptr;
    };

    Value cell(Value const& a, Term_ const* i) const
    {
        for (auto const& c : a.cells) {
            if (c.first == i) {
                return c.second;
            }
        }
        return a.fallback != nullptr ? *a.fallback : Value();
    }
    static Value written(Value a, Term_ const* i, Value const& e)
    {
        for (auto& c : a.cells) {
            if (c.first == i) {
                c.second = e;
                return a;
            }
        }
        a.cells.emplace_back(i, e);
        return a;
    }
    // The indices of a finite index sort, or none.
    std::vector<Term_ const*> domain(DataType const* index)
    {
        std::size_t width = 0;
        if (index == m->get_bool_type()) {
            return {m->make_true(), m->make_false()};
        }
        std::vector<Term_ const*> out;
        if (m->is_bv_type(index, &width) && width <= 4) {
            for (long v = 0; v < (1L << width); ++v) {
                out.push_back(m->make_bv_number(QNumber(v), width));
            }
        }
        return out;
    }
    // Extensional: two arrays are equal when they hold equal values at every
    // index, cells that are arrays compared the same way.
    bool equal(Value const& a, Value const& b)
    {
        if (a.index == nullptr || b.index == nullptr) {
            return a.index == b.index && a.scalar == b.scalar;
        }
        std::vector<Term_ const*> keys = domain(a.index);
        if (keys.empty()) {
            // Infinitely many indices are written on neither side.
            if (a.fallback == nullptr || b.fallback == nullptr || !equal(*a.fallback, *b.fallback)) {
                return false;
            }
            for (auto const& c : a.cells) {
                keys.push_back(c.first);
            }
            for (auto const& c : b.cells) {
                keys.push_back(c.first);
            }
        }
        for (Term_ const* k : keys) {
            if (!equal(cell(a, k), cell(b, k))) {
                return false;
            }
        }
        return true;
    }
    // A value as a term: an array as its writes over a constant array;
    // null for an array without a default.
    Term_ const* as_term(Value const& v, DataType const* type)
    {
        DataType const* element = nullptr;
        if (v.index == nullptr || !m->is_array_type(type, nullptr, &element)) {
            return v.scalar;
        }
        Term_ const* base = v.fallback != nullptr ? as_term(*v.fallback, element) : nullptr;
        if (base == nullptr) {
            return nullptr;
        }
        Term_ const* out = m->make_array_const(type, base);
        for (auto const& c : v.cells) {
            Term_ const* e = as_term(c.second, element);
            if (e == nullptr) {
                return nullptr;
            }
            out = m->make_array_write(out, c.first, e);
        }
        return out;
    }
    Value scalar(Term_ const* t)
    {
        Value v;
        v.scalar = t;
        return v;
    }
    Value truth(bool b) { return scalar(b ? m->make_true() : m->make_false()); }

    // The value of t; a model value's own constants stand for themselves.
    Value eval(Term_ const* t, bool in_value)
    {
        Symbol const* s = t->get_symbol();
        DataType const* index = nullptr;
        bool is_array = m->is_array_type(s->get_output_type(), &index, nullptr);
        if (t->get_arity() == 0) {
            if (m->is_number(s, nullptr) || t == m->make_true() || t == m->make_false() || in_value) {
                return scalar(t);
            }
            Term_ const* v = model(t);
            if (v == nullptr) {
                error = "no model value for " + t->to_str();
                return Value();
            }
            return eval(v, true);
        }
        std::vector<Value> args;
        for (std::uint64_t n = 0; n < t->get_arity(); ++n) {
            args.push_back(eval(t->get_child(n), in_value));
        }
        if (!error.empty()) {
            return Value();
        }
        if (s == m->get_not_symbol()) {
            return truth(args[0].scalar != m->make_true());
        }
        if (s == m->get_and_symbol() || s == m->get_or_symbol()) {
            bool conj = s == m->get_and_symbol();
            for (Value const& a : args) {
                if ((a.scalar == m->make_true()) != conj) {
                    return truth(!conj);
                }
            }
            return truth(conj);
        }
        if (s == m->get_iff_symbol() || m->is_equality(s)) {
            return truth(equal(args[0], args[1]));
        }
        QNumber x;
        QNumber y;
        bool numbers = !args.empty() && args[0].scalar != nullptr && m->is_number(args[0].scalar->get_symbol(), &x) &&
                       (args.size() == 1 || (args[1].scalar != nullptr && m->is_number(args[1].scalar->get_symbol(), &y)));
        if (numbers && (s == m->get_int_plus_symbol() || s == m->get_rat_plus_symbol())) {
            return scalar(m->make_number(x + y));
        }
        if (numbers && (s == m->get_int_times_symbol() || s == m->get_rat_times_symbol())) {
            return scalar(m->make_number(x * y));
        }
        if (numbers && (s == m->get_int_leq_symbol() || s == m->get_rat_leq_symbol())) {
            return truth(x <= y);
        }
        if (numbers && s == m->get_floor_symbol()) {
            return scalar(m->make_number(x.floor()));
        }
        QNumber modulus;
        if (numbers && m->is_int_modular_congruence(s, &modulus)) {
            return truth(((x - y) / modulus).is_integral());
        }
        if (m->is_term_ite(s, nullptr)) {
            return args[0].scalar == m->make_true() ? args[1] : args[2];
        }
        if (m->is_array_read(s, nullptr, nullptr)) {
            return cell(args[0], args[1].scalar);
        }
        if (m->is_array_write(s, nullptr, nullptr)) {
            return written(args[0], args[1].scalar, args[2]);
        }
        if (is_array && m->is_array_const(s, nullptr, nullptr)) {
            Value c;
            c.fallback = std::make_shared<Value const>(args[0]);
            c.index = index;
            return c;
        }
        if (!is_array && m->is_uninterpreted_function(s)) {
            // Only the function's table comes from the model: its value at
            // the argument values, so that congruence is checked too. An
            // array argument is written as this evaluation has it, which
            // need not be how the model writes it.
            std::vector<Term_ const*> point;
            for (std::uint64_t n = 0; n < t->get_arity(); ++n) {
                point.push_back(as_term(args[n], t->get_child(n)->get_symbol()->get_output_type()));
            }
            if (std::find(point.begin(), point.end(), nullptr) == point.end()) {
                Term_ const* v = model(m->make_uninterpreted_function(s, point));
                if (v != nullptr) {
                    return eval(v, true);
                }
            }
        }
        error = "cannot evaluate " + t->to_str();
        return Value();
    }

    TermManager* m;
    Model model;
    std::string error;
};

// A formula printed as a script that checks it.
inline std::string check_script(TermManager* m, Term_ const* formula)
{
    std::ostringstream text;
    SmtLib2TermPrinter printer(m, nullptr, "", "", false, nullptr);
    printer.print_formula(text, formula);
    return text.str() + "(check-sat)\n";
}

// One random script over the terms: twelve steps that assert a clause or
// push or pop at random; every third step checks and hands on_check the
// step, the answer, the conjunction of the assertions active then and, when
// satisfiable, the assertions the model does not make true.
template <typename OnCheck>
void run_array_script(Environment& env, ArrayScriptTerms& terms, std::mt19937& rng, OnCheck on_check)
{
    TermManager* m = env.get_manager();
    auto model = [&env](Term_ const* t) { return env.get_model_value(t); };
    ArrayModelCheck<decltype(model)> check(m, model);
    std::vector<std::vector<Term_ const*>> frames(1);
    for (int step = 0; step < 12; ++step) {
        unsigned r = rng() % 8;
        bool const debug = knob("BRON_ALIA_DEBUG", 0) != 0;
        if (r == 0 && frames.size() < 3) {
            if (debug) {
                std::cerr << "(push 1)\n";
            }
            env.push_backtrack_point();
            frames.emplace_back();
            continue;
        }
        if (r == 1 && frames.size() > 1) {
            if (debug) {
                std::cerr << "(pop 1)\n";
            }
            env.pop_backtrack_point();
            frames.pop_back();
            continue;
        }
        Term_ const* c = terms.clause();
        if (debug) {
            std::cerr << "; assert\n" << check_script(m, c);
        }
        env.assert_formula(c);
        frames.back().push_back(c);
        if (step % 3 != 2) {
            continue;
        }
        int answer = -1;
        std::vector<std::string> failures;
        if (debug) {
            std::cerr << "; check\n" << std::flush;
        }
        try {
            answer = env.check();
        } catch (Exception const& e) {
            failures.push_back(std::string("the check failed: ") + e.what());
        }
        if (answer == 1) {
            failures = check.failures(frames, model);
        }
        on_check(step, answer, conjunction(m, frames), failures);
    }
}

// z3's answers to scripts that each check once, from one z3 run.
inline std::vector<std::string> z3_answers_of(std::vector<std::string> const& scripts)
{
    std::string all;
    for (std::string const& s : scripts) {
        all += s + "(reset)\n";
    }
    std::istringstream out(run_z3(all));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The options' defaults as an environment gets them, with models on.
inline Configuration script_configuration()
{
    ConfigurationSetter setter;
    setter.initialize_options();
    Configuration base;
    Configuration c;
    setter.update_config_copy(base, &c);
    c.model_generation = true;
    return c;
}

// An environment for a random script over Int-indexed arrays in the array
// mode, with arithmetic on or off; the script's seed varies the search's
// seed and the preprocessing, so that it alone repeats the script. The
// options of the knob `options` (key=value,...), when named, go over these.
inline std::unique_ptr<Environment> make_alia_env(int mode, unsigned long seed, bool arith = true,
                                                  char const* options = nullptr)
{
    Configuration c = script_configuration();
    c.theory.la.enabled = arith;
    c.random_seed = static_cast<int>(1 + seed % 7);
    c.theory.arr.mode = mode;
    c.theory.arr.lazy_lemmas = seed % 2 == 1;
    c.preprocessor.simplification = seed % 3 == 0 ? 0 : c.preprocessor.simplification;
    c.preprocessor.toplevel_propagation = seed % 4 != 3 && c.preprocessor.toplevel_propagation;
    std::vector<KnobOption> const extra = options != nullptr ? knob_options(options) : std::vector<KnobOption>();
    if (!extra.empty()) {
        ConfigurationSetter setter;
        setter.initialize_options();
        for (KnobOption const& o : extra) {
            EXPECT_TRUE(setter.set_option(o.key, o.value, 0)) << o.key;
        }
        Configuration over;
        setter.update_config_copy(c, &over);
        return std::unique_ptr<Environment>(new Environment(over));
    }
    return std::unique_ptr<Environment>(new Environment(c));
}

// The model faults of the random QF_ALIA script of one seed in the array
// mode, as the long run meets it; with `nested`, the script over arrays of
// arrays of that seed, as check_random_nested meets it; the options of the
// knob `options`, when named, go over the script's.
inline std::vector<std::string> alia_script_faults(int mode, unsigned long seed, bool nested = false,
                                                   char const* options = nullptr)
{
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    bool const arith = !nested || seed / 2 % 2 == 1;
    std::unique_ptr<Environment> env = make_alia_env(mode, seed, arith, options);
    ArraySorts const sorts = !nested ? ArraySorts::LIA : arith && seed % 5 != 0 ? ArraySorts::NESTED_LIA
                                                                               : ArraySorts::NESTED;
    ArrayScriptTerms terms(env->get_manager(), sorts, rng);
    std::vector<std::string> faults;
    run_array_script(*env, terms, rng, [&](int step, int, Term_ const*, std::vector<std::string> const& failures) {
        for (std::string const& f : failures) {
            faults.push_back("step " + std::to_string(step) + ": " + f);
        }
    });
    return faults;
}

// The model faults, each with its array mode and step, of an incremental
// script over Int-indexed arrays, arithmetic off unless `arith`, in both array modes. A
// step is "push", "pop", or SMT-LIB text whose assertions are added and
// checked (none: the same assertions checked again); each check must be
// satisfiable and its model must hold for every active assertion.
inline std::vector<std::string> incremental_script_faults(std::vector<std::string> const& steps, bool arith = false)
{
    std::vector<std::string> faults;
    for (int mode : {0, 1}) {
        Configuration c = script_configuration();
        c.theory.la.enabled = arith;
        c.theory.arr.mode = mode;
        Environment env(c);
        auto model = [&env](Term_ const* t) { return env.get_model_value(t); };
        ArrayModelCheck<decltype(model)> check(env.get_manager(), model);
        std::vector<std::vector<Term_ const*>> frames(1);
        for (std::size_t n = 0; n < steps.size(); ++n) {
            if (steps[n] == "push") {
                env.push_backtrack_point();
                frames.emplace_back();
                continue;
            }
            if (steps[n] == "pop") {
                env.pop_backtrack_point();
                frames.pop_back();
                continue;
            }
            std::string const at = "mode " + std::to_string(mode) + " step " + std::to_string(n) + ": ";
            if (!steps[n].empty()) {
                std::istringstream script(steps[n]);
                Term_ const* t = env.from_smt2_script(script);
                env.assert_formula(t);
                frames.back().push_back(t);
            }
            int answer = env.check();
            if (answer != 1) {
                faults.push_back(at + "answer " + std::to_string(answer));
                continue;
            }
            for (std::string const& f : check.failures(frames, model)) {
                faults.push_back(at + f);
            }
        }
    }
    return faults;
}

// d is eliminated as a read of two writes; the read over a write at its own
// index, whose value written is d, is rewritten to d when the first check's
// model is evaluated. At the second check that newer step gave d a free
// value before its older definition (model refused).
inline std::vector<std::string> const read_rewritten_to_eliminated_constant = {
    "(declare-fun c () (Array Int Int))\n"
    "(declare-fun i () Int)\n"
    "(declare-fun j () Int)\n"
    "(declare-fun k () Int)\n"
    "(declare-fun d () Int)\n"
    "(assert (= d (select (store (store ((as const (Array Int Int)) 0) j 1) k 0) i)))\n"
    "(assert (not (= (select (store c j d) j) 0)))\n",
    ""};

// c is eliminated as a write; a row read over a write of c at its own index
// is rewritten to c inside a frame, and after the pop that step is recorded
// again. It stood for c's definition: c took a constant array of its own
// against the writes that define it (model refused).
inline std::vector<std::string> const row_rewritten_to_eliminated_array_after_pop = {
    "(declare-fun b () (Array Int Int))\n"
    "(declare-fun c () (Array Int Int))\n"
    "(declare-fun k () Int)\n"
    "(declare-fun d () Int)\n"
    "(declare-fun e () Int)\n"
    "(assert (= c (store (store b k e) 0 d)))\n",
    "push",
    "(declare-fun c () (Array Int Int))\n"
    "(declare-fun i () Int)\n"
    "(declare-fun k () Int)\n"
    "(declare-fun d () Int)\n"
    "(declare-fun bb () (Array Int (Array Int Int)))\n"
    "(declare-fun cc () (Array Int (Array Int Int)))\n"
    "(assert (or (not (= cc (store (store bb i c) k (store c i d)))) (not (= c (select (store bb i c) i)))))\n",
    "pop",
    "(declare-fun b () (Array Int Int))\n"
    "(declare-fun i () Int)\n"
    "(declare-fun j () Int)\n"
    "(declare-fun k () Int)\n"
    "(declare-fun cc () (Array Int (Array Int Int)))\n"
    "(assert (= (select b i) (select (store (select cc j) j 0) k)))\n"};

// With arithmetic on: the first check's simplification rewrites the read
// over two writes to the read under them, a step the pop leaves. After it e
// is eliminated as a sum over d; that older step's definition mentions e,
// and evaluated first it gave e a free value against its own definition
// (the model falsified the sum).
inline std::vector<std::string> const constant_defined_by_sum_after_pop = {
    "push",
    "(declare-fun b () (Array Int Int))\n"
    "(declare-fun i () Int)\n"
    "(declare-fun j () Int)\n"
    "(declare-fun k () Int)\n"
    "(declare-fun d () Int)\n"
    "(declare-fun e () Int)\n"
    "(assert (or (= (- d e) 1) (not (= d (select (store (store b (+ i 1) 1) j 0) k)))))\n"
    "(assert (or (= d 0) (not (= (select (store (store ((as const (Array Int Int)) 0) k e) (- 3) d) 0) 0))))\n",
    "pop",
    "(declare-fun d () Int)\n"
    "(declare-fun e () Int)\n"
    "(assert (= (+ d e) (- 2)))\n"};

// One kind of random script for check_random_scripts: the prefix of its
// knobs (PREFIX_SEED, PREFIX_ROUNDS, PREFIX_MODE), its default seed and
// array modes (0, 1, or 2 for both), and the sorts and environment of the
// script of a seed in an array mode.
struct RandomScriptKind {
    std::string knobs;
    unsigned default_seed;
    unsigned default_modes;
    std::function<ArraySorts(unsigned long seed)> sorts;
    std::function<std::unique_ptr<Environment>(int mode, unsigned long seed)> env;
};

// Random scripts with push and pop in both array modes: every model must
// make every active assertion true under an evaluation of its own, and the
// library's evaluation must agree; every answer must be z3's. The kind's
// _SEED and _ROUNDS (per mode) knobs set the run, its _MODE knob (0 or 1)
// runs one mode only (a long run of both would reach mode 1 late), its
// _OPTIONS knob (key=value,...) sets options over the ones a seed draws;
// BRON_ALIA_DEBUG=1 names each script and prints each check's assertions on
// standard error before it runs. Returns the number of checks.
inline std::size_t check_random_scripts(RandomScriptKind const& kind, unsigned long default_rounds)
{
    unsigned long seed = knob((kind.knobs + "_SEED").c_str(), kind.default_seed);
    unsigned long rounds = knob((kind.knobs + "_ROUNDS").c_str(), static_cast<unsigned>(default_rounds));
    std::size_t checks = 0;
    // z3 answers each batch of rounds at once: a long run keeps its files small.
    unsigned long const batch = 200;
    unsigned const only = knob((kind.knobs + "_MODE").c_str(), kind.default_modes);
    for (int mode : {0, 1}) {
        if (only < 2 && static_cast<unsigned>(mode) != only) {
            continue;
        }
        int faulty = 0;
        int wrong = 0;
        std::size_t mode_checks = 0;
        int sat = 0;
        int unsat = 0;
        for (unsigned long first = 0; first < rounds; first += batch) {
            ScriptChecks log;
            for (unsigned long round = first; round < rounds && round < first + batch; ++round) {
                if (knob("BRON_ALIA_DEBUG", 0) != 0) {
                    // A checked build stops inside a check: the script's name comes first.
                    std::fprintf(stderr, "mode %d seed %lu\n", mode, seed + round);
                }
                std::mt19937 rng(static_cast<std::uint32_t>(seed + round));
                std::unique_ptr<Environment> env = kind.env(mode, seed + round);
                TermManager* m = env->get_manager();
                ArrayScriptTerms terms(m, kind.sorts(seed + round), rng);
                bool fault = false;
                auto on_check = [&](int step, int answer, Term_ const* all, std::vector<std::string> const& failures) {
                    std::string at = "mode " + std::to_string(mode) + " seed " + std::to_string(seed + round) +
                                     " step " + std::to_string(step);
                    log.add(check_script(m, all), at, all, answer);
                    for (std::string const& f : failures) {
                        ADD_FAILURE() << at << ": " << f << "\n" << log.scripts.back();
                        fault = true;
                    }
                };
                try {
                    run_array_script(*env, terms, rng, on_check);
                } catch (std::exception const& e) {
                    // A failure of the library itself (out of memory, say): the next script goes on.
                    ADD_FAILURE() << "mode " << mode << " seed " << seed + round << ": " << e.what();
                    fault = true;
                }
                faulty += fault ? 1 : 0;
            }
            std::vector<std::string> expected = z3_answers_of(log.scripts);
            EXPECT_EQ(log.answers.size(), expected.size());
            for (std::size_t i = 0; i < log.answers.size() && i < expected.size(); ++i) {
                EXPECT_EQ(expected[i], log.answers[i]) << log.where[i] << "\n" << log.scripts[i];
                wrong += expected[i] != log.answers[i] ? 1 : 0;
            }
            mode_checks += log.answers.size();
            sat += log.sat;
            for (std::string const& a : log.answers) {
                unsat += a == "unsat" ? 1 : 0;
            }
            EXPECT_GT(log.sat, 0);
        }
        checks += mode_checks;
        std::cout << "mode " << mode << ": " << rounds << " scripts, " << mode_checks << " checks (" << sat
                  << " sat with their models checked, " << unsat << " unsat), " << faulty << " with a model fault, "
                  << wrong << " answers unlike z3's\n";
    }
    return checks;
}

// Random QF_ALIA scripts (BRON_ALIA_ knobs).
inline std::size_t check_random_alia(unsigned long default_rounds)
{
    RandomScriptKind kind{
        "BRON_ALIA", 5300u, 2u, [](unsigned long) { return ArraySorts::LIA; },
        [](int mode, unsigned long seed) { return make_alia_env(mode, seed, true, "BRON_ALIA_OPTIONS"); }};
    return check_random_scripts(kind, default_rounds);
}

// Random scripts over arrays of arrays of Int (BRON_NESTED_ knobs), with
// arithmetic off or on by the seed, or by BRON_NESTED_LA (0 off, 1 on), in
// both array modes unless BRON_NESTED_MODE names one.
inline std::size_t check_random_nested(unsigned long default_rounds)
{
    unsigned const la = knob("BRON_NESTED_LA", 2);
    auto arith = [la](unsigned long seed) { return la < 2 ? la == 1 : seed / 2 % 2 == 1; };
    RandomScriptKind kind{"BRON_NESTED", 7100u, 2u,
                          [arith](unsigned long seed) {
                              // With arithmetic on, some scripts still write none.
                              return arith(seed) && seed % 5 != 0 ? ArraySorts::NESTED_LIA : ArraySorts::NESTED;
                          },
                          [arith](int mode, unsigned long seed) {
                              return make_alia_env(mode, seed, arith(seed), "BRON_NESTED_OPTIONS");
                          }};
    return check_random_scripts(kind, default_rounds);
}

// The header line of a regression script that starts with `key`, without
// the key; empty when there is none.
inline std::string header_line(std::string const& text, std::string const& key)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && line.rfind(";", 0) == 0;) {
        if (line.rfind(key, 0) == 0) {
            return line.substr(key.size());
        }
    }
    return std::string();
}

// The satisfiable regression scripts of the array logics, and those that
// set an array mode, solved in both array modes with their other options:
// every model must make every assertion true under the evaluation of this
// file, and the library's evaluation must agree. The faults, each with its
// file and mode; `files` counts the scripts run.
inline std::vector<std::string> regress_model_faults(std::string const& build, int& files)
{
    std::vector<std::string> faults;
    files = 0;
    std::filesystem::path root = std::filesystem::path(BRON_TEST_DATA_DIR) / "regress";
    std::vector<std::filesystem::path> paths;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() == ".smt2") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    for (std::filesystem::path const& path : paths) {
        std::ifstream in(path);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string text = buffer.str();
        std::string logic = path.parent_path().filename().string();
        std::string options = header_line(text, "; options:");
        std::string only = header_line(text, "; build:");
        bool array_logic = logic == "QF_ALIA" || logic == "QF_AX";
        if (header_line(text, "; expect:").find("unsat") != std::string::npos ||
            header_line(text, "; expect:").find("sat") == std::string::npos ||
            (!array_logic && options.find("theory.arr.") == std::string::npos) ||
            (!only.empty() && only.find(build) == std::string::npos)) {
            continue;
        }
        ++files;
        for (int mode : {0, 1}) {
            std::string at = path.filename().string() + " mode " + std::to_string(mode);
            ConfigurationSetter setter;
            setter.initialize_options();
            std::istringstream words(options);
            for (std::string word; words >> word;) {
                std::size_t eq = word.find('=');
                setter.set_option(word.substr(0, eq), word.substr(eq + 1), 0);
            }
            setter.set_option("model_generation", "true", 0);
            setter.set_option("theory.arr.mode", std::to_string(mode), 0);
            Configuration base;
            Configuration c;
            setter.update_config_copy(base, &c);
            Environment env(c);
            TermManager* m = env.get_manager();
            std::istringstream script(text);
            Term_ const* all = env.from_smt2_script(script);
            // Each conjunct is checked on its own, so a fault names it.
            std::vector<std::vector<Term_ const*>> frames(1);
            std::vector<Term_ const*> todo{all};
            while (!todo.empty()) {
                Term_ const* t = todo.back();
                todo.pop_back();
                if (t->get_symbol() == m->get_and_symbol()) {
                    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                        todo.push_back(t->get_child(i));
                    }
                } else {
                    frames[0].push_back(t);
                }
            }
            env.assert_formula(all);
            int answer = -1;
            try {
                answer = env.check();
            } catch (Exception const& e) {
                faults.push_back(at + ": the check failed: " + e.what());
                continue;
            }
            if (answer != 1) {
                faults.push_back(at + ": answer " + std::to_string(answer));
                continue;
            }
            auto model = [&env](Term_ const* t) { return env.get_model_value(t); };
            ArrayModelCheck<decltype(model)> check(m, model);
            for (std::string const& f : check.failures(frames, model)) {
                faults.push_back(at + ": " + f);
            }
        }
    }
    return faults;
}

} // namespace test
} // namespace bron

#endif
