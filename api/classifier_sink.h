#ifndef BRON_API_CLASSIFIER_SINK_H
#define BRON_API_CLASSIFIER_SINK_H

#include "api/environment.h"
#include "itp/atom_classifier_sink.h"
#include "preprocess/dpll_clause_sink.h"

namespace bron {

// The converter's sink when cores or interpolation are on: clauses go to the
// SAT engine (through the atom classifier's sink, which files them under
// interpolation groups, when there is a classifier) and each clause object
// a finished clause yields goes to the unsat-core store.
class Environment::ClassifierSink {
public:
    // The classifier and the store may be null.
    ClassifierSink(TermManager* m, itp::AtomClassifier* classifier, UnsatCoreStore* store, DpllClauseSink* sink)
        : dpll_sink(sink),
          classifier_sink(classifier != nullptr ? new itp::AtomClassifierSink(m, classifier, sink) : nullptr),
          core_store(store)
    {
    }
    ~ClassifierSink() { delete classifier_sink; }
    ClassifierSink(ClassifierSink const&) = delete;
    ClassifierSink& operator=(ClassifierSink const&) = delete;

    // Starts a clause.
    void begin_clause(bool theory)
    {
        if (classifier_sink != nullptr) {
            classifier_sink->begin_clause(theory);
        } else {
            dpll_sink->begin_clause(theory);
        }
    }
    // Appends the literal of a term.
    void add_literal(Term_ const* term, bool negated)
    {
        if (classifier_sink != nullptr) {
            classifier_sink->add_literal(term, negated);
        } else {
            dpll_sink->add_literal(term, negated);
        }
    }
    // Gives the term its variable.
    void create_label(Term_ const* term)
    {
        if (classifier_sink != nullptr) {
            classifier_sink->create_label(term);
        } else {
            dpll_sink->create_label(term);
        }
    }
    // Adds the clause; its clause object goes to the core store.
    void end_clause();

    DpllClauseSink* dpll_sink;                  // not owned
    itp::AtomClassifierSink* classifier_sink;   // owned; null without a classifier
    UnsatCoreStore* core_store;                 // not owned; null without cores
};

} // namespace bron

#endif
