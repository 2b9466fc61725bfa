// Selecting, moving and resizing the composite control's elements with the mouse and the
// keyboard, as a host feeds it messages, and the events it fires.
#include "pixomer/tests/CompositeFixture.h"

#include "platform/com/SafeArray.h"
#include "shared/design/FrameVariant.h"

#include <gtest/gtest.h>

namespace pixomer::test
{
namespace
{
// Z's 25 mm cover the 96 columns from 152 to 247, so a pixel is about 0.2604 mm.
constexpr double kMmPerPixel = 25.0 / 96.0;

// Allows 1e-9 because the frames have been through the pixel mapping, whose scale is not exact in
// binary. The rotation is not compared.
void ExpectFrame(const jvxImage::TJvxFrame& expected, const jvxImage::TJvxFrame& actual)
{
    EXPECT_EQ(expected.units, actual.units);
    EXPECT_NEAR(expected.x, actual.x, 1e-9);
    EXPECT_NEAR(expected.y, actual.y, 1e-9);
    EXPECT_NEAR(expected.width, actual.width, 1e-9);
    EXPECT_NEAR(expected.height, actual.height, 1e-9);
}

jvxImage::TJvxFrame FrameArg(const FiredEvent& e)
{
    jvxImage::TJvxFrame f;
    FrameFromVariant(f, e.args.at(0));
    return f;
}
} // namespace

TEST(PixomerCompositeSelect, AClickSelectsTheTopmostElementAndEmptySpaceClears)
{
    CompositeFixture f;
    // (120, 200) lies on X and Y but left of Z's first column, 152, so Y is the topmost element
    // there. The change of selection is reported before the click.
    f.host.Click(120, 200);
    ASSERT_EQ(1, f.SelectedCount());
    EXPECT_EQ(f.y.Get(), f.Selected(0));
    EXPECT_EQ((std::vector<DISPID>{composite::SelectChange, composite::Click}), f.host.sink.Ids());

    // A click on the selected element changes nothing.
    f.host.sink.Clear();
    f.host.Click(120, 200);
    EXPECT_EQ(std::vector<DISPID>{composite::Click}, f.host.sink.Ids());

    // Outside the page: empty, with an event every time.
    for (int i = 0; i < 2; ++i)
    {
        f.host.sink.Clear();
        f.host.Click(5, 5);
        EXPECT_EQ(0, f.SelectedCount());
        EXPECT_EQ((std::vector<DISPID>{composite::SelectChange, composite::Click}), f.host.sink.Ids());
    }
    EXPECT_FALSE(f.host.site.captured);
}

TEST(PixomerCompositeSelect, ShiftClickTogglesButNeverMixesTheWholeImageWithElements)
{
    CompositeFixture f;
    // (230, 200) is on Z alone and (20, 200) on X alone. The entries keep the order of the clicks,
    // so Z comes first although X lies below it.
    f.host.Click(230, 200);
    f.host.Click(20, 200, MK_SHIFT);
    ASSERT_EQ(2, f.SelectedCount());
    EXPECT_EQ(f.z.Get(), f.Selected(0));
    EXPECT_EQ(f.x.Get(), f.Selected(1));
    // The page outside the elements is the whole image: refused with a beep.
    f.host.Click(300, 120, MK_SHIFT);
    EXPECT_EQ(1, f.host.site.beeps);
    EXPECT_EQ(2, f.SelectedCount());

    f.host.Click(300, 120);
    ASSERT_EQ(1, f.SelectedCount());
    EXPECT_EQ(f.layout.As<IUnknown>().Get(), f.Selected(0));
    f.host.sink.Clear();
    // The opposite case: an element cannot join the selected whole image either. The beep count is
    // cumulative, and no SelectChange is fired.
    f.host.Click(230, 200, MK_SHIFT);
    EXPECT_EQ(2, f.host.site.beeps);
    EXPECT_EQ(std::vector<DISPID>{composite::Click}, f.host.sink.Ids());
}

TEST(PixomerCompositeSelect, CtrlClickCyclesDownTheStackUnderThePoint)
{
    CompositeFixture f;
    // The temporary pointer releases its reference at once, but `f.layout` keeps the object alive,
    // so the raw pointer stays valid for the comparisons.
    IUnknown* root = f.layout.As<IUnknown>().Get();
    // All three elements lie under (160, 200). With nothing selected the first Ctrl+click already
    // lands on Y, one below the top; the cycle then goes to X, on to the whole image, and wraps
    // round to Z.
    const std::vector<IUnknown*> expected = {f.y.Get(), f.x.Get(), root, f.z.Get(), f.y.Get()};
    for (IUnknown* next : expected)
    {
        f.host.Click(160, 200, MK_CONTROL);
        ASSERT_EQ(1, f.SelectedCount());
        EXPECT_EQ(next, f.Selected(0));
    }
    f.host.site.keysDown = {VK_CONTROL};
    f.host.Message(WM_KEYDOWN, WPARAM(VK_CONTROL), 1);
    EXPECT_EQ(CursorCycle, f.host.site.cursor);
}

TEST(PixomerCompositeSelect, TabWalksTheItemsAndCtrlTabAdds)
{
    CompositeFixture f;
    IUnknown* root = f.layout.As<IUnknown>().Get();
    // From nothing, Tab starts at the whole image and then goes from the top element downwards;
    // with Shift it takes the same way back.
    f.host.Key(VK_TAB);
    EXPECT_EQ(root, f.Selected(0));
    f.host.Key(VK_TAB);
    EXPECT_EQ(f.z.Get(), f.Selected(0));
    f.host.Key(VK_TAB);
    EXPECT_EQ(f.y.Get(), f.Selected(0));
    f.host.site.keysDown = {VK_SHIFT};
    f.host.Key(VK_TAB);
    EXPECT_EQ(f.z.Get(), f.Selected(0));
    f.host.Key(VK_TAB);
    EXPECT_EQ(root, f.Selected(0));
    // Five Tabs have changed the selection by now, yet selecting by keyboard fires no event.
    EXPECT_TRUE(f.host.sink.events.empty());

    // Ctrl+Tab with the whole image selected beeps; with elements it adds the one below,
    // wrapping from the bottom element to the top, never to the whole image.
    f.host.site.keysDown = {VK_CONTROL};
    f.host.Key(VK_TAB);
    EXPECT_EQ(1, f.host.site.beeps);
    // Ctrl is released so that X becomes the only selected element. As X is at the bottom, the
    // next Ctrl+Tab wraps to Z, and the one after adds Y.
    f.host.site.keysDown = {};
    f.host.Click(20, 200);
    f.host.site.keysDown = {VK_CONTROL};
    f.host.Key(VK_TAB);
    ASSERT_EQ(2, f.SelectedCount());
    EXPECT_EQ(f.z.Get(), f.Selected(1));
    f.host.Key(VK_TAB);
    EXPECT_EQ(3, f.SelectedCount());
    EXPECT_EQ(f.y.Get(), f.Selected(2));

    // The right Ctrl key's Tab reaches the control before the host's own keys.
    f.host.site.keysDown = {VK_RCONTROL};
    // S_OK tells the host that the control has used the key, S_FALSE that the host may handle it,
    // as with the letter here.
    EXPECT_EQ(S_OK, f.host.control->TranslateAccelerator(WM_KEYDOWN, WPARAM(VK_TAB), 1));
    EXPECT_EQ(S_FALSE, f.host.control->TranslateAccelerator(WM_KEYDOWN, WPARAM('A'), 1));
}

TEST(PixomerCompositeSelect, TabWithoutAnImageDoesNothing)
{
    HostedControl host(CLSID_JvxImageComposite, 100, 100);
    host.Key(VK_TAB);
    EXPECT_EQ(0, host.site.beeps);
    EXPECT_TRUE(host.sink.events.empty());
}

TEST(PixomerCompositeSelect, DraggingMovesEachSelectedElementByTheMappedDistance)
{
    CompositeFixture f;
    f.host.Click(230, 200);
    f.host.Click(20, 200, MK_SHIFT);
    // These are layout indexes, 2 for Z and 0 for X, read before the drag because every expected
    // frame is worked out from the start frames.
    const jvxImage::TJvxFrame z0 = f.FrameOf(2), x0 = f.FrameOf(0);
    f.host.sink.Clear();
    // Pressing without Shift on an element that is already selected keeps the whole selection, so
    // both elements take part in the drag.
    f.host.Down(230, 200);
    EXPECT_TRUE(f.host.site.captured);
    f.host.Move(235, 200);
    f.host.Move(240, 196);
    f.host.Up(240, 196);

    // The distance is measured from the press at (230, 200), not from the previous move: (240,
    // 196) is 10 pixels right and 4 up, about 2.604 mm and -1.042 mm.
    const double dx = 10 * kMmPerPixel, dy = -4 * kMmPerPixel;
    std::vector<FiredEvent> adjust;
    for (const FiredEvent& e : f.host.sink.events)
        if (e.id == composite::AdjustFrame)
            adjust.push_back(e);
    // Two moves times two selected elements; releasing at the last position proposes nothing more.
    ASSERT_EQ(4u, adjust.size());
    // Each move proposes the start frame moved by the whole distance so far, Z before X.
    ExpectFrame({kUnitMillimetre, z0.x + 5 * kMmPerPixel, z0.y, z0.width, z0.height, 0}, FrameArg(adjust[0]));
    ExpectFrame({kUnitMillimetre, x0.x + 5 * kMmPerPixel, x0.y, x0.width, x0.height, 0}, FrameArg(adjust[1]));
    ExpectFrame({kUnitMillimetre, z0.x + dx, z0.y + dy, z0.width, z0.height, 0}, FrameArg(adjust[2]));
    ExpectFrame({kUnitMillimetre, x0.x + dx, x0.y + dy, x0.width, x0.height, 0}, FrameArg(adjust[3]));
    for (const FiredEvent& e : adjust)
    {
        ASSERT_EQ(2u, e.args.size());
        EXPECT_EQ(VT_I2, e.args[1].vt);
        // The second argument tells what is being dragged: 9 stands for moving the element,
        // whereas a resize passes the number of its handle.
        EXPECT_EQ(9, e.args[1].iVal);
    }
    ExpectFrame({kUnitMillimetre, z0.x + dx, z0.y + dy, z0.width, z0.height, 0}, f.FrameOf(2));
    ExpectFrame({kUnitMillimetre, x0.x + dx, x0.y + dy, x0.width, x0.height, 0}, f.FrameOf(0));
    EXPECT_EQ(2, f.SelectedCount());
    EXPECT_FALSE(f.host.site.captured);
}

TEST(PixomerCompositeSelect, TheHostsAnswerToAdjustFrameIsApplied)
{
    const jvxImage::TJvxFrame start{kUnitMillimetre, 50, 25, 25, 25, 0};
    const struct
    {
        const char* what;
        // The frame arrives as a reference to another variant, so an answer is written through
        // `pvarVal`; changing the outer variant would not reach the control.
        std::function<void(VARIANT*)> answer;
        jvxImage::TJvxFrame expected;
    } cases[] = {
        {"unchanged", [](VARIANT*) {}, {kUnitMillimetre, 50 + 10 * kMmPerPixel, 25, 25, 25, 0}},
        {"put back", [&](VARIANT* v) { FrameToVariant(start, *v->pvarVal); }, start},
        {"an array of another length gives the default frame",
         [](VARIANT* v)
         {
             // The variant still owns the proposed frame's array, which has to be freed before the
             // fields are overwritten.
             VariantClear(v->pvarVal);
             v->pvarVal->vt = VT_ARRAY | VT_I1;
             v->pvarVal->parray = SafeArrayCreateVector(VT_I1, 0, 47);
         },
         jvxImage::TJvxFrame{}},
        {"no array keeps the proposed frame",
         [](VARIANT* v)
         {
             VariantClear(v->pvarVal);
             v->pvarVal->vt = VT_I4;
             v->pvarVal->lVal = 5;
         },
         {kUnitMillimetre, 50 + 10 * kMmPerPixel, 25, 25, 25, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh fixture, since the drag leaves Z at a different frame.
        CompositeFixture f;
        f.host.Click(230, 200);
        f.host.sink.handler = [&](DISPID id, std::vector<VARIANT*>& args)
        {
            if (id == composite::AdjustFrame)
                c.answer(args[0]);
        };
        f.host.Down(230, 200);
        f.host.Move(240, 200);
        f.host.Up(240, 200);
        ExpectFrame(c.expected, f.FrameOf(2));
    }
}

TEST(PixomerCompositeSelect, ResizingByAHandleMovesTheCentreByHalf)
{
    CompositeFixture f;
    f.host.Click(230, 200);
    // Handle 5, the bottom-right corner of Z at (248, 248).
    f.host.site.mouse = POINT{248, 248};
    // The cursor is chosen from the host's mouse position, set just before. (248, 248) is one
    // pixel past Z's last one, (247, 247), but still within the handle around that corner.
    f.host.Message(WM_SETCURSOR, 0, HTCLIENT);
    EXPECT_EQ(IDC_SIZENWSE, f.host.site.cursor);
    f.host.sink.Clear();
    f.host.Down(248, 248);
    f.host.Move(268, 258);
    f.host.Up(268, 258);
    ASSERT_FALSE(f.host.sink.events.empty());
    EXPECT_EQ(composite::AdjustFrame, f.host.sink.events[0].id);
    EXPECT_EQ(5, f.host.sink.events[0].args[1].iVal);
    // 20 and 10 pixels are about 5.208 and 2.604 mm. The size grows by the full distance and the
    // centre moves by half of it, which keeps the opposite corner in place: the left edge stays at
    // 52.604 - 30.208 / 2 = 37.5 mm.
    const double ddx = 20 * kMmPerPixel, ddy = 10 * kMmPerPixel;
    ExpectFrame({kUnitMillimetre, 50 + ddx / 2, 25 + ddy / 2, 25 + ddx, 25 + ddy, 0}, f.FrameOf(2));
}

TEST(PixomerCompositeSelect, AZeroSizeElementIsSkippedByADrag)
{
    CompositeFixture f;
    auto flat = GreyElement(0x80);
    const jvxImage::TJvxFrame zero{kUnitMillimetre, 75, 25, 0, 10, 0};
    f.layout->Insert(-1, flat.Get(), &zero);
    // The first Tab selects the whole image, which could not be combined with Z, so a second one
    // is needed to reach an element.
    f.host.Key(VK_TAB);
    f.host.Key(VK_TAB); // the topmost item: the zero-size element
    f.host.Click(230, 200, MK_SHIFT);
    ASSERT_EQ(2, f.SelectedCount());
    f.host.sink.Clear();
    f.host.Down(230, 200);
    f.host.Move(240, 200);
    f.host.Up(240, 200);
    size_t adjusted = 0;
    for (const FiredEvent& e : f.host.sink.events)
        adjusted += e.id == composite::AdjustFrame;
    // Only Z is offered to the host. The flat element stays selected but gets neither an event nor
    // a new frame.
    EXPECT_EQ(1u, adjusted);
    ExpectFrame({kUnitMillimetre, 50 + 10 * kMmPerPixel, 25, 25, 25, 0}, f.FrameOf(2));
    ExpectFrame(zero, f.FrameOf(3));
}

TEST(PixomerCompositeSelect, AnElementNarrowerThanHalfAPixelHasNoPixelToBeClickedOn)
{
    CompositeFixture f;
    // 0.1 mm is 0.38 pixels, centred on pixel 344 of an empty part of the page.
    auto thin = GreyElement(0x80);
    const jvxImage::TJvxFrame frame{kUnitMillimetre, 87.5, 25, 0.1, 10, 0};
    f.layout->Insert(-1, thin.Get(), &frame);
    IUnknown* root = f.layout.As<IUnknown>().Get();
    // The left edge, 343.81, rounds to 344 and the width of 0.384 to 0, so the rectangle is empty.
    // Clicks on either side of that edge fall through to the whole image.
    for (LONG x : {343, 344})
    {
        f.host.Click(x, 200);
        ASSERT_EQ(1, f.SelectedCount()) << x;
        EXPECT_EQ(root, f.Selected(0)) << x;
    }
}
} // namespace pixomer::test
