/*
 * Takes pictures from two sources, the hand-over socket and the clipboard, into one queue, and
 * runs one worker thread at a time on the head of it. A picture goes through Enqueue, StartNext,
 * the worker, a queued call back to the main thread and ImportResult, which puts it into the
 * document, releases the worker and starts the next. The queue, the active flag, the held result
 * and the generation are touched on the main thread only, so they need no lock. Pausing refuses
 * new socket pictures and holds a result already decoded; closing the file stops the worker and
 * empties the queue.
 */
#include "plenwick/images/hot/dialogs/ImagesFromHotDlg.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/images/hot/HotDib.h"
#include "plenwick/images/hot/HotProtocol.h"
#include "plenwick/images/hot/dialogs/HotDialogsLogInternal.h"
#include "plenwick/images/hot/dialogs/ImagesFromHotSetupDlg.h"
#include "plenwick/images/import/ImportSettings.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace
{
template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A null, unreadable or empty bitmap clears the label, so that the picture before it does not stay
// on show.
void ShowPreview(QLabel* label, jvxImage::IBitmap* preview)
{
    jvxImage::BitmapData data;
    if (!preview || FAILED(preview->GetData(&data)) || !data.pixels || data.width <= 0 || data.height <= 0)
    {
        label->clear();
        return;
    }
    QImage image;
    // QImage only wraps the bitmap's memory here. The copy detaches it; in the other branch
    // rgbSwapped makes a new image as well, and turns blue-green-red into the order QImage
    // expects.
    if (data.depth == 8)
        image = QImage(data.pixels, int(data.width), int(data.height), int(data.stride),
                       QImage::Format_Grayscale8)
                    .copy();
    else
        image =
            QImage(data.pixels, int(data.width), int(data.height), int(data.stride), QImage::Format_RGB888)
                .rgbSwapped();
    label->setPixmap(QPixmap::fromImage(image));
}
} // namespace

