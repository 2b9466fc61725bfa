/*
 * Gives a waiting picture a free name in its own folder, can take that step back, and clears what
 * an interrupted save left in the images folder. PictureInPlace names the file in its constructor;
 * the caller then writes the database and calls commit, and leaving the scope without commit runs
 * the undo in the destructor. m_linked records whether the file has two names or was renamed, and
 * both commit and the undo depend on it. RecoverPictureSaves tells leftovers from files in use by
 * name pattern, lock, database and inode.
 */
#include "folidex/window/PendingPicture.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/TempFile.h"
#include "folidex/window/WindowLogInternal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string FolderOf(const std::string& path)
{
    // "a.jpg" gives ".", "/a.jpg" gives "/" and "/x/a.jpg" gives "/x".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

/// The n-th candidate of a name: itself, then "stem(n).ext".
std::string Candidate(const std::string& name, unsigned n)
{
    if (n == 0)
        return name;
    // With n = 2, "photo.jpg" becomes "photo(2).jpg"; a name without a dot gets the number at its
    // end.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    char number[16];
    std::snprintf(number, sizeof number, "(%u)", n);
    return stem + number + extension;
}

// False means the name is taken and the caller tries the next one; other failures throw. link()
// refuses an existing name itself, so no other process can take the name between a check and the
// naming.
bool LinkNoReplace(const std::string& from, const std::string& to, bool& linked)
{
    if (::link(from.c_str(), to.c_str()) == 0)
    {
        linked = true;
        return true;
    }
    if (errno == EEXIST)
        return false;
    // A file system without links (a FAT stick): the file is renamed instead.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)
    {
        linked = false;
        return MoveFileNoReplace(from, to);
    }
    throw win32_error::FromErrno(errno, to);
}
} // namespace

PictureInPlace::PictureInPlace(const std::string& pending, const std::string& targetName) : m_pending(pending)
{
    const std::string folder = FolderOf(pending);
    for (unsigned n = 0;; ++n)
    {
        const std::string name = Candidate(targetName, n);
        const std::string path = folder + "/" + name;
        if (LinkNoReplace(pending, path, m_linked))
        {
            m_name = name;
            m_path = path;
            break;
        }
    }
    // Under its final name the picture is no temporary file any more: it gets the mode of any
    // new file of the user, as the export's own pictures have (the link shares the file).
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, NewFileMode()) != 0)
    {
        // errno is saved before close and the undo can overwrite it. The undo is done by hand
        // because a constructor that throws does not run its destructor.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        m_linked ? ::unlink(m_path.c_str()) : ::rename(m_path.c_str(), m_pending.c_str());
        throw win32_error::FromErrno(error, m_path);
    }
    ::close(fd);
}

PictureInPlace::~PictureInPlace()
{
    if (m_done)
        return;
    const bool undone =
        m_linked ? ::unlink(m_path.c_str()) == 0 : ::rename(m_path.c_str(), m_pending.c_str()) == 0;
    if (!undone)
        pw::DebugLine(kWindowLog, "the picture %s stays after a failed save: %s", m_path.c_str(),
                      std::strerror(errno));
}

void PictureInPlace::commit()
{
    // Set first, so the destructor leaves the final name alone. If the unlink fails,
    // RecoverPictureSaves can still remove the temporary name later.
    m_done = true;
    if (m_linked)
        ::unlink(m_pending.c_str());
}

bool IsViewerTempFileName(const std::string& name)
{
    // "~12AB34C.jpg" passes: seven characters at 1 to 7, the dot at 8 and at least one character
    // after it, hence the minimum of 10.
    if (name.size() < 10 || name[0] != '~' || name[8] != '.')
        return false;
    for (size_t i = 1; i < 8; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'Z')))
            return false;
    return name.find('/') == std::string::npos;
}

int RecoverPictureSaves(DbInterface& db)
{
    const std::string folder = db.imagesDir();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    // Inode and device together identify a file, so two entries that agree in both are two names
    // of one file.
    struct Entry
    {
        std::string name;
        ino_t inode;
        dev_t device;
    };
    std::vector<Entry> files, temporaries;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        (IsViewerTempFileName(name) ? temporaries : files).push_back({name, st.st_ino, st.st_dev});
    }
    ::closedir(dir);
    int removed = 0;
    auto remove = [&](const std::string& name)
    {
        if (RemoveFile(folder + "/" + name))
            ++removed;
    };
    for (const Entry& temporary : temporaries)
    {
        const std::string path = folder + "/" + temporary.name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A running viewer keeps its new pictures locked; what nobody locks was left behind.
        const bool unused = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // The lock is held until the close below, so no viewer can take the file during the
        // removal.
        if (unused && !db.imageFileNamedByOther(temporary.name, std::string()))
        {
            // The second name goes before the temporary one: if this is cut short in between, the
            // temporary name still leads the next run here.
            for (const Entry& file : files)
                if (file.inode == temporary.inode && file.device == temporary.device &&
                    !db.imageFileNamedByOther(file.name, std::string()))
                    remove(file.name);
            remove(temporary.name);
        }
        ::close(fd);
    }
    if (removed > 0)
        pw::DebugLine(kWindowLog, "%d files of unfinished picture saves removed from %s", removed,
                      folder.c_str());
    return removed;
}
