// Pixel operations on a PixelBuffer. Scaling is separable with fixed-point weights; turns by
// whole quarters copy pixels exactly, other turns sample bilinearly.
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jvxImage
{
namespace
{
// Weights are fixed-point integers with 14 fraction bits, so a weight of 1.0 is 16384. A full sum
// of 255 × 16384 is 4177920, which leaves an int32_t accumulator plenty of room.
constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// The source pixels and weights that make one output pixel along one axis.
struct Contribution
{
    int32_t first = 0;
    std::vector<int32_t> weights;
};

// Works out, for one axis, which source pixels feed each output pixel and with what weight. Both
// sizes must be above 0, since their ratio is the step between output pixels. Equal sizes take the
// averaging branch with one full weight per pixel, which copies values exactly.
std::vector<Contribution> Contributions(int32_t sourceN, int32_t targetN)
{
    std::vector<Contribution> result(static_cast<size_t>(targetN));
    double scale = double(sourceN) / double(targetN);
    for (int32_t i = 0; i < targetN; ++i)
    {
        Contribution& c = result[size_t(i)];
        std::vector<double> w;
        if (scale >= 1.0)
        {
            // Area average: each source pixel counts by how much of it the output pixel covers.
            double lo = i * scale, hi = (i + 1) * scale;
            // Shrinking 5 pixels to 2 gives scale 2.5. Output 0 spans 0 to 2.5, so it takes pixels
            // 0 to 2 with coverage 1, 1 and 0.5; output 1 spans 2.5 to 5 and takes pixels 2 to 4
            // with 0.5, 1 and 1.
            int32_t first = int32_t(std::floor(lo));
            // The upper limit keeps a floating-point hi slightly above sourceN from naming a pixel
            // past the end.
            int32_t last = std::min(sourceN - 1, int32_t(std::ceil(hi)) - 1);
            c.first = first;
            for (int32_t j = first; j <= last; ++j)
                w.push_back(std::min(hi, double(j + 1)) - std::max(lo, double(j)));
        }
        else
        {
            // Pixel centres lie at half positions, hence the two halves. Enlarging 2 to 4 gives
            // scale 0.5: output 1 has its centre at 0.25, so it mixes pixels 0 and 1 at 0.75 and
            // 0.25.
            double centre = (i + 0.5) * scale - 0.5;
            int32_t j = int32_t(std::floor(centre));
            double frac = centre - j;
            // Near the ends one neighbour falls outside and both clamp to the same pixel. In the 2
            // to 4 case output 0 has its centre at -0.25, so j is -1, a and b are both 0, and that
            // pixel gets the whole weight.
            int32_t a = std::clamp(j, 0, sourceN - 1), b = std::clamp(j + 1, 0, sourceN - 1);
            c.first = a;
            if (a == b)
                w.push_back(1.0);
            else
            {
                w.push_back(1.0 - frac);
                w.push_back(frac);
            }
        }
        // Coverages add up to about the scale, not to 1, so they are divided by their sum before
        // conversion. For coverages 1, 1 and 0.5 the weights round to 6554, 6554 and 3277, a total
        // of 16385; the correction after the loop takes the extra 1 from the first, leaving 6553.
        double sum = 0;
        for (double x : w)
            sum += x;
        int32_t given = 0;
        for (size_t k = 0; k < w.size(); ++k)
        {
            int32_t v = int32_t(std::lround(w[k] / sum * kWeightOne));
            c.weights.push_back(v);
            given += v;
        }
        // Rounding must not change the total, or flat areas would drift by one.
        c.weights[0] += kWeightOne - given;
    }
    return result;
}

// The contributions of one axis laid out flat: output pixel i takes `count[i]` weights from
// `weights[offset[i]]` on, applied to the source pixels from `first[i]` on.
struct FlatContributions
{
    std::vector<int32_t> first, count, offset, weights;
};

// Packs the per-pixel vectors into one contiguous weight array, so the inner loops follow plain
// pointers instead of one heap block per output pixel.
FlatContributions Flatten(const std::vector<Contribution>& contributions)
{
    FlatContributions flat;
    const size_t n = contributions.size();
    flat.first.resize(n);
    flat.count.resize(n);
    flat.offset.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const Contribution& c = contributions[i];
        flat.first[i] = c.first;
        flat.count[i] = int32_t(c.weights.size());
        // The offset must be read before this pixel's weights are appended, as the size at that
        // moment is where they will start. Counts of 3 and 3 give offsets 0 and 3.
        flat.offset[i] = int32_t(flat.weights.size());
        flat.weights.insert(flat.weights.end(), c.weights.begin(), c.weights.end());
    }
    return flat;
}

// Turns a fixed-point sum back into a byte. Adding half of kWeightOne before the shift rounds to
// nearest: 10 and 11 at 8192 each sum to 172032, plus 8192 is 180224, and the shift gives 11. The
// clamp comes before the narrowing cast, which would otherwise wrap.
uint8_t Settle(int32_t acc)
{
    return uint8_t(std::clamp((acc + kWeightOne / 2) >> kWeightBits, 0, 255));
}

// One output pixel of three channels from taps `w` over `n` source pixels from `p` on.
void ResamplePixelBgr(const uint8_t* p, const int32_t* w, int32_t n, uint8_t* out)
{
    int32_t b = 0, g = 0, r = 0;
    for (int32_t k = 0; k < n; ++k, p += 3)
    {
        b += w[k] * p[0];
        g += w[k] * p[1];
        r += w[k] * p[2];
    }
    out[0] = Settle(b);
    out[1] = Settle(g);
    out[2] = Settle(r);
}

// One row along x: each output pixel is the weighted sum of its source pixels, channel by
// channel. With SSE2 two taps go at a time: the blue, green and red of two neighbours as 16-bit
// pairs, multiplied by their two weights and added pairwise into 32-bit sums, which is the
// same integer sum. Weights stay within 16 bits (they add up to kWeightOne), and a pixel is
// read as four bytes only where a fourth byte still lies within the row.
void ResampleRowBgr(const uint8_t* s, uint8_t* m, const FlatContributions& cx, int32_t dw, int32_t sw)
{
    for (int32_t x = 0; x < dw; ++x)
    {
        const int32_t* w = cx.weights.data() + cx.offset[size_t(x)];
        const int32_t n = cx.count[size_t(x)];
        const int32_t first = cx.first[size_t(x)];
        const uint8_t* p = s + size_t(first) * 3;
        uint8_t* out = m + size_t(x) * 3;
#if defined(__SSE2__)
        // With 10 source pixels, first 8 and n 2 end exactly at the row's end, so the test fails
        // and the scalar code below, which reads exactly three bytes per pixel, does the work.
        if (first + n < sw)
        {
            const __m128i zero = _mm_setzero_si128();
            __m128i acc = zero;
            int32_t k = 0;
            for (; k + 1 < n; k += 2, p += 6)
            {
                uint32_t a = 0, b = 0;
                std::memcpy(&a, p, 4);
                // The second pixel starts three bytes on. The fourth byte of each load belongs to
                // the next pixel; it lands in the fourth lane, which is not read at the end.
                std::memcpy(&b, p + 3, 4);
                // Interleaving gives b0 b1 g0 g1 r0 r1 as 16-bit values, so the multiply-add
                // yields one 32-bit sum each for blue, green and red.
                const __m128i pair = _mm_unpacklo_epi8(
                    _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b))), zero);
                // The first weight goes in the low half to match the order of the interleaved
                // pixels; swapping the halves would give each pixel its neighbour's weight.
                const uint32_t weights = uint32_t(uint16_t(w[k])) | uint32_t(uint16_t(w[k + 1])) << 16;
                acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, _mm_set1_epi32(int(weights))));
            }
            // An odd tap count leaves one pixel over. It is paired with zeros and the upper half
            // of its weight word is zero too, so the multiply-add contributes just this pixel.
            if (k < n)
            {
                uint32_t a = 0;
                std::memcpy(&a, p, 4);
                const __m128i single =
                    _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(a)), zero), zero);
                acc =
                    _mm_add_epi32(acc, _mm_madd_epi16(single, _mm_set1_epi32(int(uint32_t(uint16_t(w[k]))))));
            }
            out[0] = Settle(_mm_cvtsi128_si32(acc));
            // Shifting the register right by 4 and then 8 bytes brings the green and the red sum
            // into the lowest lane, the one that can be extracted.
            out[1] = Settle(_mm_cvtsi128_si32(_mm_srli_si128(acc, 4)));
            out[2] = Settle(_mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
            continue;
        }
