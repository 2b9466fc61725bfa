// The text editor's records and the "Text" dialog on a real text element: the character format
// bytes, the size and opacity texts, and refused entries that leave the element unchanged.
#include "shared/design/editor/DesignEditTextDlg.h"

#include "shared/design/editor/DesignCommands.h"
#include "shared/design/elements/DesignElements.h"

#include "shared/window/testing/WindowTest.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>

// The record is filled field by field, written out, checked byte by byte, then read back and
// written again. This pins the fixed 96-byte layout: length at 0, mask at 4, size at 8, effects at
// 16, colour at 20, opacity at 30 and the face name from 32. Moving a field breaks a byte check
// even where reading and writing still agree with each other.
TEST(TextFormatTest, TheCharacterFormatRecordKeepsItsFieldsAtTheirOffsets)
{
    CharFormat format;
    format.raw[24] = 0x5A; // a byte the editor does not read
    format.raw[27] = 0x77;
    // The mask tells which fields count, but ToBytes does not filter by it: the colour is absent
    // here and still lands in the bytes below.
    format.mask = TextFormatMask::Size | TextFormatMask::Face | TextFormatMask::Opacity;
    format.size = 12.5;
    format.effects = 1 | 4;
    format.colour = 0x00112233;
    format.opacity = 200;
    format.face = QStringLiteral("A face name longer than thirty-one characters");
    const std::array<uint8_t, 96> bytes = format.ToBytes();
    EXPECT_EQ(bytes[0], 96);
    // The mask is stored low byte first, so the three flags together read 0x0501 across bytes 4
    // and 5.
    EXPECT_EQ(bytes[4], 0x01);
    EXPECT_EQ(bytes[5], 0x05);
    double size = 0;
    // The double is copied out rather than read through a cast pointer, which would break the
    // aliasing rules of the language.
    std::memcpy(&size, &bytes[8], sizeof size);
    EXPECT_EQ(size, 12.5);
    EXPECT_EQ(bytes[16], 5);
    // The colour is also low byte first: 0x00112233 puts 0x33 at 20 and 0x11 at 22. The lowest
    // byte is the red part, which is why the dialog tests write red as 0x0000FF.
    EXPECT_EQ(bytes[20], 0x33);
    EXPECT_EQ(bytes[22], 0x11);
    // Bytes without a field of their own are carried through from raw, so a record that is read
    // and written again does not lose them.
    EXPECT_EQ(bytes[24], 0x5A);
    EXPECT_EQ(bytes[27], 0); // cleared with the face name
    EXPECT_EQ(bytes[30], 200);
    EXPECT_EQ(bytes[32], 'A');
    // The name is held in two-byte units, so unit 31 starts at 32 + 62 = 94 and fills the last two
    // bytes of the record.
    EXPECT_EQ(bytes[32 + 2 * 31], 0); // cut to 31 characters and a terminating zero

    const std::optional<CharFormat> read = CharFormat::FromBytes(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mask, format.mask);
    EXPECT_EQ(read->size, 12.5);
    EXPECT_EQ(read->effects, 5u);
    EXPECT_EQ(read->colour, 0x00112233u);
    EXPECT_EQ(read->opacity, 200);
    EXPECT_EQ(read->face, format.face.left(31));
    // Writing the read record again must give the same 96 bytes, which covers the carried byte at
    // 24 as well as the named fields.
    EXPECT_EQ(read->ToBytes(), bytes);

    // The first byte is the record's own length. FromBytes refuses a record whose length is not
    // the expected one, here 95 in place of 96, rather than reading fields from it.
    std::array<uint8_t, 96> wrong = bytes;
    wrong[0] = 95;
    EXPECT_FALSE(CharFormat::FromBytes(wrong));

    // The paragraph record follows the same pattern in 16 bytes: its length at 0 and the alignment
    // at 8. The two initialisers are the mask and the alignment.
    const std::array<uint8_t, 16> para = ParaFormat{1, 2}.ToBytes();
    EXPECT_EQ(para[0], 16);
    EXPECT_EQ(para[8], 2);
    ASSERT_TRUE(ParaFormat::FromBytes(para));
    EXPECT_EQ(ParaFormat::FromBytes(para)->alignment, 2u);
}

