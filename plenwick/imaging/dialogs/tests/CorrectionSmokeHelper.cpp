// The helper of the correction bar's test under Xvfb: reads the colour corrections stored in a
// job file and the mean colour of a square of a screenshot.
//
//   plenwick_correction_smoke_helper corrections <job path>   prints "image N intensity I" per
//                                                             corrected image, in number order
//   plenwick_correction_smoke_helper mean <png> <x> <y>       prints "mean L" (0-255) of 21 x 21
#include "platform/engine/Engine.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    jvxImage::RegisterEngineClasses();
    if (argc == 3 && std::strcmp(argv[1], "corrections") == 0)
    {
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        CTheDocument document(BackEndJobFile, 0);
        if (!document.OpenFile(QString::fromLocal8Bit(argv[2]), 0))
            return 1;
        for (const ObjectID& id : document.GetImages(CTheDocument::IndividualImageType()))
        {
            const ColorCorrect cc = document.GetImageColorCorrection(id);
            if (!cc.IsNeutral())
                std::printf("image %d intensity %d\n", document.GetImageNumber(id), cc.intensity);
        }
        document.Close();
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "mean") == 0)
    {
        const QImage image = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
        const int cx = std::atoi(argv[3]), cy = std::atoi(argv[4]);
        long sum = 0, n = 0;
        for (int y = cy - 10; y <= cy + 10; ++y)
            for (int x = cx - 10; x <= cx + 10; ++x)
                if (image.valid(x, y))
                {
                    const QRgb c = image.pixel(x, y);
                    sum += (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
                    ++n;
                }
        std::printf("mean %ld\n", n ? sum / n : -1);
        return 0;
    }
    std::fprintf(stderr, "usage: %s corrections <job> | mean <png> <x> <y>\n", argv[0]);
    return 2;
}
