// The helper of the school-day test: makes the camera files of a photo day and runs the bulk
// steps of the main program on a job file with the same commands its menus call, without the
// menus: the subject import with its setup, the import of pictures from disk through the
// "Images From Disk" dialog, the poses, a crop, a colour correction and keyed pictures on a
// background as the Images mode's commands set them, and the school export. It also lists what a
// job holds for the test to compare with what the day put in.
//
//   plenwick_school_day_helper cameras <roster.tsv> <folder> <width> <height>
//       three JPEG camera files per subject of the roster (ID, Last, First, Class, a tab between):
//       an ID card with the Code 128 barcode of the subject's ID (made by libzint), then two
//       portraits; every seventh subject's portraits stand before a green screen
//   plenwick_school_day_helper new-job <job> <roster.csv>
//       a new job file with the studio's fields, the roster imported through the subject import
//   plenwick_school_day_helper import-cameras <job> <folder>
//       the camera files matched to their subjects by the barcode of each lead picture
//   plenwick_school_day_helper retouch <job> <background.jpg>
//       poses "Card", "A", "B" and portrait A as the primary picture; the first subject's
//       portrait cropped, the second's colour-corrected, the green-screen portraits keyed and set
//       on the background
//   plenwick_school_day_helper list <job>
//       one line per picture (one with an empty picture name for a subject without any): ID,
//       class, Last, First, picture name, poses, primary (1 or 0),
//       then one line per changed picture: "crop", "colour" or "key" with its ID
//   plenwick_school_day_helper export <job> <export path> <folder name> <title>
#include "platform/com/ClassRegistry.h"
#include "platform/detect/BarcodeReader.h"
#include "platform/engine/Engine.h"
#include "platform/keyer/ChromaKeyer.h"
#include "platform/keyer/IChromaKeyer.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportLoop.h"
#include "plenwick/exchange/ExportToSchool.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/exchange/SubjectsImport.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/dialogs/ImagesFromDiskDlg.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/UiServices.h"
#include "shared/testsupport/EventWait.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <zint.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Messages go to stderr and are answered as a user who wants the work done would answer them:
// OK, Yes, Ignore; a question whether to try again is answered Cancel, so that a failure ends the
// step.
class TestUi : public UiServices
{
public:
    int MessageBox(const QString& text, const QString&, unsigned type) override
    {
        // A build without the viewer says that the installer is missing.
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        switch (type & 0xF)
        {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        case MB_ABORTRETRYIGNORE:
            return IDIGNORE;
        case MB_RETRYCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
        }
    }
};

class QuietView : public ExportLoopView
{
public:
    void ShowStatus(const QString&, const QString&, int) override {}
    void ShowPreview(const BitmapPtr&) override {}
    void ShowFinished() override {}
    int AskAbortRetryIgnore(const QString& text) override
    {
        std::fprintf(stderr, "prompt: %s\n", text.toUtf8().constData());
        return IDABORT;
    }
};

struct Subject
{
    QString id, last, first, room;
};

QList<Subject> ReadRoster(const QString& path)
{
    QList<Subject> roster;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return roster;
    while (!file.atEnd())
    {
        const QStringList f = QString::fromUtf8(file.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (f.size() >= 4)
            roster.append({f[0], f[1], f[2], f[3]});
    }
    return roster;
}

// The barcode of `text` as Code 128, drawn black on white into `rect` of `painter`.
void DrawBarcode(QPainter& painter, const QRect& rect, const QString& text)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE128;
    symbol->scale = 1;
    symbol->height = 50;
    symbol->show_hrt = 0;
    const QByteArray bytes = text.toUtf8();
    ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(bytes.constData()),
                               int(bytes.size()), 0);
    QImage code(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    for (int y = 0; y < symbol->bitmap_height; ++y)
        std::memcpy(code.scanLine(y), symbol->bitmap + size_t(y) * symbol->bitmap_width * 3,
                    size_t(symbol->bitmap_width) * 3);
    ZBarcode_Delete(symbol);
    // Whole pixels per module, so that the bars stay sharp.
    const int factor = std::max(1, rect.width() / code.width());
    painter.drawImage(QRect(rect.x(), rect.y(), code.width() * factor, rect.height()), code);
}

