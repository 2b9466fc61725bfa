// The worker of the import from disk: it reads the ticked files one after the other on its own
// thread, pairs pictures with their masks, makes each preview and hands each picture to its
// host, then waits for the host's answer (or the stop) before it reads the next. It never
// touches the job; everything it produces goes through the host, which queues it to the main
// thread. The host's controller owns the thread and joins it.
#pragma once

#include "platform/engine/IBitmap.h"
#include "plenwick/images/import/ReadImportFile.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct ImportFileEntry
{
    QString path;
    int number = 0; // the image number found in the file name
};

/// One picture handed to the main thread, with everything its adding and matching need.
struct ImportImageMessage
{
    QString path;
    QString maskPath;
    int index = -1;
    int number = 0;
    int maskIndex = -1;
    ComPtr<jvxImage::IBitmap> bitmap;
    ComPtr<jvxImage::IBitmap> preview;
    ComPtr<jvxImage::IBitmap> mask;
    bool import = true; // false for a barcode lead image that is not to be imported
    bool reference = false;
    bool keepPath = false;
    bool dontMatch = false;
    bool hasMask = false;
    ImageAdjustments adjustments;
    QString barcode;
    QStringList extraIds;
};

/// What a run works with, copied from the settings when it starts.
struct ImportRunSettings
{
    std::vector<ImportFileEntry> files;
    bool indexed = false;
    bool reference = false;
    bool keepPath = false;
    ImageAdjustments adjustments;
    bool useMasks = false;
    bool useExif = true;
    bool useBarcode = false;
    int barcodeMode = 0;
    bool barcodeLeadImport = true;
    bool barcodeLeadImportOff = false;
    bool fastResize = false; // the thumbnail option at the start: previews by the nearest pixel
    /// Above 0: the largest preview the job keeps of a linked picture, in bytes of 24-bit
    /// pixels; the picture is then decoded no larger than that needs (see ReadImportFile).
    uint64_t reducedBudget = 0;
    /// Files read ahead on threads of their own while the host stores the one before (0: none);
    /// they are handed over in the files' order all the same.
    int readAhead = 0;
};

/// Why a file could not be used.
enum class ImportFileProblem
{
    Inaccessible = 0, // it does not exist or cannot be accessed: the user is asked
    Unreadable = 1,   // it exists but holds no picture the engine reads: skipped
    BadNumber = 2,    // a job with indexed images and no image number in its name
};

/// The worker's side of its controller; every call comes on the worker thread and must not
/// wait for the main thread. The requests (FileUnusable, ImageRead) are answered through the
/// run's ImportWorkerChannel.
class ImportWorkerHost
{
public:
    virtual ~ImportWorkerHost() = default;
    virtual void FileStarting(const QString& path, int index, int count) = 0;
    virtual void FileProgress(int percent) = 0;
    virtual void FileUnusable(ImportFileProblem problem, const QString& path, const QString& reason) = 0;
    virtual void ImageRead(std::shared_ptr<ImportImageMessage> message) = 0;
    virtual void FileDone(const QString& path, int index, int count) = 0;
    /// The last call of a run: finished (every file worked through) or stopped.
    virtual void Ended(bool finished, int imported) = 0;
    /// An exception ended the run (Ended follows as stopped).
    virtual void Failed(const QString& message) = 0;
};

/// The stop and reply events of one run (manual reset, waited on with no time limit).
class ImportWorkerChannel
{
public:
    void Stop();
    bool Stopping() const;
    void ResetReply();
    /// The answer to the last request: a message-box button code (IDOK, IDRETRY, ...).
    void Reply(int answer);
    /// Waits for the reply or the stop; empty when the run is to stop.
    std::optional<int> Wait();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_replied = false;
    int m_answer = 0;
};

/// The run of one import; Run is the thread's function.
class ImportWorker
{
public:
    ImportWorker(ImportRunSettings settings, ImportWorkerHost& host, ImportWorkerChannel& channel);
    ~ImportWorker();
    void Run();

private:
    enum class Load
    {
        Read,
        Skipped,
        Abort,
    };
    /// Reads a file, asking the host about it until it is read or skipped; `preview` (null for
    /// a mask) receives the preview decoded from the same bytes when the file kind allows it.
    Load LoadFile(int index, ComPtr<jvxImage::IBitmap>& bitmap, QString* barcode, QStringList* extra,
                  ComPtr<jvxImage::IBitmap>* preview);
    bool RunLoop(int& imported);
    /// Starts reading the files after `next` up to the read-ahead depth.
    void ReadAhead(size_t next);

    /// A file read ahead: its picture and identification, once its thread is done.
    struct AheadResult
    {
        ImportFileResult file;
        QString barcode;
        QStringList extra;
    };
    struct AheadRead
    {
        int index = -1;
        std::future<AheadResult> read;
    };
    ImportRunSettings m_settings;
    std::deque<AheadRead> m_ahead;
    ImportWorkerHost& m_host;
    ImportWorkerChannel& m_channel;
};
