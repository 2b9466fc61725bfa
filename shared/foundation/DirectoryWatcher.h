// DirectoryWatcher: a worker thread that watches folders with all their sub-folders and calls
// a function whenever files or folders are created, renamed, deleted or written.
#pragma once

#include <QString>
#include <QStringList>

#include <future>
#include <mutex>
#include <thread>

/// The callback runs on the watcher's own thread; users pass work to the main thread themselves.
/// Changes close together may give one call; the call does not say which folder changed.
class DirectoryWatcher
{
public:
    using Callback = void (*)(int userValue);

    DirectoryWatcher(Callback callback, int userValue);
    /// Stops and joins the worker.
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    /// Appends a folder; takes effect at the next Start.
    void AddFolder(const QString& folder);
    void ClearFolders();
    /// Starts the worker over a copy of the folder list and returns once its watches are set,
    /// so changes made after Start are seen; nothing with an empty list or while running.
    /// Folders that cannot be watched (missing ones) are skipped; a worker whose folders all
    /// fail only waits for Stop.
    void Start();
    /// Signals the worker to stop and waits for it; returns at once when none runs.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    void Run(QStringList folders, std::promise<void>* ready);

    Callback m_callback;
    int m_userValue;
    QStringList m_folders;
    mutable std::mutex m_lock; // guards m_folders
    std::thread m_thread;
    int m_stopEvent = -1; // eventfd, signalled by Stop
};
