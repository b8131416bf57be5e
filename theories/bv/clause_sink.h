#ifndef BRON_THEORIES_BV_CLAUSE_SINK_H
#define BRON_THEORIES_BV_CLAUSE_SINK_H

// The receiver of what bit-blasting produces. Producers fill the public buffer
// and call add_clause, which keeps the folding rules the gates rely on: a
// false literal is left out and a clause holding the true literal is dropped.

#include <vector>

#include "theories/bv/bv_lit.h"

namespace bron {

class Logger;
class TerminationTest;
class Term_;

namespace bv {

// Abstract receiver of clauses and fresh variables.
class ClauseSink {
public:
    virtual ~ClauseSink() = default;
    // Does nothing here.
    virtual void set_logger(Logger*) { }
    // Does nothing here.
    virtual void set_termination_test(TerminationTest const*) { }
    // A fresh variable of the receiving engine, as a positive literal (>= 2).
    virtual BvLit new_atom() = 0;
    // When proxies are offered: the engine's literal of the Boolean term t in *out, true.
    virtual bool get_proxy(Term_ const* t, BvLit* out) = 0;
    // Hands the clause in the buffer on and empties the buffer.
    virtual void add_clause() = 0;

    // The clause being built; empty between clauses.
    std::vector<BvLit> clause;
};

} // namespace bv
} // namespace bron

#endif
