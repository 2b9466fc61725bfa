// Drawing and mapping of the composite control, read back from the raster the host gives.
#include "pixomer/tests/CompositeFixture.h"

#include "shared/design/FrameVariant.h"

#include <gtest/gtest.h>

namespace pixomer::test
{
namespace
{
constexpr uint32_t kGrey = 0xFFC2C2C2;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOutline = 0xFF808080;

// Widens one grey level to an opaque pixel by repeating it in the three colour bytes under a full
// top byte: 0x20 gives 0xFF202020. This is the colour expected wherever a GreyElement of the same
// shade is on top.
uint32_t Shade(uint8_t v)
{
    return 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v;
}

// Reads the marked area from the control and unpacks the byte array it arrives in. The type check
// is an EXPECT, so a wrong variant type is reported and the unpacking still runs.
jvxImage::TJvxFrame AreaMarked(CompositeFixture& f)
{
    InvokeResult r = f.Get(composite::AreaMarked);
    EXPECT_EQ(VT_ARRAY | VT_I1, r.value.vt);
    jvxImage::TJvxFrame frame;
    FrameFromVariant(frame, r.value);
    return frame;
}
} // namespace

TEST(PixomerCompositeDraw, WithoutAnImageOnlyTheSurroundIsPainted)
{
    HostedControl host(CLSID_JvxImageComposite, 60, 40);
    host.site.Paint(host.control.Get());
    // The samples take the first, a middle and the last pixel of each axis of the 60 x 40 control,
    // so a surround that stopped short of an edge would show.
    for (LONG y : {0, 20, 39})
        for (LONG x : {0, 30, 59})
            EXPECT_EQ(kGrey, host.site.Pixel(x, y));
}

TEST(PixomerCompositeDraw, TheLayoutIsFittedWithinTheMarginAndDrawnByTheEngine)
{
    CompositeFixture f;
    const TestSite& s = f.host.site;
    // Edges are half open: Z's last column is 247, so (248, 200) already shows the page. (152,
    // 152) lies on all three elements, so its shade shows that Z is drawn last.
    const struct
    {
        LONG x, y;
        uint32_t expected;
        const char* what;
    } cases[] = {
        {4, 200, kGrey, "left margin"},
        {200, 100, kGrey, "above the page"},
        {200, 300, kGrey, "below the page"},
        {395, 200, kGrey, "right margin"},
        {8, 104, kOutline, "page outline, first dot"},
        {9, 104, kWhite, "page outline, gap"},
        {300, 120, kWhite, "page"},
        {390, 294, kWhite, "page, bottom right inside"},
        {20, 160, Shade(0x20), "X alone"},
        {120, 160, Shade(0x60), "Y above X"},
        {240, 240, Shade(0xA0), "Z above Y"},
        {152, 152, Shade(0xA0), "Z's first pixel"},
        {248, 200, kWhite, "right of Z"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, s.Pixel(c.x, c.y)) << std::hex << s.Pixel(c.x, c.y);
    }
}

TEST(PixomerCompositeDraw, BackgroundsAndForegroundsAreDrawnIntoTheImagesFrame)
{
    CompositeFixture f;
    auto background = GreyElement(0x10);
    auto foreground = GreyElement(0xE0);
    // Null does nothing.
    EXPECT_EQ(S_OK, CallMethod(f.host.dispatch.Get(), composite::AddBackground, {Variant()}).hr);
    f.host.site.Paint(f.host.control.Get());
    EXPECT_EQ(kWhite, f.host.site.Pixel(300, 120));

    // The background fills the page's frame under the elements: (300, 120) turns from white to
    // 0x10, (200, 200) keeps Z's shade, and (200, 100), four rows above the page, stays grey.
    EXPECT_EQ(S_OK,
              CallMethod(f.host.dispatch.Get(), composite::AddBackground, {Variant(background.Get())}).hr);
    f.host.site.Paint(f.host.control.Get());
    EXPECT_EQ(Shade(0x10), f.host.site.Pixel(300, 120));
    EXPECT_EQ(Shade(0xA0), f.host.site.Pixel(200, 200));
    EXPECT_EQ(kGrey, f.host.site.Pixel(200, 100));

    // The foreground goes over the elements, so even Z's pixel takes its shade.
    EXPECT_EQ(S_OK,
              CallMethod(f.host.dispatch.Get(), composite::AddForeground, {Variant(foreground.Get())}).hr);
    f.host.site.Paint(f.host.control.Get());
    EXPECT_EQ(Shade(0xE0), f.host.site.Pixel(200, 200));

    // Both kinds are removed before a single repaint; Z and the white page must then show again at
    // the two sampled pixels.
    EXPECT_EQ(S_OK, CallMethod(f.host.dispatch.Get(), composite::RemoveForegrounds).hr);
    EXPECT_EQ(S_OK, CallMethod(f.host.dispatch.Get(), composite::RemoveBackgrounds).hr);
    f.host.site.Paint(f.host.control.Get());
    EXPECT_EQ(Shade(0xA0), f.host.site.Pixel(200, 200));
    EXPECT_EQ(kWhite, f.host.site.Pixel(300, 120));
}

TEST(PixomerCompositeDraw, LayoutsAreHeldAndDrawnBehindAndBeforeTheImageAndNoImageIsRefused)
{
    CompositeFixture f;
    // Behind: a layout filling the page; before: one over the right half of the page.
    ComPtr<IUnknown> behind =
        MakeLayout(100, 50, {{GreyElement(0x30), {kUnitMillimetre, 50, 25, 100, 50, 0}}}).As<IUnknown>();
    // A frame is given by its centre: 75 with a width of 50 spans 50 to 100 mm, which is columns
    // 200 to 391 of the control. The samples at x = 240 and 300 are therefore covered, those at
    // 20, 100 and 120 are not.
    ComPtr<IUnknown> before =
        MakeLayout(100, 50, {{GreyElement(0xD0), {kUnitMillimetre, 75, 25, 50, 50, 0}}}).As<IUnknown>();
    // AddRef followed by Release leaves the count as it was and returns it. Comparing the counts
    // from before and after the two calls cancels out the test's own references, so a difference
    // of one is the reference the control took.
    const auto references = [](IUnknown* object)
    {
        object->AddRef();
        return object->Release();
    };
    const ULONG behindHeld = references(behind.Get());
    const ULONG beforeHeld = references(before.Get());
    EXPECT_EQ(S_OK, CallMethod(f.host.dispatch.Get(), composite::AddBackground, {Variant(behind.Get())}).hr);
    EXPECT_EQ(S_OK, CallMethod(f.host.dispatch.Get(), composite::AddForeground, {Variant(before.Get())}).hr);
    EXPECT_EQ(behindHeld + 1, references(behind.Get()));
    EXPECT_EQ(beforeHeld + 1, references(before.Get()));
    f.host.site.Paint(f.host.control.Get());
    const struct
    {
        LONG x, y;
        uint32_t expected;
        const char* what;
    } cases[] = {
        {100, 120, Shade(0x30), "the background layout where the page is empty"},
        {20, 160, Shade(0x20), "X over the background"},
        {120, 160, Shade(0x60), "Y over the background"},
        {240, 240, Shade(0xD0), "the foreground layout over Z"},
        {300, 120, Shade(0xD0), "the foreground layout"},
        {200, 100, kGrey, "outside the page"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, f.host.site.Pixel(c.x, c.y)) << std::hex << f.host.site.Pixel(c.x, c.y);
    }

    // An object that is no engine image (the selection collection) is refused with an error and
    // changes nothing.
    const std::vector<uint32_t> painted = f.host.site.buffer;
    InvokeResult collection = f.Get(composite::SelectedImages);
    ASSERT_EQ(VT_DISPATCH, collection.value.vt);
    // The failure comes back as DISP_E_EXCEPTION, with its cause in the scode. The result in
    // `collection` must stay in scope here, since the argument is built from the pointer it holds.
    for (DISPID add : {composite::AddBackground, composite::AddForeground})
    {
        const InvokeResult refused =
            CallMethod(f.host.dispatch.Get(), add, {Variant(collection.value.pdispVal)});
        EXPECT_EQ(DISP_E_EXCEPTION, refused.hr) << add;
        EXPECT_EQ(E_NOINTERFACE, refused.scode) << add;
    }
    // Painting again gives a wrongly accepted object the chance to appear before the buffers are
    // compared.
    f.host.site.Paint(f.host.control.Get());
    EXPECT_EQ(painted, f.host.site.buffer);
}

TEST(PixomerCompositeDraw, TheMarkedAreaIsAFrameInTheImagesUnits)
{
    CompositeFixture f;
    EXPECT_EQ(S_OK, f.Put(composite::Mode, Variant(SHORT(1))).hr);
    // The whole control maps (no margin): 400 x 200 pixels for 100 x 50 mm, 0.25 mm a pixel.
    const struct
    {
        POINT from, to;
        // The image is 200 pixels high and centred in 400 rows, so row 100 is 0 mm. The drag (10,
        // 10)-(70, 50) has its centre at (40, 30): x = 40 * 0.25 = 10 and y = (30 - 100) * 0.25 =
        // -17.5, negative because a mark above the image is not clamped to it. The second and
        // third cases drag over one rectangle in opposite directions and must give the same frame.
        jvxImage::TJvxFrame expected;
    } cases[] = {
        {{10, 10}, {70, 50}, {kUnitMillimetre, 10, -17.5, 15, 10, 0}},
        {{50, 40}, {10, 20}, {kUnitMillimetre, 7.5, -17.5, 10, 5, 0}},
        {{10, 20}, {50, 40}, {kUnitMillimetre, 7.5, -17.5, 10, 5, 0}},
        // An odd width: the centre is the whole pixel left + width / 2.
        {{200, 200}, {205, 201}, {kUnitMillimetre, 50.5, 25, 1.25, 0.25, 0}},
    };
    for (const auto& c : cases)
    {
        f.host.Down(c.from.x, c.from.y);
        f.host.Move(c.to.x, c.to.y);
        f.host.Up(c.to.x, c.to.y);
        const jvxImage::TJvxFrame a = AreaMarked(f);
        EXPECT_EQ(c.expected.units, a.units);
        EXPECT_DOUBLE_EQ(c.expected.x, a.x);
        EXPECT_DOUBLE_EQ(c.expected.y, a.y);
        EXPECT_DOUBLE_EQ(c.expected.width, a.width);
        EXPECT_DOUBLE_EQ(c.expected.height, a.height);
    }
    EXPECT_EQ(S_OK, CallMethod(f.host.dispatch.Get(), composite::ResetAreaMarked).hr);
    const jvxImage::TJvxFrame reset = AreaMarked(f);
    EXPECT_EQ(0, reset.width);
    EXPECT_EQ(0, reset.height);
}

TEST(PixomerCompositeDraw, MarkingInvertsTheAreaOnceAndFiresItsEvents)
{
    CompositeFixture f;
    // A copy of the fixture's first paint, the reference for the inverted pixels and for the
    // hidden mark.
    const std::vector<uint32_t> painted = f.host.site.buffer;
    f.Put(composite::Mode, Variant(SHORT(1)));
    f.host.Down(10, 10);
    // The second move narrows the area while making it taller, so part of the first inversion has
    // to be undone. A pixel left over, or inverted once too often, fails the comparison below.
    f.host.Move(60, 40);
    f.host.Move(30, 45);
    f.host.Up(70, 50);
    EXPECT_EQ((std::vector<DISPID>{composite::StartAreaMark, composite::ContinueAreaMark,
                                   composite::ContinueAreaMark, composite::EndAreaMark, composite::Click}),
              f.host.sink.Ids());
    // A grid of every third pixel is compared. The XOR flips the colour and leaves the top byte
    // alone, and the right and bottom edges are outside the area: column 69 is inverted, column 72
    // is not.
    for (LONG y = 0; y < 400; y += 3)
        for (LONG x = 0; x < 400; x += 3)
        {
            const bool inside = x >= 10 && x < 70 && y >= 10 && y < 50;
            const uint32_t was = painted[size_t(y * 400 + x)];
            ASSERT_EQ(inside ? (was ^ 0x00FFFFFFu) : was, f.host.site.Pixel(x, y)) << x << "," << y;
        }
    // The count is back at zero only if each device context taken for drawing was also released.
    EXPECT_EQ(0, f.host.site.openDcs);
    EXPECT_EQ(CursorMark, f.host.site.cursor);

    // Hidden, a mark still fires its events and moves, but draws nothing.
    f.Put(composite::ShowAreaMarked, Variant(false));
    // Hiding must also take off the inversion of the finished mark, which brings the buffer back
    // to its state before any marking.
    const std::vector<uint32_t> hidden = f.host.site.buffer;
    EXPECT_EQ(painted, hidden);
    f.host.sink.Clear();
    f.host.Down(100, 100);
    f.host.Move(120, 130);
    f.host.Up(120, 130);
    // The four are the start, one continuation, the end and the click.
    EXPECT_EQ(4u, f.host.sink.events.size());
    EXPECT_EQ(hidden, f.host.site.buffer);
}

TEST(PixomerCompositeDraw, ShowingTheSelectionAgainDrawsNothingWhenUnchanged)
{
    CompositeFixture f;
    f.host.Click(230, 200);
    ASSERT_EQ(1, f.SelectedCount());
    f.host.site.Paint(f.host.control.Get());
    const std::vector<uint32_t> withTracker = f.host.site.buffer;
    f.Put(composite::ShowSelection, Variant(false));
    EXPECT_NE(withTracker, f.host.site.buffer);
    // Inverting the same pixels twice restores them, so a repeated call must not draw. If this
    // second false inverted again, the tracker would be back, and the following true would remove
    // it and leave a buffer unlike `withTracker`.
    f.Put(composite::ShowSelection, Variant(false));
    f.Put(composite::ShowSelection, Variant(true));
    EXPECT_EQ(withTracker, f.host.site.buffer);
    f.Put(composite::ShowSelection, Variant(true));
    EXPECT_EQ(withTracker, f.host.site.buffer);
    // The same for the marked area.
    f.Put(composite::ShowAreaMarked, Variant(true));
    EXPECT_EQ(withTracker, f.host.site.buffer);
}

TEST(PixomerCompositeDraw, TheSelectionOutlineIsDottedAndTheWholeImagesHandlesAreBlackSquares)
{
    CompositeFixture f;
    const TestSite& s = f.host.site;
    const uint32_t z = Shade(0xA0), zInverted = z ^ 0x00FFFFFFu;
    // Z selected: its top edge (row 152) between the corner and the middle handle is dotted.
    f.host.Click(230, 200);
    f.host.site.Paint(f.host.control.Get());
    // Columns 160 to 190 keep clear of the handles around x = 152 and x = 200. Comparing each
    // pixel with its right neighbour proves strict alternation without fixing which of the two is
    // inverted.
    for (LONG x = 160; x < 190; ++x)
    {
        EXPECT_TRUE(s.Pixel(x, 152) == z || s.Pixel(x, 152) == zInverted) << x;
        EXPECT_NE(s.Pixel(x, 152), s.Pixel(x + 1, 152)) << x;
    }
    EXPECT_EQ(Shade(0x60) ^ 0x00FFFFFFu, s.Pixel(151, 153)); // an element's handle: inverted, over Y

    // The whole image selected (Tab from nothing): its handles are squares outlined in black and
    // not filled; the top-left one covers (5, 101)-(12, 108) around the page's corner (8, 104).
    f.host.Click(200, 50);
    ASSERT_EQ(0, f.SelectedCount());
    f.host.Key(VK_TAB);
    ASSERT_EQ(f.layout.As<IUnknown>().Get(), f.Selected(0));
    f.host.site.Paint(f.host.control.Get());
    // The square is half open, so its last column is 11 and its last row 107. The two inner
    // samples lie on either side of the page's corner: (6, 102) must show the surround and (10,
    // 106) the page.
    const struct
    {
        LONG x, y;
        uint32_t expected;
    } handle[] = {{5, 101, 0xFF000000u},  {11, 101, 0xFF000000u}, {5, 107, 0xFF000000u},
                  {11, 107, 0xFF000000u}, {8, 101, 0xFF000000u},  {6, 102, kGrey},
                  {10, 106, kWhite}};
    for (const auto& p : handle)
        EXPECT_EQ(p.expected, s.Pixel(p.x, p.y)) << p.x << "," << p.y << " " << std::hex << s.Pixel(p.x, p.y);

    // Selecting an element asks the host to repaint those squares, which then are gone.
    const int before = s.invalidations;
    // The next item is Z, whose handles are far from (5, 101), so grey there can only mean that
    // the old square was painted over.
    f.host.Key(VK_TAB);
    EXPECT_GT(s.invalidations, before);
    f.host.site.Paint(f.host.control.Get());
    EXPECT_EQ(kGrey, s.Pixel(5, 101));
    EXPECT_EQ(kGrey, s.Pixel(11, 101));
}
} // namespace pixomer::test
