// A database job from end to end on the real server: created through File > New SQL job as the
// program does (the chooser's answers scripted), filled through the job document, closed,
// opened again over a new connection and compared with what was written; then the same rows
// read on their own with the `mariadb` client and the auxiliary file with `sqlite3`.
#include "plenwick/document/commands/JobCommands.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/document/Offer.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
namespace Id = JobCommandId;
using testsupport::MakeBitmap;
using testsupport::SizeOf;

/// Runs a client program on its own (never through this program's connection) and answers
/// the rows it prints, one text per row with the columns separated by tabs.
class Client
{
public:
    // Keeps its own copies of the server data and the database name, so a Client depends on
    // neither the fixture nor a document.
    Client(const TestServer& server, QString database) : m_server(server), m_database(std::move(database)) {}

    // `--no-defaults` must stay the first argument, where the client programs expect it; it keeps
    // the option files of the machine out of the result. `--protocol=TCP` makes the port count
    // even when the host is "localhost", which would otherwise mean the Unix socket. Batch mode
    // separates columns with tabs and escapes tabs and line breaks inside values, so splitting the
    // output at line ends gives one text per row.
    QStringList MariaDb(const QString& sql) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MYSQL_PWD"), m_server.password); // kept off the command line
        return Run(QStringLiteral("mariadb"),
                   {QStringLiteral("--no-defaults"), QStringLiteral("--batch"),
                    QStringLiteral("--skip-column-names"), QStringLiteral("--protocol=TCP"),
                    QStringLiteral("-h"), m_server.host, QStringLiteral("-P"), QString::number(m_server.port),
                    QStringLiteral("-u"), m_server.user, m_database, QStringLiteral("-e"), sql},
                   environment);
    }
    // The first row as text, with its tabs if the query selects several columns. Empty both when
    // the query finds no row and when the client fails; in the second case Run has already
    // recorded a test failure.
    QString MariaDbValue(const QString& sql) const
    {
        const QStringList rows = MariaDb(sql);
        return rows.isEmpty() ? QString() : rows.front();
    }
    // Static, since it needs a file and no server. With `-readonly` a missing file is an error
    // instead of being created empty, and the check can't alter what it looks at. sqlite3
    // separates columns with a bar by default, not with a tab, so the queries here select one
    // column.
    static QStringList Sqlite(const QString& file, const QString& sql)
    {
        return Run(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, sql},
                   QProcessEnvironment::systemEnvironment());
    }

private:
    // Runs the program to its end and blocks meanwhile. A program that can't be started, takes
    // more than 60 seconds, crashes or exits with a code other than 0 is recorded as a non-fatal
    // failure with its error output, and the answer is an empty list, so the calling test goes on.
    static QStringList Run(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // The wait comes first because the exit status and code mean something only once the
        // process has ended. After a timeout the QProcess destructor kills what is still running.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
        {
            ADD_FAILURE() << program.toStdString()
                          << " failed: " << process.readAllStandardError().toStdString();
            return {};
        }
        QStringList rows = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        // Output ends with a line break, so "200\n" splits into "200" and an empty text; dropping
        // the empty tail leaves one row. No output at all splits into one empty text and ends as
        // an empty list.
        while (!rows.isEmpty() && rows.back().isEmpty())
            rows.removeLast();
        return rows;
    }

    TestServer m_server;
    QString m_database;
};

// The id comes from the document, the other values are what the test handed in, so a comparison
// never relies on a value read back earlier.
struct WrittenSubject
{
    ObjectID id;
    ObjectID home;
    QString label;
    QString lastName;
    LONG grade = 0;
};

// The pose is kept as text because SetImagePose takes it so and GetImagePoses is searched with it.
struct WrittenImage
{
    ObjectID id;
    QString name;
    ObjectID subject;
    QString pose;
};

/// What the test writes into the job, kept to compare with what comes back.
struct WrittenFamily
{
    ObjectID id;
    QString name;
    ObjectID folder;
    ObjectIDList members;
};

// Filled by Fill, then passed unchanged to Compare for each document that has to show the same
// job. Bitmaps are not kept, just their sizes. The two graphics are held as text keys, the form
// AddGraphic returns, while the other objects are held as ObjectID.
struct Written
{
    ObjectID school;
    ObjectIDList classes;
    ObjectID familySet;
    std::vector<WrittenFamily> families;
    Offer offer;
    ObjectID mask;
    std::vector<WrittenSubject> subjects;
    std::vector<WrittenImage> images;
    ObjectID background;
    QString backgroundCode;
    std::pair<LONG, LONG> backgroundSize;
    QString graphic;
    QString sourcedGraphic;
    QString graphicSource;
    std::pair<LONG, LONG> graphicSize;
};

