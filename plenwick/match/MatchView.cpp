/*
 * Shows the job's match rows as a grid of cells, ending in a blank cell for the place after the
 * last row. Events reach OnEvent, and those that change the list lead to Synchronise, which
 * compares the rows the filter lets through with the cells present and adds, drops and reorders
 * cells. In an inactive view Synchronise only notes that it is due, and SetActive carries it out.
 * User input comes through the OnCell handlers and OnCmdMsg. The selection and m_currentRow are
 * separate: the second names the row whose subject receives barcode text.
 */
#include "plenwick/match/MatchView.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchFilterDlg.h"
#include "plenwick/match/MatchLogInternal.h"
#include "shared/controls/CommandToolBar.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/StaticTables.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/Gdi.h"
#include "shared/window/SystemInfo.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QStatusTipEvent>
#include <QToolBar>

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
// The largest grid the cell-size picker offers; the layout never shows more cells.
constexpr int MaxAcross = 12;
constexpr int MaxDown = 12;

const QString MatchSection()
{
    return QStringLiteral("Settings\\MatchTable");
}

RegistryStore& Profile()
{
    return RegistryStore::ForApplication(ApplicationName().toStdU16String());
}

int BaseY()
{
    return HIWORD(uintptr_t(GetDialogBaseUnits()));
}

void* PositionData(int position)
{
    // The position is stored in the pointer value itself and the pointer is never followed.
    // DataPosition undoes the conversion, so 7 comes back as 7.
    return reinterpret_cast<void*>(static_cast<intptr_t>(position));
}

int DataPosition(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}
} // namespace

// Decides whether a row is shown: mode 1 keeps matched rows, 2 unmatched ones, and a mode without
// a case, such as 0, keeps every row. Mode 3 judges the row's whole group, so the rows of one
// subject pass or fail together.
bool RowPassesMatchFilter(CTheDocument& document, const ObjectID& row, int filterMode)
{
    switch (filterMode)
    {
    case 1:
        return document.IsMatched(row);
    case 2:
        return !document.IsMatched(row);
    case 3:
    {
        MatchSummary summary;
        if (document.IsMatchedToSubject(row))
            summary = document.GetSubjectMatchSummary(document.GetMatchedSubject(row));
        else if (document.IsMatchedToFamily(row))
            summary = document.GetFamilyMatchSummary(document.GetMatchedFamily(row));
        else
            return false;
        // Three matches of one subject with no primary all pass; once the summary has a primary,
        // none does. A single match fails on the count.
        return summary.count >= 2 && !summary.primary;
    }
    default:
        return true;
    }
}

// Gives an empty string for an id outside the table, which the tool bar update takes as a sign to
// leave the tip alone. SlideLeft gives "Slide left (Ctrl+Left)" in mode 0; in other modes the
// reason it is off follows.
QString MatchMoveCommandTip(UINT id, int filterMode)
{
    static const struct
    {
        UINT id;
        const char* name;
        const char* keys;
    } commands[] = {{MatchCommandId::MoveRight, "Move right from selected", "Ctrl+Shift+Right"},
                    {MatchCommandId::MoveLeft, "Move left from selected", "Ctrl+Shift+Left"},
                    {MatchCommandId::SlideRight, "Slide right", "Ctrl+Right"},
                    {MatchCommandId::SlideLeft, "Slide left", "Ctrl+Left"}};
    for (const auto& command : commands)
    {
        if (command.id != id)
            continue;
        QString tip = QStringLiteral("%1 (%2)").arg(QLatin1String(command.name), QLatin1String(command.keys));
        if (filterMode != 0)
            tip += QStringLiteral(": it moves matches of rows the filter hides; "
                                  "show all rows first (\"all\" above the pictures)");
        return tip;
    }
    return QString();
}

// Lists the keys to show in the document's order, closed by an empty key for the trailing cell.
// With no row passing, the list still holds that one key.
ObjectIDList GetShownRowKeys(CTheDocument& document, int filterMode)
{
    ObjectIDList keys;
    const MatchRowList rows = document.GetMatchRows();
    keys.reserve(rows.size() + 1);
    for (const MatchRow& row : rows)
    {
        if (RowPassesMatchFilter(document, row.key, filterMode))
            keys.push_back(row.key);
    }
    keys.push_back(ObjectID());
    return keys;
}

CMatchView::CMatchView(CTheDocument& document, EventSource* application, QWidget* parent)
    : CCellListView(parent), m_document(document), m_application(application)
{
    m_showNumbers = true;
    setObjectName(QStringLiteral("MatchView"));
    setFocusPolicy(Qt::StrongFocus);
}

CMatchView::~CMatchView()
{
    // Settings are written only if Create got as far as loading them; otherwise defaults would
    // replace the saved values.
    if (m_created)
        SaveSettings();
    delete m_cardFont;
    delete m_numberFont;
    delete m_tagFont;
}

