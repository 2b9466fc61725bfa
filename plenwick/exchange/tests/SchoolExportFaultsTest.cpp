// The school export under faults: killed at random moments, a disk that fills at each write in
// turn, and symbolic links planted in the destination. The folder the viewer opens is always
// either the old export as it was or the new one whole, and nothing is written through a link.
#include "ExchangeTestSupport.h"

#include "plenwick/exchange/ExportFolderStage.h"
#include "plenwick/exchange/ExportLoop.h"
#include "plenwick/exchange/ExportToSchool.h"
#include "plenwick/exchange/ExportValues.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Tree = std::map<QString, QByteArray>;

class QuietView : public ExportLoopView
{
public:
    void ShowStatus(const QString&, const QString&, int) override {}
    void ShowPreview(const BitmapPtr&) override {}
    void ShowFinished() override {}
    int AskAbortRetryIgnore(const QString&) override { return IDABORT; }
};

QString Tool(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Every entry below `folder` (files with their bytes, folders and links by name), none followed.
Tree Snapshot(const QString& folder)
{
    Tree tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(folder).relativeFilePath(path);
        tree[name] = info.isSymLink() ? "link:" + QFile::encodeName(info.symLinkTarget())
                     : info.isDir()   ? QByteArray("folder")
                                      : ReadFile(path);
    }
    return tree;
}

void CopyTree(const QString& from, const QString& to)
{
    ASSERT_TRUE(QDir().mkpath(to));
    for (const auto& [name, bytes] : Snapshot(from))
        if (bytes == "folder")
            ASSERT_TRUE(QDir().mkpath(to + "/" + name));
        else
            WriteFile(to + "/" + name, bytes);
}