// Each test gets its own DatabaseJobFixture. Fill and Compare are a pair: what one writes the
// other expects to find exactly, so a change to the data in Fill needs the same change in Compare
// and in the row counts of the first test.
class DatabaseJobEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The macro declares `testServer` as a local variable, so it is copied to the member
        // `server`, which the test bodies hand to Client.
        REQUIRE_TEST_SERVER(testServer);
        server = testServer;
        fixture = std::make_unique<DatabaseJobFixture>(server);
    }
    // Runs after the locals of the test body are destroyed, so the documents are gone before the
    // fixture is.
    void TearDown() override { fixture.reset(); }

    // `chooseSqlJob` stays unset, which makes File > New SQL job use the back end's own chooser.
    // The title callback holds `this`, so the services must not be used after the test object is
    // gone.
    JobCommandServices Services()
    {
        JobCommandServices services; // the back end's own chooser
        services.setTitle = [this](const QString& name) { titles << name; };
        return services;
    }
    /// A new job made through File > New SQL job, kept in an auxiliary file in `folder`.
    void NewJobThroughTheMenu(CTheDocument& doc, const QString& name, const QString& folder)
    {
        fixture->NewJob(doc, name, QStringLiteral("endtoend"), folder, Services());
    }

    // Leaves the key unset. The key a field ends up with is read from the document's setup
    // afterwards, through KeyOf or the field list itself.
    static DetailsField Field(const char* name, int32_t type)
    {
        DetailsField field;
        field.scope = 2;
        field.name = QString::fromLatin1(name);
        field.type = type;
        return field;
    }
    // Looks the key up by field name in the document at hand. Compare calls it again instead of
    // taking keys from Written, so the field definitions have to survive closing and opening too.
    static QString KeyOf(CTheDocument& doc, const char* name)
    {
        return doc.GetDetailsSetup().subjectFields.GetFieldByName(QString::fromLatin1(name)).key;
    }

    // Works on a job of either back end through the document's calls alone. The order matters:
    // fields come before the values stored under their keys, folders before the subjects in them,
    // subjects before the families and images that refer to them. A failed ASSERT leaves this
    // function only, not the calling test.
    void Fill(CTheDocument& doc, Written& written)
    {
        DetailsFields fields;
        fields.Add(Field("Last name", DetailFieldText));
        fields.Add(Field("Grade", DetailFieldInteger));
        // Must come before the KeyOf calls, which find the two fields in the document's setup and
        // not in the local list.
        doc.SetSubjectFields(fields);
        const QString lastName = KeyOf(doc, "Last name");
        const QString grade = KeyOf(doc, "Grade");
        // A school with four classes; each subject at home in a class.
        written.school = doc.AddFolder(ObjectID(), QStringLiteral("Hillside School"), {});
        for (int c = 0; c < 4; ++c)
            written.classes.append(doc.AddFolder(written.school, QStringLiteral("Class %1").arg(c + 1), {}));
        // Classes are dealt out in turn and grades run from 1 to 12. For i = 57 the home is
        // classes[1], the label "S057", the last name "Zoë Müller-57" and the grade 57 % 12 + 1 =
        // 10. The letters outside ASCII show whether text keeps its encoding on the way to the
        // server and back.
        for (int i = 0; i < 200; ++i)
        {
            WrittenSubject subject;
            subject.home = written.classes[i % 4];
            subject.label = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
            subject.lastName = QStringLiteral("Zoë Müller-%1").arg(i);
            subject.grade = i % 12 + 1;
            DetailsValues values;
            values.SetValue(lastName, Variant(subject.lastName.toStdU16String()));
            values.SetValue(grade, Variant(subject.grade));
            subject.id = doc.AddSubject(subject.home, subject.label, values);
            written.subjects.push_back(subject);
        }

        // Twenty families of two brothers or sisters each, in one family set.
        written.familySet = doc.AddFamilySet(QStringLiteral("Autumn 2026"));
        // Family f takes subjects 2f and 2f + 1, so the first 40 subjects each belong to one
        // family and the rest to none. Family 7 lies in classes[3] and has subjects 14 and 15,
        // whose own homes are classes[2] and classes[3]: a family's folder is independent of its
        // members' homes.
        for (int f = 0; f < 20; ++f)
        {
            WrittenFamily family;
            family.name = QStringLiteral("Family %1").arg(f);
            family.folder = written.classes[f % 4];
            family.id = doc.AddFamily(written.familySet, family.folder, family.name, {});
            for (int m = 0; m < 2; ++m)
            {
                const ObjectID member = written.subjects[static_cast<size_t>(2 * f + m)].id;
                doc.AddFamilyMember(family.id, member);
                family.members.append(member);
            }
            written.families.push_back(family);
        }

        // The job's offer, in a currency the database knows.
        GlobalMySqlConnection()->Execute("INSERT IGNORE INTO Currencies (Code) VALUES ('EUR')");
        // INSERT IGNORE leaves an existing EUR row alone, so the statement can be repeated. It
        // goes over the global connection even when `doc` is a job file; the copying test relies
        // on that, since its database job later takes over this offer with its currency.
        written.offer = Offer(QStringLiteral("K7Q2M9XA"), QStringLiteral("AUT26"),
                              QStringLiteral("Autumn portraits"), QStringLiteral("EUR"));
        ASSERT_TRUE(doc.SetOffer(written.offer, 0));

        // Images with their previews, each matched to a subject and given a pose.
        for (int i = 0; i < 100; ++i)
        {
            // Image i belongs to subject i, so subjects 100 to 199 stay without a picture. For i =
            // 42 the name is "IMG_0042.JPG" and the pose 42 % 4 + 1 = 3. The last argument of
            // MakeBitmap runs from 1 to 100, so it fits uint8_t and is different for each image.
            WrittenImage image;
            image.name = QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
            ImageImportItem item;
            item.bitmap = MakeBitmap(320, 240, static_cast<uint8_t>(i + 1));
            item.name = image.name;
            image.id = doc.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
            ASSERT_FALSE(image.id.IsEmpty());
            image.subject = written.subjects[static_cast<size_t>(i)].id;
            // The match is set on the image's match row, not on the image id, so the row has to be
            // fetched first. Compare and the copying test go the same way when they read it.
            doc.MatchImageToSubject(doc.GetImageMatchRow(image.id), image.subject);
            image.pose = QString::number(i % 4 + 1);
            ASSERT_TRUE(doc.SetImagePose(image.id, image.pose));
            written.images.push_back(image);
        }

        // A mask for the first image.
        written.mask = doc.AddMask(MakeBitmap(320, 240, 17), QStringLiteral("Oval.png"));
        ASSERT_FALSE(written.mask.IsEmpty());
        // Just the first image gets the mask. Compare expects it there and expects an empty id on
        // the last image, which shows that the mask did not spread to others.
        doc.SetImageMask(written.images.front().id, written.mask);

        // At 900 x 700 with 3 bytes a pixel this takes 1,890,000 bytes, well above the 524,288
        // Compare allows for the reduced bitmap. A smaller backdrop could meet that limit without
        // being reduced at all.
        const BitmapPtr backdrop = MakeBitmap(900, 700, 3);
        written.backgroundCode = QStringLiteral("Blue Sky.jpg");
        written.background = doc.AddBackground(backdrop, written.backgroundCode, QString());
        written.backgroundSize = SizeOf(backdrop.Get());

        const BitmapPtr logo = MakeBitmap(1000, 800, 5, 0, 200);
        // Added without a source, so this graphic is embedded and its full picture goes to the
        // auxiliary file of a database job.
        written.graphic = doc.AddGraphic(1, logo, nullptr, -1, nullptr, QString());
        written.graphicSize = SizeOf(logo.Get());
        // The path only has to be stored and given back. Its file name without the extension,
        // "crest", is what the database row is later expected to carry as Name.
        written.graphicSource = QStringLiteral("/nowhere/crest.png");
        written.sourcedGraphic =
            doc.AddGraphic(1, MakeBitmap(40, 30, 7), nullptr, 0x00FF00, nullptr, written.graphicSource);
    }

    // Expects the job to hold exactly what Fill wrote, in number as well as content. It changes
    // nothing, so it can run on the session that wrote the job and again on a new one.
    void Compare(CTheDocument& doc, const Written& written)
    {
        const QString lastName = KeyOf(doc, "Last name");
        const QString grade = KeyOf(doc, "Grade");
        // Without the key of the last name the 200 subject comparisons below would fail for one
        // and the same reason, so the function stops here.
        ASSERT_FALSE(lastName.isEmpty());
        ObjectIDList images;
        for (const WrittenImage& image : written.images)
            images.append(image.id);
        // Compared as a list: the images must come back in the order they were added.
        EXPECT_EQ(doc.GetImages(IndividualImageType), images);
        EXPECT_EQ(doc.GetMasks(), ObjectIDList{written.mask});
        EXPECT_EQ(doc.GetMaskCode(written.mask), QStringLiteral("Oval.png"));
        EXPECT_EQ(doc.GetImageMask(written.images.front().id), written.mask);
        EXPECT_EQ(doc.GetImageMask(written.images.back().id), ObjectID());
        for (const WrittenImage& image : written.images)
        {
            const ObjectID row = doc.GetImageMatchRow(image.id);
            EXPECT_TRUE(doc.IsMatchedToSubject(row)) << image.name.toStdString();
            EXPECT_EQ(doc.GetMatchedSubject(row), image.subject);
            // Holds because image i is matched to subject i and to no other, which gives each of
            // these subjects exactly one image.
            EXPECT_EQ(doc.GetSubjectImages(image.subject), ObjectIDList{image.id});
            EXPECT_TRUE(doc.GetImagePoses(image.id).count(image.pose) == 1) << image.name.toStdString();
        }
        EXPECT_EQ(SizeOf(doc.LoadImageBitmap(written.images[42].id).Get()),
                  std::make_pair(LONG{320}, LONG{240}));
        const auto [tw, th] = SizeOf(doc.GetImageBitmap(written.images[42].id, 0).Get());
        // An empty bitmap would satisfy the upper limit below, so the width is checked first. The
        // full picture takes 320 x 240 x 3 = 230,400 bytes, so one within 65,536 must have been
        // reduced. The product is computed in 64 bits so that a large size can't overflow it.
        EXPECT_GT(tw, 0);
        EXPECT_LE(int64_t{tw} * th * 3, 65536) << "the thumbnail";
        // The school and its four classes.
        EXPECT_EQ(doc.GetFolders().size(), 5);
        EXPECT_EQ(doc.GetFolderName(written.school), QStringLiteral("Hillside School"));
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(doc.GetParentFolder(written.classes[c]), written.school);
            EXPECT_EQ(doc.GetFolderName(written.classes[c]), QStringLiteral("Class %1").arg(c + 1));
        }
        EXPECT_EQ(doc.GetFamilies().size(), static_cast<int>(written.families.size()));
        for (const WrittenFamily& family : written.families)
        {
            EXPECT_EQ(doc.GetFamilyName(family.id), family.name);
            EXPECT_EQ(doc.GetFamilyFamilySet(family.id), written.familySet);
            EXPECT_EQ(doc.GetFamilyFolder(family.id), family.folder);
            // Both lists are sorted by id before the comparison, so the order in which a back end
            // answers the members is left open.
            ObjectIDList members = doc.GetFamilyMembers(family.id);
            std::sort(members.begin(), members.end(), ObjectIDLess());
            ObjectIDList expected = family.members;
            std::sort(expected.begin(), expected.end(), ObjectIDLess());
            EXPECT_EQ(members, expected) << family.name.toStdString();
        }
        EXPECT_EQ(doc.GetFamilySetName(written.familySet), QStringLiteral("Autumn 2026"));
        const Offer offer = doc.GetOffer();
        EXPECT_TRUE(offer.exists);
        EXPECT_EQ(offer.code, written.offer.code);
        EXPECT_EQ(offer.description, written.offer.description);
        EXPECT_EQ(offer.currency, written.offer.currency);
        EXPECT_EQ(doc.GetSubjects().size(), static_cast<int>(written.subjects.size()));
        for (const WrittenSubject& subject : written.subjects)
        {
            EXPECT_EQ(doc.GetSubjectHomeFolder(subject.id), subject.home);
            EXPECT_EQ(doc.GetSubjectLabel(subject.id), subject.label);
            const DetailsValues values = doc.GetSubjectDetails(subject.id);
            EXPECT_EQ(QString::fromStdU16String(Variant(values.GetValue(lastName)).ToText()),
                      subject.lastName);
            EXPECT_EQ(Variant(values.GetValue(grade)).ToLong(), subject.grade) << subject.label.toStdString();
        }

        EXPECT_EQ(doc.GetBackgrounds(), ObjectIDList{written.background});
        EXPECT_EQ(doc.GetBackgroundCode(written.background), written.backgroundCode);
        EXPECT_EQ(SizeOf(doc.LoadBackgroundBitmap(written.background).Get()), written.backgroundSize);
        // The full backdrop is compared by its size one line above; this is the reduced one,
        // checked against its limit in bytes.
        const auto [w, h] = SizeOf(doc.GetBackgroundBitmap(written.background, 0).Get());
        EXPECT_LE(int64_t{w} * h * 3, 524288);

        // GetGraphics is expected to answer in id order. The keys are texts, and as texts "10"
        // would sort before "9", so they are turned into ObjectID for the comparison.
        QStringList keys{written.graphic, written.sourcedGraphic};
        std::sort(keys.begin(), keys.end(),
                  [](const QString& a, const QString& b)
                  { return ObjectIDLess()(ObjectID(a), ObjectID(b)); });
        EXPECT_EQ(doc.GetGraphics(), keys);
        EXPECT_EQ(SizeOf(doc.GetGraphic(written.graphic, 1).Bitmap().Get()), written.graphicSize);
        EXPECT_EQ(doc.GetGraphicSource(written.sourcedGraphic), written.graphicSource);
        // The bitmap handed to AddGraphic must be found in the job, although this graphic also
        // names a source file.
        EXPECT_EQ(doc.GetGraphic(written.sourcedGraphic, 0).GetKind(), GraphicValue::kBitmap);
    }

    TestServer server;
    std::unique_ptr<DatabaseJobFixture> fixture;
    ScriptedUi ui;
    QStringList titles;
};

