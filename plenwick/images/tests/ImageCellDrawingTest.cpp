/*
 * Paints cells of the images view off screen and compares single pixels with colours worked out by
 * hand. A view test fills the document, builds a grid with MakeView, sets the tool fields on the
 * view and only then takes the surface, since a surface is a snapshot of the state at that moment.
 * Sample points come from the cell's rectangle, cut down to the image area and then, through
 * FitInside, to the picture in it, so they follow the margins and font of the machine. The
 * CellGeometry tests check the arithmetic of ratios, frames and zoom on plain numbers, without a
 * view.
 */
#include "plenwick/images/tests/ImagesViewTestSupport.h"

#include "platform/engine/FrameScale.h"
#include "platform/keyer/ChromaKeyer.h"
#include "plenwick/images/CellGeometry.h"
#include "plenwick/settings/Options.h"
#include "shared/window/SystemInfo.h"

using namespace imagesviewtest;

namespace
{
constexpr COLORREF Red = RGB(255, 0, 0);

struct Geometry
{
    RECT cell;
    RECT area; // the image area
};

// The caption takes one text line at the bottom, and the other three sides lose the cell margin.
// With a margin of 4 and a line height of 20, a cell {0, 0, 200, 150} has the area {4, 4, 196,
// 130}.
Geometry GeometryOf(const RECT& cell)
{
    return Geometry{cell, RECT{cell.left + CellMargin(), cell.top + CellMargin(), cell.right - CellMargin(),
                               cell.bottom - CellLineHeight()}};
}

// The ground behind a masked-out part is a pattern of two colours, so one sampled pixel may hit
// either of them. Accepting both keeps the check independent of where the pattern starts.
bool IsHatchOrWhite(COLORREF c)
{
    return c == RGB(255, 255, 255) || c == RGB(0xC0, 0xC0, 0xC0);
}

// A set with one entry that is switched on, so that a ratio frame found in a cell can only come
// from that entry. The remaining fields, such as headTop and headBottom, keep the values
// AspectRatios starts with.
AspectRatios OneRatio(int w, int h, COLORREF colour, bool headGuide)
{
    AspectRatios ratios;
    AspectRatios::Entry entry;
    entry.width = w;
    entry.height = h;
    entry.color = colour;
    entry.on = true;
    ratios.entries.append(entry);
    ratios.headGuide = headGuide;
    return ratios;
}
} // namespace

