#include "plenwick/images/BodyDetector.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

BodyDetectorResult BodyDetectorImpl::Detect(const QImage& image, int which, int method)
{
    if (!(method & 1))
        throw std::invalid_argument("BodyDetector only works with alpha channel");
    if (image.format() != QImage::Format_ARGB32)
        throw std::invalid_argument("BodyDetector image does not have an alpha channel");

    // One pass: a histogram of the alpha values of each row gives the row's weight.
    const int height = image.height(), width = image.width();
    std::vector<uint64_t> weights(size_t(std::max(height, 0)), 0);
    uint64_t total = 0;
    for (int y = 0; y < height; ++y)
    {
        std::array<uint32_t, 256> histogram{};
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            ++histogram[row[x] >> 24];
        uint64_t weight = 0;
        for (int v = 1; v < 256; ++v)
            weight += uint64_t(v) * histogram[size_t(v)];
        weights[size_t(y)] = weight;
        total += weight;
    }

    BodyDetectorResult result;
    // A picture with no opacity at all has no body: nothing is found (rather than the first
    // row walked, which reaches a threshold of 0 at once).
    if (total == 0)
        return result;
    if (which & 1)
    {
        const double threshold = double(total) * 0.0075;
        uint64_t sum = 0;
        for (int y = 0; y < height; ++y)
        {
            sum += weights[size_t(y)];
            if (double(sum) >= threshold)
            {
                result.top = y;
                result.found |= 1;
                break;
            }
        }
    }
    if (which & 2)
    {
        const double threshold = double(total) * 0.02;
        uint64_t sum = 0;
        for (int y = height - 1; y >= 0; --y)
        {
            sum += weights[size_t(y)];
            if (double(sum) >= threshold)
            {
                result.bottom = y;
                result.found |= 2;
                break;
            }
        }
    }
    return result;
}

BodyDetector* CreateBodyDetector()
{
    return new BodyDetectorImpl;
}
