// COwnerCellCtlCore: the window-free part of the owner-drawn cell control: the cell store with
// keys, data and values, sorted insertion and sorting, the selection with its stamps, anchor and
// focus, the top index with paging and scrolling, key navigation, and the queues of deferred and
// timed cell draws. The control's window (COwnerCellCtl) derives from it and answers its hooks.
#pragma once

#include "platform/com/Variant.h"
#include "platform/win/Geometry.h"
#include "shared/controls/OwnerCellCtlGeometry.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

// Control styles of the cell control (not window styles).
constexpr unsigned OCS_DEFERDRAW = 0x1;
constexpr unsigned OCS_MULTISELECT = 0x2;
constexpr unsigned OCS_HIDESCROLL = 0x4;
constexpr unsigned OCS_NOTIFYEMPTY = 0x8;

class COwnerCellCtlCore
{
public:
    /// A reference to a cell: by index (kind 0) or by key (kind 1).
    struct CELLREF
    {
        int kind = 0;
        int index = -1;
        unsigned key = 0;

        static CELLREF Index(int index) { return CELLREF{0, index, 0}; }
        static CELLREF Key(unsigned key) { return CELLREF{1, -1, key}; }
    };
    /// A cell produced by an operation; the invalid one is index -1, key 0.
    struct CELLID
    {
        int index = -1;
        unsigned key = 0;

        bool IsValid() const { return index >= 0; }
        friend bool operator==(const CELLID& a, const CELLID& b)
        {
            return a.index == b.index && a.key == b.key;
        }
    };
    /// One cell: its key, the owner's data pointer (never dereferenced or freed) and its value.
    /// The store owns the value and clears it when the cell goes; a cell is a plain record, so
    /// inserting into a long list moves it as bytes.
    struct CELL
    {
        unsigned key = 0;
        void* data = nullptr;
        VARIANT value{};
    };

    /// The drawing modes of DrawCell.
    enum DrawMode
    {
        FullDraw = 0,
        QuickDraw = 1,
        DeferredDraw = 2,
    };

    COwnerCellCtlCore(int columns, int rows, unsigned style);
    COwnerCellCtlCore(const COwnerCellCtlCore&) = delete;
    COwnerCellCtlCore& operator=(const COwnerCellCtlCore&) = delete;
    /// Releases the cells without OnDeleteCell.
    virtual ~COwnerCellCtlCore();

    // Cells.
    /// Inserts a cell at the place the owner's comparison finds; the invalid CELLID when that
    /// or anything after it throws (a cell inserted before the exception stays).
    CELLID InsertCellSorted(void* data, const VARIANT& value);
    void DeleteCell(const CELLREF& ref);
    void DeleteAllCells();
    void SortCells();
    /// Throws CMyException (E_INVALIDARG) for a reference that resolves to no cell.
    void SetCellData(const CELLREF& ref, void* data);
    int GetCellCount() const { return int(m_cells.size()); }
    void* GetCellData(const CELLREF& ref) const;
    unsigned GetCellKey(int index) const;
    int FindCellByKey(unsigned key) const;
    /// The cell; throws CMyException (E_INVALIDARG) when the reference resolves to no cell.
    const CELL& GetCell(const CELLREF& ref) const;
    /// The index a reference resolves to, -1 for none (the index of a kind-0 reference unchanged).
    int Resolve(const CELLREF& ref) const;

    // Selection.
    void SelectCell(const CELLREF& ref, bool ensureVisible);
    void SetCellSelected(const CELLREF& ref, bool selected);
    void ExtendSelection(const CELLREF& ref);
    /// The cell's selection stamp, 0 when not selected.
    unsigned IsCellSelected(const CELLREF& ref) const;
    int GetSelCount() const { return int(m_selection.size()); }
    CELLID GetFirstSelectedCell() const;
    CELLID GetNextSelectedCell(const CELLREF& ref) const;
    int GetAnchorCell() const { return m_anchor; }
    int GetFocusCell() const { return m_focus; }
    /// The default click: Ctrl toggles, Shift extends (with OCS_MULTISELECT), else selects.
    void DefaultCellClick(unsigned keyFlags, int index);

    // Page, scrolling and navigation.
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    int GetPageSize() const { return m_columns * m_rows; }
    unsigned GetCellStyle() const { return m_style; }
    bool IsDrawingOn() const { return m_drawing; }
    void SetLayout(int columns, int rows);
    int GetTopIndex() const { return m_top; }
    void SetTopIndex(const CELLREF& ref);
    void EnsureVisible(const CELLREF& ref);
    bool IsCellVisible(const CELLREF& ref) const;
    void PageUp();
    void PageDown();
    void ScrollToRowOf(const CELLREF& ref);
    bool CanPageUp() const { return m_top > 0; }
    bool CanPageDown() const { return m_top + GetPageSize() < GetCellCount(); }
    void LineUp();
    void LineDown();
    /// One line per whole notch of 120, up for a positive delta.
    void DefaultMouseWheel(int delta);
    /// SB_LINEUP ... SB_THUMBTRACK of a scroll message; other codes are ignored.
    void OnScrollCode(int code, int position);
    /// The default key navigation (PageUp, PageDown, End, Home and the arrows).
    void DefaultKeyDown(unsigned vk, bool shift);
    /// What the scroll bar shows now.
    CellScrollInfo ScrollBarInfo() const;
    /// Invalidates the cell's rectangle when it is visible and drawing is on.
    void InvalidateCell(const CELLREF& ref);

