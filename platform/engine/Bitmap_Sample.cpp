// Bitmap: samples of its pixels and the matte of its mask, for the chroma-key tool.
#include "platform/engine/Bitmap.h"

#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace jvxImage
{
// Reads measurements out of the bitmap and loads it from a device-independent bitmap block.
// GetSample and ReadSample are the two ends of one format, an array of pixel count, mean red,
// green and blue, and spread. GetMatte copies the mask into a new grey bitmap. Barcode and face
// searches go to the detector backend and answer E_NOINTERFACE without one. LoadDib checks the
// block and puts a file header before it for LoadDecoded, whereas SetProgress and Advise just
// store what file loads report to.
HRESULT Bitmap::GetSample(const RECT* rect, VARIANT* sample)
{
    if (!rect || !sample)
        return E_POINTER;
    // Frees what the variant held, so the caller must pass an initialised one; on a later failure
    // it stays empty.
    VariantClear(sample);
    const PixelBuffer& b = m_buffer;
    // The rectangle is cut to the bitmap, with right and bottom exclusive: -5 to 10 on a width of
    // 8 samples columns 0 to 7.
    const int32_t left = std::max<int32_t>(0, rect->left), top = std::max<int32_t>(0, rect->top);
    const int32_t right = std::min<int32_t>(b.width, rect->right),
                  bottom = std::min<int32_t>(b.height, rect->bottom);
    if (b.Empty() || left >= right || top >= bottom)
        return E_INVALIDARG;
    const int bpp = b.BytesPerPixel();
    // Channel order of a row: blue, green, red; a grey pixel is all three.
    auto channel = [&](const uint8_t* p, int c) { return bpp == 3 ? int(p[c]) : int(p[0]); };
    // About 8.4 million white pixels would already overflow a signed 32-bit sum.
    int64_t sum[3] = {};
    const int64_t count = int64_t(right - left) * (bottom - top);
    for (int32_t y = top; y < bottom; ++y)
    {
        const uint8_t* row = b.Row(y);
        for (int32_t x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += channel(row + size_t(x) * size_t(bpp), c);
    }
    const int mean[3] = {int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)};
    // Spread is the largest distance of a pixel from the mean, summed over the channels, which
    // needs a second pass once the means are known. With a mean of 100, 100, 100 a pixel of 110,
    // 95, 100 counts 15.
    int spread = 0;
    for (int32_t y = top; y < bottom; ++y)
    {
        const uint8_t* row = b.Row(y);
        for (int32_t x = left; x < right; ++x)
        {
            const uint8_t* p = row + size_t(x) * size_t(bpp);
            spread = std::max(spread, std::abs(channel(p, 0) - mean[0]) + std::abs(channel(p, 1) - mean[1]) +
                                          std::abs(channel(p, 2) - mean[2]));
        }
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, SampleElements);
    if (!array)
        return E_OUTOFMEMORY;
    // The means are stored red first, the reverse of the row order, and the count is capped to fit
    // a 32-bit element.
    const LONG values[SampleElements] = {LONG(std::min<int64_t>(count, 0x7FFFFFFF)), mean[2], mean[1],
                                         mean[0], spread};
    for (LONG i = 0; i < SampleElements; ++i)
        SafeArrayPutElement(array, &i, &values[i]);
    // From here the variant owns the array, and clearing it frees both.
    sample->vt = VT_ARRAY | VT_I4;
    sample->parray = array;
    return S_OK;
}

HRESULT Bitmap::GetMatte(IBitmap** matte)
{
    if (!matte)
        return E_POINTER;
    *matte = nullptr;
    const PixelBuffer& b = m_buffer;
    if (b.Empty())
        return E_FAIL;
    PixelBuffer grey;
    HRESULT hr = grey.Allocate(b.width, b.height, PixelFormat::Grey8);
    if (FAILED(hr))
        return hr;
    for (int32_t y = 0; y < b.height; ++y)
    {
        uint8_t* row = grey.Row(y);
        // A bitmap without a mask is fully opaque, hence a white matte.
        if (b.mask.empty())
            std::fill(row, row + b.width, uint8_t(255));
        else
            std::copy(b.MaskRow(y), b.MaskRow(y) + b.width, row);
    }
    ComPtr<Bitmap> result = MakeCom<Bitmap>();
    result->Assign(std::move(grey), -1, false, {});
    *matte = result.Detach();
    return S_OK;
}

HRESULT Bitmap::LoadDib(const BYTE* dib, size_t size, LONG depth)
{
    if (!dib)
        return E_POINTER;
    if (depth != 0 && depth != 8 && depth != 24)
        return E_INVALIDARG;
    // Values are put together from single bytes, low byte first, so the block needs no alignment.
    // Neither reader checks bounds; the test for 40 bytes below covers the offsets used.
    const auto u16 = [dib](size_t at) { return uint32_t(dib[at]) | uint32_t(dib[at + 1]) << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // BITMAPINFOHEADER: 0 size (4), 4 width (4), 8 height (4, negative: top-down), 12 planes (2),
    // 14 bit count (2), 16 compression (4), 20 image size (4), 24/28 resolution, 32 colours (4).
    if (size < 40)
        return E_NOT_A_PICTURE;
    const uint32_t headerSize = u32(0);
    const int64_t width = int32_t(u32(4)), height = int32_t(u32(8));
    const uint32_t bits = u16(14), compression = u32(16), colours = u32(32);
    constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
    if (headerSize < 40 || headerSize > size || width <= 0 || height == 0)
        return E_NOT_A_PICTURE;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return E_NOT_A_PICTURE;
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && bits == 32))
        return E_NOT_A_PICTURE;
    // A negative height marks a top-down picture. The 64-bit type matters because the lowest
    // 32-bit value has no positive counterpart in 32 bits.
    const int64_t rows = height < 0 ? -height : height;
    if (!PixelBuffer::SizeAllowed(width, rows))
        return E_NOT_A_PICTURE;
    // With a 40-byte header the three colour masks of four bytes follow it; longer headers contain
    // them already.
    const uint64_t masks = compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0;
    // Zero colours means the full palette: at 8 bits, 0 and 300 both give 256 entries, while 16
    // gives 16.
    const uint64_t paletteColours =
        bits <= 8 ? (colours == 0 || colours > (1u << bits) ? (1u << bits) : colours) : 0;
    const uint64_t pixelsAt = uint64_t(headerSize) + masks + paletteColours * 4;
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, which round up to 16 bytes.
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    // The first test keeps the subtraction from wrapping, and dividing avoids a product of row
    // size and row count.
    if (pixelsAt > size || (size - pixelsAt) / rowBytes < uint64_t(rows))
        return E_NOT_A_PICTURE;
    // The picture file of the block: a 14-byte file header in front of it.
    std::vector<uint8_t> file(14 + size);
    const uint64_t fileSize = 14 + uint64_t(size);
    const uint64_t offset = 14 + pixelsAt;
    file[0] = 'B';
    file[1] = 'M';
    // File size goes to byte 2 and the pixel offset to byte 10, low byte first. A 24-bit block
    // with a 40-byte header gets offset 54.
    for (int i = 0; i < 4; ++i)
    {
        file[2 + i] = uint8_t(std::min<uint64_t>(fileSize, 0xFFFFFFFFu) >> (8 * i));
        file[10 + i] = uint8_t(offset >> (8 * i));
    }
    std::copy(dib, dib + size, file.begin() + 14);
    return LoadDecoded(file, depth, 0, 0);
}

