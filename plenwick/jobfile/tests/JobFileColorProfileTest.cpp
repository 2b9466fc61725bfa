// The colour profile of each image type in real job files: the "@ICM" streams and their
// states, embedded profile data and its temporary files, the legacy root stream, and the
// default colour spaces of new and opened jobs.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/icm/ColorProfiles.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/MyException.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

namespace
{
// Copies the four bytes of the number in the machine's own order, the form in which an "@ICM"
// stream begins. On a little-endian machine Kind(5) is 05 00 00 00 and Kind(-2) is FE FF FF FF.
// QByteArray takes a deep copy, so the address of the parameter may go out of use on return.
QByteArray Kind(int32_t kind)
{
    return QByteArray(reinterpret_cast<const char*>(&kind), 4);
}

// Gives the same bytes for the same size, so a test can call it again instead of keeping the data.
// The i / 7 term stops the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is
// 7936 + 36, which is 0x24. A piece copied twice, lost or put at the wrong offset therefore shows
// up in a comparison.
QByteArray ProfileBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 7) & 0xFF);
    return bytes;
}

// The bytes of `stream` inside `storage` of the file at `path`; nullopt when missing.
std::optional<QByteArray> ElementBytes(const QString& path, const QString& storage, const QString& stream)
{
    // A file or storage that does not open gives nullopt as well. A stream that exists without
    // bytes gives an empty array instead, so comparing with nullopt really asks whether the stream
    // is there.
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(Ole(path).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                              root.ReleaseAndGetAddressOf())))
        return std::nullopt;
    // Starting at the root makes an empty `storage` mean the root itself; otherwise the call below
    // replaces this second reference with the inner storage.
    ComPtr<IStorage> parent = root;
    if (!storage.isEmpty() &&
        FAILED(root->OpenStorage(Ole(storage).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                 parent.ReleaseAndGetAddressOf())))
        return std::nullopt;
    ComPtr<IStream> s;
    // Compound files open inner elements in exclusive share mode, although the root above is
    // shared with other readers.
    if (FAILED(parent->OpenStream(Ole(stream).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                  s.ReleaseAndGetAddressOf())))
        return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    ULONG read = 0;
    // A short read can come back as S_FALSE, which still counts as success, so its bytes are kept.
    // The loop ends at a read of zero bytes or at a failure.
    while (SUCCEEDED(s->Read(buffer, sizeof buffer, &read)) && read > 0)
        bytes.append(buffer, static_cast<int>(read));
    return bytes;
}

