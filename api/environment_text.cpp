// The environment's text services: dumps of the recorded assertion stack,
// and SMT-LIB v2 text in and out through the readers and printers.
#include "api/environment.h"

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

Term_ const* Environment::from_smt2(std::istream&) { no_smtlib("reading"); }

Term_ const* Environment::from_smt2(char const*) { no_smtlib("reading"); }

Term_ const* Environment::from_smt2(std::string const&) { no_smtlib("reading"); }

Term_ const* Environment::from_smt2_script(std::istream&) { no_smtlib("reading"); }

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
