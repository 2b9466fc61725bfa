// The rulers, the grid and the cut-mark lines of the composite canvas.
#include "shared/design/canvas/ImageCompositeCtrl.h"

#include "shared/design/LengthUnits.h"
#include "shared/window/SystemInfo.h"

#include "platform/com/ComError.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
// The font description values of the rulers' face.
constexpr BYTE kOutTrueTypeOnly = 7;
constexpr BYTE kVariablePitch = 2;

// Decides between metric and inch divisions where the layout's own unit does not: for abstract
// layouts and for the grid steps made by `byOption`.
bool MetricOption()
{
    return CurrentLengthUnit() == kUnitMillimetre;
}

} // namespace

void CImageCompositeCtrl::CreateRulerFonts()
{
    LOGFONT font;
    // A negative height asks for the character height without internal leading. At 96 dpi the
    // integer division gives 9 pixels.
    font.lfHeight = -(m_dpiY / 10);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = kOutTrueTypeOnly;
    font.lfPitchAndFamily = FF_SWISS | kVariablePitch;
    font.lfFaceName = QStringLiteral("MS Shell Dlg 2");
    m_hFont = std::make_unique<CFont>();
    m_hFont->CreateFontIndirect(&font);
    // Angles are in tenths of a degree: 900 turns the text a quarter counter-clockwise. The rest
    // of the description is reused, so both rulers share face and size.
    font.lfEscapement = 900;
    font.lfOrientation = 900;
    m_vFont = std::make_unique<CFont>();
    m_vFont->CreateFontIndirect(&font);
}

