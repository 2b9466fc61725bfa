// Fuzz target of the subject-folder relationships' reader: what it accepts must come back
// through a write unchanged.
#include "plenwick/document/ItemRelationships.h"

#include "RoundTripFuzzInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    return fuzz::RoundTrip<ItemRelationships>(
        data, size, "relationships", [](Archive& ar, ItemRelationships& r) { r.Read(ar); },
        [](Archive& ar, const ItemRelationships& r) { r.Write(ar); });
}
