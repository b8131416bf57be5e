#ifndef BRON_SMTLIB_SMTLIB2_ABSTRACT_PARSER_H
#define BRON_SMTLIB_SMTLIB2_ABSTRACT_PARSER_H

#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "smtlib/parser_interface.h"

namespace bron {

class DataType;
class TermManager;
class Term_;

// What the SMT-LIB v2 grammar calls: one operation per command and per step
// of building a term or a sort. The reader implements it; an environment that
// carries commands out derives from the reader and overrides the commands.
class SmtLib2AbstractParser {
public:
    // A sort definition over placeholder sorts, one per parameter position.
    class ParametricDataType {
    public:
        ParametricDataType() : manager(nullptr), type(nullptr), arity(0) {}
        ParametricDataType(TermManager* m, const DataType* t, unsigned long n) : manager(m), type(t), arity(n) {}
        // The stored type with map applied, compound sorts rebuilt bottom-up.
        const DataType* instantiate(const hsh::HashMap<const DataType*, const DataType*>& map) const;

        TermManager* manager;
        const DataType* type;
        unsigned long arity;
    };
    using Attribute = std::pair<std::string, std::string>;
    // Verbatim text while the grammar reads it: a text, or the values of a
    // parenthesised list (never empty).
    struct Verbatim {
        const char* text = "";
        std::vector<const Verbatim*> items;
        bool symbol = false;  // a leaf read as a symbol
    };
    // An identifier as the grammar read it: name, indices, and an "as" sort or null.
    struct SymbolRef {
        std::string name;
        std::vector<QNumber> indices;
        bool indexed = false;
        const DataType* sort = nullptr;
        void clear()
        {
            name.clear();
            indices.clear();
            indexed = false;
            sort = nullptr;
        }
    };

    SmtLib2AbstractParser() = default;
    virtual ~SmtLib2AbstractParser() = default;
    SmtLib2AbstractParser(const SmtLib2AbstractParser&) = delete;
    SmtLib2AbstractParser& operator=(const SmtLib2AbstractParser&) = delete;

    // Commands.
    virtual void set_logic(const std::string& name) = 0;
    virtual void declare_sort(const std::string& name, unsigned long arity) = 0;
    virtual void define_sort(const std::string& name, const std::vector<const DataType*>& params,
                             const DataType* body) = 0;
    virtual void declare_function(const std::string& name, const DataType* sort) = 0;
    virtual void define_function(const std::string& name, const DataType* sort, const Term_* t) = 0;
    virtual void define_function(const std::string& name, const std::vector<const Term_*>& params,
                                 const DataType* sort, const Term_* body) = 0;
    virtual void push(int n) = 0;
    virtual void pop(int n) = 0;
    virtual void assert_formula(const Term_* t) = 0;
    virtual void check_sat() = 0;
    virtual void get_assertions() = 0;
    virtual void get_unsat_core() = 0;
    virtual void get_proof() = 0;
    virtual void set_option(const std::string& key, const std::string& value) = 0;
    virtual void set_option(const std::string& key, int value) = 0;
    virtual void set_option(const std::string& key, double value) = 0;
    virtual void get_info(const std::string& key) = 0;
    virtual void set_info(const std::string& key, const std::string& value) = 0;
    virtual void get_assignment() = 0;
    virtual void get_model() = 0;
    virtual void get_value(const std::vector<const char*>& terms) = 0;
    virtual void exit() = 0;
    virtual void get_interpolant(const std::vector<const char*>& groups) = 0;
    virtual void check_allsat(const std::vector<const Term_*>& atoms) = 0;
    virtual void check_sat_assumptions(const std::vector<const Term_*>& assumptions) = 0;
    virtual void get_unsat_assumptions() = 0;
    virtual void reset_assertions() = 0;
    virtual void generic_command(const std::string& name) = 0;
    virtual void generic_command(const std::string& name, const std::vector<const char*>& args) = 0;
    // Reports a syntax error; does not return.
    virtual void handle_error(const char* message) = 0;

    // Terms and sorts.
    virtual void push_let_namespace(bool recycle) = 0;
    virtual void pop_let_namespace(bool recycle) = 0;
    virtual const Term_* make_term(const std::string& name, const DataType* sort) = 0;
    virtual const Term_* make_term(const std::string& name, const DataType* sort,
                                   const std::vector<QNumber>& indices) = 0;
    virtual const Term_* make_term(const std::string& name, const DataType* sort,
                                   const std::vector<const Term_*>& args) = 0;
    virtual const Term_* make_term(const std::string& name, const DataType* sort,
                                   const std::vector<QNumber>& indices, const std::vector<const Term_*>& args) = 0;
    virtual const Term_* make_number_term(const std::string& text) = 0;
    virtual const Term_* make_number_term(const std::string& digits, unsigned long width, unsigned int base) = 0;
    virtual const Term_* make_fresh_variable(const DataType* sort) = 0;
    virtual const Term_* make_forall_term(const std::vector<const Term_*>& vars, const Term_* body) = 0;
    virtual const Term_* make_exists_term(const std::vector<const Term_*>& vars, const Term_* body) = 0;
    virtual void annotate_term(const Term_* t, const std::vector<Attribute>& attributes) = 0;
    virtual void define_let_binding(const std::string& name, const Term_* t, bool shadow_ok) = 0;
    virtual const DataType* make_sort(const std::string& name) = 0;
    virtual const DataType* make_sort(const std::string& name, const std::vector<unsigned int>& indices) = 0;
    virtual const DataType* make_parametric_sort(const std::string& name,
                                                 const std::vector<const DataType*>& args) = 0;
    virtual const DataType* make_function_sort(const std::vector<const DataType*>& sorts) = 0;
    // The sort standing for a define-sort parameter, visible by name until define_sort.
    virtual const DataType* declare_sort_param(const std::string& name) = 0;
    virtual void internal_set_parsed_terms(const std::vector<const Term_*>& terms) = 0;

    // The token-text slot of the scanner and the storage of one grammar call.
    ParserInterface::str_alloc alloc;
    ParseArena arena;
    RecyclePool<std::vector<const Term_*>> term_lists;
    RecyclePool<SymbolRef> symbol_refs;
    // The bindings of the lets being read, and where each let's list starts.
    std::vector<std::pair<std::string, const Term_*>> let_pending;
    std::vector<std::size_t> let_marks;
};

// What the v2 scanner reads for one parse.
struct Smtlib2ScanContext {
    std::istream* input;
    ParserInterface::str_alloc* alloc;
    bool at_eof;
    ParseArena* arena;
};

} // namespace bron

// Reads one command from scanner and carries it out through parser: 0 after
// a command, 1 when none could start (end of input, or a dropped stray token).
int bron_smtlib2_parser_parse(void* scanner, bron::SmtLib2AbstractParser* parser);
// The v2 scanner's life cycle (a generated reentrant scanner).
int bron_smtlib2_parser_lex_init(void** scanner);
void bron_smtlib2_parser_set_extra(bron::Smtlib2ScanContext* context, void* scanner);
int bron_smtlib2_parser_get_lineno(void* scanner);
int bron_smtlib2_parser_lex_destroy(void* scanner);

#endif
