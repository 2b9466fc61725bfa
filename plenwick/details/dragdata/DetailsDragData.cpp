/*
 * Parses a block front to back through a memory archive, whose exception at the end of the data
 * also ends the loop when the count is too high.
 */
#include "plenwick/details/dragdata/DetailsDragData.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveMemory.h"

bool ReadDetailsDragData(const QByteArray& block, bool withFamily, DetailsDragData& data)
{
    data = DetailsDragData();
    // The archive takes a writable pointer, so it works on a private copy.
    QByteArray copy = block;
    ArchiveMemory ar(copy.data(), copy.size());
    try
    {
        ObjectID::Read(ar, data.folder);
        if (withFamily)
            ObjectID::Read(ar, data.family);
        uint32_t count = 0;
        ar.ReadValue(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            ObjectID id;
            ObjectID::Read(ar, id);
            data.ids.append(id);
        }
    }
    catch (...)
    {
        return false;
    }
    return true;
}
