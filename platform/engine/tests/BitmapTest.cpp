// Bitmap operations: turns, flips, scaling, tone curves, saturation, sharpening, masks, the
// raster callback, JPEG saving, copying and the interfaces a bitmap answers.
#include "platform/engine/Bitmap.h"
#include "platform/engine/Codec.h"
#include "platform/engine/DecodeAhead.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IGraphic.h"
#include "platform/engine/JpegReduction.h"
#include "platform/engine/KeyerBackend.h"

#include "platform/com/SafeArray.h"
#include "platform/engine/tests/TestPictures.h"
#include "platform/engine/tests/TestStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

using namespace jvxImage;
using namespace enginetest;

namespace
{
// Wraps a copy of the pixels in a bitmap, so the caller's buffer can serve as the reference
// afterwards. The other arguments are the mask colour, where -1 leaves the bitmap without a mask,
// the JPEG hint and the extra data.
ComPtr<IBitmap4> Make(const PixelBuffer& pixels)
{
    ComPtr<Bitmap> b = MakeCom<Bitmap>();
    b->Assign(pixels, -1, false, {});
    return ComPtr<IBitmap4>(b.Get());
}

// Steps three bytes per pixel, so it fits only Bgr24 buffers; the bytes come in the order blue,
// green, red. Grey pictures are read through Row() directly.
const uint8_t* At(const PixelBuffer& p, int32_t x, int32_t y)
{
    return p.Row(y) + 3 * x;
}

// Compares the three colour bytes only; masks have to be checked separately.
bool SamePixel(const PixelBuffer& a, int32_t ax, int32_t ay, const PixelBuffer& b, int32_t bx, int32_t by)
{
    return std::memcmp(At(a, ax, ay), At(b, bx, by), 3) == 0;
}

TEST(Bitmap, QuarterTurnsAreExactAndClockwise)
{
    const int32_t W = 7, H = 4;
    PixelBuffer src = Pattern(W, H);
    src.mask.resize(W * H);
    // The mask holds 0 to 27, a different value for each pixel, so a mask byte that lands in the
    // wrong place can't go unnoticed.
    for (int32_t i = 0; i < W * H; ++i)
        src.mask[size_t(i)] = uint8_t(i);
    struct
    {
        // Turns are fractions of a full circle and whole circles drop out: 1.25 acts as 0.25,
        // -0.25 as 0.75, and 1.0 leaves the picture as it is.
        float turn;
        int quarters;
    } cases[] = {{0.25f, 1}, {0.5f, 2}, {0.75f, 3}, {-0.25f, 3}, {1.25f, 1}, {1.0f, 0}};
    for (const auto& c : cases)
    {
        ComPtr<IBitmap4> b = Make(src);
        ASSERT_EQ(b->Rotate(c.turn), S_OK);
        PixelBuffer out = PixelsOf(b.Get());
        // An odd number of quarter turns swaps the sides, so 7 x 4 becomes 4 x 7.
        bool swapped = c.quarters % 2 == 1;
        ASSERT_EQ(out.width, swapped ? H : W) << c.turn;
        ASSERT_EQ(out.height, swapped ? W : H) << c.turn;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
            {
                // Where source pixel (x, y) lands after clockwise quarter turns.
                int32_t nx = x, ny = y;
                // For one quarter, the top left pixel (0, 0) goes to (3, 0), the top right corner
                // of the 4 x 7 result, and (6, 3) goes to (0, 6).
                if (c.quarters == 1)
                    nx = H - 1 - y, ny = x;
                else if (c.quarters == 2)
                    nx = W - 1 - x, ny = H - 1 - y;
                else if (c.quarters == 3)
                    nx = y, ny = W - 1 - x;
                ASSERT_TRUE(SamePixel(out, nx, ny, src, x, y)) << c.turn << " at " << x << "," << y;
                ASSERT_EQ(out.mask[size_t(ny * out.width + nx)], src.mask[size_t(y * W + x)]);
            }
    }
    // Four quarter turns give the very same pixels back.
    ComPtr<IBitmap4> b = Make(src);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(b->Rotate(0.25f), S_OK);
    PixelBuffer back = PixelsOf(b.Get());
    EXPECT_EQ(back.pixels, src.pixels);
}

TEST(Bitmap, FineTurnKeepsTheSizeAndFillsTheCorners)
{
    PixelBuffer grey;
    ASSERT_EQ(grey.Allocate(60, 40, PixelFormat::Bgr24), S_OK);
    std::fill(grey.pixels.begin(), grey.pixels.end(), 100);
    ComPtr<IBitmap4> b = Make(grey);
    ComPtr<IRotateFill> fill = b.As<IRotateFill>();
    ASSERT_TRUE(fill);
    ASSERT_EQ(fill->RotateFill(0.05f, 0, 0x0000FF00), S_OK); // 18 degrees, green corners
    PixelBuffer out = PixelsOf(b.Get());
    ASSERT_EQ(out.width, 60);
    ASSERT_EQ(out.height, 40);
    EXPECT_EQ(At(out, 0, 0)[0], 0);
    EXPECT_EQ(At(out, 0, 0)[1], 255);
    EXPECT_EQ(At(out, 0, 0)[2], 0);
    EXPECT_EQ(At(out, 30, 20)[0], 100); // the centre stays
    // The source had no mask; the fine turn creates one, 0 where the fill shows and 255 where the
    // picture covers. Pixel (30, 20) is at index 20 * 60 + 30 = 1230.
    ASSERT_FALSE(out.mask.empty());
    EXPECT_EQ(out.mask[0], 0);
    EXPECT_EQ(out.mask[size_t(20 * 60 + 30)], 255);
    // Plain Rotate fills white.
    ComPtr<IBitmap4> w = Make(grey);
    ASSERT_EQ(w->Rotate(-0.05f), S_OK);
    // The picture is 100 everywhere, so 255 in the corner can only come from the fill.
    EXPECT_EQ(At(PixelsOf(w.Get()), 59, 0)[1], 255);
    EXPECT_EQ(fill->RotateFill(0.1f, 1, 0), E_INVALIDARG);
}

TEST(Bitmap, FlipsMirror)
{
    PixelBuffer src = Pattern(5, 3);
    ComPtr<IBitmap4> x = Make(src);
    ASSERT_EQ(x->FlipX(), S_OK);
    ComPtr<IBitmap4> y = Make(src);
    ASSERT_EQ(y->FlipY(), S_OK);
    PixelBuffer fx = PixelsOf(x.Get()), fy = PixelsOf(y.Get());
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 5; ++c)
        {
            // FlipX reverses the columns and keeps the rows, so column 0 of 5 lands in column 4;
            // FlipY does the same to the rows.
            EXPECT_TRUE(SamePixel(fx, 4 - c, r, src, c, r));
            EXPECT_TRUE(SamePixel(fy, c, 2 - r, src, c, r));
        }
}

