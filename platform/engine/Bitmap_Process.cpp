// Bitmap: raster processing callbacks, flips, sharpening, tone curves, saturation and keying.
#include "platform/engine/Bitmap.h"

#include "platform/engine/KeyerBackend.h"
#include "platform/engine/Transform.h"

#include "platform/com/SafeArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace jvxImage
{
// Edits the bitmap in place, either line by line through a caller's callback or over the whole
// buffer through transform functions and the keyer backend. Process asks the callback for start
// line, format and line count, then calls BeginProcess, ProcessLine for the lines in range and
// EndProcess. Edits of the pixels end in PixelsChanged, so that extra data does not outlive the
// picture it described. HueKey and ApplyKeyerSamples call just Changed, which makes a kept stream
// form stale.
HRESULT Bitmap::Process(IBitmapProcess* process, LONG flags)
{
    if (!process)
        return E_POINTER;
    // Bit 0 asks for the lines to be written back; without it the callback merely reads them.
    if ((flags & ~LONG(1)) != 0)
        return E_INVALIDARG;
    // This reference keeps the callback object alive until the end, even if its owner releases it
    // from inside one of the calls.
    ComPtr<IBitmapProcess> keep(process);
    ComPtr<IBitmapProcessRaster> raster = keep.As<IBitmapProcessRaster>();
    if (!raster)
        return E_NOINTERFACE;
    LONG start = 0, count = 0, kind = 2, order = 1, mode = 0;
    HRESULT hr = raster->GetStartLine(&start);
    if (SUCCEEDED(hr))
        hr = raster->GetRasterFormat(&kind, &order, &mode);
    if (SUCCEEDED(hr))
        hr = raster->GetLineCount(&count);
    if (FAILED(hr))
        return hr;
    if ((kind != 1 && kind != 2) || (order != 0 && order != 1) || mode != 0 || start < 0 || count < 0)
        return E_INVALIDARG;
    int bpp = kind == 2 ? 3 : 1;
    // With three bytes per pixel, 21845 pixels make 65535 bytes and still fit the 16-bit count;
    // 21846 pixels do not.
    size_t lineBytes = size_t(m_buffer.width) * size_t(bpp);
    // A line travels with a 16-bit byte count: wider lines cannot be described and are refused
    // instead of being cut short.
    if (lineBytes > 0xFFFF)
        return E_INVALIDARG;
    // In 64 bits: a callback may report any start and count.
    LONG end =
        count == 0 ? m_buffer.height : LONG(std::min<int64_t>(m_buffer.height, int64_t(start) + count));
    hr = process->BeginProcess();
    if (FAILED(hr))
        return hr;
    std::vector<BYTE> block;
    try
    {
        block.resize(2 + lineBytes);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    bool grey = m_buffer.format == PixelFormat::Grey8;
    bool changed = false;
    // A start at or beyond end runs no line, yet BeginProcess and EndProcess are still called.
    for (LONG i = start; i < end; ++i)
    {
        int32_t y = order == 1 ? i : m_buffer.height - 1 - i;
        uint8_t* row = m_buffer.Row(y);
        // The count goes in front of the pixels, low byte first: 600 bytes are stored as 0x58,
        // 0x02.
        block[0] = BYTE(lineBytes);
        block[1] = BYTE(lineBytes >> 8);
        BYTE* line = block.data() + 2;
        // True when callback and bitmap are both colour or both grey, so the bytes can be copied
        // without conversion.
        if ((bpp == 3) == !grey)
            std::memcpy(line, row, lineBytes);
        else if (bpp == 3)
            for (int32_t x = 0; x < m_buffer.width; ++x)
                line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = row[x];
        else
            for (int32_t x = 0; x < m_buffer.width; ++x)
                line[x] = Luma(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
        hr = raster->ProcessLine(i, block.data());
        if (FAILED(hr))
            break;
        if ((flags & 1) == 0)
            continue;
        if ((bpp == 3) == !grey)
        {
            // The comparison has to come before the copy, since afterwards row and line are equal.
            changed = changed || std::memcmp(row, line, lineBytes) != 0;
            std::memcpy(row, line, lineBytes);
        }
        else if (bpp == 3)
            for (int32_t x = 0; x < m_buffer.width; ++x)
            {
                uint8_t v = Luma(line[3 * x], line[3 * x + 1], line[3 * x + 2]);
                changed = changed || v != row[x];
                row[x] = v;
            }
        else
            for (int32_t x = 0; x < m_buffer.width; ++x)
            {
                // A grey callback on a colour bitmap changes brightness only where it changed.
                uint8_t old = Luma(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
                if (line[x] != old)
                {
                    // A pixel whose brightness was changed loses its colour: luma 90 returned as
                    // 120 becomes 120 in all three channels.
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = line[x];
                    changed = true;
                }
            }
    }
    // This also runs after a failed line, because the lines before it are already written back.
    if (changed)
        PixelsChanged();
    // EndProcess is called after a failed line too, but the line's error takes precedence over its
    // result.
    HRESULT endHr = process->EndProcess();
    return FAILED(hr) ? hr : endHr;
}

HRESULT Bitmap::FlipX()
{
    FlipHorizontal(m_buffer);
    PixelsChanged();
    return S_OK;
}

HRESULT Bitmap::FlipY()
{
    FlipVertical(m_buffer);
    PixelsChanged();
    return S_OK;
}

HRESULT Bitmap::Sharpen(USHORT kernel, USHORT strength)
{
    // The qualified name selects the free function; unqualified, the call would find this method
    // instead.
    HRESULT hr = jvxImage::Sharpen(m_buffer, kernel, strength);
    if (SUCCEEDED(hr))
        PixelsChanged();
    return hr;
}

HRESULT Bitmap::AdjustSaturation(float factor)
{
    // NaN needs the isfinite test, as both range comparisons are false for it.
    if (!std::isfinite(factor) || factor < -1.0f || factor > 3.0f)
        return E_INVALIDARG;
    // The offset becomes a multiplier: -1 gives 0, 0 gives 1 and 3 gives 4.
    jvxImage::AdjustSaturation(m_buffer, 1.0f + factor);
    PixelsChanged();
    return S_OK;
}

HRESULT Bitmap::ApplyTable(const VARIANT* table)
{
    if (!table)
        return E_POINTER;
    // The type must match exactly, so an array passed by reference or with other elements is
    // refused.
    if (table->vt != (VT_ARRAY | VT_UI1) || !table->parray)
        return E_INVALIDARG;
    SAFEARRAY* array = table->parray;
    UINT dims = SafeArrayGetDim(array);
    if (SafeArrayGetElemsize(array) != 1 || dims < 1 || dims > 2)
        return E_INVALIDARG;
    uint64_t count = 1;
    for (UINT d = 1; d <= dims; ++d)
    {
        LONG lo = 0, hi = -1;
        if (FAILED(SafeArrayGetLBound(array, d, &lo)) || FAILED(SafeArrayGetUBound(array, d, &hi)) || hi < lo)
            return E_INVALIDARG;
        count *= uint64_t(int64_t(hi) - lo + 1);
    }
    // The total is what counts, not the shape: 1024 and 4 x 256 both pass.
    if (count != 1024)
        return E_INVALIDARG;
    void* data = nullptr;
    // Access locks the array, so from here on SafeArrayUnaccessData has to follow before
    // returning.
    HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr))
        return hr;
    ApplyToneCurves(m_buffer, static_cast<const uint8_t*>(data));
    SafeArrayUnaccessData(array);
    PixelsChanged();
    return S_OK;
}

HRESULT Bitmap::HueKey(float hue, float angle1, float angle2, float fraction1, float fraction2)
{
    // The stamp moves before the outcome is known. A failed key therefore costs at most a new
    // compression, while a stale stream form is never handed out.
    Changed();
    return HueKeyMask(m_buffer, hue, angle1, angle2, fraction1, fraction2);
}

HRESULT Bitmap::ApplyKeyerSettings(const char* settings)
{
    // The local shared_ptr keeps the backend alive for this call even if another one is installed
    // meanwhile.
    std::shared_ptr<KeyerBackend> keyer = GetKeyerBackend();
    if (!keyer)
        return E_NOINTERFACE;
    Changed();
    // Missing settings reach the backend as an empty string, never as null.
    HRESULT hr = keyer->ApplySettings(m_buffer, settings ? settings : "");
    if (SUCCEEDED(hr))
        PixelsChanged();
    return hr;
}

HRESULT Bitmap::ApplyKeyerSamples(const char* opaque, const char* garbage, float turn)
{
    std::shared_ptr<KeyerBackend> keyer = GetKeyerBackend();
    if (!keyer)
        return E_NOINTERFACE;
    Changed();
    return keyer->ApplySamples(m_buffer, opaque ? opaque : "", garbage ? garbage : "", turn);
}
} // namespace jvxImage
