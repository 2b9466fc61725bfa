// ColorCorrect: ranges, factors, the inverse conversion and the tone tables.
#include "shared/imaging/ColorCorrect.h"

#include "platform/com/SafeArray.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"
#include "shared/imaging/ToneCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Converts colour settings between small integers, the engine's float factors, tone tables and an
// archive record. Integers become factors through BalanceFactor and its contrast and saturation
// counterparts; GetFactors collects them, and BuildTables turns all but saturation into four
// curves that BuildLut wraps in a VARIANT. FromFactors and ReadColorCorrect go the other way,
// rounding and clamping. The scales of both directions must stay exact inverses, or records drift
// when saved and loaded.
bool InRange(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

// Rounds half away from zero and clamps into lo..hi; NaN reads as 0. Clamping happens in
// floating point so that no out-of-range value is ever converted to an integer.
int32_t RoundClamped(double v, int32_t lo, int32_t hi)
{
    // NaN must go first: it passes through std::clamp unchanged, and converting it to an integer
    // is undefined.
    if (std::isnan(v))
        v = 0.0;
    // Moving by a half and then truncating rounds symmetrically: 2.5 becomes 3 and -2.5 becomes
    // -3.
    v = v > 0 ? v + 0.5 : v - 0.5;
    v = std::trunc(v);
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

// Both branches have the same slope, 0.02 a step, so 20 gives 0.4 and -20 gives -0.4.
float ContrastFactor(int32_t c)
{
    const float v = static_cast<float>(c);
    return c >= 0 ? v / 20.0f * 0.4f : v / -20.0f * -0.4f;
}

// Also 0.02 a step, but over an uneven range: 40 gives 0.8 and -20 gives -0.4.
float SaturationFactorOf(int32_t s)
{
    const float v = static_cast<float>(s);
    return s >= 0 ? v / 40.0f * 0.8f : v / -20.0f * -0.4f;
}
} // namespace

// The slope differs by sign: 0.05 a step upwards, 0.0125 downwards. So 20 gives 2 and -20 gives
// 0.75.
float BalanceFactor(float v)
{
    return v >= 0 ? v * 2.0f / 40.0f + 1.0f : 1.0f - (v * 0.5f) / -40.0f;
}

bool ColorCorrect::Set(int32_t r, int32_t g, int32_t b, int32_t i, int32_t c, int32_t s)
{
    // All six values are tested before the first store, so a rejected call cannot leave a
    // half-changed record.
    if (!InRange(r, BalanceMin, BalanceMax) || !InRange(g, BalanceMin, BalanceMax) ||
        !InRange(b, BalanceMin, BalanceMax) || !InRange(i, BalanceMin, BalanceMax) ||
        !InRange(c, ContrastMin, ContrastMax) || !InRange(s, SaturationMin, SaturationMax))
        return false;
    red = r;
    green = g;
    blue = b;
    intensity = i;
    contrast = c;
    saturation = s;
    return true;
}

void ColorCorrect::SetClamped(int32_t r, int32_t g, int32_t b, int32_t i, int32_t c, int32_t s)
{
    red = std::clamp(r, BalanceMin, BalanceMax);
    green = std::clamp(g, BalanceMin, BalanceMax);
    blue = std::clamp(b, BalanceMin, BalanceMax);
    intensity = std::clamp(i, BalanceMin, BalanceMax);
    contrast = std::clamp(c, ContrastMin, ContrastMax);
    saturation = std::clamp(s, SaturationMin, SaturationMax);
}

ColorCorrect::Factors ColorCorrect::GetFactors() const
{
    const double r = red, g = green, b = blue;
    // Each channel is weighed against the other two, so equal amounts of red, green and blue
    // cancel out to factor 1. Red 40 alone gives 20, -10 and -10, hence factors 2, 0.875 and
    // 0.875. In-range fields keep these results within -40..40.
    const float rr = static_cast<float>(r * 0.5 - g * 0.25 - b * 0.25);
    const float gg = static_cast<float>(g * 0.5 - r * 0.25 - b * 0.25);
    const float bb = static_cast<float>(b * 0.5 - r * 0.25 - g * 0.25);
    Factors f;
    f.red = BalanceFactor(rr);
    f.green = BalanceFactor(gg);
    f.blue = BalanceFactor(bb);
    f.intensity = BalanceFactor(static_cast<float>(intensity));
    f.contrast = ContrastFactor(contrast);
    f.saturation = SaturationFactorOf(saturation);
    return f;
}

float ColorCorrect::SaturationFactor() const
{
    return SaturationFactorOf(saturation);
}

void ColorCorrect::FromFactors(float f, float c, float s)
{
    // Inverts BalanceFactor branch by branch: 3 gives 40 and 0.5 gives -40.
    const float i = f >= 1.0f ? (f - 1.0f) * 40.0f * 0.5f : (1.0f - f) * -40.0f * 2.0f;
    const float cc = c >= 0.0f ? c * 20.0f / 0.4f : c * -20.0f / -0.4f;
    const float ss = s >= 0.0f ? s * 40.0f / 0.8f : s * -20.0f / -0.4f;
    red = green = blue = 0;
    intensity = RoundClamped(i, BalanceMin, BalanceMax);
    contrast = RoundClamped(cc, ContrastMin, ContrastMax);
    saturation = RoundClamped(ss, SaturationMin, SaturationMax);
}

ColorCorrect::Tables ColorCorrect::BuildTables() const
{
    const Factors f = GetFactors();
    // A zero gamma is replaced by the neutral 1. In-range fields give factors from 0.5 to 3, but
    // the fields are public, and an intensity of -80 would give 0.
    auto exponent = [](float v) { return v == 0.0f ? 1.0f : v; };

    ToneCurve curves[4];
    const float gammas[4] = {exponent(f.intensity), exponent(f.red), exponent(f.green), exponent(f.blue)};
    for (int k = 0; k < 4; ++k)
        curves[k].gammaMid = curves[k].gammaStart = curves[k].gammaEnd = gammas[k];

    // Contrast shapes the master curve: up makes the ramp steeper, down flattens its output.
    const float x = f.contrast;
    if (x >= 0.0f && x <= 1.0f)
    {
        // Contrast 20 gives x = 0.4, which scales to 102 and halves to 51, so the ramp runs from
        // 51 to 204. Zero contrast leaves it at 0 to 255.
        const int a = static_cast<int>(std::trunc(x * 255.0f)) / 2;
        curves[0].start = static_cast<int16_t>(a);
        curves[0].end = static_cast<int16_t>(255 - a);
    }
    else if (x >= -1.0f && x < 0.0f)
    {
        // The mirror case limits the output instead: contrast -20 gives low 51 and high 204.
        const int a = static_cast<int>(std::trunc(x * -255.0f)) / 2;
        curves[0].low = static_cast<int16_t>(a);
        curves[0].high = static_cast<int16_t>(255 - a);
    }

    Tables tables{};
    for (int k = 0; k < 4; ++k)
    {
        std::array<uint8_t, 256> curve;
        BuildToneCurve(curves[k], curve);
        std::memcpy(tables.data() + k * 256, curve.data(), curve.size());
    }
    return tables;
}

void ColorCorrect::BuildLut(VARIANT& out) const
{
    // Clearing first releases what the caller's VARIANT held and leaves it empty on each early
    // exit below.
    VariantClear(&out);
    const Tables tables = BuildTables();
    // Each bound is an element count followed by a lower index, so both dimensions start at 0.
    const SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 2, bounds);
    if (!array)
        throw std::bad_alloc();
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
    {
        SafeArrayDestroy(array);
        return;
    }
    // The first dimension changes fastest, so slice k starts at byte k * 256.
    std::memcpy(data, tables.data(), tables.size());
    // The array must be unlocked before it is handed over, since VariantClear cannot free a locked
    // one. From here the VARIANT owns it.
    SafeArrayUnaccessData(array);
    out.vt = static_cast<VARTYPE>(VT_ARRAY | VT_UI1);
    out.parray = array;
}

