// The equality-substitution method: the framework's substitution
// interpolator on the conflict's two sides.
#include "theories/bv/bv_itp_eq_subst.h"

#include "foundation/logger.h"
#include "itp/eq_subst_interpolator.h"

namespace bron {
namespace bv {
namespace lazy {

// Appends without clearing, so the caller passes empty vectors. The side is decided by the stored
// classifier, which get_interpolant sets before it calls this.
void EqSubstInterpolator::partition(BvConflict const& conflict, std::vector<TheoryLit>& A, std::vector<TheoryLit>& B)
{
    for (TheoryLit l : conflict) {
        const bool on_B = literal_on_B(manager, classifier, l);
        (on_B ? B : A).push_back(l);
        if (logger != nullptr) {
            (*logger)("BV") << loglevel(4) << (on_B ? " B" : " A") << endlog;
        }
    }
}

Term_ const* EqSubstInterpolator::get_interpolant(itp::TheoryAtomClassifier* k, BvConflict const& conflict)
{
    // Must come before partition, which reads the member and takes no classifier of its own. The
    // substitution below gets k directly.
    classifier = k;
    std::vector<TheoryLit> A;
    std::vector<TheoryLit> B;
    partition(conflict, A, B);
    itp::EqSubstInterpolator subst(manager, k);
    return subst.get_interpolant(A, B);
}

} // namespace lazy
} // namespace bv
} // namespace bron
