// The floating-point front as the theory manager builds it. The combination
// lives as long as the front: the bit-vector solver, made earlier, is
// destroyed earlier and never calls it while being destroyed.
#include "theories/fp/fp_front_registration.h"

#include <memory>

#include "theories/fp/fp_bv_combination.h"
#include "theories/fp/fp_front.h"

namespace bron {

namespace {

// A front that owns the combination it was wired to.
class CombinedFpFront : public FPSolverInterface {
public:
    CombinedFpFront(Configuration::Theory* config, TermManager* manager, DpllSolver* dpll, TheorySolver* bv_solver)
        : FPSolverInterface(&config->fp, manager, dpll),
          combination(new FpBvDpllCombination(manager, dpll, nullptr))
    {
        FpBvCombListener* bv_side = dynamic_cast<FpBvCombListener*>(bv_solver);
        combination->set_fp_listener(this);
        combination->set_bv_listener(bv_side);
        if (bv_side != nullptr) {
            bv_side->set_fp_bv_combination(combination.get());
        }
        set_fp_bv_combination(combination.get());
        combination->set_supported(config->bv.eager && config->fp.mode == 1);
    }

    // The combination logs with the solvers it joins.
    void set_logger(Logger* l) override
    {
        FPSolverInterface::set_logger(l);
        combination->set_logger(l);
    }

private:
    std::unique_ptr<FpBvDpllCombination> combination;
};

} // namespace

TheorySolver* make_fp_front(Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                            TheorySolver* bv_solver)
{
    try {
        if (config->bv.enabled && config->fp.enabled && config->fp.bv_combination_enabled) {
            return new CombinedFpFront(config, manager, dpll, bv_solver);
        }
        return new FPSolverInterface(&config->fp, manager, dpll);
    } catch (FpBackEndFactory::missing const&) {
        // Like any theory without a solver: its atoms are refused, the rest goes on.
        return nullptr;
    }
}

} // namespace bron
