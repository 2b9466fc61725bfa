// The hand-over of a 4000 × 2000 24-bit picture (24 MB) from the sender to its cell in a job
// file, through the real socket and the dialog, against a memcpy of the same bytes plus the
// decode of the job's stored preview of it (the job opened again, so nothing is cached).
#include "platform/engine/Engine.h"
#include "platform/engine/IBitmapSample.h"
#include "plenwick/images/hot/HotSend.h"
#include "plenwick/images/hot/HotSourceServer.h"
#include "plenwick/images/hot/dialogs/ImagesFromHotDlg.h"
#include "plenwick/images/hot/tests/HotTestSupport.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/tests/ImportJobSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>

namespace
{
// Times a picture's full way through the dialog into a job file, the stages of that way on their
// own, and a peer made of a memcpy and a preview decode. Two loops run in turn. The first hands
// the picture to a fresh dialog, waits until the job holds it, then saves and reopens the job to
// time the peer. The second reuses the open job and measures socket, decode and storing
// separately. Both keep the smallest time over the rounds and send from another thread, while the
// main thread handles the events that let the picture through.
double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Says yes to every number and copy and drops the bytes, so the time of the socket loop holds no
// decoding and no storing.
struct CountingSink : HotSourceSink
{
    bool TakeNumber(int) override { return true; }
    bool MayCopy(int&) override { return true; }
    bool Copied(std::vector<uint8_t>, int) override
    {
        ++copied;
        return true;
    }
    void Problem(const QString&) override {}
    int copied = 0;
};
} // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is built, because the platform plugin is chosen in its
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No argument gives 5 rounds. Text that is not a number becomes 0 in atoi and is raised to 1;
    // with no round at all the 1e300 start values would be printed as results.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<uint8_t> dib = hottest::Dib24(4000, 2000, 90);
    hottest::RuntimeDir runtime;
    importjob::JobFile job;
    GetImportFromHotSettings().onVorbel = true;
    double handOver = 1e300, peer = 1e300;
    for (int r = 0; r < rounds; ++r)
    {
        ObjectID id;
        {
            CImagesFromHotDlg dialog(*job.doc, nullptr, runtime.Socket());
            const int before = job.doc->GetImageCount(CTheDocument::IndividualImageType());
            const auto start = std::chrono::steady_clock::now();
            auto sent = std::async(
                std::launch::async,
                [&] { return hotsource::SendPicture(runtime.Socket().toStdString(), dib, -1, nullptr); });
            bool answered = false;
            while (job.doc->GetImageCount(CTheDocument::IndividualImageType()) == before || !dialog.IsIdle())
            {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                // get() empties the future and waiting on an empty one is undefined, so `answered`
                // keeps this branch from running twice. A refusal ends the run here, as the outer
                // loop would otherwise go on waiting for a picture.
                if (!answered && sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                {
                    answered = true;
                    if (sent.get() != hotsource::SendResult::Taken)
                    {
                        std::fprintf(stderr, "the picture was not taken\n");
                        return 1;
                    }
                }
            }
            handOver = std::min(handOver, Ms(std::chrono::steady_clock::now() - start));
            id = job.doc->GetImages(CTheDocument::IndividualImageType()).back();
        }
        // The peer: a memcpy of the bytes and the decode of the stored preview.
        const QString path = job.doc->GetPathName();
        // The path and the id were taken before the close and are used after the reopening, so the
        // id has to survive the round trip through the file.
        job.doc->Save();
        job.doc->Close();
        job.doc->OpenFile(path, 0);
        // Allocated before the clock starts, so that only the memcpy itself is timed.
        std::vector<uint8_t> copy(dib.size());
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), dib.data(), dib.size());
        BitmapPtr preview = job.doc->GetImageBitmap(id, 0);
        peer = std::min(peer, Ms(std::chrono::steady_clock::now() - start));
        if (!preview || copy[123] != dib[123])
        {
            std::fprintf(stderr, "no stored preview\n");
            return 1;
        }
    }
    // Where the time goes: the socket alone, the decode, the job storing the picture.
    double socket = 1e300, decode = 1e300, store = 1e300;
    for (int r = 0; r < rounds; ++r)
    {
        CountingSink sink;
        HotSourceServer server(sink);
        hottest::RuntimeDir bare;
        server.Listen(bare.Socket(), nullptr);
        auto start = std::chrono::steady_clock::now();
        auto sent =
            std::async(std::launch::async,
                       [&] { return hotsource::SendPicture(bare.Socket().toStdString(), dib, -1, nullptr); });
        while (sent.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        socket = std::min(socket, Ms(std::chrono::steady_clock::now() - start));
        ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
        start = std::chrono::steady_clock::now();
        bitmap.As<jvxImage::IBitmapDib>()->LoadDib(dib.data(), dib.size(), 0);
        decode = std::min(decode, Ms(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        job.doc->ImportBitmap(-1, bitmap, QString(), 0, ImageAdjustments());
        store = std::min(store, Ms(std::chrono::steady_clock::now() - start));
    }
    // Each of the three is its own minimum and may come from a different round, so they need not
    // add up to the hand-over time.
    std::printf("of it: socket %.1f ms, decode %.1f ms, storing in the job %.1f ms\n", socket, decode, store);
    std::printf("hand-over of a 24 MB DIB to its cell: %.1f ms (best of %d)\n", handOver, rounds);
    std::printf("memcpy of 24 MB + decode of the stored preview: %.1f ms\n", peer);
    std::printf("ratio: %.2f (goal: 3 or less)\n", handOver / peer);
    return 0;
}