// The sensor's noise, a few levels either way in every channel, which gives the files a camera's
// size (about 2.5 MB at 3000 x 2000).
void AddNoise(QImage& image, uint32_t startValue)
{
    uint32_t state = startValue * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y)
    {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            p[x] = uchar(std::clamp(int(p[x]) + int(state % 41) - 20, 0, 255));
        }
    }
}

// The camera files of one subject: the ID card, then two portraits.
bool WriteCameraFiles(const QString& folder, int number, int index, const Subject& s, QSize size)
{
    QImage card(size, QImage::Format_RGB888);
    card.fill(QColor(235, 235, 225));
    {
        QPainter p(&card);
        p.fillRect(QRect(size.width() / 10, size.height() / 8, size.width() * 8 / 10, size.height() * 3 / 4),
                   Qt::white);
        DrawBarcode(
            p, QRect(size.width() / 5, size.height() * 2 / 5, size.width() * 3 / 5, size.height() / 5), s.id);
    }
    AddNoise(card, uint32_t(number));
    const bool green = index % 7 == 3;
    bool ok = card.save(QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(number, 5, 10, QLatin1Char('0')),
                        "JPEG", 90);
    for (int pose = 1; pose <= 2; ++pose)
    {
        QImage portrait(size, QImage::Format_RGB888);
        // A backdrop with a soft gradient (or the green screen), a face-coloured oval and a
        // shirt in a colour of the subject's own.
        QPainter p(&portrait);
        if (green)
            p.fillRect(portrait.rect(), QColor(20, 190, 40));
        else
        {
            QLinearGradient backdrop(0, 0, 0, size.height());
            backdrop.setColorAt(0, QColor(90, 110, 150));
            backdrop.setColorAt(1, QColor(40, 50, 80));
            p.fillRect(portrait.rect(), backdrop);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv((index * 37) % 360, 160, 200));
        p.drawRect(size.width() / 4, size.height() * 2 / 3, size.width() / 2, size.height() / 3);
        p.setBrush(QColor(225, 180, 150));
        p.drawEllipse(QPoint(size.width() / 2, size.height() * 2 / 5 + pose * 10), size.width() / 9,
                      size.height() / 5);
        p.end();
        AddNoise(portrait, uint32_t(number + pose));
        ok = portrait.save(
                 QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(number + pose, 5, 10, QLatin1Char('0')),
                 "JPEG", 90) &&
             ok;
    }
    return ok;
}

int Cameras(const QString& rosterPath, const QString& folder, QSize size)
{
    const QList<Subject> roster = ReadRoster(rosterPath);
    if (roster.isEmpty() || !QDir().mkpath(folder))
        return 1;
    // The subjects' files are independent: written on every core.
    const int threads = std::max(1, QThread::idealThreadCount());
    std::atomic<bool> ok{true};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back(QThread::create(
            [&, t]
            {
                for (int i = t; i < roster.size(); i += threads)
                    if (!WriteCameraFiles(folder, 1 + 3 * i, i, roster[i], size))
                        ok = false;
            }));
        workers.back()->start();
    }
    for (auto& w : workers)
        w->wait();
    return ok ? 0 : 1;
}

DetailsField Field(const char* name, int32_t type, int32_t special = DetailSpecialNone)
{
    DetailsField field;
    field.name = QString::fromUtf8(name);
    field.type = type;
    field.specialCode = special;
    field.key = NewUniqueKey();
    return field;
}

QString FieldKey(const CTheDocument& job, const char* name)
{
    return job.GetSubjectFields().GetFieldByName(QString::fromLatin1(name)).key;
}

