// Barcode pictures: the symbol of a barcode element drawn with libzint, scaled to whole modules
// and centred in the picture on white.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

/// The symbologies of barcode elements: linear 0 Code 39, 1 Extended Code 39, 2 Code 128, 3
/// Interleaved 2 of 5, 4 Codabar; two-dimensional 0 QR code.
enum class BarcodeKind
{
    Linear,
    TwoD,
};

struct BarcodeRequest
{
    BarcodeKind kind = BarcodeKind::Linear;
    int type = 0;
    QString text;
    QColor colour = Qt::black;
    /// 0 left, 1 centre, 2 right (linear symbols narrower than the picture).
    int alignment = 1;
};

/// The symbol's name in the barcode dialog ("Code 39" ... "QR code"); empty for an unknown type.
QString BarcodeTypeName(BarcodeKind kind, int type);
/// Draws the symbol's bars into a transparent picture of `size` (ARGB32 premultiplied); false with `error`
/// (libzint's text) when the text cannot be encoded in the symbology or the symbol does not fit.
bool RenderBarcode(const BarcodeRequest& request, QSize size, QImage& picture, QString* error = nullptr);
