/*
 * Runs picture adjustments on tiny bitmaps whose expected pixels can be worked out by hand.
 * GreyBitmap builds the input and Values reads the result back row by row, so a test compares
 * plain number lists. ApplyImageAdjustments reports refusal through its bool result, while
 * ApplyLut and LutRef::ApplyTo throw _com_error for a table they cannot use. Flips come first,
 * then the turn, the LUT and the sharpening, and the expected values depend on that order.
 */
#include "shared/imaging/ImageAdjustments.h"

#include "platform/com/ComError.h"
#include "platform/com/SafeArray.h"
#include "platform/engine/Bitmap.h"
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/ImageDefaults.h"
#include "shared/imaging/LUT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using jvxImage::Bitmap;
using jvxImage::PixelBuffer;
using jvxImage::PixelFormat;

// A grey picture whose pixel values are given row by row (top-down).
ComPtr<Bitmap> GreyBitmap(int w, int h, const std::vector<uint8_t>& values)
{
    ComPtr<Bitmap> b = MakeCom<Bitmap>();
    PixelBuffer buffer;
    // EXPECT rather than ASSERT, because gtest's fatal macros return without a value and so do not
    // compile in a function that returns a bitmap.
    EXPECT_EQ(buffer.Allocate(w, h, PixelFormat::Grey8), S_OK);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            buffer.Row(y)[x] = values[static_cast<size_t>(y * w + x)];
    b->Assign(std::move(buffer), -1, false, {});
    return b;
}

// Takes the first byte of each pixel, stepping by the pixel size, so the list keeps one entry per
// pixel even when the format has several channels. For a grey picture held as BGR that byte stands
// for all three colours.
std::vector<uint8_t> Values(const ComPtr<Bitmap>& b)
{
    const PixelBuffer& p = b->Pixels();
    std::vector<uint8_t> v;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            v.push_back(p.Row(y)[x * p.BytesPerPixel()]);
    return v;
}

TEST(ImageAdjustments, DefaultIsNotSet)
{
    ImageAdjustments a;
    EXPECT_FALSE(a.IsSet());
    EXPECT_EQ(a.sharpen.kernel, 3);
    EXPECT_EQ(a.sharpen.strength, 100);
    ImageAdjustments b = a;
    b.sharpen.on = true;
    EXPECT_TRUE(b.IsSet());
    ImageAdjustments c = a;
    c.rotation = 2;
    EXPECT_TRUE(c.IsSet());
}

// Picture 1 2 / 3 4 (2 x 2): flips, then the counter-clockwise quarter turns.
TEST(ImageAdjustments, FlipsThenRotationInOrder)
{
    const struct
    {
        int rotation;
        bool flipY, flipX;
        std::vector<uint8_t> expected;
    } cases[] = {
        {0, false, false, {1, 2, 3, 4}}, {0, true, false, {3, 4, 1, 2}},
        {0, false, true, {2, 1, 4, 3}},  {1, false, false, {2, 4, 1, 3}}, // a quarter turn counter-clockwise
        {2, false, false, {4, 3, 2, 1}}, {3, false, false, {3, 1, 4, 2}},
        {1, false, true, {1, 3, 2, 4}}, // flip first, then turn
    };
    // The last case fixes the order: flipping gives 2 1 / 4 3 and turning that gives 1 3 / 2 4,
    // whereas turning first and flipping afterwards would give 4 2 / 3 1.
    for (const auto& c : cases)
    {
        ComPtr<Bitmap> b = GreyBitmap(2, 2, {1, 2, 3, 4});
        ImageAdjustments a;
        a.rotation = c.rotation;
        a.flipY = c.flipY;
        a.flipX = c.flipX;
        ASSERT_TRUE(ApplyImageAdjustments(b.Get(), a)) << c.rotation;
        EXPECT_EQ(Values(b), c.expected)
            << "rotation " << c.rotation << " flipY " << c.flipY << " flipX " << c.flipX;
    }
}

TEST(ImageAdjustments, RefusesWhatItCannotDo)
{
    ComPtr<Bitmap> b = GreyBitmap(2, 2, {1, 2, 3, 4});
    ImageAdjustments bad;
    // Quarter turns run from 0 to 3; 4 is refused and not wrapped round to 0.
    bad.rotation = 4;
    EXPECT_FALSE(ApplyImageAdjustments(b.Get(), bad));
    EXPECT_FALSE(ApplyImageAdjustments(nullptr, ImageAdjustments()));
    ImageAdjustments kernel;
    kernel.sharpen.on = true;
    kernel.sharpen.kernel = 4; // the engine takes 3, 5 or 7
    EXPECT_FALSE(ApplyImageAdjustments(b.Get(), kernel));
    kernel.sharpen.kernel = 5;
    EXPECT_TRUE(ApplyImageAdjustments(b.Get(), kernel));
}

