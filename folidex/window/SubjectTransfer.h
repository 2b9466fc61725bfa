// Moving and copying students into another class, as dropping them on the class tree does: a
// copy gets a picture file of its own.
#pragma once

#include "folidex/data/DbInterface.h"

#include <string>
#include <vector>

/// The students a drag from the list carries: the keys of the selected rows in row order
/// (empty keys left out), then the row under the mouse when it is not selected.
std::vector<std::string> DraggedKeys(const std::vector<std::string>& rowKeys,
                                     const std::vector<long>& selected, long under);
/// Moves the student into the class `folder` (empty: out of every class).
void MoveSubject(DbInterface& db, const std::string& key, const std::string& folder);
/// Adds a copy of the student (one of the students read) to the class `folder` with all its
/// values; a picture file is copied to the file's name or "name(1).ext" ... in the images
/// folder, a missing one leaves the copy without a picture. A student not among those read is
/// not copied.
void CopySubject(DbInterface& db, const std::string& key, const std::string& folder);
/// Moves or copies the students in order; `handled` counts those done, also when one fails
/// (the error passes on and the rest are left).
void TransferSubjects(DbInterface& db, const std::vector<std::string>& keys, const std::string& folder,
                      bool copy, size_t& handled);
