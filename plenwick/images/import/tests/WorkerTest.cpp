// The import worker on its own thread, with a host that plays the main thread: answers,
// retries, masks, barcode runs, pause and stop while the worker waits.
#include "plenwick/images/import/ImportWorker.h"

#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/tests/ImportFixtures.h"
#include "shared/foundation/UiServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <thread>

namespace
{
// Runs the import worker on a real thread while the test plays the main thread. The worker's calls
// arrive in QueueHost, which turns them into Call records in a locked queue; the test takes them
// out one at a time and answers pictures and problems through the channel. The worker waits for
// that answer before it goes on, so the order of the records is fixed and can be checked step by
// step. Files and settings have to be complete before Start.
struct Call
{
    QString what;
    QString path;
    std::shared_ptr<ImportImageMessage> message;
    // Has a meaning only in an "unusable" record; in others it keeps this default.
    ImportFileProblem problem = ImportFileProblem::Unreadable;
};

// Queues every call as the program's host queues them to the main thread.
class QueueHost : public ImportWorkerHost
{
public:
    void FileStarting(const QString& path, int, int) override { Push({"start", path}); }
    void FileProgress(int) override {}
    void FileUnusable(ImportFileProblem problem, const QString& path, const QString&) override
    {
        Call c{"unusable", path};
        c.problem = problem;
        Push(c);
    }
    void ImageRead(std::shared_ptr<ImportImageMessage> message) override
    {
        Push({"image", message->path, message});
    }
    void FileDone(const QString& path, int, int) override { Push({"done", path}); }
    void Ended(bool finished, int imported) override
    {
        // The number of imported pictures travels in the path member, which is why the tests
        // compare path with texts such as "3" at the end of a run.
        Push({finished ? "finished" : "stopped", QString::number(imported)});
    }
    void Failed(const QString& message) override { Push({"failed", message}); }

    /// The next call, waiting for it.
    Call Next()
    {
        std::unique_lock lock(m_mutex);
        // The condition is checked before waiting, so a call pushed earlier is not missed. There
        // is no time limit: the test blocks until the worker makes a call.
        m_changed.wait(lock, [this] { return !m_calls.empty(); });
        Call c = m_calls.front();
        m_calls.pop_front();
        return c;
    }
    /// The next request or end, skipping progress calls.
    Call NextRequest()
    {
        for (;;)
        {
            Call c = Next();
            // What gets through is what the tests answer or end on: "image", "unusable",
            // "finished", "stopped" and "failed".
            if (c.what != "start" && c.what != "done")
                return c;
        }
    }

private:
    void Push(Call c)
    {
        {
            // The inner block releases the lock before the notification, so the woken thread can
            // take it at once.
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(c));
        }
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Call> m_calls;
};

class WorkerTest : public ::testing::Test
{
protected:
    void SetUp() override { jvxImage::RegisterEngineClasses(); }
    QString Put(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        importfixture::Write(path, bytes);
        // The file also joins the run, with number 0, so the order of the Put calls is the order
        // of import. A test that needs a missing file or another number adds the entry itself.
        settings.files.push_back({path, 0});
        return path;
    }
    void Start()
    {
        worker = std::make_unique<ImportWorker>(settings, host, channel);
        thread = std::thread([this] { worker->Run(); });
    }
    void TearDown() override
    {
        // Stop comes before the join, because a worker still waiting for an answer, for instance
        // after a failed ASSERT, would never end. The thread is not joinable if the test never
        // started it or has joined it already.
        channel.Stop();
        if (thread.joinable())
            thread.join();
    }

    QTemporaryDir dir;
    ImportRunSettings settings;
    QueueHost host;
    ImportWorkerChannel channel;
    // Declared after the host and the channel it is given, so it is destroyed before them.
    std::unique_ptr<ImportWorker> worker;
    std::thread thread;
};
} // namespace

