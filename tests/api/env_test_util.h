#ifndef BRON_TESTS_API_ENV_TEST_UTIL_H
#define BRON_TESTS_API_ENV_TEST_UTIL_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "foundation/exception.h"
#include "foundation/termination_test.h"
#include "terms/term_manager.h"

namespace bron {
namespace envtest {

typedef std::vector<std::pair<std::string, std::string>> Options;

// A configuration as the C API builds one: the options applied to a fresh
// copy of a default record.
inline Configuration make_config(Options const& options)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    for (auto const& o : options) {
        if (!setter.set_option(o.first, o.second, 0)) {
            throw Exception("bad test option ") << o.first;
        }
    }
    Configuration base;
    Configuration out;
    setter.update_config_copy(base, &out);
    return out;
}

// An environment over make_config(options); `shallow` sets the record's
// shallow incrementality, which no option names.
inline std::unique_ptr<Environment> make_env(Options const& options = {}, bool shallow = false)
{
    Configuration c = make_config(options);
    c.shallow_incrementality = shallow;
    return std::unique_ptr<Environment>(new Environment(c));
}

// An environment with free-input propagation.
inline std::unique_ptr<Environment> make_free_input_env(bool shallow)
{
    return make_env({{"preprocessor.free_input_propagation", "true"}}, shallow);
}

// Boolean constants p0, p1, ... of an environment's manager.
inline std::vector<Term_ const*> bool_inputs(Environment& env, int n, std::string const& stem = "p")
{
    TermManager* m = env.get_manager();
    std::vector<Term_ const*> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(m->make_constant(m->make_symbol(stem + std::to_string(i), m->get_bool_type())));
    }
    return out;
}

// The value of a propositional formula with inputs[i] set to bit i of bits.
inline bool eval(TermManager const& m, std::vector<Term_ const*> const& inputs, Term_ const* t, std::uint32_t bits)
{
    Symbol const* s = t->get_symbol();
    if (s == m.get_true_symbol() || s == m.get_false_symbol()) {
        return s == m.get_true_symbol();
    }
    if (s == m.get_not_symbol()) {
        return !eval(m, inputs, t->get_child(0), bits);
    }
    if (s == m.get_and_symbol() || s == m.get_or_symbol()) {
        bool a = eval(m, inputs, t->get_child(0), bits);
        bool b = eval(m, inputs, t->get_child(1), bits);
        return s == m.get_and_symbol() ? a && b : a || b;
    }
    if (s == m.get_iff_symbol()) {
        return eval(m, inputs, t->get_child(0), bits) == eval(m, inputs, t->get_child(1), bits);
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == t) {
            return ((bits >> i) & 1) != 0;
        }
    }
    throw Exception("not an input: ") << t->to_str();
}

// Whether some assignment of the inputs satisfies every formula.
inline bool brute_force_sat(TermManager const& m, std::vector<Term_ const*> const& inputs,
                            std::vector<Term_ const*> const& formulas)
{
    for (std::uint32_t bits = 0; bits < (1u << inputs.size()); ++bits) {
        bool all = true;
        for (Term_ const* f : formulas) {
            if (!eval(m, inputs, f, bits)) {
                all = false;
                break;
            }
        }
        if (all) {
            return true;
        }
    }
    return false;
}

// A termination test that stops every poll until disarmed, and counts them.
class StopTest : public TerminationTest {
public:
    int operator()() const override
    {
        ++polls;
        if (armed) {
            throw terminated("user-requested termination");
        }
        return 0;
    }
    bool armed = true;
    mutable int polls = 0;
};

} // namespace envtest
} // namespace bron

#endif
