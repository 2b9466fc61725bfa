// Tests of the families and family sets of a job file: sets and the empty set, keys that
// differ only in case, members and the responsible member, folders, deletion and the events.
#include "plenwick/jobfile/tests/JobFileDetailsTestSupport.h"

#include "plenwick/document/DocumentArchive.h"
#include "shared/foundation/MyException.h"

namespace
{
// Drives families and family sets through the fixture's `doc` and checks the result from three
// sides: the names of the events fired, the answers of the lookups, and in one test the bytes of a
// saved stream. `EventsOf` runs an action and gives back the event names, which are compared as
// ordered lists, so a swapped or extra event fails a test. In the event table many changes fire a
// specific event first and then the general `kFamily` or `kFolder` one.
const QString kFamily = QStringLiteral("FamilyEvent");
const QString kFolder = QStringLiteral("FolderEvent");
} // namespace

// Takes a single family from creation to deletion. The cases are not independent: each works on
// the state the earlier ones left, so they cannot be reordered or run alone.
TEST_F(DetailsJobTest, FamilyEvents)
{
    const ObjectID set = doc->AddFamilySet(QStringLiteral("2026"));
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("A"), {});
    // Stays empty until the "add" case runs. The lambdas capture it by reference, so the later
    // cases see the id assigned there; a capture by value would hand them the empty id.
    ObjectID family;
    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    struct Case
    {
        const char* what;
        std::function<void()> action;
        QStringList events;
    };
    // The cases with an empty event list pin down calls that change nothing: "same detail" stores
    // the value 1 that "detail" has just stored, and "move to the same set" repeats the move
    // before it. Renewing the key, changing the details and setting the home folder fire their
    // specific event without the general `kFamily`.
    const std::vector<Case> cases = {
        {"add",
         [&] { family = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("F"), {}); },
         {QStringLiteral("AddFamilyEvent"), kFamily}},
        {"name",
         [&] { doc->SetFamilyName(family, QStringLiteral("G")); },
         {QStringLiteral("RenameFamilyEvent"), kFamily}},
        {"key",
         [&] { doc->SetFamilyKey(family, QStringLiteral("K")); },
         {QStringLiteral("ChangeFamilyEvent"), kFamily}},
        {"label",
         [&] { doc->SetFamilyLabel(family, QStringLiteral("L")); },
         {QStringLiteral("ChangeFamilyEvent"), kFamily}},
        {"renew key", [&] { doc->RenewFamilyKey(family); }, {QStringLiteral("ChangeFamilyEvent")}},
        {"tags",
         [&] { doc->SetFamilyTags(family, {QStringLiteral("t")}); },
         {QStringLiteral("FamilyTagsEvent"), kFamily}},
        {"details", [&] { doc->SetFamilyDetails(family, {}); }, {QStringLiteral("ChangeFamilyEvent")}},
        {"detail",
         [&] { doc->SetFamilyDetail(family, QStringLiteral("K"), Variant(static_cast<LONG>(1))); },
         {QStringLiteral("ChangeFamilyEvent")}},
        {"same detail",
         [&] { doc->SetFamilyDetail(family, QStringLiteral("K"), Variant(static_cast<LONG>(1))); },
         {}},
        {"member", [&] { doc->AddFamilyMember(family, ann); }, {QStringLiteral("FamilyItemsEvent"), kFamily}},
        {"attributes",
         [&] { doc->SetFamilyMember(family, ann, {}); },
         {QStringLiteral("FamilyItemsEvent"), kFamily}},
        {"move", [&] { doc->MoveFamilyToSet(family, set); }, {QStringLiteral("MoveFamilyEvent"), kFamily}},
        {"move to the same set", [&] { doc->MoveFamilyToSet(family, set); }, {}},
        {"home folder", [&] { doc->SetFamilyFolder(family, folder); }, {QStringLiteral("FamilyFolderEvent")}},
        {"add folder",
         [&] { doc->AddFamilyFolder(family, folder); },
         {QStringLiteral("FamilyAddFolderEvent"), QStringLiteral("FamilyFolderEvent"), kFamily, kFolder}},
        {"remove folder",
         [&] { doc->RemoveFamilyFolder(family, folder); },
         {QStringLiteral("FamilyRemoveFolderEvent"), QStringLiteral("FamilyFolderEvent"), kFamily, kFolder}},
        {"empty folder id",
         [&]
         {
             // An empty folder id is accepted by both calls and ignored: no exception and no
             // event.
             doc->AddFamilyFolder(family, ObjectID());
             doc->RemoveFamilyFolder(family, ObjectID());
         },
         {}},
        {"remove member",
         [&] { doc->RemoveFamilyMember(family, ann); },
         {QStringLiteral("FamilyItemsEvent"), kFamily}},
        {"rename set",
         [&] { doc->RenameFamilySet(set, QStringLiteral("2027")); },
         {QStringLiteral("RenameFamilySetEvent")}},
        {"delete", [&] { doc->DeleteFamily(family); }, {QStringLiteral("RemoveFamilyEvent"), kFamily}},
        {"delete set", [&] { doc->DeleteFamilySet(set); }, {QStringLiteral("RemoveFamilySetEvent")}},
    };
    // A mismatch does not stop the loop, so a failure in an early case can show up again in the
    // cases that build on it. The first one reported is the one to look at.
    for (const Case& c : cases)
        EXPECT_EQ(EventsOf(c.action), c.events) << c.what;
    // Removing the home folder as a further folder cleared it.
    EXPECT_TRUE(doc->GetFamilySets().isEmpty());
}