// Pins the array layout that ApplyLut's callers hand on: dimension 1 is the input value 0 to 255,
// dimension 2 the curve 0 to 3.
TEST(ColorCorrect, BuildLutMakesA256By4ByteArray)
{
    VARIANT v;
    VariantInit(&v);
    ColorCorrect{0, 0, 0, 0, 20, 0}.BuildLut(v);
    ASSERT_EQ(v.vt, static_cast<VARTYPE>(VT_ARRAY | VT_UI1));
    ASSERT_EQ(SafeArrayGetDim(v.parray), 2u);
    // Both start at -1, so a failed bound query cannot pass for a real bound of 0 or 255.
    LONG lo = -1, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    SafeArrayGetUBound(v.parray, 2, &hi);
    EXPECT_EQ(hi, 3);
    // Element (i, k) at byte k * 256 + i.
    const LONG at[2] = {204, 0};
    BYTE value = 0;
    ASSERT_EQ(SafeArrayGetElement(v.parray, at, &value), S_OK);
    EXPECT_EQ(value, 255);
    // Curve 1 stays an identity while curve 0 carries the correction: 100 maps to 100 here, where
    // a straight ramp from 51 to 204 would give about 82.
    const LONG red[2] = {100, 1};
    ASSERT_EQ(SafeArrayGetElement(v.parray, red, &value), S_OK);
    EXPECT_EQ(value, 100);
    VariantClear(&v);
}

TEST(ApplyLut, HandsTheTableToTheBitmap)
{
    ComPtr<Bitmap> b = GreyBitmap(3, 1, {10, 100, 220});
    // An empty VARIANT means there is no table: the call succeeds and the pixels stay as they
    // were.
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_TRUE(ApplyLut(empty, b.Get()));
    EXPECT_EQ(Values(b), (std::vector<uint8_t>{10, 100, 220}));

    VARIANT table;
    VariantInit(&table);
    ColorCorrect{0, 0, 0, 0, 20, 0}.BuildLut(table); // ramp 51..204
    ComPtr<Bitmap> colour = MakeCom<Bitmap>();
    PixelBuffer buffer;
    ASSERT_EQ(buffer.Allocate(3, 1, PixelFormat::Bgr24), S_OK);
    // The three pixels lie below, inside and above the ramp, so the outer ones must end at 0 and
    // 255. Bytes 0 and 6 of the row are the first channel of pixels 0 and 2.
    const uint8_t px[9] = {10, 10, 10, 100, 100, 100, 220, 220, 220};
    std::copy(px, px + 9, buffer.Row(0));
    colour->Assign(std::move(buffer), -1, false, {});
    EXPECT_TRUE(ApplyLut(table, colour.Get()));
    const uint8_t* row = colour->Pixels().Row(0);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[6], 255);

    // A table of the wrong shape is refused.
    VARIANT wrong;
    VariantInit(&wrong);
    // The type matches a real table, so only the shape, one dimension of ten bytes, can cause the
    // refusal. The type must also be set by hand for VariantClear to free the array.
    wrong.vt = static_cast<VARTYPE>(VT_ARRAY | VT_UI1);
    wrong.parray = SafeArrayCreateVector(VT_UI1, 0, 10);
    EXPECT_THROW(ApplyLut(wrong, colour.Get()), _com_error);
    VariantClear(&wrong);
    VariantClear(&table);
}

TEST(CropScale, ApplyToRectMovesThenGrows)
{
    const struct
    {
        double x, y, scale;
        RECT expected;
    } cases[] = {
        {0, 0, 1, {0, 0, 100, 50}},         {0.1, -0.2, 1, {10, -10, 110, 40}},
        {0, 0, 2, {-50, -25, 150, 75}},     {0, 0, 0.5, {25, 12, 75, 38}}, // offsets truncated toward zero
        {0.015, 0, 1.011, {1, 0, 101, 50}},
    };
    for (const auto& c : cases)
    {
        // The fields are set directly because MakeCropScale would round 0.015 and 1.011 to
        // hundredths. In the last case x moves by 1.5, cut to 1, and the width grows by 1.1, whose
        // half per side is cut to 0.
        CropScale cs;
        cs.x = c.x;
        cs.y = c.y;
        cs.scale = c.scale;
        EXPECT_EQ(cs.ApplyToRect(RECT{0, 0, 100, 50}), c.expected) << c.x << " " << c.y << " " << c.scale;
    }
}

