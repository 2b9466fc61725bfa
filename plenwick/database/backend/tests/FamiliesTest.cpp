// The family sets and families of a database job against the server: sets and moves between
// them, records, GIDs and keys, labels, the ID lookup, members with the one responsible member,
// home folders and folder links with their events, and the reads answered from the caches.
#include "DetailsTestSupport.h"

#include "plenwick/document/DocumentEvents.h"

namespace
{
// The literals are UTF-8 while a Variant holds its text as UTF-16, so the text goes through
// QString on the way.
Variant TextValue(const char* text)
{
    return Variant(QString::fromUtf8(text).toStdU16String());
}

// Fixture for the family tests. TakeEvents hands over the names of the events since its last call,
// while the extra recorder held here keeps which family and folder the family-folder events were
// about.
class FamiliesTest : public DetailsDatabaseTest
{
protected:
    void SetUp() override
    {
        DetailsDatabaseTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so this one has to ask for
        // it. Without the check the job would be opened in a test that is already skipped.
        if (IsSkipped())
            return;
        OpenJob();
        // The family and folder of each family-folder event.
        links.describe = testsupport::EventsOf<FamilyFolderEvent>(
            [](const FamilyFolderEvent& link)
            { return link.family.Text() + QLatin1Char('/') + link.folder.Text(); });
        // An event that carries no folder leaves nothing after the slash, so a family 5 that loses
        // its home folder is recorded as "5/".
        owner->Connect(&links);
    }
    void TearDown() override
    {
        // owner is null when SetUp stopped at a skip. The recorder is a member of this fixture, so
        // it is taken off before the base class tears down what the job was opened with.
        if (owner)
            owner->Disconnect(&links);
        DetailsDatabaseTest::TearDown();
    }
    // The id as bytes to paste into the SQL of Scalar, Rows and Count. Ids are digits and need no
    // quotes, but a null id has an empty text and would leave the statement incomplete.
    QByteArray Id(const ObjectID& id) const { return id.Text().toUtf8(); }

