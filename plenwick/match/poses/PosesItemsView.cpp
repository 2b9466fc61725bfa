/*
 * Lists the document's subjects, families and folders in one grid per tab and passes the chosen
 * row on to the owner and to the document's listeners. Each row stores a number that leads through
 * m_rowObjects to its object, while m_rowIndex leads from an object back to its row. Document
 * events and the owner's filter calls end in FillRows, AddRow or ClearRow, and SortRows then puts
 * texts, order and index right. Changes that come while the view is inactive are noted in two
 * flags and settled by SetActive. Create must run before the other calls, since it makes the tabs
 * and grids.
 */
#include "plenwick/match/poses/PosesItemsView.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/match/poses/Poses.h"
#include "plenwick/match/poses/PosesEvents.h"
#include "shared/controls/GridCtrl.h"
#include "shared/controls/GridTypes.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QTabBar>

namespace
{
// Turns tenths of a horizontal dialog unit into pixels. A unit is a quarter of the base width,
// hence 4 * 10 = 40; with a base width of 8, 40 tenths give 8 * 40 / 40 = 8 pixels. Multiplying
// first keeps the fraction until the final truncation.
int UnitsX(int tenths)
{
    return LOWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 40;
}

// The vertical counterpart: a unit is an eighth of the base height, so the divisor is 8 * 10 = 80.
// With a base height of 16, 20 tenths give 4 pixels.
int UnitsY(int tenths)
{
    return HIWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 80;
}

// The tab numbers follow the order of the addTab calls in Create; TabOfKind is the inverse, and
// both must change together with that order.
int KindOfTab(int tab)
{
    switch (tab)
    {
    case 0:
        return ObjectKindSubject;
    case 1:
        return ObjectKindFamily;
    case 2:
        return ObjectKindFolder;
    default:
        return ObjectKindNone;
    }
}

// Gives -1 for a kind without a tab, which SelectRow takes as "leave the tab as it is".
int TabOfKind(int kind)
{
    switch (kind)
    {
    case ObjectKindSubject:
        return 0;
    case ObjectKindFamily:
        return 1;
    case ObjectKindFolder:
        return 2;
    default:
        return -1;
    }
}

// The ids are those Create hands to CreateTable. WindowProc uses this to tell its own grids'
// notifications from others.
int KindOfGrid(UINT id)
{
    switch (id)
    {
    case 101:
        return ObjectKindSubject;
    case 102:
        return ObjectKindFamily;
    case 103:
        return ObjectKindFolder;
    default:
        return ObjectKindNone;
    }
}

// Keeps the wait cursor up while it lives.
class WaitCursor
{
public:
    // Qt stacks override cursors, so each construction needs its one restore; the destructor gives
    // it on early returns and exceptions too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// The text a row shows for its object.
QString ObjectDisplayName(CTheDocument& document, const ObjectRef& object)
{
    // SortRows writes this text into the grid and sorts by it, so it also decides the row order.
    // An unknown kind gives an empty text.
    switch (object.kind)
    {
    case ObjectKindSubject:
        return document.GetSubjectDisplayName(object.id);
    case ObjectKindFamily:
        return document.GetFamilyDisplayName(object.id);
    case ObjectKindFolder:
        return document.GetFolderDisplayName(object.id);
    default:
        return QString();
    }
}

CPosesItemsView::CPosesItemsView(CTheDocument& document, EventSource* application,
                                 CPosesItemsViewOwner* owner, QWidget* parent)
    : QWidget(parent), m_document(document), m_application(application), m_owner(owner)
{
    setObjectName(QStringLiteral("PosesItemsView"));
}

CPosesItemsView::~CPosesItemsView()
{
    // Empties the grids while m_rowObjects and m_tables still exist, because WindowProc uses both
    // when a row is deleted. The grids are child widgets, which the QWidget base destroys only
    // after these members are gone.
    for (auto& [kind, grid] : m_tables)
        grid->DeleteAllItems();
}

// Builds the children, then connects to the event sources, then shows the first tab. Returns false
// when a grid can't be created, before any event source is connected.
bool CPosesItemsView::Create()
{
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("control100"));
    QFont tabFont(QStringLiteral("MS Shell Dlg 2"));
    // 6.5 vertical dialog units in pixels: a base height of 16 gives 16 * 65 / 80 = 13. The lower
    // bound of 1 is there because Qt wants a pixel size above zero.
    tabFont.setPixelSize(std::max(1, HIWORD(uintptr_t(GetDialogBaseUnits())) * 65 / 80));
    m_tabs->setFont(tabFont);
    m_tabs->addTab(QStringLiteral("Subjects"));
    m_tabs->addTab(QStringLiteral("Families"));
    m_tabs->addTab(QStringLiteral("Folders"));
    if (!CreateTable(ObjectKindSubject, 101) || !CreateTable(ObjectKindFamily, 102) ||
        !CreateTable(ObjectKindFolder, 103))
        return false;
    if (m_application)
        m_application->Connect(this);
    m_document.Connect(this);
    // The tab bar already stands at 0 after the first addTab, so this just sets which grid is
    // visible. The signal is connected afterwards, so building the tabs makes no call to the
    // owner.
    ShowTab(0);
    connect(m_tabs, &QTabBar::currentChanged, this,
            [this](int index)
            {
                // Exceptions are stopped here because they must not travel through Qt's signal
                // delivery.
                try
                {
                    ShowTab(index);
                    // ShowTab sets this flag when the code itself changes the tab; a change by the
                    // user reports the new tab's current object, or that there is none.
                    if (m_suppressOwnerCalls || !m_owner)
                        return;
                    const ObjectRef current = GetCurrentObject();
                    if (current.kind == 0 || current.id.IsEmpty())
                        m_owner->OnNoObjectChosen();
                    else
                        m_owner->OnObjectChosen(current);
                }
                catch (...)
                {
                    ReportCurrentException();
                }
            });
    PlaceChildren();
    // A job open before the view was made is listed at once.
    if (m_document.IsOpen())
        m_reloadPending = true;
    return true;
}

// Creates one single-column list and registers it under its kind. A grid that fails to be created
// never enters m_tables, so loops over the map meet working grids.
CGridCtrl* CPosesItemsView::CreateTable(int kind, UINT id)
{
    auto* grid = new CGridCtrl(this);
    if (!grid->Create(RECT{0, 0, 0, 0}, this, id))
        return nullptr;
    grid->setObjectName(QStringLiteral("grid%1").arg(id));
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPointSize(8);
    grid->setFont(font);
    grid->Editable = false;
    grid->ListMode = true;
    grid->SingleRowSelection = true;
    grid->HeaderSort = false;
    // With no fixed rows, row 0 is the first object and DeleteNonFixedRows empties the whole list.
    grid->SetFixedRowCount(0);
    grid->SetFixedColumnCount(0);
    grid->SetColumnCount(1);
    grid->AutoSizeColumn(0);
    grid->ExpandColumnToFit();
    grid->SetRedraw(true);
    m_tables[kind] = grid;
    m_currentRow[kind] = -1;
    return grid;
}

void CPosesItemsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceChildren();
}

