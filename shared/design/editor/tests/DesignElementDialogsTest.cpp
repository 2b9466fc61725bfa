// The barcode and hole dialogs on real elements: what they show, what OK writes, the hole's fill
// radio mapping (1 and 2 swapped), its label built with " · " and its tab-separated selectors.
#include "shared/design/editor/DesignCutMarksDlg.h"
#include "shared/design/editor/DesignEditAttributeDlg.h"
#include "shared/design/editor/DesignEditBarcodeDlg.h"
#include "shared/design/editor/DesignEditFillDlg.h"
#include "shared/design/editor/DesignEditHolderDlg.h"
#include "shared/design/editor/DesignEditTextDlg.h"

#include "shared/design/editor/DesignCommands.h"
#include "shared/design/editor/HueField.h"
#include "shared/design/elements/DesignElements.h"

#include "shared/controls/ColourPicker.h"
#include "shared/controls/ColourPopup.h"
#include "shared/controls/SepiaHueSwatchCtl.h"
#include "shared/controls/SliderEdit.h"

#include "shared/window/testing/WindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The result is a plain text with no result code, so the checks that a property is absent from the
// element go through Has instead.
QString Prop(jvxImage::IDesignElement* e, const char* name)
{
    return ElementProperty(e, QString::fromLatin1(name));
}
// Asks the element itself rather than ElementProperty, and counts a property as present on exactly
// S_OK. Another success code, such as S_FALSE, reads as absent, which a test with SUCCEEDED would
// miss.
bool Has(jvxImage::IDesignElement* e, const char* name)
{
    // The key must be a named local: utf16() points into this string, and the pointer has to stay
    // valid through the GetProperty call. The cast below relies on OLECHAR being a 16-bit unit
    // like QString's own.
    const QString key = QString::fromLatin1(name);
    // Starts as null so that the free below is harmless when GetProperty stores nothing;
    // SysFreeString accepts a null string. When a value does come back, the caller owns it, hence
    // the free before the result is looked at.
    BSTR value = nullptr;
    const HRESULT hr = e->GetProperty(reinterpret_cast<const OLECHAR*>(key.utf16()), &value);
    SysFreeString(value);
    return hr == S_OK;
}
} // namespace

// Adds nothing to WindowTest but a name to group the tests under. The conversion tests in between,
// which open no window, use plain TEST with suite names of their own.
class DesignElementDialogsTest : public WindowTest
{
};

TEST_F(DesignElementDialogsTest, ALinearBarcodeOffersFiveSymbologiesAndWritesItsFieldsOnOk)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolBarcode);
    CDesignEditBarcodeDlg dialog;
    dialog.SetBarcode(element.Get());
    ASSERT_EQ(dialog.TypeList()->count(), 5);
    EXPECT_EQ(dialog.TypeList()->currentText(), QStringLiteral("Code 128"));
    EXPECT_TRUE(dialog.TextEdit()->text().isEmpty()); // a new barcode has nothing to encode yet
    EXPECT_TRUE(dialog.Alignment(1)->isChecked());
    // The position in the list is the number that ends up in "type", so the first entry is stored
    // as "0" below. The same goes for the alignment buttons: button 2 is stored as "2".
    dialog.TypeList()->setCurrentIndex(0);
    dialog.TextEdit()->setText(QStringLiteral("CLASS7"));
    dialog.CharsPerInchEdit()->setText(QStringLiteral("12"));
    dialog.Alignment(2)->setChecked(true);
    dialog.SetColour(QColor()); // the automatic colour
    dialog.accept();
    EXPECT_EQ(Prop(element.Get(), "type"), QStringLiteral("0"));
    EXPECT_EQ(Prop(element.Get(), "text"), QStringLiteral("CLASS7"));
    EXPECT_EQ(Prop(element.Get(), "cpi"), QStringLiteral("12"));
    EXPECT_EQ(Prop(element.Get(), "align"), QStringLiteral("2"));
    EXPECT_EQ(Prop(element.Get(), "colour"), QStringLiteral("#000000")); // stored as black

    // The density is digits of 16 bits only.
    int pos = 0;
    // 40000 lies above 32767, the top of a signed 16-bit number. The check asks just for "not
    // Acceptable", so a validator that answers Intermediate passes too. The text is a variable
    // because validate() takes it by non-const reference.
    QString tooBig = QStringLiteral("40000");
    EXPECT_NE(dialog.CharsPerInchEdit()->validator()->validate(tooBig, pos), QValidator::Acceptable);
    QString letters = QStringLiteral("ab");
    // Letters must be Invalid rather than Intermediate: a line edit refuses a keystroke that makes
    // its text Invalid, so they cannot even be typed.
    EXPECT_EQ(dialog.CharsPerInchEdit()->validator()->validate(letters, pos), QValidator::Invalid);
}

