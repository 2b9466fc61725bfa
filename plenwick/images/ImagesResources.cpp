/*
 * Registers the Images mode's tool bars, tool tips and dialog templates under their numeric ids,
 * and draws the focus mark. RegisterImagesResources has to run before a window loads one of these
 * ids. The focus mark depends on no registration and is painted anew at each call.
 */
#include "plenwick/images/ImagesResources.h"

#include "shared/controls/AlphaToolBar.h"
#include "shared/controls/CommandPictures.h"
#include "shared/window/DialogTemplate.h"

#include <QPainter>

#include <utility>
#include <vector>

namespace
{
// The tool tips of the Images mode's tool bar buttons.
const std::pair<UINT, const char*> kToolTips[] = {
    {57600, "New"},
    {57601, "Open"},
    {57603, "Save"},
    {32811, "Delete"},
    {33001, "Import from disk"},
    {33002, "Import from hot source"},
    {33003, "Edit image"},
    {33004, "No image tool"},
    {33005, "Select crop & scale image tool"},
    {33031, "Select image height tool"},
    {33025, "Chroma key tool"},
    {33012, "One image at a time"},
    {33013, "Grid of images"},
    {33014, "Cell size"},
    {33015, "Lock cell size"},
};
} // namespace

void RegisterImagesResources()
{
    // The initialiser of a static local runs once, on the first call, so further calls register
    // nothing again. The bool exists just to carry that initialiser.
    static const bool registered = []
    {
        // The same list feeds the button resource and the picture strip, which keeps buttons and
        // pictures in the same order. The size 16 is given to both calls and has to agree; the
        // view's bar does the same with 12.
        const std::vector<UINT> frame{57600, 57601, 57603, 0,     32811, 0,     33001, 33002,
                                      0,     33003, 0,     33004, 33005, 33031, 33025};
        CAlphaToolBar::RegisterResource(kImagesFrameToolBar,
                                        CAlphaToolBar::MakeToolBarResource(16, 16, frame),
                                        CommandPictureStrip(frame, 16));
        const std::vector<UINT> view{33012, 33013, 0, 33014, 33015};
        CAlphaToolBar::RegisterResource(kImagesViewToolBar, CAlphaToolBar::MakeToolBarResource(12, 12, view),
                                        CommandPictureStrip(view, 12));
        // Tips are registered per command id and not per bar, so a command added to a list above
        // needs its own entry in kToolTips.
        for (const auto& [command, tip] : kToolTips)
            CAlphaToolBar::RegisterToolTip(command, QString::fromLatin1(tip));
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
    // A new QImage holds undefined pixels, so it must be cleared before the antialiased edge is
    // blended onto it. The circle spans 1.5 to 9.5, and its one-pixel pen reaches from 1 to 10,
    // which leaves a clear border within the 11 pixels.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 128));
    painter.setBrush(QColor(64, 128, 255));
    painter.drawEllipse(QRectF(1.5, 1.5, 8, 8));
    return picture;
}
