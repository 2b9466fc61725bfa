// The helper of the Details mode's test of the real program:
//
//   plenwick_details_pages_smoke_helper job-types <0-3>           (in the program's profile)
//   plenwick_details_pages_smoke_helper make-job <path> <subjects> (first and last names)
//   plenwick_details_pages_smoke_helper count <path> <field> <value>  (prints the subjects
//       whose field holds the value, and the number of subjects)
//   plenwick_details_pages_smoke_helper grab <png>
//   plenwick_details_pages_smoke_helper make-mode-job <path> <pictures folder>  (3 folders, 2 family
//       sets, 10 families, 60 subjects; 5 pictures, picture n matched to subject 40 + n)
//   plenwick_details_pages_smoke_helper subject <path> <field> <value>  (prints the home folder's
//       name of the subject whose field holds the value, "-" for none)
//   plenwick_details_pages_smoke_helper folder <path> <name>  (prints the parent's name of the
//       folder of that name, "-" for none)
//   plenwick_details_pages_smoke_helper key-of-image <path> <n>  (the key of picture n's subject)
//   plenwick_details_pages_smoke_helper clipboard -  (prints the clipboard's text)
//   plenwick_details_pages_smoke_helper make-graphics-job <path>  (10 subjects with a number and a
//       logo field, the job's logo and photo day 14 March 2020; Populate set to number them from 1)
//   plenwick_details_pages_smoke_helper check-graphics-job <path>  (prints the job's logo source,
//       its photo day, the subjects' logo sources and the first names in the order of their numbers)
//   plenwick_details_pages_smoke_helper make-sql-graphics-job <name>  and
//   plenwick_details_pages_smoke_helper check-sql-graphics-job <job id>: the same on the database
//       of PW_MYSQL_* (make prints the new job's id)
#include "platform/com/ComError.h"
#include "platform/com/Date.h"
#include "platform/engine/Engine.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/PopulateSettings.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/controls/GridCellValues.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace
{
// The keys are made here, so the caller can file values under them at once. MakeModeJob reads the
// fields by position: 0 is the first name, 1 the last name.
DetailsFields NameFields()
{
    DetailsFields fields;
    DetailsField first, last;
    first.key = NewUniqueKey();
    first.name = QStringLiteral("First name");
    first.specialCode = DetailSpecialFirstName;
    last.key = NewUniqueKey();
    last.name = QStringLiteral("Last name");
    last.specialCode = DetailSpecialLastName;
    fields.Add(first);
    fields.Add(last);
    return fields;
}

// Draws a test picture, writes it to `path` as JPEG and loads that file back as the bitmap to
// import. The hue steps by 67 degrees, so pictures 1 to 5 get 67, 134, 201, 268 and 335 and can be
// told apart. A failed save, creation, initialisation or load gives null.
BitmapPtr Picture(int n, const QString& path)
{
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 67) % 360, 120, 220));
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    // Painting has to be finished before the image is saved.
    painter.end();
    if (!image.save(path, "JPG", 90))
        return nullptr;
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    if (!bitmap || bitmap->Init(0) != S_OK)
        return nullptr;
    const std::u16string native = path.toStdU16String();
    return bitmap->LoadFile(native.c_str(), 24) == S_OK ? bitmap : nullptr;
}

