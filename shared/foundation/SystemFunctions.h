// Wrappers of system services: temporary files, the computer and user names, the usable
// processors, random numbers and the folder chooser.
#pragma once

#include <QString>

#include <cstdlib>
#include <memory>

/// The temporary folder with a trailing separator; false and an empty text when there is none.
bool QueryTempFolder(QString& folder);
/// Creates a new, empty temporary file (exclusively, mode 0600) in `folder` (empty: the
/// temporary folder) named from the first three characters of `prefix` and a number (`number`
/// 0 picks a free one) and puts its name into `name`. False, with `name` empty, when no file
/// could be made, so callers never write to an empty name. With `fd` the file stays open and
/// the caller owns the descriptor.
bool MakeTempFileName(const QString& folder, const QString& prefix, unsigned number, QString& name,
                      int* fd = nullptr);

/// The host name cut to 15 characters; empty on failure.
QString QueryComputerName();
/// The effective user's name; empty on failure.
QString QueryUserName();
/// The processors this process may run on (its affinity, as taskset or a container limits
/// it), at least 1: the number of threads worth running at once.
int UsableProcessors();

/// Called once at start-up: gives the C library's generator the time as its start value;
/// later calls do nothing. The cryptographic source needs no set-up.
void InitRandom();
/// A random number from 0 to `n` (rounded to nearest, so 0 and `n` are half as likely) or,
/// with `oneBased`, from 1 to `n`. Uses the system's cryptographic source.
int RandomInt(int n, bool oneBased = false);

/// The folder chooser of the user-interface services; true and `chosen` set when the user
/// chose a folder.
bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen);
/// BrowseForFolder giving the chosen folder, or `initialFolder` when the user cancels.
QString ChooseFolder(const QString& title, const QString& initialFolder);

/// A block from malloc, freed when the holder goes.
struct MallocDeleter
{
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T> using MallocPtr = std::unique_ptr<T, MallocDeleter>;
