// Temporary files, names, random numbers and the folder chooser over the platform layer.
#include "shared/foundation/SystemFunctions.h"

#include "shared/foundation/UiServices.h"

#include "platform/win/Files.h"
#include "platform/win/Random.h"
#include "platform/win/SystemNames.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

namespace
{
QString FromU16(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}
} // namespace

bool QueryTempFolder(QString& folder)
{
    std::u16string path;
    if (GetTempPathW(path) == 0)
    {
        folder.clear();
        return false;
    }
    folder = FromU16(path);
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
    if (number == 0 || fd)
    {
        // A fresh file made exclusively: nobody can have put a link or file under that name.
        UniqueFd file = CreateTempFile(ToU16(base), ToU16(prefix.left(3)), path);
        if (!file)
            return false;
        if (fd)
            *fd = file.Release();
    }
    else
    {
        if (GetTempFileNameW(ToU16(base), ToU16(prefix.left(3)), number, path) == 0 || path.empty())
            return false;
    }
    name = FromU16(path);
    return !name.isEmpty();
}

QString QueryComputerName()
{
    std::u16string name;
    return GetComputerNameW(name) ? FromU16(name) : QString();
}

QString QueryUserName()
{
    std::u16string name;
    return GetUserNameW(name) ? FromU16(name) : QString();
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
