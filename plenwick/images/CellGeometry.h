// The geometry and byte tables of the image cells: aspect ratios oriented like a picture, the
// crop applied to a frame, points mapped into a bitmap, the zoomed rectangle of the chroma-key
// tool, and the lightening table of the label drawing (the mask blend table is in
// shared/controls/CellPaint.h).
#pragma once

#include "platform/engine/ITextImage.h"
#include "platform/win/Geometry.h"
#include "plenwick/document/AspectRatios.h"
#include "shared/controls/CellPaint.h"
#include "shared/imaging/CropScale.h"

#include <cstdint>
#include <utility>

/// The pair turned like a picture of `width` x `height`: the larger number is the width when
/// the picture is wider than high, else the height.
std::pair<int32_t, int32_t> OrientLike(int32_t a, int32_t b, int width, int height);

/// The ratio pair of the entry whose ratio is closest to width / height, oriented like the
/// picture (only enabled entries when `enabledOnly`); the picture's own size when none
/// qualifies. Equally close entries: the first wins.
std::pair<int32_t, int32_t> FindClosestAspectRatio(const AspectRatios& ratios, int width, int height,
                                                   bool enabledOnly);

/// The frame moved by (x offset x width, y offset x height), its width and height multiplied
/// by the scale.
jvxImage::TJvxFrame ApplyToFrame(const CropScale& cropScale, const jvxImage::TJvxFrame& frame);

/// A point of a drawn picture rectangle as a pixel of a bitmap of `size`.
POINT MapPointToSize(POINT point, const RECT& rect, SIZE size);

/// The rectangle shown at `zoom` with the pan (fractions of the shown size) about its centre.
RECT GetZoomedRect(const RECT& rect, double zoom, double panX, double panY);

/// [v] = 224 + v x 31 / 256: the light ground of the file-name label.
const uint8_t (&LighteningTable())[256];
