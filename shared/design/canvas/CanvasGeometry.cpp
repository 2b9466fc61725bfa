/*
 * Turns spacings, zoom and screen resolution into pixel positions for rulers, grid and pointer
 * snapping. Both ruler builders go through BuildTicks and the grid step functions through
 * GridStep, and each of these doubles its step until it is wide enough on the screen. The
 * resulting GridAxis is what BuildGridPoints and SnapAxis take, so drawing and snapping agree only
 * when given the same one. A default GridAxis stands for no grid, and both test for it before
 * using a step. No state is kept between calls.
 */
#include "shared/design/canvas/CanvasGeometry.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Adding 0.5 and truncating rounds halves up for values from 0 upward: 2.4 gives 2 and 2.5 gives
// 3.
int RoundHalfUp(float v)
{
    return static_cast<int>(std::trunc(v + 0.5f));
}

// Doubles the major step until it reaches half the threshold, then repeats the table that
// `choose` gives for that step over the length.
template <class Choose>
int BuildTicks(float threshold, float b, int length, int entries, Choose choose,
               std::vector<RulerTick>& ticks)
{
    ticks.clear();
    // Also guards the loop below, as doubling a `b` of 0 would never reach the threshold.
    if (b < 1 || length <= 0)
        return 0;
    int n = 1;
    // At 96 dpi the metric threshold is about 37.8, so its half is 18.9: a `b` of 5 grows to 10
    // and then 20, and n becomes 4.
    while (b < threshold * 0.5f)
    {
        n *= 2;
        b *= 2;
    }
    const int* table = choose(b);
    const float step = b / static_cast<float>(entries);
    float position = 0;
    // The index wraps around the table, so entry 0, the major tick, returns after every `b`
    // pixels. The end is inclusive, which allows a tick exactly at `length`.
    for (int i = 0; position <= static_cast<float>(length); ++i, position += step)
    {
        const int percent = table[i % entries];
        if (percent != 0)
            ticks.push_back(RulerTick{static_cast<float>(RoundHalfUp(position)), percent});
    }
    return n;
}

GridAxis GridStep(double a, int s, double p, double threshold)
{
    GridAxis axis;
    double e = p * a;
    if (e < 1)
        return axis;
    // Pixels and units double together, so e stays p * a. At 96 dpi with the half-inch threshold
    // of 48, a = 1 and p = 10 give 80 pixels for 8 units.
    while (e < threshold)
    {
        e *= 2;
        a *= 2;
    }
    // Keeps minor steps at least 4 pixels wide: a major step of 80 allows at most 20 subdivisions.
    // The check after it lifts a result or argument below 1 to 1, since `s` is a divisor.
    if (s > e / 4)
        s = static_cast<int>(std::trunc(e / 4));
    if (s < 1)
        s = 1;
    axis.majorPixels = static_cast<float>(e);
    axis.majorUnits = a;
    axis.minorUnits = a / s;
    axis.minorPixels = static_cast<float>(p * a / s);
    axis.subdivisions = s;
    return axis;
}
} // namespace

int BuildRulerTicksMetric(int dpi, float b, int length, std::vector<RulerTick>& ticks)
{
    static const int fine[10] = {100, 25, 25, 25, 25, 50, 25, 25, 25, 25};
    static const int half[10] = {100, 0, 0, 0, 0, 50, 0, 0, 0, 0};
    static const int whole[10] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The limits keep neighbouring ticks at least 4 pixels apart: 40 / 10 for the fine table and 8
    // / 2 for the half table.
    const auto choose = [](float major) { return major >= 40 ? fine : major >= 8 ? half : whole; };
    return BuildTicks(static_cast<float>(dpi) / 2.54f, b, length, 10, choose, ticks);
}

int BuildRulerTicksInch(int dpi, float b, int length, std::vector<RulerTick>& ticks)
{
    static const int t64[16] = {100, 13, 25, 13, 50, 13, 25, 13, 75, 13, 25, 13, 50, 13, 25, 13};
    static const int t32[16] = {100, 0, 25, 0, 50, 0, 25, 0, 75, 0, 25, 0, 50, 0, 25, 0};
    static const int t16[16] = {100, 0, 0, 0, 50, 0, 0, 0, 75, 0, 0, 0, 50, 0, 0, 0};
    static const int t8[16] = {100, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0};
    static const int t1[16] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each limit again leaves 4 pixels or more between ticks: 64 / 16, 32 / 8, 16 / 4 and 8 / 2.
    // Below 8 only the major tick remains.
    const auto choose = [](float major) {
        return major >= 64 ? t64 : major >= 32 ? t32 : major >= 16 ? t16 : major >= 8 ? t8 : t1;
    };
    return BuildTicks(static_cast<float>(dpi), b, length, 16, choose, ticks);
}

