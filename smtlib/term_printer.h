#ifndef BRON_SMTLIB_TERM_PRINTER_H
#define BRON_SMTLIB_TERM_PRINTER_H

// The walk shared by the term printers: every distinct subterm is rendered
// once, either inline into its parents or as a definition under a label; the
// derived printers decide the labels and the layout.

#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "terms/term_manager.h"

namespace bron {

class TermPrinter {
public:
    BRON_NESTED_ERROR(error);

    // Symbols by id; simple types by id before compound types, compound
    // types by component count, then componentwise.
    struct sym_ty_lt {
        bool operator()(const Symbol* a, const Symbol* b) const { return a->get_id() < b->get_id(); }
        bool operator()(const DataType* a, const DataType* b) const;
    };
    using SymbolSet = std::set<const Symbol*, sym_ty_lt>;
    using TypeSet = std::set<const DataType*, sym_ty_lt>;
    using TextCache = hsh::HashMap<const Term_*, std::string>;

    TermPrinter(TermManager* mgr, const Configuration::Printer* settings);
    virtual ~TermPrinter();
    TermPrinter(const TermPrinter&) = delete;
    TermPrinter& operator=(const TermPrinter&) = delete;

    // One term without header; what flag selects is the derived printer's.
    void print_term(std::ostream& out, const Term_* t, bool flag);
    // A complete output: header, declarations, definitions, the formula.
    void print_formula(std::ostream& out, const Term_* t);
    // Adds the symbols of t and the types they need (array components and
    // function signatures included) to the two sets.
    static void collect_symbols_and_types(const TermManager* mgr, const Term_* t, SymbolSet& symbols,
                                          TypeSet& types);
    // A declared sort applied to arguments, as (S Int): component 0 is the sort.
    static bool is_sort_application(const TermManager* mgr, const DataType* t);

protected:
    // Renders the subterms of t not yet in texts (definitions go to out) and
    // returns the text of t.
    std::string do_print_term(std::ostream& out, const Term_* t, TextCache& texts);
    // The header, the declarations of the two sets and the start of the definitions.
    void print_declarations(std::ostream& out, const SymbolSet& symbols, const TypeSet& types);

    virtual void print_type_declaration(std::ostream& out, const DataType* t) = 0;
    virtual void print_symbol_declaration(std::ostream& out, const Symbol* s) = 0;
    virtual void print_single_term(std::ostream& out, const Term_* t, bool flag) = 0;
    // The label of t's definition, or empty for a term written inline.
    virtual void get_define_label(const Term_* t, std::string& label) = 0;
    virtual void print_term_and_children(std::ostream& out, const Term_* t,
                                         const std::vector<std::string>& args) = 0;
    virtual void print_define_section_start(std::ostream& out);
    virtual void print_define_section_end(std::ostream& out);
    virtual void print_define_start(std::ostream& out, const std::string& label, const Term_* t) = 0;
    virtual void print_define_end(std::ostream& out, const Term_* t) = 0;
    virtual void print_start(std::ostream& out);
    virtual void print_end(std::ostream& out);
    virtual void print_formula_term(std::ostream& out, const std::string& text, const Term_* t) = 0;

    TermManager* manager;
    const Configuration::Printer* settings;

private:
    class VisitorCallback;
};

} // namespace bron

#endif
