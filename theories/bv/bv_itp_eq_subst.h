// Interpolation of a lazy bit-vector conflict by equality substitution
// alone: local terms equal to shared ones are replaced until one side speaks
// of shared terms only; no bit-level reasoning.
#ifndef BRON_THEORIES_BV_BV_ITP_EQ_SUBST_H
#define BRON_THEORIES_BV_BV_ITP_EQ_SUBST_H

#include <vector>

#include "theories/bv/bv_itp_conflict.h"

namespace bron {

class Logger;
class Term_;
class TermManager;

namespace bv {
namespace lazy {

class EqSubstInterpolator {
public:
    // Over the lazy solver's manager (not owned).
    explicit EqSubstInterpolator(TermManager* tm) : manager(tm) {}

    // Stores the logger (not owned).
    void set_logger(Logger* l) { logger = l; }
    // The interpolant by substitution, or null when substitution finds none.
    Term_ const* get_interpolant(itp::TheoryAtomClassifier* k, BvConflict const& conflict);
    // Appends each literal to A or to B, in the conflict's order.
    void partition(BvConflict const& conflict, std::vector<TheoryLit>& A, std::vector<TheoryLit>& B);

private:
    TermManager* manager;
    Logger* logger = nullptr;
    itp::TheoryAtomClassifier* classifier = nullptr;
};

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