TEST_F(ImagesViewTest, TheCaptionShowsTheNumberInItsBoxAndTheMatchedText)
{
    // The order of adding gives the cell indexes used below: plain is 0, off is 1, matched is 2.
    const ObjectID plain = Add(), off = Add(), matched = Add();
    document->SetImageOff(off, true);
    document->MatchImageNumberToMisc(document->GetImageNumber(matched), QStringLiteral("Smith"));
    MakeView(3, 1, 600, 200);
    EXPECT_EQ(view->GetCaptionText(matched), QStringLiteral("Smith"));
    const QImage surface = Painted();
    // The low word of the dialog base units is the horizontal one, and the cast drops the
    // fraction: a unit of 8 gives 2 pixels, one of 9 also 2.
    const int q = int((GetDialogBaseUnits() & 0xFFFF) * 0.25);
    // Works out the number box of a cell: the caption is the cell's last line less one pixel on
    // each side, and the box is centred in its height and starts q pixels in. The right edge, 8
    // pixels on, is not the end of the digits; none of the checks read it.
    auto boxOf = [&](int index)
    {
        const RECT cell = CellRect(index);
        const RECT caption{cell.left + 1, cell.bottom - CellLineHeight() + 1, cell.right - 1,
                           cell.bottom - 1};
        const int top = caption.top + (caption.bottom - caption.top - CaptionBoxHeight()) / 2;
        return RECT{caption.left + q, top, caption.left + q + 8, top + CaptionBoxHeight()};
    };
    const RECT a = boxOf(0), b = boxOf(1), c = boxOf(2);
    // Inside the box, left of the digits (two blanks come first): its fill.
    EXPECT_EQ(At(surface, a.left + 2, a.top + 3), RGB(255, 255, 255));
    EXPECT_EQ(At(surface, b.left + 2, b.top + 3), RGB(0xC4, 0xC4, 0xC4)); // an image that is off
    // Its outline, and the shadow below it, moved by a quarter of the horizontal base unit.
    EXPECT_EQ(At(surface, a.left, a.top), RGB(0x80, 0x80, 0x80));
    // The bottom is exclusive, so the box's own last row is a.bottom - 1 and the shadow's is q
    // rows lower. The column is 2 pixels inside the shadow's left end, which has moved by q as
    // well.
    EXPECT_EQ(At(surface, a.left + q + 2, a.bottom + q - 1), RGB(0x40, 0x40, 0x40));
    // The matched text: dark pixels to the right of the number box of the third cell only.
    auto darkPixelsRightOf = [&](int index, const RECT& box)
    {
        const RECT cell = CellRect(index);
        int dark = 0;
        // Starting 40 pixels in leaves out the digits, the outline and the shadow, whose 0x40 grey
        // would count as dark under the 0x60 limit. Stopping 2 pixels early leaves out the cell's
        // edge.
        for (int x = box.left + 40; x < cell.right - 2; ++x)
            for (int y = box.top; y < box.bottom; ++y)
                dark += GetRValue(At(surface, x, y)) < 0x60 ? 1 : 0;
        return dark;
    };
    EXPECT_EQ(darkPixelsRightOf(0, a), 0);
    // Only a lower bound, because the number of dark pixels depends on the font and its smoothing.
    EXPECT_GT(darkPixelsRightOf(2, c), 10);
    (void)plain;
}

TEST_F(ImagesViewTest, AMaskShowsThePictureWhereItIsDarkAndTheGroundWhereItIsLight)
{
    const ObjectID id = Add(Qt::red, {}, -1, 160, 120);
    QImage maskPicture(160, 120, QImage::Format_RGB32);
    maskPicture.fill(Qt::white);
    // Columns 0 to 79 of 160 become black, so the mask changes exactly at the middle of the
    // picture.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 80; ++x)
            maskPicture.setPixel(x, y, qRgb(0, 0, 0));
    const ObjectID mask = document->AddMask(jvxImage::BitmapFromImage(maskPicture), QStringLiteral("half"));
    document->SetImageMask(id, mask);
    document->SetImageMaskOn(id, true);
    // The picture's own aspect, so that the picture fills the picture area.
    document->SetAspectRatios(IndividualImageType, OneRatio(4, 3, 0, false));
    MakeView(1, 1, 400, 340);
    const QImage surface = Painted();
    const QRect picture = FitInside(QRectOf(GeometryOf(CellRect(0)).area), 4, 3);
    const int y = picture.center().y();
    // The samples lie at a quarter and three quarters of the width, far from the mask's edge at
    // one half, so scaling the picture to the cell cannot blur the edge into them.
    EXPECT_EQ(At(surface, picture.left() + picture.width() / 4, y), Red);
    EXPECT_TRUE(IsHatchOrWhite(At(surface, picture.left() + picture.width() * 3 / 4, y)));
}