TEST_F(DetailsJobTest, FamiliesWithoutSetAreWrittenWithoutSetLinks)
{
    // One family inside a set and one outside, so that the stream shows which of them gets a link.
    const ObjectID set = doc->AddFamilySet(QStringLiteral("2026"));
    const ObjectID inSet = doc->AddFamily(set, ObjectID(), QStringLiteral("In"), {});
    const ObjectID loose = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Loose"), {});
    // Despite the "Folders" in its name, this stream is compared with the links from families to
    // sets.
    const QByteArray links = SavedStream(
        {QStringLiteral("@Details"), QStringLiteral("@Families"), QStringLiteral("@Links#Folders")});
    // The empty id works as the set of all families that have none, although no such link is
    // written.
    EXPECT_EQ(doc->GetFamilySetFamilies(ObjectID()), ObjectIDList{loose});
    EXPECT_EQ(doc->GetFamilySetFamilies(set), ObjectIDList{inSet});
    // The expected bytes come from a fresh link table holding the single pair family to set. A
    // pair of `loose` with an empty set would make the saved stream differ.
    ObjectLinksOneMany expected;
    expected.Link(inSet, set);
    EXPECT_EQ(links, StreamBytes([&](Archive& ar) { expected.Write(ar); }));
}

TEST_F(DetailsJobTest, FamilyKeysDifferingOnlyInCase)
{
    const ObjectID first = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("1"), {});
    const ObjectID second = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("2"), {});
    doc->SetFamilyKey(first, QStringLiteral("ABCDEFGH"));
    doc->SetFamilyKey(second, QStringLiteral("abcdefgh"));
    // Family keys are looked up without regard to case, so both spellings match both families and
    // the one added first wins.
    EXPECT_EQ(doc->FindFamilyByKey(QStringLiteral("abcdefgh")), first);
    EXPECT_EQ(doc->FindFamilyByKey(QStringLiteral("ABCDEFGH")), first);

    const QString renewed = doc->RenewFamilyKey(first);
    EXPECT_EQ(doc->FindFamilyByKey(renewed), first);
    // With `first` on a new key, the upper-case spelling now reaches `second`, whose key is
    // "abcdefgh".
    EXPECT_EQ(doc->FindFamilyByKey(QStringLiteral("ABCDEFGH")), second);

    const ObjectID set = doc->AddFamilySet(QStringLiteral("S"));
    const QString setKey = doc->RenewFamilySetKey(set);
    EXPECT_EQ(doc->FindFamilySetByKey(setKey), set);
    // Set keys, unlike family keys, must match in case. This check relies on the generated key
    // containing an upper-case letter.
    EXPECT_TRUE(doc->FindFamilySetByKey(setKey.toLower()).IsEmpty());
    // An existing key is returned as it is; no further one is made.
    EXPECT_EQ(doc->GetOrMakeFamilyKey(first), renewed);
}

