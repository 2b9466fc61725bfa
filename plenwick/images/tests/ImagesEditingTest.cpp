// The editing tools and commands of the images view: crop drags on a multiple selection, the
// scale's keys and wheel, the head and feet marks, and the commands on a read-only job.
#include "ImagesViewTestSupport.h"

#include "plenwick/document/ImageCorrectEvents.h"
#include "shared/foundation/CellLayout.h"
#include "shared/window/SystemInfo.h"

#include <gtest/gtest.h>

#include <climits>

using namespace imagesviewtest;

namespace
{
// The picture of a 120 x 90 image fitted into a cell's image area (the crop tool shows the
// picture's own aspect).
RECT FittedPicture(const RECT& cell)
{
    const RECT area{cell.left + CellMargin(), cell.top + CellMargin(), cell.right - CellMargin(),
                    cell.bottom - CellLineHeight()};
    return RectOf(FitInside(QRectOf(area), 120, 90));
}

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
} // namespace

class ImagesEditingTest : public ImagesViewTest
{
protected:
    CropScale Crop(const ObjectID& id) { return document->GetImageViewCropScale(id, ObjectID()); }
    void SetCrop(const ObjectID& id, double x, double y, double scale)
    {
        document->SetImageCropScale(id, MakeCropScale(x, y, scale), ObjectID());
    }
};

TEST_F(ImagesEditingTest, ACropDragOnThreeSelectedImagesMovesEachFromItsOwnSnapshot)
{
    const ObjectID a = Add(), b = Add(), c = Add();
    SetCrop(a, 1.1, 0.0, 1.0);
    SetCrop(b, 1.2, 0.1, 1.0);
    SetCrop(c, 0.7, 0.0, 1.0);
    CountingView& v = MakeView(3, 1, 600, 200);
    v.SetTool(1);
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(0)));
    const RECT cell = CellRect(2);
    const int width = FittedPicture(cell).right - FittedPicture(cell).left;
    const POINT start = Centre(cell);
    const POINT left{start.x - width, start.y}; // one picture width to the left, in cell 1
    const auto dragLeft = [&]
    {
        // Shift-press extends the selection to all three; the drag moves without Shift. (The
        // time between two presses keeps them from making a double click.)
        AdvanceTime(1000);
        PressMouse(list, start, Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_EQ(v.ListCtl().GetSelCount(), 3);
        MoveMouse(list, left, Qt::LeftButton);
        ReleaseMouse(list, left);
    };

    // A drag by exactly the picture's width moves every offset by 1.00. The second drag moves
    // each image from its own offsets again, not the unpressed ones from offsets 0.
    dragLeft();
    EXPECT_DOUBLE_EQ(Crop(a).x, 0.1);
    EXPECT_DOUBLE_EQ(Crop(b).x, 0.2);
    EXPECT_DOUBLE_EQ(Crop(c).x, -0.3);
    EXPECT_DOUBLE_EQ(Crop(b).y, 0.1);
    dragLeft();
    EXPECT_DOUBLE_EQ(Crop(a).x, -0.9);
    EXPECT_DOUBLE_EQ(Crop(b).x, -0.8);
    EXPECT_DOUBLE_EQ(Crop(c).x, -1.3);

    // A drag that would push an offset past 1.5 leaves both offsets of that image unchanged.
    dragLeft();
    EXPECT_DOUBLE_EQ(Crop(a).x, -0.9); // -1.9 is out of range
    EXPECT_DOUBLE_EQ(Crop(c).x, -1.3);
    EXPECT_DOUBLE_EQ(Crop(b).y, 0.1);
}

