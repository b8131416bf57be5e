#ifndef BRON_TESTS_ARR_MACOS_ARR_MACOS_TEST_UTIL_H
#define BRON_TESTS_ARR_MACOS_ARR_MACOS_TEST_UTIL_H

#if BRON_MACOS_BUILD

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/arr_solver_interface.h"
#include "theories/euf/egraph.h"
#include "theories/euf/euf_solver_interface.h"
#include "random_array_scripts.h"

namespace bron {
namespace arrmac {

// A formula printed as a script that checks it.
inline std::string script_of(TermManager* tm, Term_ const* formula) { return test::check_script(tm, formula); }

// z3's answer lines for scripts run one after another (each checks once);
// one z3 run for all of them.
inline std::vector<std::string> z3_answers(std::vector<std::string> const& scripts)
{
    return test::z3_answers_of(scripts);
}

// The formula that is unsatisfiable exactly when the clause is valid.
inline Term_ const* negated_clause(TermManager* tm, std::vector<TheoryLit> const& clause)
{
    Term_ const* f = tm->make_true();
    for (TheoryLit l : clause) {
        f = tm->make_and(f, l.is_negated() ? l.atom() : tm->make_not(l.atom()));
    }
    return f;
}

// The front over a real EUF solver, arrays from Int to Int, with a logger
// that writes the "ARR" and "ARRs" sections into `text`.
struct Front {
    explicit Front(int mode = 0) : euf(&conf.theory.euf, &tm)
    {
        conf.theory.arr.mode = mode;
        array = tm.get_array_type(tm.get_integer_type(), tm.get_integer_type());
        logger.out = &text;
        logger.verbosity = 10;
        logger.enable_section("ARR");
        logger.enable_section("ARRs");
        euf_quiet.verbosity = -1;
        euf.set_logger(&euf_quiet);
    }
    void build()
    {
        front.reset(new ArrSolverInterface(&conf.theory.arr, &tm, &euf));
        front->set_logger(&logger);
    }
    arr::Solver& engine() { return *front->get_engine(); }
    euf::Solver& graph() { return *euf.get_solver(); }
    Term_ const* arr(std::string const& n) { return tm.make_constant(tm.make_symbol(n, array)); }
    Term_ const* var(std::string const& n) { return tm.make_constant(tm.make_symbol(n, tm.get_integer_type())); }
    Term_ const* num(long v) { return tm.make_number(QNumber(v)); }
    Term_ const* rd(Term_ const* a, Term_ const* i) { return tm.make_array_read(a, i); }
    Term_ const* wr(Term_ const* a, Term_ const* i, Term_ const* v) { return tm.make_array_write(a, i, v); }
    Term_ const* cst(long v) { return tm.make_array_const(array, num(v)); }
    Term_ const* eq(Term_ const* a, Term_ const* b) { return tm.make_equal(a, b); }
    // Tells the atom to the E-graph and the front; the front's answer.
    std::pair<bool, bool> tell(Term_ const* atom)
    {
        graph().tell_atom(atom);
        return front->tell_atom(atom);
    }
    // Asserts an atom the E-graph knows.
    void assume(Term_ const* atom, bool value = true) { graph().push_constraint(atom, value); }
    // Takes every pending lemma: (clause, handle).
    std::vector<std::pair<std::vector<TheoryLit>, std::uint64_t>> drain()
    {
        std::vector<std::pair<std::vector<TheoryLit>, std::uint64_t>> out;
        while (front->has_lemmas()) {
            std::vector<TheoryLit> clause;
            TheoryLemmaInfo info = front->get_lemma(clause);
            out.emplace_back(clause, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(info.handle)));
        }
        return out;
    }
    // The value of a statistic.
    std::string stat(std::string const& name) const
    {
        for (auto const& s : front->get_stats()) {
            if (s.first == name) {
                return s.second;
            }
        }
        return "<none>";
    }
    // Whether the log holds the text.
    bool logged(std::string const& what) const { return text.str().find(what) != std::string::npos; }

    Configuration conf;
    TermManager tm;
    Logger euf_quiet;
    EufSolverInterface euf;
    Logger logger;
    std::ostringstream text;
    DataType const* array;
    std::unique_ptr<ArrSolverInterface> front;
};

} // namespace arrmac
} // namespace bron

#endif

#endif
