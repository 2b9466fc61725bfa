// PNG decoding and encoding over libpng: any bit depth and colour type decodes to BGR or grey
// (an alpha channel or transparency chunk becomes the mask plane); 8-bit RGB, RGBA, grey and grey
// with alpha are written.
#include "platform/engine/Codec.h"

#include "platform/engine/IBitmap.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace jvxImage
{
namespace
{
// A read cursor over the caller's bytes, which it borrows and does not copy. pos starts at 0 and
// stays at or below size, the rule that the length check in ReadPngBytes rests on.
struct PngInput
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// libpng's read callback. It must deliver exactly length bytes, having no way to report a short
// read, so a file that ends early goes through png_error, which does not return.
void ReadPngBytes(png_structp png, png_bytep target, png_size_t length)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // Comparing with the bytes left, not adding to pos, keeps a huge length from wrapping: with
    // size 100 and pos 90, a length of 11 or more is refused.
    if (length > in->size - in->pos)
        png_error(png, "truncated");
    std::memcpy(target, in->data + in->pos, length);
    in->pos += length;
}

// libpng requires that an error handler does not return. The jump lands at the setjmp of the
// running core function with the value 1, which both core functions turn into a failure code; the
// message is dropped.
[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything that runs under libpng's error jump lives here, with no C++ objects to unwind.
HRESULT DecodePngCore(png_structp png, png_infop info, PngInput& input, const DecodeOptions& options,
                      PixelBuffer& out, RowWriter& writer, std::vector<uint8_t>& rowBuffer,
                      std::vector<png_bytep>& rows)
{
    // setjmp gives 0 when called and 1 when OnPngError jumps back. The jump skips destructors in
    // this frame, which is why DecodePng passes in the vectors and the writer: its own frame
    // survives and frees them.
    if (setjmp(png_jmpbuf(png)))
        return E_NOT_A_PICTURE;
    png_set_read_fn(png, &input, ReadPngBytes);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!PixelBuffer::SizeAllowed(width, height))
        return E_NOT_A_PICTURE;
    // A palette file carries the colour bit, so it counts as colour even if its entries are all
    // grey.
    bool greyFile = (colorType & PNG_COLOR_MASK_COLOR) == 0;
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    // A depth of 8 forces grey, 0 follows the file, and other values give BGR.
    bool grey = options.depth == 8 || (options.depth == 0 && greyFile);

    // Expansion turns palette entries into RGB, low-depth grey into 8 bits and a transparency
    // chunk into an alpha channel. With 16-bit samples cut to 8, each channel is one byte from
    // here on.
    png_set_expand(png);
    png_set_strip_16(png);
    // The 1 asks for silent conversion even when pixels are not grey, and the negative weights
    // select libpng's defaults.
    if (grey && !greyFile)
        png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    if (!grey && greyFile)
        png_set_gray_to_rgb(png);
    if (!grey)
        png_set_bgr(png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    // The png_set calls for transformations must come before this one; the channel count read next
    // describes the converted row.
    png_read_update_info(png, info);
    size_t channels = png_get_channels(png, info);
    size_t colour = grey ? 1 : 3;
    // The copy loops index by these counts: 1 or 2 channels for grey, 3 or 4 for BGR. Another
    // layout is refused instead of being read with the wrong stride.
    if (channels != colour + (alpha ? 1 : 0))
        return E_NOT_A_PICTURE;

    PixelFormat format = grey ? PixelFormat::Grey8 : PixelFormat::Bgr24;
    if (FAILED(writer.Begin(out, int32_t(width), int32_t(height), format, input.size)))
        return E_NOT_A_PICTURE;
    size_t rowBytes = size_t(width) * channels;
    if (interlace != PNG_INTERLACE_NONE)
    {
        // Interlaced rows are revisited on every pass, so the whole picture is read at once.
        // Seven passes over deflate data cannot hold more than about 8 × 1032 pixels per byte.
        if (uint64_t(width) * height > uint64_t(input.size) * 8 * 1100 + 4096)
            return E_NOT_A_PICTURE;
        // The row pointers set below point into this buffer, so it gets its final size first and
        // must not grow afterwards.
        rowBuffer.resize(rowBytes * height);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = rowBuffer.data() + size_t(y) * rowBytes;
        png_read_image(png, rows.data());
    }
    else
        rowBuffer.resize(rowBytes);
    if (alpha)
        out.mask.reserve(out.pixels.capacity() / colour);
    for (png_uint_32 y = 0; y < height; ++y)
    {
        png_bytep source = rowBuffer.data();
        if (interlace != PNG_INTERLACE_NONE)
            source = rows[y];
        else
            png_read_row(png, source, nullptr);
        uint8_t* row = writer.Next();
        if (!row)
            return E_OUTOFMEMORY;
        if (!alpha)
        {
            std::memcpy(row, source, rowBytes);
            continue;
        }
        // Each row adds width bytes, so the mask of row y starts at y × width.
        size_t maskStart = out.mask.size();
        out.mask.resize(maskStart + width);
        for (png_uint_32 x = 0; x < width; ++x)
        {
            const png_byte* s = source + size_t(x) * channels;
            std::memcpy(row + size_t(x) * colour, s, colour);
            out.mask[maskStart + x] = s[colour];
        }
    }
    // Reads on to the end chunk; an error there also rejects the picture, although its rows are
    // complete.
    png_read_end(png, nullptr);
    return S_OK;
}
} // namespace

// The libpng structs are freed after the core returns, on success and failure alike. The picture
// is built in a local and moved to out at the end, so a damaged file leaves the caller's picture
// as it was.
HRESULT DecodePng(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png)
        return E_OUTOFMEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return E_OUTOFMEMORY;
    }
    PngInput input{data, size, 0};
    DecodedPicture result;
    RowWriter writer;
    std::vector<uint8_t> rowBuffer;
    std::vector<png_bytep> rows;
    HRESULT hr = DecodePngCore(png, info, input, options, result.buffer, writer, rowBuffer, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (FAILED(hr))
        return hr;
    out = std::move(result);
    return S_OK;
}
} // namespace jvxImage

