// Matches of a database job on the real server: the cache loaded from Images and ImageMatches,
// single-row writes, primary uniqueness, per-object lists, batched flushes with bound
// statements, and the moves and slides as a table of cases.
#include "MatchesTestSupport.h"
#include "SubjectsTestSupport.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"

#include <QRegularExpression>

namespace
{

/// Rows written as letters: a letter is a subject (A is subject 1, B 2 ...), "-" no target;
/// "*" after it a locked row, "!" a primary one.
class MatchesTest : public SubjectsDatabaseTest
{
protected:
    void SetUp() override
    {
        SubjectsDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // The base fixture's back end is dropped, and the one made here takes its place on the
        // same job and owner.
        document.reset();
        matches = std::make_unique<MatchesBackEnd>(counting, owner.get());
        matches->SetJob(jobId, QStringLiteral("matches"));
    }
    void TearDown() override
    {
        matches.reset();
        // The option is global and one kind of move case switches it on; left on, it would change
        // how later tests match images.
        GetOptions().matchTableSlide = false;
        SubjectsDatabaseTest::TearDown();
    }

    // The row is written past the back end, so the tests create their images before the first call
    // that needs the match cache.
    ObjectID NewImage(int type, int number)
    {
        Run("INSERT INTO Images (JobID,Type,Number) VALUES (" + Job() + "," + QByteArray::number(type) + "," +
            QByteArray::number(number) + ")");
        return ObjectID(QString::number(connection->LastInsertId()));
    }
    // Takes a capital letter: A gives subject 1, D gives 4 and S gives 19.
    static ObjectID Subject(QChar letter) { return ObjectID(QString::number(letter.unicode() - 'A' + 1)); }

    /// Makes the individual images of the rows, written through a back end of their own.
    ObjectIDList SetRows(const QString& rows)
    {
        ObjectIDList ids;
        // A separate back end writes the rows, so the one under test starts without cached matches
        // and has to load them from the database.
        MatchesBackEnd writer(counting, nullptr);
        writer.SetJob(jobId, QStringLiteral("matches"));
        const QStringList tokens = rows.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // All images are made before the first match call, so the writer's cache is loaded with
        // the whole table.
        for (int i = 0; i < tokens.size(); ++i)
            ids.append(NewImage(IndividualImageType, i + 1));
        for (int i = 0; i < tokens.size(); ++i)
        {
            const QString& token = tokens[i];
            // The target comes before the flags, because a flag on an unmatched row is not stored
            // and would be lost with the writer. For the same reason "-*" cannot be set up this
            // way.
            if (token[0] != QLatin1Char('-'))
                writer.MatchImageToSubject(ids[i], Subject(token[0]));
            if (token.contains(QLatin1Char('*')))
                writer.SetMatchLocked(ids[i], true);
            // Setting a primary image clears the flag on other images of the same subject, so of
            // several "!" on one letter only the last survives.
            if (token.contains(QLatin1Char('!')))
                writer.SetMatchPrimary(ids[i], true);
        }
        return ids;
    }
    QString Rows(CTheDocumentSQL& from)
    {
        QStringList tokens;
        for (const MatchRow& row : from.GetMatchRows())
        {
            // The reverse of Subject: id 1 gives A again. Any kind other than a subject prints as
            // "-", so a row with miscellaneous text looks unmatched here and needs a check of its
            // own.
            QString token = row.kind == 2 ? QString(QChar(char16_t('A' + row.objectId.Text().toInt() - 1)))
                                          : QStringLiteral("-");
            // Bit 0 is the lock and bit 15 the primary flag. The lock is written first, so a row
            // with both reads "A*!".
            if (row.flags & 1u)
                token += QLatin1Char('*');
            if (row.flags & (1u << 15))
                token += QLatin1Char('!');
            tokens << token;
        }
        return tokens.join(QLatin1Char(' '));
    }
    /// The match events since the last call, each row named by its position ("r0" ...).
    QStringList MatchEvents(const ObjectIDList& ids)
    {
        // Only events of matching are kept; others, such as those a move may cause by adding an
        // image, are dropped when the list is cleared.
        QStringList named;
        for (const QString& name : events.names)
            if (name.startsWith(QLatin1String("Match")) || name.startsWith(QLatin1String("Unmatching")))
                named << name;
        events.names.clear();
        Q_UNUSED(ids);
        return named;
    }