TEST_F(DetailsJobTest, DeletingAnUnknownFamilyThrowsAndFiresNothing)
{
    // The exceptions are caught inside the action, so `EventsOf` still completes and can report
    // that nothing was fired.
    EXPECT_TRUE(EventsOf(
                    [&]
                    {
                        EXPECT_THROW(doc->DeleteFamily(ObjectID("NOSUCH")), CMyException);
                        EXPECT_THROW(doc->GetFamilyName(ObjectID("NOSUCH")), CMyException);
                    })
                    .isEmpty());
    // Sets are more lenient than families: an unknown id gives a record with an empty id, and
    // renaming it neither throws nor creates a set.
    EXPECT_TRUE(doc->GetFamilySet(ObjectID("NOSET")).id.IsEmpty());
    doc->RenameFamilySet(ObjectID("NOSET"), QStringLiteral("x"));
    EXPECT_TRUE(doc->GetFamilySets().isEmpty());
}

TEST_F(DetailsJobTest, FamilyFoldersAndMembers)
{
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("A"), {});
    const ObjectID family = doc->AddFamily(ObjectID(), folder, QStringLiteral("F"), {});
    EXPECT_EQ(doc->GetFolderFamilies(folder), ObjectIDList{family});
    // Setting an empty id clears the home folder.
    doc->SetFamilyFolder(family, ObjectID());
    EXPECT_EQ(doc->GetFamiliesWithoutFolder(), ObjectIDList{family});
    doc->SetFamilyFolder(family, folder);
    // The folder is now both home and further folder of the family, and a single removal ends both
    // roles.
    doc->AddFamilyFolder(family, folder);
    doc->RemoveFamilyFolder(family, folder);
    EXPECT_TRUE(doc->GetFamilyFolder(family).IsEmpty());

    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    const ObjectID bob = doc->AddSubject(ObjectID(), QStringLiteral("Bob"), {});
    const ObjectID stranger = doc->AddSubject(ObjectID(), QStringLiteral("Cid"), {});
    doc->AddFamilyMember(family, ann);
    doc->AddFamilyMember(family, bob);
    // A family has one responsible member at a time: marking Bob takes the flag from Ann but
    // leaves her sort order "1" untouched.
    doc->SetFamilyMember(family, ann, FamilyMember{QStringLiteral("1"), true});
    doc->SetFamilyMember(family, bob, FamilyMember{QStringLiteral("2"), true});
    EXPECT_FALSE(doc->GetFamilyMember(family, ann).responsible);
    EXPECT_EQ(doc->GetFamilyMember(family, ann).sortOrder, QStringLiteral("1"));
    EXPECT_TRUE(doc->GetFamilyMember(family, bob).responsible);
    // Attributes of a subject that is no member are stored all the same.
    doc->SetFamilyMember(family, stranger, FamilyMember{QStringLiteral("9"), false});
    EXPECT_EQ(doc->GetFamilyMember(family, stranger).sortOrder, QStringLiteral("9"));
    EXPECT_EQ(doc->GetSubjectFamily(ann), family);
}

TEST_F(DetailsJobTest, SubjectFamiliesInSetByName)
{
    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    const ObjectID set = doc->AddFamilySet(QStringLiteral("S"));
    // Added in reverse alphabetical order, so the expected list abe, zed can only come from
    // sorting by name.
    const ObjectID zed = doc->AddFamily(set, ObjectID(), QStringLiteral("Zed"), {});
    const ObjectID abe = doc->AddFamily(set, ObjectID(), QStringLiteral("Abe"), {});
    const ObjectID other = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Other"), {});
    for (const ObjectID& family : {zed, abe, other})
        doc->AddFamilyMember(family, ann);
    EXPECT_EQ(doc->GetSubjectFamiliesInSet(ann, set), (ObjectIDList{abe, zed}));
    // Of Ann's three families this gives the one outside any set, which here is also the last one
    // linked.
    EXPECT_EQ(doc->GetSubjectFamily(ann), other);
}
