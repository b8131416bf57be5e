// Both readers against a name the system already took for itself in their
// manager: a declaration gets the text a symbol of its own, a definition is
// allowed, and a use without declaration is an unknown symbol.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "smtlib/smtlib1_parser.h"
#include "smtlib/smtlib2_parser.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {
namespace {

struct Case {
    bool v1;
    std::string text;  // mentions k
    std::string error; // "" when it reads
    bool declares;     // whether the text declares k itself
};

TEST(SystemNamesReader, TextsNeverMeetTheSystemsSymbols)
{
    const Case cases[] = {
        {true, "(benchmark b :extrapreds ((k)) :formula (not k))", "", true},
        {true, "(benchmark b :extrafuns ((k Int)) :formula (< k 3))", "", true},
        {false, "(declare-fun k () Bool) (assert (not k))", "", true},
        {false, "(declare-const k Bool) (assert (not k))", "", true},
        {false, "(declare-fun k (Int) Bool) (assert (k 3))", "", true},
        {false, "(define-fun k () Bool false) (assert (not k))", "", false},
        {false, "(assert (let ((k false)) (not k)))", "", false},
        {false, "(assert (not k))", "unknown symbol: k", false},
        {true, "(benchmark b :formula (not k))", "unknown symbol: k", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TermManager m;
        const Term_* sys = m.make_constant(m.make_unique_symbol("k", m.get_bool_type()));
        std::istringstream in(c.text);
        std::string error;
        const Term_* read = nullptr;
        try {
            if (c.v1) {
                SmtLib1Parser reader(&m);
                read = reader.parse(in);
            } else {
                SmtLib2Parser reader(&m, true);
                read = reader.parse(in);
            }
        } catch (const Exception& e) {
            error = e.what();
        }
        EXPECT_EQ(0u, error.find(c.error)) << error;
        EXPECT_EQ(c.error.empty(), read != nullptr);
        const Symbol* now = m.get_symbol("k");
        if (c.declares) {
            EXPECT_NE(now, sys->get_symbol());
            EXPECT_STREQ("k_0", sys->get_symbol()->get_name());
        } else {
            EXPECT_EQ(now, sys->get_symbol());
        }
        if (read != nullptr) {
            // The text's formula never mentions the system's symbol.
            EXPECT_EQ(std::string::npos, read->to_str().find(c.declares ? "k_0" : "k")) << read->to_str();
        }
    }
}

// (div x 0) and (mod x 0) are functions the system makes for itself: a text
// naming one of them gets a function of its own, and every text read into the
// manager, before or after that declaration, gets the system's same function.
TEST(SystemNamesReader, DivisionByZeroKeepsOneFunctionAcrossTexts)
{
    TermManager m;
    auto read = [&m](const std::string& text) {
        SmtLib2Parser reader(&m, true);
        std::istringstream in(text);
        return reader.parse(in);
    };
    const Term_* before = read("(declare-fun x () Int)(assert (= (div x 0) (mod x 0)))");
    const Term_* user = read("(declare-fun .uf.div (Int) Int)(assert (= (.uf.div x) (div x 0)))");
    const Term_* after = read("(assert (= (div x 0) (mod x 0)))");
    EXPECT_EQ(before, after);
    // The caller's (.uf.div x) is not the system's (div x 0), now named .uf.div_0.
    EXPECT_NE(user->get_child(0), user->get_child(1)) << user->to_str();
    ASSERT_NE(nullptr, m.get_user_symbol(".uf.div"));
    EXPECT_NE(std::string::npos, before->to_str().find(".uf.div_0")) << before->to_str();
}

} // namespace
} // namespace test
} // namespace bron
