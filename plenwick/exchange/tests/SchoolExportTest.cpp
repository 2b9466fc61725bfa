// The school export: the folder, its database read back by the sqlite3 shell, the pictures
// decoded by djpeg, the loop's contracts with a recording target, and refused destinations.
#include "ExchangeTestSupport.h"

#include "plenwick/document/TheDocumentImpl.h"
#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportImages.h"
#include "plenwick/exchange/ExportLoop.h"
#include "plenwick/exchange/ExportToSchool.h"
#include "plenwick/exchange/ExportValues.h"
#include "shared/foundation/MyException.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <set>
#include <unistd.h>

namespace
{
// Runs a command-line tool and returns its output as trimmed UTF-8 text. Binary output has to be
// taken through out, which gets the bytes before decoding and trimming. A timeout after 30 seconds
// or an exit code other than 0 fails the test but does not stop it.
QString RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    const QByteArray bytes = p.readAllStandardOutput();
    if (out)
        *out = bytes;
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(bytes).trimmed();
}

Variant Text(const QString& text)
{
    // The view is valid only until the end of this statement, as the string behind it is a
    // temporary; the code relies on the Variant taking the text over at once.
    return Variant(std::u16string_view(text.toStdU16String()));
}

/// A loop view that records what is shown and answers the prompts from a script.
class RecordingView : public ExportLoopView
{
public:
    // Keeps each status text but only the latest percentage, so a test can look at the whole
    // sequence and at the final state.
    void ShowStatus(const QString& status, const QString&, int percent) override
    {
        statuses << status;
        lastPercent = percent;
    }
    void ShowPreview(const BitmapPtr& bitmap) override { previews += bitmap ? 1 : 0; }
    void ShowFinished() override { finished = true; }
    void ShowSubjectProgress(int percent) override { subjectProgress.push_back(percent); }
    // Gives the scripted answers in order. When the script is empty the answer is Ignore, which
    // lets the loop move on; Retry as the default could repeat for ever on a picture that stays
    // missing.
    int AskAbortRetryIgnore(const QString& text) override
    {
        prompts << text;
        if (answers.empty())
            return IDIGNORE;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList statuses, prompts;
    std::deque<int> answers;
    std::vector<int> subjectProgress;
    int previews = 0;
    // -1 means that no status was shown.
    int lastPercent = -1;
    bool finished = false;
};

/// A target that records every call.
class RecordingTarget : public CExportTo
{
public:
    bool Begin() override
    {
        calls << QStringLiteral("Begin");
        return beginAnswer;
    }
    void End(bool ok) override { calls << QStringLiteral("End(%1)").arg(ok ? "true" : "false"); }
    QString GetImageView() override { return QString(); }
    // Notes the call under the subject's last name, looked up in subjectNames, with "image" or
    // "none" for the picture. A subject that is not in the map appears with an empty name.
    bool ExportSubject(const ObjectID& subject, BitmapPtr image, BitmapPtr, BitmapPtr, const CropScale&,
                       const ChromaKey&, int) override
    {
        calls << QStringLiteral("Export(%1,%2)")
                     .arg(subjectNames.value(subject.Text()), image ? "image" : "none");
        // throwAt counts down to the call that fails: with 2, the first call lowers it to 1 and
        // succeeds, the second reaches 0 and throws. The call is recorded before that, so it still
        // appears in calls. With 0 no call throws.
        if (throwAt > 0 && --throwAt == 0)
            throw std::runtime_error("the target failed");
        return true;
    }
    QStringList calls;
    QMap<QString, QString> subjectNames;
    bool beginAnswer = true;
    int throwAt = 0;
};

/// The job-file back end whose corrected bitmaps fail as missing files a chosen number of times.
class MissingFilesJob : public FailingJobFile
{
public:
    using FailingJobFile::FailingJobFile;
    // Static because the back end is created by the registered factory, where a test has no hold
    // on the object. The count is shared by all objects of the class, so SetUp sets it back to 0.
    static int& Missing()
    {
        static int n = 0;
        return n;
    }
    BitmapPtr GetCorrectedImageBitmap(const ObjectID& id) override
    {
        if (Missing() > 0)
        {
            // Lowered before the throw, so each failed load uses up one: with 2, two loads fail
            // and the third reaches the real back end. That is how a Retry can succeed.
            --Missing();
            throw CMyException(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", __FILE__, __LINE__);
        }
        return FailingJobFile::GetCorrectedImageBitmap(id);
    }
};

// Runs each export on a fresh job whose pictures can be made to go missing, writes below
// Path("out"), and keeps the export options of the process as they were before the test.
class SchoolExportTest : public JobTest
{
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        // The job made by the base class uses the back end registered at that time. It is closed
        // and dropped, so that NewJob below builds its document with MissingFilesJob.
        doc->Close();
        doc.reset();
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(MissingFilesJob),
                                      [](CTheDocument* d) { return std::make_shared<MissingFilesJob>(d); });
        MissingFilesJob::Missing() = 0;
        doc = NewJob(QStringLiteral("school"));
        // The options are global: they are saved before being replaced by defaults, and TearDown
        // puts them back, so the trim set by one test does not reach another.
        m_saved = GetExportValues();
        GetExportValues() = ExportValues();
        GetExportValues().path = Path("out");
        ASSERT_TRUE(QDir().mkpath(Path("out")));
    }
    void TearDown() override
    {
        // A check can hold references to locals of the finished test, so it is removed before
        // another export could call it.
        SetExportWriteCheck({});
        GetExportValues() = m_saved;
        JobTest::TearDown();
    }

    // Subjects (last, first, id) in folder Grade 5 / Room 12, each matched to one picture.
    void AddSubjects(const std::vector<std::array<const char*, 3>>& rows, bool inFolder = true)
    {
        // Both folders are created even when inFolder is false; the subjects then simply have no
        // home folder. The outer one is not kept, and tests reach it through
        // GetParentFolder(room).
        const ObjectID grade = doc->AddFolder(ObjectID(), QStringLiteral("Grade 5"), {});
        room = doc->AddFolder(grade, QStringLiteral("Room 12"), {});
        // All pictures are added first and matched by number below, so this counts on the job
        // having no pictures yet: row 1 gets picture 1, row 2 picture 2.
        AddImages(*doc, int(rows.size()));
        int n = 0;
        for (const auto& row : rows)
        {
            DetailsValues values;
            values.SetValue(Key("Last"), Text(QString::fromUtf8(row[0])));
            values.SetValue(Key("First"), Text(QString::fromUtf8(row[1])));
            values.SetValue(Key("ID"), Text(QString::fromUtf8(row[2])));
            values.SetValue(Key("Grade"), Variant(LONG(5)));
            const ObjectID s = doc->AddSubject(inFolder ? room : ObjectID(), QString(), values);
            doc->MatchImageNumberToSubject(++n, s);
            subjects << s;
            // Lets the recording target name subjects by last name instead of by key.
            target.subjectNames[s.Text()] = QString::fromUtf8(row[0]);
        }
    }

    // The graphic fields Logo of the subjects and Crest of the folders, and two graphics of the
    // job from a/crest.jpg and b/crest.jpg, files of one name with different contents.
    struct Crests
    {
        DetailsField logo, crest;
        // The references returned by AddGraphic, which a graphic field holds as its text value.
        QString fromA, fromB;
    };
    // Adds Logo to the existing subject fields but replaces the folder fields by Crest alone. It
    // has assertions that return early, so callers wrap it in ASSERT_NO_FATAL_FAILURE; otherwise
    // they would go on with empty references.
    void AddLogoAndCrests(Crests& crests)
    {
        DetailsFields subjectFields = doc->GetSubjectFields();
        crests.logo = Field("Logo", DetailFieldGraphic);
        subjectFields.Add(crests.logo);
        doc->SetSubjectFields(subjectFields);
        DetailsFields folderFields;
        crests.crest = Field("Crest", DetailFieldGraphic);
        folderFields.Add(crests.crest);
        doc->SetFolderFields(folderFields);
        ASSERT_TRUE(QDir().mkpath(Path("a")) && QDir().mkpath(Path("b")));
        // The contents are plain text, not pictures; the bitmaps are passed separately to
        // AddGraphic. If these exact words turn up in the export, the file was copied and not
        // encoded again from the bitmap.
        WriteFile(Path("a/crest.jpg"), "first crest");
        WriteFile(Path("b/crest.jpg"), "second crest");
        crests.fromA =
            doc->AddGraphic(1, testsupport::MakeBitmap(8, 6, 1), nullptr, -1, {}, Path("a/crest.jpg"));
        crests.fromB =
            doc->AddGraphic(1, testsupport::MakeBitmap(8, 6, 2), nullptr, -1, {}, Path("b/crest.jpg"));
    }