// The roster as the school sends it: ID, Last, First, Class, Teacher, Notes, with a heading line.
int NewJob(CTheDocument& job, const QString& path, const QString& roster)
{
    PropertyMap properties;
    properties.insert(QStringLiteral("Empty"), true);
    if (!job.NewFile(path, 0, properties, false))
        return 1;
    DetailsFields subjectFields;
    subjectFields.Add(Field("Last", DetailFieldText, DetailSpecialLastName));
    subjectFields.Add(Field("First", DetailFieldText, DetailSpecialFirstName));
    subjectFields.Add(Field("ID", DetailFieldText, DetailSpecialUnique));
    subjectFields.Add(Field("Notes", DetailFieldText));
    job.SetSubjectFields(subjectFields);
    DetailsFields folderFields;
    folderFields.Add(Field("Teacher", DetailFieldText));
    job.SetFolderFields(folderFields);

    // The setup of the import, as its dialog stores it.
    DetailsImportSettings& s = GetDetailsImportSettings();
    s = DetailsImportSettings();
    s.fileType = 1;
    s.fieldDelimiter = ',';
    s.skipFirstLine = true;
    s.fieldMapItem.Set(QStringLiteral("ID"), {0, 0, 1});
    s.fieldMapItem.Set(QStringLiteral("Last"), {0, 0, 2});
    s.fieldMapItem.Set(QStringLiteral("First"), {0, 0, 3});
    s.fieldMapItem.Set(QStringLiteral("Notes"), {0, 0, 6});
    s.fieldFolder = {0, 0, 4};
    s.itemUniqueField = QStringLiteral("ID");
    s.fieldItem = {0, 0, 1};
    const SubjectsImportResult result = ImportSubjectsFile(job, roster, s);
    if (!result.ok)
    {
        std::fprintf(stderr, "the import failed: %s\n", result.error.toUtf8().constData());
        return 1;
    }
    std::printf("imported %d rows\n", result.rows);
    return job.Save() ? 0 : 1;
}

int ImportCameras(CTheDocument& job, const QString& folder)
{
    ImagesImportSwitches& s = GetImagesImportSwitches();
    s.useBarcode = true;
    s.barcodeMode = 0; // only the lead picture has a barcode
    s.barcodeLeadImport = 1;
    s.barcodeLeadImportOff = 0;
    s.createSubject = false;
    CImagesFromDiskDlg dialog(job);
    dialog.AddFolder(folder);
    dialog.Start();
    testsupport::RunEventsUntil([&] { return dialog.IsIdle(); });
    QCoreApplication::processEvents();
    std::printf("%s\n", dialog.ResultText().toUtf8().constData());
    for (const QString& line : dialog.SkippedMessages())
        std::printf("%s\n", line.toUtf8().constData());
    return job.Save() ? 0 : 1;
}

// The subject of each picture, in the job's order of subjects.
std::map<QString, ObjectIDList> PicturesById(CTheDocument& job)
{
    std::map<QString, ObjectIDList> pictures;
    const QString id = FieldKey(job, "ID");
    for (const ObjectID& subject : job.GetSubjects())
        pictures[VariantToText(job.GetSubjectDetail(subject, id))] = job.GetSubjectImages(subject);
    return pictures;
}

