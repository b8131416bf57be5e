#ifndef BRON_PROOF_PROOF_LIT_SET_H
#define BRON_PROOF_PROOF_LIT_SET_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dpll/lit.h"

namespace bron {
namespace proof {

// A set of SAT literals kept sorted by code behind a shared, counted
// representation: copies share, and only a set about to change duplicates.
// The proof rewriters keep one per node, so copying must cost nothing.
class ProofLitSet {
public:
    ProofLitSet() = default;
    ProofLitSet(ProofLitSet const& other);
    ~ProofLitSet() { release(); }
    ProofLitSet& operator=(ProofLitSet const& other);
    // Exchanges the representations.
    void swap(ProofLitSet& other);

    bool empty() const { return repr == nullptr || repr->lits.empty(); }
    std::size_t size() const { return repr == nullptr ? 0 : repr->lits.size(); }
    // The literals in ascending order of their codes.
    dpll::Lit const* begin() const { return repr == nullptr ? nullptr : repr->lits.data(); }
    dpll::Lit const* end() const { return repr == nullptr ? nullptr : repr->lits.data() + repr->lits.size(); }
    // How many sets share the representation; 0 for a set without one.
    std::uint64_t use_count() const { return repr == nullptr ? 0 : repr->count; }

    bool find(dpll::Lit l) const
    {
        std::size_t pos;
        return do_find(l, pos);
    }
    // As find; with a representation, pos is the first position not below l.
    bool do_find(dpll::Lit l, std::size_t& pos) const;
    void insert(dpll::Lit l);
    // Union.
    void insert(ProofLitSet const& other);
    void erase(dpll::Lit l);
    // Keeps the literals that are in other or equal l.
    void intersect(ProofLitSet const& other, dpll::Lit l);
    void clear();
    // Makes the representation private; true when one was made or copied.
    bool detach_repr();

private:
    struct Repr {
        std::vector<dpll::Lit> lits;
        std::uint64_t count;
    };
    void release();

    Repr* repr = nullptr;
};

} // namespace proof
} // namespace bron

#endif
