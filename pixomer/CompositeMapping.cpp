/*
 * Converts frames between a composite's units and client pixels, one axis at a time: subtract one
 * origin, scale, add the other. The scale is kept as units per pixel, so going to pixels divides
 * by it and going back multiplies. A frame's x and y are its centre. Rounding is a separate step
 * for frames already in pixels.
 */
#include "pixomer/CompositeMapping.h"

#include <cmath>

namespace pixomer
{
namespace
{
/// Pixels beyond this are no place of a control.
constexpr double kCoordinateLimit = 1 << 29;

/// A quarter or three-quarter turn swaps the axes; every other rotation scales like 0.
bool Swapped(double rotation)
{
    // trunc keeps the sign, so whole turns drop out both ways: 1.25 becomes 0.25 and -2.75 becomes
    // -0.75. These fractions are exact in binary, so == works.
    const double r = rotation - std::trunc(rotation);
    return r == 0.25 || r == 0.75 || r == -0.25 || r == -0.75;
}
} // namespace

void MappingSetFrame(CompositeMapping& m, const jvxImage::TJvxFrame& f, const RECT& r)
{
    if (f.rotation != 0)
        throw jvxImage::IllegalMappingParameter();
    // A frame 200 units wide over 100 pixels gives a scale of 2. Both sides of the rectangle are
    // divisors and must not be zero.
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    m.scale = MappingVector{f.units, f.width / w, f.height / h, 0};
    m.origin = MappingVector{f.units, f.x, f.y, 0};
    m.deviceOrigin = MappingVector{0, r.left + w * 0.5, r.top + h * 0.5, 0};
}

jvxImage::TJvxFrame MappingToView(const CompositeMapping& m, const jvxImage::TJvxFrame& f)
{
    const LONG units = m.scale.units;
    const double w = ConvertLength(f.width, f.units, units), h = ConvertLength(f.height, f.units, units);
    jvxImage::TJvxFrame out;
    out.units = 0;
    // After a quarter turn the frame's width lies along the y axis, so it takes the y scale.
    if (Swapped(f.rotation))
    {
        out.width = w / m.scale.y;
        out.height = h / m.scale.x;
    }
    else
    {
        out.width = w / m.scale.x;
        out.height = h / m.scale.y;
    }
    out.x = (ConvertLength(f.x, f.units, units) - m.origin.x) / m.scale.x + m.deviceOrigin.x;
    out.y = (ConvertLength(f.y, f.units, units) - m.origin.y) / m.scale.y + m.deviceOrigin.y;
    out.rotation = f.rotation;
    return out;
}

jvxImage::TJvxFrame MappingToUnits(const CompositeMapping& m, const jvxImage::TJvxFrame& f)
{
    if (f.units != 0)
        throw jvxImage::IllegalMappingUnits();
    jvxImage::TJvxFrame out;
    out.units = m.scale.units;
    if (Swapped(f.rotation))
    {
        out.width = f.width * m.scale.y;
        out.height = f.height * m.scale.x;
    }
    else
    {
        out.width = f.width * m.scale.x;
        out.height = f.height * m.scale.y;
    }
    out.x = (f.x - m.deviceOrigin.x) * m.scale.x + m.origin.x;
    out.y = (f.y - m.deviceOrigin.y) * m.scale.y + m.origin.y;
    out.rotation = f.rotation;
    return out;
}

RECT RoundFrameToRect(const jvxImage::TJvxFrame& f)
{
    const auto round = [](double v) { return LONG(v >= 0 ? v + 0.5 : v - 0.5); };
    const double l = f.x - f.width * 0.5, t = f.y - f.height * 0.5, r = l + f.width, b = t + f.height;
    // The limit also keeps the conversions to LONG below within range.
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b) ||
        std::fabs(l) > kCoordinateLimit || std::fabs(t) > kCoordinateLimit ||
        std::fabs(r) > kCoordinateLimit || std::fabs(b) > kCoordinateLimit)
        return RECT{};
    RECT out{round(l), round(t), round(r), round(b)};
    const LONG w = round(f.width), h = round(f.height);
    // Too wide: the edge that was rounded outward further moves back. Edges -0.5 and 0.5 round to
    // -1 and 1, but the width is 1; the tie moves the right edge, giving -1 to 0. Too narrow: the
    // edge rounded inward further moves out, so 0.6 to 3.2 goes from 1..3 to 0..3.
    if (out.right - out.left > w)
        (out.right - r >= l - out.left) ? --out.right : ++out.left;
    else if (out.right - out.left < w)
        (r - out.right > out.left - l) ? ++out.right : --out.left;
    if (out.bottom - out.top > h)
        (t - out.top >= out.bottom - b) ? ++out.top : --out.bottom;
    else if (out.bottom - out.top < h)
        (b - out.bottom >= out.top - t) ? ++out.bottom : --out.top;
    return out;
}
} // namespace pixomer
