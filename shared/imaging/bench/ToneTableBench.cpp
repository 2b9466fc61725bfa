// Applying a colour correction's tone table (ColorCorrect::BuildLut handed to the bitmap with
// ApplyLut) to a 6000 x 4000 RGB picture, beside a plain 256-entry table loop over the same
// bytes. Prints the best time of each over five runs and their ratio (correction / plain loop).
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/LUT.h"

#include "platform/com/Variant.h"
#include "platform/engine/Bitmap.h"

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
    constexpr int width = 6000, height = 4000;
    jvxImage::PixelBuffer buffer;
    if (buffer.Allocate(width, height, jvxImage::PixelFormat::Bgr24) != S_OK)
        return 1;
    uint32_t seed = 777;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            buffer.Row(y)[x] = uint8_t(seed >> 24);
        }
    std::vector<uint8_t> plain(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        std::copy_n(buffer.Row(y), width * 3, plain.data() + size_t(y) * width * 3);

    ComPtr<jvxImage::Bitmap> bitmap = MakeCom<jvxImage::Bitmap>();
    bitmap->Assign(std::move(buffer), -1, false, {});
    ColorCorrect cc;
    cc.Set(10, -5, 3, 12, 6, 0);
    Variant table;
    cc.BuildLut(table);
    const double tCorrect = Best([&] { ApplyLut(table, bitmap.Get()); });

    uint8_t t[256];
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t(255 - i);
    const double tPlain = Best(
        [&]
        {
            uint8_t* p = plain.data();
            for (size_t i = 0, n = plain.size(); i < n; ++i)
                p[i] = t[p[i]];
        });
    std::printf(
        "6000x4000 RGB tone table: correction %.3f s, plain 256-entry loop %.3f s, ratio %.3f (goal <= 2)\n",
        tCorrect, tPlain, tCorrect / tPlain);
    return 0;
}