class SchoolExportFaultsTest : public JobTest
{
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        m_saved = GetExportValues();
        GetExportValues() = ExportValues();
        GetExportValues().path = Path("out");
        for (int i = 0; i < 6; ++i)
        {
            DetailsValues values;
            values.SetValue(Key("Last"), Variant(std::u16string_view(u"Last")));
            values.SetValue(Key("ID"),
                            Variant(std::u16string_view(QString::number(100 + i).toStdU16String())));
            subjects << doc->AddSubject(ObjectID(), QString(), values);
        }
        AddImages(*doc, 6);
        for (int i = 0; i < 6; ++i)
            doc->MatchImageNumberToSubject(i + 1, subjects[i]);
    }
    void TearDown() override
    {
        ExportFolderStage::SetFlushToDisk(true);
        SetExportWriteFault({});
        GetExportValues() = m_saved;
        JobTest::TearDown();
    }

    // The last export's picture threads count as finished before they have run their
    // thread-local destructors, which take glib's locks; a fork in that moment hands the child a
    // lock that no thread of its own will release, and the child's export hangs. So the child is
    // forked once this thread is the process's only one (or after 5 s).
    static void WaitForOtherThreadsToEnd()
    {
        for (int i = 0; i < 5000; ++i)
        {
            const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                               std::filesystem::directory_iterator());
            if (threads <= 1)
                return;
            usleep(1000);
        }
    }

    // Exports the first `count` subjects under the title; true when the run succeeded.
    bool Export(const QString& title, int count = 6)
    {
        CSchool engine(doc.get());
        engine.SetNameFields(Key("Last"), Key("First"));
        engine.SetIdField(Key("ID"));
        engine.SetSubjectFields({Key("Last"), Key("ID")});
        engine.SetFolderName(QStringLiteral("Lincoln"));
        engine.SetTitle(title);
        struct Selection : CExportToSchool
        {
            using CExportToSchool::CExportToSchool;
            ObjectIDList left;
            SubjectFilter GetSelection() override
            {
                SubjectFilter filter(true);
                filter.excludedSubjects = left;
                return filter;
            }
        } selected(&engine);
        for (int i = count; i < subjects.size(); ++i)
            selected.left << subjects[i];
        QuietView view;
        bool abort = false;
        return RunExport(*doc, selected, view, abort);
    }

    // Runs the export in a child process killed after `delayUs` (never, when negative); true
    // when the child ran to its end.
    bool ExportInChild(const QString& title, int delayUs)
    {
        WaitForOtherThreadsToEnd();
        const pid_t pid = fork();
        if (pid == 0)
        {
            const bool ok = Export(title);
            _exit(ok ? 0 : 1);
        }
        EXPECT_GT(pid, 0);
        if (delayUs >= 0)
        {
            usleep(useconds_t(delayUs));
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The new export whole: the set-up files, a sound database naming every picture, and
    // every picture a JPEG that decodes.
    void ExpectWhole(const QString& title, int count, const char* when)
    {
        const QString outer = Path("out/Lincoln");
        const QString folder = outer + "/Folidex";
        EXPECT_EQ(ReadFile(outer + "/AUTORUN.INF"), "[AUTORUN]\r\nOPEN=Folidex\\SETUP.EXE\r\n") << when;
        EXPECT_EQ(ReadFile(folder + "/AUTORUN.INF"), "[AUTORUN]\r\nOPEN=SETUP.EXE\r\n") << when;
        EXPECT_EQ(ReadFile(folder + "/SETUP.INI"), "[SETUP]\r\nTitle=" + title.toLatin1() + "\r\n") << when;
        EXPECT_TRUE(ReadFile(folder + "/folidex.ini").contains("Title=" + title.toUtf8())) << when;
        const QString db = folder + "/school.db";
        EXPECT_EQ(Tool("sqlite3", {db, "PRAGMA integrity_check"}), "ok") << when;
        const QStringList names =
            Tool("sqlite3", {db, "select _filename_ from Images order by 1"}).split('\n');
        EXPECT_EQ(names.size(), count) << when;
        EXPECT_EQ(QDir(folder + "/images").entryList(QDir::Files), names) << when;
        for (const QString& name : names)
        {
            bool decoded = false;
            const QString pnm = Tool("djpeg", {"-pnm", folder + "/images/" + name}, &decoded);
            EXPECT_TRUE(decoded && pnm.startsWith("P6")) << when << " " << name.toStdString();
        }
    }

    // An export path holding only what `plant` puts there, as it is then; no messages yet.
    Tree Plant(const std::function<void()>& plant)
    {
        EXPECT_TRUE(QDir(Path("out")).removeRecursively());
        EXPECT_TRUE(QDir().mkpath(Path("out")));
        plant();
        messages.messages.clear();
        return Snapshot(Path("out"));
    }

    // What the export path holds besides the stages a killed export may leave.
    QStringList Visible() const
    {
        QStringList names;
        for (const QString& name :
             QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!name.startsWith(QLatin1String(ExportFolderStage::StagePrefix)))
                names << name;
        return names;
    }

    ObjectIDList subjects;
    MessageScript messages;

private:
    ExportValues m_saved;
};
} // namespace

