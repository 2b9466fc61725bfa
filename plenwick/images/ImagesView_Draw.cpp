// CImagesView: the drawing of one cell: background and frame, the picture with its crop, mask
// and background, the overlays of the current tool, the file-name label and the caption.
#include "plenwick/images/ImagesView.h"

#include "platform/com/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IBitmapSample.h"
#include "platform/keyer/IChromaKeyer.h"
#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/color/IcmSourceSpace.h"
#include "plenwick/images/CellGeometry.h"
#include "plenwick/images/ImagesLogInternal.h"
#include "plenwick/settings/Options.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/render/RenderDevice.h"
#include "shared/window/MemDC.h"
#include "shared/window/SystemInfo.h"

#include <QImage>

#include <algorithm>
#include <exception>

namespace
{
// The picture's share of a cell: a margin on three sides, and one text line kept free at the
// bottom, where DrawCell puts the caption. A very small cell can give an empty or inverted
// rectangle, which DrawNormalPicture tests for.
RECT ImageAreaOf(const RECT& cell)
{
    return RECT{cell.left + CellMargin(), cell.top + CellMargin(), cell.right - CellMargin(),
                cell.bottom - CellLineHeight()};
}

// If either dimension cannot be read, both come back as 0, so a caller never has to deal with half
// a size.
SIZE BitmapSize(jvxImage::IBitmap* bitmap)
{
    LONG width = 0, height = 0;
    if (FAILED(bitmap->GetWidth(&width)) || FAILED(bitmap->GetHeight(&height)))
        return SIZE{0, 0};
    return SIZE{width, height};
}

// A picture with a mask of its own (a keyed one) lets the ground show through.
bool BitmapHasMask(jvxImage::IBitmap* bitmap)
{
    // A failed query counts as no mask.
    BOOL hasMask = FALSE;
    return SUCCEEDED(bitmap->GetHasMask(&hasMask)) && hasMask;
}

// Dialog units are a quarter of the base width, which is the low word. With a base width of 8, 2
// units give int(2 * 8 / 4) = 4 pixels. The double operand keeps fractions until the final
// truncation.
int HorizontalDialogUnits(double units)
{
    return int(units * (GetDialogBaseUnits() & 0xFFFF) / 4);
}

// Vertically a dialog unit is an eighth of the base height, the high word. With a base height of
// 16, 2.5 units give 5 pixels.
int VerticalDialogUnits(double units)
{
    return int(units * ((GetDialogBaseUnits() >> 16) & 0xFFFF) / 8);
}

// The picture area filled white and hatched in `hatch`: where the picture leaves it uncovered.
void FillHatched(CDC* dc, const RECT& area, COLORREF ground, COLORREF hatch)
{
    dc->FillSolidRect(&area, ground);
    CBrush brush;
    brush.CreateHatchBrush(HS_DIAGCROSS, hatch);
    // A hatch brush fills the gaps between its lines with the background colour in opaque mode.
    // Transparent mode keeps the ground just painted visible there.
    const int mode = dc->SetBkMode(TRANSPARENT);
    dc->FillRect(&area, &brush);
    dc->SetBkMode(mode);
}

// Draws an engine bitmap stretched into `target` through the screen's render device: in the
// job's space of individual images when a document is given, else as sRGB. A space that cannot
// be resolved draws the picture as it is.
void DrawBitmap(CDC* dc, jvxImage::IBitmap* bitmap, const RECT& target, CTheDocument* document = nullptr)
{
    // An inverted or empty target is a normal case for tiny cells and draws nothing.
    if (!bitmap || target.right <= target.left || target.bottom <= target.top)
        return;
    try
    {
        LONG width = 0, height = 0;
        bitmap->GetWidth(&width);
        bitmap->GetHeight(&height);
        // The whole bitmap is the source. Cropping and zooming come from a target larger than the
        // canvas, whose bounds or clip region cut off the rest.
        const RECT source{0, 0, width, height};
        DisplayDevice device(dc);
        DocSourceSpace job(document);
        sRgbSourceSpace srgb;
        // Both spaces are built inside the try block, so an exception from either one leads to the
        // plain drawing below.
        IcmSourceSpace& space = document ? static_cast<IcmSourceSpace&>(job) : srgb;
        if (SUCCEEDED(device.DrawBitmap(space, bitmap, &target, &source, SRCCOPY)))
            return;
    }
    catch (const std::exception& e)
    {
        qCWarning(ImagesLog()) << "a picture is drawn without colour management:" << e.what();
    }
    // Reached after an exception and also after a failed result from the device; the second case
    // leaves no log entry.
    const QImage image = jvxImage::BitmapImage(bitmap);
    if (image.isNull())
        return;
    dc->DrawImage(target.left, target.top, image, target.right - target.left, target.bottom - target.top);
}

// A white triangle outlined in the frame's colour, so it stands out on dark pictures as well. The
// old pen and brush are selected back before the local ones are destroyed, because GDI objects
// must not be deleted while selected.
void DrawMarkerTriangle(CDC* dc, const POINT (&points)[3], COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Polygon(points, 3);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// A solid line takes one pass. Otherwise a black line is drawn first and a dotted one in the given
// colour over it, so that black and colour alternate and the line can be seen on light and dark
// pictures.
void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour, bool solid)
{
    if (solid)
    {
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
        dc->SelectObject(old);
        return;
    }
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&black);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    CPen dotted(PS_DOT, 1, colour);
    // The returned pen is ignored on purpose: it is the black one, while `old` still holds the pen
    // that the context came with.
    dc->SelectObject(&dotted);
    // In opaque mode the gaps between the dots would be painted with the background colour and
    // hide the black line.
    const int mode = dc->SetBkMode(TRANSPARENT);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SetBkMode(mode);
    dc->SelectObject(old);
}
} // namespace

