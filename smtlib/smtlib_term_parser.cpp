// The SMT-LIB term builder: name resolution, definitions, let scopes,
// numerals and the fresh variables that stand for parameters.
#include "smtlib/smtlib_term_parser.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "smtlib/parser_interface.h"

namespace bron {

namespace {

// A term's type is the output type of its top symbol. The checks in make_term and
// make_fresh_variable compare such types by pointer, not by structure.
const DataType* type_of(const Term_* t)
{
    return t->get_symbol()->get_output_type();
}

std::string quoted(const std::string& name)
{
    return "`" + name + "'";
}

// The v2 names of the rounding modes, long and short form of each in turn.
const char* const rounding_names[] = {"roundNearestTiesToEven", "RNE", "roundTowardZero",     "RTZ",
                                      "roundTowardPositive",    "RTP", "roundTowardNegative", "RTN"};

} // namespace

// Answers from the same table the v2 constructor binds, so SmtLib2TermPrinter::check_names refuses
// the names a v2 reader would already have defined.
bool SmtLibTermParser::predefined_v2(const std::string& name)
{
    for (const char* n : rounding_names) {
        if (name == n) {
            return true;
        }
    }
    return false;
}

// The binding tables are keyed by C strings held in different buffers. Comparing contents lets a
// lookup with name.c_str() find a key that was copied when the name was bound.
bool SmtLibTermParser::StrEq::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) == 0;
}

void SmtLibTermParser::raise_error(const std::string& msg)
{
    throw ParserInterface::error(msg);
}

void SmtLibTermParser::check_bv_width(std::uint64_t w)
{
    if (w < 1 || w > max_bv_width) {
        raise_error("bit-vector width out of range: " + std::to_string(w) + " (at most " +
                    std::to_string(max_bv_width) + ")");
    }
}

void SmtLibTermParser::check_fp_format(std::uint64_t eb, std::uint64_t sb)
{
    if (eb > max_fp_exponent || sb > max_fp_significand) {
        raise_error("floating-point format out of range: " + std::to_string(eb) + " " + std::to_string(sb) +
                    " (at most " + std::to_string(max_fp_exponent) + " " + std::to_string(max_fp_significand) +
                    ")");
    }
    if (sb < 1) {
        raise_error("floating-point significand width must be at least 1");
    }
}

SmtLibTermParser::SmtLibTermParser(TermManager* m, bool v1) : mgr(m)
{
    try {
        init_symbol_handlers(v1);
        std::vector<const Term_*> none;
        if (v1) {
            // The empty parameter list makes a bare use of the name return the number itself in
            // make_term, without any substitution.
            define_binding("bit0", none, mgr->make_bv_number(QNumber(0), 1));
            define_binding("bit1", none, mgr->make_bv_number(QNumber(1), 1));
        } else {
            const Term_* modes[] = {mgr->make_fprounding_even(), mgr->make_fprounding_zero(),
                                    mgr->make_fprounding_plus_inf(), mgr->make_fprounding_minus_inf()};
            // Long and short names alternate, so i / 2 picks the mode: "RTZ" is at i = 3 and gets
            // modes[1], rounding to zero. The order of modes has to follow the order of
            // rounding_names.
            for (std::size_t i = 0; i < sizeof(rounding_names) / sizeof(rounding_names[0]); ++i) {
                define_binding(rounding_names[i], none, modes[i / 2]);
            }
        }
    } catch (...) {
        // A destructor does not run for an object whose constructor throws, so what was registered
        // so far has to be released here.
        release();
        throw;
    }
}

SmtLibTermParser::~SmtLibTermParser()
{
    release();
}

// Frees what the builder owns. Each handler table entry is deleted, so one handler object must not
// be registered under two names. Let names come from new[] and binding keys from malloc, hence the
// two ways of freeing; the null scope markers in let_names are harmless to delete[].
void SmtLibTermParser::release()
{
    for (auto& h : handlers) {
        delete h.second;
    }
    handlers.clear();
    for (char* n : let_names) {
        delete[] n;
    }
    let_names.clear();
    let_bindings.clear();
    binding_params.clear();
    for (auto& b : bindings) {
        std::free(const_cast<char*>(b.first));
    }
    bindings.clear();
}

// Takes ownership of h at once: if the insertion throws, h is deleted here, so callers can pass a
// new object directly.
void SmtLibTermParser::register_handler(HandlerTable& table, const char* name, SymbolHandler* h)
{
    try {
        table[name] = h;
    } catch (...) {
        delete h;
        throw;
    }
}

void SmtLibTermParser::init_symbol_handlers(bool v1)
{
    register_core_handlers(v1, handlers);
    register_bv_array_fp_handlers(v1, handlers);
}