// The job is checked at three levels: by the session that wrote it, by a new document on a new
// connection, and by the client programs, which share no code with the document. An error that
// writing and reading have in common would pass the first two and show up in the third.
TEST_F(DatabaseJobEndToEndTest, AJobMadeThroughTheMenuComesBackTheSameOverANewConnectionAndToTheClients)
{
    QTemporaryDir stores;
    const QString name = QStringLiteral("Lakeside Primary 2026");
    Written written;
    QString path;
    {
        // Starts with the job-file back end on purpose: the menu command has to switch the
        // document to the database one, which the checks below confirm.
        CTheDocument doc(BackEndJobFile, 0);
        NewJobThroughTheMenu(doc, name, stores.path());
        ASSERT_TRUE(doc.IsOpen());
        ASSERT_EQ(doc.GetBackEndType(), BackEndDatabase);
        // Taken while the job is still open, since the second document and the row checks need it
        // after this one is closed.
        path = doc.GetPathName();
        Fill(doc, written);
        Compare(doc, written); // what the session answers before the job is closed
        ASSERT_TRUE(doc.Close());
    }
    ASSERT_TRUE(path.startsWith(QStringLiteral("SQL:") + name + u':'));
    // The reference has the form SQL:name:id. Cutting at the last colon turns "SQL:Lakeside
    // Primary 2026:7" into "7" and would still work for a name with a colon in it.
    const QString jobId = path.mid(path.lastIndexOf(u':') + 1);

    // Another connection, another document: everything is read from the server again.
    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(fixture->database.Connect());
    {
        CTheDocument doc(BackEndDatabase, 0);
        ASSERT_TRUE(doc.OpenFile(path, 9));
        EXPECT_EQ(doc.GetFileName(), name);
        Compare(doc, written);
        ASSERT_TRUE(doc.Close());
    }

    // The rows as the client sees them.
    const Client client(server, fixture->database.Name());
    // Begins with a space because it is appended directly to a table name.
    const QString job = QStringLiteral(" WHERE JobID=") + jobId;
    EXPECT_EQ(client.MariaDbValue(QStringLiteral("SELECT Name FROM Jobs") + job), name);
    EXPECT_EQ(client.MariaDbValue(QStringLiteral("SELECT Auxiliary FROM Jobs") + job),
              QStringLiteral("endtoend"));
    // Follows from Fill: 4 classes and a school make 5 folders, and the graphics with and without
    // a source make 2. The numbers are texts because the client prints them so.
    const std::map<QString, QString> counts = {
        {QStringLiteral("Subjects"), QStringLiteral("200")},
        {QStringLiteral("Images"), QStringLiteral("100")},
        {QStringLiteral("Masks"), QStringLiteral("1")},
        {QStringLiteral("Fields"), QStringLiteral("2")},
        {QStringLiteral("Backgrounds"), QStringLiteral("1")},
        {QStringLiteral("Graphics"), QStringLiteral("2")},
        {QStringLiteral("Folders"), QStringLiteral("5")},
        {QStringLiteral("FamilySets"), QStringLiteral("1")},
        {QStringLiteral("Families"), QStringLiteral("20")},
    };
    for (const auto& [table, count] : counts)
        EXPECT_EQ(client.MariaDbValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + job), count)
            << table.toStdString();
    EXPECT_EQ(client.MariaDbValue(QStringLiteral("SELECT Code FROM Backgrounds") + job),
              written.backgroundCode);
    // Tests three columns in one query. 65280 is the decimal form of the 0x00FF00 passed to
    // AddGraphic.
    EXPECT_EQ(client.MariaDbValue(QStringLiteral("SELECT COUNT(*) FROM Graphics") + job +
                                  QStringLiteral(" AND MaskColor=65280 AND Name='crest' AND Source='") +
                                  written.graphicSource + u'\''),
              QStringLiteral("1"));

    // Joined with Images to limit the count to this job. Rows with a NULL subject are left out, so
    // 100 means that each image is matched.
    EXPECT_EQ(
        client.MariaDbValue(QStringLiteral("SELECT COUNT(*) FROM ImageMatches m JOIN Images i ON "
                                           "i.ImageID=m.ImageID WHERE m.SubjectID IS NOT NULL AND i.JobID=") +
                            jobId),
        QStringLiteral("100"));
    EXPECT_EQ(client.MariaDbValue(QStringLiteral("SELECT COUNT(*) FROM ImagePoses p JOIN Images i ON "
                                                 "i.ImageID=p.ImageID WHERE i.JobID=") +
                                  jobId),
              QStringLiteral("100"));
    // 20 families with 2 members each.
    EXPECT_EQ(client.MariaDbValue(QStringLiteral("SELECT COUNT(*) FROM FamilyMembers m JOIN Families f ON "
                                                 "f.FamilyID=m.FamilyID WHERE f.JobID=") +
                                  jobId),
              QStringLiteral("40"));
    EXPECT_EQ(
        client.MariaDbValue(QStringLiteral("SELECT o.Code FROM Jobs j JOIN Offers o ON o.OfferID=j.OfferID") +
                            QStringLiteral(" WHERE j.JobID=") + jobId),
        written.offer.code);
    // The counts above would stay right if matches were swapped between images. One known pair,
    // image 57 with subject 57, is therefore checked by id.
    const WrittenImage& picture = written.images[57];
    EXPECT_EQ(client.MariaDbValue(QStringLiteral("SELECT SubjectID FROM ImageMatches WHERE ImageID=") +
                                  picture.id.Text()),
              picture.subject.Text());

    // No row anywhere points at a row that is not there: every foreign key of the schema.
    const QStringList keys = client.MariaDb(
        QStringLiteral("SELECT TABLE_NAME,COLUMN_NAME,REFERENCED_TABLE_NAME,REFERENCED_COLUMN_NAME FROM "
                       "information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA=DATABASE() AND "
                       "REFERENCED_TABLE_NAME IS NOT NULL"));
    // Guards the loop below, which would pass without checking anything if the query returned no
    // keys.
    EXPECT_GT(keys.size(), 20);
    for (const QString& key : keys)
    {
        const QStringList k = key.split(u'\t');
        ASSERT_EQ(k.size(), 4);
        // Counts child rows whose value finds no parent. The LEFT JOIN keeps such rows with NULL
        // on the parent's side, and a child column that is itself NULL refers to nothing and is
        // not counted. The check covers the whole database, not just this job. The four texts are
        // filled in by one `arg` call, so a name is never searched for placeholders.
        const QString orphans = client.MariaDbValue(
            QStringLiteral(
                "SELECT COUNT(*) FROM `%1` c LEFT JOIN `%3` p ON p.`%4`=c.`%2` WHERE c.`%2` IS NOT NULL "
                "AND p.`%4` IS NULL")
                .arg(k[0], k[1], k[2], k[3]));
        EXPECT_EQ(orphans, QStringLiteral("0")) << key.toStdString();
    }

    // The auxiliary file holds the full pictures of the background and of the embedded graphic.
    const QString file = stores.filePath(QStringLiteral("endtoend.auxiliary"));
    // The file name comes from the auxiliary name given when the job was made, "endtoend", in the
    // folder chosen for it.
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(Client::Sqlite(file, QStringLiteral("SELECT COUNT(*) FROM Backgrounds WHERE ExtBackgroundID=") +
                                       written.background.Text()),
              QStringList{QStringLiteral("1")});
    // One and not two: the graphic with a source file has no picture here, although it has a row
    // in the database.
    EXPECT_EQ(Client::Sqlite(file, QStringLiteral("SELECT COUNT(*) FROM Graphics")),
              QStringList{QStringLiteral("1")});
}

