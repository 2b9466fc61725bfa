// The worker threads of the job file's load and their settings.
#include "plenwick/jobfile/JobFileDecodeThreads.h"

#include <sched.h>

#include <system_error>

namespace jobfile_threads
{
namespace
{
// Keeps the decode settings for the whole process and runs queued tasks on a small set of threads.
// Each setting is an atomic of its own. In the pool, Add puts a task at the back of the queue;
// Work on the workers and Finish on the calling thread take from the front under the same mutex
// and call Run with the mutex released. Once m_closed is set, a worker leaves as soon as it finds
// the queue empty.
std::atomic<int> g_workers{-1};
std::atomic<int> g_minSubjects{1000};
std::atomic<int> g_threadedLoads{0};
} // namespace

DecodeSettings GetDecodeSettings()
{
    DecodeSettings settings;
    settings.workers = g_workers.load();
    settings.minSubjects = g_minSubjects.load();
    return settings;
}

void SetDecodeSettings(const DecodeSettings& settings)
{
    g_workers = settings.workers;
    g_minSubjects = settings.minSubjects;
}

int WorkerCount()
{
    const int workers = g_workers.load();
    if (workers >= 0)
        return workers;
    // The processors this process may run on, which a confined run has fewer of than the machine.
    int hardware = 0;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        hardware = CPU_COUNT(&allowed);
    if (hardware <= 0)
        hardware = static_cast<int>(std::thread::hardware_concurrency());
    // One processor is left for the opening thread: 8 allowed give 7 workers, while 1, or an
    // unknown count of 0, gives none.
    return hardware > 1 ? hardware - 1 : 0;
}

int ThreadedLoads()
{
    return g_threadedLoads.load();
}

void CountThreadedLoad()
{
    ++g_threadedLoads;
}

TaskPool::TaskPool(int workers)
{
    m_threads.reserve(static_cast<size_t>(workers));
    try
    {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { Work(); });
    }
    catch (const std::system_error&)
    {
        // Fewer threads than asked for: Finish runs what they leave on the calling thread.
    }
}

TaskPool::~TaskPool()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        // Tasks not yet started are dropped here; one already running is still waited for by the
        // joins below.
        m_tasks.clear();
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void TaskPool::Add(std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_ready.notify_one();
}

void TaskPool::Finish()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
    for (;;)
    {
        std::function<void()> task;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_tasks.empty())
                break;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        Run(task);
    }
    for (std::thread& thread : m_threads)
        thread.join();
    // Joined threads must leave the vector, or the destructor would join them again, and joining
    // twice throws.
    m_threads.clear();
}

void TaskPool::Work()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return m_closed || !m_tasks.empty(); });
            // The wait ended with no task, so the pool is closed; a closed pool with tasks left
            // keeps handing them out.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        Run(task);
    }
}

void TaskPool::Run(std::function<void()>& task)
{
    // After a failure the remaining tasks are still taken off the queue but not called, so Finish
    // reaches its end.
    if (Failed())
        return;
    try
    {
        task();
    }
    catch (...)
    {
        // An exception leaving a worker's thread function would terminate the program, so only the
        // fact of the failure is kept.
        m_failed.store(true, std::memory_order_release);
    }
}
} // namespace jobfile_threads
