// The cover scaling of element frames: a frame of one size grown or shrunk until it covers
// another, in the other's units and position.
#pragma once

#include "platform/engine/FrameGeometry.h"
#include "platform/engine/ITextImage.h"

namespace jvxImage
{
/// A frame with the units and position of `reference` whose size is the size of `other` times
/// the larger of (reference width / other width) and (reference height / other height). The
/// other frame's size is first brought into the reference's units: units 0 and 1 are taken as
/// they are, relative units (2) are multiplied by the reference's size, inches, millimetres and
/// twips (3, 4, 5) are converted when the reference is in one of those units. A reference in
/// units 2 throws IllegalParentFrameUnits; an other frame of zero width or height gives the
/// reference itself.
TJvxFrame CoverScale(const TJvxFrame& reference, const TJvxFrame& other);
} // namespace jvxImage
