/*
 * Runs an import over a list of files: reads each picture, with its mask when masks are used, and
 * hands it to the host as a message. Run calls RunLoop, which picks the next file, loads it
 * through LoadFile, has ReadAhead start on the following ones and waits for the host's answer.
 * ImportWorkerChannel carries those answers and the stop request between threads under one mutex.
 * The order for each question is ResetReply, the host call, then Wait, so that a reply arriving
 * before Wait is kept. A stop ends a Wait and is also checked between the steps.
 */
#include "plenwick/images/import/ImportWorker.h"

#include "platform/com/ComError.h"
#include "plenwick/images/import/ImageSequenceAnalyser.h"
#include "plenwick/images/import/ImportAdjustments.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/ReadImportFile.h"
#include "shared/foundation/UiServices.h"

#include <unistd.h>

#include <QFile>

#include <exception>

void ImportWorkerChannel::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
}

bool ImportWorkerChannel::Stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

// An answer stays in place after Wait, so without this call the next Wait would return the
// previous answer at once.
void ImportWorkerChannel::ResetReply()
{
    std::lock_guard lock(m_mutex);
    m_replied = false;
}

void ImportWorkerChannel::Reply(int answer)
{
    {
        std::lock_guard lock(m_mutex);
        m_answer = answer;
        m_replied = true;
    }
    m_changed.notify_all();
}

// Blocks until there is an answer or a stop; the stop wins when both are there. An empty result
// means stop.
std::optional<int> ImportWorkerChannel::Wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stop || m_replied; });
    if (m_stop)
        return std::nullopt;
    return m_answer;
}

ImportWorker::ImportWorker(ImportRunSettings settings, ImportWorkerHost& host, ImportWorkerChannel& channel)
    : m_settings(std::move(settings)), m_host(host), m_channel(channel)
{
}

// The valid() check matters after an exception: a read whose get() threw in LoadFile stays in
// m_ahead with an empty future, and waiting on that is not allowed.
ImportWorker::~ImportWorker()
{
    // Reads still under way finish before their files' entries go.
    for (AheadRead& ahead : m_ahead)
        if (ahead.read.valid())
            ahead.read.wait();
}

namespace
{
IdentificationSwitches SwitchesOf(const ImportRunSettings& settings)
{
    IdentificationSwitches switches;
    switches.useBarcode = settings.useBarcode;
    switches.useExif = settings.useExif;
    // Taken from the shared switches and not from the run's own settings, so a change during the
    // import applies to reads started from then on.
    switches.matchTarnoby = GetImagesImportSwitches().matchTarnoby.load();
    return switches;
}
} // namespace

// Fills m_ahead up to readAhead entries with consecutive files. With readAhead 2 and file 0 just
// loaded, next is 1 and files 1 and 2 are started; once file 1 is taken, file 3 follows.
void ImportWorker::ReadAhead(size_t next)
{
    const size_t count = m_settings.files.size();
    size_t index = m_ahead.empty() ? next : size_t(m_ahead.back().index) + 1;
    while (int(m_ahead.size()) < m_settings.readAhead && index < count)
    {
        const QString path = m_settings.files[index].path;
        const IdentificationSwitches switches = SwitchesOf(m_settings);
        const uint64_t budget = m_settings.reducedBudget;
        AheadRead ahead;
        ahead.index = int(index);
        ahead.read = std::async(std::launch::async,
                                [path, switches, budget]
                                {
                                    AheadResult result;
                                    result.file = ReadImportFile(path, &result.barcode, &result.extra,
                                                                 switches, {}, true, budget);
                                    return result;
                                });
        m_ahead.push_back(std::move(ahead));
        ++index;
    }
}