    // Sets up an engine with four subject fields and no folder or file fields; tests that need
    // others call the setters again. The fields are taken by name from the current job, and the
    // engine works on doc, which therefore has to outlive it.
    CSchool MakeEngine(const QString& folderName)
    {
        CSchool engine(doc.get());
        engine.SetNameFields(Key("Last"), Key("First"));
        engine.SetIdField(Key("ID"));
        engine.SetSubjectFields({Key("Last"), Key("First"), Key("ID"), Key("Grade")});
        engine.SetFolderName(folderName);
        engine.SetTitle(QStringLiteral("Lincoln - 2026"));
        return engine;
    }

    // The answer has one line for each row with columns parted by "|", and no line break at the
    // end because RunTool trims it. The expected strings in the tests depend on this form.
    QString Shell(const QString& db, const QString& sql)
    {
        return RunTool(QStringLiteral("sqlite3"), {db, sql});
    }

    // Every file below the folder, relative and sorted.
    static QStringList FilesBelow(const QString& folder)
    {
        QStringList files;
        // Lists files only: empty folders and hidden files do not show up, so tests that care
        // about those look for them separately.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        // Sorts by character code: upper case comes before lower case, and "(" before ".", so
        // "1234(2).jpg" stands before "1234.jpg".
        files.sort();
        return files;
    }

    ObjectID room;
    ObjectIDList subjects;
    RecordingTarget target;
    RecordingView view;
    MessageScript messages;

private:
    ExportValues m_saved;
};
} // namespace

// Follows the naming of the pictures by ID. The second 1234 becomes "1234(2)"; AB collides with ab
// because names are compared without case, and becomes "AB(2)"; the slash in A/B becomes an
// underscore. Eve has no ID and gets 0001 although she is the fifth subject, so that number is not
// her place in the list.
TEST_F(SchoolExportTest, WritesTheSchoolFolderTheViewerReads)
{
    AddSubjects({{"Adams", "Ann", "1234"},
                 {"Baker", "Bob", "1234"},
                 {"Cole", "Cy", "ab"},
                 {"Dean", "Di", "AB"},
                 {"Eve", "Em", ""},
                 {"Ford", "Fay", "A/B"}});
    GetExportValues().trimOn = true;
    // The ratio 4 / 5 = 0.8 is the one expected as ImportAR in both ini files.
    GetExportValues().trimCx = 4;
    GetExportValues().trimCy = 5;
    CSchool engine = MakeEngine(QStringLiteral("Lincoln: 2024"));
    CExportToSchool school(&engine);
    bool abort = false;
    ASSERT_TRUE(RunExport(*doc, school, view, abort));

    // The colon of the folder name is replaced by an underscore, while the space is kept.
    const QString outer = Path("out/Lincoln_ 2024");
    const QString folder = outer + QStringLiteral("/Folidex");
    // A build with the viewer carries its installer, which the export writes; one without it
    // says that the installer is missing.
    const QByteArray installer = ViewerInstallerBytes();
    QStringList files{"Lincoln_ 2024/AUTORUN.INF",
                      "Lincoln_ 2024/Folidex/AUTORUN.INF",
                      "Lincoln_ 2024/Folidex/SETUP.INI",
                      "Lincoln_ 2024/Folidex/folidex.ini",
                      "Lincoln_ 2024/Folidex/images/0001.jpg",
                      "Lincoln_ 2024/Folidex/images/1234(2).jpg",
                      "Lincoln_ 2024/Folidex/images/1234.jpg",
                      "Lincoln_ 2024/Folidex/images/AB(2).jpg",
                      "Lincoln_ 2024/Folidex/images/A_B.jpg",
                      "Lincoln_ 2024/Folidex/images/ab.jpg",
                      "Lincoln_ 2024/Folidex/school.db"};
    if (!installer.isEmpty())
        files << "Lincoln_ 2024/Folidex/SETUP.EXE";
    // SETUP.EXE was appended at the end, so the list is sorted again to match the order that
    // FilesBelow gives.
    files.sort();
    EXPECT_EQ(FilesBelow(Path("out")), files);
    // These two folders are empty here and so do not appear in the file list above.
    EXPECT_TRUE(QFileInfo(folder + "/graphics").isDir());
    EXPECT_TRUE(QFileInfo(folder + "/templates").isDir());
    EXPECT_EQ(ReadFile(folder + "/SETUP.INI"),
              QByteArray("[SETUP]\r\nTitle=Lincoln - 2026\r\nImportAR=0.8\r\n"));
    EXPECT_EQ(ReadFile(folder + "/AUTORUN.INF"), QByteArray("[AUTORUN]\r\nOPEN=SETUP.EXE\r\n"));
    // The outer file starts the setup through the subfolder, the inner one the setup beside it, so
    // opening either folder leads to the same program.
    EXPECT_EQ(ReadFile(outer + "/AUTORUN.INF"), QByteArray("[AUTORUN]\r\nOPEN=Folidex\\SETUP.EXE\r\n"));
    EXPECT_EQ(ReadFile(folder + "/folidex.ini"),
              QByteArray("[Database]\r\nPath=.\r\nTitle=Lincoln - 2026\r\n[Images]\r\nImportAR=0.8\r\n"));
    if (installer.isEmpty())
    {
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].startsWith("Please note: This build of"))
            << messages.messages[0].toStdString();
    }
    else
    {
        EXPECT_EQ(messages.messages, QStringList());
        // In spite of its .EXE name the installer is a shell script, which is why its execute
        // permission is tested too.
        EXPECT_TRUE(installer.startsWith("#!/bin/sh\n"));
        EXPECT_EQ(ReadFile(folder + "/SETUP.EXE"), installer);
        EXPECT_TRUE(QFileInfo(folder + "/SETUP.EXE").isExecutable());
    }

    const QString db = folder + "/school.db";
    EXPECT_EQ(Shell(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Shell(db, "PRAGMA user_version"), "2456229");
    // Ordering by rowid gives the rows as they were inserted, which has to be the order passed to
    // SetSubjectFields.
    EXPECT_EQ(Shell(db, "select _type_,_name_,_v_type_,_flag_ from File order by rowid"),
              "1|Last|8|4\n1|First|8|2\n1|ID|8|6\n1|Grade|22|0");
    // quote() tells a NULL parent from an empty text. The parent row has to come before the row of
    // its child.
    EXPECT_EQ(Shell(db, "select _key_,quote(_parent_),_name_ from Folders order by rowid"),
              QStringLiteral("%1|NULL|Grade 5\n%2|'%1'|Room 12")
                  .arg(doc->GetParentFolder(room).Text(), room.Text()));
    // Joins each subject with its picture by key. The ID column keeps the values as entered, with
    // the repeated 1234 and the slash in A/B; only the file names are changed.
    EXPECT_EQ(
        Shell(db, "select s.Last,s.ID,s.Grade,i._filename_ from Subjects s join Images i using(_key_) order "
                  "by s.rowid"),
        "Adams|1234|5|1234.jpg\nBaker|1234|5|1234(2).jpg\nCole|ab|5|ab.jpg\nDean|AB|5|AB(2).jpg\n"
        "Eve||5|0001.jpg\nFord|A/B|5|A_B.jpg");

    for (const QString& name : QDir(folder + "/images").entryList(QDir::Files))
    {
        const QString path = folder + "/images/" + name;
        QByteArray pnm;
        RunTool(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path}, &pnm);
        // The header of the decoded picture: P6 for colour, then width and height, then the
        // largest channel value.
        EXPECT_TRUE(pnm.startsWith("P6\n400 500\n255\n")) << name.toStdString();
        const QByteArray jpeg = ReadFile(path);
        ASSERT_GT(jpeg.size(), 18);
        // In a JFIF header the density starts at byte 13: unit 1 is dots per inch, followed by
        // 0x012C = 300 for each direction.
        EXPECT_EQ(jpeg.mid(13, 5), QByteArray("\x01\x01\x2c\x01\x2c", 5)) << "300 dots per inch";
    }
}

