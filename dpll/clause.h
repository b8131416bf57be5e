#ifndef BRON_DPLL_CLAUSE_H
#define BRON_DPLL_CLAUSE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "dpll/lit.h"

namespace bron {
namespace dpll {

class ClauseArena;

// One block of 32-bit words: header (literal count, LBD), the literals
// inline, id word, flags word (reference count, learnt, theory), abstraction
// or activity, and optionally the preprocessor's state and guard. The word
// before the header says where the block came from (see free_clause).
class Clause {
public:
    static constexpr std::uint32_t MAX_SIZE = 0xffffff;
    static constexpr std::uint32_t REF_MASK = 0x3fffffff;
    static constexpr std::uint32_t LEARNT_BIT = 1u << 30;
    static constexpr std::uint32_t THEORY_BIT = 1u << 31;

    std::uint32_t size() const { return header_ & MAX_SIZE; }
    unsigned lbd() const { return header_ >> 24; }
    void set_lbd(unsigned lbd) { header_ = (header_ & MAX_SIZE) | ((lbd > 255 ? 255u : lbd) << 24); }

    Lit* lits() { return reinterpret_cast<Lit*>(&header_ + 1); }
    Lit const* lits() const { return reinterpret_cast<Lit const*>(&header_ + 1); }
    Lit& operator[](std::size_t i) { return lits()[i]; }
    Lit operator[](std::size_t i) const { return lits()[i]; }
    Lit* begin() { return lits(); }
    Lit* end() { return lits() + size(); }
    Lit const* begin() const { return lits(); }
    Lit const* end() const { return lits() + size(); }

    int id() const { return static_cast<std::int32_t>(word(0)) >> 1; }
    bool has_extension() const { return (word(0) & 1) != 0; }

    std::uint32_t refcount() const { return word(1) & REF_MASK; }
    void retain() { word(1) = (word(1) & ~REF_MASK) | ((word(1) + 1) & REF_MASK); }
    bool learnt() const { return (word(1) & LEARNT_BIT) != 0; }
    bool theory() const { return (word(1) & THEORY_BIT) != 0; }
    void set_learnt(bool b) { word(1) = b ? (word(1) | LEARNT_BIT) : (word(1) & ~LEARNT_BIT); }
    void set_theory(bool b) { word(1) = b ? (word(1) | THEORY_BIT) : (word(1) & ~THEORY_BIT); }

    std::uint32_t abstraction() const { return word(2); }
    void set_abstraction(std::uint32_t a) { word(2) = a; }
    float activity() const
    {
        float f;
        std::uint32_t w = word(2);
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
    void set_activity(float f)
    {
        std::uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        word(2) = w;
    }
    // Preprocessor extension; only valid when has_extension().
    std::uint32_t state() const { return word(3) & REF_MASK; }
    void set_state(std::uint32_t s) { word(3) = (word(3) & ~REF_MASK) | (s & REF_MASK); }
    std::uint32_t marks() const { return word(3) >> 30; }
    void set_marks(std::uint32_t m) { word(3) = (word(3) & REF_MASK) | ((m & 3u) << 30); }
    int guard() const { return static_cast<std::int32_t>(word(4)); }
    void set_guard(int v)
    {
        word(4) = static_cast<std::uint32_t>(v);
        recompute_abstraction();
    }
    // OR of 1 << (var mod 32) over the literals, leaving out the guard variable.
    void recompute_abstraction();

private:
    friend Clause* Clause_new(ClauseArena*, bool, int, std::vector<Lit> const&, bool, bool);
    Clause() = default;
    std::uint32_t& word(std::size_t k) { return (&header_)[1 + size() + k]; }
    std::uint32_t word(std::size_t k) const { return (&header_)[1 + size() + k]; }

    std::uint32_t header_;
};

// Clause blocks of one engine, cut from large aligned chunks and recycled
// through free lists by size. With a malloc per clause the clause blocks lay
// between the watch lists, so a growing list moved to fresh memory instead of
// growing in place, and the heap's pages were touched twice as often. A
// block finds its arena through the chunk it lies in, so release needs no
// engine; the arena outlives its engine until its last block is released.
class ClauseArena {
public:
    ClauseArena() = default;
    ClauseArena(ClauseArena const&) = delete;
    ClauseArena& operator=(ClauseArena const&) = delete;

    // The owner is gone: the arena goes with its last live block.
    void orphan();
    // A block of the given number of words with its first word set to that
    // number; null when blocks that long are left to the C allocator.
    std::uint32_t* allocate(std::size_t words);
    // Takes back a block that allocate gave.
    static void deallocate(std::uint32_t* block);

    struct Orphan {
        void operator()(ClauseArena* a) const { a->orphan(); }
    };

private:
    struct Chunk {
        ClauseArena* owner;
        Chunk* next;
    };
    static constexpr std::size_t CHUNK_BYTES = std::size_t(1) << 20;
    static constexpr std::size_t MAX_WORDS = 64;

    ~ClauseArena();
    void add_chunk();
    void put(std::uint32_t* block, std::size_t words);

    std::uint32_t* free_[MAX_WORDS + 1] = {};
    std::uint32_t* fresh_ = nullptr;
    std::uint32_t* fresh_end_ = nullptr;
    Chunk* chunks_ = nullptr;
    std::size_t live_ = 0;
    bool orphaned_ = false;
};

// Builds a clause block with reference count 1, from the arena when one is
// given and the clause fits, else with malloc. Throws Exception for more
// than Clause::MAX_SIZE literals, std::bad_alloc when allocation fails.
Clause* Clause_new(ClauseArena* arena, bool has_extension, int id, std::vector<Lit> const& lits, bool learnt,
                   bool theory);
inline Clause* Clause_new(bool has_extension, int id, std::vector<Lit> const& lits, bool learnt, bool theory)
{
    return Clause_new(nullptr, has_extension, id, lits, learnt, theory);
}

// Gives the block of c back to its arena or to the C library.
void free_clause(Clause* c);

// Drops one reference; frees the block at zero.
inline void release(Clause* c)
{
    if (c->refcount() == 1) {
        free_clause(c);
    } else {
        std::uint32_t& w = reinterpret_cast<std::uint32_t*>(c)[1 + c->size() + 1];
        w = (w & ~Clause::REF_MASK) | ((w - 1) & Clause::REF_MASK);
    }
}

std::ostream& operator<<(std::ostream& out, Clause const& c);

} // namespace dpll
} // namespace bron

#endif
