// Each symbology drawn by the editor is read back by zxing-cpp, an independent reader.
#include "shared/design/elements/BarcodeRender.h"

#include "shared/design/editor/DesignCommands.h"
#include "shared/design/elements/DesignElements.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace
{
// Paints the symbol on white, converts it to grey and returns the decoded text. A failed read
// returns a marker instead of an empty string, so the failed comparison shows that nothing was
// decoded.
std::string ReadBack(const QImage& picture, ZXing::BarcodeFormat format)
{
    // Read as printed on white paper.
    QImage paper(picture.size(), QImage::Format_RGB32);
    // The symbol's background is transparent, so without a white fill the reader would see
    // whatever the new image's memory held.
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, picture);
    const QImage grey = paper.convertToFormat(QImage::Format_Grayscale8);
    // The view points into the grey image's pixels without owning them, so that image must outlive
    // the read. The row length is passed because QImage pads rows to four bytes, which can exceed
    // the width.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    // Limiting the reader to the expected format makes a symbol drawn in another symbology count
    // as unread.
    hints.setFormats(format);
    hints.setTryHarder(true);
    // Plain Code 39 has no lower-case letters; the extended form writes them as character pairs,
    // and this makes the reader join them again. The "Pw+ab12" case depends on it.
    hints.setTryCode39ExtendedMode(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return "<unread>";
    return result.text();
}
} // namespace

TEST(BarcodeRenderTest, EverySymbologyReadsBackWithTheSameText)
{
    struct Case
    {
        BarcodeKind kind;
        int type;
        const char* text;
        ZXing::BarcodeFormat format;
        const char* expected;
    };
    // The expected text differs from the input for Codabar alone: its A and B are start and stop
    // letters, which the reader leaves out. The Interleaved 2 of 5 text has an even number of
    // digits because that code stores them in pairs.
    const Case cases[] = {
        {BarcodeKind::Linear, 0, "PW-1234", ZXing::BarcodeFormat::Code39, "PW-1234"},
        {BarcodeKind::Linear, 1, "Pw+ab12", ZXing::BarcodeFormat::Code39, "Pw+ab12"},
        {BarcodeKind::Linear, 2, "Subject 0042", ZXing::BarcodeFormat::Code128, "Subject 0042"},
        {BarcodeKind::Linear, 3, "12345678", ZXing::BarcodeFormat::ITF, "12345678"},
        {BarcodeKind::Linear, 4, "A40156B", ZXing::BarcodeFormat::Codabar, "40156"},
        {BarcodeKind::TwoD, 0, "https://example.org/job?id=17", ZXing::BarcodeFormat::QRCode,
         "https://example.org/job?id=17"},
    };
    for (const Case& c : cases)
    {
        BarcodeRequest request;
        request.kind = c.kind;
        request.type = c.type;
        request.text = QString::fromLatin1(c.text);
        request.colour = QColor(0, 0, 96);
        QImage picture;
        QString error;
        // A refusal ends the test here, as there would be no picture to read. The 2D symbol gets a
        // square area, the linear ones a wide strip.
        ASSERT_TRUE(
            RenderBarcode(request, QSize(600, c.kind == BarcodeKind::TwoD ? 600 : 160), picture, &error))
            << c.text << ": " << error.toStdString();
        EXPECT_EQ(ReadBack(picture, c.format), c.expected) << BarcodeTypeName(c.kind, c.type).toStdString();
        // The quiet zone lets what lies below show through.
        EXPECT_EQ(qAlpha(picture.pixel(1, picture.height() / 2)), 0) << c.text;
    }
}

TEST(BarcodeRenderTest, TextTheSymbologyCannotHoldIsRefusedWithLibzintsReason)
{
    BarcodeRequest request;
    request.type = 3; // Interleaved 2 of 5 holds digits only
    request.text = QStringLiteral("12AB");
    QImage picture;
    QString error;
    EXPECT_FALSE(RenderBarcode(request, QSize(400, 100), picture, &error));
    EXPECT_FALSE(error.isEmpty());
    // A symbol wider than its picture is refused rather than drawn with broken bars.
    request.type = 2;
    // The text has 44 characters and Code 128 takes 11 modules for each, so it needs over 484
    // modules where 40 pixels are available.
    request.text = QStringLiteral("A much longer text than fits in forty pixels");
    EXPECT_FALSE(RenderBarcode(request, QSize(40, 20), picture, &error));
}

TEST(BarcodeRenderTest, ABarcodeThatCannotBeDrawnSaysWhyInItsFrame)
{
    // Codabar without its start and stop letters, as a user types a subject number.
    ComPtr<jvxImage::IDesignElement> element = MakeDesignElement(kToolBarcode);
    SetElementProperty(element.Get(), QStringLiteral("type"), QStringLiteral("4"));
    SetElementProperty(element.Get(), QStringLiteral("text"), QStringLiteral("40156"));
    BarcodeRequest request;
    request.type = 4;
    request.text = QStringLiteral("40156");
    QImage unused;
    QString reason;
    // First shows that the renderer refuses this text at this size, so that the ink counted below
    // can't come from a real barcode.
    ASSERT_FALSE(RenderBarcode(request, QSize(600, 160), unused, &reason));
    EXPECT_FALSE(reason.isEmpty());
    const QImage drawn = RenderDesignElementPicture(element.Get(), QSize(600, 160));
    int ink = 0;
    // Leaves out a 20 pixel margin, so that anything drawn along the frame's edge is not counted
    // as text.
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 580; ++x)
        {
            const QRgb p = drawn.pixel(x, y);
            // Counts pixels that are more than half opaque and clearly red; white fails on its
            // green value and black on its red one.
            ink += qAlpha(p) > 128 && qRed(p) > 100 && qGreen(p) < 80 ? 1 : 0; // the reason, in red
        }
    // The scanned area has 560 x 120 = 67200 pixels, so 200 is a low bar that text passes and a
    // few stray pixels do not.
    EXPECT_GT(ink, 200) << "the frame holds the reason, not nothing";
}
