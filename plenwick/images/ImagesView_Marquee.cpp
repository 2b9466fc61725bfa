// CImagesView: the marquee feedback: a copy of the grid under the cell, in which the marquee is
// drawn inverting (so that drawing it again erases it) and which is shown in the grid's window.
#include "plenwick/images/ImagesView.h"

#include <functional>
#include <memory>

void CImagesView::BeginMarquee(const RECT& cell, POINT start, bool ellipse)
{
    if (m_marquee.active)
        EndMarquee();
    m_list.UpdateWindow();
    m_marquee.rect = cell;
    m_marquee.copy = m_list.Surface().copy(QRectOf(cell));
    m_marquee.start = start;
    m_marquee.last = start;
    m_marquee.ellipse = ellipse;
    m_marquee.active = !m_marquee.copy.isNull();
}

void CImagesView::DrawMarquee(POINT corner)
{
    if (!m_marquee.active)
        return;
    CDC dc(&m_marquee.copy);
    dc.SetViewportOrg(-m_marquee.rect.left, -m_marquee.rect.top);
    dc.SetROP2(R2_NOT);
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
    const RECT r = NormalizedRect(RECT{m_marquee.start.x, m_marquee.start.y, corner.x, corner.y});
    if (m_marquee.ellipse)
    {
        dc.Ellipse(&r);
    }
    else
    {
        // The four edges, each pixel once, so that a second drawing restores every one of them.
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.right, r.top);
        dc.MoveTo(r.right, r.top + 1);
        dc.LineTo(r.right, r.bottom);
        dc.MoveTo(r.right, r.bottom);
        dc.LineTo(r.left, r.bottom);
        dc.MoveTo(r.left, r.bottom - 1);
        dc.LineTo(r.left, r.top);
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CImagesView::ShowMarquee()
{
    if (!m_marquee.active || !m_list.IsWindow())
        return;
    std::unique_ptr<CDC, std::function<void(CDC*)>> dc(m_list.GetDC(),
                                                       [this](CDC* d) { m_list.ReleaseDC(d); });
    dc->DrawImage(m_marquee.rect.left, m_marquee.rect.top, m_marquee.copy);
}

void CImagesView::MoveMarquee(POINT corner)
{
    if (!m_marquee.active)
        return;
    if (m_marquee.drawn)
        DrawMarquee(m_marquee.last);
    DrawMarquee(corner);
    m_marquee.last = corner;
    m_marquee.drawn = true;
    ShowMarquee();
}

void CImagesView::SetMarqueeEllipse(bool ellipse)
{
    if (!m_marquee.active || !m_marquee.drawn || ellipse == m_marquee.ellipse)
    {
        m_marquee.ellipse = ellipse;
        return;
    }
    DrawMarquee(m_marquee.last);
    m_marquee.ellipse = ellipse;
    DrawMarquee(m_marquee.last);
    ShowMarquee();
}

void CImagesView::EndMarquee()
{
    if (!m_marquee.active)
        return;
    if (m_marquee.drawn)
        DrawMarquee(m_marquee.last);
    ShowMarquee();
    m_marquee = Marquee();
}
