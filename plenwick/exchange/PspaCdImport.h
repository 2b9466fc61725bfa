// A new job from a school-association CD: INDEX.TXT (one tab-separated line per student and
// picture), README.TXT (the school's values and the names of extra columns) and the pictures
// in the CD's folders, which must lie under the chosen CD folder.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

class CTheDocument;

struct PspaCdOptions
{
    /// The database job chooser: the proposed job name; sets the job and its properties.
    /// False cancels. Needed for a database back end only.
    std::function<bool(const QString& proposedName, QString& job, PropertyMap& properties)> chooseSqlJob;
    /// Busy state of the program (main window disabled, wait cursor, busy indicator): true
    /// when the new job is filled, false on every way out.
    std::function<void(bool busy)> setBusy;
    /// Shows the new job's name in the main window's title.
    std::function<void(const QString& fileName)> setTitle;
    /// Run before each line (the message pump).
    std::function<void()> pump;
};

struct PspaCdResult
{
    bool created = false;
    int subjects = 0;
    int pictures = 0;
    /// Picture paths of lines that lead outside the CD folder: refused, the subject kept.
    QStringList refused;
};

/// Creates the job; `created` as NewFromPspaCd answers. Errors of the document or the engine
/// after the job was created propagate, with the end events fired and the busy state ended.
PspaCdResult ImportPspaCd(CTheDocument& document, const QString& cdFolder, const PspaCdOptions& options = {});

/// The fields of one README.TXT line: false for a line that is not "[key] = value" or has an
/// empty key.
bool ParsePspaReadmeLine(const QString& line, QString& key, QString& value);
