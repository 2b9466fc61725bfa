/*
 * Feeds the upload from a file on disk: the transfer pulls one block at a time, and a large buffer
 * is refilled from the file only when it runs empty. Each pull first passes through the throttled
 * progress report, whose refusal ends the transfer as a cancel. Read errors leave as exceptions
 * through the waiting transfer.
 */
#include "folidex/mobile/TftpCallback.h"

#include "folidex/mobile/MobileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

TftpCallback::TempDbFileReadError::TempDbFileReadError(const std::string& path, int number)
    : std::runtime_error(MobileTr("Unexpected error reading temp file") + " " + path + "; " +
                         std::strerror(number)),
      m_path(path), m_number(number)
{
}

TftpCallback::TftpCallback(MobileDbFactory::Callback& progress, const std::string& path)
    : m_progress(progress), m_path(path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        throw TempDbFileReadError(path, errno);
    m_size = uint64_t(info.st_size);
    report();
    // Opened last: a constructor that throws runs no destructor to close the descriptor.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw TempDbFileReadError(path, errno);
}

TftpCallback::~TftpCallback()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TftpCallback::report()
{
    const time_t now = ::time(nullptr);
    if (now <= m_lastReport)
        return true;
    m_lastReport = now;
    // Counts bytes handed over before this block: 512 of 2048 gives 25. An empty file stays at 0,
    // avoiding a division by zero.
    const unsigned percent = m_size ? unsigned(m_delivered * 100 / m_size) : 0;
    return m_progress.progress(MobileTr("Uploading database to mobile device"), percent);
}

bool TftpCallback::read(uint8_t* buffer, size_t& size)
{
    if (!report())
        return false;
    size_t done = 0;
    // Fills the block across refills, because the transfer takes a short block as the last one.
    while (done < size)
    {
        if (m_bufferAt == m_bufferEnd)
        {
            if (m_buffer.empty())
                m_buffer.resize(256 * 1024);
            const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw TempDbFileReadError(m_path, errno);
            if (n == 0)
                break;
            m_bufferAt = 0;
            m_bufferEnd = size_t(n);
        }
        const size_t take = std::min(size - done, m_bufferEnd - m_bufferAt);
        std::memcpy(buffer + done, m_buffer.data() + m_bufferAt, take);
        m_bufferAt += take;
        done += take;
    }
    size = done;
    m_delivered += done;
    return true;
}
