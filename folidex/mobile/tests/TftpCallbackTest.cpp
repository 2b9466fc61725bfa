/*
 * Checks TftpCallback as a source of file data that reports its progress. Counting records each
 * report and answers with a flag the test can flip, so one object both counts the questions and
 * cancels. The tests write a scratch file, let the constructor open it and make its first report,
 * then call read until the data ends, the cancel acts or an error is thrown.
 */
#include "folidex/mobile/TftpCallback.h"

#include "folidex/data/tests/SchoolFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace
{
struct Counting : MobileDbFactory::Callback
{
    bool progress(const std::string& text, unsigned percent) override
    {
        reports.emplace_back(text, percent);
        return answer;
    }
    std::vector<std::pair<std::string, unsigned>> reports;
    bool answer = true;
};
} // namespace

TEST(TftpCallback, DeliversTheFileWithAtMostOneReportASecond)
{
    fxtest::ScratchFolder folder;
    std::string bytes(700000, '\0');
    // The i / 256 term shifts the pattern from one 256-byte stretch to the next, so a block
    // delivered twice or out of place would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    std::ofstream(folder / "copy.db", std::ios::binary) << bytes;
    Counting progress;
    TftpCallback source(progress, folder / "copy.db");
    ASSERT_EQ(progress.reports.size(), 1u);
    EXPECT_EQ(progress.reports[0], std::make_pair(std::string("Uploading database to mobile device"), 0u));
    EXPECT_EQ(source.totalSize(), std::optional<uint64_t>(bytes.size()));
    std::string delivered;
    for (;;)
    {
        uint8_t block[10240];
        size_t size = sizeof block;
        ASSERT_TRUE(source.read(block, size));
        delivered.append(reinterpret_cast<char*>(block), size);
        if (size < sizeof block)
            break;
    }
    EXPECT_TRUE(delivered == bytes);
    // 69 reads within a second or two: the clock's second may change once in between.
    EXPECT_LE(progress.reports.size(), 2u);
}

TEST(TftpCallback, CancelAtTheNextReportStopsTheRead)
{
    fxtest::ScratchFolder folder;
    std::ofstream(folder / "copy.db", std::ios::binary) << std::string(100000, 'x');
    Counting progress;
    TftpCallback source(progress, folder / "copy.db");
    // Set only now, because the constructor has already asked once; the cancelling report is
    // therefore the second one.
    progress.answer = false;
    // Reads go on without a question until the clock's next second; that report cancels.
    const auto begin = std::chrono::steady_clock::now();
    bool stopped = false;
    // 100000 bytes make 196 reads of 512, and with 20 ms between them they last about 3.9 seconds,
    // so the file cannot run out before the time limit.
    while (!stopped && std::chrono::steady_clock::now() - begin < std::chrono::seconds(3))
    {
        uint8_t block[512];
        size_t size = sizeof block;
        stopped = !source.read(block, size);
        usleep(20000);
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(progress.reports.size(), 2u);
}

TEST(TftpCallback, MissingFileIsAnErrorNamingIt)
{
    fxtest::ScratchFolder folder;
    try
    {
        Counting progress;
        TftpCallback source(progress, folder / "gone.db");
        FAIL() << "no error for a missing file";
    }
    catch (const TftpCallback::TempDbFileReadError& error)
    {
        EXPECT_EQ(std::string(error.what()), "Unexpected error reading temp file " + (folder / "gone.db") +
                                                 "; No such file or directory");
        EXPECT_EQ(error.number(), ENOENT);
    }
}
