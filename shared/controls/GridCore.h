// CGridCore: everything of the grid that needs no window: the cells and their records, the
// settings, the counts, focus and selection, sorting, the row and column operations, geometry
// and scrolling arithmetic, editing results, clipboard texts and page counting. CGridCtrl is a
// window over it; the window-side effects (drawing, scroll bars, capture, timers, cursors,
// notifications to the owner) are the virtual hooks at the end, which do nothing here.
#pragma once

#include "shared/controls/GridCell.h"

#include <memory>
#include <set>

class CGridCore
{
public:
    using ITEM = grid::ITEM;
    using ROW = grid::ROW;
    using COLUMN = grid::COLUMN;
    using SORTKEY = grid::SORTKEY;
    using CELLID = grid::CELLID;
    using CELLRANGE = grid::CELLRANGE;
    using NOTIFY = grid::NOTIFY;
    using ChoiceList = grid::ChoiceList;

    /// Mouse modes of a gesture.
    enum MouseMode : int
    {
        MouseNothing = 0,
        MouseSelectAll = 1,
        MouseSelectCol = 2,
        MouseSelectRow = 3,
        MouseSelectCells = 4,
        MouseOverRowDivide = 6,
        MouseSizingRow = 7,
        MouseOverColDivide = 8,
        MouseSizingCol = 9,
        MousePrepareEdit = 10,
        MousePrepareDrag = 11,
    };

    /// Keys the grid handles (virtual-key codes).
    enum Key : UINT
    {
        KeyBack = 8,
        KeyTab = 9,
        KeyLineFeed = 10,
        KeyReturn = 13,
        KeyEscape = 27,
        KeySpace = 32,
        KeyPrior = 33,
        KeyNext = 34,
        KeyEnd = 35,
        KeyHome = 36,
        KeyLeft = 37,
        KeyUp = 38,
        KeyRight = 39,
        KeyDown = 40,
        KeyInsert = 45,
        KeyDelete = 46,
        KeyAdd = 0x6B,
        KeyF2 = 0x71,
    };

    /// Modifier and button flags of the mouse handlers (MK_ values).
    static constexpr UINT FlagLButton = 0x0001;
    static constexpr UINT FlagShift = 0x0004;
    static constexpr UINT FlagControl = 0x0008;

    /// The resize margin in pixels.
    static constexpr int ResizeMargin = 3;

    /// Which in-place editor OnEditCell asks for.
    enum EditorKind : int
    {
        EditorNone = 0,
        EditorEdit,
        EditorDate,
        EditorCurrency,
        EditorListText,
        EditorListValue,
    };

    /// What OnEditCell gives the editor it asks the window for.
    struct EditorRequest
    {
        EditorKind kind = EditorNone;
        int row = -1;
        int col = -1;
        RECT rect;
        /// 0 left-aligned, 1 right (ES_RIGHT), 2 centred (ES_CENTER).
        int alignment = 0;
        UINT startChar = 0;
        QString text;
        Variant value;
        /// CInPlaceEdit: 0 any text, 1 whole number, 2 decimal number; and the multi-line flag.
        int inputMode = 0;
        bool multiLine = false;
        /// CInPlaceList: the choices (value form) or their texts (text form).
        ChoiceList choices;
        QStringList choiceTexts;
    };

    CGridCore();
    virtual ~CGridCore();
    CGridCore(const CGridCore&) = delete;
    CGridCore& operator=(const CGridCore&) = delete;

    // Settings (the owner sets them directly).
    int GridLines = 3;
    bool Editable = true;
    bool DragAndDrop = false;
    bool ListMode = false;
    bool SingleRowSelection = false;
    bool AllowSelection = true;
    bool HeaderSort = true;
    bool TabNavigation = true;
    bool DoubleBuffer = true;
    bool TitleTips = true;
    int AutoSizeMode = 0;
    int AutoSizeFillColumn = -1;
    bool HideFocusRect = false;
    bool HideSelection = false;
    bool EditOnTyping = true;
    bool EditOnClick = false;
    bool FullBackground = false;
    bool AllowRowResize = false;
    bool AllowColumnResize = false;

