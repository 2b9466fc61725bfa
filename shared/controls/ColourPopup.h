// CColourPopup: the pop-up of the colour picker: an "Automatic" box, 40 named colour cells and a
// "More Colors..." box that opens the standard colour chooser. It holds the mouse capture while
// open, tells its picker about the highlighted and the chosen colour, and destroys itself (its
// window) on OK, cancel, Escape or when the application loses activation.
#pragma once

#include "shared/controls/ColourPopupModel.h"
#include "shared/window/Wnd.h"

#include <QMetaObject>

class CColourPopup : public Wnd
{
public:
    CColourPopup();
    ~CColourPopup() override;

    /// Creates the window at the screen point (the picker's lower-left corner), showing
    /// `colour`; an empty text leaves its box out. FALSE when the window cannot be made.
    BOOL Create(POINT point, COLORREF colour, Wnd* picker, const QString& defaultText,
                const QString& customText);

    int CurrentCell() const { return m_nCurrentSel; }
    int ChosenCell() const { return m_nChosenColourSel; }
    COLORREF InitialColour() const { return m_crInitialColour; }
    COLORREF ChosenColour() const { return m_crColour; }
    int BoxSize() const { return m_nBoxSize; }
    int Margin() const { return m_nMargin; }
    /// Client rectangles of a colour cell and of the two boxes (empty when left out).
    RECT CellRect(int index) const;
    const RECT& DefaultTextRect() const { return m_DefaultTextRect; }
    const RECT& CustomTextRect() const { return m_CustomTextRect; }
    /// The tool-tip text at a client point (the cell's name), empty outside the cells.
    QString ToolTipAt(POINT point) const;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    ColourPopup::Boxes Boxes() const;
    void SetWindowSize();
    void ChangeSelection(int index);
    void EndSelection(UINT message);
    void Cancel();
    int HitTest(POINT point) const;
    void InvalidateCell(int index);
    void DrawCell(CDC& dc, int index);
    void DrawBox(CDC& dc, int index);

    Wnd* m_pParent = nullptr;
    COLORREF m_crInitialColour = 0;
    COLORREF m_crColour = 0;
    QString m_strDefaultText;
    QString m_strCustomText;
    int m_nBoxSize = 18;
    int m_nMargin = 2;
    int m_nCurrentSel = ColourPopup::NoCell;
    int m_nChosenColourSel = ColourPopup::NoCell;
    RECT m_DefaultTextRect{};
    RECT m_CustomTextRect{};
    RECT m_WindowRect{};
    LOGFONT m_font;
    bool m_ending = false;
    QMetaObject::Connection m_appState;
};