TEST(Bitmap, BothResizesGiveTheSizeAndKeepFlatColour)
{
    PixelBuffer flat;
    ASSERT_EQ(flat.Allocate(100, 80, PixelFormat::Bgr24), S_OK);
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 100; ++x)
        {
            uint8_t* p = flat.Row(y) + 3 * x;
            p[0] = 10, p[1] = 200, p[2] = 77;
        }
    struct
    {
        // The sizes cover a shrink, the unchanged size, a stretch in width with a strong shrink in
        // height, and a single pixel. On a flat picture a weighting that doesn't add up to one, or
        // a read past the edge, shows as a changed colour.
        LONG w, h;
    } sizes[] = {{31, 17}, {100, 80}, {250, 3}, {1, 1}};
    for (bool smooth : {false, true})
        for (const auto& s : sizes)
        {
            ComPtr<IBitmap4> b = Make(flat);
            // ResizeAlt is the smooth scaling and Resize the fast one; both take the target depth
            // as their last argument.
            ASSERT_EQ(smooth ? b->ResizeAlt(s.w, s.h, 24) : b->Resize(s.w, s.h, 24), S_OK);
            PixelBuffer out = PixelsOf(b.Get());
            ASSERT_EQ(out.width, s.w);
            ASSERT_EQ(out.height, s.h);
            for (int32_t y = 0; y < out.height; ++y)
                for (int32_t x = 0; x < out.width; ++x)
                    ASSERT_TRUE(At(out, x, y)[0] == 10 && At(out, x, y)[1] == 200 && At(out, x, y)[2] == 77)
                        << smooth << " " << s.w << "x" << s.h;
        }
    ComPtr<IBitmap4> b = Make(flat);
    EXPECT_EQ(b->Resize(0, 10, 24), E_INVALIDARG);
    EXPECT_EQ(b->ResizeAlt(10, 10, 16), E_INVALIDARG);
    // Depth 8 is accepted where 16 was refused just before, and the bitmap then reports the new
    // depth.
    ASSERT_EQ(b->ResizeAlt(10, 10, 8), S_OK);
    BitmapData data;
    b->GetData(&data);
    EXPECT_EQ(data.depth, 8);
}

TEST(Bitmap, SmoothShrinkAveragesAndFastShrinkPicks)
{
    // Alternating black and white columns: averaging gives grey, picking gives black or white.
    PixelBuffer stripes;
    ASSERT_EQ(stripes.Allocate(8, 2, PixelFormat::Grey8), S_OK);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 8; ++x)
            stripes.Row(y)[x] = x % 2 ? 255 : 0;
    ComPtr<IBitmap4> smooth = Make(stripes), fast = Make(stripes);
    ASSERT_EQ(smooth->ResizeAlt(4, 1, 8), S_OK);
    ASSERT_EQ(fast->Resize(4, 1, 8), S_OK);
    for (int32_t x = 0; x < 4; ++x)
    {
        // Each target pixel covers two columns, one 0 and one 255, whose mean is 127.5; the
        // tolerance of 1 allows rounding either way.
        EXPECT_NEAR(PixelsOf(smooth.Get()).Row(0)[x], 128, 1);
        uint8_t v = PixelsOf(fast.Get()).Row(0)[x];
        EXPECT_TRUE(v == 0 || v == 255);
    }
}

// A VT_ARRAY | VT_UI1 table of n1 × n2 bytes (n2 0: one dimension) filled from `bytes`.
struct Table : Variant
{
    Table(const uint8_t* bytes, ULONG n1, ULONG n2)
    {
        // The second bound is filled in even for a one-dimensional table, but SafeArrayCreate
        // reads only as many bounds as the dimension count it is given.
        SAFEARRAYBOUND bounds[2] = {{n1, 0}, {n2, 0}};
        parray = SafeArrayCreate(VT_UI1, n2 ? 2 : 1, bounds);
        vt = VT_ARRAY | VT_UI1;
        void* data = nullptr;
        SafeArrayAccessData(parray, &data);
        // The bytes go in as one flat run, so the first 256 are the master curve in either shape.
        // The limit of 1024 is the size of the table the test passes in and keeps the copy from
        // reading past it.
        std::memcpy(data, bytes, std::min<size_t>(1024, size_t(n1) * (n2 ? n2 : 1)));
        SafeArrayUnaccessData(parray);
    }
};

