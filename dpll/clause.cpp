/*
 * Builds, frees and prints clause blocks and runs the arena they are cut from. A block starts with
 * an origin word, 0 for malloc or the block's length for the arena, and the clause begins one word
 * later, so free_clause can tell from the pointer alone where the block goes. The arena cuts
 * blocks from 1 MiB chunks aligned to their size and keeps returned blocks in free lists by exact
 * length. Masking a block's address gives its chunk, which names the owning arena. live_ counts
 * the blocks handed out; an orphaned arena deletes itself when it reaches zero.
 */
#include "dpll/clause.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define BRON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRON_ASAN 1
#endif
#endif
#ifdef BRON_ASAN
#include <sanitizer/asan_interface.h>
// Free and unused arena words stay unaddressable, as freed malloc blocks are.
#define BRON_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BRON_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BRON_POISON(p, n) ((void)(p), (void)(n))
#define BRON_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "foundation/exception.h"

namespace bron {
namespace dpll {

std::ostream& operator<<(std::ostream& out, outlit const& l)
{
    if (sign(l.l)) {
        out << '~';
    }
    return out << var(l.l);
}

std::ostream& operator<<(std::ostream& out, outlits const& v)
{
    for (std::size_t i = 0; i < v.v.size(); ++i) {
        if (i != 0) {
            out << ' ';
        }
        out << outlit{v.v[i]};
    }
    return out;
}

Clause* Clause_new(ClauseArena* arena, bool has_extension, int id, std::vector<Lit> const& lits, bool learnt,
                   bool theory)
{
    if (lits.size() > Clause::MAX_SIZE) {
        throw Exception("max clause size exceeded (size: ")
            << lits.size() << ", max: " << Clause::MAX_SIZE << ")";
    }
    // Origin word, header, literals, three fixed words and two more for the extension: 3 literals
    // take 8 words, or 10 with extension. Up to 59 literals, or 57, fit the arena's limit of 64
    // words.
    std::size_t n = lits.size();
    // The origin word, then the clause.
    std::size_t words = 1 + 1 + n + 3 + (has_extension ? 2 : 0);
    std::uint32_t* block = arena != nullptr ? arena->allocate(words) : nullptr;
    if (block == nullptr) {
        block = static_cast<std::uint32_t*>(std::malloc(words * sizeof(std::uint32_t)));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        block[0] = 0;
    }
    Clause* c = new (block + 1) Clause();
    // The header has to be set first: word(k) finds its place from size().
    c->header_ = static_cast<std::uint32_t>(n);
    if (n != 0) {
        std::memcpy(c->lits(), lits.data(), n * sizeof(Lit));
    }
    // The id is kept shifted by one above the extension flag: id 5 with extension is stored as 11.
    c->word(0) = (static_cast<std::uint32_t>(id) << 1) | (has_extension ? 1u : 0u);
    c->word(1) = 1u | (learnt ? Clause::LEARNT_BIT : 0u) | (theory ? Clause::THEORY_BIT : 0u);
    if (has_extension) {
        c->word(3) = 0;
        c->word(4) = static_cast<std::uint32_t>(-1);
    }
    // Word 2 is the activity of a learnt clause, where zero bits read as 0.0f, and the abstraction
    // of the others, which needs the guard set above.
    if (learnt) {
        c->word(2) = 0;
    } else {
        c->recompute_abstraction();
    }
    return c;
}

void free_clause(Clause* c)
{
    // Origin word 0: malloc'ed; otherwise the block's length in an arena.
    std::uint32_t* block = reinterpret_cast<std::uint32_t*>(c) - 1;
    if (block[0] == 0) {
        std::free(block);
    } else {
        ClauseArena::deallocate(block);
    }
}

ClauseArena::~ClauseArena()
{
    while (chunks_ != nullptr) {
        Chunk* next = chunks_->next;
        BRON_UNPOISON(chunks_, CHUNK_BYTES);
        munmap(chunks_, CHUNK_BYTES);
        chunks_ = next;
    }
}

void ClauseArena::orphan()
{
    orphaned_ = true;
    if (live_ == 0) {
        delete this;
    }
}

void ClauseArena::add_chunk()
{
    // Mapped apart from the C library's heap, aligned to its size: twice the
    // size is mapped and the ends beyond the aligned chunk are given back.
    void* raw = mmap(nullptr, 2 * CHUNK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANON, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    // Example with start 0x340000: aligned is 0x400000, 0xC0000 bytes go back in front and 0x40000
    // behind. The masking in deallocate needs this alignment.
    std::uintptr_t aligned = (start + CHUNK_BYTES - 1) & ~(CHUNK_BYTES - 1);
    if (aligned != start) {
        munmap(raw, aligned - start);
    }
    if (aligned + CHUNK_BYTES != start + 2 * CHUNK_BYTES) {
        munmap(reinterpret_cast<void*>(aligned + CHUNK_BYTES), start + CHUNK_BYTES - aligned);
    }
    void* mem = reinterpret_cast<void*>(aligned);
    Chunk* chunk = static_cast<Chunk*>(mem);
    chunk->owner = this;
    chunk->next = chunks_;
    chunks_ = chunk;
    fresh_ = reinterpret_cast<std::uint32_t*>(chunk + 1);
    fresh_end_ = reinterpret_cast<std::uint32_t*>(static_cast<char*>(mem) + CHUNK_BYTES);
    BRON_POISON(fresh_, CHUNK_BYTES - sizeof(Chunk));
}

std::uint32_t* ClauseArena::allocate(std::size_t words)
{
    if (words > MAX_WORDS) {
        return nullptr;
    }
    std::uint32_t* block = free_[words];
    // A returned block is reused before fresh words are cut. Its link is copied with memcpy
    // because a block may be aligned to 4 bytes only; the shortest clause block, 5 words, has room
    // for it.
    if (block != nullptr) {
        BRON_UNPOISON(block, words * sizeof(std::uint32_t));
        std::memcpy(&free_[words], block + 1, sizeof(std::uint32_t*));
    } else {
        // At most 63 words at the end of the old chunk stay unused. At first both pointers are
        // null, which counts as no room.
        if (static_cast<std::size_t>(fresh_end_ - fresh_) < words) {
            add_chunk();
        }
        block = fresh_;
        fresh_ += words;
        BRON_UNPOISON(block, words * sizeof(std::uint32_t));
    }
    block[0] = static_cast<std::uint32_t>(words);
    ++live_;
    return block;
}

void ClauseArena::deallocate(std::uint32_t* block)
{
    std::uintptr_t base = reinterpret_cast<std::uintptr_t>(block) & ~(CHUNK_BYTES - 1);
    reinterpret_cast<Chunk*>(base)->owner->put(block, block[0]);
}

void ClauseArena::put(std::uint32_t* block, std::size_t words)
{
    // The free list is threaded through the word pair after the origin word.
    std::memcpy(block + 1, &free_[words], sizeof(std::uint32_t*));
    free_[words] = block;
    BRON_POISON(block, words * sizeof(std::uint32_t));
    // Must stay last, as the arena may be gone after it.
    if (--live_ == 0 && orphaned_) {
        delete this;
    }
}

void Clause::recompute_abstraction()
{
    if (learnt()) {
        return;
    }
    // A learnt clause is left alone above because its word 2 is the activity. Guard -1 matches no
    // variable; variable 37 sets bit 5.
    int g = has_extension() ? guard() : -1;
    std::uint32_t a = 0;
    for (Lit l : *this) {
        if (var(l) != g) {
            a |= 1u << (var(l) & 31);
        }
    }
    set_abstraction(a);
}

std::ostream& operator<<(std::ostream& out, Clause const& c)
{
    out << "C" << c.id();
    if (c.learnt()) {
        out << "L";
    }
    if (c.theory()) {
        out << "T";
    }
    out << "(";
    for (std::uint32_t i = 0; i < c.size(); ++i) {
        if (i != 0) {
            out << ' ';
        }
        out << outlit{c[i]};
    }
    out << " S:";
    if (!c.has_extension()) {
        out << "A";
    } else {
        static char const letters[] = "ANILD";
        // State 0 prints as A, the same letter as a clause without extension; states above 4 print
        // nothing.
        if (c.state() < 5) {
            out << letters[c.state()];
        }
    }
    out << " L:" << (c.has_extension() ? c.guard() : -1) << " lrnt:" << (c.learnt() ? 1 : 0) << ")";
    return out;
}

} // namespace dpll
} // namespace bron