    testsupport::EventRecorder links;
};

// Answers are asked of two back ends: the document, whose caches have to follow its own changes,
// and a reopened one that has to read the stored rows. A difference between them points to a cache
// that was not updated or a change that was not stored.
TEST_F(FamiliesTest, FamilySetsAndMovesBetweenThem)
{
    const ObjectID a = document->AddFamilySet(QStringLiteral("Set A"));
    const ObjectID b = document->AddFamilySet(QStringLiteral("Set B"));
    // TakeEvents also empties the list, so a later check sees only what happened since the call
    // before it.
    EXPECT_EQ(TakeEvents(), (QStringList{"AddFamilySetEvent", "AddFamilySetEvent"}));
    // The back end makes the key itself when the set is added. The cached key, the stored column
    // and the lookup by key have to agree, and an unknown key finds the null id.
    const QString key = document->GetFamilySetKey(a);
    EXPECT_EQ(key.size(), 8);
    EXPECT_EQ(Scalar("SELECT FamilySetKey FROM FamilySets WHERE FamilySetID=" + Id(a)), key);
    EXPECT_EQ(document->FindFamilySetByKey(key), a);
    EXPECT_EQ(document->FindFamilySetByKey(QStringLiteral("NOSUCH22")), ObjectID());
    // Ids without a set answer empty texts and are not listed.
    EXPECT_EQ(document->GetFamilySetName(ObjectID("424242")), QString());
    EXPECT_EQ(document->GetFamilySetName(ObjectID()), QString());
    EXPECT_EQ(document->GetFamilySets(), (ObjectIDList{a, b}));

    // One starts in set A and Two in no set. A null set id is a proper question to
    // GetFamilySetFamilies: it asks for the families without a set.
    const ObjectID f1 = document->AddFamily(a, ObjectID(), QStringLiteral("One"), DetailsValues());
    const ObjectID f2 = document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Two"), DetailsValues());
    EXPECT_EQ(document->GetFamilySetFamilies(a), ObjectIDList{f1});
    EXPECT_EQ(document->GetFamilySetFamilies(ObjectID()), ObjectIDList{f2});
    TakeEvents();

    // The rows build on each other, so their order matters. One is in A at the start: moving it to
    // A fires nothing, moving it to B empties A, then Two goes from no set to A, and last One
    // leaves B for no set. The three lists give the full contents of A, B and no set after the
    // move.
    const struct
    {
        ObjectID family, to;
        QStringList events;
        ObjectIDList inA, inB, inNone;
    } moves[] = {
        {f1, a, {}, {f1}, {}, {f2}},
        {f1, b, {"MoveFamilyEvent", "FamilyEvent"}, {}, {f1}, {f2}},
        {f2, a, {"MoveFamilyEvent", "FamilyEvent"}, {f2}, {f1}, {}},
        {f1, ObjectID(), {"MoveFamilyEvent", "FamilyEvent"}, {f2}, {}, {f1}},
    };
    for (const auto& move : moves)
    {
        document->MoveFamilyToSet(move.family, move.to);
        EXPECT_EQ(TakeEvents(), move.events);
        // The set of a family just moved must come from the cache, so the count of statements is
        // taken before the question and compared right after it. The lists asked next may read
        // from the server.
        const int executed = StatementsExecuted();
        EXPECT_EQ(document->GetFamilyFamilySet(move.family), move.to);
        EXPECT_EQ(StatementsExecuted(), executed);
        EXPECT_EQ(document->GetFamilySetFamilies(a), move.inA);
        EXPECT_EQ(document->GetFamilySetFamilies(b), move.inB);
        EXPECT_EQ(document->GetFamilySetFamilies(ObjectID()), move.inNone);
        // A new back end in every round shows that the move was stored at once and not only noted
        // in the document's caches.
        auto fresh = Reopened();
        EXPECT_EQ(fresh->GetFamilySetFamilies(a), move.inA);
        EXPECT_EQ(fresh->GetFamilySetFamilies(ObjectID()), move.inNone);
    }

    // The apostrophe would end an SQL text early if the name were pasted into the statement as it
    // is.
    document->RenameFamilySet(b, QStringLiteral("Set B'"));
    EXPECT_EQ(TakeEvents(), QStringList{"RenameFamilySetEvent"});
    EXPECT_EQ(Reopened()->GetFamilySetName(b), QStringLiteral("Set B'"));
    // The new key is returned to the caller and stored, but unlike a rename it is not announced by
    // any event.
    const QString renewed = document->RenewFamilySetKey(b);
    EXPECT_TRUE(TakeEvents().isEmpty());
    EXPECT_EQ(Reopened()->GetFamilySetKey(b), renewed);

    // Deleting a set: only its own event; its former families have no set.
    document->DeleteFamilySet(a);
    EXPECT_EQ(TakeEvents(), QStringList{"RemoveFamilySetEvent"});
    EXPECT_EQ(document->GetFamilySets(), ObjectIDList{b});
    // Two was in A when the set was deleted. What the cache knew of its set is dropped, so the
    // next question goes to the server and the count must rise.
    const int executed = StatementsExecuted();
    EXPECT_EQ(document->GetFamilyFamilySet(f2), ObjectID());
    EXPECT_GT(StatementsExecuted(), executed); // read again
    // One had no set since the last move and Two lost its set with A, so both are listed here, in
    // the order of their ids.
    EXPECT_EQ(document->GetFamilySetFamilies(ObjectID()), (ObjectIDList{f1, f2}));
}

TEST_F(FamiliesTest, RecordsGlobalIdsKeysAndLabels)
{
    // A record that comes with an id, as in a copy. The new row gets an id of its own, and the id
    // given, 77, lives on only as the source of the GID.
    FamilyRecord given;
    given.id = ObjectID("77");
    given.name = QStringLiteral("Copied");
    given.label = QStringLiteral("Smith");
    const ObjectID copied = document->InsertFamily(given, ObjectID(), ObjectID());
    EXPECT_EQ(TakeEvents(), (QStringList{"AddFamilyEvent", "FamilyEvent"}));
    EXPECT_EQ(Scalar("SELECT FamilyGID FROM Families WHERE FamilyID=" + Id(copied)).toLatin1(),
              GidToText(ObjectID("77")));
    const ObjectID fresh =
        document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("New"), DetailsValues());
    // A family added without a record gets a GID of 22 characters. It is read from the row first,
    // so that the cached GID and the lookup are compared with what was really stored.
    const QByteArray gid = Scalar("SELECT FamilyGID FROM Families WHERE FamilyID=" + Id(fresh)).toLatin1();
    EXPECT_EQ(gid.size(), 22);
    EXPECT_EQ(document->GetFamilyGID(fresh), gid);
    EXPECT_EQ(document->FindFamilyByGID(gid), fresh);
    const QString key = Scalar("SELECT FamilyKey FROM Families WHERE FamilyID=" + Id(fresh));
    EXPECT_EQ(document->GetFamilyKey(fresh), key);
    EXPECT_EQ(document->FindFamilyByKey(key), fresh);

