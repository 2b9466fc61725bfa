/*
 * Reads the fixed header fields of a packed DIB and decides whether the picture may be taken and
 * how many bytes it occupies. CheckDib tests the fields in turn, then has DibPackedSize add up the
 * parts and compares the sum with the announced length. DibProblemText puts the verdict into
 * words.
 */
#include "plenwick/images/hot/HotDib.h"

namespace
{
// Putting the value together from single bytes works at any alignment and host byte order: the
// bytes 28 00 (hex) give 40.
uint32_t U16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t U32(const uint8_t* p)
{
    return U16(p) | U16(p + 2) << 16;
}
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;
} // namespace

uint64_t DibPackedSize(const uint8_t* header)
{
    const uint64_t headerSize = U32(header);
    const int64_t width = int32_t(U32(header + 4)), height = int32_t(U32(header + 8));
    const uint32_t bits = U16(header + 14), compression = U32(header + 16), used = U32(header + 32);
    uint64_t colours = used;
    if (colours == 0)
        colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    // A header larger than 40 bytes already counts its masks in its own size.
    const uint64_t masks = compression == kBiBitfields && headerSize == 40 ? 12 : 0;
    const uint64_t w = width < 0 ? 0 : uint64_t(width);
    // A negative height means rows stored top-down. Only its magnitude counts here, and in 64 bits
    // even -2147483648 can be negated.
    const uint64_t rows = height < 0 ? uint64_t(-height) : uint64_t(height);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 gives 4 units,
    // so 16 bytes.
    const uint64_t stride = (w * bits + 31) / 32 * 4;
    return headerSize + masks + 4 * colours + stride * rows;
}

DibCheck CheckDib(const uint8_t* data, size_t available, uint64_t length)
{
    DibCheck check;
    if (!data || available < kDibHeaderBytes || length < kDibHeaderBytes)
    {
        check.problem = DibProblem::Short;
        return check;
    }
    const uint32_t headerSize = U32(data);
    const int64_t width = int32_t(U32(data + 4)), height = int32_t(U32(data + 8));
    const uint32_t bits = U16(data + 14), compression = U32(data + 16), used = U32(data + 32);
    if (headerSize < 40 || headerSize > length)
        check.problem = DibProblem::Header;
    else if (width <= 0 || height == 0)
        check.problem = DibProblem::Size;
    else if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        check.problem = DibProblem::BitCount;
    else if (compression != kBiRgb && !(compression == kBiBitfields && bits == 32))
        check.problem = DibProblem::Compression;
    else if (!jvxImage::PixelBuffer::SizeAllowed(width, height < 0 ? -height : height) ||
             uint64_t(width) * uint64_t(height < 0 ? -height : height) > kHotPixelCap ||
             (bits <= 8 && used > (1u << bits)) || used > 65536)
        check.problem = DibProblem::TooLarge;
    if (check.problem != DibProblem::None)
        return check;
    // Computed only after the dimensions and counts have passed their limits. A size below the
    // length is accepted: the caller deals with the bytes behind the DIB.
    const uint64_t size = DibPackedSize(data);
    if (size > length)
    {
        check.problem = DibProblem::Truncated;
        return check;
    }
    check.packedSize = size;
    return check;
}

const char* DibProblemText(DibProblem problem)
{
    switch (problem)
    {
    case DibProblem::None:
        return "the picture is sound";
    case DibProblem::Short:
        return "the picture is shorter than its header";
    case DibProblem::Header:
        return "the picture's header has a wrong size";
    case DibProblem::Size:
        return "the picture has no width or no height";
    case DibProblem::BitCount:
        return "the picture has a bit count other than 1, 4, 8, 24 or 32";
    case DibProblem::Compression:
        return "the picture is compressed";
    case DibProblem::TooLarge:
        return "the picture is larger than the program takes";
    case DibProblem::Truncated:
        return "the picture has fewer bytes than its header announces";
    }
    return "";
}
