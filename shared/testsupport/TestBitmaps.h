// Engine bitmaps with known pixels for the tests of the layers above the engine: byte
// patterns, a gradient, and bitmaps and graphics made from small BMP files.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IBitmap.h"
#include "platform/engine/IGraphic.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

namespace testsupport
{
/// A 24-bit bitmap whose byte i (row padding included) is (i × step + shade), with a mask plane
/// when `mask` is 0 to 255 (every mask byte that value).
ComPtr<jvxImage::IBitmap> MakeBitmap(int32_t width, int32_t height, uint8_t step = 7, uint8_t shade = 0,
                                     int mask = -1);

/// An 8-bit grey bitmap whose byte i is (i × step).
ComPtr<jvxImage::IBitmap> MakeGreyBitmap(int32_t width, int32_t height, uint8_t step = 7);

/// A 24-bit bitmap whose byte i is (i / 3 × step + i % 3 × 50): pixel p's channels differ by 50.
ComPtr<jvxImage::IBitmap> MakeChannelBitmap(int32_t width, int32_t height, uint8_t step = 7);

/// A 24-bit gradient: pixel (x, y) is blue x × 3, green `green`, red y × 5; with `masked` a mask
/// plane whose byte i is (i × 11).
ComPtr<jvxImage::IBitmap> MakeGradientBitmap(int32_t width, int32_t height, bool masked = false,
                                             uint8_t green = 90);

/// A 24-bit bottom-up BMP file whose byte x of row y (rows as stored, the bottom one first,
/// without their padding) is byteAt(x, y).
QByteArray BmpFile(int width, int height, const std::function<uint8_t(int x, int y)>& byteAt,
                   int32_t pixelsPerMetre = 0);

/// A BmpFile at 72 dpi whose pixel x of row y is blue shade + x, green shade + 2y, red
/// shade ^ (x + y).
QByteArray BmpFile(int width, int height, uint8_t shade);

/// A new engine bitmap loaded from the BMP file.
ComPtr<jvxImage::IBitmap> LoadBitmap(const QByteArray& file);

/// LoadBitmap(BmpFile(width, height, shade)).
ComPtr<jvxImage::IBitmap> MakeBmpBitmap(int width, int height, uint8_t shade);

/// A new engine graphic loaded from BmpFile(3, 2, shade), written at `path`.
ComPtr<jvxImage::IGraphic> MakeGraphic(const QString& path, uint8_t shade);

/// The engine's stream form of `bitmap` with the given extra-data option.
QByteArray StreamForm(jvxImage::IBitmap* bitmap, LONG extra);

/// The bitmap's width; -1 for none.
LONG WidthOf(jvxImage::IBitmap* bitmap);
inline LONG WidthOf(const ComPtr<jvxImage::IBitmap>& bitmap)
{
    return WidthOf(bitmap.Get());
}

/// The bitmap's width and height; {0, 0} for none.
std::pair<LONG, LONG> SizeOf(jvxImage::IBitmap* bitmap);
inline std::pair<LONG, LONG> SizeOf(const ComPtr<jvxImage::IBitmap>& bitmap)
{
    return SizeOf(bitmap.Get());
}

/// Whether the bitmap has a mask plane; false for none.
bool HasMask(jvxImage::IBitmap* bitmap);

/// Equal size, depth and pixels, row by row (the padding of the rows is not compared); false
/// when either is missing.
bool SamePixels(jvxImage::IBitmap* a, jvxImage::IBitmap* b);

/// SamePixels, and the same mask plane or none on both.
bool SamePixelsAndMask(jvxImage::IBitmap* a, jvxImage::IBitmap* b);
} // namespace testsupport
