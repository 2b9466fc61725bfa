// The version check that every reader of a versioned record makes.
#include "shared/foundation/ArchiveSchema.h"

WORD ReadKnownSchema(Archive& ar, const char* file, int line, int highestMajor)
{
    const WORD schema = ar.ReadSchema();
    const int major = schema >> 8;
    if (major < 1 || major > highestMajor)
        throw Archive::BadSchema(file, line);
    return schema;
}