    // The deferred writer runs only when a test flushes it, which keeps the pending counts
    // predictable.
    StillTimer timer;
    std::unique_ptr<MatchesBackEnd> matches;
};

TEST_F(MatchesTest, LoadReadsEveryImageAndTakesTheSubjectBeforeTheFolder)
{
    const ObjectID plain = NewImage(IndividualImageType, 1);
    const ObjectID both = NewImage(IndividualImageType, 2);
    const ObjectID misc = NewImage(GroupImageType, 1);
    // The row names subject 7 and folder 9 at once. The load keeps the subject, so asking for the
    // folder further down throws.
    Run("INSERT INTO ImageMatches (ImageID,IsLocked,IsPrimary,SubjectID,FolderID) VALUES (" +
        both.Text().toLatin1() + ",1,1,7,9)");
    Run("INSERT INTO ImageMatches (ImageID,Miscellaneous) VALUES (" + misc.Text().toLatin1() +
        ",'a, \"b\"')");
    // This image has no ImageMatches row at all and still has to be known, with every question
    // answered false.
    EXPECT_FALSE(matches->IsMatched(plain));
    EXPECT_FALSE(matches->IsMatchLocked(plain));
    EXPECT_FALSE(matches->IsMatchPrimary(plain));
    EXPECT_TRUE(matches->IsMatchedToSubject(both));
    EXPECT_EQ(matches->GetMatchedSubject(both).Text(), QStringLiteral("7"));
    EXPECT_TRUE(matches->IsMatchLocked(both) && matches->IsMatchPrimary(both));
    EXPECT_THROW(matches->GetMatchedFolder(both), CMyException);
    EXPECT_EQ(matches->GetMatchMiscText(misc), QStringLiteral("a, \"b\""));
    EXPECT_EQ(matches->GetSubjectMatches(ObjectID("7")), ObjectIDList{both});
    // Three images were made, but the table holds only the two individual ones. The group image
    // can be matched, yet it has no row in it.
    EXPECT_EQ(matches->GetMatchRows().size(), 2);
    EXPECT_TRUE(matches->IsImageInMatchTable(plain));
    EXPECT_FALSE(matches->IsImageInMatchTable(misc));
}

TEST_F(MatchesTest, ALockOnAnUnmatchedRowStaysInTheCacheOnlyAndMatchingByNumberClearsIt)
{
    const ObjectIDList ids = SetRows(QStringLiteral("- -"));
    matches->SetMatchLocked(ids[0], true);
    EXPECT_TRUE(matches->IsMatchLocked(ids[0]));
    // An empty cache shows what the database holds: the lock was never written there.
    MatchesBackEnd reread(counting, nullptr);
    reread.SetJob(jobId, QStringLiteral("matches"));
    EXPECT_FALSE(reread.IsMatchLocked(ids[0]));

    matches->SetMatchLocked(ids[1], true);
    matches->MatchImageToSubject(ids[1], ObjectID("3"));
    EXPECT_TRUE(matches->IsMatchLocked(ids[1])); // by image id: kept
    // The argument is an image number and not an id; number 2 is the second row made by SetRows.
    matches->MatchImageNumberToSubject(2, ObjectID("4"));
    EXPECT_FALSE(matches->IsMatchLocked(ids[1])); // by number: cleared
    EXPECT_EQ(Scalar("SELECT SubjectID FROM ImageMatches WHERE ImageID=" + ids[1].Text().toLatin1()),
              QStringLiteral("4"));
    // The job has only the numbers 1 and 2. An unknown number throws; no image is made for it.
    EXPECT_THROW(matches->MatchImageNumberToSubject(3, ObjectID("4")), std::out_of_range);
}

TEST_F(MatchesTest, OneObjectHasAtMostOnePrimaryImage)
{
    const ObjectIDList ids = SetRows(QStringLiteral("A A! A B!"));
    events.names.clear();
    matches->SetMatchPrimary(ids[0], true);
    EXPECT_EQ(Rows(*matches), QStringLiteral("A! A A B!"));
    // Two events, one for the row that lost the flag and one for the row that gained it. The
    // primary image of B belongs to another subject and stays.
    EXPECT_EQ(events.names, (QStringList{"MatchChangedEvent", "MatchChangedEvent"}));
    events.names.clear();
    matches->SetMatchPrimary(ids[0], true);
    // Setting a flag that is already set changes nothing and so fires nothing.
    EXPECT_TRUE(events.names.isEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMatches WHERE IsPrimary=1 AND SubjectID=1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMatches WHERE IsPrimary=1 AND SubjectID=2"), 1);
    // A miscellaneous row has no object: it clears nothing.
    matches->MatchImageToMisc(ids[1], QStringLiteral("x"));
    matches->MatchImageToMisc(ids[2], QStringLiteral("x"));
    // With no object to share, both rows may be primary at the same time.
    matches->SetMatchPrimary(ids[1], true);
    matches->SetMatchPrimary(ids[2], true);
    EXPECT_TRUE(matches->IsMatchPrimary(ids[1]) && matches->IsMatchPrimary(ids[2]));
    matches->ClearSubjectPrimaryImage(ObjectID("1"));
    EXPECT_FALSE(matches->IsMatchPrimary(ids[0]));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMatches WHERE IsPrimary=1 AND SubjectID=1"), 0);
}

TEST_F(MatchesTest, SubjectImagesAreInNumberOrderThenByImageIdWithSummaryAndPrimary)
{
    // The images are created in an order that differs from their numbers, so a list in id order
    // would fail the comparison below.
    const ObjectID third = NewImage(IndividualImageType, 3);
    const ObjectID group = NewImage(GroupImageType, 1);
    const ObjectID first = NewImage(IndividualImageType, 1);
    for (const ObjectID& image : {third, group, first})
        matches->MatchImageToSubject(image, ObjectID("5"));
    // The group image and the first individual image both have number 1; the group image was
    // inserted earlier, so its lower id decides.
    EXPECT_EQ(matches->GetSubjectMatches(ObjectID("5")), (ObjectIDList{group, first, third}));
    matches->SetMatchPrimary(group, true);
    const MatchSummary summary = matches->GetSubjectMatchSummary(ObjectID("5"));
    EXPECT_EQ(summary.count, 3);
    EXPECT_TRUE(summary.primary);
    EXPECT_EQ(matches->GetSubjectPrimaryImage(ObjectID("5")), group);
    EXPECT_TRUE(matches->SubjectHasImages(ObjectID("5")));
    matches->Unmatch(first);
    EXPECT_EQ(matches->GetSubjectMatches(ObjectID("5")), (ObjectIDList{group, third}));
}

TEST_F(MatchesTest, UnmatchAllFiresForEveryIndividualImage)
{
    SetRows(QStringLiteral("A - B"));
    events.names.clear();
    matches->UnmatchAll();
    // Three of each for three images: the unmatched middle row is reported like the others.
    EXPECT_EQ(events.names.count(QStringLiteral("UnmatchingWithEvent")), 3);
    EXPECT_EQ(events.names.count(QStringLiteral("MatchChangedEvent")), 3);
    // ImageMatches is tied to a job only through its image, hence the join.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMatches JOIN Images USING (ImageID) WHERE JobID=" + Job()), 0);
}

TEST_F(MatchesTest, FortyQueuedRowsFlushAsThirtyTwoThenEightThroughBoundStatements)
{
    QStringList rows;
    // Thirty-nine matched rows and an empty last one: the move fills that row, so all 40 rows
    // change and no image has to be added.
    for (int i = 0; i < 39; ++i)
        rows << QStringLiteral("A");
    rows << QStringLiteral("-");
    const ObjectIDList ids = SetRows(rows.join(QLatin1Char(' ')));
    matches->MatchImageToMisc(ids[5], QStringLiteral("it's, \"quoted\""));
    // Cleared after the setup, so that the checks on statement texts below see only what the move
    // and its flushes send.
    counting->prepared.clear();
    counting->executed.clear();
    matches->MoveMatchesRight(ids[0]); // row 0 loses its target, rows 1..39 take one each
    EXPECT_EQ(matches->PendingMatchCount(), 40u);
    // One call writes at most 32 rows and returns true while some are left: 40 less 32 leaves 8.
    // The second call writes those and returns false.
    EXPECT_TRUE(matches->FlushPendingMatches());
    EXPECT_EQ(matches->PendingMatchCount(), 8u);
    EXPECT_FALSE(matches->FlushPendingMatches());
    EXPECT_EQ(matches->PendingMatchCount(), 0u);
    // The row that lost its target must have its record deleted and not stored empty, which leaves
    // 39 of 40.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMatches JOIN Images USING (ImageID) WHERE JobID=" + Job()),
              39);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ImageMatches WHERE ImageID=" + ids[0].Text().toLatin1()),
              QStringLiteral("0"));
    // No id or value in any statement text: every one is bound.
    for (const QByteArray& text : counting->prepared)
        EXPECT_FALSE(QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral("\\d{3,}"))))
            << text.constData();
    // Statements run directly, without bound values, must not touch ImageMatches.
    EXPECT_TRUE(counting->executed.empty() ||
                std::none_of(counting->executed.begin(), counting->executed.end(),
                             [](const QByteArray& text) { return text.contains("ImageMatches"); }));
    MatchesBackEnd reread(counting, nullptr);
    reread.SetJob(jobId, QStringLiteral("matches"));
    EXPECT_EQ(Rows(reread), Rows(*matches));
    // The text was on row 5 and moved one row down. It is compared separately because Rows prints
    // such a row as "-".
    EXPECT_EQ(reread.GetMatchMiscText(ids[6]), QStringLiteral("it's, \"quoted\""));
}