// FormatSize and ParseSize are inverses around the units' factor: showing multiplies by it and
// reading divides by it. A size of 2 with factor 1.5 shows as 3mm, and 3mm reads back as 3 / 1.5 =
// 2.
TEST(TextFormatTest, SizesAreShownAndReadInTheTextsUnits)
{
    // The kind picks the suffix and the factor scales the number: 0.5 * 0.5 = 0.25 shows as 25%,
    // and 2 * 10 shows as 20tw. With kind 7 the factor of 3 is not applied and 1.25 is shown as it
    // stands. Without units a whole number still gets one decimal.
    struct Case
    {
        double size;
        std::optional<SizeUnits> units;
        const char* shown;
    } const cases[] = {
        {12, std::nullopt, "12.0"},    {0.5, SizeUnits{2, 0.5}, "25%"}, {2, SizeUnits{3, 0.25}, "0.5\""},
        {2, SizeUnits{4, 1.5}, "3mm"}, {2, SizeUnits{5, 10}, "20tw"},   {1.25, SizeUnits{7, 3}, "1.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSize(c.size, c.units), QString::fromLatin1(c.shown)) << c.shown;

    // The percent form is divided by 100 before the factor is taken out: 0.25 / 0.5 = 0.5.
    EXPECT_EQ(ParseSize(QStringLiteral("25%"), SizeUnits{2, 0.5}), 0.5);
    EXPECT_EQ(ParseSize(QStringLiteral("3mm"), SizeUnits{4, 1.5}), 2.0);
    EXPECT_EQ(ParseSize(QStringLiteral("14"), std::nullopt), 14.0);
    // Besides words and negative numbers, the list covers a number under the smallest size of 0.1,
    // an empty entry and 1e400, which is too large for a double. Each gives no value, so a caller
    // can tell a refusal from a size.
    for (const char* refused : {"abc", "-5", "0.05", "", "1e400"})
        EXPECT_FALSE(ParseSize(QString::fromLatin1(refused), std::nullopt)) << refused;

    EXPECT_EQ(StepSize(1.0, 0.1), 1.1);
    EXPECT_EQ(StepSize(0.15, -0.1), 0.1); // never below 0.1
    // Opacity is typed in percent, with or without the sign, and stored as 0 to 255. Numbers out
    // of range are clamped, not refused; only text that is no number gives nothing. The conversion
    // cuts the fraction: 50 * 255 / 100 = 127.5 becomes 127.
    EXPECT_EQ(ParseOpacity(QStringLiteral("150%")), 255);
    EXPECT_EQ(ParseOpacity(QStringLiteral("-3")), 0);
    EXPECT_EQ(ParseOpacity(QStringLiteral("50")), 127);
    EXPECT_FALSE(ParseOpacity(QStringLiteral("abc")));
    EXPECT_EQ(FormatOpacity(128), QStringLiteral("50%"));
}

// Each test starts with a fresh text element that says "Text" and has no size or opacity of its
// own. The tests drive a dialog through its controls and then read the element's properties, since
// the dialog writes most changes to the element at once and not on OK.
class DesignEditTextDlgTest : public WindowTest
{
protected:
    void SetUp() override
    {
        element = MakeDesignElement(kToolText);
        ASSERT_TRUE(element);
        SetElementProperty(element.Get(), QStringLiteral("text"), QStringLiteral("Text"));
    }
    QString Prop(const char* name) { return ElementProperty(element.Get(), QString::fromLatin1(name)); }
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to stand for a
    // user's typing. Calling setText alone would change the field without the dialog taking the
    // entry.
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
    // The fixture holds the reference, so the element outlives the dialogs that a test body
    // creates and hands the raw pointer to.
    ComPtr<jvxImage::IDesignElement> element;
};

TEST_F(DesignEditTextDlgTest, EditsTheElementAndRestoresItsScaleOnOk)
{
    CDesignEditTextDlg dialog;
    dialog.SetTextImage(element.Get(), 0);
    // The dialog sets the scale to 1 while it is open. The element's own 0.85 is back after
    // accept, as the last line of this test checks.
    EXPECT_EQ(Prop("scale"), QStringLiteral("1"));
    EXPECT_EQ(dialog.SizeEdit()->text(), QStringLiteral("1.0"));

    // The face list holds the system's scalable faces, each once and without a foundry; the
    // element's face, which the system lacks, shows as the face it is drawn in.
    QStringList faces = CDesignEditTextDlg::ScalableFaces();
    EXPECT_EQ(dialog.FontList()->count(), faces.size());
    EXPECT_TRUE(faces.contains(QStringLiteral("DejaVu Sans")));
    // removeDuplicates returns how many entries it removed, so 0 means that each face was listed
    // once.
    EXPECT_EQ(faces.removeDuplicates(), 0);
    // Qt names a family that comes from several foundries "Name [Foundry]", so a closing bracket
    // at the end would show that the foundry had been left on.
    for (const QString& face : faces)
        EXPECT_FALSE(face.endsWith(QLatin1Char(']'))) << face.toStdString();
    const QString drawn = CDesignEditTextDlg::DrawnFace(QStringLiteral("Times New Roman"));
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(dialog.FontList()->currentText(),
              faces.contains(QStringLiteral("Times New Roman")) ? QStringLiteral("Times New Roman") : drawn);
    // Showing a substitute face must not write it to the element; otherwise opening the dialog on
    // a system without the font would change the design.
    EXPECT_EQ(Prop("face"), QStringLiteral("Times New Roman"));

    // A size that is not a size of at least 0.1 leaves the element unchanged.
    for (const char* refused : {"abc", "-5", "0.05"})
    {
        Type(dialog.SizeEdit(), QString::fromLatin1(refused));
        EXPECT_TRUE(Prop("size").isEmpty()) << refused;
    }
    Type(dialog.SizeEdit(), QStringLiteral("24"));
    EXPECT_EQ(Prop("size"), QStringLiteral("24"));
    // 24 - 30 would be negative, so the step stops at the smallest size, 0.1.
    dialog.StepSize(-30);
    EXPECT_EQ(Prop("size"), QStringLiteral("0.1"));

    // The effects are bits that the buttons toggle separately: 33304 switches 1 and 33306 switches
    // 4, giving 5. Clicking 33304 again takes out its own bit and leaves 4.
    dialog.Button(33304)->click();
    dialog.Button(33306)->click();
    EXPECT_EQ(Prop("effects"), QStringLiteral("5"));
    dialog.Button(33304)->click();
    EXPECT_EQ(Prop("effects"), QStringLiteral("4"));
    // The alignment buttons exclude one another, unlike the effect buttons: 33301 is left (0),
    // 33303 centre (1) and 33302 right (2).
    dialog.Button(33302)->click();
    EXPECT_EQ(dialog.GetParaFormat().alignment, 2u);
    EXPECT_TRUE(dialog.Button(33302)->isChecked());
    EXPECT_FALSE(dialog.Button(33301)->isChecked());

    // ApplyFormat takes over the fields named in the mask. Without that rule the untouched effects
    // field of this record would clear the 4 set above.
    CharFormat colour;
    colour.mask = TextFormatMask::Colour;
    colour.colour = 0x0000FF; // red
    dialog.ApplyFormat(colour);
    EXPECT_EQ(dialog.GetFormat().colour, 0x0000FFu);
    EXPECT_EQ(dialog.GetFormat().effects, 4u); // the colour alone was applied

    dialog.TextControl()->setPlainText(QStringLiteral("Class of 2027"));
    EXPECT_EQ(Prop("text"), QStringLiteral("Class of 2027"));
    dialog.accept();
    EXPECT_EQ(Prop("scale"), QStringLiteral("0.85"));
}

// Whether the opacity can be edited depends on the element having the property at all, not on its
// value. Without it the field is disabled and reads 100%; with 255, which is just as opaque, it is
// enabled.
TEST_F(DesignEditTextDlgTest, OpacityIsOfferedOnlyForTextThatHasOne)
{
    {
        CDesignEditTextDlg dialog;
        dialog.SetTextImage(element.Get(), 0);
        EXPECT_FALSE(dialog.OpacityEdit()->isEnabled());
        EXPECT_EQ(dialog.OpacityEdit()->text(), QStringLiteral("100%"));
    }
    // The property is set before the second dialog is given the element, because SetTextImage is
    // where the dialog takes in the element's state.
    SetElementProperty(element.Get(), QStringLiteral("opacity"), QStringLiteral("255"));
    CDesignEditTextDlg dialog;
    dialog.SetTextImage(element.Get(), 0);
    ASSERT_TRUE(dialog.OpacityEdit()->isEnabled());
    Type(dialog.OpacityEdit(), QStringLiteral("40"));
    // 40% of 255 is exactly 102. The refused entry that follows keeps this value, while 150% is
    // accepted and clamped to 255.
    EXPECT_EQ(Prop("opacity"), QStringLiteral("102"));
    Type(dialog.OpacityEdit(), QStringLiteral("abc"));
    EXPECT_EQ(Prop("opacity"), QStringLiteral("102"));
    Type(dialog.OpacityEdit(), QStringLiteral("150%"));
    EXPECT_EQ(Prop("opacity"), QStringLiteral("255"));
}

TEST_F(DesignEditTextDlgTest, FitDisablesTheSizeAndEmptyingTheTextResetsItsSize)
{
    CDesignEditTextDlg dialog;
    dialog.SetTextImage(element.Get(), 0);
    // A size other than 1 is typed first, so that the reset to 1 after clearing the text can be
    // seen.
    Type(dialog.SizeEdit(), QStringLiteral("3"));
    dialog.Button(33312)->click();
    EXPECT_EQ(Prop("fit"), QStringLiteral("1"));
    EXPECT_FALSE(dialog.SizeEdit()->isEnabled());
    dialog.TextControl()->clear();
    EXPECT_EQ(Prop("size"), QStringLiteral("1"));
}

// The two kinds of text share one dialog: SetCurvedText and SetTextImage decide which controls it
// shows. Kerning differs from the other settings in that it is read from its field on accept, so a
// plain setText is enough here and the element stays unchanged until then.
TEST_F(DesignEditTextDlgTest, ACurvedTextHidesFitAndWrapAndWritesItsKerningOnOk)
{
    ComPtr<jvxImage::IDesignElement> curved = MakeDesignElement(kToolCurvedText);
    CDesignEditTextDlg dialog;
    dialog.SetCurvedText(curved.Get(), 0);
    EXPECT_FALSE(dialog.ButtonShown(33312));
    EXPECT_FALSE(dialog.ButtonShown(33315));
    EXPECT_FALSE(dialog.ButtonShown(33316));
    EXPECT_TRUE(dialog.KerningShown());
    EXPECT_EQ(dialog.KerningEdit()->text(), QStringLiteral("100%"));
    dialog.KerningEdit()->setText(QStringLiteral("-20%"));
    EXPECT_TRUE(ElementProperty(curved.Get(), QStringLiteral("kerning")).isEmpty()); // only on OK
    dialog.accept();
    // A negative kerning is stored as 0 rather than refused.
    EXPECT_EQ(ElementProperty(curved.Get(), QStringLiteral("kerning")), QStringLiteral("0"));

    CDesignEditTextDlg plain;
    plain.SetTextImage(element.Get(), 0);
    EXPECT_FALSE(plain.KerningShown());
    EXPECT_TRUE(plain.ButtonShown(33312));
    EXPECT_TRUE(plain.ButtonShown(33316));
}

// The units record is 16 bytes with the kind at 0, the second number at 4 and the factor as a
// double at 8. Reading it back must return the three values that were written.
TEST(TextFormatTest, TheSizeUnitsRecordKeepsItsFieldsAtTheirOffsets)
{
    const SizeUnits units{4, 1.5, 7};
    const std::array<uint8_t, 16> bytes = units.ToBytes();
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[4], 7);
    double factor = 0;
    std::memcpy(&factor, &bytes[8], sizeof factor);
    EXPECT_EQ(factor, 1.5);
    const SizeUnits read = SizeUnits::FromBytes(bytes);
    EXPECT_EQ(read.kind, 4);
    EXPECT_EQ(read.second, 7);
    EXPECT_EQ(read.factor, 1.5);
}

// Covers the whole path of a format on part of a text: selection, per-character formats, the
// element's properties and runs, a second dialog that loads them, and the drawn picture. Ranges
// are given as start and end with the end left out, so in "Class of 2027" the word "Class" is 0 to
// 5 and "2027" is 9 to 13.
TEST_F(DesignEditTextDlgTest, FormatsApplyToTheSelectedCharactersAndComeBackWithTheElement)
{
    SetElementProperty(element.Get(), QStringLiteral("text"), QStringLiteral("Class of 2027"));
    {
        CDesignEditTextDlg dialog;
        dialog.SetTextImage(element.Get(), 0);
        EXPECT_EQ(dialog.Selection(), (std::pair<int, int>{0, 13})); // the whole text to begin with

        // "Class" at size 2; refused sizes change nothing.
        dialog.Select(0, 5);
        for (const char* refused : {"abc", "-5"})
        {
            Type(dialog.SizeEdit(), QString::fromLatin1(refused));
            EXPECT_TRUE(Prop("runs").isEmpty()) << refused;
            EXPECT_EQ(dialog.Formats().At(0).size, 1.0) << refused;
        }
        Type(dialog.SizeEdit(), QStringLiteral("2"));
        // Characters 4 and 5 stand on either side of the selection's end, so this pair catches an
        // end that is off by one.
        EXPECT_EQ(dialog.Formats().At(4).size, 2.0);
        EXPECT_EQ(dialog.Formats().At(5).size, 1.0);
        EXPECT_EQ(Prop("size"), QStringLiteral("2")); // the first character's; the rest is a run
        EXPECT_FALSE(Prop("runs").isEmpty());

        // "2027" bold, then the whole text: mixed sizes show no size and an indeterminate bold.
        dialog.Select(9, 13);
        dialog.Button(33304)->click();
        EXPECT_TRUE(dialog.Formats().At(9).effects & 1);
        EXPECT_FALSE(dialog.Formats().At(8).effects & 1);
        dialog.Select(0, 13);
        EXPECT_TRUE(dialog.SizeEdit()->text().isEmpty());
        EXPECT_TRUE(dialog.Indeterminate(33304));
        // A mixed state is shown as unchecked as well as indeterminate, so the next click switches
        // the effect on for the whole selection instead of off.
        EXPECT_FALSE(dialog.Button(33304)->isChecked());
        dialog.Button(33304)->click(); // makes the whole selection bold
        for (int i = 0; i < 13; ++i)
            EXPECT_TRUE(dialog.Formats().At(i).effects & 1) << i;
        EXPECT_FALSE(dialog.Indeterminate(33304));

        // Characters typed with nothing selected take the typing format.
        dialog.Select(13, 13);
        CharFormat red;
        red.mask = TextFormatMask::Colour;
        red.colour = 0x0000FF;
        dialog.ApplyFormat(red);
        EXPECT_EQ(dialog.Formats().At(12).colour, 0u); // only the typing format
        dialog.TextControl()->insertPlainText(QStringLiteral("!"));
        EXPECT_EQ(Prop("text"), QStringLiteral("Class of 2027!"));
        ASSERT_EQ(dialog.Formats().Length(), 14);
        EXPECT_EQ(dialog.Formats().At(13).colour, 0x0000FFu);
        // The typing format starts from the character before the caret, so the new character is
        // bold as well as red.
        EXPECT_TRUE(dialog.Formats().At(13).effects & 1);
        // The pictures are saved for a person to look at, and only when the variable names a
        // folder that exists or can be made. The test's result does not depend on them.
        const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
        if (!output.isEmpty() && QDir().mkpath(output))
            dialog.grab().save(output + QStringLiteral("/text-dialog-ranges.png"));
        dialog.accept();
    }
    // The element keeps its ranges: a new dialog shows them.
    CDesignEditTextDlg again;
    again.SetTextImage(element.Get(), 0);
    ASSERT_EQ(again.Formats().Length(), 14);
    EXPECT_EQ(again.Formats().At(0).size, 2.0);
    EXPECT_EQ(again.Formats().At(6).size, 1.0);
    EXPECT_EQ(again.Formats().At(13).colour, 0x0000FFu);
    EXPECT_EQ(again.Formats().At(12).colour, 0u);

    // The drawn picture holds the red character beside the black ones.
    const QImage picture = RenderDesignElementPicture(element.Get(), QSize(1600, 80));
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    if (!output.isEmpty() && QDir().mkpath(output))
        picture.save(output + QStringLiteral("/text-ranges.png"));
    bool redInk = false, blackInk = false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
        {
            const QColor c = picture.pixelColor(x, y);
            // A pixel counts as red only with a high red part and low green and blue, which keeps
            // out both the black ink and a white ground. One such pixel is enough.
            redInk |= c.red() > 200 && c.green() < 60 && c.blue() < 60;
            blackInk |= c.red() < 60 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_TRUE(redInk);
    EXPECT_TRUE(blackInk);

    // One size for the whole text: the ranges go and the element holds the size itself.
    Type(again.SizeEdit(), QStringLiteral("3"));
    EXPECT_EQ(Prop("size"), QStringLiteral("3"));
    // The element holds what the characters share, and a run holds just the fields in which its
    // characters differ. All fourteen are now bold and of size 3, so what remains is one run for
    // the "!" with the colour alone in its mask.
    const std::vector<TextRun> runs = ReadTextRuns(element.Get());
    ASSERT_EQ(runs.size(), 1u); // only the red character still differs
    EXPECT_EQ(runs[0].start, 13);
    EXPECT_EQ(runs[0].length, 1);
    EXPECT_EQ(runs[0].format.mask, TextFormatMask::Colour);
}

// The spin boxes are stepped directly, as their arrows would do. Size and opacity reach the
// element with each step, whereas kerning waits for accept.
TEST_F(DesignEditTextDlgTest, TheSpinsStepSizeOpacityAndKerning)
{
    SetElementProperty(element.Get(), QStringLiteral("text"), QStringLiteral("Hello"));
    SetElementProperty(element.Get(), QStringLiteral("opacity"), QStringLiteral("102"));
    CDesignEditTextDlg dialog;
    dialog.SetTextImage(element.Get(), 0);
    dialog.SizeSpin()->stepUp(); // the up arrow increases
    EXPECT_EQ(Prop("size"), QStringLiteral("1.1"));
    EXPECT_EQ(dialog.SizeEdit()->text(), QStringLiteral("1.1"));
    // Twenty steps of 0.1 from 1.1 would end at -0.9, so the lower limit is reached about half way
    // and has to hold for the remaining steps.
    for (int i = 0; i < 20; ++i)
        dialog.SizeSpin()->stepDown();
    EXPECT_EQ(Prop("size"), QStringLiteral("0.1")); // never below 0.1

    EXPECT_EQ(dialog.OpacityEdit()->text(), QStringLiteral("40%"));
    dialog.OpacitySpin()->stepUp();
    EXPECT_EQ(dialog.OpacityEdit()->text(), QStringLiteral("41%"));
    // 41 * 255 / 100 = 104.55, and the fraction is cut.
    EXPECT_EQ(Prop("opacity"), QStringLiteral("104"));

    // With fit on, the size of the whole text is off; part of it can still be sized.
    dialog.Button(33312)->click();
    EXPECT_FALSE(dialog.SizeEdit()->isEnabled());
    EXPECT_FALSE(dialog.SizeSpin()->isEnabled());
    // The element's fit governs the size of the whole text, so selecting only "el" makes the size
    // available again.
    dialog.Select(1, 3);
    EXPECT_TRUE(dialog.SizeEdit()->isEnabled());
    EXPECT_TRUE(dialog.SizeSpin()->isEnabled());

    ComPtr<jvxImage::IDesignElement> curved = MakeDesignElement(kToolCurvedText);
    CDesignEditTextDlg curve;
    curve.SetCurvedText(curved.Get(), 0);
    for (int i = 0; i < 3; ++i)
        curve.KerningSpin()->stepUp();
    // A kerning step is five percent: 100 + 3 * 5 = 115. From -20 the step starts at 0 and gives
    // 5%, stored as 0.05.
    EXPECT_EQ(curve.KerningEdit()->text(), QStringLiteral("115%"));
    curve.KerningEdit()->setText(QStringLiteral("-20"));
    curve.KerningSpin()->stepUp(); // a negative kerning counts as 0
    EXPECT_EQ(curve.KerningEdit()->text(), QStringLiteral("5%"));
    EXPECT_TRUE(ElementProperty(curved.Get(), QStringLiteral("kerning")).isEmpty()); // only on OK
    curve.accept();
    EXPECT_EQ(ElementProperty(curved.Get(), QStringLiteral("kerning")), QStringLiteral("0.05"));
}

TEST_F(DesignEditTextDlgTest, SizesAreShownAndTypedInTheTextsUnitsWhileFitIsOff)
{
    SetElementProperty(element.Get(), QStringLiteral("size"), QStringLiteral("2"));
    SetElementProperty(element.Get(), QStringLiteral("units"), QStringLiteral("4"));
    SetElementProperty(element.Get(), QStringLiteral("unitFactor"), QStringLiteral("1.5"));
    CDesignEditTextDlg dialog;
    dialog.SetTextImage(element.Get(), 0);
    EXPECT_EQ(dialog.SizeEdit()->text(), QStringLiteral("3mm"));
    Type(dialog.SizeEdit(), QStringLiteral("6mm"));
    EXPECT_EQ(Prop("size"), QStringLiteral("4"));
    Type(dialog.SizeEdit(), QStringLiteral("-5mm"));
    EXPECT_EQ(Prop("size"), QStringLiteral("4"));
    // Switching fit on also rewrites the field, which until now still held the refused "-5mm".
    dialog.Button(33312)->click(); // fitted: the plain number
    EXPECT_EQ(dialog.SizeEdit()->text(), QStringLiteral("4.0"));
}

TEST_F(DesignEditTextDlgTest, TheDialogReopensAtItsLastSizeAndACurvedTextEndsWithEnter)
{
    // The remembered size is shared by all dialogs of the process. It is cleared first so that an
    // earlier test cannot decide the result, and again at the end so that the 720 by 420 set here
    // does not reach later tests.
    CDesignEditTextDlg::RememberedSize() = QSize();
    {
        CDesignEditTextDlg dialog;
        dialog.SetTextImage(element.Get(), 0);
        dialog.show();
        ProcessEvents();
        dialog.resize(720, 420);
        // The events are processed so that the new size has taken effect before the dialog is
        // destroyed at the end of this block.
        ProcessEvents();
    }
    CDesignEditTextDlg again;
    again.SetTextImage(element.Get(), 0);
    again.show();
    ProcessEvents();
    EXPECT_EQ(again.size(), QSize(720, 420));
    SendKey(again.TextControl(), Qt::Key_Return); // a plain text takes Enter as a new line
    EXPECT_TRUE(again.isVisible());
    again.hide();

    ComPtr<jvxImage::IDesignElement> curved = MakeDesignElement(kToolCurvedText);
    CDesignEditTextDlg curve;
    curve.SetCurvedText(curved.Get(), 0);
    curve.show();
    ProcessEvents();
    // A curved text is a single line when typed, so Return closes the dialog with OK. The kerning
    // was not touched, and its 100% is written as 1.
    SendKey(curve.TextControl(), Qt::Key_Return);
    EXPECT_EQ(curve.result(), QDialog::Accepted);
    EXPECT_EQ(ElementProperty(curved.Get(), QStringLiteral("kerning")), QStringLiteral("1"));
    CDesignEditTextDlg::RememberedSize() = QSize();
}

namespace
{
/// The ink (dark pixels) of a picture's rows [top, bottom): its left and right ends, or -1.
std::pair<int, int> InkSpan(const QImage& picture, int top, int bottom)
{
    // -1 stands for no ink yet. The right end can start from it because any column is greater, but
    // the left end needs its own test, since a plain minimum would stay at -1.
    int left = -1, right = -1;
    // A pixel is ink when it is at least half opaque and dark. The alpha has to be tested too,
    // because qGray ignores it and a fully transparent pixel can hold black.
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) >= 128 && qGray(picture.pixel(x, y)) < 128)
            {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}
} // namespace

// In "Class of 2027\nSpring" the paragraph mark is character 13 and the second paragraph starts at
// 14. The selections below are chosen around that border to show which paragraphs an alignment
// touches.
TEST_F(DesignEditTextDlgTest, EachParagraphHasItsOwnAlignmentAndAMixedSelectionLeavesTheButtonsIndeterminate)
{
    SetElementProperty(element.Get(), QStringLiteral("text"), QStringLiteral("Class of 2027\nSpring"));
    {
        CDesignEditTextDlg dialog;
        dialog.SetTextImage(element.Get(), 0);
        dialog.Select(2, 4);
        dialog.Button(33301)->click(); // the first paragraph left
        dialog.Select(15, 15);
        dialog.Button(33302)->click(); // the second right, from the caret alone
        ASSERT_EQ(dialog.Paragraphs().Count(), 2);
        EXPECT_EQ(dialog.Paragraphs().At(0), 0u);
        EXPECT_EQ(dialog.Paragraphs().At(1), 2u);
        // The element's own alignment is the first paragraph's, and ranges are written just for
        // paragraphs that differ from it. Here that is one range starting at paragraph 1.
        EXPECT_EQ(Prop("align"), QStringLiteral("0"));
        const std::vector<ParagraphRange> ranges = ReadParagraphRanges(element.Get());
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].first, 1);
        EXPECT_EQ(ranges[0].count, 1);
        EXPECT_EQ(ranges[0].format.alignment, 2u);
        // The text area shows each paragraph in its alignment.
        const QTextDocument* shown = dialog.TextControl()->document();
        // The horizontal mask is applied because a block's alignment may carry other flags, which
        // would spoil the comparison.
        EXPECT_EQ(shown->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  Qt::AlignLeft);
        EXPECT_EQ(shown->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  Qt::AlignRight);

        // A selection over both paragraphs: all three buttons indeterminate, none checked.
        dialog.Select(10, 16);
        for (int id : {33301, 33303, 33302})
        {
            EXPECT_TRUE(dialog.Indeterminate(id)) << id;
            EXPECT_FALSE(dialog.Button(id)->isChecked()) << id;
        }
        // Bit 1 of the mask says that the alignment is known. It is off for a mixed selection, so
        // the alignment value must not be used then.
        EXPECT_FALSE(dialog.GetParaFormat().mask & 1);
        // The paragraph mark belongs to the paragraph it ends.
        dialog.Select(5, 14);
        EXPECT_TRUE(dialog.Button(33301)->isChecked());
        EXPECT_FALSE(dialog.Indeterminate(33301));
        dialog.Select(14, 14);
        EXPECT_TRUE(dialog.Button(33302)->isChecked());

        // A new paragraph takes the alignment of the one it splits.
        dialog.Select(20, 20);
        dialog.TextControl()->insertPlainText(QStringLiteral("\nterm"));
        ASSERT_EQ(dialog.Paragraphs().Count(), 3);
        EXPECT_EQ(dialog.Paragraphs().At(2), 2u);
        // Neighbouring paragraphs with the same alignment share a range, so the new third
        // paragraph makes the count 2 instead of adding a second range.
        EXPECT_EQ(ReadParagraphRanges(element.Get()).size(), 1u);
        EXPECT_EQ(ReadParagraphRanges(element.Get())[0].count, 2);

        // Centre over a mixed selection aligns every selected paragraph.
        dialog.Select(0, 16);
        dialog.Button(33303)->click();
        EXPECT_EQ(dialog.Paragraphs().At(0), 1u);
        EXPECT_EQ(dialog.Paragraphs().At(1), 1u);
        EXPECT_EQ(dialog.Paragraphs().At(2), 2u);
        EXPECT_TRUE(dialog.Button(33303)->isChecked());
        EXPECT_FALSE(dialog.Indeterminate(33303));
        EXPECT_EQ(Prop("align"), QStringLiteral("1"));

        // Joining two paragraphs keeps the first one's alignment.
        dialog.Select(20, 21);
        // textCursor returns a copy, but removing text through the copy still edits the same
        // document. The character removed is the paragraph mark at 20, between "Spring" and
        // "term".
        dialog.TextControl()->textCursor().removeSelectedText();
        EXPECT_EQ(Prop("text"), QStringLiteral("Class of 2027\nSpringterm"));
        ASSERT_EQ(dialog.Paragraphs().Count(), 2);
        EXPECT_EQ(dialog.Paragraphs().At(1), 1u);
        EXPECT_TRUE(Prop("paragraphs").isEmpty()); // aligned alike: no ranges left

        dialog.Select(14, 14);
        dialog.Button(33301)->click();
        const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
        if (!output.isEmpty() && QDir().mkpath(output))
            dialog.grab().save(output + QStringLiteral("/text-dialog-paragraphs.png"));
        dialog.accept();
    }
    CDesignEditTextDlg again;
    again.SetTextImage(element.Get(), 0);
    ASSERT_EQ(again.Paragraphs().Count(), 2);
    EXPECT_EQ(again.Paragraphs().At(0), 1u);
    EXPECT_EQ(again.Paragraphs().At(1), 0u);
    again.Select(0, 0);
    EXPECT_TRUE(again.Button(33303)->isChecked());
}

