/*
 * A push button that paints itself and keeps its own press, hover and check state. Setters store
 * looks and data and then repaint; OnPaint reads that state and draws background, border, picture,
 * text and focus mark in that order, each layer on top of the one before. Mouse and keyboard
 * handlers change the state and end in Click, which lets OnClicked act first and then tells the
 * parent with BN_CLICKED. A menu goes its own way through ShowMenu, which reports to the parent by
 * notifications and a posted command. OnCreate must see the original button type before it is
 * replaced, since the check-box and default flags come from it.
 */
#include "shared/controls/ButtonST.h"

#include "shared/foundation/UiServices.h"
#include "shared/window/DataExchange.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>

namespace
{
constexpr UINT_PTR AutoRepeatTimer = 1;

// The result points into `menu`, so it holds only while that vector stays unchanged. Null means a
// flat list, which ShowMenu then shows as it is.
const MenuItem* FirstPopup(const std::vector<MenuItem>& menu)
{
    for (const MenuItem& item : menu)
        if (item.flags & MF_POPUP)
            return &item;
    return nullptr;
}
} // namespace

CButtonST::CButtonST()
{
    SetDefaultColors(false);
}

// The window goes while the CButtonST part still exists; once this body has ended, virtual calls
// would no longer reach the overrides here.
CButtonST::~CButtonST()
{
    if (IsWindow())
        DestroyWindow();
}

int CButtonST::OnCreate()
{
    // -1 is the failure result of window creation; it is passed on before any flag or style is
    // touched.
    if (Wnd::OnCreate() == -1)
        return -1;
    // The button type decides check-box and default behaviour; drawing is always our own.
    DWORD type = GetStyle() & BS_TYPEMASK;
    // Examples: BS_AUTOCHECKBOX (0x3) gives true; BS_PUSHBUTTON (0x0) fails the first test, and
    // BS_DEFPUSHBUTTON (0x1) and BS_OWNERDRAW (0xB) are ruled out by name. Other types with a
    // nonzero low nibble count as check boxes too.
    m_bIsCheckBox = (type & 0x0F) != 0 && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW;
    if (type == BS_DEFPUSHBUTTON)
        m_bIsDefault = true;
    // From here on the style no longer tells the type, so later code must ask m_bIsCheckBox and
    // m_bIsDefault.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    // Without tracking Qt delivers moves only while a mouse button is held, and OnMouseMove could
    // not light the button up on hover.
    setMouseTracking(true);
    return 0;
}

void CButtonST::FreeBitmaps()
{
    for (PictureSlot& picture : m_pictures)
        picture = PictureSlot{};
}

// Prepares everything DrawTheBitmap needs once, at set time: the mask and the blackened copy are
// both made from the RGB32 version, so the three images match in size. `slot` is used as an index
// unchecked.
void CButtonST::SetPicture(int slot, const QImage& image, COLORREF transparent)
{
    PictureSlot& picture = m_pictures[size_t(slot)];
    picture.image = image.convertToFormat(QImage::Format_RGB32);
    picture.mask = ButtonST::MakeMask(picture.image, transparent);
    picture.blackened = ButtonST::BlackenTransparent(picture.image, transparent);
}

DWORD CButtonST::SetBitmaps(const QImage& in, COLORREF transparentIn, const QImage& out,
                            COLORREF transparentOut, const QImage& disabled, COLORREF transparentDisabled,
                            const QImage& ticked, COLORREF transparentTicked)
{
    // The old pictures go first, so a refused in picture leaves the button with none rather than
    // with the previous set.
    FreeBitmaps();
    if (in.isNull() || in.width() <= 0 || in.height() <= 0)
    {
        Repaint();
        return 1;
    }
    SetPicture(ButtonST::SlotIn, in, transparentIn);
    if (!out.isNull())
        SetPicture(ButtonST::SlotOut, out, transparentOut);
    // The grey copy is made from the stored, already converted in picture, so this must come after
    // the in slot is filled.
    if (!disabled.isNull())
        SetPicture(ButtonST::SlotDisabled, disabled, transparentDisabled);
    else
        SetPicture(ButtonST::SlotDisabled,
                   ButtonST::DerivePicture(m_pictures[0].image, transparentIn, ButtonST::Derived::LightGrey),
                   transparentIn);
    if (!ticked.isNull())
        SetPicture(ButtonST::SlotTicked, ticked, transparentTicked);
    Repaint();
    return 0;
}

