#ifndef BRON_ITP_ATOM_CLASSIFIER_SINK_H
#define BRON_ITP_ATOM_CLASSIFIER_SINK_H

#include "dpll/clause.h"
#include "itp/atom_classifier.h"
#include "preprocess/dpll_clause_sink.h"
#include "terms/term_manager.h"

namespace bron {
namespace itp {

// The converter's sink under interpolation: the DPLL sink's work, with
// every atom and every clause filed under the classifier's current group.
// A plain record whose operations expand inline into the converter.
class AtomClassifierSink {
public:
    AtomClassifierSink(TermManager* m, AtomClassifier* c, DpllClauseSink* sink)
        : manager(m), classifier(c), dpll_sink(sink)
    {
    }

    // Starts an empty clause; the argument is ignored.
    void begin_clause(bool theory) { dpll_sink->begin_clause(theory); }

    // Appends the literal of the term and files its atom.
    void add_literal(Term_ const* term, bool negated)
    {
        Term_ const* atom = term;
        while (atom->get_symbol() == manager->get_not_symbol()) {
            atom = atom->get_child(0);
        }
        int group = classifier->get_current_group();
        DpllSolver* solver = dpll_sink->solver;
        auto found = solver->term_to_var().find(atom);
        bool old = found != solver->term_to_var().end() && found->second != -1;
        if (!old) {
            // In the group while the engine makes the variable.
            classifier->pre_add_atom(solver->next_var(), -1);
        }
        dpll_sink->add_literal(term, negated);
        int v = dpll::var(dpll_sink->literals.back());
        if (old && classifier->has_atom(v, group)) {
            return;
        }
        classifier->add_atom(v, -1);
    }

    // Adds the clause and files it; null when no clause was kept.
    dpll::Clause* end_clause()
    {
        dpll::Clause* c = dpll_sink->end_clause();
        if (c != nullptr) {
            classifier->add_clause(c, -1);
        }
        return c;
    }

    // Gives the label term its variable; it is filed with its first literal.
    void create_label(Term_ const* term) { dpll_sink->create_label(term); }

private:
    TermManager* manager;        // not owned
    AtomClassifier* classifier;  // not owned
    DpllClauseSink* dpll_sink;   // not owned
};

} // namespace itp
} // namespace bron

#endif
