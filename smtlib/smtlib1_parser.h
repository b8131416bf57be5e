#ifndef BRON_SMTLIB_SMTLIB1_PARSER_H
#define BRON_SMTLIB_SMTLIB1_PARSER_H

#include <istream>
#include <string>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "smtlib/parser_interface.h"
#include "smtlib/smtlib_term_parser.h"

namespace bron {

// Reads an SMT-LIB 1.2 benchmark into one formula: its :formula conjoined
// with every :assumption, after declaring its sorts, functions and predicates.
class SmtLib1Parser : public ParserInterface {
public:
    explicit SmtLib1Parser(TermManager* manager);
    ~SmtLib1Parser() override;

    const Term_* parse(std::istream& in) override;
    std::string get_logic() const override { return logic; }
    int get_status() const override { return status; }

    // Forgets the last benchmark and refills the sort table.
    void reset();

    // Operations of the grammar's actions.
    const DataType* make_bool_sort();
    const DataType* make_sort(const std::string& name);
    const DataType* make_sort(const std::string& name, const std::string& width);
    const DataType* make_sort(const std::string& name, const std::string& index_width,
                              const std::string& element_width);
    const DataType* make_sort(const std::vector<const DataType*>& sorts);
    void handle_extrasort(const std::string& name);
    void handle_declaration(const std::string& name, const DataType* sort);
    void handle_assumption(const Term_* t);
    void handle_formula(const Term_* t);
    void handle_logic(const std::string& name);
    void handle_status(const std::string& text);
    void handle_attribute(const std::string&, const std::string&) {}
    void push_define_namespace();
    void pop_define_namespace();
    void define_symbol(const std::string& name, const Term_* t);
    const Term_* make_term(const std::string& name);
    const Term_* make_term(const std::string& name, const std::vector<const Term_*>& args);
    const Term_* make_term(const std::string& name, const std::string& index, const std::vector<const Term_*>& args);
    const Term_* make_term(const std::string& name, const std::string& index1, const std::string& index2,
                           const std::vector<const Term_*>& args);
    const Term_* make_number_term(const std::string& text);
    const Term_* make_number_term(const std::string& digits, const std::string& width, unsigned int base);
    [[noreturn]] void handle_error(const std::string& message) { raise_error(message); }
    // Throws the readers' error with the current line appended.
    [[noreturn]] void raise_error(const std::string& message);

    // Texts, term lists and sort lists of the grammar; owned here so that an
    // exception leaving the parse frees them.
    RecyclePool<std::string> texts;
    RecyclePool<std::vector<const Term_*>> term_lists;
    RecyclePool<std::vector<const DataType*>> sort_lists;
    ParseArena arena;

private:
    // A width written in the text, refused beyond the bit-vector bound.
    std::size_t width_of(const std::string& text);
    template <typename F>
    const Term_* build(F f);

    hsh::HashMap<std::string, const DataType*> sorts;
    SmtLibTermParser* builder;
    std::vector<const Term_*> assumptions;
    const Term_* formula;
    std::string logic;
    int status;
    std::vector<QNumber> indices;
    std::vector<const Term_*> no_args;
    void* scanner;
};

// What the v1 scanner reads for one parse.
struct Smtlib1ScanContext {
    std::istream* input;
    RecyclePool<std::string>* texts;
};

} // namespace bron

// Reads one benchmark; 0 when accepted.
int bron_smtlib1_parser_parse(void* scanner, bron::SmtLib1Parser* parser);
// The v1 scanner's life cycle (a generated reentrant scanner).
int bron_smtlib1_parser_lex_init(void** scanner);
void bron_smtlib1_parser_set_extra(bron::Smtlib1ScanContext* context, void* scanner);
int bron_smtlib1_parser_get_lineno(void* scanner);
int bron_smtlib1_parser_lex_destroy(void* scanner);

#endif