// Values other than Darker and Grey leave `out` null, and the button then has no out picture. A
// derived one shares the in picture's transparent colour.
DWORD CButtonST::SetBitmaps(const QImage& in, COLORREF transparentIn, int derivedOut)
{
    QImage out;
    if (derivedOut == int(ButtonST::Derived::Darker) || derivedOut == int(ButtonST::Derived::Grey))
        out = ButtonST::DerivePicture(in.convertToFormat(QImage::Format_RGB32), transparentIn,
                                      ButtonST::Derived(derivedOut));
    return SetBitmaps(in, transparentIn, out, transparentIn);
}

DWORD CButtonST::SetDrawBorder(bool draw, bool repaint)
{
    m_bDrawBorder = draw;
    if (repaint)
        Repaint();
    return 0;
}

DWORD CButtonST::SetFlat(bool flat, bool repaint)
{
    m_bIsFlat = flat;
    if (repaint)
        Repaint();
    return 0;
}

DWORD CButtonST::SetFlatFocus(bool draw, bool repaint)
{
    m_bDrawFlatFocus = draw;
    if (repaint)
        Repaint();
    return 0;
}

// Takes effect at the next mouse move: when false, the button lights up only while one of the
// application's windows is active.
DWORD CButtonST::SetAlwaysTrack(bool always)
{
    m_bAlwaysTrack = always;
    return 0;
}

DWORD CButtonST::SetAlign(int align, bool repaint)
{
    if (align < AlignHoriz || align > AlignHorizRight)
        return 1;
    m_byAlign = align;
    if (repaint)
        Repaint();
    return 0;
}

// The offset shifts both picture and text while the button is pressed; check boxes ignore it.
DWORD CButtonST::SetPressedStyle(int dx, int dy, bool repaint)
{
    m_ptPressedOffset = POINT{dx, dy};
    if (repaint)
        Repaint();
    return 0;
}

DWORD CButtonST::SetColor(int slot, COLORREF colour, bool repaint)
{
    if (slot < 0 || slot >= BtnColorCount)
        return 1;
    m_crColors[size_t(slot)] = colour;
    if (repaint)
        Repaint();
    return 0;
}

DWORD CButtonST::SetDefaultColors(bool repaint)
{
    // The slots come in pairs, background then text: 0 and 1 for in, 2 and 3 for out, 4 and 5 for
    // focus. A new slot must keep this pairing, or the loop gives it the wrong system colour.
    for (int slot = 0; slot < BtnColorCount; slot += 2)
    {
        m_crColors[size_t(slot)] = GetSysColor(COLOR_BTNFACE);
        m_crColors[size_t(slot + 1)] = GetSysColor(COLOR_BTNTEXT);
    }
    if (repaint)
        Repaint();
    return 0;
}

DWORD CButtonST::SetCheck(int check, bool repaint)
{
    if (m_bIsCheckBox)
    {
        // There are two states only: indeterminate is stored as checked, and other values clear
        // the check.
        m_nCheck = check == BST_CHECKED || check == BST_INDETERMINATE ? 1 : 0;
        if (repaint)
            Repaint();
    }
    return 0;
}

DWORD CButtonST::SetMenu(const std::vector<MenuItem>& menu, QWidget* commandWindow, bool repaint)
{
    // The items are copied, so the caller may drop its list; the command window is kept as a plain
    // pointer and is not owned.
    m_menu = menu;
    m_menuWindow = commandWindow;
    if (repaint)
        Repaint();
    return 0;
}

DWORD CButtonST::SetMenuCallback(QWidget* window, UINT message, WPARAM wParam)
{
    m_callbackWindow = window;
    m_callbackMessage = message;
    m_callbackParam = wParam;
    return 0;
}

