// How an in-place editor starts from the character that opened it: the initial selection, the
// character fed to it, and whether Left and Right end the edit at once.
#pragma once

#include "platform/win/Types.h"

struct InPlaceStart
{
    /// The whole text is selected (else the caret is at the end).
    bool selectAll = true;
    /// The character fed as typed input (0: none); Backspace deletes the last character.
    UINT feed = 0;
    /// Left and Right end the edit until something is typed, Home or End.
    bool exitOnArrows = true;
};

/// The start of an editor opened with `startChar` (1 mouse, 32 Space or F2, 0 programmatic,
/// else the typed or ending key).
InPlaceStart InPlaceStartFor(UINT startChar);