TEST(Bitmap, ToneCurvesApplyMasterThenChannel)
{
    uint8_t table[1024];
    // Each of the four curves does something different, so a swapped channel or a wrong order of
    // master and channel changes the expected result. For red 0, master first gives 255 and then
    // 127; channel first would give 0 and then 255.
    for (int i = 0; i < 256; ++i)
    {
        table[i] = uint8_t(255 - i);           // master: invert
        table[256 + i] = uint8_t(i / 2);       // red: halve
        table[512 + i] = uint8_t(i);           // green: same
        table[768 + i] = uint8_t(i ? 255 : 0); // blue: threshold
    }
    PixelBuffer p;
    ASSERT_EQ(p.Allocate(1, 1, PixelFormat::Bgr24), S_OK);
    p.Row(0)[0] = 255, p.Row(0)[1] = 40, p.Row(0)[2] = 0; // blue 255, green 40, red 0
    ComPtr<IBitmap4> b = Make(p);
    ComPtr<ILutSource> lut = b.As<ILutSource>();
    ASSERT_TRUE(lut);
    Table curves(table, 256, 4);
    ASSERT_EQ(lut->ApplyTable(&curves), S_OK);
    PixelBuffer after = PixelsOf(b.Get());
    const uint8_t* out = after.Row(0);
    EXPECT_EQ(out[0], 0);   // blue: 255 -> 0 -> 0
    EXPECT_EQ(out[1], 215); // green: 40 -> 215 -> 215
    EXPECT_EQ(out[2], 127); // red: 0 -> 255 -> 127
    // The same curves as one dimension of 1024 give the same result.
    ComPtr<IBitmap4> again = Make(p);
    Table flat(table, 1024, 0);
    ASSERT_EQ(again.As<ILutSource>()->ApplyTable(&flat), S_OK);
    EXPECT_EQ(PixelsOf(again.Get()).pixels, after.pixels);
    // A curve of 255 entries has none for the value 255, so the table is refused.
    Table short_(table, 255, 4);
    EXPECT_EQ(lut->ApplyTable(&short_), E_INVALIDARG);
    Variant empty;
    EXPECT_EQ(lut->ApplyTable(&empty), E_INVALIDARG);
    EXPECT_EQ(lut->ApplyTable(nullptr), E_POINTER);
}

// A scaled copy equals a copy resized afterwards: pixels, mask, mask colour, JPEG hint and
// extra data (kept or dropped by the load option), at every size, depth and kind of scaling;
// the source keeps its pixels.
TEST(Bitmap, ScaledCopyEqualsACopyResizedAfterwards)
{
    PixelBuffer pattern = Pattern(97, 61);
    // The product wraps at 256, so neighbouring mask bytes differ and a shifted or wrongly scaled
    // mask shows in the comparison.
    for (int32_t i = 0; i < 97 * 61; ++i)
        pattern.mask.push_back(uint8_t(i * 13));
    struct
    {
        // The zero width and the depth of 12 are there for the failing path: the scaled copy has
        // to return the same code and end in the same state as a plain copy whose resize gave that
        // code.
        LONG w, h, depth;
    } sizes[] = {{31, 17, 24}, {97, 61, 24}, {40, 20, 8}, {250, 3, 24}, {0, 5, 24}, {5, 5, 12}};
    for (LONG option : {0, 1})
        for (bool smooth : {false, true})
            for (const auto& s : sizes)
            {
                SCOPED_TRACE(testing::Message()
                             << option << smooth << " " << s.w << "x" << s.h << "/" << s.depth);
                ComPtr<Bitmap> source = MakeCom<Bitmap>();
                // The mask colour, JPEG hint and extra data are all set to something other than
                // their defaults, so a property that the scaled copy forgets is noticed.
                source->Assign(pattern, 0x123456, true, {1, 2, 3});
                ASSERT_EQ(source->SetLoadOption(option), S_OK);

                ComPtr<IBitmap> expected = CreateBitmap();
                ASSERT_EQ(expected->CopyFrom(source.Get()), S_OK);
                // The result is kept, not asserted, because some sizes are expected to fail and
                // CopyScaled has to give the same answer.
                const HRESULT want =
                    smooth ? expected->ResizeAlt(s.w, s.h, s.depth) : expected->Resize(s.w, s.h, s.depth);
                ComPtr<IBitmap> copy = CreateBitmap();
                EXPECT_EQ(CopyScaled(copy.Get(), source.Get(), s.w, s.h, s.depth, smooth), want);

                const PixelBuffer a = PixelsOf(copy.Get()), b = PixelsOf(expected.Get());
                ASSERT_EQ(a.width, b.width);
                ASSERT_EQ(a.height, b.height);
                ASSERT_EQ(a.format, b.format);
                // Rows are compared over their used bytes only, so bytes between the end of one
                // row and the start of the next don't count.
                for (int32_t y = 0; y < a.height; ++y)
                    ASSERT_EQ(std::memcmp(a.Row(y), b.Row(y), a.RowBytes()), 0) << "row " << y;
                EXPECT_EQ(a.mask, b.mask);
                EXPECT_EQ(AsEngineBitmap(copy.Get())->MaskColor(), 0x123456);
                SHORT hint = 0;
                copy->GetJpegHint(&hint);
                EXPECT_EQ(hint, 1);
                BOOL extra = FALSE, expectedExtra = FALSE;
                copy->GetHasExtraData(&extra);
                // The load option decides whether the extra data survives, so the expected value
                // comes from the reference copy and not from a constant.
                expected->GetHasExtraData(&expectedExtra);
                EXPECT_EQ(extra, expectedExtra);
                EXPECT_EQ(PixelsOf(source.Get()).pixels, pattern.pixels);
            }
    EXPECT_EQ(CopyScaled(nullptr, CreateBitmap().Get(), 1, 1, 24, true), E_POINTER);
}