// Builds the view in an order that later steps rely on: PlaceChildren needs the tool bar and the
// cells, and ApplyLayout reads the size PlaceChildren gave the cells. A filter bar that fails to
// build is dropped and the view goes on without it, while a failure to make the cells fails the
// call.
bool CMatchView::Create()
{
    m_toolBar = CreateCellViewToolBar(this, QStringLiteral("toolbar539"),
                                      {MatchCommandId::ArrangeOff, MatchCommandId::ArrangeOn,
                                       MatchCommandId::CellSize, MatchCommandId::LockCellSize},
                                      [this](UINT id) { OnCmdMsg(id, nullptr); });
    m_filter = new CMatchFilterDlg(m_document);
    if (!m_filter->Create(this))
    {
        delete m_filter;
        m_filter = nullptr;
    }
    else
        m_filter->show();
    if (!CreateCells(this, QStringLiteral("MatchCells")))
        return false;
    MakeFonts();
    m_document.Connect(this);
    if (m_application)
        m_application->Connect(this);
    LoadSettings();
    m_created = true;
    PlaceChildren();
    ApplyLayout();
    Clear();
    // A job that is open already when the view is made is shown at once.
    if (m_document.IsOpen())
        Refill();
    return true;
}

void CMatchView::MakeFonts()
{
    const int base = BaseY();
    auto make = [base](int tenths)
    {
        auto* font = new CFont;
        LOGFONT lf{};
        // A negative lfHeight asks for a character height, not a cell height. With a base unit of
        // 16, 70 gives 16 * 70 / 80 = 14, so -14. The division drops fractions: a base of 20 gives
        // 17.
        lf.lfHeight = -(base * tenths / 80);
        lf.lfWeight = 400;
        lf.lfFaceName = QStringLiteral("MS Shell Dlg 2");
        font->CreateFontIndirect(&lf);
        return font;
    };
    m_cardFont = make(70);
    m_numberFont = make(72);
    m_tagFont = make(70);
}

void CMatchView::LoadSettings()
{
    const RegistryStore& profile = Profile();
    const std::u16string section = MatchSection().toStdU16String();
    LoadCellSettings(profile, MatchSection());
    m_showCameraCards = profile.GetProfileInt(section, u"View Camera Cards", m_showCameraCards ? 1 : 0) != 0;
}

void CMatchView::SaveSettings() const
{
    RegistryStore& profile = Profile();
    const std::u16string section = MatchSection().toStdU16String();
    SaveCellSettings(profile, MatchSection());
    profile.WriteProfileInt(section, u"View Camera Cards", m_showCameraCards ? 1 : 0);
}

void CMatchView::PlaceChildren()
{
    if (!m_cells)
        return;
    const int w = width();
    const int h = height();
    int top = 0;
    if (m_filter)
    {
        const int filterHeight = m_filter->sizeHint().height();
        m_filter->setGeometry(0, 0, w, filterHeight);
        top = filterHeight;
    }
    const int barHeight = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, h - barHeight, w, barHeight);
    // The height is held at 0 in a low window: with h 40, a tool bar of 30 and a filter bar of 25
    // it would otherwise be -15.
    m_cells->setGeometry(0, top, w, std::max(0, h - barHeight - top));
    m_focusMarker->setGeometry(w - 16, h - 16, 11, 11);
    m_focusMarker->raise();
}

void CMatchView::ApplyLayout()
{
    if (!m_cells)
        return;
    RECT client{};
    m_cells->GetClientRect(&client);
    int across = 1;
    int down = 1;
    m_layout.GetGrid(QRect(client.left, client.top, client.right - client.left, client.bottom - client.top),
                     MaxAcross, MaxDown, across, down);
    if (!m_layout.Arrange)
        across = down = 1;
    m_cells->SetLayout(across, down);
}

// Records the state, then does the work put off while the view was inactive. The state comes first
// because Synchronise and SelectRow test IsActive and would only put the work off again. A pending
// row is chosen last, so it overrides the first unmatched row.
void CMatchView::SetActive(bool active)
{
    CActive::SetActive(active);
    if (active)
    {
        if (m_refreshPending)
            Synchronise();
        if (m_fillSelectionPending && m_cells)
            SelectFirstUnmatched();
        if (!m_pendingRow.IsEmpty())
        {
            const ObjectID row = m_pendingRow;
            // Cleared here because SelectRow leaves m_pendingRow alone in an active view; left
            // set, it would be chosen again at the next activation.
            m_pendingRow = ObjectID();
            SelectRow(row);
        }
    }
    if (m_filter && m_filter->IsActive() != active)
        m_filter->SetActive(active);
}

