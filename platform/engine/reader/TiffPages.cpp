// A page of a multi-page TIFF file held in memory, decoded through libtiff's RGBA reader (the
// engine's own TIFF decoder reads the first page only).
#include "platform/engine/reader/TiffPages.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/reader/ImageFileReader.h"

#include <tiffio.h>

#include <cmath>
#include <cstring>

namespace jvxImage
{
namespace
{
struct Memory
{
    const uint8_t* data;
    toff_t size;
    toff_t at;
};

tsize_t Read(thandle_t h, tdata_t buffer, tsize_t size)
{
    auto* m = static_cast<Memory*>(h);
    const toff_t left = m->at < m->size ? m->size - m->at : 0;
    const toff_t n = std::min<toff_t>(left, toff_t(size));
    std::memcpy(buffer, m->data + m->at, size_t(n));
    m->at += n;
    return tsize_t(n);
}
tsize_t Write(thandle_t, tdata_t, tsize_t)
{
    return 0;
}
toff_t Seek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<Memory*>(h);
    const toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    m->at = base + offset;
    return m->at;
}
int Close(thandle_t)
{
    return 0;
}
toff_t Size(thandle_t h)
{
    return static_cast<Memory*>(h)->size;
}
int Map(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}
void Unmap(thandle_t, tdata_t, toff_t) {}

void Quiet(const char*, const char*, va_list) {}

// Whether the page's strips (or tiles) lie inside the file and hold bytes enough for the pixels
// the page announces, before anything of the page's size is allocated: uncompressed data at
// least the rows' bytes, fax codes at least a bit a row, other codes at least one byte for
// every 4096 bytes of pixels.
bool DataCanHoldPage(TIFF* tiff, uint64_t fileSize, uint32_t w, uint32_t h)
{
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const uint64_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (pieces == 0 || !TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets ||
        !counts)
        return false;
    uint64_t stored = 0;
    for (uint64_t i = 0; i < pieces; ++i)
    {
        if (offsets[i] > fileSize || counts[i] > fileSize - offsets[i])
            return false;
        stored += counts[i];
    }
    uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // In floating point: hostile bit and sample counts would overflow 64 bits.
    const double raw = std::ceil(double(w) * bits * samples / 8) * double(h);
    constexpr double kMostCompression = 4096;
    switch (compression)
    {
    case COMPRESSION_NONE:
        return double(stored) >= raw;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_JBIG:
        return stored >= (uint64_t(h) + 7) / 8;
    default:
        return double(stored) >= raw / kMostCompression;
    }
}
} // namespace

HRESULT DecodeTiffPage(const uint8_t* data, size_t size, int page, ComPtr<IBitmap>& out)
{
    out = nullptr;
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    Memory memory{data, toff_t(size), 0};
    TIFF* tiff = TIFFClientOpen("page", "rm", &memory, Read, Write, Seek, Close, Size, Map, Unmap);
    if (!tiff)
        return E_NOT_A_PICTURE;
    HRESULT hr = E_NOT_A_PICTURE;
    uint32_t w = 0, h = 0;
    if (TIFFSetDirectory(tiff, tdir_t(page)) && TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w) &&
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h) && PixelBuffer::SizeAllowed(w, h) && w > 0 && h > 0 &&
        int64_t(w) * int64_t(h) <= kMaxReaderPixels && DataCanHoldPage(tiff, toff_t(size), w, h))
    {
        std::vector<uint32_t> rgba;
        PixelBuffer buffer;
        try
        {
            rgba.resize(size_t(w) * size_t(h));
            hr = buffer.Allocate(int32_t(w), int32_t(h), PixelFormat::Bgr24);
        }
        catch (const std::bad_alloc&)
        {
            hr = E_OUTOFMEMORY;
        }
        if (SUCCEEDED(hr) && TIFFReadRGBAImageOriented(tiff, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0))
        {
            for (uint32_t y = 0; y < h; ++y)
            {
                uint8_t* row = buffer.Row(int32_t(y));
                for (uint32_t x = 0; x < w; ++x)
                {
                    const uint32_t p = rgba[size_t(y) * w + x];
                    row[x * 3] = uint8_t(TIFFGetB(p));
                    row[x * 3 + 1] = uint8_t(TIFFGetG(p));
                    row[x * 3 + 2] = uint8_t(TIFFGetR(p));
                }
            }
            ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
            bitmap->Assign(std::move(buffer), -1, false, {});
            out = ComPtr<IBitmap>(bitmap.Get());
            hr = S_OK;
        }
        else if (SUCCEEDED(hr))
        {
            hr = E_NOT_A_PICTURE;
        }
    }
    TIFFClose(tiff);
    return hr;
}
} // namespace jvxImage