void CPosesItemsView::PlaceChildren()
{
    // A resize can arrive before Create has made the tabs.
    if (!m_tabs)
        return;
    // QRect built from two points includes both corners, hence the -1. With a width of 200 and a
    // margin of 8 the area runs from 8 to 191, leaving 8 pixels on each side.
    const QRect area(QPoint(UnitsX(40), UnitsY(20)),
                     QPoint(width() - UnitsX(40) - 1, height() - UnitsY(20) - 1));
    const int tabHeight = m_tabs->sizeHint().height();
    m_tabs->setGeometry(area.left(), area.top(), area.width(), tabHeight);
    const QRect display(QPoint(area.left() + UnitsX(30), area.top() + tabHeight + UnitsY(30)),
                        QPoint(area.right() - UnitsX(30), area.bottom() - UnitsY(30)));
    for (auto& [kind, grid] : m_tables)
    {
        // In a very small view the margins exceed the space and the rectangle turns invalid; the
        // grid then gets an empty one.
        grid->setGeometry(display.isValid() ? display : QRect());
        grid->ExpandColumnToFit();
    }
}

CGridCtrl* CPosesItemsView::Grid(int kind) const
{
    const auto it = m_tables.find(kind);
    return it == m_tables.end() ? nullptr : it->second;
}

