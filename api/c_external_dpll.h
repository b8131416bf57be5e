// The adapter between the hook's external-engine interface and a caller's
// record of C functions, with the callback record the engine reports through.
#ifndef BRON_API_C_EXTERNAL_DPLL_H
#define BRON_API_C_EXTERNAL_DPLL_H

#include <vector>

#include "api/brontal.h"
#include "dpll/external_dpll_interface.h"

namespace bron {
namespace capi {

// Drives a bron_external_dpll_engine; one per environment handle.
class CExternalDpllInterface : public dpll::ExternalDpllInterface {
public:
    // What a bron_dpll_callback handle points at.
    struct CallbackRecord {
        dpll::DpllCallbackEvents* events = nullptr;
        // The answer lists handed to the engine.
        std::vector<int> buffer;
    };

    bool add_clause(std::vector<int>& clause, bool ghost, bool in_callback) override;
    bool solve(std::vector<int>& assumptions, std::vector<int>& failed) override;
    int model_value(int var) override;
    void set_decision_var(int var, bool flag) override;
    void set_frozen(int var, bool frozen) override;
    int new_var(bool decision, bool frozen) override;
    void enqueue_assignment(int lit) override;
    void remove_clauses_containing(int var) override;
    void reset_interface() override;
    void set_callback_sink(dpll::DpllCallbackEvents* sink) override;

    CallbackRecord callback;
    bron_dpll_callback handle{nullptr};
    bron_external_dpll_engine* engine = nullptr; // the caller's
};

} // namespace capi
} // namespace bron

#endif
