// Profiles held as bytes.
#include "shared/color/ColorProfile.h"

#include "shared/color/ProfilePaths.h"

#include "platform/icm/ColorProfiles.h"
#include "platform/win/Files.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "shared/foundation/MyException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// Appends each piece to the vector it was given. It holds only a reference, so the vector must
// outlive the stream.
class VectorStream : public ColorProfile::ProfileStream
{
public:
    explicit VectorStream(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    void write(const uint8_t* bytes, size_t count) override
    {
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    }

private:
    std::vector<uint8_t>& m_bytes;
};

// Turns the thread's last error into an exception that carries the caller's file and line. Callers
// must set that error first.
[[noreturn]] void ThrowLastError(const char* file, int line)
{
    const DWORD error = GetLastError();
    throw CMyException(HRESULT_FROM_WIN32(error), "GetLastError()", file, line);
}

// Profiles are small; anything above this is not a profile the program reads.
constexpr off_t MaxProfileFile = 64 * 1024 * 1024;
} // namespace

// The reader fills the new profile directly. If it throws, the partly filled object is released
// and nobody receives it.
std::shared_ptr<ColorProfile> ColorProfile::FromReader(ProfileReader& reader, std::u16string displayName)
{
    auto profile = std::make_shared<ColorProfile>();
    VectorStream out(profile->m_bytes);
    reader.stream(out);
    profile->m_displayName = std::move(displayName);
    return profile;
}

std::shared_ptr<ColorProfile> ColorProfile::FromBytes(std::vector<uint8_t> bytes, std::u16string displayName)
{
    auto profile = std::make_shared<ColorProfile>();
    profile->m_bytes = std::move(bytes);
    profile->m_displayName = std::move(displayName);
    return profile;
}

// The path is resolved in place first, and the display name is then derived from a copy of the
// result, so m_path keeps the full path.
std::shared_ptr<ColorProfile> ColorProfile::FromName(const std::u16string& name)
{
    std::u16string path = name;
    if (!ResolveColorProfilePath(path))
        ThrowLastError(__FILE__, __LINE__);
    std::u16string display = path;
    if (!MakeProfilePathRelative(display))
        ThrowLastError(__FILE__, __LINE__);
    const int fd = ::open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        SetLastErrorFromErrno(errno);
        ThrowLastError(__FILE__, __LINE__);
    }
    auto profile = std::make_shared<ColorProfile>();
    struct stat info
    {
    };
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Checked before the buffer is sized, so an oversized file costs no memory. No system call
    // failed here, so errno is set by hand.
    if (ok && info.st_size > MaxProfileFile)
    {
        errno = EFBIG;
        ok = false;
    }
    if (ok)
    {
        profile->m_bytes.resize(size_t(info.st_size));
        size_t done = 0;
        // One read may deliver fewer bytes than asked for, so the loop runs until the size taken
        // from fstat is reached. An empty file skips it and gives a profile without bytes.
        while (ok && done < profile->m_bytes.size())
        {
            const ssize_t got = ::read(fd, profile->m_bytes.data() + done, profile->m_bytes.size() - done);
            // A signal interrupted the read before it delivered data, so it is simply repeated.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                if (got == 0)
                    errno = EIO; // the file became shorter
                ok = false;
            }
            else
                done += size_t(got);
        }
    }
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!ok)
    {
        SetLastErrorFromErrno(error);
        ThrowLastError(__FILE__, __LINE__);
    }
    profile->m_path = path;
    profile->m_displayName = display;
    return profile;
}