TEST_F(DesignElementDialogsTest, ATwoDimensionalBarcodeOffersOnlyQrCodeWithoutDensityOrAlignment)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolBarcode2D);
    CDesignEditBarcodeDlg dialog;
    dialog.SetBarcode2D(element.Get());
    ASSERT_EQ(dialog.TypeList()->count(), 1);
    EXPECT_EQ(dialog.TypeList()->itemText(0), QStringLiteral("QR code"));
    EXPECT_FALSE(dialog.CharsPerInchEdit()->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dialog.Alignment(i)->isEnabled()) << i;
    // OK must skip the disabled controls altogether: neither property may appear on the element,
    // not even with an empty or default value.
    dialog.accept();
    EXPECT_FALSE(Has(element.Get(), "align"));
    EXPECT_FALSE(Has(element.Get(), "cpi"));

    // No SetBarcode call comes before exec(), so the dialog has no element to edit. It has to
    // return by itself; were it to wait for the user, the test would hang here.
    CDesignEditBarcodeDlg empty;
    EXPECT_EQ(empty.exec(), QDialog::Rejected); // no element: Cancel at once
}

TEST(HoleLogicTest, FillKindsSwapOneAndTwoAgainstTheRadioButtons)
{
    // Pairs of stored fill and radio index. Swapping 1 and 2 undoes itself, so one table serves
    // both directions. 3 has no button among the three and -1 stands for no choice; both pass
    // through unchanged.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {-1, -1}};
    for (auto [fill, radio] : cases)
    {
        EXPECT_EQ(HoleFillToRadio(fill), radio) << fill;
        EXPECT_EQ(HoleRadioToFill(radio), fill) << radio;
    }
    // The parts are item, poses, views and index. An empty part is dropped together with its
    // separator: a name and an index with two empty parts between them give one dot, not three.
    // With all four empty the label is empty as well.
    EXPECT_EQ(HoleLabel(QStringLiteral("Portrait"), {}, {}, QStringLiteral("2")),
              QStringLiteral("Portrait \u00B7 2"));
    EXPECT_EQ(HoleLabel({}, QStringLiteral("A;"), QStringLiteral("Front"), {}),
              QStringLiteral("A; \u00B7 Front"));
    EXPECT_EQ(HoleLabel({}, {}, {}, {}), QString());
}

TEST_F(DesignElementDialogsTest, AHoleOfAPackLayoutWithNoPropertiesFillsWithTheSelectedItemDesign)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolHole);
    CDesignEditHolderDlg dialog;
    // The second argument decides which fills are offered. With -1 the hole belongs to a pack
    // layout and can take an item design; with 1, as in the image tests further down, the two item
    // choices are disabled.
    dialog.SetHole(element.Get(), -1);
    EXPECT_TRUE(dialog.FillButton(0)->isChecked());
    // The colour treatments belong to the image fill. With an item design chosen they are
    // disabled, and OK leaves "colour-treatment" off the element.
    EXPECT_FALSE(dialog.Treatment(3267)->isEnabled());
    dialog.accept();
    EXPECT_EQ(Prop(element.Get(), "fill"), QStringLiteral("0"));
    EXPECT_EQ(Prop(element.Get(), "^label"), QStringLiteral("[item]"));
    EXPECT_FALSE(Has(element.Get(), "colour-treatment"));
}