    // Labels: without regard to case; an empty label asks nothing; a label without families is
    // cached and a new family of that label joins it.
    const int before = StatementsExecuted();
    // The count taken before must not move: an empty label is answered without going to the
    // server.
    EXPECT_TRUE(document->FindFamiliesByLabel(QString()).isEmpty());
    EXPECT_EQ(StatementsExecuted(), before);
    EXPECT_EQ(document->FindFamiliesByLabel(QStringLiteral("SMITH")), ObjectIDList{copied});
    // This question leaves an empty answer for Jones in the cache. If InsertFamily did not add the
    // new family to it, the same question after the insert would still find nothing. The label is
    // given as "jones", so the joining must ignore case too.
    EXPECT_TRUE(document->FindFamiliesByLabel(QStringLiteral("Jones")).isEmpty());
    FamilyRecord jones;
    jones.label = QStringLiteral("jones");
    const ObjectID third = document->InsertFamily(jones, ObjectID(), ObjectID());
    EXPECT_EQ(document->FindFamiliesByLabel(QStringLiteral("Jones")), ObjectIDList{third});
    // An empty label removes the row of FamilyLabels instead of storing an empty text, and takes
    // the family out of the cached answer for Jones.
    document->SetFamilyLabel(third, QString());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FamilyLabels WHERE FamilyID=" + Id(third)), 0);
    EXPECT_EQ(document->GetFamilyLabel(third), QString());
    EXPECT_TRUE(document->FindFamiliesByLabel(QStringLiteral("Jones")).isEmpty());

    // Keys: a given key is stored; a new one fires nothing.
    TakeEvents();
    // Setting a key by hand is announced with two events, while RenewFamilyKey below changes the
    // key silently.
    document->SetFamilyKey(fresh, QStringLiteral("FAMKEY23"));
    EXPECT_EQ(TakeEvents(), (QStringList{"ChangeFamilyEvent", "FamilyEvent"}));
    EXPECT_EQ(Reopened()->GetFamilyKey(fresh), QStringLiteral("FAMKEY23"));
    document->RenewFamilyKey(fresh);
    EXPECT_TRUE(TakeEvents().isEmpty());

    // An id without a row: empty texts, a derived GID, and the record stays cached.
    const ObjectID none("424242");
    EXPECT_EQ(document->GetFamilyName(none), QString());
    EXPECT_EQ(document->GetFamilyGID(none), GidToText(none));
    // The two questions above have already read the missing record, so the key is answered from
    // the cache. If the miss were not kept, each question about an unknown id would cost another
    // statement.
    const int executed = StatementsExecuted();
    EXPECT_EQ(document->GetFamilyKey(none), QString());
    EXPECT_EQ(StatementsExecuted(), executed);