TEST_F(WorkerTest, EachPictureWaitsForItsAnswerAndBadFilesAreAskedAbout)
{
    Put("a.jpg", importfixture::JpegOf(300, 200, true));
    const QString bad = Put("b.jpg", "not a picture");
    const QString missing = dir.filePath("gone.jpg");
    settings.files.push_back({missing, 0});
    Put("c.png", importfixture::PngOf(20, 20, true));
    Start();

    Call c = host.NextRequest();
    ASSERT_EQ(c.what, "image");
    // The preview of a JPEG file is decoded at a reduced scale: 64 KiB at most, aspect kept.
    const auto [pw, ph] = testsupport::SizeOf(c.message->preview);
    // At three bytes a pixel, 180 × 120 takes 64,800 bytes and fits, while the next size of
    // exactly this shape, 183 × 122, would take 66,978. The lower bound of 175 makes sure that the
    // room is really used.
    EXPECT_LE(pw * ph * 3, 65536);
    EXPECT_GE(pw, 175);
    EXPECT_EQ(pw * 2, ph * 3);
    EXPECT_EQ(testsupport::SizeOf(c.message->bitmap), std::make_pair(LONG(300), LONG(200)));
    channel.Reply(IDOK);
    c = host.NextRequest();
    EXPECT_EQ(c.what, "unusable");
    EXPECT_EQ(c.path, bad);
    EXPECT_EQ(c.problem, ImportFileProblem::Unreadable);
    // Ignoring leaves b.jpg out and goes on with the next file.
    channel.Reply(IDIGNORE);
    c = host.NextRequest();
    EXPECT_EQ(c.path, missing);
    EXPECT_EQ(c.problem, ImportFileProblem::Inaccessible);
    // Written before the reply, since the worker reads the file again as soon as it has the
    // answer.
    importfixture::Write(missing, importfixture::PngOf(10, 10, false)); // it comes back
    channel.Reply(IDRETRY);
    c = host.NextRequest();
    EXPECT_EQ(c.what, "image");
    EXPECT_EQ(c.path, missing);
    channel.Reply(IDOK);
    c = host.NextRequest();
    EXPECT_EQ(c.what, "image");
    channel.Reply(IDOK);
    c = host.NextRequest();
    EXPECT_EQ(c.what, "finished");
    // a.jpg, the file that came back and c.png count; the ignored b.jpg does not.
    EXPECT_EQ(c.path, "3");
}

TEST_F(WorkerTest, StopWhileAPictureWaitsEndsTheRunAsStopped)
{
    for (int i = 0; i < 4; ++i)
        Put(QStringLiteral("%1.jpg").arg(i), importfixture::JpegOf(64, 64, true));
    Start();
    Call c = host.NextRequest();
    channel.Reply(IDOK);
    c = host.NextRequest();
    ASSERT_EQ(c.what, "image");
    channel.Stop(); // the picture is never answered, as while importing is paused
    c = host.NextRequest();
    EXPECT_EQ(c.what, "stopped");
    // Only the first picture was answered with IDOK. The one that was waiting is not counted, and
    // the files after it are not offered.
    EXPECT_EQ(c.path, "1");
    // Shows that the thread really ends after the stop; TearDown then finds nothing left to join.
    thread.join();
}

TEST_F(WorkerTest, AbortOnAMissingFileStopsAndABadNumberIsAsked)
{
    // In an indexed run the number 0 is a problem of its own, reported although the picture can be
    // read.
    settings.indexed = true;
    Put("scan.jpg", importfixture::JpegOf(16, 16, true)); // number 0
    settings.files.push_back({dir.filePath("IMG_0002.jpg"), 2});
    Start();
    Call c = host.NextRequest();
    EXPECT_EQ(c.problem, ImportFileProblem::BadNumber);
    // The worker moves on to the next file after this answer. That file has the valid number 2 but
    // does not exist, so it raises the other problem.
    channel.Reply(IDOK);
    c = host.NextRequest();
    EXPECT_EQ(c.problem, ImportFileProblem::Inaccessible);
    channel.Reply(IDABORT);
    EXPECT_EQ(host.NextRequest().what, "stopped");
}