// Makes the cells match the shown rows without rebuilding the list. With cells A, B, C, blank and
// shown rows A, C, D, blank, the kept cells A, C and blank get positions 0, 1 and 3, B is deleted
// and D is inserted at position 2. The positions live in the cell data that CompareCells reads, so
// the sort at the end puts the cells in order.
void CMatchView::Synchronise()
{
    if (!IsActive())
    {
        m_refreshPending = true;
        return;
    }
    if (!m_cells)
        return;
    const ObjectIDList shown =
        m_document.IsOpen() ? GetShownRowKeys(m_document, MatchFilterMode()) : ObjectIDList{ObjectID()};
    const COwnerCellCtl::CELLID selected = m_cells->GetFirstSelectedCell();
    const ObjectID selectedRow = selected.IsValid() ? RowOfCell(selected.index) : ObjectID();
    // The cells of rows still shown stay and take their new places; the others go, and the rows
    // new to the list get cells.
    std::vector<char> keep(size_t(m_cells->GetCellCount()), 0);
    std::vector<std::pair<int, ObjectID>> added;
    int position = 0;
    for (const ObjectID& key : shown)
    {
        int index = -1;
        if (m_cells->GetCellCount() > 0)
        {
            const QHash<QString, unsigned>& rowIndex = RowIndex();
            auto found = rowIndex.constFind(key.Text());
            index = found == rowIndex.constEnd() ? -1 : m_cells->FindCellByKey(found.value());
        }
        if (index < 0)
            added.emplace_back(position, key);
        else
        {
            keep[size_t(index)] = 1;
            m_cells->SetCellData(COwnerCellCtl::CELLREF::Index(index), PositionData(position));
        }
        ++position;
    }
    // A batch of cells comes and goes with drawing off, then the list is drawn once.
    const bool batch = !added.empty() || std::find(keep.begin(), keep.end(), 0) != keep.end();
    // The result of SetRedraw is used as the earlier drawing state. If a caller such as Refill has
    // drawing off already, it stays off until that caller turns it on.
    const bool drawing = batch ? m_cells->SetRedraw(false) : m_cells->IsDrawingOn();
    struct RedrawAfter
    {
        COwnerCellCtl* cells;
        bool on;
        // Turns drawing back on if a step below throws. The normal path clears `on` and restores
        // drawing itself.
        ~RedrawAfter()
        {
            if (on)
                cells->SetRedraw(true);
        }
    } redraw{m_cells, batch && drawing};
    m_cellRows.reserve(m_cellRows.size() + added.size());
    // Counts down because deleting a cell shifts those after it; the indices still to be visited
    // stay in step with `keep`.
    for (int i = int(keep.size()) - 1; i >= 0; --i)
    {
        if (keep[size_t(i)])
            continue;
        if (std::optional<ObjectID>* row = CellRow(m_cells->GetCellKey(i)); row && *row)
        {
            // A stale index is rebuilt from m_cellRows later, so resetting the slot is enough. A
            // current one must lose its entry here, or the row would lead to a deleted cell.
            if (!m_rowIndexStale)
                m_rowToCell.remove((*row)->Text());
            row->reset();
        }
        m_cells->DeleteCell(COwnerCellCtl::CELLREF::Index(i));
    }
    for (const auto& [place, key] : added)
    {
        VARIANT empty{};
        const COwnerCellCtl::CELLID id = m_cells->InsertCellSorted(PositionData(place), empty);
        if (!id.IsValid())
            continue;
        // m_cellRows is indexed by cell key less the first key. With a first key of 40, key 42
        // uses slot 2 and the vector grows to 3; slots without a cell hold an empty optional.
        if (m_cellRows.empty())
            m_firstCellKey = id.key;
        if (id.key - m_firstCellKey >= m_cellRows.size())
            m_cellRows.resize(id.key - m_firstCellKey + 1);
        m_cellRows[id.key - m_firstCellKey] = key;
        // The index of rows is made again when it is next asked for.
        m_rowIndexStale = true;
    }
    if (redraw.on)
    {
        redraw.on = false;
        m_cells->SetRedraw(true);
    }
    m_cells->SortCells();
    m_refreshPending = false;
    if (selected.IsValid())
        KeepSelectionInView(selectedRow, selected.index);
}

// Scrolls to the selected row, or chooses a new place first if its cell has gone. It runs after
// the sort, so the indices it finds are final.
void CMatchView::KeepSelectionInView(const ObjectID& selected, int index)
{
    int cell = CellOfRow(selected);
    if (cell < 0)
    {
        // The row is filtered out or gone: the place moves on to the next row still shown (the
        // trailing cell after the last), or for a row the job no longer has, to where it was.
        const MatchRowList rows = m_document.IsOpen() ? m_document.GetMatchRows() : MatchRowList();
        auto at =
            std::find_if(rows.begin(), rows.end(), [&](const MatchRow& row) { return row.key == selected; });
        if (at == rows.end())
            cell = std::min(index, m_cells->GetCellCount() - 1);
        else
        {
            // With B selected in A, B, C, D and both B and C now hidden, the walk passes C and
            // stops at D. If D is hidden too, the trailing cell set here stands.
            cell = m_cells->GetCellCount() - 1;
            for (++at; at != rows.end(); ++at)
                if (RowIndex().contains(at->key.Text()))
                {
                    cell = CellOfRow(at->key);
                    break;
                }
        }
        SelectCellIndex(cell);
    }
    if (cell >= 0)
        m_cells->EnsureVisible(COwnerCellCtl::CELLREF::Index(cell));
}

