// Building one tone curve from its ramp, exponents and offset.
#include "shared/imaging/ToneCurve.h"

#include <cmath>

namespace
{
constexpr double Pi = 3.14159265;

// The exponent at input offset d of a ramp of length `range`: a cosine blend from gammaStart at
// the start to gammaMid at the middle, and from gammaMid to gammaEnd over the second half.
float ExponentAt(const ToneCurve& c, int d, int range)
{
    const int half = range / 2;
    if (half <= 0)
        return c.gammaMid;
    if (d < half)
    {
        const float w = static_cast<float>((std::cos(d * Pi / half) + 1.0) * 0.5);
        return (1.0f - w) * c.gammaMid + w * c.gammaStart;
    }
    const float w = static_cast<float>((std::cos((range - d) * Pi / half) + 1.0) * 0.5);
    return (1.0f - w) * c.gammaMid + w * c.gammaEnd;
}
} // namespace

void BuildToneCurve(const ToneCurve& c, std::array<uint8_t, 256>& table)
{
    const int range = c.end - c.start;
    const int outRange = c.high - c.low;
    for (int i = 0; i < 256; ++i)
    {
        int level;
        if (i < c.start)
            level = c.low + c.offset;
        else if (i > c.end)
            level = c.high + c.offset;
        else
        {
            const int d = i - c.start;
            float gamma = ExponentAt(c, d, range);
            // A zero or non-finite exponent would make the power meaningless: take 1.
            if (gamma == 0.0f || !std::isfinite(gamma))
                gamma = 1.0f;
            const float quotient = range > 0 ? static_cast<float>(d) / static_cast<float>(range) : 1.0f;
            const float power = 1.0f / gamma;
            float p = static_cast<float>(std::pow(static_cast<double>(quotient), static_cast<double>(power)));
            if (!std::isfinite(p))
                p = p > 0 ? 1.0f : 0.0f;
            const float product = p * static_cast<float>(outRange);
            double scaled = std::trunc(static_cast<double>(product) + 0.5);
            scaled = std::fmax(-1000.0, std::fmin(1000.0, scaled)); // finite before the int cast
            level = c.low + static_cast<int>(scaled) + c.offset;
        }
        table[i] = static_cast<uint8_t>(level > 255 ? 255 : level < 0 ? 0 : level);
    }
}