void CButtonST::SetTooltipText(const QString& text, bool activate)
{
    // A null string changes nothing, not even the activation; an empty but non-null one is stored
    // as the new text.
    if (text.isNull())
        return;
    m_tooltip = text;
    ActivateTooltip(activate);
}

void CButtonST::ActivateTooltip(bool activate)
{
    // The text stays in m_tooltip while the tip is off, so it can be turned on again without being
    // set anew.
    m_tooltipActive = activate;
    setToolTip(activate ? m_tooltip : QString());
}

DWORD CButtonST::SetURL(const QString& url)
{
    // Keeps at most the first 260 characters. An empty result turns the link off, because
    // OnClicked tests for that.
    m_url = url.left(260);
    return 0;
}

DWORD CButtonST::SetBtnCursor(std::optional<QCursor> cursor)
{
    if (cursor)
        setCursor(*cursor);
    else
        unsetCursor();
    return 0;
}

DWORD CButtonST::SetAutoRepeat(bool set, UINT initialDelay, UINT repeatDelay)
{
    // A zero delay is what OnLButtonDown takes as "no auto-repeat", so passing `initialDelay` 0
    // turns it off as well.
    m_autoRepeatDelay = set ? initialDelay : 0;
    m_autoRepeatInterval = set ? repeatDelay : 0;
    return 0;
}

DWORD CButtonST::DrawTransparent(bool repaint)
{
    m_bDrawTransparent = true;
    // Dropping the captured image makes the next paint take a new one; calling this again
    // therefore refreshes the background.
    m_background = QImage();
    if (repaint)
        Repaint();
    return 0;
}

void CButtonST::Repaint()
{
    // Setters may run before the window exists; their values then show at the first paint.
    if (IsWindow())
        Invalidate(TRUE);
}

// ---- drawing

BOOL CButtonST::OnEraseBkgnd(CDC*)
{
    // Reports the erasing as done: OnPaint covers the client area itself, and a separate erase
    // would flicker.
    return TRUE;
}

void CButtonST::OnDrawBackground(CDC* dc, const RECT* rect)
{
    RECT r = *rect;
    const bool focused = hasFocus();
    // The black frame uses up one pixel on each side; OnDrawBorder shrinks its rectangle under the
    // same condition, and the two tests must stay alike or the border overwrites the frame.
    if (!m_bIsFlat && (focused || m_bIsDefault))
    {
        CBrush black(RGB(0, 0, 0));
        dc->FrameRect(&r, &black);
        InflateRect(&r, -1, -1);
    }
    COLORREF colour = m_crColors[BtnColorBkOut];
    // Hover or press wins over focus, and focus over the out colour. DrawTheText picks its colours
    // in the same order. m_bPressedLook must be set before this runs, which OnPaint does.
    if (m_bMouseOnButton || m_bPressedLook)
        colour = m_crColors[BtnColorBkIn];
    else if (focused)
        colour = m_crColors[BtnColorBkFocus];
    dc->FillSolidRect(&r, colour);
}

