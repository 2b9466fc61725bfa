// The hot-source dialog offscreen on a job file: twenty pictures from four sender programs at
// once through the real socket, the clipboard polled, pausing, stopping and closing while a
// picture is under way, and pictures that are refused.
#include "plenwick/images/hot/dialogs/ImagesFromHotDlg.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/images/hot/HotProtocol.h"
#include "plenwick/images/hot/dialogs/ImagesFromHotSetupDlg.h"
#include "plenwick/images/hot/tests/HotTestSupport.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/tests/ImportJobSupport.h"
#include "plenwick/jobfile/JobFilePropertiesUi.h"
#include "shared/window/testing/WindowTest.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QThread>

#include <future>
#include <memory>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// Drives the dialog from outside, by sender processes, a raw socket and the clipboard, and then
// checks the job's images, the status line and the global settings. The fixture gives each test a
// job file, a socket path and fresh settings; a test adjusts the settings, builds the dialog and
// lets its events run. Dialog and test share one thread, so nothing arrives unless events are
// handled. Waiting therefore goes through WaitFor, which handles events between checks and asks
// the condition once more after the time is up, so a late success still counts.
template <class F> bool WaitFor(F done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

// The clipboard may hand out no data object at all, which counts as no image.
bool ClipboardHasImage()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

// The import settings, the importing flag and the clipboard outlive a single test, so the fixture
// puts them into a known state on the way in and resets the settings and the flag on the way out.
class ImagesFromHotDlgTest : public WindowTest
{
protected:
    ImagesFromHotDlgTest()
    {
        ImportFromHotSettings& s = GetImportFromHotSettings();
        s = ImportFromHotSettings();
        s.onVorbel = true;
        ImportingOn() = true;
        // A picture left by an earlier test would otherwise be there for the first poll of this
        // one.
        QGuiApplication::clipboard()->clear();
    }
    ~ImagesFromHotDlgTest() override
    {
        // Some tests end while importing is paused, such as the one that pauses a half-sent
        // picture; without this the flag would stay off for whatever runs next in the process.
        ImportingOn() = true;
        GetImportFromHotSettings() = ImportFromHotSettings();
    }
    void MakeIndexed()
    {
        // Replaces the properties editor with one that ticks `indexed` and answers as if OK had
        // been pressed, so EditProperties runs without a window. The former editor goes back right
        // after the call, before the check that may leave this helper early.
        const JobFilePropertiesEditor old = SetJobFilePropertiesEditor(
            [](QWidget*, JobFileProperties& values)
            {
                values.indexed = true;
                return true;
            });
        job.doc->EditProperties(nullptr);
        SetJobFilePropertiesEditor(old);
        ASSERT_TRUE(job.doc->HasIndexedImages(CTheDocument::IndividualImageType()));
    }
    // The dialog takes up the settings as they are now, so a test sets them first. It is held by
    // pointer so that a test can destroy it in the middle of a transfer.
    std::unique_ptr<CImagesFromHotDlg> Dialog()
    {
        return std::make_unique<CImagesFromHotDlg>(*job.doc, nullptr, runtime.Socket());
    }
    int Images() const { return job.doc->GetImageCount(CTheDocument::IndividualImageType()); }
    // Runs the sender program and waits for it while the dialog's events are handled.
    int Send(const QStringList& arguments)
    {
        QProcess sender;
        sender.start(QStringLiteral(PW_HOT_SEND),
                     QStringList{QStringLiteral("--socket"), runtime.Socket()} + arguments);
        EXPECT_TRUE(sender.waitForStarted());
        // A blocking waitForFinished would stall here: the sender waits for the dialog's answer,
        // and the dialog can give it only while this thread handles events.
        WaitFor([&] { return sender.state() == QProcess::NotRunning; });
        return sender.exitCode();
    }

    importjob::JobFile job;
    hottest::RuntimeDir runtime;
};
} // namespace

