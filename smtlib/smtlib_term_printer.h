#ifndef BRON_SMTLIB_SMTLIB_TERM_PRINTER_H
#define BRON_SMTLIB_SMTLIB_TERM_PRINTER_H

// SMT-LIB text of terms, in v1 (benchmark) or v2 (script) syntax: the names of
// operators, sorts, numerals and user symbols, and the let/flet layout.

#include <string>

#include "smtlib/term_printer.h"

namespace bron {

class SmtLibTermPrinter : public TermPrinter {
public:
    struct TagHash {
        std::uint64_t operator()(SymbolTag::tag t) const { return t; }
    };

    SmtLibTermPrinter(bool smtlib1, TermManager* mgr, const Configuration::Printer* settings,
                      const std::string& logic, const std::string& status);
    ~SmtLibTermPrinter() override;

    // The SMT-LIB name of a symbol: operator, indexed operator, numeral or
    // the quoted name of a user symbol.
    std::string to_smtlib(const Symbol* s);
    // The SMT-LIB sort of a type.
    std::string to_smtlib(const DataType* t);
    // A rational as an SMT-LIB term; q is replaced by its absolute value.
    std::string to_smtlib(QNumber& q);
    // A user name, escaped (v1) or quoted with bars where needed (v2).
    std::string to_smtlib(const std::string& name);
    // "#b" and exactly w binary digits, most significant first.
    static std::string to_smtlib_bin(const QNumber& q, std::size_t w);
    // "#x" and w/4 lowercase hexadecimal digits (w a multiple of 4).
    static std::string to_smtlib_hex(const QNumber& q, std::size_t w);
    bool is_interpreted(const Symbol* s) const { return manager->is_interpreted(s); }

    // One term without header; share gives bindings to repeated subterms
    // (arithmetic ones only from four occurrences on).
    void print_atom(std::ostream& out, const Term_* t, bool share);

    // A v2 name between bars, the bars inside escaped; used where the
    // syntax always quotes (declared sorts).
    static std::string quote_v2(const std::string& name);

    // The declaration of a user sort (its name is recorded) or of a user
    // symbol; nothing for built-in ones. The API tracer writes its own
    // declarations with them.
    void print_type_declaration(std::ostream& out, const DataType* t) override;
    void print_symbol_declaration(std::ostream& out, const Symbol* s) override;

protected:
    void print_single_term(std::ostream& out, const Term_* t, bool multi_line) override;
    void get_define_label(const Term_* t, std::string& label) override;
    void print_term_and_children(std::ostream& out, const Term_* t, const std::vector<std::string>& args) override;
    void print_define_section_start(std::ostream& out) override;
    void print_define_start(std::ostream& out, const std::string& label, const Term_* t) override;
    void print_define_end(std::ostream& out, const Term_* t) override;
    void print_start(std::ostream& out) override;
    void print_end(std::ostream& out) override;
    void print_formula_term(std::ostream& out, const std::string& text, const Term_* t) override;

    // Writes t, each argument as its entry in names when it has one, else recursively.
    void do_print_atom(const Term_* t, std::ostream& out, const TextCache& names);
    // "def_" and the id after prefix, with "_" added while a symbol has that name.
    std::string make_label(const std::string& prefix, const Term_* t) const;
    // The application's head and arguments, as both syntaxes write it.
    void write_application(std::ostream& out, const Term_* t, const std::vector<std::string>& args);
    const char* by_zero_operator(const Symbol* s) const;
    // Restores single-term mode and the layout on every exit.
    struct ModeGuard {
        SmtLibTermPrinter* p;
        bool multi_line;
        ~ModeGuard()
        {
            p->multi_line = multi_line;
            p->single_term = false;
        }
    };

    bool smtlib1;
    std::string logic;
    std::string status;
    int open_bindings;
    hsh::HashMap<const Symbol*, std::string> symbol_names;
    hsh::HashMap<SymbolTag::tag, std::string, TagHash> operator_names;
    hsh::HashMap<const DataType*, std::string> type_names;
    unsigned sort_counter;
    // Sorts declared by their applications in the current output.
    std::set<const DataType*> declared_heads;
    bool single_term;
    bool multi_line;
    // Names a label must not take: the script defines them otherwise.
    hsh::HashSet<std::string> taken_labels;

private:
    std::string numeral_text(const Symbol* s, QNumber& value);
    std::string indexed_text(const Symbol* s);
    [[noreturn]] void cannot_print(const Symbol* s) const;
    std::string v1_escape(const std::string& name, bool lead) const;
};

// The v1 printer: benchmarks with flet/let bindings.
class SmtLib1TermPrinter : public SmtLibTermPrinter {
public:
    SmtLib1TermPrinter(TermManager* mgr, const Configuration::Printer* settings, const std::string& logic,
                       const std::string& status);
    ~SmtLib1TermPrinter() override;
};

} // namespace bron

#endif