// ---- A job file copied into a database job

/// The detail values of `from` under the keys the fields of the same names have in `to`.
DetailsValues ValuesUnderKeys(const DetailsValues& values, const DetailsFields& from, const DetailsFields& to)
{
    // Two documents give their fields different keys, so a value can't be copied under the key it
    // has; the field name links the two. A field without a value, or one whose name `to` doesn't
    // have, is left out of the result.
    DetailsValues result;
    for (int i = 0; i < from.GetCount(); ++i)
    {
        const DetailsField& field = from.GetAt(i);
        if (values.HasValue(field.key) && to.HasFieldName(field.name))
            result.SetValue(to.GetFieldByName(field.name).key, values.GetValue(field.key));
    }
    return result;
}

// A missing field gives a marker text and a field without a value an empty one, so a failed
// comparison shows which of the two happened.
QString ValueText(const DetailsValues& values, const DetailsFields& fields, const QString& name)
{
    if (!fields.HasFieldName(name))
        return QStringLiteral("<no field %1>").arg(name);
    const QString key = fields.GetFieldByName(name).key;
    return values.HasValue(key) ? QString::fromStdU16String(Variant(values.GetValue(key)).ToText())
                                : QString();
}

// The job file serves as the reference. The same document calls are made on both sides, so a
// difference points at the back ends and not at the test. Ids differ between the two jobs, so each
// comparison goes through the id map, a name or a label.
TEST_F(DatabaseJobEndToEndTest, AJobFileCopiedIntoADatabaseJobAnswersAsTheJobFileDoes)
{
    // Declared before the documents, so that these are destroyed first and the folders are removed
    // only afterwards.
    QTemporaryDir stores;
    QTemporaryDir files;
    CTheDocument source(BackEndJobFile, 3);
    ASSERT_TRUE(source.NewFile(files.filePath(QStringLiteral("Lakeside.zqb")), 0, PropertyMap(), false));
    Written written;
    Fill(source, written);

    CTheDocument target(BackEndJobFile, 0);
    NewJobThroughTheMenu(target, QStringLiteral("Lakeside copy"), stores.path());
    ASSERT_EQ(target.GetBackEndType(), BackEndDatabase);

    // The copy, with the document's own operations; `copied` maps the job file's ids.
    std::map<QString, ObjectID> copied;
    // An empty id stays empty, for instance the parent of the top folder. An id not copied yet
    // makes `at` throw, so objects must be copied before those that refer to them. One map serves
    // folders, subjects, families and the rest, which requires that no two objects of the job file
    // share an id text.
    const auto to = [&](const ObjectID& id) { return id.IsEmpty() ? ObjectID() : copied.at(id.Text()); };
    const DetailsFields sourceFields = source.GetDetailsSetup().subjectFields;
    DetailsFields jobFields; // the job's own fields in the database, by name and type
    for (int i = 0; i < sourceFields.GetCount(); ++i)
        jobFields.Add(Field(sourceFields.GetAt(i).name.toLatin1().constData(), sourceFields.GetAt(i).type));
    target.SetSubjectFields(jobFields);
    // Read back after setting, because the fields in `jobFields` carry no keys.
    const DetailsFields targetFields = target.GetDetailsSetup().subjectFields;
    ObjectIDList folders = source.GetFolders();
    // Each pass copies the folders whose parent is already there and puts the others off. With the
    // order Class 1, school, Class 2 the first pass copies the school and Class 2, the second
    // Class 1.
    while (!folders.isEmpty()) // parents before their children
    {
        ObjectIDList later;
        for (const ObjectID& folder : folders)
        {
            const ObjectID parent = source.GetParentFolder(folder);
            if (!parent.IsEmpty() && !copied.count(parent.Text()))
                later.append(folder);
            else
                copied[folder.Text()] = target.AddFolder(to(parent), source.GetFolderName(folder), {});
        }
        // A pass that copies nothing would repeat for ever, as with a parent missing from the list
        // or two folders inside each other. The test ends instead.
        ASSERT_LT(later.size(), folders.size());
        folders = later;
    }
    for (const ObjectID& subject : source.GetSubjects())
        copied[subject.Text()] =
            target.AddSubject(to(source.GetSubjectHomeFolder(subject)), source.GetSubjectLabel(subject),
                              ValuesUnderKeys(source.GetSubjectDetails(subject), sourceFields, targetFields));
    for (const ObjectID& set : source.GetFamilySets())
        copied[set.Text()] = target.AddFamilySet(source.GetFamilySetName(set));
    for (const ObjectID& family : source.GetFamilies())
    {
        const ObjectID copy =
            target.AddFamily(to(source.GetFamilyFamilySet(family)), to(source.GetFamilyFolder(family)),
                             source.GetFamilyName(family), {});
        copied[family.Text()] = copy;
        for (const ObjectID& member : source.GetFamilyMembers(family))
            target.AddFamilyMember(copy, to(member));
    }
    for (const ObjectID& image : source.GetImages(IndividualImageType))
    {
        // The record alone is not enough: the source's back end is passed along with it. The match
        // and the poses are then set by separate calls.
        const ObjectID copy =
            target.InsertImage(source.GetBackEnd().get(), IndividualImageType, source.GetImageRecord(image));
        ASSERT_FALSE(copy.IsEmpty());
        copied[image.Text()] = copy;
        const ObjectID row = source.GetImageMatchRow(image);
        if (source.IsMatchedToSubject(row))
            target.MatchImageToSubject(target.GetImageMatchRow(copy), to(source.GetMatchedSubject(row)));
        for (const QString& pose : source.GetImagePoses(image))
            ASSERT_TRUE(target.SetImagePose(copy, pose));
    }
    for (const ObjectID& background : source.GetBackgrounds())
        copied[background.Text()] = target.AddBackground(source.LoadBackgroundBitmap(background),
                                                         source.GetBackgroundCode(background), QString());
    // Depends on the EUR row that Fill put into the database.
    ASSERT_TRUE(target.SetOffer(source.GetOffer(), 0));

    // The same answers, read by read.
    EXPECT_EQ(target.GetFolders().size(), source.GetFolders().size());
    for (const ObjectID& folder : source.GetFolders())
    {
        EXPECT_EQ(target.GetFolderName(to(folder)), source.GetFolderName(folder));
        EXPECT_EQ(target.GetParentFolder(to(folder)), to(source.GetParentFolder(folder)));
    }
    // The loop walks the source's subjects only, so a surplus subject in the copy would go
    // unnoticed without comparing the numbers first.
    ASSERT_EQ(target.GetSubjects().size(), source.GetSubjects().size());
    for (const ObjectID& subject : source.GetSubjects())
    {
        const ObjectID copy = to(subject);
        EXPECT_EQ(target.GetSubjectLabel(copy), source.GetSubjectLabel(subject));
        EXPECT_EQ(target.GetSubjectHomeFolder(copy), to(source.GetSubjectHomeFolder(subject)));
        for (const char* name : {"Last name", "Grade"})
            EXPECT_EQ(ValueText(target.GetSubjectDetails(copy), targetFields, QString::fromLatin1(name)),
                      ValueText(source.GetSubjectDetails(subject), sourceFields, QString::fromLatin1(name)))
                << name;
        // The expected list keeps the job file's order, so the database has to answer a subject's
        // images in that same order.
        ObjectIDList images;
        for (const ObjectID& image : source.GetSubjectImages(subject))
            images.append(to(image));
        EXPECT_EQ(target.GetSubjectImages(copy), images);
    }
    ASSERT_EQ(target.GetFamilies().size(), source.GetFamilies().size());
    for (const ObjectID& family : source.GetFamilies())
    {
        const ObjectID copy = to(family);
        EXPECT_EQ(target.GetFamilyName(copy), source.GetFamilyName(family));
        EXPECT_EQ(target.GetFamilyFolder(copy), to(source.GetFamilyFolder(family)));
        EXPECT_EQ(target.GetFamilySetName(target.GetFamilyFamilySet(copy)),
                  source.GetFamilySetName(source.GetFamilyFamilySet(family)));
        // Members are compared by label because their ids differ, and sorted because their order
        // is left open. Labels are unique within the job, from "S000" to "S199", so equal lists
        // mean the same subjects.
        QStringList mine, theirs;
        for (const ObjectID& member : target.GetFamilyMembers(copy))
            mine << target.GetSubjectLabel(member);
        for (const ObjectID& member : source.GetFamilyMembers(family))
            theirs << source.GetSubjectLabel(member);
        mine.sort();
        theirs.sort();
        EXPECT_EQ(mine, theirs);
    }
    ObjectIDList images;
    for (const ObjectID& image : source.GetImages(IndividualImageType))
        images.append(to(image));
    EXPECT_EQ(target.GetImages(IndividualImageType), images);
    for (const ObjectID& image : source.GetImages(IndividualImageType))
    {
        const ObjectID copy = to(image);
        // The name without its extension: a database image with a file name counts as linked
        // and answers its file name with the extension, a picture in a job file its title.
        EXPECT_EQ(target.GetImageNames(copy, false), source.GetImageNames(image, false));
        EXPECT_EQ(target.GetImageNumber(copy), source.GetImageNumber(image));
        EXPECT_EQ(target.GetImagePoses(copy), source.GetImagePoses(image));
        EXPECT_EQ(target.GetMatchedSubject(target.GetImageMatchRow(copy)),
                  to(source.GetMatchedSubject(source.GetImageMatchRow(image))));
        EXPECT_EQ(SizeOf(target.LoadImageBitmap(copy).Get()), SizeOf(source.LoadImageBitmap(image).Get()));
    }
    ASSERT_EQ(target.GetBackgrounds().size(), source.GetBackgrounds().size());
    for (const ObjectID& background : source.GetBackgrounds())
    {
        EXPECT_EQ(target.GetBackgroundCode(to(background)), source.GetBackgroundCode(background));
        EXPECT_EQ(SizeOf(target.LoadBackgroundBitmap(to(background)).Get()),
                  SizeOf(source.LoadBackgroundBitmap(background).Get()));
    }
    const Offer mine = target.GetOffer(), theirs = source.GetOffer();
    EXPECT_EQ(mine.code, theirs.code);
    EXPECT_EQ(mine.description, theirs.description);
    EXPECT_EQ(mine.currency, theirs.currency);
    ASSERT_TRUE(target.Close());
    ASSERT_TRUE(source.Close());
}

