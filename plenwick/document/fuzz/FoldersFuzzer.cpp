// Fuzz target of the folders' readers: the first byte picks the list record (even) or one
// folder record (odd); what they accept must come back through a write unchanged.
#include "plenwick/document/FoldersList.h"

#include "RoundTripFuzzInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    if (data[0] & 1)
        return fuzz::RoundTrip<FolderRecord>(
            data + 1, size - 1, "folder",
            [](Archive& ar, FolderRecord& r) { FoldersList::ReadFolder(ar, r); },
            [](Archive& ar, const FolderRecord& r) { FoldersList::WriteFolder(ar, r); });
    return fuzz::RoundTrip<FoldersList>(
        data + 1, size - 1, "folders", [](Archive& ar, FoldersList& l) { l.Read(ar); },
        [](Archive& ar, const FoldersList& l) { l.Write(ar); });
}