    // A deleted family is gone from the list and the label lookup.
    EXPECT_EQ(document->GetFamilies(), (ObjectIDList{copied, fresh, third}));
    document->DeleteFamily(copied);
    EXPECT_EQ(TakeEvents(), (QStringList{"RemoveFamilyEvent", "FamilyEvent"}));
    EXPECT_EQ(document->GetFamilies(), (ObjectIDList{fresh, third}));
    EXPECT_FALSE(document->FamilyExists(copied));
    // The answer for this label was cached above under another case, with the deleted family in
    // it, so the deletion has to reach the label cache as well as the list of families.
    EXPECT_TRUE(document->FindFamiliesByLabel(QStringLiteral("Smith")).isEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FamilyLabels WHERE FamilyID=" + Id(copied)), 0);
}

TEST_F(FamiliesTest, TheIdLookupIgnoresCaseAndFollowsChangedValues)
{
    // The first field has a column of its own name in FamilyDetails. The second, Code, gets no
    // column and belongs to this job alone, so its values are stored as extras.
    AddColumn("FamilyDetails", QStringLiteral("Family no."));
    const QString number = InsertField("NULL,NULL,NULL,NULL", 5, 1, QStringLiteral("Family no."));
    const QString code = InsertField("NULL,NULL,NULL," + Job(), 5, 2, QStringLiteral("Code"), DetailFieldText,
                                     DetailSpecialUnique);
    // Opened once both fields exist. With true its events reach TakeEvents, which the checks below
    // rely on.
    auto backEnd = Reopened(true);
    DetailsValues values;
    values.SetValue(code, TextValue("ab12"));
    values.SetValue(number, TextValue("7"));
    const ObjectID family = backEnd->AddFamily(ObjectID(), ObjectID(), QStringLiteral("F"), values);
    const ObjectID other = backEnd->AddFamily(ObjectID(), ObjectID(), QStringLiteral("G"), DetailsValues());
    // The value is stored as "ab12" and asked for as "AB12".
    EXPECT_EQ(backEnd->FindFamiliesByID(QStringLiteral("AB12")), ObjectIDList{family});
    TakeEvents();
    // The lookup has just been answered for the old value, so the change has to do two things:
    // take the family out from under ab12 and put it in under cd34. The checks that follow ask for
    // both.
    backEnd->SetFamilyDetail(family, code, TextValue("cd34"));
    EXPECT_EQ(TakeEvents(), QStringList{"ChangeFamilyEvent"});
    EXPECT_TRUE(backEnd->FindFamiliesByID(QStringLiteral("ab12")).isEmpty());
    EXPECT_EQ(backEnd->FindFamiliesByID(QStringLiteral("Cd34")), ObjectIDList{family});
    DetailsValues moved;
    moved.SetValue(code, TextValue("CD34"));
    // Only one value is new here, yet setting the whole set fires the event twice, where
    // SetFamilyDetail fired it once. The number of events is not the number of changed values.
    backEnd->SetFamilyDetails(other, moved);
    EXPECT_EQ(TakeEvents(), (QStringList{"ChangeFamilyEvent", "ChangeFamilyEvent"}));
    // Two families may hold the same code, even in different case. The lookup lists both and does
    // not stop at the first.
    EXPECT_EQ(backEnd->FindFamiliesByID(QStringLiteral("cd34")), (ObjectIDList{family, other}));

    // Read back: the column value and the extra.
    auto fresh = Reopened();
    const DetailsValues read = fresh->GetFamilyDetails(family);
    EXPECT_EQ(QString::fromStdU16String(Variant(read.GetValue(number)).ToText()), QStringLiteral("7"));
    EXPECT_EQ(QString::fromStdU16String(Variant(read.GetValue(code)).ToText()), QStringLiteral("cd34"));
    // The tag with an apostrophe has to reach the table unharmed. The tags are a set, so the order
    // in which they come back does not count.
    fresh->SetFamilyTags(family, {QStringLiteral("O'Brien"), QStringLiteral("x")});
    EXPECT_EQ(Reopened()->GetFamilyTags(family), (TextSet{QStringLiteral("O'Brien"), QStringLiteral("x")}));
}

TEST_F(FamiliesTest, OneMemberIsResponsible)
{
    const ObjectID family = document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("F"), DetailsValues());
    ObjectIDList subjects;
    // The subjects are added one after the other, so their ids rise with the index and ORDER BY
    // SubjectID below gives the rows in the order of the list.
    for (int i = 0; i < 3; ++i)
        subjects << document->AddSubject(ObjectID(), QString(), DetailsValues());
    TakeEvents();
    for (const ObjectID& subject : subjects)
        document->AddFamilyMember(family, subject);
    // Only the FamilyItemsEvent is counted, one for each member. Other events may come with it.
    EXPECT_EQ(TakeEvents().count(QStringLiteral("FamilyItemsEvent")), 3);
    const FamilyMember added = document->GetFamilyMember(family, subjects[0]);
    EXPECT_TRUE(added.sortOrder.isEmpty());
    EXPECT_FALSE(added.responsible);

