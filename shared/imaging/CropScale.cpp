// CropScale: rounding to hundredths, range rules and relative steps.
#include "shared/imaging/CropScale.h"

#include "shared/foundation/Archive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
bool OffsetOk(double v) { return v >= CropScale::OffsetMin && v <= CropScale::OffsetMax; }
bool ScaleOk(double v) { return v >= CropScale::ScaleMin && v <= CropScale::ScaleMax; }

double Clamped(double v, double lo, double hi, double ifNan)
{
    return std::isnan(v) ? ifNan : std::clamp(v, lo, hi);
}

void StoreRoundedOrClamped(CropScale& cs, double x, double y, double scale)
{
    const double rx = RoundToHundredths(x), ry = RoundToHundredths(y), rs = RoundToHundredths(scale);
    if (ScaleOk(rs) && OffsetOk(rx) && OffsetOk(ry))
    {
        cs.x = rx;
        cs.y = ry;
        cs.scale = rs;
    }
    else
    {
        cs.x = Clamped(x, CropScale::OffsetMin, CropScale::OffsetMax, 0.0);
        cs.y = Clamped(y, CropScale::OffsetMin, CropScale::OffsetMax, 0.0);
        cs.scale = Clamped(scale, CropScale::ScaleMin, CropScale::ScaleMax, 1.0);
    }
}
} // namespace

double RoundToHundredths(double v)
{
    const double h = 100.0 * v;
    return std::trunc(h > 0 ? h + 0.5 : h - 0.5) / 100.0;
}

CropScale MakeCropScale(double x, double y, double scale)
{
    CropScale cs;
    StoreRoundedOrClamped(cs, x, y, scale);
    return cs;
}

CropScale CropScale::FromValues(double x, double y, double scale, int32_t fitWidth, int32_t fitHeight)
{
    CropScale cs;
    StoreRoundedOrClamped(cs, x, y, scale);
    cs.fit = true;
    cs.fitWidth = fitWidth;
    cs.fitHeight = fitHeight;
    return cs;
}

CropScale CropScale::Offset(double dx, double dy, double factor)
{
    const double nx = RoundToHundredths(x + dx), ny = RoundToHundredths(y + dy);
    const double ns = RoundToHundredths(scale * factor);
    if (ScaleOk(ns) && OffsetOk(nx) && OffsetOk(ny))
    {
        x = nx;
        y = ny;
        scale = ns;
    }
    return *this;
}

void ReadCropScale(Archive& ar, CropScale& cs)
{
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(__FILE__, __LINE__);
    double x, y, scale;
    ar.ReadValue(x);
    ar.ReadValue(y);
    ar.ReadValue(scale);
    cs.x = x;
    cs.y = y;
    cs.scale = scale;
}

void WriteCropScale(Archive& ar, const CropScale& cs)
{
    ar.WriteSchema(0x0100);
    ar.WriteValue(cs.x);
    ar.WriteValue(cs.y);
    ar.WriteValue(cs.scale);
}

RECT CropScale::ApplyToRect(const RECT& r) const
{
    // Offsets are computed in double and kept within the 32-bit range before truncation.
    auto offset = [](double v) { return static_cast<LONG>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); };
    const double w = RectWidth(r), h = RectHeight(r);
    const LONG dx = offset(w * x), dy = offset(h * y);
    const LONG gx = offset(w * (scale - 1.0) / 2.0), gy = offset(h * (scale - 1.0) / 2.0);
    auto add = [](LONG a, LONG b) {
        return static_cast<LONG>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
    };
    RECT out = {add(r.left, dx), add(r.top, dy), add(r.right, dx), add(r.bottom, dy)};
    out.left = add(out.left, -gx);
    out.right = add(out.right, gx);
    out.top = add(out.top, -gy);
    out.bottom = add(out.bottom, gy);
    return out;
}