// Turns the layout's size into pixel geometry for PaintRulers: ticks as pairs of points, plus
// labels. Positions depend on the layout rectangle, the dpi and the ruler fonts, so a change to
// any of them calls for a rebuild.
void CImageCompositeCtrl::BuildRulers()
{
    // Emptied first, so the early returns leave rulers without ticks rather than old ones.
    m_hRuler = Ruler{};
    m_vRuler = Ruler{};
    if (!m_rulersShown || !m_layout)
        return;
    LayoutSize s;
    ComCheck(m_layout->GetSize(&s));
    const int lw = RectWidth(m_layoutRect), lh = RectHeight(m_layoutRect);
    // Guards the divisions below; the negated comparison also catches NaN.
    if (!(s.width > 0) || !(s.height > 0))
        return;
    std::vector<RulerTick> hTicks, vTicks;
    int hStep = 0, vStep = 0;
    // Pixels per layout unit: 8 units across 768 pixels give 96.
    const float px = static_cast<float>(lw / s.width), py = static_cast<float>(lh / s.height);
    switch (s.unit)
    {
    case kUnitAbstract:
        if (MetricOption())
        {
            hStep = BuildRulerTicksMetric(m_dpiX, px, lw, hTicks);
            vStep = BuildRulerTicksMetric(m_dpiY, py, lh, vTicks);
        }
        else
        {
            hStep = BuildRulerTicksInch(m_dpiX, px, lw, hTicks);
            vStep = BuildRulerTicksInch(m_dpiY, py, lh, vTicks);
        }
        break;
    case kUnitInch:
        hStep = BuildRulerTicksInch(m_dpiX, px, lw, hTicks);
        vStep = BuildRulerTicksInch(m_dpiY, py, lh, vTicks);
        break;
    case kUnitMillimetre:
        // Dividing the size by 10 gives pixels per centimetre, so a metric ruler counts
        // centimetres: 200 mm across 800 pixels is 40 pixels each.
        hStep = BuildRulerTicksMetric(m_dpiX, static_cast<float>(lw / (s.width / 10)), lw, hTicks);
        vStep = BuildRulerTicksMetric(m_dpiY, static_cast<float>(lh / (s.height / 10)), lh, vTicks);
        break;
    default:
        return;
    }
    TEXTMETRIC hMetrics, vMetrics;
    {
        // A one-pixel image is enough to measure the fonts, so no window or painting is needed
        // here.
        QImage scratch(1, 1, QImage::Format_RGB32);
        CDC info(&scratch);
        info.SelectObject(m_hFont.get());
        info.GetTextMetrics(&hMetrics);
        info.SelectObject(m_vFont.get());
        info.GetTextMetrics(&vMetrics);
    }
    const RECT& top = m_topRuler;
    const int topHeight = RectHeight(top);
    int value = 0;
    bool label = false;
    for (const RulerTick& tick : hTicks)
    {
        const LONG x = m_layoutRect.left + static_cast<LONG>(tick.position);
        // `percent` is the tick's length as a share of the ruler, measured up from the bottom
        // edge: 50 in a ruler 20 high starts 10 above it. Multiplying first keeps the integer
        // division from losing the fraction.
        const LONG lineTop = top.bottom - topHeight * tick.percent / 100;
        m_hRuler.ticks.push_back(POINT{x, lineTop});
        m_hRuler.ticks.push_back(POINT{x, top.bottom});
        // Full-length ticks carry the numbers, and `label` flips at each, so every second one is
        // labelled. With a step of 1 the ticks 0, 1, 2, 3 show just 1 and 3; `value` still
        // advances at the unlabelled ones.
        if (tick.percent == 100)
        {
            // Placed 4 pixels right of the tick at 96 dpi, and raised by the font's internal
            // leading less one pixel, to take up the blank space above the digits.
            if (label)
                m_hRuler.labels.push_back(RulerLabel{
                    POINT{x + m_dpiX / 24, lineTop - std::max<LONG>(hMetrics.tmInternalLeading - 1, 0)},
                    QString::number(value)});
            value += hStep;
            label = !label;
        }
    }
    const RECT& left = m_leftRuler;
    const int leftWidth = RectWidth(left);
    value = 0;
    label = false;
    for (const RulerTick& tick : vTicks)
    {
        const LONG y = m_layoutRect.top + static_cast<LONG>(tick.position);
        // The same scheme turned: ticks grow leftwards from the ruler's right edge.
        const LONG lineLeft = left.right - leftWidth * tick.percent / 100;
        m_vRuler.ticks.push_back(POINT{lineLeft, y});
        m_vRuler.ticks.push_back(POINT{left.right, y});
        if (tick.percent == 100)
        {
            // The text runs upwards here, so the gap to the tick is taken from y and the leading
            // from x.
            if (label)
                m_vRuler.labels.push_back(RulerLabel{
                    POINT{lineLeft - std::max<LONG>(vMetrics.tmInternalLeading - 1, 0), y - m_dpiY / 24},
                    QString::number(value)});
            value += vStep;
            label = !label;
        }
    }
}

