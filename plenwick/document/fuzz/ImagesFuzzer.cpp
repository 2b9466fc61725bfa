// Feeds arbitrary bytes to the image record and images list readers. The first byte picks the
// reader (bit 1: the list, else one record) and the group form (bit 0).
#include "plenwick/document/ImagesList.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/MyException.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
    const bool group = (data[0] & 1) != 0;
    try
    {
        if (data[0] & 2)
        {
            ImagesList list;
            list.Read(ar, group);
            ArchiveMemory out(4000);
            list.Write(out, group);
        }
        else
        {
            ImageRecord record;
            ReadImageRecord(ar, record, group);
            record.GetAdjustments();
            ArchiveMemory out(4000);
            WriteImageRecord(out, record, group);
        }
    }
    catch (const Archive::Exception&)
    {
    }
    catch (const CMyException&)
    {
    }
    return 0;
}
