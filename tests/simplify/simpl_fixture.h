/*
 * Gives the simplifier tests a term manager with a working simplifier, short helpers for building
 * variables and numerals, and a printer for failure messages.
 */
#ifndef BRON_TESTS_SIMPLIFY_SIMPL_FIXTURE_H
#define BRON_TESTS_SIMPLIFY_SIMPL_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {

// Compact text of a term: backquotes dropped, arithmetic and equality
// symbols without their sort suffix.
inline std::string show(const Term_* t)
{
    std::string name = t->get_symbol()->get_name();
    // Removes the first and last character, so a name that opens with a backquote is taken to end
    // with one too.
    if (!name.empty() && name.front() == '`') {
        name = name.substr(1, name.size() - 2);
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (name.rfind("=_", 0) == 0) {
        name = "=";
    } else if (name == "+_int" || name == "+_rat" || name == "*_int" || name == "*_rat" || name == "<=_int" ||
               name == "<=_rat") {
        // Both suffixes, _int and _rat, have four characters, so "<=_rat" becomes "<=".
        name = name.substr(0, name.size() - 4);
    }
    if (t->get_arity() == 0) {
        return name;
    }
    std::string out = "(" + name;
    for (std::size_t i = 0; i < t->get_arity(); ++i) {
        out += " " + show(t->get_child(i));
    }
    return out + ")";
}

// A term manager with the standard simplifier installed.
class SimplFixture : public ::testing::Test {
protected:
    SimplFixture() : simpl(new StdTermSimplifier(&m))
    {
        m.simplifier = simpl;
        m.simplification_enabled = true;
    }
    ~SimplFixture() override
    {
        // The manager is destroyed only after this body has run, so it is detached first and does
        // not keep a pointer to the deleted simplifier.
        m.simplification_enabled = false;
        m.simplifier = nullptr;
        delete simpl;
    }

    const Term_* var(const std::string& name, const DataType* type)
    {
        return m.make_constant(m.make_symbol(name, type));
    }
    const Term_* num(long n) { return m.make_number(QNumber(n)); }
    const Term_* num(long n, long d) { return m.make_number(QNumber(n, d)); }

    // Declared before simpl, so it is fully built when the constructor passes its address on.
    TermManager m;
    StdTermSimplifier* simpl;
};

} // namespace test
} // namespace bron

#endif
