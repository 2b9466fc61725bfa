/*
 * Implements a numeric edit with a drop button and the slider strip that the button opens. Typed
 * text is parsed, checked against the range, stored and reported to the parent. The strip works on
 * its own copy of the value and range, and sends each change to the button as WM_SLIDER_VALUE; the
 * button's WindowProc writes it into the field and passes it on to the parent. Closing takes the
 * same route with WM_SLIDER_CLOSED. The strip keeps a plain pointer to its button, so it must not
 * outlive it, while the button watches the strip through a QPointer that clears itself.
 */
#include "shared/controls/SliderEdit.h"

#include "shared/foundation/MyException.h"
#include "shared/window/Keys.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <cstdlib>

namespace
{
// Converts dialog units to pixels: four horizontal units make one base width, and eight vertical
// units one base height. With a base width of 8, 52 units are 104 pixels.
int HorizontalUnits(int units)
{
    return MulDiv(units, LOWORD(GetDialogBaseUnits()), 4);
}
int VerticalUnits(int units)
{
    return MulDiv(units, HIWORD(GetDialogBaseUnits()), 8);
}
POINT PointOf(const QPoint& p)
{
    return POINT{p.x(), p.y()};
}
} // namespace

// ---------------------------------------------------------------------------------------------
// wcSliderButton

wcSliderButton::wcSliderButton(QWidget* parent) : CUpDownEdit(parent)
{
    // textChanged also fires for setText calls made by code, so those changes reach OnTextUpdate
    // and the parent just as typing does.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { OnTextUpdate(); });
    RecalcFrame();
}

wcSliderButton::~wcSliderButton()
{
    // Destroying the strip directly bypasses Close, so no WM_SLIDER_CLOSED is sent to a button
    // that is being torn down.
    if (m_popup)
        m_popup->DestroyWindow();
}

BOOL wcSliderButton::Create(int side, DWORD, const QString& text, DWORD style, const RECT& rect,
                            QWidget* parent, UINT id)
{
    setParent(parent);
    setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    setObjectName(QStringLiteral("edit%1").arg(id));
    m_id = int(id);
    m_side = side;
    // The parent and id are set before the text, because a text change can notify the parent at
    // once with that id.
    SetWindowText(text);
    if (parent)
        setFont(parent->font());
    if (style & WS_VISIBLE)
        show();
    RecalcFrame();
    return TRUE;
}

void wcSliderButton::SetButtonSide(int side)
{
    m_side = side;
    RecalcFrame();
}

void wcSliderButton::OnValueOutOfRange() {}

int wcSliderButton::CheckValue()
{
    const QString t = text();
    if (t == QLatin1String("+") || t == QLatin1String("-"))
        return 3;
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!number.match(t).hasMatch())
        return 2;
    // Parsing in 64 bits lets a number too big for int, such as 3000000000, still compare as out
    // of range.
    const int64_t v = t.trimmed().toLongLong();
    return v < m_minimum || v > m_maximum ? 1 : 0;
}

// The minimum must not exceed the maximum, since both go to std::clamp when the strip opens. The
// stored value is not adjusted here; OpenPopup clamps it later.
void wcSliderButton::SetRange(int minimum, int maximum, BOOL alsoEdit)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (alsoEdit)
        SetLimits(minimum, maximum, 1);
    else
        ClearLimits(1);
}

void wcSliderButton::SetValue(int value)
{
    if (value < m_minimum || value > m_maximum)
        return;
    // Stored before setText, whose textChanged signal runs OnTextUpdate, which parses the text
    // again and notifies the parent.
    m_value = value;
    setText(FormatValue(value));
}

void wcSliderButton::ShowDropButton(BOOL show)
{
    m_showButton = show;
    RecalcFrame();
}

void wcSliderButton::RecalcFrame()
{
    if (!m_showButton)
    {
        // An empty rectangle makes paintEvent skip the button, and zero margins give the text the
        // full width.
        m_button = RECT{};
        setTextMargins(0, 0, 0, 0);
        update();
        return;
    }
    // The button takes 8/10 of the height in width, inside the frame on its side.
    const int frame = 2;
    const int clientHeight = std::max(height() - 2 * frame, 0);
    const int width = 8 * clientHeight / 10;
    if (m_side == 0)
    {
        // For a field 100 wide and 24 high, the button is 16 wide and runs from x 82 to 98. The
        // text margin of the same width keeps the text from running under it.
        m_button = RECT{this->width() - frame - width, frame, this->width() - frame, frame + clientHeight};
        setTextMargins(0, 0, width, 0);
    }
    else
    {
        m_button = RECT{frame, frame, frame + width, frame + clientHeight};
        setTextMargins(width, 0, 0, 0);
    }
    update();
}