    // Colours (the window sets them from the system colours).
    COLORREF m_textColour = RGB(0, 0, 0);
    COLORREF m_bkColour = RGB(255, 255, 255);
    COLORREF m_fixedTextColour = RGB(0, 0, 0);
    COLORREF m_fixedBkColour = RGB(240, 240, 240);
    COLORREF m_emptyColour = RGB(240, 240, 240);
    COLORREF m_gridColour = RGB(240, 240, 240);
    COLORREF m_disabledTextColour = RGB(109, 109, 109);
    COLORREF m_disabledBkColour = RGB(240, 240, 240);

    // Cell access (grid data model).
    bool IsValid(int row, int col) const;
    bool SetItem(const ITEM& item);
    bool GetItem(ITEM& item, bool convert = false);
    virtual QString GetItemText(int row, int col) const;
    virtual Variant GetItemValue(int row, int col) const;
    virtual QString GetItemSortText(int row, int col) const;
    virtual bool SetItemText(int row, int col, const QString& text);
    /// SetItemText with a null text: the text is emptied and the no-text flag set.
    bool SetItemTextNull(int row, int col);
    virtual bool SetItemValue(int row, int col, const VARIANT& value);
    bool SetItemType(int row, int col, int type, int parameter = 0);
    UINT GetItemState(int row, int col) const;
    bool SetItemState(int row, int col, UINT state);
    bool SetItemReadOnly(int row, int col, bool readOnly);
    bool IsItemReadOnly(int row, int col) const;
    bool SetItemNoHighlight(int row, int col, bool noHighlight);
    bool SetModified(bool modified = true, int row = -1, int col = -1);
    bool GetModified(int row = -1, int col = -1) const;
    bool SetItemFont(int row, int col, const QFont& font);
    QFont GetItemFont(int row, int col) const;
    UINT GetItemFormat(int row, int col) const;
    bool SetItemFormat(int row, int col, UINT format);
    int GetItemImage(int row, int col) const;
    bool SetItemImage(int row, int col, int image);
    bool SetItemBkColour(int row, int col, COLORREF colour);
    bool SetItemFgColour(int row, int col, COLORREF colour);
    Variant GetRowData(int row) const;
    bool SetRowData(int row, const VARIANT& data);
    Variant GetColumnData(int col) const;
    bool SetColumnData(int col, const VARIANT& data);
    bool SetColumnEditType(int col, const ITEM& cellTemplate);
    bool SetColumnChoices(int col, const ChoiceList& choices);
    ChoiceList GetColumnChoices(int col) const;
    bool SetColumnFlags(int col, int flags);
    int GetColumnFlags(int col) const;
    bool IsCellEditable(int row, int col) const;
    /// The cell itself (null for a bad cell).
    CGridCell* GetCell(int row, int col) const;
    /// Returns the previous setting; turning drawing on invalidates the grid.
    bool SetRedraw(bool allow, bool resetScrollBars = false);
    bool GetRedraw() const { return m_redraw; }
    const QFont& GetDefaultFont() const { return m_defaultFont; }
    void SetDefaultFont(const QFont& font) { m_defaultFont = font; }

