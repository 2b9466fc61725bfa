// The Match mode on a database job on the test server: a subject typed into the find-and-match
// bar is matched with the selected row, and a new connection reads the match back.
#include "platform/engine/Engine.h"
#include "platform/engine/qt/BitmapImage.h"
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/JobCommands.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/match/FindAndMatchDlg.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchView.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/window/testing/WindowTest.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <optional>

namespace
{
class ChooserUi : public SqlJobUi
{
public:
    bool EnsureConnection() override { return true; }
    bool ChooseJob(sql::Server&, const SqlJobChoiceRequest&, SqlJobChoice& answer) override
    {
        if (!choice)
            return false;
        answer = *choice;
        return true;
    }
    std::optional<SqlJobChoice> choice;
};

class MatchDatabaseTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        REQUIRE_TEST_SERVER(testServer);
        database = std::make_unique<ScratchDatabase>(testServer, true);
        jvxImage::RegisterEngineClasses();
        m_previous = GlobalMySqlConnection();
        GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(database->Connect());
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        CTheDocument::RegisterBackEnd(
            BackEndDatabase, typeid(CTheDocumentSQL),
            [](CTheDocument* d) { return std::make_shared<CTheDocumentSQL>(GlobalMySqlConnection(), d); });
        CTheDocument::SetDatabaseConnectionCheck([] { return GlobalMySqlConnection()->IsConnected(); });
        m_previousUi = SetSqlJobUi(&jobUi);
        m_ready = true;
    }
    void TearDown() override
    {
        if (m_ready)
        {
            SetSqlJobUi(m_previousUi);
            CTheDocument::SetDatabaseConnectionCheck({});
            CTheDocument::UnregisterBackEnds();
            GlobalMySqlConnection() = m_previous;
            database.reset();
        }
        WindowTest::TearDown();
    }

    // A new database job made through File > New SQL job, as the user makes one.
    void NewDatabaseJob(CTheDocument& doc, const QString& name)
    {
        GlobalMySqlConnection()->Execute(
            "INSERT IGNORE INTO SubSamples (SubSampleID,Type,IsDefault) VALUES (1,-2,1)");
        GlobalMySqlConnection()->Execute(
            "INSERT IGNORE INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,16,80),(1,64,80)");
        auto paths = GlobalMySqlConnection()->Prepare("INSERT INTO Paths (Type,Path) VALUES (0,?)", 1);
        paths->SetParam(0, sql::Value(files.path()));
        paths->Execute();
        CJobCommands commands(doc, JobCommandServices());
        SqlJobChoice choice;
        choice.jobName = name;
        choice.auxiliaryName = QStringLiteral("match");
        choice.auxiliaryPath = files.path();
        jobUi.choice = choice;
        commands.Execute(JobCommandId::FileNewSqlJob);
        jobUi.choice.reset();
    }

    QTemporaryDir files;
    std::unique_ptr<ScratchDatabase> database;
    ChooserUi jobUi;

private:
    std::shared_ptr<sql::MySql> m_previous;
    SqlJobUi* m_previousUi = nullptr;
    bool m_ready = false;
};

TEST_F(MatchDatabaseTest, ASubjectTypedIntoTheBarIsMatchedAndReadBackOverANewConnection)
{
    SetMatchFilterMode(0);
    QString path;
    int number = 0;
    {
        CTheDocument doc(BackEndJobFile, 0);
        NewDatabaseJob(doc, QStringLiteral("Match job"));
        ASSERT_TRUE(doc.IsOpen());
        ASSERT_EQ(doc.GetBackEndType(), BackEndDatabase);
        // A new database job has no fields of its own: the last name first (the server keys it).
        DetailsFields setup;
        DetailsField last;
        last.name = QStringLiteral("Last");
        last.type = DetailFieldText;
        last.specialCode = DetailSpecialLastName;
        setup.Add(last);
        doc.SetSubjectFields(setup);
        const DetailsFields fields = doc.GetSubjectFields();
        for (const char* name : {"Smith", "Jones"})
        {
            DetailsValues values;
            values.SetValue(fields.GetSpecialField(DetailSpecialLastName).key,
                            Variant(QString::fromLatin1(name).toStdU16String()));
            doc.AddSubject(ObjectID(), QString(), values);
        }
        for (int i = 0; i < 3; ++i)
        {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(QColor(30 * i, 100, 150));
            ImageImportItem item;
            item.bitmap = jvxImage::BitmapFromImage(picture);
            item.name = QStringLiteral("IMG_%1.JPG").arg(i + 1);
            doc.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        }
        ASSERT_EQ(doc.GetMatchRows().size(), 3);

        CMatchView view(doc, nullptr, Host(800, 500));
        ASSERT_TRUE(view.Create());
        view.setGeometry(250, 0, 550, 500);
        view.show();
        view.SetActive(true);
        CFindAndMatchDlg bar(doc, nullptr, Host(800, 500));
        ASSERT_TRUE(bar.Create());
        bar.show();
        bar.SetActive(true);
        const ObjectID first = view.GetSelectedRowKey();
        ASSERT_FALSE(first.IsEmpty());
        number = doc.GetMatchImageNumber(first);

        QLineEdit* edit = bar.MatchEdit(LookupKind::Subjects);
        edit->setFocus();
        TypeText(edit, QStringLiteral("smi"));
        SendKey(edit, Qt::Key_Return);
        ASSERT_TRUE(doc.IsMatchedToSubject(first));
        path = doc.GetPathName();
        ASSERT_TRUE(doc.Close());
    }
    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(database->Connect());
    CTheDocument reopened(BackEndDatabase, 0);
    ASSERT_TRUE(reopened.OpenFile(path, 9));
    const ObjectID image = reopened.GetImageByNumber(number, IndividualImageType);
    const ObjectID row = reopened.GetImageMatchRow(image);
    ASSERT_TRUE(reopened.IsMatchedToSubject(row));
    EXPECT_EQ(reopened.GetSubjectLastName(reopened.GetMatchedSubject(row)), QStringLiteral("Smith"));
    reopened.Close();
}
} // namespace
