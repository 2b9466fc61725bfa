// The canvas's rectangles, mapping, rulers, grid and cut-mark lines, and how it follows the
// layout it shows.
#include "CanvasTestSupport.h"

#include "platform/com/ComError.h"
#include "platform/engine/Composite.h"

using jvxImage::IComposite;
using jvxImage::TJvxFrame;

namespace
{
// One fitting case: the window size, ruler option, extended style and layout size go in, and the
// content and layout rectangles are what must come out.
struct FitCase
{
    const char* name;
    int width, height;
    bool rulers;
    DWORD exStyle;
    LayoutSize size;
    RECT content, layout;
};
} // namespace

// The expected rectangles can be worked out by hand: take the content, remove 8 pixels on each
// side, fit the layout's proportions and centre the rest. In the first case 572 by 372 pixels
// remain, so the square is 372 wide and starts at 20 + (572 - 372) / 2 = 120. In the narrow case
// the 11 pixel square would start at 94.5 and is expected at 95.
TEST_F(CanvasTest, LayoutIsFittedWithRulersEdgeAndMargin)
{
    const FitCase cases[] = {
        // 12-pixel rulers, an 8-pixel margin, fitted to the height and centred horizontally.
        {"ten inch square",
         600,
         400,
         true,
         0,
         {kUnitInch, 10, 10, 0},
         {12, 12, 600, 400},
         {120, 20, 492, 392}},
        // Twice as wide as high in a square area: centred vertically.
        {"two by one", 212, 212, false, 0, {kUnitAbstract, 2, 1, 0}, {0, 0, 212, 212}, {8, 57, 204, 155}},
        // A relative size takes the area's own proportions and fills it.
        {"relative half",
         300,
         200,
         false,
         0,
         {kUnitRelative, 0.5, 0.5, 0},
         {0, 0, 300, 200},
         {8, 8, 292, 192}},
        // The sunken edge takes two pixels inside the rulers.
        {"client edge",
         600,
         400,
         true,
         WS_EX_CLIENTEDGE,
         {kUnitInch, 10, 10, 0},
         {14, 14, 598, 398},
         {122, 22, 490, 390}},
        // Narrower than an eighth of an inch: no rulers, and too small for the margin.
        {"narrow", 11, 200, true, 0, {kUnitInch, 1, 1, 0}, {0, 0, 11, 200}, {0, 95, 11, 106}},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings.showRulers = c.rulers;
        MakeCanvas(c.width, c.height, c.exStyle);
        Show(MakeLayout(c.size, {}));
        EXPECT_EQ(canvas->ContentRect(), c.content);
        EXPECT_EQ(canvas->LayoutRect(), c.layout);
        // The narrow case asks for rulers as well, but its 11 pixels are less than the ruler's own
        // 12, so it must take the other branch.
        if (c.rulers && c.width >= 12)
        {
            EXPECT_EQ(canvas->TopRulerRect(), (RECT{0, 0, c.width, 12}));
            EXPECT_EQ(canvas->LeftRulerRect(), (RECT{0, 0, 12, c.height}));
        }
        else
            EXPECT_TRUE(IsRectEmpty(&canvas->TopRulerRect()));
        // Bands 0 and 3 run over the full content width above and below the layout, while band 1
        // covers only the layout's height on the left, so no corner belongs to two bands.
        const RECT& k = canvas->ContentRect();
        const RECT& l = canvas->LayoutRect();
        EXPECT_EQ(canvas->SurroundBand(0), (RECT{k.left, k.top, k.right, l.top}));
        EXPECT_EQ(canvas->SurroundBand(1), (RECT{k.left, l.top, l.left, l.bottom}));
        EXPECT_EQ(canvas->SurroundBand(3), (RECT{k.left, l.bottom, k.right, k.bottom}));
        // Without this, the assignment in MakeCanvas would build the next case's canvas before it
        // destroyed this one.
        canvas.reset();
    }
}