void wcSliderButton::resizeEvent(QResizeEvent* event)
{
    CUpDownEdit::resizeEvent(event);
    RecalcFrame();
}

void wcSliderButton::changeEvent(QEvent* event)
{
    CUpDownEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        DrawButton(isEnabled() ? 0 : 2);
}

void wcSliderButton::DrawButton(int state)
{
    // The disabled look overrides whatever state the caller asks for.
    if (!isEnabled())
        state = 2;
    m_drawnState = state;
    update();
}

void wcSliderButton::paintEvent(QPaintEvent* event)
{
    // The edit paints first so that the button ends up on top of it.
    CUpDownEdit::paintEvent(event);
    if (!m_showButton || IsRectEmpty(&m_button))
        return;
    QImage image(RectWidth(m_button), RectHeight(m_button), QImage::Format_RGB32);
    {
        // The inner scope ends the CDC's work on the image before the painter reads it.
        CDC dc(&image);
        RECT r{0, 0, RectWidth(m_button), RectHeight(m_button)};
        UINT state = DFCS_SCROLLDOWN | DFCS_FLAT;
        if (m_drawnState == 1)
            state |= DFCS_PUSHED;
        else if (m_drawnState == 2 || !isEnabled())
            state |= DFCS_INACTIVE;
        dc.DrawFrameControl(&r, DFC_SCROLL, state);
    }
    QPainter painter(this);
    painter.drawImage(m_button.left, m_button.top, image);
}

void wcSliderButton::NotifyParent(UINT message, int value)
{
    if (QWidget* parent = parentWidget())
        ::SendMessage(parent, message, WPARAM(value), LPARAM(m_id ? m_id : ::GetDlgCtrlID(this)));
}

void wcSliderButton::OnTextUpdate()
{
    const QString t = text().left(511);
    const int v = ParseValue(t);
    // A value out of range leaves m_value at the last good one, and the parent is not told. With a
    // range of 0 to 100, parsed values of 1, 15 and 150 in turn leave it at 15.
    if (v < m_minimum || v > m_maximum)
    {
        OnValueOutOfRange();
        return;
    }
    m_value = v;
    NotifyParent(WM_SLIDER_VALUE, v);
}

LRESULT wcSliderButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SLIDER_VALUE)
    {
        // The cast back to int restores a negative value that was widened to WPARAM.
        const int v = int(wParam);
        if (v >= m_minimum && v <= m_maximum)
        {
            m_value = v;
            SetOwnText(FormatValue(v));
        }
        // Repaints at once, so the field already shows the new number when the parent's handler
        // runs.
        repaint();
        NotifyParent(WM_SLIDER_VALUE, v);
        return 1;
    }
    if (message == WM_SLIDER_CLOSED)
    {
        // Ends the pushed look that OpenPopup gave the button for as long as the strip was open.
        DrawButton(0);
        NotifyParent(WM_SLIDER_CLOSED, int(wParam));
        return 1;
    }
    return CUpDownEdit::WindowProc(message, wParam, lParam);
}

BOOL wcSliderButton::OnUpDownKeyDown(UINT vk)
{
    if ((vk == VK_OEM_PERIOD || vk == VK_DECIMAL) && GetKeyState(VK_CONTROL) < 0)
    {
        // With no pointer position to use, the strip opens with its thumb under the middle of the
        // button.
        POINT middle{(m_button.left + m_button.right) / 2, 0};
        QPoint global = mapToGlobal(QPoint(middle.x, 0));
        OpenPopup(global.x(), true);
    }
    return CUpDownEdit::OnUpDownKeyDown(vk);
}