// Names that come to nothing, to dots or to control characters give no folder of their own. The
// export has to stop with one message before it writes.
TEST_F(SchoolExportTest, RefusedFolderNamesTouchNothing)
{
    AddSubjects({{"Adams", "Ann", "1"}});
    // These files carry names that the export itself writes and lie right in the destination. An
    // export that took ".." or an empty name as a path and landed here would overwrite them.
    WriteFile(Path("out/school.db"), "keep");
    WriteFile(Path("out/SETUP.INI"), "keep");
    for (const char* name : {"..", ".", "", " .. ", "...", "\x01\x02"})
    {
        // Each name is expected to give exactly one message, so those of the previous round are
        // dropped.
        messages.messages.clear();
        CSchool engine = MakeEngine(QString::fromLatin1(name));
        CExportToSchool school(&engine);
        bool abort = false;
        EXPECT_FALSE(RunExport(*doc, school, view, abort)) << name;
        ASSERT_EQ(messages.messages.size(), 1) << name;
        EXPECT_TRUE(messages.messages[0].contains("cannot be used")) << messages.messages[0].toStdString();
        EXPECT_EQ(FilesBelow(Path("out")), (QStringList{"SETUP.INI", "school.db"})) << name;
        EXPECT_EQ(ReadFile(Path("out/school.db")), QByteArray("keep"));
    }
}

TEST_F(SchoolExportTest, ADestinationWithoutWriteRightsIsReported)
{
    AddSubjects({{"Adams", "Ann", "1"}});
    if (geteuid() == 0)
    {
        // Write rights do not bind the super-user: the destination is a file instead.
        ASSERT_TRUE(QDir(Path("out")).removeRecursively());
        WriteFile(Path("out"), "a file");
    }
    else
        ASSERT_TRUE(QFile::setPermissions(Path("out"), QFile::ReadOwner | QFile::ExeOwner));
    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    CExportToSchool school(&engine);
    bool abort = false;
    EXPECT_FALSE(RunExport(*doc, school, view, abort));
    // The rights are given back before the checks, so the folder can be listed below and removed
    // after the test, even when a check fails.
    QFile::setPermissions(Path("out"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].startsWith("Unable to create directory"))
        << messages.messages[0].toStdString();
    EXPECT_TRUE(FilesBelow(Path("out")).isEmpty());
    // In the super-user case the destination is a file, and the refused export must have left its
    // contents alone.
    EXPECT_TRUE(!QFileInfo(Path("out")).isFile() || ReadFile(Path("out")) == "a file");
}

// One picture that fails does not fail the export: RunExport returns true, the subject is missing
// from both tables and from the images folder, and a message at the end gives its name.
TEST_F(SchoolExportTest, APictureThatCannotBeWrittenIsNamedAtTheEnd)
{
    AddSubjects({{"Adams", "Ann", "1"}, {"Baker", "Bob", "2"}, {"Cole", "Cy", "3"}});
    int writes = 0;
    // The counter rises only for paths that end in .jpg, because && skips it for others. So 1.jpg
    // is allowed, the second picture is refused, and 3.jpg is allowed again.
    SetExportWriteCheck([&](const QString& path) { return !(path.endsWith(".jpg") && ++writes == 2); });
    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    CExportToSchool school(&engine);
    bool abort = false;
    EXPECT_TRUE(RunExport(*doc, school, view, abort));
    const QString folder = Path("out/Lincoln/Folidex");
    EXPECT_EQ(QDir(folder + "/images").entryList(QDir::Files), (QStringList{"1.jpg", "3.jpg"}));
    EXPECT_EQ(
        Shell(folder + "/school.db", "select Last from Subjects order by rowid; select count(*) from Images"),
        "Adams\nCole\n2");
    // Besides the note of a build without the viewer's installer.
    const QStringList shown = messages.messages.filter(QRegularExpression("^(?!Please note)"));
    ASSERT_EQ(shown.size(), 1) << messages.messages.join('|').toStdString();
    EXPECT_TRUE(shown[0].startsWith("The export is not complete: 1 subject(s)"));
    // subjects[1] is Baker, the owner of the refused picture.
    EXPECT_TRUE(shown[0].contains(doc->GetSubjectDisplayName(subjects[1])));
}

// The picture of the first subject is missing and the prompt is answered with Abort. Begin has
// already run by then, so the empty folder shows that the files of the started export were removed
// again.
TEST_F(SchoolExportTest, AbortRemovesTheDatabaseAndWritesNoSetupFiles)
{
    AddSubjects({{"Adams", "Ann", "1"}, {"Baker", "Bob", "2"}});
    MissingFilesJob::Missing() = 1;
    view.answers = {IDABORT};
    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    CExportToSchool school(&engine);
    bool abort = false;
    EXPECT_FALSE(RunExport(*doc, school, view, abort));
    EXPECT_TRUE(abort);
    EXPECT_EQ(view.prompts.size(), 1);
    EXPECT_TRUE(view.prompts[0].startsWith("Cannot find bitmap image file "));
    EXPECT_TRUE(FilesBelow(Path("out")).isEmpty()) << FilesBelow(Path("out")).join(' ').toStdString();
}

// Pins down the order of calls that a target can count on. When Begin refuses, no other call
// follows, not even End. After a successful Begin, End comes exactly once as the last call, with
// false after an abort or an exception.
TEST_F(SchoolExportTest, LoopContractsWithARecordingTarget)
{
    AddSubjects({{"Adams", "Ann", "1"}, {"Baker", "Bob", "2"}, {"Cole", "Cy", "3"}}, false);
    // The job now has four subjects, but the last status is expected to read "Subject 3 of 3".
    doc->AddSubject(ObjectID(), QString(), {}); // without images: left out before counting
    // One scripted run: what Begin answers, how many picture loads fail, the answers to the
    // prompts, which call to the target throws, and the result and calls expected from that.
    struct Case
    {
        const char* what;
        bool begin;
        int missing;
        std::deque<int> answers;
        int throwAt;
        bool result;
        QStringList calls;
    };
    // In "retry then ignore" both failures hit Adams: Retry loads the picture again, that fails
    // too, and Ignore hands the subject over without it. The other two then load normally. In
    // "target throws" Baker is recorded and then fails, so Cole is not reached.
    const std::vector<Case> cases = {
        {"Begin refuses", false, 0, {}, 0, false, {"Begin"}},
        {"all subjects",
         true,
         0,
         {},
         0,
         true,
         {"Begin", "Export(Adams,image)", "Export(Baker,image)", "Export(Cole,image)", "End(true)"}},
        {"retry then ignore",
         true,
         2,
         {IDRETRY, IDIGNORE},
         0,
         true,
         {"Begin", "Export(Adams,none)", "Export(Baker,image)", "Export(Cole,image)", "End(true)"}},
        {"abort", true, 1, {IDABORT}, 0, false, {"Begin", "End(false)"}},
        {"target throws",
         true,
         0,
         {},
         2,
         false,
         {"Begin", "Export(Adams,image)", "Export(Baker,image)", "End(false)"}},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own target and view, as their records and scripts are used up by a
        // run; only the names of the subjects are carried over.
        RecordingTarget t;
        t.subjectNames = target.subjectNames;
        t.beginAnswer = c.begin;
        t.throwAt = c.throwAt;
        RecordingView v;
        v.answers = c.answers;
        MissingFilesJob::Missing() = c.missing;
        messages.messages.clear();
        bool abort = false;
        EXPECT_EQ(RunExport(*doc, t, v, abort), c.result) << c.what;
        EXPECT_EQ(t.calls, c.calls) << c.what << ": " << t.calls.join(' ').toStdString();
        if (c.begin && c.result)
        {
            EXPECT_EQ(v.statuses.last(), "Subject 3 of 3") << c.what;
            EXPECT_EQ(v.lastPercent, 100);
            EXPECT_TRUE(v.finished);
        }
        if (c.throwAt)
        {
            // The text of the exception reaches the user unchanged.
            EXPECT_EQ(messages.messages, QStringList{"the target failed"});
        }
    }
    // With a total of 0 there is no share to compute, and -1 says so instead of a division by
    // zero. One of three is 33.3 percent, given as 33.
    EXPECT_EQ(SubjectProgress(5, 0), -1);
    EXPECT_EQ(SubjectProgress(1, 3), 33);
}

