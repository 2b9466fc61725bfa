// The helper of the Match mode's test under a real display: makes a job file of subjects and
// pictures, and checks what the program stored.
//
//   plenwick_match_smoke_helper make-job <path> <images> <subjects> [imported]
//   plenwick_match_smoke_helper matched <path> <image number> <last name>   (exit 0 when matched)
//   plenwick_match_smoke_helper has-pictures <png>   (exit 0 when the screen shows the pictures)
//   plenwick_match_smoke_helper as-imported <path> <images> <subjects> <image number>
//       (exit 0 when every image but that one is matched as the imported job had it)
//
// An imported job has its pictures matched as a barcode import leaves them (MatchImportedJob.h).
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/match/tests/MatchImportedJob.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <cstdio>
#include <cstring>

namespace
{
QImage Picture(int number)
{
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((number * 37) % 360, 160, 220));
    QPainter painter(&picture);
    painter.setBrush(QColor(40, 40, 60));
    painter.drawEllipse(90, 60, 120, 150);
    painter.drawRect(60, 220, 180, 180);
    return picture;
}

int MakeJob(const QString& path, int images, int subjects, bool imported)
{
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument document(BackEndJobFile, 3);
    if (!document.NewFile(path, 0, PropertyMap(), false))
        return 1;
    const DetailsFields fields = document.GetSubjectFields();
    const QString last = fields.GetSpecialField(DetailSpecialLastName).key;
    const QString first = fields.GetSpecialField(DetailSpecialFirstName).key;
    ObjectIDList made;
    for (int i = 0; i < subjects; ++i)
    {
        DetailsValues values;
        values.SetValue(last, Variant(MatchTestLastName(i).toStdU16String()));
        values.SetValue(first, Variant(QStringLiteral("Pupil%1").arg(i + 1).toStdU16String()));
        made.push_back(document.AddSubject(ObjectID(), QString(), values));
    }
    for (int n = 1; n <= images; ++n)
    {
        const BitmapPtr bitmap = jvxImage::BitmapFromImage(Picture(n));
        const ObjectID image = document.ImportBitmap(
            n, bitmap, QStringLiteral("IMG_%1.jpg").arg(n, 4, 10, QLatin1Char('0')), 0, ImageAdjustments());
        if (imported && !ImportedMatch(n, images, subjects).isEmpty())
            document.MatchImageToSubject(document.GetImageMatchRow(image), made[size_t((n - 1) % subjects)]);
    }
    return document.Save() && document.Close() ? 0 : 1;
}

// The pictures of the job have many hues; an empty frame has a handful of greys.
int HasPictures(const QString& path)
{
    const QImage screen(path);
    if (screen.isNull())
        return 2;
    QSet<int> hues;
    for (int y = 0; y < screen.height(); y += 4)
        for (int x = 0; x < screen.width(); x += 4)
        {
            const QColor c = screen.pixelColor(x, y);
            if (c.hsvSaturation() > 100)
                hues.insert(c.hsvHue() / 10);
        }
    std::fprintf(stderr, "%d hue bands on the screen\n", int(hues.size()));
    return hues.size() >= 4 ? 0 : 1;
}

int Matched(const QString& path, int number, const QString& lastName)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(path, 0))
        return 2;
    const ObjectID image = job.GetImageByNumber(number, IndividualImageType);
    const ObjectID row = job.GetImageMatchRow(image);
    const bool matched =
        job.IsMatchedToSubject(row) && job.GetSubjectLastName(job.GetMatchedSubject(row)) == lastName;
    if (!matched)
        std::fprintf(stderr, "image %d is matched to \"%s\"\n", number,
                     qPrintable(job.GetSubjectLastName(job.GetMatchedSubject(row))));
    job.Close();
    return matched ? 0 : 1;
}
int AsImported(const QString& path, int images, int subjects, int except)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(path, 0))
        return 2;
    const int result = CheckAsImported(job, images, subjects, except);
    job.Close();
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    try
    {
        if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "make-job") == 0)
            return MakeJob(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                           argc == 6 && std::strcmp(argv[5], "imported") == 0);
        if (argc == 6 && std::strcmp(argv[1], "as-imported") == 0)
            return AsImported(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                              std::atoi(argv[5]));
        if (argc == 3 && std::strcmp(argv[1], "has-pictures") == 0)
            return HasPictures(QString::fromLocal8Bit(argv[2]));
        if (argc == 5 && std::strcmp(argv[1], "matched") == 0)
            return Matched(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    }
    catch (...)
    {
        std::fprintf(stderr, "the job could not be made or read\n");
        return 2;
    }
    std::fprintf(stderr, "usage: %s make-job <path> <images> <subjects> | matched <path> <number> <name>\n",
                 argv[0]);
    return 2;
}
