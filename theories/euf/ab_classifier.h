// What EUF interpolation needs of the interpolation framework: the A/B
// status of atoms and terms, and the map of split AB-mixed equalities. The
// framework's classifier and equality map reach the interpolator through
// the adapters of euf_itp_adapter.h; it depends on nothing else of it.
#ifndef BRON_THEORIES_EUF_AB_CLASSIFIER_H
#define BRON_THEORIES_EUF_AB_CLASSIFIER_H

namespace bron {

class Term_;

namespace euf {

// The side of atoms and terms in an interpolation query.
class AbClassifier {
public:
    enum status { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

    virtual ~AbClassifier() = default;
    // The status of an atom by the A and B atom sets (UNKNOWN when in neither).
    virtual status classify_atom(Term_ const* atom) const = 0;
    // The status of a term by its symbols (interpreted ones only when all_symbols).
    virtual status classify(Term_ const* t, bool all_symbols) const = 0;
    // Adds the atom, its symbols and subterms to the A side.
    virtual void add_A_atom(Term_ const* atom) = 0;
    // Adds the atom, its symbols and subterms to the B side.
    virtual void add_B_atom(Term_ const* atom) = 0;
    // A_LOCAL or AB_COMMON.
    static bool is_A_colorable(status s) { return s == A_LOCAL || s == AB_COMMON; }
    // B_LOCAL or AB_COMMON.
    static bool is_B_colorable(status s) { return s == B_LOCAL || s == AB_COMMON; }
};

// An AB-mixed equality a = b split through the shared term c.
struct EqSplit {
    Term_ const* a_term;
    Term_ const* b_term;
    Term_ const* shared;
};

// The splits made so far, keyed by the mixed equality atom.
class EqSplitMap {
public:
    virtual ~EqSplitMap() = default;
    // The split of an atom, or null.
    virtual EqSplit const* find(Term_ const* atom) const = 0;
    // Records the split; with a classifier, a = c becomes an A atom and b = c a B atom.
    virtual void insert(Term_ const* atom, EqSplit const& split) = 0;
};

} // namespace euf
} // namespace bron

#endif
