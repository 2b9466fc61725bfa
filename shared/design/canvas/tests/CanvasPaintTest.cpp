// What the canvas draws: a ten-element layout at two sizes, written as screenshots into the test
// output and probed pixel by pixel, and the inverting overlays that drawing twice removes.
#include "CanvasTestSupport.h"

#include "shared/window/SystemInfo.h"

#include "platform/engine/Composite.h"

#include <QDir>
#include <QImage>

using jvxImage::TJvxFrame;

namespace
{
constexpr COLORREF kGrey = RGB(194, 194, 194);

/// Ten elements on an 8 x 6 inch layout, one of them turned by a quarter.
std::vector<TJvxFrame> TenElements()
{
    return {Inch(1, 1, 1.2, 1.2),       Inch(2.6, 1, 1.2, 1.2), Inch(4.2, 1, 1.2, 1.2),
            Inch(6.5, 1.2, 2, 1.6),     Inch(1.5, 3, 2, 1),     Inch(4, 3, 1.5, 1.5),
            Inch(6.5, 3.2, 1, 2, 0.25), Inch(1.2, 5, 1.6, 0.8), Inch(3.5, 5, 2.4, 0.8),
            Inch(6.4, 5.1, 2.2, 0.9)};
}

void Save(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("PW_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/" + name));
}

COLORREF Colour(QRgb pixel)
{
    return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
}
} // namespace

TEST_F(CanvasTest, TenElementLayoutAtTwoSizes)
{
    struct Zoom
    {
        int width, height;
        bool grid;
        const char* file;
    };
    for (const Zoom& zoom :
         {Zoom{420, 320, false, "canvas-420x320.png"}, Zoom{1000, 740, true, "canvas-1000x740.png"}})
    {
        SCOPED_TRACE(zoom.file);
        settings.showGrid = zoom.grid;
        MakeCanvas(zoom.width, zoom.height, WS_EX_CLIENTEDGE);
        Show(MakeLayout({kUnitInch, 8, 6, 0}, TenElements()));
        CutMarks marks;
        marks.unit = kUnitInch;
        marks.SetMarks({CutMark{4, true}});
        canvas->SetCutMarks(marks);
        canvas->SelectImage(Node(1)->GetImage());
        const QImage shot = SurfaceOf(canvas.get());
        Save(shot, zoom.file);

        const RECT& l = canvas->LayoutRect();
        const RECT& k = canvas->ContentRect();
        // The surround, the white layout and its grey outline.
        EXPECT_EQ(Colour(shot.pixel(k.left + 1, k.top + 1)), kGrey);
        const POINT empty = At(5.5, 2.15);
        EXPECT_EQ(Colour(shot.pixel(empty.x, empty.y)), RGB(255, 255, 255));
        const POINT edge = At(0, 2.15);
        EXPECT_EQ(Colour(shot.pixel(l.left, edge.y)), RGB(128, 128, 128));
        EXPECT_EQ(Colour(shot.pixel(l.left - 1, edge.y)), kGrey);
        // The elements' pictures.
        const POINT first = At(1.1, 1.1);
        EXPECT_EQ(Colour(shot.pixel(first.x, first.y)), RGB(200, 40, 40));
        // The turned element lies across: 2 inches wide, 1 high.
        const POINT turned = At(7.3, 3.2);
        EXPECT_EQ(Colour(shot.pixel(turned.x, turned.y)), RGB(200, 40, 40));
        // The tracker of the first element: the outline pixel inverts the picture, the solid
        // handle at the top-left corner inverts the white layout around it to black.
        const RECT& r = Node(1)->deviceRect;
        EXPECT_EQ(Colour(shot.pixel(r.left + 5, r.top)), RGB(255 - 200, 255 - 40, 255 - 40));
        EXPECT_EQ(Colour(shot.pixel(r.left - 2, r.top - 2)), RGB(0, 0, 0));
        EXPECT_EQ(Colour(shot.pixel(r.left + 3, r.top + 3)), RGB(255 - 200, 255 - 40, 255 - 40));
        // The hard cut mark, dashed red, starts in the surround above the layout.
        const POINT cut = canvas->HardCutLines().front();
        EXPECT_EQ(Colour(shot.pixel(cut.x, cut.y)), RGB(255, 0, 0));
        EXPECT_LT(cut.y, l.top);
        // The rulers' face and their ticks.
        EXPECT_EQ(Colour(shot.pixel(2, 2)), GetSysColor(COLOR_BTNFACE));
        const POINT tick = canvas->HorizontalRuler().ticks.at(1);
        EXPECT_EQ(Colour(shot.pixel(tick.x, tick.y - 1)), GetSysColor(COLOR_BTNSHADOW));
        if (zoom.grid)
        {
            // A cross in an empty part of the layout: (x - 2, y - 2) is set, (x, y - 2) is not.
            const POINT cross = At(5, 2);
            ASSERT_NE(std::find(canvas->GridCrosses().begin(), canvas->GridCrosses().end(), cross),
                      canvas->GridCrosses().end());
            EXPECT_EQ(Colour(shot.pixel(cross.x - 2, cross.y - 2)), RGB(0, 0, 0));
            EXPECT_EQ(Colour(shot.pixel(cross.x, cross.y - 2)), RGB(255, 255, 255));
        }
        canvas.reset();
    }
}

