// Private helpers of MatchTable: the one way its errors are thrown.
#pragma once

#include "platform/win/HResult.h"

namespace match_table
{
/// Throws CMyException for `hr` with its code name, the source name "MatchTable" and `line`.
[[noreturn]] void Fail(HRESULT hr, int line);
} // namespace match_table
