#ifndef BRON_TESTS_RANDOM_ARRAY_SCRIPTS_H
#define BRON_TESTS_RANDOM_ARRAY_SCRIPTS_H

// Random QF_AX formulas for the array tests of both builds, and a model
// check that does not trust the solver: every assertion is evaluated from
// the model values of its constants alone.

#include <map>
#include <random>
#include <string>
#include <vector>

#include "api/environment.h"
#include "foundation/exception.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {

// The sorts of one script.
enum class ArraySorts {
    UNINTERPRETED, // I to E
    INT, // Int to Int, with numerals and a constant array
    BV2, // 2-bit vectors to 2-bit vectors, with numerals and a constant array
    BOOL_CELLS, // Bool to E, indexed by true and false only
    BOOL_FORMULAS, // Bool to E, indexed by Boolean constants and formulas too
};

// The terms of one script, picked at random.
struct ArrayScriptTerms {
    ArrayScriptTerms(TermManager* m, ArraySorts sorts, std::mt19937& rng) : m(m), rng(rng)
    {
        bool numerals = sorts == ArraySorts::INT || sorts == ArraySorts::BV2;
        bool by_bool = sorts == ArraySorts::BOOL_CELLS || sorts == ArraySorts::BOOL_FORMULAS;
        DataType const* index = sorts == ArraySorts::INT   ? m->get_integer_type()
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
        return m->make_array_write(array_term(depth - 1), pick(indices), element_term(0));
    }
    Term_ const* element_term(int depth)
    {
        if (depth == 0 || rng() % 2 == 0) {
            return pick(elements);
        }
        return m->make_array_read(array_term(depth - 1), pick(indices));
    }
    // The equality of two indices (an equivalence of Boolean ones).
    Term_ const* same_index(Term_ const* x, Term_ const* y)
    {
        return x->get_symbol()->get_output_type() == m->get_bool_type() ? m->make_iff(x, y) : m->make_equal(x, y);
    }
    Term_ const* atom()
    {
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
    DataType const* array;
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

    // The assertions of the frames that the model does not make true, each with the reason.
    std::vector<std::string> failures(std::vector<std::vector<Term_ const*>> const& frames)
    {
        std::vector<std::string> out;
        for (auto const& f : frames) {
            for (Term_ const* t : f) {
                std::string why;
                try {
                    if (!holds(t, why)) {
                        out.push_back(t->to_str() + " " + why);
                    }
                } catch (Exception const& e) {
                    out.push_back(t->to_str() + ": " + e.what());
                }
            }
        }
        return out;
    }

private:
    // A scalar value term, or an array: a default and the cells that differ from it.
    struct Value {
        Term_ const* scalar = nullptr;
        Term_ const* fallback = nullptr;
        std::map<Term_ const*, Term_ const*> cells;
        DataType const* index = nullptr;
    };

    Term_ const* cell(Value const& a, Term_ const* i) const
    {
        auto it = a.cells.find(i);
        return it != a.cells.end() ? it->second : a.fallback;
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
    bool equal(Value const& a, Value const& b)
    {
        if (a.index == nullptr) {
            return a.scalar == b.scalar;
        }
        std::vector<Term_ const*> keys = domain(a.index);
        if (keys.empty()) {
            if (a.fallback != b.fallback) {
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
            if (cell(a, k) != cell(b, k)) {
                return false;
            }
        }
        return true;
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
        if (m->is_term_ite(s, nullptr)) {
            return args[0].scalar == m->make_true() ? args[1] : args[2];
        }
        if (m->is_array_read(s, nullptr, nullptr)) {
            return scalar(cell(args[0], args[1].scalar));
        }
        if (m->is_array_write(s, nullptr, nullptr)) {
            Value w = args[0];
            w.cells[args[1].scalar] = args[2].scalar;
            return w;
        }
        if (is_array && m->is_array_const(s, nullptr, nullptr)) {
            Value c;
            c.fallback = args[0].scalar;
            c.index = index;
            return c;
        }
        error = "cannot evaluate " + t->to_str();
        return Value();
    }

    TermManager* m;
    Model model;
    std::string error;
};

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
        if (r == 0 && frames.size() < 3) {
            env.push_backtrack_point();
            frames.emplace_back();
            continue;
        }
        if (r == 1 && frames.size() > 1) {
            env.pop_backtrack_point();
            frames.pop_back();
            continue;
        }
        Term_ const* c = terms.clause();
        env.assert_formula(c);
        frames.back().push_back(c);
        if (step % 3 != 2) {
            continue;
        }
        int answer = env.check();
        std::vector<std::string> failures;
        if (answer == 1) {
            failures = check.failures(frames);
        }
        on_check(step, answer, conjunction(m, frames), failures);
    }
}

} // namespace test
} // namespace bron

#endif