TEST_F(CanvasTest, MappingTakesLayoutPointsToPixelsAndBack)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 10, 10, 0}, {Inch(2.5, 5, 1, 2)}));
    // 372 pixels for 10 inches from (120, 20).
    const TJvxFrame& device = Node(1)->deviceFrame;
    // Node 1 is the layout's first element, since the root takes index 0. Its left edge lies at
    // 120 + 93 = 213 pixels.
    EXPECT_DOUBLE_EQ(device.x, 120 + 2.5 * 37.2);
    EXPECT_DOUBLE_EQ(device.y, 20 + 5 * 37.2);
    EXPECT_DOUBLE_EQ(device.height, 2 * 37.2);
    // Pixel 306 lies 186 pixels right of the layout's left edge, half of its 372, so it maps back
    // to 5 inches.
    const LayoutPoint back = canvas->DeviceToLayout(POINT{306, 206});
    EXPECT_EQ(back.units, kUnitInch);
    EXPECT_DOUBLE_EQ(back.x, 10.0 / 372 * 186);
    // The root covers the layout rectangle; the mapping's frame is the layout's own.
    EXPECT_EQ(Node(0)->deviceRect, canvas->LayoutRect());
    EXPECT_EQ(canvas->LayoutMapping().frame.width, 10);
}

// Takes the ruler through four units: inches and millimetres give ticks, while twips and relative
// sizes give neither ticks nor snapping.
TEST_F(CanvasTest, InchRulerLabelsEveryOtherInchAndOtherUnitsHaveNoTicks)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 6, 4, 0}, {}));
    const RECT& l = canvas->LayoutRect();
    // The area inside the margin is 572 by 372 pixels, and the height limits a 6 by 4 layout: 372
    // / 4 = 93 pixels an inch, and 6 * 93 = 558. The positions below depend on this scale, so the
    // test stops here if it differs.
    ASSERT_EQ(RectWidth(l), 558); // 93 pixels an inch: the sixteenths table
    const auto& top = canvas->HorizontalRuler();
    std::vector<QString> texts;
    for (const auto& label : top.labels)
        texts.push_back(label.text);
    EXPECT_EQ(texts, (std::vector<QString>{"1", "3", "5"}));
    // The label stands 96 / 24 = 4 pixels to the right of its inch mark.
    EXPECT_EQ(top.labels[0].position.x, l.left + 93 + 96 / 24);
    // The first tick is a whole one at the layout's left edge, the next a sixteenth (13 %).
    EXPECT_EQ(top.ticks[0], (POINT{l.left, 0}));
    // Each tick takes two points, so index 2 starts the second tick. A sixteenth of 93 pixels is
    // 5.8, rounded to 6, and 13 % of 12 is 1 in integers, so the tick starts at y = 11.
    EXPECT_EQ(top.ticks[2], (POINT{l.left + 6, 12 - 12 * 13 / 100}));
    EXPECT_FALSE(canvas->VerticalRuler().ticks.empty());

    Show(MakeLayout({kUnitMillimetre, 100, 50, 0}, {}));
    EXPECT_FALSE(canvas->HorizontalRuler().ticks.empty());
    for (LONG unit : {kUnitTwip, kUnitRelative})
    {
        Show(MakeLayout({unit, 0.5, 0.5, 0}, {}));
        EXPECT_TRUE(canvas->HorizontalRuler().ticks.empty());
        EXPECT_TRUE(canvas->GridCrosses().empty());
        EXPECT_FALSE(canvas->SnappingActive());
    }
}

