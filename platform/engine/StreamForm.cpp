// Writing and reading the engine's stream form of a bitmap.
#include "platform/engine/StreamForm.h"

#include "platform/engine/Codec.h"
#include "platform/engine/IBitmap.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <zlib.h>

namespace jvxImage
{
namespace
{
// Fixed so that equal content always compresses to equal bytes.
constexpr int kZlibLevel = 6;
// The level for libdeflate, whose scale is separate from zlib's.
constexpr int kQuickLevel = 6;
constexpr size_t kChunk = 64 * 1024;

// Stores the low byte first whatever the machine's byte order, so 0x1234 becomes 34 12. The caller
// must have sized the vector already.
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x)
{
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}
uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Row bytes of every row, with the predictor applied, without the row padding.
std::vector<uint8_t> FilteredRows(const uint8_t* base, size_t stride, size_t rowBytes, int32_t rows, int bpp,
                                  int predictor)
{
    std::vector<uint8_t> out(rowBytes * size_t(rows));
    if (predictor == 0)
    {
        // Rows as they are: only the padding goes.
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(out.data() + size_t(y) * rowBytes, base + size_t(y) * stride, rowBytes);
        return out;
    }
    for (int32_t y = 0; y < rows; ++y)
    {
        const uint8_t* s = base + size_t(y) * stride;
        const uint8_t* up = y > 0 ? base + size_t(y - 1) * stride : nullptr;
        uint8_t* d = out.data() + size_t(y) * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
        {
            // The neighbour is one pixel back, not one byte, so blue is compared with blue.
            // Outside the picture a neighbour counts as 0.
            unsigned left = i >= size_t(bpp) ? s[i - size_t(bpp)] : 0;
            unsigned above = up ? up[i] : 0;
            unsigned guess = predictor == 1 ? left : predictor == 2 ? (left + above) >> 1 : 0;
            // The difference wraps modulo 256. With left 100 and above 51 the average is 75, so a
            // byte of 70 is stored as 251; UnfilterRows adds 75 to get 326, which is 70 again.
            d[i] = uint8_t(s[i] - guess);
        }
    }
    return out;
}

// Undoes FilteredRows in place. The order, top row first and left to right, matters: each guess
// must come from bytes already restored, since the filter took its guesses from the original ones.
// Any predictor other than 0 and 1 is treated as the average, so callers check the range first.
void UnfilterRows(uint8_t* base, size_t stride, size_t rowBytes, int32_t rows, int bpp, int predictor)
{
    if (predictor == 0)
        return;
    for (int32_t y = 0; y < rows; ++y)
    {
        uint8_t* d = base + size_t(y) * stride;
        const uint8_t* up = y > 0 ? base + size_t(y - 1) * stride : nullptr;
        for (size_t i = 0; i < rowBytes; ++i)
        {
            unsigned left = i >= size_t(bpp) ? d[i - size_t(bpp)] : 0;
            unsigned above = up ? up[i] : 0;
            unsigned guess = predictor == 1 ? left : (left + above) >> 1;
            d[i] = uint8_t(d[i] + guess);
        }
    }
}

// Lets the thread's unique_ptr release the compressor when the thread ends.
struct CompressorDeleter
{
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A compressor of its own for each thread, made on first use (it holds about a megabyte of
// tables that every picture would otherwise allocate again).
libdeflate_compressor* QuickCompressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kQuickLevel));
    return compressor.get();
}

// A zlib stream (header, deflate data, Adler-32) of the whole of `data` in one call.
HRESULT DeflateQuick(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    libdeflate_compressor* compressor = QuickCompressor();
    if (!compressor)
        return E_OUTOFMEMORY;
    // The bound is enough for any input of this size, so one call suffices; the buffer is then cut
    // to what was written.
    out.resize(libdeflate_zlib_compress_bound(compressor, size));
    const size_t written = libdeflate_zlib_compress(compressor, data, size, out.data(), out.size());
    if (written == 0)
        return E_FAIL;
    out.resize(written);
    return S_OK;
}

// Whichever compressor is chosen, the result is a zlib stream, so InflateExact needs no note of
// which one made it.
HRESULT Deflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, StreamCompression compression)
{
    if (compression == StreamCompression::Quick)
        return DeflateQuick(data, size, out);
    z_stream z{};
    const int level = compression == StreamCompression::Fastest ? Z_BEST_SPEED : kZlibLevel;
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return E_OUTOFMEMORY;
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream.
    out.resize(deflateBound(&z, uLong(size)));
    z.next_in = const_cast<Bytef*>(data);
    // A buffer within the engine's limits has at most 3 x 2^28 = 805306368 bytes, which fits this
    // 32-bit count.
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? S_OK : E_FAIL;
}

