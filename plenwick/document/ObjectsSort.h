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

/// The texts one sort reads of each object, each computed once for the whole sort: sorting
/// thousands of objects would otherwise expand their tag templates again for every comparison.
/// A cache lives for one sort; the job does not change while it runs.
class SortTextCache
{
public:
    /// The cached text of `id` in slot `slot`, made by `make` on first use.
    template <class Make> QString Get(int slot, const ObjectID& id, Make&& make)
    {
        QHash<QString, QString>& texts = m_texts[static_cast<size_t>(slot)];
        auto it = texts.find(id.Text());
        if (it == texts.end())
            it = texts.insert(id.Text(), make());
        return *it;
    }

    enum Slot
    {
        ShortText = 0, // the sort text, not full
        FullText = 1,
        NameKey = 2,
        FolderText = 3, // a folder's sort text, by folder id
    };

private:
    std::array<QHash<QString, QString>, 4> m_texts;
};