// Works out the grid step per axis, in pixels for drawing and in layout units for snapping, and
// then the points to draw. SnapPoint relies on these results, so this is also needed when the grid
// is hidden but snapping is on.
void CImageCompositeCtrl::BuildGrid()
{
    // Zero steps make SnapPoint fall back to plain conversion if one of the returns below is
    // taken.
    m_gridX = GridAxis{};
    m_gridY = GridAxis{};
    m_gridUnits = 0;
    m_crosses.clear();
    m_dots.clear();
    // Reset ahead of the returns, so that it also takes effect when the grid is switched off.
    m_backValid = false;
    // Working copies: both can be turned off further down without touching the user's settings.
    m_gridShown = m_settings->showGrid;
    m_snapping = m_settings->snapToGrid;
    if ((!m_gridShown && !m_snapping) || !m_layout)
        return;
    LayoutSize s;
    ComCheck(m_layout->GetSize(&s));
    if (!(s.width > 0) || !(s.height > 0))
        return;
    // Pixels per layout unit. The axes are kept apart since the layout may be scaled differently
    // across and down.
    const double px = RectWidth(m_layoutRect) / s.width;
    const double py = RectHeight(m_layoutRect) / s.height;
    const DesignerSettings& o = *m_settings;
    const bool metric = MetricOption();
    // Takes the spacing in layout units, separately for each axis, and lets the metric option
    // choose how steps are formed.
    const auto byOption = [&](double ax, double ay, int sub)
    {
        m_gridX = GridStepByMetricOption(ax, sub, m_dpiX, px, metric);
        m_gridY = GridStepByMetricOption(ay, sub, m_dpiY, py, metric);
    };
    switch (s.unit)
    {
    case kUnitAbstract:
        // Three sources: a spacing of 1 with 2 subdivisions, a spacing in layout units, or a
        // percentage of the layout. 10 percent of 500 by 200 gives steps of 50 and 20, so
        // percentages can make the grid cells oblong.
        if (o.gridAbstractAuto)
            byOption(1, 1, 2);
        else if (o.GridAbstractInLayoutUnits())
            byOption(o.gridAbstractSpacing, o.gridAbstractSpacing, o.gridAbstractSubdivisions);
        else
            byOption(o.gridAbstractSpacing * s.width / 100, o.gridAbstractSpacing * s.height / 100,
                     o.gridAbstractSubdivisions);
        m_gridUnits = kUnitAbstract;
        break;
    case kUnitInch:
        if (o.gridAbsoluteAuto)
        {
            m_gridX = GridStepHalfInch(1, 4, m_dpiX, px);
            m_gridY = GridStepHalfInch(1, 4, m_dpiY, py);
        }
        else if (o.GridAbsoluteInCentimetres())
        {
            // The step is found in centimetres, so the scale is pixels per centimetre: 96 per inch
            // become about 37.8.
            m_gridX =
                GridStepHalfCentimetre(o.gridAbsoluteSpacing, o.gridAbsoluteSubdivisions, m_dpiX, px / 2.54);
            m_gridY =
                GridStepHalfCentimetre(o.gridAbsoluteSpacing, o.gridAbsoluteSubdivisions, m_dpiY, py / 2.54);
            // Brings the unit steps back to inches, the layout's unit, as snapping needs them. The
            // pixel steps are the same in either unit and are left alone.
            for (GridAxis* axis : {&m_gridX, &m_gridY})
            {
                axis->majorUnits /= 2.54;
                axis->minorUnits /= 2.54;
            }
        }
        else if (o.GridAbsoluteInPercent())
            byOption(o.gridAbsoluteSpacing * s.width / 100, o.gridAbsoluteSpacing * s.height / 100,
                     o.gridAbsoluteSubdivisions);
        else
        {
            m_gridX = GridStepHalfInch(o.gridAbsoluteSpacing, o.gridAbsoluteSubdivisions, m_dpiX, px);
            m_gridY = GridStepHalfInch(o.gridAbsoluteSpacing, o.gridAbsoluteSubdivisions, m_dpiY, py);
        }
        m_gridUnits = kUnitInch;
        break;
    case kUnitMillimetre:
        if (o.gridAbsoluteAuto)
        {
            m_gridX = GridStepHalfCentimetre(10, 2, m_dpiX, px);
            m_gridY = GridStepHalfCentimetre(10, 2, m_dpiY, py);
        }
        else if (o.GridAbsoluteInCentimetres())
        {
            // The setting is in centimetres and the layout in millimetres, hence the factor 10;
            // `px` already counts pixels per millimetre.
            m_gridX =
                GridStepHalfCentimetre(o.gridAbsoluteSpacing * 10, o.gridAbsoluteSubdivisions, m_dpiX, px);
            m_gridY =
                GridStepHalfCentimetre(o.gridAbsoluteSpacing * 10, o.gridAbsoluteSubdivisions, m_dpiY, py);
        }
        else if (o.GridAbsoluteInPercent())
            byOption(o.gridAbsoluteSpacing * s.width / 100, o.gridAbsoluteSpacing * s.height / 100,
                     o.gridAbsoluteSubdivisions);
        else
        {
            // An inch grid on a millimetre layout: the scale goes in as pixels per inch, and the
            // unit steps are multiplied back to millimetres below.
            m_gridX = GridStepHalfInch(o.gridAbsoluteSpacing, o.gridAbsoluteSubdivisions, m_dpiX, px * 25.4);
            m_gridY = GridStepHalfInch(o.gridAbsoluteSpacing, o.gridAbsoluteSubdivisions, m_dpiY, py * 25.4);
            for (GridAxis* axis : {&m_gridX, &m_gridY})
            {
                axis->majorUnits *= 25.4;
                axis->minorUnits *= 25.4;
            }
        }
        m_gridUnits = kUnitMillimetre;
        break;
    default:
        break;
    }
    // A major step under one pixel cannot be drawn or snapped to, so grid and snapping go off for
    // both axes even if one would do. A layout in an unknown unit also ends here, its steps still
    // being zero.
    if (m_gridX.majorPixels < 1 || m_gridY.majorPixels < 1)
    {
        m_gridX = GridAxis{};
        m_gridY = GridAxis{};
        m_gridShown = false;
        m_snapping = false;
        return;
    }
    BuildGridPoints(m_layoutRect, m_gridX, m_gridY, m_crosses, m_dots);
}

