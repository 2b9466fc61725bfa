// Tests of the folders of a job file: the tree, keys, the mask that is not stored, and the
// delete cascade that leaves no link naming the folder.
#include "plenwick/jobfile/tests/JobFileDetailsTestSupport.h"

#include "shared/foundation/MyException.h"

namespace
{
// Checks folders through the fixture's `doc`: first what deleting a folder does to everything
// linked to it, then the events, keys and moves of folders that stay. The second test ends by
// saving and reopening the job, after which the ids taken earlier still name the same folders.
const QString kFolder = QStringLiteral("FolderEvent");
} // namespace

// Links one folder, `doomed`, to a parent, a child, a subject, a family and several link tables,
// then deletes it. The linked objects must survive and only the links go.
TEST_F(DetailsJobTest, DeletedFolderLeavesNoLinkNamingIt)
{
    const ObjectID school = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    const ObjectID doomed = doc->AddFolder(school, QStringLiteral("Class"), {});
    const ObjectID child = doc->AddFolder(doomed, QStringLiteral("Group"), {});
    const ObjectID ann = doc->AddSubject(doomed, QStringLiteral("Ann"), {});
    doc->AddSubjectFolder(ann, school);
    doc->AddSubjectRelationship(ann, doomed);
    const ObjectID family = doc->AddFamily(ObjectID(), doomed, QStringLiteral("F"), {});
    doc->AddFamilyFolder(family, doomed);
    // The link tables are filled directly with made-up ids, so no images, groups or composites
    // have to be created. `m_folderImageLinks` runs the other way, from folder to image, and is
    // therefore checked below by asking for the image's folder.
    doc->m_imageFolderLinks.Link(ObjectID("IMG1"), doomed);
    doc->m_folderImageLinks.Link(doomed, ObjectID("IMG1"));
    doc->m_groupLinks.Link(ObjectID("GRP1"), doomed);
    doc->m_compositeLinks.Link(ObjectID("CMP1"), doomed);

    // The whole cascade fires just these two events; the subject and the family that lose their
    // links get none of their own.
    EXPECT_EQ(EventsOf([&] { doc->DeleteFolder(doomed); }),
              (QStringList{QStringLiteral("RemoveFolderEvent"), kFolder}));
    EXPECT_FALSE(doc->FolderExists(doomed));
    // The child of the deleted folder becomes a root folder; it does not move up to `school`.
    EXPECT_EQ(doc->GetRootFolders(), (ObjectIDList{school, child}));
    EXPECT_TRUE(doc->GetChildFolders(doomed).isEmpty());
    // Ann keeps `school` as a further folder, but it is not promoted to be her home folder.
    EXPECT_EQ(doc->GetSubjectFolders(ann), ObjectIDList{school});
    EXPECT_EQ(doc->GetSubjectsWithoutHomeFolder(), ObjectIDList{ann});
    EXPECT_TRUE(doc->GetSubjectRelationshipFolders(ann).isEmpty());
    EXPECT_TRUE(doc->GetFamilyFolders(family).isEmpty());
    EXPECT_EQ(doc->GetFamiliesWithoutFolder(), ObjectIDList{family});
    EXPECT_TRUE(doc->m_imageFolderLinks.GetLinkedObjects(doomed).isEmpty());
    EXPECT_TRUE(doc->m_folderImageLinks.GetFirst(ObjectID("IMG1")).IsEmpty());
    EXPECT_TRUE(doc->m_groupLinks.GetLinkedObjects(doomed).isEmpty());
    EXPECT_TRUE(doc->m_compositeLinks.GetLinkedObjects(doomed).isEmpty());
    EXPECT_TRUE(doc->SubjectExists(ann));
    EXPECT_TRUE(doc->FamilyExists(family));

    EXPECT_TRUE(
        EventsOf([&] { EXPECT_THROW(doc->DeleteFolder(ObjectID("NOSUCH")), CMyException); }).isEmpty());
}

TEST_F(DetailsJobTest, FolderEventsKeysAndMoves)
{
    const ObjectID a = doc->AddFolder(ObjectID(), QStringLiteral("A"), {});
    const ObjectID b = doc->AddFolder(ObjectID(), QStringLiteral("B"), {});
    struct Case
    {
        const char* what;
        std::function<void()> action;
        QStringList events;
    };
    // The cases run in order on the same two folders: the last one expects no event because "move"
    // has already put `b` under `a`.
    const std::vector<Case> cases = {
        {"rename",
         [&] { doc->RenameFolder(a, QStringLiteral("A2")); },
         {QStringLiteral("RenameFolderEvent"), kFolder}},
        {"key",
         [&] { doc->SetFolderKey(a, QStringLiteral("FOLDKEY1")); },
         {QStringLiteral("ChangeFolderEvent"), kFolder}},
        {"tags",
         [&] { doc->SetFolderTags(a, {QStringLiteral("t")}); },
         {QStringLiteral("FolderTagsEvent"), kFolder}},
        {"details", [&] { doc->SetFolderDetails(a, {}); }, {QStringLiteral("FolderChangedEvent")}},
        {"mask",
         [&] { doc->SetFolderExcludeOnline(a, 0x11); },
         {QStringLiteral("FolderChangedEvent"), kFolder}},
        {"move", [&] { doc->MoveFolder(b, a); }, {QStringLiteral("MoveFolderEvent"), kFolder}},
        {"move to the same parent", [&] { doc->MoveFolder(b, a); }, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventsOf(c.action), c.events) << c.what;
    EXPECT_EQ(doc->GetChildFolders(a), ObjectIDList{b});
    // The key was set as "FOLDKEY1", so this lookup shows that case is ignored.
    EXPECT_EQ(doc->FindFolderByKey(QStringLiteral("foldkey1")), a);
    const QString renewed = doc->RenewFolderKey(a);
    EXPECT_TRUE(doc->FindFolderByKey(QStringLiteral("FOLDKEY1")).IsEmpty());
    EXPECT_EQ(doc->FindFolderByKey(renewed), a);
    EXPECT_EQ(doc->GetOrMakeFolderKey(a), renewed);
    EXPECT_EQ(doc->GetFolderExcludeOnline(a), 0x11);

    SaveAndReopen();
    // The mask reads 0x11 before the save and 0 after it, while the parent and the new name come
    // back, which shows that the save itself took place.
    EXPECT_EQ(doc->GetFolderExcludeOnline(a), 0);
    EXPECT_EQ(doc->GetParentFolder(b), a);
    EXPECT_EQ(doc->GetFolderName(a), QStringLiteral("A2"));
}
