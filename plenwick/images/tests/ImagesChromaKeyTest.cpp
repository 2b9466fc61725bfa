// The chroma-key tool on the cells: protect and garbage areas in thousandths of the picture,
// click samples mapped to picture pixels and applied by the keyer, the 200 ms repeat of a held
// more/less tool, zoom and pan, the right button's view modes, the Chroma key menu's commands,
// the palette's applies, copy and paste keeping each image's own areas, and one undo step per
// action.
#include "ImagesViewTestSupport.h"

#include "platform/keyer/ChromaKeyer.h"
#include "platform/keyer/IChromaKeyer.h"
#include "plenwick/document/PrimatteEvents.h"
#include "plenwick/imaging/dialogs/ImagePrimatteDlg.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/CellLayout.h"

#include <QSlider>
#include <QToolButton>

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

    // Outside the picture nothing is sampled: the cell becomes the only selected one.
    AdvanceTime(1000);
    Click(&v.ListCtl(), POINT{CellRect(1).left + 1, CellRect(1).top + 1});
    EXPECT_FALSE(document->CanUndo());
    EXPECT_EQ(v.SelectedImages(), ObjectIDList{b});
    v.SelectAll(true);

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

namespace
{
// The keyer settings text after `steps` applications of `adjust` to the default setup.
std::string Adjusted(int steps, HRESULT (jvxImage::IChromaKeyer::*adjust)(BOOL))
{
    ComPtr<jvxImage::IChromaKeyer> keyer;
    CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, jvxImage::IChromaKeyer::iid,
                     keyer.ReleaseAndGetVoidAddress());
    keyer->SetSettings("");
    for (int i = 0; i < steps; ++i)
        (keyer.Get()->*adjust)(TRUE);
    std::string text;
    keyer->GetSettings(&text);
    return text;
}

// The spill replacement (0 complement, 1 solid, 2 defocus) of a settings text.
LONG SpillReplacementOf(const QByteArray& settings)
{
    ComPtr<jvxImage::IChromaKeyer> keyer;
    CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, jvxImage::IChromaKeyer::iid,
                     keyer.ReleaseAndGetVoidAddress());
    keyer->SetSettings(settings.constData());
    ComPtr<jvxImage::IChromaKeyerTune> tune;
    keyer->QueryInterface(jvxImage::IChromaKeyerTune::iid, tune.ReleaseAndGetVoidAddress());
    LONG mode = -1;
    tune->GetSpillReplacement(&mode);
    return mode;
}
} // namespace

TEST_F(ImagesChromaKeyTest, AHeldMoreSpillToolSendsItsSampleEvery200MsAsOneUndoStep)
{
    const ObjectID id = Add(Qt::green);
    CountingView& v = MakeView();
    Counter<PrimatteSendSample> sent;
    document->Connect(&sent);
    v.SetTool(3);
    v.SelectAll(true);
    v.m_KeyerOperation = 10; // more spill
    v.m_KeyerSampleMode = 2; // continuous
    const POINT middle = At(Picture(0), 0.5, 0.5);

    AdvanceTime(1000);
    PressMouse(&v.ListCtl(), middle);
    EXPECT_EQ(sent.count, 1);
    AdvanceTime(1000); // held still for one second
    EXPECT_EQ(sent.count, 6);
    ReleaseMouse(&v.ListCtl(), middle);
    AdvanceTime(1000); // the timer is gone with the button
    EXPECT_EQ(sent.count, 6);
    EXPECT_EQ(v.m_SampleTimer, 0u);

    const ChromaKey key = document->GetImageChromaKey(id);
    EXPECT_EQ(key.keyerSettings.toStdString(), Adjusted(6, &jvxImage::IChromaKeyer::SpillAdjust));
    EXPECT_TRUE(key.enabled);
    document->Undo();
    EXPECT_EQ(document->GetImageChromaKey(id), ChromaKey());
    EXPECT_FALSE(document->CanUndo());
    document->Disconnect(&sent);
}