// Writes `bytes` as `stream` inside `storage` (created when missing; empty: the root).
void PutElement(const QString& path, const QString& storage, const QString& stream, const QByteArray& bytes)
{
    // The root is opened transacted, so nothing reaches the file before the Commit at the end. An
    // ASSERT that fails here returns from this helper and not from the test that called it.
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Ole(path).c_str(), nullptr,
                             STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, nullptr, 0,
                             root.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IStorage> parent = root;
    if (!storage.isEmpty())
    {
        // Opening is tried first because CreateStorage with STGM_CREATE would replace an existing
        // storage and lose its other streams.
        if (FAILED(root->OpenStorage(Ole(storage).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                     nullptr, 0, parent.ReleaseAndGetAddressOf())))
        {
            ASSERT_EQ(root->CreateStorage(Ole(storage).c_str(),
                                          STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                          parent.ReleaseAndGetAddressOf()),
                      S_OK);
        }
    }
    ComPtr<IStream> s;
    // STGM_CREATE replaces a stream of the same name, so no tail of a longer old stream can remain
    // behind the new bytes.
    ASSERT_EQ(parent->CreateStream(Ole(stream).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                   0, 0, s.ReleaseAndGetAddressOf()),
              S_OK);
    ULONG written = 0;
    ASSERT_EQ(s->Write(bytes.constData(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    // The stream and the inner storage are released before the root commits, so that no element is
    // still open for writing at that moment. With an empty `storage`, `parent` is just a second
    // reference to the root.
    s.Reset();
    parent.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

// A sink that keeps what it is given, and can stop after some pieces.
class Sink : public CBytes_IStream
{
public:
    // Counts the pieces that were taken; a refused call does not raise it.
    int writes = 0;
    // A negative value means no limit. With 1 the first piece is taken and the second is refused,
    // so a copy has to need at least two writes before it notices.
    int stopAfter = -1;
    // The limit is tested before counting and before storing, so a refused piece leaves no bytes
    // in the sink.
    HRESULT Write(const void* pv, ULONG cb, ULONG* written) override
    {
        if (stopAfter >= 0 && writes >= stopAfter)
            return E_FAIL;
        ++writes;
        return CBytes_IStream::Write(pv, cb, written);
    }
};

// A source that delivers some bytes and then fails.
class FailingSource : public CBytes_IStream
{
public:
    int reads = 0;
    // The post-increment lets the first call through with at most 100 bytes and fails the later
    // ones. The reader has thus already received data when the error comes, which is the case
    // where a half-written temporary file could be left behind.
    HRESULT Read(void* pv, ULONG cb, ULONG* read) override
    {
        if (reads++ > 0)
            return STG_E_READFAULT;
        std::memset(pv, 0x42, std::min<ULONG>(cb, 100));
        *read = std::min<ULONG>(cb, 100);
        return S_OK;
    }
};

// Returns whatever reached the sink, also when the document reports false, so a caller who cares
// about success must pass `result`.
QByteArray WrittenProfile(CTheDocumentZQB& doc, int type, bool* result = nullptr)
{
    const ComPtr<Sink> sink = MakeCom<Sink>();
    const bool ok = doc.WriteColorProfile(sink.Get(), type);
    if (result)
        *result = ok;
    return sink->Bytes();
}

// Moves the files path, the temporary folder and the user's data folder into a directory of the
// test's own, so profiles are looked up there and leftover temporary files can be counted.
// Documents local to a test body are destroyed before the fixture, hence while these redirections
// still hold.
class JobFileColorProfileTest : public ::testing::Test
{
protected:
    JobFileColorProfileTest()
    {
        m_oldFilesPath = GetOptions().filesPath;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        // A copy of the whole settings object is kept, since tests change its fields in place and
        // the object outlives them.
        m_oldSettings = GetColorManagementSettings();
        // The folders are made before the variables point to them, so the first temporary file or
        // profile finds its folder ready.
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        QDir(dir.path()).mkpath(QStringLiteral("data/icc"));
        // The text is copied into a string at once, because the pointer from getenv may become
        // invalid when setenv changes the same variable.
        if (const char* old = std::getenv("TMPDIR"))
            m_oldTmp = old;
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_oldDataHome = old;
        setenv("TMPDIR", QFile::encodeName(TempFolder()).constData(), 1);
        setenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))).constData(), 1);
    }
    // The body runs before the members are destroyed, so the variables point back to their old
    // folders before `dir` deletes the temporary one.
    ~JobFileColorProfileTest() override
    {
        GetOptions().filesPath = m_oldFilesPath;
        GetColorManagementSettings() = m_oldSettings;
        Restore("TMPDIR", m_oldTmp);
        Restore("XDG_DATA_HOME", m_oldDataHome);
    }
    // An empty optional means the variable was not set before. It is removed again then, as a
    // variable with an empty value is not the same as an absent one.
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    QString TempFolder() const { return dir.filePath(QStringLiteral("tmp")); }
    // Gives bare file names without subfolders; the tests use the count to find temporary files
    // that were left or are still in use.
    QStringList TempFiles() const { return QDir(TempFolder()).entryList(QDir::Files); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A saved job with no colour-profile streams at all.
    QString MakeBareJob(const char* name)
    {
        // "@Header" is the single stream written. A test adds the "@ICM" streams it needs with
        // PutElement, so the file holds no colour profile except those the test put there.
        const QString path = Path(name);
        WriteCompoundFile(path, {{QStringLiteral("@Header"),
                                  {0x40, 0x7A, 0x71, 0x62, 0x40, 0x00, 0x00, 0x01, 0x11, 0x11, 0x11, 0x11,
                                   0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                   0x00, 0x00, 0x03, 'K',  'E',  'Y',  0x01, 0,    0,    0}}});
        return path;
    }

    // The connection has no receiver object, so the slot runs directly inside the emit and the
    // count is complete when `action` returns. It must be cut before returning, because the slot
    // refers to the local `count`.
    static int CountSignals(CTheDocumentZQB& doc, const std::function<void()>& action)
    {
        int count = 0;
        const auto connection = QObject::connect(&doc, &CTheDocumentImpl::icmChanged, [&] { ++count; });
        action();
        QObject::disconnect(connection);
        return count;
    }

    // Declared before the other members and therefore destroyed after them, so the folder outlasts
    // whatever they hold.
    QTemporaryDir dir;
    ScriptedUi ui;
    QString m_oldFilesPath;
    ColorManagementSettings m_oldSettings;
    std::optional<std::string> m_oldTmp;
    std::optional<std::string> m_oldDataHome;
};
} // namespace

