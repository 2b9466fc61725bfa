/*
 * Writes an export into a locked folder beside its target and moves it into the target's place at
 * the end. Prepare refuses a target that is or holds a link or has foreign entries, clears stages
 * left behind and makes a new one; Commit flushes, checks the target again and renames, while
 * Discard removes what was not committed. CreateExportFile and a SQLite VFS wrapped round the
 * default one do the writing, and both ask the same test fault before each write. The VFS keeps
 * its last write error in one process-wide variable that SchoolDbVfsName resets, so that error
 * must be read before the next call of it.
 */
#include "plenwick/exchange/ExportFolderStage.h"

#include "plenwick/exchange/ExchangeLogInternal.h"
#include "shared/foundation/PathFunctions.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The one fault function of the process, shared by CreateExportFile and FileWrite; empty unless
// SetExportWriteFault put one in.
std::function<int(const QString&)>& Fault()
{
    static std::function<int(const QString&)> fault;
    return fault;
}

int FaultFor(const QString& path)
{
    return Fault() ? Fault()(path) : 0;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Removal is best effort: a failure is only logged, so a caller cannot tell that something stayed
// behind. A link inside the tree is removed itself, not what it points to.
void RemoveTree(const QString& path)
{
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(Native(path).toStdString()), ec);
    if (ec)
        qCDebug(ExchangeLog) << "cannot remove" << path << QString::fromStdString(ec.message());
}

// A rename is an entry in the parent folder, so it lasts through a power cut only once that folder
// is flushed too. Failures are ignored, as the move is already done by then.
void SyncFolder(const QString& path)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

// The school database's file system: the default one, each write first asking the test fault
// and every failed write keeping its error number (SQLite's full-disk answer drops it).
int g_lastDbErrno = 0;

// SQLite sees only `base`, which must stay the first member because the casts from sqlite3_file*
// back to FaultFile rest on it. `real` points into the same block of memory, just behind this
// struct, and is not freed separately; `path` is owned and deleted by FileClose.
struct FaultFile
{
    sqlite3_file base;
    sqlite3_file* real;
    QString* path;
};

sqlite3_file* Real(sqlite3_file* f)
{
    return reinterpret_cast<FaultFile*>(f)->real;
}

