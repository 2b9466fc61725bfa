/*
 * Splits page titles into tree levels, looks up items by page index and steps through the tree.
 * All walks are depth first with a parent before its children, and stepping wraps round at both
 * ends. The root passed in is only a container and is not itself returned as an item.
 */
#include "shared/controls/TreePropSheetPath.h"

namespace TreePropSheet
{

// "A::B::C" gives "A" and "B::C"; without a separator the second part is empty.
std::pair<QString, QString> SplitPagePath(const QString& path)
{
    // The search starts past position 0, so a title beginning with "::" keeps it in its
    // first level.
    int separator = -1;
    for (int at = path.indexOf(QLatin1String("::"), 1); at > 0;
         at = path.indexOf(QLatin1String("::"), at + 1))
    {
        // An odd number of backslashes escapes the separator, an even number is just escaped
        // backslashes. So "A\::B::C" splits into "A::B" and "C", and "A\\::B" into "A\" and "B".
        int backslashes = 0;
        while (at - 1 - backslashes >= 0 && path[at - 1 - backslashes] == QLatin1Char('\\'))
            ++backslashes;
        if (backslashes % 2 == 0)
        {
            separator = at;
            break;
        }
    }
    QString first = separator < 0 ? path : path.left(separator);
    const QString rest = separator < 0 ? QString() : path.mid(separator + 2);
    // Only the first level is unescaped. The rest keeps its backslashes, so it can be split again.
    first.replace(QLatin1String("\\::"), QLatin1String("::"));
    first.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return {first, rest};
}

QTreeWidgetItem* FindOrMakeTitleItem(QTreeWidgetItem* parent, const QString& path)
{
    return FindOrMakeTitleItem(parent, path, [](QTreeWidgetItem*, bool) {});
}

QTreeWidgetItem* FindPageItem(QTreeWidgetItem* root, int index)
{
    // Without this check a negative index would match an item that stores the same negative
    // number.
    if (index < 0)
        return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
    {
        QTreeWidgetItem* child = root->child(i);
        if (child->data(0, PageIndexRole).toInt() == index)
            return child;
        if (QTreeWidgetItem* found = FindPageItem(child, index))
            return found;
    }
    return nullptr;
}

namespace
{

QTreeWidgetItem* ParentOf(QTreeWidgetItem* root, QTreeWidgetItem* item)
{
    // Qt gives a null parent for top-level items, so the root stands in.
    return item->parent() != nullptr ? item->parent() : root;
}

QTreeWidgetItem* Sibling(QTreeWidgetItem* root, QTreeWidgetItem* item, int step)
{
    QTreeWidgetItem* parent = ParentOf(root, item);
    const int at = parent->indexOfChild(item) + step;
    return at >= 0 && at < parent->childCount() ? parent->child(at) : nullptr;
}

QTreeWidgetItem* LastDescendant(QTreeWidgetItem* item)
{
    while (item->childCount() > 0)
        item = item->child(item->childCount() - 1);
    return item;
}

} // namespace

QTreeWidgetItem* NextTreeItem(QTreeWidgetItem* root, QTreeWidgetItem* item)
{
    if (item == nullptr)
        return root->childCount() > 0 ? root->child(0) : nullptr;
    if (item->childCount() > 0)
        return item->child(0);
    // Climbs to the nearest ancestor with a following sibling. With A holding A1 and A2, then B,
    // the step from A2 leads to B, and from B back to A.
    for (QTreeWidgetItem* at = item; at != root && at != nullptr; at = ParentOf(root, at))
        if (QTreeWidgetItem* next = Sibling(root, at, 1))
            return next;
    return root->childCount() > 0 ? root->child(0) : nullptr;
}

QTreeWidgetItem* PreviousTreeItem(QTreeWidgetItem* root, QTreeWidgetItem* item)
{
    if (item != nullptr)
    {
        // The item before is the deepest last one under the previous sibling: from B that is A2,
        // not A.
        if (QTreeWidgetItem* previous = Sibling(root, item, -1))
            return LastDescendant(previous);
        if (item->parent() != nullptr && item->parent() != root)
            return item->parent();
    }
    return root->childCount() > 0 ? LastDescendant(root->child(root->childCount() - 1)) : nullptr;
}

} // namespace TreePropSheet