// Opens one job per table row and checks how the first four bytes of an "@ICM" stream become a
// kind. The second half reads back the data that follows kind -2.
TEST_F(JobFileColorProfileTest, StreamHeadersGiveTheirKinds)
{
    struct Case
    {
        const char* storage;
        QByteArray bytes;
        int type;
        int kind;
    };
    // Kind -2 counts only with data behind it: four bytes alone give 0, while the same four bytes
    // and "ab" give -2. For other kinds the bytes after the fourth are ignored, so Kind(12) +
    // "ignored" is 12.
    const Case cases[] = {
        {"@Images-Individual", QByteArray("\x05\x00\x00", 3), IndividualImageType, 0}, // shorter than a kind
        {"@Images-Individual", Kind(-2), IndividualImageType, 0},                      // -2 without data
        {"@Images-Individual", Kind(5), IndividualImageType, 5},
        {"@Images-Individual", Kind(-2) + "ab", IndividualImageType, -2},
        {"@Images-Group", Kind(-1), GroupImageType, -1},
        {"@Images-Group", Kind(12) + "ignored", GroupImageType, 12},
        {"@Images-Group", QByteArray(), GroupImageType, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The running number gives each row a file of its own, kinds0.zqb, kinds1.zqb and so on,
        // so no stream of an earlier row is still present.
        const QString path = MakeBareJob(QStringLiteral("kinds%1.zqb").arg(n++).toLatin1().constData());
        PutElement(path, QString::fromLatin1(c.storage), QStringLiteral("@ICM"), c.bytes);
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(path, 0));
        EXPECT_EQ(doc.GetColorProfileKind(c.type), c.kind) << c.storage << " " << c.bytes.toHex().constData();
        // The other image type has no stream in this file and must stay at 0, which shows that the
        // two types are read separately.
        EXPECT_EQ(doc.GetColorProfileKind(c.type == GroupImageType ? IndividualImageType : GroupImageType),
                  0);
        // Reading a malformed or short header must not mark the job as changed.
        EXPECT_FALSE(doc.IsModified());
    }

    // The data of a stored profile is read from the file on demand.
    const QString path = MakeBareJob("data.zqb");
    // 0x40000 * 2 + 17 is 524305 bytes, an odd length, so a copy made in pieces of a round size
    // must also deliver a short last piece.
    const QByteArray data = ProfileBytes(0x40000 * 2 + 17);
    PutElement(path, QStringLiteral("@Images-Group"), QStringLiteral("@ICM"), Kind(-2) + data);
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    bool ok = false;
    EXPECT_EQ(WrittenProfile(doc, GroupImageType, &ok), data);
    EXPECT_TRUE(ok);
    // A profile that sits in its own image storage is served from the job file itself, without an
    // unpacked copy.
    EXPECT_TRUE(TempFiles().isEmpty());
}

