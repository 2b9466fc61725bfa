// The files that rows of the subjects text import name: new images, masks and backgrounds,
// looked for only inside the folders the import may read.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <QString>

#include <functional>

class CTheDocument;

/// `name` (a relative name; "\" read as "/") joined to `folder` when the result stays inside
/// the folder; empty for an absolute name, an empty one or one whose ".." parts lead out.
QString JoinInsideFolder(const QString& folder, const QString& name);

/// Whether the existing file at `path` lies inside `folder` once every symbolic link on the way
/// (the folder's own too) is followed; false for a file that does not exist.
bool StaysInsideFolder(const QString& folder, const QString& path);

/// The first existing file of: the base folder + name; the job file's folder + name; the job
/// file's folder + its title + "#images/" + name (these two only for a job with a path); the
/// document's graphic folders. Names that would lead outside these folders, by ".." or by a
/// symbolic link, are not followed.
bool FindImportFile(const CTheDocument& document, const QString& baseFolder, const QString& name,
                    QString& path);

/// Status of LoadImportBitmap.
enum class ImportLoadStatus
{
    Loaded = 1,
    Ignored = 2,
    Abort = 3,
    IgnoreAll = 5,
};

/// The question asked when a file cannot be found or opened: Abort, Retry or Ignore (IDABORT,
/// IDRETRY, IDIGNORE); `ignoreAll` is set when Ignore was chosen with Shift held.
using ImportLoadQuestion = std::function<int(const QString& text, bool& ignoreAll)>;

/// Loads the picture a row names: found and loaded gives Loaded with the bitmap and its path;
/// a failure while `ignoreAll` is set gives Ignored silently; otherwise `ask` is asked
/// "Cannot find bitmap image file <name>" or "Cannot open bitmap image file <path>".
ImportLoadStatus LoadImportBitmap(const CTheDocument& document, const QString& folder, const QString& name,
                                  bool ignoreAll, const ImportLoadQuestion& ask, BitmapPtr& bitmap,
                                  QString& path);

/// A new engine bitmap; null when the engine refuses the bitmap interface; other failures of
/// the engine raise _com_error.
BitmapPtr CreateEngineBitmap();
/// A new engine bitmap loaded from `path` (24-bit); null when the file does not load.
BitmapPtr LoadBitmapFile(const QString& path);