TEST_F(ImagesEditingTest, TheScaleFollowsTheKeysAndTheWheelWithinItsRangeInHundredths)
{
    const ObjectID id = Add();
    CountingView& v = MakeView();
    v.SetTool(1);
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(0)));
    struct Case
    {
        double start;
        int key;   // Qt key with Ctrl, or 0 for a wheel turn
        int wheel; // wheel delta (positive away from the user)
        int times;
        double expected;
    };
    const Case cases[] = {
        {1.00, Qt::Key_PageDown, 0, 10, 1.10}, // ten steps of 0.01 add up exactly
        {0.15, Qt::Key_PageUp, 0, 1, 0.15},    // the lower limit holds
        {1.00, Qt::Key_PageUp, 0, 3, 0.97},
        {1.00, 0, -120, 1, 1.02}, // a notch towards the user enlarges by 0.02
        {1.00, 0, 120, 2, 0.96},
        {4.99, 0, -120, 1, 4.99}, // 5.01 would be beyond the upper limit
        {4.98, 0, -120, 1, 5.00},
    };
    for (const Case& test : cases)
    {
        SetCrop(id, 0.0, 0.0, test.start);
        for (int i = 0; i < test.times; ++i)
        {
            if (test.key)
                SendKey(list, test.key, Qt::ControlModifier);
            else
                Wheel(list, Centre(CellRect(0)), test.wheel);
        }
        EXPECT_DOUBLE_EQ(Crop(id).scale, test.expected)
            << test.start << " key " << test.key << " wheel " << test.wheel;
    }

    // Ctrl with the arrows moves the crop by hundredths; the wheel in tool 0 scales nothing.
    SetCrop(id, 0.0, 0.0, 1.0);
    SendKey(list, Qt::Key_Right, Qt::ControlModifier);
    SendKey(list, Qt::Key_Down, Qt::ControlModifier);
    SendKey(list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Crop(id).x, 0.01);
    EXPECT_DOUBLE_EQ(Crop(id).y, 0.02);
    v.SetTool(0);
    Wheel(list, Centre(CellRect(0)), -120);
    EXPECT_DOUBLE_EQ(Crop(id).scale, 1.0);
}

TEST_F(ImagesEditingTest, HeadAndFeetMarksComeFromTheClickAndTheKeys)
{
    const ObjectID id = Add(Qt::red, {}, -1, 90, 120); // portrait: the picture fills the height
    CountingView& v = MakeView();
    v.SetTool(4);
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(0)));
    const RECT cell = CellRect(0);
    const RECT area{cell.left + CellMargin(), cell.top + CellMargin(), cell.right - CellMargin(),
                    cell.bottom - CellLineHeight()};
    const RECT picture = RectOf(FitInside(QRectOf(area), 90, 120));
    const int p = picture.bottom - picture.top;
    const auto at = [&](double fraction) { return int(picture.bottom - fraction * p); };

    // A double click in the upper half sets the head mark there, in the lower half the feet.
    DoubleClick(list, POINT{Centre(cell).x, at(0.8)});
    DoubleClick(list, POINT{Centre(cell).x, at(0.1)});
    ImageMarks marks = document->GetImageMarks(id);
    EXPECT_NEAR(marks.head, 0.8, 0.0051);
    EXPECT_NEAR(marks.feet, 0.1, 0.0051);
    EXPECT_EQ(int(marks.head * 200 + 0.5) % 1, 0); // steps of 0.005

    // Ctrl+Up raises the head by 0.005, Ctrl+Left lowers the feet.
    const double head = marks.head, feet = marks.feet;
    SendKey(list, Qt::Key_Up, Qt::ControlModifier);
    SendKey(list, Qt::Key_Left, Qt::ControlModifier);
    marks = document->GetImageMarks(id);
    EXPECT_NEAR(marks.head, head + 0.005, 1e-9);
    EXPECT_NEAR(marks.feet, feet + 0.005, 1e-9);

    // At the picture's top a head mark of exactly 1 is refused, a feet mark of 1 accepted.
    v.DragHead(cell, picture.top, INT_MAX);
    v.DragFeet(cell, picture.top, INT_MAX);
    marks = document->GetImageMarks(id);
    EXPECT_NEAR(marks.head, head + 0.005, 1e-9);
    EXPECT_DOUBLE_EQ(marks.feet, 1.0);
}

