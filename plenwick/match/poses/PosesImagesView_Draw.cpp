// How the poses images view paints one cell: the picture fitted to the job's aspect ratio, with
// its crop, background and mask, the image number and tag labels, the primary corner, and the
// label of the image's poses below it. Distances are in dialog units of the system dialog font.
#include "plenwick/document/TheDocument.h"
#include "plenwick/images/CellGeometry.h"
#include "plenwick/imaging/render/ScreenColours.h"
#include "plenwick/match/poses/PosesImagesView.h"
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
// Converts tenths of a horizontal dialog unit to pixels. A unit is a quarter of the base width,
// hence the divisor 40: with a base width of 8, UnitsX(15) is 8 * 15 / 40 = 3 pixels. The integer
// division rounds down, so small distances can become 0.
int UnitsX(int tenths)
{
    return LOWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 40;
}

// The vertical unit is an eighth of the base height, hence 80: with a base height of 16,
// UnitsY(95) is 19 pixels.
int UnitsY(int tenths)
{
    return HIWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 80;
}

void Fill(CDC* dc, const RECT& r, COLORREF colour)
{
    dc->FillSolidRect(&r, colour);
}

} // namespace

// Paints the cell into a memory DC from back to front: ground, selection frame, image, pose label.
// For a cell with an image, the result is TRUE only if DrawImage reports the image as done and
// there is no pose label to draw.
BOOL CPosesImagesView::DrawCell(COwnerCellCtl* ctl, CDC* dc, int index, const RECT& cell, const RECT&,
                                int mode)
{
    CMemDC memory(dc, cell);
    CDC* out = &memory;
    const bool hasObject = m_shown.kind != 0 && !m_shown.id.IsEmpty();
    out->FillSolidRect(&cell, hasObject ? RGB(208, 208, 208) : RGB(224, 224, 224));
    // Index -1 stands for a cell without an image, so it gets the ground colour alone and leaves
    // before the index is used for a lookup.
    if (index == -1)
    {
        memory.Flush();
        return TRUE;
    }
    const ObjectID image = ImageOfCell(index);
    if (ctl->IsCellSelected(COwnerCellCtl::CELLREF::Index(index)))
    {
        const int bx = UnitsX(15);
        const int by = UnitsY(15);
        const RECT f{cell.left + bx, cell.top + by, cell.right - bx, cell.bottom - by};
        Fill(out, RECT{f.left, f.top, f.right, f.top + by}, RGB(0, 0, 0));
        Fill(out, RECT{f.left, f.bottom - by, f.right, f.bottom}, RGB(0, 0, 0));
        Fill(out, RECT{f.left, f.top, f.left + bx, f.bottom}, RGB(0, 0, 0));
        Fill(out, RECT{f.right - bx, f.top, f.right, f.bottom}, RGB(0, 0, 0));
    }
    // The same vertical measure is the margin on all four sides. With a base height of 16, the
    // margin is 11, the gap 4 and the label 19 pixels, so in a cell 200 pixels high the image area
    // ends at 166 and the label band runs from 170 to 189.
    const int m = UnitsY(55);
    const int gap = UnitsY(20);
    const int labelHeight = UnitsY(95);
    const RECT area{cell.left + m, cell.top + m, cell.right - m, cell.bottom - m - gap - labelHeight};
    // Mode 1 asks for a quick pass, in which the picture is taken from the cache or left out.
    const bool imageDone = DrawImage(out, area, image, mode == 1);
    const RECT band{cell.left, cell.bottom - m - labelHeight, cell.right, cell.bottom - m};
    const bool noLabel = DrawPoseLabel(out, band, image);
    memory.Flush();
    return imageDone && noLabel;
}

// Returns true if the image has no poses and nothing was drawn, false once a label is painted.
// DrawCell relies on this sense when it combines the two results.
bool CPosesImagesView::DrawPoseLabel(CDC* dc, const RECT& band, const ObjectID& image)
{
    QStringList poses;
    for (const QString& pose : m_document.GetImagePoses(image))
        poses << pose;
    const QString text = poses.join(QStringLiteral(" \u00B7 "));
    if (text.isEmpty())
        return true;
    // The font must be selected before the text is measured, because the box takes its width from
    // the extent.
    CFont* old = dc->SelectObject(m_labelFont);
    const SIZE extent = dc->GetTextExtent(text);
    RECT box{band.left + (band.right - band.left - int(extent.cx)) / 2, band.top, 0, band.bottom};
    box.right = box.left + int(extent.cx);
    box.left -= UnitsX(30);
    box.right += UnitsX(30);
    box.top += UnitsY(7);
    box.bottom -= UnitsY(7);
    const int sx = UnitsX(7);
    const int sy = UnitsY(7);
    // The box moves up and left by 0.7 units and its shadow lies 1.5 units down and right of it,
    // so that box and shadow together sit roughly centred in the band.
    box = RECT{box.left - sx, box.top - sy, box.right - sx, box.bottom - sy};
    const int shadowX = UnitsX(15);
    const int shadowY = UnitsY(15);
    // The shadow goes first, so that the white box covers all but its right and bottom edges.
    Fill(dc, RECT{box.left + shadowX, box.top + shadowY, box.right + shadowX, box.bottom + shadowY},
         RGB(64, 64, 64));
    dc->FillSolidRect(&box, RGB(255, 255, 255));
    OutlineRect(dc, box, RGB(128, 128, 128));
    RECT textRect{box.left + UnitsX(30), box.top, box.right - UnitsX(30), box.bottom};
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->SelectObject(old);
    return false;
}

