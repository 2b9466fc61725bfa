// The face search of the images view on a 3000 x 2000 picture against the detector backend
// (OpenCV's cascades) called directly on the same pixels; prints both times and the ratio.
//   plenwick_images_faces_bench [runs]
#include "platform/detect/BarcodeReader.h"
#include "platform/engine/Bitmap.h"
#include "platform/engine/IImportHelper.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/images/ImagesView.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QApplication>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max turns that into one run; with no run at
    // all both minima would stay at 1e30.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    jvxImage::RegisterDetectorClasses();
    const auto backend = jvxImage::GetDetectorBackend();
    if (!backend)
        return 1;

    QImage picture(3000, 2000, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QLinearGradient(0, 0, 3000, 2000));
    painter.setBrush(QColor(220, 180, 150));
    painter.drawEllipse(QRect(1300, 600, 400, 520));
    painter.end();
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::BitmapFromImage(picture);
    // A reference into the bitmap's own buffer, so `bitmap` has to live until the loop ends. Both
    // searches thereby read the same pixels.
    const jvxImage::PixelBuffer& pixels = static_cast<jvxImage::Bitmap*>(bitmap.Get())->Pixels();

    CTheDocument document(0);
    // No window is created for the view, as only its RunFaceDetector is called.
    CIndividualImagesView view(&document);
    using Clock = std::chrono::steady_clock;
    double direct = 1e30, throughView = 1e30;
    // Both searches take turns within one run, so a slow spell of the machine tends to touch both
    // figures; the minimum then drops the slower runs.
    for (int i = 0; i < runs; ++i)
    {
        // Made anew for each run and before the clock starts, so no faces carry over and its
        // construction is not timed.
        std::vector<jvxImage::FaceData> faces;
        auto start = Clock::now();
        backend->FindFaces(pixels, true, faces);
        direct = std::min(direct, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        start = Clock::now();
        const std::vector<FaceRecord> records = view.RunFaceDetector(bitmap.Get());
        throughView =
            std::min(throughView, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The ratio compares the two best times, which may come from different runs: 40 ms direct and
    // 50 ms through the view print 1.25.
    std::printf("face search 3000x2000: detector %.1f ms, images view %.1f ms, ratio %.2f (goal <= 1.5)\n",
                direct, throughView, throughView / direct);
    return 0;
}
