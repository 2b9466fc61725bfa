// Each symbology drawn by the editor is read back by zxing-cpp, an independent reader.
#include "shared/design/elements/BarcodeRender.h"

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <QImage>

namespace
{
std::string ReadBack(const QImage& picture, ZXing::BarcodeFormat format)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setTryCode39ExtendedMode(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return "<unread>";
    const std::wstring text = result.text();
    return std::string(text.begin(), text.end());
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
        ASSERT_TRUE(
            RenderBarcode(request, QSize(600, c.kind == BarcodeKind::TwoD ? 600 : 160), picture, &error))
            << c.text << ": " << error.toStdString();
        EXPECT_EQ(ReadBack(picture, c.format), c.expected) << BarcodeTypeName(c.kind, c.type).toStdString();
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
    request.text = QStringLiteral("A much longer text than fits in forty pixels");
    EXPECT_FALSE(RenderBarcode(request, QSize(40, 20), picture, &error));
}
