/*
 * Does the arithmetic behind the image cells, with no state but one constant table.
 * FindClosestAspectRatio turns each candidate pair through OrientLike before it compares, so
 * portrait and landscape pictures share one list of ratios. The other functions stand alone and
 * convert frames, points and rectangles, dropping fractions where the result is made of int.
 */
#include "plenwick/images/CellGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

std::pair<int32_t, int32_t> OrientLike(int32_t a, int32_t b, int width, int height)
{
    const int32_t larger = std::max(a, b), smaller = std::min(a, b);
    if (width > height)
        return {larger, smaller};
    return {smaller, larger};
}

std::pair<int32_t, int32_t> FindClosestAspectRatio(const AspectRatios& ratios, int width, int height,
                                                   bool enabledOnly)
{
    std::pair<int32_t, int32_t> best{width, height};
    if (width <= 0 || height <= 0)
        return best;
    const double target = double(width) / height;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const AspectRatios::Entry& entry : ratios.entries)
    {
        if ((enabledOnly && !entry.on) || entry.width <= 0 || entry.height <= 0)
            continue;
        const auto oriented = OrientLike(entry.width, entry.height, width, height);
        const double distance = std::abs(double(oriented.first) / oriented.second - target);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = oriented;
        }
    }
    return best;
}

jvxImage::TJvxFrame ApplyToFrame(const CropScale& cropScale, const jvxImage::TJvxFrame& frame)
{
    // Starts from a copy, so that the frame's other fields pass through unchanged.
    jvxImage::TJvxFrame result = frame;
    result.x = frame.x + cropScale.x * frame.width;
    result.y = frame.y + cropScale.y * frame.height;
    result.width = frame.width * cropScale.scale;
    result.height = frame.height * cropScale.scale;
    return result;
}

POINT MapPointToSize(POINT point, const RECT& rect, SIZE size)
{
    return POINT{MulDiv(point.x - rect.left, size.cx, rect.right - rect.left),
                 MulDiv(point.y - rect.top, size.cy, rect.bottom - rect.top)};
}

// `zoom` must not be 0. A 400 x 300 rectangle at (0, 0) with zoom 2 shows 200 x 150; without a pan
// its left edge is 200 - 100 = 100, and with panX 0.25 it moves left by 50 to 50.
RECT GetZoomedRect(const RECT& rect, double zoom, double panX, double panY)
{
    const int w = int((rect.right - rect.left) / zoom);
    const int h = int((rect.bottom - rect.top) / zoom);
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const int left = cx - int(w * panX) - w / 2;
    const int top = cy - int(h * panY) - h / 2;
    return RECT{left, top, left + w, top + h};
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Its values run from 224 to 254: 255 x 31 / 256 is cut to 30.
const uint8_t (&LighteningTable())[256]
{
    static const auto table = []
    {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = uint8_t(224 + v * 31 / 256);
        return t;
    }();
    return *reinterpret_cast<const uint8_t(*)[256]>(table.data());
}
