#ifndef BRON_TESTS_SMTLIB_SMTLIB_TEST_UTIL_H
#define BRON_TESTS_SMTLIB_SMTLIB_TEST_UTIL_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "simplify/simpl_fixture.h"
#include "smtlib/smtlib2_parser.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {

// A bare term manager (no simplifier, so terms keep the shape the reader
// built) and a v2 reader over it.
class Smt2Fixture : public ::testing::Test {
protected:
    Smt2Fixture() : reader(new SmtLib2Parser(&m, true)) {}
    ~Smt2Fixture() override { delete reader; }

    // The conjunction of the script's assertions.
    const Term_* read(const std::string& text)
    {
        std::istringstream in(text);
        return reader->parse(in);
    }
    // The compact text of what the script asserts.
    std::string shape(const std::string& text) { return show(read(text)); }
    // The message of the error the script raises, or "" when it reads.
    std::string error_of(const std::string& text)
    {
        try {
            read(text);
        } catch (const Exception& e) {
            return e.what();
        }
        return "";
    }

    TermManager m;
    SmtLib2Parser* reader;
};

} // namespace test
} // namespace bron

#endif
