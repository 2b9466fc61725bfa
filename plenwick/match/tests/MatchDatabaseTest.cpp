// The Match mode on a database job on the test server: a subject typed into the find-and-match
// bar is matched with the selected row, and a new connection reads the match back; under a
// filter Slide left moves no match; random sequences of matching, unmatching, moving and sliding
// with reopens between them leave the job as a plain model says.
#include "platform/engine/Engine.h"
#include "plenwick/database/MySql.h"
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/match/FindAndMatchDlg.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchView.h"
#include "plenwick/match/tests/MatchMoveCases.h"
#include "plenwick/match/tests/MatchSequenceModel.h"
#include "plenwick/settings/Options.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/window/testing/WindowTest.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

namespace
{
class MatchDatabaseTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        REQUIRE_TEST_SERVER(testServer);
        fixture = std::make_unique<DatabaseJobFixture>(testServer);
    }
    void TearDown() override
    {
        fixture.reset();
        WindowTest::TearDown();
    }

    // A new database job made through File > New SQL job, as the user makes one.
    void NewDatabaseJob(CTheDocument& doc, const QString& name)
    {
        fixture->NewJob(doc, name, QStringLiteral("match"), files.path());
    }

    // A database job `job` (its auxiliary file named after it) with subjects of these last names
    // and `pictures` individual images.
    ObjectIDList NewJobWith(CTheDocument& doc, const QString& job, const QStringList& names, int pictures)
    {
        fixture->NewJob(doc, job, job, files.path());
        EXPECT_EQ(doc.GetBackEndType(), BackEndDatabase);
        DetailsFields setup;
        DetailsField last;
        last.name = QStringLiteral("Last");
        last.type = DetailFieldText;
        last.specialCode = DetailSpecialLastName;
        setup.Add(last);
        doc.SetSubjectFields(setup);
        const DetailsFields fields = doc.GetSubjectFields();
        ObjectIDList subjects;
        for (const QString& name : names)
        {
            DetailsValues values;
            values.SetValue(fields.GetSpecialField(DetailSpecialLastName).key,
                            Variant(name.toStdU16String()));
            subjects.push_back(doc.AddSubject(ObjectID(), QString(), values));
        }
        for (int i = 0; i < pictures; ++i)
        {
            QImage picture(16, 12, QImage::Format_RGB32);
            picture.fill(QColor(20 * i % 256, 100, 150));
            ImageImportItem item;
            item.bitmap = jvxImage::BitmapFromImage(picture);
            item.name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
            doc.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        }
        return subjects;
    }

    // Leaves the job as File > Close does and opens it again over a new connection.
    void CloseAndReopen(CTheDocument& doc)
    {
        doc.Save();
        const QString path = doc.GetPathName();
        ASSERT_TRUE(doc.Close());
        GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(fixture->database.Connect());
        ASSERT_TRUE(doc.OpenFile(path, 9));
    }

    QTemporaryDir files;
    std::unique_ptr<DatabaseJobFixture> fixture;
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
    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(fixture->database.Connect());
    CTheDocument reopened(BackEndDatabase, 0);
    ASSERT_TRUE(reopened.OpenFile(path, 9));
    const ObjectID image = reopened.GetImageByNumber(number, IndividualImageType);
    const ObjectID row = reopened.GetImageMatchRow(image);
    ASSERT_TRUE(reopened.IsMatchedToSubject(row));
    EXPECT_EQ(reopened.GetSubjectLastName(reopened.GetMatchedSubject(row)), QStringLiteral("Smith"));
    reopened.Close();
}

