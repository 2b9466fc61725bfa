// CGridCtrl: the program's grid window, a layer window over CGridCore. It draws the cells into
// its retained surface, turns the window's messages into the grid's mouse, key, scroll and
// focus handling, sends the grid's notifications to its owner as WM_NOTIFY, opens the in-place
// editors, shows the title tip, runs the clipboard commands and prints.
#pragma once

#include "shared/controls/GridCore.h"
#include "shared/controls/TitleTip.h"
#include "shared/window/Commands.h"
#include "shared/window/ImageList.h"
#include "shared/window/Wnd.h"

#include <memory>

class QPagedPaintDevice;
class QPrinter;

class QMimeData;
class QPainter;

class CGridCtrl : public Wnd, public CGridCore
{
public:
    /// The notification record sent to the owner.
    struct NOTIFY
    {
        NMHDR hdr;
        int row = -1;
        int col = -1;
        int otherRow = -1;
        int otherCol = -1;
    };
    /// GVN_KEYDOWN's record, laid out like the list view's key notification.
    struct KEYNOTIFY
    {
        NMHDR hdr;
        WORD key = 0;
        UINT flags = 0;
    };
    /// GVN_CUSTOMDRAW's record.
    struct DRAWNOTIFY
    {
        NMHDR hdr;
        int row = -1;
        int col = -1;
        HDC dc = nullptr;
        RECT rect;
    };
    /// What an in-place editor sends when it closes.
    struct EDITNOTIFY
    {
        NMHDR hdr;
        ITEM item;
    };

    /// The clipboard delegate: with one installed, the clipboard commands and their update
    /// handlers go to it. The grid owns it.
    class CClipboardOps
    {
    public:
        virtual ~CClipboardOps() = default;
        virtual void Cut(CGridCtrl* grid) = 0;
        virtual void Copy(CGridCtrl* grid) = 0;
        virtual void Paste(CGridCtrl* grid) = 0;
        virtual void UpdateCopy(CGridCtrl* grid, CCmdUI* ui) = 0;
        virtual void UpdateCut(CGridCtrl* grid, CCmdUI* ui) = 0;
        virtual void UpdatePaste(CGridCtrl* grid, CCmdUI* ui) = 0;
    };

    /// The window class of the grid.
    static constexpr const char* ClassName = "hqeGridCtl";
    /// Registers "hqeGridCtl" unless it exists.
    static BOOL RegisterWindowClass();

