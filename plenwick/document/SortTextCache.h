// The cache of one sort of subjects, families or folders.
#pragma once

#include "plenwick/document/ObjectsSort.h"
#include "plenwick/document/SortText.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

/// An object being sorted, with its number in the sort's SortTextCache.
struct SortItem
{
    ObjectID id;
    int index = 0;
};

/// The texts one sort reads of each object, each computed once for the whole sort and kept
/// with its collation key, so that a comparison compares keys: sorting thousands of objects
/// would otherwise expand their tag templates and collate their texts again for every
/// comparison. The sorted objects are numbered, so a comparison finds their keys by index. A
/// cache lives for one sort; the job does not change while it runs.
class SortTextCache
{
public:
    enum Slot
    {
        ShortText = 0, // the sort text, not full
        FullText = 1,
        NameKey = 2,
        SlotCount = 3,
    };

    /// The objects of `ids` in set order, numbered.
    std::vector<SortItem> Number(const ObjectIDSet& ids);
    /// `id` with its number, numbered on first use.
    SortItem Item(const ObjectID& id);

    /// The collation key of the text in `slot` of the object numbered `index`, made from
    /// `make()` on first use. The reference stays valid until the next object is numbered.
    template <class Make> const QCollatorSortKey& Key(Slot slot, int index, Make&& make)
    {
        std::optional<QCollatorSortKey>& key = m_keys[static_cast<size_t>(slot)][static_cast<size_t>(index)];
        if (!key)
            key.emplace(MakeCollationKey(make()));
        return *key;
    }

    /// The text in `slot` of the object numbered `index`, made by `make()` on first use.
    template <class Make> const QString& Text(Slot slot, int index, Make&& make)
    {
        std::optional<QString>& text = m_texts[static_cast<size_t>(slot)][static_cast<size_t>(index)];
        if (!text)
            text.emplace(make());
        return *text;
    }

    /// Whether the object numbered `index` exists, asked of `exists()` on first use.
    template <class Ask> bool Exists(int index, Ask&& exists)
    {
        int8_t& known = m_exists[static_cast<size_t>(index)];
        if (known < 0)
            known = exists() ? 1 : 0;
        return known != 0;
    }

    /// The collation key of the sort text of `folder` (a folder of the sorted objects, which
    /// are not numbered themselves), made from `make()` on first use.
    template <class Make> QCollatorSortKey FolderKey(const ObjectID& folder, Make&& make)
    {
        auto it = m_folderKeys.constFind(folder.Text());
        if (it == m_folderKeys.constEnd())
            it = m_folderKeys.insert(folder.Text(), MakeCollationKey(make()));
        return *it;
    }

    /// The home folder of the object numbered `index` as a comparison by folders needs it: its
    /// id, whether it is set and exists, and the number of its sort text's key. Worked out by
    /// `folder()` and `exists(id)` on first use.
    struct HomeFolder
    {
        ObjectID id;
        bool usable = false;
        int key = -1; // in FolderKeyAt, -1 until first asked
    };
    template <class Folder, class Exists> HomeFolder& Home(int index, Folder&& folder, Exists&& exists)
    {
        std::optional<HomeFolder>& home = m_homes[static_cast<size_t>(index)];
        if (!home)
        {
            HomeFolder made;
            made.id = folder();
            made.usable = !made.id.IsEmpty() && exists(made.id);
            home.emplace(std::move(made));
        }
        return *home;
    }
    /// The collation key of the sort text of a home folder, made from `make()` once per folder.
    template <class Make> const QCollatorSortKey& HomeFolderKey(HomeFolder& home, Make&& make)
    {
        if (home.key < 0)
        {
            auto it = m_folderKeyIndex.constFind(home.id.Text());
            if (it == m_folderKeyIndex.constEnd())
            {
                m_folderKeyList.push_back(MakeCollationKey(make()));
                it = m_folderKeyIndex.insert(home.id.Text(), int(m_folderKeyList.size()) - 1);
            }
            home.key = *it;
        }
        return m_folderKeyList[static_cast<size_t>(home.key)];
    }

private:
    int Add();

    QHash<QString, int> m_index;
    std::array<std::vector<std::optional<QCollatorSortKey>>, SlotCount> m_keys;
    std::array<std::vector<std::optional<QString>>, SlotCount> m_texts;
    std::vector<int8_t> m_exists; // -1 not asked yet, else 0 or 1
    QHash<QString, QCollatorSortKey> m_folderKeys;
    std::vector<std::optional<HomeFolder>> m_homes;
    QHash<QString, int> m_folderKeyIndex;
    std::deque<QCollatorSortKey> m_folderKeyList; // stable references
};