TEST_F(DesignElementDialogsTest, AnExplicitItemDesignWithSelectorsIsStoredWithTabsAndLabelled)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolHole);
    CDesignEditHolderDlg dialog;
    dialog.SetHole(element.Get(), -1);
    dialog.FillButton(1)->click(); // the explicit item design: fill 2
    EXPECT_TRUE(dialog.ItemName()->isEnabled());
    dialog.ItemName()->setText(QStringLiteral("Portrait"));
    // The trailing semicolon matters: each semicolon becomes one tab, so two poses are stored with
    // two tabs, the last one at the end. The label is built from the text as typed and keeps the
    // semicolons.
    dialog.Poses()->setText(QStringLiteral("Smile;Serious;"));
    dialog.Index()->setText(QStringLiteral("2"));
    dialog.accept();
    EXPECT_EQ(Prop(element.Get(), "fill"), QStringLiteral("2"));
    EXPECT_EQ(Prop(element.Get(), "item"), QStringLiteral("Portrait"));
    EXPECT_EQ(Prop(element.Get(), "poses"), QStringLiteral("Smile\tSerious\t"));
    EXPECT_EQ(Prop(element.Get(), "^label"), QStringLiteral("Portrait \u00B7 Smile;Serious; \u00B7 2"));
    // The views field was left empty, and an empty selector is not stored as an empty property.
    EXPECT_FALSE(Has(element.Get(), "views"));

    // A second dialog on the same element shows that the stored form reads back: fill 2 selects
    // button 1 again and the tabs turn back into semicolons.
    CDesignEditHolderDlg again;
    again.SetHole(element.Get(), -1);
    EXPECT_TRUE(again.FillButton(1)->isChecked());
    EXPECT_EQ(again.Poses()->text(), QStringLiteral("Smile;Serious;")); // shown with semicolons
}

TEST_F(DesignElementDialogsTest, AnImageHoleKeepsOneColourTreatmentAndReducesTheHue)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolHole);
    CDesignEditHolderDlg dialog;
    dialog.SetHole(element.Get(), 1); // not a pack layout: the image only
    EXPECT_TRUE(dialog.FillButton(2)->isChecked());
    EXPECT_FALSE(dialog.FillButton(0)->isEnabled());
    EXPECT_FALSE(dialog.FillButton(1)->isEnabled());
    // Black and white goes first so that the click on sepia has something to clear. In the
    // opposite order the check that 3267 is off would say nothing about sepia.
    dialog.Treatment(3267)->click();
    dialog.Treatment(3268)->click(); // sepia clears black and white
    EXPECT_FALSE(dialog.Treatment(3267)->isChecked());
    EXPECT_TRUE(dialog.Hue()->isEnabled());
    // A hue past the full circle is reduced by 360: 370 is stored as 10.
    dialog.Hue()->setValue(370);
    dialog.NoBackground()->click();
    dialog.accept();
    // Button 2 is the image, which the swap stores as fill 1. An image hole gets no "^label"
    // either, as checked below.
    EXPECT_EQ(Prop(element.Get(), "fill"), QStringLiteral("1"));
    EXPECT_EQ(Prop(element.Get(), "colour-treatment"), QStringLiteral("2"));
    EXPECT_EQ(Prop(element.Get(), "hue"), QStringLiteral("10"));
    EXPECT_EQ(Prop(element.Get(), "no-background"), QStringLiteral("1"));
    EXPECT_FALSE(Has(element.Get(), "^label"));

    // No treatment chosen removes it.
    CDesignEditHolderDlg plain;
    // The element still carries treatment 2 from the first dialog, so sepia opens checked.
    // Clicking a checked treatment clears it and leaves none chosen, and OK then removes the
    // property instead of writing a zero.
    plain.SetHole(element.Get(), 1);
    EXPECT_TRUE(plain.Treatment(3268)->isChecked());
    plain.Treatment(3268)->click();
    plain.accept();
    EXPECT_FALSE(Has(element.Get(), "colour-treatment"));
}

