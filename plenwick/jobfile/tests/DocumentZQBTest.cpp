// Tests of CTheDocumentZQB on real job files in a temporary folder: new, open, save, save as,
// close, compact, copy, delete, their messages, and saves cut short.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/engine/Engine.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/design/Design.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/MyException.h"
#include "shared/testsupport/EventRecorder.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>

namespace
{
// The six bytes that open a valid "@Header" stream. The "wrong magic" case below changes just the
// fifth one and must be refused.
const std::vector<uint8_t> kMagic = {0x40, 0x7A, 0x71, 0x62, 0x40, 0x00};

// Builds a "@Header" stream by hand: 6 magic bytes, 2 version bytes, `extra`, 16 GID bytes, 2
// unused, 4 for the key and 4 for the save count. That is 34 bytes without `extra`.
std::vector<uint8_t> HeaderBytes(uint16_t schema, const std::vector<uint8_t>& extra = {})
{
    std::vector<uint8_t> bytes = kMagic;
    // Low byte first: version 1 is passed as 0x0100 and stored as 00 01.
    bytes.push_back(static_cast<uint8_t>(schema));
    bytes.push_back(static_cast<uint8_t>(schema >> 8));
    // `extra` stands between the version and the GID, which is where the version 2 case puts its
    // four additional bytes.
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    bytes.insert(bytes.end(), 16, 0x11);                 // GID
    bytes.insert(bytes.end(), {0x00, 0x00});             // unused field
    // A length byte followed by that many characters.
    bytes.insert(bytes.end(), {0x03, 'K', 'E', 'Y'});    // key
    // The count 7, low byte first; a job opened from this header reports 8.
    bytes.insert(bytes.end(), {0x07, 0x00, 0x00, 0x00}); // save count
    return bytes;
}

// A version-1 header that ends after `size` bytes.
std::vector<uint8_t> CutHeader(size_t size)
{
    // The fields before the key take 6 + 2 + 16 + 2 = 26 bytes, so a size of 27 keeps the key's
    // length byte and loses its characters.
    std::vector<uint8_t> bytes = HeaderBytes(0x0100);
    bytes.resize(size);
    return bytes;
}

// Reads the save count as stored, from a file path or from the root storage of an open job. It
// relies on the count being the last four bytes of "@Header", and gives -1 when the stream is
// missing or too short.
template <class Source> int32_t SaveCountOf(const Source& source)
{
    const auto header = ReadRootStream(source, QStringLiteral("@Header"));
    if (header.size() < 4)
        return -1;
    int32_t count = 0;
    std::memcpy(&count, header.data() + header.size() - 4, 4);
    return count;
}

// A back end whose data hooks can be told to fail or to write large elements.
class HookedDocument : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;

    // Runs during OpenFile; what it throws reaches the open as a failure to load the images.
    std::function<void()> onLoadImages;
    // Runs during Save, before the commit, with the root storage being written.
    std::function<void(IStorage*)> onSaveImages;

protected:
    // The base class version is not called, so this class loads no images even when the hook is
    // empty.
    void LoadImages(IStorage*) override
    {
        if (onLoadImages)
            onLoadImages();
    }
    // As with loading, the base class version is not called; without a hook this step of the save
    // writes nothing.
    void SaveImages(IStorage* root) override
    {
        if (onSaveImages)
            onSaveImages(root);
    }
};

// Creates the stream `name` and fills it with one write of `bytes` bytes. An ASSERT in a helper
// leaves just the helper, so the calling test continues after a failure here.
void WriteBigStream(CTheDocumentZQB& doc, IStorage* root, const QString& name, int bytes)
{
    ComPtr<IStream> stream = doc.OpenSubStream(root, name, true);
    std::vector<uint8_t> block(static_cast<size_t>(bytes), 0x5A);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(block.data(), static_cast<ULONG>(block.size()), &written), S_OK);
}

// Gives each test its own temporary folder and a scripted user. The files path option is pointed
// at that folder, so the temporary files of untitled jobs land where the tests can count them.
class DocumentZQBTest : public ::testing::Test
{
protected:
    DocumentZQBTest()
    {
        // The options are shared by the whole process, so the old value is kept for the destructor
        // to put back.
        m_oldFilesPath = GetOptions().filesPath;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
    }
    ~DocumentZQBTest() override { GetOptions().filesPath = m_oldFilesPath; }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A saved job at `path` with the key `key`.
    void MakeJob(const QString& path, const QString& key)
    {
        // The finished file holds a save count of 1, and the first OpenFile of it reports 2. The
        // tests below count from there.
        CTheDocumentZQB doc(nullptr);
        PropertyMap properties;
        properties.insert(QStringLiteral("FileKey"), key);
        ASSERT_TRUE(doc.NewFile(path, 0, properties, false));
        ASSERT_TRUE(doc.Save());
        ASSERT_TRUE(doc.Close());
    }

    // Runs `action` and returns the message of the CMyException it throws. The placeholder text
    // makes a comparison fail readably when nothing was thrown; an exception of another type
    // passes through to the test.
    static QString MessageOf(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const CMyException& e)
        {
            return QString::fromLocal8Bit(e.Message());
        }
        return QStringLiteral("<no exception>");
    }

    // Deletes the folder and what is left in it when the fixture goes, after the destructor body
    // has restored the option.
    QTemporaryDir dir;
    // Plays the user: `files` holds the paths to choose in turn, with an empty string for Cancel,
    // and `answers` the replies to questions. It also records titles, messages and busy texts for
    // the checks.
    ScriptedUi ui;
    QString m_oldFilesPath;
};

// Untitled jobs are kept in files whose names start with "~vj", so an empty list means that no
// temporary job file is left in `folder`.
QStringList TemporaryJobFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("~vj*")}, QDir::Files);
}
} // namespace