    // Rows, columns and sizes.
    int GetRowCount(bool includePlaceholder = false) const;
    int GetColumnCount() const { return int(m_columns.size()); }
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedCols; }
    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    bool SetFixedRowCount(int rows);
    bool SetFixedColumnCount(int cols);
    bool SetNewRowPlaceholder(bool on);
    bool GetNewRowPlaceholder() const { return m_placeholder; }
    int InsertRow(const QString& heading, int before = -1);
    bool DeleteRow(int row);
    void DeleteNonFixedRows();
    void DeleteAllItems();
    void SwapRows(int a, int b);
    void SwapColumns(int a, int b);
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    bool SetRowHeight(int row, int height);
    bool SetColumnWidth(int col, int width);
    int GetDefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height) { m_defaultRowHeight = height; }
    int GetDefaultColumnWidth() const { return m_defaultColumnWidth; }
    void SetDefaultColumnWidth(int width) { m_defaultColumnWidth = width; }
    int GetMargin() const { return m_margin; }
    void SetMargin(int margin) { m_margin = margin; }
    bool AutoSizeColumn(int col, int minimum = 0);
    bool AutoSizeRow(int row, int minimum = 0);
    void AutoSizeColumns();
    bool ExpandColumnToFit(int col = -1);
    void ExpandColumnsToFit();
    void ApplyAutoSize();
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    int GetVirtualHeight() const;
    int GetVirtualWidth() const;
    /// The real rows that a new row appends to (rows less the placeholder).
    bool IsPlaceholderRow(int row) const { return m_placeholder && row == GetRowCount(true) - 1 && row >= 0; }

    // Geometry and scrolling.
    bool GetCellOrigin(int row, int col, POINT& origin) const;
    /// Right and bottom are the cell's last pixels.
    bool GetCellRect(int row, int col, RECT& rect) const;
    bool GetCellRangeRect(const CELLRANGE& range, RECT& rect) const;
    bool GetTextRect(int row, int col, RECT& rect) const;
    CELLID GetCellFromPt(POINT point, bool allowFixed = true) const;
    CELLID GetTopleftNonFixedCell() const;
    CELLRANGE GetVisibleNonFixedCellRange(RECT* rect = nullptr) const;
    bool IsCellVisible(int row, int col) const;
    void EnsureVisible(int row, int col);
    void ResetScrollBars();
    int GetScrollPosition(bool vertical) const { return vertical ? m_vScrollPos : m_hScrollPos; }
    int GetScrollMaximum(bool vertical) const { return vertical ? m_vScrollRange : m_hScrollRange; }
    /// The last position the scroll bar lets its thumb reach: the range less the page, plus
    /// one, so that the last row or column ends at the client's edge.
    int GetLastScrollPosition(bool vertical) const;
    /// WM_VSCROLL / WM_HSCROLL with an SB_ code (0 line up, 1 line down, 2 page up, 3 page
    /// down, 4 thumb position, 5 thumb track, 6 top, 7 bottom).
    void OnScroll(bool vertical, int code, int trackPos = 0);
    /// The wheel: posts scroll steps by the wheel line count (-1: a page per notch).
    void OnWheel(int delta);
    int m_wheelLines = 3;
    void OnGridSize();

    // Focus and selection.
    CELLID GetFocusCell() const { return m_focus; }
    CELLID SetFocusCell(int row, int col);
    void SetFocusRow(int row, bool flag = false);
    CELLRANGE GetSelectedCellRange() const;
    CELLRANGE GetSelectedRowRange() const;
    int GetNextSelectedRow(int row) const;
    bool IsRowSelected(int row) const { return m_selectedRows.count(row) != 0; }
    bool SetRowSelected(int row, bool selected);
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool repaintNow = false);
    void SetSelectedRows(int minRow, int maxRow, bool repaintNow = false);
    void SelectAll(bool select);
    virtual void OnEditSelectAll();
    void SelectAllRows();
    virtual void OnFixedColumnClick(CELLID cell);
    virtual void OnFixedRowClick(CELLID cell);
    void OnSelecting(CELLID cell);
    void SelectCells(CELLID cell);
    void SelectColumns(CELLID cell);
    void SelectRows(CELLID cell, bool flag);
    const std::set<CELLID>& SelectedCells() const { return m_selectedCells; }
    const std::set<int>& SelectedRows() const { return m_selectedRows; }
    const std::set<CELLID>& KeptCells() const { return m_keptCells; }
    const std::set<int>& KeptRows() const { return m_keptRows; }
    CELLID GetAnchor() const { return m_anchor; }
    int GetMouseMode() const { return m_mouseMode; }

    // Mouse and keyboard (the window forwards its messages here).
    void HandleLButtonDown(UINT flags, POINT point);
    void HandleLButtonUp(UINT flags, POINT point);
    void HandleLButtonDblClk(UINT flags, POINT point);
    void HandleMouseMove(UINT flags, POINT point);
    void HandleAutoScrollTimer();
    void HandleCaptureChanged();
    /// Key down; `shift` and `ctrl` the modifier state at the time.
    void HandleKeyDown(UINT key, UINT flags, bool shift, bool ctrl);
    void HandleChar(UINT ch, bool ctrl);
    UINT GetDlgCode(bool ctrl) const;
    bool IsColumnBorder(POINT point, int* column = nullptr) const;
    bool IsRowBorder(POINT point, int* row = nullptr) const;
    static constexpr UINT AutoScrollTimer = 0x201;

    // Editing.
    virtual void OnEditCell(int row, int col, UINT startChar);
    bool EditFocusCell();
    virtual void StoreEditedValue(int row, int col, const VARIANT& value);
    virtual void StoreEditedText(int row, int col, const QString& text);
    virtual void ClearSelectedCells();
    /// The end of an in-place edit: `item` as the editor reports it (extra holds the key).
    void OnEndInPlaceEdit(const ITEM& item);

    // Sorting.
    const std::vector<SORTKEY>& GetSortKeys() const { return m_sortKeys; }
    void SetSortKeys(std::vector<SORTKEY> keys) { m_sortKeys = std::move(keys); }
    void SortByColumn(int col, bool ascending = true);
    void Resort();
    void SortRows(const std::vector<SORTKEY>& keys, int first, int end = -1);
    int CompareRows(int a, int b, const std::vector<SORTKEY>& keys) const;
    int CompareCells(int a, int b, int col) const;
    static int CompareSortTexts(const QString& a, const QString& b, bool numericPrefix);
    static QString NumericSortKey(const QString& text);
    /// The keys after a heading click on `col` with the modifiers held (no sorting).
    static std::vector<SORTKEY> KeysAfterHeadingClick(std::vector<SORTKEY> keys, int col, bool ctrl,
                                                      bool shift);
    /// The column's compare type: its template's type when the template has MaskType, else 0.
    int GetColumnCompareType(int col) const;

    // Clipboard texts.
    /// The selection (or the focus cell alone) as tab- and line-feed-separated text; false when
    /// there is no valid range.
    bool CopyTextFromGrid(QString& text) const;
    /// Pastes `text` from (row, col); false unless the cell is valid and editable.
    bool PasteText(int row, int col, const QString& text);
    /// The cell a paste starts at: the top-left selected cell, else the focus cell, else the
    /// top-left visible non-fixed cell.
    CELLID PasteTarget() const;

    // Printing arithmetic.
    /// Pages needed for the non-fixed rows with `bodyHeight` logical units of room per page.
    int CountPrintPages(int bodyHeight) const;
    /// The first row of page `page` (from 1); the row count when the page holds no row.
    int FirstRowOfPage(int page, int bodyHeight) const;

    // Records (for the window and the tests).
    const ROW& RowRecord(int row) const { return m_rows[size_t(row)]; }
    const COLUMN& ColumnRecord(int col) const { return m_columns[size_t(col)]; }

    // Overridable steps.
    virtual CGridCell* CreateCell(int row, int col);
    virtual void DestroyCell(CGridCell* cell, int row, int col);
    virtual void EmptyCell(CGridCell* cell, int row, int col);
    virtual void OnDeleteRow(int row);
    virtual bool PreNotifyParent(const NOTIFY& notify, intptr_t& result);

    /// Sends a notification through PreNotifyParent to the owner.
    intptr_t NotifyParent(int code, int row = -1, int col = -1, int otherRow = -1, int otherCol = -1);

