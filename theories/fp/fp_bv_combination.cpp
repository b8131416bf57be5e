// Shared terms between the eager bit-vector and floating-point solvers: the
// owner of a term's sort makes its bits in the main engine, the other side
// reads them, and backtrack points forget what was told inside them.
#include "theories/fp/fp_bv_combination.h"

namespace bron {

FpBvDpllCombination::FpBvDpllCombination(TermManager* manager, DpllSolver* engine, Logger* logger)
    : manager(manager), engine(engine), logger(logger)
{
}

void FpBvDpllCombination::tell_term(Term_ const* t)
{
    if (!supported) {
        throw error("FP<->BV combination unsupported by the current configuration");
    }
    if (logs()) {
        (*logger)("FPBV") << loglevel(4) << "FPBV comb - " << "telling fp<->bv interface term: " << t->to_str()
                          << endlog;
    }
    // A rounding mode belongs to the floating-point side: the bit-vector side
    // meets it only as an argument of a conversion, and both must round alike.
    DataType const* type = t->get_symbol()->get_output_type();
    FpBvCombListener* owner = nullptr;
    if (manager->is_bv_type(type, nullptr)) {
        owner = bv_listener;
    } else if (manager->is_fp_type(type, nullptr) || type == manager->get_fprounding_type()) {
        owner = fp_listener;
    }
    if (owner != nullptr) {
        owner->fp_bv_comb_notify_tell(t);
        owner->fp_bv_comb_get_bits(t, bits_map[t]);
    }
    trail.push_back(t);
}

void FpBvDpllCombination::retract_term(Term_ const* t)
{
    if (logs()) {
        (*logger)("FPBV") << loglevel(4) << "FPBV comb - " << "retracting fp<->bv interface term: " << t->to_str()
                          << endlog;
    }
    bits_map.erase(t);
}

void FpBvDpllCombination::get_bits(Term_ const* t, std::vector<bv::BvLit>& bits)
{
    auto it = bits_map.find(t);
    if (it == bits_map.end()) {
        bits.clear();
        return;
    }
    bits = it->second;
}

void FpBvDpllCombination::push_backtrack_point() { trail.push_back(nullptr); }

void FpBvDpllCombination::pop_backtrack_point()
{
    while (!trail.empty()) {
        Term_ const* t = trail.back();
        trail.pop_back();
        if (t == nullptr) {
            break;
        }
        retract_term(t);
    }
}

} // namespace bron