// Walks one job through refused, unchanged and changed kinds, saves it, then checks both the raw
// streams and a second document that opens the file.
TEST_F(JobFileColorProfileTest, KindsAreSetSavedAndReadBack)
{
    const QString path = Path("kinds.zqb");
    {
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.NewFile(path, 0, {}, false));
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), 1); // the program's default kind
        // Saving here gives a clean starting point, so the IsModified check further down speaks
        // for the three calls in between and for nothing earlier.
        ASSERT_TRUE(doc.Save());

        // Kinds 0 and -2 are refused; the stored kind again changes nothing.
        EXPECT_EQ(CountSignals(doc,
                               [&]
                               {
                                   EXPECT_FALSE(doc.SetColorProfileKind(0, IndividualImageType));
                                   EXPECT_FALSE(doc.SetColorProfileKind(-2, IndividualImageType));
                                   EXPECT_TRUE(doc.SetColorProfileKind(1, IndividualImageType));
                               }),
                  0);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), 1);

        EXPECT_EQ(CountSignals(doc, [&] { EXPECT_TRUE(doc.SetColorProfileKind(7, IndividualImageType)); }),
                  1);
        EXPECT_TRUE(doc.IsModified());
        // Every type but group images is the individual images' colour space.
        EXPECT_TRUE(doc.SetColorProfileKind(9, 0));
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), 9);
        // -1 is accepted here, unlike 0 and -2 above: it is a kind that can be stored, whereas -2
        // comes with data and has to be set through a profile.
        EXPECT_TRUE(doc.SetColorProfileKind(-1, GroupImageType));
        ASSERT_TRUE(doc.Save());
        ASSERT_TRUE(doc.Close());
    }
    // The comparison is exact, so the stream must hold the four bytes of the kind and nothing
    // after them.
    EXPECT_EQ(ElementBytes(path, QStringLiteral("@Images-Individual"), QStringLiteral("@ICM")), Kind(9));
    EXPECT_EQ(ElementBytes(path, QStringLiteral("@Images-Group"), QStringLiteral("@ICM")), Kind(-1));
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), 9);
    EXPECT_EQ(doc.GetColorProfileKind(GroupImageType), -1);
    // A kind other than -2 has no data: the sink is never called.
    const ComPtr<Sink> sink = MakeCom<Sink>();
    // The false result alone could also mean a sink that failed; the count of zero writes tells
    // the two apart.
    EXPECT_FALSE(doc.WriteColorProfile(sink.Get(), IndividualImageType));
    EXPECT_EQ(sink->writes, 0);
}

// Follows one profile from a source stream into a temporary file, from there into the job file,
// and back out through a second document. At each stage WriteColorProfile must give the same
// bytes.
TEST_F(JobFileColorProfileTest, EmbeddedDataWaitsInAPrivateTemporaryFileUntilSaved)
{
    const QString path = Path("embedded.zqb");
    // The size of 614400 bytes also serves the stopping sink below, which sees a refusal only if
    // the copy takes more than one write.
    const QByteArray data = ProfileBytes(600 * 1024);
    {
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.NewFile(path, 0, {}, false));
        // The stream gets the address of this copy, so `data` stays untouched as the value to
        // compare with.
        QByteArray source = data;
        const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&source);
        EXPECT_EQ(
            CountSignals(doc, [&]
                         { EXPECT_TRUE(doc.SetColorProfileFromStream(stream.Get(), IndividualImageType)); }),
            1);
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), -2);
        EXPECT_TRUE(doc.IsModified());

        const QStringList temps = doc.GetColorProfileTempPaths();
        ASSERT_EQ(temps.size(), 1);
        EXPECT_TRUE(QFileInfo(temps[0]).fileName().startsWith(QStringLiteral("ICM")));
        EXPECT_EQ(QFileInfo(temps[0]).absolutePath(), QFileInfo(TempFolder()).absoluteFilePath());
        // The keyword `struct` is needed because stat is also the name of the function called
        // below.
        struct stat info
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(temps[0]).constData(), &info), 0);
        // The mask drops the file-type bits: a regular file with mode 0100600 gives 0600, readable
        // and writable by its owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(WrittenProfile(doc, IndividualImageType), data);

        // A sink that stops ends the copy with false.
        const ComPtr<Sink> stopping = MakeCom<Sink>();
        // The first piece is accepted and the second is refused, so the failure comes in the
        // middle of the copy.
        stopping->stopAfter = 1;
        EXPECT_FALSE(doc.WriteColorProfile(stopping.Get(), IndividualImageType));

        ASSERT_TRUE(doc.Save());
        EXPECT_EQ(WrittenProfile(doc, IndividualImageType), data); // now from the job file
        ASSERT_TRUE(doc.Close());
        // Checked after Close, so the file must be gone by then; the test does not fix whether
        // Save or Close removes it.
        EXPECT_TRUE(TempFiles().isEmpty());
    }
    // The stream holds the four bytes of the kind directly followed by the profile, 614404 bytes
    // in all.
    EXPECT_EQ(ElementBytes(path, QStringLiteral("@Images-Individual"), QStringLiteral("@ICM")),
              Kind(-2) + data);

    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), -2);
    EXPECT_EQ(WrittenProfile(doc, IndividualImageType), data);
    EXPECT_TRUE(TempFiles().isEmpty());
}

