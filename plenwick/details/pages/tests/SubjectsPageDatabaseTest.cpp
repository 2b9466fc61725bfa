// The subjects page over a database job on the test server: a 200-subject job fills the page,
// edits, a new subject from the placeholder row and a cut reach the database, and a value of
// the wrong type is refused there too.
#include "PagesTestSupport.h"

#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"
#include "shared/window/Clipboard.h"

namespace
{
class SubjectsPageDatabaseTest : public PagesTest
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(server);
        if (!s_database)
            s_database = std::make_unique<ScratchDatabase>(server, true);
        m_previous = GlobalMySqlConnection();
        GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(s_database->Connect());
        MySqlDatabaseName() = s_database->Name();
        CTheDocument::RegisterBackEnd(
            BackEndDatabase, typeid(CTheDocumentSQL),
            [](CTheDocument* d) { return std::make_shared<CTheDocumentSQL>(GlobalMySqlConnection(), d); });
        CTheDocument::SetDatabaseConnectionCheck([] { return GlobalMySqlConnection()->IsConnected(); });
        m_ready = true;
        auto& connection = *GlobalMySqlConnection();
        auto insert = connection.Prepare("INSERT INTO Jobs (Name) VALUES (?)", 1);
        insert->SetParam(0, sql::Value(QStringLiteral("Page job")));
        insert->Execute();
        jobId = int32_t(connection.LastInsertId());
        doc = std::make_unique<CTheDocument>(BackEndDatabase, 0);
        ASSERT_TRUE(doc->OpenFile(QStringLiteral("SQL:Page job:%1").arg(jobId),
                                  CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace));
        ASSERT_EQ(doc->GetBackEndType(), BackEndDatabase);
    }
    void TearDown() override
    {
        if (!m_ready)
        {
            PagesTest::TearDown();
            return;
        }
        view.reset();
        if (doc && doc->IsOpen())
            doc->Close();
        doc.reset();
        CTheDocument::SetDatabaseConnectionCheck({});
        GlobalMySqlConnection() = m_previous;
        PagesTest::TearDown();
    }
    static void TearDownTestSuite() { s_database.reset(); }

    /// What the database holds for a subject's field, read by a new back end on a connection
    /// of its own.
    QString StoredElsewhere(const ObjectID& subject, const QString& key)
    {
        CTheDocumentSQL fresh(std::shared_ptr<sql::MySql>(s_database->Connect()), nullptr);
        EXPECT_TRUE(
            fresh.OpenJob(jobId, CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace));
        const QString text = VariantToTextOf(fresh.GetSubjectDetail(subject, key));
        fresh.Close();
        return text;
    }
    int SubjectsElsewhere()
    {
        CTheDocumentSQL fresh(std::shared_ptr<sql::MySql>(s_database->Connect()), nullptr);
        EXPECT_TRUE(
            fresh.OpenJob(jobId, CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace));
        const int count = int(fresh.GetSubjects().size());
        fresh.Close();
        return count;
    }
    static QString VariantToTextOf(const VARIANT& value)
    {
        return value.vt == VT_EMPTY ? QStringLiteral("(empty)")
                                    : QString::fromStdU16String(Variant(value).ToText());
    }

    int32_t jobId = 0;
    static std::unique_ptr<ScratchDatabase> s_database;

private:
    std::shared_ptr<sql::MySql> m_previous;
    bool m_ready = false;
};

std::unique_ptr<ScratchDatabase> SubjectsPageDatabaseTest::s_database;
} // namespace

TEST_F(SubjectsPageDatabaseTest, ATwoHundredSubjectJobFillsThePageAndEditsReachTheDatabase)
{
    notesScope = 2; // the database keeps fields common to all jobs apart
    newFieldKeys = false;
    FillJob(200);
    OpenView();
    CGridCtrl& grid = page->Grid();
    EXPECT_EQ(grid.GetRowCount(false), 201);
    EXPECT_EQ(Headings().mid(0, 4), (QStringList{"Folder", "Image", "Key", "First name"}));
    for (int n : {0, 99, 199})
    {
        const int row = RowOfSubject(n);
        ASSERT_GT(row, 0);
        EXPECT_EQ(Text(row, lastKey), LastName(n));
        EXPECT_EQ(Text(row, gradeKey), QString::number(1 + n % 6));
        EXPECT_EQ(Text(row, QStringLiteral("\tkey")), doc->GetSubjectKey(subjects[n]));
    }

    // An edited cell.
    events.names.clear();
    TypeIntoCell(RowOfSubject(7), Col(lastKey), QStringLiteral("Miller"));
    EXPECT_TRUE(events.names.contains(QStringLiteral("ChangeItemEvent")));
    EXPECT_EQ(StoredElsewhere(subjects[7], lastKey), QStringLiteral("Miller"));

    // A value that is no number is refused, and the stored one stays.
    ui.ExpectMessageBox(IDOK, QStringLiteral("Type mismatch"));
    const int row = RowOfSubject(8);
    grid.SetItemText(row, Col(gradeKey), QStringLiteral("twelve"));
    grid.SetModified(true, row, Col(gradeKey));
    page->OnEndEdit(row, Col(gradeKey));
    EXPECT_EQ(StoredElsewhere(subjects[8], gradeKey), QString::number(1 + 8 % 6));
    EXPECT_EQ(Text(row, gradeKey), QString::number(1 + 8 % 6));

    // A cut empties the value in the database.
    grid.SetFocusCell(RowOfSubject(9), Col(lastKey));
    page->Cut();
    EXPECT_EQ(StoredElsewhere(subjects[9], lastKey), QStringLiteral("(empty)"));

    // A paste into the placeholder row makes a subject there.
    const int placeholder = grid.GetRowCount(true) - 1;
    SetClipboardText(QStringLiteral("Newcomer"));
    grid.SetFocusCell(placeholder, Col(lastKey));
    page->Paste();
    const ObjectID made = page->RowId(placeholder);
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_EQ(SubjectsElsewhere(), 201);
    EXPECT_EQ(StoredElsewhere(made, lastKey), QStringLiteral("Newcomer"));
    EXPECT_EQ(grid.GetRowCount(false), 202);
}