int Retouch(CTheDocument& job, const QString& backgroundPath)
{
    const std::map<QString, ObjectIDList> pictures = PicturesById(job);
    static const char* const poses[] = {"Card", "A", "B"};
    int shown = 0;
    ObjectIDList keyed;
    for (const auto& [id, images] : pictures)
    {
        for (int i = 0; i < images.size() && i < 3; ++i)
            job.SetImagePose(images[i], QString::fromLatin1(poses[i]));
        if (images.size() < 2)
            continue;
        job.SetImagePrimary(images[1]);
        ++shown;
        if (shown == 1)
        {
            // Dragged in the crop tool: closer and a little to the left.
            CropScale crop = job.GetImageCropScale(images[1], ObjectID());
            crop.scale = 0.8;
            crop.x = -0.05;
            job.SetImageCropScale(images[1], crop, ObjectID());
            std::printf("crop %s\n", id.toUtf8().constData());
        }
        else if (shown == 2)
        {
            ColorCorrect correction = job.GetImageColorCorrection(images[1]);
            correction.red = 12;
            correction.intensity = 6;
            job.SetImageColorCorrection(images[1], correction);
            std::printf("colour %s\n", id.toUtf8().constData());
        }
        // Green-screen portraits: a green picture border.
        QSize size = job.GetImageBitmapSize(images[1], false);
        BitmapPtr bitmap = job.GetImageBitmap(images[1], 0);
        jvxImage::BitmapData data;
        if (bitmap && SUCCEEDED(bitmap->GetData(&data)) && data.pixels && size.width() > 0 &&
            data.depth == 24)
        {
            const BYTE* p = data.pixels + 3 * 2; // a pixel near the top left corner, BGR
            if (p[1] > 150 && p[0] < 90 && p[2] < 90)
                keyed << images[1];
        }
    }
    // Image > Chroma key > Auto compute on the selected pictures, then the background set on them.
    BitmapPtr background = jvxImage::CreateBitmap();
    if (!background || background->Init(0) != S_OK ||
        background->LoadFile(backgroundPath.toStdU16String().c_str(), 24) != S_OK)
        return 1;
    const ObjectID backgroundId = job.AddBackground(background, QStringLiteral("Sky"), QString());
    for (const ObjectID& image : keyed)
    {
        ComPtr<jvxImage::IChromaKeyer> keyer;
        if (FAILED(CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL,
                                    jvxImage::IChromaKeyer::iid, keyer.ReleaseAndGetVoidAddress())))
            return 1;
        if (keyer->AutoCompute(job.GetImageBitmap(image, 0).Get(), 0, 0) != S_OK)
            return 1;
        std::string text;
        keyer->GetSettings(&text);
        ChromaKey key;
        key.keyerSettings = QByteArray::fromStdString(text);
        key.mode = 1;
        key.enabled = true;
        job.SetImageChromaKey(image, key);
        job.SetImageBackground(image, backgroundId);
        job.SetImageBackgroundOn(image, true);
    }
    job.NewUndoStep();
    std::printf("keyed %lld pictures\n", static_cast<long long>(keyed.size()));
    return job.Save() ? 0 : 1;
}

int List(CTheDocument& job)
{
    const QString idKey = FieldKey(job, "ID"), lastKey = FieldKey(job, "Last"),
                  firstKey = FieldKey(job, "First");
    QStringList changes;
    for (const ObjectID& subject : job.GetSubjects())
    {
        const QString id = VariantToText(job.GetSubjectDetail(subject, idKey));
        const ObjectIDList folders = job.GetSubjectFolders(subject);
        const QString room = folders.isEmpty() ? QString() : job.GetFolderName(folders.first());
        const ObjectID primary = job.GetSubjectPrimaryImage(subject);
        const ObjectIDList images = job.GetSubjectImages(subject);
        if (images.isEmpty())
            std::printf("%s\t%s\t%s\t%s\t\t\t0\n", id.toUtf8().constData(), room.toUtf8().constData(),
                        VariantToText(job.GetSubjectDetail(subject, lastKey)).toUtf8().constData(),
                        VariantToText(job.GetSubjectDetail(subject, firstKey)).toUtf8().constData());
        for (const ObjectID& image : images)
        {
            const PoseSet poses = job.GetImagePoses(image);
            QStringList poseNames(poses.begin(), poses.end());
            std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%d\n", id.toUtf8().constData(), room.toUtf8().constData(),
                        VariantToText(job.GetSubjectDetail(subject, lastKey)).toUtf8().constData(),
                        VariantToText(job.GetSubjectDetail(subject, firstKey)).toUtf8().constData(),
                        job.GetImageName(image, true).toUtf8().constData(),
                        poseNames.join(QLatin1Char(',')).toUtf8().constData(), image == primary ? 1 : 0);
            const CropScale crop = job.GetImageCropScale(image, ObjectID());
            if (crop.scale != 1.0 || crop.x != 0.0 || crop.y != 0.0)
                changes << QStringLiteral("crop ") + id;
            const ColorCorrect colour = job.GetImageColorCorrection(image);
            if (colour.red || colour.green || colour.blue || colour.intensity)
                changes << QStringLiteral("colour ") + id;
            const ChromaKey key = job.GetImageChromaKey(image);
            if (key.enabled && job.IsImageBackgroundOn(image) && !job.GetImageBackground(image).IsEmpty())
                changes << QStringLiteral("key ") + id;
        }
    }
    for (const QString& line : changes)
        std::printf("%s\n", line.toUtf8().constData());
    return 0;
}

