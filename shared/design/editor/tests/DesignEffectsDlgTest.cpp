// The effects sheet: its four pages over an effect set (what they show, what each change writes,
// the unit switch, the enabling rule, the empty and bad entries), and "Set Effects" on a hole of
// a new template: the live preview, OK as one undo step, Cancel, and the effects saved in the file.
#include "shared/design/editor/DesignEffectsDlg.h"

#include "shared/design/editor/DesignFrame.h"

#include "shared/window/testing/WindowTest.h"

#include "EditorTestSupport.h"

#include "platform/engine/Engine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>

TEST(EffectPageLogicTest, RecordValuesAndPageValuesConvertBothWays)
{
    struct AngleCase
    {
        float turn;
        int degrees;
    };
    for (const AngleCase& c : {AngleCase{-0.125f, -45},
                               {0.75f, -90},
                               {0.5f, -180},
                               {0.25f, 90},
                               {1.25f, 90},
                               {-0.6f, 144},
                               {NAN, 0}})
        EXPECT_EQ(EffectAngleToDegrees(c.turn), c.degrees) << c.turn;
    EXPECT_FLOAT_EQ(DegreesToEffectAngle(-90), 0.75f);
    EXPECT_FLOAT_EQ(DegreesToEffectAngle(-45), 0.875f);
    EXPECT_FLOAT_EQ(DegreesToEffectAngle(179), 179.0f / 360);
    for (int d = -180; d <= 179; ++d)
        EXPECT_EQ(EffectAngleToDegrees(DegreesToEffectAngle(d)), d);
    const float far = DegreesToEffectAngle(INT_MAX); // no overflow on the way
    EXPECT_TRUE(far >= 0 && far < 1);

    // Every whole percentage survives the float record (0.53f times 100 is 52.99999...).
    for (int p = 0; p <= 100; ++p)
        EXPECT_EQ(EffectOpacityToPercent(PercentToEffectOpacity(p)), p);
    EXPECT_EQ(EffectOpacityToPercent(0.555f), 55); // truncated
    EXPECT_FLOAT_EQ(PercentToEffectOpacity(250), 1.0f);
    EXPECT_FLOAT_EQ(PercentToEffectOpacity(-5), 0.0f);

    EXPECT_EQ(EffectUnitScale(1), 100);
    EXPECT_EQ(EffectUnitScale(2), 100);
    EXPECT_EQ(EffectUnitScale(3), 100);
    EXPECT_EQ(EffectUnitScale(4), 10);
    EXPECT_EQ(EffectUnitScale(5), 1);
    EXPECT_EQ(ConvertEffectSteps(16, 3, 4), 40);  // 0.16 inch = 4.064 mm
    EXPECT_EQ(ConvertEffectSteps(40, 4, 3), 15);  // 4 mm = 0.157 inch
    EXPECT_EQ(ConvertEffectSteps(230, 5, 3), 15); // 230 twips = 0.16 inch
    EXPECT_EQ(ConvertEffectSteps(16, 2, 3), 16);  // relative and abstract do not convert
    EXPECT_EQ(ConvertEffectSteps(16, 1, 4), 16);
}

TEST(EffectPageLogicTest, SliderTopsFollowTheElementsLargerSideInTheChosenUnit)
{
    struct Case
    {
        LayoutSize size;
        LONG unit;
        int distance, size10, choke;
    };
    const Case cases[] = {
        {{3, 6, 4, 0}, 3, 600, 60, 30},                                      // 6 inch in hundredths
        {{3, 6, 4, 0}, 4, 1524, 152, 76},                                    // 152.4 mm in tenths
        {{4, 100, 300, 0}, 3, 1181, 118, 59}, {{3, 6, 4, 0}, 2, 100, 10, 5}, // relative: the parent counts 1
        {{1, 2, 3, 0}, 1, 300, 30, 15},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " from " << c.size.unit);
        EXPECT_EQ(EffectSliderMaximum(c.size, c.unit, EffectDistance::Distance), c.distance);
        EXPECT_EQ(EffectSliderMaximum(c.size, c.unit, EffectDistance::Size), c.size10);
        EXPECT_EQ(EffectSliderMaximum(c.size, c.unit, EffectDistance::Spread), c.size10);
        EXPECT_EQ(EffectSliderMaximum(c.size, c.unit, EffectDistance::Choke), c.choke);
    }
}

