// A frame carried in a VARIANT, as the canvas hands it to its owner to adjust: a VT_ARRAY |
// VT_I1 array of the frame's 48 bytes.
#pragma once

#include "platform/com/Variant.h"
#include "platform/engine/ITextImage.h"

/// The frame from the VARIANT (followed when it is a reference to a VARIANT): an array of exactly
/// 48 bytes is the frame, an array of another size gives the default frame; anything that is no
/// array throws std::invalid_argument ("Invalid argument").
void FrameFromVariant(jvxImage::TJvxFrame& frame, const VARIANT& value);
/// Puts the frame into `value` (cleared first); std::bad_alloc when the array cannot be made.
void FrameToVariant(const jvxImage::TJvxFrame& frame, VARIANT& value);