void CButtonST::OnDrawBorder(CDC* dc, const RECT* rect)
{
    const bool pressed = m_bPressedLook;
    RECT r = *rect;
    if (!m_bIsFlat && (hasFocus() || m_bIsDefault))
        InflateRect(&r, -1, -1);
    if (pressed)
    {
        if (m_bIsFlat)
        {
            if (m_bDrawBorder)
                dc->Draw3dRect(&r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHILIGHT));
        }
        else
        {
            CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
            dc->FrameRect(&r, &shadow);
        }
        return;
    }
    if (!m_bIsFlat)
    {
        const COLORREF highlight = GetSysColor(COLOR_BTNHILIGHT);
        const COLORREF light = GetSysColor(COLOR_3DLIGHT);
        const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        auto line = [&](int x1, int y1, int x2, int y2, COLORREF colour)
        {
            CPen pen(PS_SOLID, 1, colour);
            CPen* old = dc->SelectObject(&pen);
            dc->MoveTo(x1, y1);
            dc->LineTo(x2, y2);
            // The old pen goes back before `pen` leaves scope, so the context does not keep a pen
            // that no longer exists.
            dc->SelectObject(old);
        };
        // Outer lines, then the inner ones one pixel inside.
        line(r.left, r.bottom - 1, r.left, r.top, highlight);
        line(r.left, r.top, r.right - 1, r.top, highlight);
        line(r.right - 1, r.top, r.right - 1, r.bottom - 1, dark);
        // The end lies one past the last pixel wanted, because GDI's LineTo leaves its end point
        // out; stopping at left - 1 still paints the corner at left.
        line(r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, dark);
        line(r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, light);
        line(r.left + 1, r.top + 1, r.right - 2, r.top + 1, light);
        line(r.right - 2, r.top + 1, r.right - 2, r.bottom - 2, shadow);
        line(r.right - 2, r.bottom - 2, r.left, r.bottom - 2, shadow);
        return;
    }
    // A flat button at rest has no border at all; it looks raised only under the mouse.
    if (m_bMouseOnButton && m_bDrawBorder)
        dc->Draw3dRect(&r, GetSysColor(COLOR_BTNHILIGHT), GetSysColor(COLOR_BTNSHADOW));
}

// Returns where the picture goes and, when there is a title, cuts its strip off `caption`. With a
// 100 x 30 item, a 16 x 16 picture and the default margin of 3, AlignHoriz puts the picture at
// left 3, top (30 - 16) / 2 = 7, and the caption starts at 19.
RECT CButtonST::PicturePlace(const RECT& item, bool hasTitle, bool pressed, RECT* caption, SIZE size) const
{
    RECT picture = item;
    RECT client;
    GetClientRect(&client);
    switch (m_byAlign)
    {
    case AlignHoriz:
        if (hasTitle)
        {
            picture.left += m_ptImageOrg.x;
            caption->left += size.cx + m_ptImageOrg.x;
        }
        else
            picture.left += (RectWidth(picture) - size.cx) / 2;
        picture.top += (RectHeight(picture) - size.cy) / 2;
        break;
    case AlignVert:
        picture.left += (RectWidth(picture) - size.cx) / 2;
        if (hasTitle)
        {
            picture.top += m_ptImageOrg.y;
            caption->top += size.cy;
        }
        else
            picture.top += (RectHeight(picture) - size.cy) / 2;
        break;
    default: // picture right of the text
        if (hasTitle)
        {
            // Measured from the client's right edge: width 100 and picture width 16 give left 100
            // - 16 - 3 = 81, and the caption ends at 78, leaving the margin on both sides of the
            // picture.
            picture.left = client.right - size.cx - m_ptImageOrg.x;
            caption->right = picture.left - m_ptImageOrg.x;
        }
        else
            picture.left += (RectWidth(picture) - size.cx) / 2;
        picture.top += (RectHeight(picture) - size.cy) / 2;
        break;
    }
    if (pressed && !m_bIsCheckBox)
        OffsetRect(&picture, m_ptPressedOffset.x, m_ptPressedOffset.y);
    // Set last, because the centring above needs `picture` to still have the item's full width and
    // height.
    picture.right = picture.left + size.cx;
    picture.bottom = picture.top + size.cy;
    return picture;
}