int Export(CTheDocument& job, const QString& path, const QString& folderName, const QString& title)
{
    const QString last = FieldKey(job, "Last"), first = FieldKey(job, "First"), id = FieldKey(job, "ID"),
                  notes = FieldKey(job, "Notes");
    const QString teacher = job.GetFolderFields().GetFieldByName(QStringLiteral("Teacher")).key;
    CSchool engine(&job);
    engine.SetNameFields(last, first);
    engine.SetIdField(id);
    engine.SetSubjectFields({last, first, id, notes});
    engine.SetFolderFields({teacher});
    engine.SetFolderName(folderName);
    engine.SetTitle(title);
    GetExportValues() = ExportValues();
    GetExportValues().path = QDir(path).absolutePath();
    CExportToSchool school(&engine);
    QuietView view;
    bool abort = false;
    return RunExport(job, school, view, abort) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // The import dialog is a widget: offscreen unless the test gives a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    auto usage = [&]
    {
        std::fprintf(stderr, "usage: %s cameras|new-job|import-cameras|retouch|list|export ...\n", argv[0]);
        return 2;
    };
    if (args.isEmpty())
        return usage();
    const QString command = args[0];
    TestUi ui;
    SetUiServices(&ui);
    jvxImage::RegisterEngineClasses();
    jvxImage::RegisterKeyerClasses();
    jvxImage::RegisterDetectorClasses();
    if (command == u"cameras")
        return args.size() == 5 ? Cameras(args[1], args[2], QSize(args[3].toInt(), args[4].toInt()))
                                : usage();

    const std::map<QString, int> counts{{QStringLiteral("new-job"), 3},
                                        {QStringLiteral("import-cameras"), 3},
                                        {QStringLiteral("retouch"), 3},
                                        {QStringLiteral("list"), 2},
                                        {QStringLiteral("export"), 5}};
    const auto count = counts.find(command);
    if (count == counts.end() || args.size() != count->second)
        return usage();
    GetOptions().filesPath = QFileInfo(args[1]).absolutePath() + QLatin1Char('/');
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument job(BackEndJobFile);
    int rc = 1;
    QElapsedTimer clock;
    clock.start();
    try
    {
        if (command == u"new-job")
            rc = NewJob(job, args[1], args[2]);
        else if (!job.OpenFile(args[1], 0))
            std::fprintf(stderr, "the job %s does not open\n", args[1].toUtf8().constData());
        else if (command == u"import-cameras")
            rc = ImportCameras(job, args[2]);
        else if (command == u"retouch")
            rc = Retouch(job, args[2]);
        else if (command == u"list")
            rc = List(job);
        else
            rc = Export(job, args[2], args[3], args[4]);
        if (job.IsOpen())
            job.Close();
    }
    catch (...)
    {
        std::fprintf(stderr, "%s failed with an exception\n", command.toUtf8().constData());
        rc = 1;
    }
    SetUiServices(nullptr);
    if (command != u"list")
        std::fprintf(stderr, "%s: %lld ms\n", command.toUtf8().constData(),
                     static_cast<long long>(clock.elapsed()));
    return rc;
}
