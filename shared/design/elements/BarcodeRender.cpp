/*
 * Turns a barcode request into a picture. Symbology maps the kind and type to libzint's constant,
 * libzint encodes the text into a bitmap with one pixel per module, and RenderBarcode paints the
 * dark modules enlarged by a whole factor. A failure is reported before the caller's picture is
 * touched.
 */
#include "shared/design/elements/BarcodeRender.h"

#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <memory>

namespace
{
// Returns 0 for a type it does not know, which RenderBarcode reports as an error. The numbers must
// stay in step with the list in BarcodeTypeName.
int Symbology(BarcodeKind kind, int type)
{
    if (kind == BarcodeKind::TwoD)
        return type == 0 ? BARCODE_QRCODE : 0;
    switch (type)
    {
    case 0:
        return BARCODE_CODE39;
    case 1:
        return BARCODE_EXCODE39;
    case 2:
        return BARCODE_CODE128;
    case 3:
        return BARCODE_C25INTER;
    case 4:
        return BARCODE_CODABAR;
    default:
        return 0;
    }
}

struct SymbolDeleter
{
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
} // namespace

QString BarcodeTypeName(BarcodeKind kind, int type)
{
    if (kind == BarcodeKind::TwoD)
        return type == 0 ? QStringLiteral("QR code") : QString();
    static const char* const names[] = {"Code 39", "Extended Code 39", "Code 128", "Interleaved 2 of 5",
                                        "Codabar"};
    return type >= 0 && type < 5 ? QString::fromLatin1(names[type]) : QString();
}

bool RenderBarcode(const BarcodeRequest& request, QSize size, QImage& picture, QString* error)
{
    auto fail = [&](const QString& text)
    {
        if (error)
            *error = text;
        return false;
    };
    const int symbology = Symbology(request.kind, request.type);
    if (!symbology)
        return fail(QStringLiteral("Unknown barcode type"));
    if (size.width() <= 0 || size.height() <= 0)
        return fail(QStringLiteral("Empty picture"));
    // The deleter releases the symbol on each way out, including the early returns with an error.
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return fail(QStringLiteral("Out of memory"));
    symbol->symbology = symbology;
    symbol->show_hrt = 0;
    symbol->scale = 0.5f; // one pixel per module
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    // libzint gets the length in bytes, which exceeds the number of characters once the text
    // leaves ASCII.
    const QByteArray data = request.text.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    // Results below ZINT_ERROR are warnings: the symbol was still made and is drawn.
    if (result >= ZINT_ERROR || !symbol->bitmap)
        return fail(QString::fromUtf8(symbol->errtxt));

    const int modulesX = symbol->bitmap_width;
    const int modulesY = symbol->bitmap_height;
    // Whole pixels per module keep every bar the same width; the quiet zone around the symbol is
    // ten modules across for linear symbols and four for QR codes.
    const int quiet = request.kind == BarcodeKind::TwoD ? 4 : 10;
    // A linear symbol is limited by its width alone: 100 modules in 400 pixels give 400 / 120 = 3
    // pixels each. A QR code must fit both ways: 21 modules in 300 by 200 give the smaller of 10
    // and 6.
    const int scale =
        std::min(size.width() / (modulesX + 2 * quiet),
                 request.kind == BarcodeKind::TwoD ? size.height() / (modulesY + 2 * quiet) : size.width());
    if (scale < 1)
        return fail(QStringLiteral("The barcode does not fit its frame"));
    // Only the bars are drawn: the spaces and the quiet zone show what lies below.
    picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const int drawnWidth = modulesX * scale;
    int left = (size.width() - drawnWidth) / 2;
    // For the 100 modules at 3 pixels in 400, left alignment starts at 30, the centre at 50 and
    // right alignment at 70, so the quiet zone is kept in each case.
    if (request.kind == BarcodeKind::Linear && request.alignment == 0)
        left = quiet * scale;
    else if (request.kind == BarcodeKind::Linear && request.alignment == 2)
        left = size.width() - quiet * scale - drawnWidth;
    int top = 0;
    int height = size.height();
    if (request.kind == BarcodeKind::TwoD)
    {
        height = modulesY * scale;
        top = (size.height() - height) / 2;
    }
    QPainter painter(&picture);
    const QColor colour = request.colour.isValid() ? request.colour : QColor(Qt::black);
    const unsigned char* row = symbol->bitmap;
    for (int my = 0; my < modulesY; ++my)
    {
        for (int mx = 0; mx < modulesX; ++mx)
        {
            const unsigned char* px = row + 3 * (my * modulesX + mx);
            // The bitmap has three bytes per pixel; as modules are black or white, the first byte
            // is enough to tell a bar from a space.
            if (px[0] < 128)
            {
                const int y0 = request.kind == BarcodeKind::TwoD ? top + my * scale : 0;
                const int h = request.kind == BarcodeKind::TwoD ? scale : height;
                painter.fillRect(left + mx * scale, y0, scale, h, colour);
            }
        }
        if (request.kind == BarcodeKind::Linear)
            break; // every row of a linear symbol is the same
    }
    return true;
}
