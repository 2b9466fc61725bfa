// Functions on engine bitmaps that the document and both back ends share, and height texts.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <QString>

#include <cstdint>

class MD5;
struct IStream;

/// The program-wide choice between the engine's two resize operations (set: the fast one).
void SetFastResize(bool fast);
bool GetFastResize();

/// A bitmap reduced to fit `budget` bytes at `bytesPerPixel`, converted to `depth`. Budget 0
/// or a bitmap that already fits gives the source itself unless `forceCopy`; a bitmap of zero
/// width or height is never scaled. Any failure gives null.
BitmapPtr FitBitmapToBudget(jvxImage::IBitmap* source, uint64_t budget, int bytesPerPixel, int depth,
                            bool forceCopy);
BitmapPtr ConvertBitmapToRgb24(jvxImage::IBitmap* source, uint64_t budget, bool forceCopy);
BitmapPtr ConvertBitmapTo8Bit(jvxImage::IBitmap* source, uint64_t budget, bool forceCopy);

/// A bitmap read from a stream that holds a picture file or the engine's stream form; null
/// for an empty stream or one that does not load.
BitmapPtr LoadBitmapFromStream(IStream* stream);

/// Writes the bitmap as JPEG bytes into `output` (quality 75; with `level` not 0 and a
/// bitmap that did not come from a JPEG, quality 10 and sub-format level + 1). The encoding
/// goes through a file in a private temporary folder that is removed in every case. False
/// for a null bitmap or any failure.
bool EncodeBitmapAsJpeg(jvxImage::IBitmap* bitmap, IStream* output, int level);

/// Feeds every raster line of the bitmap into `md5` (or an own digest when null). False for
/// a null bitmap or when the processing fails before a line arrived.
bool HashBitmap(jvxImage::IBitmap* bitmap, MD5* md5);

/// Feet and inches ("5'6\"", "5-") as whole centimetres; a text without that form gives its
/// leading whole number (0 when none).
int ParseHeightText(const QString& text);