TEST_F(DesignEditTextDlgTest, ACentredParagraphIsDrawnCentredAndATextWithOneAlignmentDrawsAsBefore)
{
    // A text written with one alignment for the element: both lines right.
    SetElementProperty(element.Get(), QStringLiteral("text"), QStringLiteral("MMMM\nMMMM"));
    SetElementProperty(element.Get(), QStringLiteral("align"), QStringLiteral("2"));
    SetElementProperty(element.Get(), QStringLiteral("scale"), QStringLiteral("0.4"));
    const QSize size(800, 200);
    const QImage before = RenderDesignElementPicture(element.Get(), size);
    // At 800 by 200 each of the two lines takes 100 rows. Ink that starts right of 400 shows that
    // the text is right-aligned before the dialog is involved; without that the later comparisons
    // would mean little.
    ASSERT_GT(InkSpan(before, 0, 100).first, 400);
    ASSERT_GT(InkSpan(before, 100, 200).first, 400);
    {
        CDesignEditTextDlg dialog;
        dialog.SetTextImage(element.Get(), 0);
        EXPECT_EQ(dialog.Paragraphs().At(0), 2u);
        EXPECT_EQ(dialog.Paragraphs().At(1), 2u);
        EXPECT_TRUE(dialog.Button(33302)->isChecked());
        dialog.accept();
    }
    EXPECT_TRUE(Prop("paragraphs").isEmpty());
    // Opening and accepting without a change must leave the drawing the same pixel for pixel,
    // which also needs the scale of 0.4 to come back on OK.
    EXPECT_TRUE(RenderDesignElementPicture(element.Get(), size) == before);

    // The second paragraph centred: the first stays right, the second stands in the middle.
    {
        CDesignEditTextDlg dialog;
        dialog.SetTextImage(element.Get(), 0);
        // The second paragraph is characters 5 to 8, so a caret at 7 stands inside it and the
        // first paragraph keeps its right alignment.
        dialog.Select(7, 7);
        dialog.Button(33303)->click();
        dialog.accept();
    }
    const QImage drawn = RenderDesignElementPicture(element.Get(), size);
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    if (!output.isEmpty() && QDir().mkpath(output))
        drawn.save(output + QStringLiteral("/text-paragraphs.png"));
    const auto [topLeft, topRight] = InkSpan(drawn, 0, 100);
    const auto [bottomLeft, bottomRight] = InkSpan(drawn, 100, 200);
    EXPECT_GT(topLeft, 400);
    EXPECT_GE(topRight, 780);
    ASSERT_GE(bottomLeft, 0);
    EXPECT_GT(bottomLeft, 100);
    // The middle of the 800 pixel width is 400. The tolerance allows for the blank space at the
    // sides of the letters.
    EXPECT_NEAR((bottomLeft + bottomRight) / 2.0, 400, 12);
    EXPECT_NEAR(bottomRight - bottomLeft, topRight - topLeft, 4); // the same word
}

