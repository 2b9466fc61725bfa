// The import preview, the mirror process and the adjustments of a bitmap that cannot flip
// itself, which must come out as those of one that can.
#include "plenwick/images/import/ImportAdjustments.h"

#include "platform/engine/Engine.h"
#include "shared/testsupport/TestBitmaps.h"

#include <gtest/gtest.h>

namespace
{
// A bitmap that answers IBitmap only, forwarding to an engine bitmap.
class PlainBitmap : public ComObject<jvxImage::IBitmap>
{
public:
    explicit PlainBitmap(ComPtr<jvxImage::IBitmap> inner) : m(std::move(inner)) {}
    HRESULT Init(LONG f) override { return m->Init(f); }
    HRESULT GetWidth(LONG* w) override { return m->GetWidth(w); }
    HRESULT GetHeight(LONG* h) override { return m->GetHeight(h); }
    HRESULT CopyFrom(IBitmap* s) override { return m->CopyFrom(s); }
    HRESULT LoadFile(const OLECHAR* p, LONG d) override { return m->LoadFile(p, d); }
    HRESULT LoadFileImage(const OLECHAR* p, LONG w, LONG h, LONG d) override
    {
        return m->LoadFileImage(p, w, h, d);
    }
    HRESULT SaveFile(const OLECHAR* p, LONG q, LONG d, LONG s) override { return m->SaveFile(p, q, d, s); }
    HRESULT Resize(LONG w, LONG h, LONG d) override { return m->Resize(w, h, d); }
    HRESULT ResizeAlt(LONG w, LONG h, LONG d) override { return m->ResizeAlt(w, h, d); }
    HRESULT Rotate(float t) override { return m->Rotate(t); }
    HRESULT GetJpegHint(SHORT* h) override { return m->GetJpegHint(h); }
    HRESULT SetStreamOptions(LONG e, LONG p) override { return m->SetStreamOptions(e, p); }
    HRESULT SaveToStream(IStream* s, LONG f) override { return m->SaveToStream(s, f); }
    HRESULT LoadFromStream(IStream* s, LONG f) override { return m->LoadFromStream(s, f); }
    HRESULT SetMask(IBitmap* k) override { return m->SetMask(k); }
    HRESULT RemoveMask() override { return m->RemoveMask(); }
    HRESULT SetMaskColor(LONG c) override { return m->SetMaskColor(c); }
    HRESULT GetHasMask(BOOL* h) override { return m->GetHasMask(h); }
    HRESULT GetHasExtraData(BOOL* h) override { return m->GetHasExtraData(h); }
    HRESULT Process(jvxImage::IBitmapProcess* p, LONG f) override { return m->Process(p, f); }
    HRESULT HueKey(float a, float b, float c, float d, float e) override { return m->HueKey(a, b, c, d, e); }
    HRESULT GetData(jvxImage::BitmapData* d) override { return m->GetData(d); }
    // Open to the tests, which compare the pixels of the wrapped bitmap directly.
    ComPtr<jvxImage::IBitmap> m;
};
} // namespace

// Runs all 16 pairs of quarter turn and mirroring on two equal gradients, one adjusted through its
// own interface and one through the wrapper, and expects equal pixels. The 7 by 4 size makes a
// turn that swaps the sides visible.
TEST(ImportAdjustmentsTest, TheFallbackTurnsAndMirrorsAsTheBitmapsOwnFlipsDo)
{
    for (int rotation = 0; rotation < 4; ++rotation)
        for (int flips = 0; flips < 4; ++flips)
        {
            ImageAdjustments a;
            a.rotation = rotation;
            // Bit 0 of the counter is flipY and bit 1 is flipX, so 2 mirrors by flipX alone and 3
            // by both.
            a.flipY = (flips & 1) != 0;
            a.flipX = (flips & 2) != 0;
            ComPtr<jvxImage::IBitmap> own = testsupport::MakeGradientBitmap(7, 4);
            ComPtr<PlainBitmap> plain = MakeCom<PlainBitmap>(testsupport::MakeGradientBitmap(7, 4));
            // Guards the test's point: if the wrapper answered IBitmap2, both calls could take the
            // same path and the comparison would prove nothing.
            ASSERT_FALSE(ComPtr<jvxImage::IBitmap>(plain.Get()).As<jvxImage::IBitmap2>());
            ASSERT_TRUE(ApplyImportAdjustments(own.Get(), a));
            ASSERT_TRUE(ApplyImportAdjustments(plain.Get(), a));
            EXPECT_TRUE(testsupport::SamePixels(own.Get(), plain->m.Get()))
                << "rotation " << rotation << " flips " << flips;
        }
    EXPECT_FALSE(ApplyImportAdjustments(nullptr, ImageAdjustments()));
    // Rotations outside 0 to 3 count as success and leave the pixels as they were.
    for (int rotation : {4, -1})
    {
        ImageAdjustments none;
        none.rotation = rotation;
        ComPtr<jvxImage::IBitmap> b = testsupport::MakeGradientBitmap(7, 4);
        EXPECT_TRUE(ApplyImportAdjustments(b.Get(), none)) << rotation;
        EXPECT_TRUE(testsupport::SamePixels(b.Get(), testsupport::MakeGradientBitmap(7, 4).Get()))
            << rotation;
    }
}