void wcSliderButton::OpenPopup(int screenX, bool byKeyboard)
{
    if (!m_showButton)
        return;
    // Reads the text again because m_value can lag behind it: after an out-of-range 150 in a range
    // of 0 to 100, the field is corrected to 100 and the strip starts there.
    int v = ParseValue(text());
    const int clamped = std::clamp(v, m_minimum, m_maximum);
    if (clamped != v)
        SetOwnText(FormatValue(clamped));
    m_value = clamped;
    DrawButton(1);
    const QPoint bottom = mapToGlobal(QPoint(0, m_button.bottom));
    auto* popup = new wcSliderPopup(this, m_value, m_minimum, m_maximum, byKeyboard);
    m_popup = popup;
    // When no window was made, PostNcDestroy cannot delete the strip, so it is deleted here.
    // Either way, the QPointer m_popup becomes null.
    if (!popup->Open(screenX, bottom.y() + VerticalUnits(1)))
        delete popup;
}

bool wcSliderButton::ForwardToPopup(QMouseEvent* event, UINT message)
{
    // The popup holds the mouse capture: a drag that began on the drop button goes on there.
    if (!m_popup || ::GetCapture() != m_popup.data())
        return false;
    const QPoint p = m_popup->mapFromGlobal(event->globalPos());
    // OnMouseMove in the strip changes the value only while MK_LBUTTON is set, so the flag is
    // rebuilt from the buttons held now.
    UINT flags = (event->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
    m_popup->SendMessage(message, flags, MAKELPARAM(p.x(), p.y()));
    return true;
}

void wcSliderButton::mousePressEvent(QMouseEvent* event)
{
    const POINT p = PointOf(event->pos());
    if (event->button() == Qt::LeftButton && m_showButton && PtInRect(&m_button, p))
    {
        m_pressed = TRUE;
        DrawButton(1);
        OpenPopup(event->globalPos().x(), false);
        event->accept();
        return;
    }
    // While the strip has the capture, a press elsewhere goes to it, and it closes if the point
    // lies outside its client area.
    if (ForwardToPopup(event, WM_LBUTTONDOWN))
        return;
    CUpDownEdit::mousePressEvent(event);
}

void wcSliderButton::mouseMoveEvent(QMouseEvent* event)
{
    if (ForwardToPopup(event, WM_MOUSEMOVE))
        return;
    CUpDownEdit::mouseMoveEvent(event);
    // Without a capturing strip, the button looks pushed only while the held pointer is over it.
    if (m_pressed)
    {
        const int state = PtInRect(&m_button, PointOf(event->pos())) ? 1 : 0;
        if (state != m_drawnState)
            DrawButton(state);
    }
}

void wcSliderButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool forwarded = ForwardToPopup(event, WM_LBUTTONUP);
    if (!forwarded)
        CUpDownEdit::mouseReleaseEvent(event);
    if (m_pressed)
    {
        m_pressed = FALSE;
        // While a strip exists the look is left alone, as WM_SLIDER_CLOSED resets it.
        if (m_drawnState != 0 && !m_popup)
            DrawButton(0);
    }
}

void wcSliderButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (ForwardToPopup(event, WM_LBUTTONDBLCLK))
        return;
    CUpDownEdit::mouseDoubleClickEvent(event);
}

void DDX_SliderButton(bool, QWidget* dialog, int id, wcSliderButton& button, int side)
{
    // Having a parent is the sign of being attached, so the button must be constructed without one
    // for the exchange to take place.
    if (button.parentWidget())
        return; // attached already
    QWidget* edit = GetDlgItem(dialog, id);
    if (!edit)
        throw CMyException(E_FAIL, QStringLiteral("The dialog has no edit %1 for the slider edit").arg(id));
    QWidget* holder = edit->parentWidget();
    button.setParent(holder);
    button.setGeometry(edit->geometry());
    button.setObjectName(edit->objectName());
    // Set before the text is copied, since the change of text can notify the holder with this id.
    button.SetControlId(id);
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        button.setText(line->text());
    if (holder && holder->layout())
        delete holder->layout()->replaceWidget(edit, &button); // the old item is the caller's
    // isHidden tells whether the edit itself was hidden, whereas isVisible would also be false
    // just because the dialog is not shown yet. The explicit call is needed because setParent
    // hides the button.
    button.setVisible(!edit->isHidden());
    edit->hide();
    edit->deleteLater();
    button.SetButtonSide(side);
}

// ---------------------------------------------------------------------------------------------
// wcSliderPopup