TEST(Bitmap, SaturationFactorScalesColourfulness)
{
    PixelBuffer p;
    ASSERT_EQ(p.Allocate(1, 1, PixelFormat::Bgr24), S_OK);
    p.Row(0)[0] = 50, p.Row(0)[1] = 100, p.Row(0)[2] = 200;
    // With all colour taken out, each channel becomes the luma of the pixel, which is why all
    // three are compared with this one value.
    uint8_t luma = Luma(50, 100, 200);
    ComPtr<IBitmap4> grey = Make(p), same = Make(p), more = Make(p);
    // The correction's factor: 0 leaves the picture, -1 takes all colour out, positive adds.
    ASSERT_EQ(grey->AdjustSaturation(-1.0f), S_OK);
    ASSERT_EQ(same->AdjustSaturation(0.0f), S_OK);
    ASSERT_EQ(more->AdjustSaturation(0.5f), S_OK);
    for (int ch = 0; ch < 3; ++ch)
    {
        EXPECT_EQ(PixelsOf(grey.Get()).Row(0)[ch], luma);
        EXPECT_EQ(PixelsOf(same.Get()).Row(0)[ch], p.Row(0)[ch]);
    }
    // A positive factor pushes the channels away from the luma: the highest, red at 200, rises and
    // the lowest, blue at 50, falls.
    EXPECT_GT(PixelsOf(more.Get()).Row(0)[2], 200);
    EXPECT_LT(PixelsOf(more.Get()).Row(0)[0], 50);
    EXPECT_EQ(grey->AdjustSaturation(-1.5f), E_INVALIDARG);
    // NaN compares false with every bound, so a range check that only looks for values that are
    // too small or too large would let it through.
    EXPECT_EQ(grey->AdjustSaturation(NAN), E_INVALIDARG);
}

TEST(Bitmap, SharpenRaisesEdgeContrastAndLeavesFlatAreas)
{
    PixelBuffer edge;
    ASSERT_EQ(edge.Allocate(20, 5, PixelFormat::Grey8), S_OK);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 20; ++x)
            edge.Row(y)[x] = x < 10 ? 80 : 160;
    for (USHORT kernel : {3, 5, 7})
    {
        ComPtr<IBitmap4> b = Make(edge);
        ASSERT_EQ(b->Sharpen(kernel, 100), S_OK);
        PixelBuffer out = PixelsOf(b.Get());
        EXPECT_LT(out.Row(2)[9], 80) << kernel;
        EXPECT_GT(out.Row(2)[10], 160) << kernel;
        // Columns 0 and 19 are nine columns away from the step, while the widest kernel reaches
        // three, so they must keep their value. They also show that the picture's border isn't
        // taken for an edge.
        EXPECT_EQ(out.Row(2)[0], 80) << kernel;
        EXPECT_EQ(out.Row(2)[19], 160) << kernel;
    }
    ComPtr<IBitmap4> b = Make(edge);
    // An even kernel size has no centre pixel and is refused.
    EXPECT_EQ(b->Sharpen(4, 50), E_INVALIDARG);
}

TEST(Bitmap, MasksAndMaskColour)
{
    ComPtr<IBitmap4> b = Make(Pattern(8, 6));
    // Starts at 1 so that the check fails if GetHasMask leaves the value unwritten.
    BOOL masked = 1;
    b->GetHasMask(&masked);
    EXPECT_FALSE(masked);
    // A mask of another size is scaled to the bitmap.
    PixelBuffer half;
    ASSERT_EQ(half.Allocate(4, 3, PixelFormat::Grey8), S_OK);
    std::fill(half.pixels.begin(), half.pixels.end(), 90);
    ASSERT_EQ(b->SetMask(Make(half).Get()), S_OK);
    PixelBuffer p = PixelsOf(b.Get());
    // The 4 x 3 mask has 12 bytes and the 8 x 6 bitmap needs 48; index 47 is the last pixel, so
    // the scaled mask reaches the far corner.
    ASSERT_EQ(p.mask.size(), 48u);
    EXPECT_EQ(p.mask[47], 90);
    b->GetHasMask(&masked);
    EXPECT_TRUE(masked);
    ASSERT_EQ(b->RemoveMask(), S_OK);
    b->GetHasMask(&masked);
    EXPECT_FALSE(masked);
    // A mask colour alone makes the bitmap count as masked, without any mask bytes.
    ASSERT_EQ(b->SetMaskColor(0x00FF00FF), S_OK);
    b->GetHasMask(&masked);
    EXPECT_TRUE(masked);
    // The colour uses 24 bits, so a value with a bit set above them is refused.
    EXPECT_EQ(b->SetMaskColor(0x01000000), E_INVALIDARG);
    EXPECT_EQ(b->SetMask(nullptr), E_POINTER);
}

TEST(Bitmap, HueKeyClearsTheMaskOnTheKeyColourOnly)
{
    // Left half green screen, right half red, one grey column.
    PixelBuffer p;
    ASSERT_EQ(p.Allocate(10, 2, PixelFormat::Bgr24), S_OK);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 10; ++x)
        {
            uint8_t* q = p.Row(y) + 3 * x;
            // Equal channels have no saturation and therefore no meaningful hue; the saturation
            // limits have to keep this column out of the key.
            if (x == 9)
                q[0] = q[1] = q[2] = 128;
            else if (x < 5)
                q[0] = 40, q[1] = 200, q[2] = 30;
            else
                q[0] = 30, q[1] = 40, q[2] = 210;
        }
    ComPtr<IBitmap4> b = Make(p);
    // Green is a third of a turn; a 10 and 3 degree band; saturation from 0.05 to 0.2.
    ASSERT_EQ(b->HueKey(120.0f / 360, 10.0f / 360, 3.0f / 360, 0.05f, 0.2f), S_OK);
    PixelBuffer out = PixelsOf(b.Get());
    EXPECT_EQ(out.mask[0], 0);
    EXPECT_EQ(out.mask[4], 0);
    // Columns 4 and 5 are the two sides of the border between green and red, so the mask has to
    // change exactly there.
    EXPECT_EQ(out.mask[5], 255);
    EXPECT_EQ(out.mask[9], 255);
    // A negative hue counts from the top: -240 degrees is green too.
    ComPtr<IBitmap4> n = Make(p);
    ASSERT_EQ(n->HueKey(-240.0f / 360, 10.0f / 360, 3.0f / 360, 0.05f, 0.2f), S_OK);
    EXPECT_EQ(PixelsOf(n.Get()).mask[0], 0);
}

