// The import adjustments of a picture coming into a job: the import's small preview, the
// mirror process that stands in for a bitmap without its own flips, and the adjustments applied
// the same way whether or not the bitmap can flip itself.
#pragma once

#include "platform/engine/IBitmap.h"
#include "shared/imaging/ImageAdjustments.h"

/// The 24-bit pixels a preview holds at most (64 KiB).
inline constexpr double kImportPreviewBytes = 65536.0;

/// Mirrors every raster line it is fed, left to right, 3 bytes a pixel; bytes behind the last
/// whole pixel stay.
class CBmpProcFlip : public ComObject<jvxImage::IBitmapProcess, jvxImage::IBitmapProcessRaster>
{
public:
    HRESULT GetName(std::u16string* name) override;
    HRESULT GetParameter(LONG index, VARIANT* value) override;
    HRESULT BeginProcess() override { return S_OK; }
    HRESULT EndProcess() override { return S_OK; }
    HRESULT GetStartLine(LONG* line) override;
    HRESULT GetRasterFormat(LONG* kind, LONG* order, LONG* mode) override;
    HRESULT GetLineCount(LONG* count) override;
    HRESULT ProcessLine(LONG line, BYTE* block) override;
};

/// Mirrors the bitmap left to right through a CBmpProcFlip; true on success.
bool MirrorBitmap(jvxImage::IBitmap* bitmap);

/// ApplyImageAdjustments (shared/imaging) for a bitmap that can flip itself; for one that
/// cannot, the same result built from mirrors and turns: a vertical flip is a half turn and a
/// mirror, then the horizontal mirror, the turn, the LUT (sharpening needs the bitmap's own
/// filter and is left out). A rotation outside 0 to 3 is none. False for a null bitmap or a
/// failed step.
bool ApplyImportAdjustments(jvxImage::IBitmap* bitmap, const ImageAdjustments& adjustments);

/// A new bitmap copied from `source` and scaled down, aspect kept, until its 24-bit pixels fit
/// into 64 KiB (3000 × 2000 gives 181 × 120); a smaller picture is copied at its size. Null for
/// a null or empty source or when the copy cannot be made.
/// `fast` scales by the nearest pixel ("Resize (faster)"), otherwise smoothly ("Resample (better
/// quality)"); without it the program's thumbnail option decides.
ComPtr<jvxImage::IBitmap> MakeImportPreview(jvxImage::IBitmap* source, bool fast);
ComPtr<jvxImage::IBitmap> MakeImportPreview(jvxImage::IBitmap* source);
