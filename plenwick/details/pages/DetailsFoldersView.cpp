/*
 * Shows a document's folders, family sets and families as a tree and turns commands, label edits
 * and drops into document calls. New and open events refill the whole tree; later events add,
 * rename, move or delete single nodes, so a command changes the document and leaves the node to
 * the event it raises. Paired hashes map id texts to nodes and back, and a node must enter and
 * leave both together. Creating commands hold m_creating during the document call, so that the
 * event opens the new node's label. Closing the label renames the object and goes back to the node
 * in m_reselect, if there is one.
 */
#include "plenwick/details/pages/DetailsFoldersView.h"

#include "plenwick/details/dragdata/DetailsDragData.h"
#include "plenwick/details/pages/DetailsFoldersViewOwner.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/FlagScope.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/Clipboard.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace
{
namespace Cmd
{
constexpr UINT NewSubFolder = 33501;
constexpr UINT NewRootFolder = 34921;
constexpr UINT NewFamily = 33504;
constexpr UINT NewFamilySet = 33507;
constexpr UINT Rename = 32815;
constexpr UINT Delete = 32811;
} // namespace Cmd

// The node pictures: All, Folders, folder, open folder, family set, family (made once).
const QIcon& NodeIcon(int index)
{
    // Built on the first call and not at program start, because QApplication::style() needs the
    // application object to exist.
    static const std::vector<QIcon> icons = []
    {
        QStyle* style = QApplication::style();
        return std::vector<QIcon>{style->standardIcon(QStyle::SP_DirHomeIcon),
                                  style->standardIcon(QStyle::SP_DirIcon),
                                  style->standardIcon(QStyle::SP_DirIcon),
                                  style->standardIcon(QStyle::SP_DirOpenIcon),
                                  style->standardIcon(QStyle::SP_FileDialogListView),
                                  style->standardIcon(QStyle::SP_FileIcon)};
    }();
    // An index outside the list is pulled to its nearest end: 9 gives the last picture, -1 the
    // first.
    return icons[std::size_t(std::clamp(index, 0, 5))];
}

// The node comes back without a parent; the caller owns it until it is inserted under another node
// or into the tree.
QTreeWidgetItem* MakeNode(const QString& text, int image, bool bold)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setIcon(0, NodeIcon(image));
    if (bold)
    {
        QFont font = node->font(0);
        font.setBold(true);
        node->setFont(0, font);
    }
    return node;
}

// Strict order that ignores case: for "abc" and "ABC" it is false both ways, so they count as
// equal.
bool SortsBefore(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

/// Inserts `node` among `parent`'s children in the tree control's alphabetical order (after the
/// siblings of an equal text).
void InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* node)
{
    // Binary search for the first child that sorts after the new text. With "Adams", "Baker",
    // "Cole" and a new "baker": middle 1 is not after it, so low becomes 2; middle 2 is, so high
    // becomes 2, and the node goes to index 2, behind "Baker".
    const QString text = node->text(0);
    int low = 0, high = parent->childCount();
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (SortsBefore(text, parent->child(middle)->text(0)))
            high = middle;
        else
            low = middle + 1;
    }
    parent->insertChild(low, node);
}

// Subjects and families travel under separate format names, so the format alone tells which kind
// of ids a block holds.
QString BlockFormat(bool subjects)
{
    return subjects ? QStringLiteral("vj_hqe_ItemIDs") : QStringLiteral("vj_hqe_FamilyIDs");
}

// Null data offers nothing, so the drop methods can pass on a missing data object without a test
// of their own.
bool Offers(const QMimeData* data, bool subjects)
{
    return data && MimeDataHasFormat(*data, RegisterClipboardFormat(BlockFormat(subjects)));
}
} // namespace

// Only stores its arguments; the tree is built by Create. The owner may be null, in which case no
// selection is reported.
CDetailsFoldersView::CDetailsFoldersView(CTheDocument& document, CDetailsFoldersViewOwner* owner,
                                         QWidget* parent)
    : QWidget(parent), m_document(document), m_owner(owner)
{
    setObjectName(QStringLiteral("DetailsFoldersView"));
}

CDetailsFoldersView::~CDetailsFoldersView()
{
    // The tree goes before this object does: an editor it closes then must not call back.
    if (m_tree)
    {
        QObject::disconnect(m_tree->itemDelegate(), nullptr, this, nullptr);
        QObject::disconnect(m_tree, nullptr, this, nullptr);
        m_tree->viewport()->removeEventFilter(this);
        m_tree->removeEventFilter(this);
        // A deleted child widget leaves its parent's child list, so the QWidget destructor does
        // not delete the tree a second time.
        delete m_tree;
        m_tree = nullptr;
    }
}

