// CropScale: rounding to hundredths, range rules and relative steps.
#include "shared/imaging/CropScale.h"

#include "shared/foundation/Archive.h"

#include <algorithm>
#include <cmath>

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
