#include "plenwick/images/ImagesResources.h"

#include "shared/controls/AlphaToolBar.h"
#include "shared/window/DialogTemplate.h"

#include <QPainter>

#include <vector>

namespace
{
// A picture strip of `count` square pictures of `size` pixels: a rounded tile per button, each
// with a different mark, so that the buttons are told apart until drawn pictures replace them.
QImage MakeStrip(int count, int size)
{
    QImage strip(size * count, size, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i)
    {
        const QRectF tile(i * size + 1.5, 1.5, size - 3, size - 3);
        painter.setPen(QColor(64, 64, 64));
        painter.setBrush(QColor::fromHsv((i * 47) % 360, 90, 230));
        painter.drawRoundedRect(tile, 2, 2);
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        for (int k = 0; k <= i % 4; ++k)
            painter.drawLine(QPointF(tile.left() + 3, tile.top() + 3 + 2 * k),
                             QPointF(tile.right() - 3, tile.top() + 3 + 2 * k));
    }
    return strip;
}

int ButtonCount(const std::vector<UINT>& ids)
{
    int count = 0;
    for (UINT id : ids)
        count += id != 0 ? 1 : 0;
    return count;
}
} // namespace

void RegisterImagesResources()
{
    static const bool registered = []
    {
        const std::vector<UINT> frame{57600, 57601, 57603, 0,     32811, 0,     33001, 33002,
                                      0,     33003, 0,     33004, 33005, 33031, 33025};
        CAlphaToolBar::RegisterResource(kImagesFrameToolBar,
                                        CAlphaToolBar::MakeToolBarResource(16, 16, frame),
                                        MakeStrip(ButtonCount(frame), 16));
        const std::vector<UINT> view{33012, 33013, 0, 33014, 33015};
        CAlphaToolBar::RegisterResource(kImagesViewToolBar, CAlphaToolBar::MakeToolBarResource(12, 12, view),
                                        MakeStrip(ButtonCount(view), 12));
        const DWORD style = DS_SETFONT | 0x40000000 /* WS_CHILD */;
        RegisterDialogTemplate(kImageCorrectionsTemplate, MakeDialogTemplateEx(style, 110, 280));
        RegisterDialogTemplate(kImageFindTemplate, MakeDialogTemplateEx(style, 110, 120));
        RegisterDialogTemplate(kImportPanelTemplate, MakeDialogTemplateEx(style, 120, 90));
        RegisterDialogTemplate(kFacesPanelTemplate, MakeDialogTemplateEx(style, 400, 22));
        RegisterDialogTemplate(kHeightsPanelTemplate, MakeDialogTemplateEx(style, 400, 22));
        RegisterDialogTemplate(kPrimattePanelTemplate, MakeDialogTemplateEx(style, 400, 40));
        return true;
    }();
    (void)registered;
}

QImage FocusIndicatorPicture()
{
    QImage picture(11, 11, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 128));
    painter.setBrush(QColor(64, 128, 255));
    painter.drawEllipse(QRectF(1.5, 1.5, 8, 8));
    return picture;
}