// ---- The moves and slides

struct MoveCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* rows;
    const char* command; // MoveRight, MoveLeft, SlideRight, SlideLeft, or MatchSlide:<letter>
    int selected;        // the selected row; -1: no selection (empty key)
    // Not read for the MatchSlide cases, which have no update test.
    bool enabled;        // the command's update test
    // The rows as the cache shows them, including flags on rows without a target, which the
    // database does not keep.
    const char* after;
    const char* events; // the match events, "" when none
};

class MatchMoveTest : public MatchesTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(MatchMoveTest, MovesTargetsAndKeepsFlagsWithTheirRows)
{
    const MoveCase& c = GetParam();
    const ObjectIDList ids = SetRows(QString::fromLatin1(c.rows));
    // Without a selection the key is empty, which the commands take as a case of its own: MoveLeft
    // accepts it and MoveRight refuses it.
    const ObjectID key = c.selected < 0 ? ObjectID() : ids[c.selected];
    const QString command = QString::fromLatin1(c.command);
    events.names.clear();
    if (command == QLatin1String("MoveRight"))
    {
        EXPECT_EQ(matches->CanMoveMatchesRight(key), c.enabled);
        matches->MoveMatchesRight(key);
    }
    else if (command == QLatin1String("MoveLeft"))
    {
        EXPECT_EQ(matches->CanMoveMatchesLeft(key), c.enabled);
        matches->MoveMatchesLeft(key);
    }
    else if (command == QLatin1String("SlideRight"))
    {
        EXPECT_EQ(matches->CanSlideMatchesRight(key), c.enabled);
        matches->SlideMatchesRight(key);
    }
    else if (command == QLatin1String("SlideLeft"))
    {
        EXPECT_EQ(matches->CanSlideMatchesLeft(key), c.enabled);
        matches->SlideMatchesLeft(key);
    }
    else
    {
        // With this option, matching a locked row that has a target inserts a new row before it
        // instead of replacing the target: "X*" becomes "S X*".
        GetOptions().matchTableSlide = true;
        // In a MatchSlide case, -1 stands for a group image outside the table and not for an empty
        // key. It gets a target by SQL, so it is a matched image that is matched again.
        const ObjectID target = c.selected < 0 ? NewImage(GroupImageType, 1) : key;
        if (c.selected < 0)
            Run("INSERT INTO ImageMatches (ImageID,SubjectID) VALUES (" + target.Text().toLatin1() + ",3)");
        // The last character of the command names the subject, so "MatchSlide:S" matches to
        // subject 19.
        matches->MatchImageToSubject(target, Subject(command.back()));
    }
    EXPECT_EQ(Rows(*matches), QString::fromLatin1(c.after));
    EXPECT_EQ(MatchEvents(ids).join(QLatin1Char(' ')), QString::fromLatin1(c.events));
    // Written by the deferred writer: after the flush a fresh back end reads the same targets.
    matches->FlushDeferredWrites();
    MatchesBackEnd reread(counting, nullptr);
    reread.SetJob(jobId, QStringLiteral("matches"));
    // The stored rows are compared with the expected text after its flags on empty rows are
    // removed: "-! A" is expected back as "- A".
    QString stored = Rows(reread);
    QString expected = QString::fromLatin1(c.after);
    // A lock or primary flag of an unmatched row is not stored.
    expected.replace(QRegularExpression(QStringLiteral("-[*!]+")), QStringLiteral("-"));
    EXPECT_EQ(stored, expected);
}

