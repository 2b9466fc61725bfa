// CTitleTip: the popup that shows a grid cell's whole text over the cell while the mouse stays
// on it, when the cell is too narrow; it hides at the first move away, key or click and passes
// them on to the window underneath.
#pragma once

#include "shared/window/Wnd.h"

class CTitleTip : public Wnd
{
public:
    CTitleTip();
    ~CTitleTip() override;

    /// Creates the popup window for `parent` (the grid).
    virtual BOOL Create(Wnd* parent);
    /// Shows `text` over `textRect` (parent client coordinates) when it does not fit there;
    /// the tip hides once the mouse leaves `hoverRect` (the text rectangle when null).
    void Show(RECT textRect, const QString& text, int xOffset = 0, const RECT* hoverRect = nullptr,
              const LOGFONT* font = nullptr);
    void Hide();
    /// The text shown (with its blanks) and the hover rectangle in screen coordinates.
    const QString& ShownText() const { return m_shown; }
    const RECT& HoverScreenRect() const { return m_hover; }

    void OnPaint() override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnMButtonDown(UINT flags, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;

private:
    void PassOn(UINT message, UINT flags, POINT point);

    Wnd* m_parent = nullptr;
    RECT m_hover;
    QString m_shown;
    LOGFONT m_font;
    bool m_hasFont = false;
};