// Paints one cell. A negative index is a place without an image: it gets the void colour and an
// unselected frame. The result is FALSE when the picture is still to be drawn, for instance when a
// quick pass finds no cached bitmap; background, frame and caption are painted even then.
BOOL CImagesView::DrawCell(COwnerCellCtl*, CDC* dc, int index, const RECT& cell, const RECT& clip, int mode)
{
    if (index < 0)
    {
        dc->FillSolidRect(&clip, m_colorVoid);
        COwnerCellCtl::DrawCellFrame(dc, cell, FALSE, FALSE);
        return TRUE;
    }
    const ObjectID id = GetCellImageId(index);
    const bool selected = m_list.IsCellSelected(COwnerCellCtl::CELLREF::Index(index)) != 0;
    // From here on the cell is drawn through `memory` and not through `dc`. Flush stands after the
    // catch block, so it also runs for a cell whose drawing was broken off.
    CMemDC memory(dc, clip);
    memory.FillSolidRect(&clip, selected ? m_colorSelected : m_colorBackground);
    COwnerCellCtl::DrawCellFrame(&memory, cell, TRUE, selected ? TRUE : FALSE);
    BOOL done = TRUE;
    try
    {
        // An exception here skips the caption as well, and the cell then counts as done.
        done = DrawPicture(&memory, cell, id, mode == COwnerCellCtl::QuickDraw);
        // The strip below the picture area, one pixel inside the cell's frame. With a cell bottom
        // of 200 and a line height of 20, the picture area ends at 180 and the caption runs from
        // 181 to 199.
        const RECT caption{cell.left + 1, cell.bottom - CellLineHeight() + 1, cell.right - 1,
                           cell.bottom - 1};
        DrawCaption(&memory, caption, id);
    }
    catch (...)
    {
        // A cell that cannot be drawn stays as far as it got; painting goes on.
        done = TRUE;
    }
    memory.Flush();
    return done;
}

BOOL CImagesView::DrawPicture(CDC* dc, const RECT& cell, const ObjectID& id, bool quick)
{
    // The default branch also serves tools 0 and 1, which DrawNormalPicture tells apart for its
    // frame and its guides.
    switch (m_CurrentTool)
    {
    case 3:
        return DrawChromaKeyPicture(dc, cell, id, quick);
    case 4:
        return DrawHeightsPicture(dc, cell, id, quick);
    default:
        return DrawNormalPicture(dc, cell, id, quick);
    }
}

// Has three outcomes. A bitmap means it can be drawn. Null with `unavailable` false means that a
// quick pass found nothing in the cache and the cell must be drawn again. Null with `unavailable`
// true means there is nothing to draw, so the callers report the cell as finished.
BitmapPtr CImagesView::FetchBitmap(const ObjectID& id, int kind, bool quick, bool& unavailable)
{
    unavailable = false;
    // Checked before the document is asked, so that a broken picture is not read again, and its
    // message not repeated, at each repaint.
    if (m_unreadable.count(id))
    {
        unavailable = true;
        return nullptr;
    }
    CTheDocument& doc = Doc();
    QString reason;
    try
    {
        // An empty image is no error: it is not entered in m_unreadable and gives no message.
        if (doc.IsImageEmpty(id))
        {
            unavailable = true;
            return nullptr;
        }
        if (BitmapPtr cached = doc.GetCachedBitmap(id, kind))
            return cached;
        // A quick pass stops before the call that may have to load the picture. This must not
        // count as unavailable, or the cell would be taken as finished without its picture.
        if (quick)
            return nullptr;
        // A null result without an exception goes on to the failure handling below, where the
        // message then has no reason attached.
        if (BitmapPtr bitmap = doc.GetImageBitmap(id, kind))
            return bitmap;
    }
    catch (const std::exception& e)
    {
        reason = QString::fromLocal8Bit(e.what());
    }
    catch (...)
    {
        reason = QStringLiteral("unknown error");
    }
    // The cell shows its placeholder from now on, until the image changes.
    m_unreadable.insert(id);
    unavailable = true;
    int number = -1;
    // The lookup has a try block of its own, so that a second failure cannot suppress the message;
    // the number then stays -1.
    try
    {
        number = doc.GetImageNumber(id);
    }
    catch (...)
    {
    }
    QString text = QStringLiteral("The picture of image %1 cannot be read").arg(number);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    ShowStatus(text);
    return nullptr;
}