// Must run before Fill or Clear, which use m_tree without a check. The tree and its connections
// are complete before the document is connected, so the first event finds them ready.
bool CDetailsFoldersView::Create()
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree%1").arg(TreeId));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The edit key and a click on the selected node open an editor without passing through
    // OpenLabel, so m_editing is not set for such edits.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Qt's own dragging stays off because eventFilter starts and follows folder drags itself.
    m_tree->setDragEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    QObject::connect(m_tree, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* node, QTreeWidgetItem*) { OnSelectionChanged(node); });
    // Label editing: the delegate commits the typed text (or not) and then closes its editor.
    QAbstractItemDelegate* delegate = m_tree->itemDelegate();
    // An accepted edit sends commitData and then closeEditor; a cancelled one sends closeEditor
    // alone. The text is copied here because the editor is on its way out by the second signal.
    QObject::connect(delegate, &QAbstractItemDelegate::commitData, this,
                     [this](QWidget* editor)
                     {
                         if (auto* edit = qobject_cast<QLineEdit*>(editor))
                         {
                             m_editCommitted = true;
                             m_editText = edit->text();
                         }
                     });
    QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                     [this](QWidget*, QAbstractItemDelegate::EndEditHint)
                     {
                         // For an edit that Qt opened itself m_editing is null, and the current
                         // item is the one being edited.
                         Node node = m_editing ? m_editing : m_tree->currentItem();
                         const bool committed = m_editCommitted;
                         const QString text = m_editText;
                         // The edit state is reset before EndLabelEdit runs, since the rename and
                         // reselection there can set off further events that must not see this
                         // edit as still open.
                         m_editing = nullptr;
                         m_editCommitted = false;
                         try
                         {
                             EndLabelEdit(node, committed ? &text : nullptr);
                         }
                         catch (...)
                         {
                             // Exceptions must not travel through Qt's signal delivery, so a
                             // failed rename is reported here.
                             ReportCurrentException();
                         }
                     });
    // Mouse events arrive at the viewport and key presses at the tree itself, so both need the
    // filter.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    Register(m_tree->viewport());
    if (EventSource* app = OwnerCtlEventSource::Get())
        app->Connect(this);
    m_document.Connect(this);
    // A document that is already open may send no further open event, so its contents are read
    // now.
    if (m_document.IsOpen())
        Fill();
    return true;
}

// ---- nodes

CDetailsFoldersView::Node CDetailsFoldersView::FolderNode(const ObjectID& folder) const
{
    // The Folders node is filed here as well, under an empty text, so top-level folders find their
    // parent by the same lookup. An unknown id gives null.
    return m_folderNode.value(folder.Text(), nullptr);
}

CDetailsFoldersView::Node CDetailsFoldersView::FamilySetNode(const ObjectID& set) const
{
    return m_setNode.value(set.Text(), nullptr);
}

CDetailsFoldersView::Node CDetailsFoldersView::FamilyNode(const ObjectID& family) const
{
    return m_familyNode.value(family.Text(), nullptr);
}

// Gives an empty id for All, for null and for an unknown node, but also for the Folders and
// Families nodes. An empty result therefore does not tell the kind of node; callers test that
// first.
ObjectID CDetailsFoldersView::NodeId(Node node) const
{
    if (auto it = m_nodeFolder.find(node); it != m_nodeFolder.end())
        return ObjectID(it.value());
    if (auto it = m_nodeSet.find(node); it != m_nodeSet.end())
        return ObjectID(it.value());
    if (auto it = m_nodeFamily.find(node); it != m_nodeFamily.end())
        return ObjectID(it.value());
    return {};
}

CDetailsFoldersView::Node CDetailsFoldersView::SelectedNode() const
{
    return m_tree ? m_tree->currentItem() : nullptr;
}

// A change of the current node reaches the owner through OnSelectionChanged. Selecting the node
// that is already current does nothing, so the owner is not told again; null clears the selection
// without a report.
void CDetailsFoldersView::SelectNode(Node node)
{
    if (!m_tree)
        return;
    if (!node)
    {
        m_tree->setCurrentItem(nullptr);
        m_tree->clearSelection();
        return;
    }
    if (m_tree->currentItem() == node)
        return;
    m_tree->setCurrentItem(node);
    m_tree->scrollToItem(node);
}

// The parent must not be null. Subfolders are not added here; InsertChildFolders does that.
CDetailsFoldersView::Node CDetailsFoldersView::InsertFolder(Node parent, const ObjectID& folder)
{
    Node node = MakeNode(m_document.GetFolderName(folder), 2, false);
    node->setData(0, Qt::UserRole + 1, 3); // the selected image
    // New tree items are not editable by default, and without this flag no label editor opens. The
    // nodes All, Folders and Families are left without it.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    InsertSorted(parent, node);
    m_folderNode.insert(folder.Text(), node);
    m_nodeFolder.insert(node, folder.Text());
    return node;
}

