// The school export's folder built beside its target and moved into place only when whole:
// files created anew and never through a link, the disk's failures that end the export with
// the system's own text, and the SQLite file system the school database is written through.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

/// A write of the export that the disk or the file system refused: the system's error number
/// and the file. It ends the whole export.
class ExportWriteError : public std::runtime_error
{
public:
    ExportWriteError(int error, const QString& path);
    int Errno() const { return m_errno; }
    const QString& Path() const { return m_path; }
    /// The system's text of the error ("No space left on device" and the like).
    QString SystemText() const;

private:
    int m_errno;
    QString m_path;
};

/// True for the errors that mean the disk or its file system failed (full, quota, read-only,
/// input/output), which end the whole export; false for the ones of one file (its name).
bool IsDiskWriteError(int error);

/// Creates the file anew (never replacing a file, never through a symbolic link) and writes
/// the bytes; 0 or the system's error number, after which nothing of the file is left.
int CreateExportFile(const QString& path, const QByteArray& bytes);

/// Tests: asked before every write of the export's files and its database with the file's
/// path; a nonzero answer fails that write with that error number.
void SetExportWriteFault(std::function<int(const QString& path)> fault);

/// The name of the SQLite file system that the school database is written through: the
/// system's default one, with the write faults above and the error number of a failed write.
const char* SchoolDbVfsName();
/// The error number of the school database's last failed write (ENOSPC for a full disk), 0
/// before any.
int SchoolDbLastWriteErrno();

/// The first symbolic link at `path` or anywhere below it (none followed), empty when none.
QString FindSymbolicLink(const QString& path);

/// What a folder holds that no export of this program writes, relative to it: empty for an
/// earlier export (its school database, set-up files, pictures, graphics and the empty
/// templates folder) and for an empty folder; for a folder without a school database, all it
/// holds.
QStringList ForeignExportEntries(const QString& folder);

/// The new export folder while it is written: a new folder beside the target, locked while
/// it lives, moved into the target's place by Commit in one step (the old folder, if any, goes
/// in the same step) and removed by Discard or the destructor otherwise. Stages that a killed
/// export left behind are removed by the next export into the same folder.
class ExportFolderStage
{
public:
    ExportFolderStage() = default;
    ~ExportFolderStage();
    ExportFolderStage(const ExportFolderStage&) = delete;
    ExportFolderStage& operator=(const ExportFolderStage&) = delete;

    /// Makes the stage for `target` (a folder that need not exist; its parent is created);
    /// empty on success, else the text to show. A target that is a symbolic link or holds one
    /// is refused, and so is one that holds anything else than an earlier export (the text
    /// names what it holds): the old folder is replaced whole.
    QString Prepare(const QString& target);
    /// The stage's folder; empty before Prepare and after Commit or Discard.
    const QString& Path() const { return m_path; }
    const QString& Target() const { return m_target; }
    /// Flushes the stage to the disk, puts it in the target's place and removes the old
    /// folder; throws ExportWriteError when it cannot, and ENOTEMPTY when the old folder has
    /// come to hold more than an earlier export meanwhile.
    void Commit();
    /// Removes the stage and everything in it.
    void Discard();
    /// The name of a path inside the stage as it will be in the target.
    QString TargetPath(const QString& stagePath) const;

    /// The name prefix of the stages in the target's parent folder.
    static const char* const StagePrefix;
    /// Tests: false skips flushing the disk before the move (what a killed program wrote is
    /// kept by the system anyway; only a power cut needs the flush). True by default.
    static void SetFlushToDisk(bool flush);

private:
    void RemoveStaleStages(const QString& parent);
    // The refusal of a target holding what no export wrote; empty when it may be replaced.
    static QString ForeignText(const QString& target);

    QString m_target;
    QString m_path;
    int m_lockFd = -1;
};