    // Command ids of the clipboard and select-all commands.
    static constexpr UINT ID_EDIT_COPY = 57634;
    static constexpr UINT ID_EDIT_CUT = 57635;
    static constexpr UINT ID_EDIT_PASTE = 57637;
    static constexpr UINT ID_EDIT_SELECT_ALL = 57642;

    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    BOOL Create(const RECT& rect, QWidget* parent, UINT id,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    BOOL Create(const RECT& rect, QWidget* parent, UINT id, DWORD exStyle, DWORD style);

    /// Installs the clipboard delegate (owned from now on; null removes it).
    void SetClipboardOps(CClipboardOps* ops) { m_clipboardOps.reset(ops); }
    CClipboardOps* GetClipboardOps() const { return m_clipboardOps.get(); }

    /// The system colours: normal, or those of a disabled window.
    void SetDefaultColours();
    /// The check box size in pixels (odd width and height from the dialog base units).
    static SIZE CheckBoxSize();
    /// The list the cells' image indexes refer to (not owned; null: cells show no images).
    void SetImageList(CImageList* list) { m_imageList = list; }
    CImageList* GetImageList() const { return m_imageList; }

    // Drawing.
    virtual void OnDraw(CDC* dc);
    virtual BOOL DrawFixedCell(CDC* dc, int row, int col, RECT rect, BOOL erase = FALSE);
    virtual BOOL DrawCell(CDC* dc, int row, int col, RECT rect, BOOL erase = FALSE);
    /// The size a cell needs with its font and type.
    SIZE GetCellExtent(int row, int col) override;
    /// Draws one cell at once (through `dc`, or the window's own).
    BOOL RedrawCellWith(int row, int col, CDC* dc);
    void RedrawRow(int row);

    // Clipboard.
    virtual void OnEditCopy();
    virtual void OnEditCut();
    virtual void OnEditPaste();
    virtual void OnUpdateEditCopy(CCmdUI* ui);
    virtual void OnUpdateEditCut(CCmdUI* ui);
    virtual void OnUpdateEditPaste(CCmdUI* ui);
    /// The selection as the clipboard's text, or none.
    virtual std::unique_ptr<QMimeData> CopyTextFromGridData();
    /// Pastes the data's text from (row, col); FALSE when nothing was read.
    virtual BOOL PasteTextToGrid(int row, int col, const QMimeData* data);
    /// An image list holding a picture of the focus cell, as a drag shows it, masked with the
    /// cell background; null when there is none. The caller owns it.
    virtual std::unique_ptr<CImageList> CreateDragImage();

    // Drop target (the drop adapter calls these while a drag is over the grid).
    DWORD OnDragEnter(const QMimeData* data, DWORD keyState, POINT point);
    DWORD OnDragOver(const QMimeData* data, DWORD keyState, POINT point);
    void OnDragLeave();
    BOOL OnDrop(const QMimeData* data, DWORD effect, POINT point);
    CELLID GetDropCell() const { return m_dropCell; }

    // Printing: the three steps of a view's printing on a painter of `pageSize` device pixels.
    struct PrintInfo
    {
        int currentPage = 1;
        int maxPage = 0;
        RECT drawRect;
        int previewPages = 0;
    };
    virtual void OnBeginPrinting(QPainter* painter, SIZE pageSize, PrintInfo& info);
    virtual void OnPrint(QPainter* painter, SIZE pageSize, PrintInfo& info);
    virtual void OnEndPrinting(QPainter* painter, PrintInfo& info);
    virtual void PrintHeader(CDC* dc, PrintInfo& info);
    virtual void PrintColumnHeadings(CDC* dc, PrintInfo& info);
    virtual void PrintFooter(CDC* dc, PrintInfo& info);
    /// Prints every page onto a PDF file; the page count, 0 when nothing was printed.
    int PrintToPdf(const QString& path);
    /// Prints on the printer the pages of its page range (every page without one); the number
    /// of pages printed. A range holding none of the grid's pages cancels the print job.
    int Print(QPrinter& printer);
    /// Prints page `page` onto an image of `pageSize` pixels (white first).
    QImage PrintPageToImage(int page, SIZE pageSize, int* pages = nullptr);
    /// The footer's page text, "Page %d of %d".
    static QString PageText(int page, int pages);
    /// The title of the print header (the application's title by default).
    QString m_printTitle;

    CTitleTip& TitleTip() { return m_titleTip; }

    // Message handlers.
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnSetFocus(HWND oldWindow) override;
    void OnKillFocus(HWND newWindow) override;
    void OnEnable(BOOL enable) override;
    void OnTimer(UINT_PTR id) override;
    void OnCaptureChanged(HWND newCapture) override;
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    UINT OnGetDlgCode() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnVScroll(UINT code, UINT pos, QWidget* bar) override;
    void OnHScroll(UINT code, UINT pos, QWidget* bar) override;
    void OnSysColorChange() override;
    void OnSetFont(CFont* font, BOOL redraw) override;
    void OnScrollPositionChanged(bool vertical, int position) override;

    /// The display font the cells are drawn with by default.
    const QFont& DisplayFont() const { return m_displayFont; }
    /// The editor open in the grid, or null.
    QWidget* FocusedEditor() const;

    // Window-side hooks of the core.
    void EndEditing() override;
    bool HasEditorFocus() const override;
    int CellImageWidth(int row, int col) const override;

protected:
    bool HasWindow() const override;
    SIZE GetClientSize() const override;
    intptr_t DeliverNotify(const CGridCore::NOTIFY& notify) override;
    void InvalidateCell(int row, int col) override;
    void InvalidateCellRect(int row, int col) override;
    bool RedrawCell(int row, int col) override;
    void RedrawRange(const CELLRANGE& range) override;
    void InvalidateGrid() override;
    void InvalidateArea(const RECT& rect) override;
    void ScrollContent(int dx, int dy) override;
    void ApplyScrollBars(int hRange, int vRange, int hPage, int vPage) override;
    bool HasKeyboardFocus() const override;
    void TakeKeyboardFocus() override;
    void StartEditor(const EditorRequest& request) override;
    void SetCaptureMouse(bool capture) override;
    bool HasMouseCapture() const override;
    void SetCursorShape(int shape) override;
    void SetTimerRunning(bool running) override;
    void DrawTrackLine(bool vertical, int position) override;
    void ConfineCursor(bool vertical, int position) override;
    void PostClickCommand() override;
    POINT GetCursorClientPos() const override;
    void ShowTitleTip(const RECT& textRect, const QString& text, const RECT& hoverRect,
                      const QFont& font) override;
    void HideTitleTip() override;
    void OnHeaderSortWait(bool waiting) override;
    void DoEditCut() override { OnEditCut(); }
    void DoEditCopy() override { OnEditCopy(); }
    void DoEditPaste() override { OnEditPaste(); }
    void WheelScroll(bool vertical, int code, int times) override;
    bool IsShiftHeld() const override;
    bool IsCtrlHeld() const override;

    // Qt's drag events, turned into the drop target's calls.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetGridFont(const QFont& font);
    void TrimForGridLines(RECT& rect) const;
    void DrawGridLinesOfCell(CDC* dc, const RECT& rect) const;
    void PrintRows(CDC* dc, PrintInfo& info);
    /// Pages `from` to `to` (0: the last) onto the device; the number of pages printed.
    int PrintPages(QPagedPaintDevice& device, int from, int to, QPrinter* printer);
    /// The image list's picture of the cell's image index, or null.
    const CImageList* CellImages(const CGridCell& cell) const;
    /// Draws the cell's image vertically centred in `rect` at `x`; the image's width, 0 for none.
    int DrawCellImage(CDC* dc, const CGridCell& cell, const RECT& rect, int x) const;

    CTitleTip m_titleTip;
    CImageList* m_imageList = nullptr;
    std::unique_ptr<CClipboardOps> m_clipboardOps;
    QFont m_displayFont;
    CELLID m_dropCell;
    bool m_timerRunning = false;
    bool m_printing = false;
    int m_confineEdge = -1;
    bool m_confineVertical = true;

    // Print metrics.
    QFont m_printFont;
    int m_charHeight = 0;
    int m_charWidth = 0;
    SIZE m_pageSize;
    int m_paperWidth = 0;
    int m_paperHeight = 0;
    int m_pageBodyHeight = 0;
};