TEST_F(DocumentZQBTest, UntitledJobLivesInTemporaryFileUntilClosed)
{
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.NewFile(QString(), 0, {}, false));
    EXPECT_TRUE(doc.IsOpen());
    EXPECT_TRUE(doc.IsUntitled());
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("<untitled>"));
    // A new job starts at 1 before any save.
    EXPECT_EQ(doc.GetSaveCount(), 1);
    // No "FileKey" property was given, so the back end made a key of eight characters itself.
    EXPECT_EQ(doc.GetFileKey().size(), 8);
    ASSERT_EQ(TemporaryJobFiles(dir.path()).size(), 1);
    // Both sides are made absolute first, so a difference in how the folder is written does not
    // matter.
    EXPECT_EQ(QFileInfo(doc.GetTemporaryPath()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(doc.Close());
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_TRUE(TemporaryJobFiles(dir.path()).isEmpty());
    EXPECT_TRUE(doc.GetTitle().isEmpty());
}

TEST_F(DocumentZQBTest, FirstSaveOfUntitledJobAsksForPathAndMovesTheFile)
{
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.NewFile(QString(), 0, {}, false));
    const QString target = Path("Spring.zqb");
    ui.files = {QString(), target}; // first Save is cancelled, the second goes through
    // A cancelled file dialog makes Save return false and leaves the job on its temporary file.
    EXPECT_FALSE(doc.Save());
    EXPECT_TRUE(doc.IsUntitled());
    ASSERT_TRUE(doc.Save());
    // The path was asked for twice, but the busy text appears once, since the cancelled save did
    // not get as far as writing.
    EXPECT_EQ(ui.titles, QStringList({QStringLiteral("New job"), QStringLiteral("New job")}));
    EXPECT_EQ(ui.busyTexts, QStringList({QStringLiteral("Saving file ... please wait.")}));
    // Zero means that each busy display begun was also ended.
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_FALSE(doc.IsUntitled());
    EXPECT_EQ(doc.GetPathName(), target);
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("Spring"));
    EXPECT_EQ(doc.GetFileName(), QStringLiteral("Spring.zqb"));
    EXPECT_TRUE(TemporaryJobFiles(dir.path()).isEmpty());
    // The chosen file lies in the folder the option already names, so the option must read as
    // before, trailing slash included.
    EXPECT_EQ(GetOptions().filesPath, dir.path() + QStringLiteral("/"));
    ASSERT_TRUE(doc.Close());
    // Still 1 after the save: the count rises when a job is opened, not when it is saved.
    EXPECT_EQ(SaveCountOf(target), 1);
    EXPECT_TRUE(QFileInfo::exists(target));
}

// A saved job is a file like any other the user makes: its mode is what the umask gives a new
// file, not the 0600 of the untitled job's temporary file, so colleagues sharing the folder can
// read it. The same holds for a copy saved from a titled job.
TEST_F(DocumentZQBTest, ASavedJobGetsTheModeOfTheUsersUmask)
{
    // umask can be read only by setting it, so it is set to 0 here to learn the value that the end
    // of the test restores.
    const mode_t before = ::umask(0);
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)})
    {
        ::umask(mask);
        // The mask in octal keeps the file names of the rounds apart: 022 gives "untitled-22.zqb".
        const std::string octal = QString::number(mask, 8).toStdString();
        const QString untitled = Path(("untitled-" + octal + ".zqb").c_str());
        const QString copy = Path(("copy-" + octal + ".zqb").c_str());
        {
            CTheDocumentZQB doc(nullptr);
            ASSERT_TRUE(doc.NewFile(QString(), 0, {}, false));
            // Save takes the first path, as the job is untitled; SaveAs takes the second.
            ui.files = {untitled, copy};
            ASSERT_TRUE(doc.Save());
            ASSERT_TRUE(doc.SaveAs());
            ASSERT_TRUE(doc.Close());
        }
        for (const QString& path : {untitled, copy})
        {
            struct stat st
            {
            };
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            // Mask 022 gives 0644, 002 gives 0664 and 077 gives 0600.
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << path.toStdString();
        }
    }
    ::umask(before);
}