int FileClose(sqlite3_file* f)
{
    auto* file = reinterpret_cast<FaultFile*>(f);
    // A real file without methods was never opened, so there is nothing to close.
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    delete file->path;
    file->path = nullptr;
    return rc;
}
// Like the other plain forwarders below, this passes the real file and not the wrapper, because
// the default methods expect their own struct behind the pointer.
int FileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int FileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    auto* file = reinterpret_cast<FaultFile*>(f);
    if (const int fault = FaultFor(*file->path))
    {
        g_lastDbErrno = fault;
        // SQLite takes its own result codes, not errno values: ENOSPC and EDQUOT become
        // SQLITE_FULL and any other fault a write error, while the exact number stays in
        // g_lastDbErrno.
        return fault == ENOSPC || fault == EDQUOT ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
    // Cleared first, so that a number left by some earlier call is not taken for the reason of
    // this write's failure.
    errno = 0;
    const int rc = file->real->pMethods->xWrite(file->real, buffer, amount, offset);
    // SQLITE_FULL is recorded as ENOSPC without looking at errno. Any other failure takes errno,
    // or EIO when the write left it at 0.
    if (rc == SQLITE_FULL)
        g_lastDbErrno = ENOSPC;
    else if (rc != SQLITE_OK)
        g_lastDbErrno = errno ? errno : EIO;
    return rc;
}
int FileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int FileSync(sqlite3_file* f, int flags)
{
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int FileLock(sqlite3_file* f, int level)
{
    return Real(f)->pMethods->xLock(Real(f), level);
}
int FileUnlock(sqlite3_file* f, int level)
{
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int FileCheckReservedLock(sqlite3_file* f, int* out)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int FileSectorSize(sqlite3_file* f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int FileDeviceCharacteristics(sqlite3_file* f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int FileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int FileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void FileShmBarrier(sqlite3_file* f)
{
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int FileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int FileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int FileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
}

// Version 3 tells SQLite that the shared-memory and the fetch methods are there. They forward
// without a check, so VfsOpen must turn away a real file whose methods are older.
const sqlite3_io_methods kFileMethods = {3,
                                         FileClose,
                                         FileRead,
                                         FileWrite,
                                         FileTruncate,
                                         FileSync,
                                         FileSize,
                                         FileLock,
                                         FileUnlock,
                                         FileCheckReservedLock,
                                         FileControl,
                                         FileSectorSize,
                                         FileDeviceCharacteristics,
                                         FileShmMap,
                                         FileShmLock,
                                         FileShmBarrier,
                                         FileShmUnmap,
                                         FileFetch,
                                         FileUnfetch};

sqlite3_vfs g_vfs;

// SchoolDbVfsName stores the wrapped VFS in pAppData before it registers g_vfs, so this is set
// whenever SQLite calls one of the methods below.
sqlite3_vfs* DefaultVfs()
{
    return static_cast<sqlite3_vfs*>(g_vfs.pAppData);
}

int VfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<FaultFile*>(f);
    // SQLite calls xClose after a failed open only if pMethods is set. It stays null until
    // everything has succeeded, so FileClose never meets a file without its `path`.
    file->base.pMethods = nullptr;
    // The real file's struct begins right behind FaultFile; szOsFile in SchoolDbVfsName reserves
    // the room for both.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = DefaultVfs()->xOpen(DefaultVfs(), name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods)
        return rc;
    // Without version 3 the fetch forwarders would call methods that the real file lacks. The real
    // file is open at this point, so it has to be closed here.
    if (file->real->pMethods->iVersion < 3)
    {
        file->real->pMethods->xClose(file->real);
        return SQLITE_CANTOPEN;
    }
    // SQLite passes a null name for temporary files; the test fault is then asked with an empty
    // path.
    file->path = new QString(name ? QString::fromUtf8(name) : QString());
    file->base.pMethods = &kFileMethods;
    return rc;
}
int VfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return DefaultVfs()->xDelete(DefaultVfs(), name, syncDir);
}
int VfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return DefaultVfs()->xAccess(DefaultVfs(), name, flags, out);
}
int VfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return DefaultVfs()->xFullPathname(DefaultVfs(), name, size, out);
}
int VfsGetLastError(sqlite3_vfs*, int size, char* text)
{
    // A recorded write error goes before the default VFS's answer, since later system calls may
    // have changed errno.
    if (g_lastDbErrno)
        return g_lastDbErrno;
    return DefaultVfs()->xGetLastError(DefaultVfs(), size, text);
}
} // namespace

ExportWriteError::ExportWriteError(int error, const QString& path)
    : std::runtime_error(QStringLiteral("Cannot write %1: %2")
                             .arg(QDir::toNativeSeparators(path), ::SystemText(error))
                             .toStdString()),
      m_errno(error), m_path(path)
{
}

QString ExportWriteError::SystemText() const
{
    return ::SystemText(m_errno);
}

// Works by exclusion: 0 and the three errors about a file's name answer false, and every other
// number answers true. ENOSPC and EROFS therefore end the export, while ENAMETOOLONG does not.
bool IsDiskWriteError(int error)
{
    // A name that this file system does not take fails only its own file.
    return error != 0 && error != ENAMETOOLONG && error != EINVAL && error != EILSEQ;
}

int CreateExportFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = Native(path);
    // O_EXCL makes the open fail with EEXIST when the name is taken. That returns before the
    // unlink below, so a file that was there already is left alone.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    qsizetype done = 0;
    // Writes at most 1 MiB at a time and asks the fault before each piece: 2.5 MiB take three
    // writes if none falls short. Empty `bytes` skip the loop and leave an empty file, with the
    // fault never asked.
    while (done < bytes.size())
    {
        if ((error = FaultFor(path)) != 0)
            break;
        const ssize_t n =
            ::write(fd, bytes.constData() + done, size_t(std::min<qsizetype>(bytes.size() - done, 1 << 20)));
        // A signal interrupted the call before anything was written, so the same piece is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write of 0 bytes sets no errno; EIO stands in for it, as going on could loop
            // forever.
            error = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // Some file systems report a failed write only on close, so its result counts too, but an
    // earlier error is kept.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        ::unlink(native.constData());
    return error;
}

void SetExportWriteFault(std::function<int(const QString& path)> fault)
{
    Fault() = std::move(fault);
}

