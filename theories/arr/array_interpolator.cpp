// An array lemma is local to one side when all of its atoms are; only a
// lemma whose atoms fall on both sides needs a real interpolant, which
// equality substitution finds over the lemma's negated literals.
#include "theories/arr/array_interpolator.h"

#include <typeinfo>

#include "itp/eq_subst_interpolator.h"
#include "itp/theory_atom_classifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/unsimplified_read.h"

namespace bron {
namespace arr {

namespace {

typedef itp::TheoryAtomClassifier TAC;

TAC::status combine(TAC::status x, TAC::status y)
{
    if (x == TAC::AB_MIXED || y == TAC::AB_MIXED) {
        return TAC::AB_MIXED;
    }
    if (x == TAC::UNKNOWN || y == TAC::UNKNOWN) {
        return TAC::UNKNOWN;
    }
    if (x == TAC::AB_COMMON) {
        return y;
    }
    if (y == TAC::AB_COMMON || x == y) {
        return x;
    }
    return TAC::UNKNOWN;
}

} // namespace

Term_ const* Interpolator::get_interpolant(itp::TheoryAtomClassifier* classifier, LemmaProof* proof)
{
    if (WriteProof* p = dynamic_cast<WriteProof*>(proof)) {
        Term_ const* w = p->write;
        Term_ const* read = make_unsimplified_read(tm, w, p->index);
        return get_trivial_interpolant(classifier, TheoryLit(tm->make_equal(read, w->get_child(2)), false), nullptr);
    }
#if BRON_LINUX_BUILD
    if (ConstProof* p = dynamic_cast<ConstProof*>(proof)) {
        return const_interpolant(classifier, p);
    }
    if (RoWProof* p = dynamic_cast<RoWProof*>(proof)) {
        return get_lemma_interpolant(classifier, p->clause);
    }
#else
    if (RoWProof* p = dynamic_cast<RoWProof*>(proof)) {
        Term_ const* w = p->write;
        Term_ const* j = p->index;
        TheoryLit const first(tm->make_equal(w->get_child(1), j), false);
        // The lemma's own atoms: its reads were built unsimplified.
        TheoryLit const second(
            tm->make_equal(make_unsimplified_read(tm, w->get_child(0), j), make_unsimplified_read(tm, w, j)), false);
        return get_trivial_interpolant(classifier, first, &second);
    }
    if (ConstProof* p = dynamic_cast<ConstProof*>(proof)) {
        return const_interpolant(classifier, p);
    }
#endif
    if (dynamic_cast<ExtProof*>(proof) != nullptr) {
        throw error("unsupported proof type arr::ExtProof");
    }
    throw error(std::string("unknown proof type: ") + (proof != nullptr ? typeid(*proof).name() : "null"));
}

Term_ const* Interpolator::const_interpolant(itp::TheoryAtomClassifier* classifier, ConstProof* p)
{
    // The lemma is: the arrays differ, or the values are equal.
    TheoryLit const arrays(p->array_equality, true);
    Term_ const* values = p->value_equality;
    bool const negated = values->get_symbol() == tm->get_not_symbol();
    TheoryLit const value(negated ? values->get_child(0) : values, negated);
    return get_trivial_interpolant(classifier, arrays, &value);
}

Term_ const* Interpolator::get_trivial_interpolant(itp::TheoryAtomClassifier* classifier, TheoryLit first,
                                                   TheoryLit const* second)
{
    // A literal the manager folded to false (the index equality of i + 1
    // and i, say) says nothing: the lemma is its other literal alone.
    auto folded_false = [this](TheoryLit l) {
        return l.atom() == (l.is_negated() ? tm->make_true() : tm->make_false());
    };
    if (second != nullptr && folded_false(first)) {
        first = *second;
        second = nullptr;
    } else if (second != nullptr && folded_false(*second)) {
        second = nullptr;
    }
    TAC::status c1 = classifier->classify_atom(first.atom());
    TAC::status c2 = c1;
    TAC::status c = c1;
    if (second != nullptr) {
        c2 = classifier->classify_atom(second->atom());
        if (c1 == TAC::AB_MIXED || c2 == TAC::AB_MIXED) {
            throw error("uncolorable atom found in Array proof");
        }
        c = c1 == TAC::UNKNOWN || c2 == TAC::UNKNOWN ? TAC::UNKNOWN : combine(c1, c2);
    }
    if (c == TAC::B_LOCAL) {
        return tm->make_true();
    }
    if (c == TAC::A_LOCAL || c == TAC::AB_COMMON) {
        return tm->make_false();
    }
    if (c == TAC::AB_MIXED) {
        throw error("uncolorable atom found in Array proof");
    }
    if (second == nullptr) {
        throw error("uncolored atom found in Array proof");
    }
    // The two sides of the lemma's negation, the conflict it rules out.
    std::vector<TheoryLit> a_side;
    std::vector<TheoryLit> b_side;
    for (auto const& lit : {std::make_pair(first, c1), std::make_pair(*second, c2)}) {
        bool in_a = classifier->is_A_colorable(lit.second);
        bool in_b = classifier->is_B_colorable(lit.second);
        if (in_a && !in_b) {
            a_side.push_back(lit.first.negation());
        } else if (in_b && !in_a) {
            b_side.push_back(lit.first.negation());
        }
    }
    if (a_side.size() + b_side.size() == 2) {
        if (Term_ const* itp = substitution_interpolant(classifier, a_side, b_side)) {
            return itp;
        }
    }
    throw error("uncolored atom found in Array proof");
}

Term_ const* Interpolator::substitution_interpolant(itp::TheoryAtomClassifier* classifier,
                                                    std::vector<TheoryLit> const& a_side,
                                                    std::vector<TheoryLit> const& b_side)
{
    itp::EqSubstInterpolator eqs(tm, classifier);
    if (Term_ const* itp = eqs.get_interpolant(a_side, b_side)) {
        return itp;
    }
    if (Term_ const* itp = shared_side_interpolant(classifier, a_side, b_side)) {
        return itp;
    }
    // A lemma through a chain of writes equates a read of one side's write
    // with a read of the other's: the write, not a constant, is what has a
    // common equal.
    eqs.set_substitute_any_term(true);
    return eqs.get_interpolant(a_side, b_side);
}

Term_ const* Interpolator::shared_side_interpolant(itp::TheoryAtomClassifier* classifier,
                                                   std::vector<TheoryLit> const& a_side,
                                                   std::vector<TheoryLit> const& b_side)
{
    // Equality substitution knows only the symbols the lemma's own atoms put
    // on both sides. A side whose literals all speak of symbols the query's
    // partitions share is an interpolant itself: A's conjunction follows from
    // A and contradicts B by the lemma; the negation of B's likewise.
    for (auto const* side : {&a_side, &b_side}) {
        Term_ const* all = tm->make_true();
        bool shared = true;
        for (TheoryLit l : *side) {
            shared = shared && classifier->is_shared(l.atom());
            all = tm->make_and(all, l.is_negated() ? tm->make_not(l.atom()) : l.atom());
        }
        if (shared) {
            return side == &a_side ? all : tm->make_not(all);
        }
    }
    return nullptr;
}

#if BRON_LINUX_BUILD
Term_ const* Interpolator::get_lemma_interpolant(itp::TheoryAtomClassifier* classifier,
                                                 std::vector<TheoryLit> const& clause)
{
    if (clause.empty()) {
        throw error("uncolorable Array proof");
    }
    TAC::status s = classifier->classify_atom(clause[0].atom());
    for (std::size_t k = 1; k < clause.size() && s != TAC::UNKNOWN && s != TAC::AB_MIXED; ++k) {
        s = combine(s, classifier->classify_atom(clause[k].atom()));
    }
    if (s == TAC::AB_MIXED) {
        throw error("uncolorable atom found in Array proof");
    }
    if (s == TAC::B_LOCAL) {
        return tm->make_true();
    }
    if (s == TAC::A_LOCAL || s == TAC::AB_COMMON) {
        return tm->make_false();
    }
    std::vector<TheoryLit> a_side;
    std::vector<TheoryLit> b_side;
    for (TheoryLit l : clause) {
        TAC::status c = classifier->classify_atom(l.atom());
        bool in_a = classifier->is_A_colorable(c);
        bool in_b = classifier->is_B_colorable(c);
        if (in_a && !in_b) {
            a_side.push_back(l.negation());
        } else if (in_b && !in_a) {
            b_side.push_back(l.negation());
        } else {
            throw error("uncolorable Array proof");
        }
    }
    Term_ const* itp = substitution_interpolant(classifier, a_side, b_side);
    if (itp == nullptr) {
        throw error("uncolorable Array proof");
    }
    return itp;
}
#endif

} // namespace arr
} // namespace bron
