#ifndef BRON_FOUNDATION_POOL_H
#define BRON_FOUNDATION_POOL_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace bron {

// Fixed-size block pool. Chunks come from malloc: one link word, then n
// blocks of N bytes. Free blocks are threaded through their first word.
// Chunks are returned to the C library only when the pool is destroyed.
// The untouched tail of the newest chunk is handed out in address order
// after the released blocks, as if it were threaded onto the free list,
// so a large first chunk costs no pages until its blocks are used.
// The Boolean parameter selects nothing; every user passes false.
template <std::size_t N, bool Unused = false>
class MemoryPool {
    static_assert(N >= sizeof(void*), "a block must hold the free-list link");
    static_assert(N % alignof(void*) == 0, "blocks must stay word aligned");

public:
    static constexpr std::size_t block_size = N;

    MemoryPool(std::size_t first_chunk, float growth, std::size_t cap)
        : chunk_objects(first_chunk == 0 ? 1 : first_chunk), growth(growth), cap(cap)
    {
    }

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    MemoryPool(MemoryPool&& other) noexcept
        : chunk_objects(other.chunk_objects), growth(other.growth), cap(other.cap),
          chunks(other.chunks), free_list(other.free_list), fresh(other.fresh), fresh_end(other.fresh_end)
    {
        other.chunks = nullptr;
        other.free_list = nullptr;
        other.fresh = other.fresh_end = nullptr;
    }

    MemoryPool& operator=(MemoryPool&& other) noexcept
    {
        if (this != &other) {
            release_chunks();
            chunk_objects = other.chunk_objects;
            growth = other.growth;
            cap = other.cap;
            chunks = other.chunks;
            free_list = other.free_list;
            fresh = other.fresh;
            fresh_end = other.fresh_end;
            other.chunks = nullptr;
            other.free_list = nullptr;
            other.fresh = other.fresh_end = nullptr;
        }
        return *this;
    }

    ~MemoryPool() { release_chunks(); }

    // An uninitialised block of N bytes.
    void* allocate()
    {
        if (free_list != nullptr) {
            void* block = free_list;
            free_list = *static_cast<void**>(block);
            return block;
        }
        if (fresh == fresh_end) {
            add_chunk();
        }
        void* block = fresh;
        fresh += N;
        return block;
    }

    // Puts a block back on the front of the free list.
    void release(void* block) noexcept
    {
        *static_cast<void**>(block) = free_list;
        free_list = block;
    }

    // Number of blocks the next chunk will hold.
    std::size_t next_chunk_objects() const { return chunk_objects; }

private:
    void add_chunk()
    {
        const std::size_t n = chunk_objects;
        if (n > (SIZE_MAX - sizeof(void*)) / N) {
            throw std::bad_alloc();
        }
        char* chunk = static_cast<char*>(std::malloc(n * N + sizeof(void*)));
        if (chunk == nullptr) {
            throw std::bad_alloc();
        }
        *reinterpret_cast<void**>(chunk) = chunks;
        chunks = chunk;

        std::size_t m = static_cast<std::size_t>(static_cast<float>(n) * growth);
        if (m == 0) {
            m = 1;
        }
        chunk_objects = (cap != 0 && cap < m) ? cap : m;

        fresh = chunk + sizeof(void*);
        fresh_end = fresh + n * N;
    }

    void release_chunks() noexcept
    {
        while (chunks != nullptr) {
            void* prev = *static_cast<void**>(chunks);
            std::free(chunks);
            chunks = prev;
        }
        free_list = nullptr;
        fresh = fresh_end = nullptr;
    }

    std::size_t chunk_objects;
    float growth;
    std::size_t cap;
    void* chunks = nullptr;
    void* free_list = nullptr;
    // Blocks of the newest chunk never handed out: [fresh, fresh_end).
    char* fresh = nullptr;
    char* fresh_end = nullptr;
};

namespace pool_detail {
constexpr std::size_t block_size_for(std::size_t size)
{
    return size < sizeof(void*) ? sizeof(void*) : (size + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
}
} // namespace pool_detail

// Pool of objects of one type, built on the block pool of its size.
template <typename T, bool Unused = false>
class ObjectPool {
    static_assert(alignof(T) <= alignof(void*), "pool blocks are only word aligned");

public:
    ObjectPool(std::size_t first_chunk, float growth, std::size_t cap) : blocks(first_chunk, growth, cap) {}

    // A T constructed from the arguments in a block of the pool.
    template <typename... Args>
    T* alloc(Args&&... args)
    {
        void* block = blocks.allocate();
        try {
            return new (block) T(std::forward<Args>(args)...);
        } catch (...) {
            blocks.release(block);
            throw;
        }
    }

    // Destroys the object and puts its block back on the free list.
    void free(T* obj) noexcept
    {
        if (obj != nullptr) {
            obj->~T();
            blocks.release(obj);
        }
    }

    // Returns a block whose object was already destroyed.
    void release(void* block) noexcept { blocks.release(block); }

    std::size_t next_chunk_objects() const { return blocks.next_chunk_objects(); }

private:
    MemoryPool<pool_detail::block_size_for(sizeof(T)), Unused> blocks;
};

} // namespace bron

#endif
