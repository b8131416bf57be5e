#ifndef BRON_ITP_EQ_ITP_MAP_H
#define BRON_ITP_EQ_ITP_MAP_H

#include <memory>

#include "foundation/hashtable.h"

namespace bron {

class StdTermSimplifier;
class Term_;
class TermManager;

namespace itp {

class TheoryAtomClassifier;

// How one AB-mixed equality a = b was split: a = c on the A side, c = b on
// the B side.
struct EqItpInfo {
    Term_ const* a;
    Term_ const* b;
    Term_ const* c;
};

// The splits of the mixed interface equalities of one interpolation; each
// split's two halves become atoms of the installed lemma classifier.
class EqItpMap {
public:
    explicit EqItpMap(TermManager* m);
    ~EqItpMap();
    EqItpMap(EqItpMap const&) = delete;
    EqItpMap& operator=(EqItpMap const&) = delete;

    // Records (or replaces) the split of an equality.
    void insert(Term_ const* equality, EqItpInfo const& info);
    // Installs the classifier of the lemma being interpolated (null: none),
    // handing it the halves of every split so far.
    void set_classifier(TheoryAtomClassifier* k);
    // The splits, to standard output.
    void debug_dump() const;

    TermManager* manager;                         // not owned
    std::unique_ptr<StdTermSimplifier> simplifier; // for the map's users
    TheoryAtomClassifier* classifier = nullptr;   // not owned
    hsh::HashMap<Term_ const*, EqItpInfo> splits;

private:
    // Gives the classifier a = c as an A atom and b = c as a B atom.
    void add_halves(EqItpInfo const& info);
};

} // namespace itp
} // namespace bron

#endif
