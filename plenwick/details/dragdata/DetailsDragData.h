// The drag data of the details pages ("vj_hqe_ItemIDs", "vj_hqe_FamilyIDs",
// "vj_hqe_FolderIDs"): the containers the page shows, a 4-byte little-endian count, then the
// ids, each an id record. The reader trusts nothing in the block: it never reserves by the
// count and stops at the end of the data.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QByteArray>

struct DetailsDragData
{
    ObjectID folder;
    ObjectID family; // absent in the folders' block
    ObjectIDList ids;
};

/// Reads a block; `withFamily` for the subjects' and the families' blocks. False when the
/// block ends early or holds a bad record (`data` then has what was read before).
bool ReadDetailsDragData(const QByteArray& block, bool withFamily, DetailsDragData& data);
