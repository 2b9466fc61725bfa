/*
 * Builds the Details mode's window as two nested splitters, tree over list on the left and the
 * data view on the right, and passes choices between them. A selection in the tree comes back
 * through the owner callbacks, which tell the pages and the list what to show. Scanned codes and
 * selections from other modes end in SelectSubject, at once when the mode is active; a selection,
 * unlike a scan, waits in m_pendingSubject while it is hidden. OnCreate must succeed before the
 * rest works, since the other methods use the three views it makes.
 */
#include "plenwick/details/pages/DetailsFrame.h"

#include "plenwick/details/pages/DetailsCommandIds.h"
#include "plenwick/details/pages/DetailsDataView.h"
#include "plenwick/details/pages/DetailsFoldersView.h"
#include "plenwick/details/pages/DetailsGridPage.h"
#include "plenwick/details/pages/OtherDetailsView.h"
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/AlphaToolBar.h"
#include "shared/controls/CommandPictures.h"
#include "shared/controls/MySplitterWnd.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/SystemInfo.h"

#include <QThread>
#include <QTreeWidget>

#include <vector>

namespace
{
constexpr UINT ToolBarId = 507;
constexpr UINT FirstPaneId = 0xE900;
constexpr UINT CmdDelete = 32811, CmdRename = 32815, CmdDeleteWithImages = 34007;

CDetailsFrame::Delay& TheDelay()
{
    static CDetailsFrame::Delay delay = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    return delay;
}

// The tool tips of the tool bar's buttons.
const std::pair<UINT, const char*> kToolTips[] = {
    {57600, "New"},
    {57601, "Open"},
    {57603, "Save"},
    {32811, "Delete"},
    {33501, "New Folder"},
    {34921, "New root folder"},
    {34003, "Set home folder"},
    {33504, "New family"},
    {34002, "Import text file"},
    {34004, "Export text file"},
};

void RegisterDetailsResources()
{
    static const bool registered = []
    {
        const std::vector<UINT> ids{57600, 57601, 57603, 0,     32811, 0, 33501, 34921,
                                    34003, 33504, 0,     34002, 34004, 0, 34407};
        CAlphaToolBar::RegisterResource(ToolBarId, CAlphaToolBar::MakeToolBarResource(16, 16, ids),
                                        CommandPictureStrip(ids, 16));
        for (const auto& [command, tip] : kToolTips)
            CAlphaToolBar::RegisterToolTip(command, QString::fromLatin1(tip));
        return true;
    }();
    (void)registered;
}
} // namespace

const QString& CDetailsFrame::OuterSection()
{
    static const QString section = QStringLiteral("Details Frame\\Split 1\\");
    return section;
}

const QString& CDetailsFrame::InnerSection()
{
    static const QString section = QStringLiteral("Details Frame\\Split 2\\");
    return section;
}

void CDetailsFrame::SetDelay(Delay delay)
{
    // An empty function brings back the real sleep, so Refuse can call the result without a test.
    TheDelay() = delay ? std::move(delay) : [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
}

CDetailsFrame::CDetailsFrame(CTheDocument& document, int mode, UINT menuId)
    : CModeFrame(mode, menuId), m_document(document)
{
}

CDetailsFrame::~CDetailsFrame()
{
    // m_outer is null when OnCreate failed before CreateClient. m_inner is made straight after it,
    // so SaveSplitterSizes needs only this one test. Sizes are saved before the delete, while the
    // splitters still exist.
    if (m_outer)
        SaveSplitterSizes();
    // The views listen to the document: they go before the document may.
    delete m_outer;
}

void CDetailsFrame::SaveSplitterSizes() const
{
    m_outer->SaveRowSizes(OuterSection());
    m_inner->SaveRowSizes(InnerSection());
}

int CDetailsFrame::OnCreate(const CREATESTRUCT&)
{
    RegisterDetailsResources();
    m_toolBar = new CAlphaToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar%1").arg(ToolBarId));
    m_toolBar->setWindowTitle(QStringLiteral("Control Bar"));
    m_toolBar->setMovable(false);
    if (!m_toolBar->LoadToolBar(ToolBarId, 1))
        return -1;
    // The buttons' commands go to the main window, which routes them as its menu's.
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr)
        m_toolBar->SetOwner(top);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    if (!CreateClient())
        return -1;
    // After the views, so that they are filled before the frame shows the job.
    m_document.Connect(this);
    if (EventSource* app = OwnerCtlEventSource::Get())
        app->Connect(this);
    // A job that is already open sends no open event to a frame made later, so it is shown here.
    if (m_document.IsOpen())
        ShowAllNode();
    return 0;
}

