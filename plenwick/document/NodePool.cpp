// NodePool: chunks of node blocks, and the blocks that do not fit them.
#include "plenwick/document/NodePool.h"

#include <algorithm>

namespace
{
// A new pool's first chunk holds a few blocks; each further chunk twice as many as the one
// before, up to about this many bytes.
constexpr std::size_t kFirstChunkBlocks = 16;
constexpr std::size_t kChunkBytes = 64 * 1024;
} // namespace

NodePool::~NodePool()
{
    FreeChunks();
}

void NodePool::Release() noexcept
{
    if (m_inUse != 0)
        return;
    FreeChunks();
    m_free = nullptr;
    m_next = m_end = nullptr;
    m_chunkBlocks = kFirstChunkBlocks;
}

void NodePool::FreeChunks() noexcept
{
    while (Chunk* chunk = m_chunks)
    {
        m_chunks = chunk->next;
        ::operator delete(chunk);
    }
}

std::size_t NodePool::Chunks() const
{
    std::size_t chunks = 0;
    for (const Chunk* chunk = m_chunks; chunk; chunk = chunk->next)
        ++chunks;
    return chunks;
}

void* NodePool::AllocateOther(std::size_t size, std::size_t align)
{
    // The first block that a chunk can hold fixes the size: one that can hold a free block's
    // link, aligned as operator new aligns.
    if (m_blockSize == 0 && size >= sizeof(FreeBlock) && size % alignof(FreeBlock) == 0 &&
        align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && size <= kChunkBytes / kFirstChunkBlocks)
    {
        m_blockSize = size;
        m_chunkBlocks = kFirstChunkBlocks;
    }
    if (!Pooled(size, align))
    {
        if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return ::operator new(size, std::align_val_t(align));
        return ::operator new(size);
    }
    // Free blocks are handed out first: the newest chunk is used up.
    auto* chunk = static_cast<Chunk*>(::operator new(kHead + m_chunkBlocks * m_blockSize));
    chunk->next = m_chunks;
    m_chunks = chunk;
    m_next = reinterpret_cast<char*>(chunk) + kHead;
    m_end = m_next + m_chunkBlocks * m_blockSize;
    m_chunkBlocks = std::max(m_chunkBlocks, std::min(2 * m_chunkBlocks, kChunkBytes / m_blockSize));
    void* block = m_next;
    m_next += m_blockSize;
    ++m_inUse;
    return block;
}

void NodePool::DeallocateOther(void* block, std::size_t align) noexcept
{
    if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(block, std::align_val_t(align));
    else
        ::operator delete(block);
}
