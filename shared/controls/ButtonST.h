// CButtonST: a push button with a picture and optional text: a flat look that lights up under
// the mouse, pictures for the in, out, disabled and ticked states (derived from the in picture
// when not given), transparent colours, check-box behaviour, a drop-down menu, a tool tip,
// auto-repeat while held, a link that opens a document and a see-through background.
#pragma once

#include "shared/controls/ButtonSTPictures.h"
#include "shared/foundation/MenuItem.h"
#include "shared/window/Wnd.h"

#include <QCursor>
#include <QImage>

#include <array>
#include <optional>
#include <vector>

class CDataExchange;

// Button styles, messages and states of the window system.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0x1F;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;
constexpr UINT BN_CLICKED = 0;

/// The record of the menu notifications: the header, then the menu and the chosen command.
struct NMBUTTONSTMENU
{
    NMHDR hdr;
    const std::vector<MenuItem>* menu;
    UINT command;
};

class CButtonST : public Wnd
{
public:
    /// Menu notification codes.
    static constexpr int NotifyMenuOpening = -100;
    static constexpr int NotifyMenuClosed = -101;
    static constexpr int NotifyMenuCommand = -102;
    /// Picture alignments.
    static constexpr int AlignHoriz = 0;
    static constexpr int AlignVert = 1;
    static constexpr int AlignHorizRight = 2;
    /// Colour slots.
    enum ColourSlot
    {
        BtnColorBkIn,
        BtnColorFgIn,
        BtnColorBkOut,
        BtnColorFgOut,
        BtnColorBkFocus,
        BtnColorFgFocus,
        BtnColorCount
    };

    CButtonST();
    ~CButtonST() override;

    /// The pictures with their transparent colours. A null out, disabled or ticked picture is
    /// left out (the disabled one is then a light grey copy of the in picture). 0 on success, 1
    /// when the in picture has no size; the button is then left without pictures.
    DWORD SetBitmaps(const QImage& in, COLORREF transparentIn, const QImage& out = QImage(),
                     COLORREF transparentOut = 0, const QImage& disabled = QImage(),
                     COLORREF transparentDisabled = 0, const QImage& ticked = QImage(),
                     COLORREF transparentTicked = 0);
    /// The same with the out picture derived from the in picture: -3 darker, -2 grey, 0 none.
    DWORD SetBitmaps(const QImage& in, COLORREF transparentIn, int derivedOut);
    DWORD SetDrawBorder(bool draw = true, bool repaint = true);
    DWORD SetFlat(bool flat = true, bool repaint = true);
    DWORD SetFlatFocus(bool draw, bool repaint = true);
    DWORD SetAlwaysTrack(bool always = true);
    DWORD SetAlign(int align, bool repaint = true);
    DWORD SetPressedStyle(int dx, int dy, bool repaint = true);
    DWORD SetColor(int slot, COLORREF colour, bool repaint = true);
    COLORREF GetColor(int slot) const { return m_crColors[size_t(slot)]; }
    DWORD SetDefaultColors(bool repaint = true);
    DWORD SetCheck(int check, bool repaint = true);
    int GetCheck() const { return m_nCheck; }
    /// Makes a click toggle the check state (check boxes only).
    void SetToggleOnClick(bool toggle) { m_bToggleOnClick = toggle; }
    /// Attaches a menu (empty: none); its commands go to `commandWindow`, else the parent. The
    /// menu opens through its first popup when it has one. Returns 0.
    DWORD SetMenu(const std::vector<MenuItem>& menu, QWidget* commandWindow, bool repaint = true);
    /// Told (SendMessage(message, wParam, 0)) just before the menu opens; null for none.
    DWORD SetMenuCallback(QWidget* window, UINT message, WPARAM wParam = 0);
    /// Sets the tool tip's text and activates or deactivates it.
    void SetTooltipText(const QString& text, bool activate = true);
    void ActivateTooltip(bool activate = true);
    QString TooltipText() const { return m_tooltipActive ? m_tooltip : QString(); }
    /// A document path or address opened with the desktop's opener on a click.
    DWORD SetURL(const QString& url);
    DWORD SetBtnCursor(std::optional<QCursor> cursor);
    /// Auto-repeat: the first repeat after `initialDelay` ms, then every `repeatDelay` ms; 0
    /// turns it off.
    DWORD SetAutoRepeat(bool set, UINT initialDelay = 400, UINT repeatDelay = 100);
    /// Draws the parent's pixels under the button as its background.
    DWORD DrawTransparent(bool repaint = true);

