// The lazy solver's conflicts reach the interpolation driver here: the driver
// works on literal lists, the solver on BvProof nodes.

#include "theories/bv/bv_lazy_itp_seam.h"

#include "theories/bv/bv_itp_driver.h"

namespace bron {
namespace bv {
namespace lazy {

namespace {

// The driver behind the solver's interface.
class DriverInterpolator : public ConflictInterpolator {
public:
    DriverInterpolator(TermManager* tm, int mode, bool simplify) : driver(tm, mode, simplify) { }

    Term_ const* get_interpolant(itp::TheoryAtomClassifier* classifier, BvProof* p) override
    {
        return driver.get_interpolant(classifier, p->lits);
    }

    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* classifier, BvProof* p,
                                                              itp::EqItpMap& eqs) override
    {
        // One conflict over the split equalities; the framework reads a null second part as "not split in two".
        return {new BvProof(driver.split_mixed_proof(classifier, p->lits, eqs)), nullptr};
    }

private:
    Interpolator driver;
};

} // namespace

ConflictInterpolator* make_conflict_interpolator(TermManager* tm, AtomMap*, int mode, bool simplify)
{
    return new DriverInterpolator(tm, mode, simplify);
}

} // namespace lazy
} // namespace bv
} // namespace bron
