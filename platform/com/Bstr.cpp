// The Sys* string functions over one heap block per BSTR: [byte length][text][NUL], and the
// same layout placed in memory of the caller's.
#include "platform/com/Bstr.h"
#include "platform/com/BstrInPlace.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* Header(BSTR text)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

// The size of the block for `bytes` bytes of text: the prefix, the text, and a NUL code unit
// (plus one more byte so that an odd byte length still ends in a whole NUL code unit).
size_t BlockSize(UINT bytes)
{
    return kPrefix + size_t(bytes) + sizeof(OLECHAR) + 1;
}

// Fills a block of BlockSize(bytes): the prefix, the text (zeroed without `data`), the NUL.
BSTR FillBlock(char* block, const void* data, UINT bytes)
{
    uint32_t length = bytes;
    std::memcpy(block, &length, kPrefix);
    char* text = block + kPrefix;
    if (data)
        std::memcpy(text, data, bytes);
    else
        std::memset(text, 0, bytes);
    std::memset(text + bytes, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(text);
}

BSTR AllocateBlock(const void* data, UINT bytes)
{
    if (bytes > kMaxBstrByteLength)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(BlockSize(bytes)));
    if (!block)
        return nullptr;
    return FillBlock(block, data, bytes);
}

// Whether `text` points into the block of the BSTR `old`.
bool PointsInto(const OLECHAR* text, BSTR old)
{
    const auto at = reinterpret_cast<uintptr_t>(text);
    const auto begin = reinterpret_cast<uintptr_t>(Header(old));
    return at >= begin && at < begin + BlockSize(SysStringByteLen(old));
}

size_t TextLength(const OLECHAR* text)
{
    return std::char_traits<char16_t>::length(text);
}
} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    size_t length = TextLength(text);
    if (length > kMaxBstrByteLength / sizeof(OLECHAR))
        return nullptr;
    return AllocateBlock(text, UINT(length * sizeof(OLECHAR)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    if (length > kMaxBstrByteLength / sizeof(OLECHAR))
        return nullptr;
    return AllocateBlock(text, UINT(length * sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(const char* data, UINT bytes)
{
    return AllocateBlock(data, bytes);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(Header(text));
}

INT SysReAllocString(BSTR* target, const OLECHAR* text)
{
    if (!target)
        return FALSE;
    if (!text)
        return SysReAllocStringLen(target, nullptr, 0);
    size_t length = TextLength(text);
    if (length > kMaxBstrByteLength / sizeof(OLECHAR))
        return FALSE;
    return SysReAllocStringLen(target, text, UINT(length));
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (!target)
        return FALSE;
    if (*target && !(text && PointsInto(text, *target)))
    {
        // The old block is resized, in place where the heap allows; it stays as it was when
        // that fails.
        if (length > kMaxBstrByteLength / sizeof(OLECHAR))
            return FALSE;
        const auto bytes = UINT(length * sizeof(OLECHAR));
        auto* block = static_cast<char*>(std::realloc(Header(*target), BlockSize(bytes)));
        if (!block)
            return FALSE;
        *target = FillBlock(block, text, bytes);
        return TRUE;
    }
    // The new block is made before the old one is freed, so `text` may point into it.
    BSTR fresh = SysAllocStringLen(text, length);
    if (!fresh)
        return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

BSTR PlaceBstr(void* room, const void* data, UINT bytes)
{
    // The room holds the block of an allocated text.
    static_assert(sizeof(uint32_t) == kPrefix);
    return FillBlock(static_cast<char*>(room), data, bytes);
}

BStr::BStr(std::u16string_view text)
{
    if (text.size() > kMaxBstrByteLength / sizeof(OLECHAR))
        throw std::bad_alloc();
    m_bstr = SysAllocStringLen(text.data(), UINT(text.size()));
    if (!m_bstr)
        throw std::bad_alloc();
}

BStr::BStr(const OLECHAR* text)
{
    if (text)
    {
        m_bstr = SysAllocString(text);
        if (!m_bstr)
            throw std::bad_alloc();
    }
}

BStr::BStr(const BStr& other) : m_bstr(other.Duplicate()) {}

BStr& BStr::operator=(const BStr& other)
{
    if (this != &other)
    {
        BSTR copy = other.Duplicate();
        SysFreeString(m_bstr);
        m_bstr = copy;
    }
    return *this;
}

BStr& BStr::operator=(BStr&& other) noexcept
{
    if (this != &other)
    {
        SysFreeString(m_bstr);
        m_bstr = std::exchange(other.m_bstr, nullptr);
    }
    return *this;
}

BStr BStr::Attach(BSTR text) noexcept
{
    BStr result;
    result.m_bstr = text;
    return result;
}

BStr BStr::Copy(BSTR text)
{
    BStr result;
    if (text)
    {
        result.m_bstr = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
        if (!result.m_bstr)
            throw std::bad_alloc();
    }
    return result;
}

BSTR BStr::Duplicate() const
{
    return Copy(m_bstr).Detach();
}

BSTR* BStr::GetAddress() noexcept
{
    SysFreeString(m_bstr);
    m_bstr = nullptr;
    return &m_bstr;
}
