// A scanned key barcode on the real server: a subject key in any job first, then an image key;
// the object's job is opened and the object selected; nothing happens for an unknown key or
// without a connection.
#include "BackEndTestSupport.h"

#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/EventSource.h"

namespace
{

// Each test sends key scans as events through an event source of its own and watches three
// results: whether the event was marked as handled, which job the back end has open afterwards,
// and which selections reached the owner. A user-interface stub stands in for the application
// while the fixture lives; it answers whether there is a connection and records the window titles.
// Rows are inserted by plain SQL before the scan that looks for them. The cases of the first test
// share one open back end, so each starts in the job the one before it left open.
class ConnectionUi : public SqlJobUi
{
public:
    // The handler installed before is kept and put back by the destructor, so no pointer to this
    // object stays registered after the test.
    ConnectionUi() { m_previous = SetSqlJobUi(this); }
    ~ConnectionUi() override { SetSqlJobUi(m_previous); }
    bool EnsureConnection() override { return connected; }
    void SetMainFrameTitle(const QString& title) override { titles << title; }
    bool connected = true;
    QStringList titles;

private:
    SqlJobUi* m_previous = nullptr;
};

// Records the selections fired, as "subject <id>" and "image <id>".
std::optional<QString> DescribeSelection(const Event& event)
{
    // The pointer form of the cast gives null for another event type, so an event that is no
    // subject selection falls through to the image test.
    if (const auto* item = dynamic_cast<const ItemSelectEvent*>(&event))
        return QStringLiteral("subject ") + item->id.Text();
    if (const auto* image = dynamic_cast<const ImageSelectEvent*>(&event))
        return QStringLiteral("image ") + image->id.Text();
    return std::nullopt;
}

class KeyBarcodeTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        // A skip in the base class leaves only the base SetUp, so this one has to return by itself
        // before it connects.
        if (IsSkipped())
            return;
        connection = Connect();
        CTheDocumentSQL::SetProgramEventSource(&program);
        selections.describe = DescribeSelection;
        owner.Connect(&selections);
        document = std::make_unique<TestDocumentSQL>(connection, &owner);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, and one test drops the back end itself, so the
        // pointer may be null here.
        if (document && document->IsOpen())
            document->Close();
        document.reset();
        // The static setter was given the address of a fixture member; it is cleared before that
        // member is destroyed.
        CTheDocumentSQL::SetProgramEventSource(nullptr);
    }
    // The id is read on the connection that ran the insert, because the server keeps the last
    // insert id per connection.
    QString Insert(const QByteArray& sql)
    {
        connection->Execute(sql);
        return QString::number(connection->LastInsertId());
    }
    // Scans `key`; whether a listener used it.
    bool Scan(const QString& key)
    {
        BCKeyEvent event(key);
        program.Notify(&event);
        return event.handled;
    }

    // Members are destroyed in reverse order, so the event source declared first outlives the
    // owner and the back end.
    EventSource program;
    ConnectionUi ui;
    RecordedMessages messages;
    std::shared_ptr<sql::MySql> connection;
    CTheDocument owner{0};
    testsupport::EventRecorder selections;
    std::unique_ptr<TestDocumentSQL> document;
};

TEST_F(KeyBarcodeTest, ASubjectKeyComesBeforeAnImageKeyInAnyJob)
{
    const int32_t first = InsertTestJob(*connection, QStringLiteral("First"));
    const int32_t second = InsertTestJob(*connection, QStringLiteral("Second"));
    const QByteArray one = QByteArray::number(first);
    const QByteArray two = QByteArray::number(second);
    // "SHARED" is a subject key in the second job and an image key in the first.
    const QString subject = Insert("INSERT INTO Subjects (JobID,SubjectKey) VALUES (" + two + ",'SHARED')");
    // This image belongs to the job that is opened below, so the first scan shows that even a
    // match in the open job yields to a subject elsewhere.
    const QString shared =
        Insert("INSERT INTO Images (JobID,Type,Number,ImageKey,Name) VALUES (" + one + ",-2,1,'SHARED','a')");
    const QString image = Insert("INSERT INTO Images (JobID,Type,Number,ImageKey,Name) VALUES (" + one +
                                 ",-2,2,'PICTURE2','b')");
    ASSERT_TRUE(
        document->OpenFile(QStringLiteral("SQL:First:%1").arg(first), CTheDocumentSQL::OpenNoColorSpace));
    ASSERT_FALSE(shared.isEmpty());

    struct Case
    {
        QString key;
        bool handled;
        int32_t job;
        QStringList selected;
    } const cases[] = {
        {QStringLiteral("SHARED"), true, second, {QStringLiteral("subject ") + subject}},
        {QStringLiteral("PICTURE2"), true, first, {QStringLiteral("image ") + image}},
        {QStringLiteral("NOSUCHKEY"), false, first, {}},
    };
    // The order matters: the first scan moves from First to Second, the next one back to First,
    // and the unknown key must then leave First open.
    for (const Case& c : cases)
    {
        selections.names.clear();
        EXPECT_EQ(Scan(c.key), c.handled) << c.key.toStdString();
        EXPECT_EQ(document->GetJobId(), c.job) << c.key.toStdString();
        EXPECT_EQ(selections.names, c.selected) << c.key.toStdString();
    }
    // One title for each change of job: opening First at the start set none, and neither did the
    // unknown key.
    EXPECT_EQ(ui.titles, QStringList({QStringLiteral("Second"), QStringLiteral("First")}));

    // Without a connection nothing is looked up.
    ui.connected = false;
    // The key was found a moment ago, so only the missing connection can explain that it is
    // refused now.
    selections.names.clear();
    EXPECT_FALSE(Scan(QStringLiteral("SHARED")));
    EXPECT_EQ(document->GetJobId(), first);
    EXPECT_TRUE(selections.names.isEmpty());
}

TEST_F(KeyBarcodeTest, AGoneBackEndNoLongerListens)
{
    const int32_t job = InsertTestJob(*connection, QStringLiteral("Only"));
    Insert("INSERT INTO Subjects (JobID,SubjectKey) VALUES (" + QByteArray::number(job) + ",'GONE1')");
    // The subject is in the database and the event source is still set; the scan goes unanswered
    // only because the back end is gone.
    document.reset();
    EXPECT_FALSE(Scan(QStringLiteral("GONE1")));
    EXPECT_TRUE(selections.names.isEmpty());
}

} // namespace
