/*
 * Runs the colour drop-down as a captured window that deletes itself. Create lays it out and takes
 * mouse and focus; mouse moves and arrow keys then go through ChangeSelection, which reports the
 * highlight to the picker. EndSelection and Cancel send one closing message with the final colour
 * and destroy the window, sharing m_ending so that the first ending shuts out later ones. Cells
 * and text boxes share one index, negative for the boxes and for no entry. Because PostNcDestroy
 * schedules the deletion, the object must live on the heap.
 */
#include "shared/controls/ColourPopup.h"

#include "shared/foundation/UiServices.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>

#include <algorithm>

using namespace ColourPopup;

namespace
{
const char* const PopupClass = "ColourPopup";

SIZE TextSize(CDC& dc, const QString& text)
{
    // An empty text counts as zero both ways, so a box that is left out adds nothing to the maxima
    // in SetWindowSize.
    if (text.isEmpty())
        return SIZE{0, 0};
    return dc.GetTextExtent(text);
}
} // namespace

CColourPopup::CColourPopup()
{
    m_font = CurrentSystemInfo().guiFont;
}

CColourPopup::~CColourPopup()
{
    // Cut first, so that a state change during teardown cannot reach the lambda that holds this
    // object.
    QObject::disconnect(m_appState);
    if (IsWindow())
        DestroyWindow();
}

// A box exists exactly when its text is not empty. The type needs its namespace here because
// inside the class the plain name means this method.
ColourPopup::Boxes CColourPopup::Boxes() const
{
    return ColourPopup::Boxes{!m_strDefaultText.isEmpty(), !m_strCustomText.isEmpty()};
}

// The texts and the margin are stored first because SetWindowSize measures with them. The picker
// is kept as a plain pointer and gets messages until the popup closes, so it must live at least
// that long.
BOOL CColourPopup::Create(POINT point, COLORREF colour, Wnd* picker, const QString& defaultText,
                          const QString& customText)
{
    m_pParent = picker;
    m_crInitialColour = m_crColour = colour;
    m_strDefaultText = defaultText;
    m_strCustomText = customText;
    m_nMargin = GetSystemMetrics(SM_CXEDGE);
    m_nBoxSize = 18;
    // With a margin of 2 the floor is 9 and the size stays 18; a margin of 12 would raise it to
    // 19.
    if (m_nBoxSize < m_nMargin + 7)
        m_nBoxSize = m_nMargin + 7;

    WNDCLASS windowClass;
    // The first popup registers the window class; later ones find it and skip this.
    if (!GetClassInfo(QString::fromLatin1(PopupClass), &windowClass))
    {
        windowClass = WNDCLASS{};
        windowClass.style = CS_CLASSDC | CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // Win32 names a system colour as a class background by its index plus one.
        windowClass.hbrBackground = COLOR_BTNFACE + 1;
        windowClass.lpszClassName = QString::fromLatin1(PopupClass);
        if (!AfxRegisterClass(&windowClass))
            return FALSE;
    }
    // A provisional 100 by 100 rectangle: SetWindowSize starts from its top left corner and works
    // out the real size.
    m_WindowRect = RECT{point.x, point.y, point.x + 100, point.y + 100};
    if (!CreateEx(0, QString::fromLatin1(PopupClass), QString(), WS_POPUP | WS_VISIBLE, m_WindowRect, picker,
                  0))
        return FALSE;
    SetWindowSize();

    const ColourPopup::Boxes boxes = Boxes();
    // This can be a box as well as a cell: a colour missing from the table marks the custom box if
    // there is one.
    m_nChosenColourSel = ChosenCellFor(boxes, colour);
    setMouseTracking(true);
    // Losing activation to another application cancels, as Escape does.
    m_appState = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                  [this](Qt::ApplicationState state)
                                  {
                                      // The colour chooser runs with m_ending set, so a change of
                                      // application state meanwhile does not cancel the choice.
                                      if (state != Qt::ApplicationActive && IsWindow() && !m_ending)
                                          Cancel();
                                  });
    // With the capture, a button release outside the window still arrives here, which is what lets
    // OnLButtonUp cancel.
    SetCapture();
    SetFocus();
    return TRUE;
}

