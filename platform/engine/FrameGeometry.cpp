// Unit conversion, rotated bounds, pixel rounding, fitting and mapping of frames.
#include "platform/engine/FrameGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kMillimetresPerInch = 25.4;
constexpr double kTwipsPerInch = 1440;
// This is 1440 / 25.4, so going through inches gives the same length apart from rounding.
constexpr double kTwipsPerMillimetre = 56.69291338582677;

// Keeps the sign: 1.25 gives 0.25 and -1.25 gives -0.25. Taking whole turns off before the
// multiplication by 2 pi makes them give exactly cosine 1 and sine 0.
double Fraction(double turns)
{
    return turns - std::trunc(turns);
}

// Rounds half away from zero.
double RoundHalfAway(double value)
{
    return std::round(value);
}

bool IsQuarter(double f, double quarter)
{
    return f == quarter || f == quarter - 1;
}
} // namespace

double ConvertLength(double value, LONG from, LONG to)
{
    switch (from)
    {
    case kUnitInch:
        if (to == kUnitMillimetre)
            return value * kMillimetresPerInch;
        if (to == kUnitTwip)
            return value * kTwipsPerInch;
        break;
    case kUnitMillimetre:
        if (to == kUnitInch)
            return value / kMillimetresPerInch;
        if (to == kUnitTwip)
            return value * kTwipsPerMillimetre;
        break;
    case kUnitTwip:
        if (to == kUnitInch)
            return value / kTwipsPerInch;
        if (to == kUnitMillimetre)
            return value / kTwipsPerMillimetre;
        break;
    default:
        break;
    }
    return value;
}

double TurnCos(double turns)
{
    return std::cos(2 * std::numbers::pi * Fraction(turns));
}

double TurnSin(double turns)
{
    return std::sin(2 * std::numbers::pi * Fraction(turns));
}

jvxImage::TJvxFrame ConvertFrame(const jvxImage::TJvxFrame& frame, LONG units)
{
    jvxImage::TJvxFrame out = frame;
    ConvertFrameInPlace(out, units);
    return out;
}

void ConvertFrameInPlace(jvxImage::TJvxFrame& frame, LONG units)
{
    if (frame.units == units)
        return;
    frame.x = ConvertLength(frame.x, frame.units, units);
    frame.y = ConvertLength(frame.y, frame.units, units);
    frame.width = ConvertLength(frame.width, frame.units, units);
    frame.height = ConvertLength(frame.height, frame.units, units);
    // Set last, because the conversions above read the old unit from this field.
    frame.units = units;
}

// The frame's x and y are its centre, and e and f are half the width and height of the bounds. A 4
// × 2 frame at a quarter turn has s = 1 and c = 0 apart from rounding, so e = 1 and f = 2: bounds
// 2 wide and 4 high.
FrameBounds FrameEdges(const jvxImage::TJvxFrame& frame)
{
    const double s = std::fabs(TurnSin(frame.rotation));
    const double c = std::fabs(TurnCos(frame.rotation));
    const double e = (s * frame.height + c * frame.width) / 2;
    const double f = (s * frame.width + c * frame.height) / 2;
    return {frame.x - e, frame.x + e, frame.y - f, frame.y + f};
}

void SetFrameEdges(jvxImage::TJvxFrame& frame, double left, double right, double top, double bottom)
{
    // Taken before the size changes, since only the difference between these bounds and the wanted
    // ones is applied.
    const FrameBounds now = FrameEdges(frame);
    const double s = std::fabs(TurnSin(frame.rotation));
    const double c = std::fabs(TurnCos(frame.rotation));
    const double dW = (right - left) - (now.right - now.left);
    const double dH = (bottom - top) - (now.bottom - now.top);
    // At whole quarter turns the sine and cosine are 0 and 1 exactly, so the size takes the
    // change of one side only.
    const double f = Fraction(frame.rotation);
    const bool upright = f == 0 || IsQuarter(f, 0.5);
    const bool across = IsQuarter(f, 0.25) || IsQuarter(f, 0.75);
    if (upright)
    {
        frame.width += dW;
        frame.height += dH;
    }
    else if (across)
    {
        // Lying across, the frame's height runs along x. A 4 × 2 frame at a quarter turn has
        // bounds 2 wide; asking for 3 gives dW = 1, which makes its height 3.
        frame.width += dH;
        frame.height += dW;
    }
    else
    {
        // Both sides take a share of each change, so the resulting bounds need not equal the
        // wanted ones.
        frame.width += s * dH + c * dW;
        frame.height += s * dW + c * dH;
    }
    // The centre is that of the wanted bounds, whatever size came out above.
    frame.x = (left + right) / 2;
    frame.y = (top + bottom) / 2;
}