HRESULT Bitmap::GetBarcode(BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    std::shared_ptr<DetectorBackend> backend = GetDetectorBackend();
    if (!backend)
        return E_NOINTERFACE;
    std::u16string found;
    // An empty bitmap skips the backend and ends like a search without a find.
    HRESULT hr = m_buffer.Empty() ? S_FALSE : backend->ReadBarcode(m_buffer, found);
    if (FAILED(hr))
        return hr;
    *text = SysAllocStringLen(found.data(), UINT(found.size()));
    if (!*text)
        return E_OUTOFMEMORY;
    // Nothing found still returns an allocated empty string, which the caller has to free.
    return found.empty() ? S_FALSE : S_OK;
}

namespace
{
// Hands out a list of faces that it owns, so it stays usable after the bitmap has changed or gone.
class FaceEnumerator : public ComObject<IViewHelperB>
{
public:
    explicit FaceEnumerator(std::vector<FaceData> faces) : m_faces(std::move(faces)) {}
    HRESULT NextFace(ULONG count, FaceData* faces, ULONG* fetched) override
    {
        if (count > 0 && !faces)
            return E_POINTER;
        // Reading resumes at m_next. With five faces and requests for three, the first call gives
        // three and S_OK, the second two and S_FALSE.
        ULONG n = 0;
        for (; n < count && m_next < m_faces.size(); ++n, ++m_next)
        {
            std::memset(&faces[n], 0, sizeof(FaceData));
            faces[n] = m_faces[m_next];
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }

private:
    std::vector<FaceData> m_faces;
    size_t m_next = 0;
};
} // namespace

HRESULT Bitmap::EnumFaces(LONG flags, IViewHelperB** faces)
{
    if (!faces)
        return E_POINTER;
    *faces = nullptr;
    std::shared_ptr<DetectorBackend> backend = GetDetectorBackend();
    if (!backend)
        return E_NOINTERFACE;
    std::vector<FaceData> found;
    // An empty bitmap yields an enumerator without faces rather than an error.
    if (!m_buffer.Empty())
    {
        HRESULT hr = backend->FindFaces(m_buffer, (flags & 1) != 0, found);
        if (FAILED(hr))
            return hr;
    }
    *faces = MakeCom<FaceEnumerator>(std::move(found)).Detach();
    return S_OK;
}

HRESULT Bitmap::SetProgress(LONG steps, void* cookie)
{
    // Negative step counts are stored as 0; the cookie is kept as passed.
    m_progressSteps = steps > 0 ? steps : 0;
    m_progressCookie = cookie;
    return S_OK;
}

HRESULT Bitmap::Advise(IBitmapEvents* sink)
{
    // Replaces the earlier sink, and null disconnects it.
    m_events = ComPtr<IBitmapEvents>(sink);
    return S_OK;
}

// Accepts a one-dimensional array of exactly SampleElements 32-bit integers. When an element
// cannot be read, values may already be partly filled, so use them only after true.
bool ReadSample(const VARIANT& sample, LONG (&values)[SampleElements])
{
    if (sample.vt != (VT_ARRAY | VT_I4) || !sample.parray || SafeArrayGetDim(sample.parray) != 1)
        return false;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(sample.parray, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(sample.parray, 1, &upper)) || upper - lower + 1 != SampleElements)
        return false;
    for (LONG i = 0; i < SampleElements; ++i)
    {
        // Counting starts at the array's own lower bound, so one based at 1 is read as well as the
        // zero-based ones GetSample makes.
        LONG index = lower + i;
        if (FAILED(SafeArrayGetElement(sample.parray, &index, &values[i])))
            return false;
    }
    return true;
}
} // namespace jvxImage