// The Archive form stores the raw balance factors (not the relative ones of GetFactors).
void WriteColorCorrect(Archive& ar, const ColorCorrect& cc)
{
    const bool withSaturation = cc.saturation != 0;
    ar.WriteSchema(withSaturation ? 0x0200 : 0x0100);
    // Relative factors could not be turned back into the three fields, because their common part
    // cancels out; the raw ones can.
    ar.WriteValue(BalanceFactor(static_cast<float>(cc.red)));
    ar.WriteValue(BalanceFactor(static_cast<float>(cc.green)));
    ar.WriteValue(BalanceFactor(static_cast<float>(cc.blue)));
    ar.WriteValue(BalanceFactor(static_cast<float>(cc.intensity)));
    ar.WriteValue(ContrastFactor(cc.contrast));
    if (withSaturation)
        ar.WriteValue(SaturationFactorOf(cc.saturation));
}

void ReadColorCorrect(Archive& ar, ColorCorrect& cc)
{
    const int major = ReadKnownSchema(ar, __FILE__, __LINE__, 2) >> 8;
    float f[6] = {};
    // All floats are read before cc is touched, so a short read leaves the caller's record
    // unchanged.
    for (int i = 0; i < (major == 2 ? 6 : 5); ++i)
        ar.ReadValue(f[i]);
    // Same scales as in FromFactors. A stored red of -3 is 0.9625 and comes back as 0.0375 * -80 =
    // -3; rounding absorbs small float errors.
    auto balance = [](float v) { return v >= 1.0f ? (v - 1.0f) * 40.0f * 0.5f : (1.0f - v) * -40.0f * 2.0f; };
    // Factors from a file may be anything: converted values are clamped into their ranges.
    cc.red = RoundClamped(balance(f[0]), ColorCorrect::BalanceMin, ColorCorrect::BalanceMax);
    cc.green = RoundClamped(balance(f[1]), ColorCorrect::BalanceMin, ColorCorrect::BalanceMax);
    cc.blue = RoundClamped(balance(f[2]), ColorCorrect::BalanceMin, ColorCorrect::BalanceMax);
    cc.intensity = RoundClamped(balance(f[3]), ColorCorrect::BalanceMin, ColorCorrect::BalanceMax);
    const float c = f[4] >= 0.0f ? f[4] * 20.0f / 0.4f : f[4] * -20.0f / -0.4f;
    cc.contrast = RoundClamped(c, ColorCorrect::ContrastMin, ColorCorrect::ContrastMax);
    // The five-float form says nothing about saturation, so a caller who wants 0 for it must pass
    // in a record that already has 0.
    if (major == 2)
    {
        const float s = f[5] >= 0.0f ? f[5] * 40.0f / 0.8f : f[5] * -20.0f / -0.4f;
        cc.saturation = RoundClamped(s, ColorCorrect::SaturationMin, ColorCorrect::SaturationMax);
    }
}