// Stacks default box, grid and custom box downwards. With margin 2 and cells of 18, the bare grid
// needs 148 by 94. A text 13 high makes textSize.cy 23, so the default box is 25 high and the
// window grows by 29 to 123; the custom box then starts at 123 and brings the height to 152.
void CColourPopup::SetWindowSize()
{
    SIZE textSize{0, 0};
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CFont font;
        font.CreateFontIndirect(&m_font);
        CFont* old = dc.SelectObject(&font);
        const SIZE defaultSize = TextSize(dc, m_strDefaultText);
        const SIZE customSize = TextSize(dc, m_strCustomText);
        // The font is destroyed at the end of this block and must not still be selected then.
        dc.SelectObject(old);
        // Both boxes use the wider text, so after the default box has set the width the custom box
        // cannot widen the window again and leave the default rectangle too narrow.
        textSize.cx = std::max(defaultSize.cx, customSize.cx) + 2 * m_nMargin;
        textSize.cy = std::max(defaultSize.cy, customSize.cy) + 4 * m_nMargin + 2;
    }
    RECT window = m_WindowRect;
    window.right = window.left + 2 * m_nMargin + Columns * m_nBoxSize;
    window.bottom = window.top + 2 * m_nMargin + Rows * m_nBoxSize;
    m_DefaultTextRect = RECT{};
    m_CustomTextRect = RECT{};
    if (!m_strDefaultText.isEmpty())
    {
        if (textSize.cx > RectWidth(window))
            window.right = window.left + textSize.cx;
        m_DefaultTextRect =
            RECT{m_nMargin, m_nMargin, RectWidth(window) - m_nMargin, 2 * m_nMargin + textSize.cy};
        window.bottom += RectHeight(m_DefaultTextRect) + 2 * m_nMargin;
    }
    if (!m_strCustomText.isEmpty())
    {
        if (textSize.cx > RectWidth(window))
            window.right = window.left + textSize.cx;
        const int top = RectHeight(window);
        m_CustomTextRect = RECT{m_nMargin, top, RectWidth(window) - m_nMargin, top + m_nMargin + textSize.cy};
        window.bottom += RectHeight(m_CustomTextRect) + 2 * m_nMargin;
    }
    int pickerHeight = 0;
    if (m_pParent)
    {
        RECT picker;
        m_pParent->GetWindowRect(&picker);
        pickerHeight = RectHeight(picker);
    }
    // The picker's height lets the popup move above the button instead of covering it; without a
    // picker it counts as 0.
    window = KeepOnScreen(window, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), pickerHeight);
    m_WindowRect = window;
    MoveWindow(&window, TRUE);
}

// Takes cell and box indices alike. NoCell and indices out of range give an empty rectangle, which
// InvalidateCell relies on.
RECT CColourPopup::CellRect(int index) const
{
    if (index == CustomBox)
        return m_CustomTextRect;
    if (index == DefaultBox)
        return m_DefaultTextRect;
    if (index < 0 || index >= ColourCount)
        return RECT{};
    return ColourPopup::CellRect(index, m_nBoxSize, m_nMargin,
                                 m_strDefaultText.isEmpty() ? 0 : RectHeight(m_DefaultTextRect));
}

// Tests the boxes first, then reverses the arithmetic of CellRect: it takes off the margin and the
// default box with its gap, and divides by the cell size. With margin 2, cells of 18 and no
// default box, the point (40, 25) gives column 2, row 1, so cell 10.
int CColourPopup::HitTest(POINT point) const
{
    const POINT inside{point.x - m_nMargin, point.y - m_nMargin};
    const ColourPopup::Boxes boxes = Boxes();
    if (boxes.hasCustom && PtInRect(&m_CustomTextRect, point))
        return CustomBox;
    if (boxes.hasDefault && PtInRect(&m_DefaultTextRect, point))
        return DefaultBox;
    int y = inside.y;
    if (boxes.hasDefault)
        y -= RectHeight(m_DefaultTextRect) + m_nMargin;
    // Must come before the division, which rounds towards zero: -5 / 18 is 0 and would pass for
    // the first row or column.
    if (inside.x < 0 || y < 0)
        return NoCell;
    return IndexAt(ColourPopup::Boxes{false, false}, y / m_nBoxSize, inside.x / m_nBoxSize);
}

QString CColourPopup::ToolTipAt(POINT point) const
{
    const int index = HitTest(point);
    // Covers the two boxes as well as NoCell, since their indices are negative and have no table
    // entry.
    if (index < 0)
        return QString();
    const RECT cell = CellRect(index);
    if (!PtInRect(&cell, point))
        return QString();
    return QString::fromLatin1(ColourTable()[size_t(index)].name);
}

