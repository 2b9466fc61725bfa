// The page tree of the tree property sheet without its window: titles split into levels at
// "::" (with backslash escapes), the items found or made for a title, and Ctrl+Tab order.
#pragma once

#include <QString>

#include <utility>

class QTreeWidgetItem;

namespace TreePropSheet
{

/// The role under which an item keeps its page index (-1 for a heading without a page).
inline constexpr int PageIndexRole = 0x0100; // Qt::UserRole

/// Splits off the first level: the first "::" preceded by an even number of backslashes ends
/// it; in the first level "\::" becomes "::" and "\\" becomes "\". Without such a separator the
/// whole path is the first level and the rest is empty.
std::pair<QString, QString> SplitPagePath(const QString& path);

/// The item of a title below `parent`: the first child whose text equals the first level, else
/// a new heading child (page index -1); the search goes on below it with the rest. `made` is
/// called for every item made, with whether more levels follow it.
template <typename Made>
QTreeWidgetItem* FindOrMakeTitleItem(QTreeWidgetItem* parent, const QString& path, Made made);

/// The same without a call-back.
QTreeWidgetItem* FindOrMakeTitleItem(QTreeWidgetItem* parent, const QString& path);

/// The item of page `index` by a depth-first search below `root`; null when none has it.
QTreeWidgetItem* FindPageItem(QTreeWidgetItem* root, int index);

/// Ctrl+Tab: the first child, else the next sibling, else the next sibling of the nearest
/// ancestor that has one, else the first root item. `root` is the tree's invisible root.
QTreeWidgetItem* NextTreeItem(QTreeWidgetItem* root, QTreeWidgetItem* item);

/// Ctrl+Shift+Tab: the previous sibling's last descendant, else the parent; from the first
/// item the last descendant of the last root item.
QTreeWidgetItem* PreviousTreeItem(QTreeWidgetItem* root, QTreeWidgetItem* item);

} // namespace TreePropSheet

#include <QTreeWidgetItem>

template <typename Made>
QTreeWidgetItem* TreePropSheet::FindOrMakeTitleItem(QTreeWidgetItem* parent, const QString& path, Made made)
{
    const auto [first, rest] = SplitPagePath(path);
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < parent->childCount() && item == nullptr; ++i)
        if (parent->child(i)->text(0) == first)
            item = parent->child(i);
    if (item == nullptr)
    {
        item = new QTreeWidgetItem(parent, QStringList(first));
        item->setData(0, PageIndexRole, -1);
        made(item, !rest.isEmpty());
    }
    return rest.isEmpty() ? item : FindOrMakeTitleItem(item, rest, made);
}
