// Reading one file of an import from disk: its picture, with loading progress, and its
// identification texts from a barcode in the picture, its EXIF texts or its name.
#pragma once

#include "platform/engine/IBitmap.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

/// The switches the reading follows, copied by the worker (MatchTarnoby as it stands when the
/// file is read).
struct IdentificationSwitches
{
    bool useBarcode = false;
    bool useExif = true;
    bool matchTarnoby = false;
};

struct ImportFileResult
{
    ComPtr<jvxImage::IBitmap> bitmap;
    /// With `makePreview`, for a JPEG file: the import preview decoded from the same bytes at a
    /// reduced DCT scale (null for other kinds, which MakeImportPreview scales from the bitmap).
    ComPtr<jvxImage::IBitmap> preview;
    /// S_OK with a bitmap; otherwise why there is none (the reader's or the engine's code).
    HRESULT result = S_OK;
};

/// Reads the picture at `path` (the largest page's size is checked against the reader's pixel
/// cap before decoding) and fills `barcode` and `extra` (either may be null, as for a mask
/// file): from a barcode found in the picture, else from the EXIF UserComment and the
/// "Auxiliary" entry of the ImageDescription, else from the last parentheses of the file title.
/// `progress` gets the percentage read, after each 32 KiB block of a file of 32 KiB or more.
/// `reducedBudget` above 0 says that nothing larger than that many bytes of 24-bit pixels
/// will be made of the picture (the largest preview a linked image keeps): a JPEG file is then
/// decoded once, at the smallest DCT scale that still holds that budget, and `preview` stays
/// null. Never while a barcode is looked for, which needs the whole picture.
ImportFileResult ReadImportFile(const QString& path, QString* barcode, QStringList* extra,
                                const IdentificationSwitches& switches,
                                const std::function<void(int percent)>& progress = {},
                                bool makePreview = false, uint64_t reducedBudget = 0);

/// The JPEG scale denominator (1, 2, 4 or 8) ReadImportFile decodes a `width` × `height`
/// picture at for `reducedBudget`: the largest whose picture still holds the budget's pixels.
int ReducedImportScale(int64_t width, int64_t height, uint64_t reducedBudget);

/// A sentence for the user on why a file gave no picture (`result` of ReadImportFile).
QString ImportFailureText(HRESULT result);