void CButtonST::DrawTheBitmap(CDC* dc, bool hasTitle, const RECT* item, RECT* caption, bool pressed,
                              bool disabled, bool ticked)
{
    ButtonST::SlotState state;
    state.disabled = disabled;
    state.showDisabledPicture = m_bShowDisabledBitmap;
    state.isCheckBox = m_bIsCheckBox;
    state.ticked = ticked;
    state.pressed = pressed;
    state.hovered = m_bMouseOnButton;
    state.hasOutPicture = HasPicture(ButtonST::SlotOut);
    state.hasTickedPicture = HasPicture(ButtonST::SlotTicked);
    int slot = ButtonST::ChooseSlot(state);
    // The chosen state may have no picture of its own; the in picture stands in for it.
    if (!HasPicture(slot))
        slot = ButtonST::SlotIn;
    const PictureSlot& picture = m_pictures[size_t(slot)];
    const SIZE size{picture.image.width(), picture.image.height()};
    const RECT place = PicturePlace(*item, hasTitle, pressed, caption, size);
    // The device contexts need images they can write to, so they get local copies and the stored
    // slot stays const.
    QImage mask = picture.mask;
    QImage blackened = picture.blackened;
    CDC maskDC(&mask);
    CDC pictureDC(&blackened);
    // The order matters. Where transparent, the mask is white: background AND 0xFF keeps it, and
    // OR with black adds nothing. Elsewhere the mask is black: background AND 0 clears it, and OR
    // puts the picture's own pixel there.
    dc->BitBlt(place.left, place.top, size.cx, size.cy, &maskDC, 0, 0, SRCAND);
    dc->BitBlt(place.left, place.top, size.cx, size.cy, &pictureDC, 0, 0, SRCPAINT);
}

