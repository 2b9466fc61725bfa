// What the archive's inline encodings use: the VARIANT types they look at, and the short
// copies (seven-bit text widened to UTF-16 and narrowed back, the bytes of short texts), each in
// a few overlapping pieces without a loop or a call.
#pragma once

#include "platform/com/Variant.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Forced inline where they are used: in a caller that reads or writes many fields the inliner
// would otherwise give up on them, leaving a call for every field.
#if defined(__GNUC__)
#define PW_ARCHIVE_INLINE [[gnu::always_inline]] inline
#else
#define PW_ARCHIVE_INLINE inline
#endif

namespace archive_detail
{
/// Whether a VARIANT of type `vt` holds nothing to free, so that clearing it only changes its
/// type.
constexpr bool OwnsNothing(VARTYPE vt)
{
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

/// The bytes of the stored value of a type of fixed width (0 for VT_EMPTY and VT_NULL), which
/// are the low bytes of the value's union; -1 for the other types.
constexpr int FixedSize(VARTYPE vt)
{
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return 0;
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
        return 8;
    default:
        return -1;
    }
}

/// Texts of at most this many bytes that a read overwrote are kept for the next text read.
constexpr UINT kMaxKeptTextBytes = 1024;

/// The code units of the `count` bytes at `bytes`, one for one, at `out`; whether all of them
/// were seven-bit (only then are the units the text, in every code page).
bool WidenBytes(const uint8_t* bytes, int count, char16_t* out);

/// The `count` (1 to 16) bytes at `bytes` as code units, one for one, at `out`; whether all of
/// them were seven-bit.
PW_ARCHIVE_INLINE bool WidenShortText(const uint8_t* bytes, unsigned count, char16_t* out)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (count >= 8)
    {
        const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
        const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + count - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 8), _mm_unpacklo_epi8(tail, zero));
        return _mm_movemask_epi8(_mm_or_si128(head, tail)) == 0;
    }
    if (count >= 4)
    {
        uint32_t head, tail;
        std::memcpy(&head, bytes, 4);
        std::memcpy(&tail, bytes + count - 4, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(head)), zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count - 4),
                         _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(tail)), zero));
        return ((head | tail) & 0x80808080u) == 0;
    }
    // 1 to 3: the first, middle and last ones cover them.
    const uint8_t first = bytes[0], middle = bytes[count / 2], last = bytes[count - 1];
    out[0] = first;
    out[count / 2] = middle;
    out[count - 1] = last;
    return (first | middle | last) < 0x80;
#else
    return WidenBytes(bytes, static_cast<int>(count), out);
#endif
}

/// The low bytes of the `count` (1 to 16) code units at `units`, at `out`; whether all of the
/// units were seven-bit (only then are the bytes the text).
PW_ARCHIVE_INLINE bool NarrowShortText(const char16_t* units, unsigned count, uint8_t* out)
{
#if defined(__SSE2__)
    // Seven-bit units pack to their own bytes; what other units pack to is not used.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    if (count >= 8)
    {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + count - 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(head, zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count - 8), _mm_packus_epi16(tail, zero));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(head, tail), high), zero)) ==
               0xFFFF;
    }
    if (count >= 4)
    {
        const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
        const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + count - 4));
        const auto first = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(head, zero)));
        const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(tail, zero)));
        std::memcpy(out, &first, 4);
        std::memcpy(out + count - 4, &last, 4);
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(head, tail), high), zero)) ==
               0xFFFF;
    }
    const char16_t first = units[0], middle = units[count / 2], last = units[count - 1];
    out[0] = static_cast<uint8_t>(first);
    out[count / 2] = static_cast<uint8_t>(middle);
    out[count - 1] = static_cast<uint8_t>(last);
    return (first | middle | last) < 0x80;
#else
    char16_t any = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        any |= units[i];
        out[i] = static_cast<uint8_t>(units[i]);
    }
    return any < 0x80;
#endif
}

/// Copies `count` bytes (at least `piece`, at most twice as many) in two pieces, the second one
/// overlapping the first; both are loaded before either is stored.
template <unsigned piece>
PW_ARCHIVE_INLINE void CopyTwoPieces(uint8_t* out, const uint8_t* in, unsigned count)
{
    uint8_t head[piece], tail[piece];
    std::memcpy(head, in, piece);
    std::memcpy(tail, in + count - piece, piece);
    std::memcpy(out, head, piece);
    std::memcpy(out + count - piece, tail, piece);
}

/// Copies `count` (1 to 64) bytes in two overlapping pieces.
PW_ARCHIVE_INLINE void CopyShortBytes(void* to, const void* from, unsigned count)
{
    auto* out = static_cast<uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    if (count >= 32)
        CopyTwoPieces<32>(out, in, count);
    else if (count >= 16)
        CopyTwoPieces<16>(out, in, count);
    else if (count >= 8)
        CopyTwoPieces<8>(out, in, count);
    else if (count >= 4)
        CopyTwoPieces<4>(out, in, count);
    else
    {
        // 1 to 3: the first, middle and last ones cover them.
        const uint8_t first = in[0], middle = in[count / 2], last = in[count - 1];
        out[0] = first;
        out[count / 2] = middle;
        out[count - 1] = last;
    }
}
} // namespace archive_detail