// Loads one file and asks the host what to do when it gives no bitmap. Read and Skipped both end
// with FileDone, Abort does not. Masks pass a null preview, which also keeps them away from the
// queue of pictures read ahead.
ImportWorker::Load ImportWorker::LoadFile(int index, ComPtr<jvxImage::IBitmap>& bitmap, QString* barcode,
                                          QStringList* extra, ComPtr<jvxImage::IBitmap>* preview)
{
    const ImportFileEntry& file = m_settings.files[size_t(index)];
    const int count = int(m_settings.files.size());
    m_host.FileStarting(file.path, index, count);
    m_host.FileProgress(0);
    bitmap = nullptr;
    // A picture read ahead is taken as it came; a file it could not read goes the usual way,
    // read again and asked about.
    std::optional<AheadResult> ahead;
    if (preview && !m_ahead.empty() && m_ahead.front().index == index)
    {
        // get() waits for a read still under way and rethrows its exception, which Run then
        // reports.
        ahead = m_ahead.front().read.get();
        m_ahead.pop_front();
        if (!ahead->file.bitmap)
            ahead.reset();
    }
    for (;;)
    {
        const QByteArray native = QFile::encodeName(file.path);
        const bool exists = ahead || ::access(native.constData(), F_OK) == 0;
        HRESULT result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (ahead)
        {
            bitmap = ahead->file.bitmap;
            *preview = ahead->file.preview;
            if (barcode)
                *barcode = ahead->barcode;
            if (extra)
                *extra = ahead->extra;
            ahead.reset();
        }
        else if (exists && ::access(native.constData(), R_OK) == 0)
        {
            int last = -1;
            ImportFileResult read = ReadImportFile(
                file.path, barcode, extra, SwitchesOf(m_settings),
                [&](int percent)
                {
                    if (percent != last)
                        m_host.FileProgress(percent);
                    last = percent;
                },
                preview != nullptr, preview ? m_settings.reducedBudget : 0);
            bitmap = read.bitmap;
            if (preview)
                *preview = read.preview;
            result = read.result;
        }
        else if (exists)
        {
            result = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        }
        if (bitmap)
            break;
        // Reset before asking, so that an early answer is not lost.
        m_channel.ResetReply();
        // A missing file and one without read permission count as Inaccessible; a file that failed
        // in another way is Unreadable.
        const bool readable = exists && result != HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        m_host.FileUnusable(readable ? ImportFileProblem::Unreadable : ImportFileProblem::Inaccessible,
                            file.path, ImportFailureText(result));
        const std::optional<int> answer = m_channel.Wait();
        if (!answer || *answer == IDABORT)
            return Load::Abort;
        // An answer other than retry or abort leaves the loop without a bitmap, and the file
        // counts as Skipped.
        if (*answer != IDRETRY)
            break;
    }
    if (m_channel.Stopping())
        return Load::Abort;
    if (bitmap)
        m_host.FileProgress(100);
    m_host.FileDone(file.path, index, count);
    return bitmap ? Load::Read : Load::Skipped;
}

