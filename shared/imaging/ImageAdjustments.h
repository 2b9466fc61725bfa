// ImageAdjustments: the optional extra adjustments of an image (quarter turns, flips, a LUT and
// sharpening), and their application to an engine bitmap.
#pragma once

#include "shared/imaging/LutRef.h"
#include "shared/imaging/SharpenValues.h"

#include <cstdint>

namespace jvxImage
{
struct IBitmap;
}

class ImageAdjustments
{
public:
    int32_t rotation = 0; // quarter turns 0..3, counter-clockwise
    bool flipY = false;   // the engine's FlipY
    bool flipX = false;   // the engine's FlipX
    LutRef lut;
    SharpenValues sharpen; // off, kernel 3, strength 100

    /// True when a rotation, a flip, a LUT object or sharpening is set.
    bool IsSet() const { return rotation != 0 || flipY || flipX || lut.HasLut() || sharpen.on; }
};

/// Applies flipY, flipX, the rotation, the LUT and sharpening, in this order, to `bitmap` in
/// place. False when a step fails or cannot be done (no bitmap, an engine without the needed
/// interface, a rotation outside 0..3); the steps before it stay applied.
bool ApplyImageAdjustments(jvxImage::IBitmap* bitmap, const ImageAdjustments& adjustments);
