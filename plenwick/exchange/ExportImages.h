// The bitmaps that leave the program: the view crop of the export preview, the full
// preparation of an exported picture (crop, background, mask, transparency, tone curve,
// sharpening, proportions, size) and the savers of pictures.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/engine/IBitmap.h"
#include "shared/imaging/CropScale.h"
#include "shared/imaging/SharpenValues.h"

#include <QString>

#include <functional>

using ExportBitmap = ComPtr<jvxImage::IBitmap>;

/// Save values of SaveBitmapFile: the file type codes of JPEG and PNG.
inline constexpr int kSaveJpeg = 10;
inline constexpr int kSavePng = 75;

/// The frame of a crop/scale in the picture's own pixels (it may reach outside the picture),
/// computed with 64-bit intermediates; false when the crop leaves no area.
bool ExportCropFrame(int32_t width, int32_t height, const CropScale& cropScale, RECT& frame);
/// The preview crop: the bitmap itself for the identity crop, else the frame with white fill.
ExportBitmap CropBitmapToView(jvxImage::IBitmap* bitmap, const CropScale& cropScale);
/// The same rule with a chosen fill; none for a frame under one pixel.
ExportBitmap CropBitmapWithFill(jvxImage::IBitmap* bitmap, const CropScale& cropScale,
                                jvxImage::COLORREF fill);

/// The export options the preparation reads (TransparencyUse, TransparencyColor).
struct ExportTransparency
{
    bool use = false;
    jvxImage::COLORREF colour = 0;
};

/// The largest reduction d (8, 4, 2, else 1) at which a JPEG of width × height decoded at 1/d
/// still gives the target's cut of its crop frame (`ExportCropFrame`, then the target's
/// proportions) at least targetWidth × targetHeight pixels, so that resizing it to the target
/// only shrinks.
int ExportJpegReduction(int32_t width, int32_t height, const CropScale& cropScale, int targetWidth,
                        int targetHeight);

/// Draws a cropped picture of the job over its background (the same size) into one sRGB bitmap
/// through the job's colour transform; the program's render devices provide it.
using ExportBackgroundRenderer =
    std::function<ExportBitmap(jvxImage::IBitmap* picture, jvxImage::IBitmap* background)>;

/// A picture of the job's individual images converted from the job's colour space to sRGB, as
/// the render devices draw it (its mask kept); callable on any thread. Empty: the pixels are
/// left as they are (colour management off).
using ExportColourConverter = std::function<ExportBitmap(jvxImage::IBitmap* picture)>;

/// The prepared picture or none (no image). A background is blended through `overBackground`
/// when one is given, else by the raw pixels; a picture without a background is converted by
/// `toSrgb` when one is given. Engine failures throw _com_error.
ExportBitmap PrepareExportBitmap(jvxImage::IBitmap* image, jvxImage::IBitmap* mask,
                                 jvxImage::IBitmap* background, const CropScale& cropScale, bool keepSize,
                                 int targetWidth, int targetHeight, bool resize, const VARIANT& toneLut,
                                 const SharpenValues& sharpen, jvxImage::COLORREF fill,
                                 const ExportTransparency& transparency,
                                 const ExportBackgroundRenderer& overBackground = {},
                                 const ExportColourConverter& toSrgb = {});

/// Writes the bitmap as a JPEG (type 10; `second` the depth 24 or 8) or PNG (type 75) file; the
/// resolution (dots per inch, -1 none) goes into the JPEG header. True only when the whole file
/// was written; E_POINTER is thrown for a null bitmap, ExportWriteError for a failing disk.
bool SaveBitmapFile(const QString& path, jvxImage::IBitmap* bitmap, int typeCode, int second, int resolution);

/// The file bytes SaveBitmapFile writes, without writing them; false when the bitmap cannot be
/// encoded. Safe on any thread for a bitmap no other thread changes.
bool EncodeBitmapBytes(jvxImage::IBitmap* bitmap, int typeCode, int second, int resolution, QByteArray& out);

/// Writes bytes to a new file (never replacing one, never through a link); false when this
/// file's name cannot be used; a failure of the disk throws ExportWriteError.
bool WriteExportFile(const QString& path, const QByteArray& bytes);
/// Tests: a check run before every file the export writes; false makes the write fail.
void SetExportWriteCheck(std::function<bool(const QString& path)> check);
