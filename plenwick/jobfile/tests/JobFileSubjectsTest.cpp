// Tests of the subjects of a job file: home and further folders, relationships, keys and the
// key index, the ID index, primary images from match rows, the export selection, and the
// events of each change.
#include "plenwick/jobfile/tests/JobFileDetailsTestSupport.h"

#include "shared/foundation/MyException.h"

namespace
{
const QString kItem = QStringLiteral("ItemEvent");
const QString kFolder = QStringLiteral("FolderEvent");
} // namespace

TEST_F(DetailsJobTest, HomeAndFurtherFoldersOfSubjects)
{
    const ObjectID a = doc->AddFolder(ObjectID(), QStringLiteral("A"), {});
    const ObjectID b = doc->AddFolder(ObjectID(), QStringLiteral("B"), {});
    log.names.clear();
    ObjectID ann;
    EXPECT_EQ(EventsOf([&] { ann = doc->AddSubject(a, QStringLiteral("Ann"), {}); }),
              (QStringList{QStringLiteral("AddItemEvent"), kItem, kFolder}));
    EXPECT_EQ(doc->GetFolderSubjects(a), ObjectIDList{ann});
    EXPECT_EQ(doc->GetHomeFolderSubjects(a), ObjectIDList{ann});

    EXPECT_EQ(EventsOf([&] { doc->SetSubjectHomeFolder(ann, b); }),
              QStringList{QStringLiteral("ItemFolderEvent")});
    EXPECT_EQ(doc->GetHomeFolderSubjects(b), ObjectIDList{ann});
    EXPECT_TRUE(doc->GetFolderSubjects(b).isEmpty());
    EXPECT_EQ(doc->GetFolderSubjects(a), ObjectIDList{ann});

    // Removing another folder leaves the home folder; removing the home folder clears it.
    EXPECT_EQ(EventsOf([&] { doc->RemoveSubjectFolder(ann, a); }),
              (QStringList{QStringLiteral("ItemRemoveFolderEvent"), QStringLiteral("ItemFolderEvent"), kItem,
                           kFolder}));
    EXPECT_EQ(doc->GetSubjectHomeFolder(ann), b);
    EXPECT_EQ(EventsOf([&] { doc->AddSubjectFolder(ann, b); }),
              (QStringList{QStringLiteral("ItemAddFolderEvent"), QStringLiteral("ItemFolderEvent"), kItem,
                           kFolder}));
    doc->RemoveSubjectFolder(ann, b);
    EXPECT_TRUE(doc->GetSubjectHomeFolder(ann).IsEmpty());
    EXPECT_EQ(doc->GetSubjectsWithoutHomeFolder(), ObjectIDList{ann});

    // The empty folder id does nothing and fires nothing.
    ASSERT_TRUE(doc->Save());
    EXPECT_TRUE(EventsOf(
                    [&]
                    {
                        doc->AddSubjectFolder(ann, ObjectID());
                        doc->RemoveSubjectFolder(ann, ObjectID());
                    })
                    .isEmpty());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(DetailsJobTest, RelationshipEvents)
{
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("A"), {});
    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    struct Case
    {
        const char* what;
        std::function<void()> action;
        QStringList events;
    };
    const std::vector<Case> cases = {
        {"add",
         [&] { doc->AddSubjectRelationship(ann, folder); },
         {QStringLiteral("ItemAddRelationshipEvent"), QStringLiteral("ItemRelationshipEvent"), kItem,
          kFolder}},
        {"set",
         [&] { doc->SetSubjectRelationship(ann, folder, QStringLiteral("twin")); },
         {QStringLiteral("ItemSetRelationshipEvent"), QStringLiteral("ItemRelationshipEvent"), kItem,
          kFolder}},
        {"add again keeps the text",
         [&] { doc->AddSubjectRelationship(ann, folder); },
         {QStringLiteral("ItemAddRelationshipEvent"), QStringLiteral("ItemRelationshipEvent"), kItem,
          kFolder}},
        {"remove",
         [&] { doc->RemoveSubjectRelationship(ann, folder); },
         {QStringLiteral("ItemRemoveRelationshipEvent"), QStringLiteral("ItemFolderEvent"), kItem, kFolder}},
        {"remove all",
         [&] { doc->RemoveSubjectRelationships(ann); },
         {QStringLiteral("ItemRemoveRelationshipEvent"), QStringLiteral("ItemFolderEvent"), kItem, kFolder}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(EventsOf(c.action), c.events) << c.what;
        if (std::string(c.what) == "add again keeps the text")
        {
            EXPECT_EQ(doc->GetSubjectRelationship(ann, folder), QStringLiteral("twin"));
        }
    }
    EXPECT_TRUE(doc->GetSubjectRelationship(ann, folder).isEmpty());
}

TEST_F(DetailsJobTest, SubjectValuesAndKeys)
{
    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    doc->SetSubjectDetail(ann, QStringLiteral("K"), Variant(u"7"));
    ASSERT_TRUE(doc->Save());
    EXPECT_TRUE(EventsOf([&] { doc->SetSubjectDetail(ann, QStringLiteral("K"), Variant(u"7")); }).isEmpty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(EventsOf([&] { doc->SetSubjectDetail(ann, QStringLiteral("K"), Variant(u"8")); }),
              (QStringList{QStringLiteral("ChangeItemEvent"), kItem}));

    const QString old = doc->GetSubjectKey(ann);
    QString renewed;
    EXPECT_EQ(EventsOf([&] { renewed = doc->RenewSubjectKey(ann); }),
              QStringList{QStringLiteral("ChangeItemEvent")});
    EXPECT_EQ(doc->FindSubjectByKey(renewed.toLower()), ann);
    EXPECT_TRUE(doc->FindSubjectByKey(old).IsEmpty());

    const ObjectID missing("NOSUCH");
    EXPECT_THROW(doc->GetSubjectRecord(missing), CMyException);
    EXPECT_TRUE(EventsOf([&] { EXPECT_THROW(doc->DeleteSubject(missing), CMyException); }).isEmpty());
    EXPECT_EQ(doc->GetSubjectFlag(missing), 0);
    EXPECT_EQ(doc->GetSubjectGID(ann).size(), 22);
    EXPECT_EQ(doc->FindSubjectByGID(doc->GetSubjectGID(ann)), ann);
}

// Two subjects whose keys differ only in case: deleting the indexed one hands its place to
// the other, never dropping it from the index.
TEST_F(DetailsJobTest, RemovingASubjectKeepsTheOtherKeyIndexed)
{
    const ObjectID first = doc->AddSubject(ObjectID(), QStringLiteral("A"), {});
    const ObjectID second = doc->AddSubject(ObjectID(), QStringLiteral("B"), {});
    doc->SetSubjectKey(first, QStringLiteral("KEYABCDE"));
    doc->SetSubjectKey(second, QStringLiteral("keyabcde"));
    EXPECT_EQ(doc->FindSubjectByKey(QStringLiteral("KeyAbcde")), first);
    doc->SetSubjectKey(first, QStringLiteral("OTHERKEY"));
    EXPECT_EQ(doc->FindSubjectByKey(QStringLiteral("KEYABCDE")), second);
    doc->SetSubjectKey(first, QStringLiteral("KEYABCDE"));
    doc->DeleteSubject(second);
    EXPECT_EQ(doc->FindSubjectByKey(QStringLiteral("keyabcde")), first);
}

TEST_F(DetailsJobTest, DeletingASubjectRemovesEveryLinkAndIdEntry)
{
    DetailsFields fields;
    DetailsField unique;
    unique.key = QStringLiteral("KID");
    unique.name = QStringLiteral("Pupil");
    unique.specialCode = DetailSpecialUnique;
    fields.Add(unique);
    doc->SetSubjectFields(fields);
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("A"), {});
    DetailsValues values;
    values.SetValue(QStringLiteral("KID"), Variant(u"p-17"));
    const ObjectID ann = doc->AddSubject(folder, QStringLiteral("Ann"), values);
    const ObjectID bob = doc->AddSubject(folder, QStringLiteral("Bob"), values);
    doc->AddSubjectRelationship(ann, folder);
    const ObjectID family = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("F"), {});
    doc->AddFamilyMember(family, ann);
    doc->SetFamilyMember(family, ann, FamilyMember{QStringLiteral("1"), true});
    EXPECT_EQ(doc->FindSubjectsByID(QStringLiteral("P-17")), (ObjectIDList{ann, bob}));

    EXPECT_EQ(EventsOf([&] { doc->DeleteSubject(ann); }),
              (QStringList{QStringLiteral("RemoveItemEvent"), kItem, kFolder}));
    EXPECT_EQ(doc->FindSubjectsByID(QStringLiteral("p-17")), ObjectIDList{bob});
    EXPECT_EQ(doc->GetFolderSubjects(folder), ObjectIDList{bob});
    EXPECT_EQ(doc->GetHomeFolderSubjects(folder), ObjectIDList{bob});
    EXPECT_TRUE(doc->GetFolderRelatedSubjects(folder).isEmpty());
    EXPECT_TRUE(doc->GetFamilyMembers(family).isEmpty());
    EXPECT_FALSE(doc->GetFamilyMember(family, ann).responsible);
}