void CColourPopup::OnMouseMove(UINT flags, POINT point)
{
    const int index = HitTest(point);
    // Set before the early returns, so that the tip is cleared when the pointer leaves the cells.
    setToolTip(ToolTipAt(point));
    // Off the entries the last highlight stays, and Return or a click still commits it.
    if (index == NoCell)
        return;
    if (index >= 0)
    {
        const RECT cell = CellRect(index);
        if (!PtInRect(&cell, point))
            return;
    }
    if (index != m_nCurrentSel)
        ChangeSelection(index);
    Wnd::OnMouseMove(flags, point);
}

void CColourPopup::OnLButtonUp(UINT flags, POINT point)
{
    // The base handler runs first because both branches below destroy the window.
    Wnd::OnLButtonUp(flags, point);
    POINT screen = point;
    ClientToScreen(&screen);
    RECT window;
    GetWindowRect(&window);
    // Inside the window the highlighted entry is committed, whatever lies under the pointer; with
    // no highlight the initial colour goes back.
    if (PtInRect(&window, screen))
        EndSelection(SelEndOkMessage);
    else
        Cancel();
}

void CColourPopup::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    const ColourPopup::Boxes boxes = Boxes();
    const bool arrow = vk == VK_DOWN || vk == VK_UP || vk == VK_RIGHT || vk == VK_LEFT;
    // Navigate returns NoCell unchanged, so without this step the arrow keys could not start
    // moving.
    if (arrow && m_nCurrentSel == NoCell)
    {
        // Nothing highlighted yet: the first arrow highlights the chosen cell.
        ChangeSelection(m_nChosenColourSel != NoCell ? m_nChosenColourSel : 0);
        return;
    }
    switch (vk)
    {
    case VK_DOWN:
        ChangeSelection(Navigate(boxes, m_nCurrentSel, Arrow::Down));
        return;
    case VK_UP:
        ChangeSelection(Navigate(boxes, m_nCurrentSel, Arrow::Up));
        return;
    case VK_RIGHT:
        ChangeSelection(Navigate(boxes, m_nCurrentSel, Arrow::Right));
        return;
    case VK_LEFT:
        ChangeSelection(Navigate(boxes, m_nCurrentSel, Arrow::Left));
        return;
    case VK_ESCAPE:
        Cancel();
        return;
    case VK_RETURN:
    case VK_SPACE:
        EndSelection(SelEndOkMessage);
        return;
    default:
        Wnd::OnKeyDown(vk, repeat, flags);
    }
}

void CColourPopup::InvalidateCell(int index)
{
    const RECT rect = CellRect(index);
    if (!IsRectEmpty(&rect))
        InvalidateRect(&rect, FALSE);
}

// Invalidates the old entry before the index is overwritten, then the new one, and reports the
// colour. A cell or the default box also becomes m_crColour; the custom box has no colour yet, so
// the picker is sent the initial one and m_crColour is left alone.
void CColourPopup::ChangeSelection(int index)
{
    if (m_nCurrentSel != NoCell)
        InvalidateCell(m_nCurrentSel);
    m_nCurrentSel = index;
    InvalidateCell(m_nCurrentSel);
    COLORREF colour = m_crInitialColour;
    if (index == DefaultBox)
        colour = m_crColour = CLR_DEFAULT;
    else if (index >= 0 && index < ColourCount)
        colour = m_crColour = ColourTable()[size_t(index)].colour;
    if (m_pParent)
        m_pParent->SendMessage(SelChangeMessage, WPARAM(colour), 0);
}

// Sends back the initial colour, so a picker that followed the highlight returns to where it
// began. The message goes out before the window is destroyed.
void CColourPopup::Cancel()
{
    if (m_ending)
        return;
    m_ending = true;
    ReleaseCapture();
    if (m_pParent)
        m_pParent->SendMessage(SelEndCancelMessage, WPARAM(m_crInitialColour), 0);
    DestroyWindow();
}

void CColourPopup::EndSelection(UINT message)
{
    if (m_ending)
        return;
    // Set before the chooser and the messages, as either may lead back into an ending.
    m_ending = true;
    ReleaseCapture();
    if (message == SelEndOkMessage && m_nCurrentSel == CustomBox)
    {
        COLORREF chosen = m_crInitialColour;
        // The capture is already released, so the chooser can get the mouse. Dismissing it turns
        // the OK into a cancel with the initial colour.
        if (GetUiServices().ChooseColour(chosen))
            m_crColour = chosen;
        else
            message = SelEndCancelMessage;
    }
    if (message == SelEndCancelMessage)
        m_crColour = m_crInitialColour;
    if (m_pParent)
        m_pParent->SendMessage(message, WPARAM(m_crColour), 0);
    DestroyWindow();
}

