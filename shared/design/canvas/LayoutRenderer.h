// LayoutRenderer: draws a layout's elements in their order into a painter under a mapping:
// pictures (bitmaps and raster graphics) scaled into their frames and turned with them, nested
// layouts in their frames, and the engine's own drawing of elements that draw themselves (text).
// It stands in for the colour-managed render devices, drawing as sRGB.
#pragma once

#include "platform/engine/IComposite.h"

#include <QRect>

class QPainter;

/// Draws the elements of `layout` that meet `clip` (device pixels); the layout's background is the
/// caller's. Failures of single elements leave them out.
void DrawLayout(QPainter& painter, jvxImage::IComposite* layout, const CompositeMapping& mapping,
                const QRect& clip);