TEST_F(DesignElementDialogsTest, AHoleWithAnUnknownFillKeepsItWhenNoChoiceIsMade)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolHole);
    // Fill 3 maps to radio index 3, beyond the three buttons, so none is checked when the dialog
    // opens. OK must then leave "fill" and "item" as they were rather than write "no choice" over
    // them.
    SetElementProperty(element.Get(), QStringLiteral("fill"), QStringLiteral("3"));
    SetElementProperty(element.Get(), QStringLiteral("item"), QStringLiteral("Kept"));
    CDesignEditHolderDlg dialog;
    dialog.SetHole(element.Get(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dialog.FillButton(i)->isChecked()) << i;
    dialog.Views()->setText(QStringLiteral("Front"));
    dialog.accept();
    EXPECT_EQ(Prop(element.Get(), "fill"), QStringLiteral("3"));
    EXPECT_EQ(Prop(element.Get(), "item"), QStringLiteral("Kept"));
    // The label is still rebuilt, from the views text alone: the kept item name does not show up
    // in it.
    EXPECT_EQ(Prop(element.Get(), "^label"), QStringLiteral("Front"));
}

TEST(FillLogicTest, AnglesAreTurnFractionsAndOpacitiesTruncatedPercentages)
{
    // Degrees run from -180 to 179, so half a turn is -180 and not 180, and 0.75 turn, 270
    // degrees, comes out as -90. A turn too large for an integer number of degrees, such as 1e30,
    // gives 0.
    const std::pair<double, int> angles[] = {{0.75, -90}, {0.5, -180},  {0.25, 90},
                                             {0, 0},      {-0.25, -90}, {1e30, 0}};
    for (auto [turn, degrees] : angles)
        EXPECT_EQ(FillAngleToDegrees(turn), degrees) << turn;
    // The way back gives a fraction from 0 up to 1: -90 / 360 is -0.25, and one full turn added
    // makes 0.75. Exact comparison works because 0.75 and 0.875 have exact binary forms and 179 /
    // 360 is the same division on both sides.
    EXPECT_EQ(DegreesToFillAngle(-90), 0.75);
    EXPECT_EQ(DegreesToFillAngle(-45), 0.875);
    EXPECT_EQ(DegreesToFillAngle(179), 179.0 / 360);
    // Truncated, not rounded: 99.9 percent shows as 99, so 100 is kept for a fill that is fully
    // opaque.
    EXPECT_EQ(FillOpacityToPercent(0.999), 99);
    EXPECT_EQ(FillOpacityToPercent(1), 100);
}

TEST_F(DesignElementDialogsTest, AFillIsReadAndWrittenWithTheEmptyFieldRules)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolFill);
    // The properties must be on the element before SetFill, which loads them into the controls.
    SetElementProperty(element.Get(), QStringLiteral("angle"), QStringLiteral("0.75"));
    SetElementProperty(element.Get(), QStringLiteral("opacity"), QStringLiteral("0.999"));
    SetElementProperty(element.Get(), QStringLiteral("color1field"), QStringLiteral("House"));
    CDesignEditFillDlg dialog;
    dialog.SetFill(element.Get());
    // No type was set, and the fill opens as "normal". That kind has one colour and no direction,
    // so the angle and the second colour stay disabled until the type changes below. Their values
    // are loaded all the same: the angle already reads -90.
    EXPECT_EQ(dialog.TypeList()->currentText(), QStringLiteral("normal"));
    EXPECT_FALSE(dialog.AngleEdit()->isEnabled());
    EXPECT_FALSE(dialog.ToPicker()->isEnabled());
    EXPECT_EQ(dialog.Opacity(), 99);
    EXPECT_EQ(dialog.Angle(), -90);
    EXPECT_EQ(dialog.FromField()->text(), QStringLiteral("House"));
    dialog.TypeList()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.AngleEdit()->isEnabled());
    EXPECT_TRUE(dialog.ToField()->isEnabled());

    dialog.OpacityEdit()->clear(); // empty: 100 %
    dialog.AngleEdit()->clear();   // empty: -45 degrees
    dialog.FromField()->clear();   // removes the field name
    dialog.ToField()->setText(QStringLiteral("Colour"));
    dialog.SetColours(0x0000FF, 0xFF0000);
    dialog.accept();
    EXPECT_EQ(Prop(element.Get(), "type"), QStringLiteral("1"));
    EXPECT_EQ(Prop(element.Get(), "opacity"), QStringLiteral("1"));
    // The emptied angle counts as -45 degrees: -45 / 360 is -0.125, plus one turn 0.875. The 0.75
    // the element had before is not kept.
    EXPECT_EQ(Prop(element.Get(), "angle"), QStringLiteral("0.875"));
    // A fill keeps its colours as decimal COLORREF numbers with red in the low byte: 0x0000FF is
    // stored as "255". A barcode writes "#rrggbb" text instead.
    EXPECT_EQ(Prop(element.Get(), "color1"), QString::number(0x0000FF));
    EXPECT_EQ(Prop(element.Get(), "color2"), QString::number(0xFF0000));
    EXPECT_FALSE(Has(element.Get(), "color1field"));
    EXPECT_EQ(Prop(element.Get(), "color2field"), QStringLiteral("Colour"));
}

