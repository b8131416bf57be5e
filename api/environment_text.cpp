// The environment's text services: dumps of the recorded assertion stack,
// and SMT-LIB v2 text in and out through the readers and printers.
#include "api/environment.h"

#include <sstream>

#include "foundation/streams.h"
#include "smtlib/smtlib2_parser.h"

namespace bron {

namespace {

[[noreturn]] void no_smtlib(char const* what)
{
    throw Environment::error(std::string("SMT-LIB ") + what + " is not available in this build");
}

} // namespace

void Environment::dump_assertion_stack(std::ostream&) { no_smtlib("printing"); }

void Environment::dump_assertion_stack() { no_smtlib("printing"); }

void Environment::dump_assertion_stack_smtlib(char const*) { no_smtlib("printing"); }

Term_ const* Environment::from_smt2(std::istream& in)
{
    // The caller's text becomes the term list of an internal command, so the
    // reader's term grammar and its conjunction of results apply unchanged.
    std::istringstream head("(.internal-parse-terms (");
    std::istringstream tail("))");
    multi_istream all;
    all.add_stream(head);
    all.add_stream(in);
    all.add_stream(tail);
    SmtLib2Parser parser(manager, false);
    return parser.parse(all);
}

Term_ const* Environment::from_smt2(char const* text)
{
    if (text == nullptr) {
        throw error("no SMT-LIB text given");
    }
    std::istringstream in(text);
    return from_smt2(in);
}

Term_ const* Environment::from_smt2(std::string const& text)
{
    std::istringstream in(text);
    return from_smt2(in);
}

Term_ const* Environment::from_smt2_script(std::istream& in)
{
    SmtLib2Parser parser(manager, false);
    return parser.parse(in);
}

std::string Environment::to_smt2_string(Term_ const*) const { no_smtlib("printing"); }

std::ostream& operator<<(std::ostream& out, Environment::outsmt2term const&)
{
    no_smtlib("printing");
    return out;
}

std::ostream& operator<<(std::ostream& out, Environment::outsmt2script const&)
{
    no_smtlib("printing");
    return out;
}

} // namespace bron