// Zed has a picture and would be exported but for the filter. The filter names Room 12 and its
// parent, so the folder Other is missing from the Folders table as well.
TEST_F(SchoolExportTest, TheFolderFilterLeavesSubjectsOut)
{
    AddSubjects({{"Adams", "Ann", "1"}});
    const ObjectID other = doc->AddFolder(ObjectID(), QStringLiteral("Other"), {});
    AddImages(*doc, 1);
    DetailsValues values;
    values.SetValue(Key("Last"), Text("Zed"));
    // The one picture of Adams has number 1, so the picture just added has number 2.
    doc->MatchImageNumberToSubject(2, doc->AddSubject(other, QString(), values));
    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    engine.SetFolderFilter({QString(), room.Text(), doc->GetParentFolder(room).Text()});
    CExportToSchool school(&engine);
    bool abort = false;
    EXPECT_TRUE(RunExport(*doc, school, view, abort));
    const QString db = Path("out/Lincoln/Folidex/school.db");
    EXPECT_EQ(Shell(db, "select Last from Subjects"), "Adams");
    EXPECT_EQ(Shell(db, "select _name_ from Folders order by rowid"), "Grade 5\nRoom 12");
}

// The frame is the picture's size divided by the scale, centred and then moved by the offset as a
// share of the size. Scale 2 on 400 x 200 leaves 200 x 100 at (100, 50); scale 0.5 gives 800 x 400
// starting at (-200, -100), beyond the picture; offset 0.1 moves the frame 40 to the left.
TEST(ExportImagesTest, CropFramesAndPreparedSizes)
{
    struct Case
    {
        const char* what;
        CropScale cs;
        int w, h;
        RECT frame;
    };
    CropScale aspect = MakeCropScale(0, 0, 1.0);
    aspect.fit = true;
    aspect.fitWidth = 4;
    aspect.fitHeight = 5;
    // The 4:5 shape is turned to suit the picture: 500 x 400 is already 5:4 and is kept whole,
    // while 400 x 600 is cut to 400 x 500 with 50 off at the top and the bottom. The last case has
    // 2.4 billion pixels, more than a signed 32-bit integer can count.
    const std::vector<Case> cases = {
        {"scale 2", MakeCropScale(0, 0, 2.0), 400, 200, {100, 50, 300, 150}},
        {"scale 0.5", MakeCropScale(0, 0, 0.5), 400, 200, {-200, -100, 600, 300}},
        {"offset 0.1", MakeCropScale(0.1, 0, 1.0), 400, 200, {-40, 0, 360, 200}},
        {"4:5 on landscape", aspect, 500, 400, {0, 0, 500, 400}},
        {"4:5 on portrait", aspect, 400, 600, {0, 50, 400, 550}},
        {"large picture, large scale", MakeCropScale(0, 0, 5.0), 60000, 40000, {24000, 16000, 36000, 24000}},
    };
    for (const Case& c : cases)
    {
        RECT frame{};
        ASSERT_TRUE(ExportCropFrame(c.w, c.h, c.cs, frame)) << c.what;
        EXPECT_EQ(frame.left, c.frame.left) << c.what;
        EXPECT_EQ(frame.top, c.frame.top) << c.what;
        EXPECT_EQ(frame.right, c.frame.right) << c.what;
        EXPECT_EQ(frame.bottom, c.frame.bottom) << c.what;
    }

    // 3000 x 2000 is cut to the centred 1600 x 2000 and resized to 400 x 500; scale 0.5 puts
    // a white border round the picture.
    const ExportBitmap picture = testsupport::MakeBitmap(300, 200, 3, 0);
    const Variant none;
    // Scale 0.5 on 300 x 200 gives a frame of 600 x 400, of which the 4:5 cut keeps 320 x 400. It
    // starts 10 to the left of the picture and 100 above it, so the first pixel of the result lies
    // in the border.
    const ExportBitmap prepared =
        PrepareExportBitmap(picture.Get(), nullptr, nullptr, MakeCropScale(0, 0, 0.5), false, 40, 50, true,
                            none, SharpenValues(), 0xFFFFFF, {});
    ASSERT_TRUE(prepared);
    jvxImage::BitmapData data;
    ASSERT_EQ(prepared->GetData(&data), S_OK);
    EXPECT_EQ(data.width, 40);
    EXPECT_EQ(data.height, 50);
    EXPECT_EQ(data.pixels[0], 255); // the border
    // Without a picture the result is empty; callers can test for that instead of catching an
    // exception.
    EXPECT_FALSE(PrepareExportBitmap(nullptr, nullptr, nullptr, CropScale(), false, 40, 50, true, none,
                                     SharpenValues(), 0xFFFFFF, {}));
}

TEST(ExportImagesTest, ThePictureIsCutStraightFromTheImageWithTheSamePixels)
{
    // The crop and the cut to 4:5 in one extract give the pixels of the crop made first (the
    // keep-size preparation) and then cut and resized.
    const ExportBitmap picture = testsupport::MakeBitmap(300, 200, 3, 17);
    const Variant none;
    CropScale aspect = MakeCropScale(0.05, -0.1, 1.2);
    aspect.fit = true;
    aspect.fitWidth = 4;
    aspect.fitHeight = 5;
    const std::pair<const char*, CropScale> cases[] = {
        {"identity", MakeCropScale(0, 0, 1.0)},   {"scale 2", MakeCropScale(0, 0, 2.0)},
        {"scale 0.5", MakeCropScale(0, 0, 0.5)},  {"offset", MakeCropScale(0.1, 0.07, 1.0)},
        {"aspect with offset and scale", aspect},
    };
    // Copies the pixels row by row, three bytes each, and leaves out the padding at the end of a
    // row. Comparing whole buffers could report a difference in bytes that belong to no pixel.
    auto bytes = [](const ExportBitmap& b)
    {
        jvxImage::BitmapData d;
        EXPECT_EQ(b->GetData(&d), S_OK);
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < d.height; ++y)
            out.insert(out.end(), d.pixels + size_t(y) * d.stride,
                       d.pixels + size_t(y) * d.stride + 3 * size_t(d.width));
        return out;
    };
    for (const auto& [what, cs] : cases)
    {
        // The first of two steps: the crop alone, at its own size. The border of the scale 0.5
        // case is made here, so this call needs the same background colour as the one-step call.
        const ExportBitmap cropped = PrepareExportBitmap(picture.Get(), nullptr, nullptr, cs, true, 0, 0,
                                                         false, none, SharpenValues(), 0x2040F0, {});
        ASSERT_TRUE(cropped) << what;
        // The second step starts from the cropped picture, so it takes the identity crop; passing
        // cs again would apply it twice.
        const ExportBitmap reference =
            PrepareExportBitmap(cropped.Get(), nullptr, nullptr, MakeCropScale(0, 0, 1.0), false, 40, 50,
                                true, none, SharpenValues(), 0x2040F0, {});
        const ExportBitmap prepared = PrepareExportBitmap(picture.Get(), nullptr, nullptr, cs, false, 40, 50,
                                                          true, none, SharpenValues(), 0x2040F0, {});
        ASSERT_TRUE(reference && prepared) << what;
        EXPECT_EQ(bytes(prepared), bytes(reference)) << what;
    }
}