TEST_F(DesignElementDialogsTest, AFillAngleOrOpacityThatIsNoNumberInRangeKeepsTheElementsValue)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolFill);
    SetElementProperty(element.Get(), QStringLiteral("type"), QStringLiteral("1"));
    SetElementProperty(element.Get(), QStringLiteral("angle"), QStringLiteral("0.25"));
    CDesignEditFillDlg dialog;
    dialog.SetFill(element.Get());
    // Neither entry can be used as a whole number, so OK falls back on the element's own values.
    // This differs from an emptied field, which stands for a fixed default.
    dialog.AngleEdit()->setText(QStringLiteral("1e30"));
    dialog.OpacityEdit()->setText(QStringLiteral("abc"));
    dialog.accept();
    EXPECT_EQ(Prop(element.Get(), "angle"), QStringLiteral("0.25"));
    EXPECT_EQ(Prop(element.Get(), "opacity"), QStringLiteral("1"));

    CDesignEditFillDlg clamped;
    clamped.SetFill(element.Get());
    // 500 and -5 are readable numbers that merely lie outside the range, so they are clamped to
    // the nearest end instead of being refused: 179 degrees and 0 percent.
    clamped.AngleEdit()->setText(QStringLiteral("500"));
    clamped.OpacityEdit()->setText(QStringLiteral("-5"));
    clamped.accept();
    EXPECT_EQ(clamped.Angle(), 179);
    EXPECT_EQ(Prop(element.Get(), "opacity"), QStringLiteral("0"));
}

