// BMP decoding of our own: Windows and OS/2 headers, 1, 4 and 8 bits with a palette, 16 and 32
// bits with or without bit fields, and 24 bits; rows bottom-up or top-down. RLE is not read.
#include "platform/engine/Codec.h"

#include "platform/engine/IBitmap.h"

#include <bit>
#include <cstring>

namespace jvxImage
{
namespace
{
// Decodes an uncompressed BMP held in memory into a BGR buffer with the top row first. DecodeBmp
// reads the header, prepares either a palette or one Field per channel, and proves that all pixel
// rows lie inside the input before it touches any of them. Header numbers are put together byte by
// byte, so neither alignment nor the byte order of the machine matters. The picture is built
// locally and moved to the caller only at the end.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// One channel described by a bit-field mask, scaled to 8 bits.
struct Field
{
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Field(uint32_t m = 0) : mask(m)
    {
        if (m)
        {
            // The mask 0x03E0 gives shift 5 and 5 bits. An empty mask leaves both at 0, and Get
            // then answers 0 for that channel.
            shift = std::countr_zero(m);
            bits = std::popcount(m);
        }
    }
    uint8_t Get(uint32_t v) const
    {
        if (!bits)
            return 0;
        uint32_t x = (v & mask) >> shift;
        // Wider channels keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
        if (bits >= 8)
            return uint8_t(x >> (bits - 8));
        uint32_t max = (1u << bits) - 1;
        // Scales with rounding so that the largest value reaches exactly 255. With 5 bits max is
        // 31: 16 gives (4080 + 15) / 31 = 132, and 31 gives 255.
        return uint8_t((x * 255 + max / 2) / max);
    }
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
} // namespace

HRESULT DecodeBmp(const uint8_t* data, size_t size, const DecodeOptions&, DecodedPicture& out)
{
    // BITMAPFILEHEADER: 0 type "BM" (2), 2 file size (4), 6 reserved (4), 10 pixel offset (4).
    if (size < 14 + 12)
        return E_NOT_A_PICTURE;
    uint32_t offset = U32(data + 10);
    const uint8_t* ih = data + 14;
    uint32_t headerSize = U32(ih);
    // The subtraction cannot wrap, because at least 26 bytes are known to be present.
    if (headerSize < 12 || headerSize > size - 14)
        return E_NOT_A_PICTURE;
    int64_t width = 0, height = 0;
    uint16_t bpp = 0;
    uint32_t compression = BI_RGB, colours = 0;
    size_t paletteEntry = 4;
    if (headerSize == 12)
    {
        // BITMAPCOREHEADER: 4 width (2), 6 height (2), 8 planes (2), 10 bit count (2).
        width = U16(ih + 4);
        height = U16(ih + 6);
        bpp = U16(ih + 10);
        // Palette entries after this short header have three bytes, without the fourth one of the
        // later headers.
        paletteEntry = 3;
    }
    else
    {
        if (headerSize < 40)
            return E_NOT_A_PICTURE;
        // BITMAPINFOHEADER: 4 width (4), 8 height (4, negative: top-down), 12 planes (2),
        // 14 bit count (2), 16 compression (4), 20 image size (4), 24/28 resolution, 32 colours used (4).
        width = int32_t(U32(ih + 4));
        height = int32_t(U32(ih + 8));
        bpp = U16(ih + 14);
        compression = U32(ih + 16);
        colours = U32(ih + 32);
    }
    bool topDown = height < 0;
    // The height is held in 64 bits, so even the most negative 32-bit value can be negated.
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || !PixelBuffer::SizeAllowed(width, height))
        return E_NOT_A_PICTURE;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return E_NOT_A_PICTURE;
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return E_NOT_A_PICTURE;

    Field red, green, blue;
    if (compression == BI_BITFIELDS)
    {
        // The masks follow a 40-byte header, or are inside the larger ones at the same place.
        if (size - 14 < 40 + 12)
            return E_NOT_A_PICTURE;
        red = Field(U32(ih + 40));
        green = Field(U32(ih + 44));
        blue = Field(U32(ih + 48));
    }
    else if (bpp == 16)
    {
        red = Field(0x7C00);
        green = Field(0x03E0);
        blue = Field(0x001F);
    }
    else if (bpp == 32)
    {
        red = Field(0x00FF0000);
        green = Field(0x0000FF00);
        blue = Field(0x000000FF);
    }

    // Zero-filled, so a pixel whose index lies beyond the stored colours comes out black.
    uint8_t palette[256][3] = {};
    if (bpp <= 8)
    {
        uint32_t maxColours = 1u << bpp;
        // A count of 0 stands for the full palette. Larger counts are cut to what an index can
        // address, which also keeps the copy within the 256 entries.
        if (colours == 0 || colours > maxColours)
            colours = maxColours;
        size_t paletteStart =
            14 + size_t(headerSize) + (compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0);
        if (paletteStart > size || (size - paletteStart) / paletteEntry < colours)
            return E_NOT_A_PICTURE;
        for (uint32_t i = 0; i < colours; ++i)
            std::memcpy(palette[i], data + paletteStart + i * paletteEntry, 3);
    }

    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes of which 15 are used.
    size_t rowBytes = ((size_t(width) * bpp + 31) / 32) * 4;
    // Dividing the remaining bytes avoids a product of height and row size that could overflow;
    // this one check covers every source read in the loop below.
    if (offset > size || (size - offset) / rowBytes < size_t(height))
        return E_NOT_A_PICTURE;

    DecodedPicture result;
    HRESULT hr = result.buffer.Allocate(int32_t(width), int32_t(height), PixelFormat::Bgr24);
    if (FAILED(hr))
        return hr;
    for (int64_t y = 0; y < height; ++y)
    {
        const uint8_t* s = data + offset + size_t(topDown ? y : height - 1 - y) * rowBytes;
        uint8_t* d = result.buffer.Row(int32_t(y));
        for (int64_t x = 0; x < width; ++x, d += 3)
        {
            switch (bpp)
            {
            case 1:
            case 4:
            case 8:
            {
                size_t bit = size_t(x) * bpp;
                // Pixels are packed from the high bits down. At 4 bits, x = 2 starts at bit 8 and
                // takes byte 1 shifted by 4, while x = 3 starts at bit 12 and takes the low half
                // unshifted.
                unsigned index = (s[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                std::memcpy(d, palette[index], 3);
                break;
            }
            case 24:
                std::memcpy(d, s + 3 * x, 3);
                break;
            case 16:
            case 32:
            {
                uint32_t v = bpp == 16 ? U16(s + 2 * x) : U32(s + 4 * x);
                d[0] = blue.Get(v);
                d[1] = green.Get(v);
                d[2] = red.Get(v);
                break;
            }
            }
        }
    }
    out = std::move(result);
    return S_OK;
}
} // namespace jvxImage
