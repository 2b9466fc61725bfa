// The masks of a database job that its back end keeps between operations: the content keys of
// the job's masks and the records read so far.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <QString>

#include <map>

/// One Masks row: the 8-bit copy (may be none), the code and the content key.
struct MaskRecord
{
    BitmapPtr bitmap;
    QString code;
    QString key;
};

struct MaskCaches
{
    /// Content key to mask id (case-sensitive), read again while `keysStale`.
    std::map<QString, QString> keys;
    bool keysStale = true;
    /// The records read or written, unknown ids included (with nothing in them).
    std::map<ObjectID, MaskRecord, ObjectIDLess> records;

    void Reset()
    {
        keys.clear();
        keysStale = true;
        records.clear();
    }
};
