// The LUT editor dialog offscreen, and the sepia hue swatch.
#include "plenwick/imaging/dialogs/LUTsDlg.h"
#include "shared/controls/SepiaHueSwatchCtl.h"

#include "shared/controls/GridCtrl.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QDoubleSpinBox>
#include <QPushButton>

namespace
{
LutRef Named(const char* key, const char* description, uint8_t firstMaster)
{
    LutRef lut;
    lut.key = QString::fromLatin1(key);
    lut.description = QString::fromLatin1(description);
    Lut table;
    table.table[0] = firstMaster;
    lut.SetLut(table);
    return lut;
}

class LUTsDlgTest : public WindowTest
{
protected:
    LUTsDlgTest() { list.luts = {Named("a", "Warm", 10), Named("b", "Cold", 20), Named("c", "Flat", 30)}; }
    LutList list;
};

QStringList Descriptions(const LutList& list)
{
    QStringList out;
    for (const LutRef& l : list.luts)
        out << l.description;
    return out;
}
} // namespace

TEST_F(LUTsDlgTest, OpensOnTheRequestedLutAndOkKeepsOrderAndEditedTexts)
{
    CLUTsDlg dlg(list, false, QStringLiteral("b"), Host());
    EXPECT_EQ(dlg.Grid().GetRowCount(), 4);
    EXPECT_EQ(dlg.Grid().GetItemText(0, 1), QStringLiteral("Description"));
    EXPECT_EQ(dlg.ShownRow(), 2);
    EXPECT_EQ(dlg.Editor().GetLut().table[0], 20);
    EXPECT_TRUE(dlg.findChild<QPushButton*>("button2507")->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton*>("button2509")->isEnabled());

    dlg.Editor().Gamma(1)->setValue(2.0); // the red curve of "Cold"
    dlg.OnMove(-1);                       // "Cold" moves to the top
    EXPECT_FALSE(dlg.findChild<QPushButton*>("button2507")->isEnabled());
    dlg.Grid().SetItemText(1, 1, QStringLiteral("Cool"));
    dlg.OnOK();
    EXPECT_EQ(dlg.ResultKey(), QStringLiteral("b"));
    EXPECT_EQ(Descriptions(list), (QStringList{"Cool", "Warm", "Flat"}));
    LutRef cool = list.luts[0];
    EXPECT_EQ(cool.GetLut().table[256 + 128], 181); // gamma 2 at mid level
    EXPECT_EQ(list.luts[1].GetLut().table[256 + 128], 128);
}

TEST_F(LUTsDlgTest, CancelAfterNewLeavesTheListAndNewGetsAKeyAndTheMode)
{
    {
        CLUTsDlg dlg(list, true, QString(), Host());
        EXPECT_EQ(dlg.ShownRow(), -1);
        EXPECT_FALSE(dlg.findChild<QPushButton*>("button2506")->isEnabled());
        dlg.OnNew();
        EXPECT_EQ(dlg.Grid().GetRowCount(), 5);
        EXPECT_EQ(dlg.ShownRow(), 4);
        LutRef* made = dlg.RowCopy(4);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->key.size(), 22);
        EXPECT_EQ(made->GetLut().mode, 2);
        dlg.reject();
    }
    EXPECT_EQ(Descriptions(list), (QStringList{"Warm", "Cold", "Flat"}));

    CLUTsDlg dlg(list, false, QStringLiteral("a"), Host());
    dlg.OnRemove();
    EXPECT_EQ(dlg.ShownRow(), -1);
    dlg.OnOK();
    EXPECT_EQ(Descriptions(list), (QStringList{"Cold", "Flat"}));
}

TEST(SepiaHueSwatch, HuesAcrossTheStripAndItsColours)
{
    EXPECT_EQ(CSepiaHueSwatchCtl::HueAt(0, 200), 0);     // clamped from -20
    EXPECT_EQ(CSepiaHueSwatchCtl::HueAt(200, 200), 359); // clamped from 380
    EXPECT_EQ(CSepiaHueSwatchCtl::HueAt(100, 200), 180);
    // Column of hue 0 at the top row: pale red (V' = 229.5, S = 0.1).
    const int w = 400, h = 20;
    const uint32_t top = CSepiaHueSwatchCtl::StripPixel(20, 0, w, h, true);
    EXPECT_EQ(top, (229u << 16) | (206u << 8) | 206u);
    // Hue 120 (green) lower down is richer; the disabled strip is grey.
    const uint32_t green = CSepiaHueSwatchCtl::StripPixel(140, 10, w, h, true);
    EXPECT_GT((green >> 8) & 0xFF, green >> 16);
    const uint32_t grey = CSepiaHueSwatchCtl::StripPixel(140, 10, w, h, false);
    EXPECT_EQ(grey >> 16, grey & 0xFF);
}

namespace
{
class SwatchTest : public WindowTest
{
};
} // namespace

// Dragging across the swatch sets the hue from the pointer and tells the notification window
// with EN_CHANGE once per change; the marker follows.
TEST_F(SwatchTest, DraggingPicksAHueAndNotifies)
{
    QWidget* host = Host();
    MessageRecorder notify(host);
    notify.setGeometry(0, 0, 10, 10);
    ASSERT_TRUE(COwnerCtl::RegisterWindowClass());
    CSepiaHueSwatchCtl swatch;
    ASSERT_TRUE(swatch.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 404, 24}, host, 3401));
    swatch.SetNotifyWindow(&notify);
    PressMouse(&swatch, {100, 10});
    MoveMouse(&swatch, {100, 10}, Qt::LeftButton); // no change, no message
    MoveMouse(&swatch, {300, 10}, Qt::LeftButton);
    ReleaseMouse(&swatch, {403, 10});
    EXPECT_EQ(swatch.GetHue(), 359);
    const auto commands = notify.Of({WM_COMMAND});
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(3401, 0x0300));
    MoveMouse(&swatch, {10, 10}); // not captured any more
    EXPECT_EQ(swatch.GetHue(), 359);

    swatch.SetHue(-5);
    EXPECT_EQ(swatch.GetHue(), 0);
    // The marker of hue 0 sits about 20/400 of the strip from its left edge: a highlight edge.
    const int m = int(LOWORD(GetDialogBaseUnits()) * 6 * 0.25);
    const int left = 2 + 400 * 20 / 400 - m / 2;
    EXPECT_EQ(PixelOf(&swatch, left, 12), GetSysColor(COLOR_3DHIGHLIGHT));
    EXPECT_EQ(PixelOf(&swatch, left + 1, 12), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(PixelOf(&swatch, left + m + 4, 12) & 0xFF,
              (CSepiaHueSwatchCtl::StripPixel(left + m + 2, 10, 400, 20, true) >> 16) & 0xFF);
}
