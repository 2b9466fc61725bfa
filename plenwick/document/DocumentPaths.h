// Tests on path texts that both back ends use when they look for linked pictures and graphic
// files. "\" and "/" count alike, since paths stored by Windows builds use "\".
#pragma once

#include <QString>

/// True for a path that names its place without a current folder: one leading "/" (a path of
/// this system), two leading separators (a server share), or a drive letter, ":" and a
/// separator ("C:\..."). False for the empty text and for relative paths.
bool IsAbsolutePath(const QString& path);
/// True for a drive letter and ":" followed by nothing or by a relative part ("C:", "C:x"):
/// the path is relative to a drive's current folder, which has no meaning here.
bool IsDriveRelativePath(const QString& path);
/// True for a server name without a share: two leading separators followed by the end, by a
/// separator, by a name with no separator after it, or by a name whose separator is doubled
/// ("\\server", "\\server\", "\\server\\x"). False for "\\server\share" and for any path
/// without two leading separators.
bool IsUncServerOnly(const QString& path);
/// Removes a leading "." that is followed by the end or by separators, with all those
/// separators: "." and ".\" give "", ".\\name" gives "name"; "..\name" and ".name" stay.
QString StripDotPrefix(const QString& path);
/// True for a path that only a Windows system can reach: a drive letter and ":" ("C:\x",
/// "C:x") or two leading separators (a server share).
bool IsWindowsOnlyPath(const QString& path);
