// Writers of small PNG, TIFF and BMP files for the engine's tests, made with libpng and libtiff
// directly (so the engine's readers are checked against the reference writers) and by hand.
#pragma once

#include "platform/engine/PixelBuffer.h"

#include <cstdint>
#include <vector>

namespace enginetest
{
/// PNG of the picture; `channels` 1 (grey from the blue byte), 3 or 4 (alpha from `alpha`).
std::vector<uint8_t> MakePng(const jvxImage::PixelBuffer& picture, int channels,
                             const std::vector<uint8_t>& alpha = {}, bool interlaced = false);
/// TIFF of the picture; `channels` 1 (grey from the blue byte) or 3; `compression` a libtiff
/// COMPRESSION_ value; `tiled` writes 16 × 16 tiles instead of strips.
std::vector<uint8_t> MakeTiff(const jvxImage::PixelBuffer& picture, int channels, int compression,
                              bool tiled = false);
/// Uncompressed BMP: 24 bits, or 8 bits with a 256-grey palette (grey from the blue byte).
std::vector<uint8_t> MakeBmp(const jvxImage::PixelBuffer& picture, int bits, bool topDown = false);
} // namespace enginetest
