// The version check that every reader of a versioned record makes.
#pragma once

#include "shared/foundation/Archive.h"

/// Reads a record's schema word from `ar` and returns it; a major (its high byte) outside
/// [1, highestMajor] throws Archive::BadSchema naming `file` and `line`.
WORD ReadKnownSchema(Archive& ar, const char* file, int line, int highestMajor = 1);
