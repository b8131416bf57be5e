#ifndef BRON_ITP_INTERPOLATOR_H
#define BRON_ITP_INTERPOLATOR_H

#include <cstdint>
#include <utility>
#include <vector>

#include "dpll/clause.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"

namespace bron {

class DpllSolver;
class Term_;
class TheoryManager;

namespace proof {
class Proof;
}
namespace dpll {
namespace proof {
class BooleanResolutionChain;
class ClauseHyp;
class TheoryLemma;
} // namespace proof
} // namespace dpll

namespace itp {

class AtomClassifier;

// Craig interpolants from the resolution proof of an unsatisfiable check:
// each node gets a partial interpolant after its premises, by one of three
// colourings of the atoms; theory lemmas are interpolated by the theory
// layer, sub-proofs on AB-mixed interface equalities as one ie-local unit.
class Interpolator {
public:
    BRON_NESTED_ERROR(error);

    // How atoms shared by A and B are coloured.
    enum Algorithm : int { MCMILLAN = 0, SYMMETRIC = 1, MCMILLAN_PRIME = 2 };
    // A lattice: NONE below, AB above, A and B incomparable.
    enum Color : int { COLOR_NONE = 0, COLOR_A = 1, COLOR_B = 2, COLOR_AB = 3 };

    // A literal hashes to its code.
    struct Lit_hash {
        std::uint64_t operator()(dpll::Lit l) const { return static_cast<std::uint32_t>(l); }
    };
    typedef hsh::HashSet<dpll::Lit, Lit_hash> LitSet;
    typedef hsh::HashMap<proof::Proof*, LitSet> LitSetMap;

    // Over the engine whose proof is read, its theories and the groups (none owned).
    Interpolator(DpllSolver* dpll, TheoryManager* theories, AtomClassifier* classifier);
    ~Interpolator();
    Interpolator(Interpolator const&) = delete;
    Interpolator& operator=(Interpolator const&) = delete;

    // The interpolant of a refutation; the classifier's A side is set.
    Term_ const* get_interpolant(proof::Proof* proof, Algorithm a);

    // The colour of a variable under the current algorithm, and the three colourings.
    Color color(int var) const;
    Color color_mcmillan(int var) const;
    Color color_symmetric(int var) const;
    Color color_mcmillan_prime(int var) const;
    bool leq(Color c, Color e) const;
    Color join(Color c, Color e) const;
    Color meet(Color c, Color e) const;

    // The disjunction of the hypothesis' literals whose colour is at most c.
    Term_ const* get_projection(dpll::proof::ClauseHyp* hyp, Color c);
    // The partial interpolant of an ie-local sub-proof.
    Term_ const* get_ie_local_interpolant(dpll::proof::BooleanResolutionChain* chain);

    Term_ const* find_in_cache(proof::Proof* p) const;
    void store_in_cache(proof::Proof* p, Term_ const* itp);

    // --- debugging aids, not used by the interpolation ---------------------------
    // The literals of a clause.
    LitSet get_lit_set(dpll::Clause const& c) const;
    // The disjunction of a clause's literals.
    Term_ const* get_term(dpll::Clause const& c);
    // The literals of a chain's resolvent, from its premises' sets.
    LitSet get_resolution(dpll::proof::BooleanResolutionChain* chain, LitSetMap const& sets) const;
    // The literals, ascending, to standard output.
    void dump_lit_set(LitSet const& s) const;
    // The conjunctions of the A and of the B hypotheses under a chain.
    std::pair<Term_ const*, Term_ const*> get_AB(dpll::proof::BooleanResolutionChain* chain);
    // Writes the two checks of one resolution's partial interpolant to numbered files.
    void debug_dump_res_check(Term_ const* A, Term_ const* B, dpll::proof::BooleanResolutionChain* chain,
                              LitSetMap const& sets, Term_ const* I);
    // Nothing.
    void debug_dump_contra_check(dpll::proof::TheoryLemma* lemma, Term_ const* I);

private:
    // The term of a literal, null when its variable has none.
    Term_ const* lit_term(dpll::Lit l);
    Term_ const* atom_of(int var) const;
    bool is_btpoint(int var) const;
    // The sides (SIDE_A, SIDE_B bits) an atom belongs to: its groups' for a
    // filed one, its symbols' for one a theory solver made.
    unsigned sides(int var) const;
    static constexpr unsigned SIDE_A = 1;
    static constexpr unsigned SIDE_B = 2;
    Term_ const* hyp_interpolant(dpll::proof::ClauseHyp* hyp);
    Term_ const* chain_interpolant(dpll::proof::BooleanResolutionChain* chain);
    Term_ const* lemma_interpolant(dpll::proof::TheoryLemma* lemma);

    DpllSolver* dpll;           // not owned
    TheoryManager* theories;    // not owned
    AtomClassifier* classifier; // not owned
    Algorithm algorithm = MCMILLAN;
    hsh::HashMap<proof::Proof*, Term_ const*> cache;
    mutable hsh::HashMap<int, unsigned> theory_atom_sides; // sides of unfiled atoms, per query
    std::vector<proof::Proof*> temporary_proofs; // one reference each
};

} // namespace itp
} // namespace bron

#endif
