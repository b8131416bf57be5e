#ifndef BRON_PREPROCESS_DPLL_CLAUSE_SINK_H
#define BRON_PREPROCESS_DPLL_CLAUSE_SINK_H

#include <vector>

#include "dpll/clause.h"
#include "dpll/dpll_solver.h"
#include "preprocess/polarity_query.h"
#include "terms/term_manager.h"

namespace bron {

// The clause sink of the main SAT engine: terms become engine variables
// (marked as problem variables, and on request started in the phase their
// polarity suggests) and finished clauses go to the engine. A plain record
// whose operations expand inline into the converter.
class DpllClauseSink {
public:
    // The checker may be null; record_all makes end_clause return a clause
    // object even for clauses the engine keeps none of (for the wrapping
    // sinks that hand them on).
    DpllClauseSink(TermManager* m, DpllSolver* s, PolarityQuery const* polarities, bool record_all)
        : manager(m), solver(s), polarity_checker(polarities), record_all_clauses(record_all)
    {
    }

    // Starts an empty clause; the argument is ignored.
    void begin_clause(bool) { literals.clear(); }

    // Appends the literal of the term, each `not` around it flipping the sign.
    void add_literal(Term_ const* term, bool negated)
    {
        Symbol const* not_sym = manager->get_not_symbol();
        while (term->get_symbol() == not_sym) {
            term = term->get_child(0);
            negated = !negated;
        }
        literals.push_back(dpll::mk_lit(variable_of(term), negated));
    }

    // Gives the term its variable without adding a literal.
    void create_label(Term_ const* term) { variable_of(term); }

    ~DpllClauseSink() { drop_detached(); }
    DpllClauseSink(DpllClauseSink const&) = delete;
    DpllClauseSink& operator=(DpllClauseSink const&) = delete;

    // Adds the clause to the engine. Returns the engine's clause, or, when it
    // keeps none and record_all_clauses is set, a free-standing learnt clause;
    // otherwise null. The sink holds a free-standing clause until the next
    // clause ends: a receiver that keeps it takes its own reference, and
    // callers that ignore it leak nothing.
    dpll::Clause* end_clause()
    {
        drop_detached();
        dpll::Clause* c = solver->add_clause_inplace(literals, false, true);
        if (c != nullptr) {
            return c;
        }
        if (record_all_clauses && !literals.empty()) {
            detached = dpll::Clause_new(false, 0, literals, true, false);
            return detached;
        }
        return nullptr;
    }

    TermManager* manager;                  // not owned
    DpllSolver* solver;                    // not owned
    PolarityQuery const* polarity_checker; // not owned; may be null
    std::vector<dpll::Lit> literals;       // the clause being built
    bool record_all_clauses;

private:
    void drop_detached()
    {
        if (detached != nullptr) {
            dpll::release(detached);
            detached = nullptr;
        }
    }

    dpll::Clause* detached = nullptr; // the last free-standing clause made

    // The term's variable, made now if it has none. A new variable starts
    // false first when the term occurs only negatively and phases follow
    // polarity; every variable the conversion names is a problem variable
    // and a decision variable.
    int variable_of(Term_ const* term)
    {
        int v;
        if (solver->make_proxy(term, &v)) {
            if (polarity_checker != nullptr && solver->config()->branching_initial_phase == 2) {
                solver->set_saved_phase(v, polarity_checker->polarity(term) == 1 ? l_False : l_True);
            }
        } else if (!solver->decision_var(v)) {
            // An atom a theory made earlier and left to propagation (an eager
            // interface equality): a clause of the input may need it decided.
            solver->set_decision_var(v, true);
        }
        solver->set_problem_var(v, true);
        return v;
    }
};

} // namespace bron

#endif
