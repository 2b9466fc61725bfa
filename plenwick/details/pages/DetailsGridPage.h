// CDetailsGridPage: what the grid pages of the details data view share: the grid and its
// icons, the columns from the program-wide column layout, the rows and the lazy map from
// object id to row, the search filter spread over posted messages, the selection events, the
// shared commands, editing in place with its commit to the job, the one-cell clipboard, Copy
// Key and dragging the selected ids. A page of one object kind derives from it and gives its
// lists, fixed columns, cells and per-kind operations.
#pragma once

#include "plenwick/details/pages/DetailsDataView.h"
#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/document/DocumentTypes.h"
#include "shared/controls/GridCtrl.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Gdi.h"
#include "shared/window/ImageList.h"

#include <QHash>
#include <QMap>

#include <functional>
#include <memory>
#include <set>

class Archive;
class CTheDocument;
class QMimeData;

class CDetailsGridPage : public CDetailsDataView::CPage, public EventSink
{
public:
    /// What the page shows.
    enum ShowKind : int
    {
        None = 0,
        All = 1,
        Unallocated = 2,
        Folder = 3,
        Family = 4,
    };

    /// The grid of a page: the grid control as it is.
    class CTableCtl : public CGridCtrl
    {
    public:
        using CGridCtrl::CGridCtrl;

    protected:
        /// The page reads nothing of a row's or a cell's destruction: a reload of thousands of
        /// rows sends those to no one.
        intptr_t DeliverNotify(const CGridCore::NOTIFY& notify) override;
    };

    /// The page's clipboard delegate: the grid's cut, copy and paste end in the page.
    class Clipboard : public CGridCtrl::CClipboardOps
    {
    public:
        explicit Clipboard(CDetailsGridPage* page) : m_page(page) {}
        void Cut(CGridCtrl*) override;
        void Copy(CGridCtrl*) override;
        void Paste(CGridCtrl*) override;
        void UpdateCopy(CGridCtrl*, CCmdUI* ui) override;
        void UpdateCut(CGridCtrl*, CCmdUI* ui) override;
        void UpdatePaste(CGridCtrl*, CCmdUI* ui) override;

    private:
        CDetailsGridPage* m_page;
    };

    /// The grid's control id.
    static constexpr UINT GridId = 3019;
    /// The longest text a paste puts into a cell (the in-place editor's limit); longer texts
    /// are cut there.
    static constexpr int MaxCellText = 32767;
    /// The text a password cell shows while passwords are not revealed.
    static const QString& PasswordMask();

    CDetailsGridPage();
    ~CDetailsGridPage() override;

    // The page interface.
    BOOL Create(CDetailsDataView* view, UINT id) override;
    void RefreshPending() override;
    void ShowAll() override;
    void ShowNone() override;
    void ShowUnallocated() override;
    void ShowFolder(const ObjectID& folder) override;
    void ShowFamily(const ObjectID& family) override;
    void SelectObject(const ObjectID& id) override;
    void SetSearchText(const QString& text) override;
    void SetCustomerText(const QString& text) override { m_customer = text; }
    bool OnCmdMsg(UINT id, CCmdUI* update) override;

    // State, for the view, the frame and the tests.
    CTableCtl& Grid() { return *m_grid; }
    int Shown() const { return m_shown; }
    const ObjectID& ShownFolder() const { return m_folder; }
    const ObjectID& ShownFamily() const { return m_family; }
    /// The row of an object (exact id text), -1 when it has none; rebuilds the map when needed.
    int RowOf(const ObjectID& id);
    /// The object id of a row; empty for the heading and the placeholder row.
    ObjectID RowId(int row) const;
    /// The column of a column key ("\tkey", or a field key); -1 when the page has none.
    int ColumnOf(const QString& key) const;
    /// The field key of a detail-field column, empty for another column.
    QString ColumnFieldKey(int col) const;
    /// The ids of the selected rows that have one, in row order.
    ObjectIDList SelectedIds() const;
    /// Shows the real passwords in the password field's cells (masked by default); a masked
    /// cell takes no edit, paste or cut.
    void SetPasswordsRevealed(bool revealed);
    bool IsBusy() const { return m_busy; }
    /// The filter steps run since the page was made (one per posted message that was not
    /// stale).
    int SearchStepsTaken() const { return m_searchSteps; }