// Inflates exactly `compressed` input bytes into exactly `expected` output bytes, reading the
// input in chunks; output grows as it is produced.
template <class Bytes>
HRESULT InflateExact(const ByteReader& read, uint32_t compressed, size_t expected, Bytes& out)
{
    out.clear();
    // An empty picture has no compressed block at all, not a compressed block of nothing.
    if (expected == 0)
        return compressed == 0 ? S_OK : E_NOT_A_PICTURE;
    if (compressed == 0)
        return E_NOT_A_PICTURE;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    try
    {
        // The expected size comes from a header not yet borne out by data, so no more than 16 MiB
        // is reserved ahead.
        out.reserve(std::min(expected, size_t(16) << 20));
        std::vector<uint8_t> chunk(std::min<size_t>(kChunk, compressed));
        size_t left = compressed;
        size_t produced = 0;
        int rc = Z_OK;
        while (rc != Z_STREAM_END)
        {
            if (z.avail_in == 0)
            {
                if (left == 0)
                {
                    hr = E_NOT_A_PICTURE; // the data ends before the compressed stream does
                    break;
                }
                // Never asks for more than the declared length, so the reader is not drawn into
                // the block that follows.
                size_t n = std::min(left, chunk.size());
                if (FAILED(read(chunk.data(), n)))
                {
                    hr = E_NOT_A_PICTURE;
                    break;
                }
                left -= n;
                z.next_in = chunk.data();
                z.avail_in = uInt(n);
            }
            // Output space doubles from 64 KiB up to the expected size. For 200000 bytes the sizes
            // are 65536, 131072 and 200000, then 200001 if the stream has not ended by then.
            if (produced == out.size())
            {
                if (out.size() == expected)
                {
                    // Room for one byte more, so that output beyond the expected size is noticed.
                    out.resize(expected + 1);
                }
                else
                    out.resize(std::min(expected, std::max(out.size() * 2, size_t(kChunk))));
            }
            z.next_out = out.data() + produced;
            z.avail_out = uInt(out.size() - produced);
            rc = inflate(&z, Z_NO_FLUSH);
            produced = out.size() - z.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END)
            {
                hr = E_NOT_A_PICTURE;
                break;
            }
            if (produced > expected)
            {
                hr = E_NOT_A_PICTURE;
                break;
            }
        }
        // The stream must end exactly where both lengths say: missing output, unread input and
        // bytes left over in the chunk are all refused.
        if (SUCCEEDED(hr) && (produced != expected || left != 0 || z.avail_in != 0))
            hr = E_NOT_A_PICTURE;
        // Removes the spare byte, if it was added.
        out.resize(std::min(produced, expected));
    }
    catch (const std::bad_alloc&)
    {
        hr = E_OUTOFMEMORY;
    }
    // Failures inside the loop break instead of returning, so that the inflate state is released
    // here.
    inflateEnd(&z);
    return hr;
}
} // namespace