TEST_F(ImagesFromHotDlgTest, TwentyPicturesFromFourSendersAtOnceEnterAtTheirNumbersTurnedAsTheSetupSays)
{
    MakeIndexed();
    // Set before the dialog is built; 1 is a quarter turn, which the proportions of the stored
    // pictures show further down.
    GetImportFromHotSettings().rotate = 1;
    auto dialog = Dialog();
    dialog->show();
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("static3015"))->isVisible());
    ASSERT_TRUE(dialog->Server().IsListening()) << dialog->StatusText().toStdString();

    // Picture n is 100 + n pixels wide and 60 high, so each number's picture can be told.
    std::vector<std::unique_ptr<QProcess>> senders;
    // Each sender gets five numbers in a row and is told only the first. For s = 2 that is
    // --number 11 with the files shot11 to shot15, so the sender has to count on by itself from
    // picture to picture.
    for (int s = 0; s < 4; ++s)
    {
        QStringList arguments{QStringLiteral("--socket"), runtime.Socket(),
                              QStringLiteral("--number"), QString::number(s * 5 + 1),
                              QStringLiteral("--wait"),   QStringLiteral("30")};
        for (int n = s * 5 + 1; n <= s * 5 + 5; ++n)
        {
            const QString file = job.dir.filePath(QStringLiteral("shot%1.bmp").arg(n));
            // Shot n measures 100 + 10n by 600 pixels: shot 1 is 110 x 600 and shot 20 is 300 x
            // 600. No two share a width, so a picture stored under the wrong number shows in its
            // proportions.
            hottest::WriteBmp(file, hottest::Dib24(100 + n * 10, 600, uint8_t(n)));
            arguments << file;
        }
        senders.push_back(std::make_unique<QProcess>());
        senders.back()->start(QStringLiteral(PW_HOT_SEND), arguments);
    }
    for (auto& s : senders)
        ASSERT_TRUE(s->waitForStarted());
    ASSERT_TRUE(WaitFor(
        [&]
        {
            for (auto& s : senders)
                if (s->state() != QProcess::NotRunning)
                    return false;
            // That the senders have ended is not enough, as a picture can be answered before the
            // job has stored it; the count and the idle dialog together say that nothing is left
            // on the way.
            return Images() == 20 && dialog->IsIdle();
        },
        60000));
    for (auto& s : senders)
        EXPECT_EQ(s->exitCode(), 0) << s->readAllStandardError().toStdString();
    // The senders were served side by side: none was asked to send again.
    EXPECT_EQ(dialog->Server().BusyRefusals(), 0);

    const ObjectIDList images = job.doc->GetImages(CTheDocument::IndividualImageType());
    ASSERT_EQ(images.size(), 20);
    for (int n = 1; n <= 20; ++n)
    {
        // The list is expected in number order, so entry 0 must carry number 1 whichever sender
        // was served first.
        const ObjectID id = images[n - 1];
        EXPECT_EQ(job.doc->GetImageNumber(id), n);
        // The job stores the picture turned a quarter (and fitted to its stored size).
        const QSize stored = job.doc->GetImageBitmapSize(id, false);
        ASSERT_GT(stored.height(), 0);
        // A quarter turn swaps the sides: shot 5 is 150 x 600 and must be stored at a ratio of 600
        // / 150 = 4, where an unturned one would give 0.25. The tolerance covers rounding when the
        // picture is fitted.
        EXPECT_NEAR(double(stored.width()) / stored.height(), 600.0 / (100 + n * 10), 0.02) << n;
    }
    EXPECT_EQ(dialog->PendingNumber(), -1);
    EXPECT_FALSE(
        dialog->findChild<QLabel*>(QStringLiteral("static1803"))->pixmap(Qt::ReturnByValue).isNull());

    // Without a number an indexed job takes nothing, and says why.
    const QString extra = job.dir.filePath(QStringLiteral("extra.bmp"));
    hottest::WriteBmp(extra, hottest::Dib24(10, 10));
    EXPECT_EQ(Send({QStringLiteral("--wait"), QStringLiteral("0"), extra}), 1);
    EXPECT_TRUE(dialog->StatusText().contains(QStringLiteral("without an image number")));
    EXPECT_EQ(Images(), 20);
}

TEST_F(ImagesFromHotDlgTest, APictureOnTheClipboardIsTakenOnceAndTheClipboardEmptied)
{
    GetImportFromHotSettings().onClipboard = true;
    auto dialog = Dialog();
    EXPECT_TRUE(dialog->ClipboardTimerRunning());
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 10));
    QGuiApplication::clipboard()->setImage(picture);
    // Polls directly instead of waiting for the timer, so the moment at which the picture is taken
    // is known.
    dialog->PollClipboard();
    ASSERT_TRUE(WaitFor([&] { return Images() == 1 && dialog->IsIdle(); }));
    EXPECT_FALSE(ClipboardHasImage());
    // The first poll emptied the clipboard, so this one must find nothing; events are then handled
    // once so that a picture wrongly taken again could show up in the count.
    dialog->PollClipboard();
    QCoreApplication::processEvents();
    EXPECT_EQ(Images(), 1);
    const ObjectID id = job.doc->GetImages(CTheDocument::IndividualImageType()).front();
    EXPECT_EQ(job.doc->GetImageBitmapSize(id, false), QSize(64, 32));

    // Unticking the box stops the polling; with no job open a picture is taken off unused.
    dialog->findChild<QCheckBox*>(QStringLiteral("check3013"))->setChecked(false);
    EXPECT_FALSE(dialog->ClipboardTimerRunning());
    // The box writes through to the settings at once, without any OK.
    EXPECT_FALSE(GetImportFromHotSettings().onClipboard);
    dialog->findChild<QCheckBox*>(QStringLiteral("check3013"))->setChecked(true);
    ASSERT_TRUE(job.doc->Save());
    ASSERT_TRUE(job.doc->Close());
    QGuiApplication::clipboard()->setImage(picture);
    dialog->PollClipboard();
    EXPECT_FALSE(ClipboardHasImage());
}