// The changed events count rows that existed before the command. "A B D" moved right gives three,
// and none for the image added at the end; with an empty fourth row already there it gives four. A
// slide takes the whole run around the selected row: in "- A B D -" row 2 moves A, B and D
// together, and the empty row at the far end is not reported. An enabled command fires its moving
// and moved events even when no target changes, while a refused one fires nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchMoveTest,
    ::testing::Values(
        MoveCase{"MoveRightFillsTheFirstEmptyRow", "A B D -", "MoveRight", 0, true, "- A B D",
                 "MatchMovingEvent MatchChangedEvent MatchChangedEvent MatchChangedEvent MatchChangedEvent "
                 "MatchMovedEvent"},
        MoveCase{"MoveRightAddsAnImageAtTheEnd", "A B D", "MoveRight", 0, true, "- A B D",
                 "MatchMovingEvent MatchChangedEvent MatchChangedEvent MatchChangedEvent MatchMovedEvent"},
        MoveCase{"MoveRightAddsAnImageBeforeALockedRow", "A B L*", "MoveRight", 0, true, "- A B L*",
                 "MatchMovingEvent MatchChangedEvent MatchChangedEvent MatchMovedEvent"},
        MoveCase{"MoveRightOnAnUnmatchedRowChangesNothing", "- A", "MoveRight", 0, true, "- A",
                 "MatchMovingEvent MatchChangedEvent MatchMovedEvent"},
        MoveCase{"MoveRightOnALockedRowIsRefused", "A* B", "MoveRight", 0, false, "A* B", ""},
        MoveCase{"MoveLeftOnTheFirstRowIsRefused", "A B", "MoveLeft", 0, false, "A B", ""},
        MoveCase{"MoveLeftBehindALockedRowIsRefused", "A* B", "MoveLeft", 1, false, "A* B", ""},
        MoveCase{"SlideLeftMovesTheRunToTheFront", "- A B D -", "SlideLeft", 2, true, "A B D - -",
                 "MatchMovingEvent MatchChangedEvent MatchChangedEvent MatchChangedEvent MatchChangedEvent "
                 "MatchMovedEvent"},
        MoveCase{"SlideRightMovesTheRunToTheEnd", "- A B D -", "SlideRight", 2, true, "- - A B D",
                 "MatchMovingEvent MatchChangedEvent MatchChangedEvent MatchChangedEvent MatchChangedEvent "
                 "MatchMovedEvent"},
        MoveCase{"APrimaryFlagStaysWithItsRow", "A! -", "MoveRight", 0, true, "-! A",
                 "MatchMovingEvent MatchChangedEvent MatchChangedEvent MatchMovedEvent"},
        MoveCase{"MatchSlideInsertsBeforeAMatchedLockedRow", "X*", "MatchSlide:S", 0, true, "S X*",
                 "MatchMovingEvent MatchMovedEvent"},
        MoveCase{"NoSelectionMovesTheLastRunLeft", "A B", "MoveLeft", -1, true, "A B -",
                 "MatchMovingEvent MatchChangedEvent MatchChangedEvent MatchMovedEvent"},
        MoveCase{"NoSelectionRefusesMoveRight", "A B", "MoveRight", -1, false, "A B", ""},
        MoveCase{"MatchSlideOntoAGroupImageChangesNothing", "A", "MatchSlide:S", -1, true, "A",
                 "MatchMovingEvent MatchMovedEvent"}),
    [](const auto& test) { return std::string(test.param.name); });