// With tools 1, 3 and 4 the picture keeps its own proportions and is seen whole. Otherwise the
// closest of the document's ratios for individual images shapes the picture area, and the picture
// is cut to it.
SIZE CImagesView::GetDisplayAspect(int width, int height) const
{
    if (m_CurrentTool == 1 || m_CurrentTool == 3 || m_CurrentTool == 4)
        return SIZE{width, height};
    const auto pair = FindClosestAspectRatio(
        GetDocument()->GetAspectRatios(CTheDocument::IndividualImageType()), width, height, true);
    return SIZE{pair.first, pair.second};
}

// Works from the outside in: the cell gives the area, the display aspect gives the picture area
// within it, and the crop gives the picture's rectangle, which may overhang that area or fall
// short of it. The pixels are composed in `screen` and copied once; lines, guides and label are
// then drawn on top in the cell's coordinates.
BOOL CImagesView::DrawNormalPicture(CDC* dc, const RECT& cell, const ObjectID& id, bool quick)
{
    bool unavailable = false;
    BitmapPtr bitmap = FetchBitmap(id, 4, quick, unavailable);
    if (!bitmap)
        return unavailable ? TRUE : FALSE;
    CTheDocument& doc = Doc();
    const SIZE size = BitmapSize(bitmap.Get());
    if (size.cx <= 0 || size.cy <= 0)
        return TRUE;
    const RECT area = ImageAreaOf(cell);
    if (area.right <= area.left || area.bottom <= area.top)
        return TRUE;
    const SIZE aspect = GetDisplayAspect(size.cx, size.cy);
    const RECT pictureArea = RectOf(FitInside(QRectOf(area), aspect.cx, aspect.cy));
    // The picture is first fitted around the picture area by its own size; the crop's movement and
    // scaling then apply to that rectangle.
    const RECT uncropped = RectOf(FitAround(QRectOf(pictureArea), size.cx, size.cy));
    const CropScale cropScale = doc.GetImageViewCropScale(id, m_ViewName);
    const RECT picture = cropScale.ApplyToRect(uncropped);

    // The picture area is composed apart and copied once: hatched ground, background, picture
    // (through the mask), and the head guide's fading.
    const int aw = pictureArea.right - pictureArea.left, ah = pictureArea.bottom - pictureArea.top;
    if (aw <= 0 || ah <= 0)
        return TRUE;
    // The mask can be null even when it is switched on; the picture is then drawn unmasked.
    BitmapPtr mask = doc.IsImageMaskOn(id) ? doc.GetImageMaskBitmap(id, false) : BitmapPtr();
    QImage screen(aw, ah, QImage::Format_RGB32);
    // The hatch shows only where the picture leaves the area uncovered, or through a mask.
    const bool covered = picture.left <= pictureArea.left && picture.top <= pictureArea.top &&
                         picture.right >= pictureArea.right && picture.bottom >= pictureArea.bottom;
    // A new QImage has undefined pixels, so the hatch may be left out only if the picture is sure
    // to overwrite every one of them: no mask of either kind and full cover.
    if (mask || !covered || BitmapHasMask(bitmap.Get()))
    {
        CDC canvas(&screen);
        // The shifted origin lets the drawing use the cell's coordinates: with pictureArea.left at
        // 40, x = 40 lands in column 0 of the image. The other canvases here need the same shift
        // to line up.
        canvas.SetViewportOrg(-pictureArea.left, -pictureArea.top);
        FillHatched(&canvas, pictureArea, RGB(255, 255, 255), RGB(0xC0, 0xC0, 0xC0));
    }
    BitmapPtr background = doc.GetImageBackgroundBitmap(id);
    auto drawContent = [&](QImage& target)
    {
        CDC canvas(&target);
        canvas.SetViewportOrg(-pictureArea.left, -pictureArea.top);
        if (background)
        {
            // The background is fitted to the picture area by its own size, so the crop moves the
            // picture over a background that stays in place.
            const SIZE bs = BitmapSize(background.Get());
            DrawBitmap(&canvas, background.Get(), RectOf(FitAround(QRectOf(pictureArea), bs.cx, bs.cy)),
                       &Doc());
        }
        DrawBitmap(&canvas, bitmap.Get(), picture, &Doc());
    };
    if (!mask)
    {
        drawContent(screen);
    }
    else
    {
        // Picture and background are first drawn together on white, so the mask cuts both of them.
        QImage content(aw, ah, QImage::Format_RGB32);
        content.fill(Qt::white);
        drawContent(content);
        QImage maskImage(aw, ah, QImage::Format_RGB32);
        // White stands for masked out. Where the mask bitmap does not reach, the hatched ground
        // therefore remains.
        maskImage.fill(Qt::white);
        {
            CDC canvas(&maskImage);
            canvas.SetViewportOrg(-pictureArea.left, -pictureArea.top);
            // The mask takes the picture's rectangle so that it follows the crop. Without a
            // document it is drawn as sRGB and not in the job's colour space.
            DrawBitmap(&canvas, mask.Get(), picture);
        }
        const auto& multiply = MultiplicationTable();
        for (int y = 0; y < ah; ++y)
        {
            uint8_t* out = screen.scanLine(y);
            const uint8_t* in = content.constScanLine(y);
            const uint8_t* m = maskImage.constScanLine(y);
            // Blends byte by byte, the content weighted by 255 - m and the hatched ground by m. A
            // black mask byte keeps the content, a white one the ground, and m = 51 weighs them
            // 204 to 51. The weights add up to 255, so the sum stays within a byte.
            for (int x = 0; x < aw * 4; ++x)
                out[x] = uint8_t(multiply[in[x]][255 - m[x]] + multiply[out[x]][m[x]]);
        }
    }

    const AspectRatios ratios =
        m_CurrentTool == 1 ? doc.GetAspectRatios(CTheDocument::IndividualImageType()) : AspectRatios();
    const HeadGuideSettings& guide = GetHeadGuideSettings();
    // The reference rectangle of the crop guides: the crop's own ratio centred in the picture
    // area, else the picture area.
    RECT reference = pictureArea;
    if (cropScale.fit && cropScale.fitWidth > 0 && cropScale.fitHeight > 0)
    {
        const auto pair = OrientLike(cropScale.fitWidth, cropScale.fitHeight, size.cx, size.cy);
        reference = RectOf(FitInside(QRectOf(pictureArea), pair.first, pair.second));
    }
    RECT oval{0, 0, 0, 0};
    const bool showOval = m_CurrentTool == 1 && ratios.headGuide;
    if (showOval)
    {
        const float l = float(reference.left), t = float(reference.top), r = float(reference.right);
        const float H = float(reference.bottom - reference.top);
        // The head positions are fractions of the reference rectangle. With a reference 300 wide
        // and 400 high at 0,0, top 0.25, bottom 0.75, centre 0.5 and an oval of 3:4, h is 200, w
        // is 200 * 3 / 4 = 150, and the oval starts at 75,100. An oval height of 0 gives a circle.
        const int h = int((ratios.headBottom - ratios.headTop) * H);
        const int w = ratios.ovalHeight > 0 ? h * ratios.ovalWidth / ratios.ovalHeight : h;
        oval.left = int(l + ratios.headCentre * (r - l) - float(w / 2));
        oval.top = int(t + ratios.headTop * H);
        oval.right = oval.left + w;
        oval.bottom = oval.top + h;
        // Both sizes must be positive because their halves are divisors in the ellipse test below.
        if (guide.fadeOn && w > 0 && h > 0)
        {
            // The percentage becomes a share of 255: 50 gives 127. A channel value of 100 then
            // turns into 100 * 128 / 255 + 127 = 177, while 255 stays 255, so the surroundings
            // fade towards white.
            const int s = int(guide.fadeAmount / 100.0 * 255);
            // The oval is in cell coordinates but the loop runs over `screen`, hence the
            // subtraction.
            const double cx = (oval.left + oval.right) / 2.0 - pictureArea.left;
            const double cy = (oval.top + oval.bottom) / 2.0 - pictureArea.top;
            const double rx = w / 2.0, ry = h / 2.0;
            for (int y = 0; y < ah; ++y)
            {
                uint8_t* row = screen.scanLine(y);
                const double dy = (y + 0.5 - cy) / ry;
                for (int x = 0; x < aw; ++x)
                {
                    const double dx = (x + 0.5 - cx) / rx;
                    // Pixels inside the ellipse, measured at their centres, keep their colour.
                    if (dx * dx + dy * dy <= 1.0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        row[x * 4 + c] = uint8_t(row[x * 4 + c] * (255 - s) / 255 + s);
                }
            }
        }
    }
    // The fading had to be finished in `screen` before this copy; whatever is drawn from here on
    // keeps its full colour.
    dc->DrawImage(pictureArea.left, pictureArea.top, screen);
    DrawFaceLines(dc, pictureArea, picture, id);

    // Dark at the top and left and white at the bottom and right, which makes the area look
    // sunken. It surrounds the whole area, not just the picture.
    if (m_CurrentTool == 0)
        dc->Draw3dRect(&area, RGB(0x40, 0x40, 0x40), RGB(255, 255, 255));
    if (m_CurrentTool == 1)
    {
        if (showOval && guide.lineType != 0)
        {
            // Ellipse fills its inside with the current brush; the null brush keeps the picture
            // visible within the outline.
            CBrush* oldBrush = static_cast<CBrush*>(dc->SelectStockObject(NULL_BRUSH));
            if (guide.lineType == 1)
            {
                CPen black(PS_SOLID, 1, RGB(0, 0, 0));
                CPen* old = dc->SelectObject(&black);
                dc->Ellipse(&oval);
                CPen dotted(PS_DOT, 1, guide.lineColor);
                dc->SelectObject(&dotted);
                const int mode = dc->SetBkMode(TRANSPARENT);
                dc->Ellipse(&oval);
                dc->SetBkMode(mode);
                dc->SelectObject(old);
            }
            else
            {
                CPen pen(PS_SOLID, 1, guide.lineColor);
                CPen* old = dc->SelectObject(&pen);
                dc->Ellipse(&oval);
                dc->SelectObject(old);
            }
            dc->SelectObject(oldBrush);
        }
        DrawCropGuides(dc, reference, pictureArea, picture, ratios, size.cx, size.cy);
    }
    // Comes last because the label lightens the pixels already drawn under it.
    if (GetOptions().showFileNames)
        DrawFileNameLabel(dc, area, id);
    return TRUE;
}

// Collects the frames first, then draws all the lines, then all the triangles, so that no line
// crosses a triangle. The width and height are the bitmap's own and decide which way round each
// ratio is used.
void CImagesView::DrawCropGuides(CDC* dc, const RECT& reference, const RECT&, const RECT& picture,
                                 const AspectRatios& ratios, int width, int height)
{
    const int margin = CellMargin();
    std::vector<std::pair<RECT, COLORREF>> frames;
    // Runs backwards so that the first entry is drawn last and lies on top where frames coincide.
    for (int i = int(ratios.entries.size()) - 1; i >= 0; --i)
    {
        const AspectRatios::Entry& entry = ratios.entries[i];
        if (!entry.on || entry.width <= 0 || entry.height <= 0)
            continue;
        const auto pair = OrientLike(entry.width, entry.height, width, height);
        // An entry whose oriented numbers equal the picture's own size stands for the whole
        // picture and takes the reference rectangle unchanged.
        const RECT frame = pair.first == width && pair.second == height
                               ? reference
                               : RectOf(FitInside(QRectOf(reference), pair.first, pair.second));
        frames.emplace_back(frame, entry.color);
    }
    const bool solid = GetOptions().solidCropFrames;
    for (const auto& [f, colour] : frames)
    {
        // The lines run past the corners by the cell margin, so they cross there. The right and
        // bottom edges of a RECT are exclusive, hence the - 1: a frame from 10 to 110 has its last
        // column at 109.
        DrawLine(dc, f.left - margin, f.top, f.right + margin, f.top, colour, solid);
        DrawLine(dc, f.left - margin, f.bottom - 1, f.right + margin, f.bottom - 1, colour, solid);
        DrawLine(dc, f.left, f.top - margin, f.left, f.bottom + margin, colour, solid);
        DrawLine(dc, f.right - 1, f.top - margin, f.right - 1, f.bottom + margin, colour, solid);
    }
    // Where the moved and scaled picture does not reach a frame's edge, a triangle points at it.
    for (const auto& [f, colour] : frames)
    {
        const int middle = (f.top + f.bottom) / 2, centre = (f.left + f.right) / 2;
        // With picture.left at 30 and f.left at 10 there is a gap of 20 pixels on the left; the
        // tip then lies at 11, just inside the frame, and the base at 21.
        if (picture.left > f.left)
            DrawMarkerTriangle(
                dc, {{f.left + 1, middle}, {f.left + 11, middle - 5}, {f.left + 11, middle + 5}}, colour);
        if (picture.right < f.right)
            DrawMarkerTriangle(
                dc, {{f.right - 2, middle}, {f.right - 12, middle - 5}, {f.right - 12, middle + 5}}, colour);
        if (picture.top > f.top)
            DrawMarkerTriangle(dc, {{centre, f.top + 1}, {centre - 6, f.top + 11}, {centre + 5, f.top + 11}},
                               colour);
        if (picture.bottom < f.bottom)
            DrawMarkerTriangle(
                dc, {{centre, f.bottom - 1}, {centre - 5, f.bottom - 11}, {centre + 6, f.bottom - 11}},
                colour);
    }
}

void CImagesView::DrawFaceLines(CDC* dc, const RECT& area, const RECT& picture, const ObjectID& id)
{
    // The faces found for the image (none are looked for here), in the picture as drawn.
    if (!GetOptions().faceLinesOn)
        return;
    // Uses find, so that painting adds no empty entries to the map.
    const auto found = m_FaceMap.find(id);
    if (found == m_FaceMap.end() || found->second.empty())
        return;
    const double pw = picture.right - picture.left, ph = picture.bottom - picture.top;
    // Turns a centre and a size, both given as fractions of the picture, into a rectangle. With pw
    // = 400, v[0] = 0.5 and v[2] = 0.25, x is left + int(0.375 * 400) = left + 150 and the width
    // is 100.
    const auto box = [pw, ph](const double* v, int left, int top)
    {
        const int x = left + int((v[0] - v[2] / 2) * pw), y = top + int((v[1] - v[3] / 2) * ph);
        return RECT{x, y, x + int(v[2] * pw), y + int(v[3] * ph)};
    };
    // A cropped picture can reach beyond the picture area, and its face frames with it, so they
    // are clipped. RestoreDC lifts the clip again for the guides and the label.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&area);
    CBrush faceBrush(RGB(0xFF, 0xFF, 0xBE)); // 0xBEFFFF
    CBrush eyeBrush(RGB(0xBE, 0xFF, 0xFF));  // 0xFFFFBE
    for (const FaceRecord& face : found->second)
    {
        const double* v = face.values;
        // A face without width or height is skipped together with its eyes.
        if (v[2] == 0 || v[3] == 0)
            continue;
        const RECT f = box(v, picture.left, picture.top);
        dc->FrameRect(&f, &faceBrush);
        // Each record holds three groups of four values: the face, then the two eyes. An eye
        // counts as missing when all four of its values are zero.
        for (const double* eye : {v + 4, v + 8})
        {
            if (eye[0] == 0 && eye[1] == 0 && eye[2] == 0 && eye[3] == 0)
                continue;
            // The detector gives the eyes in picture pixels, as it gives the face: they are
            // placed from the picture's corner, like the face.
            const RECT e = box(eye, picture.left, picture.top);
            dc->FrameRect(&e, &eyeBrush);
        }
    }
    dc->RestoreDC(saved);
}

// Draws a label that the picture shines through. The steps depend on their order: the font is
// selected before the text is measured, and the pixels are lightened before frame and text are
// drawn, or these would be lightened too.
void CImagesView::DrawFileNameLabel(CDC* dc, const RECT& area, const ObjectID& id)
{
    const QString text = Doc().GetImageName(id, GetOptions().showFileExtensions);
    CFont* oldFont = dc->SelectObject(&m_LabelFont);
    const SIZE extent = dc->GetTextExtent(text);
    // A long name is held to the area's width. With a base width of 8, an area of 200 and a text
    // of 300 pixels, the width is min(200 - 4, 300 + 6) = 196, and DT_END_ELLIPSIS shortens the
    // text.
    const int width = std::min(int(area.right - area.left) - HorizontalDialogUnits(2),
                               int(extent.cx) + HorizontalDialogUnits(3));
    const int height = int(extent.cy) + VerticalDialogUnits(1);
    RECT label;
    label.left = (area.left + area.right - width) / 2;
    label.right = label.left + width;
    label.top = area.bottom - height - VerticalDialogUnits(2.5);
    label.bottom = label.top + height;
    const auto& lighten = LighteningTable();
    for (int y = label.top; y < label.bottom; ++y)
    {
        for (int x = label.left; x < label.right; ++x)
        {
            // Reads back what has been painted so far, so the picture must already be on this
            // context.
            const COLORREF c = dc->GetPixel(x, y);
            dc->SetPixelV(x, y, RGB(lighten[GetRValue(c)], lighten[GetGValue(c)], lighten[GetBValue(c)]));
        }
    }
    CBrush frame(RGB(0xC4, 0xC4, 0xC4));
    dc->FrameRect(&label, &frame);
    const int mode = dc->SetBkMode(TRANSPARENT);
    const COLORREF colour = dc->SetTextColor(RGB(0, 0, 0));
    // DT_NOPREFIX shows an & in a file name as it is, and DT_VCENTER takes effect only together
    // with DT_SINGLELINE.
    dc->DrawText(text, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->SetTextColor(colour);
    dc->SetBkMode(mode);
    dc->SelectObject(oldFont);
}

// Shows the picture uncropped, with a red line at the head mark and a blue one at the feet mark.
BOOL CImagesView::DrawHeightsPicture(CDC* dc, const RECT& cell, const ObjectID& id, bool quick)
{
    bool unavailable = false;
    BitmapPtr bitmap = FetchBitmap(id, 4, quick, unavailable);
    if (!bitmap)
        return unavailable ? TRUE : FALSE;
    const SIZE size = BitmapSize(bitmap.Get());
    const RECT area = ImageAreaOf(cell);
    const RECT picture = RectOf(FitInside(QRectOf(area), size.cx, size.cy));
    FillHatched(dc, picture, RGB(255, 255, 255), RGB(0xC0, 0xC0, 0xC0));
    DrawBitmap(dc, bitmap.Get(), picture, &Doc());
    const ImageMarks marks = Doc().GetImageMarks(id);
    const int span = picture.bottom - picture.top;
    // Marks are fractions of the picture's height counted from its bottom; a negative one is not
    // drawn. With the bottom at 420, a span of 400 and a mark of 0.75, the line is at 420 - 300 =
    // 120.
    if (marks.head >= 0)
        DrawLine(dc, picture.left, picture.bottom - int(span * marks.head), picture.right,
                 picture.bottom - int(span * marks.head), RGB(255, 0, 0), true);
    // The extra - 1 keeps a mark of 0 on the picture's last row, since the bottom edge is
    // exclusive.
    if (marks.feet >= 0)
        DrawLine(dc, picture.left, picture.bottom - int(span * marks.feet) - 1, picture.right,
                 picture.bottom - int(span * marks.feet) - 1, RGB(0, 0, 255), true);
    return TRUE;
}

BOOL CImagesView::DrawChromaKeyPicture(CDC* dc, const RECT& cell, const ObjectID& id, bool quick)
{
    // In view mode 1 these colours are inverted at the end together with the matte: 0x80 ends as
    // 0x7F and 0x40 as 0xBF, so the hatch appears lighter than its ground.
    const COLORREF ground = m_KeyerViewMode == 1 ? RGB(0x80, 0x80, 0x80) : RGB(255, 255, 255);
    const COLORREF hatch = m_KeyerViewMode == 1 ? RGB(0x40, 0x40, 0x40) : RGB(0xA0, 0xA0, 0xA0);
    bool unavailable = false;
    BitmapPtr bitmap = FetchBitmap(id, m_KeyerViewMode == 0 ? 3 : 4, quick, unavailable);
    if (!bitmap)
        return unavailable ? TRUE : FALSE;
    // The live preview of the operation on a selected cell: a keyed copy of the source.
    const int index = m_CellMap.count(id) ? m_list.FindCellByKey(m_CellMap.at(id)) : -1;
    // The index is -1 for an image without a cell; testing m_CellMap first matters because at()
    // throws for a missing key. View mode 0 is left out, so it shows the fetched bitmap without
    // any preview.
    if (m_KeyerViewMode != 0 && index >= 0 && m_list.IsCellSelected(COwnerCellCtl::CELLREF::Index(index)) &&
        (m_KeyerOperation == 1 || m_KeyerOperation == 9 || m_KeyerOperation == 16))
    {
        BitmapPtr preview = MakeKeyedPreview(id, bitmap.Get());
        // A failed preview leaves the picture undrawn and reports the cell as unfinished.
        if (!preview)
            return FALSE;
        bitmap = preview;
    }
    const RECT area = ImageAreaOf(cell);
    // The rectangle that the samples map the pointer into, zoom and pan included, so that a
    // click takes the pixel drawn under it.
    const RECT picture = GetChromaKeyImageRect(id, cell);
    RECT clip;
    // A picture panned wholly out of the area leaves nothing to draw, and the cell is finished.
    if (!IntersectRect(&clip, &picture, &area))
        return TRUE;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&clip);
    FillHatched(dc, clip, ground, hatch);
    if (m_KeyerViewMode == 3)
    {
        if (BitmapPtr background = Doc().GetImageBackgroundBitmap(id))
        {
            // Fitted around the zoomed picture and not around the area, so the background zooms
            // and pans along with it.
            const SIZE bs = BitmapSize(background.Get());
            DrawBitmap(dc, background.Get(), RectOf(FitAround(QRectOf(picture), bs.cx, bs.cy)), &Doc());
        }
    }
    BitmapPtr shown = bitmap;
    if (m_KeyerViewMode == 1)
    {
        // The matte of the keyed picture in place of the picture.
        BitmapPtr matte;
        // If the bitmap offers no matte, `shown` keeps the picture itself, and that is inverted
        // below.
        if (auto sample = bitmap.As<jvxImage::IBitmapSample>())
            if (SUCCEEDED(sample->GetMatte(matte.ReleaseAndGetAddressOf())) && matte)
                shown = matte;
    }
    DrawBitmap(dc, shown.Get(), picture, &Doc());
    // Must run before RestoreDC, because the clip keeps the inversion within the picture area.
    if (m_KeyerViewMode == 1)
        dc->InvertRect(&picture);
    dc->RestoreDC(saved);
    CBrush frame(RGB(0, 0, 0));
    dc->FrameRect(&picture, &frame);
    return TRUE;
}

// Keys a copy, so that the source, which may be the document's cached bitmap, stays untouched. The
// settings are applied before the samples, and a failure in any step gives null.
BitmapPtr CImagesView::MakeKeyedPreview(const ObjectID& id, jvxImage::IBitmap* source)
{
    BitmapPtr copy = jvxImage::CreateBitmap();
    if (!copy || FAILED(copy->CopyFrom(source)))
        return nullptr;
    auto settings = copy.As<jvxImage::IKeyerSettings>();
    // The temporary QByteArray lives until the end of the full expression, so the pointer stays
    // valid during the call.
    if (!settings || FAILED(settings->ApplyKeyerSettings(GetPreviewKeyerSettings(id).constData())))
        return nullptr;
    const ChromaKey key = Doc().GetImageChromaKey(id);
    // Without samples, the bitmap need not support IKeyerSamples.
    if (!key.firstSamples.empty() || !key.secondSamples.empty())
    {
        auto samples = copy.As<jvxImage::IKeyerSamples>();
        const int r = Doc().GetImageRotation(id);
        // A stored rotation of 0 means none; other values are offset by 3600. So 3600 gives 0,
        // 4500 gives 0.25 and 1800 gives -0.5.
        const float turn = r != 0 ? float(r) / 3600.0f - 1.0f : 0.0f;
        if (!samples ||
            FAILED(samples->ApplyKeyerSamples(FormatChromaKeySamples(key.firstSamples).constData(),
                                              FormatChromaKeySamples(key.secondSamples).constData(), turn)))
            return nullptr;
    }
    return copy;
}

// Operation 9 hands out the temporary settings as they are. For the other operations a keyer works
// them out once per image, and later paints take them from the cache.
QByteArray CImagesView::GetPreviewKeyerSettings(const ObjectID& id)
{
    if (m_KeyerOperation == 9)
        return m_TemporaryKeyerSettings;
    // The key is the image alone. Entries must therefore be dropped whenever the operation, the
    // auto-compute values or the spill colour change, or the preview goes on showing the old
    // result.
    const auto cached = m_PreviewKeyerSettings.find(id);
    if (cached != m_PreviewKeyerSettings.end())
        return cached->second;
    ComPtr<jvxImage::IChromaKeyer> keyer;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, jvxImage::IChromaKeyer::iid,
                                keyer.ReleaseAndGetVoidAddress())) ||
        !keyer)
        return {};
    BitmapPtr original = Doc().GetImageBitmap(id, 0);
    if (m_KeyerOperation == 1 && original)
        keyer->AutoCompute(original.Get(), m_AutoComputeValues[0], m_AutoComputeValues[1]);
    else if (m_KeyerOperation == 16)
    {
        const ChromaKey key = Doc().GetImageChromaKey(id);
        if (key.enabled && key.mode == 1)
        {
            // The chosen spill colour is set on top of the image's stored settings, so this order
            // matters.
            keyer->SetSettings(key.keyerSettings.constData());
            keyer->SetSpillSolidColor(m_SpillColorValue);
        }
    }
    std::string text;
    // A failure returns an empty text without caching it, so the next paint tries again.
    if (FAILED(keyer->GetSettings(&text)))
        return {};
    const QByteArray settings = QByteArray::fromStdString(text);
    m_PreviewKeyerSettings[id] = settings;
    return settings;
}

