// The FP/BV combination: a term that crosses between the bit-vector and the
// floating-point sorts gets one set of bits, made by the solver that owns its
// sort and read by the other, so both solvers reason about the same variables.
#ifndef BRON_THEORIES_FP_FP_BV_COMBINATION_H
#define BRON_THEORIES_FP_FP_BV_COMBINATION_H

#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/fp_bv_combination.h"
#include "theories/bv/word_clausifier_interface.h"

namespace bron {

// The combination of two solvers that both bit-blast into the main SAT engine.
class FpBvDpllCombination : public FpBvCombination {
public:
    // No listeners yet; supported until the theory manager says otherwise.
    FpBvDpllCombination(TermManager* manager, DpllSolver* engine, Logger* logger);
    ~FpBvDpllCombination() override = default;
    FpBvDpllCombination(FpBvDpllCombination const&) = delete;
    FpBvDpllCombination& operator=(FpBvDpllCombination const&) = delete;

    // The floating-point front (owner of floating-point and rounding-mode terms).
    void set_fp_listener(FpBvCombListener* l) { fp_listener = l; }
    // The bit-vector front (owner of bit-vector terms).
    void set_bv_listener(FpBvCombListener* l) { bv_listener = l; }
    // Whether the configuration lets the two solvers share bits.
    void set_supported(bool on) { supported = on; }
    // The theory manager's logger, the one its solvers write to (null: no log).
    void set_logger(Logger* l) { logger = l; }

    void tell_term(Term_ const* t) override;
    void retract_term(Term_ const* t) override;
    void get_bits(Term_ const* t, std::vector<bv::BvLit>& bits) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;

private:
    bool logs() const { return logger != nullptr && logger->verbosity >= 4; }

    TermManager* manager;
    DpllSolver* engine;
    Logger* logger;
    FpBvCombListener* fp_listener = nullptr;
    FpBvCombListener* bv_listener = nullptr;
    bool supported = true;
    hsh::HashMap<Term_ const*, std::vector<bv::BvLit>> bits_map;
    std::vector<Term_ const*> trail;
};

} // namespace bron

#endif