// A raster callback that records the lines it gets and mirrors them in place.
class MirrorLines : public ComObject<IBitmapProcess, IBitmapProcessRaster>
{
public:
    std::vector<LONG> lines;
    int begins = 0, ends = 0;
    // The defaults ask for three-byte pixels and for all lines: a count of 0 means up to the last
    // line, not none.
    LONG kind = 2, order = 1, start = 0, count = 0;

    HRESULT GetName(std::u16string* name) override
    {
        *name = u"";
        return S_OK;
    }
    HRESULT GetParameter(LONG, VARIANT* value) override
    {
        VariantInit(value);
        return S_OK;
    }
    HRESULT BeginProcess() override
    {
        ++begins;
        return S_OK;
    }
    HRESULT EndProcess() override
    {
        ++ends;
        return S_OK;
    }
    HRESULT GetStartLine(LONG* line) override
    {
        *line = start;
        return S_OK;
    }
    HRESULT GetRasterFormat(LONG* k, LONG* o, LONG* mode) override
    {
        *k = kind, *o = order, *mode = 0;
        return S_OK;
    }
    HRESULT GetLineCount(LONG* lineCount) override
    {
        *lineCount = count;
        return S_OK;
    }
    HRESULT ProcessLine(LONG line, BYTE* block) override
    {
        lines.push_back(line);
        // A block starts with its length in bytes as a 16-bit number, low byte first, and the
        // pixels follow from offset 2. Six Bgr24 pixels give 18, 0 and then 18 bytes, so n is 6.
        size_t bytes = size_t(block[0] | block[1] << 8);
        int bpp = kind == 2 ? 3 : 1;
        size_t n = bytes / size_t(bpp);
        // Swaps pixel i with pixel n - 1 - i up to the middle; going further would swap them back.
        // With an odd count the middle pixel stays where it is.
        for (size_t i = 0; i < n / 2; ++i)
            std::swap_ranges(block + 2 + i * size_t(bpp), block + 2 + (i + 1) * size_t(bpp),
                             block + 2 + (n - 1 - i) * size_t(bpp));
        return S_OK;
    }
};

TEST(Bitmap, ProcessFeedsEveryLineAndWritesBackWhenAsked)
{
    PixelBuffer src = Pattern(6, 4);
    for (LONG flags : {0, 1})
    {
        ComPtr<IBitmap4> b = Make(src);
        ComPtr<MirrorLines> cb = MakeCom<MirrorLines>();
        ASSERT_EQ(b->Process(cb.Get(), flags), S_OK);
        EXPECT_EQ(cb->lines, (std::vector<LONG>{0, 1, 2, 3}));
        EXPECT_EQ(cb->begins, 1);
        EXPECT_EQ(cb->ends, 1);
        PixelBuffer out = PixelsOf(b.Get());
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                ASSERT_TRUE(SamePixel(out, flags ? 5 - x : x, y, src, x, y));
    }
    // The first line and the number of lines the callback asks for, bottom-up and grey too.
    struct
    {
        LONG kind, order, start, count;
        // In a picture of four lines, a huge count is cut at the last line, and a start past the
        // end gives no lines but still succeeds. Start 3 plus 0x7FFFFFFF doesn't fit into a signed
        // 32-bit number, so the end must not be found by simply adding the two.
        std::vector<LONG> lines;
    } ranges[] = {{2, 1, 1, 2, {1, 2}},
                  {1, 0, 2, 0, {2, 3}},
                  {2, 1, 3, 0x7FFFFFFF, {3}},
                  {2, 1, 0x7FFFFFFF, 0x7FFFFFFF, {}}};
    for (const auto& r : ranges)
    {
        ComPtr<MirrorLines> cb = MakeCom<MirrorLines>();
        cb->kind = r.kind, cb->order = r.order, cb->start = r.start, cb->count = r.count;
        ASSERT_EQ(Make(src)->Process(cb.Get(), 0), S_OK);
        EXPECT_EQ(cb->lines, r.lines) << r.start << "+" << r.count;
    }
    ComPtr<IBitmap4> b = Make(src);
    EXPECT_EQ(b->Process(nullptr, 1), E_POINTER);
    // Lines wider than a 16-bit count can describe are refused, not cut.
    PixelBuffer wide;
    // One row takes 22000 * 3 = 66000 bytes, more than the 65535 that the two length bytes of a
    // block can hold.
    ASSERT_EQ(wide.Allocate(22000, 1, PixelFormat::Bgr24), S_OK);
    ComPtr<MirrorLines> cb = MakeCom<MirrorLines>();
    EXPECT_EQ(Make(wide)->Process(cb.Get(), 1), E_INVALIDARG);
    // The refusal comes before the first line is handed over, so the callback never sees a block
    // with a wrong length.
    EXPECT_TRUE(cb->lines.empty());
}

