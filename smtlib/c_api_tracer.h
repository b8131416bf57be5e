#ifndef BRON_SMTLIB_C_API_TRACER_H
#define BRON_SMTLIB_C_API_TRACER_H

// The API trace as the source of a C program that replays every traced call
// through the C API, checks each result with assert and prints each check's
// answer.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "smtlib/api_tracer.h"

namespace bron {

class CApiTracer : public ApiTracer {
public:
    // Writes the prologue: helper functions, the start of main, the
    // configuration (its options when dump_config is set) and the environment.
    CApiTracer(Configuration* config, TermManager* manager, std::ostream& out, bool dump_config);
    // Writes the epilogue that releases everything and ends main.
    ~CApiTracer() override;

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

    // The text as the contents of a C string literal: quotes, backslashes,
    // question marks (trigraphs) and every non-printable byte escaped.
    static std::string c_escape(const std::string& text);

private:
    class TraceConfigPrinter;

    void print_header(bool dump_config);
    void print_footer();
    // The variable of a sort; statements of newly named sorts go to type_lines,
    // which also takes the declarations of symbols a formula needs.
    std::string do_get_type(const DataType* t);
    // Statements of t and of its subterms not written yet.
    void do_print_formula(const Term_* t);
    // The constructor call of a term's symbol up to its arguments.
    std::string do_get_str(const Symbol* s);
    std::string declaration(const Symbol* s);
    void write_type_lines();
    // Runs one operation; when it fails, the sorts, symbols and terms it
    // named are forgotten again, since none of their statements was written.
    template <typename F>
    void guarded(F f);

    std::vector<const Term_*> term_stack;
    std::vector<std::pair<const Term_*, std::string>> term_blocks;
    std::vector<std::pair<const Symbol*, std::string>> pre_lines;
    hsh::HashSet<const Symbol*> declared_symbols;
    hsh::HashMap<const DataType*, std::string> type_names;
    int next_type;
    std::vector<std::string> type_lines;
    hsh::HashSet<const Term_*> printed_terms;
    std::ostringstream buf;
    std::vector<const DataType*> new_type_names;
    std::vector<const Symbol*> new_symbols;
    std::vector<const Term_*> new_terms;
};

} // namespace bron

#endif