namespace
{
void Changed(void* context)
{
    ++*static_cast<int*>(context);
}

class DesignEffectsDlgTest : public WindowTest
{
protected:
    /// The sheet shown (not modal) over the set; its first page is open.
    CDesignEffectsDlg& Show(CDesignEffects& effects)
    {
        sheet = std::make_unique<CDesignEffectsDlg>(effects, Host(), &Changed, &changes);
        sheet->show();
        ProcessEvents();
        return *sheet;
    }
    void TearDown() override
    {
        ResetInsertDialogs();
        sheet.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<CDesignEffectsDlg> sheet;
    int changes = 0;
};

std::vector<QString> TreeTexts(QTreeWidget* tree)
{
    std::vector<QString> texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts.push_back(tree->topLevelItem(i)->text(0));
    return texts;
}
} // namespace

TEST_F(DesignEffectsDlgTest, ADropShadowIsShownInItsUnitsAndEachChangeIsWrittenAtOnce)
{
    CDesignEffects effects(LayoutSize{3, 6, 4, 0}); // an element of a 6 by 4 inch layout
    effects.dropShadow.on = true;
    effects.dropShadow.params.size = 0.29f; // 28.99999... hundredths of an inch
    CDesignEffectsDlg& dlg = Show(effects);
    ASSERT_NE(dlg.GetPageTree(), nullptr);
    EXPECT_EQ(TreeTexts(dlg.GetPageTree()),
              (std::vector<QString>{QStringLiteral("Drop shadow"), QStringLiteral("Outer glow"),
                                    QStringLiteral("Inner glow"), QStringLiteral("Outine")}));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Effects"));
    CDesignEffectPpg& page = *dlg.Page(0);
    ASSERT_TRUE(page.IsOpened());
    EXPECT_FALSE(dlg.Page(1)->IsOpened()); // a page opens when it is first shown
    EXPECT_EQ(changes, 0) << "opening writes nothing";

    // The defaults: opacity 0.5, angle -0.125 turn, 0.16 inch, black.
    EXPECT_TRUE(page.OnBox()->isChecked());
    EXPECT_EQ(page.OpacityEdit().text(), QStringLiteral("50%"));
    ASSERT_NE(page.AngleEdit(), nullptr);
    EXPECT_EQ(page.AngleEdit()->text(), QStringLiteral("-45\u00B0"));
    ASSERT_EQ(page.DistanceCount(), 3);
    EXPECT_EQ(page.DistanceEdit(0).text(), QStringLiteral("16"));
    EXPECT_EQ(page.DistanceEdit(1).text(), QStringLiteral("29"));
    EXPECT_EQ(page.DistanceEdit(2).text(), QStringLiteral("0"));
    EXPECT_EQ(page.UnitList().CurrentText(), QStringLiteral("inch/100"));
    ASSERT_EQ(page.UnitList().Items().size(), 2u);
    EXPECT_EQ(page.DistanceMaximum(0), 600);
    EXPECT_EQ(page.DistanceMaximum(1), 60);
    EXPECT_TRUE(page.UnitList().isEnabled());

    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    if (!output.isEmpty() && QDir().mkpath(output))
        dlg.grab().save(output + QStringLiteral("/effects-sheet.png"));

    // The slider is limited to the top, the field is not.
    page.DistanceEdit(0).setText(QStringLiteral("601"));
    EXPECT_EQ(page.DistanceEdit(0).CheckValue(), 1);
    EXPECT_FLOAT_EQ(effects.dropShadow.params.distance, 6.01f);
    changes = 0;
    // A value from the slider strip reaches the field and the record.
    ::SendMessage(&page.DistanceEdit(0), WM_SLIDER_VALUE, 100, 3777);
    EXPECT_EQ(page.DistanceEdit(0).text(), QStringLiteral("100"));
    EXPECT_FLOAT_EQ(effects.dropShadow.params.distance, 1.0f);
    EXPECT_EQ(changes, 1);

    page.AngleEdit()->setText(QStringLiteral("-90"));
    EXPECT_EQ(changes, 2);
    EXPECT_FLOAT_EQ(effects.dropShadow.params.angle, 0.75f);
    page.DistanceEdit(0).setText(QStringLiteral("25"));
    EXPECT_EQ(changes, 3);
    EXPECT_FLOAT_EQ(effects.dropShadow.params.distance, 0.25f);

    // "mm/10" from the unit list converts the distances: 29 hundredths of an inch are 73 tenths
    // of a millimetre (7.366 mm truncated).
    ui.ExpectPopupMenu(2);
    Click(&page.UnitList(), POINT{5, 5});
    ProcessEvents();
    ui.Verify();
    EXPECT_EQ(page.UnitList().CurrentText(), QStringLiteral("mm/10"));
    EXPECT_EQ(page.DistanceEdit(0).text(), QStringLiteral("63")); // 0.25 inch = 6.35 mm
    EXPECT_EQ(page.DistanceEdit(1).text(), QStringLiteral("73"));
    EXPECT_EQ(page.DistanceMaximum(0), 1524);
    EXPECT_EQ(effects.dropShadow.params.unit, 4);
    EXPECT_FLOAT_EQ(effects.dropShadow.params.size, 7.3f);
    EXPECT_FLOAT_EQ(effects.dropShadow.params.distance, 6.3f);

    // An emptied field counts as the value it opened with (converted with the unit).
    page.OpacityEdit().setText(QStringLiteral("80"));
    EXPECT_FLOAT_EQ(effects.dropShadow.params.opacity, 0.8f);
    page.OpacityEdit().setText(QString());
    EXPECT_FLOAT_EQ(effects.dropShadow.params.opacity, 0.5f);
    page.DistanceEdit(1).setText(QStringLiteral("5"));
    page.DistanceEdit(1).setText(QString());
    EXPECT_FLOAT_EQ(effects.dropShadow.params.size, 7.3f);

    // The colour from the button's palette: the pointer on its second cell, released.
    Click(&page.ColourButton(), POINT{5, 5});
    ProcessEvents();
    CColourPopup* popup = page.ColourButton().Popup();
    ASSERT_NE(popup, nullptr);
    const int before = changes;
    const RECT cell = popup->CellRect(1);
    const POINT centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    MoveMouse(popup, centre);
    ReleaseMouse(popup, centre);
    ProcessEvents();
    EXPECT_EQ(changes, before + 1);
    EXPECT_NE(effects.dropShadow.params.colour, 0u);
    EXPECT_EQ(effects.dropShadow.params.colour, page.ColourButton().GetColour());

    // Clearing On disables every control but the box and writes the shadow off at once.
    page.OnBox()->click();
    EXPECT_FALSE(effects.dropShadow.on);
    EXPECT_EQ(changes, before + 2);
    EXPECT_TRUE(page.OnBox()->isEnabled());
    EXPECT_FALSE(page.OpacityEdit().isEnabled());
    EXPECT_FALSE(page.DistanceEdit(2).isEnabled());
    EXPECT_FALSE(page.UnitList().isEnabled());
    EXPECT_FALSE(page.ColourButton().isEnabled());

    // Cancel leaves what was written; putting the elements back is the caller's.
    dlg.PressCancel();
    EXPECT_FALSE(effects.dropShadow.on);
    EXPECT_EQ(effects.dropShadow.params.unit, 4);
}

TEST_F(DesignEffectsDlgTest, OutOfRangeAndUnreadableEntriesAreClampedOrRefused)
{
    CDesignEffects effects(LayoutSize{4, 150, 100, 0}); // millimetres
    effects.outline.on = true;
    effects.outline.params.first = 9;
    CDesignEffectsDlg& dlg = Show(effects);
    ASSERT_TRUE(dlg.SetActivePage(3));
    CDesignEffectPpg& page = *dlg.Page(3);
    ASSERT_TRUE(page.IsOpened());
    EXPECT_EQ(page.OpacityEdit().text(), QStringLiteral("100%"));
    EXPECT_EQ(page.DistanceEdit(0).text(), QStringLiteral("40")); // 4 mm
    EXPECT_EQ(page.UnitList().CurrentText(), QStringLiteral("mm/10"));

    // An opacity above 100 never reaches the record, and the field is clamped when committed.
    page.OpacityEdit().setText(QStringLiteral("250"));
    EXPECT_FLOAT_EQ(effects.outline.params.opacity, 1.0f);
    page.OpacityEdit().CommitText(TRUE);
    EXPECT_EQ(page.OpacityEdit().text(), QStringLiteral("100%"));
    page.OpacityEdit().setText(QStringLiteral("35"));
    EXPECT_FLOAT_EQ(effects.outline.params.opacity, 0.35f);

    // A minus sign is refused by the distance field; letters are dropped.
    page.DistanceEdit(0).setFocus();
    page.DistanceEdit(0).selectAll();
    TypeText(&page.DistanceEdit(0), QStringLiteral("-x5"));
    EXPECT_EQ(page.DistanceEdit(0).text(), QStringLiteral("5"));
    EXPECT_FLOAT_EQ(effects.outline.params.size, 0.5f);
    // A negative number put in by other means is written as 0; the field beyond the slider's top
    // is taken as it stands.
    page.DistanceEdit(0).setText(QStringLiteral("-7"));
    EXPECT_FLOAT_EQ(effects.outline.params.size, 0.0f);
    page.DistanceEdit(0).setText(QStringLiteral("2000"));
    EXPECT_FLOAT_EQ(effects.outline.params.size, 200.0f);
    EXPECT_EQ(page.DistanceMaximum(0), 150);

    EXPECT_EQ(effects.outline.params.first, 9) << "the engine's own word stays";
    EXPECT_EQ(effects.outline.params.unit, 4);
}

TEST_F(DesignEffectsDlgTest, AFailingPreviewIsReportedAndTheSheetGoesOn)
{
    CDesignEffects effects(LayoutSize{3, 6, 4, 0});
    auto failing = [](void* context)
    {
        ++*static_cast<int*>(context);
        throw std::runtime_error("the element refused its effects");
    };
    sheet = std::make_unique<CDesignEffectsDlg>(effects, Host(), failing, &changes);
    sheet->show();
    ProcessEvents();
    // The tree chooses the page.
    QTreeWidget* tree = sheet->GetPageTree();
    ASSERT_NE(tree, nullptr);
    tree->setCurrentItem(tree->topLevelItem(1));
    ProcessEvents();
    ASSERT_EQ(sheet->GetActiveIndex(), 1);
    CDesignEffectPpg& glow = *sheet->Page(1);
    ASSERT_TRUE(glow.IsOpened());
    ui.ExpectMessageBox(IDOK, QStringLiteral("refused"));
    glow.OnBox()->click();
    ui.Verify();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(effects.outerGlow.on);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(glow.OpacityEdit().isEnabled());
}

TEST_F(DesignEffectsDlgTest, AUnitTheListDoesNotOfferIsKeptAndCountsWholeSteps)
{
    CDesignEffects effects(LayoutSize{5, 8640, 5760, 0}); // twips: 6 by 4 inches
    effects.dropShadow.on = true;
    effects.dropShadow.params.distance = 230;
    CDesignEffectsDlg& dlg = Show(effects);
    CDesignEffectPpg& page = *dlg.Page(0);
    EXPECT_FALSE(page.UnitList().HasCurValue());
    EXPECT_EQ(page.DistanceEdit(0).text(), QStringLiteral("230"));
    EXPECT_EQ(page.DistanceMaximum(0), 8640);
    page.OpacityEdit().setText(QStringLiteral("70"));
    EXPECT_EQ(effects.dropShadow.params.unit, 5) << "no unit 0 from an empty list";
    EXPECT_FLOAT_EQ(effects.dropShadow.params.distance, 230.0f);

    // "inch/100" converts the twips rather than reading them as hundredths of an inch.
    ui.ExpectPopupMenu(1);
    Click(&page.UnitList(), POINT{5, 5});
    ProcessEvents();
    ui.Verify();
    EXPECT_EQ(page.DistanceEdit(0).text(), QStringLiteral("15"));
    EXPECT_EQ(page.DistanceMaximum(0), 600);
    EXPECT_EQ(effects.dropShadow.params.unit, 3);
    EXPECT_FLOAT_EQ(effects.dropShadow.params.distance, 0.15f);
}

TEST_F(DesignEffectsDlgTest, AbstractUnitsShowOnlyRelativeAndPagesOpenWhenFirstShown)
{
    CDesignEffects effects(LayoutSize{1, 1, 1, 0}); // an element of an abstract layout
    effects.outerGlow.on = true;
    effects.innerGlow.params.selector = 7;
    CDesignEffectsDlg& dlg = Show(effects);
    EXPECT_EQ(effects.outerGlow.params.unit, 1);
    ASSERT_TRUE(dlg.SetActivePage(1));
    CDesignEffectPpg& glow = *dlg.Page(1);
    EXPECT_EQ(effects.outerGlow.params.unit, 2) << "abstract effects are edited as relative";
    ASSERT_EQ(glow.UnitList().Items().size(), 1u);
    EXPECT_EQ(glow.UnitList().CurrentText(), QStringLiteral("relative"));
    EXPECT_TRUE(glow.UnitList().isEnabled()); // On: enabled, with nothing to switch to
    EXPECT_EQ(glow.AngleEdit(), nullptr);
    ASSERT_EQ(glow.DistanceCount(), 2);
    EXPECT_EQ(glow.DistanceEdit(0).text(), QStringLiteral("10")); // size 0.1
    EXPECT_EQ(glow.DistanceEdit(1).text(), QStringLiteral("20")); // spread 0.2
    EXPECT_EQ(glow.DistanceMaximum(0), 10);
    EXPECT_EQ(glow.OpacityEdit().text(), QStringLiteral("80%"));
    glow.DistanceEdit(1).setText(QStringLiteral("5"));
    EXPECT_FLOAT_EQ(effects.outerGlow.params.spread, 0.05f);
    EXPECT_EQ(effects.outerGlow.params.unit, 2);
    EXPECT_EQ(effects.innerGlow.params.unit, 1) << "a page never shown is left alone";

    ASSERT_TRUE(dlg.SetActivePage(2));
    CDesignEffectPpg& inner = *dlg.Page(2);
    EXPECT_FALSE(inner.UnitList().isEnabled()); // off, and only "relative"
    EXPECT_FALSE(inner.DistanceEdit(1).isEnabled());
    EXPECT_EQ(inner.DistanceMaximum(1), 5); // choke: a twentieth
    inner.OnBox()->click();
    EXPECT_TRUE(effects.innerGlow.on);
    EXPECT_TRUE(inner.UnitList().isEnabled());
    inner.DistanceEdit(1).setText(QStringLiteral("3"));
    EXPECT_FLOAT_EQ(effects.innerGlow.params.choke, 0.03f);
    EXPECT_EQ(effects.innerGlow.params.selector, 7);
}

// ---- "Set Effects" on a real element of a new template

namespace
{
class SetEffectsTest : public WindowTest
{
protected:
    static void SetUpTestSuite()
    {
        jvxImage::RegisterEngineClasses();
        InstallDesignFileDialog();
        SetDesignSize(2, LayoutSize{3, 6, 4, 0});
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TheDesignerSettings() = DesignerSettings{};
        TheDesignerSettings().snapToGrid = false;
        AcceptInsertDialogs();
        frame = new CDesignFrame(5, 512, 2);
        ASSERT_TRUE(frame->Create(Host(900, 700), RECT{0, 0, 900, 700}, 0xE900));
        frame->Activate();
        ProcessEvents();
    }
    void TearDown() override
    {
        ResetInsertDialogs();
        delete frame;
        WindowTest::TearDown();
    }
    ComPtr<jvxImage::IComposite> Layout() { return frame->View()->GetCurrentLayout(); }
    void Command(UINT id) { frame->OnCmdMsg(id, nullptr); }
    /// A new template with a hole drawn by rubber band.
    void DrawHole()
    {
        Command(33605);
        ASSERT_TRUE(Layout());
        Command(33612);
        CImageCompositeCtrl& canvas = frame->View()->Canvas();
        const RECT& r = canvas.LayoutRect();
        auto at = [&](double fx, double fy) {
            return POINT{LONG(r.left + fx * (r.right - r.left)), LONG(r.top + fy * (r.bottom - r.top))};
        };
        Drag(&canvas, at(0.2, 0.2), at(0.7, 0.8));
        ProcessEvents();
        LONG count = 0;
        Layout()->GetCount(&count);
        ASSERT_EQ(count, 1);
    }
    /// The element's effects as the view reads them.
    CDesignEffects EffectsOf(LONG index)
    {
        CDesignEffects effects(LayoutSize{3, 6, 4, 0});
        ComPtr<jvxImage::IEffects> list;
        Layout()->GetItemEffects(index, list.ReleaseAndGetAddressOf());
        effects.Read(list.Get());
        return effects;
    }
    LONG EffectCount(LONG index)
    {
        ComPtr<jvxImage::IEffects> list;
        Layout()->GetItemEffects(index, list.ReleaseAndGetAddressOf());
        LONG count = 0;
        if (list)
            list->GetCount(&count);
        return count;
    }
    /// Runs "Set Effects" with `work` done in the open sheet.
    void SetEffects(const std::function<void(CDesignEffectsDlg&)>& work)
    {
        bool ran = false;
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* sheet =
                                   dynamic_cast<CDesignEffectsDlg*>(QApplication::activeModalWidget());
                               ASSERT_NE(sheet, nullptr);
                               ran = true;
                               work(*sheet);
                           });
        Command(34720);
        EXPECT_TRUE(ran);
    }

