/*
 * Checks a pool of fixed-size blocks, and the object pool that constructs values in such blocks,
 * by chunk sizes and raw addresses. Freed blocks are served first, the last one freed leading,
 * then the untouched rest of the current chunk, and only then a new chunk. Each expected address
 * follows from the calls before it, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pool.h"

namespace bron {
namespace {

TEST(MemoryPool, ChunksDoubleUpToTheCap)
{
    MemoryPool<24> pool(16, 2.0f, 8192);
    std::vector<std::size_t> chunk_sizes;
    std::size_t left_in_chunk = 0;
    for (int i = 0; i < 40000; ++i) {
        if (left_in_chunk == 0) {
            // Has to be read before the allocation that opens the chunk. The sizes 16 to 4096 add
            // up to 8176 objects, so 40000 need four more chunks of 8192.
            left_in_chunk = pool.next_chunk_objects();
            chunk_sizes.push_back(left_in_chunk);
        }
        pool.allocate();
        --left_in_chunk;
    }
    EXPECT_EQ((std::vector<std::size_t>{16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 8192, 8192, 8192}),
              chunk_sizes);
}

TEST(MemoryPool, BlocksComeInAddressOrderAndFreedOnesFirst)
{
    MemoryPool<16> pool(4, 1.0f, 0);
    char* a = static_cast<char*>(pool.allocate());
    char* b = static_cast<char*>(pool.allocate());
    char* c = static_cast<char*>(pool.allocate());
    EXPECT_EQ(a + 16, b);
    EXPECT_EQ(b + 16, c);
    pool.release(a);
    pool.release(c);
    EXPECT_EQ(c, pool.allocate());
    EXPECT_EQ(a, pool.allocate());
    EXPECT_EQ(4u, pool.next_chunk_objects());
    // The freed blocks used up, the chunk's untouched block comes next; then
    // a new chunk, with a block freed meanwhile served before it.
    char* d = static_cast<char*>(pool.allocate());
    EXPECT_EQ(c + 16, d);
    pool.release(b);
    EXPECT_EQ(b, pool.allocate());
    char* e = static_cast<char*>(pool.allocate());
    EXPECT_TRUE(e < a || e > d);
    EXPECT_EQ(static_cast<char*>(pool.allocate()), e + 16);
}

TEST(ObjectPool, ConstructsDestroysAndReuses)
{
    ObjectPool<std::string> pool(2, 1.0f, 0);
    std::string* s = pool.alloc(100, 'x');
    EXPECT_EQ(std::string(100, 'x'), *s);
    std::string* t = pool.alloc("short");
    pool.free(s);
    std::string* u = pool.alloc("reused");
    EXPECT_EQ(s, u);
    EXPECT_EQ("short", *t);
    pool.free(t);
    pool.free(u);
    // Freeing null is allowed and does nothing.
    pool.free(nullptr);
}

struct Throws {
    explicit Throws(bool fail)
    {
        if (fail) {
            throw 1;
        }
    }
};

TEST(ObjectPool, FailedConstructionGivesTheBlockBack)
{
    ObjectPool<Throws> pool(1, 1.0f, 0);
    Throws* ok = pool.alloc(false);
    pool.free(ok);
    // The chunk holds a single object. If the throwing constructor kept its block, the next alloc
    // would need a new chunk and return another address.
    EXPECT_THROW(pool.alloc(true), int);
    EXPECT_EQ(ok, pool.alloc(false));
}

} // namespace
} // namespace bron
