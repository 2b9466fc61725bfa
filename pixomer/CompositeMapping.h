// The mapping between a composite image's own units and the control's client pixels: setting a
// mapping from a frame and a pixel rectangle, and converting frames to view pixels and back.
#pragma once

#include "platform/engine/FrameGeometry.h"

namespace jvxImage
{
/// "Illegal mapping units": converting a frame that is not in view pixels into units.
class IllegalMappingUnits : public jvximage_exception
{
public:
    IllegalMappingUnits() : jvximage_exception("Illegal mapping units") {}
};
} // namespace jvxImage

namespace pixomer
{
/// Sets the scale, unit origin and pixel origin of `m` so that the unrotated frame `f` covers the
/// rectangle `r` (the mapping's frame and rectangle stay). A rotated frame throws
/// IllegalMappingParameter.
void MappingSetFrame(CompositeMapping& m, const jvxImage::TJvxFrame& f, const RECT& r);
/// The frame in view pixels (units 0); rotations other than quarter turns scale like 0.
jvxImage::TJvxFrame MappingToView(const CompositeMapping& m, const jvxImage::TJvxFrame& f);
/// A frame in view pixels in the mapping's units; any other units throw IllegalMappingUnits.
jvxImage::TJvxFrame MappingToUnits(const CompositeMapping& m, const jvxImage::TJvxFrame& f);
/// The control's rounding of a view frame to pixels: each edge rounded half away from zero, then
/// one edge moved so that the side is the rounded size; a side that rounds to 0 is empty (the
/// engine's rounding, which the global RoundFrameToRect does, keeps one pixel). A frame without
/// a finite place or size has no pixels.
RECT RoundFrameToRect(const jvxImage::TJvxFrame& frame);
} // namespace pixomer
