#include "folidex/data/PictureFile.h"

#include "folidex/data/TempFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

int OpenPictureFile(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return -1;
    if (S_ISLNK(st.st_mode))
    {
        errno = ELOOP;
        return -1;
    }
    // A FIFO or a device is not even opened: opening one may wait for ever or act on it.
    if (!S_ISREG(st.st_mode))
    {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The name may have been given to another file since it was looked at.
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (st.st_size > kMaxPictureFileBytes)
        error = EFBIG;
    if (error != 0)
    {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int OpenFolderPicture(const std::string& folder, const std::string& name, std::string& path)
{
    if (!IsPlainFileName(name))
    {
        path = folder + "/" + name;
        errno = ENOENT;
        return -1;
    }
    path = ResolveIgnoringCase(folder, name);
    return OpenPictureFile(path);
}

std::string OpenFilePath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}
