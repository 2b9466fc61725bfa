// Temporary files, names, random numbers and the folder chooser over the platform layer.
#include "shared/foundation/SystemFunctions.h"

#include "shared/foundation/UiServices.h"

#include "platform/win/Files.h"
#include "platform/win/Random.h"
#include "platform/win/SystemNames.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <unistd.h>

bool QueryTempFolder(QString& folder)
{
    std::u16string path;
    if (GetTempPathW(path) == 0)
    {
        folder.clear();
        return false;
    }
    folder = QString::fromStdU16String(path);
    return true;
}

bool MakeTempFileName(const QString& folder, const QString& prefix, unsigned number, QString& name, int* fd)
{
    name.clear();
    if (fd)
        *fd = -1;
    QString base = folder;
    if (base.isEmpty() && !QueryTempFolder(base))
        return false;
    std::u16string path;
    UniqueFd file;
    if (number == 0)
    {
        file = CreateTempFile(base.toStdU16String(), prefix.left(3).toStdU16String(), path);
    }
    else if (GetTempFileNameW(base.toStdU16String(), prefix.left(3).toStdU16String(), number, path) != 0 &&
             !path.empty())
    {
        // The platform only names the file for a given number; make it here the same way.
        file.Reset(
            ::open(ToNativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    // A fresh file made exclusively: nobody can have put a link or a file under that name.
    if (!file)
        return false;
    if (fd)
        *fd = file.Release();
    name = QString::fromStdU16String(path);
    return !name.isEmpty();
}

QString QueryComputerName()
{
    std::u16string name;
    return GetComputerNameW(name) ? QString::fromStdU16String(name) : QString();
}

QString QueryUserName()
{
    std::u16string name;
    return GetUserNameW(name) ? QString::fromStdU16String(name) : QString();
}

int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

void InitRandom()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int RandomInt(int n, bool oneBased)
{
    if (oneBased)
        return 1 + RandomInt(n - 1, false);
    uint32_t r = 0;
    GenRandomBytes(&r, sizeof r);
    // 31 random bits: the absolute value of a signed draw would overflow for its smallest value.
    const int64_t value = r & 0x7FFFFFFFu;
    // MulDiv(value, n, 2^31 - 1): the product in 64 bits, rounded to nearest.
    const int64_t product = value * n;
    const int64_t half = product >= 0 ? 0x7FFFFFFF / 2 : -(0x7FFFFFFF / 2);
    return static_cast<int>((product + half) / 0x7FFFFFFF);
}

bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen)
{
    QString folder;
    if (!GetUiServices().BrowseForFolder(title, initialFolder, folder) || folder.isEmpty())
        return false;
    chosen = folder;
    return true;
}

QString ChooseFolder(const QString& title, const QString& initialFolder)
{
    QString chosen;
    return BrowseForFolder(title, initialFolder, chosen) ? chosen : initialFolder;
}
