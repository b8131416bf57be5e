// Bit-level interpolation of a lazy bit-vector conflict, the method of last
// resort: the conflict is bit-blasted afresh into a private SAT engine, its
// A and B literals in two groups, and a McMillan interpolant is read off the
// engine's refutation. Partial interpolants are 1-bit terms over single bits
// of the conflict's leaves; the result is their top-level conjuncts,
// simplified, each compared with 1.
#ifndef BRON_THEORIES_BV_BV_ITP_BIT_H
#define BRON_THEORIES_BV_BV_ITP_BIT_H

#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "theories/bv/bv_itp_conflict.h"

namespace bron {

class Term_;
class TermManager;

namespace proof {
class Proof;
}
namespace dpll {
namespace proof {
class ClauseHyp;
}
} // namespace dpll
namespace itp {
class AtomClassifier;
}

namespace bv {
namespace lazy {

class BitInterpolator {
public:
    // Over the lazy solver's manager (not owned).
    BitInterpolator(TermManager* tm, bool proof_simplification);
    BitInterpolator(BitInterpolator const&) = delete;
    BitInterpolator& operator=(BitInterpolator const&) = delete;

    // Stores the logger (not owned).
    void set_logger(Logger* l) { logger = l; }
    // The interpolant of the conflict; never null.
    Term_ const* get_interpolant(itp::TheoryAtomClassifier* k, BvConflict const& conflict);
    // The group classifier the proof walk reads (not owned); get_interpolant sets its own for the call.
    void set_groups(itp::AtomClassifier* g) { groups = g; }
    // The interpolant of a refutation of the private engine.
    Term_ const* get_bit_interpolant(proof::Proof* root);
    // The partial interpolant of an A clause: its B-visible bits, or-ed.
    Term_ const* make_global(dpll::proof::ClauseHyp* hyp);
    // The simplified top-level conjuncts of a 1-bit term.
    void extract_toplevel_conjuncts(Term_ const* t, std::vector<Term_ const*>& out);

private:
    // Appends the leaves of t (terms the clausifier treats as inputs) not met before.
    void collect_leaves(Term_ const* t, std::vector<Term_ const*>& out);
    Logger& log();

    TermManager* manager;
    itp::AtomClassifier* groups = nullptr; // of the call in progress
    bool proof_simplification;
    hsh::HashMap<int, std::pair<Term_ const*, unsigned long>> bit_map;
    hsh::HashMap<proof::Proof*, Term_ const*> memo;
    Logger quiet; // used while no logger is given
    Logger* logger = nullptr;
    std::vector<bool> marks;
    hsh::HashSet<Term_ const*> split_done;
    std::vector<Term_ const*> split_stack;
};

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