TEST_F(ImagesEditingTest, OnAReadOnlyJobNoCommandChangesTheImages)
{
    const ObjectID a = Add(), b = Add();
    document->SetImageTagged(b, true);
    document->SetImageOff(b, true);
    CountingView& v = MakeView();
    v.SelectAll(true);
    v.ListCtl().setFocus(); // the delete commands are the view's with the focus on its cells
    ProcessEvents();
    ASSERT_TRUE(v.ListCtl().hasFocus());
    Backend().readOnly = true;
    const UINT commands[] = {32811, 33010, 33003, 35310, 35251, 35425, 35253, 35252, 35254,
                             35305, 35306, 33006, 33007, 33008, 33009, 33022, 33023};
    for (UINT id : commands)
    {
        CCmdUI state(id);
        v.OnCmdMsg(id, &state);
        EXPECT_FALSE(state.IsEnabled()) << id;
        v.OnCmdMsg(id, nullptr);
    }
    EXPECT_EQ(CellIds(), (ObjectIDList{a, b}));
    EXPECT_EQ(document->GetImages(CTheDocument::IndividualImageType()).size(), 2);
    EXPECT_FALSE(document->IsImageOff(a));
    EXPECT_TRUE(document->IsImageOff(b));
    EXPECT_FALSE(document->IsImageTagged(a));
    EXPECT_TRUE(document->IsImageTagged(b));
    EXPECT_EQ(document->GetImageRotation(a), 0);

    // Writable again, the same commands act: off, tag, rotate and duplicate.
    Backend().readOnly = false;
    for (UINT id : {33008u, 33022u, 35305u, 35305u})
        v.OnCmdMsg(id, nullptr);
    EXPECT_TRUE(document->IsImageOff(a));
    EXPECT_TRUE(document->IsImageTagged(a));
    EXPECT_EQ(document->GetImageRotation(a), -10);
    v.OnCmdMsg(35310, nullptr);
    EXPECT_EQ(document->GetImages(CTheDocument::IndividualImageType()).size(), 4);
    EXPECT_EQ(v.ListCtl().GetSelCount(), 2);
    EXPECT_FALSE(v.ListCtl().IsCellSelected(COwnerCellCtl::CELLREF::Index(0)));
}

TEST_F(ImagesEditingTest, DeleteActsOnlyWithTheFocusOnTheCellsAndElsewhereRemoveImagesIsNotTheViews)
{
    const ObjectID a = Add(), b = Add();
    CountingView& v = MakeView();
    v.SelectAll(true);
    auto* other = new QWidget(Host(100, 40));
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    ProcessEvents();
    ASSERT_FALSE(v.ListCtl().hasFocus());

    // "Remove images" goes on to the focused window; Edit > Delete is taken and does nothing.
    CCmdUI remove(33010);
    EXPECT_FALSE(v.OnCmdMsg(33010, &remove));
    EXPECT_FALSE(v.OnCmdMsg(33010, nullptr));
    CCmdUI del(32811);
    EXPECT_TRUE(v.OnCmdMsg(32811, &del));
    EXPECT_TRUE(del.IsEnabled());
    EXPECT_TRUE(v.OnCmdMsg(32811, nullptr));
    EXPECT_TRUE(ui.CallsOf(QStringLiteral("MessageBox")).empty());
    EXPECT_EQ(CellIds(), (ObjectIDList{a, b}));

    // With the focus on the cells, Edit > Delete asks and deletes.
    v.ListCtl().setFocus();
    ProcessEvents();
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete these images?"));
    EXPECT_TRUE(v.OnCmdMsg(32811, nullptr));
    EXPECT_TRUE(document->GetImages(CTheDocument::IndividualImageType()).isEmpty());
    EXPECT_TRUE(CellIds().isEmpty());
}

TEST_F(ImagesEditingTest, InsertingBlanksPutsEachInFrontOfItsSelectedImage)
{
    ObjectIDList ids;
    for (int i = 0; i < 6; ++i)
        ids << Add();
    CountingView& v = MakeView(3, 3, 600, 500);
    v.ListCtl().SetCellSelected(COwnerCellCtl::CELLREF::Index(2), true);
    v.ListCtl().SetCellSelected(COwnerCellCtl::CELLREF::Index(5), true);
    v.OnCmdMsg(33006, nullptr);
    const ObjectIDList after = document->GetImages(CTheDocument::IndividualImageType());
    ASSERT_EQ(after.size(), 8);
    EXPECT_EQ(after[3], ids[2]);
    EXPECT_EQ(after[7], ids[5]);
    EXPECT_FALSE(ids.contains(after[2]));
    EXPECT_FALSE(ids.contains(after[6]));
}

