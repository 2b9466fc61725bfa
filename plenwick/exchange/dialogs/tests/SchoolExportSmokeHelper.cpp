// The helper of the school export's test under a real display: makes a saved job of subjects
// whose pictures are linked JPEG files beside it, in a folder tree, with a school logo taken from
// an SVG file, and puts the export path into the program's profile.
//
//   school_export_smoke_helper make-job <job path> <subjects>
//   school_export_smoke_helper export-path <folder>
//   school_export_smoke_helper grab <png>
#include "platform/engine/Engine.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace
{
// One program serves three commands, and main returns the exit code: 0 for success, 1 for a step
// that failed, 2 for arguments it does not accept. MakeJob builds everything in dependency order.
// The fields come first, because their keys address every later value, then the logo, then the
// folders that subjects are put into, and last one picture and one subject per pass. Only the grab
// command creates a Qt application object; the other two run without one.
DetailsField Field(const char* name, int32_t type, int32_t special)
{
    DetailsField field;
    field.name = QString::fromUtf8(name);
    // The key is new on every call, so a second call with the same name makes a different field.
    // Values must be stored under the key of the very object that was added to the job.
    field.key = NewUniqueKey();
    field.type = type;
    field.specialCode = special;
    return field;
}

Variant Text(const QString& text)
{
    return Variant(std::u16string_view(text.toStdU16String()));
}

// Returns the exit code for main and stops with 1 at the first failure, leaving behind the files
// written so far. With a count of 0, which atoi also gives for text that is no number, the job
// still gets its fields, logo and folders but no subjects.
int MakeJob(const QString& path, int count)
{
    // Has to come before CoCreateInstance below, which asks for one of the engine's classes by its
    // CLSID.
    jvxImage::RegisterEngineClasses();
    CTheDocumentZQB job(nullptr);
    if (!job.NewFile(path, 0, PropertyMap(), false))
        return 1;
    DetailsFields subjectFields;
    const DetailsField last = Field("Last", DetailFieldText, DetailSpecialLastName);
    const DetailsField first = Field("First", DetailFieldText, DetailSpecialFirstName);
    const DetailsField id = Field("ID", DetailFieldText, DetailSpecialUnique);
    const DetailsField fee = Field("Fee", DetailFieldCurrency, DetailSpecialNone);
    const DetailsField grade = Field("Grade", DetailFieldInteger, DetailSpecialNone);
    // The loop adds copies, and these carry the same keys as the named constants, so last.key and
    // the others stay usable for the values further down.
    for (const DetailsField& f : {last, first, id, fee, grade})
        subjectFields.Add(f);
    job.SetSubjectFields(subjectFields);
    DetailsFields folderFields;
    const DetailsField teacher = Field("Teacher", DetailFieldText, DetailSpecialNone);
    folderFields.Add(teacher);
    job.SetFolderFields(folderFields);
    DetailsFields fileFields;
    const DetailsField school = Field("School Name", DetailFieldText, DetailSpecialNone);
    const DetailsField logo = Field("School Logo", DetailFieldGraphic, DetailSpecialNone);
    fileFields.Add(school);
    fileFields.Add(logo);
    job.SetFileFields(fileFields);
    job.SetFileDetail(school.key, Text(QStringLiteral("Lincoln Elementary")));

    // The logo: a vector graphic taken from an SVG file beside the job.
    const QString folder = QFileInfo(path).absolutePath();
    const QString logoPath = folder + QStringLiteral("/lincoln-logo.svg");
    {
        // The inner block ends the life of the QFile, which flushes and closes it before LoadFile
        // opens the same path by name.
        QFile svg(logoPath);
        if (!svg.open(QIODevice::WriteOnly) ||
            svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
                      "<rect width=\"120\" height=\"80\" fill=\"#1d4f91\"/>"
                      "<circle cx=\"60\" cy=\"40\" r=\"30\" fill=\"#f2c200\"/></svg>\n") < 0)
            return 1;
    }
    ComPtr<jvxImage::IGraphic> vector;
    if (CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER, jvxImage::IGraphic::iid,
                         vector.ReleaseAndGetVoidAddress()) != S_OK ||
        vector->LoadFile(reinterpret_cast<const OLECHAR*>(logoPath.utf16())) != S_OK)
        return 1;
    // The field does not hold the graphic itself: its value is the text that AddGraphic returns.
    job.SetFileDetail(logo.key, Text(job.AddGraphic(2, {}, vector.Get(), -1, {}, logoPath)));

    std::vector<ObjectID> rooms;
    // Three grades with two rooms each give six entries in the order 1A, 1B, 2A, 2B, 3A, 3B. The
    // grade folders are not collected, so no subject is put directly into one.
    for (int g = 1; g <= 3; ++g)
    {
        const ObjectID gradeFolder = job.AddFolder(ObjectID(), QStringLiteral("Grade %1").arg(g), {});
        for (const char* room : {"A", "B"})
        {
            DetailsValues values;
            values.SetValue(teacher.key,
                            Text(QStringLiteral("Teacher %1%2").arg(g).arg(QLatin1String(room))));
            rooms.push_back(job.AddFolder(
                gradeFolder, QStringLiteral("Room %1%2").arg(g).arg(QLatin1String(room)), values));
        }
    }
    for (int i = 0; i < count; ++i)
    {
        // A camera-sized picture in a file of its own, linked: the export loads it.
        ImageImportItem item;
        // The last two arguments vary with i to keep the pictures different. The first runs from 3
        // to 7 and the second wraps at 256 (i = 64 gives 0 again), so a pair repeats only after
        // 320 pictures.
        const ComPtr<jvxImage::IBitmap> picture =
            testsupport::MakeBitmap(1800, 2400, uint8_t(3 + i % 5), uint8_t(i * 4));
        item.name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
        item.sourcePath = folder + QLatin1Char('/') + item.name;
        std::vector<uint8_t> bytes;
        QFile file(item.sourcePath);
        // Encoding comes first in the chain, so a picture that cannot be encoded leaves no empty
        // file behind.
        if (jvxImage::EncodeBitmapFile(picture.Get(), jvxImage::EncodedFileKind::Jpeg, 90, bytes) != S_OK ||
            !file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())) < 0)
            return 1;
        // Closed before AddImage gets the path, so that the linked file is complete on disk by
        // then.
        file.close();
        item.bitmap = picture;
        job.AddImage(IndividualImageType, -1, item, 1, ImageAdjustments());
        DetailsValues values;
        values.SetValue(last.key, Text(QStringLiteral("Last%1").arg(i + 1)));
        values.SetValue(first.key, Text(QStringLiteral("First%1").arg(i + 1)));
        // Two IDs differ only in case: their pictures must not share a name on the school's disc.
        const QString idText = i == 0   ? QStringLiteral("ab")
                               : i == 1 ? QStringLiteral("AB")
                                        : QStringLiteral("S%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        values.SetValue(id.key, Text(idText));
        CY cy;
        // CY counts ten-thousandths, so the second subject gets 24690, which is 2.4690. The cast
        // comes before the product, which is therefore computed in 64 bits.
        cy.int64 = int64_t(i + 1) * 12345; // 1.2345 per subject
        values.SetValue(fee.key, Variant(cy));
        // Grade cycles through 1, 2, 3 while the rooms cycle through six folders, so the two need
        // not agree: i = 2 gets grade 3 but sits in room 2A.
        values.SetValue(grade.key, Variant(LONG(1 + i % 3)));
        const ObjectID subject = job.AddSubject(rooms[size_t(i) % rooms.size()], QString(), values);
        // Image numbers start at 1 and i at 0. This relies on a new job and on exactly one
        // AddImage per pass, which makes the picture just added number i + 1.
        job.MatchImageNumberToSubject(i + 1, subject);
    }
    return job.Save() && job.Close() ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s make-job <job> <n> | export-path <folder> | grab <png>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "grab") == 0)
    {
        // The application object must exist before a screen can be asked for. Without a primary
        // screen the command ends with 1.
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(path, "PNG") ? 0 : 1;
    }
    if (std::strcmp(argv[1], "export-path") == 0)
    {
        RegistryStore& store = RegistryStore::ForApplication(u"Plenwick");
        return store.WriteProfileString(u"Settings", u"Path", path.toStdU16String()) &&
                       store.WriteProfileInt(u"Settings", u"JobTypes", 1)
                   ? 0
                   : 1;
    }
    // An exception from building the job becomes exit code 1. A make-job call without its count,
    // or an unknown command, falls through to the 2 below.
    try
    {
        if (std::strcmp(argv[1], "make-job") == 0 && argc == 4)
            return MakeJob(path, std::atoi(argv[3]));
    }
    catch (...)
    {
        return 1;
    }
    return 2;
}