// A group image has an id but no position in the table, so there is nothing to move from; running
// a slide regardless must be silent too.
TEST_F(MatchesTest, UpdateTestsAnswerFalseForAnImageOutsideTheTable)
{
    SetRows(QStringLiteral("A B"));
    const ObjectID group = NewImage(GroupImageType, 1);
    EXPECT_FALSE(matches->CanMoveMatchesLeft(group));
    EXPECT_FALSE(matches->CanMoveMatchesRight(group));
    EXPECT_FALSE(matches->CanSlideMatchesLeft(group));
    EXPECT_FALSE(matches->CanSlideMatchesRight(group));
    events.names.clear();
    matches->SlideMatchesLeft(group);
    EXPECT_TRUE(events.names.isEmpty());
}

TEST_F(MatchesTest, BlankImagesWithoutPictureAreRemovedUnlessMatched)
{
    const ObjectIDList ids = SetRows(QStringLiteral("- A -"));
    // A thumbnail is enough to count as a picture, so this row is unmatched but not blank.
    Run("INSERT INTO ImageBitmaps (ImageID,Thumbnail) VALUES (" + ids[2].Text().toLatin1() + ",'x')");
    EXPECT_FALSE(matches->RemoveBlankMatch(ids[1])); // matched
    EXPECT_FALSE(matches->RemoveBlankMatch(ids[2])); // has a picture
    EXPECT_TRUE(matches->RemoveBlankMatch(ids[0]));
    EXPECT_EQ(Rows(*matches), QStringLiteral("A -"));
    matches->RemoveAllBlankMatches(); // the matched blank goes too
    // The row left is the third image, kept by its thumbnail although it has no target.
    EXPECT_EQ(Rows(*matches), QStringLiteral("-"));
}

} // namespace

