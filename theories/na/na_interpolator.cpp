// A lemma whose atoms all sit on one side is implied by that side alone,
// so its partial interpolant is a constant; a lemma across both sides would
// need a real arithmetic interpolant, which this solver does not compute.
#include "theories/na/na_interpolator.h"

#if BRON_LINUX_BUILD

#include <sstream>

#include "itp/theory_atom_classifier.h"
#include "terms/term_manager.h"
#include "theories/na/literal_output.h"
#include "theories/na/na_proof.h"

namespace bron {
namespace na {

typedef itp::TheoryAtomClassifier TAC;

Term_ const* Interpolator::get_interpolant(itp::TheoryAtomClassifier* classifier, NaProof* proof)
{
    return get_lemma_interpolant(classifier, proof->clause);
}

Term_ const* Interpolator::get_lemma_interpolant(itp::TheoryAtomClassifier* classifier,
                                                 std::vector<TheoryLit> const& clause)
{
    TAC::status s = clause.empty() ? TAC::UNKNOWN : classifier->classify_atom(clause[0].atom());
    for (std::size_t i = 1; i < clause.size() && s != TAC::UNKNOWN; ++i) {
        s = TAC::combine(s, classifier->classify_atom(clause[i].atom()));
        if (s == TAC::AB_MIXED) {
            throw error("uncolorable atom found in NA proof: ");
        }
    }
    if (s == TAC::B_LOCAL) {
        return tm_->make_true();
    }
    if (s == TAC::A_LOCAL || s == TAC::AB_COMMON) {
        return tm_->make_false();
    }
    std::ostringstream text;
    text << "uncolorable NA lemma: " << outclause{tm_, clause};
    throw Exception(text.str());
}

} // namespace na
} // namespace bron

#endif
