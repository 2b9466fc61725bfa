// Double entry on the subjects page: cells start blank, the same value is accepted silently,
// a different one asks (Yes stores it, No keeps the stored one, Cancel leaves the cell to be
// entered again), accepted cells show their values, and marks outlive switching off and on.
#include "PagesTestSupport.h"

#include "shared/controls/GridCtrl.h"

class DoubleEntryTest : public PagesTest
{
protected:
    QString Stored(int n, const QString& key)
    {
        return QString::fromStdU16String(Variant(doc->GetSubjectDetail(subjects[n], key)).ToText());
    }
};

TEST_F(DoubleEntryTest, ReenteredValuesAreComparedWithTheStoredOnes)
{
    MakeJob(5);
    OpenView();
    CGridCtrl& grid = page->Grid();
    ASSERT_EQ(grid.GetRowCount(true), 7) << "five subjects, the heading and the placeholder";
    page->ToggleDoubleEntry();
    ASSERT_TRUE(page->IsDoubleEntry());
    EXPECT_EQ(grid.GetRowCount(true), 6) << "no placeholder row in double entry";
    const int row = RowOfSubject(1);
    EXPECT_EQ(Text(row, lastKey), QString());
    EXPECT_EQ(Text(row, firstKey), QString());

    // The same value: no question, the field is accepted and shows its value.
    TypeIntoCell(row, Col(firstKey), FirstName(1));
    EXPECT_TRUE(ui.CallsOf(QStringLiteral("MessageBox")).empty());
    EXPECT_EQ(Text(RowOfSubject(1), firstKey), FirstName(1));

    struct Case
    {
        int subject;
        QString typed;
        int answer;
        QString stored; // afterwards
        QString shown;
    };
    const Case cases[] = {
        {2, QStringLiteral("Miller"), IDYES, QStringLiteral("Miller"), QStringLiteral("Miller")},
        {3, QStringLiteral("brown"), IDNO, LastName(3), LastName(3)}, // letter case differs
        {4, QStringLiteral("Other"), IDCANCEL, LastName(4), QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        ui.ExpectMessageBox(
            c.answer,
            QStringLiteral("Previous value was '%1'. Replace with '%2'?").arg(LastName(c.subject), c.typed));
        TypeIntoCell(RowOfSubject(c.subject), Col(lastKey), c.typed);
        ui.Verify();
        EXPECT_EQ(Stored(c.subject, lastKey), c.stored);
        EXPECT_EQ(Text(RowOfSubject(c.subject), lastKey), c.shown);
    }

    // Off shows every value; on again keeps the marks.
    page->ToggleDoubleEntry();
    EXPECT_EQ(Text(RowOfSubject(4), lastKey), LastName(4));
    EXPECT_EQ(grid.GetRowCount(true), 7);
    page->ToggleDoubleEntry();
    EXPECT_EQ(Text(RowOfSubject(1), firstKey), FirstName(1));
    EXPECT_EQ(Text(RowOfSubject(2), lastKey), QStringLiteral("Miller"));
    EXPECT_EQ(Text(RowOfSubject(4), lastKey), QString()) << "cancelled: still to be entered";
    EXPECT_EQ(Text(RowOfSubject(1), lastKey), QString());
}
