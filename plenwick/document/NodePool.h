// NodePool: the memory of the nodes of one node-based container (a list, map or set), carved
// from chunks of many nodes, and NodeAllocator, the container allocator that takes it from there.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

/// Blocks of one size, the size of the first block asked for: a freed block is handed out again
/// before a new one is carved, and the chunks go back when the pool is released or destroyed.
/// Blocks of any other size or of a stricter alignment come from operator new. One thread at a
/// time; the pool outlives the containers it serves.
class NodePool
{
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool();

    void* Allocate(std::size_t size, std::size_t align)
    {
        if (Pooled(size, align))
        {
            if (FreeBlock* block = m_free)
            {
                m_free = block->next;
                ++m_inUse;
                return block;
            }
            if (m_next != m_end)
            {
                void* block = m_next;
                m_next += m_blockSize;
                ++m_inUse;
                return block;
            }
        }
        return AllocateOther(size, align);
    }

    /// `size` and `align` as the block was allocated with.
    void Deallocate(void* block, std::size_t size, std::size_t align) noexcept
    {
        if (!Pooled(size, align))
        {
            DeallocateOther(block, align);
            return;
        }
        auto* free = static_cast<FreeBlock*>(block);
        free->next = m_free;
        m_free = free;
        --m_inUse;
    }

    /// Gives the chunks back when no block of theirs is in use (and keeps them otherwise).
    void Release() noexcept;

    /// The pooled blocks handed out and not freed.
    std::size_t InUse() const { return m_inUse; }
    /// The chunks held.
    std::size_t Chunks() const;

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    struct Chunk
    {
        Chunk* next;
    };
    // The chunk's head, kept to the alignment of operator new so that its blocks are aligned.
    static constexpr std::size_t kHead = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    static_assert(kHead >= sizeof(Chunk));

    bool Pooled(std::size_t size, std::size_t align) const
    {
        return size == m_blockSize && align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    }
    // A block from a new chunk, or one operator new allocates.
    void* AllocateOther(std::size_t size, std::size_t align);
    void DeallocateOther(void* block, std::size_t align) noexcept;
    void FreeChunks() noexcept;

    FreeBlock* m_free = nullptr;
    char* m_next = nullptr; // the uncarved rest of the newest chunk
    char* m_end = nullptr;
    std::size_t m_blockSize = 0; // 0 until the first block that can be pooled is asked for
    std::size_t m_inUse = 0;
    std::size_t m_chunkBlocks = 0; // the blocks of the next chunk
    Chunk* m_chunks = nullptr;
};

/// A container allocator whose copies, rebound ones included, take their memory from one pool.
/// Containers do not carry it over in assignments or swaps.
template <class T> class NodeAllocator
{
public:
    using value_type = T;

    explicit NodeAllocator(NodePool& pool) noexcept : m_pool(&pool) {}
    template <class U> NodeAllocator(const NodeAllocator<U>& other) noexcept : m_pool(other.Pool()) {}

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(m_pool->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { m_pool->Deallocate(p, n * sizeof(T), alignof(T)); }

    NodePool* Pool() const noexcept { return m_pool; }
    template <class U> bool operator==(const NodeAllocator<U>& other) const noexcept
    {
        return m_pool == other.Pool();
    }

private:
    NodePool* m_pool;
};
