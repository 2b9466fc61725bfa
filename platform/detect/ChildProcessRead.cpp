/*
 * Runs a function in a forked child and brings its answer back through a pipe. The child writes
 * one byte for the kind, eight for the length and then the text, and exits with 0 if all of it was
 * sent. The parent reads to the end of the pipe, waits for the child, and believes the answer only
 * if exit status and sizes agree.
 */
#include "platform/detect/ChildProcessRead.h"

#include "platform/detect/DetectLogInternal.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

namespace jvxImage
{
namespace
{
// A write may take only part of the data, so p and size move on by n until nothing is left. Size 0
// succeeds without a write, as for the empty text of None.
bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// In the child: the answer's kind, then its text's length and bytes.
[[noreturn]] void AnswerAndExit(int fd, const std::function<std::optional<std::string>()>& read)
{
    ChildRead kind = ChildRead::None;
    std::string text;
    try
    {
        if (std::optional<std::string> found = read())
        {
            kind = ChildRead::Text;
            text = std::move(*found);
        }
    }
    catch (const std::bad_alloc&)
    {
        kind = ChildRead::OutOfMemory;
    }
    catch (...)
    {
        kind = ChildRead::Failed;
    }
    const auto code = uint8_t(kind);
    const auto length = uint64_t(text.size());
    // Leaving through _exit keeps the child from running exit handlers or flushing stdio buffers
    // that the fork copied from the parent.
    const bool sent = WriteAll(fd, &code, 1) && WriteAll(fd, &length, sizeof length) &&
                      WriteAll(fd, text.data(), text.size());
    ::_exit(sent ? 0 : 1);
}
} // namespace

ChildRead ReadInChildProcess(const std::function<std::optional<std::string>()>& read, std::string& text)
{
    text.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return ChildRead::Failed;
    const pid_t pid = ::fork();
    if (pid < 0)
    {
        ::close(fds[0]);
        ::close(fds[1]);
        return ChildRead::Failed;
    }
    if (pid == 0)
    {
        ::close(fds[0]);
        AnswerAndExit(fds[1], read);
    }
    ::close(fds[1]);
    // With the parent's write end closed, the child's exit ends the loop below. Reading comes
    // before waitpid, because a child whose text overfills the pipe blocks until it is read.
    std::string answer;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    uint64_t length = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.size() < 1 + sizeof length)
    {
        pw::DebugLine(kDetectLog, "the barcode reader's process ended without an answer (status %d)", status);
        return ChildRead::Stopped;
    }
    std::memcpy(&length, answer.data() + 1, sizeof length);
    // A text of five bytes must make 1 + 8 + 5 = 14 in all. The kind is checked before it is cast
    // to the enum.
    if (answer.size() != 1 + sizeof length + length || uint8_t(answer[0]) > uint8_t(ChildRead::Stopped))
        return ChildRead::Stopped;
    text = answer.substr(1 + sizeof length);
    return ChildRead(uint8_t(answer[0]));
}
} // namespace jvxImage