TEST_F(DetailsJobTest, NameKeyJoinsLastFirstAndMiddleWithoutBlanksDotsOrDashes)
{
    DetailsFields fields;
    DetailsField whole;
    whole.key = QStringLiteral("KN");
    whole.name = QStringLiteral("Name");
    whole.specialCode = DetailSpecialWholeName;
    fields.Add(whole);
    doc->SetSubjectFields(fields);
    DetailsValues values;
    values.SetValue(QStringLiteral("KN"), Variant(u"Mary J. Smith-Jones"));
    const ObjectID mary = doc->AddSubject(ObjectID(), QStringLiteral("M"), values);
    EXPECT_EQ(doc->GetSubjectNameKey(mary), QStringLiteral("SmithJones\tMary\tJ"));
}

TEST_F(DetailsJobTest, PrimaryImageOfMatchRows)
{
    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    doc->numbers = {{5, ObjectID("IMG5")}, {7, ObjectID("IMG7")}};
    auto row = [&](const char* key, int number, bool primary)
    {
        MatchRow r;
        r.key = ObjectID(key);
        r.number = number;
        r.imageId = number ? ObjectID(QStringLiteral("IMG%1").arg(number)) : ObjectID();
        r.kind = 2;
        r.objectId = ann;
        r.flags = primary ? 0x8000 : 0;
        doc->m_matchTable.Append(r);
        return r.key;
    };
    struct Case
    {
        const char* what;
        std::vector<std::tuple<int, bool>> rows;
        bool primaryFirst;
        const char* image;
        MatchSummary summary;
    };
    const Case cases[] = {
        {"blank, 5, primary 7; primary first",
         {{0, false}, {5, false}, {7, true}},
         true,
         "IMG7",
         {1, true, false}},
        {"blank, 5, primary 7; primary last",
         {{0, false}, {5, false}, {7, true}},
         false,
         "IMG7",
         {1, true, false}},
        {"blank, 5; primary first", {{0, false}, {5, false}}, true, "", {1, false, true}},
        {"blank, 5; primary last", {{0, false}, {5, false}}, false, "IMG5", {1, false, true}},
        {"no rows", {}, true, "", {0, false, false}},
    };
    int serial = 0;
    for (const Case& c : cases)
    {
        doc->m_matchTable.Clear();
        ObjectIDList keys;
        for (const auto& [number, primary] : c.rows)
            keys.append(row(QString::number(++serial).toLatin1().constData(), number, primary));
        doc->rows[ann.Text()] = keys;
        doc->primaryFirst = c.primaryFirst;
        EXPECT_EQ(doc->GetSubjectPrimaryImage(ann), ObjectID(c.image)) << c.what;
        const MatchSummary summary = doc->GetSubjectMatchSummary(ann);
        EXPECT_EQ(summary.count, c.summary.count) << c.what;
        EXPECT_EQ(summary.primary, c.summary.primary) << c.what;
        EXPECT_EQ(summary.blanks, c.summary.blanks) << c.what;
        EXPECT_EQ(doc->SubjectHasImages(ann), !c.rows.empty()) << c.what;
    }
}