// A curved text is edited through the same paragraph formats, but only one alignment is written
// back. The first part replaces the entire text with two lines and expects the centring to
// survive; the second aligns just the first paragraph.
TEST_F(DesignEditTextDlgTest, ACurvedTextKeepsItsCentreAndTakesTheFirstParagraphsAlignment)
{
    ComPtr<jvxImage::IDesignElement> curved = MakeDesignElement(kToolCurvedText);
    SetElementProperty(curved.Get(), QStringLiteral("align"), QStringLiteral("1"));
    {
        CDesignEditTextDlg dialog;
        dialog.SetCurvedText(curved.Get(), 0);
        EXPECT_TRUE(dialog.Button(33303)->isChecked());
        dialog.TextControl()->selectAll();
        dialog.TextControl()->insertPlainText(QStringLiteral("Spring\nPortraits"));
        EXPECT_TRUE(dialog.Button(33303)->isChecked());
        dialog.accept();
    }
    EXPECT_EQ(ElementProperty(curved.Get(), QStringLiteral("align")), QStringLiteral("1"));
    EXPECT_TRUE(ElementProperty(curved.Get(), QStringLiteral("paragraphs")).isEmpty());

    // The curve has one alignment: the first paragraph's, never ranges.
    CDesignEditTextDlg dialog;
    dialog.SetCurvedText(curved.Get(), 0);
    dialog.Select(0, 0);
    dialog.Button(33302)->click();
    dialog.accept();
    // The second paragraph is still centred in the dialog at this point. The element nevertheless
    // gets the first paragraph's 2 and no range for the other.
    EXPECT_EQ(ElementProperty(curved.Get(), QStringLiteral("align")), QStringLiteral("2"));
    EXPECT_TRUE(ElementProperty(curved.Get(), QStringLiteral("paragraphs")).isEmpty());
}

