// The C interface's SMT-LIB text: scripts and terms read into the
// environment's term manager, formulas written as scripts into memory or a
// C stream. A file writer reports a failed write as a failure.
#include <sstream>

#include "api/c_api_frame.h"
#include "foundation/streams.h"

using namespace bron;
using namespace bron::capi;

namespace {

// Writes the formula as a script; a null logic reads as none.
void write_script(Environment& env, std::ostream& out, bron_term formula, char const* logic, int use_defs)
{
    out << Environment::outsmt2script{&env, term_of(formula), logic ? logic : "", use_defs != 0};
    out.flush();
}

// The same into f, flushed whether or not it succeeds; a stream or file
// error is a failure.
void write_script_file(Environment& env, FILE* f, bron_term formula, char const* logic, int use_defs)
{
    if (!f) {
        throw Exception("null file");
    }
    bool ok = true;
    {
        file_ostream out(f);
        try {
            write_script(env, out, formula, logic, use_defs);
        } catch (...) {
            out.flush();
            throw;
        }
        ok = static_cast<bool>(out);
    }
    if (!ok || std::fflush(f) != 0 || std::ferror(f)) {
        throw Exception("write to file failed");
    }
}

} // namespace

extern "C" {

bron_term bron_from_string(bron_env e, const char* text)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        return term_handle(env.from_smt2(text_of(text)));
    });
}

bron_term bron_from_smtlib2(bron_env e, const char* text)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        std::istringstream in{text_of(text)};
        return term_handle(env.from_smt2_script(in));
    });
}

bron_term bron_from_smtlib2_file(bron_env e, FILE* f)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        if (!f) {
            throw Exception("null file");
        }
        file_istream in(f);
        return term_handle(env.from_smt2_script(in));
    });
}

char* bron_to_smtlib2_term(bron_env e, bron_term t)
{
    return with_env(e, static_cast<char*>(nullptr), [&](Environment& env, TermManager&) {
        return copy_string(env.to_smt2_string(term_of(t)));
    });
}

char* bron_to_smtlib2_ext(bron_env e, bron_term formula, const char* logic, int use_defs)
{
    return with_env(e, static_cast<char*>(nullptr), [&](Environment& env, TermManager&) {
        std::ostringstream out;
        write_script(env, out, formula, logic, use_defs);
        return copy_string(out.str());
    });
}

char* bron_to_smtlib2(bron_env e, bron_term formula) { return bron_to_smtlib2_ext(e, formula, nullptr, 0); }

int bron_to_smtlib2_ext_file(bron_env e, bron_term formula, const char* logic, int use_defs, FILE* f)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        write_script_file(env, f, formula, logic, use_defs);
        return 0;
    });
}

int bron_to_smtlib2_file(bron_env e, bron_term formula, FILE* f)
{
    return bron_to_smtlib2_ext_file(e, formula, nullptr, 0, f);
}

} // extern "C"
