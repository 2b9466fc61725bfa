// COwnerCellCtl: an ordered list of cells shown on a page of columns x rows, scrolled page by
// page, row by row or cell by cell. The control keeps the cells and the selection (the store is
// COwnerCellCtlCore); how a cell looks and what a click means is the owner's
// (COwnerCellCtlOwner). Painting asks the owner for a quick draw and, under OCS_DEFERDRAW, lets
// it defer the full draw of a cell to idle time, one cell per idle pass.
#pragma once

#include "shared/controls/OwnerCellCtlCore.h"
#include "shared/controls/OwnerCtl.h"

class COwnerCellCtl;

/// The owner of a cell control: the twelve operations of COwnerCtlOwner, then the cell events.
/// Every default calls the control's own operation of the same name, except OnCellRClick and
/// OnCellRDblClick, whose defaults call the owner's own OnCellClick and OnCellDblClick.
class COwnerCellCtlOwner : public COwnerCtlOwner
{
public:
    virtual void OnCellInserted(COwnerCellCtl* ctl, int index, void* data);
    virtual void OnDeleteCell(COwnerCellCtl* ctl, void* data);
    /// `index` -1 for an empty page position; `mode` 0 full, 1 quick, 2 deferred full draw. In
    /// mode 1 FALSE asks for a deferred full draw.
    virtual BOOL DrawCell(COwnerCellCtl* ctl, CDC* dc, int index, const RECT& cell, const RECT& clip,
                          int mode);
    virtual int CompareCells(COwnerCellCtl* ctl, int index1, void* data1, int index2, void* data2);
    virtual void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellLButtonUp(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                     POINT point);
    virtual void OnCellRButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellRButtonUp(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellRButtonDblClk(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                     POINT point);
    virtual void OnCellMouseMove(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellMouseWheel(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, short delta,
                                  POINT point);
    virtual void OnCellKeyDown(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags);
    virtual void OnCellKeyUp(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags);
    virtual void OnCellChar(COwnerCellCtl* ctl, UINT ch, UINT repeat, UINT flags);
    virtual void OnCellClick(COwnerCellCtl* ctl, UINT flags, int index);
    virtual void OnCellRClick(COwnerCellCtl* ctl, UINT flags, int index);
    virtual void OnCellDblClick(COwnerCellCtl* ctl, int index);
    virtual void OnCellRDblClick(COwnerCellCtl* ctl, int index);
    virtual void OnCellSelChanged(COwnerCellCtl* ctl, int index);
    virtual void OnCellHover(COwnerCellCtl* ctl, int index);
    virtual void OnTopIndexChanged(COwnerCellCtl* ctl);
    virtual void UpdateScrollBars(COwnerCellCtl* ctl);
};

class COwnerCellCtl : public COwnerCtl, public COwnerCellCtlCore
{
public:
    COwnerCellCtl(int columns, int rows, unsigned style, COwnerCellCtlOwner* owner = nullptr);
    ~COwnerCellCtl() override;

    /// Registers "jvxOwnerCellCtl" like "jvxOwnerCtl".
    static BOOL RegisterWindowClass();
    /// Creates the window of class "jvxOwnerCellCtl"; WS_HSCROLL or WS_VSCROLL choose the
    /// scroll mode.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    COwnerCellCtlOwner* CellOwner() const { return m_cellOwner; }

    // Redrawing drops the pending deferred and timed draws first.
    void Redraw() override;
    void RedrawNow() override;
    UINT_PTR RedrawDelayed(UINT elapse) override;

    /// A one-pixel frame: RGB(196,196,196) when not active, else RGB(128,128,128) when selected,
    /// else RGB(160,160,160).
    static void DrawCellFrame(CDC* dc, const RECT& rect, BOOL active, BOOL selected);

    // The control's own cell operations, used when there is no owner.
    virtual void OnCellInserted(int index, void* data);
    virtual void OnDeleteCell(void* data);
    virtual BOOL DrawCell(CDC* dc, int index, const RECT& cell, const RECT& clip, int mode);
    virtual int CompareCells(int index1, void* data1, int index2, void* data2);
    virtual void OnCellLButtonDown(int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellLButtonUp(int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellLButtonDblClk(int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellRButtonDown(int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellRButtonUp(int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellRButtonDblClk(int index, const RECT& cell, UINT flags, POINT point);
    virtual void OnCellMouseMove(int index, const RECT& cell, UINT flags, POINT point);
    /// Scrolls a line per notch.
    virtual void OnCellMouseWheel(int index, const RECT& cell, UINT flags, short delta, POINT point);
    /// The key navigation.
    virtual void OnCellKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnCellKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnCellChar(UINT ch, UINT repeat, UINT flags);
    /// The selection rules of a click.
    virtual void OnCellClick(UINT flags, int index);
    virtual void OnCellRClick(UINT flags, int index);
    virtual void OnCellDblClick(int index);
    virtual void OnCellRDblClick(int index);
    virtual void OnCellHover(int index);
    virtual void OnCellSelChanged(int index);
    virtual void OnTopIndexChanged();
    /// Sets the scroll bar of the scroll mode from the cells, page and top index.
    virtual void UpdateScrollBars();

    // The paint and input operations of the base, turned into cell events.
    void OnCtlPaint(CDC* dc, const RECT& client, const RECT& clip) override;
    void OnCtlLButtonDown(UINT flags, POINT point) override;
    void OnCtlLButtonUp(UINT flags, POINT point) override;
    void OnCtlLButtonDblClk(UINT flags, POINT point) override;
    void OnCtlRButtonDown(UINT flags, POINT point) override;
    void OnCtlRButtonUp(UINT flags, POINT point) override;
    void OnCtlRButtonDblClk(UINT flags, POINT point) override;
    void OnCtlMouseMove(UINT flags, POINT point) override;
    void OnCtlMouseWheel(UINT flags, short delta, POINT point) override;
    void OnCtlKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnCtlKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnCtlChar(UINT ch, UINT repeat, UINT flags) override;
    void OnInitControl() override;

    /// The idle event: draws the next deferred cell and asks for more idle time while any wait.
    int OnEvent(EventSource* source, const Event* event) override;

    static constexpr UINT_PTR TimedRedrawTimerId = 0x7FFF0002;

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnHScroll(UINT code, UINT pos, QWidget* bar) override;
    void OnVScroll(UINT code, UINT pos, QWidget* bar) override;
    UINT OnGetDlgCode() override;

    // The store's hooks.
    int RaiseCompareCells(int index1, void* data1, int index2, void* data2) override;
    void RaiseCellInserted(int index, void* data) override;
    void RaiseDeleteCell(void* data) override;
    void RaiseCellSelChanged(int index) override;
    void RaiseTopIndexChanged() override;
    void RaiseUpdateScrollBars() override;
    void RaiseDrawCellNow(int index, const RECT& cell) override;
    void RaiseDrawCellDeferred(int index, const RECT& cell, const RECT& clip) override;
    RECT CoreClientRect() const override;
    void CoreInvalidateRect(const RECT& rect) override;
    void CoreRedraw() override { Redraw(); }
    bool CoreWindowExists() const override { return IsWindow(); }
    CellScrollMode CoreScrollMode() const override;
    void CoreSetTimedRedrawTimer(UINT elapse) override;
    void CoreKillTimedRedrawTimer() override;
    void CoreWantIdle() override;

private:
    BOOL RaiseDrawCell(CDC* dc, int index, const RECT& cell, const RECT& clip, int mode);
    CellHit Hit(POINT point) const;

    COwnerCellCtlOwner* const m_cellOwner;
    int m_rememberedBar = -1;
    bool m_timedArmed = false;
};
