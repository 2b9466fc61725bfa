// The search for the files of linked pictures that both back ends share: file names are matched
// without regard to case (a name written on Windows may differ in case from the file on disk),
// and a picture saved again under another picture extension is found by its title. Files are
// only looked at: nothing here opens, writes, moves or deletes one.
#pragma once

#include <QString>

#include <functional>

/// The extensions tried for a picture saved under another one, in this order.
inline constexpr const char* kPictureExtensions[] = {"PNG", "JPG", "JPEG"};

/// `path` when it names an existing file ("\" counts as "/"), else the file of the same folder
/// whose name equals the path's file name without regard to case; empty when neither exists
/// (or the path is empty).
QString FindExistingFileIgnoringCase(const QString& path);

/// Finds a linked picture by a stored name; empty when it finds none.
using LinkedFileFinder = std::function<QString(const QString& name)>;

/// The stored name with its title and each of kPictureExtensions in turn, skipping the name's own
/// extension (compared without regard to case): the first that `find` finds; empty when none.
QString FindWithOtherPictureExtension(const QString& name, const LinkedFileFinder& find);

/// For a picture saved again under another extension: of the stored name's title with each of
/// kPictureExtensions (none skipped), the file that `find` finds with the latest modification
/// time strictly later than that of the file `find` finds for the name itself (any time is later
/// than none); empty when no candidate is newer.
QString FindNewerPictureExtension(const QString& name, const LinkedFileFinder& find);
