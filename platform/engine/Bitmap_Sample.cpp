// Bitmap: samples of its pixels and the matte of its mask, for the chroma-key tool.
#include "platform/engine/Bitmap.h"

#include "platform/com/SafeArray.h"

#include <algorithm>
#include <cstdlib>

namespace jvxImage
{
HRESULT Bitmap::GetSample(const RECT* rect, VARIANT* sample)
{
    if (!rect || !sample)
        return E_POINTER;
    VariantClear(sample);
    const PixelBuffer& b = m_buffer;
    const int32_t left = std::max<int32_t>(0, rect->left), top = std::max<int32_t>(0, rect->top);
    const int32_t right = std::min<int32_t>(b.width, rect->right), bottom = std::min<int32_t>(b.height, rect->bottom);
    if (b.Empty() || left >= right || top >= bottom)
        return E_INVALIDARG;
    const int bpp = b.BytesPerPixel();
    // Channel order of a row: blue, green, red; a grey pixel is all three.
    auto channel = [&](const uint8_t* p, int c) { return bpp == 3 ? int(p[c]) : int(p[0]); };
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
    const LONG values[SampleElements] = {LONG(std::min<int64_t>(count, 0x7FFFFFFF)), mean[2], mean[1], mean[0],
                                         spread};
    for (LONG i = 0; i < SampleElements; ++i)
        SafeArrayPutElement(array, &i, &values[i]);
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

bool ReadSample(const VARIANT& sample, LONG (&values)[SampleElements])
{
    if (sample.vt != (VT_ARRAY | VT_I4) || !sample.parray || SafeArrayGetDim(sample.parray) != 1)
        return false;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(sample.parray, 1, &lower)) || FAILED(SafeArrayGetUBound(sample.parray, 1, &upper)) ||
        upper - lower + 1 != SampleElements)
        return false;
    for (LONG i = 0; i < SampleElements; ++i)
    {
        LONG index = lower + i;
        if (FAILED(SafeArrayGetElement(sample.parray, &index, &values[i])))
            return false;
    }
    return true;
}
} // namespace jvxImage