int CPosesItemsView::CurrentKind() const
{
    return m_tabs ? KindOfTab(m_tabs->currentIndex()) : ObjectKindNone;
}

// The row last handled by OnRowChosen, or -1 after a refill or sort. It can differ from the grid's
// focus cell, which GetCurrentObject reads.
int CPosesItemsView::CurrentRow(int kind) const
{
    const auto it = m_currentRow.find(kind);
    return it == m_currentRow.end() ? -1 : it->second;
}

// Goes from the row's number to the object. A row out of range, a missing grid or a row without a
// number gives an empty ObjectRef, so callers can pass a focus row of -1.
ObjectRef CPosesItemsView::RowObject(int kind, int row) const
{
    CGridCtrl* grid = Grid(kind);
    if (!grid || row < 0 || row >= grid->GetRowCount())
        return ObjectRef();
    const Variant data = grid->GetRowData(row);
    const auto it = data.vt == VT_I4 ? m_rowObjects.find(data.lVal) : m_rowObjects.end();
    return it == m_rowObjects.end() ? ObjectRef() : it->second;
}

void CPosesItemsView::SetRowObject(int kind, int row, const ObjectRef& object)
{
    CGridCtrl* grid = Grid(kind);
    // Numbers are handed out once and not reused, so a row can move in a sort and still lead to
    // its own object.
    const LONG id = m_nextRowId++;
    m_rowObjects[id] = object;
    grid->SetRowData(row, Variant(id));
}

// Cleared rows stay in the list as objects with an empty id, so positions match row numbers. The
// result is a copy and is unaffected by later row changes.
std::vector<ObjectRef> CPosesItemsView::RowObjects(int kind) const
{
    std::vector<ObjectRef> objects;
    if (CGridCtrl* grid = Grid(kind))
        for (int row = 0; row < grid->GetRowCount(); ++row)
            objects.push_back(RowObject(kind, row));
    return objects;
}

ObjectRef CPosesItemsView::GetCurrentObject() const
{
    const int kind = CurrentKind();
    CGridCtrl* grid = Grid(kind);
    if (!grid)
        return ObjectRef();
    return RowObject(kind, grid->GetFocusCell().row);
}

void CPosesItemsView::ShowTab(int index)
{
    if (m_tabs && m_tabs->currentIndex() != index && index >= 0)
    {
        // setCurrentIndex emits currentChanged at once and so enters ShowTab again, this time with
        // equal indexes. The flag keeps that nested call from reaching the owner, and the old
        // value is put back because SelectObject may have set it already.
        const bool old = m_suppressOwnerCalls;
        m_suppressOwnerCalls = true;
        m_tabs->setCurrentIndex(index);
        m_suppressOwnerCalls = old;
    }
    for (auto& [kind, grid] : m_tables)
        grid->setVisible(TabOfKind(kind) == index);
}

// ---- Rows

void CPosesItemsView::FillRows(int kind)
{
    CGridCtrl* grid = Grid(kind);
    // The index must be emptied first: AddRow skips any object it finds there, so old entries
    // would keep their objects out of the new list.
    m_rowIndex[kind].clear();
    grid->DeleteNonFixedRows();
    ObjectIDList ids;
    // Filter mode 1 takes the whole document and mode 2 the folders in m_folders. Mode 0, set when
    // a file closes, matches neither and leaves the list empty.
    if (m_document.IsOpen())
    {
        if (m_filterMode == 1)
        {
            if (kind == ObjectKindSubject)
                ids = m_document.GetSubjects();
            else if (kind == ObjectKindFamily)
                ids = m_document.GetFamilies();
            else if (kind == ObjectKindFolder)
                ids = m_document.GetFolders();
        }
        else if (m_filterMode == 2)
        {
            for (const ObjectID& folder : m_folders)
            {
                if (kind == ObjectKindSubject)
                    ids += m_document.GetFolderSubjects(folder);
                else if (kind == ObjectKindFamily)
                    ids += m_document.GetFolderFamilies(folder);
                else if (kind == ObjectKindFolder)
                    ids += m_document.GetChildFolders(folder);
            }
        }
    }
    // Rows are added without text and in document order; SortRows must follow.
    for (const ObjectID& id : ids)
        AddRow(kind, id);
    m_currentRow[kind] = -1;
}