// Draws the image's number in a shadowed box at the left and the caption text beside it. Both
// fonts are members; the context's own font, text colour and mode are put back at the end.
void CImagesView::DrawCaption(CDC* dc, const RECT& caption, const ObjectID& id)
{
    CTheDocument& doc = Doc();
    const int n = doc.GetImageNumber(id);
    const bool off = doc.IsImageOff(id);
    const QString number = QStringLiteral("  %1  ").arg(n);
    // A quarter of the base width, 2 pixels for a base of 8; it serves as the gap on the left and
    // as the offset of the shadow.
    const int q = int((GetDialogBaseUnits() & 0xFFFF) * 0.25);
    CFont* oldFont = dc->SelectObject(&m_NumberFont);
    const SIZE extent = dc->GetTextExtent(number);
    RECT box;
    box.left = caption.left + q;
    box.right = box.left + extent.cx;
    box.top = caption.top + (caption.bottom - caption.top - CaptionBoxHeight()) / 2;
    box.bottom = box.top + CaptionBoxHeight();
    RECT shadow = box;
    OffsetRect(&shadow, q, q);
    // Painted before the box, which then covers all but the strip at the right and bottom.
    dc->FillSolidRect(&shadow, RGB(0x40, 0x40, 0x40));
    // A COLORREF is laid out as 0x00BBGGRR, so 0xFFF0DC is a light blue. A folder image takes it
    // even when it is switched off; the grey number still shows the off state.
    const COLORREF fill = doc.IsFolderImage(id) ? 0xFFF0DC : off ? 0xC4C4C4 : 0xFFFFFF;
    dc->FillSolidRect(&box, fill);
    CBrush outline(RGB(0x80, 0x80, 0x80));
    dc->FrameRect(&box, &outline);
    const int mode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(off ? RGB(0x40, 0x40, 0x40) : RGB(0, 0, 0));
    dc->DrawText(number, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The grey of a switched-off image applies to its number alone; the caption text is black in
    // either case.
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SelectObject(&m_CaptionFont);
    RECT text{box.right + int((GetDialogBaseUnits() & 0xFFFF) * 3 * 0.25), box.top, caption.right,
              box.bottom};
    // A wide number in a narrow cell can leave no room, and the text is then omitted.
    if (text.right > text.left)
        dc->DrawText(GetCaptionText(id), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(mode);
    dc->SelectObject(oldFont);
}