// Fills the view for a new or opened job, or notes the work if the view is inactive. Drawing is
// off across the fill and the selection, so no half-done state is drawn. The catch turns it on
// again before reporting, or the cells would stay undrawn.
void CMatchView::Refill()
{
    try
    {
        m_loaded = true;
        if (!IsActive())
        {
            // A hidden view fills and chooses its place when it is shown: the job is new, so
            // the first unmatched row is where matching starts, not the place after the end.
            m_refreshPending = true;
            m_fillSelectionPending = true;
            return;
        }
        m_cells->SetRedraw(false);
        Synchronise();
        SelectFirstUnmatched();
        m_cells->SetRedraw(true);
        ApplyLayout();
        m_cells->Redraw();
        if (isVisible())
            m_cells->setFocus();
    }
    catch (...)
    {
        m_cells->SetRedraw(true);
        ReportCurrentException();
    }
}

// Chooses the first shown row without a match, or the trailing cell if there is none. The trailing
// cell's empty key is not tested as a row.
void CMatchView::SelectFirstUnmatched()
{
    m_fillSelectionPending = false;
    int select = m_cells->GetCellCount() - 1;
    for (int i = 0; i < m_cells->GetCellCount(); ++i)
    {
        const ObjectID row = RowOfCell(i);
        if (!row.IsEmpty() && !m_document.IsMatched(row))
        {
            select = i;
            break;
        }
    }
    if (select >= 0)
        m_cells->SelectCell(COwnerCellCtl::CELLREF::Index(select), true);
}

// Empties the row tables along with the cells, since an entry left behind would lead to a deleted
// cell. An empty m_cellRows also makes the next insert set m_firstCellKey afresh.
void CMatchView::Clear()
{
    m_loaded = false;
    m_fillSelectionPending = false;
    m_currentRow = ObjectID();
    m_pendingRow = ObjectID();
    m_rowToCell.clear();
    m_rowIndexStale = false;
    m_cellRows.clear();
    if (m_cells)
    {
        m_cells->Invalidate(FALSE);
        m_cells->DeleteAllCells();
    }
}

ObjectIDList CMatchView::CellRowKeys() const
{
    ObjectIDList keys;
    if (!m_cells)
        return keys;
    for (int i = 0; i < m_cells->GetCellCount(); ++i)
        keys.push_back(RowOfCell(i));
    return keys;
}

// Returns the slot for a cell key, or null outside the range held. An optional without a value
// means no cell, while one holding an empty ObjectID is the trailing cell, so callers test both
// the pointer and the optional.
std::optional<ObjectID>* CMatchView::CellRow(unsigned key)
{
    return key >= m_firstCellKey && key - m_firstCellKey < m_cellRows.size()
               ? &m_cellRows[key - m_firstCellKey]
               : nullptr;
}

const std::optional<ObjectID>* CMatchView::CellRow(unsigned key) const
{
    return const_cast<CMatchView*>(this)->CellRow(key);
}

// Maps a row's text to its cell key and rebuilds the map only when it is stale, so a batch of
// inserts costs one rebuild. Keys are stored because indices shift as cells come, go and are
// sorted.
const QHash<QString, unsigned>& CMatchView::RowIndex() const
{
    if (m_rowIndexStale && m_cells)
    {
        m_rowToCell.clear();
        m_rowToCell.reserve(m_cells->GetCellCount());
        for (int i = 0; i < m_cells->GetCellCount(); ++i)
        {
            const unsigned key = m_cells->GetCellKey(i);
            if (const std::optional<ObjectID>* row = CellRow(key); row && *row)
                m_rowToCell.insert((*row)->Text(), key);
        }
    }
    m_rowIndexStale = false;
    return m_rowToCell;
}

// An index out of range, a cell without a row and the trailing cell all give an empty key, so a
// caller may pass index - 1 unchecked.
ObjectID CMatchView::RowOfCell(int index) const
{
    if (!m_cells || index < 0 || index >= m_cells->GetCellCount())
        return ObjectID();
    const std::optional<ObjectID>* row = CellRow(m_cells->GetCellKey(index));
    return row && *row ? **row : ObjectID();
}

int CMatchView::CellOfRow(const ObjectID& row) const
{
    if (!m_cells)
        return -1;
    const QHash<QString, unsigned>& rowIndex = RowIndex();
    auto found = rowIndex.constFind(row.Text());
    if (found == rowIndex.constEnd())
        return -1;
    return m_cells->FindCellByKey(found.value());
}

// In an inactive view a pending row counts as selected, as it is the one activation will choose.
// An empty key means no selection or the trailing cell.
ObjectID CMatchView::GetSelectedRowKey() const
{
    if (!IsActive() && !m_pendingRow.Text().isEmpty())
        return m_pendingRow;
    if (!m_cells)
        return ObjectID();
    const COwnerCellCtl::CELLID first = m_cells->GetFirstSelectedCell();
    return first.IsValid() ? RowOfCell(first.index) : ObjectID();
}