TEST_F(CanvasTest, HidingTheTrackerRestoresThePixelsWithoutARepaint)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 8, 6, 0}, TenElements()));
    // A cut mark through the middle handles of the selection's bounds (0.4 to 7.5 inches).
    CutMarks marks;
    marks.unit = kUnitInch;
    marks.SetMarks({CutMark{3.95, false}});
    canvas->SetCutMarks(marks);
    const QImage before = SurfaceOf(canvas.get());
    const int renders = canvas->BackBufferRenders();
    // Three elements selected: one by the owner, two more by Ctrl+Tab.
    canvas->SelectImage(Node(2)->GetImage());
    SendKey(canvas.get(), Qt::Key_Tab, Qt::ControlModifier);
    SendKey(canvas.get(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(canvas->GetSelection().GetCount(), 3u);
    EXPECT_TRUE(canvas->InvalidRegion().isEmpty());
    EXPECT_NE(canvas->Surface(), before);
    // A repaint while it is shown (the window was uncovered, say) draws the same.
    const QImage shown = canvas->Surface();
    canvas->Invalidate(FALSE);
    EXPECT_EQ(SurfaceOf(canvas.get()), shown);
    // A press in the surround clears the selection: the tracker is inverted away.
    PressMouse(canvas.get(), POINT{16, 100});
    EXPECT_TRUE(canvas->GetSelection().IsEmpty());
    EXPECT_EQ(canvas->Surface(), before);
    ReleaseMouse(canvas.get(), POINT{16, 100});
    // The release repaints from the back buffer, which is not drawn again.
    EXPECT_EQ(SurfaceOf(canvas.get()), before);
    EXPECT_EQ(canvas->BackBufferRenders(), renders);
}

TEST_F(CanvasTest, MarqueeAndInsertRectangleAreInvertedAndRemoved)
{
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 8, 6, 0}, TenElements()));
    SurfaceOf(canvas.get());
    // A marquee over the empty middle of the layout is drawn dotted while dragged.
    PressMouse(canvas.get(), At(5.3, 2.0));
    const QImage withRoot = canvas->Surface();
    MoveMouse(canvas.get(), At(5.8, 2.4), Qt::LeftButton);
    const POINT corner = At(5.3, 2.0);
    EXPECT_EQ(Colour(canvas->Surface().pixel(corner.x, corner.y)), RGB(0, 0, 0));
    MoveMouse(canvas.get(), At(5.3, 2.0), Qt::LeftButton);
    EXPECT_EQ(canvas->Surface(), withRoot);
    ReleaseMouse(canvas.get(), At(5.3, 2.0));

    // The insert rectangle is inverted while it is dragged and shown, without a repaint, and
    // hiding it restores the pixels.
    const QImage clean = SurfaceOf(canvas.get());
    canvas->SetInsertMode(1);
    canvas->ClearInsertRect();
    Drag(canvas.get(), At(5.25, 2.0), At(5.75, 2.5), 3);
    EXPECT_TRUE(canvas->InvalidRegion().isEmpty());
    const POINT inside = At(5.5, 2.25);
    EXPECT_EQ(Colour(canvas->Surface().pixel(inside.x, inside.y)), RGB(0, 0, 0));
    const POINT outside = At(5.9, 2.25);
    EXPECT_EQ(Colour(canvas->Surface().pixel(outside.x, outside.y)), RGB(255, 255, 255));
    canvas->ShowInsertRect(false);
    canvas->SetInsertMode(0);
    EXPECT_EQ(canvas->Surface(), clean);
    // A repaint leaves the hidden rectangle hidden.
    canvas->Invalidate(FALSE);
    EXPECT_EQ(SurfaceOf(canvas.get()), clean);
}