    // GROUP_CONCAT would show two ids with a comma between them if two members were responsible at
    // once, so one comparison also proves there is no second one. Without any it gives NULL, which
    // compares equal to an empty text.
    const QByteArray responsible = "SELECT GROUP_CONCAT(SubjectID ORDER BY SubjectID) FROM FamilyMembers "
                                   "WHERE Responsibility=1 AND FamilyID=" +
                                   Id(family);
    // The rows build on each other. Member 0 becomes responsible, member 1 then takes it over, a
    // change of member 2 without the flag leaves member 1 alone, and clearing the flag of member 1
    // leaves nobody responsible.
    const struct
    {
        int subject;
        FamilyMember member;
        int onlyResponsible; // -1: none
    } cases[] = {
        {0, {QStringLiteral("2"), true}, 0},
        {1, {QStringLiteral("1"), true}, 1},
        {2, {QString(), false}, 1},
        {1, {QStringLiteral("1"), false}, -1},
    };
    for (const auto& c : cases)
    {
        document->SetFamilyMember(family, subjects[c.subject], c.member);
        EXPECT_EQ(TakeEvents(), (QStringList{"FamilyItemsEvent", "FamilyEvent"}));
        const QString expected = c.onlyResponsible < 0 ? QString() : subjects[c.onlyResponsible].Text();
        EXPECT_EQ(Scalar(responsible), expected);
        auto reopened = Reopened();
        // The take-over changes the row of a member that was not named in the call. The document's
        // cache must clear that member's flag as the database does, hence all three are asked in
        // both back ends.
        for (CTheDocumentSQL* backEnd : {document.get(), reopened.get()})
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(backEnd->GetFamilyMember(family, subjects[i]).responsible, i == c.onlyResponsible)
                    << i;
    }
    // Losing the responsibility keeps the sort order: member 0 still has its "2". The empty order
    // of member 2 is stored as NULL, which Rows writes as "-".
    EXPECT_EQ(
        Rows("SELECT SortOrder FROM FamilyMembers WHERE FamilyID=" + Id(family) + " ORDER BY SubjectID"),
        (QStringList{"2", "1", "-"}));

    document->RemoveFamilyMember(family, subjects[2]);
    // The list does not follow the sort order: member 0 has "2" and member 1 has "1", yet member 0
    // comes first.
    EXPECT_EQ(document->GetFamilyMembers(family), (ObjectIDList{subjects[0], subjects[1]}));
    EXPECT_EQ(Reopened()->GetFamilyMembers(family), (ObjectIDList{subjects[0], subjects[1]}));
}

TEST_F(FamiliesTest, DeletedSubjectLeavesTheCachedMembersOfItsFamilies)
{
    const ObjectID family = document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("F"), DetailsValues());
    const ObjectID parent = document->AddSubject(ObjectID(), QString(), DetailsValues());
    const ObjectID child = document->AddSubject(ObjectID(), QString(), DetailsValues());
    document->AddFamilyMember(family, parent);
    document->AddFamilyMember(family, child);
    // The child is made the responsible member so that its deletion has a flag to take along as
    // well as a membership.
    document->SetFamilyMember(family, child, {QStringLiteral("1"), true});
    // These questions fill the caches before the deletion; otherwise the checks after it would
    // only test a first read. They are assertions because the rest means nothing if the child was
    // not a member to begin with.
    ASSERT_EQ(document->GetFamilyMembers(family), (ObjectIDList{parent, child}));
    ASSERT_TRUE(document->HasSubjectFamily(child));

    document->DeleteSubject(child);
    auto reopened = Reopened();
    for (CTheDocumentSQL* backEnd : {document.get(), reopened.get()})
    {
        EXPECT_EQ(backEnd->GetFamilyMembers(family), ObjectIDList{parent});
        // Asking for a subject that is no member gives a plain member without the flag, not an
        // error.
        EXPECT_FALSE(backEnd->GetFamilyMember(family, child).responsible);
        EXPECT_FALSE(backEnd->HasSubjectFamily(child));
    }
}