    QTemporaryDir dir;
    CDesignFrame* frame = nullptr;
};
} // namespace

TEST_F(SetEffectsTest, TheSheetPreviewsOnTheHoleCommitsOneStepOnOkAndCancelRestoresTheElement)
{
    DrawHole();
    CDesignImageView& view = *frame->View();
    view.SelectIndices({0});
    ASSERT_EQ(EffectCount(0), 0);
    const QImage plain = SurfaceOf(&view.Canvas());
    const RECT& r = view.Canvas().LayoutRect();
    const QPoint below(int(r.left + 0.45 * (r.right - r.left)), int(r.top + 0.85 * (r.bottom - r.top)));
    QRgb previewedPixel = plain.pixel(below);

    const int before = view.Undo().Current();
    LONG previewed = -1;
    float previewedDistance = 0;
    SetEffects(
        [&](CDesignEffectsDlg& sheet)
        {
            CDesignEffectPpg& page = *sheet.Page(0);
            EXPECT_EQ(page.UnitList().CurrentText(), QStringLiteral("inch/100"));
            page.OnBox()->click();
            previewed = EffectCount(0); // on the layout while the sheet is open
            page.DistanceEdit(0).setText(QStringLiteral("30"));
            previewedDistance = EffectsOf(0).dropShadow.params.distance;
            page.AngleEdit()->setText(QStringLiteral("-90"));
            previewedPixel = SurfaceOf(&view.Canvas()).pixel(below);
            sheet.PressOK();
        });
    EXPECT_EQ(previewed, 1);
    EXPECT_FLOAT_EQ(previewedDistance, 0.3f);
    ASSERT_EQ(EffectCount(0), 1);
    const CDesignEffects committed = EffectsOf(0);
    EXPECT_TRUE(committed.dropShadow.on);
    EXPECT_FLOAT_EQ(committed.dropShadow.params.distance, 0.3f);
    EXPECT_FLOAT_EQ(committed.dropShadow.params.angle, 0.75f);
    EXPECT_FLOAT_EQ(committed.dropShadow.params.opacity, 0.5f);
    EXPECT_EQ(view.Undo().Current(), (before + 1) % 32) << "one undo step";
    EXPECT_EQ(view.SelectedIndices(), (std::vector<LONG>{0}));
    // The canvas shows the shadow 0.3 inch below the hole (the layout is 4 inches high), as the
    // preview did.
    EXPECT_NE(previewedPixel, plain.pixel(below));
    const QImage shown = SurfaceOf(&view.Canvas());
    EXPECT_NE(shown.pixel(below), plain.pixel(below));
    EXPECT_EQ(shown.pixel(below.x(), int(r.top + 0.95 * (r.bottom - r.top))),
              plain.pixel(below.x(), int(r.top + 0.95 * (r.bottom - r.top))));

    // Cancel after changes: the preview showed them, the element gets its shadow back.
    float previewedOpacity = 0, clampedOpacity = 0;
    SetEffects(
        [&](CDesignEffectsDlg& sheet)
        {
            CDesignEffectPpg& page = *sheet.Page(0);
            EXPECT_EQ(page.DistanceEdit(0).text(), QStringLiteral("30"));
            page.OpacityEdit().setText(QStringLiteral("250")); // never above 1 on the element
            clampedOpacity = EffectsOf(0).dropShadow.params.opacity;
            page.OpacityEdit().setText(QStringLiteral("10"));
            previewedOpacity = EffectsOf(0).dropShadow.params.opacity;
            ASSERT_TRUE(sheet.SetActivePage(1));
            sheet.Page(1)->OnBox()->click();
            EXPECT_EQ(EffectCount(0), 2);
            sheet.PressCancel();
        });
    EXPECT_FLOAT_EQ(clampedOpacity, 1.0f);
    EXPECT_FLOAT_EQ(previewedOpacity, 0.1f);
    ASSERT_EQ(EffectCount(0), 1);
    const CDesignEffects restored = EffectsOf(0);
    EXPECT_EQ(restored.dropShadow.params, committed.dropShadow.params);
    EXPECT_FALSE(restored.outerGlow.on);

    // Undo takes the element back to no effects; redo brings the shadow.
    Command(57643);
    Command(57643);
    EXPECT_EQ(EffectCount(0), 0);
    Command(57644);
    Command(57644);
    EXPECT_EQ(EffectsOf(0).dropShadow.params, committed.dropShadow.params);
}

