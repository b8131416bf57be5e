#ifndef BRON_SMTLIB_SMTLIB2_TERM_PRINTER_H
#define BRON_SMTLIB_SMTLIB2_TERM_PRINTER_H

// SMT-LIB v2 scripts: let or define-fun layout, term annotations, lists of
// terms with shared definitions and the assertions of an API trace.

#include <string>
#include <utility>
#include <vector>

#include "smtlib/smtlib_term_printer.h"

namespace bron {

class SmtLib2TermPrinter : public SmtLibTermPrinter {
public:
    // Keyword (without its colon) and value pairs attached to a term.
    using Annotations = hsh::HashMap<const Term_*, std::vector<std::pair<std::string, std::string>>>;

    SmtLib2TermPrinter(TermManager* mgr, const Configuration::Printer* settings, const std::string& logic,
                       const std::string& status, bool define_fun, const Annotations* annotations);
    ~SmtLib2TermPrinter() override;

    // A script declaring every term of the list and defining its subterms once.
    void print_terms(std::ostream& out, const std::vector<const Term_*>& terms);
    // One assertion of an API trace; annotation (e.g. ":interpolation-group .g1")
    // is attached with ! when not empty. In define-fun layout definitions
    // persist between calls.
    void apitracer_print_term(std::ostream& out, const Term_* t, const std::string& annotation);

protected:
    void get_define_label(const Term_* t, std::string& label) override;
    void print_term_and_children(std::ostream& out, const Term_* t, const std::vector<std::string>& args) override;
    void print_define_section_start(std::ostream& out) override;
    void print_define_start(std::ostream& out, const std::string& label, const Term_* t) override;
    void print_define_end(std::ostream& out, const Term_* t) override;
    void print_end(std::ostream& out) override;
    void print_formula_term(std::ostream& out, const std::string& text, const Term_* t) override;

private:
    bool define_fun_layout() const { return define_fun && (!single_term || trace_mode); }
    // The annotation value as a numeral or a (quoted) symbol.
    std::string annotation_value(const std::string& key, const std::string& value);
    bool read_word(const Symbol* s, std::string& word);
    // Refuses :named names the text would not read back with.
    void check_names(const SymbolSet& symbols);

    bool define_fun;
    bool trace_mode;
    std::string trace_annotation;
    TextCache trace_cache;
    const Annotations* annotations;
};

} // namespace bron

#endif
