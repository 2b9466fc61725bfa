// File and folder names: splitting, joining and cleaning paths, and creating folder chains.
// "\" and "/" are both separators (paths stored by Windows builds use "\"); separators the
// functions add are "/", and paths are handed to the system with "\" turned into "/".
#pragma once

#include <QString>

/// The folder of the running program, without a trailing separator ("/" for the root).
QString ProgramFolder();
/// The text before the last "\", "/" or ":" found after the first character; "/" for a path
/// whose only separator is its leading "/"; empty otherwise.
QString FolderOf(const QString& path);
/// The text after the last "\", "/" or ":" that is not the last character; the whole text
/// when there is none.
QString FileNameOf(const QString& path);
/// The file name without folders and without its last extension; a name that begins with its
/// only dot keeps it.
QString FileTitleOf(const QString& path);
/// The text after the last "." of the file name; empty when the name has none.
QString FileExtensionOf(const QString& path);
/// Appends "/" unless the text is empty or already ends with "\" or "/".
QString AddTrailingSeparator(const QString& path);
/// Removes one trailing "\" or "/".
QString RemoveTrailingSeparator(const QString& path);
/// Joins two parts with exactly one separator ("/" when neither has one at the seam); either
/// part empty gives the other.
QString CombinePath(const QString& first, const QString& second);
/// Replaces `path` by its absolute, cleaned form; false and `path` unchanged when it is empty.
bool ExpandFullPath(QString& path);
/// Each of " \ / : | > < ? * becomes "_".
QString MakeValidFileName(const QString& name);
/// Creates every missing folder of `path` (mode 0777 less the umask). False when one cannot be
/// made, or for a "\\server" path without a separator after the server name.
bool CreateDirectoryPath(const QString& path);
/// `path` as the system takes it: every "\" becomes "/".
QString ToSystemPath(const QString& path);
