#ifndef BRON_SMTLIB_SMTLIB2_PARSER_H
#define BRON_SMTLIB_SMTLIB2_PARSER_H

#include <istream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "smtlib/parser_interface.h"
#include "smtlib/smtlib2_abstract_parser.h"
#include "smtlib/smtlib_term_parser.h"

namespace bron {

// Reads an SMT-LIB v2 script into terms of one manager: declarations and
// definitions are made, asserted formulas and named or annotated terms are
// collected, and commands that would need a solver are passed over.
class SmtLib2Parser : public SmtLib2AbstractParser, public ParserInterface {
public:
    // A term given a name with :named.
    struct NamedTerm {
        std::string name;
        const Term_* term;
    };

    // collect_named keeps the :named terms for parse_named.
    SmtLib2Parser(TermManager* manager, bool collect_named);
    ~SmtLib2Parser() override;

    const Term_* parse(std::istream& in) override;
    std::string get_logic() const override { return logic; }
    int get_status() const override { return 0; }

    // The asserted formulas of the whole script, in order.
    std::vector<const Term_*> parse_list(std::istream& in);
    // parse_list, then the named terms of all parses so far.
    std::vector<NamedTerm> parse_named(std::istream& in);
    // The (keyword, value) pairs recorded for t, or null.
    const std::vector<Attribute>* get_annotations(const Term_* t) const;
    // Every annotated term, by ascending id.
    void get_annotated_terms(std::vector<const Term_*>& out) const;
    // Throws e's text with the current line appended.
    [[noreturn]] void raise(const Exception& e);
    // Refuses a command this reader does not carry out.
    [[noreturn]] void unsupported(const std::string& name);
    // Passes over a command that needs no action here.
    void ignored(const std::string&) {}

    void set_logic(const std::string& name) override;
    void declare_sort(const std::string& name, unsigned long arity) override;
    void define_sort(const std::string& name, const std::vector<const DataType*>& params,
                     const DataType* body) override;
    void declare_function(const std::string& name, const DataType* sort) override;
    void define_function(const std::string& name, const DataType* sort, const Term_* t) override;
    void define_function(const std::string& name, const std::vector<const Term_*>& params, const DataType* sort,
                         const Term_* body) override;
    void push(int) override { unsupported("push"); }
    void pop(int) override { unsupported("pop"); }
    void assert_formula(const Term_* t) override { assertions.push_back(t); }
    void check_sat() override { ignored("check-sat"); }
    void get_assertions() override { ignored("get-assertions"); }
    void get_unsat_core() override { ignored("get-unsat-core"); }
    void get_proof() override { ignored("get-proof"); }
    void set_option(const std::string&, const std::string&) override { ignored("set-option"); }
    void set_option(const std::string&, int) override { ignored("set-option"); }
    void set_option(const std::string&, double) override { ignored("set-option"); }
    void get_info(const std::string&) override { ignored("get-info"); }
    void set_info(const std::string&, const std::string&) override { ignored("set-info"); }
    void get_assignment() override { ignored("get-assignment"); }
    void get_model() override { ignored("get-model"); }
    void get_value(const std::vector<const char*>&) override { ignored("get-value"); }
    void exit() override { exit_requested = true; }
    void get_interpolant(const std::vector<const char*>&) override { ignored("get-interpolant"); }
    void check_allsat(const std::vector<const Term_*>&) override { ignored("check-allsat"); }
    void check_sat_assumptions(const std::vector<const Term_*>&) override { ignored("check-sat-assuming"); }
    void get_unsat_assumptions() override { ignored("get-unsat-assumptions"); }
    // The script's assertions are those made after it: the conjunction of
    // every assert read would answer for assertions the script took back.
    void reset_assertions() override { assertions.clear(); }
    void generic_command(const std::string& name) override { unsupported(name); }
    void generic_command(const std::string& name, const std::vector<const char*>&) override { unsupported(name); }
    void handle_error(const char* message) override;

    void push_let_namespace(bool recycle) override { builder->push_let_namespace(recycle); }
    void pop_let_namespace(bool recycle) override { builder->pop_let_namespace(recycle); }
    const Term_* make_term(const std::string& name, const DataType* sort) override;
    const Term_* make_term(const std::string& name, const DataType* sort, const std::vector<QNumber>& indices) override;
    const Term_* make_term(const std::string& name, const DataType* sort,
                           const std::vector<const Term_*>& args) override;
    const Term_* make_term(const std::string& name, const DataType* sort, const std::vector<QNumber>& indices,
                           const std::vector<const Term_*>& args) override;
    const Term_* make_number_term(const std::string& text) override;
    const Term_* make_number_term(const std::string& digits, unsigned long width, unsigned int base) override;
    const Term_* make_fresh_variable(const DataType* sort) override { return builder->make_fresh_variable(sort); }
    const Term_* make_forall_term(const std::vector<const Term_*>&, const Term_*) override { unsupported("forall"); }
    const Term_* make_exists_term(const std::vector<const Term_*>&, const Term_*) override { unsupported("exists"); }
    void annotate_term(const Term_* t, const std::vector<Attribute>& attributes) override;
    void define_let_binding(const std::string& name, const Term_* t, bool shadow_ok) override
    {
        builder->define_let_binding(name, t, shadow_ok);
    }
    const DataType* make_sort(const std::string& name) override;
    const DataType* make_sort(const std::string& name, const std::vector<unsigned int>& indices) override;
    const DataType* make_parametric_sort(const std::string& name, const std::vector<const DataType*>& args) override;
    const DataType* make_function_sort(const std::vector<const DataType*>& sorts) override;
    const DataType* declare_sort_param(const std::string& name) override;
    void internal_set_parsed_terms(const std::vector<const Term_*>& terms) override { assertions = terms; }

private:
    // The sort standing for parameter position i (from 1) of a sort definition.
    const DataType* placeholder(unsigned long i);

    SmtLibTermParser* builder;
    hsh::HashMap<std::string, const DataType*> builtin_sorts;
    bool collect_named;
    bool exit_requested;
    bool logic_settable;
    std::string logic;
    std::vector<const Term_*> assertions;
    std::vector<NamedTerm> named_terms;
    // Names of constants named by their own symbol, listed once.
    hsh::HashSet<std::string> self_named;
    hsh::HashMap<std::string, ParametricDataType> sort_definitions;
    hsh::HashMap<const Term_*, std::vector<Attribute>> annotations;
    std::vector<QNumber> no_indices;
    std::vector<const Term_*> no_args;
    void* scanner;
    // The parameters of the define-sort being read, by name.
    hsh::HashMap<std::string, const DataType*> sort_params;
};

} // namespace bron

#endif
