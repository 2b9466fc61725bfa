// Host and user names from the system.
#include "platform/win/SystemNames.h"

#include "platform/win/LastError.h"
#include "platform/win/Text.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

BOOL GetComputerNameW(std::u16string& name)
{
    name.clear();
    // The array starts zeroed and gethostname gets one byte less than its size, so the text still
    // ends in a zero when a long name fills the space.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    std::u16string full = Utf8ToUtf16(host);
    name = full.substr(0, MAX_COMPUTERNAME_LENGTH);
    return TRUE;
}

BOOL GetUserNameW(std::u16string& name)
{
    name.clear();
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    int error;
    // ERANGE means the buffer is too small for the entry. It doubles up to 1 MiB, which takes
    // eight rounds from 4096; after that ERANGE counts as a failure.
    while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !found->pw_name)
    {
        // getpwuid_r returns 0 when the user has no entry, so ENOENT supplies the missing error
        // number.
        SetLastErrorFromErrno(error != 0 ? error : ENOENT);
        return FALSE;
    }
    name = Utf8ToUtf16(found->pw_name);
    return TRUE;
}