void CButtonST::DrawTheText(CDC* dc, const QString& title, const RECT* item, RECT* caption, bool pressed,
                            bool disabled)
{
    (void)item;
    if (pressed && !m_bIsCheckBox)
        OffsetRect(caption, m_ptPressedOffset.x, m_ptPressedOffset.y);
    RECT centred = *caption;
    // DT_CALCRECT draws nothing; it shrinks `centred` to the size of the wrapped text.
    dc->DrawText(title, &centred, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    // DrawText does not centre several lines vertically, so the rectangle is moved instead: a 40 x
    // 12 text in a 60 x 30 caption moves by 10 and 9.
    OffsetRect(&centred, (m_nTextAlign & DT_CENTER) ? (RectWidth(*caption) - RectWidth(centred)) / 2 : 0,
               (RectHeight(*caption) - RectHeight(centred)) / 2);
    // Other alignments need the width up to the caption's edge, not just that of the measured
    // text.
    if (!(m_nTextAlign & DT_CENTER))
        centred.right = caption->right;
    dc->SetBkMode(TRANSPARENT);
    if (disabled)
    {
        // The engraved look: a light copy one pixel down and right, then the dark text over it.
        // Swapping the two would put the highlight on top.
        OffsetRect(&centred, 1, 1);
        dc->SetTextColor(GetSysColor(COLOR_3DHILIGHT));
        dc->DrawText(title, &centred, DT_WORDBREAK | m_nTextAlign);
        OffsetRect(&centred, -1, -1);
        dc->SetTextColor(GetSysColor(COLOR_3DSHADOW));
        dc->DrawText(title, &centred, DT_WORDBREAK | m_nTextAlign);
        return;
    }
    if (m_bMouseOnButton || pressed)
    {
        dc->SetTextColor(m_crColors[BtnColorFgIn]);
        dc->SetBkColor(m_crColors[BtnColorBkIn]);
    }
    else if (hasFocus())
    {
        dc->SetTextColor(m_crColors[BtnColorFgFocus]);
        dc->SetBkColor(m_crColors[BtnColorBkFocus]);
    }
    else
    {
        dc->SetTextColor(m_crColors[BtnColorFgOut]);
        dc->SetBkColor(m_crColors[BtnColorBkOut]);
    }
    dc->DrawText(title, &centred, DT_WORDBREAK | m_nTextAlign);
}

void CButtonST::OnPaint()
{
    CPaintDC dc(this);
    RECT item;
    GetClientRect(&item);
    if (GetFont())
        dc.SelectObject(GetFont());
    const bool disabled = !IsWindowEnabled();
    const bool focused = hasFocus();
    const bool hasPicture = HasPicture(ButtonST::SlotIn);
    bool pressed;
    // With a picture, a check box shows its check through the choice of picture; without one, the
    // pressed look has to show it.
    if (m_bIsCheckBox)
        pressed = hasPicture ? m_bIsPressed : (m_bIsPressed || m_nCheck != 0);
    else
        pressed = m_bIsPressed || m_bMenuDisplayed;
    dc.SetBkMode(TRANSPARENT);
    // OnDrawBackground and OnDrawBorder have no parameter for the pressed look, so they read it
    // from this member.
    m_bPressedLook = pressed;

    if (m_bDrawTransparent)
    {
        if (m_background.isNull() && parentWidget())
        {
            // The parent's own pixels under the button, without its children.
            m_background = QImage(size(), QImage::Format_RGB32);
            // A new QImage has undefined pixels, and the parent may not paint all of them.
            m_background.fill(Qt::white);
            // DrawChildren is left out of the flags, which also keeps this button from being
            // painted again inside its own paint.
            parentWidget()->render(&m_background, QPoint(), QRegion(geometry()),
                                   QWidget::DrawWindowBackground);
        }
        dc.DrawImage(0, 0, m_background);
    }
    else
        OnDrawBackground(&dc, &item);
    OnDrawBorder(&dc, &item);

    const QString title = GetWindowText();
    // Starts as the whole item; DrawTheBitmap takes the picture's part away, so the picture has to
    // be handled before the text.
    RECT caption = item;
    if (hasPicture)
    {
        dc.SetBkColor(RGB(255, 255, 255));
        DrawTheBitmap(&dc, !title.isEmpty(), &item, &caption, pressed, disabled, m_nCheck != 0);
    }
    if (!title.isEmpty())
        DrawTheText(&dc, title, &item, &caption, pressed, disabled);
    if (focused && (!m_bIsFlat || m_bDrawFlatFocus))
    {
        RECT focus = item;
        InflateRect(&focus, -3, -3);
        dc.DrawFocusRect(&focus);
    }
}

// ---- input

void CButtonST::CancelHover()
{
    if (!m_bMouseOnButton)
        return;
    m_bMouseOnButton = false;
    Repaint();
}

void CButtonST::OnMouseMove(UINT flags, POINT point)
{
    Wnd::OnMouseMove(flags, point);
    RECT client;
    GetClientRect(&client);
    const bool inside = PtInRect(&client, point);
    // The mouse is captured during a press, so moves arrive from outside too: sliding off releases
    // the look and sliding back presses it again. A button that is not lit at that point does not
    // light up until the press is over.
    if (m_bLButtonDown)
    {
        if (inside != m_bIsPressed)
        {
            m_bIsPressed = inside;
            Repaint();
        }
        if (!m_bMouseOnButton)
            return;
    }
    if (!m_bIsFlat)
        return;
    if (inside && (m_bAlwaysTrack || QApplication::activeWindow() != nullptr))
    {
        if (!m_bMouseOnButton)
        {
            m_bMouseOnButton = true;
            Repaint();
        }
    }
    else
        CancelHover();
}

void CButtonST::leaveEvent(QEvent* event)
{
    // Without capture no move arrives from outside the button, so leaving has to end the hover
    // here.
    Wnd::leaveEvent(event);
    CancelHover();
}

void CButtonST::SendCommand(UINT code)
{
    // The WM_COMMAND layout: control id in the low word, notification code in the high word, the
    // control in lParam. It is sent, not posted, so the parent's handler has finished when this
    // returns.
    if (QWidget* parent = parentWidget())
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(code)), LPARAM(this));
}

void CButtonST::OnLButtonDown(UINT flags, POINT point)
{
    Wnd::OnLButtonDown(flags, point);
    if (focusPolicy() != Qt::NoFocus)
        SetFocus();
    // A menu opens on the press. Returning before m_bLButtonDown is set makes OnLButtonUp ignore
    // the release that follows.
    if (!m_menu.empty())
    {
        ShowMenu();
        return;
    }
    m_bLButtonDown = true;
    m_bIsPressed = true;
    SetCapture();
    Repaint();
    // With delays of 400 and 100 ms, a held button sends its command at about 0, 400, 500 and 600
    // ms, and so on.
    if (m_autoRepeatDelay > 0)
    {
        SendCommand(BN_CLICKED);
        m_repeating = true;
        SetTimer(AutoRepeatTimer, m_autoRepeatDelay);
    }
}

