// The thumbnails and previews of image pictures that both back ends make the same way: a
// 24-bit copy within a byte budget with the picture's adjustments, never sharpened.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <cstdint>

class ImageAdjustments;

/// A new 24-bit copy of `picture` reduced so that width × height × 3 fit `budget` (0 keeps the
/// size; never enlarged), with `adjustments` (when given) applied except the sharpening. Null
/// when the copy cannot be made. `adjusted`, when given, is false when applying failed.
BitmapPtr MakeAdjustedThumbnail(jvxImage::IBitmap* picture, uint64_t budget,
                                const ImageAdjustments* adjustments, bool* adjusted = nullptr);