#else
        (void)sw;
#endif
        ResamplePixelBgr(p, w, n, out);
    }
}

void ResampleRowGrey(const uint8_t* s, uint8_t* m, const FlatContributions& cx, int32_t dw)
{
    for (int32_t x = 0; x < dw; ++x)
    {
        const int32_t* w = cx.weights.data() + cx.offset[size_t(x)];
        const int32_t n = cx.count[size_t(x)];
        const uint8_t* p = s + cx.first[size_t(x)];
        int32_t v = 0;
        for (int32_t k = 0; k < n; ++k)
            v += w[k] * p[k];
        m[x] = Settle(v);
    }
}

// Adds `weight` times a row of bytes to the sums (the sums and the bytes never overlap).
void AddWeightedRow(int32_t* __restrict acc, const uint8_t* __restrict row, int32_t weight, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        acc[i] += weight * row[i];
}

// Assigning instead of adding lets ResamplePlane reuse one accumulator row without the previous
// output row's sums leaking in.
void SetWeightedRow(int32_t* __restrict acc, const uint8_t* __restrict row, int32_t weight, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        acc[i] = weight * row[i];
}

void SettleRow(uint8_t* __restrict out, const int32_t* __restrict acc, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = Settle(acc[i]);
}

// Sends three and one channels to their dedicated loops. The loop below handles other channel
// counts with the same sums and rounding, stepping through the interleaved source by `channels`
// bytes.
void ResampleRow(const uint8_t* s, uint8_t* m, const FlatContributions& cx, int32_t dw, int32_t sw,
                 int channels)
{
    if (channels == 3)
        return ResampleRowBgr(s, m, cx, dw, sw);
    if (channels == 1)
        return ResampleRowGrey(s, m, cx, dw);
    for (int32_t x = 0; x < dw; ++x)
    {
        const int32_t* w = cx.weights.data() + cx.offset[size_t(x)];
        const int32_t n = cx.count[size_t(x)];
        for (int ch = 0; ch < channels; ++ch)
        {
            int32_t acc = 0;
            for (int32_t k = 0; k < n; ++k)
                acc += w[k] * s[(size_t(cx.first[size_t(x)]) + size_t(k)) * size_t(channels) + size_t(ch)];
            m[size_t(x) * size_t(channels) + size_t(ch)] = Settle(acc);
        }
    }
}