    // The commands over the kind's operations.
    /// A copy of each selected object (with its images, matched to the copy, and their poses,
    /// when asked), the copies selected.
    void Duplicate(bool withImages);
    /// Gives every object without a key a random one.
    void SetUniqueKeys();
    /// Rewrites the remembered field of every object by the remembered case mode.
    void ApplyChangeCase();

    // Editing, clipboard and drag.
    /// The end of an in-place edit of (row, col): creates the object of the placeholder row,
    /// then stores the cell. A value that does not convert to its field's type is refused: the
    /// error is reported and the cell shows the stored value again.
    void OnEndEdit(int row, int col);
    /// Stores cell (row, col) of a row with an object, or the whole row for col -1.
    void CommitCell(int row, int col);
    void Cut();
    void Copy();
    void Paste();
    /// Cut and Paste work on the cell: valid, editable and no graphic field's.
    bool TakesClipboardText(int row, int col) const;
    /// The key of the one selected row's object as the clipboard's text.
    void CopyKey();
    /// The drag data block of the selected rows; empty when no selected row has an id.
    QByteArray BuildDragBlock();
    /// Runs the drag of the selected ids; the runner answers whether a drop happened (tests
    /// give one of their own; the default runs the window system's drag).
    using DragRunner = std::function<bool(QMimeData* data)>;
    void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }
    void OnBeginDrag();
    /// Rows remembered while a drag runs (for the tests).
    const std::set<int>& RowsToDelete() const { return m_rowsToDelete; }
    bool IsDragging() const { return m_dragging; }

    // Machinery the pages call.
    void InitialiseGrid();
    void BuildColumns();
    void Reload();
    /// Adds a row for `id` before the placeholder row; its index.
    int AddRow(const ObjectID& id);
    void Renumber(int fromRow);
    /// The row matches the search text.
    bool RowMatches(int row) const;
    /// Removes the selected rows from the grid (not from the job).
    void RemoveSelectedRows();
    /// Deletes the row of `id` (or remembers it while a drag runs), renumbers, invalidates
    /// the map.
    void RemoveRowOf(const ObjectID& id);
    void RefreshDetailCells(int row);
    void RefreshImageCell(int row);
    void RefreshImageColumn();
    void InvalidateRowMap();
    /// Ends a running in-place edit.
    void EndEditing();