void CPosesItemsView::AddRow(int kind, const ObjectID& id)
{
    const ObjectRef object{kind, id};
    auto& index = m_rowIndex[kind];
    // An id returned for two chosen folders gets one row, and a repeated add event changes
    // nothing.
    if (index.count(object))
        return;
    CGridCtrl* grid = Grid(kind);
    const int row = grid->InsertRow(QString());
    SetRowObject(kind, row, object);
    index[object] = row;
}

// Rereads every name from the document, sorts, and rebuilds the index. It relies on each row's
// number moving along with the row.
void CPosesItemsView::SortRows(int kind)
{
    CGridCtrl* grid = Grid(kind);
    for (int row = 0; row < grid->GetRowCount(); ++row)
        grid->SetItemText(row, 0, ObjectDisplayName(m_document, RowObject(kind, row)));
    if (grid->GetRowCount() > 1)
        grid->SortByColumn(0, true);
    auto& index = m_rowIndex[kind];
    // Sorting changes row numbers: if rows 0 and 1 swap, the old entries would each point at the
    // other object. Cleared rows are left out, so they can't be found.
    index.clear();
    for (int row = 0; row < grid->GetRowCount(); ++row)
    {
        const ObjectRef object = RowObject(kind, row);
        if (object.kind != 0 && !object.id.IsEmpty())
            index[object] = row;
    }
    // The remembered number may now belong to another object, so FindNext starts from the top
    // again.
    m_currentRow[kind] = -1;
}

// Rebuilds every list under the present filter, with drawing off so that the steps between don't
// show. It leaves m_reloadPending alone; SetActive clears that.
void CPosesItemsView::Reload()
{
    for (auto& [kind, grid] : m_tables)
    {
        grid->SetRedraw(false);
        FillRows(kind);
        SortRows(kind);
        grid->SetRedraw(true);
        grid->update();
    }
    m_changedWhileInactive = false;
}

// Deletes the rows ClearRow has blanked, then sorts. Since the sort rereads the names, this also
// serves when names may have changed.
void CPosesItemsView::PurgeRows(int kind)
{
    CGridCtrl* grid = Grid(kind);
    grid->SetRedraw(false);
    // Runs from the bottom up because deleting a row shifts the ones below it: after row 2 goes,
    // the old row 3 is row 2 and a downward loop would skip it.
    for (int row = grid->GetRowCount() - 1; row >= 0; --row)
    {
        const ObjectRef object = RowObject(kind, row);
        if (object.kind == 0 || object.id.IsEmpty())
            grid->DeleteRow(row);
    }
    SortRows(kind);
    grid->SetRedraw(true);
    grid->update();
    m_changedWhileInactive = false;
}

void CPosesItemsView::PurgeAll()
{
    for (auto& [kind, grid] : m_tables)
        PurgeRows(kind);
}

// Blanks the object but keeps the grid row, so the row numbers in the index stay right for the
// others until PurgeRows. With the index entry gone, the same object can be added again in a new
// row meanwhile.
void CPosesItemsView::ClearRow(const ObjectRef& object)
{
    auto& index = m_rowIndex[object.kind];
    const auto it = index.find(object);
    if (it == index.end())
        return;
    CGridCtrl* grid = Grid(object.kind);
    const Variant data = grid->GetRowData(it->second);
    if (data.vt == VT_I4)
        m_rowObjects[data.lVal].id = ObjectID();
    index.erase(it);
}

// ---- The frame's calls

void CPosesItemsView::SetActive(bool active)
{
    // The base is told first, so IsActive is current for what follows. Work put off while
    // inactive, including the first fill after Create, is done here.
    CActive::SetActive(active);
    if (!active || (!m_reloadPending && !m_changedWhileInactive))
        return;
    for (auto& [kind, grid] : m_tables)
        grid->SetRedraw(false);
    // A full reload also drops blanked rows and sorts, so it replaces the purge when both are due.
    if (m_reloadPending)
        Reload();
    else
        PurgeAll();
    for (auto& [kind, grid] : m_tables)
    {
        grid->SetRedraw(true);
        grid->update();
    }
    m_reloadPending = false;
    m_changedWhileInactive = false;
}

void CPosesItemsView::ShowAllFolders()
{
    m_filterMode = 1;
    m_folders.clear();
    Reload();
    // Closing a file disables the grids, so the filter calls enable them again.
    for (auto& [kind, grid] : m_tables)
        grid->setEnabled(true);
}

