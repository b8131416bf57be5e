// The LA solver's side of interpolation: one mapper and one interpolator,
// made on the first request and kept, so fake constraints and variables stay
// unique for the solver's lifetime.
#include "terms/term.h"
#include "theories/la/la_interpolator.h"
#include "theories/la/la_itp_mapper.h"
#include "theories/la/la_solver_interface.h"

namespace bron {

la::Interpolator* LaSolverInterface::interpolator()
{
    if (interpolator_ == nullptr) {
        itp_mapper_ = new la::LaItpMapper(term_manager, &mapper_, teq_by_constraint_);
        const int m = config_->interpolation_mode;
        const la::Interpolator::Mode mode = m >= 0 && m <= 2 ? static_cast<la::Interpolator::Mode>(m)
                                                             : la::Interpolator::SINGLE_SUMMARY;
        interpolator_ = new la::Interpolator(term_manager, simplex_, itp_mapper_, mode,
                                             config_->interpolation_laz_use_floor);
    }
    return interpolator_;
}

Term_ const* LaSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p)
{
    return interpolator()->get_interpolant(classifier, p);
}

std::pair<proof::Proof*, proof::Proof*>
LaSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* classifier, proof::Proof* p, itp::EqItpMap& map)
{
    la::LaProof* lp = dynamic_cast<la::LaProof*>(p);
    if (lp == nullptr) {
        throw la::Interpolator::error("Unexpected proof rule to split: PN4bron5proof5ProofE");
    }
    return interpolator()->split_mixed_proof(classifier, lp, map);
}

ExternalProof* LaSolverInterface::get_external_proof(ProofManager* manager, proof::Proof* p)
{
    return interpolator()->get_external_proof(manager, p);
}

} // namespace bron
