/*
 * Draws a row of pose buttons and keeps track of which one is current. SetPoses fills m_buttons
 * and has Layout compute the rectangles that painting and mouse clicks then share. The used poses
 * are a separate set: they change the drawing and are passed over by Advance, but a click can
 * still choose one. No signal is sent when the current pose changes; other code asks
 * GetCurrentPose.
 */
#include "plenwick/match/poses/PosesAssignCtl.h"

#include "shared/window/SystemInfo.h"
#include "shared/window/WinDefs.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// Turns tenths of a horizontal dialog unit into pixels, a unit being a quarter of the base width:
// 25 tenths at base width 8 give 8 * 25 / 40 = 5. UnitsY does the same with eighths of the base
// height.
int UnitsX(int tenths)
{
    return LOWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 40;
}

int UnitsY(int tenths)
{
    return HIWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 80;
}

QColor Sys(int index)
{
    const COLORREF c = GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void Frame3d(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    // Drawn second, so the bottom and right lines own the corners they share with the other two.
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}
} // namespace

CPosesAssignCtl::CPosesAssignCtl(QWidget* parent) : QWidget(parent)
{
    m_font = QFont(QStringLiteral("MS Shell Dlg 2"));
    // A base height of 16 gives 16 * 72 / 80 = 14 pixels; the lower bound of 1 is there because Qt
    // rejects a pixel size of 0.
    m_font.setPixelSize(std::max(1, HIWORD(uintptr_t(GetDialogBaseUnits())) * 72 / 80));
    m_font.setWeight(QFont::Normal);
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CPosesAssignCtl::Create(const QRect& rect, QWidget* parent, unsigned id)
{
    setParent(parent);
    setObjectName(QStringLiteral("control%1").arg(id));
    setGeometry(rect);
    // Qt hides a widget when its parent changes, so this has to follow setParent.
    show();
    return true;
}

void CPosesAssignCtl::Layout()
{
    const QFontMetrics metrics(m_font);
    const int innerX = UnitsX(25);
    const int innerY = UnitsY(15);
    const int gap = UnitsX(30);
    int x = UnitsX(35);
    const int centre = height() / 2;
    for (Button& button : m_buttons)
    {
        const int cx = metrics.horizontalAdvance(button.pose);
        const int cy = metrics.height();
        const int top = centre - (cy / 2 + innerY);
        // QRect corners are inclusive, hence the - 1. With base units 8 by 16, height 40 and a
        // first text of 20 by 13, the button runs from (7, 11) to (36, 29), and the next starts at
        // 7 + 30 + 6 = 43.
        button.rect = QRect(QPoint(x, top), QPoint(x + 2 * innerX + cx - 1, top + cy + 2 * innerY - 1));
        x += 2 * innerX + cx + gap;
    }
}

void CPosesAssignCtl::SetPoses(const QStringList& poses)
{
    m_buttons.clear();
    for (const QString& pose : poses)
        m_buttons.push_back(Button{pose, QRect()});
    Layout();
    m_current = -1;
    update();
}

void CPosesAssignCtl::ClearPoses()
{
    m_buttons.clear();
    m_current = -1;
    update();
}

void CPosesAssignCtl::SetUsedPoses(const PoseNameSet& used)
{
    m_used = used;
    update();
}

void CPosesAssignCtl::ClearUsedPoses()
{
    m_used.clear();
    update();
}

QString CPosesAssignCtl::GetCurrentPose() const
{
    return m_current >= 0 && m_current < int(m_buttons.size()) ? m_buttons[size_t(m_current)].pose
                                                               : QString();
}

// Tries every button once, starting after the current one and ending with it, so a current pose
// that is the only unused one is chosen again. With four buttons, 1 current and 2 used, it takes
// 3; from 3 the search wraps to 0. With no buttons the loop never runs, so there is no division by
// zero.
bool CPosesAssignCtl::Advance()
{
    const int n = int(m_buttons.size());
    const int start = m_current + 1;
    m_current = -1;
    for (int c = 0; c < n; ++c)
    {
        const int index = (start + c) % n;
        if (!m_used.count(m_buttons[size_t(index)].pose))
        {
            m_current = index;
            break;
        }
    }
    update();
    return true;
}

void CPosesAssignCtl::Reset()
{
    m_current = -1;
    Advance();
}

void CPosesAssignCtl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click beside the buttons leaves hit at -1 and so clears the current pose.
    int hit = -1;
    for (int i = 0; i < int(m_buttons.size()); ++i)
        if (m_buttons[size_t(i)].rect.contains(event->pos()))
            hit = i;
    if (hit != m_current)
    {
        m_current = hit;
        repaint();
    }
}

void CPosesAssignCtl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = rect();
    p.fillRect(client, Sys(COLOR_BTNFACE));
    Frame3d(p, client, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
    p.setFont(m_font);
    const bool enabled = isEnabled();
    for (int i = 0; i < int(m_buttons.size()); ++i)
    {
        const Button& button = m_buttons[size_t(i)];
        const bool used = m_used.count(button.pose) != 0;
        const bool current = i == m_current;
        QColor fill = Sys(COLOR_WINDOW);
        // The order sets the priority: disabled beats current, and current beats used.
        if (!enabled)
            fill = Sys(COLOR_BTNFACE);
        else if (current)
            fill = Sys(COLOR_HIGHLIGHT);
        else if (used)
            fill = Sys(COLOR_BTNFACE);
        p.fillRect(button.rect, fill);
        if (enabled)
            Frame3d(p, button.rect, used ? Sys(COLOR_BTNHIGHLIGHT) : Sys(COLOR_BTNSHADOW),
                    Sys(COLOR_BTNHIGHLIGHT));
        p.setPen(!enabled ? Sys(COLOR_GRAYTEXT)
                          : (current ? Sys(COLOR_HIGHLIGHTTEXT) : Sys(COLOR_WINDOWTEXT)));
        p.drawText(button.rect, Qt::AlignCenter | Qt::TextSingleLine, button.pose);
    }
}