TEST_F(CanvasTest, GridFollowsTheOptionsAndASubPixelStepTurnsSnappingOff)
{
    settings.showGrid = true;
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 6, 4, 0}, {}));
    EXPECT_TRUE(canvas->GridShown());
    // At 93 pixels an inch, the automatic grid takes a major step of one inch here.
    EXPECT_EQ(canvas->GridX().majorPixels, 93);
    EXPECT_EQ(canvas->GridX().subdivisions, 4);
    EXPECT_EQ(canvas->GridCrosses().front(), (POINT{canvas->LayoutRect().left, canvas->LayoutRect().top}));

    // Centimetres on an inch layout: the unit steps are centimetre steps in inches.
    settings.gridAbsoluteAuto = false;
    settings.gridAbsoluteUnits = 2;
    settings.gridAbsoluteSpacing = 1;
    settings.gridAbsoluteSubdivisions = 2;
    // The canvas works from the settings object it was given at construction, but the changed
    // options take effect in the grid through this call.
    canvas->RefreshGrid();
    // One centimetre is 1 / 2.54 = 0.394 inches; with two subdivisions the minor step is half of
    // that, 0.197 inches.
    EXPECT_DOUBLE_EQ(canvas->GridX().majorUnits, 1 / 2.54);
    EXPECT_DOUBLE_EQ(canvas->GridX().minorUnits, 0.5 / 2.54);

    settings.showGrid = false;
    canvas->RefreshGrid();
    // Snapping still follows the grid that is not drawn.
    EXPECT_FALSE(canvas->GridShown());
    EXPECT_TRUE(canvas->SnappingActive());
    EXPECT_GT(canvas->GridX().majorPixels, 0);

    // A thousand inches in 558 pixels: no grid step reaches a pixel.
    Show(MakeLayout({kUnitInch, 1500, 1000, 0}, {}));
    // The centimetre grid is still set. At 558 / 1500 = 0.372 pixels an inch, its major step is
    // about 0.15 pixels, which comes out as 0, and there is nothing left to snap to.
    EXPECT_FALSE(canvas->SnappingActive());
    EXPECT_EQ(canvas->GridX().majorPixels, 0);
}

TEST_F(CanvasTest, CutMarkLinesReachTwoThirdsIntoTheSurround)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 10, 10, 0}, {}));
    CutMarks marks;
    marks.axis = true;
    marks.unit = kUnitMillimetre;
    // The marks are in millimetres while the layout is in inches, so they must be converted: 5
    // inches at 37.2 pixels an inch is 186 pixels from the left edge.
    marks.SetMarks({CutMark{0, false}, CutMark{127, true}}); // 127 mm = 5 in
    canvas->SetCutMarks(marks);
    const RECT& l = canvas->LayoutRect();
    // The surround above the layout is 20 - 12 = 8 pixels high, and two thirds of it is 16 / 3 = 5
    // in integers. The line therefore runs from y = 15, through the layout, to y = 392 + 5 = 397.
    EXPECT_EQ(canvas->SoftCutLines(), (std::vector<POINT>{{l.left, 20 - 16 / 3}, {l.left, 392 + 16 / 3}}));
    EXPECT_EQ(canvas->HardCutLines(), (std::vector<POINT>{{l.left + 186, 15}, {l.left + 186, 397}}));
    marks.axis = false;
    // With the axis off, the marks count down the height and the lines are horizontal. The
    // surround is 108 pixels wide on both sides, so each line reaches 72 pixels out, from x = 48
    // to x = 564, at y = 20 + 186 = 206.
    canvas->SetCutMarks(marks);
    EXPECT_EQ(canvas->HardCutLines(),
              (std::vector<POINT>{{120 + (12 - 120) * 2 / 3, 20 + 186}, {492 + 72, 206}}));
    settings.showCutMarks = false;
    // Switching the marks off must empty the line lists themselves, although the canvas still has
    // its marks.
    canvas->RefreshCutMarks();
    EXPECT_TRUE(canvas->HardCutLines().empty());
    EXPECT_TRUE(canvas->SoftCutLines().empty());
}