    // Drawing.
    /// The rectangle of the page position that shows cell `index` (which must be visible).
    RECT CellRect(int index) const;
    using DrawCellFn = std::function<BOOL(int index, const RECT& cell, const RECT& clip, DrawMode mode)>;
    /// Draws the page positions that meet `clip`: a quick draw under OCS_DEFERDRAW (a FALSE
    /// answer queues the cell's full draw for idle time), else a full draw; empty positions get a
    /// full draw with index -1.
    void PaintCells(const RECT& client, const RECT& clip, const DrawCellFn& draw);
    /// Queues the full draw of `index` under `clip`, intersecting with a clip already queued.
    void QueueDeferredDraw(int index, const RECT& clip);
    /// Draws the queued cell with the lowest index, if it is still a visible cell; false when
    /// nothing was queued (the idle pass then needs no more time).
    bool RunDeferredDraw();
    /// Draws a visible cell at once (full draw) and drops its deferred draw.
    void RedrawCellNow(const CELLREF& ref);
    /// Queues a cell for a timed redraw and restarts the wait for the whole set.
    void RedrawCellDelayed(const CELLREF& ref, UINT delay);
    /// The timed-redraw timer fired: redraws the lowest queued cell, re-arms for the rest.
    void OnTimedRedrawTimer();
    /// Drops the deferred draws, kills the timed-redraw timer and empties its set.
    void DropPendingDraws();
    void DropDeferredDraws() { m_deferred.clear(); }
    const std::map<int, RECT>& PendingDeferredDraws() const { return m_deferred; }
    const std::set<int>& PendingTimedRedraws() const { return m_timed; }
    /// Sets drawing on or off; turning it on redraws and updates the scroll bar. The previous
    /// setting is returned.
    bool SetRedraw(bool on);

protected:
    // Events, raised on the owner or on the control's own operations.
    virtual int RaiseCompareCells(int index1, void* data1, int index2, void* data2) = 0;
    virtual void RaiseCellInserted(int index, void* data) = 0;
    virtual void RaiseDeleteCell(void* data) = 0;
    virtual void RaiseCellSelChanged(int index) = 0;
    virtual void RaiseTopIndexChanged() = 0;
    virtual void RaiseUpdateScrollBars() = 0;
    /// A full draw (mode 0) of a visible cell outside painting; the hook validates the rectangle.
    virtual void RaiseDrawCellNow(int index, const RECT& cell) = 0;
    /// The deferred full draw (mode 2) of a visible cell on idle; `clip` is the queued clip.
    virtual void RaiseDrawCellDeferred(int index, const RECT& cell, const RECT& clip) = 0;

    // The window.
    virtual RECT CoreClientRect() const = 0;
    virtual void CoreInvalidateRect(const RECT& rect) = 0;
    /// The control's Redraw (which drops the pending draws, then invalidates everything).
    virtual void CoreRedraw() = 0;
    virtual bool CoreWindowExists() const = 0;
    virtual CellScrollMode CoreScrollMode() const = 0;
    virtual void CoreSetTimedRedrawTimer(UINT elapse) = 0;
    virtual void CoreKillTimedRedrawTimer() = 0;
    /// A draw was left for idle time: the window asks for an idle pass at the loop's next idle
    /// moment (none without a window).
    virtual void CoreWantIdle() {}

    void SetTopIndexDirect(int top) { m_top = top; }

private:
    void InsertAt(int p, void* data, const VARIANT& value, CELLID& id);
    void SwapCells(int a, int b);
    void ReindexFrom(int first);
    void InvalidateIndex(int index);
    bool IsVisible(int index) const;
    void Select(int index, bool selected);

    int m_columns;
    int m_rows;
    unsigned m_style;
    bool m_drawing = true;
    std::vector<CELL> m_cells;
    // The index of each key ever given out (keys are 1, 2, 3, ...); -1 once its cell is gone.
    std::vector<int> m_keyIndex;
    std::map<int, unsigned> m_selection; // index -> stamp
    int m_top = 0;
    int m_anchor = -1;
    int m_focus = -1;
    unsigned m_keyCounter = 0;
    unsigned m_stampCounter = 0;
    std::map<int, RECT> m_deferred;
    std::set<int> m_timed;
};