TEST(ImportAdjustmentsTest, TheMirrorLineKeepsBytesBehindTheLastPixel)
{
    // Two bytes matching the line length of 7 come first, then two pixels of three bytes and one
    // spare byte. The pixels change places, the bytes inside each keep their order, and the spare
    // 7 stays last.
    BYTE block[2 + 7] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    ComPtr<CBmpProcFlip> flip = MakeCom<CBmpProcFlip>();
    ASSERT_EQ(flip->ProcessLine(0, block), S_OK);
    const BYTE expected[] = {4, 5, 6, 1, 2, 3, 7};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), block + 2));
    // Mirroring twice must restore the picture. The check after the first pass is needed too, as a
    // mirror that did nothing would also pass the final comparison.
    ComPtr<jvxImage::IBitmap> bitmap = testsupport::MakeGradientBitmap(5, 3);
    ComPtr<jvxImage::IBitmap> twice = testsupport::MakeGradientBitmap(5, 3);
    ASSERT_TRUE(MirrorBitmap(twice.Get()));
    EXPECT_FALSE(testsupport::SamePixels(bitmap.Get(), twice.Get()));
    ASSERT_TRUE(MirrorBitmap(twice.Get()));
    EXPECT_TRUE(testsupport::SamePixels(bitmap.Get(), twice.Get()));
}

TEST(ImportAdjustmentsTest, ThePreviewFitsIn64KiB)
{
    struct Case
    {
        LONG w, h, pw, ph;
    };
    // At three bytes per pixel, 100 x 100 takes 30000 bytes and keeps its size. 200 x 200 would
    // take 120000, so it shrinks to 147 x 147 (64827 bytes); 148 x 148 would need 65712, more than
    // 65536. 3000 x 2000 keeps its proportions at 181 x 120 (65160 bytes).
    for (const Case& c : {Case{100, 100, 100, 100}, Case{200, 200, 147, 147}, Case{3000, 2000, 181, 120}})
    {
        ComPtr<jvxImage::IBitmap> source = testsupport::MakeBitmap(c.w, c.h);
        ComPtr<jvxImage::IBitmap> preview = MakeImportPreview(source.Get());
        ASSERT_TRUE(preview);
        // Even a picture that needs no shrinking comes back as a new object, and the source keeps
        // its size.
        EXPECT_NE(preview.Get(), source.Get());
        EXPECT_EQ(testsupport::SizeOf(preview), std::make_pair(c.pw, c.ph));
        EXPECT_EQ(testsupport::SizeOf(source), std::make_pair(c.w, c.h));
    }
    EXPECT_FALSE(MakeImportPreview(nullptr));
}

// "Resize (faster)" takes the nearest pixel of a fine checkerboard (only black and white stay),
// "Resample (better quality)" averages it into greys.
TEST(ImportAdjustmentsTest, ThePreviewFollowsTheThumbnailScalingOption)
{
    // Cells are three pixels wide and one high: in row 0, x = 0 to 2 is black and x = 3 to 5
    // white, and row 1 is the reverse.
    ComPtr<jvxImage::IBitmap> source = testsupport::LoadBitmap(
        testsupport::BmpFile(200, 200, [](int x, int y) { return uint8_t((x / 3 + y) % 2 ? 255 : 0); }));
    ASSERT_TRUE(source);
    for (const bool fast : {true, false})
    {
        ComPtr<jvxImage::IBitmap> preview = MakeImportPreview(source.Get(), fast);
        ASSERT_TRUE(preview);
        ASSERT_EQ(testsupport::SizeOf(preview), std::make_pair(LONG(147), LONG(147)));
        jvxImage::BitmapData data;
        ASSERT_EQ(preview->GetData(&data), S_OK);
        int greys = 0;
        for (LONG y = 0; y < data.height; ++y)
            for (LONG x = 0; x < data.width * 3; ++x)
            {
                // Counts colour bytes, not pixels, hence the width times 3 in the loop. Rows are
                // found by the stride, which may exceed the width in bytes.
                const uint8_t v = data.pixels[y * data.stride + x];
                greys += v > 30 && v < 225 ? 1 : 0;
            }
        // 147 x 147 is a third of the preview's 64827 colour bytes, so averaging must turn more
        // than a third of them grey.
        if (fast)
            EXPECT_EQ(greys, 0);
        else
            EXPECT_GT(greys, 147 * 147);
    }
}