// Sets one good profile and then tries sources that fail in different ways. None may disturb the
// kind, the data or the number of temporary files; after that a good profile and a plain kind
// replace the old one.
TEST_F(JobFileColorProfileTest, RefusedSourcesKeepThePreviousProfileAndLeaveNoFile)
{
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.NewFile(Path("refused.zqb"), 0, {}, false));
    QByteArray first = ProfileBytes(1000);
    QByteArray copy = first;
    // The temporary stream lives until the end of this statement, so the raw pointer from Get() is
    // valid for the call and no longer.
    ASSERT_TRUE(doc.SetColorProfileFromStream(MakeCom<CBytes_IStream>(&copy).Get(), GroupImageType));
    // This single file is the baseline: the same count after the refused sources shows that no
    // failed attempt left a file of its own.
    ASSERT_EQ(TempFiles().size(), 1);

    // A source without a byte is the invalid-profile error.
    QByteArray empty;
    try
    {
        // A plain try block is used instead of EXPECT_THROW because the error code inside the
        // exception is checked too.
        doc.SetColorProfileFromStream(MakeCom<CBytes_IStream>(&empty).Get(), GroupImageType);
        ADD_FAILURE() << "no exception";
    }
    catch (const CMyException& e)
    {
        // The cast to an unsigned type lets an error code with its top bit set compare equal to
        // the hexadecimal literal.
        EXPECT_EQ(static_cast<uint32_t>(e.Error()), 0x800707DBu);
    }
    // A source that fails part way gives false.
    EXPECT_FALSE(doc.SetColorProfileFromStream(MakeCom<FailingSource>().Get(), GroupImageType));
    // A profile that is nowhere, and an empty name, give false.
    EXPECT_FALSE(doc.SetColorProfile(QStringLiteral("missing.icc"), GroupImageType));
    EXPECT_FALSE(doc.SetColorProfile(QString(), GroupImageType));
    // An empty profile file is the invalid-profile error too.
    QFile emptyFile(dir.filePath(QStringLiteral("data/icc/empty.icc")));
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    // A missing file gives false but an existing file without bytes throws, so a caller has to
    // handle both outcomes.
    EXPECT_THROW(doc.SetColorProfile(QStringLiteral("empty.icc"), GroupImageType), CMyException);

    EXPECT_EQ(doc.GetColorProfileKind(GroupImageType), -2);
    EXPECT_EQ(WrittenProfile(doc, GroupImageType), first);
    EXPECT_EQ(TempFiles().size(), 1);

    // A bare profile name is found in the ICC folders; the old temporary file goes.
    const QByteArray second = ProfileBytes(300);
    QFile profile(dir.filePath(QStringLiteral("data/icc/print.icc")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(second);
    // Closing flushes the buffered bytes, so the document finds the complete profile on disk when
    // it looks the name up.
    profile.close();
    EXPECT_TRUE(doc.SetColorProfile(QStringLiteral("print.icc"), GroupImageType));
    EXPECT_EQ(WrittenProfile(doc, GroupImageType), second);
    // Still one file: the new profile got its own temporary file and the one holding `first` was
    // removed.
    EXPECT_EQ(TempFiles().size(), 1);
    // Setting a kind drops the data and its file.
    EXPECT_TRUE(doc.SetColorProfileKind(3, GroupImageType));
    EXPECT_TRUE(TempFiles().isEmpty());
    ASSERT_TRUE(doc.Close());
    // The document works on a copy of a named profile, so dropping the data must leave the user's
    // own file in place.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data/icc/print.icc")))) << "never deleted";
}

// Runs a profile with data and a plain kind through open, save and reopen, with the stream placed
// in the root at first. A last job has both streams and shows which one wins.
TEST_F(JobFileColorProfileTest, LegacyRootProfileMovesIntoTheIndividualImagesAtTheNextSave)
{
    const QByteArray data = ProfileBytes(0x40000 + 5);
    struct Case
    {
        QByteArray bytes;
        int kind;
    };
    const Case cases[] = {{Kind(-2) + data, -2}, {Kind(5), 5}};
    int n = 0;
    for (const Case& c : cases)
    {
        const QString path = MakeBareJob(QStringLiteral("legacy%1.zqb").arg(n++).toLatin1().constData());
        // The empty storage name puts the stream directly into the root.
        PutElement(path, QString(), QStringLiteral("@ICM"), c.bytes);
        {
            CTheDocumentZQB doc(nullptr);
            ASSERT_TRUE(doc.OpenFile(path, 0));
            EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), c.kind);
            EXPECT_EQ(doc.GetColorProfileKind(GroupImageType), 0);
            // The job counts as unmodified although its profile still has to move. The Save below
            // must do the move all the same, so it may not be skipped for an unmodified job.
            EXPECT_FALSE(doc.IsModified());
            if (c.kind == -2)
            {
                // The data of a root stream is unpacked into a temporary file at opening, unlike
                // the data of an image type's own stream, which stays in the job file.
                EXPECT_EQ(TempFiles().size(), 1);
                EXPECT_EQ(WrittenProfile(doc, IndividualImageType), data);
            }
            ASSERT_TRUE(doc.Save());
            ASSERT_TRUE(doc.Close());
        }
        // nullopt means that the root stream is gone and not merely emptied.
        EXPECT_EQ(ElementBytes(path, QString(), QStringLiteral("@ICM")), std::nullopt);
        EXPECT_EQ(ElementBytes(path, QStringLiteral("@Images-Individual"), QStringLiteral("@ICM")), c.bytes);
        // Group images had kind 0 before the save and get no stream from it.
        EXPECT_EQ(ElementBytes(path, QStringLiteral("@Images-Group"), QStringLiteral("@ICM")), std::nullopt);
        EXPECT_TRUE(TempFiles().isEmpty());

        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(path, 0));
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), c.kind);
        if (c.kind == -2)
        {
            EXPECT_EQ(WrittenProfile(doc, IndividualImageType), data);
        }
    }

    // The root stream is ignored once the individual images have their own.
    const QString path = MakeBareJob("both.zqb");
    // The two streams carry different kinds, 5 and 6, so the result shows which of them was used.
    PutElement(path, QString(), QStringLiteral("@ICM"), Kind(5));
    PutElement(path, QStringLiteral("@Images-Individual"), QStringLiteral("@ICM"), Kind(6));
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), 6);
}

