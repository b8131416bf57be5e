#ifndef BRON_SMTLIB_SMTLIB_TERM_PARSER_H
#define BRON_SMTLIB_SMTLIB_TERM_PARSER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "terms/term_manager.h"

namespace bron {

// Turns the names an SMT-LIB text applies into terms of one term manager:
// let-bound names, global definitions, declared symbols and the interpreted
// operators, looked up in that order.
class SmtLibTermParser {
public:
    // One interpreted operator; each handler overrides one of the two applications.
    class SymbolHandler {
    public:
        virtual ~SymbolHandler() = default;
        // A plain application; null when this operator takes indices.
        virtual const Term_* operator()(TermManager* mgr, const std::string& name, const DataType* type,
                                        const std::vector<const Term_*>& args) const;
        // An indexed application; null when this operator takes no indices.
        virtual const Term_* operator()(TermManager* mgr, const std::string& name, const DataType* type,
                                        const std::vector<QNumber>& indices,
                                        const std::vector<const Term_*>& args) const;

    protected:
        // Requires exactly (exact) or at least n arguments.
        void check_arity(const char* name, unsigned long n, const std::vector<const Term_*>& args,
                         bool exact) const;
        // Requires exactly n indices.
        void check_idx_arity(const char* name, unsigned long n, const std::vector<QNumber>& indices) const;
        // Index i as a native int.
        int check_idx_int(const char* name, const std::vector<QNumber>& indices, unsigned long i) const;
    };

    // Operator name to its handler; the table owns the handlers.
    using HandlerTable = hsh::HashMap<std::string, SymbolHandler*>;

    // Enters h under name; the table owns it from now on (also when this fails).
    static void register_handler(HandlerTable& table, const char* name, SymbolHandler* h);

    // Compares C texts by content.
    struct StrEq {
        bool operator()(const char* a, const char* b) const;
    };
    // Parameter lists are keyed by the very pointer of their bindings entry.
    struct TermParams_hash_eq {
        std::uint64_t operator()(const char* s) const { return reinterpret_cast<std::uintptr_t>(s); }
        bool operator()(const char* a, const char* b) const { return a == b; }
    };

    // Widest bit-vector a text may ask for; wider ones would exhaust memory.
    static const std::size_t max_bv_width = std::size_t(1) << 24;
    // Widest floating-point exponent: exact arithmetic works on numbers of 2^e bits.
    static const std::size_t max_fp_exponent = 20;
    // Widest floating-point significand, hidden bit included.
    static const std::size_t max_fp_significand = std::size_t(1) << 16;
    // Refuses a bit-vector width outside 1 .. max_bv_width.
    static void check_bv_width(std::uint64_t w);
    // Refuses a floating-point format (SMT-LIB widths) outside the bounds above.
    static void check_fp_format(std::uint64_t eb, std::uint64_t sb);

    // v1 selects the SMT-LIB v1 vocabulary, else v2.
    SmtLibTermParser(TermManager* mgr, bool v1);
    ~SmtLibTermParser();
    SmtLibTermParser(const SmtLibTermParser&) = delete;
    SmtLibTermParser& operator=(const SmtLibTermParser&) = delete;

    // The term name denotes applied to indices and args; type is an "as" sort or null.
    const Term_* make_term(const std::string& name, const DataType* type, const std::vector<QNumber>& indices,
                           const std::vector<const Term_*>& args);
    // A rational numeral (base 10 only).
    const Term_* make_number_term(const std::string& text, unsigned int base);
    // A bit-vector numeral of width bits from digits in base 2, 10 or 16.
    const Term_* make_number_term(const std::string& text, unsigned long width, unsigned int base);
    // A global definition without parameters.
    void define_binding(const std::string& name, const Term_* t);
    // A global definition with a (possibly empty) parameter list.
    void define_binding(const std::string& name, const std::vector<const Term_*>& params, const Term_* body);
    // Removes a global definition.
    void undefine_binding(const std::string& name);
    // Whether the v2 reader binds name before any script.
    static bool predefined_v2(const std::string& name);
    // The term bound to name, or null.
    const Term_* get_binding(const std::string& name) const { return do_get_binding(name, nullptr); }
    // The term bound to name, or null; *params gets a definition's parameter list or null.
    const Term_* do_get_binding(const std::string& name, const std::vector<const Term_*>** params) const;
    // Opens a let scope (the flag is not used).
    void push_let_namespace(bool);
    // Binds name in the innermost scope; shadow_ok lets it hide declared and defined names.
    void define_let_binding(const std::string& name, const Term_* t, bool shadow_ok);
    // Closes the innermost scope; recycle frees its fresh variables for reuse.
    void pop_let_namespace(bool recycle);
    // A variable of type for a parameter or bound variable.
    const Term_* make_fresh_variable(const DataType* type);
    // Whether t holds a variable that stands for a parameter or bound variable.
    bool mentions_fresh_variable(const Term_* t);
    // Appends every term the builder refers to.
    void collect_terms_to_keep(std::vector<const Term_*>& out) const;
    // Throws the readers' error with msg.
    [[noreturn]] static void raise_error(const std::string& msg);

private:
    void init_symbol_handlers(bool v1);
    void release();

    TermManager* mgr;
    HandlerTable handlers;
    // Each binding with the depth of its scope, so a name bound twice in one scope is found without a walk.
    hsh::HashMap<const char*, std::vector<std::pair<const Term_*, std::size_t>>, hsh::hash<const char*>, StrEq>
        let_bindings;
    std::vector<char*> let_names;
    std::size_t open_scopes = 0;
    hsh::HashMap<const char*, const Term_*, hsh::hash<const char*>, StrEq> bindings;
    hsh::HashMap<const char*, std::vector<const Term_*>, TermParams_hash_eq, TermParams_hash_eq> binding_params;
    hsh::HashSet<const Term_*> fresh_vars;
    std::vector<const Term_*> free_fresh_vars;
    // Terms known to hold no fresh variable (none made later can be inside them).
    hsh::HashSet<const Term_*> closed_terms;
    hsh::HashMap<const Term_*, const Term_*> subst_cache;
    std::string bv_digits;
};

// Registers the Boolean, equality, ordering and arithmetic operators of a vocabulary.
void register_core_handlers(bool v1, SmtLibTermParser::HandlerTable& table);
// Registers the bit-vector, array, floating-point and conversion operators of a vocabulary.
void register_bv_array_fp_handlers(bool v1, SmtLibTermParser::HandlerTable& table);

} // namespace bron

#endif
