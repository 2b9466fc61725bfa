// The chroma-key tool on the cells: protect and garbage areas in thousandths of the picture,
// click samples mapped to picture pixels and applied by the keyer, copy and paste keeping each
// image's own areas, and one undo step per action.
#include "ImagesViewTestSupport.h"

#include "platform/keyer/ChromaKeyer.h"
#include "shared/foundation/CellLayout.h"

#include <gtest/gtest.h>

using namespace imagesviewtest;

class ImagesChromaKeyTest : public ImagesViewTest
{
protected:
    ImagesChromaKeyTest() { jvxImage::RegisterKeyerClasses(); }
    // The picture's rectangle in cell `index` of a 120 x 90 image.
    RECT Picture(int index)
    {
        return view->GetChromaKeyImageRect(view->GetCellImageId(index), CellRect(index));
    }
    POINT At(const RECT& r, double fx, double fy)
    {
        return POINT{r.left + int((r.right - r.left) * fx), r.top + int((r.bottom - r.top) * fy)};
    }
    void DragIn(POINT from, POINT to)
    {
        AdvanceTime(1000);
        PressMouse(&view->ListCtl(), from);
        MoveMouse(&view->ListCtl(), to, Qt::LeftButton);
        ReleaseMouse(&view->ListCtl(), to);
    }
};

TEST_F(ImagesChromaKeyTest, AProtectAreaIsStoredInThousandthsAndEachAreaUndoesAlone)
{
    const ObjectID id = Add();
    CountingView& v = MakeView();
    v.SetTool(3);
    Click(&v.ListCtl(), At(Picture(0), 0.5, 0.5));
    ASSERT_EQ(v.ListCtl().GetSelCount(), 1);
    v.m_KeyerOperation = 17;
    const RECT picture = Picture(0);
    DragIn(At(picture, 0.25, 0.25), At(picture, 0.75, 0.75));
    ChromaKey key = document->GetImageChromaKey(id);
    ASSERT_EQ(key.firstSamples.size(), 1u);
    const auto& area = key.firstSamples[0].values;
    EXPECT_EQ(area[0], 1); // an ellipse without Ctrl
    for (int i : {1, 2})
        EXPECT_NEAR(area[size_t(i)], 250, 12) << i;
    for (int i : {3, 4})
        EXPECT_NEAR(area[size_t(i)], 750, 12) << i;

    // A garbage area drawn beyond the picture's edge keeps coordinates above 1000.
    v.m_KeyerOperation = 18;
    DragIn(At(picture, 0.5, 0.5), POINT{picture.right + 10, picture.bottom - 2});
    key = document->GetImageChromaKey(id);
    ASSERT_EQ(key.secondSamples.size(), 1u);
    EXPECT_GT(key.secondSamples[0].values[3], 1000);

    document->Undo();
    EXPECT_TRUE(document->GetImageChromaKey(id).secondSamples.empty());
    EXPECT_EQ(document->GetImageChromaKey(id).firstSamples.size(), 1u);
    document->Undo();
    EXPECT_TRUE(document->GetImageChromaKey(id).firstSamples.empty());
}

TEST_F(ImagesChromaKeyTest, AClickSampleGoesToTheKeyerForEverySelectedImageAsOneUndoStep)
{
    const ObjectID a = Add(Qt::green), b = Add(Qt::green);
    CountingView& v = MakeView();
    v.SetTool(3);
    v.SelectAll(true);
    v.m_KeyerOperation = 2; // select the background colour
    v.m_KeyerSampleMode = 0;
    const RECT picture = Picture(1);

    // Outside the picture nothing is sampled.
    AdvanceTime(1000);
    Click(&v.ListCtl(), POINT{CellRect(1).left + 1, CellRect(1).top + 1});
    EXPECT_FALSE(document->CanUndo());

    AdvanceTime(1000);
    Click(&v.ListCtl(), At(picture, 0.5, 0.5));
    // The point maps to the picture's middle pixel; the sample is that one pixel.
    EXPECT_NEAR(v.m_lastSampleRect.left, 60, 1);
    EXPECT_NEAR(v.m_lastSampleRect.top, 45, 1);
    EXPECT_EQ(v.m_lastSampleRect.right - v.m_lastSampleRect.left, 1);
    for (const ObjectID& id : {a, b})
    {
        const ChromaKey key = document->GetImageChromaKey(id);
        EXPECT_EQ(key.mode, 1);
        EXPECT_TRUE(key.enabled);
        EXPECT_FALSE(key.keyerSettings.isEmpty());
    }
    ASSERT_TRUE(document->CanUndo());
    document->Undo();
    EXPECT_FALSE(document->GetImageChromaKey(a).enabled);
    EXPECT_FALSE(document->GetImageChromaKey(b).enabled);
    EXPECT_FALSE(document->CanUndo());
}

TEST_F(ImagesChromaKeyTest, PasteKeepsEachImagesOwnAreasAndUndoesOnAllThree)
{
    ObjectIDList ids;
    for (int i = 0; i < 3; ++i)
        ids << Add();
    ChromaKey source;
    source.mode = 1;
    source.enabled = true;
    source.keyerSettings = "settings of the first";
    source.firstSamples.push_back(ChromaKeySample{{0, 1, 2, 3, 4}});
    document->SetImageChromaKey(ids[0], source);
    ChromaKey own;
    own.secondSamples.push_back(ChromaKeySample{{1, 10, 20, 30, 40}});
    document->SetImageChromaKey(ids[2], own);
    document->NewUndoStep();

    CountingView& v = MakeView();
    // Outside the chroma-key tool copy only beeps.
    v.SelectAll(true);
    v.OnCmdMsg(57634, nullptr);
    EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), 1u);

    v.SetTool(3);
    v.OnCmdMsg(57634, nullptr); // copies the first selected image's settings
    v.OnCmdMsg(57637, nullptr);
    const ChromaKey pasted = document->GetImageChromaKey(ids[2]);
    EXPECT_EQ(pasted.keyerSettings, source.keyerSettings);
    EXPECT_TRUE(pasted.firstSamples.empty());
    EXPECT_EQ(pasted.secondSamples, own.secondSamples);
    EXPECT_EQ(document->GetImageChromaKey(ids[0]).firstSamples, source.firstSamples);

    document->Undo();
    EXPECT_TRUE(document->GetImageChromaKey(ids[1]).keyerSettings.isEmpty());
    EXPECT_TRUE(document->GetImageChromaKey(ids[2]).keyerSettings.isEmpty());
    EXPECT_EQ(document->GetImageChromaKey(ids[2]).secondSamples, own.secondSamples);
}