// Goes down one call level per folder level, so it ends only if no folder lies below itself.
void CDetailsFoldersView::InsertChildFolders(Node parent, const ObjectID& folder)
{
    for (const ObjectID& child : m_document.GetChildFolders(folder))
        InsertChildFolders(InsertFolder(parent, child), child);
}

CDetailsFoldersView::Node CDetailsFoldersView::InsertFamily(Node parent, const ObjectID& family)
{
    Node node = MakeNode(m_document.GetFamilyName(family), 5, false);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    InsertSorted(parent, node);
    m_familyNode.insert(family.Text(), node);
    m_nodeFamily.insert(node, family.Text());
    return node;
}

// With `attach` false the caller has to put the node into the tree, as Fill does to keep its own
// order. Otherwise it goes last at the top level, unsorted. Either way it is registered for lookup
// at once.
CDetailsFoldersView::Node CDetailsFoldersView::InsertFamilySet(const ObjectID& set, bool attach)
{
    Node node = MakeNode(m_document.GetFamilySetName(set), 4, true);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (attach)
        m_tree->addTopLevelItem(node);
    m_setNode.insert(set.Text(), node);
    m_nodeSet.insert(node, set.Text());
    return node;
}

void CDetailsFoldersView::Fill()
{
    // Clear turns updates on again at its end, so it has to run before they are switched off
    // below.
    Clear();
    // The nodes are made apart from the tree and handed to it at once.
    m_tree->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> top;
    m_all = MakeNode(QStringLiteral("All"), 0, true);
    m_folders = MakeNode(QStringLiteral("Folders"), 1, true);
    // The top nodes are registered under an empty id text, so that objects without a parent folder
    // or set land under them.
    m_folderNode.insert(QString(), m_folders);
    m_nodeFolder.insert(m_folders, QString());
    InsertChildFolders(m_folders, ObjectID());
    m_families = MakeNode(QStringLiteral("Families"), 4, true);
    m_setNode.insert(QString(), m_families);
    m_nodeSet.insert(m_families, QString());
    for (const ObjectID& family : m_document.GetFamilySetFamilies(ObjectID()))
        InsertFamily(m_families, family);
    top << m_all << m_folders << m_families;

    // The named sets by name, case-sensitively; sets of one name in the document's order.
    std::vector<std::pair<QString, ObjectID>> sets;
    for (const ObjectID& set : m_document.GetFamilySets())
        sets.emplace_back(m_document.GetFamilySetName(set), set);
    // QString's < compares character codes, so "Zebra" comes before "apple" here, while the
    // children placed by InsertSorted ignore case.
    std::stable_sort(sets.begin(), sets.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, set] : sets)
    {
        Node node = InsertFamilySet(set, false);
        for (const ObjectID& family : m_document.GetFamilySetFamilies(set))
            InsertFamily(node, family);
        top << node;
    }
    m_tree->addTopLevelItems(top);
    // Expanding has an effect only once the node belongs to a tree, hence after addTopLevelItems.
    m_folders->setExpanded(true);
    m_families->setExpanded(true);
    m_tree->setUpdatesEnabled(true);
    SelectNode(nullptr);
}

void CDetailsFoldersView::Clear()
{
    // Removing the items can change the current one; the flag keeps OnSelectionChanged from
    // reporting nodes that are being thrown away.
    m_clearing = true;
    m_folderNode.clear();
    m_nodeFolder.clear();
    m_setNode.clear();
    m_nodeSet.clear();
    m_familyNode.clear();
    m_nodeFamily.clear();
    // A null m_all also tells OnEvent that no document is shown.
    m_all = m_folders = m_families = nullptr;
    m_reselect = m_editing = m_dragged = m_pressed = m_dropHighlight = nullptr;
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    m_tree->setUpdatesEnabled(true);
    m_clearing = false;
}

// Takes a node and everything below it out of the hashes and the kept pointers. It has to run
// while the nodes still exist, since it walks their children.
void CDetailsFoldersView::Forget(Node node)
{
    for (int i = 0; i < node->childCount(); ++i)
        Forget(node->child(i));
    if (auto it = m_nodeFolder.find(node); it != m_nodeFolder.end())
    {
        // The id is read through the iterator, so the entry in the other hash goes first and the
        // iterator's own entry last.
        m_folderNode.remove(it.value());
        m_nodeFolder.erase(it);
    }
    if (auto it = m_nodeSet.find(node); it != m_nodeSet.end())
    {
        m_setNode.remove(it.value());
        m_nodeSet.erase(it);
    }
    if (auto it = m_nodeFamily.find(node); it != m_nodeFamily.end())
    {
        m_familyNode.remove(it.value());
        m_nodeFamily.erase(it);
    }
    for (Node* kept : {&m_reselect, &m_editing, &m_dragged, &m_pressed, &m_dropHighlight})
        if (*kept == node)
            *kept = nullptr;
}

