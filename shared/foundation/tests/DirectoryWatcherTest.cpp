// The directory watcher on a temporary tree: changes deep in the tree call back, folders made
// after the start are watched, and start and stop behave with empty or missing folders.
#include "shared/foundation/DirectoryWatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
std::atomic<int> g_calls{0};
std::atomic<int> g_lastValue{0};
std::atomic<std::thread::id> g_thread;

void OnChange(int value)
{
    g_lastValue = value;
    g_thread = std::this_thread::get_id();
    ++g_calls;
}

// Waits up to two seconds for the call count to reach `count`, then a little more so that
// extra calls would show.
int CallsAfterSettling(int count)
{
    for (int i = 0; i < 200 && g_calls.load() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return g_calls.load();
}

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

struct Watcher : ::testing::Test
{
    QTemporaryDir dir;
    void SetUp() override
    {
        g_calls = 0;
        g_lastValue = 0;
        ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    }
};

TEST_F(Watcher, FileCreatedInASubFolderCallsBackOnceOnTheWatchersThread)
{
    DirectoryWatcher watcher(OnChange, 77);
    watcher.AddFolder(dir.path());
    watcher.Start();
    ASSERT_TRUE(watcher.IsRunning());
    Touch(dir.path() + "/a/b/new.dsn");
    EXPECT_EQ(CallsAfterSettling(1), 1);
    EXPECT_EQ(g_lastValue.load(), 77);
    EXPECT_NE(g_thread.load(), std::this_thread::get_id());
    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
    Touch(dir.path() + "/a/after-stop");
    EXPECT_EQ(CallsAfterSettling(1), 1);
}

TEST_F(Watcher, FoldersMadeWhileRunningAreWatchedToo)
{
    DirectoryWatcher watcher(OnChange, 1);
    watcher.AddFolder(dir.path());
    watcher.Start();
    ASSERT_TRUE(QDir(dir.path()).mkpath("fresh"));
    CallsAfterSettling(1);
    const int before = g_calls.load();
    Touch(dir.path() + "/fresh/inside");
    EXPECT_GT(CallsAfterSettling(before + 1), before);
}

TEST_F(Watcher, EmptyListStartsNothingAndMissingFoldersOnlyWaitForStop)
{
    DirectoryWatcher idle(OnChange, 1);
    idle.Start();
    EXPECT_FALSE(idle.IsRunning());
    idle.Stop(); // returns at once

    DirectoryWatcher missing(OnChange, 1);
    missing.AddFolder(dir.path() + "/does-not-exist");
    missing.Start();
    EXPECT_TRUE(missing.IsRunning());
    Touch(dir.path() + "/a/file");
    EXPECT_EQ(CallsAfterSettling(0), 0);
    missing.Stop();
    EXPECT_FALSE(missing.IsRunning());
}

TEST_F(Watcher, RestartWatchesTheNewFoldersAndDestructionJoins)
{
    QTemporaryDir other;
    {
        DirectoryWatcher watcher(OnChange, 5);
        watcher.AddFolder(dir.path());
        watcher.Start();
        watcher.Stop();
        watcher.ClearFolders();
        watcher.AddFolder(other.path());
        watcher.Start();
        Touch(dir.path() + "/a/old-tree");
        EXPECT_EQ(CallsAfterSettling(0), 0);
        Touch(other.path() + "/new-tree");
        EXPECT_EQ(CallsAfterSettling(1), 1);
    } // the destructor stops and joins a running watcher
    Touch(other.path() + "/after");
    EXPECT_EQ(CallsAfterSettling(1), 1);
}
} // namespace
