/*
 * Shows the document's folders as a tree with check boxes under a root item "All" and reports the
 * checked ones to the owner. m_items and m_folders map between folder ids and tree items, with the
 * empty ObjectID standing for the root, and m_checked mirrors the check marks. Changes to the
 * marks go through SetChecked to keep the two in step. Document events rebuild the tree at once
 * for a new or opened file, while folder changes just mark it stale until the view is next
 * activated.
 */
#include "plenwick/match/poses/PosesFoldersView.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/ErrorReporting.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

CPosesFoldersView::CPosesFoldersView(CTheDocument& document, EventSource* application,
                                     CPosesFoldersViewOwner* owner, QWidget* parent)
    : QWidget(parent), m_document(document), m_application(application), m_owner(owner)
{
    setObjectName(QStringLiteral("PosesFoldersView"));
}

CPosesFoldersView::~CPosesFoldersView() = default;

bool CPosesFoldersView::Create()
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree101"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setDragEnabled(false);
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPointSize(8);
    m_tree->setFont(font);
    // Mouse presses arrive at the viewport and key presses at the tree itself, so eventFilter has
    // to watch both.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    if (m_application)
        m_application->Connect(this);
    // Connected after the tree is made, because OnEvent builds items in it.
    m_document.Connect(this);
    m_tree->setGeometry(rect());
    if (m_document.IsOpen())
    {
        Build();
        // Starts with everything checked, but without calling the owner.
        Toggle(m_root, false);
    }
    return true;
}

void CPosesFoldersView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_tree)
        m_tree->setGeometry(rect());
}

void CPosesFoldersView::SetActive(bool active)
{
    CActive::SetActive(active);
    if (active && m_stale)
    {
        m_tree->setUpdatesEnabled(false);
        Rebuild();
        m_tree->setUpdatesEnabled(true);
    }
}

QTreeWidgetItem* CPosesFoldersView::ItemOf(const ObjectID& folder) const
{
    const auto it = m_items.find(folder);
    return it == m_items.end() ? nullptr : it->second;
}

