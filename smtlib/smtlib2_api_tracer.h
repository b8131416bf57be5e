#ifndef BRON_SMTLIB_SMTLIB2_API_TRACER_H
#define BRON_SMTLIB_SMTLIB2_API_TRACER_H

// The API trace as an SMT-LIB v2 script: declarations as the calls need
// them, and either one define-fun per distinct subterm (global declarations)
// or let-bound assertions whose declarations follow push and pop.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "smtlib/api_tracer.h"
#include "smtlib/smtlib2_term_printer.h"

namespace bron {

class SmtLib2ApiTracer : public ApiTracer {
public:
    // Writes the header (and the configuration when dump_config is set).
    SmtLib2ApiTracer(Configuration* config, TermManager* manager, std::ostream& out, bool global_decls,
                     bool dump_config);
    ~SmtLib2ApiTracer() override;

    void trace_type_declaration(const DataType* t) override;
    void trace_symbol_declaration(const Symbol* s) override;
    void trace_push_backtrack_point() override;
    void trace_pop_backtrack_point() override;
    void trace_assert_formula(const Term_* t) override;
    void trace_check() override;
    void trace_check_allsat(const std::vector<const Term_*>& important) override;
    void trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) override;
    void trace_reset_assertions() override;
    void trace_new_interpolation_group() override;
    void trace_set_interpolation_group(int group) override;
    void trace_get_interpolant(const std::vector<int>& groups_of_a) override;
    void trace_get_unsat_core() override;
    void trace_get_unsat_assumptions() override;
    void trace_get_model() override;
    void trace_get_model_value(const Term_* t) override;
    void trace_stopped(const std::string& why) override;

private:
    class Collector;
    class TraceConfigPrinter;

    void do_print_config();
    // Fills new_symbols and new_types with what t needs declared.
    void find_symbols_and_types_to_declare(const Term_* t);
    // Adds the declared-by-name sorts inside type that are not declared yet.
    void find_sorts(const DataType* type);
    void do_print_new_declarations(const Term_* t);
    // Defines t and its subterms not defined yet (global declarations).
    void do_print_formula(const Term_* t);
    // The label of a defined term.
    const std::string& label(const Term_* t);
    // The label, or the one-line text of t with scoped declarations.
    void write_term(const Term_* t);
    // Removes the entries after the last null one (after the first, with
    // from_first) and erases them from the set.
    template <typename T, typename Set>
    static void unwind(std::vector<const T*>& stack, Set& set, bool from_first);

    SmtLib2TermPrinter printer;
    TermPrinter::SymbolSet declared_symbols;
    std::vector<const Symbol*> symbol_stack;
    TermPrinter::TypeSet declared_types;
    std::vector<const DataType*> type_stack;
    TermPrinter::SymbolSet new_symbols;
    TermPrinter::TypeSet new_types;
    std::int32_t itp_group;
    bool global_decls;
    // The label of every term that has a definition in the script.
    hsh::HashMap<const Term_*, std::string> defined_terms;
    std::vector<const Term_*> def_stack;
    std::ostringstream def_buf;
    std::vector<std::pair<const Term_*, std::string>> pending_defs;
    std::vector<bool> marks;
    std::vector<const DataType*> sort_work;
};

} // namespace bron

#endif