// Filters and compresses the planes first, because the header in front of them holds their
// compressed lengths. The order is header, pixels, mask, extra data, and ReadStreamFormAfterHeader
// consumes them in the same order. An empty picture gets zero lengths and no mask flag, even if
// its mask vector has bytes.
HRESULT WriteStreamForm(const StreamContent& content, bool withExtra, int predictor,
                        std::vector<uint8_t>& out, StreamCompression compression)
{
    if (predictor < 0 || predictor > 2)
        return E_INVALIDARG;
    const PixelBuffer& b = content.buffer;
    try
    {
        std::vector<uint8_t> pixels, mask;
        if (!b.Empty())
        {
            std::vector<uint8_t> rows =
                FilteredRows(b.pixels.data(), b.stride, b.RowBytes(), b.height, b.BytesPerPixel(), predictor);
            HRESULT hr = Deflate(rows.data(), rows.size(), pixels, compression);
            if (FAILED(hr))
                return hr;
            if (!b.mask.empty())
            {
                std::vector<uint8_t> m =
                    FilteredRows(b.mask.data(), size_t(b.width), size_t(b.width), b.height, 1, predictor);
                hr = Deflate(m.data(), m.size(), mask, compression);
                if (FAILED(hr))
                    return hr;
            }
        }
        bool extra = withExtra && !content.extra.empty();
        uint16_t flags = 0;
        if (!b.mask.empty() && !b.Empty())
            flags |= kStreamHasMask;
        if (extra)
            flags |= kStreamHasExtra;
        if (content.maskColor != -1)
            flags |= kStreamHasMaskColor;
        if (content.jpegHint)
            flags |= kStreamJpegHint;
        // Bytes not set below stay zero; the reader insists on that for 18 and 19.
        out.assign(kStreamHeaderSize, 0);
        std::memcpy(out.data(), kStreamMagic, 4);
        Put16(out, 4, 1);
        Put16(out, 6, flags);
        Put32(out, 8, uint32_t(b.width));
        Put32(out, 12, uint32_t(b.height));
        out[16] = uint8_t(b.format);
        out[17] = uint8_t(predictor);
        // The value must agree with the flag: a colour has a zero top byte, and no colour is
        // written as all ones. The reader refuses any other pairing.
        Put32(out, 20, content.maskColor == -1 ? 0xFFFFFFFFu : uint32_t(content.maskColor) & 0x00FFFFFFu);
        Put32(out, 24, uint32_t(pixels.size()));
        Put32(out, 28, uint32_t(mask.size()));
        Put32(out, 32, extra ? uint32_t(content.extra.size()) : 0);
        out.insert(out.end(), pixels.begin(), pixels.end());
        out.insert(out.end(), mask.begin(), mask.end());
        if (extra)
            out.insert(out.end(), content.extra.begin(), content.extra.end());
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Fetches the header and leaves the rest to ReadStreamFormAfterHeader, which a caller can use
// directly when it has already taken those bytes from its source. Any read failure is reported as
// E_NOT_A_PICTURE.
HRESULT ReadStreamForm(const ByteReader& read, StreamContent& out)
{
    uint8_t header[kStreamHeaderSize];
    if (FAILED(read(header, sizeof header)))
        return E_NOT_A_PICTURE;
    return ReadStreamFormAfterHeader(header, read, out);
}

// Checks the whole header before it allocates or reads further, then builds the picture in a
// local, so `out` is untouched on failure. The reader must stand just behind the header.
HRESULT ReadStreamFormAfterHeader(const uint8_t header[kStreamHeaderSize], const ByteReader& read,
                                  StreamContent& out)
{
    if (std::memcmp(header, kStreamMagic, 4) != 0 || Get16(header + 4) != 1)
        return E_NOT_A_PICTURE;
    uint16_t flags = Get16(header + 6);
    uint32_t width = Get32(header + 8), height = Get32(header + 12);
    uint8_t format = header[16], predictor = header[17];
    uint32_t maskColor = Get32(header + 20);
    uint32_t pixelLength = Get32(header + 24), maskLength = Get32(header + 28),
             extraLength = Get32(header + 32);
    if ((flags & ~uint16_t(0x0F)) != 0 || Get16(header + 18) != 0)
        return E_NOT_A_PICTURE;
    if (format != uint8_t(PixelFormat::Bgr24) && format != uint8_t(PixelFormat::Grey8))
        return E_NOT_A_PICTURE;
    // The sides are widened from unsigned values, so 0xFFFFFFFF arrives as 4294967295 and fails
    // the limit instead of passing as -1.
    if (predictor > 2 || !PixelBuffer::SizeAllowed(width, height))
        return E_NOT_A_PICTURE;
    bool empty = width == 0 || height == 0;
    bool hasMask = (flags & kStreamHasMask) != 0, hasExtra = (flags & kStreamHasExtra) != 0;
    bool hasMaskColor = (flags & kStreamHasMaskColor) != 0;
    // Each flag must match a nonzero length. The pixel length has no flag; InflateExact checks it
    // against the picture size, zero included.
    if ((hasMask && empty) || hasMask != (maskLength != 0) || hasExtra != (extraLength != 0) ||
        extraLength > kMaxMetadata)
        return E_NOT_A_PICTURE;
    if (hasMaskColor ? (maskColor & 0xFF000000u) != 0 : maskColor != 0xFFFFFFFFu)
        return E_NOT_A_PICTURE;

    StreamContent result;
    PixelBuffer& b = result.buffer;
    b.width = int32_t(width);
    b.height = int32_t(height);
    b.format = PixelFormat(format);
    b.stride = PixelBuffer::StrideFor(b.width, b.format);
    size_t rowBytes = b.RowBytes();
    PixelBytes rows;
    HRESULT hr = InflateExact(read, pixelLength, rowBytes * height, rows);
    if (FAILED(hr))
        return hr;
    try
    {
        // Rows without padding can be taken over without a copy. A BGR width of 100 gives 300
        // bytes and stride 300; a width of 101 gives 303 and stride 304, so each row is copied to
        // its padded place.
        if (b.stride == rowBytes)
            b.pixels = std::move(rows);
        else
        {
            // The explicit zero matters, because it clears the padding that the row copies do not
            // reach.
            b.pixels.assign(b.stride * height, uint8_t(0));
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(b.Row(int32_t(y)), rows.data() + size_t(y) * rowBytes, rowBytes);
        }
        UnfilterRows(b.pixels.data(), b.stride, rowBytes, b.height, b.BytesPerPixel(), predictor);
        if (hasMask)
        {
            // The pixel block has been consumed to its last byte, so the reader now stands at the
            // mask.
            hr = InflateExact(read, maskLength, size_t(width) * height, b.mask);
            if (FAILED(hr))
                return hr;
            UnfilterRows(b.mask.data(), size_t(width), size_t(width), b.height, 1, predictor);
        }
        if (hasExtra)
        {
            result.extra.resize(extraLength);
            if (FAILED(read(result.extra.data(), extraLength)))
                return E_NOT_A_PICTURE;
        }
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    result.maskColor = hasMaskColor ? int32_t(maskColor) : -1;
    result.jpegHint = (flags & kStreamJpegHint) != 0;
    out = std::move(result);
    return S_OK;
}
} // namespace jvxImage