TEST_F(ImagesFromHotDlgTest, WhilePausedAPictureIsRefusedAndAHeldOneEntersOnResume)
{
    auto dialog = Dialog();
    const QString file = job.dir.filePath(QStringLiteral("one.bmp"));
    hottest::WriteBmp(file, hottest::Dib24(40, 30));
    auto* pause = dialog->findChild<QCheckBox*>(QStringLiteral("check3006"));
    // Ticking the box clears the global importing flag, which is what the refusals below depend
    // on.
    pause->setChecked(true);
    EXPECT_FALSE(ImportingOn());
    EXPECT_EQ(Send({QStringLiteral("--wait"), QStringLiteral("0"), file}), 1);
    EXPECT_TRUE(dialog->StatusText().contains(QStringLiteral("paused")));
    EXPECT_EQ(Images(), 0);
    // A clipboard picture stays on the clipboard while paused.
    GetImportFromHotSettings().onClipboard = true;
    dialog->findChild<QCheckBox*>(QStringLiteral("check3013"))->setChecked(true);
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QGuiApplication::clipboard()->setImage(picture);
    dialog->PollClipboard();
    EXPECT_TRUE(ClipboardHasImage());

    pause->setChecked(false);
    EXPECT_EQ(Send({file}), 0);
    ASSERT_TRUE(WaitFor([&] { return Images() == 1 && dialog->IsIdle(); }));
    // Pausing from elsewhere while a result waits holds it; going on again brings it in.
    QGuiApplication::clipboard()->clear();
    // Here the flag changes behind the dialog's back and the event reports it.
    // ImageImportGoEvent(true) announces a pause, so the box must follow and become ticked.
    ImportingOn() = false;
    job.doc->FireEvent(ImageImportGoEvent(true));
    EXPECT_TRUE(pause->isChecked());
    // The flag is switched on without an event just long enough for the poll to take the picture,
    // and off again while it is being worked on. Its result therefore comes back during a pause.
    ImportingOn() = true;
    QGuiApplication::clipboard()->setImage(picture);
    dialog->PollClipboard();
    ImportingOn() = false;
    // Gives the worker time to finish and then delivers its result. The result must be held rather
    // than stored or dropped: the count stays at 1 and the dialog is not idle.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(Images(), 1);
    EXPECT_FALSE(dialog->IsIdle());
    ImportingOn() = true;
    // ImageImportGoEvent(false) announces that importing goes on; the held picture then enters
    // without being sent or copied again.
    job.doc->FireEvent(ImageImportGoEvent(false));
    ASSERT_TRUE(WaitFor([&] { return Images() == 2 && dialog->IsIdle(); }));
}

