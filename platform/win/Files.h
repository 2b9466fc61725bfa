// Files as the program's callers name them: paths with "\" or "/", temporary files made as
// GetTempFileNameW makes them (but created race-free), and moves and deletes with MoveFileEx
// semantics. Failures return FALSE (or 0) and set the thread's last error (LastError.h).
#pragma once

#include "platform/win/Types.h"

#include <functional>
#include <string>
#include <string_view>

constexpr DWORD MAX_PATH = 260;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

/// The path with every "\" turned into "/".
std::u16string ToSlashPath(std::u16string_view path);
/// The path with every "/" turned into "\".
std::u16string ToBackslashPath(std::u16string_view path);
/// The path as the system takes it: "\" turned into "/", UTF-8.
std::string ToNativePath(std::u16string_view path);
/// A path from the system (UTF-8) as UTF-16.
std::u16string FromNativePath(std::string_view path);

/// Owns a file descriptor and closes it.
class UniqueFd
{
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }
    int Release() noexcept;
    void Reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};

/// The temporary folder with a trailing "/": $TMPDIR when it names a folder, else "/tmp/".
/// Returns its length (0 and an empty text on failure).
DWORD GetTempPathW(std::u16string& path);

/// GetTempFileNameW: the name `folder` + "/" + the first three characters of `prefix` + the
/// number in upper-case hexadecimal + ".TMP". With `unique` 0 a number is chosen (starting at a
/// random one) and the file is created empty, exclusively (never through an existing name or
/// link) and with mode 0600; the number is returned. With another `unique` only the name is made
/// (number `unique` & 0xFFFF). Returns 0 with `tempFileName` empty and the last error set when
/// the file cannot be made (never success with an empty name).
UINT GetTempFileNameW(std::u16string_view folder, std::u16string_view prefix, UINT unique,
                      std::u16string& tempFileName);

/// Like GetTempFileNameW with `unique` 0, but keeps the file open (read and write, close on
/// exec) so that the caller works through the descriptor. An empty `folder` means
/// GetTempPathW. An invalid descriptor and the last error set on failure.
UniqueFd CreateTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string& path);

/// Moves a file or folder. Without MOVEFILE_REPLACE_EXISTING an existing target is refused
/// (ERROR_ALREADY_EXISTS), atomically; with it a file target is replaced, a folder target
/// refused. With MOVEFILE_COPY_ALLOWED a file moves across file systems by copying it (to a
/// temporary file beside the target, synced, then renamed into place) and removing the source;
/// without it, or for a folder, that gives ERROR_NOT_SAME_DEVICE. The source is kept whenever
/// the move fails. With MOVEFILE_WRITE_THROUGH it returns once the move is on the disk: the
/// folders of the target and the source are synced after the rename (a failed sync fails the
/// move, which has happened nonetheless).
BOOL MoveFileExW(std::u16string_view existing, std::u16string_view newName, DWORD flags);

/// Test seam: sees each rename MoveFileExW makes ("rename", the target) and each folder it
/// syncs ("sync", the folder), in order; returns the previous observer.
using FileMoveObserver = std::function<void(const char* what, const std::string& path)>;
FileMoveObserver SetFileMoveObserver(FileMoveObserver observer);
/// MoveFileExW with MOVEFILE_COPY_ALLOWED: never replaces an existing target.
BOOL MoveFileW(std::u16string_view existing, std::u16string_view newName);
/// Removes a file (not a folder: ERROR_ACCESS_DENIED).
BOOL DeleteFileW(std::u16string_view path);
