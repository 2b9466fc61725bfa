// The version check that every reader of a versioned record makes.
#pragma once

#include "shared/foundation/Archive.h"

/// Throws Archive::BadSchema naming `file` and `line`.
[[noreturn]] void ThrowUnknownSchema(const char* file, int line);

/// Throws Archive::BadValue naming `file` and `line`.
[[noreturn]] void ThrowDamagedSchema(const char* file, int line);

/// Reads a record's schema word from `ar` and returns it; a major (its high byte) above
/// highestMajor throws Archive::BadSchema (a newer record), a major of 0, which no version
/// writes, Archive::BadValue (a damaged one), both naming `file` and `line`.
inline WORD ReadKnownSchema(Archive& ar, const char* file, int line, int highestMajor = 1)
{
    const WORD schema = ar.ReadSchema();
    const int major = schema >> 8;
    if (major < 1)
        ThrowDamagedSchema(file, line);
    if (major > highestMajor)
        ThrowUnknownSchema(file, line);
    return schema;
}