TEST(Bitmap, JpegQualityChangesSizeAndTheFileLoadsBack)
{
    ComPtr<IBitmap4> b = Make(Smooth(120, 90));
    PixelBuffer noisy = Pattern(120, 90);
    ComPtr<IBitmap4> n = Make(noisy);
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/pwjpegXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string base = dir;
    std::vector<size_t> sizes;
    for (LONG quality : {10, 50, 95})
    {
        std::string path = base + "/q" + std::to_string(quality) + ".jpg";
        std::u16string wide(path.begin(), path.end());
        ASSERT_EQ(n->SaveFile(wide.c_str(), quality, 24, 0), S_OK);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ReadWholeFile(path, bytes), S_OK);
        EXPECT_EQ(SniffPicture(bytes.data(), bytes.size()), PictureKind::Jpeg);
        sizes.push_back(bytes.size());
        ComPtr<IBitmap> back = CreateBitmap();
        ASSERT_EQ(back->LoadFile(wide.c_str(), 24), S_OK);
        LONG w = 0;
        back->GetWidth(&w);
        EXPECT_EQ(w, 120);
        // rmdir removes only an empty directory, so each file has to go before the end of the
        // test.
        unlink(path.c_str());
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
    std::string path = base + "/bad.jpg";
    std::u16string wide(path.begin(), path.end());
    EXPECT_EQ(b->SaveFile(wide.c_str(), 0, 24, 0), E_INVALIDARG);
    EXPECT_EQ(b->SaveFile(wide.c_str(), 75, 24, 3), E_INVALIDARG);
    // A new bitmap holds no picture, so there is nothing to save, although the other arguments are
    // valid.
    EXPECT_EQ(CreateBitmap()->SaveFile(wide.c_str(), 75, 24, 0), E_INVALIDARG);
    rmdir(dir);
}

TEST(Bitmap, CopyIsIndependent)
{
    ComPtr<IBitmap4> a = Make(Pattern(5, 5));
    ASSERT_EQ(a->SetMaskColor(0x0000FF), S_OK);
    ComPtr<IBitmap> copy = CreateBitmap();
    ASSERT_EQ(copy->CopyFrom(a.Get()), S_OK);
    // Changing the source after the copy shows whether they share pixels; the copy is compared
    // with a freshly made pattern, not with the source.
    ASSERT_EQ(a->FlipX(), S_OK);
    EXPECT_EQ(PixelsOf(copy.Get()).pixels, Pattern(5, 5).pixels);
    BOOL masked = 0;
    copy->GetHasMask(&masked);
    EXPECT_TRUE(masked);
    EXPECT_EQ(copy->CopyFrom(nullptr), E_POINTER);
}

// The keying interfaces exist only while a keyer is installed, so callers can take both of
// their branches; every other interface is always there.
TEST(Bitmap, QueryInterfaceIsReal)
{
    // The keyer is set apart from any bitmap and could be left over from earlier code, so the test
    // starts by taking it out.
    SetKeyerBackend(nullptr);
    ComPtr<IBitmap> b = CreateBitmap();
    void* p = nullptr;
    EXPECT_EQ(b->QueryInterface(IKeyerSettings::iid, &p), E_NOINTERFACE);
    // A refused query has to leave a null pointer behind, as COM requires.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(b->QueryInterface(IKeyerSamples::iid, &p), E_NOINTERFACE);
    EXPECT_EQ(b->QueryInterface(IStream::iid, &p), E_NOINTERFACE);
    EXPECT_TRUE(b.As<IBitmap2>());
    EXPECT_TRUE(b.As<IBitmap3>());
    EXPECT_TRUE(b.As<IBitmap4>());
    EXPECT_TRUE(b.As<IRotateFill>());
    EXPECT_TRUE(b.As<ILutSource>());
    EXPECT_TRUE(b.As<IUnknown>());

    class NullKeyer : public KeyerBackend
    {
        HRESULT ApplySettings(PixelBuffer&, const char*) override { return S_OK; }
        HRESULT ApplySamples(PixelBuffer&, const char*, const char*, float) override { return S_OK; }
    };
    SetKeyerBackend(std::make_shared<NullKeyer>());
    // This is the bitmap that refused these interfaces above: the keyer is looked up when the
    // interface is asked for, not when the bitmap is created.
    EXPECT_TRUE(b.As<IKeyerSettings>());
    EXPECT_TRUE(b.As<IKeyerSamples>());
    SetKeyerBackend(nullptr);
}

TEST(Engine, CreatesRegisteredClassesOnly)
{
    RegisterEngineClasses();
    RegisterEngineClasses(); // a second call changes nothing
    ComPtr<IBitmap> b;
    ASSERT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid, b.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_TRUE(b);
    ComPtr<IGraphic2> g;
    EXPECT_EQ(
        CoCreateInstance(CLSID_Graphic, nullptr, CLSCTX_ALL, IGraphic2::iid, g.ReleaseAndGetVoidAddress()),
        S_OK);
    ComPtr<IUnknown> u;
    // An unregistered class and a registered class without the wanted interface give different
    // error codes; this call and the next tell them apart.
    EXPECT_EQ(CoCreateInstance(GUID{1, 2, 3, {4}}, nullptr, CLSCTX_ALL, IUnknown::iid,
                               u.ReleaseAndGetVoidAddress()),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IStream::iid, u.ReleaseAndGetVoidAddress()),
              E_NOINTERFACE);
    EXPECT_FALSE(u);
}
} // namespace

namespace
{
// A JPEG with an APP1 metadata segment right after its start marker.
std::vector<uint8_t> JpegWithMetadata()
{
    std::vector<uint8_t> jpeg;
    EXPECT_EQ(EncodeJpeg(Smooth(16, 8), 80, false, 0, jpeg), S_OK);
    // The length field 0x000A counts its own two bytes and the eight bytes of data after it, but
    // not the FF E1 marker, so the whole segment is 12 bytes.
    const uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0, 1, 2};
    // The first two bytes are the start marker, which has to stay in front of every segment.
    jpeg.insert(jpeg.begin() + 2, std::begin(app1), std::end(app1));
    return jpeg;
}