void CDetailsFrame::ShowAllNode()
{
    // Choosing the node makes the tree call OnAllSelected; a node chosen already does not.
    const bool already = m_tree && m_tree->IsAllSelected();
    if (m_tree)
        m_tree->SelectAll();
    // Calls OnAllSelected directly only where the tree did not: the node was chosen already, or
    // there is no tree or node to choose. After a real change the tree has made the call, and a
    // second one would load the pages twice.
    if (already || !m_tree || !m_tree->IsAllSelected())
        OnAllSelected();
}

bool CDetailsFrame::CreateClient()
{
    m_outer = new CMySplitterWnd(1, 2, this, FirstPaneId);
    // Made outside the splitters, which take their panes in SetPane.
    m_inner = new CMySplitterWnd(2, 1, this, FirstPaneId);
    m_tree = new CDetailsFoldersView(m_document, this, this);
    m_list = new COtherDetailsView(m_document, this);
    m_view = new CDetailsDataView(m_document, this);
    if (!m_tree->Create() || !m_list->Create() || !m_view->Create())
        return false;
    m_inner->SetPane(0, 0, m_tree);
    m_inner->SetPane(1, 0, m_list);
    m_outer->SetPane(0, 0, m_inner);
    m_outer->SetPane(0, 1, m_view);
    for (QWidget* pane : std::initializer_list<QWidget*>{m_tree, m_list, m_inner, m_view})
        pane->show();
    setCentralWidget(m_outer);

    // The last pane takes what a resize adds or takes away, as the window system's splitter does.
    m_outer->setStretchFactor(0, 0);
    m_outer->setStretchFactor(1, 1);
    m_inner->setStretchFactor(0, 0);
    m_inner->setStretchFactor(1, 1);
    PlaceSplitters();
    return true;
}

void CDetailsFrame::PlaceSplitters()
{
    // The client area: the frame less its tool bar.
    const int width = std::max(this->width(), 1);
    // Both measures stay at least 1, even for a frame smaller than its tool bar. For a 900 by 626
    // frame with a 26 high tool bar the area is 900 by 600: the left column starts at 300 and the
    // tree at 400 of the 600.
    const int height = std::max(this->height() - m_toolBar->sizeHint().height(), 1);
    m_outer->resize(width, height);
    m_inner->resize(width / 3, height);
    // The base units hold the character width in the low word and the height in the high word; a
    // dialog unit is a quarter of the one and an eighth of the other. The minimums are thus 50
    // dialog units, such as 50 * 8 / 4 = 100 pixels for a width of 8.
    const LONG units = GetDialogBaseUnits();
    if (!m_outer->LoadRowSizes(OuterSection()))
    {
        m_outer->SetColumnInfo(0, width / 3, 50 * LOWORD(units) / 4);
        m_outer->SetColumnInfo(1, 0, 0);
    }
    if (!m_inner->LoadRowSizes(InnerSection()))
    {
        m_inner->SetRowInfo(0, 2 * height / 3, 50 * HIWORD(units) / 8);
        m_inner->SetRowInfo(1, 0, 0);
    }
    // The outer splitter is laid out first, because the inner one lives in its column 0: saved
    // sizes may give that column another width than width / 3, and it is read back here.
    m_outer->RecalcLayout();
    int column = 0, minimum = 0;
    m_outer->GetColumnInfo(0, column, minimum);
    m_inner->resize(std::max(column, 1), height);
    m_inner->RecalcLayout();
}