// Lays out a 40-byte header followed by the rows, with no colour table. An image without width or
// height gives an empty vector, which the caller has to test for.
std::vector<uint8_t> PackedDibOf(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int width = image.width(), height = image.height();
    if (width <= 0 || height <= 0)
        return {};
    // Rows of a DIB are padded to a multiple of 4 bytes. A picture 5 wide and 2 high has 15 bytes
    // of pixels per row, (15 + 3) / 4 * 4 = 16 with the padding, and a block of 40 + 32 = 72
    // bytes.
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> dib(40 + stride * size_t(height), 0);
    // Writes the low byte first whatever the machine's byte order: 300 is stored as 44, 1, 0, 0.
    const auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            dib[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    // One plane and 24 bits per pixel, both 16-bit fields whose high bytes stay 0 from the fill.
    // The compression field at 16 also stays 0, which means plain pixels.
    dib[12] = 1;
    dib[14] = 24;
    put32(20, uint32_t(stride * size_t(height)));
    for (int y = 0; y < height; ++y)
    {
        const uchar* in = image.constScanLine(y);
        // A positive height in the header means bottom-up rows, so the top row goes last: in the 5
        // by 2 example row 0 is written at 40 + 16 = 56 and row 1 at 40.
        uint8_t* out = dib.data() + 40 + stride * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x)
        {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return dib;
}

// The worker's host: its calls are queued to the dialog with the worker's generation, so that a
// call of a worker that was stopped meanwhile does nothing.
class CImagesFromHotDlg::WorkerHost : public HotWorkerHost
{
public:
    WorkerHost(CImagesFromHotDlg* dialog, quint64 generation) : m_dialog(dialog), m_generation(generation) {}
    void ImageReady(std::shared_ptr<HotImageResult> result) override
    {
        Queue([result](CImagesFromHotDlg* d) { d->OnImageReady(result); });
    }
    void Failed(const QString& message) override
    {
        Queue([message](CImagesFromHotDlg* d) { d->OnFailed(message); });
    }

private:
    // Runs on the worker thread. The dialog and the generation are copied into the queued call
    // because JoinWorker may destroy this host before the call is delivered. The generations are
    // compared at delivery, on the main thread, where m_generation is changed.
    template <class F> void Queue(F call)
    {
        CImagesFromHotDlg* dialog = m_dialog;
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            dialog,
            [dialog, generation, call]
            {
                if (dialog->m_generation == generation)
                    call(dialog);
            },
            Qt::QueuedConnection);
    }
    CImagesFromHotDlg* m_dialog;
    const quint64 m_generation;
};

CImagesFromHotDlg::CImagesFromHotDlg(CTheDocument& document, QWidget* parent, QString socketPath)
    : QDialog(parent), m_doc(document),
      m_socketPath(socketPath.isEmpty() ? hotsource::SocketPath() : std::move(socketPath))
{
    setWindowTitle(QStringLiteral("Images From Hot Source"));
    setObjectName(QStringLiteral("ImagesFromHotDlg"));
    setModal(false);

    auto* last = new QGroupBox(QStringLiteral("Last Image"), this);
    auto* lastLayout = new QVBoxLayout(last);
    m_preview = Named(new QLabel(QStringLiteral("Image"), last), "static1803");
    m_preview->setMinimumSize(200, 140);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::Panel);
    m_preview->setFrameShadow(QFrame::Raised);
    lastLayout->addWidget(m_preview);
    auto* source = new QGroupBox(QStringLiteral("Source"), this);
    auto* sourceLayout = new QVBoxLayout(source);
    m_clipboard = Named(new QCheckBox(QStringLiteral("&Clipboard"), source), "check3013");
    m_devices = Named(new QCheckBox(QStringLiteral("&Vorbel bitmap devices"), source), "check3014");
    sourceLayout->addWidget(m_clipboard);
    sourceLayout->addWidget(m_devices);
    m_pause = Named(new QCheckBox(QStringLiteral("&Pause importing"), this), "check3006");
    m_note =
        Named(new QLabel(QStringLiteral("Note: The current file has indexed images. Images will not import "
                                        "unless the source provides an image number."),
                         this),
              "static3015");
    m_note->setWordWrap(true);
    m_status = Named(new QLabel(this), "hotStatus");
    m_status->setWordWrap(true);
    auto* hide = Named(new QPushButton(QStringLiteral("Hide"), this), "button1815");
    auto* setup = Named(new QPushButton(QStringLiteral("Set&up..."), this), "button1812");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(hide);
    buttons->addWidget(setup);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(last, 0, 0, 3, 1);
    grid->addWidget(source, 0, 1);
    grid->addWidget(m_pause, 1, 1);
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->addWidget(m_note, 3, 0, 1, 3);
    grid->addWidget(m_status, 4, 0, 1, 3);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { PollClipboard(); });
    m_server = std::make_unique<HotSourceServer>(static_cast<HotSourceSink&>(*this));

    const ImportFromHotSettings& s = GetImportFromHotSettings();
    // The boxes are set before their signals are connected. Otherwise the first toggle would run
    // OnSourceChanged, which writes both boxes back, and the stored devices setting would be
    // overwritten by a box not yet set.
    m_clipboard->setChecked(s.onClipboard);
    m_devices->setChecked(s.onVorbel);
    m_pause->setChecked(!ImportingOn());
    connect(m_clipboard, &QCheckBox::toggled, this, [this] { OnSourceChanged(); });
    connect(m_devices, &QCheckBox::toggled, this, [this] { OnSourceChanged(); });
    connect(m_pause, &QCheckBox::toggled, this, [this] { OnPause(); });
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);
    connect(setup, &QPushButton::clicked, this,
            [this]
            {
                CImagesFromHotSetupDlg dialog(this);
                dialog.exec();
            });

    m_doc.Connect(this);
    // Setting the boxes above ran no handler, so the timer and the socket are brought into line
    // with them here.
    OnSourceChanged();
    UpdateIndexedNote();
}

CImagesFromHotDlg::~CImagesFromHotDlg()
{
    // The two sources are stopped first, so that nothing new is queued while the worker is being
    // joined. The join must happen before the members go: destroying a std::thread that is still
    // joinable ends the program.
    m_timer->stop();
    m_server->Close();
    StopWorker();
    m_doc.Disconnect(this);
}

void CImagesFromHotDlg::closeEvent(QCloseEvent* event)
{
    // Closing hides the dialog; pictures are still taken while it exists.
    event->ignore();
    hide();
}

QString CImagesFromHotDlg::StatusText() const
{
    return m_status->text();
}

void CImagesFromHotDlg::SetStatus(const QString& text)
{
    m_status->setText(text);
    if (!text.isEmpty())
        qCInfo(HotDialogsLog).noquote() << text;
}

bool CImagesFromHotDlg::ClipboardTimerRunning() const
{
    return m_timer->isActive();
}

bool CImagesFromHotDlg::JobTakesPictures() const
{
    return m_doc.IsOpen() && !m_doc.IsReadOnly();
}

bool CImagesFromHotDlg::Indexed() const
{
    return m_doc.IsOpen() && m_doc.HasIndexedImages(CTheDocument::IndividualImageType());
}

