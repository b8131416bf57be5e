// Reads that the array engines build for their lemmas must stay reads: a
// simplified read over a write would no longer name the term the lemma is about.
#ifndef BRON_THEORIES_ARR_UNSIMPLIFIED_READ_H
#define BRON_THEORIES_ARR_UNSIMPLIFIED_READ_H

namespace bron {

class Term_;
class TermManager;

namespace arr {

// Switches the manager's on-the-fly simplification off for one scope.
class SimplificationOff {
public:
    explicit SimplificationOff(TermManager* tm);
    ~SimplificationOff();
    SimplificationOff(SimplificationOff const&) = delete;
    SimplificationOff& operator=(SimplificationOff const&) = delete;

private:
    TermManager* tm;
    bool saved;
};

// The read of a at i built without simplification; a constant array's element for a constant array.
Term_ const* make_unsimplified_read(TermManager* tm, Term_ const* a, Term_ const* i);

// Whether the atom is, or equates, a read at a rounding-mode term other than
// the four mode constants: an extensionality witness over rounding modes,
// which the solvers take for one of the four while SMT-LIB knows a fifth.
bool reads_at_symbolic_rounding(TermManager* tm, Term_ const* atom);

} // namespace arr
} // namespace bron

#endif
