// The worker threads that decode the streams of a job file while it opens, and the settings
// that choose between them and the plain load on the opening thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace jobfile_threads
{
/// How the details of a job are decoded as it opens.
struct DecodeSettings
{
    /// Worker threads beside the opening thread; negative: one less than the hardware threads.
    int workers = -1;
    /// Jobs with fewer subjects load on the opening thread alone.
    int minSubjects = 1000;
};

DecodeSettings GetDecodeSettings();
/// For tests and benchmarks; takes effect at the next open.
void SetDecodeSettings(const DecodeSettings& settings);
/// The workers an open uses under the current settings (0: the plain load).
int WorkerCount();

/// How many opens have completed their details on worker threads since the program started.
int ThreadedLoads();
void CountThreadedLoad();

/// A few threads that run the tasks added to it; the thread that calls Finish runs tasks too.
/// A task that throws marks the pool failed, and the tasks not yet started are then dropped.
/// No thread outlives the pool.
class TaskPool
{
public:
    explicit TaskPool(int workers);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void Add(std::function<void()> task);
    /// Runs tasks until none is left, then waits for the workers to finish theirs and stop.
    void Finish();
    bool Failed() const { return m_failed.load(std::memory_order_acquire); }

private:
    void Work();
    void Run(std::function<void()>& task);

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
    bool m_closed = false;
    std::atomic<bool> m_failed{false};
    std::vector<std::thread> m_threads;
};
} // namespace jobfile_threads