protected:
    // What each kind gives.
    virtual DetailsFields KindFields() const = 0;
    virtual ObjectIDList ListObjects() = 0;
    /// Places the fixed column of a layout entry at p (and moves p on); false when the page
    /// has no column for the entry.
    virtual bool PlaceFixedColumn(int entry, int& p) = 0;
    /// The name column, -1 when the page has none.
    virtual int NameColumn() const { return -1; }
    /// Fills the cells of a new row.
    virtual void FillRow(int row) = 0;
    virtual DetailsValues ObjectDetails(const ObjectID& id) = 0;
    virtual void SetObjectDetail(const ObjectID& id, const QString& key, const VARIANT& value) = 0;
    virtual void SetObjectDetails(const ObjectID& id, const DetailsValues& values) = 0;
    virtual QString ObjectKey(const ObjectID& id) = 0;
    virtual MatchSummary ObjectMatchSummary(const ObjectID& id) = 0;
    virtual ObjectID ObjectPrimaryImage(const ObjectID& id) = 0;
    virtual ObjectIDList ObjectImages(const ObjectID& id) = 0;
    virtual void DeleteObject(const ObjectID& id) = 0;
    /// A copy of the object (with no name) for the duplicate commands.
    virtual ObjectID CopyObject(const ObjectID& id) = 0;
    virtual void MatchImageToKind(const ObjectID& row, const ObjectID& id) = 0;
    virtual void SetObjectKey(const ObjectID& id, const QString& key) = 0;
    /// Every object of the kind in the document's sorted order.
    virtual ObjectIDList SortedObjects() = 0;
    virtual Variant ObjectDetail(const ObjectID& id, const QString& key) = 0;
    virtual void FireBatchBegin() = 0;
    virtual void FireBatchEnd() = 0;
    /// Makes the object of the placeholder row `row` (its row data and cells are set after).
    virtual ObjectID CreateObject(int row, const QString& name) = 0;
    /// After the placeholder row got its object: fills the page's own container cells.
    virtual void FillCreatedRow(int row) = 0;
    /// The page's own columns at the end of an edit; true when the column was the page's.
    virtual bool EndEditOwnColumn(int row, int col) = 0;
    /// The delete command of the page.
    virtual void DeleteSelected() = 0;
    virtual void FireSelectEvent(const ObjectID& id) = 0;
    /// The drag format's name and the containers that open the block.
    virtual QString DragFormatName() const = 0;
    virtual void WriteDragContainers(Archive& ar) = 0;
    /// The page's own events; the shared ones are handled here first.
    virtual void OnPageEvent(const Event* event) = 0;
    /// The page's own commands; false when it does not know the command.
    virtual bool OnPageCommand(UINT id, CCmdUI* update) = 0;
    /// The grid shows the placeholder row of new objects (while the page shows something).
    virtual bool HasPlaceholderRow() const { return true; }
    /// Called by Reload before the rows are loaded.
    virtual void BeforeReload() {}
    /// The commit of one modified detail cell with the value typed; true when the page dealt
    /// with it itself (nothing else is stored).
    virtual bool CommitDetailCell(int /*row*/, int /*col*/, const QString& /*key*/, const Variant& /*typed*/)
    {
        return false;
    }

    /// Deletes the selected objects with their images (unmatched first), then their rows.
    void DeleteSelectedWithImages();
    /// Runs `work` for every object in sorted order between the kind's batch events.
    void ForEveryObject(const std::function<void(const ObjectID&)>& work);

    /// Places a fixed column (key, heading, set-up flags, type) at p.
    void PlaceFixed(const QString& key, const QString& heading, int flags, int type, int& p);
    void SetUpColumn(int col, const QString& heading, int flags, int type);
    void MoveColumn(int from, int to);
    void SetCellText(int row, int col, const QString& text);
    int OnEvent(EventSource* source, const Event* event) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

    CTheDocument& Document() const;
    CDetailsDataView* View() const { return m_view; }
    bool IsPasswordColumn(int col) const;
    /// A graphic field's column: its cells change only through the graphic dialog.
    bool IsGraphicColumn(int col) const;

    CDetailsDataView* m_view = nullptr;
    CFont m_font;
    std::unique_ptr<CTableCtl> m_grid;
    CImageList m_icons;
    DetailsFields m_fields;
    ObjectID m_folder;
    ObjectID m_family;
    bool m_busy = false;
    bool m_batch = false;
    bool m_matchMoving = false;
    ObjectID m_pendingMatched;
    bool m_dragging = false;
    std::set<int> m_rowsToDelete;
    int m_shown = None;
    QMap<QString, int> m_columns;
    QHash<QString, int> m_rowOf;
    bool m_rowOfValid = false;
    int m_pending = 0;
    QString m_search;
    QString m_customer;
    Clipboard* m_clipboard = nullptr; // owned by the grid

private:
    void LoadRows();
    void OnSearchStep(int row, int generation);
    void OnSelectionChanged();
    /// The value to store for a detail cell, converted to the field's type; throws _com_error
    /// (DISP_E_TYPEMISMATCH) for a text that is no value of the type.
    Variant CellValueForField(int row, int col) const;
    void BeginEdit(int row, int col);
    void EditFinished(int row, int col);

    /// The detail-field columns with their fields, as the last build placed them.
    struct DetailColumn
    {
        int col;
        QString key;
        int32_t type;
        int32_t special;
    };
    std::vector<DetailColumn> m_detailColumns;
    void NoteDetailColumns();

    int m_searchGeneration = 0;
    int m_searchSteps = 0;
    bool m_passwordsRevealed = false;
    DragRunner m_dragRunner;
};