void CPosesItemsView::ShowFolders(const FolderIdSet& folders)
{
    // An empty folder set gives empty lists, not the whole document.
    m_filterMode = 2;
    m_folders = folders;
    Reload();
    for (auto& [kind, grid] : m_tables)
        grid->setEnabled(true);
}

void CPosesItemsView::SelectObject(const ObjectRef& object, bool notify)
{
    const bool old = m_suppressOwnerCalls;
    // Without notify the owner isn't called, but OnRowChosen still fires its document events. The
    // former value is restored on both the normal and the exception path, or the owner would stay
    // cut off.
    m_suppressOwnerCalls = !notify;
    try
    {
        SelectRow(object);
    }
    catch (...)
    {
        m_suppressOwnerCalls = old;
        throw;
    }
    m_suppressOwnerCalls = old;
}

void CPosesItemsView::SelectRow(const ObjectRef& object)
{
    const int tab = TabOfKind(object.kind);
    // The tab changes even when the object turns out not to be listed under the filter.
    if (tab >= 0)
        ShowTab(tab);
    auto& index = m_rowIndex[object.kind];
    const auto it = index.find(object);
    if (it == index.end())
        return;
    CGridCtrl* grid = Grid(object.kind);
    const int row = it->second;
    // Moving the focus brings a row-changed notification, which WindowProc hands to OnRowChosen.
    // Where the focus is already on the row there is no change to report, so the call is made
    // directly.
    if (grid->GetFocusCell().row == row)
        OnRowChosen(object.kind, row);
    else
        grid->SetFocusRow(row, true);
    grid->EnsureVisible(row, 0);
}

// Tells the owner first, then fires the selection event, then the event for the primary image. An
// empty object still reaches the owner but fires no events; a folder has no selection event and
// goes straight to its image.
void CPosesItemsView::OnRowChosen(int kind, int row)
{
    const ObjectRef object = RowObject(kind, row);
    m_currentRow[kind] = row;
    if (!m_suppressOwnerCalls && m_owner)
        m_owner->OnObjectChosen(object);
    if (object.kind == 0 || object.id.IsEmpty())
        return;
    ObjectID primary;
    if (kind == ObjectKindSubject)
    {
        ItemSelectEvent select(0, object.id, {}, 3);
        m_document.FireEvent(select);
        primary = m_document.GetSubjectPrimaryImage(object.id);
    }
    else if (kind == ObjectKindFamily)
    {
        FamilySelectEvent select(0, object.id, {}, 3);
        m_document.FireEvent(select);
        primary = m_document.GetFamilyPrimaryImage(object.id);
    }
    else if (kind == ObjectKindFolder)
        primary = m_document.GetFolderPrimaryImage(object.id);
    if (!primary.IsEmpty())
    {
        ImageSelectEvent image(0, primary, {}, 2);
        m_document.FireEvent(image);
    }
}