// Resamples one plane of `channels` interleaved bytes per pixel: along x into rows of the
// target width, then along y.
void ResamplePlane(const uint8_t* src, size_t srcStride, int32_t sw, int32_t sh, int channels, uint8_t* dst,
                   size_t dstStride, int32_t dw, int32_t dh)
{
    const FlatContributions cx = Flatten(Contributions(sw, dw));
    const FlatContributions cy = Flatten(Contributions(sh, dh));
    size_t midStride = size_t(dw) * size_t(channels);
    // The intermediate picture has the target width but still the source height, packed without
    // row padding. Its values are already rounded to bytes, so the result is rounded twice, once
    // per axis.
    std::vector<uint8_t> mid(midStride * size_t(sh));
    for (int32_t y = 0; y < sh; ++y)
        ResampleRow(src + size_t(y) * srcStride, mid.data() + size_t(y) * midStride, cx, dw, sw, channels);
    // One row of 32-bit sums serves all output rows. Working down whole rows keeps memory access
    // sequential, where going column by column would jump a full row per tap.
    std::vector<int32_t> acc(midStride);
    for (int32_t y = 0; y < dh; ++y)
    {
        const int32_t* weights = cy.weights.data() + cy.offset[size_t(y)];
        const int32_t n = cy.count[size_t(y)];
        const uint8_t* m = mid.data() + size_t(cy.first[size_t(y)]) * midStride;
        // The first row sets the sums, so that they need no clearing.
        SetWeightedRow(acc.data(), m, weights[0], midStride);
        for (int32_t k = 1; k < n; ++k)
        {
            m += midStride;
            AddWeightedRow(acc.data(), m, weights[k], midStride);
        }
        // Writes midStride bytes per row and steps by dstStride, so any padding at the end of a
        // destination row is left as it was.
        SettleRow(dst + size_t(y) * dstStride, acc.data(), midStride);
    }
}

