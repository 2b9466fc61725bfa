// The data source of the upload: the phone copy's temporary file, read with progress reports
// at most once a second.
#pragma once

#include "folidex/mobile/MobileDbFactory.h"
#include "folidex/mobile/Tftp.h"

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

class TftpCallback : public Tftp::Callback
{
public:
    class TempDbFileReadError : public std::runtime_error
    {
    public:
        TempDbFileReadError(const std::string& path, int number);
        const std::string& path() const noexcept { return m_path; }
        int number() const noexcept { return m_number; }

    private:
        std::string m_path;
        int m_number;
    };

    /// Opens the file and reports progress at once; failures throw TempDbFileReadError.
    TftpCallback(MobileDbFactory::Callback& progress, const std::string& path);
    ~TftpCallback() override;
    TftpCallback(const TftpCallback&) = delete;
    TftpCallback& operator=(const TftpCallback&) = delete;

    bool read(uint8_t* buffer, size_t& size) override;
    std::optional<uint64_t> totalSize() const override { return m_size; }
    bool cancelled() const override { return m_progress.stopRequested(); }

private:
    bool report();

    MobileDbFactory::Callback& m_progress;
    std::string m_path;
    time_t m_lastReport = 0;
    uint64_t m_delivered = 0;
    uint64_t m_size = 0;
    int m_fd = -1;
    // The file is read in large pieces: one system call per block would slow the transfer.
    std::vector<uint8_t> m_buffer;
    size_t m_bufferAt = 0, m_bufferEnd = 0;
};
