// TaskGroup: tasks of one caller on Qt's global thread pool.
#include "shared/foundation/TaskGroup.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

class TaskGroup::Task : public QRunnable
{
public:
    Task(TaskGroup& group, std::function<void()> work) : m_group(group), m_work(std::move(work))
    {
        setAutoDelete(false); // the group owns its tasks
    }

    void run() override
    {
        try
        {
            m_work();
        }
        catch (...)
        {
            m_failure = std::current_exception();
        }
        m_work = nullptr; // what the task captured goes while its caller waits
        m_group.Finished();
    }

    std::exception_ptr Failure() const { return m_failure; }

private:
    TaskGroup& m_group;
    std::function<void()> m_work;
    std::exception_ptr m_failure;
};

TaskGroup::TaskGroup() = default;

TaskGroup::~TaskGroup()
{
    Wait();
}

size_t TaskGroup::Run(std::function<void()> task)
{
    m_tasks.push_back(std::make_unique<Task>(*this, std::move(task)));
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        ++m_running;
    }
    QThreadPool::globalInstance()->start(m_tasks.back().get());
    return m_tasks.size() - 1;
}

void TaskGroup::Wait()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    for (const std::unique_ptr<Task>& task : m_tasks)
        if (pool->tryTake(task.get()))
            task->run();
    std::unique_lock<std::mutex> lock(m_lock);
    m_ended.wait(lock, [this] { return m_running == 0; });
}

void TaskGroup::Finished()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    --m_running;
    m_ended.notify_all(); // under the lock: the group may go as soon as the waiter sees zero
}

std::exception_ptr TaskGroup::Failure(size_t index) const
{
    return index < m_tasks.size() ? m_tasks[index]->Failure() : nullptr;
}

void TaskGroup::RethrowFirstFailure() const
{
    for (const std::unique_ptr<Task>& task : m_tasks)
        if (const std::exception_ptr failure = task->Failure())
            std::rethrow_exception(failure);
}

int TaskGroup::Cores()
{
    return QThread::idealThreadCount();
}
