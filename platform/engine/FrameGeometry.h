// Length units, the layout size and point records, and the frame geometry the design model, the
// canvas and the render devices share: unit conversion of frames, the bounds of a rotated frame,
// setting a frame from bounds, rounding a frame to pixels, fitting a size into a frame and the
// mapping between a layout frame and a window rectangle.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/ITextImage.h"
#include "platform/win/Geometry.h"

#include <cstdint>
#include <exception>

/// The 32-bit unit code of sizes, frames, points and distances.
enum LengthUnit : LONG
{
    kUnitNone = 0,     ///< used unconverted (window pixels)
    kUnitAbstract = 1, ///< abstract units of the abstract layouts
    kUnitRelative = 2, ///< a fraction of the parent frame
    kUnitInch = 3,
    kUnitMillimetre = 4,
    kUnitTwip = 5, ///< 1/1440 inch
};

/// The size of a layout (32 bytes, exchanged with the engine): units, width, height and a fourth
/// value that this program sets to 0 and otherwise passes through.
struct LayoutSize
{
    LONG unit = 0;
    double width = 0;
    double height = 0;
    double fourth = 0;

    friend bool operator==(const LayoutSize&, const LayoutSize&) = default;
};
static_assert(sizeof(LayoutSize) == 32);

/// A point of a layout from its top-left corner, in the layout's units (24 bytes).
struct LayoutPoint
{
    LONG units = 0;
    double x = 0;
    double y = 0;
};
static_assert(sizeof(LayoutPoint) == 24);

/// Converts among inch, millimetre and twip; every other pair, the same unit included, gives
/// the value unchanged.
double ConvertLength(double value, LONG from, LONG to);

/// The cosine and sine of a rotation in turns: of 2 pi f, f the angle less its integer part
/// taken toward zero.
double TurnCos(double turns);
double TurnSin(double turns);

namespace jvxImage
{
/// The engine's geometry failures; what() gives the text.
class jvximage_exception : public std::exception
{
public:
    explicit jvximage_exception(const char* text) : m_text(text) {}
    const char* what() const noexcept override { return m_text; }

private:
    const char* m_text;
};
/// "Illegal mapping parameter": a mapping from a rotated frame.
class IllegalMappingParameter : public jvximage_exception
{
public:
    IllegalMappingParameter() : jvximage_exception("Illegal mapping parameter") {}
};
/// "Illegal parent frame units": fitting into a relative parent frame.
class IllegalParentFrameUnits : public jvximage_exception
{
public:
    IllegalParentFrameUnits() : jvximage_exception("Illegal parent frame units") {}
};
} // namespace jvxImage

/// The axis-aligned bounds of a frame.
struct FrameBounds
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

/// The frame in `units`: a copy when they are its own; else centre and size converted with
/// ConvertLength, the rotation kept.
jvxImage::TJvxFrame ConvertFrame(const jvxImage::TJvxFrame& frame, LONG units);
void ConvertFrameInPlace(jvxImage::TJvxFrame& frame, LONG units);

/// The axis-aligned bounds of the rotated frame.
FrameBounds FrameEdges(const jvxImage::TJvxFrame& frame);
/// Moves and resizes the frame towards the bounds, keeping its rotation; exact for whole
/// quarter turns, by projection otherwise.
void SetFrameEdges(jvxImage::TJvxFrame& frame, double left, double right, double top, double bottom);
/// The point rotated about the centre by an angle in turns (counter-clockwise, y downward):
/// whole quarter turns exactly, any other angle with TurnCos and TurnSin, each coordinate
/// rounded to 5 decimal places.
void RotatePoint(double& x, double& y, double cx, double cy, double turns);
/// The unrotated frame around the rotated one (same units and centre); the corners of a frame
/// turned by other than a quarter are rotated with RotatePoint.
jvxImage::TJvxFrame BoundingFrame(const jvxImage::TJvxFrame& frame);
/// The frame rounded to pixels, the rounded width and height kept as the frame's own rounded
/// size (a size below a pixel gives one pixel).
RECT RoundFrameToRect(const jvxImage::TJvxFrame& frame);
/// The largest frame of the size's aspect ratio within the parent, centred on it, with the
/// parent's units and rotation. A parent in units 2 throws IllegalParentFrameUnits.
jvxImage::TJvxFrame FrameScale(const jvxImage::TJvxFrame& parent, const LayoutSize& size);
/// A frame of units 0 on the rectangle.
jvxImage::TJvxFrame FrameFromRect(const RECT& rect, double rotation);
/// The mapping of an unrotated frame onto the rectangle; a rotated frame throws
/// IllegalMappingParameter and leaves the mapping as it was.
void BuildMapping(CompositeMapping& mapping, const jvxImage::TJvxFrame& frame, const RECT& rect);
/// The pixel of a layout point under a mapping that BuildMapping made.
void MapLayoutPoint(const CompositeMapping& mapping, double x, double y, double& px, double& py);
/// True when the new size differs from the stored one converted into the new units.
bool LayoutSizeDiffers(const LayoutSize& newSize, const LayoutSize& stored);
/// Orders two objects by COM identity (their IUnknown): 0 same object, 1 or -1; null is 0.
int CompareComIdentity(IUnknown* a, IUnknown* b);
