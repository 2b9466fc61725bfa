// CImagesFromHotDlg: the modeless dialog "Images From Hot Source". While it exists it takes the
// pictures a capture program hands over through the hand-over socket (when "&Vorbel bitmap
// devices" is ticked) and the pictures put on the clipboard (polled once a second when
// "&Clipboard" is ticked, and taken off it), queues them, and one worker thread at a time
// decodes the head of the queue; on the main thread each picture enters the job with the
// hot-source adjustments. The dialog owns the worker thread and joins it; the worker's calls
// arrive queued with their worker's generation, and calls of an earlier worker are ignored.
#pragma once

#include "plenwick/images/hot/HotSourceServer.h"
#include "plenwick/images/hot/HotWorker.h"
#include "shared/foundation/EventSink.h"

#include <QDialog>

#include <deque>
#include <memory>
#include <thread>

class CTheDocument;
class QCheckBox;
class QLabel;
class QTimer;

class CImagesFromHotDlg : public QDialog, public EventSink, private HotSourceSink
{
public:
    /// `socketPath`: where the hand-over listens (hotsource::SocketPath() by default).
    explicit CImagesFromHotDlg(CTheDocument& document, QWidget* parent = nullptr,
                               QString socketPath = QString());
    ~CImagesFromHotDlg() override;

    /// One tick of the clipboard polling (the timer's handler).
    void PollClipboard();
    bool ClipboardTimerRunning() const;
    /// Sets the stop, joins the worker and empties the queue.
    void StopWorker();
    /// No worker runs and nothing is queued.
    bool IsIdle() const { return !m_active && m_queue.empty() && !m_held; }
    int PendingNumber() const { return m_pendingNumber; }
    QString StatusText() const;
    HotSourceServer& Server() { return *m_server; }

    int OnEvent(EventSource* source, const Event* event) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class WorkerHost;
    friend class WorkerHost;
    struct Queued
    {
        std::vector<uint8_t> dib;
        int number;
    };

    // HotSourceSink
    bool TakeNumber(int number) override;
    bool MayCopy(int& number) override;
    bool Copied(std::vector<uint8_t> dib, int number) override;
    void Problem(const QString& text) override;

    void OnSourceChanged();
    void OnPause();
    void Enqueue(std::vector<uint8_t> dib, int number);
    void StartNext();
    void OnImageReady(std::shared_ptr<HotImageResult> result);
    void ImportResult(const std::shared_ptr<HotImageResult>& result);
    void OnFailed(const QString& message);
    void JoinWorker();
    void UpdateIndexedNote();
    void UpdateListening();
    void SetStatus(const QString& text);
    bool JobTakesPictures() const;
    bool Indexed() const;

    CTheDocument& m_doc;
    QString m_socketPath;
    QCheckBox* m_clipboard = nullptr;
    QCheckBox* m_devices = nullptr;
    QCheckBox* m_pause = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<HotSourceServer> m_server;

    int m_pendingNumber = -1;
    std::deque<Queued> m_queue;
    bool m_active = false;                  // a worker was started and not yet released
    std::shared_ptr<HotImageResult> m_held; // a result that came while importing was paused
    std::thread m_thread;
    std::unique_ptr<ImportWorkerChannel> m_channel;
    std::unique_ptr<WorkerHost> m_host;
    std::unique_ptr<HotWorker> m_worker;
    quint64 m_generation = 0;
};

/// Shows the dialog of `frame` (made on first use as the frame's child, destroyed with it), or
/// hides it when it is shown: the Images mode's "Import from hot source ..." (33020).
void ToggleImagesFromHotDialog(QWidget* frame, CTheDocument& document);

/// The packed 24-bit DIB of a picture (bottom-up rows, blue-green-red).
std::vector<uint8_t> PackedDibOf(const class QImage& image);