// Builds the whole job from index arithmetic, so that a test can work out where each subject
// belongs. It returns the process's exit code; a failed step returns 1 before the job is saved.
int MakeModeJob(const QString& path, const QString& pictures)
{
    static const char* const lastNames[] = {"Smith", "Jones", "Blacksmith", "Brown", "Taylor"};
    CTheDocumentZQB job(nullptr);
    if (!job.NewFile(path, 0, PropertyMap(), false))
        return 1;
    // These definitions are used again below, since the values are filed under the keys they
    // carry.
    const DetailsFields fields = NameFields();
    job.SetSubjectFields(fields);
    ObjectIDList folders, sets, families;
    for (int f = 1; f <= 3; ++f)
        folders.append(job.AddFolder(ObjectID(), QStringLiteral("Class %1").arg(f), DetailsValues()));
    sets.append(job.AddFamilySet(QStringLiteral("Siblings")));
    sets.append(job.AddFamilySet(QStringLiteral("Cousins")));
    // The sets alternate and the folders go round in threes: Family 01 is in "Siblings" and Class
    // 1, Family 02 in "Cousins" and Class 2, Family 10 in "Cousins" and Class 1.
    for (int f = 0; f < 10; ++f)
        families.append(job.AddFamily(sets[f % 2], folders[f % 3],
                                      QStringLiteral("Family %1").arg(f + 1, 2, 10, QLatin1Char('0')),
                                      DetailsValues()));
    ObjectIDList subjects;
    // Each folder gets 20 subjects in a row, while the families go round in tens, so a family has
    // 6 members, two from each class. As 10 is a multiple of 5, they share a last name. Pupil42 (n
    // = 41) is in Class 3, is called Jones and belongs to Family 02.
    for (int n = 0; n < 60; ++n)
    {
        DetailsValues values;
        values.SetValue(fields.GetAt(0).key,
                        grid::TextVariant(QStringLiteral("Pupil%1").arg(n + 1, 2, 10, QLatin1Char('0'))));
        values.SetValue(fields.GetAt(1).key, grid::TextVariant(QString::fromLatin1(lastNames[n % 5])));
        subjects.append(job.AddSubject(folders[n / 20], QString(), values));
        job.AddFamilyMember(families[n % 10], subjects.back());
    }
    // The folder has to exist before Picture saves into it, as saving an image creates no folders.
    QDir().mkpath(pictures);
    for (int i = 1; i <= 5; ++i)
    {
        ImageImportItem item;
        item.name = QStringLiteral("picture%1.jpg").arg(i);
        item.sourcePath = QDir(pictures).filePath(item.name);
        item.bitmap = Picture(i, item.sourcePath);
        if (!item.bitmap)
            return 1;
        // The match is made through the image's row, not the image itself, so both ids are checked
        // before either is relied on.
        const ObjectID image = job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        const ObjectID row = job.GetImageMatchRow(image);
        if (image.IsEmpty() || row.IsEmpty())
            return 1;
        // The list counts from 0: picture 1 goes to index 40, which is Pupil41, and picture 5 to
        // Pupil45.
        job.MatchImageToSubject(row, subjects[39 + i]);
    }
    // Close runs only after a successful Save, and both must succeed for exit code 0.
    return job.Save() && job.Close() ? 0 : 1;
}

// ---- the graphics job

// A database job gives new fields keys of its own.
bool g_fieldKeys = true;

// With g_fieldKeys off the key stays unset, so the caller has to read the field back from the job
// before filing a value under it.
DetailsField MadeField(const QString& name, int32_t type, int32_t special)
{
    DetailsField field;
    field.scope = 2;
    if (g_fieldKeys)
        field.key = NewUniqueKey();
    field.name = name;
    field.type = type;
    field.specialCode = special;
    return field;
}

// Ten subjects whose last names are out of their order, a number and a logo field; the job's own
// logo and photo day; the populate settings number the subjects from 1.
bool FillGraphicsJob(CTheDocumentImpl& job)
{
    DetailsFields subjectFields;
    for (const DetailsField& field :
         {MadeField(QStringLiteral("First name"), DetailFieldText, DetailSpecialFirstName),
          MadeField(QStringLiteral("Last name"), DetailFieldText, DetailSpecialLastName),
          MadeField(QStringLiteral("Number"), DetailFieldInteger, DetailSpecialNone),
          MadeField(QStringLiteral("Logo"), DetailFieldGraphic, DetailSpecialNone)})
        subjectFields.Add(field);
    job.SetSubjectFields(subjectFields);
    DetailsFields fileFields;
    fileFields.Add(MadeField(QStringLiteral("Photo day"), DetailFieldDate, DetailSpecialNone));
    fileFields.Add(MadeField(QStringLiteral("Logo"), DetailFieldGraphic, DetailSpecialNone));
    job.SetFileFields(fileFields);
    // The definitions are read back after SetSubjectFields because the job may have given the
    // fields other keys; values filed under the keys of `subjectFields` could then miss their
    // fields.
    const DetailsFields stored = job.GetDetailsSetup().subjectFields;
    static const char* const lastNames[] = {"Miller", "Adams", "Young",  "Baker", "Turner",
                                            "Clark",  "Evans", "Hughes", "Lewis", "Scott"};
    // First names follow the order of creation and last names do not: sorted by last name, the
    // list starts with Adams (Pupil02), Baker (Pupil04) and Clark (Pupil06). A numbering by last
    // name can thus be told from one by creation. The number and logo stay empty here.
    for (int n = 0; n < 10; ++n)
    {
        DetailsValues values;
        values.SetValue(stored.GetFieldByName(QStringLiteral("First name")).key,
                        grid::TextVariant(QStringLiteral("Pupil%1").arg(n + 1, 2, 10, QLatin1Char('0'))));
        values.SetValue(stored.GetFieldByName(QStringLiteral("Last name")).key,
                        grid::TextVariant(QString::fromLatin1(lastNames[n])));
        job.AddSubject(ObjectID(), QString(), values);
    }
    // The date is passed out through `day`; if it can't be made, the caller gets false and exits
    // with 1.
    DATE day = 0;
    if (!DateFromParts(2020, 3, 14, 0, 0, 0, day))
        return false;
    DetailsValues details;
    // The photo day is stored as a date variant, under the key read back from the job. The job's
    // logo gets no value here.
    details.SetValue(job.GetDetailsSetup().fileFields.GetFieldByName(QStringLiteral("Photo day")).key,
                     Variant(day, VT_DATE));
    job.SetFileDetails(details);
    // The field name is in lower case, the form in which the dialog stores it. Save takes no job,
    // so these settings are kept apart from the job's own data and replace the ones stored before.
    PopulateSettings populate;
    populate.field = QStringLiteral("number");
    populate.type = 0;
    populate.startNumber = 1;
    populate.overwrite = true;
    populate.Save();
    return true;
}