BOOL CColourPopup::OnEraseBkgnd(CDC*)
{
    // Reports the background as done, because OnPaint fills the whole client area; erasing as well
    // would flicker.
    return TRUE;
}

// Draws either box. The custom box gives up its top 2 * m_nMargin pixels to a two-tone separator
// line, and its text is centred in the rest; the default box gets a thin frame instead.
void CColourPopup::DrawBox(CDC& dc, int index)
{
    const bool custom = index == CustomBox;
    RECT rect = custom ? m_CustomTextRect : m_DefaultTextRect;
    const bool chosen = m_nChosenColourSel == index;
    const bool current = m_nCurrentSel == index;
    CFont font;
    font.CreateFontIndirect(&m_font);
    CFont* oldFont = dc.SelectObject(&font);
    if (custom)
    {
        RECT face = rect;
        face.top += 2 * m_nMargin;
        dc.FillSolidRect(&face, GetSysColor(COLOR_BTNFACE));
        CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
        CPen highlight(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
        CPen* oldPen = dc.SelectObject(&shadow);
        dc.MoveTo(rect.left + 2 * m_nMargin, rect.top);
        dc.LineTo(rect.right - 2 * m_nMargin, rect.top);
        dc.SelectObject(&highlight);
        dc.MoveTo(rect.left + 2 * m_nMargin, rect.top + 1);
        dc.LineTo(rect.right - 2 * m_nMargin, rect.top + 1);
        // The pens are local to this block, so the old one goes back before they are destroyed.
        dc.SelectObject(oldPen);
        rect.top += 2 * m_nMargin;
    }
    else
        dc.FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    RECT inner = rect;
    InflateRect(&inner, -1, -1);
    dc.FillSolidRect(&inner, chosen && !current ? GetSysColor(COLOR_3DLIGHT) : GetSysColor(COLOR_BTNFACE));
    if (!custom)
    {
        RECT frame = rect;
        InflateRect(&frame, -2 * m_nMargin, -2 * m_nMargin);
        CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
        CPen* oldPen = dc.SelectObject(&shadow);
        CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&frame);
        dc.SelectObject(oldPen);
        dc.SelectObject(static_cast<CBrush*>(oldBrush));
    }
    // The highlight wins over the chosen mark: an entry that is both looks raised, not sunken.
    if (current)
        dc.DrawEdge(&rect, BDR_RAISEDINNER, BF_RECT);
    else if (chosen)
        dc.DrawEdge(&rect, BDR_SUNKENOUTER, BF_RECT);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.DrawText(custom ? m_strCustomText : m_strDefaultText, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(oldFont);
}

void CColourPopup::DrawCell(CDC& dc, int index)
{
    RECT rect = CellRect(index);
    const bool chosen = m_nChosenColourSel == index;
    const bool current = m_nCurrentSel == index;
    dc.FillSolidRect(&rect, chosen && !current ? GetSysColor(COLOR_3DHILIGHT) : GetSysColor(COLOR_BTNFACE));
    if (current)
        dc.DrawEdge(&rect, BDR_RAISEDINNER, BF_RECT);
    else if (chosen)
        dc.DrawEdge(&rect, BDR_SUNKENOUTER, BF_RECT);
    CBrush brush(ColourTable()[size_t(index)].colour);
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    // Insets the swatch so that the edge and cell background stay visible around it: a cell of 18
    // with margin 2 loses 3 on each side and shows a swatch of 12.
    InflateRect(&rect, -m_nMargin - 1, -m_nMargin - 1);
    dc.Rectangle(&rect);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CColourPopup::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (!m_strDefaultText.isEmpty())
        DrawBox(dc, DefaultBox);
    for (int i = 0; i < ColourCount; ++i)
        DrawCell(dc, i);
    if (!m_strCustomText.isEmpty())
        DrawBox(dc, CustomBox);
    // Drawn last, so that the fills above cannot paint over the window's edge.
    dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
}

void CColourPopup::OnDestroy()
{
    QObject::disconnect(m_appState);
    // Both endings have released the capture by now; this covers a window destroyed in another
    // way.
    if (GetCapture() == this)
        ReleaseCapture();
    Wnd::OnDestroy();
}

void CColourPopup::PostNcDestroy()
{
    // Deferred deletion lets the handler that called DestroyWindow return before the object goes.
    deleteLater();
}
