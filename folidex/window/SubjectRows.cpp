/*
 * Builds the list's rows by sorting positions rather than students, and turns a header click into
 * a new sort key and direction. The iterators gathered at the start point into the caller's map,
 * so it must stay unchanged until the rows are built.
 */
#include "folidex/window/SubjectRows.h"

#include <algorithm>
#include <cstdint>

std::vector<SubjectRow> SortedSubjectRows(const DbInterface::Subjects& subjects, const SubjectSorter& sorter)
{
    std::vector<DbInterface::Subjects::const_iterator> students;
    students.reserve(subjects.size());
    for (auto it = subjects.begin(); it != subjects.end(); ++it)
        students.push_back(it);
    // The keys are made once per student and the students' places sorted by them; a collation
    // without keys compares the names each time.
    std::vector<SubjectSorter::SubjectKeys> keys(students.size());
    // One student without keys ends the loop and switches the whole sort to comparing names, so
    // the two orders are never mixed.
    bool keyed = true;
    for (size_t i = 0; i < students.size() && keyed; ++i)
        keyed = sorter.sortKeys(students[i]->second, keys[i]);
    std::vector<uint32_t> order(students.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    // Both sorts are stable: students that compare equal keep the map's order.
    if (keyed)
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return sorter.keysLess(keys[a], keys[b]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b)
                         { return sorter.less(students[a]->second, students[b]->second); });
    std::vector<SubjectRow> rows;
    rows.reserve(order.size());
    for (const uint32_t i : order)
        rows.push_back(
            SubjectRow{students[i]->first, sorter.columnTexts(students[i]->first, students[i]->second)});
    return rows;
}

bool ApplyColumnClick(SubjectSorter& sorter, int column)
{
    // Clicking column 0 while key 1 sorts ascending makes it descending; clicking column 1 next
    // selects key 2, still descending.
    const int key = column + 1;
    const bool descending = key == sorter.key() ? !sorter.descending() : sorter.descending();
    return sorter.setKey(key, descending);
}
