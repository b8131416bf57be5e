#ifndef BRON_ITP_IE_LOCAL_PROOF_BUILDER_H
#define BRON_ITP_IE_LOCAL_PROOF_BUILDER_H

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "dpll/clause.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "proof/proof_lit_set.h"

namespace bron {

namespace proof {
class Proof;
}
namespace dpll {
namespace proof {
class BooleanResolutionChain;
}
} // namespace dpll

namespace itp {

class AtomClassifier;

// Rewrites a resolution proof so that every resolution on an AB-mixed
// interface equality sits in an ie-local sub-proof: binary resolutions on
// mixed atoms only, pushed towards the theory lemmas at the leaves, which
// the interpolator then interpolates as one unit.
class IeLocalProofBuilder {
public:
    BRON_NESTED_ERROR(error);

    // Over the query's classifier (not owned).
    explicit IeLocalProofBuilder(AtomClassifier* classifier) : classifier(classifier) {}
    ~IeLocalProofBuilder() { reset(); }
    IeLocalProofBuilder(IeLocalProofBuilder const&) = delete;
    IeLocalProofBuilder& operator=(IeLocalProofBuilder const&) = delete;

    // The ie-local proof with one reference for the caller: the root itself
    // when nothing needs rewriting; null when the rewritten root is no chain.
    dpll::proof::BooleanResolutionChain* make_ie_local(dpll::proof::BooleanResolutionChain* root);
    // Empties every table and drops the nodes made by the last call.
    void reset();

    // The chains with a step on a mixed literal, each after those below it.
    void find_subproofs_to_rewrite(proof::Proof* root, std::vector<proof::Proof*>& out);
    // Rewrites one chain; its ie-local form becomes its image.
    void do_make_ie_local(proof::Proof* chain);
    // The binary form of a proof (kept alive by the builder until reset).
    proof::Proof* make_binary(proof::Proof* p);
    // One resolution, or a premise that makes it unnecessary.
    proof::Proof* stitch(proof::Proof* first, dpll::Lit pivot, proof::Proof* second, proof::Proof* replaced);
    // Pushes one resolution on a mixed literal towards the leaves.
    proof::Proof* do_raise(proof::Proof* p);
    void set_raised(proof::Proof* n, proof::Proof* form);
    // The raised form of a node; itself when it has none.
    proof::Proof* get_raised(proof::Proof* n) const;
    // The literal sets of a whole sub-proof.
    void build_lit_set(proof::Proof* p);
    // The second node's set becomes the union of both.
    void update_lit_set(proof::Proof* from, proof::Proof* to);
    // Adds a clause's literals to a node's set.
    void update_lit_set(proof::Proof* node, dpll::Clause const& clause);
    bool has_lit(proof::Proof* node, dpll::Lit l) const;
    bool lit_is_removed(proof::Proof* node, dpll::Lit l) const { return !has_lit(node, l); }
    // Erases the literal and its complement from the node's set.
    void remove_pivot_from_lit_set(proof::Proof* node, dpll::Lit l);
    // Whether C's set is an ordered merge of the two premises' sets without the pivot.
    bool lit_set_contained(proof::Proof* c, proof::Proof* first, dpll::Lit l, proof::Proof* second) const;
    // Whether the literal's atom is AB-mixed.
    bool must_raise(dpll::Lit l) const;
    // A chain with that first premise and no step, kept until reset.
    dpll::proof::BooleanResolutionChain* new_res(proof::Proof* first);
    proof::Proof* get_first(proof::Proof* chain) const;
    proof::Proof* get_second(proof::Proof* chain) const;
    dpll::Lit get_pivot(proof::Proof* chain) const;

    // The proof, numbered, to standard output.
    void log_proof(proof::Proof* p, int indent);

private:
    void do_log_proof(proof::Proof* p, int indent, hsh::HashMap<proof::Proof*, int>& numbers, int& counter);
    void print_lit(std::ostream& out, dpll::Lit l) const;
    // A chain with at least one step, or null.
    dpll::proof::BooleanResolutionChain* as_binary(proof::Proof* p) const;
    proof::Proof* raise(proof::Proof* p);
    proof::ProofLitSet& set_of(proof::Proof* p) { return lit_sets[p]; }

    AtomClassifier* classifier; // not owned
    hsh::HashMap<proof::Proof*, proof::ProofLitSet> lit_sets;
    hsh::HashMap<proof::Proof*, proof::Proof*> rewritten;
    hsh::HashMap<proof::Proof*, proof::Proof*> raised;
    hsh::HashMap<proof::Proof*, proof::Proof*> binary;
    std::vector<proof::Proof*> created; // one reference each
    int raise_depth = 0;
};

} // namespace itp
} // namespace bron

#endif
