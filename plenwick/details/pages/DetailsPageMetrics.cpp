/*
 * Supplies the details pages with list positions derived from the system's dialog units and with a
 * drawn strip of small icons. The two functions are independent of each other.
 */
#include "plenwick/details/pages/DetailsPageMetrics.h"

#include "shared/foundation/StaticTables.h"
#include "shared/window/Gdi.h"
#include "shared/window/ImageList.h"
#include "shared/window/SystemInfo.h"

#include <QPainter>

// Computed at the first call and kept, so later calls return the same reference.
const PageMetrics& GetPageMetrics()
{
    static const PageMetrics metrics = []
    {
        const LONG units = GetDialogBaseUnits();
        // The low word holds the horizontal base unit, the high word the vertical one.
        const DialogLayoutSizes sizes =
            ComputeDialogLayoutSizes(LOWORD(uintptr_t(units)), HIWORD(uintptr_t(units)));
        return PageMetrics{sizes.detailsListY, sizes.detailsListX};
    }();
    return metrics;
}

// Icon i occupies the pixels from x = 10 * i, so icon 4 starts at 40.
void MakePageIcons(CImageList& list)
{
    constexpr int W = 10, H = 12;
    const QColor mask(0xCC, 0xFF, 0xCC);
    QImage strip(W * 8, H, QImage::Format_RGB32);
    // Must equal the colour given to list.Add below, which makes it transparent.
    strip.fill(mask);
    QPainter p(&strip);
    const QColor dark(0x20, 0x20, 0x20), grey(0x90, 0x90, 0x90), red(0xD0, 0x20, 0x20);
    // 0 a dark diamond
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    const QPointF diamond[] = {{5, 2}, {9, 6}, {5, 10}, {1, 6}};
    p.drawPolygon(diamond, 4);
    // 1 a plus
    p.fillRect(W + 4, 3, 2, 6, dark);
    p.fillRect(W + 2, 5, 6, 2, dark);
    // 2 a chain
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(dark, 1));
    p.drawEllipse(2 * W + 1, 3, 4, 4);
    p.drawEllipse(2 * W + 4, 5, 4, 4);
    // 3 to 6: boxes
    for (int i = 3; i <= 6; ++i)
    {
        const QRect box(i * W + 1, 2, 7, 8);
        if (i == 4)
            p.fillRect(QRect(box.left(), box.top() + 4, 8, 5), grey);
        if (i == 5)
            p.fillRect(QRect(box.left(), box.top() + 4, 8, 5), red);
        // Drawn after the fill, so the outline stays on top.
        p.setPen(QPen(dark, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        if (i == 6)
            p.drawLine(box.topLeft(), box.bottomRight());
    }
    // 7 a small dot
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    p.drawEllipse(7 * W + 3, 4, 3, 3);
    // Painting must end before the strip is converted.
    p.end();
    list.Create(W, H, ILC_COLOR24 | ILC_MASK, 0, 10);
    CBitmap bitmap;
    bitmap.FromImage(strip);
    list.Add(&bitmap, RGB(0xCC, 0xFF, 0xCC));
}
