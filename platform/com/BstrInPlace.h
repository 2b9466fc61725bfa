// BSTRs laid out in memory that their user owns, so that many texts can share one block.
#pragma once

#include "platform/com/Bstr.h"

#include <cstddef>
#include <cstdint>

/// The bytes that PlaceBstr takes for a text of `bytes` bytes: the 4-byte length prefix, the
/// text and its NUL code unit (after one more byte for an odd length), rounded up to a multiple
/// of 4 so that texts placed one after another stay aligned.
inline size_t PlacedBstrRoom(UINT bytes)
{
    return (sizeof(uint32_t) + size_t(bytes) + sizeof(OLECHAR) + 1 + 3) & ~size_t(3);
}

/// At least the room that PlaceBstr takes for `count` texts of `bytes` bytes in all.
inline size_t PlacedBstrsRoom(size_t count, size_t bytes)
{
    return bytes + count * (sizeof(uint32_t) + sizeof(OLECHAR) + 1 + 3);
}

/// Lays out the `bytes` bytes at `data` in `room` (PlacedBstrRoom(bytes) bytes at a 4-byte
/// boundary) as SysAllocStringByteLen lays them out, and returns the BSTR. It reads like any
/// other, but its memory stays the caller's: it must never reach SysFreeString or
/// SysReAllocString(Len). `bytes` must not exceed kMaxBstrByteLength.
BSTR PlaceBstr(void* room, const void* data, UINT bytes);