TEST_F(ImagesChromaKeyTest, AZoomedAndPannedPreviewSamplesThePixelDrawnUnderThePointer)
{
    // Green on the left half of the picture, blue on the right.
    QImage halves(120, 90, QImage::Format_RGB32);
    halves.fill(Qt::green);
    for (int y = 0; y < 90; ++y)
        for (int x = 60; x < 120; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    ImageImportItem item;
    item.bitmap = jvxImage::BitmapFromImage(halves);
    item.name = QStringLiteral("halves.png");
    const ObjectID id = document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
    CountingView& v = MakeView(1, 1);
    v.SetTool(3);
    v.SelectAll(true);
    v.m_KeyerViewMode = 0; // the picture as it is
    v.m_KeyerOperation = 0;
    v.m_KeyerSampleMode = 0;
    v.m_ChromaKeyZoom[id] = {2.0, 0.1, 0.0};
    const QImage surface = Painted();
    // The part of the picture that the cell's image area shows.
    const RECT cell = CellRect(0), picture = Picture(0);
    const int left = std::max(picture.left, cell.left + CellMargin()) + 2,
              right = std::min(picture.right, cell.right - CellMargin()) - 2;
    ASSERT_LT(left, right);
    std::set<COLORREF> seen;
    for (double fx : {0.1, 0.45, 0.9})
    {
        const POINT p{left + int((right - left) * fx), (picture.top + picture.bottom) / 2};
        AdvanceTime(1000);
        Click(&v.ListCtl(), p);
        const QRgb source = halves.pixel(v.m_lastSampleRect.left, v.m_lastSampleRect.top);
        EXPECT_EQ(imagesviewtest::At(surface, p.x, p.y), RGB(qRed(source), qGreen(source), qBlue(source)))
            << fx;
        seen.insert(imagesviewtest::At(surface, p.x, p.y));
    }
    EXPECT_EQ(seen.size(), 2u); // both halves were hit
}

TEST_F(ImagesChromaKeyTest, TheWheelZoomsAllSelectedPreviewsOrNoneAndZoomResetTakesTheShownImage)
{
    const ObjectID a = Add(), b = Add();
    CountingView& v = MakeView();
    v.SetTool(3);
    v.SelectAll(true);
    v.m_ChromaKeyZoom[b] = {0.15, 0.0, 0.0};
    const POINT middle = At(Picture(0), 0.5, 0.5);
    Wheel(&v.ListCtl(), middle, 120); // a notch away from the user: -0.08
    EXPECT_EQ(v.m_ChromaKeyZoom.count(a), 0u);
    EXPECT_DOUBLE_EQ(v.m_ChromaKeyZoom[b][0], 0.15);
    v.m_ChromaKeyZoom[b] = {0.5, 0.0, 0.0};
    Wheel(&v.ListCtl(), middle, 120);
    EXPECT_DOUBLE_EQ(v.m_ChromaKeyZoom[a][0], 0.92);
    EXPECT_DOUBLE_EQ(v.m_ChromaKeyZoom[b][0], 0.42);

    // Alt-drag pans the pressed image's preview by the pointer's move over its picture.
    const RECT picture = Picture(0);
    AdvanceTime(1000);
    PressMouse(&v.ListCtl(), middle, Qt::LeftButton, Qt::AltModifier);
    MoveMouse(&v.ListCtl(), POINT{middle.x + 12, middle.y}, Qt::LeftButton, Qt::AltModifier);
    ReleaseMouse(&v.ListCtl(), POINT{middle.x + 12, middle.y}, Qt::LeftButton, Qt::AltModifier);
    EXPECT_NEAR(v.m_ChromaKeyZoom[a][1], 12.0 / (picture.right - picture.left), 1e-9);
    EXPECT_DOUBLE_EQ(v.m_ChromaKeyZoom[b][1], 0.0);

    // Arrange off and nothing selected: zoom reset (from another tool) resets the shown image.
    v.SetTool(1);
    v.OnCmdMsg(33012, nullptr);
    v.SelectAll(false);
    CCmdUI state(35357);
    v.OnCmdMsg(35357, &state);
    EXPECT_TRUE(state.m_enabled);
    v.OnCmdMsg(35357, nullptr);
    EXPECT_EQ(v.m_CurrentTool, 3);
    EXPECT_EQ(v.m_ChromaKeyZoom[a], (std::array<double, 3>{1.0, 0.0, 0.0}));
    EXPECT_DOUBLE_EQ(v.m_ChromaKeyZoom[b][0], 0.42);
}

TEST_F(ImagesChromaKeyTest, TheRightButtonChoosesTheViewModeAndTheSameModifiersGoBack)
{
    Add();
    CountingView& v = MakeView();
    Counter<PrimatteViewChange> changes;
    app.Connect(&changes);
    v.SetTool(3);
    const POINT middle = At(Picture(0), 0.5, 0.5);
    const auto rightClick = [&](Qt::KeyboardModifiers modifiers)
    {
        AdvanceTime(1000);
        PressMouse(&v.ListCtl(), middle, Qt::RightButton, modifiers);
        ReleaseMouse(&v.ListCtl(), middle, Qt::RightButton, modifiers);
    };
    EXPECT_EQ(v.m_KeyerViewMode, 3);
    rightClick(Qt::ControlModifier);
    EXPECT_EQ(v.m_KeyerViewMode, 1);
    rightClick(Qt::ControlModifier);
    EXPECT_EQ(v.m_KeyerViewMode, 3);
    rightClick(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(v.m_KeyerViewMode, 2);
    rightClick(Qt::NoModifier);
    EXPECT_EQ(v.m_KeyerViewMode, 0);
    EXPECT_EQ(changes.count, 4);

    // The menu's view-mode commands switch to the tool and carry the check mark.
    v.SetTool(1);
    v.OnCmdMsg(35323, nullptr);
    EXPECT_EQ(v.m_CurrentTool, 3);
    EXPECT_EQ(v.m_KeyerViewMode, 1);
    for (UINT id = 35322; id <= 35325; ++id)
    {
        CCmdUI state(id);
        ASSERT_TRUE(v.OnCmdMsg(id, &state));
        EXPECT_EQ(state.m_check, id == 35323 ? 1 : 0) << id;
    }
    app.Disconnect(&changes);
}

TEST_F(ImagesChromaKeyTest, OperationCommandsFireOnlyOnAChangeAndLeavingAutoComputeEmptiesThePreviews)
{
    const ObjectID a = Add(Qt::green);
    CountingView& v = MakeView();
    Counter<PrimatteOpChange> changes;
    app.Connect(&changes);
    v.SelectAll(true);
    v.OnCmdMsg(35327, nullptr); // select background colour: already the operation
    EXPECT_EQ(v.m_CurrentTool, 3);
    EXPECT_EQ(changes.count, 0);
    v.OnCmdMsg(35326, nullptr); // auto compute
    EXPECT_EQ(v.m_KeyerOperation, 1);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(v.m_AutoComputeValues[0], 0.0f);
    v.GetPreviewKeyerSettings(a);
    EXPECT_EQ(v.m_PreviewKeyerSettings.size(), 1u);
    // The palette's "More Spill" button reaches the view as its command.
    auto* moreSpill = v.findChild<QToolButton*>(QStringLiteral("button35338"));
    ASSERT_NE(moreSpill, nullptr);
    moreSpill->click();
    EXPECT_EQ(v.m_KeyerOperation, 10);
    EXPECT_TRUE(v.m_PreviewKeyerSettings.empty());
    GetOptions().spillSuppressColor = 0x123456;
    v.OnCmdMsg(35351, nullptr); // pick the spill colour
    EXPECT_EQ(v.m_SpillColorValue, 0x123456);
    GetOptions().spillSuppressColor = 0x7F7F7F;
    EXPECT_EQ(changes.count, 3);
    CCmdUI state(35338);
    v.OnCmdMsg(35338, &state);
    EXPECT_EQ(state.m_check, 0);
    v.OnCmdMsg(35348, nullptr);
    EXPECT_EQ(v.m_KeyerSampleMode, 1);
    app.Disconnect(&changes);
}

TEST_F(ImagesChromaKeyTest, ThePaletteShowsTheViewsToolAndViewModeFromTheStart)
{
    Add();
    CountingView& v = MakeView();
    auto* palette = dynamic_cast<CImagePrimatteDlg*>(v.findChild<QWidget*>(QStringLiteral("dialog777")));
    ASSERT_NE(palette, nullptr);
    // The buttons that are pressed, by command id.
    const auto pressed = [palette]
    {
        std::vector<UINT> ids;
        for (UINT id = 35322; id <= 35363; ++id)
            if (QToolButton* button = palette->ToolButton(id); button && button->isChecked())
                ids.push_back(id);
        return ids;
    };
    v.OnCmdMsg(33025, nullptr); // the chroma-key tool shows the palette
    EXPECT_TRUE(palette->isVisible());
    // Select background colour and the keyed image on the background, as the view starts.
    EXPECT_EQ(pressed(), (std::vector<UINT>{35325, 35327}));
    v.OnCmdMsg(35323, nullptr); // the matte
    v.OnCmdMsg(35334, nullptr); // fine tune
    EXPECT_EQ(pressed(), (std::vector<UINT>{35323, 35334}));
    EXPECT_EQ(palette->PageShown(), 2);
}

TEST_F(ImagesChromaKeyTest, ThePalettesSpillReplaceMenuGivesItsChoiceToTheViewAndChecksTheImagesMode)
{
    const ObjectID a = Add(Qt::green);
    CountingView& v = MakeView();
    v.OnCmdMsg(33025, nullptr);
    v.SelectAll(true);
    auto* button = v.findChild<QToolButton*>(QStringLiteral("button35335"));
    ASSERT_NE(button, nullptr);
    // The menu's checks by command, from the last popup shown.
    const auto checked = [this]
    {
        std::vector<UINT> ids;
        for (const MenuItem& item : ui.CallsOf(QStringLiteral("PopupMenu")).back().menu)
            if (item.flags & MF_CHECKED)
                ids.push_back(item.id);
        return ids;
    };

    ui.ExpectPopupMenu(35353); // complement
    button->click();
    EXPECT_EQ(SpillReplacementOf(document->GetImageChromaKey(a).keyerSettings), 0);
    EXPECT_TRUE(checked().empty()); // the image had no keyer settings yet
    ui.ExpectPopupMenu(0);
    button->click();
    EXPECT_EQ(checked(), std::vector<UINT>{35353});
    ui.ExpectPopupMenu(35354); // defocus
    button->click();
    ui.ExpectPopupMenu(0);
    button->click();
    EXPECT_EQ(checked(), std::vector<UINT>{35354});

    // Picking a solid colour is the view's operation 16, with the palette's spill page.
    ui.ExpectPopupMenu(35351);
    button->click();
    EXPECT_EQ(v.m_KeyerOperation, 16);
    auto* palette = dynamic_cast<CImagePrimatteDlg*>(v.findChild<QWidget*>(QStringLiteral("dialog777")));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->PageShown(), 3);
    EXPECT_TRUE(button->isChecked());
    ui.Verify();
}

TEST_F(ImagesChromaKeyTest, SpillReplacementsExcludeEachOtherOneUndoStepEachAndNothingOnAReadOnlyJob)
{
    const ObjectID a = Add(), b = Add();
    CountingView& v = MakeView();
    v.SelectAll(true);
    v.OnCmdMsg(35353, nullptr); // complement
    EXPECT_EQ(SpillReplacementOf(document->GetImageChromaKey(b).keyerSettings), 0);
    v.OnCmdMsg(35354, nullptr); // defocus
    EXPECT_EQ(SpillReplacementOf(document->GetImageChromaKey(a).keyerSettings), 2);
    v.OnCmdMsg(35350, nullptr); // solid colour
    for (const ObjectID& id : {a, b})
    {
        EXPECT_EQ(SpillReplacementOf(document->GetImageChromaKey(id).keyerSettings), 1);
        EXPECT_EQ(document->GetImageChromaKey(id).mode, 1);
    }
    document->Undo();
    EXPECT_EQ(SpillReplacementOf(document->GetImageChromaKey(a).keyerSettings), 2);
    EXPECT_EQ(SpillReplacementOf(document->GetImageChromaKey(b).keyerSettings), 2);

    // The algorithm commands change nothing on a read-only job.
    const ChromaKey before = document->GetImageChromaKey(a);
    Backend().readOnly = true;
    v.OnCmdMsg(35345, nullptr);
    v.OnCmdMsg(35353, nullptr);
    EXPECT_EQ(document->GetImageChromaKey(a), before);
    Backend().readOnly = false;
    v.OnCmdMsg(35345, nullptr);
    EXPECT_NE(document->GetImageChromaKey(a).keyerSettings, before.keyerSettings);
    document->Undo();
    EXPECT_EQ(document->GetImageChromaKey(a), before);
}

TEST_F(ImagesChromaKeyTest, ThePalettesAppliesReplaceTheSettingsAsOneUndoStepAndPreviewsOnlyRedraw)
{
    const ObjectID a = Add(Qt::green), b = Add(Qt::green);
    ChromaKey own;
    own.firstSamples.push_back(ChromaKeySample{{0, 100, 100, 200, 200}});
    document->SetImageChromaKey(a, own);
    document->NewUndoStep();
    CountingView& v = MakeView();
    v.SetTool(3);
    v.SelectAll(true);

    // Fine tuning: a preview is kept and redrawn later, an apply replaces the settings.
    app.Notify(&static_cast<const Event&>(TmpPrimatte("ChromaKeyer 1\n", false)));
    EXPECT_EQ(v.m_TemporaryKeyerSettings, QByteArray("ChromaKeyer 1\n"));
    EXPECT_EQ(v.ListCtl().PendingTimedRedraws().size(), 2u);
    EXPECT_EQ(document->GetImageChromaKey(a), own);
    app.Notify(&static_cast<const Event&>(TmpPrimatte("ChromaKeyer 1\n", true)));
    const ChromaKey applied = document->GetImageChromaKey(a);
    EXPECT_EQ(applied.keyerSettings, QByteArray("ChromaKeyer 1\n"));
    EXPECT_TRUE(applied.enabled);
    EXPECT_TRUE(applied.firstSamples.empty());
    document->Undo();
    EXPECT_EQ(document->GetImageChromaKey(a), own);
    EXPECT_EQ(document->GetImageChromaKey(b), ChromaKey());

    // Auto compute applies what the keyer computes from each picture with the sent values.
    v.OnCmdMsg(35326, nullptr);
    app.Notify(&static_cast<const Event&>(PrimatteAutoComputeValues(0.5f, 0.25f, true)));
    ComPtr<jvxImage::IChromaKeyer> keyer;
    CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, jvxImage::IChromaKeyer::iid,
                     keyer.ReleaseAndGetVoidAddress());
    keyer->AutoCompute(document->GetImageBitmap(b, 0).Get(), 0.5f, 0.25f);
    std::string expected;
    keyer->GetSettings(&expected);
    EXPECT_EQ(document->GetImageChromaKey(b).keyerSettings.toStdString(), expected);
    document->Undo();
    EXPECT_EQ(document->GetImageChromaKey(b), ChromaKey());

    // An applied spill colour is the one "Last solid color" gives the selected images.
    v.OnCmdMsg(35351, nullptr);
    app.Notify(&static_cast<const Event&>(PrimatteSpillSuppressColorValues(0x204080, true)));
    v.OnCmdMsg(35352, nullptr);
    EXPECT_EQ(GetOptions().spillSuppressColor, 0x204080u);
    EXPECT_EQ(v.m_KeyerOperation, 0);
    EXPECT_EQ(SpillReplacementOf(document->GetImageChromaKey(a).keyerSettings), 1);
    EXPECT_NE(document->GetImageChromaKey(a).keyerSettings.indexOf("804020"), -1)
        << document->GetImageChromaKey(a).keyerSettings.toStdString();
    GetOptions().spillSuppressColor = 0x7F7F7F;
}

