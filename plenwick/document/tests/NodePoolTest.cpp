// Tests of the node pool: blocks that never overlap, freed blocks handed out again, chunks given
// back only when unused, and blocks of other sizes and alignments from operator new.
#include "plenwick/document/NodePool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <set>
#include <vector>

namespace
{
constexpr std::size_t kBlock = 48;

// Fills a block with a pattern of its number.
void Stamp(void* block, int number)
{
    std::memset(block, number & 0xFF, kBlock);
}

bool HasStamp(const void* block, int number)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < kBlock; ++i)
        if (bytes[i] != static_cast<unsigned char>(number & 0xFF))
            return false;
    return true;
}
} // namespace

TEST(NodePool, BlocksOverManyChunksNeverOverlapAndFreedOnesAreHandedOutAgain)
{
    NodePool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 3000; ++i)
    {
        blocks.push_back(pool.Allocate(kBlock, alignof(std::max_align_t)));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()) % alignof(std::max_align_t), 0u) << i;
        Stamp(blocks.back(), i);
    }
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(HasStamp(blocks[i], i)) << i;
    EXPECT_EQ(pool.InUse(), 3000u);
    const std::size_t chunks = pool.Chunks();
    EXPECT_GT(chunks, 1u);

    // Every other block freed, then as many asked for: the freed ones come back, no new chunk.
    std::set<void*> freed;
    for (int i = 0; i < 3000; i += 2)
    {
        pool.Deallocate(blocks[i], kBlock, alignof(std::max_align_t));
        freed.insert(blocks[i]);
    }
    for (int i = 0; i < 3000; i += 2)
    {
        void* again = pool.Allocate(kBlock, alignof(std::max_align_t));
        EXPECT_EQ(freed.erase(again), 1u) << i;
        blocks[i] = again;
        Stamp(again, i);
    }
    EXPECT_EQ(pool.Chunks(), chunks);
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(HasStamp(blocks[i], i)) << i;
    for (void* block : blocks)
        pool.Deallocate(block, kBlock, alignof(std::max_align_t));
    EXPECT_EQ(pool.InUse(), 0u);
}

TEST(NodePool, ReleaseGivesTheChunksBackOnlyWhenNoBlockIsInUse)
{
    NodePool pool;
    void* first = pool.Allocate(kBlock, 8);
    void* second = pool.Allocate(kBlock, 8);
    pool.Deallocate(first, kBlock, 8);
    pool.Release();
    EXPECT_EQ(pool.Chunks(), 1u);
    Stamp(second, 7);
    EXPECT_TRUE(HasStamp(second, 7));

    pool.Deallocate(second, kBlock, 8);
    pool.Release();
    EXPECT_EQ(pool.Chunks(), 0u);
    // Released, the pool starts over with blocks of the same size.
    void* later = pool.Allocate(kBlock, 8);
    Stamp(later, 9);
    EXPECT_EQ(pool.InUse(), 1u);
    EXPECT_EQ(pool.Chunks(), 1u);
    pool.Deallocate(later, kBlock, 8);
}

TEST(NodePool, OtherSizesAndStricterAlignmentsComeFromOperatorNew)
{
    NodePool pool;
    void* pooled = pool.Allocate(kBlock, 8);
    struct Request
    {
        std::size_t size;
        std::size_t align;
    };
    for (const Request r :
         {Request{2 * kBlock, 8}, Request{kBlock / 2, 8}, Request{kBlock, 64}, Request{1, 1}})
    {
        void* other = pool.Allocate(r.size, r.align);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(other) % r.align, 0u) << r.size << " " << r.align;
        std::memset(other, 0xAB, r.size);
        EXPECT_EQ(pool.InUse(), 1u) << r.size << " " << r.align;
        pool.Deallocate(other, r.size, r.align);
    }
    EXPECT_EQ(pool.Chunks(), 1u);
    pool.Deallocate(pooled, kBlock, 8);

    // A first request that no chunk holds leaves the size open for the next one.
    NodePool later;
    void* tiny = later.Allocate(2, 2);
    void* node = later.Allocate(kBlock, 8);
    EXPECT_EQ(later.InUse(), 1u);
    later.Deallocate(tiny, 2, 2);
    later.Deallocate(node, kBlock, 8);
}

// Containers that share one pool through their allocators, as a list and its indexes do.
TEST(NodeAllocator, ContainersKeepTheirElementsAndHandTheirNodesBack)
{
    NodePool listNodes;
    NodePool setNodes;
    {
        std::list<int, NodeAllocator<int>> values{NodeAllocator<int>(listNodes)};
        std::set<int, std::less<int>, NodeAllocator<int>> index{NodeAllocator<int>(setNodes)};
        for (int i = 0; i < 1000; ++i)
        {
            values.push_back(i);
            index.insert(999 - i);
        }
        const int* kept = &values.front();
        values.remove_if([](int v) { return v % 3 == 1; });
        for (int i = 1000; i < 1300; ++i)
            values.push_back(i);
        EXPECT_EQ(kept, &values.front());
        EXPECT_EQ(values.size(), 967u);
        EXPECT_EQ(listNodes.InUse(), 967u);
        EXPECT_EQ(*index.begin(), 0);
        EXPECT_EQ(*index.rbegin(), 999);
        EXPECT_EQ(setNodes.InUse(), 1000u);
        EXPECT_TRUE(values.get_allocator() == NodeAllocator<long>(listNodes));
        EXPECT_FALSE(values.get_allocator() == NodeAllocator<int>(setNodes));
    }
    EXPECT_EQ(listNodes.InUse(), 0u);
    EXPECT_EQ(setNodes.InUse(), 0u);
}