wcSliderPopup::wcSliderPopup(wcSliderButton* owner, int value, int minimum, int maximum, bool byKeyboard)
    : m_owner(owner), m_value(std::clamp(value, minimum, maximum)), m_minimum(minimum), m_maximum(maximum),
      m_width(HorizontalUnits(52)), m_height(VerticalUnits(11)), m_track(HorizontalUnits(42)),
      m_inset((m_width - m_track) / 2), m_byKeyboard(byKeyboard)
{
    // The track is centred in the strip: with a base width of 8, the width is 104, the track 84
    // and the inset 10. m_inset is computed from m_width and m_track, so both must stay declared
    // before it.
    m_thumb = ThumbOf(m_value);
    // The application was deactivated: close.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state)
                     {
                         if (state != Qt::ApplicationActive)
                             Close();
                     });
}

wcSliderPopup::~wcSliderPopup() = default;

int wcSliderPopup::ThumbOf(int value) const
{
    // MulDiv rounds to the nearest pixel: value 50 in 0 to 100 on an 84-pixel track gives 42.
    return MulDiv(std::abs(value - m_minimum), m_track, std::abs(m_maximum - m_minimum));
}

BOOL wcSliderPopup::Open(int x, int y)
{
    WNDCLASS wc;
    // The window class is registered only when the lookup fails, so later strips reuse it.
    if (!GetClassInfo(QStringLiteral("wcSliderPopup"), &wc))
    {
        wc = WNDCLASS{};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS | CS_CLASSDC;
        wc.hbrBackground = COLOR_BTNFACE + 1;
        wc.lpszClassName = QStringLiteral("wcSliderPopup");
        AfxRegisterClass(&wc);
    }
    // Places the window so that the thumb falls on x: for x 500, inset 10 and thumb 42, the left
    // edge is 448.
    const int left = x - m_inset - m_thumb;
    if (!CreateEx(0, QStringLiteral("wcSliderPopup"), QString(), WS_POPUP | WS_VISIBLE,
                  RECT{left, y, left + m_width, y + m_height}, m_owner, 0))
        return FALSE;
    QPoint pointer = mapFromGlobal(QCursor::pos());
    // Remembered so that OnMouseMove can tell real movement from a move reported at the opening
    // position.
    m_openPointer = POINT{pointer.x(), pointer.y()};
    // Taking the capture lets the press that opened the strip go on as a drag in it.
    if (!m_byKeyboard)
        SetCapture();
    SetFocus();
    return TRUE;
}

bool wcSliderPopup::InClient(POINT point) const
{
    RECT client;
    GetClientRect(&client);
    return PtInRect(&client, point);
}

void wcSliderPopup::SetPopupValue(int value)
{
    // Repeating the current value sends nothing, so m_changed means that the value really moved.
    if (value < m_minimum || value > m_maximum || value == m_value)
        return;
    m_value = value;
    m_thumb = ThumbOf(value);
    Invalidate(FALSE);
    // Draws the new thumb position before the synchronous message, whose handlers may take a
    // while.
    UpdateWindow();
    ::SendMessage(m_owner, WM_SLIDER_VALUE, WPARAM(m_value));
    m_changed = true;
}

void wcSliderPopup::FollowPointer(POINT point)
{
    // Points beyond the track count as its ends. With an inset of 10 and a track of 84, x 31 is
    // offset 21, which gives 25 in a range of 0 to 100.
    const int offset = std::clamp(int(point.x) - m_inset, 0, m_track);
    SetPopupValue(m_minimum + MulDiv(offset, m_maximum - m_minimum, m_track));
}

void wcSliderPopup::OnLButtonDown(UINT flags, POINT point)
{
    Wnd::OnLButtonDown(flags, point);
    if (InClient(point))
    {
        m_dragging = true;
        FollowPointer(point);
    }
    else
        Close();
}

void wcSliderPopup::OnMouseMove(UINT flags, POINT point)
{
    Wnd::OnMouseMove(flags, point);
    // Until the pointer has moved sideways from where it was at opening, the value stays as it
    // was, so a plain click on the drop button does not alter it.
    if (!m_moved && point.x == m_openPointer.x)
        return;
    m_moved = true;
    if (!(flags & MK_LBUTTON))
        return;
    if (InClient(point))
    {
        m_dragging = true;
        // A drag inside the strip ends keyboard mode, so that letting go of the button closes the
        // strip.
        m_byKeyboard = false;
    }
    // Runs outside the client area too, so a captured drag can go past the ends and hold the
    // minimum or maximum.
    FollowPointer(point);
}

