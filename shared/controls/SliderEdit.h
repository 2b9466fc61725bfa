// wcSliderButton and wcSliderPopup: a numeric edit with a small drop button in its frame; the
// button (or Ctrl with the period key) opens a borderless slider strip under the field whose
// thumb sits under the pointer. Dragging, clicking or the arrow keys change the value, which is
// written into the field and reported to the dialog at once (WM_USER+1201); closing the strip
// is reported with WM_USER+1202.
#pragma once

#include "shared/controls/UpDownEdit.h"

#include <QPointer>

class wcSliderPopup;

constexpr UINT WM_SLIDER_VALUE = WM_USER + 1201;  // wParam the value, lParam the control id
constexpr UINT WM_SLIDER_CLOSED = WM_USER + 1202; // wParam the value, lParam the control id

class wcSliderButton : public CUpDownEdit
{
public:
    explicit wcSliderButton(QWidget* parent = nullptr);
    ~wcSliderButton() override;

    /// Places the edit with the drop button on `side` (0 right, any other value left).
    virtual BOOL Create(int side, DWORD exStyle, const QString& text, DWORD style, const RECT& rect,
                        QWidget* parent, UINT id);
    /// A typed value outside the slider's range; the default does nothing.
    virtual void OnValueOutOfRange();
    /// 3 for a lone "+" or "-", 2 for a text that is not a whole number, 1 for a number outside
    /// the slider's range, 0 inside.
    virtual int CheckValue();

    /// The slider's range; with `alsoEdit` the edit's own range too (step 1), else the edit has
    /// no range limits.
    void SetRange(int minimum, int maximum, BOOL alsoEdit);
    /// Ignored outside the range; otherwise stores the value and shows FormatValue(v).
    void SetValue(int value);
    int GetValue() const { return m_value; }
    void ShowDropButton(BOOL show);
    int GetButtonSide() const { return m_side; }
    void SetButtonSide(int side);
    /// The drop button's rectangle in the window, empty when it is not shown.
    RECT ButtonRect() const { return m_button; }
    /// 0 normal, 1 pushed, 2 disabled.
    int DrawnState() const { return m_drawnState; }
    wcSliderPopup* Popup() const { return m_popup; }
    int ControlId() const { return m_id; }
    void SetControlId(int id) { m_id = id; }

    /// Opens the slider at screen x (nothing when the drop button is hidden).
    void OpenPopup(int screenX, bool byKeyboard);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnUpDownKeyDown(UINT vk) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RecalcFrame();
    void DrawButton(int state);
    void OnTextUpdate();
    void NotifyParent(UINT message, int value);
    bool ForwardToPopup(QMouseEvent* event, UINT message);

    BOOL m_showButton = TRUE;
    int m_side = 0;
    BOOL m_pressed = FALSE;
    int m_drawnState = 0;
    RECT m_button;
    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_id = 0;
    QPointer<wcSliderPopup> m_popup;
};

/// Attaches the button to the dialog's edit `id` the first time (taking its place, text and
/// name); later calls do nothing. Throws CMyException when the dialog has no such edit.
void DDX_SliderButton(bool saving, QWidget* dialog, int id, wcSliderButton& button, int side);

class wcSliderPopup : public Wnd
{
public:
    /// Created by the button with `new`; deletes itself when its window is destroyed.
    wcSliderPopup(wcSliderButton* owner, int value, int minimum, int maximum, bool byKeyboard);
    ~wcSliderPopup() override;

    /// Makes the visible popup with its thumb under screen x and its top at y; captures the
    /// mouse unless opened by keyboard; takes the focus.
    BOOL Open(int x, int y);

    int Value() const { return m_value; }
    int ThumbPosition() const { return m_thumb; }
    int Inset() const { return m_inset; }
    int TrackLength() const { return m_track; }
    bool IsByKeyboard() const { return m_byKeyboard; }
    int Step() const { return m_step; }
    void Close();

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKillFocus(HWND newWindow) override;
    void PostNcDestroy() override;

private:
    int ThumbOf(int value) const;
    void SetPopupValue(int value);
    void FollowPointer(POINT point);
    bool InClient(POINT point) const;

    wcSliderButton* m_owner;
    int m_value;
    int m_minimum;
    int m_maximum;
    int m_step = 1;
    int m_width;
    int m_height;
    int m_track;
    int m_inset;
    int m_thumb = 0;
    bool m_changed = false;
    bool m_dragging = false;
    bool m_moved = false;
    bool m_byKeyboard;
    POINT m_openPointer;
    bool m_closing = false;
};