// ---- Two programs on one job

/// The second program: run as a process of its own by the test below (the job's path and
/// database in the environment), it opens the job on its own connection, checks what the first
/// program wrote, adds a background and a graphic of its own and closes the job.
TEST(DatabaseJobSecondProgram, DISABLED_OpensTheJobAndAddsItsOwnPictures)
{
    // A plain TEST without the fixture, since it must join the existing database. It therefore
    // does the setup itself: engine classes, client library, connection and back end.
    REQUIRE_TEST_SERVER(server);
    const QString path = qEnvironmentVariable("PW_E2E_JOB");
    ASSERT_FALSE(path.isEmpty());
    jvxImage::RegisterEngineClasses();
    InitMySqlLibrary();
    auto connection = std::make_shared<sql::MySql>();
    ASSERT_TRUE(connection->Connect(server.host, server.port, server.user, server.password,
                                    qEnvironmentVariable("PW_E2E_DATABASE")));
    // The factory below reads the global connection when it makes a back end, so this must be set
    // before a document is created.
    GlobalMySqlConnection() = connection;
    CTheDocument::RegisterBackEnd(BackEndDatabase, typeid(CTheDocumentSQL),
                                  [](CTheDocument* d)
                                  { return std::make_shared<CTheDocumentSQL>(GlobalMySqlConnection(), d); });
    {
        // The inner block destroys the document before its back end is unregistered and the
        // connection released.
        CTheDocument doc(BackEndDatabase, 0);
        ASSERT_TRUE(doc.OpenFile(path, 9));
        const ObjectIDList backgrounds = doc.GetBackgrounds();
        // Exactly one, because this process runs after the first program has added its background
        // and before this one adds another.
        ASSERT_EQ(backgrounds.size(), 1);
        EXPECT_EQ(doc.GetBackgroundCode(backgrounds.front()), QStringLiteral("First.jpg"));
        EXPECT_EQ(SizeOf(doc.LoadBackgroundBitmap(backgrounds.front()).Get()),
                  std::make_pair(LONG{300}, LONG{200}));
        doc.AddBackground(MakeBitmap(320, 240, 9), QStringLiteral("Second.jpg"), QString());
        doc.AddGraphic(1, MakeBitmap(64, 64, 11), nullptr, -1, nullptr, QString());
        ASSERT_TRUE(doc.Close());
    }
    CTheDocument::UnregisterBackEnds();
    GlobalMySqlConnection().reset();
}

