// The per-job caches of the database back end's backgrounds and graphics (the picture caches
// themselves are ImageCache and GraphicsCache members of the back end).
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"
#include "shared/design/NamedGraphicValue.h"

#include <QString>
#include <QStringList>

#include <map>

/// A background as the job database holds it: its display copy (may be null), code and key.
struct BackgroundEntry
{
    BitmapPtr bitmap;
    QString code;
    QString key;
};

struct BackgroundCaches
{
    /// Every key of the job with its id; reloaded when stale.
    std::map<QString, ObjectID> keys;
    bool keysStale = true;
    /// Entries read with their picture or made by AddBackground.
    std::map<ObjectID, BackgroundEntry, ObjectIDLess> entries;

    void Reset()
    {
        keys.clear();
        keysStale = true;
        entries.clear();
    }
};

struct GraphicCaches
{
    /// Every key of the job; appended to unsorted, sorted in id order without repeats before use.
    QStringList keys;
    bool keysUnsorted = false;
    bool keysStale = true;
    /// The id of each key's row, for its auxiliary copy.
    std::map<QString, QString> ids;
    bool idsStale = true;
    /// Graphics as read from the job database, with their source path as first text.
    std::map<ObjectID, NamedGraphicValue, ObjectIDLess> records;

    void Reset()
    {
        keys.clear();
        keysUnsorted = false;
        keysStale = true;
        ids.clear();
        idsStale = true;
        records.clear();
    }
};
