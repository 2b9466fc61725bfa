// BSTR, the automation string: UTF-16 text preceded by a 4-byte byte length and followed by a
// NUL code unit, made and freed only through the Sys* functions, and BStr, its owning holder.
#pragma once

#include "platform/win/Types.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

using BSTR = OLECHAR*;

/// The largest byte length a BSTR may have; longer requests are refused (null result).
constexpr UINT kMaxBstrByteLength = 0x7FFFFFF0u;

/// A new BSTR holding the NUL-terminated text `text`; null for a null `text` or when memory runs
/// out.
BSTR SysAllocString(const OLECHAR* text);
/// A new BSTR of `length` code units copied from `text`, or left zeroed when `text` is null; the
/// text may hold NULs. Null when memory runs out or the length is too large.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
/// A new BSTR of exactly `bytes` bytes copied from `bytes`-long `data`, or zeroed when `data` is
/// null (the byte length may be odd). Null when memory runs out or the length is too large.
BSTR SysAllocStringByteLen(const char* data, UINT bytes);
/// Frees a BSTR; a null BSTR is ignored.
void SysFreeString(BSTR text);
/// The byte length held in the prefix; 0 for a null BSTR.
inline UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    UINT length;
    std::memcpy(&length, reinterpret_cast<const char*>(text) - sizeof(length), sizeof(length));
    return length;
}
/// The length in code units (byte length / 2, rounded down); 0 for a null BSTR.
inline UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}
/// Replaces `*target` by a new copy of the NUL-terminated `text`; FALSE (and `*target` kept)
/// when `target` is null or memory runs out.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
/// Replaces `*target` by a new copy of `length` code units of `text` (zeroed when `text` is
/// null); `text` may point into `*target`. FALSE (and `*target` kept) on failure.
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);

/// Owning holder of one BSTR (null stands for the empty text): frees it on destruction, copies
/// duplicate it. Allocation failures throw std::bad_alloc.
class BStr
{
public:
    BStr() noexcept = default;
    BStr(std::nullptr_t) noexcept {}
    /// A copy of the text; the empty text gives a non-null, empty BSTR.
    explicit BStr(std::u16string_view text);
    /// A copy of the NUL-terminated text; null gives a null BSTR.
    explicit BStr(const OLECHAR* text);
    BStr(const BStr& other);
    BStr(BStr&& other) noexcept : m_bstr(std::exchange(other.m_bstr, nullptr)) {}
    ~BStr() { SysFreeString(m_bstr); }

    BStr& operator=(const BStr& other);
    BStr& operator=(BStr&& other) noexcept;

    /// Takes over a BSTR the caller owns.
    static BStr Attach(BSTR text) noexcept;
    /// A copy of a BSTR that stays the caller's (keeps its byte length); null gives null.
    static BStr Copy(BSTR text);
    /// Gives the BSTR to the caller, who must free it.
    BSTR Detach() noexcept { return std::exchange(m_bstr, nullptr); }
    /// A copy for an out parameter that the receiver will free.
    BSTR Duplicate() const;

    BSTR Get() const noexcept { return m_bstr; }
    operator BSTR() const noexcept { return m_bstr; }
    /// Frees what is held and returns the address for an out parameter.
    BSTR* GetAddress() noexcept;

    UINT Length() const noexcept { return SysStringLen(m_bstr); }
    UINT ByteLength() const noexcept { return SysStringByteLen(m_bstr); }
    bool IsEmpty() const noexcept { return Length() == 0; }
    /// The text, of Length() code units.
    std::u16string_view View() const noexcept { return {m_bstr ? m_bstr : u"", Length()}; }
    std::u16string ToU16String() const { return std::u16string(View()); }

    friend bool operator==(const BStr& a, const BStr& b) noexcept { return a.View() == b.View(); }

private:
    BSTR m_bstr = nullptr;
};