TEST_F(ImagesViewTest, TheCropToolFadesOutsideTheHeadOvalAndDrawsTheCropFrame)
{
    const ObjectID id = Add(Qt::red, {}, -1, 160, 120);
    document->SetAspectRatios(IndividualImageType, OneRatio(4, 5, RGB(0, 0, 255), true));
    CountingView& v = MakeView(1, 1, 400, 340);
    v.m_CurrentTool = 1;
    const QImage surface = Painted();
    const QRect picture = FitInside(QRectOf(GeometryOf(CellRect(0)).area), 160, 120);
    // Read back because OneRatio sets only the guide's switch; the oval's top and bottom are
    // fractions of the picture height that come with the set.
    const AspectRatios ratios = document->GetAspectRatios(IndividualImageType);
    // The oval's centre keeps the picture; a corner of the picture is lightened by 60 %.
    const int ovalTop = int(picture.top() + ratios.headTop * picture.height());
    const int ovalHeight = int((ratios.headBottom - ratios.headTop) * picture.height());
    EXPECT_EQ(At(surface, picture.center().x(), ovalTop + ovalHeight / 2), Red);
    // s is 153. The expected red is 255 * 102 / 255 + 153 = 255 and the other two channels are 0 +
    // 153, so the corner is RGB(255, 153, 153): a blend of 60 % white over the red.
    const int s = int(60 / 100.0 * 255);
    EXPECT_EQ(At(surface, picture.left() + 2, picture.top() + 2), RGB(255 * (255 - s) / 255 + s, s, s));

    // The 4:5 entry on a landscape picture: a 5 by 4 frame centred in the picture, its top line
    // drawn past its corners by the cell margin.
    const QRect frame = FitInside(picture, 5, 4);
    int coloured = 0;
    for (int x = frame.left() - CellMargin(); x < frame.left(); ++x)
    {
        const COLORREF c = At(surface, x, frame.top());
        // The line is dotted in the entry's colour and black, so both count. Every column of the
        // overhang must be one of the two, which proves that the line is there without fixing the
        // phase of the dots.
        coloured += c == RGB(0, 0, 255) || c == RGB(0, 0, 0) ? 1 : 0;
    }
    EXPECT_EQ(coloured, CellMargin());
    (void)id;
}

// With the solid-lines option a crop frame's line is the entry's colour all along; without it
// the dotted colour alternates with black.
TEST_F(ImagesViewTest, TheSolidLinesOptionDrawsTheCropFramesSolid)
{
    Add(Qt::red, {}, -1, 160, 120);
    document->SetAspectRatios(IndividualImageType, OneRatio(4, 5, RGB(0, 0, 255), false));
    CountingView& v = MakeView(1, 1, 400, 340);
    v.m_CurrentTool = 1;
    const QRect picture = FitInside(QRectOf(GeometryOf(CellRect(0)).area), 160, 120);
    const QRect frame = FitInside(picture, 5, 4);
    // Counts the two line colours in the overhang to the left of the frame's top corner. It paints
    // anew on each call, so the same lambda sees the option as it stands at that moment.
    const auto lineColours = [&]
    {
        const QImage surface = Painted();
        int blue = 0, black = 0;
        for (int x = frame.left() - CellMargin(); x < frame.left(); ++x)
        {
            const COLORREF c = At(surface, x, frame.top());
            blue += c == RGB(0, 0, 255) ? 1 : 0;
            black += c == RGB(0, 0, 0) ? 1 : 0;
        }
        return std::pair{blue, black};
    };
    const auto [dottedBlue, dottedBlack] = lineColours();
    EXPECT_GT(dottedBlack, 0);
    EXPECT_GT(dottedBlue, 0);
    GetOptions().solidCropFrames = true;
    const auto [solidBlue, solidBlack] = lineColours();
    // The options are global to the process, so the switch goes back before the checks and later
    // tests draw with dotted lines again.
    GetOptions().solidCropFrames = false;
    EXPECT_EQ(solidBlue, CellMargin());
    EXPECT_EQ(solidBlack, 0);
}