TEST_F(SchoolExportFaultsTest, AKilledExportLeavesTheOldFolderOrTheNewOneWhole)
{
    // A kill loses nothing the system already holds: the flush for power cuts only slows the
    // loop (it waits for every other program's writes to the shared disk).
    ExportFolderStage::SetFlushToDisk(false);
    std::mt19937 random(76);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(ExportInChild("Whole", -1));
    const int fullUs = int(timer.nsecsElapsed() / 1000);
    ExpectWhole("Whole", 6, "an export left to its end");
    ASSERT_TRUE(QDir(Path("out/Lincoln")).removeRecursively());

    // A first export: afterwards there is no export folder, or the new one whole.
    int whole = 0, none = 0;
    for (int i = 0; i < 50; ++i)
    {
        const int delay = int(random() % unsigned(fullUs + fullUs / 4));
        const std::string when = "first export killed after " + std::to_string(delay) + " us";
        ExportInChild("New", delay);
        const QStringList visible = Visible();
        if (visible.isEmpty())
            ++none;
        else
        {
            ASSERT_EQ(visible, QStringList{"Lincoln"}) << when;
            ++whole;
            ExpectWhole("New", 6, when.c_str());
            ASSERT_TRUE(QDir(Path("out/Lincoln")).removeRecursively());
        }
    }
    EXPECT_GT(none, 0) << "no kill came before the end";

    // A re-export over an older one of four subjects.
    ASSERT_TRUE(Export("Old", 4));
    const Tree old = Snapshot(Path("out/Lincoln"));
    CopyTree(Path("out/Lincoln"), Path("pristine"));
    // A re-export also takes the old folder away: its own time sets the moments.
    timer.restart();
    ASSERT_TRUE(ExportInChild("New", -1));
    const int reUs = int(timer.nsecsElapsed() / 1000);
    ASSERT_TRUE(QDir(Path("out/Lincoln")).removeRecursively());
    CopyTree(Path("pristine"), Path("out/Lincoln"));
    int kept = 0, replaced = 0;
    for (int i = 0; i < 50; ++i)
    {
        const int delay = int(random() % unsigned(reUs + reUs / 4));
        const std::string when = "re-export killed after " + std::to_string(delay) + " us";
        ExportInChild("New", delay);
        ASSERT_EQ(Visible(), QStringList{"Lincoln"}) << when;
        if (Snapshot(Path("out/Lincoln")) == old)
        {
            ++kept;
            continue;
        }
        ++replaced;
        ExpectWhole("New", 6, when.c_str());
        ASSERT_TRUE(QDir(Path("out/Lincoln")).removeRecursively());
        CopyTree(Path("pristine"), Path("out/Lincoln"));
    }
    EXPECT_GT(kept, 0) << "no kill came before the end";
    std::printf(
        "first export: %d none, %d whole (whole in %d us); re-export: %d old, %d new (whole in %d us)\n",
        none, whole, fullUs, kept, replaced, reUs);

    // The next export clears away what the killed ones left beside the folder.
    ASSERT_TRUE(Export("Last"));
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Lincoln"});
    ExpectWhole("Last", 6, "after the killed ones");
}

TEST_F(SchoolExportFaultsTest, ADiskFullAtAnyWriteFailsTheExportAndLeavesNothing)
{
    // How many writes a whole export makes.
    int writes = 0;
    SetExportWriteFault(
        [&](const QString&)
        {
            ++writes;
            return 0;
        });
    ASSERT_TRUE(Export("Counted"));
    ASSERT_TRUE(QDir(Path("out/Lincoln")).removeRecursively());
    ASSERT_GT(writes, 10);

    for (const bool over : {false, true})
    {
        Tree before;
        if (over)
        {
            SetExportWriteFault({});
            ASSERT_TRUE(Export("Old", 4));
            before = Snapshot(Path("out"));
        }
        for (int n = 1; n <= writes; ++n)
        {
            const std::string when = (over ? "re-export" : "first export") + std::string(", write ") +
                                     std::to_string(n) + " of " + std::to_string(writes);
            int count = 0;
            QString failed;
            SetExportWriteFault(
                [&](const QString& path)
                {
                    if (++count != n)
                        return 0;
                    failed = path;
                    return ENOSPC;
                });
            messages.messages.clear();
            EXPECT_FALSE(Export("New")) << when;
            // One message besides the note of a build without the viewer's installer.
            const QStringList shown = messages.messages.filter(QRegularExpression("^(?!Please note)"));
            ASSERT_EQ(shown.size(), 1) << when << ": " << messages.messages.join('|').toStdString();
            const QString& text = shown[0];
            EXPECT_TRUE(text.startsWith("The export failed: ") && text.contains("No space left on device"))
                << when << ": " << text.toStdString();
            // Named by the name it would have had in the export folder.
            const QString name = QFileInfo(failed).fileName().remove(QRegularExpression("-journal$"));
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(Path("out/Lincoln"))) && text.contains(name))
                << when << ": " << text.toStdString();
            if (over)
                EXPECT_EQ(Snapshot(Path("out")), before) << when;
            else
                EXPECT_TRUE(Snapshot(Path("out")).empty()) << when;
        }
    }
}

