#ifndef BRON_TESTS_ARR_FRONT_TEST_UTIL_H
#define BRON_TESTS_ARR_FRONT_TEST_UTIL_H

#if BRON_LINUX_BUILD

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/configuration.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/array_solver_lai.h"
#include "smtlib/smtlib2_term_printer.h"
#include "theories/euf/egraph.h"
#include "z3_oracle.h"

namespace bron {
namespace arrtest {

// z3's answer lines for scripts run one after another (check-sat added
// to each); empty when z3 cannot be run.
inline std::vector<std::string> z3_scripts(std::vector<std::string> const& scripts)
{
    char path[] = "/tmp/brontal_arr_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        return {};
    }
    close(fd);
    {
        std::ofstream file(path);
        for (std::string const& s : scripts) {
            file << s << "(check-sat)\n(reset)\n";
        }
    }
    std::string cmd = std::string("z3 -smt2 ") + path + " 2>&1";
    std::vector<std::string> out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr) {
            std::string line = buf;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
            out.push_back(line);
        }
        pclose(p);
    }
    std::remove(path);
    return out;
}

// z3's answer for one script.
inline std::string z3_script(std::string const& script)
{
    std::vector<std::string> out = z3_scripts({script});
    return out.empty() ? std::string() : out[0];
}

// A formula printed as a script.
inline std::string script_of(TermManager* tm, Term_ const* formula)
{
    std::ostringstream text;
    SmtLib2TermPrinter printer(tm, nullptr, "", "", false, nullptr);
    printer.print_formula(text, formula);
    return text.str();
}

// z3's answer for the formula, printed as a script.
inline std::string z3_answer(TermManager* tm, Term_ const* formula) { return z3_script(script_of(tm, formula)); }

// Whether z3 finds the negation of the clause unsatisfiable.
inline bool valid_clause(TermManager* tm, std::vector<TheoryLit> const& clause)
{
    Term_ const* f = tm->make_true();
    for (TheoryLit l : clause) {
        f = tm->make_and(f, l.is_negated() ? l.atom() : tm->make_not(l.atom()));
    }
    return z3_answer(tm, f) == "unsat";
}

// Whether z3 can be run.
inline bool have_z3() { return test::z3_installed(); }

// Arrays from an uninterpreted index sort I to Int, with the lazy-axiom
// engine over a bare E-graph that hears every atom the test tells.
struct EngineFixture {
    EngineFixture() : graph(&tm), lai(&conf.theory.arr, &tm, &graph)
    {
        graph.set_logger(&quiet);
        index = tm.get_simple_type("I", false);
        element = tm.get_integer_type();
        array = tm.get_array_type(index, element);
        f = tm.make_symbol("f", tm.get_function_type({array, array}, element));
        h = tm.make_symbol("h", tm.get_function_type({array}, element));
    }
    Term_ const* arr(std::string const& name) { return tm.make_constant(tm.make_symbol(name, array)); }
    Term_ const* idx(std::string const& name) { return tm.make_constant(tm.make_symbol(name, index)); }
    Term_ const* num(long v) { return tm.make_number(QNumber(v)); }
    Term_ const* rd(Term_ const* a, Term_ const* i) { return tm.make_array_read(a, i); }
    Term_ const* wr(Term_ const* a, Term_ const* i, Term_ const* v) { return tm.make_array_write(a, i, v); }
    Term_ const* cst(long v) { return tm.make_array_const(array, num(v)); }
    Term_ const* eq(Term_ const* a, Term_ const* b) { return tm.make_equal(a, b); }
    // Tells the atom to the E-graph and the engine; the engine's answer.
    bool tell(Term_ const* atom)
    {
        graph.tell_atom(atom);
        return lai.tell_atom(atom);
    }
    // Asserts the atom in the E-graph.
    void assume(Term_ const* atom, bool value = true)
    {
        graph.tell_atom(atom);
        graph.push_constraint(atom, value);
    }
    // Runs a full check with an abstract model and takes every lemma.
    std::vector<std::vector<TheoryLit>> final_check()
    {
        lai.set_abstract_model_ready(true);
        lai.check(false);
        return drain();
    }
    // Takes every queued lemma.
    std::vector<std::vector<TheoryLit>> drain()
    {
        std::vector<std::vector<TheoryLit>> out;
        while (lai.has_lemmas()) {
            out.emplace_back();
            lai.get_lemma(out.back());
            proof::Proof::release(lai.get_lemma_proof());
        }
        return out;
    }

    Configuration conf;
    TermManager tm;
    Logger quiet;
    euf::Solver graph;
    arr::ArraySolverLAI lai;
    DataType const* index;
    DataType const* element;
    DataType const* array;
    Symbol const* f;
    Symbol const* h;
};

} // namespace arrtest
} // namespace bron

#endif

#endif