protected:
    // Window-side hooks; the defaults have no window.
    virtual bool HasWindow() const { return false; }
    virtual SIZE GetClientSize() const { return {}; }
    virtual intptr_t DeliverNotify(const NOTIFY& notify);
    virtual void InvalidateCell(int row, int col);
    virtual void InvalidateCellRect(int row, int col);
    virtual bool RedrawCell(int row, int col);
    virtual void RedrawRange(const CELLRANGE& range);
    virtual void InvalidateGrid();
    /// Invalidates part of the client area (client coordinates, right and bottom outside).
    virtual void InvalidateArea(const RECT& rect);
    /// Moves the area below the fixed rows (vertical) or right of the fixed columns by dy / dx.
    virtual void ScrollContent(int dx, int dy);
    virtual void ApplyScrollBars(int hRange, int vRange, int hPage, int vPage);
    /// A scroll position changed (the window moves its scroll bar's thumb).
    virtual void OnScrollPositionChanged(bool vertical, int position);
    virtual void EndEditing();
    virtual bool HasEditorFocus() const { return false; }
    virtual bool HasKeyboardFocus() const { return true; }
    virtual void TakeKeyboardFocus() {}
    virtual SIZE GetCellExtent(int row, int col);
    /// The width of the image the cell shows, 0 when it shows none.
    virtual int CellImageWidth(int, int) const { return 0; }
    virtual void StartEditor(const EditorRequest& request);
    virtual void SetCaptureMouse(bool capture);
    virtual bool HasMouseCapture() const { return m_captured; }
    virtual void SetCursorShape(int shape);
    virtual void SetTimerRunning(bool running);
    /// Draws (or erases: the same call again) the inverted tracking line.
    virtual void DrawTrackLine(bool vertical, int position);
    /// Holds the cursor in the client area right of x (column) or below y (row); -1 frees it.
    virtual void ConfineCursor(bool vertical, int position);
    virtual void PostClickCommand();
    virtual POINT GetCursorClientPos() const { return m_lastMousePoint; }
    virtual void ShowTitleTip(const RECT& textRect, const QString& text, const RECT& hoverRect,
                              const QFont& font);
    virtual void HideTitleTip();
    virtual void OnHeaderSortWait(bool waiting);
    virtual void DoEditCut();
    virtual void DoEditCopy();
    virtual void DoEditPaste();
    virtual void WheelScroll(bool vertical, int code, int times);
    virtual bool IsOwnWindowFocused() const { return HasKeyboardFocus(); }
    /// The modifier state; by default that of the last key or button message.
    virtual bool IsShiftHeld() const { return m_shiftHeld; }
    virtual bool IsCtrlHeld() const { return m_ctrlHeld; }

