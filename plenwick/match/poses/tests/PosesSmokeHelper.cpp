// The helper of the Poses mode's test under a real display: makes a job file of subjects with
// three pictures each, matched to them, and checks the poses the program stored.
//
//   plenwick_poses_smoke_helper make-job <path> <subjects> <images per subject>
//   plenwick_poses_smoke_helper poses <path> <subject index> <pose,pose,...>   (exit 0 when equal)
//   plenwick_poses_smoke_helper has-pictures <png>
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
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
// Each number turns the hue by 37 degrees at one saturation and brightness, so neighbouring
// pictures differ plainly: number 1 gets hue 37, number 2 hue 74, number 10 hue 370 % 360 = 10.
// HasPictures() looks for these coloured backgrounds, so their saturation of 160 must stay above
// its threshold of 100.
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

// Subject i is named "Pupil%02d" so that the display order is the order of making.
QString LastName(int i)
{
    // The width 2 is a minimum: index 0 gives "Pupil01", index 99 gives "Pupil100". As plain text
    // the names keep the order of making up to 99 subjects. Poses() finds a subject again by this
    // same function.
    return QStringLiteral("Pupil%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

int MakeJob(const QString& path, int subjects, int perSubject)
{
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument document(BackEndJobFile, 3);
    if (!document.NewFile(path, 0, PropertyMap(), false))
        return 1;
    const DetailsFields fields = document.GetSubjectFields();
    // Values are stored under the field's key, which is looked up by its special code and not by a
    // display name.
    const QString last = fields.GetSpecialField(DetailSpecialLastName).key;
    ObjectIDList ids;
    for (int i = 0; i < subjects; ++i)
    {
        DetailsValues values;
        values.SetValue(last, Variant(LastName(i).toStdU16String()));
        ids.push_back(document.AddSubject(ObjectID(), QString(), values));
    }
    // The number runs on across the subjects, so numbers and file names stay unique: with three
    // images each, the second subject gets 4 to 6, starting at "IMG_0004.jpg".
    int n = 1;
    for (int i = 0; i < subjects; ++i)
        for (int k = 0; k < perSubject; ++k, ++n)
        {
            const ObjectID image = document.ImportBitmap(
                n, jvxImage::BitmapFromImage(Picture(n)),
                QStringLiteral("IMG_%1.jpg").arg(n, 4, 10, QLatin1Char('0')), 0, ImageAdjustments());
            document.MatchImageToSubject(document.GetImageMatchRow(image), ids[i]);
        }
    // A failed Save() skips Close() and gives 1.
    return document.Save() && document.Close() ? 0 : 1;
}

// The poses of the subject's images in image order, joined by ",", one image after another
// separated by "|".
int Poses(const QString& path, int index, const QString& expected)
{
    CTheDocumentZQB job(nullptr);
    if (!job.OpenFile(path, 0))
        return 2;
    QString subject;
    // Without a match the id stays empty; with several subjects of that name the last one counts.
    for (const ObjectID& id : job.GetSubjects())
        if (job.GetSubjectLastName(id) == LastName(index))
            subject = id.Text();
    QStringList images;
    // An image without poses still adds an empty entry, so poses A, none and B read "A||B" and the
    // places of the images are kept.
    for (const ObjectID& row : job.GetSubjectMatches(subject))
    {
        QStringList poses;
        for (const QString& pose : job.GetImagePoses(job.GetMatchImage(row)))
            poses << pose;
        images << poses.join(QLatin1Char(','));
    }
    const QString found = images.join(QLatin1Char('|'));
    job.Close();
    if (found != expected)
        std::fprintf(stderr, "subject %d has the poses \"%s\"\n", index, qPrintable(found));
    return found == expected ? 0 : 1;
}

// Tells a screen with pictures from a plain one by counting hue bands of ten degrees, which needs
// no reference image.
int HasPictures(const QString& path)
{
    const QImage screen(path);
    if (screen.isNull())
        return 2;
    QSet<int> hues;
    // Every fourth pixel in both directions is enough for large areas and reads a sixteenth of the
    // screen.
    for (int y = 0; y < screen.height(); y += 4)
        for (int x = 0; x < screen.width(); x += 4)
        {
            const QColor c = screen.pixelColor(x, y);
            // The threshold drops greys, whose hue is -1, and also the figure's dark fill (40, 40,
            // 60), whose saturation is about 85.
            if (c.hsvSaturation() > 100)
                hues.insert(c.hsvHue() / 10);
        }
    std::fprintf(stderr, "%d hue bands on the screen\n", int(hues.size()));
    // One coloured area alone is not enough; two bands are needed.
    return hues.size() >= 2 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    try
    {
        // The count 5 includes the program's name. std::atoi gives 0 for text that is no number.
        if (argc == 5 && std::strcmp(argv[1], "make-job") == 0)
            return MakeJob(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
        if (argc == 5 && std::strcmp(argv[1], "poses") == 0)
            return Poses(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
        if (argc == 3 && std::strcmp(argv[1], "has-pictures") == 0)
            return HasPictures(QString::fromLocal8Bit(argv[2]));
    }
    catch (...)
    {
        std::fprintf(stderr, "the job could not be made or read\n");
        return 2;
    }
    std::fprintf(stderr, "usage: %s make-job <path> <subjects> <images> | poses <path> <index> <poses>\n",
                 argv[0]);
    return 2;
}
