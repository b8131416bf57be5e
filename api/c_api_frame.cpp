// The C interface's general family, configurations and environments: the
// records behind the top-level handles and the handler every entry point
// runs its body in, so that no C++ exception ever reaches a C caller.
#include <sstream>

#include "api/c_api_frame.h"
#include "foundation/streams.h"
#include "foundation/version.h"

namespace bron {
namespace capi {

int CTerminationTest::operator()() const
{
    // Without a function the search is never stopped from here. A non-zero answer ends it by
    // exception, so a normal return is always 0.
    if (func && func(user_data) != 0) {
        throw TerminationTest::terminated("user-requested termination");
    }
    return 0;
}

CConfigurationSetter::~CConfigurationSetter() = default;

std::string& loose_message()
{
    // One text for the whole process, used where no environment record is at hand to hold the
    // message.
    static std::string text;
    return text;
}

void store_failure(std::string& slot)
{
    try {
        try {
            // Rethrows the exception being handled to find its type, so store_failure may only be
            // called from inside a catch block; elsewhere this would terminate the program.
            throw;
        } catch (std::bad_alloc const&) {
            // Must come before std::exception, its base class, which would otherwise catch it
            // first.
            slot = "malloc() failed";
        } catch (std::exception const& ex) {
            slot = ex.what();
        } catch (...) {
            slot = "unknown failure";
        }
    } catch (...) {
        // Not even the text fits: keep the old one rather than fail here.
    }
}

CEnv* env_of(bron_env e)
{
    if (!e.ptr) {
        throw Exception("null environment handle");
    }
    return static_cast<CEnv*>(e.ptr);
}

Term_ const* term_of(bron_term t)
{
    if (!t.ptr) {
        throw Exception("null term handle");
    }
    return static_cast<Term_ const*>(t.ptr);
}

bool owns(TermManager const& tm, Term_ const* term)
{
    // Ownership is decided by the type universe of the term's output type, not by the term manager
    // itself, so managers that share one universe accept each other's terms.
    return tm.get_type_universe()->owns(term->get_symbol()->get_output_type());
}

Term_ const* owned(TermManager const& tm, Term_ const* term)
{
    if (!owns(tm, term)) {
        throw Exception("term " + term->to_shallow_str() + " belongs to another environment");
    }
    // The term is handed back so that the check can stand inside an expression, as in term_of
    // below.
    return term;
}

Term_ const* term_of(TermManager const& tm, bron_term t) { return owned(tm, term_of(t)); }

Symbol const* decl_of(bron_decl d)
{
    if (!d.ptr) {
        throw Exception("null declaration handle");
    }
    return static_cast<Symbol const*>(d.ptr);
}

Symbol const* decl_of(TermManager const& tm, bron_decl d)
{
    Symbol const* s = decl_of(d);
    // A declaration is judged by its full type, where a term is judged by its symbol's output
    // type.
    if (!tm.get_type_universe()->owns(s->get_type())) {
        throw Exception(std::string("declaration ") + s->get_name() + " belongs to another environment");
    }
    return s;
}

DataType const* type_of(TermManager const& tm, bron_type t)
{
    DataType const* type = type_of(t);
    if (!tm.get_type_universe()->owns(type)) {
        throw Exception("type " + type->to_str() + " belongs to another environment");
    }
    return type;
}

DataType const* type_of(bron_type t)
{
    if (!t.ptr) {
        throw Exception("null type handle");
    }
    return static_cast<DataType const*>(t.ptr);
}

std::string text_of(char const* s)
{
    if (!s) {
        throw Exception("null text");
    }
    return s;
}

std::vector<Term_ const*> terms_of(bron_term const* ts, std::size_t n)
{
    // A null array is fine when the count is 0 and gives an empty vector.
    if (n > 0 && !ts) {
        throw Exception("null term array");
    }
    std::vector<Term_ const*> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A null handle anywhere in the array throws, so the caller gets either all terms or none.
        out.push_back(term_of(ts[i]));
    }
    return out;
}

std::vector<Term_ const*> terms_of(TermManager const& tm, bron_term const* ts, std::size_t n)
{
    // The null checks finish for the whole array before the first ownership check, which has to
    // dereference the terms.
    std::vector<Term_ const*> out = terms_of(ts, n);
    for (Term_ const* t : out) {
        owned(tm, t);
    }
    return out;
}

char* copy_string(std::string const& s)
{
    // The block comes from malloc because the C caller releases it with bron_free. The extra byte
    // holds the ending zero: "sat" takes 4 bytes.
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (!out) {
        throw Exception("malloc() failed");
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

bron_term* copy_terms(std::vector<Term_ const*> const& terms, std::size_t* num)
{
    // Checked before the allocation, so this throw leaves no block behind.
    if (!num) {
        throw Exception("null count pointer");
    }
    *num = terms.size();
    // malloc(0) may return null, which would look like a failure below. An empty list therefore
    // asks for 1 byte and yields a non-null array with count 0.
    std::size_t bytes = terms.empty() ? 1 : terms.size() * sizeof(bron_term);
    bron_term* out = static_cast<bron_term*>(std::malloc(bytes));
    if (!out) {
        throw Exception("malloc() failed");
    }
    for (std::size_t i = 0; i < terms.size(); ++i) {
        out[i] = term_handle(terms[i]);
    }
    return out;
}

namespace {

CConfig* config_of(bron_config c)
{
    if (!c.ptr) {
        throw Exception("null configuration handle");
    }
    return static_cast<CConfig*>(c.ptr);
}

CConfig* new_config()
{
    CConfig* c = new CConfig;
    // The record is still a bare pointer here, so a throwing setup has to delete it before passing
    // the exception on.
    try {
        c->setter.initialize_options();
    } catch (...) {
        delete c;
        throw;
    }
    return c;
}

// A configuration loaded by fill; nothing stays behind when it fails.
template <typename F>
bron_config loaded_config(F&& fill)
{
    return guarded(nullptr, bron_config{nullptr}, [&]() {
        CConfig* c = new_config();
        try {
            fill(*c);
        } catch (...) {
            delete c;
            throw;
        }
        // From here the caller owns the record, until bron_destroy_config.
        return bron_config{c};
    });
}

// The environment's configuration: a fresh copy of the handle's record with
// the options applied, so settings an option implies do not stick to it.
bron_env make_env(bron_config cfg, Environment* sibling)
{
    return guarded(nullptr, bron_env{nullptr}, [&]() {
        CConfig* c = config_of(cfg);
        Configuration config;
        c->setter.update_config_copy(c->config, &config);
        CEnv* rec = new CEnv;
        try {
            // If the constructor throws, the language frees the environment's own memory and
            // rec->env is never assigned, which leaves just the record to delete.
            rec->env = sibling ? new Environment(config, *sibling) : new Environment(config);
        } catch (...) {
            delete rec;
            throw;
        }
        return bron_env{rec};
    });
}

} // namespace

} // namespace capi
} // namespace bron

using namespace bron;
using namespace bron::capi;

extern "C" {

// Counterpart of the malloc in copy_string and copy_terms; null is allowed and does nothing.
void bron_free(void* mem) { std::free(mem); }

char* bron_get_version(void)
{
    return guarded(nullptr, static_cast<char*>(nullptr), []() { return copy_string(program_version()); });
}

const char* bron_last_error_message(bron_env e)
{
    // The pointer leads into the stored string itself, so the caller must copy the text before a
    // later failure replaces it or the environment is destroyed.
    if (!e.ptr) {
        return loose_message().c_str();
    }
    return static_cast<CEnv*>(e.ptr)->message.c_str();
}

bron_config bron_create_config(void)
{
    return loaded_config([](CConfig&) {});
}

bron_config bron_create_default_config(const char* logic)
{
    if (!logic) {
        loose_message() = "null logic name";
        return bron_config{nullptr};
    }
    return loaded_config([&](CConfig& c) {
        c.setter.load_default();
        c.setter.set_active_config(logic);
    });
}

bron_config bron_parse_config(const char* data)
{
    if (!data) {
        loose_message() = "null configuration text";
        return bron_config{nullptr};
    }
    return loaded_config([&](CConfig& c) {
        // The braces matter: with parentheses this line would declare a function named in.
        std::istringstream in{std::string(data)};
        c.setter.load(in, 2);
    });
}

bron_config bron_parse_config_file(FILE* f)
{
    if (!f) {
        loose_message() = "null file";
        return bron_config{nullptr};
    }
    return loaded_config([&](CConfig& c) {
        file_istream in(f);
        c.setter.load(in, 2);
    });
}

void bron_destroy_config(bron_config cfg) { delete static_cast<CConfig*>(cfg.ptr); }

int bron_set_option(bron_config cfg, const char* option, const char* value)
{
    return guarded(nullptr, -1, [&]() {
        CConfig* c = config_of(cfg);
        if (!option || !value) {
            throw Exception("null option name or value");
        }
        c->setter.set_option(option, value, 0);
        return 0;
    });
}

bron_env bron_create_env(bron_config cfg) { return make_env(cfg, nullptr); }

bron_env bron_create_shared_env(bron_config cfg, bron_env sibling)
{
    // Has to be refused here, because make_env reads a null sibling as a request for an
    // independent environment.
    if (!sibling.ptr) {
        loose_message() = "null environment handle";
        return bron_env{nullptr};
    }
    return make_env(cfg, static_cast<CEnv*>(sibling.ptr)->env);
}

void bron_destroy_env(bron_env e) { delete static_cast<CEnv*>(e.ptr); }

int bron_set_termination_test(bron_env h, bron_termination_test func, void* user_data)
{
    CEnv* e = static_cast<CEnv*>(h.ptr);
    return with_env(h, -1, [&](Environment& env, TermManager&) {
        // A null function is accepted and switches the test off, as CTerminationTest then returns
        // 0 at once. The environment gets the address of the record's member, so the record has to
        // outlive its use.
        e->termination.func = func;
        e->termination.user_data = user_data;
        env.set_termination_test(&e->termination);
        return 0;
    });
}

int bron_gc_env(bron_env h, const bron_term* tokeep, size_t num_tokeep)
{
    return with_env(h, -1, [&](Environment& env, TermManager& tm) {
        hsh::HashSet<Term_ const*> keep;
        // terms_of checks the complete array before the first insertion, so a null or foreign term
        // means that no collection runs. Duplicates collapse in the set, and a count of 0 keeps no
        // term on the caller's behalf.
        for (Term_ const* t : terms_of(tm, tokeep, num_tokeep)) {
            keep.insert(t);
        }
        env.gc(keep);
        return 0;
    });
}

} // extern "C"