// Resolves a name in a fixed order. With indices, only the handlers and the bvN numerals apply.
// Without them, let bindings and definitions come first, then user symbols, then true and false
// for a bare name or the handlers for an application. A null type means that no particular sort
// was requested; a name that resolves to nothing raises an error.
const Term_* SmtLibTermParser::make_term(const std::string& name, const DataType* type,
                                         const std::vector<QNumber>& indices, const std::vector<const Term_*>& args)
{
    if (!indices.empty()) {
        auto it = handlers.find(name);
        if (it != handlers.end()) {
            const Term_* r = (*it->second)(mgr, name, type, indices, args);
            if (r == nullptr) {
                raise_error("unknown indexed symbol: " + name);
            }
            return r;
        }
        // (_ bv 8) has no digits: it is no numeral (not 0) and stays unknown.
        if (args.empty() && indices.size() == 1 && name.size() > 2 && name.compare(0, 2, "bv") == 0) {
            bv_digits.assign(name, 2, std::string::npos);
            const QNumber& w = indices[0];
            // The index is checked to be a positive 32-bit integer before it is narrowed to a
            // width. For (_ bv10 8) the digits are "10" and the result is the number 10 with width
            // 8; any other index falls through to the error below.
            if (w.is_int32() && w.sign() > 0) {
                return make_number_term(bv_digits, static_cast<unsigned long>(w.to_long()), 10);
            }
        }
        raise_error("unknown indexed symbol: " + name);
    }

    const std::vector<const Term_*>* params = nullptr;
    if (const Term_* b = do_get_binding(name, &params)) {
        if (type != nullptr && type != type_of(b)) {
            raise_error("bad type requested for symbol " + quoted(name));
        }
        // params is non-null only for a name defined with a parameter list, which may be empty. It
        // stays null for let bindings and for plain definitions, which therefore accept no
        // arguments.
        if (params != nullptr) {
            if (params->empty() && args.empty()) {
                return b;
            }
            // Cached results hold for one set of arguments only. With f(x) defined as x + 1, an
            // entry left from f(2) would turn f(3) into 2 + 1. The guard also empties the cache
            // when substitute throws.
            subst_cache.clear();
            struct Clear {
                hsh::HashMap<const Term_*, const Term_*>& c;
                ~Clear() { c.clear(); }
            } clear{subst_cache};
            return mgr->substitute(b, *params, args, subst_cache, mgr->get_scratch_marks());
        }
        if (!args.empty()) {
            raise_error("wrong number of arguments for symbol " + quoted(name));
        }
        return b;
    }
    // The system's own symbols are no names a text can mean.
    const Symbol* s = mgr->get_user_symbol(name);
    if (args.empty()) {
        if (s != nullptr) {
            if (type != nullptr && type != s->get_output_type()) {
                raise_error("bad type requested for symbol " + quoted(name));
            }
            // A bare name can only stand for a constant; a declared function without arguments is
            // refused, not returned as a value.
            if (s->get_arity() == 0) {
                return mgr->make_constant(s);
            }
            raise_error("symbol " + quoted(name) + " has non-zero arity");
        }
        if (name == "true") {
            return mgr->make_true();
        }
        if (name == "false") {
            return mgr->make_false();
        }
        raise_error("unknown symbol: " + name);
    }
    // User symbols are tried before the handlers, so a declared function takes precedence over a
    // built-in operator of the same name.
    if (s != nullptr) {
        if (type == nullptr || type == s->get_output_type()) {
            return mgr->make_uninterpreted_function(s, args);
        }
        raise_error("bad type requested for symbol " + quoted(name));
    }
    auto it = handlers.find(name);
    if (it == handlers.end()) {
        raise_error("unknown symbol: " + name);
    }
    const Term_* r = (*it->second)(mgr, name, type, args);
    // A handler signals with null that it cannot build the term; that becomes an error here, so
    // the null is not passed on to the caller.
    if (r == nullptr) {
        raise_error("unknown symbol: " + name);
    }
    return r;
}

const Term_* SmtLibTermParser::make_number_term(const std::string& text, unsigned int base)
{
    if (base != 10) {
        raise_error("only base-10 numbers implemented");
    }
    return mgr->make_number(QNumber::from_str(text));
}

