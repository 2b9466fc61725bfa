// A new job's picture defaults, which become graphics of the job, and the image preview sizes
// chosen through the back end, on the real server.
#include "BackEndTestSupport.h"
#include "PictureTestSupport.h"

#include "plenwick/database/backend/ContentKeys.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/settings/Options.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace
{

// A job whose file fields the test sets, recording the values stored for them.
class DefaultsDocument : public TestDocumentSQL
{
public:
    using TestDocumentSQL::TestDocumentSQL;
    const DetailsSetup& GetDetailsSetup() const override { return setup; }
    // The base version is not called, so a default that NewFile stores lands only in this list, in
    // the order of the calls. The tests read the key and the value back from there.
    void SetFileDetail(const QString& fieldKey, const VARIANT& value) override
    {
        stored.emplace_back(fieldKey, Variant(value));
    }
    DetailsSetup setup;
    std::vector<std::pair<QString, Variant>> stored;
};

// Scripts the answer to the preview size question. It installs itself for its own lifetime and
// puts the former UI back, so instances must end in the reverse order of their creation.
class PreviewSizeUi : public SqlJobUi
{
public:
    PreviewSizeUi() { m_previous = SetSqlJobUi(this); }
    ~PreviewSizeUi() override { SetSqlJobUi(m_previous); }
    bool ChooseImagePreviewSize(int imageType, int& size) override
    {
        // The scripted size is handed out even when ok is false, so the cancelled case can show
        // that a refused answer is not applied.
        askedTypes << imageType;
        size = answer;
        return ok;
    }
    // Records what the back end offers and then runs the base version. The type and the answer
    // still come from the short overload, which is why the test finds one entry per call in both
    // askedTypes and currents.
    bool ChooseImagePreviewSize(int imageType, int current, const std::vector<int>& sizes, int& size) override
    {
        currents << current;
        offered = sizes;
        return SqlJobUi::ChooseImagePreviewSize(imageType, current, sizes, size);
    }
    using SqlJobUi::ChooseImagePreviewSize;
    bool ok = true;
    int answer = 0;
    QList<int> askedTypes;
    QList<int> currents;
    std::vector<int> offered;

private:
    SqlJobUi* m_previous = nullptr;
};

class DocumentSQLJobExtrasTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        // Rows left in these tables could shape a new job, so each test starts with them empty and
        // adds what it needs.
        for (const char* table : {"Paths", "ImageTrims", "HeadGuides", "AsTags"})
            connection->Execute(QByteArray("DELETE FROM ") + table);
        owner.Connect(&events);
        document = std::make_unique<DefaultsDocument>(connection, &owner);
    }
    // After a skipped SetUp there is no document, hence the null check. An open job is closed
    // while the connection, the owner and the recorder still exist.
    void TearDown() override
    {
        if (document && document->IsOpen())
            document->Close();
        document.reset();
    }
    QString Text(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToString(); }

    std::shared_ptr<sql::MySql> connection;
    CTheDocument owner{0};
    testsupport::EventRecorder events;
    std::unique_ptr<DefaultsDocument> document;
    ScriptedMessages messages;
};