// Registers the wrapper on the first call and resets the stored write error on every call, so it
// is to be called before a database is opened and not between a failed write and
// SchoolDbLastWriteErrno.
const char* SchoolDbVfsName()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
                       // Starts as a copy, so that the methods not replaced below remain the
                       // default's own.
                       g_vfs = *base;
                       // The struct copied here ends with the version 3 members, so a higher
                       // version must not be claimed.
                       g_vfs.iVersion = std::min(base->iVersion, 3);
                       g_vfs.szOsFile = int(sizeof(FaultFile)) + base->szOsFile;
                       g_vfs.zName = "plenwick-school";
                       g_vfs.pNext = nullptr;
                       g_vfs.pAppData = base;
                       g_vfs.xOpen = VfsOpen;
                       g_vfs.xDelete = VfsDelete;
                       g_vfs.xAccess = VfsAccess;
                       g_vfs.xFullPathname = VfsFullPathname;
                       g_vfs.xGetLastError = VfsGetLastError;
                       // The 0 registers it without making it the default: other databases of the
                       // process are not affected unless they ask for it by name.
                       sqlite3_vfs_register(&g_vfs, 0);
                   });
    g_lastDbErrno = 0;
    return g_vfs.zName;
}

int SchoolDbLastWriteErrno()
{
    return g_lastDbErrno;
}

QString FindSymbolicLink(const QString& path)
{
    namespace fs = std::filesystem;
    const fs::path root(Native(path).toStdString());
    std::error_code ec;
    // symlink_status looks at the link itself; a plain status would follow it and never report
    // one.
    if (fs::is_symlink(fs::symlink_status(root, ec)))
        return path;
    // A path that does not exist, or a plain file, has nothing below it to search.
    if (!fs::is_directory(fs::symlink_status(root, ec)))
        return QString();
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_symlink(ec))
            return QFile::decodeName(QByteArray::fromStdString(it->path().string()));
    return QString();
}

namespace
{
// Adds the entries of `folder` (relative to `root`) that an export does not write there: the
// files `file` does not take and the folders not in `folders`.
void ForeignBelow(const QDir& root, const QString& folder, const std::function<bool(const QString&)>& file,
                  const QStringList& folders, QStringList& foreign)
{
    // Hidden and System are needed so that dot files, broken links and special files are listed
    // too; without them they would be lost unnoticed when the folder is replaced. A folder that
    // does not exist gives an empty list.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
    {
        const QString name = entry.fileName();
        // A link is foreign whatever its name, and an empty `file` takes no file at all. A folder
        // is judged by its name only; the caller looks into it with a call of its own.
        const bool ours = !entry.isSymLink() && ((entry.isFile() && file && file(name)) ||
                                                 (entry.isDir() && folders.contains(name)));
        if (!ours)
            foreign << root.relativeFilePath(entry.filePath());
    }
}

std::function<bool(const QString&)> OneOf(const QStringList& names)
{
    return [names](const QString& name) { return names.contains(name); };
}
} // namespace

QStringList ForeignExportEntries(const QString& folder)
{
    QStringList foreign;
    const QDir root(folder);
    const QString viewer = root.filePath(QStringLiteral("Folidex"));
    const QFileInfo db(QDir(viewer).filePath(QStringLiteral("school.db")));
    // isFile follows links, so a link to a database has to be ruled out separately.
    if (!db.isFile() || db.isSymLink())
    {
        // Without its school database the folder is no export: whatever it holds is the user's.
        ForeignBelow(root, folder, {}, {}, foreign);
        return foreign;
    }
    // Each level is checked by its own call, and names come back relative to `root`, such as
    // "Folidex/notes.txt". Names are compared with their case: "autorun.inf" here would be
    // foreign.
    ForeignBelow(root, folder, OneOf({QStringLiteral("AUTORUN.INF")}), {QStringLiteral("Folidex")}, foreign);
    // The school database may have the side files of a viewer that ran on it.
    ForeignBelow(
        root, viewer,
        OneOf({QStringLiteral("school.db"), QStringLiteral("school.db-journal"),
               QStringLiteral("school.db-wal"), QStringLiteral("school.db-shm"), QStringLiteral("SETUP.EXE"),
               QStringLiteral("SETUP.INI"), QStringLiteral("AUTORUN.INF"), QStringLiteral("folidex.ini")}),
        {QStringLiteral("images"), QStringLiteral("graphics"), QStringLiteral("templates")}, foreign);
    // The pictures are JPEG files; the graphics keep their own names; the templates folder is
    // written empty.
    ForeignBelow(
        root, QDir(viewer).filePath(QStringLiteral("images")),
        [](const QString& name) { return name.size() > 4 && name.endsWith(QLatin1String(".jpg")); }, {},
        foreign);
    // Any plain file is accepted here, but a folder or a link in it is still foreign.
    ForeignBelow(
        root, QDir(viewer).filePath(QStringLiteral("graphics")), [](const QString&) { return true; }, {},
        foreign);
    ForeignBelow(root, QDir(viewer).filePath(QStringLiteral("templates")), {}, {}, foreign);
    return foreign;
}

