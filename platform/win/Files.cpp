// Paths, temporary files, moves and deletes over POSIX calls.
#include "platform/win/Files.h"

#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "platform/win/Random.h"
#include "platform/win/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Implements Windows-style path, temporary-file, move and delete calls on POSIX system calls.
// Names arrive as UTF-16 with either slash and go through ToNativePath before the system sees
// them; a failing errno becomes the thread's last error. Both temporary-file functions share
// CreateUnique. MoveFileExW tries a rename first, and when the two names lie on different file
// systems it goes through CopyBeside and a second rename. The only shared state is the move
// observer, told after each successful rename or folder sync.
std::u16string ToSlashPath(std::u16string_view path)
{
    std::u16string result(path);
    for (char16_t& c : result)
        if (c == u'\\')
            c = u'/';
    return result;
}

std::u16string ToBackslashPath(std::u16string_view path)
{
    std::u16string result(path);
    for (char16_t& c : result)
        if (c == u'/')
            c = u'\\';
    return result;
}

std::string ToNativePath(std::u16string_view path)
{
    return Utf16ToUtf8(ToSlashPath(path));
}

std::u16string FromNativePath(std::string_view path)
{
    return Utf8ToUtf16(path);
}

// The other object lets go of its descriptor before Reset closes the one held here, so a
// descriptor has one owner throughout.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

// Leaves -1 behind, so the destructor closes nothing; closing the returned descriptor is now up to
// the caller.
int UniqueFd::Release() noexcept
{
    return std::exchange(m_fd, -1);
}