// Prints what a test compares: the job's logo and photo day, one line for each subject with a
// logo, and one line of numbers. If the subjects were numbered by last name, that line starts
// "numbers: 1=Pupil02 2=Pupil04".
void PrintGraphicsJob(CTheDocumentImpl& job)
{
    const DetailsFields fileFields = job.GetDetailsSetup().fileFields;
    const DetailsValues details = job.GetFileDetails();
    // The field holds the graphic's key, not its source. An empty key prints as "-" and is never
    // looked up.
    const QString jobLogo =
        VariantToText(details.GetValue(fileFields.GetFieldByName(QStringLiteral("Logo")).key));
    std::printf(
        "job logo: %s\n",
        (jobLogo.isEmpty() ? QStringLiteral("-") : job.GetGraphicSource(jobLogo)).toUtf8().constData());
    std::printf("photo day: %s\n",
                VariantToText(details.GetValue(fileFields.GetFieldByName(QStringLiteral("Photo day")).key))
                    .toUtf8()
                    .constData());
    const DetailsFields fields = job.GetDetailsSetup().subjectFields;
    const QString first = fields.GetFieldByName(QStringLiteral("First name")).key;
    const QString number = fields.GetFieldByName(QStringLiteral("Number")).key;
    const QString logo = fields.GetFieldByName(QStringLiteral("Logo")).key;
    // The map sorts by number, whatever order the job lists its subjects in. Two subjects with the
    // same number leave only the later one, so a repeat shows up as a missing entry.
    QMap<int, QString> byNumber;
    for (const ObjectID& id : job.GetSubjects())
    {
        const QString name = VariantToText(job.GetSubjectDetail(id, first));
        const QString key = VariantToText(job.GetSubjectDetail(id, logo));
        if (!key.isEmpty())
            std::printf("logo of %s: %s\n", name.toUtf8().constData(),
                        job.GetGraphicSource(key).toUtf8().constData());
        // Empty or non-numeric text clears `ok` and leaves the subject out; without the flag it
        // would be listed under 0.
        bool ok = false;
        const int n = VariantToText(job.GetSubjectDetail(id, number)).toInt(&ok);
        if (ok)
            byNumber.insert(n, name);
    }
    QStringList order;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it)
        order << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    std::printf("numbers: %s\n", order.join(QLatin1Char(' ')).toUtf8().constData());
}

// Returns null if the connection fails, which the caller must check. An unset variable reads as
// empty text, and an unset or non-numeric port as 0.
std::shared_ptr<sql::MySql> EnvironmentConnection()
{
    InitMySqlLibrary();
    auto connection = std::make_shared<sql::MySql>();
    if (!connection->Connect(qEnvironmentVariable("PW_MYSQL_HOST"),
                             qEnvironmentVariable("PW_MYSQL_PORT").toUInt(),
                             qEnvironmentVariable("PW_MYSQL_USER"), qEnvironmentVariable("PW_MYSQL_PASSWORD"),
                             qEnvironmentVariable("PW_MYSQL_DATABASE")))
        return nullptr;
    return connection;
}
} // namespace