TEST_F(DesignEditTextDlgTest, TheWholeToolBarIsShownWhenTheDialogOpens)
{
    // With no remembered size the dialog opens at the size it chooses itself, which is the one
    // that has to be wide enough for the bar.
    CDesignEditTextDlg::RememberedSize() = QSize();
    CDesignEditTextDlg dialog;
    dialog.SetTextImage(element.Get(), 0);
    dialog.show();
    ProcessEvents();
    const QToolBar* bar = dialog.ToolBar();
    // The checks below make sense only if the dialog fits the screen, so a wider one ends the test
    // here.
    ASSERT_LE(dialog.frameGeometry().width(), dialog.screen()->availableGeometry().width());
    int shown = 0;
    for (QAction* action : bar->actions())
    {
        if (!action->isVisible() || action->isSeparator())
            continue;
        const QWidget* widget = bar->widgetForAction(action);
        ASSERT_TRUE(widget);
        EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        // A widget's geometry is relative to its parent, so it can be compared with the bar's own
        // rectangle directly. A button that is visible but cut off at the edge fails here.
        EXPECT_TRUE(bar->rect().contains(widget->geometry())) << widget->objectName().toStdString();
        ++shown;
    }
    EXPECT_EQ(shown, 15); // the kerning stands only in the bar of a curved text
    // Qt puts the actions that do not fit behind an extension button whose class is private, so
    // the button can be found only by its class name.
    for (const QWidget* child : bar->findChildren<QWidget*>())
    {
        if (QLatin1String(child->metaObject()->className()) == QLatin1String("QToolBarExtension"))
        {
            EXPECT_FALSE(child->isVisible()) << "the overflow button is shown";
        }
    }
    // The alignment buttons show pictures; their names stay for the accessibility tools.
    EXPECT_FALSE(dialog.Button(33317)->icon().isNull());
    EXPECT_EQ(dialog.Button(33317)->accessibleName(), QStringLiteral("Bottom"));
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    if (!output.isEmpty() && QDir().mkpath(output))
        dialog.grab().save(output + QStringLiteral("/text-dialog-toolbar.png"));
    CDesignEditTextDlg::RememberedSize() = QSize();
}

