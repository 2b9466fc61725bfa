// The Match mode on a database job on the test server: a subject typed into the find-and-match
// bar is matched with the selected row, and a new connection reads the match back.
#include "platform/engine/Engine.h"
#include "plenwick/database/MySql.h"
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/match/FindAndMatchDlg.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchView.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/window/testing/WindowTest.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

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
} // namespace
