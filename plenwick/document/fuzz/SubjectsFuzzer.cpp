// Fuzz target of the subjects' readers: the first byte picks the list record (even) or one
// subject record (odd); what they accept must come back through a write unchanged.
#include "plenwick/document/ItemsList.h"

#include "RoundTripFuzzInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    if (data[0] & 1)
        return fuzz::RoundTrip<SubjectRecord>(
            data + 1, size - 1, "subject", [](Archive& ar, SubjectRecord& r) { ItemsList::ReadItem(ar, r); },
            [](Archive& ar, const SubjectRecord& r) { ItemsList::WriteItem(ar, r); });
    return fuzz::RoundTrip<ItemsList>(
        data + 1, size - 1, "subjects", [](Archive& ar, ItemsList& l) { l.Read(ar); },
        [](Archive& ar, const ItemsList& l) { l.Write(ar); });
}