// Tests the paragraph bookkeeping without a dialog. Edit gets the text before and after along with
// the position and the removed and added counts, and must end with one alignment for each
// paragraph of the new text.
TEST(TextParagraphsTest, AnEditKeepsTheAlignmentsOfTheParagraphsItDoesNotTouch)
{
    // from and to hold one alignment per paragraph before and after. The first case replaces 5
    // characters by the same 5 and must not flatten {0, 2} to one alignment. The last reports 99
    // characters removed from a text of 5, so Edit cannot rely on the counts being in range.
    struct Case
    {
        const char* name;
        const char* before;
        const char* after;
        int position, removed, added;
        std::vector<uint32_t> from, to;
    } const cases[] = {
        {"a format change reported as a replacement", "ab\ncd", "ab\ncd", 0, 5, 5, {0, 2}, {0, 2}},
        {"Enter at the end of the first paragraph", "ab\ncd", "ab\n\ncd", 2, 0, 1, {0, 2}, {0, 0, 2}},
        {"two paragraphs joined", "ab\ncd\nef", "abcd\nef", 2, 1, 0, {0, 2, 1}, {0, 1}},
        {"everything replaced", "ab\ncd", "x", 0, 5, 1, {1, 2}, {1}},
        {"a change reported wrongly", "ab\ncd", "ab\ncd\ne", 0, 99, 0, {0, 2}, {0, 2, 2}},
    };
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolText);
    for (const Case& c : cases)
    {
        const QString before = QString::fromLatin1(c.before);
        ParagraphFormats paragraphs;
        paragraphs.Load(element.Get(), before);
        int start = 0;
        for (uint32_t align : c.from)
        {
            // An empty selection at the paragraph's first character applies the alignment to that
            // paragraph alone. The 1 is the mask bit that marks the alignment as set.
            paragraphs.Apply(before, start, start, ParaFormat{1, align});
            start = int(before.indexOf(QLatin1Char('\n'), start)) + 1;
        }
        paragraphs.Edit(before, QString::fromLatin1(c.after), c.position, c.removed, c.added);
        // The alignments are collected up to Count, so a missing or surplus paragraph fails the
        // comparison just as a wrong alignment does.
        std::vector<uint32_t> got;
        for (int i = 0; i < paragraphs.Count(); ++i)
            got.push_back(paragraphs.At(i));
        EXPECT_EQ(got, c.to) << c.name;
    }
}