// Gives the row that marking a primary applies to. With the trailing cell selected it is the row
// before: of 5 cells, index 4 gives the row of cell 3. If the trailing cell is the only one, the
// key is empty.
ObjectID CMatchView::GetPrimaryTargetRowKey() const
{
    if (!m_cells)
        return ObjectID();
    const COwnerCellCtl::CELLID first = m_cells->GetFirstSelectedCell();
    if (!first.IsValid())
        return ObjectID();
    ObjectID row = RowOfCell(first.index);
    if (row.Text().isEmpty())
        row = RowOfCell(first.index - 1);
    return row;
}

void CMatchView::SelectCellIndex(int index)
{
    if (index >= 0 && index < m_cells->GetCellCount())
        m_cells->SelectCell(COwnerCellCtl::CELLREF::Index(index), true);
}

// Chooses the row now, or at the next activation. m_currentRow follows either way, even if the
// filter hides the row and the selection stays where it was.
void CMatchView::SelectRow(const ObjectID& row)
{
    if (IsActive())
    {
        const int cell = CellOfRow(row);
        if (cell >= 0)
            SelectCellIndex(cell);
    }
    else
        m_pendingRow = row;
    m_currentRow = row;
}

// Announces the selected row's picture, then its subject if it has one. The trailing cell and rows
// without a picture announce nothing.
void CMatchView::FireSelection()
{
    const ObjectID row = GetSelectedRowKey();
    if (row.Text().isEmpty() || !m_document.MatchRowHasImage(row))
        return;
    ImageSelectEvent image(0, m_document.GetMatchImage(row), {}, 2);
    m_document.FireEvent(image);
    if (m_document.IsMatchedToSubject(row))
    {
        ItemSelectEvent subject(0, m_document.GetMatchedSubject(row), {}, 3);
        m_document.FireEvent(subject);
    }
}

void CMatchView::RedrawRows(const ObjectIDList& rows)
{
    for (const ObjectID& row : rows)
        RedrawRow(row);
}

void CMatchView::RedrawRow(const ObjectID& row)
{
    if (!m_loaded)
        return;
    const int cell = CellOfRow(row);
    if (cell >= 0)
        m_cells->InvalidateCell(COwnerCellCtl::CELLREF::Index(cell));
}

void CMatchView::RedrawSubjectRows(const ObjectID& subject)
{
    if (m_loaded && !subject.Text().isEmpty())
        RedrawRows(m_document.GetSubjectMatches(subject));
}

void CMatchView::RedrawFamilyRows(const ObjectID& family)
{
    if (m_loaded && !family.Text().isEmpty())
        RedrawRows(m_document.GetFamilyMatches(family));
}

