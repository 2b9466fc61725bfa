// The template catalogue over temporary trees of real template files: what the sets and the
// listing hold, changes on disk, files that are not templates, a newer schema, link loops,
// unreadable folders, folder modes and watching, the registry, and a burst of changes seen by
// the directory watcher giving one rescan a second after the last one. The process's current
// folder never changes.
#include "shared/design/Designs.h"

#include "DesignTestSupport.h"
#include "platform/engine/Engine.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/EventSource.h"
#include "shared/foundation/PathFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The tests run a template catalogue over a temporary folder tree and check its sets, its folder
// listing, which headers it reads and how many change events it sends. The fixture wires a
// catalogue to its own event source, folder services and counting header reader, and a test then
// writes files, triggers a scan and compares. The services read the fixture's fields at each call,
// so a test changes the settings by assigning them. The catalogue needs a watcher before it scans
// anything, and it is destroyed before the services and events it uses are withdrawn. Counter
// takes note of DesignsChange events and ignores others.
class Counter : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (dynamic_cast<const DesignsChange*>(event))
            ++changes;
        return 0;
    }
    int changes = 0;
};

// A path that does not fit the buffer makes getcwd fail, which gives a null string.
QString CurrentFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? QString::fromLocal8Bit(buffer) : QString();
}

// Pushes a file's last-write time forward, as a later save would.
void Touch(const QString& path, int seconds)
{
    // The shift starts from the file's own time, not from now. Two saves in quick succession could
    // otherwise carry the same time and look unchanged.
    const std::filesystem::path p = path.toStdString();
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::seconds(seconds));
}

// Drops order and duplicates, so a comparison shows which files are held but not how often.
// ListedCount and Count cover the number.
std::set<QString> PathsOf(const DesignSet& set)
{
    std::set<QString> paths;
    for (const DesignSetEntry& entry : set.Entries())
        paths.insert(entry.path);
    return paths;
}

class DesignsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { jvxImage::RegisterEngineClasses(); }

    void SetUp() override
    {
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        // The tests compare paths as text, and a temporary folder may itself be reached through a
        // link, so links are resolved once here.
        root = QFileInfo(dir.path()).canonicalFilePath();
        source.Connect(&counter);
        SetDesignCatalogueEvents(&source);
        // The lambdas capture the fixture, not values: setting monitor or jobFolders later in a
        // test takes effect at the next call. The last service, the change notification, stays
        // empty except in the burst test, which installs its own.
        SetDesignCatalogueServices({[this] { return monitor; },
                                    [this](bool fromJob) { return fromJob ? jobFolders : QStringList(); },
                                    nullptr});
        startFolder = CurrentFolder();
        // Counts before reading, so a file that turns out not to be a template is counted too.
        designs = CreateDesignCatalogue(
            [this](const QString& path)
            {
                ++reads[path];
                return ReadDesignFileHeader(path);
            });
        // Made by hand because watching has not been started for the whole process. Without a
        // watcher the catalogue would scan nothing, as the registry test shows.
        designs->CreateWatcher();
    }

    void TearDown() override
    {
        // Goes first, while the services and the event source are still in place. Tests that
        // dropped the catalogue themselves lose nothing by the second reset.
        designs.reset();
        EXPECT_EQ(CurrentFolder(), startFolder) << "the scan never changes the current folder";
        SetDesignCatalogueServices({});
        SetDesignCatalogueEvents(nullptr);
        source.Disconnect(&counter);
    }

    QString Path(const QString& relative) const { return root + u'/' + relative; }

    // A template file made and saved by the design model.
    QString Template(const QString& relative, int kind, const QString& description, const QString& key = {},
                     const QString& defaultItem = {})
    {
        const QString path = Path(relative);
        // Creates missing parents and succeeds when they exist, so tests can name nested files in
        // any order.
        QDir().mkpath(QFileInfo(path).absolutePath());
        auto design = CreateDesignTemplate(kind);
        design->New();
        design->description = description;
        design->key = key;
        design->defaultItem = defaultItem;
        EXPECT_TRUE(design->SaveAsPath(path)) << relative.toStdString();
        return path;
    }

    // A template file whose header record is given byte by byte.
    QString RawHeader(const QString& relative, const QByteArray& header)
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const ComPtr<IStorage> storage = CreateDesignFile(path);
        designtest::PutStream(storage.Get(), u"@Header", header);
        // Commits while the storage is still open; the storage is released on return, before a
        // scan opens the file.
        EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
        return path;
    }

    // Runs the real header writer on a storage in memory and takes the stream back, which gives a
    // valid record for a test to alter at chosen offsets.
    QByteArray HeaderBytes(const DesignHeader& header)
    {
        const ComPtr<IStorage> storage = designtest::MemoryStorage();
        WriteDesignHeader(storage.Get(), header);
        return designtest::StreamBytes(storage.Get(), u"@Header");
    }

    // Replaces an existing file, which is how a template is overwritten by text. The file is
    // flushed and closed when the function returns.
    QString Plain(const QString& relative, const QByteArray& bytes)
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Adds up the folder lists, so a file listed under two folders would count twice. Comparing
    // the sum with the size of a set exposes that.
    int ListedCount() const
    {
        int count = 0;
        for (int folder = 0; folder < designs->GetFolders().size(); ++folder)
            count += designs->GetFileCount(folder);
        return count;
    }

    QTemporaryDir dir;
    QString root;
    EventSource source;
    Counter counter;
    bool monitor = true;
    QStringList jobFolders;
    QString startFolder;
    std::map<QString, int> reads;
    // Declared last and so destroyed first, before the members its callbacks reach.
    std::unique_ptr<CDesigns> designs;
};
} // namespace

