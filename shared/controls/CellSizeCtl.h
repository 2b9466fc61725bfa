// CCellSizeCtl: the popup that lets the user choose a number of columns and rows by pointing.
// A small grid of squares opens at a point and grows away from it towards the middle of the
// work area; the chosen block follows the pointer or the arrow keys; releasing the button or
// Enter closes it with the chosen counts, Escape with the counts it was opened with.
#pragma once

#include "shared/controls/CellSizeCtlModel.h"
#include "shared/window/Wnd.h"

class QEventLoop;

class CCellSizeCtl : public Wnd, public CCellSizeCtlModel
{
public:
    CCellSizeCtl();
    ~CCellSizeCtl() override;

    /// Opens the popup at the screen point, owned by `parent`, and returns when it is closed,
    /// with the counts in m_nCols and m_nRows; FALSE (counts unchanged) when it cannot be made.
    /// Painting, timers and idle processing go on while it is open; when the application is
    /// told to quit meanwhile, the popup closes and the quit goes on.
    BOOL TrackPopup(POINT point, QWidget* parent);
    /// True while TrackPopup runs its loop.
    bool IsTracking() const { return m_loop != nullptr; }

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnDestroy() override;

private:
    void Close();
    void PlaceWindow();
    SIZE MeasureFrame() const;
    void Adjust(int dx, int dy);

    POINT m_createPoint;
    QEventLoop* m_loop = nullptr;
};