// ---- the tree's choices

void CDetailsFrame::OnAllSelected()
{
    for (CDetailsDataView::CPage* page : m_view->Pages())
        page->ShowAll();
    m_list->ShowJob();
}

void CDetailsFrame::OnFoldersSelected()
{
    for (CDetailsDataView::CPage* page : m_view->Pages())
        page->ShowNone();
    m_list->ClearObject();
}

void CDetailsFrame::OnFolderSelected(const ObjectID& folder)
{
    for (CDetailsDataView::CPage* page : m_view->Pages())
        page->ShowFolder(folder);
    m_list->ShowFolder(folder);
}

// The id is not needed: a named set and the "Families" node with its empty id both show nothing.
void CDetailsFrame::OnFamilySetSelected(const ObjectID&)
{
    for (CDetailsDataView::CPage* page : m_view->Pages())
        page->ShowNone();
    m_list->ClearObject();
}

void CDetailsFrame::OnFamilySelected(const ObjectID& family)
{
    for (CDetailsDataView::CPage* page : m_view->Pages())
        page->ShowFamily(family);
    m_list->ShowFamily(family);
}

// ---- subjects

void CDetailsFrame::SelectSubject(const ObjectID& subject)
{
    const ObjectID home = m_document.GetSubjectHomeFolder(subject);
    // "All" is kept when already selected, and chosen when the subject has no home folder or the
    // tree has no node for it. Otherwise the home folder is selected unless it is already, which
    // spares the pages a reload.
    if (m_tree->IsAllSelected() || home.IsEmpty() || !m_tree->FolderNode(home))
    {
        if (!m_tree->IsAllSelected())
            m_tree->SelectAll();
    }
    else if (m_tree->SelectedNode() != m_tree->FolderNode(home))
        m_tree->SelectFolder(home);
    // Comes last: a change of node above reloads the pages through the owner callbacks, and
    // SelectObject finds only rows that are loaded.
    for (CDetailsDataView::CPage* page : m_view->Pages())
        page->SelectObject(subject);
}

void CDetailsFrame::Refuse()
{
    TheDelay()(200);
    GetUiServices().MessageBeep(MB_OK);
}

void CDetailsFrame::SelectScanned(const ObjectID& subject)
{
    SelectSubject(subject);
    m_document.FireEvent(ItemSelectEvent(0, subject, {}, 3));
    if (const ObjectID image = m_document.GetSubjectPrimaryImage(subject); !image.IsEmpty())
        m_document.FireEvent(ImageSelectEvent(0, image, {}, 2));
}

void CDetailsFrame::OnKeyScanned(const QString& text)
{
    // A scan while the mode is hidden is dropped, not kept as pending.
    if (!IsActive())
        return;
    const ObjectID subject = m_document.FindSubjectByKey(text);
    if (subject.IsEmpty())
    {
        Refuse();
        return;
    }
    SelectScanned(subject);
}

void CDetailsFrame::OnSubjectScanned(const QString& text)
{
    if (!IsActive())
        return;
    const ObjectIDList found = m_document.FindSubjectsByID(text);
    // An ID must name exactly one subject: none found and two found are refused alike.
    if (found.size() != 1)
    {
        Refuse();
        return;
    }
    if (!found.front().IsEmpty())
        SelectScanned(found.front());
}