// Of the 30 files 23 are expected: 9 at the top, 7 in Grade A, 6 in B and the untitled one. The
// other seven are three templates of other kinds, the refused and the newer header, the text file
// and the one named only ".pit".
TEST_F(DesignsTest, ATreeOfThirtyFilesCataloguesItsTemplatesOfKindTwo)
{
    std::set<QString> expected;
    for (int i = 0; i < 9; ++i)
        expected.insert(Template(QStringLiteral("top%1.pit").arg(i), 2, QStringLiteral("Top %1").arg(i),
                                 QStringLiteral("K%1").arg(i), QStringLiteral("Item %1").arg(i)));
    for (int i = 0; i < 7; ++i)
        expected.insert(Template(QStringLiteral("Grade A/a%1.pit").arg(i), 2, QStringLiteral("A %1").arg(i)));
    for (int i = 0; i < 6; ++i)
        expected.insert(
            Template(QStringLiteral("Grade A/B/b%1.pit").arg(i), 2, QStringLiteral("B %1").arg(i)));
    const QString untitled = Template(QStringLiteral("Grade A/B/Untitled one.pit"), 2, QString());
    // An empty description does not keep a template out; its name is checked further down.
    expected.insert(untitled);
    const QString kind0 = Template(QStringLiteral("pack layout.pit"), 0, QStringLiteral("Layout"));
    Template(QStringLiteral("Grade A/plate.pit"), 1, QStringLiteral("Plate"));
    Template(QStringLiteral("Grade A/B/group.pit"), 4, QStringLiteral("Group"));
    DesignHeader refused;
    refused.kind = 2;
    refused.flags = kDesignFlagRefused;
    refused.description = QStringLiteral("Refused");
    RawHeader(QStringLiteral("refused.pit"), HeaderBytes(refused));
    // Starts from a valid record and changes just the two schema bytes, low byte first, so the
    // schema alone can be the reason for leaving the file out.
    QByteArray newer = HeaderBytes(DesignHeader{2});
    newer[5] = 0x00;
    newer[6] = 0x02; // schema 0x0200, a later program's
    const QString newerPath = RawHeader(QStringLiteral("newer.pit"), newer);
    const QString notTemplate = Plain(QStringLiteral("Grade A/notes.txt"), "not a template");
    Template(QStringLiteral("Grade A/.pit"), 2, QStringLiteral("Only an extension"));
    // The link leads from the deepest folder back to the top, so a scan that followed it blindly
    // would not end by itself.
    ASSERT_EQ(symlink(root.toUtf8().constData(), Path(QStringLiteral("Grade A/B/loop")).toUtf8().constData()),
              0);
    // Guards the test's own setup: 12 files at the top, 10 in Grade A and 8 in B. The hidden
    // filter is needed to count ".pit", and the link is not counted because it leads to a folder.
    ASSERT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden).size() +
                  QDir(Path("Grade A")).entryList(QDir::Files | QDir::Hidden).size() +
                  QDir(Path("Grade A/B")).entryList(QDir::Files | QDir::Hidden).size(),
              30);

    designs->SetPrimaryFolder(root);

    // A template of kind 2 belongs to both set 1 and set 3, so each change has to reach two sets.
    // The loop below checks that no other set takes it.
    EXPECT_EQ(PathsOf(designs->Set(1)), expected);
    EXPECT_EQ(PathsOf(designs->Set(3)), expected);
    for (int set = 0; set < CDesignSets::kSetCount; ++set)
    {
        if (set != 1 && set != 3)
        {
            EXPECT_EQ(designs->Set(set).Count(), 0) << set;
        }
    }
    const DesignSetEntry* top = designs->Set(1).Find(Path("top3.pit"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->name, QStringLiteral("Top 3"));
    EXPECT_EQ(top->key, QStringLiteral("K3"));
    EXPECT_EQ(top->defaultItem, QStringLiteral("Item 3"));
    EXPECT_EQ(top->subfolder, QString());
    EXPECT_EQ(top->location.kind, DesignLocation::kFile);
    EXPECT_EQ(top->location.path, top->path);
    EXPECT_EQ(designs->Set(1).Find(untitled)->name, QStringLiteral("Untitled one")) << "the file title";
    // The six numbered files and the untitled one.
    EXPECT_EQ(designs->Set(1).InSubfolder(QStringLiteral("grade a/b")).size(), 7u)
        << "A/B, without regard to case";
    // Finds "A 4", so names are matched without regard to case as well.
    EXPECT_EQ(designs->Set(1).Named(QStringLiteral("a 4")).size(), 1u);
    // The top folder counts as a subfolder with an empty name.
    EXPECT_EQ(designs->Set(1).Subfolders(),
              (std::set<QString, DesignTextLess>{QString(), QStringLiteral("Grade A"),
                                                 QStringLiteral("Grade A/B")}));

    // Each folder once, the loop back to the top folder not entered again.
    EXPECT_EQ(designs->GetFolders(), (QStringList{root, Path("Grade A"), Path("Grade A/B")}));
    EXPECT_EQ(ListedCount(), static_cast<int>(expected.size()));
    const int topIndex = static_cast<int>(designs->GetFolders().indexOf(root));
    for (int item = 0; item < designs->GetFileCount(topIndex); ++item)
        EXPECT_EQ(designs->GetFileHeader(topIndex, item).kind, 2);
    // A folder index out of range gives a count of 0, an empty path and kind -1, so callers need
    // no check of their own.
    EXPECT_EQ(designs->GetFileCount(99), 0);
    EXPECT_EQ(designs->GetFilePath(99, 0), QString());
    EXPECT_EQ(designs->GetFileHeader(99, 0).kind, -1);
    // Files read once each; kinds other than 2 are known, the refused, newer and foreign files not.
    for (const auto& [path, count] : reads)
        EXPECT_EQ(count, 1) << path.toStdString();
    // The file table is wider than the sets: it also remembers templates of kinds that no set
    // holds.
    EXPECT_TRUE(designs->FileTable().count(kind0));
    EXPECT_FALSE(designs->FileTable().count(newerPath));
    EXPECT_FALSE(designs->FileTable().count(notTemplate));
    // One event for the whole scan, not one for each template found.
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(DesignsTest, RescansFollowTheChangesOnDisk)
{
    const QString one = Template(QStringLiteral("one.pit"), 2, QStringLiteral("One"));
    const QString two = Template(QStringLiteral("sub/two.pit"), 2, QStringLiteral("Two"));
    const QString three = Template(QStringLiteral("sub/three.pit"), 2, QStringLiteral("Three"));
    const QString other = Template(QStringLiteral("other.pit"), 2, QStringLiteral("Other"));
    const QString foreign = Plain(QStringLiteral("foreign.pit"), "plain text");
    designs->SetPrimaryFolder(root);
    ASSERT_EQ(designs->Set(1).Count(), 4);
    // Forgets the reads of the first scan, so the counts below belong to the rescan alone.
    reads.clear();

    // Known templates whose files are unchanged are not opened again. The foreign file never
    // entered the table, so there is nothing to compare it with and it is read each time.
    EXPECT_FALSE(designs->Rescan(false)) << "nothing changed";
    EXPECT_EQ(reads, (std::map<QString, int>{{foreign, 1}}))
        << "only the file that is not a template is read again";

    // A copy of another template saved over a catalogued one, with a later time.
    ASSERT_TRUE(QFile::remove(two));
    ASSERT_TRUE(QFile::copy(other, two));
    Touch(two, 5);
    EXPECT_TRUE(designs->Rescan(false));
    EXPECT_EQ(designs->Set(1).Find(two)->name, QStringLiteral("Other"));
    EXPECT_EQ(designs->Set(3).Find(two)->name, QStringLiteral("Other"));
    // Finding the entry by path would not reveal a stale name index, so the old name is looked up
    // too.
    EXPECT_EQ(designs->Set(1).Named(QStringLiteral("Two")).size(), 0u) << "the name index follows";

    ASSERT_TRUE(QFile::remove(three));
    EXPECT_TRUE(designs->Rescan(false));
    EXPECT_FALSE(designs->Set(1).Find(three));
    EXPECT_FALSE(designs->Set(3).Find(three));
    // Left are one, two and other; the foreign file is never listed.
    EXPECT_EQ(ListedCount(), 3);

    // A template saved over as another kind, and one overwritten by text, leave the catalogue.
    Template(QStringLiteral("one.pit"), 0, QStringLiteral("Now a layout"));
    Touch(one, 10);
    Plain(QStringLiteral("other.pit"), "overwritten");
    Touch(other, 10);
    EXPECT_TRUE(designs->Rescan(false));
    // The survivor is the file that now holds the copy of Other, so it stays although the file it
    // was copied from is gone.
    EXPECT_EQ(PathsOf(designs->Set(1)), (std::set<QString>{two}));
    EXPECT_EQ(ListedCount(), 1);

    // A full rescan reads everything again; losing every template is a change.
    reads.clear();
    // Nothing changed on disk since the last scan, yet a full rescan that finds templates answers
    // true.
    EXPECT_TRUE(designs->Rescan(true));
    // The four files still on disk: one, two, other and foreign. The two that are no longer
    // catalogued are read as well.
    EXPECT_EQ(reads.size(), 4u);
    ASSERT_TRUE(QFile::remove(two));
    EXPECT_TRUE(designs->Rescan(true));
    EXPECT_EQ(designs->Set(1).Count(), 0);
    // With no templates before or after, even a full rescan reports no change.
    EXPECT_FALSE(designs->Rescan(true));
}

TEST_F(DesignsTest, ThePrimaryFolderAndTheJobFoldersAreScannedAndWatchedAsTheModeSays)
{
    Template(QStringLiteral("jobs/a.pit"), 2, QStringLiteral("A"));
    Template(QStringLiteral("jobs/inner/b.pit"), 2, QStringLiteral("B"));
    Template(QStringLiteral("own/c.pit"), 2, QStringLiteral("C"));

    designs->SetPrimaryFolder(Path("own"));
    EXPECT_EQ(designs->Set(1).Count(), 1);
    EXPECT_FALSE(designs->IsWatching()) << "a job file's folder is never watched";
    designs->SetPrimaryFolder(Path("own"));
    // Still 1 from the first call, so setting the current folder again costs neither a scan nor an
    // event.
    EXPECT_EQ(counter.changes, 1) << "the same folder again scans nothing";
    designs->SetPrimaryFolder(Path("OWN"));
    // Folder paths are compared with regard to case, unlike template names and subfolders. The
    // misspelt folder does not exist, so the set empties, and that counts as a change.
    EXPECT_EQ(designs->Set(1).Count(), 0) << "another spelling is another folder";
    EXPECT_EQ(counter.changes, 2);

    // The job's list: a folder below an earlier one, a missing one, a folder twice, and a
    // relative name, which resolves against the folder above the program's, not the current one.
    Template(QStringLiteral("rel/d.pit"), 2, QStringLiteral("D"));
    // Builds the relative name from the same base the catalogue is to resolve it against, so the
    // test works wherever the program and the temporary folder lie.
    const QString base = FolderOf(ProgramFolder());
    const QString relative = QDir(base).relativeFilePath(Path("rel"));
    ASSERT_TRUE(QDir::isRelativePath(relative));
    jobFolders =
        QStringList{Path("jobs"), Path("jobs/inner"), Path("missing"), Path("jobs") + u'/', relative};
    // Moves the current folder away during the scan, so a name resolved against it would miss the
    // rel folder. It is put back at once because TearDown compares it with the start.
    ASSERT_EQ(chdir("/"), 0);
    designs->UseJobFolders();
    ASSERT_EQ(chdir(startFolder.toLocal8Bit().constData()), 0);
    EXPECT_EQ(designs->GetFolderMode(), CDesigns::kJobFolders);
    EXPECT_EQ(designs->PrimaryFolder(), QString());
    // Five names become three folders: the missing one is dropped, the repeated one with its
    // trailing slash is merged, and inner appears once although it is both named and reached
    // through its parent. The templates are a, b and d, since own is not in the job's list.
    EXPECT_EQ(designs->GetFolders(), (QStringList{Path("jobs"), Path("jobs/inner"), Path("rel")}));
    EXPECT_EQ(designs->Set(1).Count(), 3);
    EXPECT_TRUE(designs->IsWatching());
    EXPECT_EQ(counter.changes, 3);

    monitor = false;
    // A rescan reads the monitor setting afresh and ends the watching, even when it finds no
    // change and returns false.
    EXPECT_FALSE(designs->Rescan(false));
    EXPECT_FALSE(designs->IsWatching()) << "\"MonitorTemplatePaths\" off: nothing watched";
    EXPECT_EQ(designs->Set(1).Count(), 3) << "rescans still happen";

    designs->Reset();
    EXPECT_EQ(designs->GetFolderMode(), CDesigns::kPrimaryOnly);
    // Reset changes the mode but keeps the sets as they were, and it sends no event.
    EXPECT_EQ(designs->Set(1).Count(), 3) << "Reset scans nothing";
    EXPECT_EQ(counter.changes, 3);
}

TEST_F(DesignsTest, AFolderWithoutReadRightsContributesNothing)
{
    Template(QStringLiteral("open/a.pit"), 2, QStringLiteral("A"));
    Template(QStringLiteral("closed/b.pit"), 2, QStringLiteral("B"));
    // Without any rights the folder can be seen but not opened. They are given back before the
    // result is checked, so that the temporary tree can be deleted.
    ASSERT_EQ(chmod(Path("closed").toUtf8().constData(), 0), 0);
    // Root reads every folder; the scan then runs in a child process under another user.
    const bool asRoot = geteuid() == 0;
    if (asRoot)
    {
        // The temporary folder is open to its owner alone, so the other user needs rights to the
        // root, the open folder and its file. The modes are set outright and do not depend on the
        // umask.
        for (const QString& p : {root, Path("open"), Path("open/a.pit")})
            ASSERT_EQ(chmod(p.toUtf8().constData(), QFileInfo(p).isDir() ? 0755 : 0644), 0);
    }
    // True only when the single readable template is in set 1 and all three folders were visited.
    // The folders are compared as a set because their order does not matter here.
    const auto scan = [this]
    {
        designs->SetPrimaryFolder(root);
        const QStringList folders = designs->GetFolders();
        return designs->Set(1).Count() == 1 && designs->Set(1).Find(Path("open/a.pit")) &&
               std::set<QString>(folders.begin(), folders.end()) ==
                   std::set<QString>{root, Path("open"), Path("closed")};
    };
    bool scanned = false;
    if (!asRoot)
        scanned = scan();
    else
    {
        // Dropping root for good in the test process would affect later tests, so a child does it
        // and the parent keeps its rights.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The group has to change first: once the user is no longer root, the process may not
            // change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            // Leaves without running destructors, which would delete the temporary folder while
            // the parent still needs it. The outcome travels in the exit status: 0 for a match, 1
            // for a mismatch, 3 when the user could not be changed.
            _exit(scan() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status to read, so this is checked first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 3) << "could not become another user";
        scanned = WEXITSTATUS(status) == 0;
    }
    (void)chmod(Path("closed").toUtf8().constData(), 0755);
    EXPECT_TRUE(scanned)
        << "the readable folder alone is catalogued, the closed one is visited and lists nothing";
}

TEST_F(DesignsTest, TheRegistryStartsStopsAndRescansEveryCatalogue)
{
    Template(QStringLiteral("jobs/a.pit"), 2, QStringLiteral("A"));
    Template(QStringLiteral("own/c.pit"), 2, QStringLiteral("C"));
    jobFolders = QStringList{Path("jobs")};
    // Removes the fixture's own catalogue from the registry, so that the counts below concern the
    // two made here.
    designs.reset();
    auto fileJob = CreateDesignCatalogue();
    auto databaseJob = CreateDesignCatalogue();
    EXPECT_FALSE(fileJob->HasWatcher()) << "born without a watcher before watching starts";
    // The folder choice is kept although nothing is scanned yet; the first rescan after the start
    // uses it.
    fileJob->SetPrimaryFolder(Path("own"));
    databaseJob->UseJobFolders();
    EXPECT_EQ(fileJob->Set(1).Count(), 0) << "nothing is scanned before the watchers start";
    EXPECT_EQ(counter.changes, 0);

    StartDesignFolderWatchers();
    EXPECT_TRUE(fileJob->HasWatcher() && databaseJob->HasWatcher());
    EXPECT_FALSE(databaseJob->IsWatching()) << "starting the watchers starts no thread";
    // Starting the watchers did not scan either. This first rescan fills both catalogues and so
    // reports a change; the next one finds nothing new.
    EXPECT_TRUE(RescanDesignCatalogues(false));
    EXPECT_EQ(fileJob->Set(1).Count(), 1);
    EXPECT_EQ(databaseJob->Set(1).Count(), 1);
    EXPECT_FALSE(RescanDesignCatalogues(false));
    // This catalogue lives only for the statement, so it has left the registry again before the
    // size is checked below.
    EXPECT_TRUE(CreateDesignCatalogue()->HasWatcher()) << "born with one while watching";

    // The options' rescan: full rescans of the job-folder catalogues only, one event each.
    Template(QStringLiteral("jobs/more.pit"), 2, QStringLiteral("More"));
    Template(QStringLiteral("own/more.pit"), 2, QStringLiteral("More"));
    RescanJobFolderCatalogues();
    // The first rescan above changed both catalogues without sending an event, so this single one
    // comes from the job-folder rescan.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(databaseJob->Set(1).Count(), 2);
    // The new file in own is already on disk but stays unseen until every catalogue is rescanned
    // by the next call.
    EXPECT_EQ(fileJob->Set(1).Count(), 1);
    EXPECT_EQ(OnDesignFoldersChanged(), 0);
    EXPECT_EQ(fileJob->Set(1).Count(), 2);
    EXPECT_EQ(counter.changes, 2);

    StopDesignFolderWatchers();
    EXPECT_FALSE(fileJob->HasWatcher() || databaseJob->HasWatcher());
    EXPECT_FALSE(DesignFolderWatching());
    ASSERT_TRUE(QFile::remove(Path("own/more.pit")));
    EXPECT_FALSE(RescanDesignCatalogues(true)) << "nothing is scanned after the watchers stop";
    // The count still includes the deleted file: the catalogues keep their last contents after
    // watching stops.
    EXPECT_EQ(fileJob->Set(1).Count(), 2);
    EXPECT_EQ(DesignCatalogues().size(), 2u);
    fileJob.reset();
    // Destroying a catalogue takes it off the list, so the registry holds no dangling pointer.
    EXPECT_EQ(DesignCatalogues(), (std::vector<CDesigns*>{databaseJob.get()}));
}

TEST_F(DesignsTest, TenChangesWithinASecondGiveOneRescanOneSecondAfterTheLast)
{
    // QCoreApplication keeps references to these, so they are declared before it and outlive it.
    int argc = 1;
    char name[] = "DesignsTest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Template(QStringLiteral("jobs/first.pit"), 2, QStringLiteral("First"));
    jobFolders = QStringList{Path("jobs")};
    designs->UseJobFolders();
    ASSERT_TRUE(designs->IsWatching());
    // The scan above has already sent its event, so the burst is measured from here.
    const int before = counter.changes;

    // The main frame's part: every notification re-arms a one-second timer, whose end rescans.
    QElapsedTimer clock;
    clock.start();
    QTimer refresh;
    refresh.setSingleShot(true);
    // A coarse timer may end up to five percent early, here 50 ms, which could break the check
    // that the rescan comes a full second after the last change.
    refresh.setTimerType(Qt::PreciseTimer);
    refresh.setInterval(1000);
    std::vector<qint64> rescans;
    QObject::connect(&refresh, &QTimer::timeout,
                     [&]
                     {
                         rescans.push_back(clock.elapsed());
                         OnDesignFoldersChanged();
                     });
    int notifications = 0;
    // Installed after the first scan. The lambdas refer to locals of this test, so they have to be
    // withdrawn before it returns.
    SetDesignCatalogueServices({[] { return true; }, [this](bool) { return jobFolders; },
                                [&]
                                {
                                    ++notifications;
                                    // Starting a running timer begins its second anew, so the
                                    // rescan waits until the notifications have stopped.
                                    refresh.start();
                                }});

    // What makes one rescan is that no two changes are a second apart (the timer is re-armed
    // before it ends), however long the whole burst takes on a loaded machine.
    qint64 lastChange = 0, longestGap = 0;
    for (int i = 0; i < 10; ++i)
    {
        Template(QStringLiteral("jobs/new%1.pit").arg(i), 2, QStringLiteral("New %1").arg(i));
        // Taken after the save, so the second is counted from a moment when the file is complete.
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastChange);
        lastChange = now;
        // Runs the event loop instead of sleeping, so that the timer could fire during the burst
        // if the gaps let it.
        QEventLoop wait;
        QTimer::singleShot(40, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // Under one second between changes is the burst; the rest of the second leaves the watcher
    // time to pass on the last change before the timer would end.
    ASSERT_LT(longestGap, 900) << "two changes came too far apart for one burst";
    QEventLoop wait;
    // Waits until 2.5 seconds after the last change: one for the timer and the rest for a second,
    // unwanted rescan to show. With the last change at 600 ms and the clock at 640, that is 2460
    // ms.
    QTimer::singleShot(static_cast<int>(lastChange + 2500 - clock.elapsed()), &wait, &QEventLoop::quit);
    wait.exec();

    // The exact number depends on how the system groups file events, so only repetition is
    // required.
    EXPECT_GE(notifications, 2) << "the watcher reported the burst";
    ASSERT_EQ(rescans.size(), 1u);
    EXPECT_GE(rescans[0], lastChange + 1000);
    // The first template and the ten of the burst, all picked up by the one rescan.
    EXPECT_EQ(designs->Set(1).Count(), 11);
    EXPECT_EQ(counter.changes, before + 1);
    designs->DeleteWatcher(); // before the application goes
    SetDesignCatalogueServices({});
}