// Sizes of 0 or below are refused before SizeAllowed is asked; the scalers divide by the target
// size and rely on this check having come first.
bool ValidTarget(int32_t w, int32_t h)
{
    return w > 0 && h > 0 && PixelBuffer::SizeAllowed(w, h);
}
} // namespace

HRESULT ScaleSmooth(const PixelBuffer& source, PixelBuffer& out, int32_t width, int32_t height)
{
    if (!ValidTarget(width, height))
        return E_INVALIDARG;
    if (source.Empty())
        return E_INVALIDARG;
    try
    {
        // The result is built in a local buffer and moved into `out` as the last step. That is
        // what lets `out` be the source itself, and what leaves it unchanged when an allocation
        // fails.
        PixelBuffer scaled;
        HRESULT hr = scaled.Allocate(width, height, source.format);
        if (FAILED(hr))
            return hr;
        ResamplePlane(source.pixels.data(), source.stride, source.width, source.height,
                      source.BytesPerPixel(), scaled.pixels.data(), scaled.stride, width, height);
        if (!source.mask.empty())
        {
            // The mask is a separate plane of one byte per pixel with no padding, so its stride is
            // the width. It goes through the same resampling as a single-channel picture.
            scaled.mask.resize(size_t(width) * size_t(height));
            ResamplePlane(source.mask.data(), size_t(source.width), source.width, source.height, 1,
                          scaled.mask.data(), size_t(width), width, height);
        }
        out = std::move(scaled);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ScaleSmooth(PixelBuffer& buffer, int32_t width, int32_t height)
{
    // Passing the same buffer as source and target works because the other overload finishes
    // reading before it replaces `out`.
    return ScaleSmooth(buffer, buffer, width, height);
}

HRESULT ScaleFast(const PixelBuffer& source, PixelBuffer& out, int32_t width, int32_t height)
{
    if (!ValidTarget(width, height) || source.Empty())
        return E_INVALIDARG;
    try
    {
        PixelBuffer scaled;
        HRESULT hr = scaled.Allocate(width, height, source.format);
        if (FAILED(hr))
            return hr;
        int bpp = source.BytesPerPixel();
        std::vector<int32_t> sx(static_cast<size_t>(width));
        // Picks the source pixel under the centre of each output pixel: (2x + 1) × source width /
        // (2 × width), rounded down. From 5 to 2 pixels this gives 1 and 3; from 2 to 4 it gives
        // 0, 0, 1, 1. The result stays below the source width, and the 64-bit arithmetic keeps the
        // products from overflowing. Columns are worked out once and reused for every row.
        for (int32_t x = 0; x < width; ++x)
            sx[size_t(x)] = int32_t((int64_t(x) * 2 + 1) * source.width / (int64_t(width) * 2));
        bool masked = !source.mask.empty();
        if (masked)
            scaled.mask.resize(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
        {
            int32_t syy = int32_t((int64_t(y) * 2 + 1) * source.height / (int64_t(height) * 2));
            const uint8_t* s = source.Row(syy);
            uint8_t* d = scaled.Row(y);
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(d + size_t(x) * size_t(bpp), s + size_t(sx[size_t(x)]) * size_t(bpp),
                            size_t(bpp));
            if (masked)
                for (int32_t x = 0; x < width; ++x)
                    scaled.MaskRow(y)[x] = source.MaskRow(syy)[sx[size_t(x)]];
        }
        out = std::move(scaled);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ScaleFast(PixelBuffer& buffer, int32_t width, int32_t height)
{
    return ScaleFast(buffer, buffer, width, height);
}

HRESULT RotateQuarters(PixelBuffer& buffer, int quarters)
{
    // In C++ the remainder of a negative number is negative or zero, so 4 is added and the
    // remainder taken again: -1 becomes 3, a quarter turn anticlockwise.
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0 || buffer.Empty())
        return S_OK;
    try
    {
        int32_t w = buffer.width, h = buffer.height;
        // Odd quarter turns swap width and height; a half turn keeps them.
        int32_t nw = quarters == 2 ? w : h, nh = quarters == 2 ? h : w;
        PixelBuffer out;
        HRESULT hr = out.Allocate(nw, nh, buffer.format);
        if (FAILED(hr))
            return hr;
        bool masked = !buffer.mask.empty();
        if (masked)
            out.mask.resize(size_t(nw) * size_t(nh));
        size_t bpp = size_t(buffer.BytesPerPixel());
        for (int32_t y = 0; y < nh; ++y)
        {
            uint8_t* d = out.Row(y);
            for (int32_t x = 0; x < nw; ++x)
            {
                // Where the output pixel (x, y) comes from, for clockwise turns.
                int32_t sx = 0, sy = 0;
                // For a picture 3 wide and 2 high turned once, output (0, 0) reads source (0, 1):
                // the bottom left corner moves to the top left.
                if (quarters == 1)
                {
                    sx = y;
                    sy = h - 1 - x;
                }
                else if (quarters == 2)
                {
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                }
                else
                {
                    sx = w - 1 - y;
                    sy = x;
                }
                std::memcpy(d + size_t(x) * bpp, buffer.Row(sy) + size_t(sx) * bpp, bpp);
                if (masked)
                    out.MaskRow(y)[x] = buffer.MaskRow(sy)[sx];
            }
        }
        buffer = std::move(out);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT RotateFine(PixelBuffer& buffer, double turn, uint32_t fill)
{
    // A turn that is not finite would make the source coordinates NaN, which pass the outside test
    // below and cannot be converted to an integer index.
    if (!std::isfinite(turn))
        return E_INVALIDARG;
    if (buffer.Empty())
        return S_OK;
    try
    {
        PixelBuffer out;
        HRESULT hr = out.Allocate(buffer.width, buffer.height, buffer.format);
        if (FAILED(hr))
            return hr;
        double angle = turn * 2.0 * M_PI;
        double c = std::cos(angle), s = std::sin(angle);
        // Pixel centres sit on whole coordinates, so the middle of a 4-wide picture is 1.5,
        // between pixels 1 and 2.
        double cx = (buffer.width - 1) / 2.0, cy = (buffer.height - 1) / 2.0;
        int bpp = buffer.BytesPerPixel();
        uint8_t fillPixel[3] = {uint8_t(fill >> 16), uint8_t(fill >> 8), uint8_t(fill)};
        // A grey picture has one channel, so the fill colour is reduced to its luma in the first
        // byte, the one byte copied when bpp is 1.
        if (bpp == 1)
            fillPixel[0] = Luma(uint8_t(fill >> 16), uint8_t(fill >> 8), uint8_t(fill));
        bool masked = !buffer.mask.empty();
        // The output gets a mask even if the source had none: it starts opaque and places outside
        // the source are set to 0. The test after the loops drops it again if nothing was cut.
        out.mask.assign(size_t(buffer.width) * size_t(buffer.height), 255);
        for (int32_t y = 0; y < buffer.height; ++y)
        {
            uint8_t* d = out.Row(y);
            uint8_t* dm = out.MaskRow(y);
            for (int32_t x = 0; x < buffer.width; ++x, d += bpp)
            {
                // Inverse of a clockwise turn (y grows downwards).
                double u = x - cx, v = y - cy;
                double sx = u * c + v * s + cx, sy = -u * s + v * c + cy;
                // A pixel reaches half a unit beyond its centre, so positions up to 0.5 outside
                // still count as covered. At width 4, 3.4 is kept and then clamped to 3, while 3.6
                // gets the fill.
                if (sx < -0.5 || sy < -0.5 || sx > buffer.width - 0.5 || sy > buffer.height - 0.5)
                {
                    std::memcpy(d, fillPixel, size_t(bpp));
                    dm[x] = 0;
                    continue;
                }
                double fx = std::clamp(sx, 0.0, double(buffer.width - 1)),
                       fy = std::clamp(sy, 0.0, double(buffer.height - 1));
                int32_t x0 = int32_t(fx), y0 = int32_t(fy);
                int32_t x1 = std::min(x0 + 1, buffer.width - 1), y1 = std::min(y0 + 1, buffer.height - 1);
                double ax = fx - x0, ay = fy - y0;
                const uint8_t* r0 = buffer.Row(y0);
                const uint8_t* r1 = buffer.Row(y1);
                // Blends along x in the upper and lower row, then between the two. With ax 0.25
                // and ay 0.5, an upper pair 100, 200 gives 125, a lower pair 200, 200 gives 200,
                // and the result 162.5 rounds to 163.
                for (int ch = 0; ch < bpp; ++ch)
                {
                    double top = r0[x0 * bpp + ch] * (1 - ax) + r0[x1 * bpp + ch] * ax;
                    double bottom = r1[x0 * bpp + ch] * (1 - ax) + r1[x1 * bpp + ch] * ax;
                    d[ch] = uint8_t(std::lround(top * (1 - ay) + bottom * ay));
                }
                if (masked)
                {
                    const uint8_t* m0 = buffer.MaskRow(y0);
                    const uint8_t* m1 = buffer.MaskRow(y1);
                    double top = m0[x0] * (1 - ax) + m0[x1] * ax, bottom = m1[x0] * (1 - ax) + m1[x1] * ax;
                    dm[x] = uint8_t(std::lround(top * (1 - ay) + bottom * ay));
                }
            }
        }
        // An unmasked picture keeps no mask when every place was covered; the corners make one.
        if (!masked && std::all_of(out.mask.begin(), out.mask.end(), [](uint8_t m) { return m == 255; }))
            out.mask.clear();
        buffer = std::move(out);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void FlipHorizontal(PixelBuffer& buffer)
{
    size_t bpp = size_t(buffer.BytesPerPixel());
    for (int32_t y = 0; y < buffer.height; ++y)
    {
        uint8_t* row = buffer.Row(y);
        // Swaps whole pixels from both ends inward, so the byte order within a pixel is kept; the
        // middle pixel of an odd width stays in place.
        for (int32_t a = 0, b = buffer.width - 1; a < b; ++a, --b)
            std::swap_ranges(row + size_t(a) * bpp, row + size_t(a + 1) * bpp, row + size_t(b) * bpp);
        if (!buffer.mask.empty())
            std::reverse(buffer.MaskRow(y), buffer.MaskRow(y) + buffer.width);
    }
}

void FlipVertical(PixelBuffer& buffer)
{
    for (int32_t a = 0, b = buffer.height - 1; a < b; ++a, --b)
    {
        std::swap_ranges(buffer.Row(a), buffer.Row(a) + buffer.stride, buffer.Row(b));
        if (!buffer.mask.empty())
            std::swap_ranges(buffer.MaskRow(a), buffer.MaskRow(a) + buffer.width, buffer.MaskRow(b));
    }
}

HRESULT Sharpen(PixelBuffer& buffer, int kernel, int strength)
{
    if ((kernel != 3 && kernel != 5 && kernel != 7) || strength < 0 || strength > 500)
        return E_INVALIDARG;
    if (buffer.Empty() || strength == 0)
        return S_OK;
    try
    {
        // Pixels taken on each side of the centre: 1, 2 or 3 for kernels 3, 5 and 7.
        int r = kernel / 2;
        int bpp = buffer.BytesPerPixel();
        size_t rowBytes = buffer.RowBytes();
        int32_t w = buffer.width, h = buffer.height;
        // Separable box blur with edge pixels repeated, kept as sums to avoid rounding twice
        // (at most 7 × 255, so 16 bits hold them).
        std::vector<uint16_t> horizontal(rowBytes * size_t(h));
        for (int32_t y = 0; y < h; ++y)
        {
            const uint8_t* s = buffer.Row(y);
            uint16_t* d = horizontal.data() + size_t(y) * rowBytes;
            for (int32_t x = 0; x < w; ++x)
                for (int ch = 0; ch < bpp; ++ch)
                {
                    int32_t sum = 0;
                    for (int k = -r; k <= r; ++k)
                        sum += s[std::clamp(x + k, 0, w - 1) * bpp + ch];
                    d[size_t(x) * size_t(bpp) + size_t(ch)] = uint16_t(sum);
                }
        }
        int32_t area = kernel * kernel;
        // The copy brings format, stride and mask along, so just the pixel bytes need replacing.
        // The original stays intact until the final move, including when memory runs out.
        PixelBuffer out = buffer;
        for (int32_t y = 0; y < h; ++y)
        {
            uint8_t* d = out.Row(y);
            const uint8_t* s = buffer.Row(y);
            for (size_t i = 0; i < rowBytes; ++i)
            {
                int32_t sum = 0;
                for (int k = -r; k <= r; ++k)
                    sum += horizontal[size_t(std::clamp(y + k, 0, h - 1)) * rowBytes + i];
                // The division by the full kernel area happens once here, after both passes;
                // adding half the area rounds to nearest.
                int32_t blurred = (sum + area / 2) / area;
                // Adds the given percentage of the difference between pixel and blur. The 50 takes
                // the sign of the difference so that both directions round alike: a pixel of 150
                // over a blur of 140 at strength 150 gives (1500 + 50) / 100 = 15, so 165; a
                // difference of -10 gives -15.
                int32_t v = s[i] + ((s[i] - blurred) * strength + (s[i] >= blurred ? 50 : -50)) / 100;
                d[i] = uint8_t(std::clamp(v, 0, 255));
            }
        }
        buffer = std::move(out);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void ApplyToneCurves(PixelBuffer& buffer, const uint8_t table[1024])
{
    const uint8_t* master = table;
    uint8_t blue[256], green[256], red[256];
    // Folds two lookups into one: the master curve is applied first and its result indexes the
    // colour's own curve. If master[10] is 20, red[10] is table[276].
    for (int i = 0; i < 256; ++i)
    {
        red[i] = table[256 + master[i]];
        green[i] = table[512 + master[i]];
        blue[i] = table[768 + master[i]];
    }
    for (int32_t y = 0; y < buffer.height; ++y)
    {
        uint8_t* p = buffer.Row(y);
        if (buffer.format == PixelFormat::Grey8)
            for (int32_t x = 0; x < buffer.width; ++x)
                p[x] = master[p[x]];
        else
            for (int32_t x = 0; x < buffer.width; ++x, p += 3)
            {
                p[0] = blue[p[0]];
                p[1] = green[p[1]];
                p[2] = red[p[2]];
            }
    }
}

void AdjustSaturation(PixelBuffer& buffer, float factor)
{
    if (buffer.format != PixelFormat::Bgr24)
        return;
    // The factor becomes fixed point with 8 fraction bits, so 1.5 is 384. A channel at 150 with
    // luma 100 gives (50 × 384 + 128) >> 8 = 75, hence 175. A factor of 0 sets all three channels
    // to the luma.
    int32_t f = int32_t(std::lround(factor * 256.0f));
    for (int32_t y = 0; y < buffer.height; ++y)
    {
        uint8_t* p = buffer.Row(y);
        for (int32_t x = 0; x < buffer.width; ++x, p += 3)
        {
            int32_t luma = Luma(p[0], p[1], p[2]);
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = uint8_t(std::clamp(luma + (((p[ch] - luma) * f + 128) >> 8), 0, 255));
        }
    }
}

HRESULT HueKeyMask(PixelBuffer& buffer, float hue, float angle1, float angle2, float fraction1,
                   float fraction2)
{
    if (!std::isfinite(hue) || !std::isfinite(angle1) || !std::isfinite(angle2) ||
        !std::isfinite(fraction1) || !std::isfinite(fraction2))
        return E_INVALIDARG;
    if (buffer.Empty())
        return S_OK;
    // Hue is a fraction of a full turn, so only its fractional part counts: 1.25 and -0.75 both
    // mean 0.25. The angles are in the same unit, and their sign is dropped.
    double key = hue - std::floor(hue);
    double inner = std::fabs(angle1), soft = std::fabs(angle2);
    try
    {
        // The mask is created before the format test, so a grey picture also comes back with one,
        // fully opaque if it had none.
        if (buffer.mask.empty())
            buffer.mask.assign(size_t(buffer.width) * size_t(buffer.height), 255);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    if (buffer.format != PixelFormat::Bgr24)
        return S_OK; // grey has no hue: nothing is keyed
    for (int32_t y = 0; y < buffer.height; ++y)
    {
        const uint8_t* p = buffer.Row(y);
        uint8_t* m = buffer.MaskRow(y);
        for (int32_t x = 0; x < buffer.width; ++x, p += 3)
        {
            int b = p[0], g = p[1], r = p[2];
            int mx = std::max({r, g, b}), mn = std::min({r, g, b});
            // Pixels with equal channels have no hue. Skipping them leaves their mask alone and
            // keeps the divisions below from dividing by zero.
            if (mx == mn)
                continue;
            double sat = double(mx - mn) / mx;
            double h;
            double d = mx - mn;
            if (mx == r)
                h = (g - b) / d / 6.0;
            else if (mx == g)
                h = ((b - r) / d + 2.0) / 6.0;
            else
                h = ((r - g) / d + 4.0) / 6.0;
            // Reds leaning to blue come out negative and are wrapped: red 255, green 0, blue 255
            // gives -1/6, which becomes 5/6.
            h -= std::floor(h);
            double dist = std::fabs(h - key);
            // Hue is a circle, so the shorter way round counts: 0.95 and 0.05 differ by 0.9
            // directly but are 0.1 apart.
            dist = std::min(dist, 1.0 - dist);
            double wh =
                dist <= inner ? 1.0 : (soft > 0 && dist < inner + soft ? 1.0 - (dist - inner) / soft : 0.0);
            // Weak colours are protected: the saturation weight is 0 up to fraction1 and rises to
            // 1 at fraction2. If fraction2 is not above fraction1 the ramp becomes a hard step,
            // which also avoids dividing by zero.
            double ws = sat <= fraction1 ? 0.0
                                         : (fraction2 > fraction1 && sat < fraction2
                                                ? (sat - fraction1) / (fraction2 - fraction1)
                                                : 1.0);
            // Both weights must be high for a pixel to vanish. With inner and soft at 0.1 a
            // distance of 0.15 gives wh 0.5; with fractions 0.2 and 0.6 a saturation of 0.4 gives
            // ws 0.5; keep is then 0.75, a mask of 191.
            double keep = 1.0 - wh * ws;
            // Taking the minimum means keying can lower the mask but not raise it, so transparency
            // from an earlier step or an earlier key colour survives.
            m[x] = std::min(m[x], uint8_t(std::lround(keep * 255.0)));
        }
    }
    return S_OK;
}
} // namespace jvxImage
