// The record of split interface equalities: a mixed a = b proved through a
// common middle term c, whose halves are atoms of each lemma's sides.
#include "itp/eq_itp_map.h"

#include <iostream>

#include "itp/theory_atom_classifier.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace itp {

// Stores each split under its equality and passes its two halves to the lemma classifier, in
// whichever order splits and classifier arrive. A split inserted while a classifier is installed
// reaches it at once, and installing another classifier replays all stored splits into it. Both
// paths meet in add_halves, which uses the classifier without a null check, so its callers test
// first.
EqItpMap::EqItpMap(TermManager* m) : manager(m), simplifier(new StdTermSimplifier(m)) {}

EqItpMap::~EqItpMap() = default;

void EqItpMap::add_halves(EqItpInfo const& info)
{
    classifier->add_A_atom(make_interface_equality(manager, info.a, info.c));
    classifier->add_B_atom(make_interface_equality(manager, info.b, info.c));
}

void EqItpMap::insert(Term_ const* equality, EqItpInfo const& info)
{
    auto found = splits.find(equality);
    if (found != splits.end()) {
        found->second = info;
    } else {
        splits.insert(std::make_pair(equality, info));
    }
    if (classifier != nullptr) {
        add_halves(info);
    }
}

void EqItpMap::set_classifier(TheoryAtomClassifier* k)
{
    // The installed classifier already has the halves, from the replay at its installation and
    // from each insert since.
    if (k == classifier) {
        return;
    }
    // Set before the replay, because add_halves reads the member and not the argument.
    classifier = k;
    if (k == nullptr) {
        return;
    }
    for (auto const& entry : splits) {
        add_halves(entry.second);
    }
}

void EqItpMap::debug_dump() const
{
    std::cout << "BEGING EQ ITP MAP\n";
    for (auto const& entry : splits) {
        std::cout << outshallowterm{manager, entry.first} << " ->" << "\n    A: " << outshallowterm{manager, entry.second.a}
                  << "\n    B: " << outshallowterm{manager, entry.second.b} << "\n    C: " << outshallowterm{manager, entry.second.c}
                  << "\n";
    }
    std::cout << "END EQ ITP MAP" << std::endl;
}

} // namespace itp
} // namespace bron
