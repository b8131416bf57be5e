#ifndef BRON_API_CLASSIFIER_SINK_H
#define BRON_API_CLASSIFIER_SINK_H

#include "api/environment.h"
#include "preprocess/dpll_clause_sink.h"

namespace bron {

// The converter's sink when cores or interpolation are on: clauses go to the
// SAT engine and each finished clause is handed to the unsat-core store, so
// that cores can be mapped back to asserted formulas. The filing of atoms
// under interpolation groups joins here once the atom classifier's sink exists.
class Environment::ClassifierSink {
public:
    ClassifierSink(DpllClauseSink* sink, UnsatCoreStore* store) : clause_sink(sink), core_store(store) {}

    // Starts a clause.
    void begin_clause(bool theory) { clause_sink->begin_clause(theory); }
    // Appends the literal of a term.
    void add_literal(Term_ const* term, bool negated) { clause_sink->add_literal(term, negated); }
    // Gives the term its variable.
    void create_label(Term_ const* term) { clause_sink->create_label(term); }
    // Adds the clause; its clause object goes to the core store.
    void end_clause();

    DpllClauseSink* clause_sink; // not owned
    UnsatCoreStore* core_store;  // not owned; null while cores are unavailable
};

} // namespace bron

#endif