TEST_F(WorkerTest, MasksArePairedAndAPictureLeftAloneIsNotImported)
{
    settings.useMasks = true;
    importfixture::ExifTexts t;
    QStringList colours, greys;
    for (int i = 0; i < 2; ++i)
    {
        // The times run on by one second: c0 at 0, m0 at 1, c1 at 2 and m1 at 3. m0 is as near to
        // c1 as to c0, so the right pairs also depend on the file order.
        t.dateTimeOriginal = QByteArray("2026:05:04 10:00:0") + char('0' + 2 * i);
        colours << Put(QStringLiteral("c%1.jpg").arg(i),
                       importfixture::WithExif(importfixture::JpegOf(80, 60, true, i), t));
        t.dateTimeOriginal = QByteArray("2026:05:04 10:00:0") + char('1' + 2 * i);
        greys << Put(QStringLiteral("m%1.jpg").arg(i),
                     importfixture::WithExif(importfixture::JpegOf(80, 60, false), t));
    }
    // Six seconds after the last mask, too far away to pair with anything.
    t.dateTimeOriginal = "2026:05:04 10:00:09";
    Put("alone.jpg", importfixture::WithExif(importfixture::JpegOf(80, 60, true), t));
    Start();
    for (int i = 0; i < 2; ++i)
    {
        Call c = host.NextRequest();
        ASSERT_EQ(c.what, "image");
        EXPECT_EQ(c.path, colours[i]);
        EXPECT_EQ(c.message->maskPath, greys[i]);
        EXPECT_TRUE(c.message->hasMask);
        EXPECT_TRUE(c.message->mask);
        channel.Reply(IDOK);
    }
    // The lone picture brings neither an image nor a question, and the end counts pairs: 2 for
    // five files.
    const Call end = host.NextRequest();
    EXPECT_EQ(end.what, "finished");
    EXPECT_EQ(end.path, "2");
}

TEST_F(WorkerTest, ALeadImageGivesItsBarcodeToTheFollowingImages)
{
    settings.useBarcode = true;
    settings.barcodeLeadImport = false;
    Put("lead.png", importfixture::BarcodePng("/%S77"));
    Put("a.jpg", importfixture::JpegOf(40, 30, true));
    Start();
    Call c = host.NextRequest();
    // The lead image is still sent and has to be answered, but it is marked as not for import.
    EXPECT_FALSE(c.message->import);
    EXPECT_EQ(c.message->barcode, "/%S77");
    channel.Reply(IDOK);
    c = host.NextRequest();
    EXPECT_TRUE(c.message->import);
    // a.jpg has no code of its own and takes over the lead image's text.
    EXPECT_EQ(c.message->barcode, "/%S77");
    channel.Reply(IDOK);
    c = host.NextRequest();
    EXPECT_EQ(c.what, "finished");
    // The lead image was answered with IDOK too, yet only a.jpg counts.
    EXPECT_EQ(c.path, "1");
}

