// Arranging elements: the rotation of a point, a frame's rotated corners, aligning the selected
// elements on the last one and giving them its width, height or angle.
#pragma once

#include "platform/engine/IComposite.h"

#include <vector>

struct RotatedPoint
{
    double x = 0;
    double y = 0;
};

/// (x, y) turned about (cx, cy) by `turns`; quarter and half turns are exact, other angles are
/// rounded to five decimals.
RotatedPoint RotatePoint(double x, double y, double cx, double cy, double turns);
/// The rotated image of the frame's unrotated top-left and bottom-right corners.
RotatedPoint FrameMinCorner(const jvxImage::TJvxFrame& frame);
RotatedPoint FrameMaxCorner(const jvxImage::TJvxFrame& frame);

/// Horizontal: 0 none, 1 left, 2 right, 3 centres; vertical: 0 none, 1 top, 2 bottom, 3
/// centres. The reference is the last index; nothing with fewer than two.
void AlignElements(jvxImage::IComposite* layout, const std::vector<LONG>& indices, int horizontal,
                   int vertical);
/// Gives the elements the last one's width (keeping the side at the smaller x), height (the
/// side at the smaller y) or angle.
void MakeSameSize(jvxImage::IComposite* layout, const std::vector<LONG>& indices, bool width, bool height,
                  bool angle);
