// Converting a 6000 x 4000 RGB picture from sRGB to Adobe RGB through the program's transform,
// beside cmsDoTransform of a LittleCMS transform made on the same profiles over the same buffer.
// Prints the best time of each over five runs and their ratio (program / LittleCMS).
#include "shared/color/ColorSpace.h"
#include "shared/color/ColorTransform.h"

#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
template <class F> double Best(F&& run)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}
} // namespace

int main()
{
    constexpr size_t width = 6000, height = 4000, pixels = width * height;
    std::vector<uint8_t> source(pixels * 3), out(pixels * 3);
    uint32_t seed = 12345;
    for (uint8_t& b : source)
    {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    const auto srgb = StandardColorSpace(1), adobe = StandardColorSpace(2);
    ColorTransform ours(*srgb, *adobe, 0);
    cmsHTRANSFORM peer = cmsCreateTransform(srgb->GetHandle(0), TYPE_RGB_8, adobe->GetHandle(0), TYPE_RGB_8,
                                            INTENT_PERCEPTUAL, 0);
    const double tPeer =
        Best([&] { cmsDoTransform(peer, source.data(), out.data(), cmsUInt32Number(pixels)); });
    const double tOurs = Best([&] { ours.Apply(source.data(), out.data(), pixels); });
    std::printf(
        "6000x4000 RGB sRGB->Adobe RGB: program %.3f s, cmsDoTransform %.3f s, ratio %.3f (goal <= 1.2)\n",
        tOurs, tPeer, tOurs / tPeer);
    cmsDeleteTransform(peer);
    return 0;
}