TEST_F(ImagesFromHotDlgTest, ClosingTheDialogWhileAPictureIsHalfCopiedOrDecodedLeavesTheJobAsItWas)
{
    {
        auto dialog = Dialog();
        // Half a picture on the socket, then the dialog goes.
        const std::vector<uint8_t> dib = hottest::Dib24(400, 400);
        QProcess sender;
        const QString file = job.dir.filePath(QStringLiteral("big.bmp"));
        hottest::WriteBmp(file, dib);
        sender.start(QStringLiteral(PW_HOT_SEND), {QStringLiteral("--socket"), runtime.Socket(),
                                                   QStringLiteral("--wait"), QStringLiteral("0"), file});
        ASSERT_TRUE(sender.waitForStarted());
        // Waits until the server has begun to receive, so that the dialog is destroyed during the
        // transfer and not before it.
        ASSERT_TRUE(WaitFor([&] { return dialog->Server().Busy(); }));
        dialog.reset();
        // Blocking is fine here, unlike in Send: the dialog is gone and the sender no longer
        // depends on this thread's events. It must notice the lost connection and end with 1.
        ASSERT_TRUE(sender.waitForFinished());
        EXPECT_EQ(sender.exitCode(), 1);
    }
    EXPECT_EQ(Images(), 0);
    {
        // A large picture from the clipboard is decoding when the dialog goes.
        GetImportFromHotSettings().onClipboard = true;
        auto dialog = Dialog();
        QImage picture(2000, 1500, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(picture);
        dialog->PollClipboard();
        // The first poll took the picture off the clipboard, so it is put back for a second one.
        // The dialog then goes with two pictures under way.
        QGuiApplication::clipboard()->setImage(picture);
        dialog->PollClipboard();
        EXPECT_FALSE(dialog->IsIdle());
    }
    // Handles what was still queued when the dialog went; anything that reached for the destroyed
    // dialog would show up here.
    QCoreApplication::processEvents();
    EXPECT_LE(Images(), 1);
    // Closing the job stops the worker and empties the queue.
    auto dialog = Dialog();
    QImage picture(1000, 800, QImage::Format_RGB32);
    picture.fill(Qt::red);
    GetImportFromHotSettings().onClipboard = true;
    dialog->findChild<QCheckBox*>(QStringLiteral("check3013"))->setChecked(true);
    QGuiApplication::clipboard()->setImage(picture);
    dialog->PollClipboard();
    ASSERT_TRUE(job.doc->Save());
    ASSERT_TRUE(job.doc->Close());
    // Asked without handling events in between, so Close() itself must have stopped the work and
    // emptied the queue by the time it returns.
    EXPECT_TRUE(dialog->IsIdle());
}

TEST_F(ImagesFromHotDlgTest, ABadPictureFromTheSenderIsRefusedWithAStatusLineAndTheJobUntouched)
{
    job.AddImage(QStringLiteral("kept.jpg"));
    auto dialog = Dialog();
    std::vector<uint8_t> lying = hottest::Dib24(30, 30);
    // Offset 8 holds the height. A 30 x 30 picture has rows of 92 bytes, 2800 bytes with its
    // header; a height of 3000 claims 276040, far more than the file holds.
    hottest::Put32(lying, 8, 3000);
    const QString file = job.dir.filePath(QStringLiteral("lying.bmp"));
    hottest::WriteBmp(file, lying);
    EXPECT_EQ(Send({QStringLiteral("--wait"), QStringLiteral("0"), file}), 1);
    EXPECT_TRUE(dialog->StatusText().contains(QStringLiteral("fewer bytes than its header announces")));
    EXPECT_EQ(Images(), 1);
    // With the devices box unticked there is no socket.
    dialog->findChild<QCheckBox*>(QStringLiteral("check3014"))->setChecked(false);
    EXPECT_FALSE(dialog->Server().IsListening());
    EXPECT_FALSE(GetImportFromHotSettings().onVorbel);
    EXPECT_EQ(Send({QStringLiteral("--wait"), QStringLiteral("0"), file}), 1);
}

TEST_F(ImagesFromHotDlgTest, TheSetupStoresRotationMirrorsLutAndSharpeningOnOkOnly)
{
    // A reference to the global settings, so the checks below see what the dialogs write without
    // fetching them again.
    ImportFromHotSettings& s = GetImportFromHotSettings();
    s.lut = QStringLiteral("no such LUT");
    {
        CImagesFromHotSetupDlg setup;
        // No entry has the stored key, so the box falls back to its first row.
        EXPECT_EQ(setup.findChild<QComboBox*>(QStringLiteral("combo1813"))->currentIndex(), 0);
        setup.findChild<QRadioButton*>(QStringLiteral("radio1624"))->setChecked(true); // 270°
        setup.findChild<QCheckBox*>(QStringLiteral("check1703"))->setChecked(true);
        setup.reject();
    }
    EXPECT_EQ(s.rotate, 0);
    EXPECT_FALSE(s.flipHorizontal);
    EXPECT_EQ(s.lut, QStringLiteral("no such LUT"));
    CImagesFromHotSetupDlg setup;
    setup.findChild<QRadioButton*>(QStringLiteral("radio1624"))->setChecked(true);
    setup.findChild<QCheckBox*>(QStringLiteral("check1703"))->setChecked(true);
    auto* sharpen = setup.findChild<QCheckBox*>(QStringLiteral("check1824"));
    sharpen->setChecked(false);
    EXPECT_FALSE(setup.findChild<QComboBox*>(QStringLiteral("list1825"))->isEnabled());
    setup.accept();
    EXPECT_EQ(s.rotate, 3);
    EXPECT_TRUE(s.flipHorizontal);
    // The first row has an empty key, so OK replaces the unknown LUT name by an empty one; after
    // the rejected dialog above the name was still there.
    EXPECT_TRUE(s.lut.isEmpty());
    EXPECT_FALSE(s.sharpen.on);
}

TEST_F(ImagesFromHotDlgTest, TheSenderRunAsAnotherUserIsRefusedEvenWhenTheSocketIsOpenToAll)
{
    // Only root may switch to another user id, so the test is skipped for everybody else.
    if (::getuid() != 0 || !QFile::exists(QStringLiteral("/usr/bin/setpriv")))
        GTEST_SKIP() << "running a program as another user needs root and setpriv";
    auto dialog = Dialog();
    ASSERT_TRUE(dialog->Server().IsListening());
    // The socket's mode alone would keep the other user out; opened to all, the uid check must.
    QFile::setPermissions(runtime.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ExeOther);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.Socket()).constData(), 0666), 0);
    // The picture lies beside the socket because the other user may pass through this directory;
    // the file itself must be readable to others too, or the sender would fail before it ever
    // connects.
    const QString file = runtime.dir.filePath(QStringLiteral("theirs.bmp"));
    hottest::WriteBmp(file, hottest::Dib24(16, 16));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    QProcess sender;
    // setpriv changes user and group to 65534, drops the supplementary groups and then becomes the
    // sender, so the connection really carries the foreign user id.
    sender.start(QStringLiteral("/usr/bin/setpriv"),
                 {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                  QStringLiteral("--clear-groups"), QStringLiteral(PW_HOT_SEND), QStringLiteral("--socket"),
                  runtime.Socket(), QStringLiteral("--wait"), QStringLiteral("0"), file});
    ASSERT_TRUE(sender.waitForStarted());
    WaitFor([&] { return sender.state() == QProcess::NotRunning; });
    EXPECT_EQ(sender.exitCode(), 1);
    EXPECT_TRUE(dialog->StatusText().contains(QStringLiteral("Refused a connection of user 65534")))
        << dialog->StatusText().toStdString();
    EXPECT_EQ(Images(), 0);
    // The user's own sender is still taken.
    EXPECT_EQ(Send({file}), 0);
    EXPECT_TRUE(WaitFor([&] { return Images() == 1; }));
}

