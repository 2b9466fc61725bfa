// The packed DIB that a hot source or the clipboard hands over: a BITMAPINFOHEADER (or a larger
// header), the colour masks or table, then the pixel rows. Its header is checked against the
// number of bytes that really arrive before anything is copied.
#pragma once

#include "platform/engine/PixelBuffer.h"

#include <cstddef>
#include <cstdint>

/// The size of the header's fixed part that the checks read.
inline constexpr size_t kDibHeaderBytes = 40;
/// The most pixels a handed-over picture may have (width × height): the engine's own limit, so
/// that a picture answered "taken" can also be decoded (its sides are limited as the engine's).
inline constexpr uint64_t kHotPixelCap = uint64_t(jvxImage::kMaxPixels);

enum class DibProblem
{
    None = 0,
    Short,       // fewer bytes than the header
    Header,      // header size below 40 or beyond the bytes
    Size,        // width 0 or less, or height 0
    BitCount,    // not 1, 4, 8, 24 or 32 bits a pixel
    Compression, // neither BI_RGB nor BI_BITFIELDS (32 bits)
    TooLarge,    // beyond the pixel cap
    Truncated,   // the rows need more bytes than arrived
};

struct DibCheck
{
    DibProblem problem = DibProblem::None;
    uint64_t packedSize = 0; // the bytes the DIB takes when problem is None
};

/// The packed size from the header alone: header size, colour masks (12 bytes for BI_BITFIELDS
/// with a 40-byte header), 4 bytes per colour (biClrUsed, else 2, 16 or 256 for 1, 4 and 8
/// bits), and the rows (width × bits rounded up to 4 bytes, times |height|), all in 64 bits.
/// `header` holds at least kDibHeaderBytes.
uint64_t DibPackedSize(const uint8_t* header);

/// Checks the header at `data` (of which `available` bytes are at hand, at least the header's
/// 40 when there are that many) against `length`, the bytes the whole DIB has.
DibCheck CheckDib(const uint8_t* data, size_t available, uint64_t length);

/// The reason, for a status line.
const char* DibProblemText(DibProblem problem);