// The first document stays open all the while, so the second process can only find what was stored
// without closing the job. Afterwards the first must see the other's pictures, and both sets must
// still be intact.
TEST_F(DatabaseJobEndToEndTest, WhatASecondProgramSavesTheFirstSeesAfterItsRefresh)
{
    QTemporaryDir stores;
    CTheDocument doc(BackEndJobFile, 0);
    NewJobThroughTheMenu(doc, QStringLiteral("Shared Job"), stores.path());
    ASSERT_TRUE(doc.IsOpen());
    const ObjectID first = doc.AddBackground(MakeBitmap(300, 200, 3), QStringLiteral("First.jpg"), QString());
    const QString mine = doc.AddGraphic(1, MakeBitmap(50, 50, 13), nullptr, 0x0000FF, nullptr, QString());
    // More than a check: it makes the document read its list of graphics before the second program
    // writes. The later expectation that the list is unchanged until the refresh depends on it.
    EXPECT_EQ(doc.GetGraphics(), QStringList{mine});

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PW_E2E_JOB"), doc.GetPathName());
    environment.insert(QStringLiteral("PW_E2E_DATABASE"), fixture->database.Name());
    second.setProcessEnvironment(environment);
    // Starts this very test binary again, with the filter reduced to the second program. Its test
    // is marked disabled, so the extra flag is needed to run it.
    second.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=DatabaseJobSecondProgram.*")});
    // The test waits here until the other process has ended, so the two write one after the other.
    // A failed check over there gives an exit code other than 0, and its output is shown.
    ASSERT_TRUE(second.waitForFinished(120000));
    ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();

    // The list of backgrounds is read each time; the graphics' keys once per reset.
    ASSERT_EQ(doc.GetBackgrounds().size(), 2);
    EXPECT_EQ(doc.GetGraphics(), QStringList{mine});
    // Makes the document forget the list of graphics it has read, so the next GetGraphics includes
    // the other program's.
    doc.RefreshFile();
    const QStringList graphics = doc.GetGraphics();
    ASSERT_EQ(graphics.size(), 2);
    ObjectID other;
    for (const ObjectID& id : doc.GetBackgrounds())
    {
        if (id != first)
            other = id;
    }
    EXPECT_EQ(doc.GetBackgroundCode(other), QStringLiteral("Second.jpg"));
    EXPECT_EQ(SizeOf(doc.LoadBackgroundBitmap(other).Get()), std::make_pair(LONG{320}, LONG{240}));
    // With two keys in the list, the one that isn't `mine` belongs to the other program, whichever
    // comes first.
    const QString theirs = graphics.front() == mine ? graphics.back() : graphics.front();
    EXPECT_EQ(SizeOf(doc.GetGraphic(theirs, 1).Bitmap().Get()), std::make_pair(LONG{64}, LONG{64}));

    // Neither program changed what the other wrote.
    EXPECT_EQ(doc.AddBackground(MakeBitmap(300, 200, 3), QStringLiteral("Renamed.jpg"), QString()), first);
    // The bitmap just added was made with the same arguments as the first background, so
    // AddBackground answered the existing id and the code "Renamed.jpg" was not taken over.
    EXPECT_EQ(doc.GetBackgroundCode(first), QStringLiteral("First.jpg"));
    EXPECT_EQ(doc.GetGraphic(mine, 0).GetKind(), GraphicValue::kBitmap);
    const Client client(server, fixture->database.Name());
    const QString job = doc.GetPathName().mid(doc.GetPathName().lastIndexOf(u':') + 1);
    // Sorted by code for a fixed order. Two rows also prove that the repeated background left no
    // third one behind.
    EXPECT_EQ(
        client.MariaDb(QStringLiteral("SELECT Code FROM Backgrounds WHERE JobID=%1 ORDER BY Code").arg(job)),
        (QStringList{QStringLiteral("First.jpg"), QStringLiteral("Second.jpg")}));
    // 255 is the 0x0000FF of the first program's graphic. The second passed -1 instead, so exactly
    // one row may match.
    EXPECT_EQ(client.MariaDbValue(
                  QStringLiteral("SELECT COUNT(*) FROM Graphics WHERE JobID=%1 AND MaskColor=255").arg(job)),
              QStringLiteral("1"));
    ASSERT_TRUE(doc.Close());
}

} // namespace