int CMatchView::CompareCells(COwnerCellCtl*, int, void* data1, int, void* data2)
{
    const int a = DataPosition(data1);
    const int b = DataPosition(data2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Chooses a place from a mouse press. The right third of a cell stands for the place after it: in
// a cell from 100 to 190 the limit is 100 + 90 * 2 / 3 = 160, so 159 selects this cell and 160 the
// next. The trailing cell has no next one and is handled before that. OnCellSelChanged ignores
// mouse selections, so m_currentRow and the announcement are dealt with here.
void CMatchView::OnCellLButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point)
{
    const int last = ctl->GetCellCount() - 1;
    if (index < 0)
    {
        SelectCellIndex(last);
        return;
    }
    if (index == last)
    {
        SelectCellIndex(last);
        ctl->SetCapture();
        ctl->setFocus();
        return;
    }
    if (flags & MK_CONTROL)
    {
        SelectCellIndex(index);
        OnCmdMsg(MatchCommandId::MarkPrimary, nullptr);
    }
    else if (point.x < cell.left + (cell.right - cell.left) * 2 / 3)
        SelectCellIndex(index);
    else
        SelectCellIndex(index + 1);
    m_currentRow = GetSelectedRowKey();
    FireSelection();
    ctl->SetCapture();
    ctl->setFocus();
}

void CMatchView::OnCellLButtonUp(COwnerCellCtl* ctl, int, const RECT&, UINT, POINT)
{
    if (::GetCapture() == ctl)
        ::ReleaseCapture();
}

void CMatchView::OnCellLButtonDblClk(COwnerCellCtl*, int, const RECT&, UINT, POINT) {}

void CMatchView::OnCellMouseMove(COwnerCellCtl*, int, const RECT&, UINT, POINT) {}

void CMatchView::OnCellMouseWheel(COwnerCellCtl*, int, const RECT&, UINT, short, POINT) {}

void CMatchView::OnCellClick(COwnerCellCtl*, UINT, int) {}

// m_inKeyHandling marks selection changes made by keys, the only ones OnCellSelChanged acts on. It
// is reset on an exception too, or later changes made in code would pass for key presses.
void CMatchView::OnCellKeyDown(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags)
{
    m_inKeyHandling = true;
    try
    {
        ctl->OnCellKeyDown(vk, repeat, flags);
    }
    catch (...)
    {
        m_inKeyHandling = false;
        throw;
    }
    m_inKeyHandling = false;
}

void CMatchView::OnCellSelChanged(COwnerCellCtl*, int index)
{
    if (!m_inKeyHandling)
        return;
    m_currentRow = RowOfCell(index);
    FireSelection();
}

// Handles events from the document and the program's event source, to which Create connects the
// view. Branches that change the list call Synchronise without testing for an active view, because
// it defers the work itself.
int CMatchView::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        Refill();
    else if (dynamic_cast<const FileCloseEvent*>(event))
        Clear();
    else if (const auto* with = dynamic_cast<const MatchedWithEvent*>(event))
    {
        const int cell = CellOfRow(with->key);
        // The next cell is chosen before the list is brought up to date: under the filter for
        // unmatched rows the row just matched loses its cell, and the place is already past it.
        if (cell >= 0)
            SelectCellIndex(cell + 1);
        Synchronise();
    }
    else if (const auto* added = dynamic_cast<const MatchAddedEvent*>(event))
    {
        if (m_document.IsMatchedToSubject(added->key))
            RedrawSubjectRows(m_document.GetMatchedSubject(added->key));
        else if (m_document.IsMatchedToFamily(added->key))
            RedrawFamilyRows(m_document.GetMatchedFamily(added->key));
        m_currentRow = added->key;
        Synchronise();
    }
    else if (const auto* changed = dynamic_cast<const MatchChangedEvent*>(event))
    {
        RedrawRow(changed->key);
        if (m_document.IsMatchedToSubject(changed->key))
            RedrawSubjectRows(m_document.GetMatchedSubject(changed->key));
        else if (m_document.IsMatchedToFamily(changed->key))
            RedrawFamilyRows(m_document.GetMatchedFamily(changed->key));
        m_currentRow = changed->key;
    }
    else if (const auto* removed = dynamic_cast<const MatchRemovedEvent*>(event))
    {
        // A removed row must neither be chosen at the next activation nor go on receiving barcode
        // text through m_currentRow.
        if (m_pendingRow == removed->key)
            m_pendingRow = ObjectID();
        Synchronise();
        if (m_currentRow == removed->key)
            m_currentRow = ObjectID();
    }
    else if (const auto* select = dynamic_cast<const MatchSelectEvent*>(event))
    {
        SelectRow(select->key);
        FireSelection();
    }
    else if (const auto* request = dynamic_cast<const MatchSelectionRequestEvent*>(event))
    {
        ObjectID key;
        if (m_cells)
        {
            const COwnerCellCtl::CELLID first = m_cells->GetFirstSelectedCell();
            if (first.IsValid())
                key = RowOfCell(first.index);
        }
        // The answer is written into the event for the sender to read. It gives the cells' own
        // selection, not a pending row as GetSelectedRowKey may, and an empty key still counts as
        // an answer.
        request->key = key;
        request->answered = true;
    }
    else if (const auto* details = dynamic_cast<const BCDetailsEvent*>(event))
    {
        // The text goes to the subject of m_currentRow, not of the selected row. The two can
        // differ, since MatchedWithEvent moves the selection on without touching m_currentRow.
        if (IsActive() && m_document.IsOpen() && !m_currentRow.Text().isEmpty() &&
            m_document.IsMatchedToSubject(m_currentRow))
        {
            const ObjectID subject = m_document.GetMatchedSubject(m_currentRow);
            m_document.SetSubjectFieldText(subject, details->text);
            RedrawSubjectRows(subject);
        }
    }
    else if (const auto* height = dynamic_cast<const BCHeightEvent*>(event))
    {
        if (IsActive() && !height->text.isEmpty() && !m_currentRow.Text().isEmpty() &&
            m_document.IsMatchedToSubject(m_currentRow))
        {
            const ObjectID subject = m_document.GetMatchedSubject(m_currentRow);
            // The text "=54" stores "54"; text without the leading sign changes no height.
            if (height->text.startsWith(QLatin1Char('=')))
                m_document.SetSubjectHeight(subject, height->text.mid(1));
            RedrawSubjectRows(subject);
        }
    }
    else if (dynamic_cast<const ImageSelectionChangeEvent*>(event))
    {
        // The Images mode's choice of one picture becomes this view's place (at once, or when
        // the mode is next shown); a row of that picture already chosen stays chosen.
        ImageSelectionRequestEvent asked;
        m_document.FireEvent(asked);
        if (asked.count == 1 && !asked.id.IsEmpty() && m_document.IsOpen() &&
            m_document.IsImageInMatchTable(asked.id))
        {
            const ObjectID selected = GetSelectedRowKey();
            if (selected.IsEmpty() || !m_document.MatchRowHasImage(selected) ||
                m_document.GetMatchImage(selected) != asked.id)
                SelectRow(m_document.GetImageMatchRow(asked.id));
        }
    }
    else if (const auto* image = dynamic_cast<const ImageSelectEvent*>(event))
    {
        // Taken up only in an inactive view, so what an active view announces in FireSelection
        // does not come back as a new place.
        if (!IsActive() && image->flag == 0 && !image->id.Text().isEmpty() &&
            m_document.IsImageInMatchTable(image->id))
            m_pendingRow = m_document.GetImageMatchRow(image->id);
    }
    else if (dynamic_cast<const ImageDraftSizeChanged*>(event))
    {
        if (m_cells)
            m_cells->RedrawDelayed(250);
    }
    else if (dynamic_cast<const MatchFilterEvent*>(event))
        Synchronise();
    return 0;
}

