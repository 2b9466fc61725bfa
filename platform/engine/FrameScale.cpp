/*
 * Scales a frame's size, keeping its aspect ratio, until it just covers a reference frame, whose
 * centre, units and rotation the result takes.
 */
#include "platform/engine/FrameScale.h"

#include <algorithm>

namespace jvxImage
{
namespace
{
// The length of one unit in inches for the physical units 3 (inch), 4 (millimetre), 5 (twip).
double InchesPerUnit(LONG units)
{
    switch (units)
    {
    case 3:
        return 1.0;
    case 4:
        return 1.0 / 25.4;
    case 5:
        return 1.0 / 1440.0;
    default:
        // Zero marks a unit without physical length; CoverScale then uses the numbers unconverted.
        return 0.0;
    }
}
} // namespace

TJvxFrame CoverScale(const TJvxFrame& reference, const TJvxFrame& other)
{
    if (reference.units == 2)
        throw IllegalParentFrameUnits();
    double width = other.width, height = other.height;
    if (other.units == 2)
    {
        width *= reference.width;
        height *= reference.height;
    }
    else if (InchesPerUnit(other.units) > 0 && InchesPerUnit(reference.units) > 0)
    {
        const double factor = InchesPerUnit(other.units) / InchesPerUnit(reference.units);
        width *= factor;
        height *= factor;
    }
    TJvxFrame result = reference;
    // Without a usable size there is no ratio to keep, and the reference itself is returned.
    if (width <= 0 || height <= 0)
        return result;
    // The larger factor leaves no gap: 4 × 2 over 10 × 10 has factors 2.5 and 5 and becomes 20 ×
    // 10.
    const double scale = std::max(reference.width / width, reference.height / height);
    result.width = width * scale;
    result.height = height * scale;
    return result;
}
} // namespace jvxImage