// Both the naming in Prepare and the search in RemoveStaleStages use this prefix, so stages made
// under another one would no longer be found. The leading dot hides the folder.
const char* const ExportFolderStage::StagePrefix = ".Folidex-export-";

namespace
{
bool g_flushToDisk = true;
} // namespace

void ExportFolderStage::SetFlushToDisk(bool flush)
{
    g_flushToDisk = flush;
}

ExportFolderStage::~ExportFolderStage()
{
    Discard();
}

// The system drops a flock lock when its holder dies, which is how a dead export's stage is told
// from a live one. The test does not wait, and the lock is held until the tree is gone.
void ExportFolderStage::RemoveStaleStages(const QString& parent)
{
    // A stage is locked while its export lives: one that can be locked was left by a killed
    // export (or is an old folder that a killed export had already replaced).
    const QStringList names =
        QDir(parent).entryList({QString::fromLatin1(StagePrefix) + QLatin1Char('*')},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names)
    {
        const QString path = CombinePath(parent, name);
        const int fd = ::open(Native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            RemoveTree(path);
        ::close(fd);
    }
}

// Checks the target before anything is made and leaves it untouched. After an error text no stage
// exists, since Discard runs first and again if the lock fails.
QString ExportFolderStage::Prepare(const QString& target)
{
    Discard();
    // Made absolute and cleaned of "..", and of a slash at the end, so that the parent is found
    // correctly and later changes of the working folder do not matter.
    m_target = QDir::cleanPath(QDir(target).absolutePath());
    const QString parent = QFileInfo(m_target).path();
    const QString shown = QDir::toNativeSeparators(m_target);
    if (!CreateDirectoryPath(parent))
        return QStringLiteral("Unable to create directory %1").arg(QDir::toNativeSeparators(parent));
    struct stat st
    {
    };
    // lstat does not follow a link, so a target that is one is seen as such. If the call fails,
    // the target is taken as not there and the checks are skipped.
    if (::lstat(Native(m_target).constData(), &st) == 0)
    {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral(
                       "The export folder %1 is a symbolic link. The export writes nothing through "
                       "links: please remove the link or choose another folder.")
                .arg(shown);
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral("Unable to create directory %1: it is a file").arg(shown);
        const QString link = FindSymbolicLink(m_target);
        if (!link.isEmpty())
            return QStringLiteral(
                       "The export folder %1 holds the symbolic link %2. The export writes nothing "
                       "through links: please remove the link or choose another folder.")
                .arg(shown, QDir::toNativeSeparators(link));
        const QString foreign = ForeignText(m_target);
        if (!foreign.isEmpty())
            return foreign;
    }
    RemoveStaleStages(parent);
    // A new folder of a free random name, made by mkdir so that it has the mode the user's
    // umask gives (others may not write into it, so nobody else can plant links in it).
    QByteArray pattern;
    int made = -1;
    // Up to 100 names are tried, but only a name already taken leads to another try; any other
    // error would come back each time and ends the loop.
    for (int attempt = 0; attempt < 100 && made != 0; ++attempt)
    {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString name = QString::fromLatin1(StagePrefix);
        // Eight characters out of 62; the "- 1" leaves out the string's closing zero, so the index
        // runs from 0 to 61.
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        pattern = Native(CombinePath(parent, name));
        made = ::mkdir(pattern.constData(), 0777);
        if (made != 0 && errno != EEXIST)
            break;
    }
    if (made != 0)
        return QStringLiteral("Unable to create directory %1: %2").arg(shown, SystemText(errno));
    m_path = QFile::decodeName(pattern);
    // The descriptor stays open for the stage's whole life: it holds the lock that keeps other
    // exports from removing the folder, and Commit flushes the file system through it.
    m_lockFd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX) != 0)
    {
        // Saved first, because the calls in Discard may change errno.
        const int error = errno;
        Discard();
        return QStringLiteral("Unable to create directory %1: %2").arg(shown, SystemText(error));
    }
    return QString();
}