TEST_F(DesignElementDialogsTest, ALabeledHolderNeedsALabelAndKeepsOneClampedTreatment)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolLabeled);
    CDesignEditAttributeDlg dialog;
    dialog.SetElement(element.Get());
    EXPECT_FALSE(dialog.OkButton()->isEnabled()); // no label yet
    dialog.Label()->setText(QStringLiteral("G"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.Treatment(3267)->click();
    EXPECT_FALSE(dialog.Hue()->isEnabled());
    dialog.Treatment(3268)->click(); // sepia clears black and white, offers the hue
    EXPECT_FALSE(dialog.Treatment(3267)->isChecked());
    EXPECT_TRUE(dialog.Hue()->isEnabled());
    EXPECT_FALSE(dialog.Saturation()->isEnabled());
    // Both numbers end at 40, for different reasons: the hue wraps, 400 - 360 = 40, while the
    // intensity is cut off at its top of 40.
    dialog.Hue()->setValue(400);
    dialog.Intensity()->setValue(55);
    dialog.accept();
    EXPECT_EQ(Prop(element.Get(), "label"), QStringLiteral("G"));
    EXPECT_EQ(Prop(element.Get(), "colour-treatment"), QStringLiteral("2"));
    EXPECT_EQ(Prop(element.Get(), "hue"), QStringLiteral("40"));
    EXPECT_EQ(Prop(element.Get(), "intensity"), QStringLiteral("40"));

    CDesignEditAttributeDlg again;
    again.SetElement(element.Get());
    EXPECT_TRUE(again.Treatment(3268)->isChecked());
    EXPECT_EQ(again.Hue()->value(), 40);
    // The hue goes together with its treatment: once none is chosen, OK removes both properties,
    // so no stale hue stays on the element.
    again.Treatment(3268)->click(); // no treatment: OK removes it
    again.accept();
    EXPECT_FALSE(Has(element.Get(), "colour-treatment"));
    EXPECT_FALSE(Has(element.Get(), "hue"));
}

TEST_F(DesignElementDialogsTest, CutMarksAreSortedAndKeepTheirPrecisionAcrossUnitChanges)
{
    CutMarks record;
    record.unit = 3;
    record.axis = true;
    // Each mark is an offset, the hard flag and the second flag. They are out of order on purpose.
    // The grid shows them in the order given, so row 1 is the mark at 1.25; sorting shows in the
    // result after OK.
    record.SetMarks({{2, true, true}, {1.25, false, false}, {3, true, false}});
    CDesignCutMarksDlg dialog(record);
    EXPECT_TRUE(dialog.Axis(0)->isChecked());
    ASSERT_EQ(dialog.Grid()->rowCount(), 3);
    dialog.UnitList()->setCurrentIndex(1); // mm
    dialog.OnUnitChange();
    // 1.25 inch is 31.75 mm. The cell shows 31, but the full offset is kept behind it; reading the
    // cell back would give 31 / 25.4, about 1.22 inch.
    EXPECT_EQ(dialog.Grid()->item(1, 0)->text(), QStringLiteral("31")); // 31.75 shown truncated
    dialog.UnitList()->setCurrentIndex(0); // back to inches: not worn down to 31 mm
    dialog.OnUnitChange();
    EXPECT_EQ(dialog.Grid()->item(1, 0)->text(), QStringLiteral("1.25"));
    dialog.OnNew(); // a new row is hard and, left empty, stands at 0
    // Row 0 held the mark at 2, so that offset is replaced and missing from the result.
    dialog.Grid()->item(0, 0)->setText(QStringLiteral("1.5")); // an edited cell is read as typed
    dialog.Axis(1)->setChecked(true);
    dialog.accept();
    const std::vector<CutMark>& marks = dialog.Marks().Marks();
    ASSERT_EQ(marks.size(), 4u);
    // The empty new row comes first as 0, then the untouched 1.25, the edited 1.5 and the 3. The
    // hard flags travel with their marks: the new row's is set, that of 1.25 is not.
    const double offsets[] = {0, 1.25, 1.5, 3};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(marks[i].offset, offsets[i], 1e-6) << i;
    EXPECT_TRUE(marks[0].hard);
    EXPECT_FALSE(marks[1].hard);
    for (const CutMark& mark : marks)
        EXPECT_FALSE(mark.second); // OK clears the second flag
    // Choosing the second axis button clears the flag that the first one stood for when the dialog
    // opened.
    EXPECT_FALSE(dialog.Marks().axis);
    EXPECT_EQ(dialog.Marks().unit, 3);
    EXPECT_NEAR(ConvertCutMarkOffset(31, 4, 3), 31 / 25.4, 1e-6);
}

TEST_F(DesignElementDialogsTest, BothHolderDialogsShowTheHueOnItsSwatchWrapTheSpinAndCountEmptiedFieldsAsZero)
{
    // The labeled holder and the hole dialog, each on a new element of its kind, sepia chosen.
    struct Case
    {
        const char* name;
        LONG kind;
    };
    for (const Case& c : {Case{"labeled holder", kToolLabeled}, Case{"hole", kToolHole}})
    {
        ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(c.kind);
        std::unique_ptr<QDialog> dialog;
        CHueField* hue = nullptr;
        QSpinBox* intensity = nullptr;
        // The two dialogs are unrelated classes, so each branch picks out the shared controls and
        // the checks below run on those. The dialog owns the controls; the plain pointers hold as
        // long as it lives, to the end of this pass.
        if (c.kind == kToolLabeled)
        {
            auto* labeled = new CDesignEditAttributeDlg;
            labeled->SetElement(element.Get());
            labeled->Label()->setText(QStringLiteral("G"));
            labeled->Treatment(3268)->click();
            hue = labeled->HueField();
            intensity = labeled->Intensity();
            dialog.reset(labeled);
        }
        else
        {
            auto* hole = new CDesignEditHolderDlg;
            // Passing 1 makes the image the fill, without which the colour treatments could not be
            // clicked.
            hole->SetHole(element.Get(), 1);
            ASSERT_TRUE(hole->FillButton(2)->isChecked()); // not a pack layout: the image
            hole->Treatment(3268)->click();
            hue = hole->HueField();
            // The intensity spin of the hole dialog is found by its object name.
            intensity = hole->findChild<QSpinBox*>(QStringLiteral("3516"));
            dialog.reset(hole);
        }
        ASSERT_TRUE(hue && hue->Swatch() && intensity) << c.name;
        EXPECT_TRUE(hue->Swatch()->isEnabled()) << c.name;
        // Typed in the edit, the hue shows on the swatch; picked on the swatch, in the edit.
        hue->Spin()->setValue(200);
        EXPECT_EQ(hue->Swatch()->GetHue(), 200) << c.name;
        // Which hue lies under this point depends on the swatch, so the checks ask just that it is
        // no longer 200 and that the edit shows the same number.
        Click(hue->Swatch(), POINT{hue->Swatch()->width() * 3 / 4, hue->Swatch()->height() / 2});
        const int picked = hue->Swatch()->GetHue();
        EXPECT_NE(picked, 200) << c.name;
        EXPECT_EQ(hue->Spin()->value(), picked) << c.name;
        // The spin runs 0 to 359 and wraps both ways.
        hue->SetHue(359);
        hue->Spin()->stepBy(1);
        EXPECT_EQ(hue->Spin()->value(), 0) << c.name;
        hue->Spin()->stepBy(-1);
        EXPECT_EQ(hue->Spin()->value(), 359) << c.name;
        // Emptied, the hue and the intensity count as 0.
        hue->Spin()->findChild<QLineEdit*>()->clear();
        // Set to 12 first, so that the 0 stored below must come from the emptied text and not from
        // an untouched start value. The inner line edit is cleared because setValue() cannot leave
        // a spin box empty.
        intensity->setValue(12);
        intensity->findChild<QLineEdit*>()->clear();
        dialog->accept();
        EXPECT_EQ(Prop(element.Get(), "hue"), QStringLiteral("0")) << c.name;
        EXPECT_EQ(Prop(element.Get(), "intensity"), QStringLiteral("0")) << c.name;
    }
}

TEST_F(DesignElementDialogsTest, HolesAndLabeledHoldersAreDrawnWithTheirLabels)
{
    // Counts the dark pixels in an area, leaving out those no more than half opaque, whose colour
    // says little. QRect's bottom() and right() are the last row and column inside the rectangle,
    // hence the inclusive bounds.
    auto inkIn = [](const QImage& picture, const QRect& area)
    {
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qAlpha(picture.pixel(x, y)) > 128 && qGray(picture.pixel(x, y)) < 60 ? 1 : 0;
        return ink;
    };
    const QSize size(400, 300);
    const QRect middle(100, 120, 200, 60); // where the label stands, away from the cross lines' ends
    for (LONG kind : {LONG(kToolHole), LONG(kToolLabeled)})
    {
        ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kind);
        // The picture without a label is the baseline: lines of the element that cross the middle
        // are counted in both pictures, so the surplus is the label's own ink. The margin of 100
        // pixels keeps small drawing differences from passing as text.
        const QImage plain = RenderDesignElementPicture(element.Get(), size);
        // The two kinds draw their label from different properties: a hole from "^label", which
        // its dialog composes, and a labeled holder from "label", which the user types.
        SetElementProperty(element.Get(),
                           kind == kToolHole ? QStringLiteral("^label") : QStringLiteral("label"),
                           QStringLiteral("Portrait"));
        const QImage labelled = RenderDesignElementPicture(element.Get(), size);
        EXPECT_GT(inkIn(labelled, middle), inkIn(plain, middle) + 100) << kind;
    }
    // The two kinds are told apart.
    EXPECT_NE(RenderDesignElementPicture(MakeDesignElement(kToolHole).Get(), size).pixel(40, 150),
              RenderDesignElementPicture(MakeDesignElement(kToolLabeled).Get(), size).pixel(40, 150));
}