// Under "unmatched" Slide left asked for twice changes no match of the rows the filter hides; a
// match typed for the selected picture is all that a reopened job shows changed.
TEST_F(MatchDatabaseTest, UnderUnmatchedSlideLeftMovesNoMatchAndATypedMatchIsKept)
{
    SetMatchFilterMode(0);
    CTheDocument doc(BackEndJobFile, 0);
    const ObjectIDList subjects =
        NewJobWith(doc, QStringLiteral("Imported"), {QStringLiteral("Smith"), QStringLiteral("Jones")}, 7);
    const MatchRowList rows = doc.GetMatchRows();
    ASSERT_EQ(rows.size(), 7);
    for (int i = 0; i < 5; ++i)
        doc.MatchImageToSubject(rows[size_t(i)].key, subjects[size_t(i % 2)]);
    {
        CMatchView view(doc, nullptr, Host(800, 500));
        ASSERT_TRUE(view.Create());
        view.setGeometry(0, 0, 800, 500);
        view.show();
        view.SetActive(true);
        view.FilterBar()->Button(2)->click();
        ASSERT_EQ(view.GetSelectedRowKey(), rows[5].key);
        CCmdUI state(MatchCommandId::SlideLeft);
        view.OnCmdMsg(MatchCommandId::SlideLeft, &state);
        EXPECT_FALSE(state.m_enabled);
        view.OnCmdMsg(MatchCommandId::SlideLeft, nullptr);
        view.OnCmdMsg(MatchCommandId::SlideLeft, nullptr);
        doc.MatchImageToSubject(view.GetSelectedRowKey(), subjects[0]);
        CloseAndReopen(doc);
        SetMatchFilterMode(0);
    }
    const MatchRowList reopened = doc.GetMatchRows();
    ASSERT_EQ(reopened.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(reopened[size_t(i)].key, rows[size_t(i)].key) << i;
        const ObjectID expected = i < 5 ? subjects[size_t(i % 2)] : i == 5 ? subjects[0] : ObjectID();
        EXPECT_EQ(doc.IsMatchedToSubject(rows[size_t(i)].key) ? doc.GetMatchedSubject(rows[size_t(i)].key)
                                                              : ObjectID(),
                  expected)
            << i;
    }
    doc.Close();
}

// With all rows shown the moves and slides shift the matches along the pictures as the back end
// rules say (a shift off either end adds an image without picture); the reopened job keeps it.
TEST_F(MatchDatabaseTest, InAllRowsMovesAndSlidesShiftTheMatchesAndAReopenKeepsThem)
{
    SetMatchFilterMode(0);
    CTheDocument doc(BackEndJobFile, 0);
    const ObjectIDList letters = NewJobWith(
        doc, QStringLiteral("Moves"),
        {QStringLiteral("Adams"), QStringLiteral("Baker"), QStringLiteral("Clark"), QStringLiteral("Davis")},
        5);
    {
        CMatchView view(doc, nullptr, Host(800, 500));
        ASSERT_TRUE(view.Create());
        view.setGeometry(0, 0, 800, 500);
        view.show();
        view.SetActive(true);
        RunMatchMoveCases(doc, view, letters, [&] { CloseAndReopen(doc); });
    }
    doc.Close();
}

class DatabaseSequence : public MatchSequenceJob
{
public:
    DatabaseSequence(CTheDocument& doc, std::function<void()> reopen)
        : m_doc(doc), m_reopen(std::move(reopen))
    {
    }
    CTheDocument& Doc() override { return m_doc; }
    void SaveCloseAndReopen() override { m_reopen(); }

private:
    CTheDocument& m_doc;
    std::function<void()> m_reopen;
};

TEST_F(MatchDatabaseTest, TheDatabaseJobAlwaysHoldsWhatThePlainModelHolds)
{
    GetOptions().matchTableSlide = false;
    for (uint32_t startValue = 1; startValue <= 4; ++startValue)
    {
        SCOPED_TRACE(startValue);
        SetMatchFilterMode(0);
        CTheDocument doc(BackEndJobFile, 0);
        const ObjectIDList subjects = NewJobWith(doc, QStringLiteral("Sequence%1").arg(startValue),
                                                 {QStringLiteral("Adams"), QStringLiteral("Baker"),
                                                  QStringLiteral("Clark"), QStringLiteral("Davis")},
                                                 14);
        const MatchRowList rows = doc.GetMatchRows();
        for (int i = 0; i < int(rows.size()); ++i)
            if (i % 4 != 2)
                doc.MatchImageToSubject(rows[i].key, subjects[i % int(subjects.size())]);
        {
            CMatchView view(doc, nullptr, Host(600, 400));
            ASSERT_TRUE(view.Create());
            view.setGeometry(0, 0, 600, 400);
            view.Layout().Arrange = true;
            view.Layout().NoAcross = 4;
            view.Layout().NoDown = 2;
            view.show();
            view.SetActive(true);
            view.Refill();
            DatabaseSequence access(doc, [&] { CloseAndReopen(doc); });
            MatchSequence sequence(access, view, subjects);
            sequence.Run(startValue, 80);
        }
        doc.Close();
    }
}
} // namespace
