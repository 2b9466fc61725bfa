// TaskGroup: a few pieces of work run side by side on the process's worker threads, with the
// failure of each kept for the caller to report in its own order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// Run hands a task to the shared pool of worker threads (Qt's global thread pool); Wait runs
/// on the calling thread each task no worker has begun, then waits for the others, so a group
/// finishes also when every worker is busy, and groups may nest. A task's exception is caught
/// and kept as its failure; nothing is rethrown by the group itself. The destructor waits for
/// every task, so a task may use what its caller holds while the group lives.
class TaskGroup
{
public:
    TaskGroup();
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    /// Starts `task`; returns its number (0 for the first, and so on).
    size_t Run(std::function<void()> task);
    /// Returns when every task started has ended.
    void Wait();
    /// After Wait: the exception task `index` ended with, or null.
    std::exception_ptr Failure(size_t index) const;
    /// After Wait: rethrows the failure of the lowest-numbered task that failed.
    void RethrowFirstFailure() const;

    /// How many tasks can run at once on this machine (its cores): more pieces than that gain
    /// nothing.
    static int Cores();

private:
    class Task;
    void Finished();

    std::vector<std::unique_ptr<Task>> m_tasks;
    std::mutex m_lock;
    std::condition_variable m_ended;
    size_t m_running = 0; // tasks handed to the pool that have not ended (guarded by m_lock)
};