// Moves the selection one cell the way the matches went. At either end of the list it stays where
// it is.
void CMatchView::SelectAfterMove(bool right)
{
    const COwnerCellCtl::CELLID first = m_cells->GetFirstSelectedCell();
    if (!first.IsValid())
        return;
    const int next = right ? first.index + 1 : first.index - 1;
    if (next >= 0 && next < m_cells->GetCellCount())
        SelectCellIndex(next);
}

// The default branch stands for SlideLeft, so callers must pass one of the four move and slide
// ids. MoveOrSlide has the same shape, and a new id needs a case in both.
bool CMatchView::CanMoveOrSlide(UINT id, const ObjectID& row) const
{
    switch (id)
    {
    case MatchCommandId::MoveRight:
        return m_document.CanMoveMatchesRight(row);
    case MatchCommandId::MoveLeft:
        return m_document.CanMoveMatchesLeft(row);
    case MatchCommandId::SlideRight:
        return m_document.CanSlideMatchesRight(row);
    default:
        return m_document.CanSlideMatchesLeft(row);
    }
}

void CMatchView::MoveOrSlide(UINT id, const ObjectID& row)
{
    switch (id)
    {
    case MatchCommandId::MoveRight:
        m_document.MoveMatchesRight(row);
        break;
    case MatchCommandId::MoveLeft:
        m_document.MoveMatchesLeft(row);
        break;
    case MatchCommandId::SlideRight:
        m_document.SlideMatchesRight(row);
        break;
    default:
        m_document.SlideMatchesLeft(row);
        break;
    }
}

// Makes the target the one primary match of its subject, family or folder. The whole group, target
// included, is cleared first, so the target has to be set last.
void CMatchView::MarkPrimary()
{
    const ObjectID target = GetPrimaryTargetRowKey();
    if (!m_document.IsOpen() || target.Text().isEmpty() || m_document.IsMatchTableLocked())
        return;
    ObjectIDList rows;
    if (m_document.IsMatchedToSubject(target))
        rows = m_document.GetSubjectMatches(m_document.GetMatchedSubject(target));
    else if (m_document.IsMatchedToFamily(target))
        rows = m_document.GetFamilyMatches(m_document.GetMatchedFamily(target));
    else if (m_document.IsMatchedToFolder(target))
        rows = m_document.GetFolderMatches(m_document.GetMatchedFolder(target));
    for (const ObjectID& row : rows)
        m_document.SetMatchPrimary(row, false);
    m_document.SetMatchPrimary(target, true);
}

void CMatchView::PickCellSize()
{
    RECT rect{};
    m_cells->GetWindowRect(&rect);
    PickCellSizeAt(rect, MaxAcross, MaxDown);
}

