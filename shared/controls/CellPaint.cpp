/*
 * Supplies lookup tables and small drawing steps for owner-drawn cells. BlendMaskOverWhite first
 * brings the mask into the picture's own pixel grid and then mixes channel by channel through
 * MultiplicationTable. Each table is built on first use and shared by later callers.
 */
#include "shared/controls/CellPaint.h"

#include "shared/window/Gdi.h"

#include <QPainter>

#include <algorithm>

const uint8_t (&MultiplicationTable())[256][256]
{
    static const auto* table = []
    {
        // The table is never freed, so references to it hold until the program ends. Division
        // truncates: 128 x 100 / 255 gives 50.
        auto* t = new uint8_t[256][256];
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                t[a][b] = uint8_t(a * b / 255);
        return t;
    }();
    return *reinterpret_cast<const uint8_t(*)[256][256]>(table);
}

void BlendMaskOverWhite(QImage& picture, const QPoint& origin, const QImage& maskPicture,
                        const QRect& maskRect)
{
    QImage maskImage(picture.size(), QImage::Format_RGB32);
    // Parts of the picture that maskRect does not cover keep this white and so come out white.
    maskImage.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished before the mask's scan lines
        // are read.
        QPainter painter(&maskImage);
        painter.translate(-origin);
        painter.drawImage(maskRect, maskPicture);
    }
    const auto& t = MultiplicationTable();
    // Mask 255 gives 255 and mask 0 gives the picture's channel. Mask 128 over channel 100 gives
    // 128 + 49 = 177.
    const auto blend = [&t](int m8, int shown)
    { return std::min(255, t[std::size_t(m8)][255] + t[std::size_t(255 - m8)][std::size_t(shown)]); };
    for (int y = 0; y < picture.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* mk = reinterpret_cast<const QRgb*>(maskImage.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb(blend(qRed(mk[x]), qRed(line[x])), blend(qGreen(mk[x]), qGreen(line[x])),
                           blend(qBlue(mk[x]), qBlue(line[x])));
    }
}

const std::array<uint8_t, 256>& RoundedLighteningTable()
{
    static const auto table = []
    {
        std::array<uint8_t, 256> t{};
        // Adding 128 before dividing by 256 rounds to nearest: 0 gives 224, 128 gives 240 and 255
        // gives 255, so the byte cannot overflow.
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = uint8_t(224 + (v * 31 + 128) / 256);
        return t;
    }();
    return table;
}

void OutlineRect(CDC* dc, const RECT& rect, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(rect.left, rect.top);
    // LineTo leaves out its end point, but the next line starts there, so the corners are filled.
    dc->LineTo(rect.right - 1, rect.top);
    dc->LineTo(rect.right - 1, rect.bottom - 1);
    dc->LineTo(rect.left, rect.bottom - 1);
    dc->LineTo(rect.left, rect.top);
    // The old pen goes back before the local pen is destroyed, as a pen must not be deleted while
    // selected.
    dc->SelectObject(old);
}