public:
    // Cursor shapes of SetCursorShape.
    enum Cursor : int
    {
        CursorArrow = 0,
        CursorSizeWE = 1,
        CursorSizeNS = 2,
    };

protected:
    CGridCell* Cell(int row, int col) const { return m_cells[size_t(row)][size_t(col)].get(); }
    void ApplyTemplate(CGridCell* cell, const ITEM& cellTemplate) const;
    void AddRowCells(int row);
    void DestroyCellAt(int row, int col);
    void RenumberSetsAfterInsert(int row);
    void RenumberSetsAfterDelete(int row);
    CELLID KeyTarget(UINT key, bool shift, bool ctrl, CELLID start);
    void ApplyKey(UINT key, bool shift, bool ctrl);
    void MoveFocusToClicked(CELLID cell);
    int ColumnLeft(int col) const;
    int RowTop(int row) const;
    bool IsZeroSize(CELLID cell) const;

    std::vector<std::vector<std::unique_ptr<CGridCell>>> m_cells;
    std::vector<ROW> m_rows;
    std::vector<COLUMN> m_columns;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    bool m_placeholder = false;
    bool m_redraw = true;
    bool m_modified = false;

    CELLID m_focus;
    CELLID m_anchor;
    CELLID m_leftClickDownCell;
    POINT m_leftClickDownPoint;
    POINT m_lastMousePoint;
    int m_mouseMode = MouseNothing;
    bool m_captured = false;
    int m_trackLinePos = -1;
    int m_resizeIndex = -1;
    int m_resizeEdge = 0;
    bool m_shiftHeld = false;
    bool m_ctrlHeld = false;

    std::set<CELLID> m_selectedCells;
    std::set<CELLID> m_keptCells;
    std::set<int> m_selectedRows;
    std::set<int> m_keptRows;
    std::vector<SORTKEY> m_sortKeys;

    QFont m_defaultFont;
    int m_margin = 4;
    int m_defaultRowHeight = 20;
    int m_defaultColumnWidth = 80;
    int m_hScrollPos = 0;
    int m_vScrollPos = 0;
    int m_hScrollRange = 0;
    int m_vScrollRange = 0;
    bool m_inSize = false;
};