TEST_F(CanvasTest, ElementChangeRepaintsTheContentAndSizeChangeRelaysOut)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 10, 10, 0}, {Inch(2, 2, 2, 2)}));
    // Show has already rendered the layout, so the test counts from here rather than from zero.
    const int renders = canvas->BackBufferRenders();
    const TJvxFrame moved = Inch(3, 3, 2, 2);
    // The layout counts its elements from 0 without a root, so item 0 here is node 1 in the view.
    ASSERT_EQ(layout->SetItemFrame(0, &moved), S_OK);
    EXPECT_EQ(owner.Take(), "Modified");
    // Only the content, from (12, 12) to (600, 400), is invalid: moving an element leaves the
    // scale and so the rulers as they were.
    EXPECT_EQ(canvas->InvalidRegion().boundingRect(), QRect(12, 12, 588, 388));
    EXPECT_DOUBLE_EQ(Node(1)->frame.x, 3); // the view was rebuilt
    SurfaceOf(canvas.get());
    EXPECT_EQ(canvas->BackBufferRenders(), renders + 1);
    // Painting again without a change copies the buffer without drawing the layout.
    canvas->Invalidate(FALSE);
    SurfaceOf(canvas.get());
    EXPECT_EQ(canvas->BackBufferRenders(), renders + 1);

    // A new size relays out (the whole window) and keeps the selection.
    canvas->SelectImage(Node(1)->GetImage());
    // Selecting an element calls the owner too, so the log is emptied before the step under test.
    owner.calls.clear();
    const LayoutSize wider{kUnitInch, 20, 10, 0};
    ASSERT_EQ(layout->SetSize(&wider), S_OK);
    // The layout's change is reported first. The second call follows because the selected element
    // now has another place in pixels.
    EXPECT_EQ(owner.Take(), "Modified Changed");
    // The scale has changed, so the ruler strips must be repainted along with the content.
    EXPECT_EQ(canvas->InvalidRegion().boundingRect(), QRect(0, 0, 600, 400));
    // Now the width limits the fit: 572 pixels for 20 inches gives a height of 286, centred at 20
    // + (372 - 286) / 2 = 63.
    EXPECT_EQ(canvas->LayoutRect(), (RECT{20, 63, 592, 349}));
    EXPECT_EQ(Selected(), (std::vector<LONG>{1}));
    // The tracker must be rebuilt from the new view, or its outline would stay at the old pixels.
    EXPECT_EQ(canvas->Tracker().Rects().front(), Node(1)->deviceRect);
}

TEST_F(CanvasTest, DeletingTheSelectedElementFromOutsideEmptiesTheSelection)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 10, 10, 0}, {Inch(2, 2, 2, 2), Inch(6, 6, 2, 2)}));
    canvas->SelectImage(Node(2)->GetImage());
    owner.calls.clear();
    // Item 1 of the layout is the selected node 2, because the root shifts the view's indexes by
    // one.
    ASSERT_EQ(layout->Remove(1), S_OK);
    EXPECT_EQ(owner.Take(), "Modified Changed");
    EXPECT_TRUE(canvas->GetSelection().IsEmpty());
    // The tracker and the selection frames hold rectangles of their own, so each must be emptied
    // along with the selection.
    EXPECT_TRUE(canvas->Tracker().Rects().empty());
    EXPECT_TRUE(canvas->GetSelectionFrames().Frames().empty());
}

TEST_F(CanvasTest, SettingTheSameLayoutAgainChangesNothingAndANewOneLeavesTheOld)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 10, 10, 0}, {Inch(2, 2, 2, 2)}));
    canvas->SelectImage(Node(1)->GetImage());
    SurfaceOf(canvas.get());
    owner.calls.clear();
    // This is another interface of the same object, so its pointer may differ from the one shown
    // before. The canvas must still recognise the layout and keep its view and selection.
    auto other = layout.As<jvxImage::IImageEventSource>();
    canvas->SetImage(other.Get());
    EXPECT_TRUE(canvas->InvalidRegion().isEmpty());
    EXPECT_EQ(Selected(), (std::vector<LONG>{1}));
    EXPECT_EQ(owner.Take(), "");

    // Show overwrites the fixture's layout member, so this reference keeps the first layout alive
    // for the change made below.
    const auto old = layout;
    Show(MakeLayout({kUnitInch, 4, 4, 0}, {}));
    EXPECT_TRUE(canvas->GetSelection().IsEmpty());
    const TJvxFrame moved = Inch(1, 1, 1, 1);
    // The canvas must have stopped listening to the layout it no longer shows, so this change
    // reaches no owner.
    ASSERT_EQ(old->SetItemFrame(0, &moved), S_OK);
    EXPECT_EQ(owner.Take(), "");

    // Nothing shown: no view is left to select from.
    canvas->SetImage(nullptr);
    EXPECT_EQ(canvas->View(), nullptr);
    // With no proportions to fit, the layout rectangle is the whole area.
    EXPECT_EQ(canvas->LayoutRect(), canvas->AreaRect());
    // The key reaches a canvas without a view, and must be handled without a selection change or a
    // call to the owner.
    SendKey(canvas.get(), Qt::Key_Tab);
    EXPECT_EQ(owner.Take(), "");
}