TEST_F(SchoolExportFaultsTest, NothingIsWrittenThroughPlantedLinks)
{
    ASSERT_TRUE(QDir().mkpath(Path("outside")));
    WriteFile(Path("outside/precious"), "precious");
    struct Case
    {
        const char* what;
        std::function<void()> plant;
        bool exported;
    };
    const std::vector<Case> cases = {
        {"the export folder is a link",
         [this] { ASSERT_TRUE(QFile::link(Path("outside"), Path("out/Lincoln"))); }, false},
        {"its Folidex folder is a link",
         [this]
         {
             ASSERT_TRUE(QDir().mkpath(Path("out/Lincoln")));
             ASSERT_TRUE(QFile::link(Path("outside"), Path("out/Lincoln/Folidex")));
         },
         false},
        {"SETUP.INI is a link",
         [this]
         {
             ASSERT_TRUE(QDir().mkpath(Path("out/Lincoln/Folidex")));
             ASSERT_TRUE(QFile::link(Path("outside/precious"), Path("out/Lincoln/Folidex/SETUP.INI")));
         },
         false},
        {"a picture's name is a link",
         [this]
         {
             ASSERT_TRUE(QDir().mkpath(Path("out/Lincoln/Folidex/images")));
             ASSERT_TRUE(QFile::link(Path("outside/precious"), Path("out/Lincoln/Folidex/images/100.jpg")));
         },
         false},
        {"a link named like a stage beside the folder",
         [this]
         {
             ASSERT_TRUE(QFile::link(Path("outside"),
                                     Path("out") + "/" + ExportFolderStage::StagePrefix + "planted"));
         },
         true},
    };
    for (const Case& c : cases)
    {
        const Tree planted = Plant(c.plant);
        EXPECT_EQ(Export("New"), c.exported) << c.what;
        EXPECT_EQ(Snapshot(Path("outside")), (Tree{{"precious", "precious"}})) << c.what;
        if (c.exported)
        {
            ExpectWhole("New", 6, c.what);
            continue;
        }
        ASSERT_EQ(messages.messages.size(), 1) << c.what;
        EXPECT_TRUE(messages.messages[0].contains("symbolic link")) << messages.messages[0].toStdString();
        EXPECT_EQ(Snapshot(Path("out")), planted) << c.what;
    }
}

// An export replaces its folder whole, so it replaces only a folder that holds nothing else
// than an earlier export; a folder of the user's of the same name is refused, every byte kept.
TEST_F(SchoolExportFaultsTest, AFolderHoldingOtherFilesIsRefusedAndKept)
{
    struct Case
    {
        const char* what;
        std::function<void()> plant;
        bool exported;
        QStringList named; // what the refusal names
    };
    const std::vector<Case> cases = {
        {"an earlier export", [this] { ASSERT_TRUE(Export("Old")); }, true, {}},
        {"an empty folder", [this] { ASSERT_TRUE(QDir().mkpath(Path("out/Lincoln"))); }, true, {}},
        {"a folder of the user's",
         [this]
         {
             ASSERT_TRUE(QDir().mkpath(Path("out/Lincoln/MyPhotos")));
             WriteFile(Path("out/Lincoln/notes.txt"), "call the school on Monday");
             WriteFile(Path("out/Lincoln/MyPhotos/family.bmp"), QByteArray("BM") + QByteArray(5000, '\x7f'));
         },
         false,
         {"notes.txt", "MyPhotos"}},
        {"a folder with only the export's names but no school database",
         [this]
         {
             ASSERT_TRUE(QDir().mkpath(Path("out/Lincoln/Folidex/images")));
             WriteFile(Path("out/Lincoln/AUTORUN.INF"), "[AUTORUN]\r\nOPEN=other.exe\r\n");
             WriteFile(Path("out/Lincoln/Folidex/images/class.jpg"), "not ours");
         },
         false,
         {"AUTORUN.INF", "Folidex"}},
        {"an earlier export the user added to",
         [this]
         {
             ASSERT_TRUE(Export("Old"));
             WriteFile(Path("out/Lincoln/Folidex/templates/yearbook.qvk"), "a template");
             WriteFile(Path("out/Lincoln/Folidex/images/notes.txt"), "retakes");
             WriteFile(Path("out/Lincoln/order.csv"), "id;count");
         },
         false,
         {"Folidex/templates/yearbook.qvk", "Folidex/images/notes.txt", "order.csv"}},
    };
    for (const Case& c : cases)
    {
        const Tree planted = Plant(c.plant);
        EXPECT_EQ(Export("New", 3), c.exported) << c.what;
        if (c.exported)
        {
            ExpectWhole("New", 3, c.what);
            EXPECT_EQ(Visible(), QStringList{"Lincoln"}) << c.what;
            continue;
        }
        ASSERT_EQ(messages.messages.size(), 1) << c.what;
        const QString& text = messages.messages[0];
        EXPECT_TRUE(text.contains("not an earlier export")) << text.toStdString();
        for (const QString& name : c.named)
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(name)))
                << c.what << ": " << text.toStdString();
        EXPECT_EQ(Snapshot(Path("out")), planted) << c.what;
    }
}