QString ExportFolderStage::ForeignText(const QString& target)
{
    const QStringList foreign = ForeignExportEntries(target);
    if (foreign.isEmpty())
        return QString();
    QStringList shown;
    // At most ten names are shown. With 13 entries the text lists ten and then "... (13 in all)";
    // with exactly ten there is no such last line.
    for (const QString& name : foreign.mid(0, 10))
        shown << QDir::toNativeSeparators(name);
    if (foreign.size() > shown.size())
        shown << QStringLiteral("... (%1 in all)").arg(foreign.size());
    return QStringLiteral("The folder %1 already exists and is not an earlier export: it holds\n\n%2\n\nAn "
                          "export replaces its folder whole, so nothing was exported and nothing in the "
                          "folder was changed. Please move these files elsewhere or choose another folder "
                          "name.")
        .arg(QDir::toNativeSeparators(target), shown.join(QLatin1Char('\n')));
}

// Swaps the stage's path at the front for the target's, so that messages name the final place:
// with the target "/a/Out", the stage's "Folidex/school.db" becomes "/a/Out/Folidex/school.db".
// Other paths, and all paths when there is no stage, come back unchanged.
QString ExportFolderStage::TargetPath(const QString& stagePath) const
{
    if (!m_path.isEmpty() && stagePath.startsWith(m_path))
        return m_target + stagePath.mid(m_path.size());
    return stagePath;
}

// Until the move has succeeded, each throw leaves m_path and the lock as they are, so that Discard
// or the destructor still removes the stage.
void ExportFolderStage::Commit()
{
    if (m_path.isEmpty())
        throw ExportWriteError(ENOENT, m_target);
    // One flush of the stage's file system puts every file of it on the disk before the move.
    if (g_flushToDisk && ::syncfs(m_lockFd) != 0)
        throw ExportWriteError(errno, m_target);

    const QByteArray stage = Native(m_path), target = Native(m_target);
    struct stat st
    {
    };
    const bool replaces = ::lstat(target.constData(), &st) == 0;
    // Files put into the folder while the export ran are not replaced either.
    if (replaces && !ForeignExportEntries(m_target).isEmpty())
        throw ExportWriteError(ENOTEMPTY, m_target);
    // One step: the old folder and the new one change places (or the new one takes a free
    // name), so that the target is at every moment either the old export or the new one.
    int rc = ::renameat2(AT_FDCWD, stage.constData(), AT_FDCWD, target.constData(),
                         replaces ? RENAME_EXCHANGE : RENAME_NOREPLACE);
    // After an exchange the old folder lies under the stage's name, so that is the path to remove
    // at the end.
    QString old = replaces ? m_path : QString();
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP))
    {
        // A file system without the exchange (FAT on a memory stick): the old folder is moved
        // aside first, which leaves a moment without a target.
        qCDebug(ExchangeLog) << "no atomic exchange here:" << SystemText(errno);
        old.clear();
        rc = 0;
        if (replaces)
        {
            old = m_path + QStringLiteral("-old");
            rc = ::rename(target.constData(), Native(old).constData());
        }
        // If the new folder cannot take the freed name, the old one is moved back. The error is
        // kept across that second rename, which may set its own.
        if (rc == 0 && (rc = ::rename(stage.constData(), target.constData())) != 0 && replaces)
        {
            const int error = errno;
            ::rename(Native(old).constData(), target.constData());
            errno = error;
        }
    }
    if (rc != 0)
        throw ExportWriteError(errno, m_target);
    ::close(m_lockFd);
    m_lockFd = -1;
    // The stage is now the target; with m_path empty, a later Discard or the destructor does not
    // touch it.
    m_path.clear();
    SyncFolder(QFileInfo(m_target).path());
    // The old export is deleted last, when the new one is in place and its parent folder has been
    // flushed.
    if (!old.isEmpty())
        RemoveTree(old);
}

// May be called at any time and more than once; without a stage it does nothing. The tree goes
// before the lock is released, so no other export starts on the same folder meanwhile.
void ExportFolderStage::Discard()
{
    if (!m_path.isEmpty())
        RemoveTree(m_path);
    m_path.clear();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}