void CImageCompositeCtrl::BuildGridForDisplay(bool invalidate)
{
    // Asking for the repaint before rebuilding is fine, as invalidating just marks the area and
    // painting comes later. FALSE leaves the background unerased.
    if (invalidate && IsWindow())
        InvalidateRect(&m_layoutRect, FALSE);
    BuildGrid();
}

void CImageCompositeCtrl::RefreshGrid()
{
    BuildGridForDisplay(true);
}

// Takes over the marks and their unit, then rebuilds the lines, so what is drawn matches the new
// set.
void CImageCompositeCtrl::SetCutMarks(const CutMarks& marks)
{
    m_cutMarks.changed = marks.changed;
    m_cutMarks.axis = marks.axis;
    m_cutMarks.ShareMarks(marks);
    m_cutMarks.unit = marks.unit;
    RefreshCutMarks();
}

void CImageCompositeCtrl::RefreshCutMarks()
{
    BuildCutMarkLines(true);
}

// Turns the marks into line ends, stored in pairs, with hard and soft marks in separate lists
// because they are drawn with different pens.
void CImageCompositeCtrl::BuildCutMarkLines(bool invalidate)
{
    if (!m_layout)
        return;
    // Comes before the visibility test, so that switching the marks off also repaints and removes
    // the old lines.
    if (invalidate && IsWindow())
        InvalidateRect(&m_content, FALSE);
    m_softCuts.clear();
    m_hardCuts.clear();
    m_cutMarksShown = m_settings->showCutMarks;
    if (!m_cutMarksShown)
        return;
    LayoutSize s;
    ComCheck(m_layout->GetSize(&s));
    const RECT& l = m_layoutRect;
    const RECT& k = m_content;
    for (const CutMark& mark : m_cutMarks.Marks())
    {
        // Marks carry their own unit; the division by the layout's size below needs the layout's.
        const double offset = ConvertLength(mark.offset, m_cutMarks.unit, s.unit);
        std::vector<POINT>& list = mark.hard ? m_hardCuts : m_softCuts;
        // A set `axis` means the offset runs across the layout and the lines are vertical;
        // otherwise it runs down and they are horizontal.
        if (m_cutMarks.axis)
        {
            // Rounds to the nearest pixel: offset 2.5 of 10 on 333 pixels is 83.25, and after
            // adding 0.5 and truncating 83.
            const LONG x =
                l.left + static_cast<LONG>(std::trunc(offset * (l.right - l.left) / s.width + 0.5));
            // The line reaches past the layout by two thirds of the margin around it: with the
            // layout's top at 30 and the content's at 0 it starts at 10.
            list.push_back(POINT{x, l.top + (k.top - l.top) * 2 / 3});
            list.push_back(POINT{x, l.bottom + (k.bottom - l.bottom) * 2 / 3});
        }
        else
        {
            const LONG y =
                l.top + static_cast<LONG>(std::trunc(offset * (l.bottom - l.top) / s.height + 0.5));
            list.push_back(POINT{l.left + (k.left - l.left) * 2 / 3, y});
            list.push_back(POINT{l.right + (k.right - l.right) * 2 / 3, y});
        }
    }
}