// Null is accepted, so the result of a failed lookup can be passed straight in.
void CDetailsFoldersView::DeleteNode(Node node)
{
    if (!node)
        return;
    Forget(node);
    // The item's destructor takes it out of its parent or the tree and deletes its children, which
    // is why Forget has covered the whole branch beforehand.
    delete node;
}

// ---- selection

void CDetailsFoldersView::OnSelectionChanged(Node node)
{
    // While a new object is being made its selection is not reported; the owner hears of it, or of
    // the node selected again, later.
    if (m_creating || m_clearing || !m_owner || !node)
        return;
    try
    {
        // m_folders is also filed among the folder nodes, so it is tested before them.
        if (node == m_all)
            m_owner->OnAllSelected();
        else if (node == m_folders)
            m_owner->OnFoldersSelected();
        else if (IsFolderNode(node))
            m_owner->OnFolderSelected(NodeId(node));
        else if (IsFamilySetNode(node))
            m_owner->OnFamilySetSelected(NodeId(node));
        else if (IsFamilyNode(node))
            m_owner->OnFamilySelected(NodeId(node));
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

// ---- events

void CDetailsFoldersView::Created(Node node)
{
    // The flag is up only for objects made through this view. For one added elsewhere just the
    // parent is opened, and the user's selection stays as it is.
    if (m_creating)
    {
        // The new node must be in sight for its label to open.
        for (Node parent = node->parent(); parent; parent = parent->parent())
            parent->setExpanded(true);
        SelectNode(node);
        OpenLabel(node);
    }
    else if (node->parent())
        node->parent()->setExpanded(true);
}

// Create also connects the view to the application's event source, but events from there are
// dropped by the source test. The result is 0 in every case.
int CDetailsFoldersView::OnEvent(EventSource* source, const Event* event)
{
    if (!m_tree || source != static_cast<EventSource*>(&m_document))
        return 0;
    // Until Fill has run, events about single objects are ignored; the next new or open event
    // reads the whole document anyway.
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        Fill();
    else if (dynamic_cast<const FileCloseEvent*>(event))
        Clear();
    else if (!m_all)
        return 0;
    else if (const auto* added = dynamic_cast<const AddFolderEvent*>(event))
    {
        // An unknown parent means there is no place for the node, and a folder that already has a
        // node must not get a second one.
        Node parent = FolderNode(m_document.GetParentFolder(added->id));
        if (parent && !FolderNode(added->id))
            Created(InsertFolder(parent, added->id));
    }
    else if (const auto* renamed = dynamic_cast<const RenameFolderEvent*>(event))
    {
        if (Node node = FolderNode(renamed->id))
            node->setText(0, m_document.GetFolderName(renamed->id));
    }
    else if (const auto* removed = dynamic_cast<const RemoveFolderEvent*>(event))
    {
        // An empty id would find the Folders node, which has to stay.
        if (!removed->id.IsEmpty())
            DeleteNode(FolderNode(removed->id));
    }
    else if (const auto* moved = dynamic_cast<const MoveFolderEvent*>(event))
    {
        Node parent = FolderNode(moved->newParent);
        // Siblings are sorted by name, so a move within the same parent changes nothing. Any other
        // move deletes the branch and builds it anew from the document: old node pointers are dead
        // afterwards, and the branch is collapsed. The new parent must lie outside the moved
        // folder, or it would be deleted with it.
        if (moved->oldParent != moved->newParent && parent && FolderNode(moved->id))
        {
            m_tree->setUpdatesEnabled(false);
            DeleteNode(FolderNode(moved->id));
            InsertChildFolders(InsertFolder(parent, moved->id), moved->id);
            m_tree->setUpdatesEnabled(true);
        }
    }
    else if (const auto* family = dynamic_cast<const AddFamilyEvent*>(event))
    {
        Node set = FamilySetNode(m_document.GetFamilyFamilySet(family->id));
        if (set && !FamilyNode(family->id))
            Created(InsertFamily(set, family->id));
    }
    else if (const auto* renamedFamily = dynamic_cast<const RenameFamilyEvent*>(event))
    {
        if (Node node = FamilyNode(renamedFamily->id))
            node->setText(0, m_document.GetFamilyName(renamedFamily->id));
    }
    else if (const auto* removedFamily = dynamic_cast<const RemoveFamilyEvent*>(event))
        DeleteNode(FamilyNode(removedFamily->id));
    else if (const auto* addedSet = dynamic_cast<const AddFamilySetEvent*>(event))
    {
        if (!FamilySetNode(addedSet->id))
        {
            Node node = InsertFamilySet(addedSet->id);
            // A set has no parent node to open, so it is only selected and its label opened,
            // without Created.
            if (m_creating)
            {
                SelectNode(node);
                OpenLabel(node);
            }
        }
    }
    else if (const auto* renamedSet = dynamic_cast<const RenameFamilySetEvent*>(event))
    {
        // The Families node is filed as the set with the empty id, and its fixed title must not be
        // replaced.
        if (Node node = FamilySetNode(renamedSet->id); node && node != m_families)
            node->setText(0, m_document.GetFamilySetName(renamedSet->id));
    }
    else if (const auto* removedSet = dynamic_cast<const RemoveFamilySetEvent*>(event))
    {
        if (!removedSet->id.IsEmpty())
            DeleteNode(FamilySetNode(removedSet->id));
    }
    return 0;
}

// ---- commands

bool CDetailsFoldersView::OnCmdMsg(UINT id, CCmdUI* update)
{
    const bool open = m_document.IsOpen();
    Node selected = SelectedNode();
    const bool named = selected && !IsSpecialNode(selected);
    // With an update object only the enabled state is set; without one the command runs. A
    // disabled command still returns true, so it counts as handled and goes no further.
    auto command = [&](bool enabled, void (CDetailsFoldersView::*run)())
    {
        if (update)
            update->Enable(enabled);
        else if (enabled)
            (this->*run)();
        return true;
    };
    switch (id)
    {
    case Cmd::NewSubFolder:
        return command(open, &CDetailsFoldersView::NewSubFolder);
    case Cmd::NewRootFolder:
        return command(open, &CDetailsFoldersView::NewRootFolder);
    case Cmd::NewFamily:
        return command(open, &CDetailsFoldersView::NewFamily);
    case Cmd::NewFamilySet:
        return command(open, &CDetailsFoldersView::NewFamilySet);
    case Cmd::Rename:
        return command(named, &CDetailsFoldersView::Rename);
    case Cmd::Delete:
        // Only while the tree has the focus; else the next view decides.
        if (!m_tree || !m_tree->hasFocus())
            return false;
        return command(named, &CDetailsFoldersView::DeleteSelected);
    default:
        return false;
    }
}

void CDetailsFoldersView::NewSubFolder()
{
    Node selected = SelectedNode();
    // Without a selected folder the new one goes to the top level.
    const ObjectID parent = IsFolderNode(selected) ? NodeId(selected) : ObjectID();
    // Closing the new folder's label brings the selection back to the node the command came from.
    m_reselect = selected;
    // The flag must stay up until AddFolder returns, because the add event handled during that
    // call reads it to open the label.
    const FlagScope creating(m_creating);
    m_document.AddFolder(parent, QString(), DetailsValues());
}

void CDetailsFoldersView::NewRootFolder()
{
    // m_reselect is not set here, so the new folder stays selected once its label closes.
    const FlagScope creating(m_creating);
    m_document.AddFolder(ObjectID(), QString(), DetailsValues());
}

void CDetailsFoldersView::NewFamily()
{
    // The new family joins the selected set, or the set of the selected family. From another node
    // it goes into the set with the empty id, and that node is selected again afterwards.
    Node selected = SelectedNode();
    ObjectID set;
    if (IsFamilySetNode(selected))
        set = NodeId(selected);
    else if (IsFamilyNode(selected))
        set = m_document.GetFamilyFamilySet(NodeId(selected));
    else
        m_reselect = selected;
    // Read before AddFamily, since a label closed during that call clears m_reselect.
    const bool reselecting = m_reselect != nullptr;
    ObjectID family;
    {
        // The inner block lowers the flag before the owner is called, so selection changes the
        // owner makes in turn are reported again.
        const FlagScope creating(m_creating);
        family = m_document.AddFamily(set, ObjectID(), QStringLiteral("New Family"), DetailsValues());
    }
    // OnSelectionChanged kept silent during the creation, so the owner is told directly. If an
    // earlier node is to be reselected, the report comes when the label closes.
    if (!reselecting && m_owner)
        m_owner->OnFamilySelected(family);
}

void CDetailsFoldersView::NewFamilySet()
{
    const FlagScope creating(m_creating);
    m_document.AddFamilySet(QStringLiteral("New Family Set"));
}

void CDetailsFoldersView::Rename()
{
    Node selected = SelectedNode();
    if (selected && !IsSpecialNode(selected))
        OpenLabel(selected);
}

void CDetailsFoldersView::DeleteSelected()
{
    Node node = SelectedNode();
    if (!node || IsSpecialNode(node))
        return;
    QString question;
    if (IsFolderNode(node))
        question = QStringLiteral("Are you sure you want to delete this folder?");
    else if (IsFamilyNode(node))
        question = QStringLiteral("Are you sure you want to delete this family?");
    else if (IsFamilySetNode(node))
        question = QStringLiteral("Are you sure you want to delete this family set?");
    else
        return;
    if (GetUiServices().MessageBox(question, ApplicationName(), MB_YESNO) != IDYES)
        return;
    // Id and kind are taken first, because the remove event can free the node during the delete
    // call.
    const ObjectID id = NodeId(node);
    const bool folder = IsFolderNode(node), set = IsFamilySetNode(node);
    // With nothing current, the tree does not pass the selection to a neighbour as the node goes,
    // which would be reported to the owner.
    SelectNode(nullptr);
    if (folder)
        m_document.DeleteFolder(id);
    else if (set)
        m_document.DeleteFamilySet(id);
    else
        m_document.DeleteFamily(id);
}

// ---- label editing

void CDetailsFoldersView::OpenLabel(Node node)
{
    if (!node || !BeginLabelEdit(node))
        return;
    // Set before the editor opens, so that its closing finds the right node even if the current
    // item has changed, and no earlier commit counts for this edit.
    m_editing = node;
    m_editCommitted = false;
    m_tree->editItem(node, 0);
}

bool CDetailsFoldersView::BeginLabelEdit(Node node)
{
    return node && !IsSpecialNode(node);
}

void CDetailsFoldersView::EndLabelEdit(Node node, const QString* text)
{
    // Taken and cleared at once, so the reselection happens one time only and is not left over for
    // the next label, even if the rename fails.
    Node reselect = m_reselect;
    m_reselect = nullptr;
    // SelectNode does nothing for the node that is already current, so in that case the report has
    // to be made by hand.
    auto again = [&]
    {
        if (reselect)
        {
            // The node the command came from is selected again, and the owner told.
            if (SelectedNode() == reselect)
                OnSelectionChanged(reselect);
            else
                SelectNode(reselect);
        }
    };
    // A cancelled edit has null text: nothing is renamed, and a newly made object keeps the name
    // it was created with.
    if (text && node && !IsSpecialNode(node))
    {
        const ObjectID id = NodeId(node);
        try
        {
            if (IsFolderNode(node))
                m_document.RenameFolder(id, *text);
            else if (IsFamilySetNode(node))
                m_document.RenameFamilySet(id, *text);
            else if (IsFamilyNode(node))
                m_document.SetFamilyName(id, *text);
        }
        catch (...)
        {
            // The node keeps the name the job has.
            if (IsFolderNode(node))
                node->setText(0, m_document.GetFolderName(id));
            else if (IsFamilySetNode(node))
                node->setText(0, m_document.GetFamilySetName(id));
            else if (IsFamilyNode(node))
                node->setText(0, m_document.GetFamilyName(id));
            // The selection is restored before the exception goes on, as nothing after the throw
            // would do it.
            again();
            throw;
        }
    }
    again();
}

// ---- moving folders inside the tree

bool CDetailsFoldersView::BeginFolderDrag(Node node)
{
    // Folder nodes only: a family set has no folder id to move.
    if (!node || IsSpecialNode(node) || !IsFolderNode(node))
        return false;
    m_dragged = node;
    // Nothing is selected during the drag; EndFolderDrag selects the folder again by its id.
    SelectNode(nullptr);
    // The grab keeps moves and the release coming when the pointer leaves the viewport, and the
    // focus lets the tree receive Escape.
    m_tree->viewport()->grabMouse();
    m_tree->setFocus(Qt::MouseFocusReason);
    return true;
}

void CDetailsFoldersView::CancelFolderDrag()
{
    if (!m_dragged)
        return;
    m_dragged = nullptr;
    SetDropHighlight(nullptr);
    m_tree->viewport()->releaseMouse();
}

void CDetailsFoldersView::EndFolderDrag(Node target)
{
    if (!m_dragged)
        return;
    // Read before CancelFolderDrag, which clears m_dragged.
    const ObjectID source = NodeId(m_dragged);
    CancelFolderDrag();
    // A drop on anything but a folder node, empty space included, means the top level.
    const ObjectID to = IsFolderNode(target) ? NodeId(target) : ObjectID();
    // A folder dropped on itself or on its present parent is left alone silently; a move the
    // document refuses gives a beep.
    if (m_document.GetParentFolder(source) != to && source != to)
    {
        if (m_document.CanMoveFolder(source, to))
            m_document.MoveFolder(source, to);
        else
            GetUiServices().MessageBeep(MB_OK);
    }
    // Looked up by id, because a completed move has replaced the node.
    SelectFolder(source);
    m_tree->setFocus(Qt::OtherFocusReason);
}

void CDetailsFoldersView::SetDropHighlight(Node node)
{
    // Called on each mouse move, so an unchanged target returns at once. Otherwise the old node
    // gets its default background back first, and one node at most is lit.
    if (node == m_dropHighlight)
        return;
    if (m_dropHighlight)
        m_dropHighlight->setData(0, Qt::BackgroundRole, QVariant());
    m_dropHighlight = node;
    if (node)
        node->setData(0, Qt::BackgroundRole, m_tree->palette().highlight());
}

// The point must be in viewport coordinates, as itemAt expects; nothing is converted here.
CDetailsFoldersView::Node CDetailsFoldersView::NodeAt(POINT point) const
{
    return m_tree->itemAt(QPoint(point.x, point.y));
}

bool CDetailsFoldersView::eventFilter(QObject* watched, QEvent* event)
{
    try
    {
        if (watched == m_tree && event->type() == QEvent::KeyPress)
        {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (m_dragged && key->key() == Qt::Key_Escape)
            {
                CancelFolderDrag();
                return true;
            }
            if (key->key() == Qt::Key_Delete && !m_editing)
            {
                DeleteSelected();
                return true;
            }
        }
        if (watched != m_tree->viewport())
            return QWidget::eventFilter(watched, event);
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
        {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
            {
                // The press is only remembered and still goes on to the tree, so a plain click
                // selects as usual.
                m_pressed = m_tree->itemAt(mouse->pos());
                m_pressPoint = mouse->pos();
            }
            break;
        }
        case QEvent::MouseMove:
        {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_dragged)
            {
                Node over = m_tree->itemAt(mouse->pos());
                SetDropHighlight(IsFolderNode(over) ? over : nullptr);
                return true;
            }
            // The distance is the sum of both axes: with a start distance of 10, a move by 6 and 3
            // is still a click, one by 6 and 4 starts the drag.
            if (m_pressed && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->pos() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            {
                // Cleared before the attempt, so a node that cannot be dragged, such as a family,
                // is not tried again on each further move.
                Node pressed = m_pressed;
                m_pressed = nullptr;
                if (BeginFolderDrag(pressed))
                    return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_pressed = nullptr;
            if (m_dragged)
            {
                EndFolderDrag(m_tree->itemAt(static_cast<QMouseEvent*>(event)->pos()));
                return true;
            }
            break;
        default:
            break;
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the drop target of subjects and families

DROPEFFECT CDetailsFoldersView::DropEffect(const QMimeData* data, DWORD keyState)
{
    // For subjects shift and control together link, control alone copies, and anything else moves.
    // Families have no link, so shift and control together copy them.
    const bool shift = (keyState & MK_SHIFT) != 0, control = (keyState & MK_CONTROL) != 0;
    if (Offers(data, true))
        return shift && control ? DROPEFFECT_LINK : control ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    if (Offers(data, false))
        return control ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return DROPEFFECT_NONE;
}

DROPEFFECT CDetailsFoldersView::OnDragEnter(QWidget* window, COleDataObject* data, DWORD keyState,
                                            POINT point)
{
    return OnDragOver(window, data, keyState, point);
}

DROPEFFECT CDetailsFoldersView::OnDragOver(QWidget*, COleDataObject* data, DWORD keyState, POINT point)
{
    // Without a known format the highlight is left untouched and the drop refused.
    const DROPEFFECT effect = DropEffect(data ? data->MimeData() : nullptr, keyState);
    if (effect == DROPEFFECT_NONE)
        return effect;
    Node node = NodeAt(point);
    SetDropHighlight(node == m_all || node == m_folders ? nullptr : node);
    return effect;
}

void CDetailsFoldersView::OnDragLeave(QWidget*)
{
    SetDropHighlight(nullptr);
}

DROPEFFECT CDetailsFoldersView::OnDragScroll(QWidget*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

BOOL CDetailsFoldersView::OnDrop(QWidget*, COleDataObject* data, DROPEFFECT effect, POINT point)
{
    try
    {
        return DropOn(data ? data->MimeData() : nullptr, effect, NodeAt(point));
    }
    catch (...)
    {
        ReportCurrentException();
        return FALSE;
    }
}

// Folder drops change folder membership, a set gets one new family made of the subjects, and a
// family takes them as members. Families can be dropped only on a folder or the root. A false
// result means the document was not changed.
bool CDetailsFoldersView::DropOn(const QMimeData* data, DROPEFFECT effect, Node target)
{
    enum Kind
    {
        Root,
        FolderTarget,
        SetTarget,
        FamilyTarget,
        Refused
    };
    const bool subjects = Offers(data, true);
    if (!subjects && !Offers(data, false))
    {
        SetDropHighlight(nullptr);
        return false;
    }
    Kind kind = Root;
    ObjectID targetId;
    if (!target || target == m_all || target == m_folders)
        kind = Root;
    else if (IsFolderNode(target))
        kind = FolderTarget;
    else if (IsFamilySetNode(target))
        kind = subjects ? SetTarget : Refused;
    else if (IsFamilyNode(target))
        kind = subjects ? FamilyTarget : Refused;
    else
        kind = Refused;
    if (kind == Refused)
    {
        SetDropHighlight(nullptr);
        return false;
    }
    // For the root the id stays empty and stands for "no folder" below.
    if (kind != Root)
        targetId = NodeId(target);

    DetailsDragData block;
    const bool whole = ReadDetailsDragData(
        MimeDataBytes(*data, RegisterClipboardFormat(BlockFormat(subjects))), true, block);
    (void)whole; // a broken block is used as far as it was read
    bool fromFolder = true;
    if (block.family.IsEmpty())
    {
        // A block without family or folder has no source folder to be taken out of. Its empty
        // source id also equals the root's empty target id, so dropping it on the root does
        // nothing.
        fromFolder = !block.folder.IsEmpty();
        // A drop back on the folder the objects came from does nothing.
        if ((kind == Root || kind == FolderTarget) && block.folder == targetId)
        {
            SetDropHighlight(nullptr);
            return false;
        }
    }
    const ObjectID& source = block.folder;
    const ObjectID targetFolder = kind == FolderTarget ? targetId : ObjectID();
    ObjectIDList collected;
    // Runs once after the loop, or from the catch block, and clears the highlight in both cases.
    // For folder and root drops nothing has been collected, and it stops there.
    auto addCollected = [&]
    {
        SetDropHighlight(nullptr);
        if (collected.isEmpty() || (kind != SetTarget && kind != FamilyTarget))
            return;
        ObjectID family = targetId;
        if (kind == SetTarget)
        {
            // The set sorts the last names and drops repeats: "Stone", "Ames", "Stone" give the
            // family name "Ames, Stone". Subjects without a last name add nothing.
            std::set<QString> names;
            for (const ObjectID& subject : collected)
                if (QString name = m_document.GetSubjectLastName(subject); !name.isEmpty())
                    names.insert(name);
            QStringList parts(names.begin(), names.end());
            // Has to be set before AddFamily, whose event selects the new node and opens its
            // label.
            m_reselect = SelectedNode();
            const FlagScope creating(m_creating);
            family =
                m_document.AddFamily(targetId, ObjectID(), parts.join(QStringLiteral(", ")), DetailsValues());
        }
        for (const ObjectID& subject : collected)
            m_document.AddFamilyMember(family, subject);
    };
    try
    {
        if (subjects)
            for (const ObjectID& subject : block.ids)
            {
                // An object may have been deleted since the block was made; its id is skipped and
                // the rest still apply.
                if (!m_document.SubjectExists(subject))
                    continue;
                if (kind == SetTarget || kind == FamilyTarget)
                {
                    // Collected first, because the new family's name needs the subjects together.
                    // The effect plays no part here: the source folder keeps its subjects even on
                    // a move.
                    collected.append(subject);
                    continue;
                }
                // A link leaves folder membership and home folder as they are. It adds a
                // relationship to the target folder, unless that is the subject's home, or removes
                // the relationships on a root drop.
                if (effect & DROPEFFECT_LINK)
                {
                    if (kind == Root)
                        m_document.RemoveSubjectRelationships(subject);
                    else if (m_document.GetSubjectHomeFolder(subject) != targetFolder)
                        m_document.AddSubjectRelationship(subject, targetFolder);
                    continue;
                }
                // Read before the changes below, which could alter it.
                const ObjectID home = m_document.GetSubjectHomeFolder(subject);
                // The target is added before the source is removed, so the subject is not left
                // without a folder in between. A copy ends with this step.
                if (kind == FolderTarget)
                    m_document.AddSubjectFolder(subject, targetFolder);
                if (effect & DROPEFFECT_MOVE)
                {
                    if (fromFolder)
                    {
                        m_document.RemoveSubjectFolder(subject, source);
                        m_document.RemoveSubjectRelationship(subject, source);
                    }
                    // The home follows only if the subject was dragged out of it. With home F, a
                    // move from G to H takes the subject out of G and into H, and the home stays
                    // F.
                    if (home == source)
                        m_document.SetSubjectHomeFolder(subject, targetFolder);
                }
            }
        else
            for (const ObjectID& family : block.ids)
            {
                if (!m_document.FamilyExists(family))
                    continue;
                // Same steps as for subjects, but without relationships: add the target, leave the
                // source, and move the home folder if it was the source.
                const ObjectID home = m_document.GetFamilyFolder(family);
                if (kind == FolderTarget)
                    m_document.AddFamilyFolder(family, targetFolder);
                if (effect & DROPEFFECT_MOVE)
                {
                    if (fromFolder)
                        m_document.RemoveFamilyFolder(family, source);
                    // An empty source matches an empty home, so a family without a folder that is
                    // moved onto H gets H as its home.
                    if (home == source)
                        m_document.SetFamilyFolder(family, targetFolder);
                }
            }
    }
    catch (...)
    {
        // The changes made so far stay; the subjects collected so far still join the family.
        addCollected();
        // Goes on to OnDrop, which reports it and returns FALSE.
        throw;
    }
    addCollected();
    // True also when none of the ids exist any more; it says that the drop was accepted, not that
    // something changed.
    return true;
}