TEST(Bitmap, FileMetadataIsExtraDataUntilThePixelsChange)
{
    struct
    {
        LONG option;
        bool keptAfterFlip;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases)
    {
        ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
        ASSERT_EQ(b->LoadFromStreamEx(StreamOf(JpegWithMetadata()).Get(), 0), S_OK);
        ASSERT_EQ(b->SetLoadOption(c.option), S_OK);
        BOOL extra = 0;
        b->GetHasExtraData(&extra);
        EXPECT_TRUE(extra);
        // The stream form carries it only when asked.
        ComPtr<MemoryStream> with = StreamOf(), without = StreamOf();
        // The first argument decides whether SaveToStream writes the extra data. The metadata
        // stays in the bitmap either way, as the second save and the later check show.
        ASSERT_EQ(b->SetStreamOptions(1, 0), S_OK);
        ASSERT_EQ(b->SaveToStream(with.Get(), 0), S_OK);
        ASSERT_EQ(b->SetStreamOptions(0, 0), S_OK);
        ASSERT_EQ(b->SaveToStream(without.Get(), 0), S_OK);
        EXPECT_EQ(with->bytes.size(), without->bytes.size() + 13); // marker, length, 8 bytes
        // A flip changes the pixels, so the metadata is dropped under load option 0 and kept under
        // option 1.
        ASSERT_EQ(b->FlipY(), S_OK);
        b->GetHasExtraData(&extra);
        EXPECT_EQ(bool(extra), c.keptAfterFlip) << c.option;
    }
    EXPECT_EQ(CreateBitmap().As<IBitmap3>()->SetLoadOption(2), E_INVALIDARG);
}

TEST(Bitmap, JpegHintFollowsTheSource)
{
    ComPtr<IBitmap3> jpeg = CreateBitmap().As<IBitmap3>();
    ASSERT_EQ(jpeg->LoadFromStreamEx(StreamOf(JpegWithMetadata()).Get(), 0), S_OK);
    ComPtr<IBitmap> copy = CreateBitmap();
    ASSERT_EQ(copy->CopyFrom(jpeg.Get()), S_OK);
    SHORT hint = 0;
    copy->GetJpegHint(&hint);
    EXPECT_EQ(hint, 1);
    // It travels in the stream form.
    ComPtr<MemoryStream> s = StreamOf();
    ASSERT_EQ(copy->SaveToStream(s.Get(), 0), S_OK);
    // Saving leaves the stream position behind the written bytes; without the rewind the load
    // would start at the end.
    s->pos = 0;
    ComPtr<IBitmap> back = CreateBitmap();
    ASSERT_EQ(back->LoadFromStream(s.Get(), 0), S_OK);
    back->GetJpegHint(&hint);
    EXPECT_EQ(hint, 1);
    ComPtr<IBitmap4> plain = Make(Pattern(4, 4));
    plain->GetJpegHint(&hint);
    // The hint still holds 1 from the check before, so 0 proves that it is written for a picture
    // that didn't come from a JPEG.
    EXPECT_EQ(hint, 0);
}
} // namespace

TEST(Bitmap, AReducedJpegDecodeTakesTheScaleTheScopeChoosesForFilesOnly)
{
    char dir[] = "/tmp/pwreduceXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string jpeg = std::string(dir) + "/p.jpg", png = std::string(dir) + "/p.png";
    const std::u16string jpegPath(jpeg.begin(), jpeg.end()), pngPath(png.begin(), png.end());
    // Both sides are odd, so none of the reductions divides them evenly and the rounding shows in
    // the sizes.
    ComPtr<IBitmap4> source = Make(Smooth(203, 101));
    ASSERT_EQ(source->SaveFile(jpegPath.c_str(), 90, 24, 0), S_OK);
    {
        const std::vector<uint8_t> bytes = MakePng(Smooth(203, 101), 3);
        ASSERT_EQ(WriteWholeFile(png, bytes), S_OK);
    }
    auto size = [](IBitmap* b)
    {
        LONG w = 0, h = 0;
        b->GetWidth(&w);
        b->GetHeight(&h);
        return std::pair<LONG, LONG>(w, h);
    };
    struct Case
    {
        int answer;
        LONG width, height;
    };
    // Reduced sides round up: 203 / 2 = 101.5 becomes 102 and 101 / 8 = 12.6 becomes 13. An answer
    // of 3 is not a usable scale and gives the full size.
    for (const Case c :
         {Case{1, 203, 101}, Case{2, 102, 51}, Case{4, 51, 26}, Case{8, 26, 13}, Case{3, 203, 101}})
    {
        int32_t askedW = 0, askedH = 0;
        // The callback gets the full size of the picture and returns the divisor; the load asks it
        // before it decodes.
        ScopedJpegReduction reduction(
            [&](int32_t w, int32_t h)
            {
                askedW = w;
                askedH = h;
                return c.answer;
            });
        ComPtr<IBitmap> b = CreateBitmap();
        ASSERT_EQ(b->LoadFile(jpegPath.c_str(), 24), S_OK);
        EXPECT_EQ(size(b.Get()), (std::pair<LONG, LONG>(c.width, c.height))) << "answer " << c.answer;
        EXPECT_EQ(askedW, 203);
        EXPECT_EQ(askedH, 101);
        // Not a JPEG file, or a fitted load: as without the scope.
        ASSERT_EQ(b->LoadFile(pngPath.c_str(), 24), S_OK);
        EXPECT_EQ(size(b.Get()), (std::pair<LONG, LONG>(203, 101)));
        ASSERT_EQ(b->LoadFileImage(jpegPath.c_str(), 150, 150, 24), S_OK);
        // The picture is wider than it is high, so the width is the side that fills the 150 x 150
        // box.
        EXPECT_EQ(size(b.Get()).first, 150);
    }
    // The scope has ended; another thread never had it.
    ComPtr<IBitmap> after = CreateBitmap();
    {
        ScopedJpegReduction reduction([](int32_t, int32_t) { return 8; });
        // The reduction belongs to the thread that opened the scope, so this load gives the full
        // size although the scope is still open on the main thread.
        std::thread other([&] { EXPECT_EQ(after->LoadFile(jpegPath.c_str(), 24), S_OK); });
        // The join has to come before the size is read, since the other thread writes to the same
        // bitmap.
        other.join();
        EXPECT_EQ(size(after.Get()), (std::pair<LONG, LONG>(203, 101)));
    }
    ASSERT_EQ(after->LoadFile(jpegPath.c_str(), 24), S_OK);
    EXPECT_EQ(size(after.Get()), (std::pair<LONG, LONG>(203, 101)));
    unlink(jpeg.c_str());
    unlink(png.c_str());
    rmdir(dir);
}

