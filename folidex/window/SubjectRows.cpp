#include "folidex/window/SubjectRows.h"

#include <algorithm>

std::vector<SubjectRow> SortedSubjectRows(const DbInterface::Subjects& subjects, const SubjectSorter& sorter)
{
    std::vector<DbInterface::Subjects::const_iterator> order;
    order.reserve(subjects.size());
    for (auto it = subjects.begin(); it != subjects.end(); ++it)
        order.push_back(it);
    std::stable_sort(order.begin(), order.end(),
                     [&sorter](const auto& a, const auto& b) { return sorter.less(a->second, b->second); });
    std::vector<SubjectRow> rows;
    rows.reserve(order.size());
    for (const auto& it : order)
        rows.push_back(SubjectRow{it->first, sorter.columnTexts(it->first, it->second)});
    return rows;
}

bool ApplyColumnClick(SubjectSorter& sorter, int column)
{
    const int key = column + 1;
    const bool descending = key == sorter.key() ? !sorter.descending() : sorter.descending();
    return sorter.setKey(key, descending);
}