TEST_F(WorkerTest, FilesReadAheadComeInTheirOrderAndAFailedOneIsAskedAboutAtItsPlace)
{
    // With three files read ahead, the bad and the missing file may fail long before their turn.
    // The questions must still come in list order.
    settings.readAhead = 3;
    const QString a = Put("a.jpg", importfixture::JpegOf(120, 80, true, 1));
    const QString bad = Put("b.jpg", "not a picture");
    const QString missing = dir.filePath("gone.jpg");
    settings.files.push_back({missing, 0});
    const QString c = Put("c.jpg", importfixture::JpegOf(90, 60, true, 2));
    const QString d = Put("d.png", importfixture::PngOf(30, 20, true, 3));
    Start();

    Call call = host.NextRequest();
    ASSERT_EQ(call.what, "image");
    EXPECT_EQ(call.path, a);
    channel.Reply(IDOK);
    call = host.NextRequest();
    EXPECT_EQ(call.what, "unusable");
    EXPECT_EQ(call.path, bad);
    channel.Reply(IDIGNORE);
    call = host.NextRequest();
    EXPECT_EQ(call.path, missing);
    EXPECT_EQ(call.problem, ImportFileProblem::Inaccessible);
    // It was looked for ahead, before it came: the retry reads it anew.
    importfixture::Write(missing, importfixture::PngOf(10, 10, false));
    channel.Reply(IDRETRY);
    // The file that came back takes its old place before c and d. The differing sizes show that no
    // picture was swapped with another one read at the same time.
    for (const auto& [path, size] :
         {std::pair{missing, std::pair{LONG(10), LONG(10)}}, std::pair{c, std::pair{LONG(90), LONG(60)}},
          std::pair{d, std::pair{LONG(30), LONG(20)}}})
    {
        call = host.NextRequest();
        ASSERT_EQ(call.what, "image");
        EXPECT_EQ(call.path, path);
        EXPECT_EQ(testsupport::SizeOf(call.message->bitmap), size);
        EXPECT_TRUE(call.message->preview);
        channel.Reply(IDOK);
    }
    call = host.NextRequest();
    EXPECT_EQ(call.what, "finished");
    // Four of the five files: a, the one that came back, c and d.
    EXPECT_EQ(call.path, "4");
}

TEST_F(WorkerTest, ALinkedPictureIsDecodedNoLargerThanTheLargestPreviewNeeds)
{
    // The budget is in bytes, three for each pixel. The whole picture takes 1,440,000, so a budget
    // of 2,000,000 changes nothing, while 30,000 rules out 1/8 with its 22,500 and leads to 1/4,
    // which is 200 × 150.
    struct Case
    {
        const char* what;
        uint64_t budget;
        bool barcode;
        bool png;
        std::pair<LONG, LONG> size;
    };
    // 800 × 600 at 1/4 holds 90,000 bytes of pixels, at 1/8 only 22,500.
    const Case cases[] = {
        {"no budget: the whole picture", 0, false, false, {800, 600}},
        {"a JPEG at the smallest scale that holds the budget", 30000, false, false, {200, 150}},
        {"a budget above the whole picture", 2000000, false, false, {800, 600}},
        {"a barcode needs the whole picture", 30000, true, false, {800, 600}},
        {"other kinds are decoded whole", 30000, false, true, {800, 600}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        QTemporaryDir folder;
        ImportRunSettings run;
        run.reducedBudget = k.budget;
        run.useBarcode = k.barcode;
        run.barcodeMode = 1;
        run.readAhead = 1; // the first file read by the worker, the second ahead
        for (int i = 0; i < 2; ++i)
        {
            const QString path = folder.filePath(QStringLiteral("%1.%2").arg(i).arg(k.png ? "png" : "jpg"));
            importfixture::Write(path, k.png ? importfixture::PngOf(800, 600, true, i)
                                             : importfixture::JpegOf(800, 600, true, i));
            run.files.push_back({path, 0});
        }
        // Each case has its own host, channel and worker in place of the fixture's, whose thread
        // is not started in this test.
        QueueHost queue;
        ImportWorkerChannel answers;
        ImportWorker runner(run, queue, answers);
        std::thread worker([&] { runner.Run(); });
        for (int i = 0; i < 2; ++i)
        {
            const Call call = queue.NextRequest();
            ASSERT_EQ(call.what, "image");
            // Checked for both files, so reading directly and reading ahead must choose the same
            // scale.
            EXPECT_EQ(testsupport::SizeOf(call.message->bitmap), k.size);
            // The dialog's preview is made from whatever was decoded, within its 64 KiB.
            const auto [pw, ph] = testsupport::SizeOf(call.message->preview);
            EXPECT_LE(pw * ph * 3, 65536);
            EXPECT_GT(pw, 0);
            answers.Reply(IDOK);
        }
        EXPECT_EQ(queue.NextRequest().what, "finished");
        // The thread uses the objects of this round, so it has to end before they are destroyed.
        worker.join();
    }
}