TEST_F(ImagesViewTest, ACropThatMovesThePictureOffAFrameEdgeMarksThatEdge)
{
    const ObjectID id = Add(Qt::red, {}, -1, 160, 120);
    document->SetAspectRatios(IndividualImageType, OneRatio(4, 3, RGB(0, 0, 255), false));
    CountingView& v = MakeView(1, 1, 400, 340);
    v.m_CurrentTool = 1;
    const QRect picture = FitInside(QRectOf(GeometryOf(CellRect(0)).area), 160, 120);
    // The frame is the picture area itself (the entry's ratio is the picture's).
    const int middle = picture.top() + picture.height() / 2;
    const int centre = picture.left() + picture.width() / 2;
    struct Case
    {
        double x, y, scale;
        bool left, right, top, bottom;
    };
    // Offsets are fractions of the frame: x = 0.2 moves the picture right by a fifth of the width
    // and bares the left edge, while y = -0.2 moves it up and bares the bottom one. At scale 0.5
    // the picture reaches none of the four edges, so all are marked.
    const Case cases[] = {
        {0.0, 0.0, 1.0, false, false, false, false},
        {0.2, 0.0, 1.0, true, false, false, false},
        {0.0, -0.2, 1.0, false, false, false, true},
        {0.0, 0.0, 0.5, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        document->SetImageCropScale(id, MakeCropScale(c.x, c.y, c.scale), ObjectID());
        const QImage surface = Painted();
        // A marker's inside is white; without one the picture (or the hatch) is there.
        auto white = [&](int x, int y) { return At(surface, x, y) == RGB(255, 255, 255); };
        // Each sample is 8 pixels inside its edge. The right and bottom ones subtract 9, because
        // left + width is already one past the last column.
        EXPECT_EQ(white(picture.left() + 8, middle), c.left) << c.x << " " << c.y << " " << c.scale;
        EXPECT_EQ(white(picture.left() + picture.width() - 9, middle), c.right) << c.x << " " << c.scale;
        EXPECT_EQ(white(centre, picture.top() + 8), c.top) << c.y << " " << c.scale;
        EXPECT_EQ(white(centre, picture.top() + picture.height() - 9), c.bottom) << c.y << " " << c.scale;
    }
}

TEST_F(ImagesViewTest, UncachedPicturesAreDrawnAtIdleTimeOneCellPerNotification)
{
    // The colours differ by 40 in red, and the first cell's picture is RGB(0, 200, 0), the value
    // looked for at the end.
    for (int i = 0; i < 4; ++i)
        Add(QColor(40 * i, 200, 0));
    ASSERT_TRUE(document->Save());
    const QString path = document->GetPathName();
    ASSERT_TRUE(document->Close());
    ASSERT_TRUE(document->OpenFile(path, 0)); // an empty cache
    MakeView(2, 2, 400, 340);
    CountingView& v = *view;
    v.ListCtl().Redraw();
    // SurfaceOf takes what the single Redraw has put there. Painted would not do here: after it no
    // deferred draws are left, as the test of the unreadable picture shows.
    const QImage quick = SurfaceOf(&v.ListCtl());
    // An ASSERT, since the countdown below starts from four waiting cells and would mean nothing
    // with another number.
    ASSERT_EQ(v.ListCtl().PendingDeferredDraws().size(), 4u);
    // The quick draw shows ground, frame and caption only.
    const Geometry g = GeometryOf(CellRect(0));
    EXPECT_EQ(At(quick, (g.area.left + g.area.right) / 2, (g.area.top + g.area.bottom) / 2),
              RGB(0xD0, 0xD0, 0xD0));
    // Runs for 3, 2, 1 and 0. Decrementing the unsigned 0 wraps to size_t(-1), which ends the loop
    // after the fourth round; a test for left >= 0 would never end it.
    for (size_t left = 3; left != size_t(-1); --left)
    {
        const IdleTimeEvent idle(1);
        app.Notify(&idle);
        EXPECT_EQ(v.ListCtl().PendingDeferredDraws().size(), left);
        // More idle time is asked for even in the round that empties the list, so the caller
        // learns that nothing is left only from a further notification.
        EXPECT_EQ(idle.MoreIdleRequested(), true);
    }
    const QImage full = SurfaceOf(&v.ListCtl());
    EXPECT_EQ(At(full, (g.area.left + g.area.right) / 2, (g.area.top + g.area.bottom) / 2), RGB(0, 200, 0));
}

TEST_F(ImagesViewTest, AnUnreadablePictureDrawsThePlaceholderAndSaysSo)
{
    const ObjectID good = Add(Qt::blue), bad = Add(Qt::red);
    ASSERT_TRUE(document->Save());
    const QString path = document->GetPathName();
    ASSERT_TRUE(document->Close());
    ASSERT_TRUE(document->OpenFile(path, 0));
    // Set after the job is reopened with an empty cache and before the view exists, so the first
    // attempt to load this picture already fails.
    Backend().unreadable.insert(bad.Text());
    MakeView(2, 1, 400, 200);
    const QImage surface = Painted();
    const Geometry g0 = GeometryOf(CellRect(0)), g1 = GeometryOf(CellRect(1));
    const POINT c0{(g0.area.left + g0.area.right) / 2, (g0.area.top + g0.area.bottom) / 2};
    const POINT c1{(g1.area.left + g1.area.right) / 2, (g1.area.top + g1.area.bottom) / 2};
    EXPECT_EQ(At(surface, c0.x, c0.y), RGB(0, 0, 255));
    EXPECT_EQ(At(surface, c1.x, c1.y), RGB(0xD0, 0xD0, 0xD0)); // ground only
    // The message names the image by its number, which counts from 1: the second image added is
    // image 2, although its cell index is 1.
    EXPECT_TRUE(view->StatusText().contains(QStringLiteral("image 2"))) << view->StatusText().toStdString();
    EXPECT_TRUE(view->StatusText().contains(QStringLiteral("damaged")));
    // The placeholder stays without a new attempt on each paint, and the job is still saved.
    EXPECT_TRUE(view->ListCtl().PendingDeferredDraws().empty());
    // Changes the job while one of its pictures cannot be read, so that the Save below has
    // something to write.
    document->SetImageOff(good, true);
    EXPECT_TRUE(document->Save());
}

TEST(CellGeometry, OrientationAndClosestRatios)
{
    AspectRatios ratios = AspectRatios::BuiltIn(); // 4:5, 5:7, 2:3
    // The ratio is turned to the orientation of the given size: 300 x 200 is landscape, so 4:5
    // becomes 5:4, and the portrait size in the next line turns it back.
    EXPECT_EQ(OrientLike(4, 5, 300, 200), (std::pair<int32_t, int32_t>{5, 4}));
    EXPECT_EQ(OrientLike(5, 4, 200, 300), (std::pair<int32_t, int32_t>{4, 5}));
    // 300 / 200 is 1.5, which 2:3 meets exactly once it is turned to 3:2.
    EXPECT_EQ(FindClosestAspectRatio(ratios, 300, 200, true), (std::pair<int32_t, int32_t>{3, 2}));
    EXPECT_EQ(FindClosestAspectRatio(ratios, 200, 250, true), (std::pair<int32_t, int32_t>{4, 5}));
    ratios.entries[0].on = false;
    // 200 / 250 is 0.8. With 4:5 off, 5:7 (0.714) is nearer than 2:3 (0.667).
    EXPECT_EQ(FindClosestAspectRatio(ratios, 200, 250, true), (std::pair<int32_t, int32_t>{5, 7}));
    for (auto& entry : ratios.entries)
        entry.on = false;
    // With no entry on, the size itself comes back as it was given, not reduced to 4:5.
    EXPECT_EQ(FindClosestAspectRatio(ratios, 200, 250, true), (std::pair<int32_t, int32_t>{200, 250}));
}

TEST(CellGeometry, CoverScaleMeasuresInTheReferenceUnits)
{
    jvxImage::TJvxFrame reference{1, 10, 20, 200, 100, 0};
    jvxImage::TJvxFrame square{1, 0, 0, 50, 50, 0};
    jvxImage::TJvxFrame covered = jvxImage::CoverScale(reference, square);
    // The 50 x 50 square needs a factor of 200 / 50 = 4 for the width and 100 / 50 = 2 for the
    // height. Covering takes the larger one, so both sides become 200 and the height runs over the
    // reference's 100.
    EXPECT_DOUBLE_EQ(covered.width, 200);
    EXPECT_DOUBLE_EQ(covered.height, 200);
    EXPECT_DOUBLE_EQ(covered.x, 10);
    // Relative units are fractions of the reference: half its width and height covers it.
    jvxImage::TJvxFrame half{2, 0, 0, 0.5, 0.5, 0};
    // Half of 200 x 100 is 100 x 50, and both sides then need the factor 2.
    covered = jvxImage::CoverScale(reference, half);
    EXPECT_DOUBLE_EQ(covered.width, 200);
    EXPECT_DOUBLE_EQ(covered.height, 100);
    // An inch against millimetres.
    jvxImage::TJvxFrame mm{4, 0, 0, 254, 127, 0};
    jvxImage::TJvxFrame inch{3, 0, 0, 1, 1, 0};
    // One inch is 25.4 mm, so the factors are 10 for the width and 5 for the height; 10 times 25.4
    // gives 254 both ways.
    covered = jvxImage::CoverScale(mm, inch);
    EXPECT_DOUBLE_EQ(covered.width, 254);
    EXPECT_DOUBLE_EQ(covered.height, 254);
    // A frame in relative units cannot be the reference, as its fractions have no size of their
    // own to measure against.
    EXPECT_THROW(jvxImage::CoverScale(half, square), jvxImage::IllegalParentFrameUnits);
}

TEST(CellGeometry, CropOnAFramePointsInABitmapAndTheZoomedRectangle)
{
    // The offsets are multiplied by the frame's own sides, 0.1 * 100 and -0.2 * 50, and not by the
    // scaled ones; the scale then halves width and height.
    const jvxImage::TJvxFrame moved = ApplyToFrame(MakeCropScale(0.1, -0.2, 0.5), {1, 0, 0, 100, 50, 0});
    EXPECT_DOUBLE_EQ(moved.x, 10);
    EXPECT_DOUBLE_EQ(moved.y, -10);
    EXPECT_DOUBLE_EQ(moved.width, 50);
    EXPECT_DOUBLE_EQ(moved.height, 25);
    // MulDiv rounds half away from zero.
    EXPECT_EQ(MapPointToSize(POINT{15, 10}, RECT{10, 10, 30, 20}, SIZE{3, 3}).x, 1); // 5*3/20 = 0.75
    EXPECT_EQ(MapPointToSize(POINT{20, 15}, RECT{10, 10, 30, 20}, SIZE{3, 3}).y, 2); // 1.5 -> 2
    const RECT zoomed = GetZoomedRect(RECT{0, 0, 200, 100}, 2.0, 0.25, 0.0);
    EXPECT_EQ(zoomed.right - zoomed.left, 100);
    // At zoom 2 half of each side is visible, 100 x 50. Its centre moves from 100 to 75, a quarter
    // of the visible width to the left, so it starts at 25. Panning the picture to the right
    // therefore moves the visible part to the left.
    EXPECT_EQ(zoomed.left, 100 - 25 - 50);
    EXPECT_EQ(zoomed.top, 50 - 25);
}

TEST_F(ImagesViewTest, TheChromaKeyToolsMatteViewShowsTheMatteInverted)
{
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    // The subject covers columns 60 to 99 and rows 40 to 79, so the picture's middle lies on it
    // and the corners lie on the backing.
    for (int y = 40; y < 80; ++y)
        for (int x = 60; x < 100; ++x)
            picture.setPixel(x, y, qRgb(220, 30, 60));
    ImageImportItem item;
    item.bitmap = jvxImage::BitmapFromImage(picture);
    item.name = QStringLiteral("green.png");
    const ObjectID id = document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
    ChromaKey key;
    key.enabled = true;
    key.screenColor = 1;
    document->SetImageChromaKey(id, key);
    CountingView& v = MakeView(1, 1, 400, 340);
    v.m_CurrentTool = 3;
    v.m_KeyerViewMode = 1;
    const QImage surface = Painted();
    const QRect shown = FitInside(QRectOf(GeometryOf(CellRect(0)).area), 160, 120);
    // The backing is transparent in the matte (black), the subject opaque (white); both inverted.
    EXPECT_EQ(At(surface, shown.center().x(), shown.center().y()), RGB(0, 0, 0));
    EXPECT_EQ(At(surface, shown.left() + 5, shown.top() + 5), RGB(255, 255, 255));
    // The keyed view shows the subject itself.
    v.m_KeyerViewMode = 2;
    const QImage keyed = Painted();
    // The subject's colour must come through keying unchanged, not merely close to it.
    EXPECT_EQ(At(keyed, shown.center().x(), shown.center().y()), RGB(220, 30, 60));
}

TEST_F(ImagesViewTest, TheHeightsToolDrawsTheHeadAndFeetMarks)
{
    const ObjectID id = Add(Qt::white, {}, -1, 160, 120);
    // The marks are fractions of the picture height measured from its bottom edge, so the head at
    // 0.9 is near the top.
    document->SetImageMarks(id, 0.9, 0.1, -1);
    CountingView& v = MakeView(1, 1, 400, 340);
    v.m_CurrentTool = 4;
    const QImage surface = Painted();
    const QRect shown = FitInside(QRectOf(GeometryOf(CellRect(0)).area), 160, 120);
    // Not QRect::bottom(), which is the last row and thus one less than top + height.
    const int bottom = shown.top() + shown.height();
    const int head = bottom - int(shown.height() * 0.9), feet = bottom - int(shown.height() * 0.1) - 1;
    EXPECT_EQ(At(surface, shown.center().x(), head), RGB(255, 0, 0));
    EXPECT_EQ(At(surface, shown.center().x(), feet), RGB(0, 0, 255));
    EXPECT_EQ(At(surface, shown.center().x(), head + 3), RGB(255, 255, 255));
}

TEST_F(ImagesViewTest, TheMarqueeInvertsItsEdgesAndLeavesTheCellCleanWhenItEnds)
{
    Add(Qt::red, {}, -1, 160, 120);
    CountingView& v = MakeView(1, 1, 400, 340);
    // Taken before the marquee starts, as the reference for the comparison after it ends.
    const QImage clean = Painted();
    const RECT cell = CellRect(0);
    const QRect shown = FitInside(QRectOf(GeometryOf(cell).area), 160, 120);
    const POINT start{shown.left() + 10, shown.top() + 10};
    v.BeginMarquee(cell, start, false);
    v.MoveMarquee(POINT{shown.left() + 60, shown.top() + 50});
    // The second move makes the view take away the edges of the first rectangle before it shows
    // the new ones.
    v.MoveMarquee(POINT{shown.left() + 80, shown.top() + 70});
    QImage shownMarquee = SurfaceOf(&v.ListCtl());
    // On the edge: the red inverted (cyan) where the dots are; inside and at the old corner: red.
    int inverted = 0;
    // The edge is dotted, so only some of the 70 columns from +10 to +79 are inverted; the rest
    // keep the picture's red.
    for (int x = start.x; x < shown.left() + 80; ++x)
        inverted += At(shownMarquee, x, start.y) == RGB(0, 255, 255) ? 1 : 0;
    EXPECT_GT(inverted, 10);
    // The first rectangle ran from +10 to +60 across and from +10 to +50 down. This point was on
    // its right edge and the next one on its bottom edge; both are now inside the larger
    // rectangle.
    EXPECT_EQ(At(shownMarquee, shown.left() + 60, shown.top() + 30), Red);
    EXPECT_EQ(At(shownMarquee, shown.left() + 40, shown.top() + 50), Red); // the first corner's edge is gone
    v.SetMarqueeEllipse(true);
    shownMarquee = SurfaceOf(&v.ListCtl());
    EXPECT_EQ(At(shownMarquee, start.x, start.y), Red); // an ellipse leaves the rectangle's corner
    v.EndMarquee();
    // Compares the whole surface, so a single pixel left inverted anywhere fails the test.
    EXPECT_EQ(SurfaceOf(&v.ListCtl()), clean);
    EXPECT_FALSE(v.IsMarqueeShown());
}

TEST_F(ImagesViewTest, TheFileNameLabelLightensTheGroundUnderItWithinTheImageArea)
{
    Add(Qt::red, QStringLiteral("a-very-long-file-name-that-cannot-fit-into-one-cell-of-the-images-view.jpg"),
        -1, 160, 120);
    document->SetAspectRatios(IndividualImageType, OneRatio(4, 3, 0, false));
    GetOptions().showFileNames = true;
    MakeView(1, 1, 300, 260);
    const QImage surface = Painted();
    GetOptions().showFileNames = false;
    const RECT area = GeometryOf(CellRect(0)).area;
    const int hdu = int(GetDialogBaseUnits() & 0xFFFF), vdu = int((GetDialogBaseUnits() >> 16) & 0xFFFF);
    // Never wider than the image area less two dialog units: its outline starts one unit in.
    const int left = area.left + (2 * hdu / 4) / 2;
    // The outline's column, and the lightened red just inside it, below the text's middle.
    int outlineRow = -1;
    // Searches upwards from the bottom of the area, so the first hit is the label's lowest outline
    // row. Without a hit outlineRow stays -1.
    for (int y = area.bottom - 1; y > area.top; --y)
        if (At(surface, left, y) == RGB(0xC4, 0xC4, 0xC4))
        {
            outlineRow = y;
            break;
        }
    ASSERT_GT(outlineRow, area.bottom - 4 * vdu);
    // Each channel becomes 224 + c * 31 / 256 in whole numbers. Red gives 7905 / 256 = 30, hence
    // 254, and the two zero channels give 224.
    EXPECT_EQ(At(surface, left + 1, outlineRow - 1), RGB(224 + 255 * 31 / 256, 224, 224));
    EXPECT_EQ(At(surface, left + 1, outlineRow - 2 * vdu), Red); // above the label: the picture
}

TEST_F(ImagesViewTest, TheChromaKeyToolPreviewsAnAutomaticKeyOnTheSelectedCell)
{
    // The automatic key is computed by the keyer, so its classes are registered before the view
    // first paints.
    jvxImage::RegisterKeyerClasses();
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(QColor(20, 180, 40));
    for (int y = 40; y < 80; ++y)
        for (int x = 60; x < 100; ++x)
            picture.setPixel(x, y, qRgb(220, 30, 60));
    ImageImportItem item;
    item.bitmap = jvxImage::BitmapFromImage(picture);
    item.name = QStringLiteral("screen.png");
    const ObjectID id = document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
    CountingView& v = MakeView(1, 1, 400, 340);
    v.m_CurrentTool = 3;
    v.m_KeyerViewMode = 2;
    v.m_KeyerOperation = 1;
    const QRect shown = FitInside(QRectOf(GeometryOf(CellRect(0)).area), 160, 120);
    const POINT corner{shown.left() + 5, shown.top() + 5};
    // Not selected: no preview, the picture as it is.
    EXPECT_EQ(At(Painted(), corner.x, corner.y), RGB(20, 180, 40));
    // Selecting the cell is the only change between the two paints, so the difference at the
    // corner comes from the preview alone.
    v.ListCtl().SelectCell(COwnerCellCtl::CELLREF::Index(0), false);
    const QImage keyed = Painted();
    EXPECT_NE(At(keyed, corner.x, corner.y), RGB(20, 180, 40)); // the backing is keyed away
    EXPECT_EQ(At(keyed, shown.center().x(), shown.center().y()), RGB(220, 30, 60));
    // The computed settings are kept for the image and name the backing as the key colour.
    const QByteArray settings = v.GetPreviewKeyerSettings(id);
    // The key is written as hexadecimal red, green and blue: the backing's 20, 180 and 40 are 14,
    // B4 and 28.
    EXPECT_TRUE(settings.contains("key=14B428")) << settings.toStdString();
}