// A null item counts as unchecked, so IsAllChecked is false while there is no root.
bool CPosesFoldersView::IsChecked(QTreeWidgetItem* item) const
{
    return item && item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool CPosesFoldersView::IsAllChecked() const
{
    return IsChecked(m_root);
}

// The item must already be in m_folders: operator[] would otherwise give an empty id, which is the
// root's, and change the entry for "All".
void CPosesFoldersView::SetChecked(QTreeWidgetItem* item, bool checked)
{
    item->setData(0, Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
    if (checked)
        m_checked.insert(m_folders[item]);
    else
        m_checked.erase(m_folders[item]);
}

void CPosesFoldersView::CheckSubtree(QTreeWidgetItem* item)
{
    SetChecked(item, true);
    for (int i = 0; i < item->childCount(); ++i)
        CheckSubtree(item->child(i));
}

void CPosesFoldersView::Fill(QTreeWidgetItem* parent, const ObjectID& folder)
{
    for (const ObjectID& child : m_document.GetChildFolders(folder))
    {
        auto* item = new QTreeWidgetItem(parent, QStringList{m_document.GetFolderName(child)});
        // Without Qt::ItemIsUserCheckable the box is drawn but Qt does not toggle it, so the marks
        // change through this class alone and m_checked stays correct.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(0, Qt::CheckStateRole, Qt::Unchecked);
        m_items[child] = item;
        m_folders[item] = child;
        Fill(item, child);
        // Sorting moves the items within their parent but does not recreate them, so the pointers
        // in both maps stay good.
        parent->sortChildren(0, Qt::AscendingOrder);
    }
}

void CPosesFoldersView::Build()
{
    m_root = new QTreeWidgetItem(m_tree, QStringList{QStringLiteral("All")});
    m_root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m_root->setData(0, Qt::CheckStateRole, Qt::Unchecked);
    m_items[ObjectID()] = m_root;
    m_folders[m_root] = ObjectID();
    if (m_document.IsOpen())
        Fill(m_root, ObjectID());
    m_root->setExpanded(true);
}

// Forgets the pointers before clear() deletes the items behind them. m_checked is left alone,
// since Rebuild still needs it.
void CPosesFoldersView::Empty()
{
    m_items.clear();
    m_folders.clear();
    m_root = nullptr;
    if (m_tree)
        m_tree->clear();
}

// With the root unchecked its empty id is not in m_checked, so OnFoldersChosen receives real
// folders only.
void CPosesFoldersView::NotifyOwner()
{
    if (!m_owner)
        return;
    if (IsAllChecked())
        m_owner->OnAllFoldersChosen();
    else
        m_owner->OnFoldersChosen(m_checked);
}

// Checking an item takes its whole subtree along; unchecking takes the item alone, plus the root,
// as "All" no longer holds. With All, A and its child A1 checked, a click on A1 leaves just A
// checked. Checking every folder one by one does not check the root.
void CPosesFoldersView::Toggle(QTreeWidgetItem* item, bool report)
{
    if (!item)
        return;
    if (!IsChecked(item))
        CheckSubtree(item);
    else
    {
        SetChecked(item, false);
        if (item != m_root && IsChecked(m_root))
            SetChecked(m_root, false);
    }
    if (report)
        NotifyOwner();
}

void CPosesFoldersView::CheckOnly(QTreeWidgetItem* item)
{
    if (!item || !m_root)
        return;
    SetChecked(m_root, false);
    // A std::function, because the lambda has to call itself for the deeper levels.
    std::function<void(QTreeWidgetItem*)> uncheck = [&](QTreeWidgetItem* parent)
    {
        for (int i = 0; i < parent->childCount(); ++i)
        {
            SetChecked(parent->child(i), false);
            uncheck(parent->child(i));
        }
    };
    uncheck(m_root);
    CheckSubtree(item);
    NotifyOwner();
}

// Rebuilds the tree from the document and carries the checks over by folder id. Ids that no longer
// exist find no item and drop out, and a folder added under a checked one comes in checked.
void CPosesFoldersView::Rebuild()
{
    Empty();
    // Copied and then cleared, because checking the new items fills m_checked again.
    const FolderIdSet old = m_checked;
    m_checked.clear();
    Build();
    // Build leaves the root unchecked, so this Toggle turns everything on, new folders included.
    if (old.count(ObjectID()))
        Toggle(m_root, true);
    else
    {
        for (const ObjectID& folder : old)
            if (QTreeWidgetItem* item = ItemOf(folder))
                CheckSubtree(item);
        NotifyOwner();
    }
    m_stale = false;
}

void CPosesFoldersView::SelectAll()
{
    if (!m_root)
        return;
    m_tree->setCurrentItem(m_root);
    CheckOnly(m_root);
}

// An id without an item changes nothing; the empty id acts like SelectAll.
void CPosesFoldersView::SelectFolder(const ObjectID& folder)
{
    if (QTreeWidgetItem* item = ItemOf(folder))
    {
        m_tree->setCurrentItem(item);
        CheckOnly(item);
    }
}

// Splits a left click by position: on the box it toggles the item, to the right of it the item
// becomes the only checked subtree, and to the left, where the expand arrow sits, the tree handles
// it as usual. Returning true keeps the event from the tree.
bool CPosesFoldersView::eventFilter(QObject* watched, QEvent* event)
{
    try
    {
        if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress)
        {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = m_tree->itemAt(mouse->pos());
            if (!item || mouse->button() != Qt::LeftButton)
                return false;
            const QRect rect = m_tree->visualItemRect(item);
            QStyleOptionViewItem option;
            option.initFrom(m_tree);
            option.rect = rect;
            option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            option.text = item->text(0);
            option.font = m_tree->font();
            // Asks the style where it draws the check box, so the hit test follows the current
            // look.
            const QRect check =
                m_tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_tree);
            if (check.contains(mouse->pos()))
            {
                Toggle(item, true);
                return true;
            }
            if (mouse->pos().x() >= check.right())
            {
                m_tree->setCurrentItem(item);
                CheckOnly(item);
                return true;
            }
        }
        else if (watched == m_tree && event->type() == QEvent::KeyPress)
        {
            // The space key is not an incremental search while an item is selected.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && m_tree->currentItem())
                return true;
        }
    }
    catch (...)
    {
        ReportCurrentException();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

int CPosesFoldersView::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
    {
        Empty();
        // Folder ids of the previous document must not carry over into the new tree.
        m_checked.clear();
        Build();
        Toggle(m_root, true);
    }
    else if (dynamic_cast<const FileClosingEvent*>(event))
    {
        // Empties the view without telling the owner.
        m_checked.clear();
        Empty();
    }
    else if (dynamic_cast<const AddFolderEvent*>(event) || dynamic_cast<const RemoveFolderEvent*>(event) ||
             dynamic_cast<const RenameFolderEvent*>(event) || dynamic_cast<const MoveFolderEvent*>(event))
        m_stale = true;
    return 0;
}