TEST_F(SchoolExportTest, AFullDiskInTheMiddleLeavesNoDatabaseClaimedComplete)
{
    std::vector<std::array<const char*, 3>> rows;
    // The rows are many and long so that the database outgrows the page limit set below while
    // subjects are still being written.
    for (int i = 0; i < 120; ++i)
        rows.push_back({"A rather long last name that fills the pages of the database quickly", "First", ""});
    AddSubjects(rows);
    SetSchoolDbPageLimit(11);
    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    engine.ClearIdField();
    CExportToSchool school(&engine);
    bool abort = false;
    // The job file is read before and after the run, as a failed export must not change the job it
    // reads from.
    const QByteArray jobBefore = ReadFile(dir.filePath(QStringLiteral("school.zqb")));
    const bool result = RunExport(*doc, school, view, abort);
    // The limit applies to the whole process, so it is lifted right after the run, before a failed
    // assertion can leave the test.
    SetSchoolDbPageLimit(0);
    EXPECT_FALSE(result) << "a full disk ends the export as failed";
    ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join("|").toStdString();
    // The message has to name the database file and then the cause, so that the user knows which
    // disk is full. No second message may follow, not even the note on the installer.
    EXPECT_TRUE(messages.messages[0].startsWith(
        "The export failed: " + QDir::toNativeSeparators(Path("out/Lincoln/Folidex/school.db"))))
        << messages.messages[0].toStdString();
    EXPECT_TRUE(messages.messages[0].contains("No space left on device"))
        << messages.messages[0].toStdString();
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("school.zqb"))), jobBefore) << "the job is unchanged";
    EXPECT_TRUE(FilesBelow(Path("out")).isEmpty()) << "nothing of the export is left";
    // FilesBelow shows neither hidden files nor empty folders; this listing does, so it also
    // proves that the folders made for the export are gone.
    EXPECT_TRUE(
        QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(SchoolExportTest, GraphicsAreWrittenOnceUnderUniqueNames)
{
    // The subject field Logo and the folder field Crest hold graphics of the job; different
    // pictures from two files of one name: the job keeps one graphic per content.
    Crests crests;
    ASSERT_NO_FATAL_FAILURE(AddLogoAndCrests(crests));
    const DetailsField &logo = crests.logo, &crest = crests.crest;
    const QString &fromA = crests.fromA, &fromB = crests.fromB;
    // There is no source path, so only the job has this picture. It is written out as a PNG under
    // the names of its folder and field, "Room 12_Crest.png".
    const QString inJob = doc->AddGraphic(1, testsupport::MakeBitmap(8, 6, 3), nullptr, -1, {}, QString());

    AddSubjects({{"Adams", "Ann", "1"}, {"Baker", "Bob", "2"}, {"Cole", "Cy", "3"}, {"Dean", "Di", "4"}});
    // Adams and Baker share one graphic, Cole has the other file of the same name, and Dean refers
    // to a graphic that the job does not have.
    const QString refs[] = {fromA, fromA, fromB, QStringLiteral("no such graphic")};
    for (int i = 0; i < 4; ++i)
        doc->SetSubjectDetail(subjects[i], logo.key, Text(refs[i]));
    DetailsValues roomValues;
    roomValues.SetValue(crest.key, Text(inJob));
    doc->SetFolderDetails(room, roomValues);

    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    engine.SetSubjectFields({Key("Last"), logo.key});
    engine.SetFolderFields({crest.key});
    CExportToSchool school(&engine);
    bool abort = false;
    ASSERT_TRUE(RunExport(*doc, school, view, abort));
    const QString folder = Path("out/Lincoln/Folidex");
    EXPECT_EQ(FilesBelow(folder + "/graphics"),
              (QStringList{"Room 12_Crest.png", "crest(2).jpg", "crest.jpg"}));
    // The original bytes come back, so both files were copied. The second crest.jpg has other
    // contents and therefore gets its own name, where a mere repeat would use the first file
    // again.
    EXPECT_EQ(ReadFile(folder + "/graphics/crest.jpg"), QByteArray("first crest"));
    EXPECT_EQ(ReadFile(folder + "/graphics/crest(2).jpg"), QByteArray("second crest"));
    const QString db = folder + "/school.db";
    // Two rows share crest.jpg, which was written once. The unknown reference becomes NULL and not
    // a file name that leads nowhere.
    EXPECT_EQ(Shell(db, "select Last,quote(Logo) from Subjects order by rowid"),
              "Adams|'crest.jpg'\nBaker|'crest.jpg'\nCole|'crest(2).jpg'\nDean|NULL");
    EXPECT_EQ(Shell(db, "select _name_,quote(Crest) from Folders order by rowid"),
              "Grade 5|NULL\nRoom 12|'Room 12_Crest.png'");
    // The folder field is listed before the subject fields, and both graphic fields carry the same
    // flag.
    EXPECT_EQ(Shell(db, "select _type_,_name_,_flag_ from File order by rowid"),
              "2|Crest|8\n1|Last|4\n1|Logo|8");
}

// Covers three sources: a vector graphic with a file, which is copied; one held only by the job,
// which is written out; and a picture whose file has vanished, which is reported while the export
// still succeeds.
TEST_F(SchoolExportTest, VectorGraphicsAreCopiedOrWrittenAndAGraphicNotWrittenIsNamed)
{
    DetailsFields subjectFields = doc->GetSubjectFields();
    const DetailsField logo = Field("Logo", DetailFieldGraphic);
    subjectFields.Add(logo);
    doc->SetSubjectFields(subjectFields);
    DetailsFields fileFields;
    const DetailsField crest = Field("Crest", DetailFieldGraphic);
    const DetailsField seal = Field("Seal", DetailFieldGraphic);
    fileFields.Add(crest);
    fileFields.Add(seal);
    doc->SetFileFields(fileFields);

    // Loads a vector file into a graphic object, the form in which AddGraphic takes it.
    auto vector = [](const QString& path)
    {
        ComPtr<jvxImage::IGraphic> graphic;
        EXPECT_EQ(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER,
                                   jvxImage::IGraphic::iid, graphic.ReleaseAndGetVoidAddress()),
                  S_OK);
        EXPECT_EQ(graphic->LoadFile(reinterpret_cast<const OLECHAR*>(path.utf16())), S_OK);
        return graphic;
    };
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                           "<rect width=\"40\" height=\"30\" fill=\"#2050a0\"/></svg>\n";
    WriteFile(Path("logo.svg"), svg);
    // The same drawing with another fill colour, so the colour tells the two exported files apart.
    WriteFile(Path("seal.svg"), QByteArray(svg).replace("2050a0", "a02050"));
    WriteFile(Path("gone.jpg"), "a picture that will be gone");
    const QString fromFile = doc->AddGraphic(2, {}, vector(Path("logo.svg")).Get(), -1, {}, Path("logo.svg"));
    const QString inJob = doc->AddGraphic(2, {}, vector(Path("seal.svg")).Get(), -1, {}, QString());
    const QString gone =
        doc->AddGraphic(1, testsupport::MakeBitmap(8, 6, 1), nullptr, -1, {}, Path("gone.jpg"));
    // Removed only after AddGraphic has taken it in, so the job still refers to a file that the
    // export can no longer read.
    ASSERT_TRUE(QFile::remove(Path("gone.jpg")));
    DetailsValues fileValues;
    fileValues.SetValue(crest.key, Text(inJob));
    fileValues.SetValue(seal.key, Text(gone));
    doc->SetFileDetails(fileValues);
    AddSubjects({{"Adams", "Ann", "1"}, {"Baker", "Bob", "2"}});
    for (const ObjectID& s : subjects)
        doc->SetSubjectDetail(s, logo.key, Text(fromFile));

    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    engine.SetSubjectFields({Key("Last"), logo.key});
    engine.SetFileFields({crest.key, seal.key});
    CExportToSchool school(&engine);
    bool abort = false;
    ASSERT_TRUE(RunExport(*doc, school, view, abort));
    const QString folder = Path("out/Lincoln/Folidex");
    // A graphic of the job's own fields is named after the field alone, hence Crest.svg. Both
    // subjects use logo.svg, and there is no file for Seal.
    EXPECT_EQ(FilesBelow(folder + "/graphics"), (QStringList{"Crest.svg", "logo.svg"}));
    EXPECT_EQ(ReadFile(folder + "/graphics/logo.svg"), ReadFile(Path("logo.svg"))) << "copied as it is";
    // Only the colour is looked for, as this file is written from the loaded graphic and need not
    // match the source byte for byte.
    EXPECT_TRUE(ReadFile(folder + "/graphics/Crest.svg").contains("a02050"));
    const QString db = folder + "/school.db";
    EXPECT_EQ(Shell(db, "select Last,Logo from Subjects order by rowid"), "Adams|logo.svg\nBaker|logo.svg");
    // Seal has no row at all: a value whose graphic could not be written is left out instead of
    // pointing to a missing file.
    EXPECT_EQ(Shell(db, "select _name_,_v_value_,_flag_ from File where _type_=3 order by rowid"),
              "Crest|Crest.svg|8");
    ASSERT_FALSE(messages.messages.isEmpty());
    // The last message is taken because a build without the installer shows its note as well.
    EXPECT_TRUE(messages.messages.back().contains("1 graphic(s) could not be written"))
        << messages.messages.back().toStdString();
    EXPECT_TRUE(messages.messages.back().contains(Path("gone.jpg")));
    EXPECT_EQ(school.FailedGraphics(), QStringList{Path("gone.jpg")});
}