int CDetailsFrame::OnEvent(EventSource*, const Event* event)
{
    if (!m_view)
        return 0;
    // A pending id belongs to the job it came from, so it is dropped when that job closes and
    // again when one is opened or made.
    if (dynamic_cast<const FileClosingEvent*>(event))
        m_pendingSubject = ObjectID();
    else if (dynamic_cast<const FileOpenEvent*>(event) || dynamic_cast<const FileNewEvent*>(event))
    {
        // The tree was filled with nothing selected: its "All" node is chosen, so that the tree
        // says what the pages and the list show (the job).
        m_pendingSubject = ObjectID();
        ShowAllNode();
    }
    else if (const auto* subject = dynamic_cast<const BCSubjectEvent*>(event))
        OnSubjectScanned(subject->text);
    else if (const auto* key = dynamic_cast<const BCKeyEvent*>(event))
        OnKeyScanned(key->text);
    else if (const auto* select = dynamic_cast<const ItemSelectEvent*>(event);
             select && select->flag == 0 && select->mode != 0)
    {
        // Only the last selection made while hidden is kept; OnActivateMode carries it out.
        if (IsActive())
            SelectSubject(select->id);
        else
            m_pendingSubject = select->id;
    }
    else if (const auto* removed = dynamic_cast<const RemoveItemEvent*>(event))
    {
        // A removed subject must not be selected at the next showing.
        if (removed->id.Text() == m_pendingSubject.Text())
            m_pendingSubject = ObjectID();
    }
    return 0;
}

void CDetailsFrame::SetViewFocus()
{
    if (m_view && m_view->CurrentPage())
        if (auto* page = dynamic_cast<CDetailsGridPage*>(m_view->CurrentPage()))
        {
            page->Grid().setFocus(Qt::OtherFocusReason);
            return;
        }
    CModeFrame::SetViewFocus();
}

bool CDetailsFrame::OnCmdMsg(UINT id, CCmdUI* update)
{
    if (!m_view)
        return false;
    if (id == CmdDelete || id == CmdRename || id == CmdDeleteWithImages)
    {
        // Each view decides by itself whether it acts.
        m_tree->OnCmdMsg(id, update);
        m_list->OnCmdMsg(id, update);
        m_view->OnCmdMsg(id, update);
        // Taken even when no view acted, so these commands never reach the base class.
        return true;
    }
    if (id == DetailsCommand::ShowPasswords)
    {
        if (update)
        {
            update->Enable(m_document.IsOpen());
            update->SetCheck(m_list->ArePasswordsRevealed() ? 1 : 0);
        }
        else
            SetPasswordsRevealed(!m_list->ArePasswordsRevealed());
        return true;
    }
    // The first view that takes the command ends the search; the base class comes last.
    return m_tree->OnCmdMsg(id, update) || m_list->OnCmdMsg(id, update) || m_view->OnCmdMsg(id, update) ||
           CModeFrame::OnCmdMsg(id, update);
}

void CDetailsFrame::SetPasswordsRevealed(bool revealed)
{
    // One rule for the pages and the list under the tree.
    m_list->SetPasswordsRevealed(revealed);
    for (CDetailsDataView::CPage* page : m_view->Pages())
    {
        if (auto* grid = dynamic_cast<CDetailsGridPage*>(page))
            grid->SetPasswordsRevealed(revealed);
    }
}

void CDetailsFrame::OnActivateMode()
{
    if (!m_view)
        return;
    // Done once only: placing again at a later showing would load the saved sizes over what the
    // user has dragged since.
    if (!m_splittersPlaced)
    {
        // The first showing gives the frame its real size: the splitters are placed in it.
        m_splittersPlaced = true;
        PlaceSplitters();
    }
    if (!m_view->IsActive())
        m_view->SetActive(true);
    if (!m_pendingSubject.IsEmpty())
    {
        const ObjectID subject = m_pendingSubject;
        // Cleared before the selection, so that the subject is selected once and nothing called
        // from there finds it still pending.
        m_pendingSubject = ObjectID();
        SelectSubject(subject);
    }
}

void CDetailsFrame::OnDeactivateMode()
{
    if (m_view && m_view->IsActive())
        m_view->SetActive(false);
}

CModeFrame* MakeDetailsFrame(CTheDocument& document, int mode, UINT menuId)
{
    return new CDetailsFrame(document, mode, menuId);
}
