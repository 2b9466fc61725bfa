// The version check that every reader of a versioned record makes.
#include "shared/foundation/ArchiveSchema.h"

void ThrowUnknownSchema(const char* file, int line)
{
    throw Archive::BadSchema(file, line);
}

void ThrowDamagedSchema(const char* file, int line)
{
    throw Archive::BadValue(file, line);
}
