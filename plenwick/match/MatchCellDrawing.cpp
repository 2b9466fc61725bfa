// How the match view paints one cell: the image taken, with its number and tag labels and the
// camera-card strip, above the card of what the image is matched with. Distances are in dialog
// units of the system dialog font.
#include "platform/win/Color.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/imaging/render/ScreenColours.h"
#include "plenwick/match/MatchView.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/CellPaint.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/window/Gdi.h"
#include "shared/window/MemDC.h"
#include "shared/window/SystemInfo.h"

#include <QPainter>

#include <array>

namespace
{
// The low word of the base units is the character width, and a horizontal dialog unit is a quarter
// of it, so tenths of a unit divide by 40. Multiplying first keeps the precision, and the division
// drops the fraction. With a width of 8, UnitsX(25) is 8 * 25 / 40 = 5 pixels.
int UnitsX(int tenths)
{
    return LOWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 40;
}

// The high word is the character height and a vertical unit is an eighth of it, hence 80. With a
// height of 16, UnitsY(25) is 16 * 25 / 80 = 5 pixels.
int UnitsY(int tenths)
{
    return HIWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 80;
}

// The cell metrics, from the dialog font once.
struct CellMetrics
{
    // With base units of 8 by 16 these come to a margin of 5, a bar of 8, a gap of 4 and a card of
    // 26 pixels.
    int margin = UnitsY(25);
    int bar = UnitsX(40);
    int gap = UnitsY(20);
    int card = UnitsY(130);
};

const CellMetrics& Metrics()
{
    // Built at the first call and then kept, whereas direct calls of UnitsX and UnitsY ask for the
    // base units each time.
    static const CellMetrics metrics;
    return metrics;
}

void FillRect(CDC* dc, const RECT& r, COLORREF colour)
{
    dc->FillSolidRect(&r, colour);
}

// The picture with the crop and background drawn into a white ground of `frame`'s size; `image`
// is where the picture goes and `background` where its background goes, both relative to the
// whole device.
QImage ComposePicture(const QRect& frame, const QImage& picture, const QRect& image, const QImage& background,
                      const QRect& backgroundRect)
{
    QImage out(frame.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the frame's corner to 0,0 so that the device rectangles can be used as they are: a
    // picture at x 120 in a frame at x 100 lands at 20. Whatever reaches beyond the frame is cut
    // off by the image's edges.
    painter.translate(-frame.topLeft());
    if (!background.isNull())
        painter.drawImage(backgroundRect, background);
    painter.drawImage(image, picture);
    return out;
}
} // namespace

// Composes the cell in a memory device, which both ways out flush. The result is false when the
// picture could not be drawn in this pass, so the caller can tell an unfinished cell from a
// finished one.
BOOL CMatchView::DrawCell(COwnerCellCtl* ctl, CDC* dc, int index, const RECT& cell, const RECT&, int mode)
{
    const CellMetrics& m = Metrics();
    CMemDC memory(dc, cell);
    CDC* out = &memory;
    FillRect(out, cell, index == -1 ? RGB(224, 224, 224) : RGB(208, 208, 208));
    FillRect(out, RECT{cell.left, cell.top, cell.right, cell.top + 1}, RGB(255, 255, 255));
    FillRect(out, RECT{cell.left, cell.bottom - 1, cell.right, cell.bottom}, RGB(64, 64, 64));
    // Index -1 is a cell without a row: it gets the lighter ground and the edge lines, and must
    // leave before RowOfCell is asked.
    if (index == -1)
    {
        memory.Flush();
        return TRUE;
    }
    const ObjectID row = RowOfCell(index);
    if (ctl->IsCellSelected(COwnerCellCtl::CELLREF::Index(index)))
    {
        const RECT bar{cell.left, cell.top, cell.left + m.bar, cell.bottom};
        FillRect(out, bar, RGB(64, 64, 64));
        OutlineRect(out, bar, RGB(0, 0, 0));
    }
    // Half the bar's width plus the quarter added below keeps the picture clear of the selection
    // bar, selected or not. With a margin of 5 and a bar of 8, the area starts 5 + 4 + 2 = 11
    // pixels in, past the bar's 8.
    RECT area{cell.left + m.margin + m.bar / 2, cell.top + m.margin, cell.right - m.margin,
              cell.bottom - m.gap - m.card};
    area.left += m.bar / 4;
    area.right -= m.bar / 4;
    // Mode 1 is the quick pass, which makes do with cached bitmaps. The result is kept rather than
    // returned at once so that the card is drawn even when the picture is not ready.
    const bool imageDone = DrawImage(out, area, row, mode == 1);
    // The card's area begins halfway across the selection bar, so it has to be painted after the
    // bar.
    const RECT card{cell.left + m.bar / 2, cell.bottom - m.card, cell.right, cell.bottom};
    const bool cardDone = DrawObjectCard(out, card, row);
    memory.Flush();
    return imageDone && cardDone;
}

// Draws the picture from the back forwards: camera-card strip, composed picture with mask and
// lightened label area, frame, tag text, number label. It returns false only when no usable bitmap
// was obtained; a row with nothing to draw counts as done.
bool CMatchView::DrawImage(CDC* dc, const RECT& area, const ObjectID& row, bool quick)
{
    if (row.IsEmpty() || !m_document.MatchRowHasImage(row))
        return true;
    const int number = m_document.GetMatchImageNumber(row);
    const ObjectID image = m_document.GetMatchImage(row);
    // The row has an image number but no image yet, so the number alone stands in the middle of
    // the area.
    if (image.IsEmpty())
    {
        CFont* old = dc->SelectObject(m_numberFont);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
        RECT r = area;
        dc->DrawText(QString::number(number), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(old);
        return true;
    }
    // The cache is tried first in either mode. On a miss the quick pass gives up here, before
    // anything is drawn, so the number and tag labels are absent too until a full pass.
    BitmapPtr bitmap = m_document.GetCachedBitmap(image, 4);
    if (!bitmap && !quick)
        bitmap = m_document.GetImageBitmap(image, 4);
    if (!bitmap)
        return false;
    const QImage picture = jvxImage::BitmapImage(bitmap.Get());
    if (picture.isNull())
        return false;
    const int w = picture.width();
    const int h = picture.height();
    int bottom = area.bottom;
    if (m_showCameraCards && w > 0 && h > 0)
    {
        // The strip is the bottom fifth of the uncropped picture without the outer tenth at each
        // side. A picture of 400 by 300 gives x 40, y 240, width 360 - 40 = 320 and height 60.
        const QRect strip(w * 10 / 100, h * 80 / 100, w * 90 / 100 - w * 10 / 100, h - h * 80 / 100);
        const int destWidth = (area.right - UnitsX(40)) - (area.left + UnitsX(40));
        if (strip.width() > 0 && strip.height() > 0 && destWidth > 0)
        {
            // Keeps the strip's proportions: 320 by 60 drawn 160 wide becomes 60 * 160 / 320 = 30
            // high.
            const int destHeight = strip.height() * destWidth / strip.width();
            const RECT dest{area.left + UnitsX(40), area.bottom - destHeight, area.right - UnitsX(40),
                            area.bottom};
            QImage card = picture.copy(strip);
            ConvertToScreen(dc, m_document, card);
            dc->DrawImage(dest.left, dest.top, card, dest.right - dest.left, dest.bottom - dest.top);
            RECT frame = dest;
            dc->Draw3dRect(&frame, RGB(64, 64, 64), RGB(255, 255, 255));
            // The main picture has to fit above the strip, with a small space between them.
            // Without a strip, it keeps the whole area.
            bottom = area.bottom - UnitsY(5) - destHeight;
        }
    }
    // p is the visible frame in device coordinates, and the border and labels are placed from it.
    // A strip that uses up the height can leave p empty; then there is nothing more to draw.
    const QRect p = FitInside(QRect(area.left, area.top, area.right - area.left, bottom - area.top), w, h);
    if (p.width() <= 0 || p.height() <= 0)
        return true;
    // The crop turns p into q, where the whole picture goes. Parts of q outside p are lost,
    // because the composed image has just p's size.
    const RECT q = m_document.GetImageViewCropScale(image, ObjectID()).ApplyToRect(RectOf(p));
    QImage background;
    QRect backgroundRect;
    if (BitmapPtr backgroundBitmap = m_document.GetImageBackgroundBitmap(image))
    {
        background = jvxImage::BitmapImage(backgroundBitmap.Get());
        if (!background.isNull())
            backgroundRect = FitAround(p, background.width(), background.height());
    }
    QImage composed = ComposePicture(p, picture, QRectOf(q), background, backgroundRect);
    // The picture and its background as the screen shows them (the mask and the tag label then
    // work on what is shown, as the drawing through the screen's device does).
    ConvertToScreen(dc, m_document, composed);
    if (BitmapPtr mask = m_document.GetImageMaskBitmap(image, false))
    {
        const QImage maskPicture = jvxImage::BitmapImage(mask.Get());
        if (!maskPicture.isNull())
        {
            // The mask follows the cropped picture rather than the frame, so it starts from q.
            QRect maskRect = QRectOf(q);
            const AspectRatios ratios = m_document.GetAspectRatios(IndividualImageType);
            if (ratios.trim)
            {
                const int a = ratios.trimWidth;
                const int b = ratios.trimHeight;
                const bool landscape = p.width() > p.height();
                // Sorting the two sides makes their stored order irrelevant. For 8 and 10, a
                // landscape frame uses 10:8 and any other frame, a square one included, uses 8:10.
                const int longer = std::max(a, b);
                const int shorter = std::min(a, b);
                maskRect =
                    landscape ? FitInside(maskRect, longer, shorter) : FitInside(maskRect, shorter, longer);
            }
            BlendMaskOverWhite(composed, p.topLeft(), maskPicture, maskRect);
        }
    }
    if (m_showTags)
    {
        // The lightened area under the tag label is part of the picture.
        const QString text = m_document.GetImageName(image, GetOptions().showFileExtensions);
        CFont* old = dc->SelectObject(m_tagFont);
        const SIZE extent = dc->GetTextExtent(text);
        dc->SelectObject(old);
        // The name's width plus padding, held inside the picture; a longer name ends in an
        // ellipsis when drawn. This geometry is worked out again for the outline and text below,
        // and the two must stay equal or the lightened area slips from under the label.
        const int width = std::min(p.width() - UnitsX(20), int(extent.cx) + UnitsX(30));
        const int height = extent.cy + UnitsY(10);
        const int left = (p.left() + p.left() + p.width()) / 2 - width / 2;
        const int bottomEdge = p.top() + p.height() - UnitsY(25);
        // Turns device coordinates into the composed image's own. For p at 100,50 sized 200 by 150
        // and a label 66 by 16 whose bottom edge is at 195, left is 200 - 33 = 167 and the
        // rectangle starts at 67,129.
        const QRect label(left - p.left(), bottomEdge - height - p.top(), width, height);
        const auto& lighten = RoundedLighteningTable();
        // The loop writes straight into the scan lines, which check no bounds, so the label is
        // first clipped to the image.
        const QRect inside = label.intersected(QRect(QPoint(0, 0), composed.size()));
        for (int y = inside.top(); y <= inside.bottom(); ++y)
        {
            // Reading a line as QRgb relies on 32 bits per pixel, the format ComposePicture
            // creates.
            auto* line = reinterpret_cast<QRgb*>(composed.scanLine(y));
            for (int x = inside.left(); x <= inside.right(); ++x)
                line[x] = qRgb(lighten[std::size_t(qRed(line[x]))], lighten[std::size_t(qGreen(line[x]))],
                               lighten[std::size_t(qBlue(line[x]))]);
        }
    }
    // The frame and labels are painted directly on the device and must follow this, or the picture
    // would cover them.
    dc->DrawImage(p.left(), p.top(), composed);
    RECT frame = RectOf(p);
    dc->Draw3dRect(&frame, RGB(64, 64, 64), RGB(255, 255, 255));
    if (m_showTags)
    {
        const QString text = m_document.GetImageName(image, GetOptions().showFileExtensions);
        CFont* old = dc->SelectObject(m_tagFont);
        const SIZE extent = dc->GetTextExtent(text);
        const int width = std::min(p.width() - UnitsX(20), int(extent.cx) + UnitsX(30));
        const int height = extent.cy + UnitsY(10);
        const int left = (p.left() + p.left() + p.width()) / 2 - width / 2;
        const int bottomEdge = p.top() + p.height() - UnitsY(25);
        RECT label{left, bottomEdge - height, left + width, bottomEdge};
        OutlineRect(dc, label, RGB(196, 196, 196));
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->DrawText(text, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        dc->SelectObject(old);
    }
    if (m_showNumbers)
    {
        const QString text = QStringLiteral("  %1  ").arg(number);
        CFont* old = dc->SelectObject(m_numberFont);
        const SIZE extent = dc->GetTextExtent(text);
        // The label hangs over the picture's left edge, overlapping it slightly, but goes no
        // further left than a little outside the area. With a character width of 8, a text 30 wide
        // and area.left 11, a picture at 60 gives 60 + 2 - 30 = 32; a picture at 11 would give -17
        // and is held at 11 - 5 = 6.
        const int left = std::max(p.left() + UnitsX(10) - int(extent.cx), area.left - UnitsX(25));
        const int top = p.top() + UnitsY(20);
        RECT label{left, top, left + int(extent.cx), top + UnitsY(80)};
        const int shadow = UnitsX(10);
        FillRect(dc,
                 RECT{label.left + shadow, label.top + shadow, label.right + shadow, label.bottom + shadow},
                 RGB(64, 64, 64));
        // A grey ground marks an image that is switched off.
        FillRect(dc, label, m_document.IsImageOff(image) ? RGB(196, 196, 196) : RGB(255, 255, 255));
        OutlineRect(dc, label, RGB(32, 32, 32));
        RECT textRect{label.left, label.top + 1, label.right, label.bottom + 1};
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->DrawText(text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(old);
    }
    return true;
}

// Draws the card of what the row is matched with; an unmatched row gets none. Every path returns
// true, so the card never makes DrawCell report an unfinished cell.
bool CMatchView::DrawObjectCard(CDC* dc, const RECT& k, const ObjectID& row)
{
    if (row.IsEmpty())
        return true;
    QString text;
    COLORREF fill = RGB(255, 255, 255);
    ObjectIDList rows;
    const ObjectID image = m_document.GetMatchImage(row);
    // The first kind that applies decides text and colour, in the order folder, subject, family,
    // miscellaneous. Only the first three fill `rows`, so a miscellaneous card never gets the
    // primary corner.
    if (m_document.IsMatchedToFolder(row))
    {
        const ObjectID folder = m_document.GetMatchedFolder(row);
        text = m_document.GetFolderListText(folder, image);
        fill = RGB(255, 240, 210);
        rows = m_document.GetFolderMatches(folder);
    }
    else if (m_document.IsMatchedToSubject(row))
    {
        const ObjectID subject = m_document.GetMatchedSubject(row);
        text = m_document.GetSubjectListText(subject, image);
        rows = m_document.GetSubjectMatches(subject);
    }
    else if (m_document.IsMatchedToFamily(row))
    {
        const ObjectID family = m_document.GetMatchedFamily(row);
        text = m_document.GetFamilyListText(family, image);
        fill = RGB(175, 205, 220);
        rows = m_document.GetFamilyMatches(family);
    }
    else if (m_document.IsMatchedToMisc(row))
    {
        text = m_document.GetMatchMiscText(row);
        fill = RGB(230, 255, 240);
    }
    else
        return true;

    bool primaryFound = false;
    bool isPrimary = false;
    if (rows.size() > 1)
    {
        // The setting decides from which end the rows are searched, and the first primary row met
        // is the one that counts. If B and C of A, B, C are both marked, the forward search takes
        // B and the backward one C.
        if (m_document.IsPrimaryImageFirst())
        {
            for (const ObjectID& r : rows)
            {
                if (m_document.IsMatchPrimary(r))
                {
                    primaryFound = true;
                    isPrimary = r.Text() == row.Text();
                    break;
                }
            }
        }
        else
        {
            for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            {
                if (m_document.IsMatchPrimary(*it))
                {
                    primaryFound = true;
                    isPrimary = it->Text() == row.Text();
                    break;
                }
            }
        }
    }
    RECT card{k.left + UnitsX(10), k.top + UnitsY(10), k.right - UnitsX(15), k.bottom - UnitsY(30)};
    const bool rowLocked = m_document.IsMatchLocked(row);
    // A card that can still be changed looks raised: it moves up and left, and its shadow lies as
    // far down and right of the resting place, hence twice the shift from the moved card. A lock
    // on the table or the row leaves the card flat.
    if (!m_document.IsMatchTableLocked() && !rowLocked)
    {
        const int shiftX = LOWORD(uintptr_t(GetDialogBaseUnits())) * 3 / 16;
        const int shiftY = HIWORD(uintptr_t(GetDialogBaseUnits())) * 3 / 32;
        card = RECT{card.left - shiftX, card.top - shiftY, card.right - shiftX, card.bottom - shiftY};
        FillRect(dc,
                 RECT{card.left + 2 * shiftX, card.top + 2 * shiftY, card.right + 2 * shiftX,
                      card.bottom + 2 * shiftY},
                 RGB(64, 64, 64));
    }
    FillRect(dc, card, fill);
    OutlineRect(dc, card, RGB(32, 32, 32));
    RECT textRect{card.left + UnitsX(20), card.top, card.right - UnitsX(20), card.bottom};
    CFont* old = dc->SelectObject(m_cardFont);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc->SelectObject(old);
    if (rows.size() > 1)
    {
        // Dark means this row is the primary one, grey that another row of the same match is, and
        // red that none is.
        const COLORREF corner =
            isPrimary ? RGB(32, 32, 32) : (primaryFound ? RGB(196, 196, 196) : RGB(255, 96, 96));
        // The right and bottom edges of a rectangle are exclusive, so the triangle's corner sits
        // one pixel inside them.
        const POINT points[3] = {{card.right - 1, card.bottom - 1},
                                 {card.right - UnitsX(60) - 1, card.bottom - 1},
                                 {card.right - 1, card.bottom - UnitsY(60) - 1}};
        CBrush brush(corner);
        CPen pen(PS_SOLID, 1, corner);
        CBrush* oldBrush = dc->SelectObject(&brush);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Polygon(points, 3);
        // The old brush and pen go back before the local ones are destroyed at the end of the
        // block.
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    // The dark tab on top of the card shows the row's own lock; a locked table alone gives a flat
    // card without it.
    if (rowLocked)
    {
        const int width = UnitsX(80);
        const int left = (card.left + card.right) / 2 - width / 2;
        FillRect(dc, RECT{left, card.top - UnitsY(30), left + width, card.top}, RGB(32, 32, 32));
    }
    return true;
}