void CButtonST::OnLButtonDblClk(UINT flags, POINT point)
{
    // A double click is a second click.
    OnLButtonDown(flags, point);
}

void CButtonST::OnLButtonUp(UINT flags, POINT point)
{
    Wnd::OnLButtonUp(flags, point);
    if (!m_bLButtonDown)
        return;
    // Cleared before the capture is released: OnCaptureChanged takes a loss of capture with this
    // flag still set as a cancelled press.
    m_bLButtonDown = false;
    const bool clicked = m_bIsPressed;
    m_bIsPressed = false;
    if (GetCapture() == this)
        ReleaseCapture();
    // Remembered before the reset below: a repeating press has already sent its commands, so its
    // release must not add another click.
    const bool repeated = m_repeating;
    if (m_repeating)
    {
        KillTimer(AutoRepeatTimer);
        m_repeating = false;
    }
    Repaint();
    if (clicked && !repeated)
        Click();
}

void CButtonST::OnTimer(UINT_PTR id)
{
    if (id != AutoRepeatTimer)
    {
        Wnd::OnTimer(id);
        return;
    }
    // Each tick is used as a one-shot and set again below, because the first wait and the later
    // ones differ in length. A tick that finds the pointer off the button ends the chain until the
    // next press.
    KillTimer(AutoRepeatTimer);
    if (!m_bIsPressed || !m_repeating)
        return;
    SendCommand(BN_CLICKED);
    SetTimer(AutoRepeatTimer, m_autoRepeatInterval);
}

void CButtonST::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (vk == VK_SPACE)
    {
        // A held key sends repeated key-down messages; only the first one changes anything.
        if (!m_bSpaceDown)
        {
            m_bSpaceDown = true;
            m_bIsPressed = true;
            Repaint();
        }
        return;
    }
    Wnd::OnKeyDown(vk, repeat, flags);
}

void CButtonST::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    // The click comes on release, and only if the press was seen here. OnKillFocus clears the
    // flag, so a space key let go after the focus has moved does not click.
    if (vk == VK_SPACE && m_bSpaceDown)
    {
        m_bSpaceDown = false;
        m_bIsPressed = false;
        Repaint();
        Click();
        return;
    }
    Wnd::OnKeyUp(vk, repeat, flags);
}

void CButtonST::Click()
{
    // True from OnClicked means the click was swallowed, and the parent is not told.
    if (!OnClicked())
        SendCommand(BN_CLICKED);
}

bool CButtonST::OnClicked()
{
    if (m_repeating)
        return true;
    // At most one action runs: toggling comes before the menu, the menu before the link. The check
    // changes before BN_CLICKED goes out, so a parent asking GetCheck in its handler gets the new
    // state.
    if (m_bIsCheckBox && m_bToggleOnClick)
    {
        m_nCheck = m_nCheck ? 0 : 1;
        Repaint();
    }
    else if (!m_menu.empty())
        ShowMenu();
    else if (!m_url.isEmpty())
        GetUiServices().OpenDocument(m_url);
    // False even after an action, so the parent still receives BN_CLICKED.
    return false;
}

