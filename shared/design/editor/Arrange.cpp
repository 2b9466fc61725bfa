/*
 * Fits items of a layout to the last one in a list of indices, in position or in size and angle. A
 * frame is a centre, a size and a rotation in turns, so its corners are found by rotating them
 * about the centre. The reference frame is read once before the loop, and each other item is then
 * read, changed and written back. With fewer than two indices nothing happens, even for a null
 * layout.
 */
#include "shared/design/editor/Arrange.h"

#include "platform/com/ComError.h"

#include <cmath>
#include <numbers>

namespace
{
double RoundFive(double value)
{
    return std::round(value * 100000.0) / 100000.0;
}
} // namespace

RotatedPoint RotatePoint(double x, double y, double cx, double cy, double turns)
{
    // Quarter turns are computed without sine and cosine, so they stay free of their rounding
    // error. An offset of (1, 0) becomes (0, -1) at 0.25.
    if (turns == 0)
        return {x, y};
    if (turns == 0.25)
        return {cx + (y - cy), cy - (x - cx)};
    if (turns == 0.5)
        return {2 * cx - x, 2 * cy - y};
    if (turns == 0.75)
        return {cx - (y - cy), cy + (x - cx)};
    const double fraction = turns - std::trunc(turns);
    const double t = 2 * std::numbers::pi * fraction;
    return {RoundFive((x - cx) * std::cos(t) + cx + (y - cy) * std::sin(t)),
            RoundFive((y - cy) * std::cos(t) + cy - (x - cx) * std::sin(t))};
}

// This corner turns with the frame and is not that of a bounding box: at half a turn it has the
// greater x and y.
RotatedPoint FrameMinCorner(const jvxImage::TJvxFrame& f)
{
    return RotatePoint(f.x - f.width / 2, f.y - f.height / 2, f.x, f.y, f.rotation);
}

RotatedPoint FrameMaxCorner(const jvxImage::TJvxFrame& f)
{
    return RotatePoint(f.x + f.width / 2, f.y + f.height / 2, f.x, f.y, f.rotation);
}

void AlignElements(jvxImage::IComposite* layout, const std::vector<LONG>& indices, int horizontal,
                   int vertical)
{
    if (indices.size() < 2)
        return;
    if (!layout)
        _com_issue_error(E_POINTER);
    jvxImage::TJvxFrame r;
    ComCheck(layout->GetItemFrame(indices.back(), &r));
    for (size_t i = 0; i + 1 < indices.size(); ++i)
    {
        jvxImage::TJvxFrame f;
        ComCheck(layout->GetItemFrame(indices[i], &f));
        double dx = 0;
        double dy = 0;
        if (horizontal == 1)
            dx = FrameMinCorner(r).x - FrameMinCorner(f).x;
        else if (horizontal == 2)
            dx = FrameMaxCorner(r).x - FrameMaxCorner(f).x;
        else if (horizontal == 3)
            dx = r.x - f.x;
        if (vertical == 1)
            dy = FrameMinCorner(r).y - FrameMinCorner(f).y;
        else if (vertical == 2)
            dy = FrameMaxCorner(r).y - FrameMaxCorner(f).y;
        else if (vertical == 3)
            dy = r.y - f.y;
        f.x += dx;
        f.y += dy;
        ComCheck(layout->SetItemFrame(indices[i], &f));
    }
}

void MakeSameSize(jvxImage::IComposite* layout, const std::vector<LONG>& indices, bool width, bool height,
                  bool angle)
{
    if (indices.size() < 2)
        return;
    if (!layout)
        _com_issue_error(E_POINTER);
    jvxImage::TJvxFrame r;
    ComCheck(layout->GetItemFrame(indices.back(), &r));
    for (size_t i = 0; i + 1 < indices.size(); ++i)
    {
        jvxImage::TJvxFrame f;
        ComCheck(layout->GetItemFrame(indices[i], &f));
        if (width)
        {
            // x is the centre, so half the growth is added to hold the lower edge of an unrotated
            // item: centre 10, width 4 to 10 gives 13, and the edge stays at 8.
            f.x += (r.width - f.width) / 2;
            f.width = r.width;
        }
        if (height)
        {
            f.y += (r.height - f.height) / 2;
            f.height = r.height;
        }
        if (angle)
            f.rotation = r.rotation;
        ComCheck(layout->SetItemFrame(indices[i], &f));
    }
}
