// Camera files for the benchmarks: JPEG pictures as a camera writes them, with grain that
// compresses as a photograph does (not a smooth gradient), at a camera's fine quality, with an
// EXIF block holding make, model, dates and a 160 x 120 thumbnail.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport
{
/// A `width` x `height` camera JPEG file; `start` varies the picture (each value its own).
std::vector<uint8_t> CameraJpeg(int width, int height, uint32_t start);
} // namespace testsupport