TEST_F(SchoolExportFaultsTest, LongAndReservedNamesAreMadeUsable)
{
    struct Case
    {
        QString id;
        QString picture; // its name in the export
    };
    const QString longId = QString(300, QLatin1Char('x'));
    const QString longUnicode = QString(200, QChar(0x00e9)); // two bytes each in UTF-8
    const std::vector<Case> cases = {
        {longId, QString(251, QLatin1Char('x')) + ".jpg"},
        {longId, QString(248, QLatin1Char('x')) + "(2).jpg"},
        {longUnicode, QString(125, QChar(0x00e9)) + ".jpg"},
        {"CON", "_CON.jpg"},
        {"nul.txt", "_nul.txt.jpg"},
        {"100", "100.jpg"},
    };
    for (int i = 0; i < int(cases.size()); ++i)
        doc->SetSubjectDetail(subjects[i], Key("ID"),
                              Variant(std::u16string_view(cases[size_t(i)].id.toStdU16String())));
    ASSERT_TRUE(Export("Names"));
    QStringList expected;
    for (const Case& c : cases)
        expected << c.picture;
    expected.sort();
    EXPECT_EQ(QDir(Path("out/Lincoln/Folidex/images")).entryList(QDir::Files), expected);
    for (const Case& c : cases)
        EXPECT_LE(c.picture.toUtf8().size(), 255);

    EXPECT_EQ(SchoolFolderName("CON"), "_CON");
    EXPECT_EQ(SchoolFolderName("lpt1.school"), "_lpt1.school");
    EXPECT_EQ(SchoolFolderName(QString(300, QLatin1Char('a'))).toUtf8().size(), 255);
    EXPECT_EQ(FitFileName(QString(127, QChar(0x00e9)) + "a", QStringLiteral(".jpg")).size(), 125);
}

TEST_F(SchoolExportFaultsTest, TheStageOfAnExportStillRunningIsLeftAlone)
{
    // Another export's stage, locked as a running export keeps it, and a stale one.
    const QString running = Path("out") + "/" + ExportFolderStage::StagePrefix + "running";
    const QString stale = Path("out") + "/" + ExportFolderStage::StagePrefix + "stale";
    ASSERT_TRUE(QDir().mkpath(running + "/Folidex") && QDir().mkpath(stale + "/Folidex"));
    WriteFile(running + "/Folidex/school.db", "being written");
    const int lock = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    ASSERT_TRUE(Export("New"));
    ::close(lock);
    EXPECT_EQ(ReadFile(running + "/Folidex/school.db"), "being written");
    EXPECT_FALSE(QFileInfo::exists(stale));
    ExpectWhole("New", 6, "beside another export");
}