// The first argument picks the command, and the exit code tells the test how it went: 0 for
// success, 1 for a failure and 2 for a wrong call. The commands that need no job are answered
// first, before a job object is made.
int main(int argc, char** argv)
{
    // Every command takes at least one argument after its name, and argv[2] is read just below.
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s job-types|make-job|count|grab ...\n", argv[0]);
        return 2;
    }
    // Named for its usual use, but it also carries the job types number, the "-" of the clipboard
    // command, and the name or id of a database job.
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "job-types") == 0)
        return RegistryStore::ForApplication(u"Plenwick")
                       .WriteProfileInt(u"Settings", u"JobTypes", path.toInt())
                   ? 0
                   : 1;
    if (std::strcmp(argv[1], "clipboard") == 0)
    {
        // Qt gives access to the clipboard only once a GUI application object exists.
        QGuiApplication app(argc, argv);
        std::printf("%s\n", QGuiApplication::clipboard()->text().toUtf8().constData());
        return 0;
    }
    if (std::strcmp(argv[1], "grab") == 0)
    {
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window 0 stands for the whole screen. Having no screen counts as a failure, like a
        // failed save.
        return screen && screen->grabWindow(0).save(path, "PNG") ? 0 : 1;
    }
    static const char* const lastNames[] = {"Smith", "Jones", "Blacksmith", "Brown", "Taylor"};
    // Everything that works on a job runs inside this block, so an exception becomes exit code 1
    // instead of ending the helper abnormally.
    try
    {
        CTheDocumentZQB job(nullptr);
        // A command with the wrong number of arguments matches no branch and falls through to the
        // exit code 2 at the end.
        if (std::strcmp(argv[1], "make-job") == 0 && argc == 4)
        {
            if (!job.NewFile(path, 0, PropertyMap(), false))
                return 1;
            DetailsFields fields;
            DetailsField first, last;
            first.key = NewUniqueKey();
            first.name = QStringLiteral("First name");
            first.specialCode = DetailSpecialFirstName;
            last.key = NewUniqueKey();
            last.name = QStringLiteral("Last name");
            last.specialCode = DetailSpecialLastName;
            fields.Add(first);
            fields.Add(last);
            job.SetSubjectFields(fields);
            // Text that is no number gives 0, and so a job with its fields but no subjects.
            const int count = QString::fromLocal8Bit(argv[3]).toInt();
            for (int n = 0; n < count; ++n)
            {
                DetailsValues values;
                // The number is padded to at least two digits: Pupil01, Pupil12, but Pupil100.
                values.SetValue(first.key, grid::TextVariant(QStringLiteral("Pupil%1").arg(
                                               n + 1, 2, 10, QLatin1Char('0'))));
                // The last names repeat every five subjects. With 12 subjects Smith falls on n =
                // 0, 5 and 10, so "count" for Smith prints "3 12"; Blacksmith doesn't count, as
                // the whole text is compared.
                values.SetValue(last.key, grid::TextVariant(QString::fromLatin1(lastNames[n % 5])));
                job.AddSubject(ObjectID(), QString(), values);
            }
            return job.Save() && job.Close() ? 0 : 1;
        }
        if (std::strcmp(argv[1], "make-mode-job") == 0 && argc == 4)
        {
            // MakeModeJob draws text into its pictures, and Qt needs a GUI application object for
            // fonts.
            QGuiApplication app(argc, argv);
            return MakeModeJob(path, QString::fromLocal8Bit(argv[3]));
        }
        if (std::strcmp(argv[1], "subject") == 0 && argc == 5)
        {
            if (!job.OpenFile(path, 0))
                return 1;
            const QString key =
                job.GetDetailsSetup().subjectFields.GetFieldByName(QString::fromLocal8Bit(argv[3])).key;
            const QString value = QString::fromLocal8Bit(argv[4]);
            QString home = QStringLiteral("-");
            // The search doesn't stop at a match, so if several subjects hold the value, the last
            // one's folder is printed.
            for (const ObjectID& id : job.GetSubjects())
                if (grid::BstrText(job.GetSubjectDetail(id, key)) == value)
                    home = job.GetFolderName(job.GetSubjectHomeFolder(id));
            std::printf("%s\n", home.toUtf8().constData());
            job.Close();
            return 0;
        }
        if (std::strcmp(argv[1], "folder") == 0 && argc == 4)
        {
            if (!job.OpenFile(path, 0))
                return 1;
            // "-" stays only when no folder has the name. A folder at the top level is found but
            // has no parent, and prints an empty line instead.
            QString parent = QStringLiteral("-");
            for (const ObjectID& id : job.GetFolders())
                if (job.GetFolderName(id) == QString::fromLocal8Bit(argv[3]))
                    parent = job.GetParentFolder(id).IsEmpty() ? QString()
                                                               : job.GetFolderName(job.GetParentFolder(id));
            std::printf("%s\n", parent.toUtf8().constData());
            job.Close();
            return 0;
        }
        if (std::strcmp(argv[1], "key-of-image") == 0 && argc == 4)
        {
            if (!job.OpenFile(path, 0))
                return 1;
            // Goes from the picture's number to its image, from there to the match row, and
            // through the row to the subject whose key is printed.
            const ObjectID image =
                job.GetImageByNumber(QString::fromLocal8Bit(argv[3]).toInt(), IndividualImageType);
            const ObjectID row = job.GetImageMatchRow(image);
            std::printf("%s\n", job.GetSubjectKey(job.GetMatchedSubject(row)).toUtf8().constData());
            job.Close();
            return 0;
        }
        if (std::strcmp(argv[1], "make-graphics-job") == 0)
        {
            // The order of the two operands matters: the job has to exist before it is filled, and
            // a failed NewFile skips the filling.
            if (!job.NewFile(path, 0, PropertyMap(), false) || !FillGraphicsJob(job))
                return 1;
            return job.Save() && job.Close() ? 0 : 1;
        }
        if (std::strcmp(argv[1], "check-graphics-job") == 0)
        {
            if (!job.OpenFile(path, 0))
                return 1;
            PrintGraphicsJob(job);
            job.Close();
            return 0;
        }
        if (std::strcmp(argv[1], "make-sql-graphics-job") == 0 ||
            std::strcmp(argv[1], "check-sql-graphics-job") == 0)
        {
            const std::shared_ptr<sql::MySql> connection = EnvironmentConnection();
            if (!connection)
            {
                std::fprintf(stderr, "no connection to the server of PW_MYSQL_*\n");
                return 1;
            }
            // For the check command this is the id given. For make the argument is a name, and the
            // value is replaced once the row is inserted.
            int32_t jobId = path.toInt();
            const bool make = argv[1][0] == 'm';
            if (make)
            {
                // OpenJob takes an id, so the row has to be there first. The name goes in as a
                // parameter, so a quote in it can't break the statement.
                auto insert = connection->Prepare("INSERT INTO Jobs (Name) VALUES (?)", 1);
                insert->SetParam(0, sql::Value(path));
                insert->Execute();
                // MySQL keeps the last inserted id per connection, so it has to be asked of the
                // connection that did the insert.
                jobId = int32_t(connection->LastInsertId());
            }
            // Must come before FillGraphicsJob, whose MadeField calls read the flag.
            g_fieldKeys = false;
            jvxImage::RegisterEngineClasses();
            MySqlDatabaseName() = qEnvironmentVariable("PW_MYSQL_DATABASE");
            CTheDocumentSQL sqlJob(connection, nullptr);
            // The job's graphics are read through its auxiliary store, as the program reads them.
            if (!sqlJob.OpenJob(jobId,
                                make ? CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace
                                     : CTheDocumentSQL::OpenNoColorSpace))
            {
                std::fprintf(stderr, "job %d does not open\n", int(jobId));
                return 1;
            }
            if (make)
            {
                if (!FillGraphicsJob(sqlJob))
                    return 1;
                // The id is the only thing make prints to standard output, so a test can pass it
                // straight to check-sql-graphics-job. It appears only once the job is filled.
                std::printf("%d\n", int(jobId));
            }
            else
                PrintGraphicsJob(sqlJob);
            sqlJob.Close();
            return 0;
        }
        if (std::strcmp(argv[1], "count") == 0 && argc == 5)
        {
            if (!job.OpenFile(path, 0))
                return 1;
            const DetailsFields fields = job.GetDetailsSetup().subjectFields;
            const QString key = fields.GetFieldByName(QString::fromLocal8Bit(argv[3])).key;
            const QString value = QString::fromLocal8Bit(argv[4]);
            int found = 0;
            const ObjectIDList subjects = job.GetSubjects();
            // The whole text must be equal, including upper and lower case. A subject without a
            // match adds 0 but still counts in the total printed second.
            for (const ObjectID& id : subjects)
                found += grid::BstrText(job.GetSubjectDetail(id, key)) == value ? 1 : 0;
            std::printf("%d %d\n", found, int(subjects.size()));
            job.Close();
            return 0;
        }
    }
    catch (const std::exception& e)
    {
        // Messages go to standard error, which keeps the output a test reads free of them.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    catch (const _com_error& e)
    {
        // This error is reported by its code, as eight hexadecimal digits.
        std::fprintf(stderr, "error 0x%08x\n", unsigned(e.Error()));
        return 1;
    }
    catch (...)
    {
        // Any other exception leaves no message, only the exit code.
        return 1;
    }
    // Reached by an unknown command or one with the wrong number of arguments. It gives the same
    // code as the usage message above, so a test can tell a wrong call from a failed one.
    return 2;
}