// Handles both source boxes and stores them in the shared settings at once. Starting a timer that
// already runs restarts its second, so a change of the devices box puts off the next clipboard
// poll.
void CImagesFromHotDlg::OnSourceChanged()
{
    ImportFromHotSettings& s = GetImportFromHotSettings();
    s.onClipboard = m_clipboard->isChecked();
    s.onVorbel = m_devices->isChecked();
    if (s.onClipboard)
        m_timer->start();
    else
        m_timer->stop();
    UpdateListening();
}

void CImagesFromHotDlg::UpdateListening()
{
    // The socket is there while the devices box is ticked.
    if (!m_devices->isChecked())
    {
        m_server->Close();
        return;
    }
    // A socket already open is left alone, so that toggling the clipboard box does not cut off a
    // sender.
    if (m_server->IsListening())
        return;
    QString error;
    if (m_socketPath.isEmpty())
        SetStatus(QStringLiteral("Pictures cannot be handed over: XDG_RUNTIME_DIR is not set."));
    else if (!m_server->Listen(m_socketPath, &error))
        SetStatus(QStringLiteral("Pictures cannot be handed over: %1.").arg(error));
}

void CImagesFromHotDlg::OnPause()
{
    // The flag is set before the event goes out, because OnEvent reads the flag and not the
    // event's own value.
    ImportingOn() = !m_pause->isChecked();
    m_doc.FireEvent(ImageImportGoEvent(m_pause->isChecked()));
}

void CImagesFromHotDlg::UpdateIndexedNote()
{
    m_note->setVisible(Indexed());
}

bool CImagesFromHotDlg::TakeNumber(int number)
{
    if (!m_devices->isChecked() || !JobTakesPictures())
        return false;
    // A number sent later replaces one that no picture has used yet.
    m_pendingNumber = number;
    return true;
}

bool CImagesFromHotDlg::MayCopy(int& number)
{
    if (!m_devices->isChecked() || !JobTakesPictures())
        return false;
    // While importing is paused a picture is refused, so that the sender keeps it.
    if (!ImportingOn())
    {
        SetStatus(QStringLiteral("A picture was refused: importing is paused."));
        return false;
    }
    // The number from the picture's own connection wins. With 12 pending, a picture that gives 7
    // keeps 7, and one that gives -1 gets 12.
    if (number < 0)
        number = m_pendingNumber;
    // With indexed images a number must be at least 1, so 0 is refused just like -1.
    if (Indexed() && number < 1)
    {
        SetStatus(
            QStringLiteral("A picture was refused: the job has indexed images and the picture came without "
                           "an image number."));
        return false;
    }
    return true;
}

bool CImagesFromHotDlg::Copied(std::vector<uint8_t> dib, int number)
{
    // The job may have been closed, or importing paused, while the bytes came.
    if (!m_devices->isChecked() || !JobTakesPictures() || !ImportingOn())
    {
        SetStatus(
            QStringLiteral("A picture was refused: the job was closed or importing paused while it came."));
        return false;
    }
    // The pending number is cleared only once a picture is taken; after a refusal it is still
    // there when the sender tries again.
    m_pendingNumber = -1;
    Enqueue(std::move(dib), number);
    return true;
}

void CImagesFromHotDlg::Problem(const QString& text)
{
    SetStatus(text);
}

void CImagesFromHotDlg::PollClipboard()
{
    if (!m_clipboard->isChecked())
        return;
    // A clipboard picture carries no number: a job with indexed images does not take it.
    if (Indexed())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasImage())
        return;
    if (!JobTakesPictures())
    {
        // The clipboard is emptied even though no job can take the picture, so it does not turn up
        // in a job opened later. This comes before the pause test and so happens while paused too.
        clipboard->clear();
        return;
    }
    // Copies never overlap, and while importing is paused the picture stays on the clipboard;
    // the next tick comes a second later.
    if (m_server->Busy() || !ImportingOn())
        return;
    // The image is fetched before the clipboard is cleared, because the mime data belongs to the
    // clipboard and must not be used afterwards.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    std::vector<uint8_t> dib = PackedDibOf(image);
    clipboard->clear();
    if (dib.empty())
    {
        SetStatus(QStringLiteral("The picture on the clipboard is empty; it was removed."));
        return;
    }
    Enqueue(std::move(dib), m_pendingNumber);
}

void CImagesFromHotDlg::Enqueue(std::vector<uint8_t> dib, int number)
{
    m_queue.push_back({std::move(dib), number});
    StartNext();
}

