// The plain system calls the job-file benchmarks measure the back end against: a whole file
// read into a block, a block written with one call and made durable, and the best time of a
// few runs.
#pragma once

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

/// Reads the file at `path` into `block`, as many bytes as `block` holds.
inline void ReadWhole(const QString& path, std::vector<char>& block)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    size_t done = 0;
    ssize_t n = 0;
    while (done < block.size() && (n = ::read(fd, block.data() + done, block.size() - done)) > 0)
        done += static_cast<size_t>(n);
    ::close(fd);
}

/// Writes `block` to a new file at `path` with one call and an fsync.
inline void WriteWhole(const QString& path, const std::vector<char>& block)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    size_t done = 0;
    ssize_t n = 0;
    while (done < block.size() && (n = ::write(fd, block.data() + done, block.size() - done)) > 0)
        done += static_cast<size_t>(n);
    ::fsync(fd);
    ::close(fd);
}

/// The bytes this process has handed to write calls so far ("wchar" of /proc/self/io).
inline double WrittenBytes()
{
    std::FILE* file = std::fopen("/proc/self/io", "r");
    if (!file)
        return 0;
    char line[128];
    double bytes = 0;
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, "wchar:", 6) == 0)
            bytes = std::atof(line + 6);
    std::fclose(file);
    return bytes;
}

/// The best of five runs of `action`, in seconds.
inline double BestOf(const std::function<void()>& action)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        action();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}