TEST_F(DesignElementDialogsTest, AFillsOpacityAndAngleAreSliderButtonsAndItsColoursComeFromTheColourPicker)
{
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolFill);
    SetElementProperty(element.Get(), QStringLiteral("type"), QStringLiteral("1"));
    SetElementProperty(element.Get(), QStringLiteral("color1"), QString::number(0x0000FF));
    CDesignEditFillDlg dialog;
    dialog.SetFill(element.Get());
    // The accessors return a more general type; the cast shows that the controls really are slider
    // buttons, and SetValue below needs that type.
    auto* opacity = dynamic_cast<wcSliderButton*>(dialog.OpacityEdit());
    auto* angle = dynamic_cast<wcSliderButton*>(dialog.AngleEdit());
    ASSERT_TRUE(opacity && angle);
    EXPECT_EQ(opacity->text(), QStringLiteral("100%"));
    // A new fill opens at 0 degrees, while an angle field emptied by the user counts as -45.
    EXPECT_EQ(angle->text(), QStringLiteral("0\u00B0"));
    ASSERT_TRUE(dialog.FromPicker() && dialog.ToPicker());
    EXPECT_EQ(dialog.FromPicker()->GetColour(), COLORREF(0x0000FF)); // the element's colour shown
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    // The picture is saved just when PW_TEST_OUTPUT names a directory that exists or can be made.
    // It is for looking at and has no part in the test's outcome.
    if (!output.isEmpty() && QDir().mkpath(output))
        dialog.grab().save(output + QStringLiteral("/fill-dialog.png"));
    // What the sliders and the pickers' palettes set, OK stores; "Automatic" is black.
    opacity->SetValue(40);
    angle->SetValue(-90);
    dialog.FromPicker()->SetColour(0x00FF00);
    dialog.ToPicker()->SetColour(CLR_DEFAULT);
    dialog.accept();
    EXPECT_EQ(Prop(element.Get(), "opacity"), QStringLiteral("0.4"));
    EXPECT_EQ(Prop(element.Get(), "angle"), QStringLiteral("0.75"));
    EXPECT_EQ(Prop(element.Get(), "color1"), QString::number(0x00FF00));
    EXPECT_EQ(Prop(element.Get(), "color2"), QStringLiteral("0"));
}

