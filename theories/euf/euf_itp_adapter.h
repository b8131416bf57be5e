// The interpolation framework's lemma classifier and split-equality map seen
// through the interpolator's two seams, so that the interpolator keeps its
// small interface and the framework is reached from one place only.
#ifndef BRON_THEORIES_EUF_EUF_ITP_ADAPTER_H
#define BRON_THEORIES_EUF_EUF_ITP_ADAPTER_H

#include "itp/eq_itp_map.h"
#include "itp/theory_atom_classifier.h"
#include "theories/euf/ab_classifier.h"

namespace bron {
namespace euf {

// Both enumerations name the same sides by the same numbers.
static_assert(AbClassifier::A_LOCAL == int(itp::TheoryAtomClassifier::A_LOCAL) &&
                  AbClassifier::B_LOCAL == int(itp::TheoryAtomClassifier::B_LOCAL) &&
                  AbClassifier::AB_COMMON == int(itp::TheoryAtomClassifier::AB_COMMON) &&
                  AbClassifier::AB_MIXED == int(itp::TheoryAtomClassifier::AB_MIXED) &&
                  AbClassifier::UNKNOWN == int(itp::TheoryAtomClassifier::UNKNOWN),
              "classifier statuses differ");

// A TheoryAtomClassifier (not owned) as an AbClassifier.
class TheoryClassifierAdapter : public AbClassifier {
public:
    explicit TheoryClassifierAdapter(itp::TheoryAtomClassifier* k) : k_(k) {}
    // The framework's status of the atom.
    status classify_atom(Term_ const* atom) const override { return status(k_->classify_atom(atom)); }
    // The framework's status of the term.
    status classify(Term_ const* t, bool all_symbols) const override { return status(k_->classify(t, all_symbols)); }
    // Puts the atom on the framework's A side.
    void add_A_atom(Term_ const* atom) override { k_->add_A_atom(atom); }
    // Puts the atom on the framework's B side.
    void add_B_atom(Term_ const* atom) override { k_->add_B_atom(atom); }

private:
    itp::TheoryAtomClassifier* k_;
};

// An EqItpMap (not owned) as an EqSplitMap; its classifier receives the halves of new splits.
class EqItpMapAdapter : public EqSplitMap {
public:
    explicit EqItpMapAdapter(itp::EqItpMap* m) : m_(m) {}
    // The split of an atom, valid until the next find; null when there is none.
    EqSplit const* find(Term_ const* atom) const override
    {
        auto it = m_->splits.find(atom);
        if (it == m_->splits.end()) {
            return nullptr;
        }
        found_ = EqSplit{it->second.a, it->second.b, it->second.c};
        return &found_;
    }
    // Records the split in the framework's map.
    void insert(Term_ const* atom, EqSplit const& s) override
    {
        m_->insert(atom, itp::EqItpInfo{s.a_term, s.b_term, s.shared});
    }

private:
    itp::EqItpMap* m_;
    mutable EqSplit found_{nullptr, nullptr, nullptr};
};

} // namespace euf
} // namespace bron

#endif