void RotatePoint(double& x, double& y, double cx, double cy, double turns)
{
    // Both offsets are taken before x is overwritten, since the new y depends on the old x.
    const double dx = x - cx;
    const double dy = y - cy;
    if (turns == 0)
        return;
    // With y downward, counter-clockwise takes the point (1, 0) about the origin to (0, -1). The
    // exact branches match only these values; -0.25 or 1.25 goes through the sine and cosine
    // below.
    if (turns == 0.25)
    {
        x = cx + dy;
        y = cy - dx;
        return;
    }
    if (turns == 0.5)
    {
        x = 2 * cx - x;
        y = 2 * cy - y;
        return;
    }
    if (turns == 0.75)
    {
        x = cx - dy;
        y = cy + dx;
        return;
    }
    const double c = TurnCos(turns);
    const double s = TurnSin(turns);
    // Rounding removes the noise of the sine and cosine, so (1, 0) turned by -0.25 about the
    // origin still lands on exactly (0, 1).
    auto round5 = [](double v) { return std::round(v * 1e5) / 1e5; };
    x = round5(cx + dx * c + dy * s);
    y = round5(cy + dy * c - dx * s);
}

jvxImage::TJvxFrame BoundingFrame(const jvxImage::TJvxFrame& frame)
{
    jvxImage::TJvxFrame out = frame;
    out.rotation = 0;
    const double r = frame.rotation;
    // A half turn covers the same rectangle, so only the rotation is dropped; a quarter turn swaps
    // the sides.
    if (r == 0 || r == 0.5)
        return out;
    if (r == 0.25 || r == 0.75)
    {
        std::swap(out.width, out.height);
        return out;
    }
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const double dx : {-frame.width / 2, frame.width / 2})
    {
        for (const double dy : {-frame.height / 2, frame.height / 2})
        {
            double x = frame.x + dx;
            double y = frame.y + dy;
            RotatePoint(x, y, frame.x, frame.y, r);
            // The extremes are kept as offsets from the centre. A 2 × 2 frame at 0.125 turns has
            // its corners at offsets of 1.41421 along the axes, giving a width and height of
            // 2.82842.
            x -= frame.x;
            y -= frame.y;
            minX = first ? x : std::min(minX, x);
            maxX = first ? x : std::max(maxX, x);
            minY = first ? y : std::min(minY, y);
            maxY = first ? y : std::max(maxY, y);
            first = false;
        }
    }
    out.width = maxX - minX;
    out.height = maxY - minY;
    out.x = frame.x + (minX + maxX) / 2;
    out.y = frame.y + (minY + maxY) / 2;
    return out;
}

namespace
{
// One axis of RoundFrameToRect: the exact low edge and size, the rule for a tie when too wide
// (low moves in when its outward error is strictly / at least the larger) and when too narrow.
void RoundAxis(double low, double size, bool lowInOnTie, bool lowOutOnTie, LONG& lo, LONG& hi)
{
    // A frame without a usable size (a layout of no size scaled into a window gives 0/0) has
    // no pixels; one beyond the coordinate range is held to it.
    if (!std::isfinite(low) || !std::isfinite(size))
    {
        lo = hi = 0;
        return;
    }
    // Edges within 2^29 either way are at most 2^30 apart, so the casts and the subtraction below
    // fit in a LONG.
    constexpr double kLimit = 1 << 29;
    const double exactLo = std::clamp(low, -kLimit, kLimit);
    const double exactHi = std::clamp(low + size, -kLimit, kLimit);
    // Measured again, so that the wanted size agrees with edges that were clamped.
    size = exactHi - exactLo;
    lo = static_cast<LONG>(RoundHalfAway(exactLo));
    hi = static_cast<LONG>(RoundHalfAway(exactHi));
    // Rounding the edges separately can give a size one pixel off the rounded size, which is what
    // must be kept so that a frame does not change size as it moves. From 0.25 with size 1.25 the
    // edges round to 0 and 2, but one pixel is wanted; the high edge moved out further, by 0.5
    // against 0.25, so it goes back to 1.
    LONG wanted = static_cast<LONG>(RoundHalfAway(size));
    // A size under half a pixel rounds to 0 and is held at one pixel with its sign; an exact 0
    // stays empty.
    if (wanted == 0)
        wanted = size > 0 ? 1 : (size < 0 ? -1 : 0);
    const LONG got = hi - lo;
    // Outward errors: how far each rounded edge moved away from the frame's inside.
    const double loOut = exactLo - lo;
    const double hiOut = hi - exactHi;
    // The two sizes differ by at most one pixel, so a single step on one edge is enough.
    if (got > wanted)
    {
        const bool moveLo = lowInOnTie ? loOut >= hiOut : loOut > hiOut;
        if (moveLo)
            ++lo;
        else
            --hi;
    }
    else if (got < wanted)
    {
        // Here the edge that moved further inwards goes back out. From 0.5 with size 1.5 the edges
        // round to 1 and 2, two pixels are wanted, and the low edge returns to 0.
        const double loIn = -loOut;
        const double hiIn = -hiOut;
        const bool moveLo = lowOutOnTie ? loIn >= hiIn : loIn > hiIn;
        if (moveLo)
            --lo;
        else
            ++hi;
    }
}
} // namespace