TEST_F(ImagesFromHotDlgTest, APicturePausedWhileItsBytesComeIsAnsweredZeroAndNotTaken)
{
    auto dialog = Dialog();
    const std::vector<uint8_t> dib = hottest::Dib24(300, 300);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(runtime.Socket());
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Connecting and the first send succeed without handling events, as the kernel queues the
    // connection and buffers its first bytes until the server gets to them.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The message is built by hand so that it can stop halfway: the magic at 0, the kind at 4 and
    // the picture's length at 8, the rest zero. Of the 270040 bytes announced for 300 x 300 pixels
    // only 5000 follow at first.
    std::vector<uint8_t> head(hotsource::kHeaderBytes, 0);
    std::memcpy(head.data(), hotsource::kMagic, 4);
    hottest::Put32(head, 4, hotsource::Bitmap);
    hottest::Put32(head, 8, uint32_t(dib.size()));
    head.insert(head.end(), dib.begin(), dib.begin() + 5000);
    ASSERT_EQ(::send(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    ASSERT_TRUE(WaitFor([&] { return dialog->Server().Busy(); }));
    dialog->findChild<QCheckBox*>(QStringLiteral("check3006"))->setChecked(true);
    // The rest goes from a thread: the socket's buffer holds less than the picture.
    auto rest = std::async(std::launch::async,
                           [&] { return ::send(fd, dib.data() + 5000, dib.size() - 5000, MSG_NOSIGNAL); });
    // 9 stands for no answer yet, because the expected answer is itself 0.
    char answer = 9;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            char a = 0;
            // Must not block: the answer is written only while WaitFor goes on handling the
            // dialog's events.
            if (::recv(fd, &a, 1, MSG_DONTWAIT) == 1)
                answer = a;
            return answer != 9;
        }));
    // The whole remainder could be written, so the dialog did not cut the connection when the
    // pause began but let the message end and then refused it.
    EXPECT_EQ(rest.get(), ssize_t(dib.size() - 5000));
    ::close(fd);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(dialog->IsIdle());
    EXPECT_EQ(Images(), 0);
    EXPECT_TRUE(dialog->StatusText().contains(QStringLiteral("importing paused while it came")));
}
