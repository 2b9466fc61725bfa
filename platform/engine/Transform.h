// Pixel operations on a PixelBuffer: scaling, quarter and fine turns, flips, sharpening, tone
// curves, saturation and hue keying. Each moves the mask plane along with the pixels.
#pragma once

#include "platform/engine/PixelBuffer.h"

#include <cstdint>

namespace jvxImage
{
/// Nearest-pixel scaling. E_INVALIDARG for a size outside the limits or 0.
HRESULT ScaleFast(PixelBuffer& buffer, int32_t width, int32_t height);
/// Area-average scaling when shrinking, bilinear when enlarging (each axis on its own).
HRESULT ScaleSmooth(PixelBuffer& buffer, int32_t width, int32_t height);
/// The same scalings into `out`, leaving `source` as it is (`out` may be `source`); `out` is
/// unchanged on failure.
HRESULT ScaleFast(const PixelBuffer& source, PixelBuffer& out, int32_t width, int32_t height);
HRESULT ScaleSmooth(const PixelBuffer& source, PixelBuffer& out, int32_t width, int32_t height);
/// Clockwise quarter turns (any integer; taken modulo 4). Exact: no pixel is resampled.
HRESULT RotateQuarters(PixelBuffer& buffer, int quarters);
/// Clockwise turn by `turn` (fraction of a turn) about the centre, same size, bilinear; places
/// that fall outside the source get `fill` (0x00BBGGRR) and a transparent mask.
HRESULT RotateFine(PixelBuffer& buffer, double turn, uint32_t fill);
void FlipHorizontal(PixelBuffer& buffer);
void FlipVertical(PixelBuffer& buffer);
/// Unsharp mask with a box blur of `kernel` (3, 5 or 7) and `strength` percent.
HRESULT Sharpen(PixelBuffer& buffer, int kernel, int strength);
/// Four 256-entry curves: master, red, green, blue (grey pictures use the master curve only).
void ApplyToneCurves(PixelBuffer& buffer, const uint8_t table[1024]);
/// Moves each colour away from (factor above 1) or toward (below 1) its luma.
void AdjustSaturation(PixelBuffer& buffer, float factor);
/// Lowers the mask where the hue is near `hue` (see IBitmap::HueKey); creates the mask if needed.
HRESULT HueKeyMask(PixelBuffer& buffer, float hue, float angle1, float angle2, float fraction1,
                   float fraction2);
} // namespace jvxImage