TEST(Bitmap, ALoadTakesTheDecodeMadeAheadOfItsFileAtItsOwnScaleOnly)
{
    char dir[] = "/tmp/pwaheadXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    auto pathOf = [&](const char* name)
    {
        const std::string native = std::string(dir) + "/" + name;
        return std::u16string(native.begin(), native.end());
    };
    const std::u16string a = pathOf("a.jpg"), b = pathOf("b.jpg"), c = pathOf("c.jpg"),
                         gone = pathOf("gone.jpg");
    ASSERT_EQ(Make(Smooth(203, 101))->SaveFile(a.c_str(), 90, 24, 0), S_OK);
    ASSERT_EQ(Make(Smooth(160, 120))->SaveFile(b.c_str(), 90, 24, 0), S_OK);
    ASSERT_EQ(Make(Smooth(80, 60))->SaveFile(c.c_str(), 90, 24, 0), S_OK);
    // Returns the bitmap along with the result, so its pixels can still be compared after the
    // load; the size is filled in only when the caller passes a place for it.
    auto load = [](const std::u16string& path, LONG depth, std::pair<LONG, LONG>* size = nullptr)
    {
        ComPtr<IBitmap> bitmap = CreateBitmap();
        const HRESULT hr = bitmap->LoadFile(path.c_str(), depth);
        if (size)
        {
            bitmap->GetWidth(&size->first);
            bitmap->GetHeight(&size->second);
        }
        return std::pair{hr, bitmap};
    };
    const auto byTwo = [](int32_t, int32_t) { return 2; };

    DecodeAhead ahead(3);
    EXPECT_TRUE(ahead.Start(a, 0, byTwo));
    // Starting succeeds even for a file that doesn't exist and takes up one of the three places;
    // the error comes out only when a load takes the result.
    EXPECT_TRUE(ahead.Start(gone, 0, {}));
    EXPECT_TRUE(ahead.Start(b, 0, byTwo));
    EXPECT_FALSE(ahead.Start(c, 0, {})); // three are held
    {
        const ScopedDecodeAhead scope(ahead);
        // The scale in force at the load has to match the one given to Start; with both by two,
        // the decode of the first file can be used.
        const ScopedJpegReduction reduction(byTwo);
        // A file nobody decoded ahead is loaded as ever (at the scope's scale) and leaves the
        // others.
        std::pair<LONG, LONG> size;
        // This file was the one turned away by the full queue, so the load decodes it itself, 80 x
        // 60 by two giving 40 x 30, and all three places stay taken.
        EXPECT_EQ(load(c, 0, &size).first, S_OK);
        EXPECT_EQ(size, (std::pair<LONG, LONG>(40, 30)));
        EXPECT_EQ(ahead.Held(), 3u);
        // The decode made ahead is the one a load makes itself, pixel for pixel.
        const auto [hr, taken] = load(a, 0, &size);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(size, (std::pair<LONG, LONG>(102, 51)));
        // Taking a decode removes it from the queue, so each one serves a single load and frees
        // its place.
        EXPECT_EQ(ahead.Held(), 2u);
        ComPtr<IBitmap> own = CreateBitmap();
        {
            // An inner scope with an empty queue hides the outer one, so this load has to decode
            // the file itself and gives an independent picture to compare with.
            DecodeAhead none(1);
            const ScopedDecodeAhead empty(none);
            ASSERT_EQ(own->LoadFile(a.c_str(), 0), S_OK);
        }
        BitmapData x{}, y{};
        ASSERT_EQ(taken->GetData(&x), S_OK);
        ASSERT_EQ(own->GetData(&y), S_OK);
        ASSERT_EQ(x.stride, y.stride);
        EXPECT_EQ(std::memcmp(x.pixels, y.pixels, x.stride * size_t(x.height)), 0);
        // A file that could not be read fails as the load itself fails.
        EXPECT_EQ(load(gone, 0).first, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    }
    {
        // Decoded at another scale than the load's: the load decodes it itself.
        const ScopedDecodeAhead scope(ahead);
        std::pair<LONG, LONG> size;
        // No reduction is in force here, so the load wants 160 x 120 while the held decode was
        // made by two. The unsuitable decode is dropped all the same, which empties the queue.
        EXPECT_EQ(load(b, 0, &size).first, S_OK);
        EXPECT_EQ(size, (std::pair<LONG, LONG>(160, 120)));
        EXPECT_EQ(ahead.Held(), 0u);
    }
    // Without the scope nothing is taken.
    EXPECT_TRUE(ahead.Start(c, 0, byTwo));
    std::pair<LONG, LONG> size;
    EXPECT_EQ(load(c, 0, &size).first, S_OK);
    EXPECT_EQ(size, (std::pair<LONG, LONG>(80, 60)));
    // The load never looked at the queue, so the decode started for this file is still held.
    EXPECT_EQ(ahead.Held(), 1u);
    for (const std::u16string& p : {a, b, c})
        unlink(std::string(p.begin(), p.end()).c_str());
    rmdir(dir);
}
