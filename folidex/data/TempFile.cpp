/*
 * Creates, fills, renames and deletes temporary files, with the POSIX helpers that this needs. A
 * TempFile owns the file named by m_path and, while it is open, the descriptor m_fd; its
 * destructor deletes the file unless release() has cleared the path first. A file enters through
 * create(), createFor() or adopt(), gets its content from copyFrom(), and can then take the name
 * of its target through moveToTarget(). System call failures are mostly thrown as win32_error with
 * the errno translated, while a name that is already taken is an ordinary result which the callers
 * answer by trying another name.
 */
#include "folidex/data/TempFile.h"

#include "platform/win/ErrorText.h"
#include "platform/win/LastError.h"
#include "platform/win/Random.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
std::string MessageOf(uint32_t code)
{
    std::string text;
    if (!SystemMessageTextA(code, text))
        text = "System error " + std::to_string(code);
    // Trailing line breaks go because FromErrno appends the path in brackets to this text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The root keeps its slash: "/a/x" gives "/a", "/x" gives "/", and a bare "x" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

char RandomNameCharacter()
{
    // Uniform over the 36 digits and letters: bytes of 252 and above are drawn again.
    for (;;)
    {
        uint8_t byte = 0;
        GenRandomBytes(&byte, 1);
        // 252 is 7 * 36, so each remainder stands for exactly seven bytes; with 252 to 255 let in,
        // the remainders 0 to 3 would come up more often. Byte 45 gives 9 and thus '9', byte 46
        // gives 10 and thus 'A'.
        if (byte < 252)
        {
            const int digit = byte % 36;
            return char(digit < 10 ? '0' + digit : 'A' + digit - 10);
        }
    }
}

bool EqualsIgnoringAsciiCase(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
    {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = uint8_t(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = uint8_t(y + 32);
        if (x != y)
            return false;
    }
    // Equal only when both texts end together: "ab" against "abc" stops at i = 2 with b not yet
    // used up. Bytes outside A to Z, such as those of UTF-8 letters, must match exactly.
    return a[i] == '\0' && i == b.size();
}
} // namespace

win32_error::win32_error(uint32_t code) : std::runtime_error(MessageOf(code)), m_code(code) {}

win32_error::win32_error(uint32_t code, const std::string& text) : std::runtime_error(text), m_code(code) {}

win32_error win32_error::FromErrno(int errnoValue, const std::string& path)
{
    const uint32_t code = Win32ErrorFromErrno(errnoValue);
    std::string text = MessageOf(code);
    if (!path.empty())
        text += " (" + path + ")";
    return win32_error(code, text);
}

unsigned NewFileMode()
{
    // The umask is read where the system tells it without changing it.
    mode_t mask = 0;
    bool found = false;
    if (FILE* status = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        unsigned value = 0;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(status);
        mask = mode_t(value);
    }
    if (!found)
    {
        // umask() returns the old mask only by setting a new one, so the second call puts the old
        // one back.
        mask = ::umask(022);
        ::umask(mask);
    }
    // A mask of 022 leaves 0644.
    return 0666 & ~mask;
}

// Returns -1 only when the name is taken, which create() answers with a new name; other failures
// throw. O_EXCL makes the test and the creation one step, so two processes cannot both get the
// same name.
int CreateNewFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    if (errno == EEXIST)
        return -1;
    throw win32_error::FromErrno(errno, path);
}

// Replaces the whole content of fd, which stays open and remains the caller's, with its position
// at the end of the copy. The source is opened before the truncation, so a source that cannot be
// opened leaves the old content in place.
void CopyFileInto(const std::string& source, int fd)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw win32_error::FromErrno(errno, source);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (::lseek(fd, 0, SEEK_SET) < 0 || ::ftruncate(fd, 0) != 0)
        throw win32_error::FromErrno(errno);
    std::vector<char> buffer(64 * 1024);
    for (;;)
    {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            throw win32_error::FromErrno(errno, source);
        }
        if (n == 0)
            return;
        // write() may take fewer bytes than offered, so the rest is offered again from where it
        // stopped.
        for (ssize_t written = 0; written < n;)
        {
            const ssize_t w = ::write(fd, buffer.data() + written, size_t(n - written));
            if (w < 0)
            {
                if (errno == EINTR)
                    continue;
                throw win32_error::FromErrno(errno);
            }
            written += w;
        }
    }
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

// False means that the target name exists and both files are untouched; every other failure
// throws.
bool MoveFileNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno == EINVAL || errno == ENOSYS)
    {
        // A file system without the no-replace rename: a hard link is refused just the same
        // when the name exists.
        if (::link(from.c_str(), to.c_str()) == 0)
        {
            ::unlink(from.c_str());
            return true;
        }
        if (errno == EEXIST)
            return false;
    }
    // errno comes from the rename, or from link() when the fallback was tried.
    throw win32_error::FromErrno(errno, to);
}

void ReopenDenyWrite(int& fd, const std::string& path)
{
    // The path is opened before the old descriptor is closed, so a failure here leaves fd as it
    // was.
    const int reading = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (reading < 0)
        throw win32_error::FromErrno(errno, path);
    ::flock(reading, LOCK_SH | LOCK_NB);
    if (fd >= 0)
        ::close(fd);
    fd = reading;
}

