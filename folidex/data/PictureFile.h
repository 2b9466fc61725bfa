// The picture files of an export's images folder, opened as outside input: the export reaches
// a school on a stick, a share or an unpacked archive, so a name from its database is used
// only as a plain name inside the images folder, never through a symbolic link, and nothing
// but a regular file of a picture's size is read.
#pragma once

#include <cstdint>
#include <string>

/// The largest picture file read: what the imaging engine reads of one file at most.
inline constexpr int64_t kMaxPictureFileBytes = int64_t(1) << 30;

/// True for a plain file name inside a folder: not empty, no "/", "\" or NUL, not "." or "..".
bool IsPlainFileName(const std::string& name);

/// Opens the file `path` read-only as a picture: never through a symbolic link in its last
/// part, never waiting for the writer of a FIFO or for a device (those, folders and every
/// other non-regular file are refused before they are opened), at most kMaxPictureFileBytes.
/// The descriptor, or -1 with errno: ENOENT missing, ELOOP a link, EINVAL not a regular file,
/// EFBIG too large, or the system's number.
int OpenPictureFile(const std::string& path);

/// The picture `name` of `folder` (any spelling of a plain name, as ResolveIgnoringCase finds
/// it) opened by OpenPictureFile; `path` becomes its full path, the one the messages name.
/// A name that is not plain is never looked up: -1 with errno ENOENT.
int OpenFolderPicture(const std::string& folder, const std::string& name, std::string& path);

/// The path through which the file open as `fd` is read again by whoever takes a path (the
/// same file, whatever has become of its name meanwhile).
std::string OpenFilePath(int fd);