TEST_F(FamiliesTest, FamiliesOfASubjectByNameThenIdWithinTheirSet)
{
    const ObjectID set = document->AddFamilySet(QStringLiteral("S"));
    const ObjectID subject = document->AddSubject(ObjectID(), QString(), DetailsValues());
    const ObjectID loner = document->AddSubject(ObjectID(), QString(), DetailsValues());
    const ObjectID zed = document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Zed"), DetailsValues());
    const ObjectID adams1 =
        document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Adams"), DetailsValues());
    const ObjectID adams2 =
        document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Adams"), DetailsValues());
    const ObjectID inSet =
        document->AddFamily(set, ObjectID(), QStringLiteral("Set family"), DetailsValues());
    // The subject joins in an order that is neither by name nor by id, so the expected order can
    // only come from sorting. The two families named Adams then show that the id decides between
    // equal names.
    for (const ObjectID& family : {zed, adams2, inSet, adams1})
        document->AddFamilyMember(family, subject);
    document->AddFamilyMember(inSet, loner);
    auto reopened = Reopened();
    for (CTheDocumentSQL* backEnd : {document.get(), reopened.get()})
    {
        EXPECT_EQ(backEnd->GetSubjectFamiliesInSet(subject, ObjectID()), (ObjectIDList{adams1, adams2, zed}));
        EXPECT_EQ(backEnd->GetSubjectFamiliesInSet(subject, set), ObjectIDList{inSet});
        // The one family of a subject is the first of its families without a set. The subject is
        // in a set's family too, but that one is not considered.
        EXPECT_EQ(backEnd->GetSubjectFamily(subject), adams1);
        EXPECT_TRUE(backEnd->HasSubjectFamily(subject));
        // The loner is a member of a family, but of one inside a set, and this does not count
        // here.
        EXPECT_FALSE(backEnd->HasSubjectFamily(loner));
    }
}

TEST_F(FamiliesTest, HomeFolderAndFolderLinks)
{
    const ObjectID home = document->AddFolder(ObjectID(), QStringLiteral("Home"), DetailsValues());
    const ObjectID other = document->AddFolder(ObjectID(), QStringLiteral("Other"), DetailsValues());
    TakeEvents();
    const ObjectID family = document->AddFamily(ObjectID(), home, QStringLiteral("F"), DetailsValues());
    const ObjectID homeless =
        document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("G"), DetailsValues());
    // The first three events belong to the family with a home folder, the last two to the one
    // without, which has no folder to announce.
    EXPECT_EQ(TakeEvents(),
              (QStringList{"AddFamilyEvent", "FamilyEvent", "FolderEvent", "AddFamilyEvent", "FamilyEvent"}));
    EXPECT_EQ(document->GetFolderFamilies(home), ObjectIDList{family});
    EXPECT_EQ(document->GetFamiliesWithoutFolder(), ObjectIDList{homeless});
    EXPECT_EQ(document->GetFolderFamilies(ObjectID()), ObjectIDList{homeless});

    // Linking to no folder is ignored without an event.
    document->AddFamilyFolder(family, ObjectID());
    EXPECT_TRUE(TakeEvents().isEmpty());
    // The rows build on each other: the family is linked to Other, then to its own home, then
    // loses that link and with it the home folder. The changes are lambdas so that each runs in
    // the loop and not while the table is built.
    const struct
    {
        const char* what;
        std::function<void()> change;
        QStringList events;
        QStringList links;
    } cases[] = {
        {"link",
         [&] { document->AddFamilyFolder(family, other); },
         {"FamilyAddFolderEvent", "FamilyFolderEvent", "FamilyEvent", "FolderEvent"},
         {family.Text() + "/" + other.Text(), family.Text() + "/" + other.Text()}},
        {"link the home folder",
         [&] { document->AddFamilyFolder(family, home); },
         {"FamilyAddFolderEvent", "FamilyFolderEvent", "FamilyEvent", "FolderEvent"},
         {family.Text() + "/" + home.Text(), family.Text() + "/" + home.Text()}},
        {"unlink the home folder",
         [&] { document->RemoveFamilyFolder(family, home); },
         {"FamilyRemoveFolderEvent", "FamilyFolderEvent", "FamilyEvent", "FolderEvent", "FamilyFolderEvent"},
         {family.Text() + "/" + home.Text(), family.Text() + "/" + home.Text(), family.Text() + "/"}},
        {"new home",
         [&] { document->SetFamilyFolder(homeless, other); },
         {"FamilyFolderEvent"},
         {homeless.Text() + "/" + other.Text()}},
    };
    for (const auto& c : cases)
    {
        // TakeEvents does not empty this recorder, so it is cleared for each case. A link is
        // recorded twice because both the add event and the general one carry it; unlinking the
        // home adds a third entry with an empty folder.
        links.names.clear();
        c.change();
        EXPECT_EQ(TakeEvents(), c.events) << c.what;
        EXPECT_EQ(links.names, c.links) << c.what;
    }
    auto reopened = Reopened();
    for (CTheDocumentSQL* backEnd : {document.get(), reopened.get()})
    {
        EXPECT_EQ(backEnd->GetFamilyFolder(family), ObjectID());
        EXPECT_EQ(backEnd->GetFamilyFolders(family), ObjectIDList{other});
        EXPECT_TRUE(backEnd->IsFamilyInFolder(family, other));
        EXPECT_FALSE(backEnd->IsFamilyInFolder(family, home));
        // Only home folders count here: the family linked to Other is not listed, while the one
        // whose home it became is.
        EXPECT_EQ(backEnd->GetFolderFamilies(other), ObjectIDList{homeless});
        EXPECT_EQ(backEnd->GetFamiliesWithoutFolder(), ObjectIDList{family});
    }
    // A family read without links is asked on every call (one made here is known to have none).
    auto fresh = Reopened();
    // Exactly one statement in each round: the second call is not answered from the first, since
    // an empty result is not kept.
    for (int i = 0; i < 2; ++i)
    {
        const int executed = StatementsExecuted();
        EXPECT_FALSE(fresh->IsFamilyInFolder(homeless, home));
        EXPECT_EQ(StatementsExecuted(), executed + 1);
    }
}