TEST_F(SchoolExportTest, TheSubjectProgressFollowsTheLoadOfEachPicture)
{
    // Two subjects whose pictures are linked files that the job loads when they are exported.
    AddSubjects({{"Adams", "Ann", "1"}, {"Baker", "Bob", "2"}});
    for (int n = 0; n < 2; ++n)
    {
        const QString file = Path(n == 0 ? "one.jpg" : "two.jpg");
        ASSERT_TRUE(
            SaveBitmapFile(file, testsupport::MakeBitmap(60, 40, uint8_t(n + 1)).Get(), kSaveJpeg, 24, -1));
        ImageImportItem item;
        item.bitmap = testsupport::MakeBitmap(60, 40, uint8_t(n + 1));
        item.name = QFileInfo(file).fileName();
        item.sourcePath = file;
        const ObjectID image = doc->AddImage(IndividualImageType, -1, item, 1, ImageAdjustments());
        // AddSubjects has already used picture numbers 1 and 2, so the number of the new picture
        // is looked up.
        doc->MatchImageNumberToSubject(doc->GetImageNumber(image), subjects[n]);
        // Each subject now has two pictures; making the linked one primary has the export load
        // that file.
        doc->SetImagePrimary(image);
    }
    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    CExportToSchool school(&engine);
    bool abort = false;
    ASSERT_TRUE(RunExport(*doc, school, view, abort));
    // Each load of a subject's picture (the job may read the file more than once) reports its
    // read half and its decoded whole.
    ASSERT_GE(view.subjectProgress.size(), 4u);
    // The loop below reads two entries at a time, so an odd count would take it past the end.
    ASSERT_EQ(view.subjectProgress.size() % 2, 0u);
    for (size_t i = 0; i < view.subjectProgress.size(); i += 2)
        EXPECT_EQ(std::make_pair(view.subjectProgress[i], view.subjectProgress[i + 1]),
                  std::make_pair(50, 100));
}

TEST_F(SchoolExportTest, BlankValuesAreWrittenInTheirFieldsTypesAndOnlyDatesStayNull)
{
    // Every value goes through its field's type first, as the export does for filled values: a
    // blank text is '', a blank number, currency or yes/no is 0; a blank date has no value.
    DetailsFields fields = doc->GetSubjectFields();
    const std::pair<const char*, int32_t> kinds[] = {
        {"Note", DetailFieldText}, {"Count", DetailFieldInteger}, {"Height", DetailFieldReal},
        {"Born", DetailFieldDate}, {"Fee", DetailFieldCurrency},  {"Paid", DetailFieldYesNo}};
    // Last comes first and is the only exported field with a value; AddSubjects sets nothing for
    // the six added ones.
    QStringList keys{Key("Last")};
    for (const auto& [name, type] : kinds)
    {
        const DetailsField field = Field(name, type);
        fields.Add(field);
        keys << field.key;
    }
    doc->SetSubjectFields(fields);
    AddSubjects({{"Adams", "Ann", "1"}});
    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    engine.SetSubjectFields(keys);
    CExportToSchool school(&engine);
    bool abort = false;
    ASSERT_TRUE(RunExport(*doc, school, view, abort));
    // quote() makes the storage visible: '' differs from NULL, and 0.0 is a real where 0 is an
    // integer. A blank height therefore stays a real, and a blank fee is stored as an integer.
    EXPECT_EQ(
        Shell(
            Path("out/Lincoln/Folidex/school.db"),
            "select quote(Note),quote(Count),quote(Height),quote(Born),quote(Fee),quote(Paid) from Subjects"),
        "''|0|0.0|NULL|0|0");
}