// Follows one default from a field's text to a stored graphic: the text names a picture, the Paths
// row gives the folder, and the field ends up holding the key of a new Graphics row.
TEST_F(DocumentSQLJobExtrasTest, APictureDefaultBecomesAGraphicOfTheNewJob)
{
    QTemporaryDir root;
    const BitmapPtr logo = MakeBitmap(24, 12, 7);
    {
        // The inner scope ends the QFile, which flushes and closes it before NewFile looks for the
        // picture.
        QFile file(root.filePath(QStringLiteral("Logo.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PngFile(logo.Get()));
    }
    auto folder = connection->Prepare("INSERT INTO Paths (Type,Path) VALUES (2,?)", 1);
    folder->SetParam(0, sql::Value(root.path()));
    folder->Execute();

    DetailsField picture;
    picture.key = QStringLiteral("k-logo");
    picture.name = QStringLiteral("Logo");
    picture.type = DetailFieldGraphic;
    // The text has no extension, yet Logo.png must be found by it. The same text is later expected
    // in the Source column.
    picture.valueText = QStringLiteral("Logo");
    document->setup.fileFields.Add(picture);
    ASSERT_TRUE(document->NewFile(QStringLiteral("SQL:With logo"), 0, PropertyMap(), false));

    ASSERT_EQ(document->stored.size(), 1u);
    EXPECT_EQ(document->stored[0].first, QStringLiteral("k-logo"));
    const QString key = QString::fromStdU16String(document->stored[0].second.ToText());
    // The expected key is computed from the bitmap in memory, while the job read its picture from
    // the PNG file, so both must lead to the same key.
    EXPECT_EQ(key, CalcGraphicKey(1, logo.Get(), nullptr, -1, nullptr));
    const QByteArray row = " FROM Graphics WHERE JobID=" + QByteArray::number(document->GetJobId());
    EXPECT_EQ(Text("SELECT GraphicKey" + row), key);
    EXPECT_EQ(Text("SELECT Source" + row), QStringLiteral("Logo"));
    EXPECT_EQ(Text("SELECT COUNT(*)" + row + " AND MaskColor IS NULL"), QStringLiteral("1"))
        << "a picture without transparency has no mask colour";
    EXPECT_EQ(document->GetGraphics(), QStringList{key});
    EXPECT_TRUE(SamePixels(document->GetGraphic(key, 1).Bitmap().Get(), logo.Get()));
    // Adding the graphic fires no event of its own; a new job with a picture announces itself like
    // one without.
    EXPECT_EQ(events.names,
              QStringList({QStringLiteral("FileNewEvent"), QStringLiteral("QueuesSelectedEvent")}));
}

TEST_F(DocumentSQLJobExtrasTest, ImagePreviewsApplyTheChosenSizeOnlyWhenItChanged)
{
    PreviewSizeUi ui;
    Options& options = GetOptions();
    // The options outlive this test, so the old size is kept and written back at the end. EXPECT
    // failures do not leave the function, so that last line still runs after one.
    const int32_t before = options.GetImageSizeBudget(-1);
    options.SetImageSizeBudget(-1, 64);
    OpenNewTestJob(*document, *connection, QStringLiteral("Previews"));
    events.names.clear();

    struct Case
    {
        const char* what;
        bool ok;
        int answer;
        bool result;
        int stored;
        QStringList events;
    };
    const Case cases[] = {
        {"cancelled", false, 256, false, 64, {}},
        {"the same size", true, 64, true, 64, {}},
        {"a new size", true, 256, true, 256, {QStringLiteral("ImageDraftSizeChanged")}},
        {"back to the thumbnail", true, 0, true, 0, {QStringLiteral("ImageDraftSizeChanged")}},
    };
    // The order of the cases matters, because each starts from the size the one before left.
    // Cancelling keeps 64, choosing 64 keeps it without an event, 256 is then stored, and the last
    // case starts from 256 and ends at 0. That gives the currents 64, 64, 64, 256 checked below.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        events.names.clear();
        ui.ok = c.ok;
        ui.answer = c.answer;
        EXPECT_EQ(document->EditImagePreviews(-1), c.result);
        EXPECT_EQ(options.GetImageSizeBudget(-1), c.stored);
        EXPECT_EQ(events.names, c.events);
    }
    EXPECT_EQ(ui.askedTypes, QList<int>({-1, -1, -1, -1}));
    // The dialog is given the current size each time and the sizes the job's store keeps.
    EXPECT_EQ(ui.currents, QList<int>({64, 64, 64, 256}));
    EXPECT_TRUE(std::is_sorted(ui.offered.begin(), ui.offered.end()));
    options.SetImageSizeBudget(-1, before);
}

} // namespace
