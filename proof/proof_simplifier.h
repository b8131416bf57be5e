#ifndef BRON_PROOF_PROOF_SIMPLIFIER_H
#define BRON_PROOF_PROOF_SIMPLIFIER_H

#include <cstdint>
#include <vector>

#include "dpll/lit.h"
#include "foundation/hashtable.h"
#include "proof/proof.h"
#include "proof/proof_lit_set.h"

namespace bron {
namespace proof {

// Compresses a resolution proof by pivot recycling: a resolution whose pivot
// is resolved again on every path to the root is redundant, and the node is
// replaced by one of its premises. Safe-literal sets are intersected over
// all uses of a node (RecyclePivotsWithIntersection).
class ProofSimplifier {
public:
    // One binary resolution of the working proof.
    class BinRes : public Proof {
    public:
        // Takes over the references of the premises it is given.
        BinRes(Proof* first, dpll::Lit pivot, Proof* second) : pivot(pivot), first(first), second(second) {}
        ~BinRes() override
        {
            Proof::release(first);
            Proof::release(second);
        }

        dpll::Lit pivot;               // positive
        Proof* first;                  // holds the negated pivot; null when dropped
        Proof* second;                 // holds the pivot; null when dropped
        std::uint32_t parent_count = 0; // binary nodes linking here
    };

    // What the compression does next with a node on its stack.
    enum SimplStatus { CHECK_PIVOT = 0, CHECK_NEG_PIVOT = 1, PASS_SAFE_SETS = 2, ERASE = 3 };

    ProofSimplifier() = default;
    ProofSimplifier(ProofSimplifier const&) = delete;
    ProofSimplifier& operator=(ProofSimplifier const&) = delete;

    // The compressed proof with one reference for the caller: new when
    // something was removed, else the root itself.
    Proof* simplify(Proof* root);
    // Empties every table.
    void reset();

    // The binary image of a proof (held once for the caller), or null when
    // the root is no chain.
    BinRes* make_bin(Proof* root);
    // A binary node over two premises whose references the caller hands over.
    BinRes* new_binres(Proof* first, dpll::Lit pivot, Proof* second);
    // The compression pass; true when a premise link was dropped.
    bool do_simplify(BinRes* root);
    // The proof rebuilt from the compressed binary proof, one reference for the caller.
    Proof* rebuild_proof(BinRes* root);

    // The binary proof, to standard output.
    void debug_dump(Proof* p) const;

private:
    void do_step(std::size_t entry);
    void do_simpl_erase_r(std::size_t entry);
    void do_erase_begin(std::size_t entry);
    // Drops the link at the given slot of a node; the stack takes its reference.
    void drop(Proof*& link);
    void update_recycled(Proof* premise, ProofLitSet const& parent_set, dpll::Lit l, bool visited);
    void init_lit_set(Proof* leaf);
    // kind: -1 from the first premise, 1 from the second, 0 their resolvent.
    void update_lit_set(BinRes* r, int kind);
    void clear_lit_sets() { lit_sets.clear(); }
    void debug_dump_rec(Proof* p, int indent) const;
    void release_created();

    hsh::HashMap<Proof*, std::uint32_t> visits;
    std::vector<Proof*> stack;
    std::vector<SimplStatus> statuses;
    std::vector<Proof*> created;
    hsh::HashMap<Proof*, ProofLitSet> lit_sets;
    hsh::HashMap<Proof*, Proof*> binary;
    hsh::HashMap<Proof*, Proof*> rebuilt;
    bool modified = false;
};

} // namespace proof
} // namespace bron

#endif