TEST_F(ImagesChromaKeyTest, AMarqueeSampleTakesTheDraggedRectangleUnlessEscEndsTheMarquee)
{
    const ObjectID id = Add(Qt::green);
    CountingView& v = MakeView();
    Counter<PrimatteSendSample> sent;
    document->Connect(&sent);
    v.SetTool(3);
    v.SelectAll(true);
    v.OnCmdMsg(35348, nullptr); // marquee sampling
    const RECT picture = Picture(0);
    const POINT from = At(picture, 0.25, 0.25), to = At(picture, 0.5, 0.75);

    AdvanceTime(1000);
    PressMouse(&v.ListCtl(), from);
    MoveMouse(&v.ListCtl(), to, Qt::LeftButton);
    EXPECT_TRUE(v.IsMarqueeShown());
    SendKey(&v.ListCtl(), Qt::Key_Escape);
    EXPECT_FALSE(v.IsMarqueeShown());
    ReleaseMouse(&v.ListCtl(), to);
    EXPECT_EQ(sent.count, 0);
    EXPECT_FALSE(document->CanUndo());

    DragIn(from, to);
    EXPECT_EQ(sent.count, 1);
    EXPECT_NEAR(v.m_lastSampleRect.left, 30, 1);
    EXPECT_NEAR(v.m_lastSampleRect.bottom, 68, 1);
    EXPECT_TRUE(document->GetImageChromaKey(id).enabled);
    document->Undo();
    EXPECT_EQ(document->GetImageChromaKey(id), ChromaKey());
    document->Disconnect(&sent);
}

