// Profile paths: the colour folder, the installed RGB profiles, and the tidying, completion and
// shortening of profile paths. Stored paths may still be Windows paths of old settings: their
// drive-letter and UNC forms are classified as absolute.
#pragma once

#include <string>
#include <vector>

/// The colour folder that relative profile names are taken from ("icc" under $XDG_DATA_HOME,
/// else ~/.local/share). False and empty when there is none.
bool GetColorDirectory(std::u16string& folder);

/// The full paths of the installed "*.icc" and "*.icm" files whose header says data colour space
/// 'RGB ', from every profile folder (sub-folders included, each folder visited once), sorted
/// within each folder. False only when no folder can be named.
bool EnumRgbColorProfiles(std::vector<std::u16string>& paths);

/// Classifies a path: 0 invalid (ERROR_INVALID_NAME set), -1 absolute, 1 relative or empty.
/// Absolute: a leading '/', a drive letter with a separator ("C:\"), a UNC path ("\\server\s"),
/// or "\\?\" (returned at once, untouched). Invalid: a leading ':' or a single leading '\', a
/// second character ':' after a non-letter or without a following separator, a UNC path shorter
/// than 5 characters or with a third separator, "\\?" without a separator after it.
/// `fixSeparators` turns every '\' into '/' and collapses runs of '/' (a UNC path keeps its two
/// leading ones); `trimTrailing` removes trailing separators.
int NormalizeProfilePath(std::u16string& path, bool fixSeparators, bool trimTrailing);

/// The path relative to the colour folder when it lies inside it (a separator must follow the
/// folder), else the tidied absolute path; relative paths are left as they are. False for an
/// invalid path (ERROR_INVALID_NAME) or when there is no colour folder.
bool MakeProfilePathRelative(std::u16string& path);
