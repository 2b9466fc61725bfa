// The rows of the student list without the list: the cached students of the selected class in
// the sorter's order with their column texts, and the rule of a click on a column header.
#pragma once

#include "folidex/data/DbInterface.h"

#include <string>
#include <vector>

struct SubjectRow
{
    std::string key;
    std::vector<std::string> texts;
};

/// The students in the order of `sorter`, each with one text per caption.
std::vector<SubjectRow> SortedSubjectRows(const DbInterface::Subjects& subjects, const SubjectSorter& sorter);

/// The sort after a click on `column` (0-based): its key (column + 1); the direction flips when
/// it is the current key and stays otherwise. False when the column has no sort role (nothing
/// changes then).
bool ApplyColumnClick(SubjectSorter& sorter, int column);
