/*
 * Fills a tree with the document's folders and hands back the ID of the current entry. Each tree
 * item carries its folder's ID as text in the user role, and accept() turns that text back into an
 * ObjectID, so equal folder names do no harm. The tree is built completely in the constructor and
 * not refreshed afterwards.
 */
#include "plenwick/details/pages/FolderSelectDlg.h"

#include "plenwick/document/TheDocument.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

// `chosen` starts as the preselected folder and still holds it after Cancel, so the caller must
// look at the dialog's result.
CFolderSelectDlg::CFolderSelectDlg(CTheDocument& document, const ObjectID& preselected, QWidget* parent,
                                   bool withNone)
    : QDialog(parent), chosen(preselected)
{
    setObjectName(QStringLiteral("dialog677"));
    setWindowTitle(QStringLiteral("Select Folder"));
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree3016"));
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QTreeWidgetItem* selected = nullptr;
    if (withNone)
    {
        auto* none = new QTreeWidgetItem(m_tree, QStringList{QStringLiteral("[none]")});
        none->setData(0, Qt::UserRole, QString());
        if (preselected.IsEmpty())
            selected = none;
    }
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    // Builds one level and calls itself for the level below, which is why it is a named
    // std::function. The items are created without a parent, so that they can be sorted before
    // they join the tree.
    std::function<void(const ObjectID&, QTreeWidgetItem*)> addChildren =
        [&](const ObjectID& parentFolder, QTreeWidgetItem* parentItem)
    {
        std::vector<QTreeWidgetItem*> items;
        for (const ObjectID& folder : document.GetChildFolders(parentFolder))
        {
            auto* item = new QTreeWidgetItem(QStringList{document.GetFolderName(folder)});
            item->setIcon(0, folderIcon);
            item->setData(0, Qt::UserRole, folder.Text());
            if (folder == preselected)
                selected = item;
            items.push_back(item);
            addChildren(folder, item);
        }
        // The comparison is by character code, so "Zebra" comes before "alpha". Folders of equal
        // name keep the document's order.
        std::stable_sort(items.begin(), items.end(),
                         [](const QTreeWidgetItem* a, const QTreeWidgetItem* b)
                         { return a->text(0) < b->text(0); });
        for (QTreeWidgetItem* item : items)
        {
            if (parentItem)
                parentItem->addChild(item);
            else
                m_tree->addTopLevelItem(item);
        }
    };
    addChildren(ObjectID(), nullptr);
    m_tree->expandAll();
    if (selected)
    {
        // Possible only after the whole tree is built, since an item must belong to the tree to
        // become its current one.
        m_tree->setCurrentItem(selected);
        m_tree->setFocus();
    }
    else
        buttons->button(QDialogButtonBox::Cancel)->setFocus();
    auto update = [this] { m_ok->setEnabled(m_tree->currentItem() != nullptr); };
    connect(m_tree, &QTreeWidget::currentItemChanged, this, update);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // The current item was set before the signal was connected, so the OK button needs this first
    // update.
    update();
}

void CFolderSelectDlg::accept()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    // Without a current item there is nothing to return, and the dialog stays open.
    if (!item)
        return;
    chosen = ObjectID(item->data(0, Qt::UserRole).toString());
    QDialog::accept();
}
