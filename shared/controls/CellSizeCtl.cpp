/*
 * Runs the cell-size popup as a modal window over the arithmetic of CCellSizeCtlModel. TrackPopup
 * creates the window, takes the mouse capture and waits in a local event loop. Mouse and key
 * handlers change the model's counts, then repaint and move the window to the model's rectangle.
 * Closing always means destroying the window: OnDestroy ends the loop, and TrackPopup returns with
 * the counts left in the model.
 */
#include "shared/controls/CellSizeCtl.h"

#include "shared/window/SystemInfo.h"

#include <QEventLoop>

#include <algorithm>

namespace
{
int Twips(int twips, int pixelsPerInch)
{
    // An inch has 1440 twips, so at 96 pixels per inch 450 twips make 30 pixels and 16 twips make
    // 1.
    return MulDiv(twips, pixelsPerInch, 1440);
}

int ScreenPixelsPerInch(int index)
{
    CDC screen;
    // A memory context compatible with the screen is enough, so this works before the popup has a
    // window, as the constructor needs.
    screen.CreateCompatibleDC(nullptr);
    return screen.GetDeviceCaps(index);
}
} // namespace

CCellSizeCtl::CCellSizeCtl()
    : CCellSizeCtlModel(
          Twips(450, ScreenPixelsPerInch(LOGPIXELSX)), Twips(450, ScreenPixelsPerInch(LOGPIXELSY)),
          Twips(16, ScreenPixelsPerInch(LOGPIXELSX)), Twips(16, ScreenPixelsPerInch(LOGPIXELSY)))
{
    const int frameX = std::max(
        {GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CXEDGE)});
    const int frameY = std::max(
        {GetSystemMetrics(SM_CYDLGFRAME), GetSystemMetrics(SM_CYFRAME), GetSystemMetrics(SM_CYEDGE)});
    // With a 1920 pixel screen, a frame of 4, gaps of 1 and squares of 30 this gives 1915 / 31 =
    // 61 columns.
    m_nMaxCols = MaxCount(GetSystemMetrics(SM_CXVIRTUALSCREEN), frameX, GapSize().cx, SquareSize().cx);
    m_nMaxRows = MaxCount(GetSystemMetrics(SM_CYVIRTUALSCREEN), frameY, GapSize().cy, SquareSize().cy);
}

CCellSizeCtl::~CCellSizeCtl()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CCellSizeCtl::TrackPopup(POINT point, QWidget* parent)
{
    WNDCLASS wc;
    // The window class outlives the popup, so it is registered just when it is not found.
    if (!GetClassInfo(QStringLiteral("GridPopupCtl"), &wc))
    {
        wc = WNDCLASS{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = QStringLiteral("GridPopupCtl");
        if (!AfxRegisterClass(&wc))
            return FALSE;
    }
    const int cols = m_nCols;
    const int rows = m_nRows;
    // Must be set before CreateEx, since OnCreate reads it to place the popup.
    m_createPoint = point;
    // The window starts with an empty rectangle; OnCreate gives it its real one.
    if (!CreateEx(WS_EX_DLGMODALFRAME, QStringLiteral("GridPopupCtl"), QString(), WS_POPUP | WS_VISIBLE,
                  RECT{point.x, point.y, point.x, point.y}, parent, 0))
    {
        m_nCols = cols;
        m_nRows = rows;
        return FALSE;
    }
    // Without the capture, moves outside the popup would not arrive and the block could not grow
    // by pointing beyond its edge.
    SetCapture();
    SetFocus();
    QEventLoop loop;
    m_loop = &loop;
    // Quitting a loop that has not started has no effect, so waiting for a window already
    // destroyed would never end.
    if (IsWindow())
        loop.exec(); // ends when the popup is destroyed, or when the application quits
    // Cleared first so that OnDestroy, if the window is destroyed below, does not touch the
    // finished loop.
    m_loop = nullptr;
    if (IsWindow())
        DestroyWindow(); // the application is quitting: the quit goes on in the outer loops
    ReleaseCapture();
    return TRUE;
}

SIZE CCellSizeCtl::MeasureFrame() const
{
    RECT window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Both sides together: a window 73 wide with a client area 63 wide gives 10.
    return SIZE{RectWidth(window) - RectWidth(client), RectHeight(window) - RectHeight(client)};
}

int CCellSizeCtl::OnCreate()
{
    if (Wnd::OnCreate() == -1)
        return -1;
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Place needs the frame's size, which can be measured once the window exists.
    Place(m_createPoint, work, MeasureFrame());
    PlaceWindow();
    return 0;
}

void CCellSizeCtl::PlaceWindow()
{
    const RECT rect = WindowRect();
    MoveWindow(&rect, TRUE);
}

void CCellSizeCtl::OnSize(UINT type, int cx, int cy)
{
    Wnd::OnSize(type, cx, cy);
    // Moving the window can bring OnSize again. PlaceWindow is repeated just when the frame has
    // changed, so this settles once the frame is stable.
    if (SetFrameAllowance(MeasureFrame()))
        PlaceWindow();
}

BOOL CCellSizeCtl::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area itself, so nothing is erased beforehand.
    return FALSE;
}

void CCellSizeCtl::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    CBrush chosen(RGB(0, 0, 128));
    CBrush other(GetSysColor(COLOR_BTNHIGHLIGHT));
    // The gaps first, then the squares over them.
    dc.FillSolidRect(&client, face);
    for (int row = 0; row < ShownRows(); ++row)
        for (int column = 0; column < ShownCols(); ++column)
        {
            const RECT square = SquareRect(column, row);
            dc.FillRect(&square, IsChosen(column, row) ? &chosen : &other);
        }
}

void CCellSizeCtl::Adjust(int dx, int dy)
{
    if (!AdjustCounts(dx, dy))
        return;
    // The window may keep its size when the block shrinks, because it shows at least the opening
    // counts, so the repaint is asked for explicitly.
    Invalidate(TRUE);
    PlaceWindow();
}

void CCellSizeCtl::OnMouseMove(UINT, POINT point)
{
    POINT screen = point;
    // Growing to the left or upwards moves the window's origin, which would shift client
    // coordinates under a still pointer.
    ClientToScreen(&screen);
    // The block rectangle is kept in screen coordinates, so the pointer is compared there.
    if (FollowPointer(screen))
    {
        Invalidate(TRUE);
        PlaceWindow();
    }
}

void CCellSizeCtl::OnLButtonDown(UINT, POINT)
{
    ArmClosing();
}

void CCellSizeCtl::OnLButtonUp(UINT, POINT)
{
    // Releasing the click that opened the popup must not close it. Closing is armed by a change of
    // the counts or by a new press.
    if (ClosingArmed())
        Close();
}

void CCellSizeCtl::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    switch (vk)
    {
    case VK_RETURN:
        Close();
        return;
    case VK_ESCAPE:
        // Restored before closing, since TrackPopup's caller reads the counts whichever key ended
        // it.
        RestoreInitialCounts();
        Close();
        return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    {
        const SIZE delta = ArrowKeyDelta(vk);
        Adjust(delta.cx, delta.cy);
        return;
    }
    default:
        Wnd::OnKeyDown(vk, repeat, flags);
    }
}

void CCellSizeCtl::Close()
{
    DestroyWindow();
}

void CCellSizeCtl::OnDestroy()
{
    Wnd::OnDestroy();
    // The loop pointer is null when the window is destroyed outside TrackPopup's wait.
    if (m_loop)
        m_loop->quit();
}
