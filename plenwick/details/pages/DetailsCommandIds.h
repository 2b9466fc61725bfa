// The command ids of the Details mode's grid pages (menu 510 and its accelerators).
#pragma once

#include "shared/window/WinDefs.h"

namespace DetailsCommand
{
constexpr UINT Copy = 57634;
constexpr UINT Cut = 57635;
constexpr UINT Paste = 57637;
constexpr UINT SelectAll = 57642;
constexpr UINT Delete = 32811;
constexpr UINT Columns = 32818;
constexpr UINT SetHomeFolder = 34003;
constexpr UINT CreateForUnmatched = 34005;
constexpr UINT DeleteWithImages = 34007;
constexpr UINT Duplicate = 34008;
constexpr UINT DuplicateWithImages = 34009;
constexpr UINT SetResponsible = 34010;
constexpr UINT CopyKey = 34922;
constexpr UINT Retouching = 35249;
constexpr UINT DoubleEntry = 35286;
constexpr UINT PopulateField = 35304;
constexpr UINT ChangeCase = 35316;
constexpr UINT UniqueKeys = 35402;
/// Edit > "Show pass&words": the password fields of the pages and the list shown in clear.
constexpr UINT ShowPasswords = 35451;
} // namespace DetailsCommand