// Traces the count: MakeJob stores 1, the open raises it to 2 in memory, Save stores 2, and
// opening again gives 3.
TEST_F(DocumentZQBTest, SaveCountGrowsWithEveryOpenAndIsWrittenBySave)
{
    const QString path = Path("count.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    EXPECT_EQ(SaveCountOf(path), 1);
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    EXPECT_EQ(doc.GetSaveCount(), 2);
    EXPECT_EQ(doc.GetFileKey(), QStringLiteral("KEY23456"));
    // Raising the count on open must not mark the job as modified, or closing an untouched job
    // would ask to save it.
    EXPECT_FALSE(doc.IsModified());
    const QByteArray gid = doc.GetFileGID();
    EXPECT_EQ(gid.size(), 22);
    ASSERT_TRUE(doc.Save());
    // Read through the job's own root storage, as the job is still open.
    EXPECT_EQ(SaveCountOf(doc.GetRootStorage()), 2);
    const FileStamp creation = doc.GetCreationStamp();
    EXPECT_FALSE(creation.empty);
    ASSERT_TRUE(doc.ReopenFile(0));
    EXPECT_EQ(doc.GetSaveCount(), 3);
    // The GID and the creation time identify the job, so saving and reopening must leave them
    // alone while the count moves on.
    EXPECT_EQ(doc.GetFileGID(), gid);
    EXPECT_EQ(doc.GetCreationStamp().time, creation.time);
}

// Opens hand-made files and checks which message refuses them: 572 for a missing or damaged
// stream, 573 for a version newer than the back end knows. Versions 1 and 2 of the header open,
// version 3 does not.
TEST_F(DocumentZQBTest, OpenRefusesInvalidAndNewerFiles)
{
    std::vector<uint8_t> attributes1 = {0x00, 0x04, 0x00}; // an unknown major of "@Attributes"
    struct Case
    {
        const char* name;
        std::vector<std::pair<QString, std::vector<uint8_t>>> streams;
        // The number of the expected text in JobFileString.
        int message; // 0: opens
    };
    const Case cases[] = {
        {"no header", {{QStringLiteral("@Usage"), {0x00, 0x01}}}, 572},
        {"wrong magic", {{QStringLiteral("@Header"), {0x40, 0x7A, 0x71, 0x62, 0x41, 0x00, 0x00, 0x01}}}, 572},
        {"short header", {{QStringLiteral("@Header"), {0x40, 0x7A, 0x71}}}, 572},
        {"version 1", {{QStringLiteral("@Header"), HeaderBytes(0x0100)}}, 0},
        {"header cut in the key", {{QStringLiteral("@Header"), CutHeader(27)}}, 572},
        {"version 3", {{QStringLiteral("@Header"), HeaderBytes(0x0300)}}, 573},
        {"version 2", {{QStringLiteral("@Header"), HeaderBytes(0x0200, {1, 2, 3, 4})}}, 0},
        {"newer attributes",
         {{QStringLiteral("@Header"), HeaderBytes(0x0100)}, {QStringLiteral("@Attributes"), attributes1}},
         573},
        // A version word of 0, which no version writes, is a damaged file, not a newer one.
        {"version 0", {{QStringLiteral("@Header"), HeaderBytes(0x0000)}}, 572},
        {"attributes of version 0",
         {{QStringLiteral("@Header"), HeaderBytes(0x0100)},
          {QStringLiteral("@Attributes"), {0x00, 0x00, 0x00}}},
         572},
    };
    for (const Case& c : cases)
    {
        const QString path = Path("case.zqb");
        // The rounds share one path. `doc` lives inside the loop, so the previous job is gone
        // before its file is rewritten.
        WriteCompoundFile(path, c.streams);
        CTheDocumentZQB doc(nullptr);
        if (c.message == 0)
        {
            EXPECT_TRUE(doc.OpenFile(path, 0)) << c.name;
            // HeaderBytes stores 7, and the open adds one.
            EXPECT_EQ(doc.GetSaveCount(), 8) << c.name;
            EXPECT_EQ(doc.GetFileKey(), QStringLiteral("KEY")) << c.name;
            continue;
        }
        EXPECT_EQ(MessageOf([&] { doc.OpenFile(path, 0); }), JobFileString(c.message)) << c.name;
        EXPECT_FALSE(doc.IsOpen()) << c.name;
        // A refused open must leave nothing behind from the header it may have read: no key and a
        // count of 0.
        EXPECT_TRUE(doc.GetFileKey().isEmpty()) << c.name;
        EXPECT_EQ(doc.GetSaveCount(), 0) << c.name;
    }
}

// Here the header is valid and the failure comes from a later step, loading the images. The open
// must undo what it has already taken over and turn the archive exception into the same two
// messages as for a bad header.
TEST_F(DocumentZQBTest, FailuresOfLaterElementsCloseTheJob)
{
    const QString path = Path("hooks.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    struct Case
    {
        std::function<void()> fail;
        int message;
    };
    const Case cases[] = {
        {[] { throw Archive::BadSchema("ImagesList", 1); }, 573},
        {[] { throw Archive::EndOfFile(); }, 572},
    };
    for (const Case& c : cases)
    {
        HookedDocument doc(nullptr);
        doc.onLoadImages = c.fail;
        EXPECT_EQ(MessageOf([&] { doc.OpenFile(path, 0); }), JobFileString(c.message));
        EXPECT_FALSE(doc.IsOpen());
        // The root storage is released too, so the file is not held open by a job that failed to
        // load.
        EXPECT_EQ(doc.GetRootStorage(), nullptr);
        EXPECT_TRUE(doc.GetFileKey().isEmpty());
    }
}

TEST_F(DocumentZQBTest, OtherOpenFailuresNameTheSystemReason)
{
    QFile text(Path("notes.zqb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // At 600 bytes the file is longer than the 512-byte header of a compound file, so it is
    // refused for its content and not for being short.
    text.write(QByteArray(600, 'x'));
    text.close();
    CTheDocumentZQB doc(nullptr);
    // The same object tries both paths, which also shows that a failed open leaves it fit for
    // another.
    for (const QString& path : {Path("notes.zqb"), Path("missing.zqb")})
    {
        const QString message = MessageOf([&] { doc.OpenFile(path, 0); });
        // The reason after this prefix comes from the system, so its wording is not checked.
        EXPECT_TRUE(message.startsWith(JobFileString(569) + QStringLiteral(" Reason: ")))
            << message.toStdString();
        EXPECT_FALSE(doc.IsOpen());
    }
}

// A child process holds the job open while this one tries to open it. The `ready` pipe tells the
// parent that the child has the file, and `done` keeps the child waiting until the attempt is
// over, so no timing is involved.
TEST_F(DocumentZQBTest, FileInUseByAnotherProcessGivesMessage570)
{
    const QString path = Path("busy.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ComPtr<IStorage> held;
        // Denying others write access while the file is open for writing is what makes the
        // parent's open fail.
        const HRESULT hr = StgOpenStorage(Ole(path).c_str(), nullptr,
                                          STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE, nullptr,
                                          0, held.ReleaseAndGetAddressOf());
        const char state = SUCCEEDED(hr) ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        // Blocks until the parent has made its attempt; leaving earlier would release the file.
        char ignored;
        (void)!read(done[0], &ignored, 1);
        // _exit skips the exit handlers and static destructors copied from the parent, which must
        // run in the parent alone.
        _exit(0);
    }
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');
    CTheDocumentZQB doc(nullptr);
    HRESULT code = S_OK;
    QString message;
    // Caught here and not through MessageOf, because the error code is checked as well as the
    // text.
    try
    {
        doc.OpenFile(path, 0);
    }
    catch (const CMyException& e)
    {
        code = e.Error();
        message = QString::fromLocal8Bit(e.Message());
    }
    (void)!write(done[1], "x", 1);
    int status = 0;
    // The child is reaped before the checks, so a failing one leaves no process behind.
    waitpid(child, &status, 0);
    EXPECT_EQ(code, STG_E_LOCKVIOLATION);
    EXPECT_EQ(message, QStringLiteral("Cannot open file as it is in use."));
    EXPECT_FALSE(doc.IsOpen());
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

namespace
{
// An open function that refuses write access with EACCES and passes read-only opens through.
// Unlike file permissions, it also takes effect when the tests run as root.
int DenyWriting(const char* path, int flags, unsigned mode)
{
    // The access mode is a masked value and not a set of flags: O_RDONLY is 0, so it cannot be
    // tested as a bit.
    if ((flags & O_ACCMODE) != O_RDONLY)
    {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

// Installs an open function for the lifetime of the object and puts the former one back even when
// an ASSERT leaves the block early.
struct OpenFunctionScope
{
    // Setting a function returns the one it replaces, which `previous` keeps for the destructor.
    explicit OpenFunctionScope(StorageOpenFunction function) : previous(SetStorageOpenFunction(function)) {}
    ~OpenFunctionScope() { SetStorageOpenFunction(previous); }
    StorageOpenFunction previous;
};
} // namespace

TEST_F(DocumentZQBTest, AccessDeniedOpensReadOnlyAndSaveNeverWritesIt)
{
    const QString path = Path("locked.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    const QByteArray before = FileBytes(path);
    CTheDocumentZQB doc(nullptr);
    {
        // Limited to this block, so that the later SaveAs can create its copy with the usual open
        // function.
        OpenFunctionScope deny(&DenyWriting);
        ASSERT_TRUE(doc.OpenFile(path, 0));
    }
    EXPECT_TRUE(doc.IsReadOnly());
    // A read-only job can still be changed in memory; just its file is out of reach.
    doc.RenewFileKey();
    EXPECT_TRUE(doc.IsModified());
    ui.files = {QString()}; // Save offers Save As; the user cancels
    EXPECT_FALSE(doc.Save());
    // The cancelled Save As must keep the modified flag, or the new key would be lost without a
    // question.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(FileBytes(path), before);

    const QString copy = Path("copy.zqb");
    ui.files = {copy};
    ASSERT_TRUE(doc.SaveAs());
    // SaveAs moves the job to the copy, which is writable, so the read-only state ends with the
    // change of file.
    EXPECT_FALSE(doc.IsReadOnly());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), copy);
    EXPECT_EQ(FileBytes(path), before);
    const QString newKey = doc.GetFileKey();
    ASSERT_TRUE(doc.Close());
    CTheDocumentZQB reader(nullptr);
    ASSERT_TRUE(reader.OpenFile(copy, CTheDocumentZQB::kOpenReadOnly));
    EXPECT_TRUE(reader.IsReadOnly());
    // The key renewed while the job was read-only must have reached the copy.
    EXPECT_EQ(reader.GetFileKey(), newKey);
}

TEST_F(DocumentZQBTest, SaveModifiedFollowsTheAnswer)
{
    struct Case
    {
        int answer;
        bool result;
        bool saved;
    };
    // No returns true without saving, so the caller may go on; Cancel returns false, so the caller
    // must stop.
    const Case cases[] = {{IDYES, true, true}, {IDNO, true, false}, {IDCANCEL, false, false}};
    for (const Case& c : cases)
    {
        const QString path = Path("ask.zqb");
        // Writes the job anew with the old key, so a key saved in one round cannot pass for that
        // of the next.
        MakeJob(path, QStringLiteral("KEY23456"));
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(path, 0));
        EXPECT_TRUE(doc.SaveModified()); // not modified: no question
        const QString key = doc.RenewFileKey();
        ui.answers = {c.answer};
        EXPECT_EQ(doc.SaveModified(), c.result);
        EXPECT_EQ(ui.messages.last(), QStringLiteral("Job file has not been saved. Save it now?"));
        ASSERT_TRUE(doc.Close());
        CTheDocumentZQB reader(nullptr);
        ASSERT_TRUE(reader.OpenFile(path, 0));
        // The renewed key is in the file exactly when the answer was Yes.
        EXPECT_EQ(reader.GetFileKey() == key, c.saved);
    }
}

// Grows the file with a 400000-byte stream and then removes the stream. The file keeps the freed
// space until the compaction copies just the live elements.
TEST_F(DocumentZQBTest, CloseAndCompactReplacesTheFileByACompleteCopy)
{
    const QString path = Path("compact.zqb");
    HookedDocument doc(nullptr);
    EXPECT_FALSE(doc.CloseAndCompact()); // nothing open: no file touched
    ASSERT_TRUE(doc.NewFile(path, 0, {}, false));
    doc.onSaveImages = [&](IStorage* root) { WriteBigStream(doc, root, QStringLiteral("@Big"), 400000); };
    ASSERT_TRUE(doc.Save());
    // The second save drops the stream, leaving its space unused inside the file.
    doc.onSaveImages = [&](IStorage* root)
    { ASSERT_EQ(CTheDocumentZQB::RemoveSubElement(root, QStringLiteral("@Big")), S_OK); };
    ASSERT_TRUE(doc.Save());
    // Taken before the compaction, to show below that the copy carries the same header and that
    // compacting does not count as a save.
    const auto header = ReadRootStream(doc.GetRootStorage(), QStringLiteral("@Header"));
    const qint64 grown = QFileInfo(path).size();
    doc.SetDirty();
    ASSERT_TRUE(doc.CloseAndCompact()); // never asks, even when modified
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_LT(QFileInfo(path).size(), grown / 4);
    // The copy is built beside the job under this name and must not remain once it has taken the
    // job's place.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".cmp")));
    EXPECT_EQ(ReadRootStream(path, QStringLiteral("@Header")), header);
    EXPECT_EQ(ui.busyTexts.last(), QStringLiteral("Compacting file ... please wait."));
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnFile(Ole(path).c_str(), STGM_READ | STGM_SHARE_DENY_NONE,
                                     bytes.ReleaseAndGetAddressOf()),
              S_OK);
    // Receives the validator's findings, which are printed when the check fails.
    std::string problems;
    EXPECT_EQ(ValidateCompoundFile(bytes.Get(), &problems), S_OK) << problems;
}

TEST_F(DocumentZQBTest, FailedCompactionKeepsTheOriginal)
{
    const QString path = Path("keep.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    const QByteArray before = FileBytes(path);
    // A folder already has the name that the compacted copy needs.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("keep.zqb.cmp"))); // the copy cannot be made
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    EXPECT_THROW(doc.CloseAndCompact(), CMyException);
    // The job is closed even though compacting failed; the caller gets the exception and an
    // untouched file.
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_EQ(FileBytes(path), before);
    // The busy display must end on the way out through an exception as well.
    EXPECT_EQ(ui.busyDepth, 0);
}

TEST_F(DocumentZQBTest, CopyAndRemove)
{
    const QString path = Path("job.zqb");
    const QString copy = Path("job-copy.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    CTheDocumentZQB doc(nullptr);
    EXPECT_FALSE(doc.CopyFileTo(copy)); // nothing open
    ASSERT_TRUE(doc.OpenFile(path, 0));
    ASSERT_TRUE(doc.CopyFileTo(copy));
    EXPECT_EQ(ReadRootStream(copy, QStringLiteral("@Header")),
              ReadRootStream(doc.GetRootStorage(), QStringLiteral("@Header")));
    EXPECT_THROW(doc.CopyFileTo(path), CMyException); // the open job's own file is not overwritten
    // The open raised the count to 2 in memory only; copying must not save it, so the stored value
    // is still 1.
    EXPECT_EQ(SaveCountOf(doc.GetRootStorage()), 1);
    doc.RenewFileKey();
    EXPECT_TRUE(doc.RemoveFile()); // never asks: the modified flag is cleared first
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_FALSE(QFileInfo::exists(path));
    // Removing the job deletes its own file and leaves the copy alone.
    EXPECT_TRUE(QFileInfo::exists(copy));
}

TEST_F(DocumentZQBTest, SaveAsUnderTheSamePathSavesInPlace)
{
    const QString path = Path("same.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    // The "/./" makes the text differ from the job's path while naming the same file, so comparing
    // the plain strings would not be enough.
    ui.files = {dir.path() + QStringLiteral("/./same.zqb")};
    ASSERT_TRUE(doc.SaveAs());
    // The count of 2 from the open is now stored, which shows that a save took place.
    EXPECT_EQ(SaveCountOf(doc.GetRootStorage()), 2);
    // No second job and no temporary file is left beside the original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// The child renews the key, writes a stream and ends before the commit. The file must then still
// hold the old key and no trace of the stream, which also gives the next round the same starting
// point.
TEST_F(DocumentZQBTest, ProcessKilledDuringSaveLeavesLastSavedJob)
{
    const QString path = Path("crash.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    // Compound files usually keep streams under 4096 bytes in a mini stream and longer ones in
    // sectors of their own, so 100 takes a different path from the two larger sizes.
    for (int bytes : {100, 70000, 2000000})
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            HookedDocument doc(nullptr);
            // The exit codes tell the outcomes apart: 2 for a failed open, 3 for a save that
            // returned, 9 for the intended end inside the save.
            if (!doc.OpenFile(path, 0))
                _exit(2);
            doc.RenewFileKey();
            doc.onSaveImages = [&](IStorage* root)
            {
                WriteBigStream(doc, root, QStringLiteral("@Big"), bytes);
                _exit(9); // killed in the middle of the save, before the commit
            };
            doc.Save();
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An end by a signal, such as a crash in the child, has no exit code and fails here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 9);
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(path, 0)) << bytes;
        EXPECT_EQ(doc.GetFileKey(), QStringLiteral("KEY23456"));
        EXPECT_FALSE(CTheDocumentZQB::SubStreamExists(doc.GetRootStorage(), QStringLiteral("@Big")));
    }
}

TEST_F(DocumentZQBTest, ReadOnlyJobCreatesNoElements)
{
    const QString path = Path("ro.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, CTheDocumentZQB::kOpenReadOnly));
    // The last argument asks for the element to be created, which a read-only job must refuse with
    // an exception.
    EXPECT_THROW(doc.OpenSubStream(doc.GetRootStorage(), QStringLiteral("@New"), true), CMyException);
    EXPECT_THROW(doc.OpenSubStorage(doc.GetRootStorage(), QStringLiteral("@NewStorage"), true), CMyException);
    // Opening an existing element without creating it still works.
    EXPECT_TRUE(doc.OpenSubStream(doc.GetRootStorage(), QStringLiteral("@Header"), false));
    EXPECT_FALSE(CTheDocumentZQB::SubStorageExists(doc.GetRootStorage(), QStringLiteral("@NewStorage")));
}

// Save and Close each wrap their events in a freeze and an unfreeze, while NewFile sends its two
// events without them. The recorder is connected to the owner, to which the back end passes its
// events.
TEST_F(DocumentZQBTest, EventsOfNewSaveAndCloseInOrder)
{
    CTheDocument owner(BackEndNone);
    testsupport::EventRecorder log;
    owner.Connect(&log);
    {
        // The inner block destroys the back end before the recorder is disconnected and the owner
        // goes.
        CTheDocumentZQB doc(&owner);
        ASSERT_TRUE(doc.NewFile(Path("events.zqb"), 0, {}, false));
        ASSERT_TRUE(doc.Save());
        ASSERT_TRUE(doc.Close());
    }
    const QStringList expected = {
        QStringLiteral("FileNewEvent"),    QStringLiteral("QueuesSelectedEvent"),
        QStringLiteral("FileFreezeEvent"), QStringLiteral("FileSavingEvent"),
        QStringLiteral("FileSavedEvent"),  QStringLiteral("FileUnfreezeEvent"),
        QStringLiteral("FileFreezeEvent"), QStringLiteral("FileClosingEvent"),
        QStringLiteral("FileCloseEvent"),  QStringLiteral("FileUnfreezeEvent"),
    };
    EXPECT_EQ(log.names, expected);
    owner.Disconnect(&log);
}

TEST_F(DocumentZQBTest, NewFileProperties)
{
    CTheDocumentZQB doc(nullptr);
    PropertyMap properties;
    // Property names are matched without regard to case: "draftsize" sets what is spelled
    // "DraftSize" further down.
    properties.insert(QStringLiteral("draftsize"), 300000);
    properties.insert(QStringLiteral("PRIMARYISFIRST"), true);
    properties.insert(QStringLiteral("FileKey"), QStringLiteral("ABCDEFGH"));
    ASSERT_TRUE(doc.NewFile(Path("props.zqb"), CTheDocumentZQB::kNewSequentialNumbering, properties, false));
    EXPECT_EQ(doc.GetDraftSize(IndividualImageType), 300000);
    EXPECT_TRUE(doc.IsPrimaryImageFirst());
    EXPECT_EQ(doc.GetFileKey(), QStringLiteral("ABCDEFGH"));
    // The sequential numbering flag passed to NewFile is what makes this false.
    EXPECT_FALSE(doc.HasIndexedImages(IndividualImageType));
    // Properties given at creation belong to the new job and do not count as changes.
    EXPECT_FALSE(doc.IsModified());
    // A key exists already, so it is returned as it is and the job stays unmodified.
    EXPECT_EQ(doc.GetOrMakeFileKey(), QStringLiteral("ABCDEFGH"));
    EXPECT_FALSE(doc.IsModified());

    CTheDocumentZQB other(nullptr);
    PropertyMap bad;
    // Text that is no number, where a size is expected.
    bad.insert(QStringLiteral("DraftSize"), QStringLiteral("large"));
    EXPECT_ANY_THROW(other.NewFile(Path("bad.zqb"), 0, bad, false));
    EXPECT_FALSE(other.IsOpen());
    // A rejected property must not leave a half-made job file behind.
    EXPECT_FALSE(QFileInfo::exists(Path("bad.zqb")));
}

// Codes are compared without regard to case. Adding "FRONT" replaces "Front" under a new id, so
// the three additions leave two views, and these must survive a save and a reopen.
TEST_F(DocumentZQBTest, ImageViewsAreKeptByCodeAndSaved)
{
    const QString path = Path("views.zqb");
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.NewFile(path, 0, {}, false));
    const ObjectID front = doc.AddImageView(QStringLiteral("Front"));
    const ObjectID side = doc.AddImageView(QStringLiteral("side"));
    EXPECT_EQ(front.Text().size(), 22);
    EXPECT_TRUE(doc.IsModified());
    const ObjectID again = doc.AddImageView(QStringLiteral("FRONT")); // same code: new id
    EXPECT_NE(again, front);
    // Renaming changes the code and keeps the id, which the check of `side` after the reopen
    // relies on.
    doc.RenameImageView(side, QStringLiteral("Back"));
    // An unknown id is ignored: the count of two below still holds.
    doc.DeleteImageView(ObjectID("unknown"));
    ASSERT_TRUE(doc.Save());
    ASSERT_TRUE(doc.Close());

    CTheDocumentZQB reader(nullptr);
    ASSERT_TRUE(reader.OpenFile(path, 0));
    const ImageViewList views = reader.GetImageViews();
    ASSERT_EQ(views.size(), 2);
    // "Back" comes before "FRONT" although its view was added after the first "Front", so the list
    // does not follow the order of adding.
    EXPECT_EQ(views[0].code, QStringLiteral("Back"));
    EXPECT_EQ(views[0].id, side);
    EXPECT_EQ(views[1].code, QStringLiteral("FRONT"));
    EXPECT_EQ(views[1].id, again);
    reader.DeleteImageView(side);
    EXPECT_EQ(reader.GetImageViews().size(), 1);
}

// A child saves in a loop and is killed after a different delay in each round. Whenever the kill
// falls, the file must be a valid compound file that opens as a job with a complete key, either
// the last one committed or the one before it.
TEST_F(DocumentZQBTest, KillAtAnyMomentOfTheSaveLeavesOneWholeJob)
{
    const QString path = Path("kill.zqb");
    MakeJob(path, QStringLiteral("OLDKEY23"));
    // The key found after the previous round. Each save renews the key, so a different one shows
    // that a save was committed in between.
    QString lastKey = QStringLiteral("OLDKEY23");
    int completedSaves = 0;
    // The last round waits for the child's first finished save before its delay, so the loop
    // sees a save that committed however slow the machine is.
    for (int delayUs : {0, 500, 2000, 5000, 10000, 20000, 300000})
    {
        const bool afterSave = delayUs == 300000;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            HookedDocument doc(nullptr);
            if (!doc.OpenFile(path, 0))
                _exit(2);
            // Three million bytes make each save long enough for the kill to have a fair chance of
            // falling inside it.
            doc.onSaveImages = [&](IStorage* root)
            { WriteBigStream(doc, root, QStringLiteral("@Big"), 3000000); };
            (void)!write(ready[1], "r", 1);
            for (int i = 0; i < 1000; ++i) // keep saving until killed
            {
                doc.RenewFileKey();
                if (doc.Save())
                    (void)!write(ready[1], "s", 1);
            }
            _exit(0);
        }
        close(ready[1]); // a child that ends early then ends the reads below
        char ignored;
        // Waits for the child's "r", sent once the job is open, so the delay counts from there and
        // not from the fork.
        ASSERT_EQ(read(ready[0], &ignored, 1), 1);
        if (afterSave)
        {
            // The next byte is the "s" of a finished save.
            ASSERT_EQ(read(ready[0], &ignored, 1), 1);
        }
        usleep(static_cast<useconds_t>(delayUs));
        // SIGKILL cannot be caught, so the child runs no destructor and no clean-up that might
        // repair the file.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(ready[0]);

        ComPtr<ILockBytes> bytes;
        ASSERT_EQ(CreateILockBytesOnFile(Ole(path).c_str(), STGM_READ | STGM_SHARE_DENY_NONE,
                                         bytes.ReleaseAndGetAddressOf()),
                  S_OK);
        std::string problems;
        // Checks the structure of the file before the back end opens it, so damage is seen as the
        // kill left it.
        EXPECT_EQ(ValidateCompoundFile(bytes.Get(), &problems), S_OK) << delayUs << ": " << problems;
        // Lets go of the file before OpenFile asks for write access to it.
        bytes.Reset();
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(path, 0)) << delayUs;
        EXPECT_EQ(doc.GetFileKey().size(), 8);
        if (doc.GetFileKey() != lastKey)
            ++completedSaves;
        lastKey = doc.GetFileKey();
        ASSERT_TRUE(doc.Close());
    }
    // The last round waits for a committed save, so at least one change of key must have been
    // seen.
    EXPECT_GT(completedSaves, 0);
}

TEST_F(DocumentZQBTest, UntitledJobDroppedWithoutACloseLeavesNoTemporaryFile)
{
    {
        // Close is not called here, so deleting the temporary file is left to the destructor.
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.NewFile(QString(), 0, {}, false));
        ASSERT_EQ(TemporaryJobFiles(dir.path()).size(), 1);
    }
    EXPECT_TRUE(TemporaryJobFiles(dir.path()).isEmpty());

    // A job saved under a name is no longer the back end's to delete.
    const QString named = Path("kept.zqb");
    {
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.NewFile(QString(), 0, {}, false));
        // SaveAs moves the job to this name, and the destructor must then leave the file in place.
        ui.files = {named};
        ASSERT_TRUE(doc.SaveAs());
    }
    EXPECT_TRUE(QFileInfo::exists(named));
    EXPECT_TRUE(TemporaryJobFiles(dir.path()).isEmpty());
}

TEST_F(DocumentZQBTest, FailedSaveAsKeepsTheJobOnItsFile)
{
    // Its folder does not exist, so the file cannot be created.
    const QString unreachable = Path("no-such-folder/job.zqb");
    // An untitled job and a named one reach SaveAs from different states, and both must come
    // through the failure unchanged.
    for (bool untitled : {true, false})
    {
        CTheDocumentZQB doc(nullptr);
        const QString named = Path("named.zqb");
        ASSERT_TRUE(doc.NewFile(untitled ? QString() : named, 0, {}, false));
        const QString temporary = doc.GetTemporaryPath();
        doc.RenewFileKey();
        // The key was just renewed, so there is an unsaved change that the failed SaveAs must not
        // lose.
        ui.files = {unreachable};
        const QString message = MessageOf([&] { doc.SaveAs(); });
        EXPECT_TRUE(message.startsWith(JobFileString(568) + QStringLiteral(" Reason: ")))
            << message.toStdString();
        EXPECT_TRUE(doc.IsOpen());
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.IsUntitled(), untitled);
        EXPECT_EQ(doc.GetTemporaryPath(), temporary);
        EXPECT_FALSE(QFileInfo::exists(unreachable));
        // The root storage must be open again, or still open, since the records are saved from it.
        ASSERT_NE(doc.GetRootStorage(), nullptr);
        ui.files = {Path("rescued.zqb")};
        ASSERT_TRUE(doc.SaveAs()); // the job is still whole and can be saved elsewhere
        const QString key = doc.GetFileKey();
        ASSERT_TRUE(doc.Close());
        CTheDocumentZQB reader(nullptr);
        ASSERT_TRUE(reader.OpenFile(Path("rescued.zqb"), 0));
        EXPECT_EQ(reader.GetFileKey(), key);
        // Removes the file so that the second round saves to a free name.
        ASSERT_TRUE(reader.RemoveFile());
    }
    EXPECT_TRUE(TemporaryJobFiles(dir.path()).isEmpty());
}

// Checks where a linked picture is looked for: an existing absolute path, the search folders in
// their order, the job's own folder and the "Spring#images" folder beside the job. Folders in a
// stored Windows path are dropped and just the file name is searched.
TEST_F(DocumentZQBTest, LinkedPicturesAreFoundBySearchOrderIgnoringCase)
{
    const QString root = dir.path();
    for (const char* folder : {"Jobs/local", "Jobs/Spring#images", "shared/Spring", "abs"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
    // "one.jpg" exists twice, in shared/Spring and in Jobs/local, so the case for it shows which
    // search folder comes first.
    const char* files[] = {
        "shared/Spring/one.jpg", "Jobs/local/two.jpg", "Jobs/three.jpg", "Jobs/Spring#images/four.jpg",
        "abs/five.jpg",          "Jobs/six.png",       "Jobs/Seven.JpG", "Jobs/local/one.jpg"};
    for (const char* file : files)
    {
        QFile f(root + QLatin1Char('/') + QString::fromLatin1(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList oldFolders = GetOptions().paths.images;
    // The first two entries lead to no folder here and must be passed over. In the third "@+"
    // becomes the job's name, giving shared/Spring, and "./local" is taken from the job's folder,
    // giving Jobs/local.
    GetOptions().paths.images = QStringList{QStringLiteral("\\\\server"), QStringLiteral("C:relative"),
                                            root + QStringLiteral("/shared/@+"), QStringLiteral("./local")};
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.NewFile(root + QStringLiteral("/Jobs/Spring.zqb"), 0, {}, false));

    struct Case
    {
        QString name;
        const char* found; // relative to the temporary folder; "" for none
        bool anyExtension;
    };
    // "six.jpg" appears with both settings: an exact search finds nothing, while a search with any
    // extension accepts six.png.
    const Case cases[] = {
        {QStringLiteral("C:\\Photos\\one.jpg"), "shared/Spring/one.jpg", false}, // first search folder wins
        {QStringLiteral("two.jpg"), "Jobs/local/two.jpg", false},
        {QStringLiteral("\\\\server\\share\\three.jpg"), "Jobs/three.jpg", false},
        {QStringLiteral("four.jpg"), "Jobs/Spring#images/four.jpg", false},
        {root + QStringLiteral("/abs/five.jpg"), "abs/five.jpg", false},
        {QStringLiteral("SEVEN.jpg"), "Jobs/Seven.JpG", false},
        {QStringLiteral("missing.jpg"), "", false},
        {QString(), "", false},
        {QStringLiteral("C:\\old\\six.jpg"), "Jobs/six.png", true},
        {QStringLiteral("six.jpeg"), "Jobs/six.png", true},
        {QStringLiteral("six.jpg"), "", false},
        {QStringLiteral("nothing.tif"), "", true},
    };
    for (const Case& c : cases)
    {
        const QString found =
            c.anyExtension ? doc.ResolveLinkedImageAnyExtension(c.name) : doc.ResolveLinkedImagePath(c.name);
        const QString expected =
            *c.found ? root + QLatin1Char('/') + QString::fromLatin1(c.found) : QString();
        // Both paths are cleaned, since a result through "./local" may keep the "./" in its text.
        EXPECT_EQ(QDir::cleanPath(found), QDir::cleanPath(expected)) << c.name.toStdString();
    }
    GetOptions().paths.images = oldFolders;
}

TEST_F(DocumentZQBTest, ImageStorageNamesAreLegalAndMapBackToTheImage)
{
    const QString path = Path("names.zqb");
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.NewFile(path, 0, {}, false));
    ComPtr<IStorage> images =
        doc.OpenSubStorage(doc.GetRootStorage(), CTheDocumentZQB::ImagesStorageName(-2), true);
    EXPECT_EQ(CTheDocumentZQB::ImagesStorageName(GroupImageType), QStringLiteral("@Images-Group"));
    // Two plain ids and one with slashes, which need replacing before the id can name a storage.
    const ObjectID ids[] = {ObjectID("17"), ObjectID("ab/cd/ef"), ObjectID("Zq+3-rT8aB4xY1w2v9Kp0A")};
    for (const ObjectID& id : ids)
    {
        const QString name = CTheDocumentZQB::ImageStorageName(id);
        // A compound file does not allow "/" in the name of an element.
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
        // The mapping must be reversible, since the id of a stored image is recovered from the
        // name of its storage.
        EXPECT_EQ(CTheDocumentZQB::ImageIdFromStorageName(name), id);
        EXPECT_TRUE(doc.OpenSubStorage(images.Get(), name, true)) << name.toStdString();
    }
    // The name an old file holds for an id read back with "/" in place of "|".
    EXPECT_EQ(CTheDocumentZQB::ImageStorageName(ObjectID("ab/cd/ef")), QStringLiteral("-ab|cd|ef"));
    // "@List" lacks the leading "-" of an image's storage and gives an empty id, so it cannot be
    // taken for an image.
    EXPECT_TRUE(CTheDocumentZQB::ImageIdFromStorageName(QStringLiteral("@List")).IsEmpty());
}

// The folder is named after the job, "Spring#templates" for "Spring.zqb", and is used when
// OpenFile gets kOpenOwnTemplates. A new job, an open without the flag or a missing folder must
// all leave the primary folder empty.
TEST_F(DocumentZQBTest, OwnTemplatesFolderBesideTheJobFileIsCatalogued)
{
    jvxImage::RegisterEngineClasses();
    EventSource program;
    testsupport::EventRecorder changes;
    program.Connect(&changes);
    SetDesignCatalogueEvents(&program);
    // As in the program, whose start-up turns the catalogues' watching on before a job opens.
    StartDesignFolderWatchers();
    const QString path = Path("Spring.zqb");
    MakeJob(path, QStringLiteral("KEY23456"));
    const QString own = Path("Spring#templates");
    ASSERT_TRUE(QDir().mkpath(own));
    auto design = CreateDesignTemplate(2);
    design->New();
    design->description = QStringLiteral("Own template");
    ASSERT_TRUE(design->SaveAsPath(own + QStringLiteral("/own.pit")));

    {
        CTheDocumentZQB doc(nullptr);
        // Fetched before any job is open; the same pointer is used through the opens and closes
        // below.
        CDesigns* designs = doc.GetDesigns();
        ASSERT_TRUE(designs);
        EXPECT_EQ(doc.GetDesigns(), designs) << "one collection for the life of the back end";
        ASSERT_TRUE(doc.OpenFile(path, CTheDocumentZQB::kOpenOwnTemplates));
        EXPECT_EQ(designs->PrimaryFolder(), own);
        ASSERT_EQ(designs->Set(1).Count(), 1);
        EXPECT_EQ(designs->Set(1).Entries().front().name, QStringLiteral("Own template"));
        // Opening the job reports one change of the catalogue, not one per step of loading it.
        EXPECT_EQ(changes.Count<DesignsChange>(), 1);
        ASSERT_TRUE(doc.Close());
        ASSERT_TRUE(doc.NewFile(Path("other.zqb"), 0, {}, true));
        EXPECT_EQ(designs->PrimaryFolder(), QString()) << "a new job resets the designs";
        ASSERT_TRUE(doc.Close());
        ASSERT_TRUE(doc.OpenFile(path, 0));
        EXPECT_EQ(designs->PrimaryFolder(), QString()) << "without the flag the folder is not looked at";
    }
    {
        // With the folder gone the flag has nothing to find.
        QDir(own).removeRecursively();
        CTheDocumentZQB doc(nullptr);
        // A folder set beforehand shows that the open clears the old value and does not merely
        // leave an empty one empty.
        doc.GetDesigns()->SetPrimaryFolder(Path("elsewhere"));
        ASSERT_TRUE(doc.OpenFile(path, CTheDocumentZQB::kOpenOwnTemplates));
        EXPECT_EQ(doc.GetDesigns()->PrimaryFolder(), QString()) << "no such folder: no folder";
    }
    StopDesignFolderWatchers();
    // The catalogue must stop pointing at `program` before this local object is destroyed.
    SetDesignCatalogueEvents(nullptr);
    program.Disconnect(&changes);
}
