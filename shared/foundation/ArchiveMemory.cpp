// The memory archive: an owning block that grows geometrically in whole steps, or a caller's fixed block.
#include "shared/foundation/ArchiveMemory.h"

#include "platform/win/HResult.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace
{
// `n` rounded up to a multiple of `step`; throws when that passes the archive's 2 GiB limit.
int RoundUp(int64_t n, int step)
{
    // The sum is formed in 64 bits, so it cannot wrap before the limit is checked. With a step of
    // 4000, n = 4001 gives 8000 / 4000 * 4000 = 8000, n = 4000 stays 4000 and n = 0 stays 0.
    int64_t rounded = (n + step - 1) / step * step;
    if (rounded > INT_MAX)
        throw std::bad_alloc();
    return static_cast<int>(rounded);
}
} // namespace

ArchiveMemory::ArchiveMemory(int growthStep) : m_growthStep(growthStep)
{
    if (growthStep <= 0)
        throw std::invalid_argument("Archive growth step");
}

// The whole block counts as valid data from the start, so it can be read at once; a negative n is
// taken as 0. The step of -1 never reaches RoundUp, because Write and SetSize both throw for a
// borrowed block before they round.
ArchiveMemory::ArchiveMemory(void* block, int n)
    : m_borrowed(true), m_block(static_cast<BYTE*>(block)), m_capacity(n < 0 ? 0 : n), m_size(m_capacity),
      m_growthStep(-1)
{
    OpenWindow(false);
}

// Size and position come from the other archive's methods, not its fields, because the fields lag
// behind while an encoding moves through an open window.
ArchiveMemory::ArchiveMemory(const ArchiveMemory& other)
    : Archive(other), m_borrowed(other.m_borrowed), m_size(other.Size()), m_position(other.Position()),
      m_growthStep(other.m_growthStep)
{
    if (other.m_borrowed || !other.m_block)
    {
        m_block = other.m_borrowed ? other.m_block : nullptr;
        m_capacity = other.m_borrowed ? other.m_capacity : 0;
        return;
    }
    // At least one byte is requested, so a source with capacity 0 still yields a non-null block.
    // Read throws for a null block but returns 0 for an empty one.
    m_block =
        static_cast<BYTE*>(std::malloc(other.m_capacity > 0 ? static_cast<size_t>(other.m_capacity) : 1));
    if (!m_block)
        throw std::bad_alloc();
    m_capacity = other.m_capacity;
    if (m_capacity > 0)
        std::memcpy(m_block, other.m_block, static_cast<size_t>(m_capacity));
}

ArchiveMemory& ArchiveMemory::operator=(const ArchiveMemory& other)
{
    if (this == &other)
        return *this;
    ArchiveMemory copy(other); // allocate first, so a failure leaves this archive unchanged
    // The window points into the old block, so it has to close before that block is freed.
    CloseWindow();
    if (!m_borrowed)
        std::free(m_block);
    m_borrowed = copy.m_borrowed;
    m_block = copy.m_block;
    m_capacity = copy.m_capacity;
    m_size = copy.m_size;
    m_position = copy.m_position;
    m_growthStep = copy.m_growthStep;
    copy.m_borrowed = true; // the block now belongs to this archive
    return *this;
}

ArchiveMemory::~ArchiveMemory()
{
    if (!m_borrowed)
        std::free(m_block);
}

int ArchiveMemory::Size() const
{
    // Bytes written through the window are not in m_size yet. With m_size 100, a window that has
    // reached offset 120 gives 120, while one at offset 40 still gives 100.
    if (const BYTE* next = WriteWindowNext())
        return std::max(m_size, static_cast<int>(next - m_block));
    return m_size;
}

int ArchiveMemory::Position() const
{
    if (const BYTE* next = ReadWindowNext())
        return static_cast<int>(next - m_block);
    if (const BYTE* next = WriteWindowNext())
        return static_cast<int>(next - m_block);
    return m_position;
}

void ArchiveMemory::Settle() noexcept
{
    // Both values are worked out from the open window, so closing it has to come last.
    m_size = Size();
    m_position = Position();
    CloseWindow();
}

void ArchiveMemory::OpenWindow(bool writing) noexcept
{
    if (!m_block || m_position > m_size)
        CloseWindow(); // a write there first zeroes the gap
    else if (writing)
        OpenWriteWindow(m_block + m_position, m_block + m_capacity);
    else
        OpenReadWindow(m_block + m_position, m_block + m_size);
}

