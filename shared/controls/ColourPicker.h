// CColourPicker: a push button that shows a colour and drops down a CColourPopup when clicked;
// it tells its owner (or parent) what happens with WM_NOTIFY codes 1-5 carrying the colour.
// DDX_ColourPicker binds a COLORREF member of a dialog to a picker.
#pragma once

#include "shared/controls/ColourPopupModel.h"
#include "shared/window/Wnd.h"

#include <QPointer>

class CColourPopup;
class CDataExchange;

/// The notification record of the picker: the header, then the colour.
struct NMCOLOURPICKER
{
    NMHDR hdr;
    COLORREF clr;
};

class CColourPicker : public Wnd
{
public:
    /// The colour the picker edits.
    static constexpr int SelectText = 1;
    static constexpr int SelectBackground = 2;

    CColourPicker();
    ~CColourPicker() override;

    /// The picked colour: the text colour in mode 1, else the background colour.
    COLORREF GetColour() const;
    void SetColour(COLORREF colour);
    COLORREF GetBkColour() const { return m_crColourBk; }
    void SetBkColour(COLORREF colour);
    COLORREF GetTextColour() const { return m_crColourText; }
    void SetTextColour(COLORREF colour);
    void SetSelectionMode(int mode) { m_nSelectionMode = mode; }
    int GetSelectionMode() const { return m_nSelectionMode; }
    void SetTrackSelection(bool track) { m_logic.trackSelection = track; }
    bool GetTrackSelection() const { return m_logic.trackSelection; }
    void SetDefaultText(const QString& text) { m_strDefaultText = text; }
    void SetCustomText(const QString& text) { m_strCustomText = text; }
    /// True while the popup is open.
    bool IsActive() const { return m_logic.active; }
    /// The open popup, or null.
    CColourPopup* Popup() const { return m_popup.data(); }
    const RECT& ArrowRect() const { return m_ArrowRect; }

    /// Opens the popup below the button, as a click does.
    void OnClicked();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnSetFocus(HWND oldWindow) override;
    void OnKillFocus(HWND newWindow) override;
    void OnEnable(BOOL enable) override;
    UINT OnGetDlgCode() override;

private:
    void AdjustSize();
    void PlaceArrow();
    void Repaint();
    void Notify(int code, COLORREF colour);
    void OnPopupMessage(UINT message, COLORREF colour);

    RECT m_ArrowRect{};
    COLORREF m_crColourBk;
    COLORREF m_crColourText;
    int m_nSelectionMode = SelectBackground;
    QString m_strDefaultText;
    QString m_strCustomText;
    ColourPickerLogic m_logic;
    bool m_pressed = false;  // the left button went down on the button and is held
    bool m_selected = false; // the pushed look while pressed over the button
    bool m_spaceDown = false;
    QPointer<CColourPopup> m_popup;
};

/// Dialog data exchange: saving copies the picker's colour into `colour`, loading sets it.
void DDX_ColourPicker(CDataExchange* dx, int id, COLORREF& colour);
