/*
 * Checks that dialog templates, standard and extended, are read from raw bytes and turned into
 * pixel sizes. The expected base units come from UnitsOf, which measures the font through a device
 * context, or from the system when the template names no font. A width in dialog units is then
 * multiplied by the horizontal unit and divided by 4, a height by the vertical unit and divided by
 * 8. Loading and measuring can fail separately, so the tests check both steps. Templates are
 * passed directly as bytes or registered under an id, and that registration is shared state.
 */
#include "shared/window/DialogTemplate.h"

#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "shared/window/DC.h"
#include "shared/window/Gdi.h"
#include "shared/window/SystemInfo.h"

#include <gtest/gtest.h>

#include <QImage>

namespace
{
// The base units a font gives, measured as the window system does.
void UnitsOf(int pointSize, int weight, bool italic, uint16_t& horizontal, uint16_t& vertical)
{
    CFont font;
    // Converts points to pixels at 96 dots per inch: 10 points give 13 and 12 points give 16,
    // negative to ask for the character height. ASSERT_TRUE works only in a void function, so the
    // units are returned through references, and a failure leaves only this function while the
    // caller goes on with its zeros.
    ASSERT_TRUE(font.CreateFont(-MulDiv(pointSize, 96, 72), 0, 0, 0, weight, italic ? 1 : 0, 0, 0, 0, 0, 0, 0,
                                0, QStringLiteral("MS Shell Dlg")));
    QImage surface(1, 1, QImage::Format_RGB32);
    CDC dc(&surface);
    dc.SelectObject(&font);
    TEXTMETRIC metrics;
    ASSERT_TRUE(dc.GetTextMetrics(&metrics));
    vertical = uint16_t(metrics.tmHeight);
    // Takes the average width of the 52 letters, rounded. Dividing by 26 gives twice the average,
    // and adding 1 before halving rounds it: an extent of 390 gives 15 and then 8, where a plain
    // division by 52 would give 7.
    horizontal = uint16_t(
        (dc.GetTextExtent(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")).cx / 26 +
         1) /
        2);
}

// Template fields are 16-bit words with the low byte first, so 135 becomes the bytes 0x87 0x00.
QByteArray Word(uint16_t w)
{
    return QByteArray(1, char(w & 0xFF)) + QByteArray(1, char(w >> 8));
}
} // namespace

TEST(DialogTemplate, WithoutAFontTheSystemBaseUnitsMeasure)
{
    DialogTemplate t;
    ASSERT_TRUE(t.LoadBytes(MakeDialogTemplate(0, 200, 100)));
    EXPECT_FALSE(t.IsExtended());
    SIZE size{};
    ASSERT_TRUE(t.GetSizeInPixels(size));
    // The low word is the horizontal unit and the high word the vertical one. With units of 8 and
    // 16, the 200 by 100 template would measure 400 by 200 pixels.
    const LONG units = GetDialogBaseUnits();
    EXPECT_EQ(size.cx, 200 * (units & 0xFFFF) / 4);
    EXPECT_EQ(size.cy, 100 * ((units >> 16) & 0xFFFF) / 8);
}

TEST(DialogTemplate, AnExtendedTemplateMeasuresWithItsFontsWeightAndSlant)
{
    uint16_t h = 0, v = 0, bh = 0, bv = 0;
    UnitsOf(10, 700, true, h, v);
    DialogTemplate t;
    ASSERT_TRUE(
        t.LoadBytes(MakeDialogTemplateEx(DS_SETFONT, 120, 64, QStringLiteral("Panel"), 10, 700, true)));
    EXPECT_TRUE(t.IsExtended());
    ASSERT_TRUE(t.GetBaseUnits(bh, bv));
    EXPECT_EQ(bh, h);
    EXPECT_EQ(bv, v);
    SIZE size{};
    ASSERT_TRUE(t.GetSizeInPixels(size));
    EXPECT_EQ(size.cx, 120 * h / 4);
    EXPECT_EQ(size.cy, 64 * v / 8);
}

TEST(DialogTemplate, OrdinalAndEmptyMenuAndClassFieldsAreSkippedBeforeTheFont)
{
    // A standard template by hand: menu as an ordinal, class as a string, a title, the font.
    QByteArray bytes;
    bytes += Word(DS_SETFONT) + Word(0);      // 0: style
    bytes += Word(0) + Word(0);               // 4: extended style
    bytes += Word(0);                         // 8: controls
    bytes += Word(0) + Word(0);               // 10: x, y
    bytes += Word(80) + Word(40);             // 14: width, height
    // 0xFFFF says that one ordinal word follows instead of a string. Read as text, the field would
    // run on to the next zero word and shift all the fields after it, the font included.
    bytes += Word(0xFFFF) + Word(135);        // 18: menu by ordinal
    bytes += Word('A') + Word('b') + Word(0); // class "Ab"
    bytes += Word('T') + Word(0);             // title "T"
    bytes += Word(12);                        // point size
    for (QChar c : QStringLiteral("MS Shell Dlg"))
        bytes += Word(c.unicode());
    bytes += Word(0);
    uint16_t h = 0, v = 0, th = 0, tv = 0;
    // A standard template stores only a point size and a face name, so the reference is measured
    // with normal weight and no slant.
    UnitsOf(12, 400, false, h, v);
    DialogTemplate t;
    ASSERT_TRUE(t.LoadBytes(bytes));
    ASSERT_TRUE(t.GetBaseUnits(th, tv));
    EXPECT_EQ(th, h);
    EXPECT_EQ(tv, v);
    // Cut inside the face name: the font cannot be read and nothing is measured.
    DialogTemplate cut;
    // Six bytes are the closing zero and the last two letters, so the name breaks off after "MS
    // Shell D" without an end. Loading still succeeds, and the damage shows only when the font is
    // needed for measuring.
    ASSERT_TRUE(cut.LoadBytes(bytes.left(bytes.size() - 6)));
    SIZE size{};
    EXPECT_FALSE(cut.GetSizeInPixels(size));
}

TEST(DialogTemplate, ASignatureWithoutVersionOneIsRefused)
{
    QByteArray bytes = MakeDialogTemplateEx(DS_SETFONT, 10, 10);
    // An extended template starts with its version word, followed by the signature word, so
    // changing the first byte alters the version and leaves the signature intact.
    bytes[0] = 2; // version 2 with the extended signature
    // Clears the last error first, so that the code checked below can only come from this load.
    SetLastError(0);
    DialogTemplate t;
    EXPECT_FALSE(t.LoadBytes(bytes));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    SIZE size{};
    EXPECT_FALSE(t.GetSizeInPixels(size));
}

TEST(DialogTemplate, RegisteredTemplatesLoadByIdAndUnknownOnesFail)
{
    RegisterDialogTemplate(9001, MakeDialogTemplate(0, 40, 16));
    DialogTemplate t;
    EXPECT_TRUE(t.Load(9001));
    EXPECT_FALSE(t.Load(9002));
    // Registering empty bytes takes the id out of use again. Registrations outlast the test
    // object, so this also keeps 9001 from staying behind for other tests.
    RegisterDialogTemplate(9001, {});
    EXPECT_FALSE(t.Load(9001));
}
