// The sort order that the details pages hand to the document for subjects and families.
#pragma once

#include <QString>

#include <array>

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