namespace jvxImage
{
namespace
{
void WritePngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output is memory, so there is nothing to flush; given a null callback, libpng would fall
// back to its own flush on a FILE.
void FlushPng(png_structp) {}

// Everything that runs under libpng's error jump; the rows are prepared before it.
HRESULT EncodePngCore(png_structp png, png_infop info, const PixelBuffer& picture, int colorType,
                      std::vector<png_bytep>& rows, std::vector<uint8_t>& out)
{
    if (setjmp(png_jmpbuf(png)))
        return E_FAIL;
    png_set_write_fn(png, &out, WritePngBytes, FlushPng);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return S_OK;
}
} // namespace

// The rows are rearranged into file order before libpng starts, so the code under the error jump
// needs no C++ objects of its own. The bytes collect in a local vector and reach out once the
// whole file is written.
HRESULT EncodePng(const PixelBuffer& picture, std::vector<uint8_t>& out)
{
    if (picture.Empty())
        return E_INVALIDARG;
    const bool grey = picture.format == PixelFormat::Grey8;
    const bool alpha = !picture.mask.empty();
    const size_t colour = grey ? 1 : 3;
    const size_t channels = colour + (alpha ? 1 : 0);
    int colorType = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    if (alpha)
        colorType = grey ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA;

    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    try
    {
        // Rows in the file's order: RGB (the buffer holds BGR) with the mask as alpha.
        const size_t rowBytes = size_t(picture.width) * channels;
        // Sized once, before pointers into it are taken. A 10 × 4 colour picture with a mask has
        // rows of 40 bytes and 160 bytes in all, and row 2 starts at offset 80.
        pixels.resize(rowBytes * size_t(picture.height));
        rows.resize(size_t(picture.height));
        for (int32_t y = 0; y < picture.height; ++y)
        {
            const uint8_t* source = picture.Row(y);
            const uint8_t* mask = alpha ? picture.MaskRow(y) : nullptr;
            uint8_t* target = pixels.data() + size_t(y) * rowBytes;
            rows[size_t(y)] = target;
            for (int32_t x = 0; x < picture.width; ++x)
            {
                const uint8_t* s = source + size_t(x) * colour;
                uint8_t* t = target + size_t(x) * channels;
                if (grey)
                    t[0] = s[0];
                else
                {
                    t[0] = s[2];
                    t[1] = s[1];
                    t[2] = s[0];
                }
                if (alpha)
                    t[colour] = mask[x];
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png)
        return E_OUTOFMEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return E_OUTOFMEMORY;
    }
    std::vector<uint8_t> bytes;
    HRESULT hr = S_OK;
    try
    {
        hr = EncodePngCore(png, info, picture, colorType, rows, bytes);
    }
    catch (const std::bad_alloc&)
    {
        hr = E_OUTOFMEMORY;
    }
    png_destroy_write_struct(&png, &info);
    if (FAILED(hr))
        return hr;
    out = std::move(bytes);
    return S_OK;
}
} // namespace jvxImage