void wcSliderPopup::OnLButtonUp(UINT flags, POINT point)
{
    Wnd::OnLButtonUp(flags, point);
    // Letting go after a change or a drag closes the strip. A plain click on the drop button has
    // done neither, so the strip stays open and switches to keyboard mode, in which a click
    // without movement does not close it either.
    if (!m_byKeyboard && (m_changed || m_dragging))
        Close();
    else
        m_byKeyboard = true;
}

void wcSliderPopup::OnLButtonDblClk(UINT flags, POINT point)
{
    Wnd::OnLButtonDblClk(flags, point);
    Close();
}

void wcSliderPopup::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    switch (vk)
    {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
        Close();
        // The window is already destroyed here, so the key is not passed to the base class.
        return;
    case VK_END:
        SetPopupValue(m_maximum);
        break;
    case VK_HOME:
        SetPopupValue(m_minimum);
        break;
    case VK_LEFT:
    case VK_DOWN:
        // A step that would pass the end of the range is refused rather than shortened.
        if (m_value > m_minimum && m_value - m_step >= m_minimum)
            SetPopupValue(m_value - m_step);
        break;
    case VK_UP:
    case VK_RIGHT:
        if (m_value < m_maximum && m_value + m_step <= m_maximum)
            SetPopupValue(m_value + m_step);
        break;
    default:
        break;
    }
    Wnd::OnKeyDown(vk, repeat, flags);
}

void wcSliderPopup::OnKillFocus(HWND newWindow)
{
    Wnd::OnKillFocus(newWindow);
    // Losing the focus only gives up the capture; the strip stays open until another path calls
    // Close.
    if (::GetCapture() == this)
        ReleaseCapture();
}

void wcSliderPopup::Close()
{
    // Guards against running twice, since the messages sent and the focus changes below can lead
    // back here.
    if (m_closing || !IsWindow())
        return;
    m_closing = true;
    // Read before the window is destroyed, because afterwards the focus has moved on.
    const bool hadFocus = ::GetFocus() == this;
    if (::GetCapture() == this)
        ReleaseCapture();
    // A handler of the closing message may delete the button, so the pointer is checked again
    // before focus returns to it.
    QPointer<wcSliderButton> owner(m_owner);
    ::SendMessage(m_owner, WM_SLIDER_CLOSED, WPARAM(m_value));
    DestroyWindow(); // deletes this object
    if (hadFocus && owner)
        owner->setFocus();
}

void wcSliderPopup::PostNcDestroy()
{
    // Deferred deletion lets Close and the message handlers still on the stack finish with a live
    // object.
    deleteLater();
}

BOOL wcSliderPopup::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area, so erasing first would only cause flicker.
    return TRUE;
}

void wcSliderPopup::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    // The groove.
    const int grooveY = VerticalUnits(7) / 2; // 3.5 vertical units
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen dark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    CPen* old = dc.SelectObject(&shadow);
    // Two adjacent lines, the darker one below, make the groove look sunken.
    dc.MoveTo(m_inset, grooveY);
    dc.LineTo(m_inset + m_track, grooveY);
    dc.SelectObject(&dark);
    dc.MoveTo(m_inset, grooveY + 1);
    dc.LineTo(m_inset + m_track, grooveY + 1);
    // The thumb: a raised triangle pointing up, its apex two pixels below the groove.
    const int h = VerticalUnits(5) / 2;
    // With a base height of 16, the groove is at y 7, the apex at 10 and the bottom edge at 15,
    // inside a strip 22 high.
    const POINT apex{m_inset + m_thumb, grooveY + 1 + 2};
    const POINT corners[3] = {apex, {apex.x + h, apex.y + h}, {apex.x - h, apex.y + h}};
    CBrush face(GetSysColor(COLOR_BTNHIGHLIGHT));
    CBrush* oldBrush = dc.SelectObject(&face);
    dc.Polygon(corners, 3);
    dc.SelectObject(&shadow);
    dc.MoveTo(apex.x + h - 1, apex.y + h - 1);
    dc.LineTo(apex.x - h + 1, apex.y + h - 1);
    // The original pen and brush go back in before the local ones are destroyed, so the device
    // context never holds a deleted object.
    dc.SelectObject(old);
    dc.SelectObject(oldBrush);
    RECT edge = client;
    dc.DrawEdge(&edge, EDGE_RAISED, BF_RECT);
}
