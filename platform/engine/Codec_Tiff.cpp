// TIFF decoding over libtiff, read from memory in bands of rows through the RGBA interface, so
// strips, tiles, every photometric kind libtiff knows and any orientation come out top-down BGR.
#include "platform/engine/Codec.h"

#include "platform/engine/IBitmap.h"

#include <algorithm>
#include <cstring>
#include <tiffio.h>

namespace jvxImage
{
namespace
{
// A cursor over the caller's bytes. Unlike the PNG one, its pos may lie past size after a seek, so
// TiffRead checks for that before it subtracts.
struct TiffInput
{
    const uint8_t* data;
    size_t size;
    toff_t pos;
};

// Returns what is left, which may be less than was asked for: with size 100 and pos 90, a request
// for 32 bytes gives 10. At or past the end it gives 0.
tmsize_t TiffRead(thandle_t handle, void* target, tmsize_t length)
{
    auto* in = static_cast<TiffInput*>(handle);
    if (length < 0 || in->pos >= in->size)
        return 0;
    size_t n = std::min<size_t>(size_t(length), in->size - size_t(in->pos));
    std::memcpy(target, in->data + in->pos, n);
    in->pos += n;
    return tmsize_t(n);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* in = static_cast<TiffInput*>(handle);
    // A whence other than SEEK_SET or SEEK_CUR counts from the end.
    uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? in->pos : in->size;
    // Positions past the end are allowed (reads there give nothing) but must not wrap.
    if (offset > UINT64_MAX - base)
        return toff_t(-1);
    in->pos = base + offset;
    return in->pos;
}

// There is nothing to close: the input struct lives on DecodeTiff's stack and the data belongs to
// its caller.
int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t handle)
{
    return static_cast<TiffInput*>(handle)->size;
}

// Returning 1 tells libtiff that the message is handled, so its global handlers stay silent.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The rows converted at a time. The raster stays at width × 64 pixels of 4 bytes however tall the
// picture is.
constexpr uint32_t kBandRows = 64;
} // namespace

// Each band goes through libtiff's RGBA raster and then row by row into the writer, as BGR or,
// through Luma, as grey. The result is built locally and moved to out after success.
HRESULT DecodeTiff(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out)
{
    TiffInput input{data, size, 0};
    TIFFOpenOptions* openOptions = TIFFOpenOptionsAlloc();
    if (!openOptions)
        return E_OUTOFMEMORY;
    TIFFOpenOptionsSetErrorHandlerExtR(openOptions, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(openOptions, TiffQuiet, nullptr);
    // No single buffer of the library may exceed what the input can fill (LZW, the best of
    // the usual codecs, expands a byte to at most a few thousand), nor 256 MiB.
    size_t cap = size > (size_t(256) << 20) / 4096
                     ? size_t(256) << 20
                     : std::min(size * 4096 + (size_t(64) << 20), size_t(256) << 20);
    // The cap is size × 4096 + 64 MiB, so 10,000 bytes of input allow 108,068,864. From 49,152
    // bytes on it is 256 MiB, and inputs above 65,536 bytes skip the multiplication, which could
    // wrap a 32-bit size_t.
    TIFFOpenOptionsSetMaxSingleMemAlloc(openOptions, tmsize_t(cap));
    // The "m" turns memory mapping off, so the two mapping callbacks can be null.
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &input, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                  nullptr, nullptr, openOptions);
    TIFFOpenOptionsFree(openOptions);
    if (!tif)
        return E_NOT_A_PICTURE;

    // Failure is the starting value: it stands when libtiff cannot convert the picture or the
    // writer refuses its size.
    HRESULT hr = E_NOT_A_PICTURE;
    DecodedPicture result;
    char message[1024] = {};
    TIFFRGBAImage img{};
    if (TIFFRGBAImageOK(tif, message) && TIFFRGBAImageBegin(&img, tif, 1, message))
    {
        uint32_t width = img.width, height = img.height;
        uint16_t photometric = PHOTOMETRIC_RGB;
        TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        bool greyFile = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
        bool grey = options.depth == 8 || (options.depth == 0 && greyFile);
        bool alpha = img.alpha != 0;
        // This must follow TIFFRGBAImageBegin, which presets a bottom-left raster.
        img.req_orientation = ORIENTATION_TOPLEFT;
        RowWriter writer;
        if (SUCCEEDED(writer.Begin(result.buffer, int32_t(width), int32_t(height),
                                   grey ? PixelFormat::Grey8 : PixelFormat::Bgr24, size)))
        {
            std::vector<uint32_t> band(size_t(width) * kBandRows);
            hr = S_OK;
            for (uint32_t y = 0; y < height && SUCCEEDED(hr); y += kBandRows)
            {
                // The last band may be shorter: a height of 150 gives bands of 64, 64 and 22 rows.
                uint32_t rows = std::min(kBandRows, height - y);
                img.row_offset = int(y);
                img.col_offset = 0;
                if (!TIFFRGBAImageGet(&img, band.data(), width, rows))
                {
                    hr = E_NOT_A_PICTURE;
                    break;
                }
                for (uint32_t r = 0; r < rows; ++r)
                {
                    uint8_t* row = writer.Next();
                    if (!row)
                    {
                        // The break leaves just the row loop; the band loop then stops because hr
                        // is a failure.
                        hr = E_OUTOFMEMORY;
                        break;
                    }
                    // With the top-left orientation asked for, the raster comes top-down.
                    const uint32_t* src = band.data() + size_t(r) * width;
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        uint32_t p = src[x];
                        uint8_t red = uint8_t(TIFFGetR(p)), green = uint8_t(TIFFGetG(p)),
                                blue = uint8_t(TIFFGetB(p));
                        if (grey)
                            row[x] = Luma(blue, green, red);
                        else
                        {
                            row[3 * x] = blue;
                            row[3 * x + 1] = green;
                            row[3 * x + 2] = red;
                        }
                    }
                    if (alpha)
                        for (uint32_t x = 0; x < width; ++x)
                            result.buffer.mask.push_back(uint8_t(TIFFGetA(src[x])));
                }
            }
        }
        TIFFRGBAImageEnd(&img);
    }
    TIFFClose(tif);
    if (FAILED(hr))
        return hr;
    out = std::move(result);
    return S_OK;
}
} // namespace jvxImage