// Composes picture, background, mask and tag ground in an off-screen image, copies that to the DC,
// then draws frame, number, corner and tag text on top. Returns false if no picture could be had,
// in which case not even the frame is drawn.
bool CPosesImagesView::DrawImage(CDC* dc, const RECT& area, const ObjectID& image, bool quick)
{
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
    const AspectRatios ratios = m_document.GetAspectRatios(IndividualImageType);
    const QRect a = QRectOf(area);
    const auto [rw, rh] = FindClosestAspectRatio(ratios, w, h, true);
    const QRect f = FitInside(a, rw, rh);
    // An area too small for a frame counts as done, since there is nothing to paint at this size.
    if (f.width() <= 0 || f.height() <= 0)
        return true;
    const QRect p = FitAround(f, w, h);
    QImage background;
    QRect backgroundRect;
    // A background that is missing or unreadable leaves the white ground showing instead.
    if (BitmapPtr backgroundBitmap = m_document.GetImageBackgroundBitmap(image))
    {
        background = jvxImage::BitmapImage(backgroundBitmap.Get());
        if (!background.isNull() && background.width() > 0 && background.height() > 0)
            backgroundRect = FitAround(f, background.width(), background.height());
        else
            background = QImage();
    }
    // The crop applies to the picture and, through q, to the mask; the background keeps its own
    // rectangle.
    const QRect q = QRectOf(m_document.GetImageViewCropScale(image, ObjectID()).ApplyToRect(RectOf(p)));
    // The frame's picture on a white ground, clipped to the frame.
    QImage composed(f.size(), QImage::Format_RGB32);
    composed.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of the composed image are changed
        // directly.
        QPainter painter(&composed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The rectangles are in cell coordinates while the composed image starts at 0,0, so the
        // frame's corner is shifted to the origin.
        painter.translate(-f.topLeft());
        if (!background.isNull())
            painter.drawImage(backgroundRect, background);
        painter.drawImage(q, picture);
    }
    // As the screen's device draws the picture and its background, before the mask and the tag.
    ConvertToScreen(dc, m_document, composed);
    if (BitmapPtr mask = m_document.GetImageMaskBitmap(image, false))
    {
        const QImage maskPicture = jvxImage::BitmapImage(mask.Get());
        if (!maskPicture.isNull())
        {
            QRect maskRect = q;
            // The trim proportions are turned to match the frame: a trim of 8 x 10 gives a mask of
            // 10 x 8 in a landscape frame and 8 x 10 in a portrait or square one.
            if (ratios.trim)
            {
                const int longer = std::max(ratios.trimWidth, ratios.trimHeight);
                const int shorter = std::min(ratios.trimWidth, ratios.trimHeight);
                maskRect =
                    f.width() > f.height() ? FitInside(q, longer, shorter) : FitInside(q, shorter, longer);
            }
            BlendMaskOverWhite(composed, f.topLeft(), maskPicture, maskRect);
        }
    }
    QString tag;
    QRect tagLabel;
    // The tag's ground is lightened in the composed image and so must be worked out before the
    // copy to the DC; its outline and text follow at the end.
    if (m_showTags)
    {
        tag = m_document.GetImageName(image, GetOptions().showFileExtensions);
        CFont* old = dc->SelectObject(m_tagFont);
        const SIZE extent = dc->GetTextExtent(tag);
        dc->SelectObject(old);
        // The tag leaves at least 16 units of the frame's width free. With a base width of 8 that
        // is 32 pixels, so a frame 100 wide limits it to 68; a frame 30 wide gives -2, which
        // becomes 0 below and suppresses the tag.
        const int width = std::min(f.width() - UnitsX(160), int(extent.cx) + UnitsX(30));
        const int height = int(extent.cy) + UnitsY(15);
        const int left = (f.left() + f.left() + f.width()) / 2 - width / 2;
        const int top = f.top() + f.height() - height - UnitsY(30);
        tagLabel = QRect(left, top, std::max(0, width), height);
        const auto& lighten = RoundedLighteningTable();
        // Clipping to the composed image keeps the scan line access within its pixels.
        const QRect inside =
            tagLabel.translated(-f.topLeft()).intersected(QRect(QPoint(0, 0), composed.size()));
        // QRect's bottom and right are inclusive, hence <=; an empty intersection runs no pass.
        for (int y = inside.top(); y <= inside.bottom(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(composed.scanLine(y));
            for (int x = inside.left(); x <= inside.right(); ++x)
                line[x] = qRgb(lighten[std::size_t(qRed(line[x]))], lighten[std::size_t(qGreen(line[x]))],
                               lighten[std::size_t(qBlue(line[x]))]);
        }
    }
    dc->DrawImage(f.left(), f.top(), composed);
    RECT frame = RectOf(f);
    dc->Draw3dRect(&frame, RGB(64, 64, 64), RGB(255, 255, 255));
    if (m_showNumbers)
    {
        const QString text = QStringLiteral("  %1  ").arg(m_document.GetImageNumber(image));
        CFont* old = dc->SelectObject(m_numberFont);
        const SIZE extent = dc->GetTextExtent(text);
        // The number label hangs out to the left, overlapping the frame by one unit, but goes no
        // further than 2.5 units left of the image area. With a base width of 8, area.left 11 and
        // a text 30 wide, a frame at 40 puts it at 12, and a frame at 11 puts it at 6.
        const int left = std::max(f.left() + UnitsX(10) - int(extent.cx), int(area.left) - UnitsX(25));
        const int top = f.top() + UnitsY(20);
        const RECT label{left, top, left + int(extent.cx), top + UnitsY(80)};
        Fill(dc,
             RECT{label.left + UnitsX(10), label.top + UnitsY(10), label.right + UnitsX(10),
                  label.bottom + UnitsY(10)},
             RGB(64, 64, 64));
        dc->FillSolidRect(&label, m_document.IsImageOff(image) ? RGB(196, 196, 196) : RGB(255, 255, 255));
        OutlineRect(dc, label, RGB(128, 128, 128));
        RECT textRect{label.left, label.top + 1, label.right, label.bottom + 1};
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->DrawText(text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(old);
    }
    const ObjectIDList rows = m_document.GetMatchesForObject(m_shown);
    // The corner tells images apart, so an object with a single match gets none. Red means that no
    // row is primary, near black marks the primary image and grey the others.
    if (rows.size() > 1)
    {
        const ObjectID primary = PrimaryRow();
        const ObjectID own = m_document.GetImageMatchRow(image);
        const COLORREF corner =
            primary.IsEmpty() ? RGB(255, 96, 96) : (primary == own ? RGB(32, 32, 32) : RGB(196, 196, 196));
        const POINT points[3] = {{f.left() + f.width() - 1, f.top() + f.height() - 1},
                                 {f.left() + f.width() - UnitsX(85) - 1, f.top() + f.height() - 1},
                                 {f.left() + f.width() - 1, f.top() + f.height() - UnitsY(85) - 1}};
        CBrush brush(corner);
        CPen pen(PS_SOLID, 1, corner);
        CBrush* oldBrush = dc->SelectObject(&brush);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Polygon(points, 3);
        CPen white(PS_SOLID, 1, RGB(255, 255, 255));
        // The pen returned here is the local one; the DC's original is already in oldPen and is
        // put back below, before the local pens and brush are destroyed.
        dc->SelectObject(&white);
        dc->MoveTo(points[1].x, points[1].y);
        dc->LineTo(points[2].x, points[2].y);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    if (m_showTags && tagLabel.width() > 0)
    {
        CFont* old = dc->SelectObject(m_tagFont);
        RECT label = RectOf(tagLabel);
        OutlineRect(dc, label, RGB(196, 196, 196));
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->DrawText(tag, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        dc->SelectObject(old);
    }
    return true;
}

// Finds the primary match row of the shown object, or an empty ID if there is none. If several
// rows are marked, the document's setting decides: with B and C marked among A, B, C, the result
// is B when the first counts and C otherwise.
ObjectID CPosesImagesView::PrimaryRow() const
{
    const ObjectIDList rows = m_document.GetMatchesForObject(m_shown);
    if (m_document.IsPrimaryImageFirst())
    {
        for (const ObjectID& row : rows)
            if (m_document.IsMatchPrimary(row))
                return row;
    }
    else
    {
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            if (m_document.IsMatchPrimary(*it))
                return *it;
    }
    return ObjectID();
}