TEST_F(SetEffectsTest, EffectsSetInTheSheetAreKeptInTheTemplateFile)
{
    DrawHole();
    frame->View()->SelectIndices({0});
    SetEffects(
        [&](CDesignEffectsDlg& sheet)
        {
            CDesignEffectPpg& shadow = *sheet.Page(0);
            shadow.OnBox()->click();
            ui.ExpectPopupMenu(2); // mm/10
            Click(&shadow.UnitList(), POINT{5, 5});
            ProcessEvents();
            shadow.DistanceEdit(2).setText(QStringLiteral("12"));
            ASSERT_TRUE(sheet.SetActivePage(3));
            sheet.Page(3)->OnBox()->click();
            sheet.Page(3)->OpacityEdit().setText(QStringLiteral("60"));
            sheet.PressOK();
        });
    ui.Verify();
    const CDesignEffects set = EffectsOf(0);
    EXPECT_EQ(set.dropShadow.params.unit, 4);
    EXPECT_FLOAT_EQ(set.dropShadow.params.spread, 1.2f);
    EXPECT_FLOAT_EQ(set.outline.params.opacity, 0.6f);

    const QString path = dir.filePath(QStringLiteral("effects.ptd"));
    ui.ExpectChooseFile(true, path);
    Command(33607);
    ui.Verify();
    ASSERT_TRUE(QFileInfo::exists(path));
    frame->SetDesign(nullptr);
    ui.ExpectChooseFile(true, path);
    Command(33606);
    ui.Verify();
    ASSERT_TRUE(Layout());
    ASSERT_EQ(EffectCount(0), 2);
    const CDesignEffects read = EffectsOf(0);
    EXPECT_TRUE(read.dropShadow.on);
    EXPECT_TRUE(read.outline.on);
    EXPECT_FALSE(read.outerGlow.on);
    EXPECT_EQ(read.dropShadow.params, set.dropShadow.params);
    EXPECT_EQ(read.outline.params, set.outline.params);
}