// What the caches answer asks the server nothing: the server's count of executed statements of
// the session stays the same.
TEST_F(FamiliesTest, CachedReadsRunNoStatement)
{
    const ObjectID family = document->AddFamily(ObjectID(), ObjectID(), QStringLiteral("F"), DetailsValues());
    // Inserted past the document, so its caches know nothing of this family. The id is asked for
    // at once, as LAST_INSERT_ID answers for the last insert of the connection.
    Run("INSERT INTO Families (JobID,Name) VALUES (" + Job() + ",'Other')");
    const ObjectID other(Scalar("SELECT LAST_INSERT_ID()"));
    const ObjectID subject = document->AddSubject(ObjectID(), QString(), DetailsValues());
    auto backEnd = Reopened();
    // These calls fill the caches: the list of ids, the members of the family, and its record
    // through the name. The member added last has to join the list already read.
    backEnd->GetFamilies();
    backEnd->GetFamilyMembers(other);
    backEnd->GetFamilyName(other);
    backEnd->AddFamilyMember(other, subject);

    const int executed = StatementsExecuted();
    EXPECT_TRUE(backEnd->FamilyExists(family));
    EXPECT_TRUE(backEnd->FamilyExists(other));
    // Once the list of ids is loaded, an id missing from it is known not to exist without asking.
    EXPECT_FALSE(backEnd->FamilyExists(ObjectID("424242")));
    EXPECT_EQ(backEnd->GetFamilyMembers(other), ObjectIDList{subject});
    EXPECT_FALSE(backEnd->GetFamilyMember(other, subject).responsible);
    EXPECT_EQ(backEnd->GetFamilyName(other), QStringLiteral("Other"));
    // Reading the name has loaded the whole record, so details and key come with it. The row was
    // inserted without a key, which reads as an empty text.
    EXPECT_EQ(backEnd->GetFamilyRecord(other).name, QStringLiteral("Other"));
    EXPECT_TRUE(backEnd->GetFamilyDetails(other).IsEmpty());
    EXPECT_EQ(backEnd->GetFamilyKey(other), QString());
    // One comparison covers all the questions since the count was taken, so a failure does not
    // tell which of them went to the server.
    EXPECT_EQ(StatementsExecuted(), executed);
}
} // namespace