// True when the files are used up, false when the run was stopped or aborted. imported is counted
// up on the way, so Run has the number reached even after an exception.
bool ImportWorker::RunLoop(int& imported)
{
    std::unique_ptr<ImageSequenceAnalyser> analyser;
    if (m_settings.useMasks)
        analyser = std::make_unique<ImageSequenceAnalyser>();
    QString leadBarcode;
    size_t next = 0;
    const size_t count = m_settings.files.size();
    for (;;)
    {
        if (m_channel.Stopping())
            return false;
        int index = -1, maskIndex = -1;
        if (!analyser)
        {
            if (next >= count)
                return true;
            index = int(next++);
        }
        else
        {
            for (;;)
            {
                // Next returns a result, asks for another file or ends the run. It is told whether
                // files remain and must not ask once there are none, as the index into files below
                // is not checked.
                const ImageSequenceAnalyser::Result r = analyser->Next(next < count);
                if (r.ready)
                {
                    if (r.first < 0 || r.second < 0)
                        continue; // a single is not imported; its row stays listed
                    index = r.first;
                    maskIndex = r.second;
                    break;
                }
                if (!r.wantsMore)
                    return true;
                if (m_channel.Stopping())
                    return false;
                analyser->Add(m_settings.files[next].path, int(next));
                ++next;
            }
        }
        if (m_channel.Stopping())
            return false;

        auto message = std::make_shared<ImportImageMessage>();
        ComPtr<jvxImage::IBitmap> bitmap;
        ComPtr<jvxImage::IBitmap> preview;
        const Load load = LoadFile(index, bitmap, &message->barcode, &message->extraIds, &preview);
        if (load == Load::Abort)
            return false;
        // While this picture is stored, the next ones are read (masks pair files as they come,
        // so their runs read one file at a time).
        if (!analyser)
            ReadAhead(next);
        ComPtr<jvxImage::IBitmap> mask;
        // The mask is loaded even if the picture was skipped. A skipped mask stays null, and the
        // picture goes out without one.
        if (maskIndex >= 0 && LoadFile(maskIndex, mask, nullptr, nullptr, nullptr) == Load::Abort)
            return false;

        const ImportFileEntry& file = m_settings.files[size_t(index)];
        // An indexed run needs a number above 0. An answer other than cancel drops this file and
        // goes on with the next.
        if (load == Load::Read && m_settings.indexed && file.number <= 0)
        {
            m_channel.ResetReply();
            m_host.FileUnusable(ImportFileProblem::BadNumber, file.path, QString());
            const std::optional<int> answer = m_channel.Wait();
            if (!answer || *answer == IDCANCEL)
                return false;
            continue;
        }
        if (m_channel.Stopping())
            return false;
        if (load != Load::Read)
            continue;

        // A picture with its own barcode becomes the lead for those after it: barcodes A, none,
        // none, B give A, A, A, B. The lead itself is sent with import false unless
        // barcodeLeadImport is set.
        if (m_settings.useBarcode && m_settings.barcodeMode == 0)
        {
            if (message->barcode.isEmpty())
            {
                message->barcode = leadBarcode;
            }
            else
            {
                leadBarcode = message->barcode;
                if (m_settings.barcodeLeadImport)
                    message->dontMatch = m_settings.barcodeLeadImportOff;
                else
                    message->import = false;
            }
        }
        message->preview = preview ? preview : MakeImportPreview(bitmap.Get(), m_settings.fastResize);
        if (message->preview)
            ApplyImportAdjustments(message->preview.Get(), m_settings.adjustments);
        message->path = file.path;
        message->index = index;
        message->number = file.number;
        message->bitmap = bitmap;
        if (maskIndex >= 0 && mask)
        {
            message->maskPath = m_settings.files[size_t(maskIndex)].path;
            message->maskIndex = maskIndex;
            message->mask = mask;
            message->hasMask = true;
        }
        message->reference = m_settings.reference;
        message->keepPath = m_settings.keepPath;
        message->adjustments = m_settings.adjustments;
        // Taken now, because message is empty after the move.
        const bool counted = message->import;
        m_channel.ResetReply();
        m_host.ImageRead(std::move(message));
        // Pictures are handed over one at a time: the worker waits here for a reply, whatever its
        // value, so the host must answer each message.
        if (!m_channel.Wait())
            return false;
        if (counted)
            ++imported;
    }
}

// Ended is called after a normal end and also after a caught exception, then following Failed and
// with finished still false.
void ImportWorker::Run()
{
    int imported = 0;
    bool finished = false;
    try
    {
        finished = RunLoop(imported);
    }
    catch (const _com_error& e)
    {
        m_host.Failed(QString::fromStdU16String(e.ErrorMessage()));
    }
    catch (const std::exception& e)
    {
        m_host.Failed(QString::fromStdString(e.what()));
    }
    catch (...)
    {
        m_host.Failed(QStringLiteral("The import stopped on an unknown error."));
    }
    m_host.Ended(finished, imported);
}