    bool IsHovered() const { return m_bMouseOnButton; }
    bool IsDefault() const { return m_bIsDefault; }
    bool IsCheckBox() const { return m_bIsCheckBox; }
    bool HasPicture(int slot) const { return !m_pictures[size_t(slot)].image.isNull(); }
    const QImage& Picture(int slot) const { return m_pictures[size_t(slot)].image; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void OnDrawBackground(CDC* dc, const RECT* rect);
    virtual void OnDrawBorder(CDC* dc, const RECT* rect);
    virtual void DrawTheBitmap(CDC* dc, bool hasTitle, const RECT* item, RECT* caption, bool pressed,
                               bool disabled, bool ticked);
    virtual void DrawTheText(CDC* dc, const QString& title, const RECT* item, RECT* caption, bool pressed,
                             bool disabled);
    /// The click: toggles a check box, opens the menu or the link; true when it was swallowed.
    virtual bool OnClicked();

    int OnCreate() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnSetFocus(HWND oldWindow) override;
    void OnKillFocus(HWND newWindow) override;
    void OnEnable(BOOL enable) override;
    void OnTimer(UINT_PTR id) override;
    void OnSysColorChange() override;
    void OnCaptureChanged(HWND newCapture) override;
    UINT OnGetDlgCode() override;
    void leaveEvent(QEvent* event) override;

private:
    struct PictureSlot
    {
        QImage image;
        QImage mask; // white where transparent
        QImage blackened;
    };
    void FreeBitmaps();
    void SetPicture(int slot, const QImage& image, COLORREF transparent);
    void Repaint();
    void CancelHover();
    void SendCommand(UINT code);
    void ShowMenu();
    void Click();
    RECT PicturePlace(const RECT& item, bool hasTitle, bool pressed, RECT* caption, SIZE size) const;

    bool m_bIsFlat = true;
    bool m_bDrawBorder = true;
    bool m_bDrawFlatFocus = false;
    bool m_bAlwaysTrack = true;
    bool m_bShowDisabledBitmap = true;
    int m_byAlign = AlignHoriz;
    UINT m_nTextAlign = DT_CENTER;
    POINT m_ptImageOrg{3, 3};
    POINT m_ptPressedOffset{1, 1};
    std::array<COLORREF, BtnColorCount> m_crColors{};
    bool m_bMouseOnButton = false;
    bool m_bIsPressed = false;   // the left button is down over the button
    bool m_bPressedLook = false; // the pressed look of the paint under way
    bool m_bLButtonDown = false;
    bool m_bSpaceDown = false;
    bool m_bIsDefault = false;
    bool m_bIsCheckBox = false;
    bool m_bToggleOnClick = false;
    int m_nCheck = 0;
    std::array<PictureSlot, 4> m_pictures;
    std::vector<MenuItem> m_menu;
    QWidget* m_menuWindow = nullptr;
    bool m_bMenuDisplayed = false;
    QWidget* m_callbackWindow = nullptr;
    UINT m_callbackMessage = 0;
    WPARAM m_callbackParam = 0;
    QString m_tooltip;
    bool m_tooltipActive = false;
    QString m_url;
    UINT m_autoRepeatDelay = 0;
    UINT m_autoRepeatInterval = 0;
    bool m_repeating = false;
    bool m_bDrawTransparent = false;
    QImage m_background; // the parent's pixels under the button, captured on the first paint
};

/// Attaches the dialog item `id` to `button` (a placeholder is replaced) unless it is attached.
void DDX_Control(CDataExchange* dx, int id, CButtonST& button);
