// The term builder on its own: numerals in every base, definitions and
// their removal, let scopes, fresh-variable reuse and the terms it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "simplify/simpl_fixture.h"
#include "smtlib/parser_interface.h"
#include "smtlib/smtlib_term_parser.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {
namespace {

class TermBuilder : public ::testing::Test {
protected:
    const Term_* term(const std::string& name, std::vector<const Term_*> args = {})
    {
        return b.make_term(name, nullptr, {}, args);
    }
    // An empty result means that f returned normally. Only Exception is turned into text; another
    // kind of exception escapes and fails the test.
    std::string error_of(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Exception& e) {
            return e.what();
        }
        return "";
    }

    // Declared before the builder, which takes its address: members are destroyed in reverse
    // order, so the builder goes away first.
    TermManager m;
    SmtLibTermParser b{&m, false};
};

TEST_F(TermBuilder, BitVectorNumerals)
{
    // Empty digits read as zero in bases 2 and 16. A digit outside the base, such as the 2 of 012
    // in base 2, is an error and doesn't cut the number short.
    struct {
        const char* digits;
        unsigned long width;
        unsigned base;
        const char* expected;
    } cases[] = {
        {"0101", 4, 2, "5_4"},
        {"", 4, 2, "0_4"},
        {"", 8, 16, "0_8"},
        {"fF", 8, 16, "255_8"},
        {"300", 16, 10, "300_16"},
        {"012", 4, 2, "bad value for number in base 2: 012"},
        {"0g", 8, 16, "bad value for number in base 16: 0g"},
        {"1", 4, 8, "unsupported base for number: 8"},
        {"1", 0, 2, "bit-vector width out of range: 0 (at most 16777216)"},
    };
    for (auto& c : cases) {
        std::string got;
        // got is filled only when no exception interrupts the lambda, hence the choice by err
        // below.
        std::string err = error_of([&] { got = show(b.make_number_term(c.digits, c.width, c.base)); });
        EXPECT_EQ(c.expected, err.empty() ? got : err) << c.digits;
    }
    EXPECT_EQ("only base-10 numbers implemented", error_of([&] { b.make_number_term("1", 16); }));
    // These are pointers, so equality means that both spellings yield one shared term, not merely
    // equal values.
    EXPECT_EQ(b.make_number_term("2", 10), b.make_number_term("2.0", 10));
}

TEST_F(TermBuilder, DefinitionsAndTheirOrder)
{
    const Term_* x = m.make_constant(m.make_symbol("x", m.get_integer_type()));
    // A symbol declared in the manager blocks a definition of the same name, just as an earlier
    // definition does until it is undefined.
    EXPECT_EQ("symbol `x' already defined", error_of([&] { b.define_binding("x", x); }));
    b.define_binding("d", x);
    EXPECT_EQ(x, term("d"));
    EXPECT_EQ("symbol `d' already defined", error_of([&] { b.define_binding("d", x); }));
    b.undefine_binding("d");
    EXPECT_EQ("unknown symbol: d", error_of([&] { term("d"); }));
    EXPECT_EQ("symbol `d' is not defined", error_of([&] { b.undefine_binding("d"); }));
    m.make_symbol("g", m.get_function_type({m.get_integer_type()}, m.get_integer_type()));
    EXPECT_EQ("symbol `g' has non-zero arity", error_of([&] { term("g"); }));
    // A declared "true" hides the Boolean constant.
    EXPECT_EQ(m.make_true(), term("true"));
    const Term_* t = m.make_constant(m.make_symbol("true", m.get_integer_type()));
    EXPECT_EQ(t, term("true"));
    EXPECT_EQ("parse error", error_of([&] { b.define_let_binding("a", x, false); }));
}

// Popping the namespace gives its variable back, so f and g end up with the same parameter v1.
// Their uses still don't mix, because each use substitutes the argument into its own body: f of 3
// turns v1 + 1 into 3 + 1, and g of 3 turns v1 * 2 into 3 * 2.
TEST_F(TermBuilder, FreshVariablesAreReusedAcrossDefinitions)
{
    const DataType* i = m.get_integer_type();
    b.push_let_namespace(true);
    const Term_* v1 = b.make_fresh_variable(i);
    b.define_let_binding("a", v1, true);
    b.define_binding("f", {v1}, m.make_plus(v1, m.make_number(QNumber(1))));
    b.pop_let_namespace(true);
    b.push_let_namespace(true);
    const Term_* v2 = b.make_fresh_variable(i);
    EXPECT_EQ(v1, v2);
    b.define_let_binding("a", v2, true);
    b.define_binding("g", {v2}, m.make_times(v2, m.make_number(QNumber(2))));
    b.pop_let_namespace(true);
    const Term_* three = m.make_number(QNumber(3));
    EXPECT_EQ("(+ 3 1)", show(term("f", {three})));
    EXPECT_EQ("(* 3 2)", show(term("g", {three})));
    // A user symbol named like the next fresh variable is stepped over.
    m.make_symbol("'" + std::to_string(1), i);
    m.make_symbol("'" + std::to_string(2), i);
    // v3 is a rational variable, so the integer v1 can't be handed out again and a new name has to
    // be found.
    const Term_* v3 = b.make_fresh_variable(m.get_rational_type());
    EXPECT_NE(std::string("'1"), v3->get_symbol()->get_name());
    EXPECT_NE(std::string("'2"), v3->get_symbol()->get_name());

    std::vector<const Term_*> kept;
    // The list has to hold v1 although its namespaces were popped, as well as the newly made v3.
    b.collect_terms_to_keep(kept);
    EXPECT_NE(kept.end(), std::find(kept.begin(), kept.end(), v1));
    EXPECT_NE(kept.end(), std::find(kept.begin(), kept.end(), v3));
}

} // namespace
} // namespace test
} // namespace bron