// Builds a bit-vector number, checking the width before any digit is read. In base 16, "ff" with
// width 8 gives 255.
const Term_* SmtLibTermParser::make_number_term(const std::string& text, unsigned long width, unsigned int base)
{
    check_bv_width(width);
    QNumber value;
    if (base == 16 || base == 2) {
        // Digits are gathered into a text that GMP reads in one pass: linear in the length.
        std::string digits;
        digits.reserve(text.size());
        for (char c : text) {
            // GMP itself skips white space and takes a leading minus sign, so each character is
            // tested first. The cast is needed because isxdigit is undefined for negative char
            // values.
            bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c == '0' || c == '1');
            if (!ok) {
                raise_error("bad value for number in base " + std::to_string(base) + ": " + text);
            }
            digits.push_back(c);
        }
        // mpz_class throws on an empty string, so an empty text skips the conversion and value
        // stays as default-constructed.
        if (!digits.empty()) {
            mpz_class z(digits, static_cast<int>(base));
            value = QNumber(z, mpz_class(1));
        }
    } else if (base == 10) {
        value = QNumber::from_str(text);
    } else {
        raise_error("unsupported base for number: " + std::to_string(base));
    }
    return mgr->make_bv_number(value, width);
}

// Binds a new name and refuses one that is already taken. The table stores only a pointer, so the
// name is copied to memory that the table then owns until undefine_binding or release frees it.
void SmtLibTermParser::define_binding(const std::string& name, const Term_* t)
{
    if (mgr->get_user_symbol(name) != nullptr || get_binding(name) != nullptr) {
        raise_error("symbol " + quoted(name) + " already defined");
    }
    char* key = static_cast<char*>(std::malloc(name.size() + 1));
    if (key == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(key, name.c_str(), name.size() + 1);
    try {
        bindings[key] = t;
    } catch (...) {
        std::free(key);
        throw;
    }
}

void SmtLibTermParser::define_binding(const std::string& name, const std::vector<const Term_*>& params,
                                      const Term_* body)
{
    define_binding(name, body);
    // The parameters are filed under the key pointer that bindings already owns, so there is one
    // copy of the name to free, and both entries must go before it does.
    const char* key = bindings.find(name.c_str())->first;
    binding_params[key] = params;
}

void SmtLibTermParser::undefine_binding(const std::string& name)
{
    auto it = bindings.find(name.c_str());
    if (it == bindings.end()) {
        raise_error("symbol " + quoted(name) + " is not defined");
    }
    // The pointer is saved because erasing invalidates the iterator. The string is freed last,
    // since the erasures still read its characters.
    const char* key = it->first;
    binding_params.erase(key);
    bindings.erase(key);
    std::free(const_cast<char*>(key));
}

// Looks through the let bindings first, so a let name hides a definition. The list handed out
// through params lives inside binding_params and is valid only while that entry exists.
const Term_* SmtLibTermParser::do_get_binding(const std::string& name,
                                              const std::vector<const Term_*>** params) const
{
    if (params != nullptr) {
        *params = nullptr;
    }
    auto lit = let_bindings.find(name.c_str());
    if (lit != let_bindings.end()) {
        // The last element is the innermost binding. It exists because pop_let_namespace erases an
        // entry as soon as its list becomes empty.
        return lit->second.back().first;
    }
    auto it = bindings.find(name.c_str());
    if (it == bindings.end()) {
        return nullptr;
    }
    if (params != nullptr) {
        auto pit = binding_params.find(it->first);
        if (pit != binding_params.end()) {
            *params = &pit->second;
        }
    }
    return it->second;
}

// A null pointer in let_names marks where a scope begins; pop_let_namespace unwinds to it.
// open_scopes is the current depth, stamped on each binding.
void SmtLibTermParser::push_let_namespace(bool)
{
    let_names.push_back(nullptr);
    ++open_scopes;
}

void SmtLibTermParser::define_let_binding(const std::string& name, const Term_* t, bool shadow_ok)
{
    if (let_names.empty()) {
        raise_error("parse error");
    }
    if (!shadow_ok && (mgr->get_user_symbol(name) != nullptr || bindings.find(name.c_str()) != bindings.end())) {
        raise_error("symbol " + quoted(name) + " already defined");
    }
    auto bound = let_bindings.find(name.c_str());
    // Only a second binding at the same depth is a duplicate. An x bound at depth 1 may be bound
    // again at depth 2, and the outer one returns when the inner scope closes.
    if (bound != let_bindings.end() && bound->second.back().second == open_scopes) {
        raise_error("symbol " + quoted(name) + " already defined");
    }
    std::unique_ptr<char[]> owned(new char[name.size() + 1]);
    std::memcpy(owned.get(), name.c_str(), name.size() + 1);
    // The pointer is stored while the unique_ptr still owns it, so a throwing push_back leaks
    // nothing. From then on let_names is the owner.
    let_names.push_back(owned.get());
    char* copy = owned.release();
    try {
        // If an outer scope already binds the name, the table keeps the outer copy as its key and
        // only the list of bindings grows.
        let_bindings[copy].emplace_back(t, open_scopes);
    } catch (...) {
        let_names.pop_back();
        delete[] copy;
        throw;
    }
}

// Unwinds the innermost scope in reverse order of definition, so each name removed matches the
// last element of its list. With recycle, fresh variables bound in the scope may be handed out
// again, so the caller must be done with them as distinct variables.
void SmtLibTermParser::pop_let_namespace(bool recycle)
{
    while (!let_names.empty() && let_names.back() != nullptr) {
        char* name = let_names.back();
        auto it = let_bindings.find(name);
        const Term_* t = it->second.back().first;
        it->second.pop_back();
        // The entry's key is the outermost binding's name, which goes last.
        if (it->second.empty()) {
            let_bindings.erase(name);
        }
        delete[] name;
        let_names.pop_back();
        // A let can bind an ordinary term, which must not be reused as a variable; the lookup in
        // fresh_vars confirms that this builder made it.
        if (recycle && t->get_symbol()->get_name()[0] == '\'' && fresh_vars.count(t) != 0) {
            free_fresh_vars.push_back(t);
        }
    }
    // Removes the scope's marker. With no scope open there is nothing to remove, and the depth is
    // left unchanged.
    if (!let_names.empty()) {
        let_names.pop_back();
        --open_scopes;
    }
}

// Prefers a recycled variable of the same type and asks the manager for a new one only when none
// is free. The chosen slot is filled with the last element, so the free list keeps no order.
const Term_* SmtLibTermParser::make_fresh_variable(const DataType* type)
{
    for (std::size_t i = 0; i < free_fresh_vars.size(); ++i) {
        if (type_of(free_fresh_vars[i]) == type) {
            const Term_* v = free_fresh_vars[i];
            free_fresh_vars[i] = free_fresh_vars.back();
            free_fresh_vars.pop_back();
            return v;
        }
    }
    if (mgr->is_function_type(type, nullptr, nullptr)) {
        raise_error("Higher-order variables are not supported");
    }
    // The manager's counter moves past a name the user already declared; try the next one.
    for (;;) {
        try {
            const Term_* v = mgr->make_fresh_variable(type);
            // A variable stays in this set even while it is on the free list, because
            // mentions_fresh_variable relies on the set to recognise it.
            fresh_vars.insert(v);
            return v;
        } catch (const TermManager::error&) {
        }
    }
}

// Tells whether t contains a variable made by make_fresh_variable. Each stack entry holds a term
// and the index of its next child, so deep terms do not exhaust the call stack.
bool SmtLibTermParser::mentions_fresh_variable(const Term_* t)
{
    if (fresh_vars.empty()) {
        return false;
    }
    // Depth first with an explicit stack; every term found closed is kept, so
    // that repeated questions over one text cost its size once.
    std::vector<std::pair<const Term_*, std::size_t>> stack;
    if (closed_terms.count(t) == 0) {
        stack.emplace_back(t, 0);
    }
    while (!stack.empty()) {
        const Term_* u = stack.back().first;
        const std::size_t i = stack.back().second;
        // Index 0 means that the term has just been reached, so it is tested once. On a hit, the
        // ancestors still on the stack are not recorded as closed.
        if (i == 0 && fresh_vars.count(u) != 0) {
            return true;
        }
        if (i < u->get_arity()) {
            // The index is advanced before the child is pushed, because the push may reallocate
            // the stack; u and i are copies for the same reason.
            ++stack.back().second;
            const Term_* child = u->get_child(i);
            if (closed_terms.count(child) == 0) {
                stack.emplace_back(child, 0);
            }
            continue;
        }
        // Reached once every child is known to be closed, so a subterm shared by several parents
        // is walked only once.
        closed_terms.insert(u);
        stack.pop_back();
    }
    return false;
}

// Appends the terms held by the variable sets and binding tables, for a caller that has to keep
// them alive. A term may appear more than once, for instance a recycled variable, which is in both
// variable collections.
void SmtLibTermParser::collect_terms_to_keep(std::vector<const Term_*>& out) const
{
    for (const Term_* t : fresh_vars) {
        out.push_back(t);
    }
    out.insert(out.end(), free_fresh_vars.begin(), free_fresh_vars.end());
    for (const auto& b : let_bindings) {
        // Hidden outer bindings are included too, since they become visible again when the inner
        // scope is popped.
        for (const auto& bound : b.second) {
            out.push_back(bound.first);
        }
    }
    for (const auto& b : bindings) {
        out.push_back(b.second);
    }
    for (const auto& p : binding_params) {
        out.insert(out.end(), p.second.begin(), p.second.end());
    }
}

} // namespace bron