GridAxis GridStepHalfCentimetre(double a, int s, int dpi, double p)
{
    return GridStep(a, s, p, dpi / 2.54 * 0.5);
}

GridAxis GridStepHalfInch(double a, int s, int dpi, double p)
{
    return GridStep(a, s, p, dpi * 0.5);
}

GridAxis GridStepByMetricOption(double a, int s, int dpi, double p, bool metric)
{
    return metric ? GridStepHalfCentimetre(a, s, dpi, p) : GridStepHalfInch(a, s, dpi, p);
}

void BuildGridPoints(const RECT& l, const GridAxis& gx, const GridAxis& gy, std::vector<POINT>& crosses,
                     std::vector<POINT>& dots)
{
    crosses.clear();
    dots.clear();
    // A step of 0 would never advance the loops below.
    if (gx.majorPixels < 1 || gy.majorPixels < 1)
        return;
    const auto dot = [&dots](LONG x, LONG y)
    {
        dots.push_back(POINT{x - 1, y - 1});
        dots.push_back(POINT{x, y});
    };
    // Positions advance by adding the step to a running single-precision position.
    const auto columnsOfRow = [&](LONG y, bool cross)
    {
        float xPos = static_cast<float>(l.left);
        for (LONG x = RoundHalfUp(xPos); x < l.right; xPos += gx.majorPixels, x = RoundHalfUp(xPos))
        {
            if (cross)
                crosses.push_back(POINT{x, y});
            else
                dot(x, y);
            // Restarts from the rounded major position, so minor rounding errors do not build up
            // across the grid. The loop stops before `subdivisions`, where the next major line
            // falls.
            float minor = static_cast<float>(x);
            for (int m = 1; m < gx.subdivisions; ++m)
            {
                minor += gx.minorPixels;
                const LONG mx = RoundHalfUp(minor);
                if (mx > l.right)
                    break;
                dot(mx, y);
            }
        }
    };
    float yPos = static_cast<float>(l.top);
    for (LONG y = RoundHalfUp(yPos); y < l.bottom; yPos += gy.majorPixels, y = RoundHalfUp(yPos))
    {
        columnsOfRow(y, true);
        float minor = static_cast<float>(y);
        for (int m = 1; m < gy.subdivisions; ++m)
        {
            minor += gy.minorPixels;
            const LONG my = RoundHalfUp(minor);
            if (my >= l.bottom)
                break;
            // On a minor row even the major columns become dots; crosses appear only where two
            // major lines meet.
            columnsOfRow(my, false);
        }
    }
}

double SnapAxis(LONG px, LONG origin, const GridAxis& axis, LONG& snapped)
{
    snapped = px;
    if (axis.majorPixels <= 0 || axis.minorPixels <= 0 || axis.subdivisions < 1)
        return 0;
    // Works on the distance without its sign, so both sides of the origin snap alike; `before`
    // puts the sign back at the end.
    const LONG d = std::labs(px - origin);
    LONG e = static_cast<LONG>(std::trunc(d / axis.majorPixels));
    LONG a = 0;
    if (d > e * axis.majorPixels)
    {
        a = static_cast<LONG>(std::trunc((d - e * axis.majorPixels) / axis.minorPixels));
        const double g = e * axis.majorPixels + a * axis.minorPixels;
        // With steps of 80 and 20 pixels, a distance of 115 gives e = 1, a = 1 and g = 100; 15 is
        // more than the 5 left to the next line, so a becomes 2 and the line is at 120.
        if (d > g && (d - g) > (g + axis.minorPixels - d))
        {
            ++a;
            // Stepping past the last minor line lands on the next major one: a distance of 75 goes
            // from a = 3 to 4 of 4 subdivisions, which becomes e = 1, a = 0.
            if (a >= axis.subdivisions)
            {
                ++e;
                a = 0;
            }
        }
    }
    const LONG t = static_cast<LONG>(std::trunc(a * axis.minorPixels + e * axis.majorPixels + 0.5));
    const bool before = px < origin;
    snapped = before ? origin - t : origin + t;
    const double units = e * axis.majorUnits + a * axis.minorUnits;
    return before ? -units : units;
}
