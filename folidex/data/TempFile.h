// Temporary files that are deleted again unless released or moved into place, the file
// primitives under them, the runtime error that carries a system error code, and the lookup of
// a folder's entry whatever the case of its name.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

/// A system failure: its Win32 error code (from errno) and the system's text for it.
class win32_error : public std::runtime_error
{
public:
    explicit win32_error(uint32_t code);
    /// From errno, with the path the failure concerns put after the text.
    static win32_error FromErrno(int errnoValue, const std::string& path = std::string());
    uint32_t code() const noexcept { return m_code; }

private:
    win32_error(uint32_t code, const std::string& text);
    uint32_t m_code;
};

/// The mode of a new file of the user: 0666 less the umask.
unsigned NewFileMode();
/// Creates `path` for reading and writing (mode 0600, never through a link) only when it does
/// not exist: -1 when it exists; other failures throw win32_error.
int CreateNewFile(const std::string& path);
/// Replaces the contents of the open file `fd` with the bytes of `source`, in 64 KiB blocks;
/// the descriptor is left at the end of the data. Failures throw win32_error.
void CopyFileInto(const std::string& source, int fd);
/// Deletes the file; false when that fails.
bool RemoveFile(const std::string& path);
/// Renames `from` to `to` atomically unless `to` exists (false then); other failures throw.
bool MoveFileNoReplace(const std::string& from, const std::string& to);
/// Opens the file again read-only under an advisory shared lock (the system has no share modes
/// that keep other writers out) and closes the old descriptor; `fd` is replaced.
void ReopenDenyWrite(int& fd, const std::string& path);
bool CloseHandleChecked(int fd);

/// The path made absolute against the current folder, "." and ".." resolved.
std::string AbsolutePath(const std::string& path);
/// `folder` + "/" + `name` when that exists; else the entry of `folder` whose name equals
/// `name` ignoring the case of ASCII letters (a Windows export's "Images" or "SCHOOL.DB");
/// else `folder` + "/" + `name`.
std::string ResolveIgnoringCase(const std::string& folder, const std::string& name);

class TempFile
{
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    /// A new file "~" + 7 random digits or capital letters + "." + the extension ("TMP" when
    /// empty) in `folder`, open for reading and writing; a name clash draws another name.
    void create(const std::string& folder, const std::string& extension);
    void createFor(const std::string& folder, const std::string& targetPath);
    void adopt(const std::string& existingFile, const std::string& targetPath);
    void close();
    void release();
    void discard();
    /// Renames the file within its folder; false (path unchanged) when the name is taken.
    bool renameTo(const std::string& newName);
    /// The target's file name, or the first of "name(1).ext", "name(2).ext" ... that is free;
    /// the file gets the mode of a new file of the user (NewFileMode) before it is renamed.
    std::string moveToTarget();
    void copyFrom(const std::string& source);
    void lockAgainstWriters();
    void swap(TempFile& other) noexcept;

    const std::string& path() const { return m_path; }
    const std::string& targetPath() const { return m_target; }
    int handle() const { return m_fd; }

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_target;
};
