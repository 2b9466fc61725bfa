// Fuzz target of the job file's root records: the first byte picks the record, the rest is the
// stream. Every input must end in a record or in an archive exception, never in a crash.
#include "plenwick/jobfile/JobFileRecords.h"

#include "shared/foundation/Archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ArchiveMemory ar(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
    try
    {
        switch (data[0] % 5)
        {
        case 0:
        {
            JobHeader header;
            header.Read(ar);
            break;
        }
        case 1:
        {
            FileStamp creation;
            FileStamp last;
            JobUsage::Read(ar, creation, last);
            break;
        }
        case 2:
        {
            JobAttributes attributes;
            attributes.Read(ar);
            break;
        }
        case 3:
        {
            ImageViewMap views;
            JobImageViews::Read(ar, views);
            break;
        }
        default:
        {
            HeightSettings settings;
            JobHeightSettings::Read(ar, settings);
            break;
        }
        }
    }
    catch (const Archive::Exception&)
    {
    }
    return 0;
}