// Exports one job twice, with one thread and with four, and compares everything written. As the
// job is the same, keys and names are too, so each difference comes from the order in which the
// threads work.
TEST_F(SchoolExportTest, APoolOfThreadsWritesTheSameFilesRowsAndMessagesAsOneThread)
{
    Crests crests;
    ASSERT_NO_FATAL_FAILURE(AddLogoAndCrests(crests));
    const DetailsField &logo = crests.logo, &crest = crests.crest;
    const QString &fromA = crests.fromA, &fromB = crests.fromB;

    // Twelve subjects in two rooms, with repeated IDs, crops and graphics; the fifth one's
    // picture was passed over.
    std::vector<std::array<const char*, 3>> rows;
    const char* ids[] = {"7", "7", "", "ab", "AB", "9", "", "7", "10", "11", "", "12"};
    // The rows hold bare pointers into these arrays, so the names have to live on after the loop
    // that makes them.
    static QByteArray names[12];
    for (int i = 0; i < 12; ++i)
    {
        names[i] = "Name" + QByteArray::number(i);
        rows.push_back({names[i].constData(), "First", ids[i]});
    }
    AddSubjects(rows);
    const ObjectID otherRoom = doc->AddFolder(ObjectID(), QStringLiteral("Room 14"), {});
    DetailsValues crestValues;
    crestValues.SetValue(crest.key, Text(fromB));
    doc->SetFolderDetails(otherRoom, crestValues);
    for (int i = 0; i < 12; ++i)
    {
        const ObjectID image = doc->GetImageByNumber(i + 1, IndividualImageType);
        // The remainders by 3, 4 and 5 give the twelve pictures different crops, with scales from
        // 1.0 to 2.0, so a picture stored under another subject's name would show.
        doc->SetImageCropScale(image, MakeCropScale(0.02 * (i % 3), -0.01 * (i % 4), 1.0 + 0.25 * (i % 5)),
                               ObjectID());
        // Gives logos to subjects 1, 4, 7 and 10, counted from 0: the odd ones get the first
        // crest, the even ones the second, so both graphics are used twice.
        if (i % 3 == 1)
            doc->SetSubjectDetail(subjects[i], logo.key, Text(i % 2 ? fromA : fromB));
        if (i >= 6)
            doc->SetSubjectHomeFolder(subjects[i], otherRoom);
    }
    auto run = [&](int threads, const char* name)
    {
        // The number of threads is a setting of the class, not of one export, so it is set before
        // the exporter is made.
        CExportToSchool::SetPictureThreads(threads);
        MissingFilesJob::Missing() = 0;
        CSchool engine = MakeEngine(QString::fromLatin1(name));
        engine.SetSubjectFields({Key("Last"), Key("ID"), logo.key});
        engine.SetFolderFields({crest.key});
        CExportToSchool school(&engine);
        // The fifth subject comes without its picture, as after Ignore.
        int handed = 0;
        RecordingView answers;
        bool abort = false;
        // Sits between the loop and the real target and passes each call on, except that the fifth
        // subject loses its picture. Flush has to be passed on too, or the school target would
        // miss that call from the loop.
        struct MissingFifth : CExportTo
        {
            CExportToSchool& school;
            int& handed;
            MissingFifth(CExportToSchool& s, int& h) : school(s), handed(h) {}
            bool Begin() override { return school.Begin(); }
            void End(bool ok) override { school.End(ok); }
            QString GetImageView() override { return school.GetImageView(); }
            void Flush() override { school.Flush(); }
            bool ExportSubject(const ObjectID& s, BitmapPtr image, BitmapPtr mask, BitmapPtr background,
                               const CropScale& cs, const ChromaKey& key, int r) override
            {
                if (++handed == 5)
                    image.Reset();
                return school.ExportSubject(s, std::move(image), std::move(mask), std::move(background), cs,
                                            key, r);
            }
        } target(school, handed);
        messages.messages.clear();
        EXPECT_TRUE(RunExport(*doc, target, answers, abort));
        const QString folder = Path("out/") + QString::fromLatin1(name) + "/Folidex";
        QMap<QString, QByteArray> files;
        for (const QString& file : FilesBelow(folder))
            if (file != "school.db")
                files[file] = ReadFile(folder + "/" + file);
        // The database is compared as the SQL text of its tables, so equal rows in another order
        // count as a difference.
        files["school.db dump"] = Shell(folder + "/school.db", ".dump").toUtf8();
        return std::make_pair(files, messages.messages);
    };
    const auto one = run(1, "one");
    const auto pool = run(4, "pool");
    // Set back to 0 before the checks, so that later tests do not run with the four threads.
    CExportToSchool::SetPictureThreads(0);
    EXPECT_EQ(one.first.keys(), pool.first.keys());
    // Compared inside EXPECT_TRUE, so a mismatch prints the name of the file and not the bytes of
    // a picture.
    for (const QString& file : one.first.keys())
        EXPECT_TRUE(one.first[file] == pool.first[file]) << file.toStdString();
    EXPECT_EQ(one.second, pool.second);
    // Twelve subjects less the one without a picture.
    EXPECT_EQ(one.first.keys().filter("images/").size(), 11) << "the picture passed over has no file";
    // A folder's graphic takes the names of the folder and the field even when it comes from a
    // file, here b/crest.jpg.
    EXPECT_TRUE(one.first.contains("graphics/crest.jpg") && one.first.contains("graphics/Room 14_Crest.jpg"))
        << one.first.keys().join(" ").toStdString();
}

// Without a subject field the export stops with a single message and leaves no file behind.
TEST_F(SchoolExportTest, AnExportWithoutSubjectFieldsIsRefusedBecauseTheViewerNeedsOne)
{
    AddSubjects({{"Adams", "Ann", "1"}});
    CSchool engine = MakeEngine(QStringLiteral("Lincoln"));
    engine.SetSubjectFields({});
    CExportToSchool school(&engine);
    bool abort = false;
    EXPECT_FALSE(RunExport(*doc, school, view, abort));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0],
              QStringLiteral("Please include at least one subject field in the export."));
    EXPECT_TRUE(FilesBelow(Path("out")).isEmpty());
}