bool CloseHandleChecked(int fd)
{
    return fd >= 0 && ::close(fd) == 0;
}

// Works on the text alone, so the path need not exist and links are not followed. "/a/./b//../c"
// becomes "/a/c", and a ".." at the root is dropped.
std::string AbsolutePath(const std::string& path)
{
    std::string full = path;
    if (full.empty() || full[0] != '/')
    {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size()))
        {
            if (errno != ERANGE)
                throw win32_error::FromErrno(errno);
            cwd.resize(cwd.size() * 2);
        }
        full = Join(cwd.data(), path);
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= full.size())
    {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        const std::string part = full.substr(start, end - start);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

// An exact match wins, and lstat() counts even a link whose target is gone. Without any match the
// exact path comes back, so the caller meets the missing file when using it.
std::string ResolveIgnoringCase(const std::string& folder, const std::string& name)
{
    const std::string exact = Join(folder, name);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return exact;
    std::string found;
    while (const dirent* entry = ::readdir(dir))
        if (EqualsIgnoringAsciiCase(entry->d_name, name) && (found.empty() || entry->d_name < found))
            found = entry->d_name;
    ::closedir(dir);
    return found.empty() ? exact : Join(folder, found);
}

TempFile::~TempFile()
{
    discard();
}

void TempFile::create(const std::string& folder, const std::string& extension)
{
    discard();
    // Kept absolute so that a later change of the working directory cannot make discard() remove a
    // file elsewhere.
    const std::string absolute = AbsolutePath(folder);
    const std::string suffix = "." + (extension.empty() ? std::string("TMP") : extension);
    for (;;)
    {
        std::string name = "~";
        for (int i = 0; i < 7; ++i)
            name += RandomNameCharacter();
        const std::string path = Join(absolute, name + suffix);
        const int fd = CreateNewFile(path);
        if (fd >= 0)
        {
            // Locked while open, so that a viewer starting meanwhile knows it is in use.
            ::flock(fd, LOCK_SH | LOCK_NB);
            m_fd = fd;
            m_path = path;
            return;
        }
    }
}

void TempFile::createFor(const std::string& folder, const std::string& targetPath)
{
    // The dot is searched in the file name alone, so one in a folder name does not count.
    // "a.tar.gz" gives "gz"; no extension gives "TMP".
    const std::string name = FileNameOf(targetPath);
    const size_t dot = name.rfind('.');
    create(folder, dot == std::string::npos ? std::string() : name.substr(dot + 1));
    m_target = targetPath;
}

// Takes ownership without opening the file: from here on discard() and the destructor delete it.
// copyFrom() opens it when needed.
void TempFile::adopt(const std::string& existingFile, const std::string& targetPath)
{
    discard();
    m_path = existingFile;
    m_target = targetPath;
}

void TempFile::close()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}

// Gives up ownership and leaves the file on disk, unlike discard().
void TempFile::release()
{
    close();
    m_path.clear();
}

void TempFile::discard()
{
    close();
    if (!m_path.empty())
        RemoveFile(m_path);
    m_path.clear();
}

// Renames within the current folder. m_path changes only after success, so after a refused name
// the next candidate can be tried.
bool TempFile::renameTo(const std::string& newName)
{
    close();
    const std::string to = Join(FolderOf(m_path), newName);
    if (!MoveFileNoReplace(m_path, to))
        return false;
    m_path = to;
    return true;
}

// Only the file name of m_target is used; the file stays in its folder. The object still owns it
// afterwards, so release() must follow if it is to outlive the object.
std::string TempFile::moveToTarget()
{
    // The file under its final name is no temporary file any more: it gets the mode of any new
    // file of the user (what the umask leaves of 0666), as the export's own files have.
    close();
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, NewFileMode()) != 0)
    {
        // Saved first because close() may change errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw win32_error::FromErrno(error, m_path);
    }
    ::close(fd);
    const std::string name = FileNameOf(m_target);
    if (renameTo(name))
        return name;
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // With "Report.pdf" taken, "Report(1).pdf" is tried next, then "Report(2).pdf", until a name
    // is free.
    for (unsigned n = 1;; ++n)
    {
        char number[16];
        std::snprintf(number, sizeof number, "(%u)", n);
        const std::string candidate = stem + number + extension;
        if (renameTo(candidate))
            return candidate;
    }
}

// An open descriptor is reused and must be writable, so the copy has to come before
// lockAgainstWriters(), which leaves a read-only one.
void TempFile::copyFrom(const std::string& source)
{
    if (m_fd < 0)
    {
        m_fd = ::open(m_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0)
            throw win32_error::FromErrno(errno, m_path);
    }
    CopyFileInto(source, m_fd);
}

void TempFile::lockAgainstWriters()
{
    ReopenDenyWrite(m_fd, m_path);
}

// Path and descriptor change hands together, so each file still has exactly one owner that deletes
// it.
void TempFile::swap(TempFile& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    m_path.swap(other.m_path);
    m_target.swap(other.m_target);
}
