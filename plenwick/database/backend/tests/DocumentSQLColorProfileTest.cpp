// The colour spaces of a database job's image types on the real server.
#include "BackEndTestSupport.h"

#include "platform/icm/ColorProfiles.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/Bytes_IStream.h"

#include <QFile>
#include <QTemporaryDir>

namespace
{

// An in-memory stream that counts the calls to Write before passing them on, so a test can tell in
// how many pieces a profile arrived. Reading and seeking are inherited, which lets Written fetch
// the same bytes back.
class CountingSink : public CBytes_IStream
{
public:
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        ++writes;
        return CBytes_IStream::Write(pv, cb, pcbWritten);
    }
    int writes = 0;
};

// Each call to Document opens its own connection for the same job. What a second document reports
// was therefore read from the server and is not state left in the object that wrote it.
class DocumentSQLColorProfileTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before a connection is opened.
        if (IsSkipped())
            return;
        connection = Connect();
        jobId = InsertTestJob(*connection, QStringLiteral("Colours"));
        id = QByteArray::number(jobId);
        settings = GetColorManagementSettings();
    }
    // Puts back the copy taken in SetUp, because the settings object is shared by the whole
    // process and one test here changes it.
    void TearDown() override { GetColorManagementSettings() = settings; }

    std::unique_ptr<TestDocumentSQL> Document()
    {
        auto document = std::make_unique<TestDocumentSQL>(Connect(), nullptr);
        document->SetJob(jobId, QStringLiteral("Colours"));
        return document;
    }
    int64_t Count(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToInt(); }
    // The name is the same for each call, so a later call replaces the earlier profile. The file
    // is closed when the function ends, so its bytes are on disk before the caller uses the path.
    QString WriteFile(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("profile.icc"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // Sends the stored profile into a counting sink and returns the bytes that arrived. Pass
    // `answer` or `writes` to get the result of WriteColorProfile or the number of pieces; null
    // leaves either out.
    QByteArray Written(TestDocumentSQL& document, int type, bool* answer = nullptr, int* writes = nullptr)
    {
        const ComPtr<CountingSink> sink = MakeCom<CountingSink>();
        const bool written = document.WriteColorProfile(sink.Get(), type);
        if (answer)
            *answer = written;
        if (writes)
            *writes = sink->writes;
        QByteArray bytes;
        // A zero offset from the start. Writing left the position at the end, and without the
        // rewind the first Read would find nothing.
        LARGE_INTEGER start{};
        sink->Seek(start, STREAM_SEEK_SET, nullptr);
        char buffer[4096];
        ULONG got = 0;
        // Ends on a failed read or on one that yields no bytes. The explicit length keeps zero
        // bytes inside a profile.
        while (SUCCEEDED(sink->Read(buffer, sizeof buffer, &got)) && got > 0)
            bytes.append(buffer, static_cast<qsizetype>(got));
        return bytes;
    }

    std::shared_ptr<sql::MySql> connection;
    int32_t jobId = 0;
    QByteArray id;
    QTemporaryDir folder;
    ColorManagementSettings settings;
};

TEST_F(DocumentSQLColorProfileTest, OneProfileForBothTypesIsStoredOnce)
{
    const QByteArray profile(1000, 'p');
    const QString path = WriteFile(profile);
    auto document = Document();
    int changes = 0;
    QObject::connect(document.get(), &CTheDocumentImpl::icmChanged, [&] { ++changes; });
    EXPECT_TRUE(document->SetColorProfile(path, IndividualImageType));
    EXPECT_TRUE(document->SetColorProfile(path, GroupImageType));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ColorProfiles WHERE JobID=" + id), 1);
    // Two rows that share one distinct profile id mean the second type reused the stored profile.
    // ColorSpace is null in them because a profile takes the place of a numbered space.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT ColorProfileID) FROM ImageDefaultColors WHERE JobID=" + id +
                    " AND ColorSpace IS NULL"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageDefaultColors WHERE JobID=" + id), 2);

    auto fresh = Document();
    // -2 is the kind reported for a type that has its own profile.
    EXPECT_EQ(fresh->GetColorProfileKind(GroupImageType), -2);
    EXPECT_EQ(Written(*fresh, IndividualImageType), profile);

    EXPECT_FALSE(fresh->SetColorProfileKind(0, GroupImageType)); // refused: the choice stays
    EXPECT_FALSE(fresh->SetColorProfileKind(-2, GroupImageType));
    // Read through another document, so it shows that the stored row survived both refusals and
    // not just the value held by `fresh`.
    EXPECT_EQ(Document()->GetColorProfileKind(GroupImageType), -2);
    EXPECT_FALSE(fresh->SetColorProfile(folder.filePath(QStringLiteral("none.icc")), GroupImageType));
}

TEST_F(DocumentSQLColorProfileTest, StoredColourSpacesOutsideOneToNineReadAsNone)
{
    // Both sides of the upper limit are covered: 9 is returned as stored, while 10 falls back to
    // 0, as do 0 and -1.
    const struct
    {
        int stored;
        int read;
    } cases[] = {{5, 5}, {9, 9}, {10, 0}, {0, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        // REPLACE, because from the second pass on a row for this job and type already exists. -2
        // is the stored number of IndividualImageType.
        connection->Execute("REPLACE INTO ImageDefaultColors (JobID,ImageType,ColorSpace) VALUES (" + id +
                            ",-2," + QByteArray::number(c.stored) + ")");
        EXPECT_EQ(Document()->GetColorProfileKind(IndividualImageType), c.read) << c.stored;
    }
    auto document = Document();
    // The setter accepts -1 and this object keeps it, but a new document maps it to 0 like the
    // other values outside the range.
    EXPECT_TRUE(document->SetColorProfileKind(-1, IndividualImageType));
    EXPECT_EQ(document->GetColorProfileKind(IndividualImageType), -1); // as set, until a reset
    EXPECT_EQ(Document()->GetColorProfileKind(IndividualImageType), 0);
    EXPECT_EQ(Document()->GetColorProfileKind(GroupImageType), 0); // no row
}

TEST_F(DocumentSQLColorProfileTest, ProfilesMoveInPiecesOfAQuarterMebibyte)
{
    // 262144 bytes fit in one write; one byte more needs a second write that carries just that
    // byte.
    for (const auto& [size, pieces] : {std::pair{262144, 1}, std::pair{262145, 2}})
    {
        QByteArray profile(size, 'x');
        // A different last byte makes a lost or repeated tail show up in the comparison.
        profile[size - 1] = 'y';
        auto document = Document();
        const ComPtr<CBytes_IStream> source = MakeCom<CBytes_IStream>(&profile);
        ASSERT_TRUE(document->SetColorProfileFromStream(source.Get(), IndividualImageType));
        bool answer = false;
        int writes = 0;
        // A separate document does the writing, so the profile has gone to the server and back
        // before its pieces are counted.
        EXPECT_EQ(Written(*Document(), IndividualImageType, &answer, &writes), profile);
        EXPECT_TRUE(answer);
        EXPECT_EQ(writes, pieces) << size;
    }
}

TEST_F(DocumentSQLColorProfileTest, AnEmptySourceStoresNothing)
{
    auto document = Document();
    QByteArray empty;
    const ComPtr<CBytes_IStream> source = MakeCom<CBytes_IStream>(&empty);
    EXPECT_FALSE(document->SetColorProfileFromStream(source.Get(), IndividualImageType));
    EXPECT_EQ(document->GetColorProfileKind(IndividualImageType), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageDefaultColors WHERE JobID=" + id), 0);
    // Starts as true so that the false below must come from WriteColorProfile.
    bool answer = true;
    Written(*document, IndividualImageType, &answer);
    EXPECT_FALSE(answer); // no embedded profile to write
}

TEST_F(DocumentSQLColorProfileTest, OpeningAppliesTheDefaultToTypesWithoutAChoice)
{
    GetColorManagementSettings().Enabled = true;
    GetColorManagementSettings().BitmapSpace = 3;
    // -1 is the stored number of GroupImageType. With this row just the individual type lacks a
    // choice, and only that one should receive space 3.
    connection->Execute("INSERT INTO ImageDefaultColors (JobID,ImageType,ColorSpace) VALUES (" + id +
                        ",-1,7)");
    ScriptedMessages messages;
    TestDocumentSQL document(Connect(), nullptr);
    ASSERT_TRUE(
        document.OpenFile(QStringLiteral("SQL:Colours:%1").arg(jobId), CTheDocumentSQL::OpenNoAuxiliary));
    EXPECT_EQ(messages.messages, QStringList{QStringLiteral("Default color space has been set in job.")});
    EXPECT_EQ(document.GetColorProfileKind(IndividualImageType), 3);
    EXPECT_EQ(document.GetColorProfileKind(GroupImageType), 7); // had a choice: left alone

    messages.messages.clear();
    // The first open gave the individual type its space, so this one has nothing to announce.
    ASSERT_TRUE(document.ReopenFile(CTheDocumentSQL::OpenNoAuxiliary));
    EXPECT_TRUE(messages.messages.isEmpty()); // nothing left to set
    ASSERT_TRUE(document.ReopenFile(CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace));

    GetColorManagementSettings().Enabled = false;
    // Removes both choices. A kind of 0 afterwards then shows that the default 3 was not applied
    // again while management is disabled.
    connection->Execute("DELETE FROM ImageDefaultColors WHERE JobID=" + id);
    ASSERT_TRUE(document.ReopenFile(CTheDocumentSQL::OpenNoAuxiliary));
    EXPECT_TRUE(messages.messages.isEmpty()); // colour management off: nothing applied
    EXPECT_EQ(document.GetColorProfileKind(IndividualImageType), 0);
    document.Close();
}

} // namespace