// Expects the largest of 1, 2, 4 and 8 that leaves the 4:5 cut at least as large as the target. A
// cut of 1600 x 2000 over 4 is exactly 400 x 500. A width of 799 halved is 399.5, just too small,
// so that picture is decoded whole. The portrait is cut to 1700 x 2125, and a quarter of it, 425 x
// 531, still covers the target. With no target size there is nothing to measure against, and the
// answer is 1.
TEST(ExportImagesTest, AJpegIsReducedAsFarAsItsCutStillCoversTheTarget)
{
    CropScale aspect = MakeCropScale(0, 0, 1.0);
    aspect.fit = true;
    aspect.fitWidth = 4;
    aspect.fitHeight = 5;
    struct Case
    {
        const char* what;
        int32_t w, h;
        CropScale cs;
        int targetW, targetH, reduction;
    };
    const Case cases[] = {
        {"camera picture: cut 1600 x 2000", 3000, 2000, MakeCropScale(0, 0, 1.0), 400, 500, 4},
        {"large camera picture: cut 3200 x 4000", 6000, 4000, MakeCropScale(0, 0, 1.0), 400, 500, 8},
        {"scale 2: cut 800 x 1000", 3000, 2000, MakeCropScale(0, 0, 2.0), 400, 500, 2},
        {"scale 0.5 (a border round it): cut 3200 x 4000", 3000, 2000, MakeCropScale(0, 0, 0.5), 400, 500, 8},
        {"exactly twice the target", 800, 1000, MakeCropScale(0, 0, 1.0), 400, 500, 2},
        {"one pixel short of twice", 799, 1000, MakeCropScale(0, 0, 1.0), 400, 500, 1},
        {"smaller than the target", 300, 200, MakeCropScale(0, 0, 1.0), 400, 500, 1},
        {"a 4:5 crop of a portrait", 1700, 4000, aspect, 400, 500, 4},
        {"no target size", 3000, 2000, MakeCropScale(0, 0, 1.0), 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportJpegReduction(c.w, c.h, c.cs, c.targetW, c.targetH), c.reduction) << c.what;
}

// Exports the same linked pictures twice, with reduced decodes off and on, and checks that the
// results lie close together where a reduction applies and are identical where it does not.
TEST_F(SchoolExportTest, PicturesFromReducedDecodesMatchThoseFromWholeOnes)
{
    // Camera-like linked JPEG files: smooth shading, a coarse checked cloth and a hard-edged disc.
    struct Picture
    {
        const char* what;
        int width, height;
        CropScale cs;
        int quarterTurns;
        // Whether the reduced export is expected to differ in its bytes from the whole one.
        bool reduced;
        bool profileKey = false;
    };
    // At scale 1.5 the 2400 x 1800 picture leaves 1600 x 1200 and a cut of 960 x 1200; half of
    // that, 480 x 600, covers 400 x 500 but a quarter does not. The 900 x 1200 portrait is cut to
    // 900 x 1125, which also allows one half.
    const Picture pictures[] = {
        {"3000 x 2000, decoded at 1/4", 3000, 2000, MakeCropScale(0, 0, 1.0), 0, true},
        {"2400 x 1800 at scale 1.5, decoded at 1/2", 2400, 1800, MakeCropScale(0.05, -0.03, 1.5), 0, true},
        {"900 x 1200 portrait, decoded at 1/2", 900, 1200, MakeCropScale(0, 0, 1.0), 0, true},
        // Turned a quarter, the same file is a 1200 x 900 picture whose cut (720 x 900) allows no
        // reduction: decoded whole, the same bytes.
        {"900 x 1200 turned a quarter, decoded whole", 900, 1200, MakeCropScale(0, 0, 1.0), 1, false},
        // Keyed by its camera profile's chroma key, which may work on pixel neighbourhoods.
        {"3000 x 2000 keyed by its profile, decoded whole", 3000, 2000, MakeCropScale(0, 0, 1.0), 0, false,
         true},
    };
    struct ProfileKeys : ChromaKeyProfileSource
    {
        ChromaKey GetProfileChromaKey(const ObjectID& image) override
        {
            ChromaKey key;
            // The key is switched on only for pictures entered in keyed, so the others remain open
            // to a reduced decode.
            key.enabled = keyed.count(image.Text()) != 0;
            key.screenColor = 1;
            return key;
        }
        std::set<QString> keyed;
    } profileKeys;
    doc->SetChromaKeyProfileSource(&profileKeys);
    // A shared_ptr runs its deleter even when it holds a null pointer. It serves here as a guard
    // that takes profileKeys out of the document on each way out of the test, failed assertions
    // included, before that local object is destroyed.
    const std::shared_ptr<void> unset(nullptr, [&](void*) { doc->SetChromaKeyProfileSource(nullptr); });
    const int n = int(std::size(pictures));
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("Room 1"), {});
    std::vector<ComPtr<jvxImage::IBitmap>> sources;
    for (int i = 0; i < n; ++i)
    {
        const Picture& p = pictures[i];
        const QByteArray bmp = testsupport::BmpFile(
            p.width, p.height,
            [&](int x, int y)
            {
                // x counts bytes, three to a pixel, so it is split into the pixel column and the
                // channel.
                const int px = x / 3, channel = x % 3;
                const double shade = 120 + 50 * std::sin(px / 97.0 + channel) * std::cos(y / 61.0);
                const double stripes = ((px / 24 + y / 30) % 2) ? 10 : -10;
                const int dx = px - p.width / 2, dy = y - p.height / 2;
                const bool disc = dx * dx + dy * dy < (p.height / 4) * (p.height / 4);
                // The shade runs from 70 to 170, the checks add or take 10 and the disc adds 60,
                // so values stay between 60 and 240. The clamp cuts nothing off, and no difference
                // is hidden by saturated pixels.
                return uint8_t(std::clamp(shade + stripes + (disc ? 60 : 0), 0.0, 255.0));
            });
        const ComPtr<jvxImage::IBitmap> bitmap = testsupport::LoadBitmap(bmp);
        // Kept as the exact pixels before JPEG coding; both exports are measured against them
        // below.
        sources.push_back(bitmap);
        std::vector<uint8_t> jpeg;
        ASSERT_EQ(jvxImage::EncodeBitmapFile(bitmap.Get(), jvxImage::EncodedFileKind::Jpeg, 90, jpeg), S_OK);
        ImageImportItem item;
        item.name = QStringLiteral("P%1.JPG").arg(i);
        // Linked files are found in the job's files folder.
        item.sourcePath = dir.filePath(item.name);
        QFile file(item.sourcePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
        // Closed before the picture is added, so the job finds the complete file on disk.
        file.close();
        item.bitmap = bitmap;
        ImageAdjustments adjustments;
        adjustments.rotation = p.quarterTurns;
        const ObjectID image = doc->AddImage(IndividualImageType, -1, item, 1, adjustments);
        doc->SetImageCropScale(image, p.cs, ObjectID());
        if (p.profileKey)
            profileKeys.keyed.insert(image.Text());
        DetailsValues values;
        // The ID gives the exported file its name, and the loop at the end looks for P0.jpg,
        // P1.jpg and so on.
        values.SetValue(Key("ID"), Text(QStringLiteral("P%1").arg(i)));
        doc->MatchImageNumberToSubject(i + 1, doc->AddSubject(folder, QString(), values));
    }
    auto exportTo = [&](const QString& name, bool reduced)
    {
        SetExportReducedDecodes(reduced);
        CSchool engine = MakeEngine(name);
        CExportToSchool school(&engine);
        bool abort = false;
        const bool ok = RunExport(*doc, school, view, abort);
        // The switch is global and is set back right after the run, so an assertion that ends the
        // test cannot leave it off.
        SetExportReducedDecodes(true);
        return ok;
    };
    ASSERT_TRUE(exportTo(QStringLiteral("Whole"), false));
    ASSERT_TRUE(exportTo(QStringLiteral("Reduced"), true));

    // How far two 400 x 500 pictures lie apart: the mean and the largest channel difference.
    auto compare = [](jvxImage::IBitmap* a, jvxImage::IBitmap* b)
    {
        jvxImage::BitmapData da, db;
        EXPECT_EQ(a->GetData(&da), S_OK);
        EXPECT_EQ(b->GetData(&db), S_OK);
        double sum = 0;
        int largest = 0;
        for (int32_t y = 0; y < 500; ++y)
            for (int32_t x = 0; x < 3 * 400; ++x)
            {
                const int d = std::abs(int(da.pixels[size_t(y) * da.stride + size_t(x)]) -
                                       int(db.pixels[size_t(y) * db.stride + size_t(x)]));
                sum += d;
                largest = std::max(largest, d);
            }
        return std::pair<double, int>(sum / (400.0 * 500 * 3), largest);
    };
    for (int i = 0; i < n; ++i)
    {
        const Picture& p = pictures[i];
        const QString name = QStringLiteral("/Folidex/images/P%1.jpg").arg(i);
        const QByteArray whole = ReadFile(Path("out/Whole") + name),
                         reduced = ReadFile(Path("out/Reduced") + name);
        ASSERT_FALSE(whole.isEmpty() || reduced.isEmpty())
            << p.what << ": " << view.prompts.join('|').toStdString();
        // Where a reduction is expected the files have to differ, or the switch had no effect and
        // the comparison below would prove nothing. Where none is allowed they have to be the same
        // byte for byte.
        EXPECT_EQ(whole != reduced, p.reduced) << p.what;
        const ComPtr<jvxImage::IBitmap> a = testsupport::LoadBitmap(whole),
                                        b = testsupport::LoadBitmap(reduced);
        ASSERT_TRUE(a && b) << p.what;
        ASSERT_EQ(testsupport::SizeOf(a), (std::pair<LONG, LONG>(400, 500))) << p.what;
        ASSERT_EQ(testsupport::SizeOf(b), (std::pair<LONG, LONG>(400, 500))) << p.what;
        const auto [mean, largest] = compare(a.Get(), b.Get());
        // Against the picture made from the exact pixels (no JPEG file in between), the reduced
        // decode errs no more than the whole one beyond a fraction of a level.
        std::pair<double, int> wholeError{0, 0}, reducedError{0, 0};
        // The turned and the keyed picture are left out because the call below applies neither a
        // rotation nor a chroma key to the source. Their errors stay 0 in the printed line.
        if (p.quarterTurns == 0 && !p.profileKey)
        {
            const Variant none;
            const ExportBitmap exact =
                PrepareExportBitmap(sources[size_t(i)].Get(), nullptr, nullptr, p.cs, false, 400, 500, true,
                                    none, SharpenValues(), 0xFFFFFF, {});
            ASSERT_TRUE(exact) << p.what;
            wholeError = compare(exact.Get(), a.Get());
            reducedError = compare(exact.Get(), b.Get());
            // Half a level of 255 is the extra mean error that a reduced decode may add.
            EXPECT_LE(reducedError.first, wholeError.first + 0.5) << p.what;
        }
        // Printed on success as well, so the measured distances can be compared with the limits
        // below.
        std::printf("%s: reduced against whole: mean %.3f, largest %d; against the exact pixels: whole %.3f "
                    "(largest %d), reduced %.3f (largest %d)\n",
                    p.what, mean, largest, wholeError.first, wholeError.second, reducedError.first,
                    reducedError.second);
        EXPECT_LE(mean, 1.5) << p.what;
        // The limit for a single channel is far wider than that for the mean, because at the hard
        // edges of disc and checks a few pixels can differ much while the picture as a whole
        // agrees.
        EXPECT_LE(largest, 40) << p.what;
    }
}
