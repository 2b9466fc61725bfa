// The detail setup of a database job against the server: field definitions merged over their
// scopes, the job-scope store with its renumbering and rollback, tag sets, and the dialog.
#include "DetailsTestSupport.h"

#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/MyException.h"

#include <stdexcept>

namespace
{
// Exercises the detail setup of a job from both ends: rows put straight into the tables must load
// as merged lists, and lists stored through the document must leave the expected rows. Describe
// turns a field list into short texts of name, scope, type and special code, so that a whole list,
// its order included, is compared at once. Tests that check what was really stored query the
// tables or read through a newly opened back end, because the first document answers from the
// setup it holds. The last test drives the same stores through the dialog callback and checks the
// events.
QStringList Describe(const DetailsFields& fields)
{
    QStringList texts;
    for (int i = 0; i < fields.GetCount(); ++i)
    {
        const DetailsField& f = fields.GetAt(i);
        texts << QStringLiteral("%1/%2/%3/%4").arg(f.name).arg(f.scope).arg(f.type).arg(f.specialCode);
    }
    return texts;
}

class DetailFieldsTest : public DetailsDatabaseTest
{
};

// Rows of every scope that applies to a job of season 7, workspace 3 and account 5, and some
// that do not: the list holds one field per name (the most specific row wins and moves to the
// end), types and special codes outside their ranges or already taken are cleared.
TEST_F(DetailFieldsTest, ScopesMergeAndTheMoreSpecificFieldOverrides)
{
    OpenJob(7, 3, 5);
    // The four values are season, workspace, account and job, in that order, and NULL leaves that
    // part of the scope open.
    const QByteArray job = "NULL,NULL,NULL," + Job();
    const QByteArray otherJob = "NULL,NULL,NULL," + QByteArray::number(InsertTestJob(*connection, "other"));
    // Names are matched without regard to case: the job's NAME replaces Name, and class of season
    // 7 with workspace 3 replaces Class. Second loses code 2 because NAME has it, and Grade loses
    // code 3, which the replaced Name row also carries. Type 9, type -1, code 12 and code -1 all
    // come out as 0.
    const struct
    {
        QByteArray scope;
        int sequence;
        const char* name;
        int type;
        int special;
    } rows[] = {
        {"NULL,NULL,NULL,NULL", 1, "Name", 0, 3},
        {"NULL,NULL,NULL,NULL", 2, "Town", 0, 0},
        {"NULL,NULL,NULL,NULL", 3, "Class", 0, 0},
        {"NULL,3,NULL,NULL", 1, "Town", 1, 0},
        {"7,NULL,NULL,NULL", 1, "Room", 2, 0},
        {"7,3,NULL,NULL", 1, "class", 1, 0},
        {"NULL,NULL,5,NULL", 1, "Grade", 0, 3},
        {job, 1, "NAME", 0, 2},
        {job, 2, "Second", 0, 2},
        {job, 3, "Nick", 9, 0},
        {job, 4, "Odd", 0, 12},
        {job, 5, "Negative", -1, -1},
        {"8,NULL,NULL,NULL", 1, "Other season", 0, 0},
        {otherJob, 1, "Other job", 0, 0},
    };
    for (const auto& row : rows)
        InsertField(row.scope, 2, row.sequence, QString::fromLatin1(row.name), row.type, row.special);

    const DetailsSetup& setup = document->GetDetailsSetup();
    EXPECT_EQ(Describe(setup.folderFields).join(QLatin1Char(' ')).toStdString(),
              "Town/1/1/0 Room/1/2/0 class/1/1/0 Grade/1/0/0 NAME/2/0/2 Second/2/0/0 Nick/2/0/0 Odd/2/0/0 "
              "Negative/2/0/0");
    // Every row above went into field set 2, so the file list, which is set 1, has to stay empty.
    EXPECT_EQ(setup.fileFields.GetCount(), 0);
    // Without a season, workspace or account only the rows for all jobs and the job's own hold.
    OpenJob();
    // The new job's name replaces the Name row for all jobs and takes its place at the end. Town
    // and Class show their general form again, since the rows of workspace 3 and season 7 no
    // longer apply.
    InsertField("NULL,NULL,NULL," + Job(), 2, 1, QStringLiteral("name"));
    EXPECT_EQ(Describe(document->GetDetailsSetup().folderFields).join(QLatin1Char(' ')).toStdString(),
              "Town/0/0/0 Class/0/0/0 name/2/0/0");
}

// The five lists and four tag sets come from two statements, each kind's rows to its own list.
TEST_F(DetailFieldsTest, TheSetupOfEveryKindIsReadInTwoStatements)
{
    OpenJob();
    const struct
    {
        int fieldSet;
        const char* name;
    } fields[] = {
        {1, "Job field"}, {2, "Folder field"}, {3, "Subject field"}, {4, "Image field"}, {5, "Family field"}};
    for (const auto& f : fields)
        InsertField("NULL,NULL,NULL," + Job(), f.fieldSet, 1, QString::fromLatin1(f.name));
    // Tag types run from 2 to 5 and match the field sets of the same number; set 1, the job's own
    // fields, has no tag set here.
    for (int type = 2; type <= 5; ++type)
        Run("INSERT INTO AsTags (JobID,Type,Code) VALUES (" + Job() + "," + QByteArray::number(type) + ",'T" +
            QByteArray::number(type) + "')");
    auto fresh = Reopened();
    // Counted after reopening, so that the statements which open the job are left out and only the
    // loading of the setup is measured.
    const int before = StatementsExecuted();
    const DetailsSetup& setup = fresh->GetDetailsSetup();
    EXPECT_EQ(StatementsExecuted() - before, 2);
    const std::pair<const DetailsFields*, const char*> lists[] = {{&setup.fileFields, "Job field"},
                                                                  {&setup.folderFields, "Folder field"},
                                                                  {&setup.subjectFields, "Subject field"},
                                                                  {&setup.imageFields, "Image field"},
                                                                  {&setup.familyFields, "Family field"}};
    for (const auto& [list, name] : lists)
    {
        ASSERT_EQ(list->GetCount(), 1) << name;
        EXPECT_EQ(list->GetAt(0).name, QString::fromLatin1(name));
    }
    const std::pair<const DetailsTags*, const char*> tags[] = {{&setup.folderTags, "T2"},
                                                               {&setup.subjectTags, "T3"},
                                                               {&setup.imageTags, "T4"},
                                                               {&setup.familyTags, "T5"}};
    for (const auto& [set, code] : tags)
        EXPECT_EQ((*set)[0].text, QString::fromLatin1(code));
}

TEST_F(DetailFieldsTest, SavingNumbersTheJobsFieldsInListOrderAndLeavesInheritedRowsAlone)
{
    OpenJob(7);
    const QByteArray job = "NULL,NULL,NULL," + Job();
    const QString common = InsertField("NULL,NULL,NULL,NULL", 2, 5, QStringLiteral("Common"));
    const QString seasonal = InsertField("7,NULL,NULL,NULL", 2, 1, QStringLiteral("Seasonal"));
    const QString a = InsertField(job, 2, 1, QStringLiteral("A"));
    // The key of B is not kept because B is left out of the edited list below, which is how a job
    // field gets deleted.
    InsertField(job, 2, 2, QStringLiteral("B"));
    const QString c = InsertField(job, 2, 3, QStringLiteral("C"), DetailFieldInteger);
    // Common, Seasonal, A, B and C.
    ASSERT_EQ(document->GetDetailsSetup().folderFields.GetCount(), 5);

    DetailsFields edited;
    edited.Add(MakeField(2, c, QStringLiteral("C renamed"), DetailFieldReal, DetailSpecialUnique));
    edited.Add(MakeField(0, common, QStringLiteral("Common")));
    // An empty key marks a field that has no row yet, so saving has to insert it.
    edited.Add(MakeField(2, QString(), QStringLiteral("New")));
    edited.Add(MakeField(1, seasonal, QStringLiteral("Seasonal")));
    edited.Add(MakeField(2, a, QStringLiteral("A")));
    document->SetFolderFields(edited);

    // Places are counted over the edited list without the field of scope 0: C gets 1, New 2,
    // Seasonal 3 and A 4. Common keeps its 5, while the season's row does move from 1 to 3. B has
    // no row left. A dash stands for NULL.
    const QStringList expected = {
        common + "|-|5|Common|0|-",
        seasonal + "|-|3|Seasonal|0|-",
        a + "|" + Job() + "|4|A|0|-",
        c + "|" + Job() + "|1|C renamed|2|6",
    };
    EXPECT_EQ(
        Rows("SELECT FieldID,JobID,Sequence,Name,Type,Special FROM Fields WHERE FieldSet=2 AND Name<>'New' "
             "AND (JobID IS NULL OR JobID=" +
             Job() + ") ORDER BY FieldID"),
        expected);
    // New is checked apart from the others because its key is given out during the save and cannot
    // be written into the expected texts.
    EXPECT_EQ(Rows("SELECT JobID,Sequence FROM Fields WHERE Name='New' AND JobID=" + Job()),
              QStringList{Job() + "|2"});
    // The held list was read back: the new field has its key, every field its place.
    const DetailsFields& held = document->GetDetailsSetup().folderFields;
    // The list that is read back is ordered by scope first and by place within the scope, so
    // Common and Seasonal lead although C came first in the edited list.
    EXPECT_EQ(Describe(held).join(QLatin1Char(' ')).toStdString(),
              "Common/0/0/0 Seasonal/1/0/0 C renamed/2/2/6 New/2/0/0 A/2/0/0");
    EXPECT_FALSE(held.GetFieldByName(QStringLiteral("New")).key.isEmpty());

    // A field of a season removed from the list keeps its row; a job field loses it.
    DetailsFields shorter;
    shorter.Add(held.GetFieldByName(QStringLiteral("Common")));
    shorter.Add(held.GetFieldByName(QStringLiteral("A")));
    document->SetFolderFields(shorter);
    // A is the only counted field left and becomes 1. Seasonal is not in the list, so it keeps the
    // 3 from the save before.
    EXPECT_EQ(Rows("SELECT Name,Sequence FROM Fields WHERE FieldSet=2 AND (JobID IS NULL OR JobID=" + Job() +
                   ") ORDER BY FieldID"),
              (QStringList{"Common|5", "Seasonal|3", "A|1"}));
}

TEST_F(DetailFieldsTest, AFailedSaveRollsBackAndKeepsTheHeldList)
{
    OpenJob();
    const QByteArray job = "NULL,NULL,NULL," + Job();
    const QString a = InsertField(job, 5, 1, QStringLiteral("A"));
    const QString b = InsertField(job, 5, 2, QStringLiteral("B"));
    const QStringList before = Describe(document->GetDetailsSetup().familyFields);

    DetailsFields edited;
    // This list leaves out A and moves B to the front, so a save that went through would delete
    // one row and renumber the other.
    edited.Add(MakeField(2, b, QStringLiteral("B")));
    edited.Add(MakeField(2, QString(), QString(65, QLatin1Char('x')))); // longer than a Name can be
    EXPECT_THROW(document->SetFamilyFields(edited), sql::MySql::Error);

    // Work left over from the failed save would show here as a missing A or as B with place 1.
    EXPECT_EQ(Rows("SELECT FieldID,Sequence FROM Fields WHERE JobID=" + Job() + " ORDER BY FieldID"),
              (QStringList{a + "|1", b + "|2"}));
    EXPECT_EQ(Describe(document->GetDetailsSetup().familyFields), before);
}

TEST_F(DetailFieldsTest, OnlyTheJobScopeIsWritten)
{
    // The first two cases name a job as well and are still refused, so a season or an account
    // alone is enough to stop the save. The last one has no scope at all.
    const struct
    {
        int32_t season, workspace, account, job;
        const char* message;
    } cases[] = {
        {7, 0, 0, 1, "CTheDocumentSQL::SaveDetailFields() - season, workspace or account specified"},
        {0, 0, 4, 1, "CTheDocumentSQL::SaveDetailFields() - season, workspace or account specified"},
        {0, 0, 0, 0, "CTheDocumentSQL::SaveDetailFields() - job not specified"},
    };
    DetailsFields fields;
    fields.Add(MakeField(2, QString(), QStringLiteral("New")));
    const int rows = Count("SELECT COUNT(*) FROM Fields");
    for (const auto& c : cases)
    {
        try
        {
            document->SaveDetailFields(fields, 3, c.season, c.workspace, c.account, c.job);
            // Reached only when the call did not throw.
            ADD_FAILURE() << c.message;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // No job open: the slot refuses the same way.
    EXPECT_THROW(document->SetFileFields(fields), std::invalid_argument);
    // The count is compared with the one taken before the loop, so a refused save must not have
    // inserted anything first.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fields"), rows);
}

TEST_F(DetailFieldsTest, TagSetsKeepTheirTextsAndTheDefaultsKeepNoRow)
{
    OpenJob();
    const DetailsSetup& loaded = document->GetDetailsSetup();
    // A job without a tag row has every part on its default.
    for (int part = 0; part < DetailsTags::kPartCount; ++part)
        EXPECT_TRUE(loaded.folderTags[part].useDefault) << part;

    DetailsTags tags = loaded.folderTags;
    // Parts 1, 2 and 4 get texts of their own, and 0 and 3 stay on their defaults. The quotes and
    // the statement text have to arrive in the table as plain characters.
    tags[1] = {false, QStringLiteral("O'Brien's class")};
    tags[2] = {false, QStringLiteral("'; DROP TABLE Fields; --")};
    tags[4] = {false, QString()};
    document->SetFolderTagSet(tags);
    // Part 1 is stored as Code, 2 as CodeMatching, 3 as CodeSorting and 4 as CodeFriendly. A part
    // on its default is stored as NULL, shown as a dash, while the empty text of part 4 is stored
    // as an empty string; that difference is what lets the two be told apart on reading.
    EXPECT_EQ(Rows("SELECT Type,Code,CodeMatching,CodeSorting,CodeFriendly FROM AsTags WHERE JobID=" + Job()),
              QStringList{"2|O'Brien's class|'; DROP TABLE Fields; --|-|"});
    EXPECT_TRUE(document->GetDetailsSetup().folderTags == tags);

    // Read back, the code fills the first two parts.
    auto fresh = Reopened();
    const DetailsTags& read = fresh->GetDetailsSetup().folderTags;
    for (int part : {0, 1})
        EXPECT_EQ(read[part].text, QStringLiteral("O'Brien's class")) << part;
    EXPECT_EQ(read[2].text, QStringLiteral("'; DROP TABLE Fields; --"));
    EXPECT_TRUE(read[3].useDefault);
    // An empty text chosen on purpose must not turn back into the default.
    EXPECT_FALSE(read[4].useDefault);
    EXPECT_TRUE(fresh->GetDetailsSetup().familyTags[1].useDefault); // a kind without a row

    // Back to the defaults: the job keeps no row for the kind.
    document->SetFolderTagSet(fresh->GetDetailsSetup().familyTags);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AsTags WHERE JobID=" + Job()), 0);
}

TEST_F(DetailFieldsTest, TheDialogStoresWhatChangedWithItsEvents)
{
    OpenJob();
    InsertField("NULL,NULL,NULL," + Job(), 2, 1, QStringLiteral("Teacher"));
    // Loads the setup now, so that the statement counts taken further down do not include the
    // loading.
    document->GetDetailsSetup();
    // The dialog is static and its callback refers to local variables of this test, so it has to
    // be removed however the test ends, or a later call would reach variables that are gone.
    struct Reset
    {
        ~Reset() { CTheDocumentSQL::SetDetailsFieldsDialog({}); }
    } reset;
    EXPECT_FALSE(document->EditDetailsSetup(nullptr)); // no dialog installed

    // These two steer the callback: edit changes the setup it is given, and confirm is the answer
    // it returns.
    std::function<void(DetailsSetup&)> edit;
    bool confirm = false;
    CTheDocumentSQL::SetDetailsFieldsDialog(
        [&](QWidget*, DetailsSetup& setup)
        {
            if (edit)
                edit(setup);
            return confirm;
        });
    const auto prepared = counting->prepared.size();
    const int executed = StatementsExecuted();
    for (const bool ok : {false, true}) // cancelled, then confirmed unchanged
    {
        confirm = ok;
        EXPECT_EQ(document->EditDetailsSetup(nullptr), ok);
        EXPECT_TRUE(TakeEvents().isEmpty());
    }
    // Neither cancelling nor confirming an unchanged setup may prepare or execute a statement.
    EXPECT_EQ(counting->prepared.size(), prepared);
    EXPECT_EQ(StatementsExecuted(), executed);

    edit = [](DetailsSetup& setup)
    {
        setup.folderFields.Add(MakeField(2, QString(), QStringLiteral("Room")));
        setup.familyTags[1] = {false, QStringLiteral("Fam")};
    };
    EXPECT_TRUE(document->EditDetailsSetup(nullptr));
    // Each changed kind sends its own event, fields before tags, followed by one general event for
    // fields and one for tags.
    EXPECT_EQ(TakeEvents(), (QStringList{"DetailFoldersFieldsChangedEvent", "DetailFamiliesTagsChangedEvent",
                                         "DetailFieldsChangedEvent", "DetailTagsChangedEvent"}));
    // Room had no key and was added behind Teacher, so it is inserted with place 2.
    EXPECT_EQ(Rows("SELECT Name,Sequence FROM Fields WHERE JobID=" + Job() + " ORDER BY Sequence"),
              (QStringList{"Teacher|1", "Room|2"}));
    EXPECT_EQ(Scalar("SELECT Code FROM AsTags WHERE Type=5 AND JobID=" + Job()), QStringLiteral("Fam"));
}
} // namespace