TEST_F(DetailsJobTest, ExportSelectionOfEveryFolderButOneSubject)
{
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("A"), {});
    const ObjectID ann = doc->AddSubject(folder, QStringLiteral("Ann"), {});
    const ObjectID bob = doc->AddSubject(ObjectID(), QStringLiteral("Bob"), {});
    const ObjectID cid = doc->AddSubject(folder, QStringLiteral("Cid"), {});
    const SubjectSelection all =
        doc->CollectExportSubjects({ObjectID(), ObjectID("NOFOLDER")}, {}, {}, {bob});
    ObjectIDList expected{ann, cid};
    std::sort(expected.begin(), expected.end(), ObjectIDLess());
    EXPECT_EQ(all.subjects, expected);
    EXPECT_EQ(all.withoutImages, expected);
    const SubjectSelection some =
        doc->CollectExportSubjects({}, {folder}, {ann, bob, ObjectID("NOSUBJECT")}, {});
    EXPECT_EQ(some.subjects, ObjectIDList{bob});
}

TEST_F(DetailsJobTest, AnExportSelectionOfEverySubjectCollectsTheWholeJob)
{
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("A"), {});
    const ObjectID ann = doc->AddSubject(folder, QStringLiteral("Ann"), {});
    const ObjectID bob = doc->AddSubject(ObjectID(), QStringLiteral("Bob"), {});
    EXPECT_TRUE(ExportSelection().includedFolders.isEmpty());
    ExportSelection everyone(true);
    EXPECT_EQ(everyone.includedFolders, ObjectIDList{ObjectID()});
    everyone.selection = doc->CollectExportSubjects(everyone.includedFolders, everyone.excludedFolders,
                                                    everyone.includedSubjects, everyone.excludedSubjects);
    ObjectIDList expected{ann, bob};
    std::sort(expected.begin(), expected.end(), ObjectIDLess());
    EXPECT_EQ(everyone.selection.subjects, expected);
}