// Opens jobs under different colour-management settings and checks three things each time: the
// kinds, the modified flag and the messages shown to the user.
TEST_F(JobFileColorProfileTest, DefaultColourSpacesOfNewAndOpenedJobs)
{
    GetColorManagementSettings().BitmapSpace = 4;
    // The first three blocks open this same file and none of them saves, so each finds a job
    // without colour spaces.
    const QString bare = MakeBareJob("bare.zqb");
    {
        // Colour management off: an opened job stays as it is.
        GetColorManagementSettings().Enabled = false;
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(bare, 0));
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), 0);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(ui.messages.isEmpty());
    }
    GetColorManagementSettings().Enabled = true;
    {
        // On: both types get the default, the job is modified and told once.
        ui.answers = {IDOK};
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(bare, 0));
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), 4);
        EXPECT_EQ(doc.GetColorProfileKind(GroupImageType), 4);
        EXPECT_TRUE(doc.IsModified());
        // Comparing the whole list shows that there was one message for both image types together,
        // not one for each.
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Default color space has been set in job.")});
    }
    {
        // Read-only: the default applies but the job is not marked.
        ui.messages.clear();
        ui.answers = {IDOK};
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(bare, CTheDocumentZQB::kOpenReadOnly));
        EXPECT_EQ(doc.GetColorProfileKind(GroupImageType), 4);
        // A read-only job could not store the default, so the kinds hold for this session without
        // making the job look changed.
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(ui.messages.size(), 1);
    }
    {
        // A job whose types have their colour spaces is left alone.
        const QString path = MakeBareJob("set.zqb");
        // Kind -1 for the group images counts as a colour space that has been set, so the default
        // of 4 and its message do not come up.
        PutElement(path, QStringLiteral("@Images-Individual"), QStringLiteral("@ICM"), Kind(8));
        PutElement(path, QStringLiteral("@Images-Group"), QStringLiteral("@ICM"), Kind(-1));
        ui.messages.clear();
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(path, 0));
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), 8);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(ui.messages.isEmpty());
    }
    {
        // A new job takes the default profile file without being marked or told.
        QFile profile(dir.filePath(QStringLiteral("data/icc/default.icc")));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write(ProfileBytes(64));
        profile.close();
        // Kind -2 as the default stands for a profile file, whose bare name is given in the next
        // setting and found in the ICC folder.
        GetColorManagementSettings().BitmapSpace = -2;
        GetColorManagementSettings().BitmapSpaceIccFile = u"default.icc";
        ui.messages.clear();
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.NewFile(Path("new.zqb"), 0, {}, false));
        EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), -2);
        EXPECT_EQ(WrittenProfile(doc, GroupImageType), ProfileBytes(64));
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(ui.messages.isEmpty());
        // One temporary file for each of the two image types, although both come from the same
        // profile.
        EXPECT_EQ(TempFiles().size(), 2);
        ASSERT_TRUE(doc.Close());
    }
    EXPECT_TRUE(TempFiles().isEmpty());
}

