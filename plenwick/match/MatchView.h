// CMatchView: the view of the Match mode. It shows the job's match rows as a strip of cells, one
// per row in the back end's order and one trailing cell for the place after the last row, each
// with the image taken above a card naming what the image is matched with. The match commands
// act on the selected row; the find bars reach the view only through the document's events.
#pragma once

#include "plenwick/document/ObjectID.h"
#include "shared/controls/Active.h"
#include "shared/controls/CellListView.h"
#include "shared/controls/OwnerCellCtl.h"
#include "shared/foundation/CellLayout.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Commands.h"

#include <QHash>
#include <QWidget>

#include <optional>
#include <vector>

class CFont;
class CMatchFilterDlg;
class CTheDocument;
class EventSource;
class QLabel;
class QToolBar;

/// The rows the Match mode shows under a filter mode, in the back end's order, followed by the
/// empty key of the trailing cell.
ObjectIDList GetShownRowKeys(CTheDocument& document, int filterMode);
/// Whether a row passes the filter mode (0 all, 1 matched, 2 unmatched, 3 needing a primary).
bool RowPassesMatchFilter(CTheDocument& document, const ObjectID& row, int filterMode);
/// The tool tip and status-bar prompt of a move or slide command under a filter mode: the
/// command's name and keys, and under any filter but "all" that all rows must be shown first
/// (the command changes rows the filter hides); empty for other commands.
QString MatchMoveCommandTip(UINT id, int filterMode);

/// Command ids of the Match mode's view.
namespace MatchCommandId
{
constexpr UINT ArrangeOff = 33701;
constexpr UINT ArrangeOn = 33702;
constexpr UINT CellSize = 33703;
constexpr UINT LockCellSize = 33704;
constexpr UINT MoveRight = 33708;
constexpr UINT MoveLeft = 33709;
constexpr UINT SlideRight = 33710;
constexpr UINT SlideLeft = 33711;
constexpr UINT LockMatch = 33712;
constexpr UINT RemoveMatch = 33713;
constexpr UINT ImageNumbers = 33718;
constexpr UINT FilenameTags = 33719;
constexpr UINT CameraCards = 33720;
constexpr UINT RemoveBlanks = 33721;
constexpr UINT LockTable = 33722;
constexpr UINT MarkPrimary = 33727;
constexpr UINT UnmatchAll = 33729;
} // namespace MatchCommandId

class CMatchView : public CCellListView, public CActive, public COwnerCellCtlOwner, public EventSink
{
public:
    /// `application` is the program's event source (barcodes); it may be null.
    CMatchView(CTheDocument& document, EventSource* application, QWidget* parent = nullptr);
    ~CMatchView() override;

    /// Creates the tool bar, the filter bar, the cell control and the focus marker, connects the
    /// view to its event sources and loads its settings; false when the cells cannot be made.
    bool Create();

    void SetActive(bool active) override;
    /// The view's commands: with `update` null carries the command out; true when it is one of
    /// the view's.
    bool OnCmdMsg(UINT id, CCmdUI* update);

    /// The list follows the job (deferred while the view is inactive).
    void Synchronise();
    /// Fills the list for a new or opened job and selects the first unmatched row.
    void Refill();
    void Clear();
    void ApplyLayout() override;

    ObjectID GetSelectedRowKey() const;
    ObjectID GetPrimaryTargetRowKey() const;
    void SelectRow(const ObjectID& row);
    void FireSelection();
    void RedrawRow(const ObjectID& row);
    void RedrawSubjectRows(const ObjectID& subject);
    void RedrawFamilyRows(const ObjectID& family);

    COwnerCellCtl* Cells() const { return m_cells; }
    CMatchFilterDlg* FilterBar() const { return m_filter; }
    /// The row keys of the cells in list order (the trailing cell's is empty).
    ObjectIDList CellRowKeys() const;
    ObjectID RowOfCell(int index) const;
    int CellOfRow(const ObjectID& row) const;
    const ObjectID& CurrentRowKey() const { return m_currentRow; }
    const ObjectID& PendingRowKey() const { return m_pendingRow; }
    bool IsLoaded() const { return m_loaded; }
    bool IsRefreshPending() const { return m_refreshPending; }
    CellLayout& Layout() { return m_layout; }
    bool ShowImageNumbers() const { return m_showNumbers; }
    bool ShowFilenameTags() const { return m_showTags; }
    bool ShowCameraCards() const { return m_showCameraCards; }
    CTheDocument& Document() const { return m_document; }

    // COwnerCellCtlOwner
    BOOL DrawCell(COwnerCellCtl* ctl, CDC* dc, int index, const RECT& cell, const RECT& clip,
                  int mode) override;
    int CompareCells(COwnerCellCtl* ctl, int index1, void* data1, int index2, void* data2) override;
    void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override;
    void OnCellLButtonUp(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override;
    void OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                             POINT point) override;
    void OnCellMouseMove(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override;
    void OnCellMouseWheel(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, short delta,
                          POINT point) override;
    void OnCellKeyDown(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags) override;
    void OnCellSelChanged(COwnerCellCtl* ctl, int index) override;
    /// The selection of a click is the view's own (OnCellLButtonDown): nothing more here.
    void OnCellClick(COwnerCellCtl* ctl, UINT flags, int index) override;

    int OnEvent(EventSource* source, const Event* event) override;

    /// Draws the image part of a row in `area`; true when it is complete.
    bool DrawImage(CDC* dc, const RECT& area, const ObjectID& row, bool quick);
    /// Draws the card of what the row is matched with; always complete.
    bool DrawObjectCard(CDC* dc, const RECT& card, const ObjectID& row);

private:
    void LoadSettings();
    void SaveSettings() const;
    void MakeFonts();
    void PlaceChildren() override;
    void SelectCellIndex(int index);
    void SelectFirstUnmatched();
    void MarkPrimary();
    void PickCellSize();
    void SelectAfterMove(bool right);
    bool CanMoveOrSlide(UINT id, const ObjectID& row) const;
    void MoveOrSlide(UINT id, const ObjectID& row);
    /// After the list changed: the selected row stays selected and in view; when its cell went,
    /// the first shown row after it takes the selection (`index` is where its cell was).
    void KeepSelectionInView(const ObjectID& selected, int index);
    void RedrawRows(const ObjectIDList& rows);
    std::optional<ObjectID>* CellRow(unsigned key);
    const std::optional<ObjectID>* CellRow(unsigned key) const;
    const QHash<QString, unsigned>& RowIndex() const;

    CTheDocument& m_document;
    EventSource* m_application;
    CMatchFilterDlg* m_filter = nullptr;
    QToolBar* m_toolBar = nullptr;
    CFont* m_cardFont = nullptr;
    CFont* m_numberFont = nullptr;
    CFont* m_tagFont = nullptr;
    // The row of each cell by the cell's key less the first key (keys are given out rising);
    // empty for a cell gone.
    std::vector<std::optional<ObjectID>> m_cellRows;
    unsigned m_firstCellKey = 0;
    // The cell key of each shown row by the row key's text, made again when first asked for
    // after cells were added.
    mutable QHash<QString, unsigned> m_rowToCell;
    mutable bool m_rowIndexStale = false;
    ObjectID m_currentRow;
    ObjectID m_pendingRow;
    bool m_loaded = false;
    bool m_refreshPending = false;
    bool m_fillSelectionPending = false;
    bool m_inKeyHandling = false;
    bool m_showCameraCards = false;
    bool m_created = false;
};
