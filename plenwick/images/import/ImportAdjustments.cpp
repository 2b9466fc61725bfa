/*
 * Brings incoming pictures into their requested position and colours, and makes the small copies
 * for previews. A bitmap that offers IBitmap2 is handed whole to ApplyImageAdjustments; for others
 * the flips are composed from Rotate and from a CBmpProcFlip that the bitmap's Process runs over
 * its lines. These steps work on the caller's bitmap in place and stop at the first failure, so
 * earlier steps stay applied. MakeImportPreview scales a copy and leaves its source as it was.
 */
#include "plenwick/images/import/ImportAdjustments.h"

#include "plenwick/document/DocumentRuntime.h"

#include "platform/com/Variant.h"
#include "platform/engine/Engine.h"

#include <cmath>
#include <utility>

HRESULT CBmpProcFlip::GetName(std::u16string* name)
{
    if (!name)
        return E_POINTER;
    name->clear();
    return S_OK;
}

HRESULT CBmpProcFlip::GetParameter(LONG index, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    // Indexes other than 0 and 1 succeed with an empty variant. VariantInit does not free an old
    // value, so the caller must pass one that owns nothing.
    VariantInit(value);
    if (index == 0 || index == 1)
    {
        value->vt = VT_I2;
        value->iVal = index == 0 ? 1 : 5;
    }
    return S_OK;
}

HRESULT CBmpProcFlip::GetStartLine(LONG* line)
{
    if (!line)
        return E_POINTER;
    *line = 0;
    return S_OK;
}

HRESULT CBmpProcFlip::GetRasterFormat(LONG* kind, LONG* order, LONG* mode)
{
    if (!kind || !order || !mode)
        return E_POINTER;
    *kind = 2;
    *order = 1;
    *mode = 0;
    return S_OK;
}

HRESULT CBmpProcFlip::GetLineCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CBmpProcFlip::ProcessLine(LONG, BYTE* block)
{
    if (!block)
        return E_POINTER;
    // The block begins with its length in bytes, low byte first, and the pixels follow: 0x84 0x03
    // means 900 bytes, or 300 pixels.
    const size_t bytes = size_t(block[0]) | (size_t(block[1]) << 8);
    BYTE* pixels = block + 2;
    const size_t n = bytes / 3;
    // Swaps from both ends towards the middle; with an odd count the centre pixel stays, and with
    // fewer than two pixels nothing happens.
    for (size_t i = 0; i < n / 2; ++i)
        for (size_t c = 0; c < 3; ++c)
            std::swap(pixels[i * 3 + c], pixels[(n - 1 - i) * 3 + c]);
    return S_OK;
}

bool MirrorBitmap(jvxImage::IBitmap* bitmap)
{
    if (!bitmap)
        return false;
    ComPtr<CBmpProcFlip> flip = MakeCom<CBmpProcFlip>();
    return SUCCEEDED(bitmap->Process(flip.Get(), 1));
}

bool ApplyImportAdjustments(jvxImage::IBitmap* bitmap, const ImageAdjustments& requested)
{
    if (!bitmap)
        return false;
    // A quarter-turn count outside 0 to 3 means no turn.
    ImageAdjustments adjustments = requested;
    if (adjustments.rotation < 0 || adjustments.rotation > 3)
        adjustments.rotation = 0;
    ComPtr<jvxImage::IBitmap> b(bitmap);
    if (b.As<jvxImage::IBitmap2>())
        return ApplyImageAdjustments(bitmap, adjustments);
    // Upside down is a half turn mirrored; both flips together are the half turn alone.
    if (adjustments.flipY && (FAILED(b->Rotate(0.5f)) || !MirrorBitmap(bitmap)))
        return false;
    if (adjustments.flipX && !MirrorBitmap(bitmap))
        return false;
    // Rotate is given the rest of a full turn: 1 becomes 0.75, 2 stays 0.5 and 3 becomes 0.25.
    if (adjustments.rotation != 0 && FAILED(b->Rotate(float(4 - adjustments.rotation) * 0.25f)))
        return false;
    if (adjustments.lut.HasLut())
    {
        // Carries the LUT alone, so that flips and turns already done are not requested a second
        // time.
        ImageAdjustments lutOnly;
        lutOnly.lut = adjustments.lut;
        return ApplyImageAdjustments(bitmap, lutOnly);
    }
    return true;
}

ComPtr<jvxImage::IBitmap> MakeImportPreview(jvxImage::IBitmap* source)
{
    return MakeImportPreview(source, GetFastResize());
}

ComPtr<jvxImage::IBitmap> MakeImportPreview(jvxImage::IBitmap* source, bool fast)
{
    if (!source)
        return nullptr;
    ComPtr<jvxImage::IBitmap> keep(source);
    LONG w = 0, h = 0;
    if (FAILED(source->GetWidth(&w)) || FAILED(source->GetHeight(&h)) || w <= 0 || h <= 0)
        return nullptr;
    ComPtr<jvxImage::IBitmap> copy = jvxImage::CreateBitmap();
    if (!copy || FAILED(copy->Init(0)) || FAILED(copy->CopyFrom(source)))
        return nullptr;
    // Both sides shrink by the same factor, hence the square root. For 1000 × 1000 it is about
    // 0.1478, and cutting off gives 147 × 147, or 64,827 bytes; rounding up could exceed the
    // limit.
    const double factor = std::sqrt(kImportPreviewBytes / (double(w) * double(h) * 3.0));
    const LONG pw = LONG(double(w) * factor), ph = LONG(double(h) * factor);
    // Resizing is skipped when the picture already fits, and also when a very narrow one would
    // lose a side to 0; the copy then keeps its full size.
    if (pw < w && ph < h && pw > 0 && ph > 0 &&
        FAILED(fast ? copy->Resize(pw, ph, 24) : copy->ResizeAlt(pw, ph, 24)))
        return nullptr;
    return copy;
}