TEST_F(ImagesEditingTest, TheGridSizePopupSetsTheGridOrShowsOneImageAtATime)
{
    Add();
    CountingView& v = MakeView(2, 2);
    POINT at{0, 0};
    int startAcross = 0, startDown = 0, answerAcross = 3, answerDown = 2;
    v.m_trackGridSize = [&](POINT screen, int& across, int& down)
    {
        at = screen;
        startAcross = across;
        startDown = down;
        across = answerAcross;
        down = answerDown;
        return true;
    };
    v.OnCmdMsg(33014, nullptr);
    // The popup opens 2.5 horizontal dialog units in from the view's lower left corner.
    const int offset = int(2.5 * LOWORD(DWORD(GetDialogBaseUnits())));
    const QPoint corner = v.mapToGlobal(QPoint(offset, v.height() - offset));
    EXPECT_EQ(at.x, corner.x());
    EXPECT_EQ(at.y, corner.y());
    EXPECT_EQ(startAcross, 2);
    EXPECT_EQ(startDown, 2);
    EXPECT_EQ(v.ListCtl().GetColumns(), 3);
    EXPECT_EQ(v.ListCtl().GetRows(), 2);
    EXPECT_EQ(v.Arrangement().NoAcross, 3);
    EXPECT_TRUE(v.Arrangement().Arrange);

    // Closed at 1 x 1: one image at a time, the grid's counts kept for later.
    answerAcross = answerDown = 1;
    v.OnCmdMsg(33014, nullptr);
    EXPECT_EQ(v.ListCtl().GetPageSize(), 1);
    EXPECT_FALSE(v.Arrangement().Arrange);
    EXPECT_EQ(v.Arrangement().NoAcross, 3);
    EXPECT_EQ(v.Arrangement().NoDown, 2);

    // The clone tool and a locked cell size disable it.
    CCmdUI state(33014);
    v.OnCmdMsg(33014, &state);
    EXPECT_TRUE(state.IsEnabled());
    v.OnCmdMsg(33015, nullptr); // lock
    CCmdUI locked(33014);
    v.OnCmdMsg(33014, &locked);
    EXPECT_FALSE(locked.IsEnabled());
    v.OnCmdMsg(33015, nullptr);
    v.SetTool(2);
    CCmdUI clone(33014);
    v.OnCmdMsg(33014, &clone);
    EXPECT_FALSE(clone.IsEnabled());
}

TEST_F(ImagesEditingTest, OnAReadOnlyJobKeysWheelAndDragsLeaveCropsAndMarks)
{
    const ObjectID id = Add();
    CountingView& v = MakeView();
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(0)));
    Backend().readOnly = true;
    v.SetTool(1);
    SendKey(list, Qt::Key_PageDown, Qt::ControlModifier);
    SendKey(list, Qt::Key_Right, Qt::ControlModifier);
    Wheel(list, Centre(CellRect(0)), -120);
    AdvanceTime(1000);
    PressMouse(list, Centre(CellRect(0)));
    MoveMouse(list, POINT{Centre(CellRect(0)).x + 30, Centre(CellRect(0)).y}, Qt::LeftButton);
    ReleaseMouse(list, POINT{Centre(CellRect(0)).x + 30, Centre(CellRect(0)).y});
    const CropScale crop = Crop(id);
    EXPECT_DOUBLE_EQ(crop.x, 0.0);
    EXPECT_DOUBLE_EQ(crop.scale, 1.0);
    v.SetTool(4);
    AdvanceTime(1000);
    DoubleClick(list, POINT{Centre(CellRect(0)).x, CellRect(0).top + 20});
    SendKey(list, Qt::Key_Up, Qt::ControlModifier);
    const ImageMarks marks = document->GetImageMarks(id);
    EXPECT_LT(marks.head, 0);
    EXPECT_LT(marks.feet, 0);
}

// With an image view chosen in the corrections bar, drags and keys edit that view's crop and
// leave the image's own crop alone; choosing the image's own again edits that one.
TEST_F(ImagesEditingTest, AViewChosenInTheCorrectionsBarIsTheCropThatDragsAndKeysChange)
{
    const ObjectID a = Add();
    const ObjectID front = document->AddImageView(QStringLiteral("Front"));
    CountingView& v = MakeView(1, 1, 300, 260);
    v.SetTool(1);
    QWidget* list = &v.ListCtl();
    Click(list, Centre(CellRect(0)));
    document->FireEvent(ImageViewSelectEvent(front));

    const RECT cell = CellRect(0);
    const int width = FittedPicture(cell).right - FittedPicture(cell).left;
    const POINT start = Centre(cell);
    AdvanceTime(1000);
    Drag(list, start, POINT{start.x - width / 10, start.y});
    EXPECT_NEAR(document->GetImageViewCropScale(a, front).x, -0.1, 0.011);
    EXPECT_DOUBLE_EQ(Crop(a).x, 0.0);
    SendKey(list, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_NEAR(document->GetImageViewCropScale(a, front).scale, 1.01, 1e-9);
    EXPECT_DOUBLE_EQ(Crop(a).scale, 1.0);

    // The image's own crop again; the view keeps its crop relative to the image's own.
    document->FireEvent(ImageViewSelectEvent(ObjectID()));
    SendKey(list, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_NEAR(Crop(a).scale, 1.01, 1e-9);
    EXPECT_NEAR(document->GetImageViewCropScale(a, front).scale, 1.01 * 1.01, 1e-9);
}