namespace
{
/// A layout that announces no changes.
class SilentLayout final : public ComObject<IComposite>
{
public:
    // Every method passes its call on to a real layout, so only the interface for change events is
    // absent, and a query for it fails.
    HRESULT GetSize(LayoutSize* size) override { return inner->GetSize(size); }
    HRESULT SetSize(const LayoutSize* size) override { return inner->SetSize(size); }
    HRESULT Copy(IComposite** copy) override { return inner->Copy(copy); }
    HRESULT GetCount(LONG* count) override { return inner->GetCount(count); }
    HRESULT GetItem(LONG index, IUnknown** element) override { return inner->GetItem(index, element); }
    HRESULT GetItemFrame(LONG index, TJvxFrame* frame) override { return inner->GetItemFrame(index, frame); }
    HRESULT SetItemFrame(LONG index, const TJvxFrame* frame) override
    {
        return inner->SetItemFrame(index, frame);
    }
    HRESULT GetItemEffects(LONG index, jvxImage::IEffects** effects) override
    {
        return inner->GetItemEffects(index, effects);
    }
    HRESULT Insert(LONG index, IUnknown* element, const TJvxFrame* frame) override
    {
        return inner->Insert(index, element, frame);
    }
    HRESULT Remove(LONG index) override { return inner->Remove(index); }
    HRESULT SaveToStream(IStream* stream) override { return inner->SaveToStream(stream); }
    HRESULT LoadFromStream(IStream* stream) override { return inner->LoadFromStream(stream); }
    ComPtr<IComposite> inner = MakeLayout({kUnitInch, 2, 2, 0}, {});
};
} // namespace

TEST_F(CanvasTest, ALayoutWithoutChangeEventsCannotBeShown)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 10, 10, 0}, {}));
    auto silent = MakeCom<SilentLayout>();
    try
    {
        canvas->SetImage(static_cast<IComposite*>(silent.Get()));
        // Reached only if SetImage accepts the layout; FAIL then ends the test at once.
        FAIL() << "no exception";
    }
    catch (const _com_error& error)
    {
        EXPECT_EQ(error.Error(), E_NOINTERFACE);
    }
    // After the refusal the canvas shows nothing: the new layout is not taken and the earlier inch
    // layout is gone too, as the relative unit shows.
    EXPECT_EQ(canvas->GetImage(), nullptr);
    EXPECT_EQ(canvas->StoredLayoutSize().unit, kUnitRelative);
}

TEST_F(CanvasTest, RulerToggleAndWindowSizeRelayOutAndKeepTheSelection)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 10, 10, 0}, {Inch(5, 5, 2, 2)}));
    canvas->SelectImage(Node(1)->GetImage());
    owner.calls.clear();

    settings.showRulers = false;
    canvas->RefreshLayout();
    // The element has not moved in the layout, so there is no "Modified"; only its pixels have
    // changed.
    EXPECT_EQ(owner.Take(), "Changed");
    EXPECT_TRUE(IsRectEmpty(&canvas->TopRulerRect()));
    EXPECT_TRUE(canvas->HorizontalRuler().ticks.empty());
    // Without rulers, 584 by 384 pixels remain inside the margin, so the square of 384 starts at 8
    // + (584 - 384) / 2 = 108.
    EXPECT_EQ(canvas->LayoutRect(), (RECT{108, 8, 492, 392}));
    EXPECT_EQ(canvas->Tracker().Rects().front(), Node(1)->deviceRect);

    canvas->MoveWindow(0, 0, 800, 500);
    // Lets the resize reach the canvas before its rectangles are read.
    ProcessEvents();
    EXPECT_EQ(owner.Take(), "Changed");
    // The same sum for 800 by 500 pixels: a square of 484, starting at 8 + (784 - 484) / 2 = 158.
    EXPECT_EQ(canvas->LayoutRect(), (RECT{158, 8, 642, 492}));
    EXPECT_EQ(Selected(), (std::vector<LONG>{1}));
    EXPECT_EQ(canvas->Tracker().Rects().front(), Node(1)->deviceRect);
}
