// Fuzz target of the families' readers: the first byte picks the families list (0), one family
// record (1) or the family sets (2); what they accept must come back through a write unchanged.
#include "plenwick/document/FamiliesList.h"
#include "plenwick/document/FamilySetList.h"

#include "RoundTripFuzzInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    switch (data[0] % 3)
    {
    case 0:
        return fuzz::RoundTrip<FamiliesList>(
            data + 1, size - 1, "families", [](Archive& ar, FamiliesList& l) { l.Read(ar); },
            [](Archive& ar, const FamiliesList& l) { l.Write(ar); });
    case 1:
        return fuzz::RoundTrip<FamilyRecord>(
            data + 1, size - 1, "family",
            [](Archive& ar, FamilyRecord& r) { FamiliesList::ReadFamily(ar, r); },
            [](Archive& ar, const FamilyRecord& r) { FamiliesList::WriteFamily(ar, r); });
    default:
        return fuzz::RoundTrip<FamilySetList>(
            data + 1, size - 1, "family sets", [](Archive& ar, FamilySetList& l) { l.Read(ar); },
            [](Archive& ar, const FamilySetList& l) { l.Write(ar); });
    }
}