TEST(ImageDefaults, StartNeutralAndAreOneRecord)
{
    // The record is shared by the whole process, so these start values hold only while no earlier
    // test has changed it.
    ImageDefaults& d = GetImageDefaults();
    EXPECT_EQ(&d, &GetImageDefaults());
    EXPECT_TRUE(d.colorCorrect.IsNeutral());
    EXPECT_EQ(d.cropScale.scale, 1.0);
    EXPECT_EQ(d.chromaKey, ChromaKey());
}
} // namespace

namespace
{
// A LUT that doubles every value (clamped) through its master curve.
Lut DoublingLut()
{
    Lut lut;
    // Fills only the first 256 entries; the rest keep what a new Lut holds. 127 gives 254, and
    // from 128 on the result stays at 255.
    for (int i = 0; i < 256; ++i)
        lut.table[size_t(i)] = uint8_t(std::min(255, i * 2));
    return lut;
}
} // namespace

// On a 2 x 2 picture: the flips and the turn come first, then the LUT, then sharpening (the
// LUT before sharpening gives other pixels than the reverse order).
TEST(ImageAdjustments, LutAfterTheTurnAndBeforeSharpening)
{
    ImageAdjustments a;
    a.flipX = true;
    a.rotation = 1;
    a.lut.SetLut(DoublingLut());
    ComPtr<Bitmap> b = GreyBitmap(2, 2, {10, 20, 30, 40});
    ASSERT_TRUE(ApplyImageAdjustments(b.Get(), a));
    // The flip gives 20 10 / 40 30, the turn 10 30 / 20 40, and doubling then gives these values.
    EXPECT_EQ(Values(b), (std::vector<uint8_t>{20, 60, 40, 80}));

    a.sharpen.on = true;
    a.sharpen.strength = 300;
    ComPtr<Bitmap> ordered = GreyBitmap(2, 2, {10, 20, 30, 40});
    ASSERT_TRUE(ApplyImageAdjustments(ordered.Get(), a));
    ComPtr<Bitmap> lutFirst = GreyBitmap(2, 2, {10, 20, 30, 40});
    ComPtr<Bitmap> sharpenFirst = GreyBitmap(2, 2, {10, 20, 30, 40});
    // Carries neither LUT nor sharpening, so both reference pictures start from the same turned
    // pixels and differ only in the order of the two steps done by hand below.
    ImageAdjustments turnOnly;
    turnOnly.flipX = true;
    turnOnly.rotation = 1;
    ApplyImageAdjustments(lutFirst.Get(), turnOnly);
    ApplyImageAdjustments(sharpenFirst.Get(), turnOnly);
    a.lut.ApplyTo(lutFirst.Get());
    lutFirst->Sharpen(3, 300);
    sharpenFirst->Sharpen(3, 300);
    a.lut.ApplyTo(sharpenFirst.Get());
    EXPECT_EQ(Values(ordered), Values(lutFirst));
    EXPECT_NE(Values(ordered), Values(sharpenFirst));
}

TEST(LutRef, ObjectIsMadeOnDemandCarriesItsModeAndRefusesForeignData)
{
    LutRef ref;
    // The mode is set before any object exists, and the one GetLut makes must take it over: true
    // becomes 2, false becomes 1. Once the object exists, SetMode has to reach it as well.
    ref.mode = true;
    EXPECT_FALSE(ref.HasLut());
    const Lut made = ref.GetLut();
    EXPECT_TRUE(ref.HasLut());
    EXPECT_EQ(made.mode, 2);
    EXPECT_EQ(made.table[300], 300 - 256); // identity
    ref.SetMode(false);
    EXPECT_EQ(ref.GetLut().mode, 1);

    Lut back;
    EXPECT_TRUE(Lut::Load(DoublingLut().Save(), back));
    EXPECT_EQ(back, DoublingLut());
    QByteArray wrongMode = DoublingLut().Save();
    // Byte 18 is the third byte after the 16-byte type id; a 3 there makes Load refuse the data.
    wrongMode[18] = 3;
    EXPECT_FALSE(Lut::Load(wrongMode, back));
    EXPECT_FALSE(Lut::Load(DoublingLut().Save().left(100), back));

    // Bytes of a LUT this program cannot read are kept, but applying them fails.
    LutRef unreadable;
    // 40 bytes hold the whole type id and 24 bytes more, enough for SetSavedLut to accept them
    // although no table can be read from them.
    ASSERT_TRUE(unreadable.SetSavedLut(DoublingLut().Save().left(40)));
    ComPtr<Bitmap> b = GreyBitmap(2, 2, {1, 2, 3, 4});
    EXPECT_THROW(unreadable.ApplyTo(b.Get()), _com_error);
    ImageAdjustments a;
    a.lut = unreadable;
    // The same failure that throws from ApplyTo comes back as false here.
    EXPECT_FALSE(ApplyImageAdjustments(b.Get(), a));
}