// Close is not called here: leaving the inner block destroys the document, and its destructor has
// to remove the temporary file.
TEST_F(JobFileColorProfileTest, ABackEndDroppedWithItsJobOpenLeavesNoTemporaryFile)
{
    {
        CTheDocumentZQB doc(nullptr);
        ASSERT_TRUE(doc.NewFile(Path("dropped.zqb"), 0, {}, false));
        QByteArray source = ProfileBytes(100);
        ASSERT_TRUE(
            doc.SetColorProfileFromStream(MakeCom<CBytes_IStream>(&source).Get(), IndividualImageType));
        // Makes sure that there was a file to remove; without this the final check could pass with
        // nothing having happened.
        ASSERT_EQ(TempFiles().size(), 1);
    }
    EXPECT_TRUE(TempFiles().isEmpty());
}

// An empty default profile makes SetColorProfile throw, as another test shows. Opening a job must
// survive that: both types fall back to -1, the user gets one message and the job counts as
// modified.
TEST_F(JobFileColorProfileTest, AFailingDefaultLeavesTheTypesWithoutColourManagementAndSaysSo)
{
    QFile emptyFile(dir.filePath(QStringLiteral("data/icc/empty.icc")));
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    GetColorManagementSettings().Enabled = true;
    GetColorManagementSettings().BitmapSpace = -2;
    GetColorManagementSettings().BitmapSpaceIccFile = u"empty.icc";
    ui.answers = {IDOK};
    CTheDocumentZQB doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(MakeBareJob("failing.zqb"), 0));
    ASSERT_EQ(ui.messages.size(), 1);
    // Compares the beginning alone, so the text may go on with details of the error.
    EXPECT_TRUE(
        ui.messages[0].startsWith(QStringLiteral("An error occurred reading the default color space")));
    EXPECT_EQ(doc.GetColorProfileKind(IndividualImageType), -1);
    EXPECT_EQ(doc.GetColorProfileKind(GroupImageType), -1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(TempFiles().isEmpty());
}