void UniqueFd::Reset(int fd) noexcept
{
    // Descriptor 0 is valid, so emptiness is tested as a negative number.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

namespace
{
bool IsFolder(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // examined counts as none.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::u16string FolderWithSeparator(std::u16string_view folder)
{
    std::u16string result = ToSlashPath(folder);
    // An empty folder stays empty; adding the separator would turn it into the root "/".
    if (!result.empty() && result.back() != u'/')
        result.push_back(u'/');
    return result;
}

std::u16string TempName(std::u16string_view folder, std::u16string_view prefix, UINT number)
{
    char digits[16];
    // Only the low 16 bits are used, without zero padding: folder "/tmp", prefix "report" and
    // number 0x1001F give "/tmp/rep1F.TMP".
    std::snprintf(digits, sizeof digits, "%X", number & 0xFFFFu);
    return FolderWithSeparator(folder) + std::u16string(prefix.substr(0, 3)) + Utf8ToUtf16(digits) + u".TMP";
}

// Creates the first free name from a random start; the number used, or 0 with the last error.
UINT CreateUnique(std::u16string_view folder, std::u16string_view prefix, std::u16string& path, UniqueFd& fd)
{
    path.clear();
    std::u16string base = folder.empty() ? std::u16string() : std::u16string(folder);
    // Reached with an empty folder only from CreateTempFile, since GetTempFileNameW refuses one
    // earlier. GetTempPathW has already set the last error when it returns 0.
    if (base.empty() && GetTempPathW(base) == 0)
        return 0;
    uint16_t start = 0;
    GenRandomBytes(&start, sizeof start);
    // The 0xFFFF attempts visit each number from 1 to 0xFFFF once, wrapping at the top: start
    // 0xFFFE gives 0xFFFF, then 1, then 2.
    for (uint32_t attempt = 0; attempt < 0xFFFF; ++attempt)
    {
        UINT number = UINT((start + attempt) % 0xFFFF) + 1; // 1 to 0xFFFF; 0 means "choose"
        std::u16string name = TempName(base, prefix, number);
        // O_CREAT with O_EXCL tests and creates in one step, so of two processes picking the same
        // name one gets EEXIST and moves on.
        int handle =
            ::open(ToNativePath(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (handle >= 0)
        {
            fd.Reset(handle);
            path = std::move(name);
            return number;
        }
        // Only a taken name justifies another number; other errors would just repeat for each
        // remaining attempt.
        if (errno != EEXIST)
        {
            // A folder that does not exist is ERROR_DIRECTORY, as GetTempFileNameW reports it.
            if (errno == ENOENT || errno == ENOTDIR)
                SetLastError(ERROR_DIRECTORY);
            else
                SetLastErrorFromErrno(errno);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// Copies the regular file `from` into a new temporary file beside `to`, synced; its path, or
// empty with the last error.
bool CopyBeside(const std::string& from, const std::string& to, std::string& copyPath)
{
    UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st
    {
    };
    if (!source || ::fstat(source.Get(), &st) != 0)
    {
        SetLastErrorFromErrno(errno);
        return false;
    }
    size_t slash = to.rfind('/');
    // The copy goes into the target's own folder so that the later rename stays within one file
    // system: "/a/b.txt" gives "/a/", a bare name gives ".".
    std::u16string folder = slash == std::string::npos ? u"." : FromNativePath(to.substr(0, slash + 1));
    std::u16string path;
    UniqueFd target = CreateTempFile(folder, u"~mv", path);
    if (!target)
        return false;
    copyPath = ToNativePath(path);
    char buffer[65536];
    bool ok = true;
    for (;;)
    {
        ssize_t got = ::read(source.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        // write may take fewer bytes than offered: of 65536 bytes, a write of 40000 leaves 25536
        // for the next pass.
        for (ssize_t done = 0; ok && done < got;)
        {
            ssize_t put = ::write(target.Get(), buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok)
            break;
    }
    // The source's permission bits replace the private 0600 only once the data is complete. The
    // sync comes before the caller's rename, so the final name is not given to unsaved data.
    if (ok)
        ok = ::fchmod(target.Get(), st.st_mode & 07777) == 0 && ::fsync(target.Get()) == 0;
    // Keeps the errno of the step that failed; if only the close below fails, ok is still true and
    // the fresh errno is used.
    int error = errno;
    // close can report a delayed write error, so its result counts. Release keeps the destructor
    // from closing the descriptor again.
    if (!ok || ::close(target.Release()) != 0)
    {
        SetLastErrorFromErrno(ok ? errno : error);
        ::unlink(copyPath.c_str());
        copyPath.clear();
        return false;
    }
    return true;
}

// rename without replacing: the target must not exist; atomically where the file system allows.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These three mean the flag is unsupported; another error, such as EEXIST or EXDEV, goes to
    // the caller through errno.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    // The file system lacks the flag: a hard link refuses an existing target just as well.
    if (!IsFolder(from))
    {
        // EPERM or ENOTSUP is taken as a file system without hard links and turned into EXDEV, the
        // code on which MoveFileExW considers copying.
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno == EPERM || errno == ENOTSUP ? (errno = EXDEV, -1) : -1;
        return ::unlink(from.c_str());
    }
    struct stat st
    {
    };
    // Without this check rename would replace an empty target folder. lstat also finds a link that
    // points nowhere.
    if (::lstat(to.c_str(), &st) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

FileMoveObserver& MoveObserver()
{
    static FileMoveObserver observer;
    return observer;
}

void Observe(const char* what, const std::string& path)
{
    if (const FileMoveObserver& observer = MoveObserver())
        observer(what, path);
}

int Rename(const std::string& from, const std::string& to, bool replace)
{
    // On failure the observer is not called, so errno still belongs to the rename when the caller
    // reads it.
    const int result = replace ? ::rename(from.c_str(), to.c_str()) : RenameNoReplace(from, to);
    if (result == 0)
        Observe("rename", to);
    return result;
}

std::string FolderOf(const std::string& path)
{
    // "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// Makes the names of a folder durable (a rename is on the disk once its folders are synced).
bool SyncFolder(const std::string& folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || ::fsync(fd.Get()) != 0)
    {
        SetLastErrorFromErrno(errno);
        return false;
    }
    Observe("sync", folder);
    return true;
}

// The end of a move that has happened: with write-through its folders are synced.
BOOL Moved(const std::string& from, const std::string& to, DWORD flags)
{
    if (!(flags & MOVEFILE_WRITE_THROUGH))
        return TRUE;
    const std::string target = FolderOf(to);
    const std::string source = FolderOf(from);
    // A move within one folder syncs it once; a failed target sync skips the source folder.
    return SyncFolder(target) && (source == target || SyncFolder(source));
}

void SetMoveError(int error)
{
    SetLastError(error == EEXIST || error == ENOTEMPTY ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(error));
}
} // namespace

DWORD GetTempPathW(std::u16string& path)
{
    path.clear();
    const char* variable = std::getenv("TMPDIR");
    // A relative TMPDIR, or one that is not a folder, is passed over in favour of "/tmp".
    std::string folder = variable && variable[0] == '/' && IsFolder(variable) ? variable : "/tmp";
    if (!IsFolder(folder))
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    path = FolderWithSeparator(FromNativePath(folder));
    return DWORD(path.size());
}

UINT GetTempFileNameW(std::u16string_view folder, std::u16string_view prefix, UINT unique,
                      std::u16string& tempFileName)
{
    tempFileName.clear();
    // Only composes the name: the disk is not touched, and the file may already exist.
    if (unique != 0)
    {
        tempFileName = TempName(folder, prefix, unique);
        return unique & 0xFFFFu;
    }
    if (folder.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // Closes on return, leaving the empty file on disk to reserve the name.
    UniqueFd fd;
    return CreateUnique(folder, prefix, tempFileName, fd);
}

UniqueFd CreateTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string& path)
{
    UniqueFd fd;
    CreateUnique(folder, prefix, path, fd);
    return fd;
}

BOOL MoveFileExW(std::u16string_view existing, std::u16string_view newName, DWORD flags)
{
    std::string from = ToNativePath(existing);
    std::string to = ToNativePath(newName);
    if (from.empty() || to.empty())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat source
    {
    };
    // lstat examines a link itself, so a symbolic link is moved as a link even if its target is
    // gone.
    if (::lstat(from.c_str(), &source) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (replace && IsFolder(to))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int result = Rename(from, to, replace);
    if (result == 0)
        return Moved(from, to, flags);
    if (errno != EXDEV)
    {
        SetMoveError(errno);
        return FALSE;
    }
    // Only regular files can be copied; a symbolic link is refused here just like a folder.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(source.st_mode))
    {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    std::string copy;
    if (!CopyBeside(from, to, copy))
        return FALSE;
    result = Rename(copy, to, replace);
    if (result != 0)
    {
        // errno is turned into the last error before unlink can overwrite it.
        SetMoveError(errno);
        ::unlink(copy.c_str());
        return FALSE;
    }
    if (::unlink(from.c_str()) != 0)
    {
        // The copy is in place; the source could not be removed, as a failed move reports it.
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return Moved(from, to, flags);
}

FileMoveObserver SetFileMoveObserver(FileMoveObserver observer)
{
    // Handing back the old observer lets a test restore it. No lock guards the exchange, so it
    // must not run alongside a move.
    return std::exchange(MoveObserver(), std::move(observer));
}

BOOL MoveFileW(std::u16string_view existing, std::u16string_view newName)
{
    return MoveFileExW(existing, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL DeleteFileW(std::u16string_view path)
{
    std::string native = ToNativePath(path);
    struct stat st
    {
    };
    // A link to a folder is not a folder to lstat, so the link itself is removed. If lstat fails,
    // unlink below reports the error.
    if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(native.c_str()) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
