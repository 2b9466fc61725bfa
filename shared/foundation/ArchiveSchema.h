// The version check that every reader of a versioned record makes.
#pragma once

#include "shared/foundation/Archive.h"

/// Throws Archive::BadSchema naming `file` and `line`.
[[noreturn]] void ThrowUnknownSchema(const char* file, int line);

/// Reads a record's schema word from `ar` and returns it; a major (its high byte) outside
/// [1, highestMajor] throws Archive::BadSchema naming `file` and `line`.
inline WORD ReadKnownSchema(Archive& ar, const char* file, int line, int highestMajor = 1)
{
    const WORD schema = ar.ReadSchema();
    const int major = schema >> 8;
    if (major < 1 || major > highestMajor)
        ThrowUnknownSchema(file, line);
    return schema;
}