// In marquee sampling a protect or garbage area is stored and its rectangle sampled as well.
TEST_F(ImagesChromaKeyTest, AnAreaDrawnInMarqueeSamplingIsAlsoSampled)
{
    const ObjectID id = Add(Qt::green);
    CountingView& v = MakeView();
    Counter<PrimatteSendSample> sent;
    document->Connect(&sent);
    v.SetTool(3);
    v.SelectAll(true);
    v.OnCmdMsg(35348, nullptr); // marquee sampling
    const RECT picture = Picture(0);
    for (const UINT area : {35336u, 35363u}) // protect, garbage
    {
        v.OnCmdMsg(area, nullptr);
        const int before = sent.count;
        DragIn(At(picture, 0.25, 0.25), At(picture, 0.5, 0.75));
        EXPECT_EQ(sent.count, before + 1) << area;
    }
    const ChromaKey key = document->GetImageChromaKey(id);
    EXPECT_EQ(key.firstSamples.size(), 1u);
    EXPECT_EQ(key.secondSamples.size(), 1u);
    document->Disconnect(&sent);
}

// The palette gets the room its option page needs when a tool with numbers is chosen, all its
// buttons stay inside the view, and each shows a picture with its tool tip.
TEST_F(ImagesChromaKeyTest, ThePaletteMakesRoomForItsOptionPageAndItsButtonsShowPictures)
{
    Add(Qt::green);
    CountingView& v = MakeView(2, 2, 400, 500);
    v.OnCmdMsg(33025, nullptr);
    auto* palette = dynamic_cast<CImagePrimatteDlg*>(v.findChild<QWidget*>(QStringLiteral("dialog777")));
    ASSERT_NE(palette, nullptr);
    ProcessEvents();
    const int without = palette->height();
    const QRect inView = v.rect();
    for (UINT id : {35322u, 35325u, 35334u, 35363u, 3618u, 3619u})
    {
        QToolButton* button = palette->ToolButton(id);
        ASSERT_NE(button, nullptr) << id;
        const QRect at(button->mapTo(&v, QPoint(0, 0)), button->size());
        EXPECT_TRUE(inView.contains(at)) << id << " is cut off";
        EXPECT_FALSE(button->icon().isNull()) << id;
        EXPECT_FALSE(button->toolTip().isEmpty()) << id;
    }

    QToolButton* fineTune = palette->ToolButton(35334);
    Click(fineTune, POINT{fineTune->width() / 2, fineTune->height() / 2});
    ProcessEvents();
    ASSERT_EQ(palette->PageShown(), 2);
    EXPECT_GT(palette->height(), without);
    const QList<QSlider*> sliders = palette->findChildren<QSlider*>();
    int shown = 0;
    for (QSlider* slider : sliders)
    {
        if (!slider->isVisibleTo(palette))
            continue;
        ++shown;
        const QRect at(slider->mapTo(palette, QPoint(0, 0)), slider->size());
        EXPECT_TRUE(palette->rect().contains(at)) << slider->objectName().toStdString();
        EXPECT_GT(slider->height(), 0);
    }
    EXPECT_GE(shown, 3);
    // The cells start below the palette.
    EXPECT_GE(v.ListCtl().geometry().top(), palette->geometry().bottom());
}
