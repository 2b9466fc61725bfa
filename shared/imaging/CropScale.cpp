// CropScale: rounding to hundredths, range rules and relative steps.
#include "shared/imaging/CropScale.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Builds crop records and changes them under one rule: a value is first rounded to hundredths, and
// the rounded value is tested against the range. When the test fails, building a record falls back
// to clamping, while a relative step drops the change. Reading from an archive applies neither, so
// the rectangle arithmetic has to cope with NaN and huge values itself.
bool OffsetOk(double v)
{
    return v >= CropScale::OffsetMin && v <= CropScale::OffsetMax;
}
// NaN fails both comparisons here and in OffsetOk, so it counts as out of range.
bool ScaleOk(double v)
{
    return v >= CropScale::ScaleMin && v <= CropScale::ScaleMax;
}

double Clamped(double v, double lo, double hi, double ifNan)
{
    // NaN is handled first because clamping works by comparisons, which cannot bring a NaN into
    // range.
    return std::isnan(v) ? ifNan : std::clamp(v, lo, hi);
}

void StoreRoundedOrClamped(CropScale& cs, double x, double y, double scale)
{
    const double rx = RoundToHundredths(x), ry = RoundToHundredths(y), rs = RoundToHundredths(scale);
    // All or nothing: one value out of range makes all three be stored clamped but unrounded. With
    // x 0.123 and scale 6.0, x stays 0.123 and scale becomes 5.0. A scale of 0.146 passes, since
    // it is tested as 0.15.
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
    // trunc cuts towards zero, so the half takes the sign of the value: 0.126 gives 13.1, then
    // 0.13, and -0.126 gives -0.13.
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
    // One bad value rejects the whole step: at scale 4.8 a factor of 1.1 gives 5.28, so x and y do
    // not move either.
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
    ReadKnownSchema(ar, __FILE__, __LINE__);
    // Read into locals first, so that a short stream throws before the record is touched.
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
    // Offsets are truncated in double and the sums made in 64 bits, then kept in the 32-bit
    // range, so that no value of a crop read from a file can overflow.
    auto offset = [](double v)
    {
        return std::isnan(v) ? int64_t{0}
                             : static_cast<int64_t>(std::clamp(std::trunc(v), -4294967296.0, 4294967296.0));
    };
    auto fit = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Widened before subtracting, because the difference of two 32-bit edges may not fit in 32
    // bits.
    const double w = static_cast<double>(int64_t{r.right} - r.left);
    const double h = static_cast<double>(int64_t{r.bottom} - r.top);
    const int64_t dx = offset(w * x), dy = offset(h * y);
    // Half of the growth goes to each side: width 200 at scale 1.5 gives gx 50, so the edges 0 and
    // 200 become -50 and 250. A scale below 1 makes these negative and shrinks the rectangle.
    const int64_t gx = offset(w * (scale - 1.0) / 2.0), gy = offset(h * (scale - 1.0) / 2.0);
    return RECT{fit(int64_t{r.left} + dx - gx), fit(int64_t{r.top} + dy - gy),
                fit(int64_t{r.right} + dx + gx), fit(int64_t{r.bottom} + dy + gy)};
}
