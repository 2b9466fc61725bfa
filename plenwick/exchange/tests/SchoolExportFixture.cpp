// A test program for the readers of the school folder: makes a job of folders and subjects with
// pictures and values of every detail type, exports it to the school folder through the
// exporter, and prints what it exported, one record a line (tab-separated, UTF-8):
//
//   school_export_fixture <export path>       writes <export path>/Lincoln/Folidex
//   school_export_fixture --classes <export path>
//       the same for a job of 60 subjects in the three classes "Room A", "room b" and "Room C"
//       (20 each, no grade folder), each with a 240 x 320 picture
//
//   FILE    <name> <value>
//   FOLDER  <key> <parent key> <name> <Teacher>
//   SUBJECT <key> <folder key> <Last> <First> <ID> <Grade> <Height> <Birthday> <Fee> <Paid>
//
// Reals and dates are printed with 17 significant digits (dates as OLE days), the fee as its
// 64-bit count of ten-thousandths, yes/no as 1 or 0.
#include "platform/engine/Engine.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportLoop.h"
#include "plenwick/exchange/ExportToSchool.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/UiServices.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace
{
// Answers each message box with OK at once, so the program runs without a user. The text goes to
// stderr because stdout carries the records and must hold nothing else.
class QuietUi : public UiServices
{
public:
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        // A build without the viewer says that the installer is missing, which is expected here.
        if (!text.startsWith(QStringLiteral("Please note:")))
            std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return IDOK;
    }
};

// A loop view for a run without a window: status, previews and the end of the export are dropped,
// and only a prompt leaves a trace, on stderr.
class QuietView : public ExportLoopView
{
public:
    void ShowStatus(const QString&, const QString&, int) override {}
    void ShowPreview(const BitmapPtr&) override {}
    void ShowFinished() override {}
    int AskAbortRetryIgnore(const QString& text) override
    {
        std::fprintf(stderr, "prompt: %s\n", text.toUtf8().constData());
        // Abort rather than Ignore: the SUBJECT records are printed before the export runs, so an
        // export that went on without a picture would no longer agree with them.
        return IDABORT;
    }
};

// Makes a new key on each call, so two fields of one name are still two fields. Values, the job
// and the engine refer to a field by this key, so the same DetailsField object has to serve all
// three.
DetailsField Field(const char* name, int32_t type, int32_t special = DetailSpecialNone)
{
    DetailsField field;
    field.name = QString::fromUtf8(name);
    field.type = type;
    field.specialCode = special;
    field.key = NewUniqueKey();
    return field;
}

Variant Text(const QString& text)
{
    // The view points into a temporary string that lives until the end of this statement, so the
    // code relies on the Variant taking the text over in its constructor.
    return Variant(std::u16string_view(text.toStdU16String()));
}

QByteArray Number(double value)
{
    // 17 significant digits are enough to read back exactly the same double. The 'g' format drops
    // trailing zeros, so 1.25 is printed as 1.25.
    return QByteArray::number(value, 'g', 17);
}

void Print(const QList<QByteArray>& fields)
{
    // Nothing is escaped, so a tab or line break inside a value would split the record. An empty
    // value still keeps its column, as the parent key of a top folder does.
    std::printf("%s\n", fields.join('\t').constData());
}