TEST_F(CanvasTest, NestedLayoutsAreDrawnInTheirFrames)
{
    MakeCanvas();
    // A 2 x 2 inch layout whose right half holds a red picture, placed at (4, 2) as 2 x 2 inches.
    const auto inner = MakeLayout({kUnitInch, 2, 2, 0}, {Inch(1.5, 1, 1, 2)});
    Show(MakeLayout({kUnitInch, 8, 6, 0}, {}));
    const TJvxFrame frame = Inch(4, 2, 2, 2);
    ASSERT_EQ(layout->Insert(-1, inner.Get(), &frame), S_OK);
    const QImage shot = SurfaceOf(canvas.get());
    const POINT right = At(4.5, 2), left = At(3.5, 2);
    EXPECT_EQ(Colour(shot.pixel(right.x, right.y)), RGB(200, 40, 40));
    EXPECT_EQ(Colour(shot.pixel(left.x, left.y)), RGB(255, 255, 255));
}

TEST_F(CanvasTest, ADragDrawsTheBufferAgainOnlyWhereTheElementsWereAndAre)
{
    settings.showGrid = true;
    MakeCanvas();
    Show(MakeLayout({kUnitInch, 8, 6, 0}, TenElements()));
    canvas->SelectImage(Node(5)->GetImage()); // the wide one in the middle row, under nothing
    SurfaceOf(canvas.get());
    const int whole = canvas->BackBufferRenders();
    Drag(canvas.get(), At(1.5, 3), At(3.1, 3.6), 4);
    const QImage dragged = SurfaceOf(canvas.get());
    EXPECT_EQ(canvas->BackBufferRenders(), whole);
    EXPECT_GT(canvas->PartialBackBufferRenders(), 0);
    // The element overlaps the square it was dragged onto: the parts drawn again agree with a
    // buffer drawn whole.
    canvas->RefreshGrid();
    EXPECT_EQ(SurfaceOf(canvas.get()), dragged);
    EXPECT_EQ(canvas->BackBufferRenders(), whole + 1);
}

TEST_F(CanvasTest, AnElementsDropShadowAndOutlineAreDrawn)
{
    MakeCanvas(420, 320);
    ComPtr<jvxImage::IComposite> layout = MakeLayout({kUnitInch, 8, 6, 0}, {Inch(3, 3, 2, 2)});
    Show(layout);
    const POINT below = At(4.15, 4.15), beside = At(2 - 0.02, 3);
    const QImage plain = SurfaceOf(canvas.get());
    EXPECT_EQ(Colour(plain.pixel(below.x, below.y)), RGB(255, 255, 255));
    EXPECT_EQ(Colour(plain.pixel(beside.x, beside.y)), RGB(255, 255, 255));
    // A black shadow 0.3 inch down-right and a blue outline 0.06 inch wide.
    ComPtr<jvxImage::IEffects> effects;
    ASSERT_EQ(layout->GetItemEffects(0, effects.ReleaseAndGetAddressOf()), S_OK);
    auto shadow = MakeCom<jvxImage::EffectObject<jvxImage::IDropShadowEffect>>();
    const jvxImage::DropShadowParams s{0.5f, -0.125f, 0, kUnitInch, 0.3f, 0, 0};
    shadow->PutParams(&s);
    effects->Add(shadow.Get());
    auto outline = MakeCom<jvxImage::EffectObject<jvxImage::IOutlineEffect>>();
    const jvxImage::OutlineParams o{0, 1, 0xFF0000, kUnitInch, 0.06f};
    outline->PutParams(&o);
    effects->Add(outline.Get());
    canvas->RedrawLayout();
    const QImage shot = SurfaceOf(canvas.get());
    Save(shot, "canvas-effects.png");
    EXPECT_NEAR(qRed(shot.pixel(below.x, below.y)), 128, 2);
    EXPECT_NEAR(qBlue(shot.pixel(below.x, below.y)), 128, 2);
    EXPECT_EQ(Colour(shot.pixel(beside.x, beside.y)), RGB(0, 0, 255));
    const POINT inside = At(3, 3);
    EXPECT_EQ(Colour(shot.pixel(inside.x, inside.y)), RGB(200, 40, 40));
}