// Serves both halves of command handling: with `update` set it only reports the enabled and
// checked state, with null it carries the command out. True means the id is known here, even if
// nothing was done, and stops the frame from passing it on. Commands that change the document test
// their conditions again when carried out, because a call need not come from a button that was
// updated.
bool CMatchView::OnCmdMsg(UINT id, CCmdUI* update)
{
    namespace M = MatchCommandId;
    const bool open = m_document.IsOpen();
    const bool tableLocked = open && m_document.IsMatchTableLocked();
    const ObjectID row = GetSelectedRowKey();
    const bool rowSet = !row.Text().isEmpty();
    switch (id)
    {
    case M::ArrangeOff:
    case M::ArrangeOn:
        // With Arrange true, ArrangeOn compares true with true and is checked, while ArrangeOff
        // compares false with true and is not.
        if (update)
            update->SetCheck((id == M::ArrangeOn) == m_layout.Arrange ? 1 : 0);
        else
        {
            m_layout.Arrange = id == M::ArrangeOn;
            ApplyLayout();
        }
        return true;
    case M::CellSize:
        if (update)
            update->Enable(!m_layout.IsLocked);
        else
            PickCellSize();
        return true;
    case M::LockCellSize:
    {
        RECT client{};
        m_cells->GetClientRect(&client);
        const bool hasClient = client.right > client.left && client.bottom > client.top;
        if (update)
        {
            update->Enable(m_layout.IsLocked || hasClient);
            update->SetCheck(m_layout.IsLocked ? 1 : 0);
        }
        else
        {
            m_layout.IsLocked = !m_layout.IsLocked;
            if (m_layout.IsLocked)
            {
                // Locks the size of one cell: a width of 900 with 3 across gives 300. The max
                // keeps a count of 0 from dividing by zero.
                m_layout.LockedX = (client.right - client.left) / std::max(1, m_layout.NoAcross);
                m_layout.LockedY = (client.bottom - client.top) / std::max(1, m_layout.NoDown);
            }
            ApplyLayout();
        }
        return true;
    }
    case M::MoveRight:
    case M::MoveLeft:
    case M::SlideRight:
    case M::SlideLeft:
    {
        // A move or slide shifts every match of its run, also those of rows the filter hides,
        // where the user cannot see what moved: it needs all rows shown.
        const bool allShown = MatchFilterMode() == 0;
        const bool possible = IsActive() && open && !tableLocked;
        if (update)
        {
            update->Enable(possible && allShown && CanMoveOrSlide(id, row));
            return true;
        }
        // When only the filter stands in the way, the reason is sent as a status tip. sendEvent
        // delivers before it returns, so the event can live on the stack.
        if (possible && !allShown)
        {
            QStatusTipEvent prompt(MatchMoveCommandTip(id, MatchFilterMode()));
            QCoreApplication::sendEvent(this, &prompt);
            return true;
        }
        if (!possible || !CanMoveOrSlide(id, row))
            return true;
        MoveOrSlide(id, row);
        SelectAfterMove(id == M::MoveRight || id == M::SlideRight);
        return true;
    }
    case M::LockMatch:
    {
        const bool enabled = open && rowSet && !tableLocked && m_document.IsMatched(row);
        if (update)
        {
            update->Enable(enabled);
            update->SetCheck(enabled && m_document.IsMatchLocked(row) ? 1 : 0);
        }
        else if (enabled)
            m_document.SetMatchLocked(row, !m_document.IsMatchLocked(row));
        return true;
    }
    case M::RemoveMatch:
    {
        const bool enabled = open && !tableLocked && rowSet && m_document.IsMatched(row);
        if (update)
            update->Enable(enabled);
        else if (enabled)
        {
            // The subject or family is read before Unmatch, which ends the row's tie to it. The
            // rows redrawn afterwards are those still matched to it.
            const ObjectID subject =
                m_document.IsMatchedToSubject(row) ? m_document.GetMatchedSubject(row) : ObjectID();
            const ObjectID family =
                m_document.IsMatchedToFamily(row) ? m_document.GetMatchedFamily(row) : ObjectID();
            m_document.Unmatch(row);
            if (!subject.Text().isEmpty())
                RedrawSubjectRows(subject);
            else if (!family.Text().isEmpty())
                RedrawFamilyRows(family);
        }
        return true;
    }
    case M::ImageNumbers:
    case M::FilenameTags:
    case M::CameraCards:
    {
        bool& flag =
            id == M::ImageNumbers ? m_showNumbers : (id == M::FilenameTags ? m_showTags : m_showCameraCards);
        if (update)
            update->SetCheck(flag ? 1 : 0);
        else
        {
            flag = !flag;
            m_cells->Redraw();
        }
        return true;
    }
    case M::RemoveBlanks:
        if (update)
            update->Enable(open && !tableLocked);
        else if (open && !tableLocked)
            m_document.RemoveAllBlankMatches();
        return true;
    case M::LockTable:
        if (update)
        {
            update->Enable(open);
            update->SetCheck(tableLocked ? 1 : 0);
        }
        else if (open)
        {
            m_document.LockMatchTable(!tableLocked);
            m_cells->Redraw();
        }
        return true;
    case M::MarkPrimary:
    {
        if (update)
        {
            const ObjectID target = GetPrimaryTargetRowKey();
            // A target that is primary already, or is alone in its group, leaves nothing to
            // choose, so the command is off.
            bool enabled =
                open && !target.Text().isEmpty() && !tableLocked && !m_document.IsMatchPrimary(target);
            if (enabled)
            {
                ObjectIDList rows;
                if (m_document.IsMatchedToSubject(target))
                    rows = m_document.GetSubjectMatches(m_document.GetMatchedSubject(target));
                else if (m_document.IsMatchedToFamily(target))
                    rows = m_document.GetFamilyMatches(m_document.GetMatchedFamily(target));
                enabled = rows.size() > 1;
            }
            update->Enable(enabled);
        }
        else
            MarkPrimary();
        return true;
    }
    case M::UnmatchAll:
        // MB_DEFBUTTON2 makes No the default answer, and only IDYES goes on to unmatch.
        if (update)
            update->Enable(open && !tableLocked);
        else if (open && !tableLocked &&
                 GetUiServices().MessageBox(
                     QStringLiteral("Are you sure you want to remove all matched objects?"), QString(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            m_document.UnmatchAll();
        return true;
    default:
        return false;
    }
}
