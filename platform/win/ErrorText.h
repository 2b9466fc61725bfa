// The system's message texts for HRESULTs and Win32 error numbers (what FormatMessage gives
// from the system's table), as a fixed table of the codes the program uses.
#pragma once

#include "platform/win/Types.h"

#include <string>

/// The system's text for `code` (an HRESULT, or a Win32 error number, which is looked up as
/// HRESULT_FROM_WIN32 of it) with its trailing line break; false and `text` emptied when the
/// system has no text for it.
bool SystemMessageText(DWORD code, std::u16string& text);
