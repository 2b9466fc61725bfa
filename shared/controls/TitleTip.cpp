/*
 * Shows a one-line popup over text that is too wide for its place and takes it away at the first
 * sign that the user has moved on. Show measures the text and, only if it does not fit, places the
 * window and captures the mouse, so that moves outside the popup reach it too. The mouse handlers
 * go through PassOn, which hides the tip and posts the message to the window below, while keys go
 * to the parent. Create must come first, since Show does nothing without a window and a parent.
 */
#include "shared/controls/TitleTip.h"

#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QScrollBar>

namespace
{

const char* const TitleTipClass = "ZTitleTip";

} // namespace

CTitleTip::CTitleTip()
{
    WNDCLASS windowClass;
    if (!GetClassInfo(QString::fromLatin1(TitleTipClass), &windowClass))
    {
        windowClass.style = CS_SAVEBITS;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = COLOR_INFOBK + 1;
        windowClass.lpszClassName = QString::fromLatin1(TitleTipClass);
        AfxRegisterClass(&windowClass);
    }
}

CTitleTip::~CTitleTip()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CTitleTip::Create(Wnd* parent)
{
    m_parent = parent;
    // Without a focused window in the application the tip goes.
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget*, QWidget* now)
                     {
                         // The tip itself may become the active window when it shows.
                         if (!now && QApplication::activeWindow() != this)
                             Hide();
                     });
    // Covers a switch to another program. With `this` as context object, Qt drops both connections
    // when the tip is destroyed.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state)
                     {
                         if (state != Qt::ApplicationActive)
                             Hide();
                     });
    // The 1 by 1 rectangle is a placeholder; Show gives the window its real place each time.
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, QString::fromLatin1(TitleTipClass), QString(),
                    WS_BORDER | WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
}

void CTitleTip::Show(RECT textRect, const QString& text, int xOffset, const RECT* hoverRect,
                     const LOGFONT* font)
{
    if (!IsWindow() || textRect.right <= textRect.left || textRect.bottom <= textRect.top || !m_parent)
        return;
    // The hover rectangle is kept in screen coordinates, so that moving the tip leaves it right.
    m_hover = hoverRect ? *hoverRect : textRect;
    m_parent->ClientToScreen(&m_hover);
    // While the tip is up, a further call renews the hover rectangle and nothing else: text, font
    // and position stay.
    if (IsWindowVisible() || !QApplication::focusWidget())
        return;
    m_parent->ClientToScreen(&textRect);
    const QString shown = QStringLiteral(" ") + text + QStringLiteral(" ");
    CFont gdiFont;
    m_hasFont = font != nullptr;
    if (font)
    {
        // The font description is copied because OnPaint builds the font anew, long after the
        // caller's LOGFONT may be gone.
        m_font = *font;
        gdiFont.CreateFontIndirect(font);
    }
    // A memory device context is enough to measure with. It must use the font that OnPaint will
    // choose, or the window width would not match the drawn text.
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    CFont* old = nullptr;
    if (font)
        old = measure.SelectObject(&gdiFont);
    else if (m_parent->GetFont())
        old = measure.SelectObject(m_parent->GetFont());
    const SIZE extent = measure.GetTextExtent(shown);
    if (old)
        measure.SelectObject(old);
    const int w = extent.cx, o = 0, d = xOffset;
    const int L = textRect.left, T = textRect.top, R = textRect.right, B = textRect.bottom;
    // The width includes the two added blanks. With L = 10, R = 60 and d = 2, a text of w = 50
    // gives 58 < 64 and is shown, at x = 12 and 52 wide; w = 44 gives 58 < 58 and counts as
    // fitting.
    if (!(R - d < L + d + w + o + d))
        return;
    m_shown = shown;
    // The popup has no parent: its position is the screen position.
    MoveWindow(L + d, T, d + w + o, B - T);
    ShowWindow(SW_SHOWNOACTIVATE);
    raise();
    Invalidate(FALSE);
    UpdateWindow();
    SetCapture();
}

void CTitleTip::Hide()
{
    if (!IsWindow())
        return;
    // Capture is given back only if the tip still holds it; another window may have taken it
    // meanwhile.
    if (GetCapture() == this)
        ReleaseCapture();
    ShowWindow(SW_HIDE);
}

void CTitleTip::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_INFOBK));
    CFont font;
    CFont* old = nullptr;
    if (m_hasFont && font.CreateFontIndirect(&m_font))
        old = dc.SelectObject(&font);
    else if (m_parent && m_parent->GetFont())
        old = dc.SelectObject(m_parent->GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 0, m_shown);
    if (old)
        dc.SelectObject(old);
}

// The position is turned into screen coordinates while the tip is still up, and the tip hides
// before the lookup, so that widgetAt finds what lies beneath it. If it finds nothing, the parent
// gets the message.
void CTitleTip::PassOn(UINT message, UINT flags, POINT point)
{
    POINT screen = point;
    ClientToScreen(&screen);
    Hide();
    QWidget* under = QApplication::widgetAt(QPoint(screen.x, screen.y));
    if (!under || under == this)
        under = m_parent;
    // Scroll bars and other parts of a layer window pass on to the window itself.
    Wnd* target = nullptr;
    for (QWidget* w = under; w && !target; w = w->parentWidget())
        target = dynamic_cast<Wnd*>(w);
    if (!target)
        return;
    // A press on a scroll bar of the window arrives as a non-client press there.
    UINT hit = HTCLIENT;
    if (message != WM_MOUSEMOVE)
    {
        if (under == static_cast<QWidget*>(target->ScrollBarWidget(SB_VERT)))
            hit = HTVSCROLL;
        else if (under == static_cast<QWidget*>(target->ScrollBarWidget(SB_HORZ)))
            hit = HTHSCROLL;
    }
    if (hit != HTCLIENT)
    {
        // Non-client messages carry the hit code and screen coordinates, unlike the client
        // messages posted below.
        const UINT nonClient = message == WM_LBUTTONDOWN   ? WM_NCLBUTTONDOWN
                               : message == WM_RBUTTONDOWN ? WM_NCRBUTTONDOWN
                                                           : WM_NCMBUTTONDOWN;
        ::PostMessage(target, nonClient, hit, MAKELPARAM(screen.x, screen.y));
        return;
    }
    POINT client = screen;
    target->ScreenToClient(&client);
    ::PostMessage(target, message, flags, MAKELPARAM(client.x, client.y));
}

void CTitleTip::OnMouseMove(UINT flags, POINT point)
{
    POINT screen = point;
    ClientToScreen(&screen);
    // Both sides are in screen coordinates, so moves over the hover area keep the tip even where
    // the popup does not cover it.
    if (PtInRect(&m_hover, screen))
        return;
    PassOn(WM_MOUSEMOVE, flags, point);
}

void CTitleTip::OnLButtonDown(UINT flags, POINT point)
{
    PassOn(WM_LBUTTONDOWN, flags, point);
}

void CTitleTip::OnRButtonDown(UINT flags, POINT point)
{
    PassOn(WM_RBUTTONDOWN, flags, point);
}

void CTitleTip::OnMButtonDown(UINT flags, POINT point)
{
    PassOn(WM_MBUTTONDOWN, flags, point);
}

void CTitleTip::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    Hide();
    if (m_parent)
        m_parent->PostMessage(WM_KEYDOWN, vk, LPARAM(repeat));
    (void)flags;
}