// Fields in the order Last, First, ID, Grade, Height, Birthday, Fee, Paid.
void AddClasses(CTheDocument& job, const std::vector<DetailsField>& f, const DetailsField& teacher)
{
    static const char* const lastNames[] = {"Young",  "adams", "Novak", "Baker", "Ito",
                                            "Moreau", "Clark", "Lopez", "Evans", "Kim"};
    static const char* const firstNames[] = {"Mia", "Leo", "Ava", "Noah", "Zoe", "Eli"};
    // Runs on through all three rooms, from 0 to 59, so that picture names, IDs and fees do not
    // repeat between rooms.
    int n = 0;
    // The rooms are added out of alphabetical order and with mixed case, so a reader that sorts
    // them gives another order than one that keeps the order of the rows.
    for (const char* room : {"Room C", "room b", "Room A"})
    {
        DetailsValues folderValues;
        folderValues.SetValue(teacher.key, Text(QStringLiteral("Teacher of %1").arg(QLatin1String(room))));
        const ObjectID folder = job.AddFolder(ObjectID(), QString::fromLatin1(room), folderValues);
        Print({"FOLDER", folder.Text().toUtf8(), "", room, "Teacher of " + QByteArray(room)});
        for (int i = 0; i < 20; ++i)
        {
            ImageImportItem item;
            // The last argument differs for each picture and stays within a byte: the last
            // subject, n = 59, gets 40 + 177 = 217.
            item.bitmap = testsupport::MakeGradientBitmap(240, 320, false, uint8_t(40 + 3 * n));
            item.name = QStringLiteral("IMG_%1.JPG").arg(n + 1);
            job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
            // Steps of 7 through ten names meet all ten before one repeats: n = 0, 1, 2, 3 give
            // Young, Lopez, Ito, adams. With the six first names, a full name returns after 30
            // subjects, so each occurs twice in the job, under different IDs (S101 and S131).
            const QByteArray last = lastNames[(n * 7) % 10];
            const QByteArray first = firstNames[n % 6];
            const QByteArray id = "S" + QByteArray::number(101 + n);
            DetailsValues values;
            values.SetValue(f[0].key, Text(QString::fromUtf8(last)));
            values.SetValue(f[1].key, Text(QString::fromUtf8(first)));
            values.SetValue(f[2].key, Text(QString::fromUtf8(id)));
            values.SetValue(f[3].key, Variant(LONG(1 + n % 6)));
            values.SetValue(f[4].key, Variant(1.2 + n * 0.01));
            values.SetValue(f[5].key, Variant(40000.5 + n, VT_DATE));
            CY cy;
            // CY counts ten-thousandths, so the fees are the whole amounts 1 to 60.
            cy.int64 = int64_t(n + 1) * 10000;
            values.SetValue(f[6].key, Variant(cy));
            values.SetValue(f[7].key, Variant(n % 2 == 0));
            const ObjectID subject = job.AddSubject(folder, QString(), values);
            // Picture numbers start at 1, so the increment comes first: it gives the number of the
            // picture just added and moves n on to the next subject. Values computed from n have
            // to be set before this line.
            job.MatchImageNumberToSubject(++n, subject);
            // In this mode the record ends with the ID; grade, height, birthday, fee and paid are
            // in the job but are not printed.
            Print({"SUBJECT", subject.Text().toUtf8(), folder.Text().toUtf8(), last, first, id});
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool classes = argc == 3 && std::strcmp(argv[1], "--classes") == 0;
    if (argc != 2 && !classes)
    {
        std::fprintf(stderr, "usage: %s [--classes] <export path>\n", argv[0]);
        return 2;
    }
    const QString exportPath = QDir(QString::fromLocal8Bit(argv[argc - 1])).absolutePath();
    // Declared before the job, so it is destroyed after it, and the job file is gone from the disk
    // only when the document no longer exists.
    QTemporaryDir jobDir;
    QuietUi ui;
    SetUiServices(&ui);
    jvxImage::RegisterEngineClasses();
    GetOptions().filesPath = jobDir.path() + QStringLiteral("/");
    // Has to come before the document is constructed, because the constructor asks for the back
    // end by this id.
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument job(BackEndJobFile);
    PropertyMap properties;
    properties.insert(QStringLiteral("Empty"), true);
    if (!job.NewFile(jobDir.filePath(QStringLiteral("school.zqb")), 0, properties, false))
        return 1;

    const DetailsField last = Field("Last", DetailFieldText, DetailSpecialLastName);
    const DetailsField first = Field("First", DetailFieldText, DetailSpecialFirstName);
    const DetailsField id = Field("ID", DetailFieldText, DetailSpecialUnique);
    const DetailsField grade = Field("Grade", DetailFieldInteger);
    const DetailsField height = Field("Height", DetailFieldReal);
    const DetailsField birthday = Field("Birthday", DetailFieldDate, DetailSpecialBirthDate);
    const DetailsField fee = Field("Fee", DetailFieldCurrency);
    const DetailsField paid = Field("Paid", DetailFieldYesNo);
    DetailsFields subjectFields;
    // The order of this list is the order of the fields in the job.
    for (const DetailsField& f : {last, first, id, grade, height, birthday, fee, paid})
        subjectFields.Add(f);
    job.SetSubjectFields(subjectFields);
    const DetailsField teacher = Field("Teacher", DetailFieldText);
    DetailsFields folderFields;
    folderFields.Add(teacher);
    job.SetFolderFields(folderFields);
    const DetailsField schoolName = Field("School Name", DetailFieldText);
    const DetailsField year = Field("Year", DetailFieldInteger);
    DetailsFields fileFields;
    fileFields.Add(schoolName);
    fileFields.Add(year);
    job.SetFileFields(fileFields);
    job.SetFileDetail(schoolName.key, Text(QStringLiteral("Lincoln Élémentaire")));
    job.SetFileDetail(year.key, Variant(LONG(2026)));
    Print({"FILE", "School Name", "Lincoln Élémentaire"});
    Print({"FILE", "Year", "2026"});

    // AddClasses takes the fields by position, f[0] for Last up to f[7] for Paid, so this list has
    // to keep that order.
    if (classes)
        AddClasses(job, {last, first, id, grade, height, birthday, fee, paid}, teacher);
    else
    {
        const ObjectID gradeFolder = job.AddFolder(ObjectID(), QStringLiteral("Grade 1"), {});
        std::vector<ObjectID> rooms;
        for (const char* room : {"Room A", "Room B"})
        {
            DetailsValues values;
            // Skips the five characters of "Room ", so "Room A" gives the teacher "Ms A". The
            // FOLDER records below repeat these names as literals and must be changed together
            // with them.
            values.SetValue(teacher.key, Text(QStringLiteral("Ms %1").arg(QLatin1String(room + 5))));
            rooms.push_back(job.AddFolder(gradeFolder, QString::fromLatin1(room), values));
        }
        Print({"FOLDER", gradeFolder.Text().toUtf8(), "", "Grade 1", ""});
        Print({"FOLDER", rooms[0].Text().toUtf8(), gradeFolder.Text().toUtf8(), "Room A", "Ms A"});
        Print({"FOLDER", rooms[1].Text().toUtf8(), gradeFolder.Text().toUtf8(), "Room B", "Ms B"});

        struct Row
        {
            const char* last;
            const char* first;
            const char* id;
            int room; // -1: no folder
        };
        // The rows cover letters outside ASCII, two last names that differ only in case, and a
        // subject without a folder.
        const Row rows[] = {{"Adams", "Ann", "S001", 0},
                            {"Müller", "Zoë", "S002", 0},
                            {"baker", "Bob", "S003", 1},
                            {"Baker", "Abe", "S004", 1},
                            {"Cole", "Cy", "S005", -1}};
        int n = 0;
        for (const Row& row : rows)
        {
            ImageImportItem item;
            item.bitmap = testsupport::MakeBitmap(8, 6, uint8_t(n + 1));
            item.name = QStringLiteral("IMG_%1.JPG").arg(n + 1);
            job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
            const double heightValue = 1.25 + n * 0.5;
            const double birthdayValue = 40000.5 + n; // OLE days, noon
            CY cy;
            // The fifth subject gets 617283945, which is 61728.3945: a fee that uses all four
            // decimals.
            cy.int64 = int64_t(n + 1) * 123456789LL; // 12345.6789 per subject
            DetailsValues values;
            values.SetValue(last.key, Text(QString::fromUtf8(row.last)));
            values.SetValue(first.key, Text(QString::fromUtf8(row.first)));
            values.SetValue(id.key, Text(QString::fromUtf8(row.id)));
            values.SetValue(grade.key, Variant(LONG(1 + n)));
            values.SetValue(height.key, Variant(heightValue));
            values.SetValue(birthday.key, Variant(birthdayValue, VT_DATE));
            values.SetValue(fee.key, Variant(cy));
            values.SetValue(paid.key, Variant(n % 2 == 0));
            const ObjectID home = row.room < 0 ? ObjectID() : rooms[size_t(row.room)];
            const ObjectID subject = job.AddSubject(home, QString(), values);
            job.MatchImageNumberToSubject(++n, subject);
            // n has already been raised, while the values were set with the old n. The first
            // subject was stored with n = 0 as grade 1 and paid; here n is 1, so the grade is n
            // itself and paid is true for odd n.
            Print({"SUBJECT", subject.Text().toUtf8(), home.Text().toUtf8(), row.last, row.first, row.id,
                   QByteArray::number(n), Number(heightValue), Number(birthdayValue),
                   QByteArray::number(qlonglong(cy.int64)), n % 2 == 1 ? "1" : "0"});
        }
    }

    CSchool engine(&job);
    engine.SetNameFields(last.key, first.key);
    engine.SetIdField(id.key);
    engine.SetSubjectFields(
        {last.key, first.key, id.key, grade.key, height.key, birthday.key, fee.key, paid.key});
    engine.SetFolderFields({teacher.key});
    engine.SetFileFields({schoolName.key, year.key});
    engine.SetFolderName(QStringLiteral("Lincoln"));
    engine.SetTitle(QStringLiteral("Lincoln 2026"));
    // The export options are global, so they are set to their defaults first and then only the
    // path and the 4 x 5 trim are changed.
    GetExportValues() = ExportValues();
    GetExportValues().path = exportPath;
    GetExportValues().trimOn = true;
    GetExportValues().trimCx = 4;
    GetExportValues().trimCy = 5;
    CExportToSchool school(&engine);
    QuietView view;
    bool abort = false;
    const bool ok = RunExport(job, school, view, abort);
    job.Close();
    // ui is a local object, so the global pointer to it is cleared before main returns.
    SetUiServices(nullptr);
    return ok ? 0 : 1;
}
