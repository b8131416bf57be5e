// What every family of the C interface shares: the records behind the
// environment and configuration handles, the handler that turns every
// failure into an error value, and the copies handed out as malloc blocks.
#ifndef BRON_API_C_API_FRAME_H
#define BRON_API_C_API_FRAME_H

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "api/brontal.h"
#include "api/c_external_dpll.h"
#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "foundation/exception.h"
#include "foundation/termination_test.h"
#include "terms/term_manager.h"

namespace bron {
namespace capi {

// Forwards the environment's polls to the caller's callback.
class CTerminationTest : public TerminationTest {
public:
    int operator()() const override;

    bron_termination_test func = nullptr;
    void* user_data = nullptr;
};

// The record behind an environment handle.
struct CEnv {
    Environment* env = nullptr;
    std::string message;
    CTerminationTest termination;
    // The caller's SAT engine, when one is installed.
    CExternalDpllInterface external;
    // Two bits per term id for walks and substitutions, clear between calls.
    std::vector<bool> marks;
    ~CEnv() { delete env; }
};

// The record behind a configuration handle.
class CConfigurationSetter : public ConfigurationSetter {
public:
    ~CConfigurationSetter() override;
};
struct CConfig {
    Configuration config;
    CConfigurationSetter setter;
};

// The text of the last failure of a function that names no environment.
std::string& loose_message();

// Stores the text of the exception in flight, without ever throwing.
void store_failure(std::string& slot);

// Runs body; any failure stores its text (in e's record, or in the loose
// slot for a null e) and gives err.
template <typename R, typename F>
R guarded(CEnv* e, R err, F&& body)
{
    try {
        return body();
    } catch (...) {
        store_failure(e ? e->message : loose_message());
        return err;
    }
}

// The record of a handle; a null handle fails with a message.
CEnv* env_of(bron_env e);
// Runs body on the environment of a handle; the error value for a null handle.
template <typename R, typename F>
R with_env(bron_env h, R err, F&& body)
{
    CEnv* e = static_cast<CEnv*>(h.ptr);
    if (!e) {
        loose_message() = "null environment handle";
        return err;
    }
    return guarded(e, err, [&]() { return body(*e->env, *e->env->get_manager()); });
}

// The objects behind the handles; a null handle raises an error.
Term_ const* term_of(bron_term t);
// The term of a handle that tm (or a manager sharing it) made; another's fails.
Term_ const* term_of(TermManager const& tm, bron_term t);
// Whether tm (or a manager sharing it) made the term.
bool owns(TermManager const& tm, Term_ const* term);
// The term itself, refused the same way when another manager made it.
Term_ const* owned(TermManager const& tm, Term_ const* term);
Symbol const* decl_of(bron_decl d);
DataType const* type_of(bron_type t);
// The same, refused when another environment's manager made them.
Symbol const* decl_of(TermManager const& tm, bron_decl d);
DataType const* type_of(TermManager const& tm, bron_type t);
// The caller's text; null text fails.
std::string text_of(char const* s);
// The terms of an array of n handles (n is checked against null arrays).
std::vector<Term_ const*> terms_of(bron_term const* ts, std::size_t n);
// The same, each refused when another manager made it.
std::vector<Term_ const*> terms_of(TermManager const& tm, bron_term const* ts, std::size_t n);

// A pure test on a term: 0 for a null handle or environment, or a term of
// another environment.
template <typename F>
inline int test_term(bron_env e, bron_term t, F&& test)
{
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    if (!rec || !t.ptr || !owns(*rec->env->get_manager(), static_cast<Term_ const*>(t.ptr))) {
        return 0;
    }
    return test(*rec->env->get_manager(), static_cast<Term_ const*>(t.ptr)) ? 1 : 0;
}

inline bron_term term_handle(Term_ const* t) { return bron_term{const_cast<Term_*>(t)}; }
inline bron_decl decl_handle(Symbol const* s) { return bron_decl{const_cast<Symbol*>(s)}; }
inline bron_type type_handle(DataType const* t) { return bron_type{const_cast<DataType*>(t)}; }

// A malloc copy of the text.
char* copy_string(std::string const& s);
// A malloc copy of the terms (one byte for none); the count goes to num first.
bron_term* copy_terms(std::vector<Term_ const*> const& terms, std::size_t* num);

} // namespace capi
} // namespace bron

#endif