namespace
{
TEST_F(MatchesTest, ExportSetTakesFoldersAndSubjectsLessTheExcludedAndNamesThoseWithoutImages)
{
    Run("INSERT INTO Folders (JobID,Name) VALUES (" + Job() + ",'F')");
    const ObjectID folder(QString::number(connection->LastInsertId()));
    // The first subject lies in the folder and the other two at the top level, given by an empty
    // folder id.
    const ObjectID a = matches->AddEmptySubject(folder, 0);
    const ObjectID b = matches->AddEmptySubject({}, 0);
    const ObjectID c = matches->AddEmptySubject({}, 0);
    const ObjectIDList ids = SetRows(QStringLiteral("-"));
    // Only b gets an image, so a is the one to be named as having none.
    matches->MatchImageToSubject(ids[0], b);

    // The empty folder id stands for the top level and takes in the subjects of the folders below
    // it. The subject c has no image either, but being excluded it is not named.
    SubjectSelection all = matches->CollectExportSubjects({ObjectID()}, {}, {}, {c});
    EXPECT_EQ(all.subjects, (ObjectIDList{a, b}));
    EXPECT_EQ(all.withoutImages, ObjectIDList{a});
    // The folder brings a and the subject list brings b; the ids that do not exist are passed over
    // without an error.
    SubjectSelection some =
        matches->CollectExportSubjects({folder, ObjectID("999999")}, {}, {b, ObjectID("888888")}, {});
    EXPECT_EQ(some.subjects, (ObjectIDList{a, b}));
    // Excluding the folder removes a, which was reached through the top level, and the excluded
    // subjects remove the other two.
    SubjectSelection none = matches->CollectExportSubjects({ObjectID()}, {folder}, {}, {b, c});
    EXPECT_TRUE(none.subjects.isEmpty());
}
} // namespace