// The thread is joined first, since it runs m_worker, which in turn refers to the host and the
// channel. A worker waiting in Run must already have had its reply or its stop, or the join never
// returns. With no thread started this does nothing harmful.
void CImagesFromHotDlg::JoinWorker()
{
    if (m_thread.joinable())
        m_thread.join();
    m_worker.reset();
    m_host.reset();
    m_channel.reset();
}

// May be called at any time: it does nothing when the queue is empty, a worker is active, a result
// is held or importing is paused. That is why a new picture, a finished one and the end of a pause
// can all simply call it.
void CImagesFromHotDlg::StartNext()
{
    if (m_queue.empty() || m_active || m_held || !ImportingOn())
        return;
    // The worker released last is ending; it is joined before the next one starts, so the
    // events always belong to the one worker there is.
    JoinWorker();
    Queued next = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_generation;
    m_channel = std::make_unique<ImportWorkerChannel>();
    m_host = std::make_unique<WorkerHost>(this, m_generation);
    // The adjustments are read when the worker starts, not when the picture was queued, so a
    // change made in the setup dialog also applies to pictures still waiting.
    m_worker = std::make_unique<HotWorker>(std::move(next.dib), next.number, HotSourceAdjustments(), *m_host,
                                           *m_channel);
    m_active = true;
    m_thread = std::thread([worker = m_worker.get()] { worker->Run(); });
}

void CImagesFromHotDlg::OnImageReady(std::shared_ptr<HotImageResult> result)
{
    if (!ImportingOn())
    {
        // Held until importing goes on again; the worker waits.
        m_held = std::move(result);
        return;
    }
    ImportResult(result);
}

void CImagesFromHotDlg::ImportResult(const std::shared_ptr<HotImageResult>& result)
{
    ShowPreview(m_preview, result->preview.Get());
    // An exception from the document is reported and goes no further, so the worker is still
    // released and the rest of the queue goes on.
    try
    {
        m_doc.ImportBitmap(result->number, result->bitmap, QString(), 0, result->adjustments);
    }
    catch (...)
    {
        ReportCurrentException();
    }
    // The reply must come before StartNext, which joins this worker: without it the main thread
    // would wait for a thread that is waiting for the main thread.
    if (m_channel)
        m_channel->Reply(IDOK);
    m_active = false;
    StartNext();
}

// No reply is sent here, because Run returns right after Failed without waiting.
void CImagesFromHotDlg::OnFailed(const QString& message)
{
    if (!message.isEmpty())
        GetUiServices().MessageBox(
            QStringLiteral("A handed-over picture could not be decoded: %1").arg(message), windowTitle(),
            MB_OK | MB_ICONERROR);
    else
        SetStatus(QStringLiteral("A handed-over picture could not be decoded; it was dropped."));
    // Cleared only after the message has been shown, so pictures that arrive while it is open are
    // queued and not started.
    m_active = false;
    StartNext();
}

void CImagesFromHotDlg::StopWorker()
{
    // The stop ends the worker's wait but does not interrupt decoding, so the join below can hold
    // up the main thread until the current picture is decoded.
    if (m_channel)
        m_channel->Stop();
    JoinWorker();
    // Every call the worker queued is of an older generation now.
    ++m_generation;
    m_active = false;
    m_held.reset();
    m_queue.clear();
}

int CImagesFromHotDlg::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const ImageImportGoEvent*>(event))
    {
        // Without the blocker setChecked would run OnPause, which would fire this same event
        // again.
        const QSignalBlocker block(m_pause);
        m_pause->setChecked(!ImportingOn());
        if (ImportingOn())
        {
            // The result is moved out first, leaving m_held null; otherwise the StartNext at the
            // end of ImportResult would see a held result and start nothing.
            if (std::shared_ptr<HotImageResult> held = std::move(m_held))
                ImportResult(held);
            else
                StartNext();
        }
    }
    else if (dynamic_cast<const FileCloseEvent*>(event))
    {
        // Pictures waiting for the closed job are dropped, so that they do not enter the next one.
        StopWorker();
        UpdateIndexedNote();
    }
    else if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event) ||
             dynamic_cast<const PropertiesChangeEvent*>(event))
    {
        UpdateIndexedNote();
    }
    return 0;
}

void ToggleImagesFromHotDialog(QWidget* frame, CTheDocument& document)
{
    auto* dialog =
        frame->findChild<CImagesFromHotDlg*>(QStringLiteral("ImagesFromHotDlg"), Qt::FindDirectChildrenOnly);
    // A hidden dialog is still a child of the frame and is found again with its queue and
    // settings. A new one starts out hidden, so the toggle below shows it.
    if (!dialog)
        dialog = new CImagesFromHotDlg(document, frame);
    dialog->setVisible(!dialog->isVisible());
}