RECT RoundFrameToRect(const jvxImage::TJvxFrame& frame)
{
    RECT r{};
    // Horizontally a tie moves the right edge in and the left edge out; vertically a tie moves
    // the top down and the bottom down.
    RoundAxis(frame.x - frame.width / 2, frame.width, false, true, r.left, r.right);
    // A centre of 1 and a size of 1.25 span 0.375 to 1.625, which rounds to two pixels where one
    // is wanted, with equal errors. Along x that becomes 0 to 1, along y 1 to 2.
    RoundAxis(frame.y - frame.height / 2, frame.height, true, false, r.top, r.bottom);
    return r;
}

jvxImage::TJvxFrame FrameScale(const jvxImage::TJvxFrame& parent, const LayoutSize& size)
{
    if (parent.units == kUnitRelative)
        throw jvxImage::IllegalParentFrameUnits();
    LayoutSize s = size;
    if (s.unit == kUnitRelative)
    {
        s.width = parent.width * size.width;
        s.height = parent.height * size.height;
        s.unit = parent.units;
        // Recurses once at most: the size now has the parent's units, which were found not to be
        // relative.
        return FrameScale(parent, s);
    }
    double w = s.width;
    double h = s.height;
    // These units have no physical length, so the numbers are taken as they are and only their
    // ratio counts.
    const bool plain = s.unit == kUnitNone || s.unit == kUnitAbstract || parent.units == kUnitNone ||
                       parent.units == kUnitAbstract;
    if (!plain)
    {
        w = ConvertLength(w, s.unit, parent.units);
        h = ConvertLength(h, s.unit, parent.units);
    }
    // The smaller factor fits both sides: 4 × 2 in a 10 × 10 parent has factors 2.5 and 5 and
    // becomes 10 × 5. In a parent with a size, 0 × 0 gives a NaN frame, which RoundFrameToRect
    // turns into an empty rectangle.
    const double sx = parent.width / w;
    const double sy = parent.height / h;
    const double scale = std::min(sx, sy);
    jvxImage::TJvxFrame out = parent;
    out.width = scale * w;
    out.height = scale * h;
    return out;
}

jvxImage::TJvxFrame FrameFromRect(const RECT& rect, double rotation)
{
    jvxImage::TJvxFrame f;
    f.units = kUnitNone;
    // Widened to double before adding or subtracting, so extreme coordinates cannot overflow a
    // LONG.
    f.x = (static_cast<double>(rect.left) + rect.right) / 2;
    f.y = (static_cast<double>(rect.top) + rect.bottom) / 2;
    f.width = static_cast<double>(rect.right) - rect.left;
    f.height = static_cast<double>(rect.bottom) - rect.top;
    f.rotation = rotation;
    return f;
}

void BuildMapping(CompositeMapping& mapping, const jvxImage::TJvxFrame& frame, const RECT& rect)
{
    if (frame.rotation != 0)
        throw jvxImage::IllegalMappingParameter();
    const double width = static_cast<double>(rect.right) - rect.left;
    const double height = static_cast<double>(rect.bottom) - rect.top;
    mapping.bounds = rect;
    mapping.frame = frame;
    // The scale is layout units per pixel: a frame 200 wide on a rectangle 400 wide gives 0.5.
    // Both origins are centres, so the middle of the frame falls on the middle of the rectangle.
    mapping.scale = {frame.units, frame.width / width, frame.height / height, 0};
    mapping.origin = {frame.units, frame.x, frame.y, 0};
    mapping.deviceOrigin = {kUnitNone, (static_cast<double>(rect.left) + rect.right) / 2,
                            (static_cast<double>(rect.top) + rect.bottom) / 2, 0};
}

void MapLayoutPoint(const CompositeMapping& mapping, double x, double y, double& px, double& py)
{
    // With that scale, a frame centre of 100 and a rectangle from 0 to 400, x = 150 lands on 200 +
    // 50 / 0.5 = 300.
    px = mapping.deviceOrigin.x + (x - mapping.origin.x) / mapping.scale.x;
    py = mapping.deviceOrigin.y + (y - mapping.origin.y) / mapping.scale.y;
}

// Compared exactly, without tolerance, so a rounding difference from the conversion counts as a
// change. Units with no conversion between them compare by number alone, and the fourth value is
// never converted.
bool LayoutSizeDiffers(const LayoutSize& newSize, const LayoutSize& stored)
{
    return newSize.width != ConvertLength(stored.width, stored.unit, newSize.unit) ||
           newSize.height != ConvertLength(stored.height, stored.unit, newSize.unit) ||
           newSize.fourth != stored.fourth;
}

// One object may give different pointers for different interfaces, but COM requires the same
// IUnknown pointer each time. A failed query counts as null, and null sorts first. The order
// follows addresses, so it means nothing beyond the objects' lifetime.
int CompareComIdentity(IUnknown* a, IUnknown* b)
{
    auto identity = [](IUnknown* object) -> IUnknown*
    {
        if (!object)
            return nullptr;
        IUnknown* unknown = nullptr;
        if (FAILED(object->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&unknown))) || !unknown)
            return nullptr;
        unknown->Release(); // only the address is compared
        return unknown;
    };
    const auto pa = reinterpret_cast<uintptr_t>(identity(a));
    const auto pb = reinterpret_cast<uintptr_t>(identity(b));
    return pa == pb ? 0 : (pa > pb ? 1 : -1);
}