TEST_F(DesignElementDialogsTest, TheTextAndBarcodeColoursArePickedFromTheProgramsPalette)
{
    // The colour button of each dialog opens the palette: the first arrow key marks the colour
    // now chosen (black), two rows down from it is red.
    auto pickRed = [](QWidget* dialog, const char* id)
    {
        auto* picker = dialog->findChild<CColourPicker*>(QString::fromLatin1(id));
        ASSERT_TRUE(picker) << id;
        picker->OnClicked();
        ASSERT_TRUE(picker->Popup()) << id;
        QWidget* popup = picker->Popup();
        // Three presses for two rows: the first marks the current black, the other two move down
        // to red. Return then takes the marked cell.
        for (int i = 0; i < 3; ++i)
            SendKey(popup, Qt::Key_Down);
        SendKey(popup, Qt::Key_Return);
        ProcessEvents();
    };
    ComPtr<jvxImage::IDesignElement> text = MakeDesignElement(kToolText);
    SetElementProperty(text.Get(), QStringLiteral("text"), QStringLiteral("Red"));
    {
        CDesignEditTextDlg dialog;
        dialog.SetTextImage(text.Get(), 0);
        pickRed(&dialog, "3184");
        dialog.accept();
    }
    // The same red is stored in two forms: the text element keeps the decimal COLORREF number,
    // "255", and the barcode below "#ff0000", where red comes first.
    EXPECT_EQ(Prop(text.Get(), "colour"), QString::number(0x0000FF));

    ComPtr<jvxImage::IDesignElement> barcode = MakeDesignElement(kToolBarcode);
    {
        CDesignEditBarcodeDlg dialog;
        dialog.SetBarcode(barcode.Get());
        pickRed(&dialog, "3277");
        dialog.accept();
    }
    EXPECT_EQ(Prop(barcode.Get(), "colour"), QStringLiteral("#ff0000"));
}