// Paints straight onto the device context's image; without one nothing is drawn. The geometry
// comes from BuildRulers and the fonts from CreateRulerFonts, which must have run before a visible
// ruler is painted.
void CImageCompositeCtrl::PaintRulers(CDC& dc, const QRegion& region)
{
    QImage* surface = dc.Image();
    if (!surface)
        return;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const QColor shadowColour(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow));
    // Shared by both rulers, which differ in their rectangle, geometry, font and text direction.
    const auto paint = [&](const RECT& ruler, const Ruler& geometry, CFont* font, bool vertical)
    {
        const QRect area(ruler.left, ruler.top, RectWidth(ruler), RectHeight(ruler));
        if (area.isEmpty() || !region.intersects(area))
            return;
        // One pass for the face and every tick: one-pixel lines without their end points.
        QPainter painter(surface);
        // Limits drawing to the part of this ruler that needs repainting.
        painter.setClipRegion(region.intersected(area));
        painter.fillRect(area, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
        // Two points make one tick; the bound on i + 1 keeps the loop inside the list and makes it
        // skip an empty one.
        for (size_t i = 0; i + 1 < geometry.ticks.size(); i += 2)
        {
            const POINT a = geometry.ticks[i], b = geometry.ticks[i + 1];
            // Equal x means an upright tick. Filling the difference leaves out the end point, as a
            // GDI line does: from 10 to 20 covers 10 to 19.
            if (a.x == b.x)
                painter.fillRect(QRect(a.x, std::min(a.y, b.y), 1, std::abs(b.y - a.y)), shadowColour);
            else
                painter.fillRect(QRect(std::min(a.x, b.x), a.y, std::abs(b.x - a.x), 1), shadowColour);
        }
        // The labels in the ruler's font; the vertical one turned a quarter counter-clockwise,
        // its cell's top towards the left. The background mode is the device's (opaque).
        const COLORREF background = dc.GetBkColor();
        painter.setFont(font->ToQFont());
        painter.setPen(shadowColour);
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
        // drawText places the baseline, while the stored positions are the top of the text cell,
        // so the ascent is added.
        const int ascent = painter.fontMetrics().ascent();
        for (const RulerLabel& label : geometry.labels)
        {
            // Without save and restore the shift and rotation of one label would carry over to the
            // next.
            painter.save();
            painter.translate(label.position.x, label.position.y);
            if (vertical)
                painter.rotate(-90);
            painter.drawText(QPoint(0, ascent), label.text);
            painter.restore();
        }
    };
    paint(m_topRuler, m_hRuler, m_hFont.get(), false);
    paint(m_leftRuler, m_vRuler, m_vFont.get(), true);
}

void CImageCompositeCtrl::PaintCutMarks(CDC& dc)
{
    const int oldRop = dc.SetROP2(R2_COPYPEN);
    // Leaves the layout visible in the gaps between the dashes.
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF red = RGB(255, 0, 0);
    CPen soft(PS_DASHDOT, 1, red);
    CPen hard(PS_DASH, 1, red);
    CPen* oldPen = dc.SelectObject(&soft);
    // The lists hold start and end in turn, as BuildCutMarkLines stored them.
    for (size_t i = 0; i + 1 < m_softCuts.size(); i += 2)
    {
        dc.MoveTo(m_softCuts[i]);
        dc.LineTo(m_softCuts[i + 1]);
    }
    dc.SelectObject(&hard);
    for (size_t i = 0; i + 1 < m_hardCuts.size(); i += 2)
    {
        dc.MoveTo(m_hardCuts[i]);
        dc.LineTo(m_hardCuts[i + 1]);
    }
    // The local pens must be out of the device context before they are destroyed at the end of the
    // method; the modes are put back for whatever is drawn next.
    dc.SelectObject(oldPen);
    dc.SetBkMode(oldMode);
    dc.SetROP2(oldRop);
}