LRESULT CPosesItemsView::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const int kind = KindOfGrid(UINT(header->idFrom));
    // The kind is checked before lParam is read as the grid's larger structure, which begins with
    // the same header.
    if (kind == ObjectKindNone)
        return 0;
    const auto* notify = reinterpret_cast<const CGridCtrl::NOTIFY*>(lParam);
    try
    {
        if (int(header->code) == grid::GVN_ROWSCHANGED)
            OnRowChosen(kind, Grid(kind)->GetFocusCell().row);
        else if (int(header->code) == grid::GVN_DELETINGROW)
        {
            // The notice comes while the row can still be read. Dropping the entry here keeps
            // m_rowObjects from growing with each refill.
            const Variant data = Grid(kind)->GetRowData(notify->row);
            if (data.vt == VT_I4)
                m_rowObjects.erase(data.lVal);
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
    return 0;
}

// ---- Commands

bool CPosesItemsView::FindNext()
{
    const int kind = CurrentKind();
    CGridCtrl* grid = Grid(kind);
    if (!grid)
        return false;
    const int current = CurrentRow(kind);
    // The search begins below the current row and wraps, reaching the current row last. With 5
    // rows and current row 3 the order is 4, 0, 1, 2, 3. An empty list never enters the loop, so
    // the modulo can't divide by zero.
    const int start = current < 0 ? 0 : current + 1;
    const CPoses& poses = CPoses::Instance();
    const bool needPrimary = poses.FindRequiresPrimary;
    const bool needPose = poses.FindRequiresPose;
    QStringList required;
    if (needPose)
        required = poses.OfferedPoses();
    int answer = -1;
    for (int i = 0; i < grid->GetRowCount(); ++i)
    {
        const int row = (start + i) % grid->GetRowCount();
        const ObjectRef object = RowObject(kind, row);
        const MatchSummary summary = m_document.GetObjectMatchSummary(object);
        // An object needs work when it has several matches and no primary, or when it has matches
        // and lacks one of the offered poses. Each test counts only if its option is on; with both
        // off the search just beeps.
        if (needPrimary && summary.count > 1 && !summary.primary)
        {
            answer = row;
            break;
        }
        if (needPose && summary.count > 0 && PosesMissing(required, m_document.GetObjectImagePoses(object)))
        {
            answer = row;
            break;
        }
    }
    if (answer < 0)
    {
        GetUiServices().MessageBeep(MB_OK);
        return false;
    }
    if (grid->GetFocusCell().row == answer)
        OnRowChosen(kind, answer);
    else
        grid->SetFocusRow(answer, true);
    grid->EnsureVisible(answer, 0);
    return true;
}

void CPosesItemsView::AutoAssignPoses()
{
    if (GetUiServices().MessageBox(QStringLiteral("Are you sure you want to assign a pose to all images?"),
                                   QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Set after the question, so the message box appears with the normal cursor.
    WaitCursor wait;
    const int kind = CurrentKind();
    ObjectIDList ids;
    // The tab decides the kind of object, but the ids come from the whole document, whatever
    // folders are chosen.
    if (kind == ObjectKindFolder)
        ids = m_document.GetFolders();
    else if (kind == ObjectKindSubject)
        ids = m_document.GetSubjects();
    else if (kind == ObjectKindFamily)
        ids = m_document.GetFamilies();
    for (const ObjectID& id : ids)
    {
        const ObjectRef object{kind, id};
        const PoseSet used = m_document.GetObjectImagePoses(object);
        // Numbering restarts for each object and skips poses already used. With "2" taken and
        // three images without a pose, they get 1, 3 and 4. As n only rises, the numbers given
        // here needn't be added to the used set.
        int n = 1;
        for (const ObjectID& image : m_document.GetObjectImages(object))
        {
            if (!m_document.GetImagePoses(image).empty())
                continue;
            QString candidate;
            do
                candidate = QString::number(n++);
            while (used.count(candidate));
            m_document.SetImagePose(image, candidate);
        }
    }
}

void CPosesItemsView::RemoveObjectPoses(const ObjectRef& object)
{
    // Asks nothing itself; the folder command puts its question before calling this.
    for (const ObjectID& image : m_document.GetObjectImages(object))
        m_document.DeleteImagePoses(image);
}

bool CPosesItemsView::OnCmdMsg(UINT id, CCmdUI* update)
{
    namespace P = PosesCommandId;
    // With an update object the call just sets whether the command is enabled; without one it runs
    // the command under the same condition. A known id returns true even when disabled, and an
    // unknown one false.
    const int kind = CurrentKind();
    CGridCtrl* grid = Grid(kind);
    const int rows = grid ? grid->GetRowCount() : 0;
    switch (id)
    {
    case P::GetNext:
        if (update)
            update->Enable(rows > 1);
        else if (rows > 1)
            FindNext();
        return true;
    case P::AutoAssign:
        if (update)
            update->Enable(m_document.IsOpen());
        else if (m_document.IsOpen())
            AutoAssignPoses();
        return true;
    case P::RemoveObjectPoses:
    {
        const bool enabled = grid && grid->GetFocusCell().row >= 0;
        if (update)
            update->Enable(enabled);
        else if (enabled)
            RemoveObjectPoses(GetCurrentObject());
        return true;
    }
    case P::RemoveFolderPoses:
        if (update)
            update->Enable(rows > 0);
        else if (rows > 0 &&
                 GetUiServices().MessageBox(
                     QStringLiteral("Are you sure you want to remove all poses in selected folder(s)?"),
                     QString(), MB_YESNO | MB_ICONQUESTION) == IDYES)
        {
            WaitCursor wait;
            // Covers every row of the current tab, not just the focused one. The loop runs over a
            // copy, so events that change the rows meanwhile can't disturb it.
            for (const ObjectRef& object : RowObjects(kind))
                RemoveObjectPoses(object);
        }
        return true;
    default:
        return false;
    }
}

// ---- Events

void CPosesItemsView::AddSubject(const ObjectID& subject)
{
    if (m_filterMode == 0)
        return;
    if (m_filterMode == 2)
    {
        const ObjectRef object{ObjectKindSubject, subject};
        // Under a folder filter a subject whose folder isn't chosen is ignored, while one with no
        // folder is let in.
        if (const ObjectID home = m_document.GetObjectFolder(object);
            !home.IsEmpty() && !m_folders.count(home))
            return;
    }
    if (IsActive())
    {
        CGridCtrl* grid = Grid(ObjectKindSubject);
        grid->SetRedraw(false);
        AddRow(ObjectKindSubject, subject);
        SortRows(ObjectKindSubject);
        grid->SetRedraw(true);
        grid->update();
    }
    else
    {
        // The row waits without text or sorting until SetActive purges and sorts.
        AddRow(ObjectKindSubject, subject);
        m_changedWhileInactive = true;
    }
}

void CPosesItemsView::RemoveSubject(const ObjectID& subject)
{
    const ObjectRef object{ObjectKindSubject, subject};
    if (!m_rowIndex[ObjectKindSubject].count(object))
        return;
    // The row is blanked in both cases; an active view deletes it now, an inactive one on its next
    // activation.
    ClearRow(object);
    if (IsActive())
        PurgeRows(ObjectKindSubject);
    else
        m_changedWhileInactive = true;
}

int CPosesItemsView::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
    {
        // A new or opened file drops the folder choice of the previous one and lists everything.
        m_filterMode = 1;
        m_folders.clear();
        if (IsActive())
            Reload();
        else
            m_reloadPending = true;
        for (auto& [kind, grid] : m_tables)
            grid->setEnabled(true);
    }
    else if (dynamic_cast<const FileClosingEvent*>(event))
    {
        // Mode 0 is set before Reload so that the lists come out empty even if the document still
        // counts as open.
        m_filterMode = 0;
        Reload();
        for (auto& [kind, grid] : m_tables)
        {
            grid->setEnabled(false);
            grid->DeleteNonFixedRows();
        }
        m_rowIndex.clear();
    }
    else if (const auto* added = dynamic_cast<const AddItemEvent*>(event))
        AddSubject(added->id);
    else if (const auto* removed = dynamic_cast<const RemoveItemEvent*>(event))
        RemoveSubject(removed->id);
    else if (const auto* changed = dynamic_cast<const ChangeItemEvent*>(event))
    {
        const auto& index = m_rowIndex[ObjectKindSubject];
        const auto it = index.find(ObjectRef{ObjectKindSubject, changed->id});
        if (it != index.end())
        {
            Grid(ObjectKindSubject)->RedrawRow(it->second);
            if (!IsActive())
                m_changedWhileInactive = true;
        }
    }
    else if (const auto* folderAdded = dynamic_cast<const ItemAddFolderEvent*>(event))
    {
        if (m_filterMode == 1)
            AddSubject(folderAdded->subject);
        else if (m_filterMode == 2 &&
                 !m_rowIndex[ObjectKindSubject].count(ObjectRef{ObjectKindSubject, folderAdded->subject}))
            AddSubject(folderAdded->subject);
    }
    else if (dynamic_cast<const DetailItemsFieldsChangedEvent*>(event) ||
             dynamic_cast<const DetailItemsTagsChangedEvent*>(event))
    {
        // Display names may depend on these fields, so the subjects are renamed and sorted again
        // through PurgeRows.
        if (IsActive())
            PurgeRows(ObjectKindSubject);
        else
            m_changedWhileInactive = true;
    }
    else if (const auto* folderRemoved = dynamic_cast<const RemoveFolderEvent*>(event))
    {
        // With all folders shown, or a folder outside the choice, the lists are left as they are.
        if (m_filterMode == 2 && m_folders.count(folderRemoved->id))
            Reload();
    }
    return 0;
}