void CButtonST::ShowMenu()
{
    // Keeps the button looking pressed while the menu is open; OnPaint reads this flag.
    m_bMenuDisplayed = true;
    Repaint();
    if (m_callbackWindow)
        ::SendMessage(m_callbackWindow, m_callbackMessage, m_callbackParam, 0);
    // The header is the first member, so a parent that gets its address in lParam can read the
    // whole record through it.
    NMBUTTONSTMENU record{};
    record.hdr.hwndFrom = this;
    record.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    record.hdr.code = UINT(NotifyMenuOpening);
    record.menu = &m_menu;
    if (QWidget* parent = parentWidget())
        ::SendMessage(parent, WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&record.hdr));
    RECT window;
    GetWindowRect(&window);
    // Looked up after the callback and the opening notification, so a menu they set through
    // SetMenu is the one shown. `items` refers into m_menu, which must not be replaced while the
    // menu is being tracked.
    const MenuItem* popup = FirstPopup(m_menu);
    const std::vector<MenuItem>& items = popup ? popup->items : m_menu;
    // TPM_RETURNCMD makes the call return the chosen command, 0 when nothing was chosen, and
    // TPM_NONOTIFY keeps it from sending messages of its own. The menu opens 2 pixels right of the
    // button, centred on its height: top 100 and bottom 130 give y = 115.
    const UINT command = GetUiServices().TrackPopupMenu(
        items, window.right + 2, (window.top + window.bottom) / 2,
        TPM_LEFTALIGN | TPM_VCENTERALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD);
    // Sent for a cancelled menu as well, with command 0.
    record.hdr.code = UINT(NotifyMenuClosed);
    record.command = command;
    if (QWidget* parent = parentWidget())
        ::SendMessage(parent, WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&record.hdr));
    m_bMenuDisplayed = false;
    Repaint();
    if (command == 0)
        return;
    record.hdr.code = UINT(NotifyMenuCommand);
    // The notification is sent and so handled first; the command is posted and runs later from the
    // message queue, after this handler has returned.
    if (QWidget* parent = parentWidget())
    {
        ::SendMessage(parent, WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&record.hdr));
        ::PostMessage(m_menuWindow ? m_menuWindow : parent, WM_COMMAND, WPARAM(command), 0);
    }
}

void CButtonST::OnSetFocus(HWND oldWindow)
{
    Wnd::OnSetFocus(oldWindow);
    Repaint();
}

void CButtonST::OnKillFocus(HWND newWindow)
{
    Wnd::OnKillFocus(newWindow);
    m_bSpaceDown = false;
    // A press by mouse survives the loss of focus, since its release or a loss of capture ends it;
    // a press by space ends here.
    if (!m_bLButtonDown)
        m_bIsPressed = false;
    m_bMouseOnButton = false;
    Repaint();
}

void CButtonST::OnCaptureChanged(HWND newCapture)
{
    Wnd::OnCaptureChanged(newCapture);
    if (newCapture != this && m_bLButtonDown)
    {
        // Cancel mode: the press ends without a click.
        m_bLButtonDown = false;
        m_bIsPressed = false;
        KillTimer(AutoRepeatTimer);
        m_repeating = false;
        CancelHover();
        Repaint();
    }
}

void CButtonST::OnEnable(BOOL enable)
{
    Wnd::OnEnable(enable);
    if (!enable)
    {
        // A disabled window gets no mouse input that could end the repeat or the hover, so both
        // end now.
        KillTimer(AutoRepeatTimer);
        m_repeating = false;
        m_bMouseOnButton = false;
    }
    Repaint();
}

void CButtonST::OnSysColorChange()
{
    Wnd::OnSysColorChange();
    // The parent's pixels may have changed with the system colours, so the capture is taken anew.
    // The next call also replaces colours set through SetColor.
    m_background = QImage();
    SetDefaultColors(true);
}

UINT CButtonST::OnGetDlgCode()
{
    return DLGC_BUTTON | (m_bIsDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CButtonST::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case BM_GETCHECK:
        return m_nCheck;
    case BM_SETCHECK:
        SetCheck(int(wParam), true);
        return 0;
    case BM_SETSTYLE:
        // A dialog moves its default button by this message. Only the default mark is taken over;
        // the style goes back to owner-draw, and m_bIsCheckBox stays as OnCreate found it.
        m_bIsDefault = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
        if (lParam)
            Repaint();
        return 0;
    default:
        return Wnd::WindowProc(message, wParam, lParam);
    }
}

void DDX_Control(CDataExchange* dx, int id, CButtonST& button)
{
    QWidget* item = dx->PrepareCtrl(id);
    // Data exchange runs each time the dialog loads or saves its values, so later passes must
    // leave an attached button alone.
    if (button.IsWindow() || item == &button)
        return;
    button.SubclassDlgItem(UINT(id), dx->m_pDlgWnd);
}
