// The sort order that the details pages hand to the document for subjects and families.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <set>

/// Four sort keys applied in order. Kind 0 none, 1 a detail field or pseudo-field of the
/// sorted objects, 2 the object's folder (empty name) or a folder field, 256 and above a
/// comparison the caller supplies (kind minus 256); kinds 3 to 255 are skipped.
class CObjectsSort
{
public:
    struct Key
    {
        int kind = 0;
        QString field;
        bool ascending = true;
    };

    CObjectsSort() = default;
    virtual ~CObjectsSort();
    /// All four keys back to kind 0, empty name, ascending.
    virtual void Reset();

    std::array<Key, 4> keys{};
};

class CItemsSort : public CObjectsSort
{
};

class CFamiliesSort : public CObjectsSort
{
};

/// An ordered set of object ids (ObjectID order).
using ObjectIDSet = std::set<ObjectID, ObjectIDLess>;

/// The caller's comparison of sort keys of kind 256 and above: (a, b, kind - 256, field name).
using ObjectsCompare = std::function<int(const ObjectID&, const ObjectID&, int, const QString&)>;

/// One sort key as a sort reads it: a field of the sorted objects or of their folders (key and
/// type), a pseudo-field, or nothing noted.
struct PreparedSortKey
{
    enum What
    {
        Nothing,
        Field,
        Label,
        ImageTag,
        ImageNumber,
        Height,
        SortText,
    };
    int kind = 0;
    QString name;
    bool ascending = true;
    What what = Nothing;
    QString fieldKey;
    int32_t fieldType = 0;
};
using PreparedSort = std::array<PreparedSortKey, 4>;

/// The texts one sort reads of each object (SortTextCache.h).
class SortTextCache;
