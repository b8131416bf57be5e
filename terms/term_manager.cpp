/*
 * Sets up a manager's built-in types, its standard symbols and the terms true and false, and
 * afterwards makes types and symbols on request, throwing error for those it does not support.
 * Parameters such as widths, formats and moduli are remembered in maps beside what was made from
 * them, so a repeated request gives the same pointer and a later test can read the parameter back.
 * The first character of a symbol's name carries meaning: a backquote marks an interpreted symbol,
 * and an apostrophe marks a variable if the system made the symbol. The methods share type_buffer
 * and name_stream as scratch space, so whoever starts a new list or text must empty them first.
 */
#include "terms/term_manager.h"

#include <cstring>

namespace bron {

TermManager::TermManager()
    : typecheck_enabled(true),
      simplification_enabled(false),
      bool_args_forbidden(true),
      simplifier(nullptr),
      type_universe(nullptr),
      signature(nullptr),
      term_bank(nullptr),
      op_name(""),
      fresh_var_counter(1)
{
    // Order matters: the signature is built on the universe, and initialize_standard_signature
    // uses both as well as the bank.
    type_universe = new TypeUniverse();
    signature = new Signature(type_universe);
    term_bank = new TermBank();
    op_name = "";
    initialize_standard_signature();
}

// Builds a function type as a compound: the application marker, the argument types, then the
// result, so {r, r, b} becomes (marker, Real, Real, Bool). It skips the checks of
// get_function_type, because the connectives need Bool arguments even while bool_args_forbidden is
// set.
const DataType* TermManager::intern_function_type(std::initializer_list<const DataType*> components)
{
    type_buffer.clear();
    type_buffer.push_back(type_universe->get_application_type());
    type_buffer.insert(type_buffer.end(), components.begin(), components.end());
    return type_universe->make_type(type_buffer);
}

void TermManager::initialize_standard_signature()
{
    // The type members are set before any symbol is made, because make_equality_symbol and
    // write_type_abbrev compare against them.
    bool_type = type_universe->make_type("Bool");
    rat_type = type_universe->make_type("Real");
    int_type = type_universe->make_type("Int");
    array_type = type_universe->make_type("Array");
    bv_type = type_universe->make_type("BitVec");
    fprounding_type = type_universe->make_type("FPRounding");
    fp_type = type_universe->make_type("FP");
    type_universe->set_subtype(rat_type, int_type);

    true_symbol = add_interpreted_symbol("true", bool_type, SymbolTag::TRUE);
    false_symbol = add_interpreted_symbol("false", bool_type, SymbolTag::FALSE);
    // These are the first two terms of a new bank, so true gets id 1 and false gets id 2.
    true_term = term_bank->make_term(true_symbol, nullptr);
    false_term = term_bank->make_term(false_symbol, nullptr);

    const DataType* b = bool_type;
    const DataType* r = rat_type;
    const DataType* i = int_type;
    not_symbol = add_interpreted_symbol("not", intern_function_type({b, b}), SymbolTag::NOT);
    and_symbol = add_interpreted_symbol("and", intern_function_type({b, b, b}), SymbolTag::AND);
    or_symbol = add_interpreted_symbol("or", intern_function_type({b, b, b}), SymbolTag::OR);
    iff_symbol = add_interpreted_symbol("iff", intern_function_type({b, b, b}), SymbolTag::IFF);
    rat_plus_symbol = add_interpreted_symbol("+_rat", intern_function_type({r, r, r}), SymbolTag::PLUS);
    rat_times_symbol = add_interpreted_symbol("*_rat", intern_function_type({r, r, r}), SymbolTag::TIMES);
#if BRON_LINUX_BUILD
    rat_divide_symbol = add_interpreted_symbol("/_rat", intern_function_type({r, r, r}), SymbolTag::DIVIDE);
#endif
    rat_leq_symbol = add_interpreted_symbol("<=_rat", intern_function_type({r, r, b}), SymbolTag::LEQ);
    rat_eq_symbol = make_equality_symbol(r);
    int_plus_symbol = add_interpreted_symbol("+_int", intern_function_type({i, i, i}), SymbolTag::PLUS);
    int_times_symbol = add_interpreted_symbol("*_int", intern_function_type({i, i, i}), SymbolTag::TIMES);
    int_leq_symbol = add_interpreted_symbol("<=_int", intern_function_type({i, i, b}), SymbolTag::LEQ);
    int_eq_symbol = make_equality_symbol(i);
    floor_symbol = add_interpreted_symbol("floor", intern_function_type({r, i}), SymbolTag::FLOOR);
    // The rounding modes have no tag of their own: get_tag gives UNKNOWN for them, as for an
    // unregistered symbol, and they are told apart by pointer.
    fprounding_even_symbol = add_interpreted_symbol("fprounding_even", fprounding_type, SymbolTag::UNKNOWN);
    fprounding_zero_symbol = add_interpreted_symbol("fprounding_zero", fprounding_type, SymbolTag::UNKNOWN);
    fprounding_plus_inf_symbol =
        add_interpreted_symbol("fprounding_plus_inf", fprounding_type, SymbolTag::UNKNOWN);
    fprounding_minus_inf_symbol =
        add_interpreted_symbol("fprounding_minus_inf", fprounding_type, SymbolTag::UNKNOWN);
}

// ---------------------------------------------------------------------------
// Types

const DataType* TermManager::get_type_from_width(std::size_t w)
{
    auto it = width_types.find(w);
    if (it != width_types.end()) {
        return it->second;
    }
    // Tested after the lookup because a width in the map has already passed. The limit itself is
    // allowed: 16777216 is accepted, 16777217 throws.
    if (w > MAX_BV_WIDTH) {
        throw error("bit-vector width too large: " + std::to_string(w) + " (max is " +
                    std::to_string(MAX_BV_WIDTH) + ")");
    }
    // The stream keeps its text between uses; without this the new name would be added to the old
    // one.
    name_stream.str("");
    name_stream << w;
    const DataType* t = type_universe->make_type(name_stream.str());
    width_types[w] = t;
    type_widths[t] = w;
    return t;
}

// Width w gives the pair (bv_type, type of w), the shape that is_bv_type looks for.
const DataType* TermManager::get_bv_type(std::size_t w)
{
    // A bit-vector of no bits has no values; nothing downstream can handle it.
    if (w == 0) {
        throw error("invalid bit-vector width: 0");
    }
    // get_type_from_width accepts a width of 0, so the test above has to stand in this method.
    const DataType* wt = get_type_from_width(w);
    type_buffer.clear();
    type_buffer.push_back(bv_type);
    type_buffer.push_back(wt);
    return type_universe->make_type(type_buffer);
}

std::size_t TermManager::get_width_from_type(const DataType* w) const
{
    auto it = type_widths.find(w);
    if (it == type_widths.end()) {
        throw error("not a bit-vector width type: " + w->to_str());
    }
    return it->second;
}

void TermManager::check_fp_format(std::size_t e, std::size_t m) const
{
    // The lower limit can be switched off, the upper one below cannot. With checking on, (8, 23)
    // passes and (1, 23) throws; with it off, both pass.
    if (typecheck_enabled && (e < 2 || m < 2)) {
        throw error("too small exponent and/or mantissa width for FP numbers: " + std::to_string(e) +
                    ", " + std::to_string(m) + " (min is 2, 2)");
    }
    // Whatever the switch says: e + m + 1 must not wrap around, and the
    // values of a huge format could not be computed.
    if (e > MAX_FP_EXPONENT_WIDTH || m > MAX_FP_MANTISSA_WIDTH) {
        throw error("too large exponent and/or mantissa width for FP numbers: " + std::to_string(e) + ", " +
                    std::to_string(m) + " (max is " + std::to_string(MAX_FP_EXPONENT_WIDTH) + ", " +
                    std::to_string(MAX_FP_MANTISSA_WIDTH) + ")");
    }
}

const DataType* TermManager::get_fp_type(std::size_t e, std::size_t m)
{
    check_fp_format(e, m);
    IEEEFloat::format f(e, m);
    const DataType* ft;
    auto it = format_types.find(f);
    if (it != format_types.end()) {
        ft = it->second;
    } else {
        name_stream.str("");
        // The colon keeps formats apart in print: without it (2, 12) and (21, 2) would both read
        // 212.
        name_stream << e << ":" << m;
        ft = type_universe->make_type(name_stream.str());
        format_types[f] = ft;
        type_formats[ft] = f;
    }
    type_buffer.clear();
    type_buffer.push_back(fp_type);
    type_buffer.push_back(ft);
    return type_universe->make_type(type_buffer);
}

const DataType* TermManager::get_array_type(const DataType* index, const DataType* element)
{
    // Bool is refused only while the switch is on; function types are refused either way.
    if (bool_args_forbidden && (index == bool_type || element == bool_type)) {
        throw error("Arrays with Bool as argument are not supported");
    }
    if (is_function_type(index, nullptr, nullptr) || is_function_type(element, nullptr, nullptr)) {
        throw error("Arrays with functions as arguments are not supported");
    }
    type_buffer.clear();
    type_buffer.push_back(array_type);
    type_buffer.push_back(index);
    type_buffer.push_back(element);
    return type_universe->make_type(type_buffer);
}

const DataType* TermManager::get_function_type(const std::vector<const DataType*>& args,
                                               const DataType* result)
{
    // The buffer is filled while the arguments are still being checked. A throw leaves it half
    // full, which is why the methods here clear it before use and not after.
    type_buffer.clear();
    type_buffer.push_back(type_universe->get_application_type());
    for (const DataType* a : args) {
        if (is_function_type(a, nullptr, nullptr)) {
            throw error("Higher-order functions not supported");
        }
        if (bool_args_forbidden && a == bool_type) {
            throw error("Functions with Bool arguments not supported");
        }
        type_buffer.push_back(a);
    }
    // A Bool result is accepted even while Bool arguments are forbidden: that is how predicates
    // get their type.
    if (is_function_type(result, nullptr, nullptr)) {
        throw error("Higher-order functions not supported");
    }
    type_buffer.push_back(result);
    // With args empty the type has just two components, and is_function_type answers false for it.
    return type_universe->make_type(type_buffer);
}

const DataType* TermManager::get_compound_type(const std::vector<const DataType*>& components)
{
    for (const DataType* c : components) {
        if (is_function_type(c, nullptr, nullptr) || (bool_args_forbidden && c == bool_type)) {
            throw error("Higher-order compound types not supported");
        }
    }
    return type_universe->make_type(components);
}

const DataType* TermManager::get_simple_type(const std::string& name, bool lookup_only)
{
    auto it = simple_types.find(name);
    if (it != simple_types.end()) {
        return it->second;
    }
    if (lookup_only) {
        return nullptr;
    }
    // Sort names go into C-string symbol names (equality, arrays, ...).
    if (name.find('\0') != std::string::npos) {
        throw error("Sort names can't contain a NUL character");
    }
    const DataType* t = type_universe->make_type(name);
    simple_types[name] = t;
    return t;
}

const DataType* TermManager::get_parameter_type(std::size_t position)
{
    auto it = parameter_types.find(position);
    if (it != parameter_types.end()) {
        return it->second;
    }
    // Named by its position for printing only; lookups by name never see it.
    const DataType* t = type_universe->make_type(std::to_string(position));
    // Kept so that a position gives the same pointer each time, since types are compared by
    // address.
    parameter_types[position] = t;
    return t;
}

bool TermManager::is_function_type(const DataType* t, std::vector<const DataType*>* args_out,
                                   const DataType** result_out) const
{
    std::size_t n = t->get_num_components();
    // Marker, at least one argument and a result make three components the minimum. The marker
    // matters too: an array type also has three components but starts with array_type.
    if (t->is_simple() || n < 3 || t->get_component(0) != type_universe->get_application_type()) {
        return false;
    }
    if (args_out != nullptr) {
        // Leaves out the marker in front and the result at the end: (marker, Int, Real, Bool)
        // gives Int and Real.
        args_out->assign(t->get_components().begin() + 1, t->get_components().end() - 1);
    }
    if (result_out != nullptr) {
        *result_out = t->get_component(n - 1);
    }
    return true;
}

bool TermManager::is_subtype(const DataType* a, const DataType* b) const
{
    return type_universe->is_subtype(a, b);
}

const DataType* TermManager::get_supertype(const DataType* a, const DataType* b) const
{
    if (is_subtype(a, b)) {
        return b;
    }
    if (is_subtype(b, a)) {
        return a;
    }
    throw error("unrelated types: " + a->to_str() + " and " + b->to_str());
}

bool TermManager::is_bv_type(const DataType* t, std::size_t* width_out) const
{
    // Tests the shape; the width is looked up only when the caller asks for it. width_out stays
    // untouched on false.
    if (t->is_simple() || t->get_num_components() != 2 || t->get_component(0) != bv_type) {
        return false;
    }
    if (width_out != nullptr) {
        *width_out = get_width_from_type(t->get_component(1));
    }
    return true;
}

bool TermManager::is_fp_type(const DataType* t, IEEEFloat::format* format_out) const
{
    if (t->is_simple() || t->get_num_components() != 2 || t->get_component(0) != fp_type) {
        return false;
    }
    // With a null format_out the shape alone decides; otherwise the second component must also
    // have a format on record.
    if (format_out != nullptr) {
        auto it = type_formats.find(t->get_component(1));
        if (it == type_formats.end()) {
            return false;
        }
        *format_out = it->second;
    }
    return true;
}

bool TermManager::is_finite_domain_type(const DataType* t, QNumber* size_out) const
{
    if (t == bool_type) {
        if (size_out != nullptr) {
            *size_out = QNumber(2);
        }
        return true;
    }
    if (t == fprounding_type) {
        if (size_out != nullptr) {
            *size_out = QNumber(4);
        }
        return true;
    }
    std::size_t w;
    if (is_bv_type(t, &w)) {
        if (size_out != nullptr) {
            BVNumber::pow2(w, size_out);
        }
        return true;
    }
    IEEEFloat::format f;
    if (is_fp_type(t, &f)) {
        // Not counted as finite; the number of bit patterns is still given.
        if (size_out != nullptr) {
            // Exponent bits, mantissa bits and one sign bit: format (8, 23) gives 2^32.
            BVNumber::pow2(f.exp_width + f.mant_width + 1, size_out);
        }
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Symbols

const Symbol* TermManager::add_interpreted_symbol(const char* name, const DataType* type, SymbolTag::tag tag)
{
    name_stream.str("");
    // The backquotes mark the symbol as interpreted. Callers can't declare a name that starts with
    // one, so a caller's symbol named and stays apart from the built-in one.
    name_stream << '`' << name << '`';
    const Symbol* s = signature->add_symbol(name_stream.str().c_str(), type);
    symbol_tags[s] = tag;
    return s;
}

namespace {

// Looks at the half-open range from "from" up to "to" and takes an empty one as no number, so "-",
// "1/" and "5_" are not numerals.
bool all_digits(const std::string& s, std::size_t from, std::size_t to)
{
    if (from >= to) {
        return false;
    }
    for (std::size_t i = from; i < to; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
    }
    return true;
}

// Texts that the manager gives its numerals: rationals ("-3", "1/2") and the
// bit-vector and floating-point numerals ("5_8", "0_8_23").
bool looks_like_numeral(const std::string& name)
{
    std::size_t start = (!name.empty() && name[0] == '-') ? 1 : 0;
    std::size_t slash = name.find('/');
    if (slash != std::string::npos) {
        // The first slash splits the text; "1/2/3" fails because its second half still contains a
        // slash.
        return all_digits(name, start, slash) && all_digits(name, slash + 1, name.size());
    }
    std::size_t pos = start;
    int parts = 0;
    while (true) {
        std::size_t us = name.find('_', pos);
        std::size_t end = us == std::string::npos ? name.size() : us;
        if (!all_digits(name, pos, end)) {
            return false;
        }
        ++parts;
        if (us == std::string::npos) {
            break;
        }
        pos = us + 1;
    }
    // At most three parts, and a sign only in front of a single one: "-3" and "0_8_23" are
    // numerals, while "-5_8" and "1_2_3_4" are free for callers.
    return parts <= 3 && (start == 0 || parts == 1);
}

} // namespace

void TermManager::check_user_symbol_name(const std::string& name)
{
    if (name.empty()) {
        throw error("Empty name for symbol");
    }
    // The signature keeps C strings: the name would end at the NUL.
    if (name.find('\0') != std::string::npos) {
        throw error("Symbol names can't contain a NUL character");
    }
    // is_interpreted goes by this first character, so a caller's symbol starting with it would
    // pass for a built-in one.
    if (name[0] == '`') {
        throw error("Symbols can't start with the \"`\" character");
    }
    // A user symbol named like a numeral would be taken for that numeral.
    if (looks_like_numeral(name)) {
        throw error("Symbol name " + name + " is reserved for numerals");
    }
}

const Symbol* TermManager::make_symbol(const std::string& name, const DataType* type)
{
    check_user_symbol_name(name);
    // A caller's declaration made again: one lookup.
    const Symbol* s = signature->get_symbol(name.c_str());
    // All three conditions must hold: a system symbol of the same name and type is not returned,
    // but moved off the name below.
    if (s != nullptr && s->get_type() == type && !is_system_symbol(s)) {
        return s;
    }
    // The name is the caller's: a symbol the system made for itself under it
    // would otherwise be handed out as theirs and silently share its meaning.
    move_system_symbol_off(name);
    return signature->add_symbol(name.c_str(), type);
}

void TermManager::move_system_symbol_off(const std::string& name)
{
    if (system_symbols.empty()) {
        return;
    }
    Symbol* holder = signature->get_name_holder(name.c_str());
    if (holder != nullptr && is_system_symbol(holder)) {
        // The symbol stays the same object and only its name changes, so terms built over it still
        // point to it. It still holds its name at this moment, so for "k" free_name_like finds "k"
        // taken and gives "k_0" or a later one.
        signature->rename_symbol(holder, free_name_like(name).c_str());
    }
}

// The first of name, name_0, name_1, ... that no symbol holds. A removed
// symbol not yet collected holds its name: declaring it would revive it.
std::string TermManager::free_name_like(const std::string& name)
{
    name_stream.str("");
    name_stream << name;
    std::string candidate = name;
    for (std::uint64_t k = 0; signature->is_name_taken(candidate.c_str()); ++k) {
        // Goes back to just behind the name, so each suffix overwrites the last. With x and x_0
        // held, the second round writes _1 over _0 and gives x_1.
        name_stream.seekp(static_cast<std::streamoff>(name.size()));
        name_stream << "_" << k;
        // The stream may hold text past the write position, so the candidate is cut there.
        candidate = name_stream.str().substr(0, name_stream.tellp());
    }
    return candidate;
}

const Symbol* TermManager::make_unique_symbol(const std::string& name, const DataType* type)
{
    // Checking the base name is enough: a suffix such as _0 adds no forbidden character and can't
    // make a numeral of a text that was none.
    check_user_symbol_name(name);
    const Symbol* s = signature->add_symbol(free_name_like(name).c_str(), type);
    // Without this entry make_symbol would hand the symbol to a caller as their own, and
    // is_variable would not recognise it as a variable.
    system_symbols.insert(s);
    return s;
}

const Symbol* TermManager::make_system_symbol(const std::string& name, const DataType* type)
{
    // Looks under the name as it stands now. Once the symbol was moved off for a caller's
    // declaration, this no longer finds it and a new one is made; make_system_function avoids that
    // through its cache.
    const Symbol* s = signature->get_symbol(name.c_str());
    if (s != nullptr && s->get_type() == type && is_system_symbol(s)) {
        return s;
    }
    return make_unique_symbol(name, type);
}

const Symbol* TermManager::make_system_function(const std::string& name, const DataType* type)
{
    auto it = system_function_cache.find(name);
    // The entry is found by the name asked for, whatever the symbol is called by now.
    if (it != system_function_cache.end() && it->second->get_type() == type) {
        return it->second;
    }
    const Symbol* s = make_system_symbol(name, type);
    system_function_cache[name] = s;
    return s;
}

// The text of a type inside a family symbol's name: the type's own text,
// with "rat" and "int" for Real and Int, and every simple type that a user
// named between bars (a bar or backslash in the name escaped by a backslash),
// so that no user sort spells a built-in one or a sequence of other sorts.
void TermManager::write_type_abbrev(const DataType* t)
{
    if (t == rat_type) {
        name_stream << "rat";
        return;
    }
    if (t == int_type) {
        name_stream << "int";
        return;
    }
    t->write_text(name_stream, [this](std::ostream& out, const DataType* u) {
        if (is_builtin_simple_type(u)) {
            out << u->to_str();
            return;
        }
        out << '|';
        // A sort named a|b is written |a\|b|. Without the escape its bar would look like the end
        // of the name.
        for (char c : u->get_name()) {
            if (c == '|' || c == '\\') {
                out << '\\';
            }
            out << c;
        }
        out << '|';
    });
}

// The simple types the manager makes itself, whose names no user declares.
bool TermManager::is_builtin_simple_type(const DataType* t) const
{
    return t == bool_type || t == rat_type || t == int_type || t == array_type || t == bv_type ||
           t == fprounding_type || t == fp_type || t == type_universe->get_application_type() ||
           t->get_name().empty() || type_widths.find(t) != type_widths.end() ||
           type_formats.find(t) != type_formats.end();
}

// Equality and if-then-else symbols: one per type, named after it.
const Symbol* TermManager::make_typed_family_symbol(const DataType* type, const char* prefix, const char* bool_error,
                                                    hsh::HashSet<const Symbol*>& members,
                                                    hsh::HashMap<const DataType*, const Symbol*>& cache,
                                                    SymbolTag::tag tag)
{
    // Refused before the cache is read, so no entry for Bool can arise. Equality of Booleans has
    // iff_symbol instead.
    if (type == bool_type) {
        throw error(bool_error);
    }
    auto it = cache.find(type);
    if (it != cache.end()) {
        return it->second;
    }
    name_stream.str("");
    name_stream << prefix;
    write_type_abbrev(type);
    // A string of its own, because add_interpreted_symbol empties name_stream and builds the
    // quoted name there.
    std::string base = name_stream.str();
    // For Int, equality gets the type (Int, Int) to Bool, and any other tag gets (Bool, Int, Int)
    // to Int.
    const DataType* ft = tag == SymbolTag::EQ ? intern_function_type({type, type, bool_type})
                                              : intern_function_type({bool_type, type, type, type});
    const Symbol* s = add_interpreted_symbol(base.c_str(), ft, tag);
    members.insert(s);
    cache[type] = s;
    return s;
}

const Symbol* TermManager::make_equality_symbol(const DataType* type)
{
    return make_typed_family_symbol(type, "=_", "Equality arguments can't be Boolean", equality_symbols,
                                    equality_symbol_cache, SymbolTag::EQ);
}

const Symbol* TermManager::make_term_ite_symbol(const DataType* type)
{
    return make_typed_family_symbol(type, "ite_", "Term-ITE arguments can't be Boolean", ite_symbols,
                                    ite_symbol_cache, SymbolTag::ITE);
}

const Symbol* TermManager::make_int_modular_congruence_symbol(const QNumber& m)
{
    auto it = congruence_symbol_cache.find(m);
    if (it != congruence_symbol_cache.end()) {
        return it->second;
    }
    // Tested on a cache miss only, since just valid moduli are stored. Zero, negative numbers and
    // fractions such as 1/2 throw.
    if (!m.is_integral() || m.sign() <= 0) {
        error e("invalid modulus in make_int_modular_congruence_symbol: ");
        e << m;
        throw e;
    }
    name_stream.str("");
    name_stream << "int_mod_congr_" << m;
    std::string base = name_stream.str();
    const DataType* ft = intern_function_type({int_type, int_type, bool_type});
    const Symbol* s = add_interpreted_symbol(base.c_str(), ft, SymbolTag::INT_MOD_CONGR);
    // The modulus is kept beside the symbol so that is_int_modular_congruence need not parse it
    // from the name.
    congruence_moduli[s] = m;
    congruence_symbol_cache[m] = s;
    return s;
}

bool TermManager::is_term_ite(const Symbol* s, const DataType** type_out) const
{
    if (ite_symbols.find(s) == ite_symbols.end()) {
        return false;
    }
    // Component 0 is the application marker and 1 the Bool condition, so 2 is the type of the then
    // branch, which the else branch and the result share.
    if (type_out != nullptr) {
        *type_out = s->get_type()->get_component(2);
    }
    return true;
}

bool TermManager::is_int_modular_congruence(const Symbol* s, QNumber* m_out) const
{
    auto it = congruence_moduli.find(s);
    if (it == congruence_moduli.end()) {
        return false;
    }
    if (m_out != nullptr) {
        *m_out = it->second;
    }
    return true;
}

bool TermManager::is_interpreted(const Symbol* s) const
{
    if (s->get_name()[0] == '`') {
        return true;
    }
    // Numerals are interpreted too but carry no backquote, so they are found through
    // numeral_values.
    return s->get_arity() == 0 && numeral_values.find(s) != numeral_values.end();
}

bool TermManager::is_uninterpreted_function(const Symbol* s) const
{
    return s->get_arity() > 0 && s->get_name()[0] != '`';
}

bool TermManager::is_constant(const Symbol* s) const
{
    char c = s->get_name()[0];
    // What remains of the symbols without arguments: not built in, not a numeral and not a
    // variable of the manager.
    return s->get_arity() == 0 && c != '`' && numeral_values.find(s) == numeral_values.end() && !is_variable(s);
}

// The apostrophe marks the variables this manager made; a caller's |'x| is a
// constant like any other, or its models would leave it out.
bool TermManager::is_variable(const Symbol* s) const
{
    return s->get_arity() == 0 && s->get_name()[0] == '\'' && is_system_symbol(s);
}

bool TermManager::is_equality(const Symbol* s) const
{
    return equality_symbols.find(s) != equality_symbols.end();
}

bool TermManager::is_number(const Symbol* s, QNumber* value_out) const
{
    auto it = numeral_values.find(s);
    if (it == numeral_values.end()) {
        return false;
    }
    if (value_out != nullptr) {
        *value_out = it->second;
    }
    return true;
}

SymbolTag::tag TermManager::get_tag(const Symbol* s) const
{
    auto it = symbol_tags.find(s);
    return it == symbol_tags.end() ? SymbolTag::UNKNOWN : it->second;
}

const Term_* TermManager::debug_get_term(std::uint64_t id) const
{
    // The bank is organised by structure and not by id, so this walks it from the start.
    for (const Term_* t : *term_bank) {
        if (t->get_id() == id) {
            return t;
        }
    }
    return nullptr;
}

} // namespace bron
