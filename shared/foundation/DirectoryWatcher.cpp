// The watcher's worker: inotify with one watch per folder of each tree (new sub-folders get a
// watch as they appear) and an eventfd as the stop event.
#include "shared/foundation/DirectoryWatcher.h"

#include "shared/foundation/PathFunctions.h"

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <map>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
Q_LOGGING_CATEGORY(lcWatcher, "shared.foundation")

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Watches `folder` and every folder below it; returns how many watches were added.
int WatchTree(int inotify, const QString& folder, std::map<int, QByteArray>& watches)
{
    const QByteArray native = QFile::encodeName(folder);
    int wd = inotify_add_watch(inotify, native.constData(), kWatchMask);
    if (wd < 0)
        return 0;
    watches[wd] = native;
    int added = 1;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QByteArray sub = QFile::encodeName(it.next());
        int subWd = inotify_add_watch(inotify, sub.constData(), kWatchMask);
        if (subWd >= 0)
        {
            watches[subWd] = sub;
            ++added;
        }
    }
    return added;
}
constexpr int kSettleMilliseconds = 30;
constexpr int kSettleRounds = 20; // a steady stream of changes still calls back every 0.6 s

// Reads every queued event; true when any reports a change. New or moved-in folders get
// watches, so changes inside them are seen.
bool DrainEvents(int inotify, std::map<int, QByteArray>& watches)
{
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool changed = false;
    for (;;)
    {
        ssize_t n = read(inotify, buffer, sizeof buffer);
        if (n <= 0)
            return changed; // drained (EAGAIN) or failed; poll tells again
        for (char* p = buffer; p < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            if (event->mask & IN_IGNORED)
            {
                watches.erase(event->wd);
                continue;
            }
            changed = true;
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0)
            {
                auto it = watches.find(event->wd);
                if (it != watches.end())
                    WatchTree(inotify, QFile::decodeName(it->second + '/' + event->name), watches);
            }
        }
    }
}
} // namespace

DirectoryWatcher::DirectoryWatcher(Callback callback, int userValue)
    : m_callback(callback), m_userValue(userValue)
{
}

DirectoryWatcher::~DirectoryWatcher()
{
    Stop();
}

void DirectoryWatcher::AddFolder(const QString& folder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_folders.append(folder);
}

void DirectoryWatcher::ClearFolders()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_folders.clear();
}

void DirectoryWatcher::Start()
{
    if (m_thread.joinable())
        return;
    QStringList folders;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        folders = m_folders;
    }
    if (folders.isEmpty())
        return;
    m_stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopEvent < 0)
    {
        qCWarning(lcWatcher) << "directory watcher: no stop event:" << strerror(errno);
        return;
    }
    std::promise<void> ready;
    std::future<void> watching = ready.get_future();
    m_thread = std::thread(&DirectoryWatcher::Run, this, std::move(folders), &ready);
    watching.wait();
}

void DirectoryWatcher::Stop()
{
    if (!m_thread.joinable())
        return;
    const uint64_t one = 1;
    while (write(m_stopEvent, &one, sizeof one) < 0 && errno == EINTR)
    {
    }
    m_thread.join();
    close(m_stopEvent);
    m_stopEvent = -1;
}

void DirectoryWatcher::Run(QStringList folders, std::promise<void>* ready)
{
    // One step below normal priority, as the watcher's work is never urgent.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 1);

    int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::map<int, QByteArray> watches;
    if (inotify >= 0)
        for (const QString& folder : folders)
            WatchTree(inotify, ToSystemPath(folder), watches);
    else
        qCWarning(lcWatcher) << "directory watcher: inotify unavailable:" << strerror(errno);
    ready->set_value(); // Start waits for this; `ready` is gone afterwards

    for (;;)
    {
        pollfd fds[2] = {{m_stopEvent, POLLIN, 0}, {inotify, POLLIN, 0}};
        const nfds_t count = inotify >= 0 ? 2 : 1;
        int waited = poll(fds, count, -1);
        if (waited < 0)
        {
            if (errno == EINTR)
                continue;
            // A failing wait must neither spin nor end the watch silently: say so, pause (still
            // answering the stop event) and wait again.
            qCWarning(lcWatcher) << "directory watcher: wait failed:" << strerror(errno);
            pollfd stop = {m_stopEvent, POLLIN, 0};
            if (poll(&stop, 1, 1000) > 0)
                break;
            continue;
        }
        if (fds[0].revents & POLLIN)
            break;
        if (count < 2 || !(fds[1].revents & (POLLIN | POLLERR | POLLHUP)))
            continue;
        // Drain what is queued, then keep draining while more arrives within a short settle
        // time, so a burst of changes (create, write, close) gives one call.
        bool changed = false;
        bool stop = false;
        for (int round = 0; round < kSettleRounds; ++round)
        {
            changed |= DrainEvents(inotify, watches);
            pollfd settle[2] = {{m_stopEvent, POLLIN, 0}, {inotify, POLLIN, 0}};
            int more = poll(settle, 2, kSettleMilliseconds);
            if (more > 0 && (settle[0].revents & POLLIN))
                stop = true;
            if (more <= 0 || stop)
                break;
        }
        if (stop)
            break;
        if (changed && m_callback)
            m_callback(m_userValue);
    }
    if (inotify >= 0)
        close(inotify);
}
