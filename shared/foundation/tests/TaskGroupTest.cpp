/*
 * Checks TaskGroup by running small tasks on Qt's global thread pool, with the number of workers
 * fixed for each test. Promises and futures force the order of events, so the tests can tell tasks
 * that run together from tasks run one after another. A group collects tasks with Run, Wait
 * returns when they have ended, and failures are then read by task number. The pool is shared by
 * the whole process, so the worker count is put back after each test, once the groups declared
 * after it are gone.
 */
#include "shared/foundation/TaskGroup.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Gives the global pool `count` workers while a test runs.
class PoolSize
{
public:
    // The old limit is read in the initialiser, before the body replaces it. Declare the object
    // before the groups of a test, so that it is destroyed after they have finished.
    explicit PoolSize(int count) : m_before(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(count);
    }
    ~PoolSize() { QThreadPool::globalInstance()->setMaxThreadCount(m_before); }

private:
    int m_before;
};

// An exception_ptr can only be read by throwing it again. `failure` must not be null, and an
// exception not derived from std::exception would leave this function.
std::string MessageOf(const std::exception_ptr& failure)
{
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

TEST(TaskGroup, TasksRunSideBySideAndTheirEffectsAreSeenAfterWait)
{
    // Two tasks that each wait for the other end only when they run at once: on a worker and,
    // with one worker, the second on the waiting thread.
    for (const int workers : {1, 4})
    {
        SCOPED_TRACE(workers);
        const PoolSize size(workers);
        std::promise<void> first;
        std::promise<void> second;
        bool met[2] = {false, false};
        // Declared after the promises and `met`, which the tasks use by reference: the group is
        // destroyed first and waits for its tasks while those still exist.
        TaskGroup tasks;
        tasks.Run(
            [&]
            {
                first.set_value();
                // The time limit turns a group that runs its tasks one after another into a failed
                // check instead of a hang. Each task signals before it waits, otherwise both would
                // wait for good.
                met[0] = second.get_future().wait_for(10s) == std::future_status::ready;
            });
        tasks.Run(
            [&]
            {
                second.set_value();
                met[1] = first.get_future().wait_for(10s) == std::future_status::ready;
            });
        tasks.Wait();
        EXPECT_TRUE(met[0]);
        EXPECT_TRUE(met[1]);
    }
}

TEST(TaskGroup, AGroupFinishesWhileEveryWorkerIsBusyAndGroupsNest)
{
    const PoolSize size(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    TaskGroup blocker;
    blocker.Run([released] { released.wait(); }); // takes the one worker

    std::atomic<int> done{0};
    {
        // The only worker is blocked until `release` is set, and that happens after this block.
        // The outer and inner tasks can therefore finish only if the waiting thread runs them
        // itself. Three outer tasks with two inner ones each make 6.
        TaskGroup outer;
        for (int i = 0; i < 3; ++i)
            outer.Run(
                [&]
                {
                    TaskGroup inner;
                    inner.Run([&] { ++done; });
                    inner.Run([&] { ++done; });
                    inner.Wait();
                });
        outer.Wait();
    }
    EXPECT_EQ(done.load(), 6);
    // Must come before the wait, or the blocker would never end.
    release.set_value();
    blocker.Wait();
}

TEST(TaskGroup, EachFailureIsKeptAndTheFirstByNumberIsRethrown)
{
    // Task 0 fails after task 2 has failed: the group reports task 0's.
    const PoolSize size(4);
    std::promise<void> laterFailed;
    std::shared_future<void> later = laterFailed.get_future().share();
    TaskGroup tasks;
    tasks.Run(
        [later]
        {
            // Holds task 0 back until task 2 is about to throw, so that the order of failing
            // differs from the order of the numbers.
            later.wait_for(10s);
            throw std::runtime_error("first");
        });
    tasks.Run([] {});
    tasks.Run(
        [&]
        {
            laterFailed.set_value();
            throw std::runtime_error("third");
        });
    // Wait does not throw even though two tasks failed. The failures stay in the group until asked
    // for, and a task that succeeded has a null one.
    tasks.Wait();
    EXPECT_EQ(MessageOf(tasks.Failure(0)), "first");
    EXPECT_EQ(tasks.Failure(1), nullptr);
    EXPECT_EQ(MessageOf(tasks.Failure(2)), "third");
    EXPECT_EQ(tasks.Failure(3), nullptr); // no such task
    try
    {
        tasks.RethrowFirstFailure();
        FAIL() << "nothing rethrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "first");
    }

    TaskGroup fine;
    fine.Run([] {});
    fine.Wait();
    EXPECT_NO_THROW(fine.RethrowFirstFailure());
}

TEST(TaskGroup, TheGroupWaitsForItsTasksWhenItGoes)
{
    const PoolSize size(2);
    int value = 0;
    {
        TaskGroup tasks;
        tasks.Run(
            [&]
            {
                // Makes it likely that the group's destructor starts while the task is still
                // running. `value` needs no lock, because it is read only after the destructor has
                // waited.
                std::this_thread::sleep_for(50ms);
                value = 1;
            });
    }
    EXPECT_EQ(value, 1);
}
} // namespace
