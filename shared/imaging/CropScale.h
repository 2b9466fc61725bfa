// CropScale: the crop offset and scale of an image (per image and per image view), its
// rounding rules and its Archive form.
#pragma once

#include "platform/win/Geometry.h"

#include <cstdint>

class Archive;

/// Offsets are fractions of the picture's width and height, the scale a size factor.
class CropScale
{
public:
    static constexpr double OffsetMin = -1.5, OffsetMax = 1.5;
    static constexpr double ScaleMin = 0.15, ScaleMax = 5.0;

    double x = 0.0;     // horizontal offset as a fraction of the width
    double y = 0.0;     // vertical offset as a fraction of the height (positive moves down)
    double scale = 1.0; // size factor, 1.0 unchanged
    bool fit = false;   // the crop keeps the aspect ratio fitWidth : fitHeight
    int32_t fitWidth = 1;
    int32_t fitHeight = 1;

    /// The values rounded to hundredths when they all stay in range, else the given values
    /// clamped; the two sizes are stored and `fit` is set (used for database rows).
    static CropScale FromValues(double x, double y, double scale, int32_t fitWidth, int32_t fitHeight);

    /// One relative step: offsets added, scale multiplied, each rounded to hundredths; kept only
    /// when the result lies in range, otherwise this record stays as it was. Returns the
    /// record after the step.
    CropScale Offset(double dx, double dy, double factor);

    /// The rectangle moved by (width * x, height * y), then each side moved outward by
    /// (scale - 1) / 2 of the width (left, right) or height (top, bottom); offsets truncated.
    RECT ApplyToRect(const RECT& rect) const;
};

/// A crop with the values rounded to hundredths when they all stay in range, else the given
/// values clamped (NaN reads as the default); fit false, both sizes 1.
CropScale MakeCropScale(double x, double y, double scale);

/// v to two decimals, half away from zero.
double RoundToHundredths(double v);

/// Reads schema (high byte 1) and the three doubles; fit and sizes keep their values.
/// Throws Archive::BadSchema for another schema, Archive::EndOfFile on a short read.
void ReadCropScale(Archive& ar, CropScale& cs);
/// Writes schema 0x0100 and x, y, scale (the form that image records embed).
void WriteCropScale(Archive& ar, const CropScale& cs);