void ArchiveMemory::Reallocate(int capacity)
{
    // A size of 0 could make realloc free the block and return null, which would look like a
    // failure. When realloc does fail, the old block and the fields stay as they were.
    void* block = std::realloc(m_block, capacity > 0 ? static_cast<size_t>(capacity) : 1);
    if (!block)
        throw std::bad_alloc();
    m_block = static_cast<BYTE*>(block);
    m_capacity = capacity;
}

int ArchiveMemory::Read(void* buffer, int count)
{
    Settle();
    if (!m_block)
        throw Exception(HRESULT_FROM_WIN32(ERROR_INVALID_USER_BUFFER), __FILE__, __LINE__);
    // The position may lie past the end after a seek, which counts as end of data and not as an
    // error.
    if (count <= 0 || m_position >= m_size)
        return 0;
    // With 10 bytes of data and the position at 7, a request for 5 copies 3.
    int n = count < m_size - m_position ? count : m_size - m_position;
    std::memcpy(buffer, m_block + m_position, static_cast<size_t>(n));
    m_position += n;
    OpenWindow(false);
    return n;
}

int ArchiveMemory::Write(const void* buffer, int count)
{
    Settle();
    if (count <= 0)
        return 0;
    // Position and count can each be close to INT_MAX, so their sum needs 64 bits.
    const int64_t end = int64_t(m_position) + count;
    if (end > m_capacity)
    {
        if (m_borrowed)
            throw Exception(STRSAFE_E_INSUFFICIENT_BUFFER, __FILE__, __LINE__);
        // Geometric growth, so that writing n bytes a few at a time costs O(n) copying; the
        // capacity stays a multiple of the growth step.
        const int64_t doubled = std::min<int64_t>(int64_t(m_capacity) * 2, INT_MAX - m_growthStep);
        // Capacity 4000 with an end of 4100 grows to 8000. The doubled value stops one step short
        // of INT_MAX so that rounding it up cannot throw; only an end too large in itself does.
        Reallocate(RoundUp(std::max(end, doubled), m_growthStep));
    }
    // After a seek from size 10 to position 16, bytes 10 to 15 were never written and are cleared
    // here. This follows the growth, which makes sure they are inside the block.
    if (m_position > m_size)
        std::memset(m_block + m_size, 0, static_cast<size_t>(m_position - m_size));
    std::memcpy(m_block + m_position, buffer, static_cast<size_t>(count));
    m_position = static_cast<int>(end);
    if (m_position > m_size)
        m_size = m_position;
    OpenWindow(true);
    return count;
}

int ArchiveMemory::Seek(int offset, int origin)
{
    // Asked before Settle closes the window, so that a writer gets a write window again after the
    // seek.
    const bool writing = WriteWindowNext() != nullptr;
    Settle();
    int64_t target;
    switch (origin)
    {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t(m_position) + offset;
        break;
    case 2:
        target = int64_t(m_size) + offset;
        break;
    default:
        throw std::invalid_argument("Archive Origin");
    }
    // A position before the block would make Read and Write touch memory outside it.
    if (target < 0 || target > INT_MAX)
        throw Exception(E_INVALIDARG, __FILE__, __LINE__);
    // A target past the end is accepted and allocates nothing; the block grows only when something
    // is written there.
    m_position = static_cast<int>(target);
    OpenWindow(writing);
    return m_position;
}

int ArchiveMemory::SetSize(int size)
{
    Settle();
    if (m_borrowed)
        throw Exception(E_UNEXPECTED, __FILE__, __LINE__);
    if (size < 0)
        throw Exception(E_INVALIDARG, __FILE__, __LINE__);
    int capacity = RoundUp(size, m_growthStep);
    // The capacity follows the size down as well as up. The null check makes SetSize(0) on a new
    // archive allocate a block, although the capacity is 0 before and after.
    if (capacity != m_capacity || !m_block)
        Reallocate(capacity);
    if (size > m_size)
        std::memset(m_block + m_size, 0, static_cast<size_t>(size - m_size));
    // The position is left alone, so after shrinking it may lie past the end, where Read returns 0
    // and Write fills the gap.
    m_size = size;
    return size;
}
