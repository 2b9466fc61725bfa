// Tests of the "@Details" storage of real job files: a saved job reopens equal, the versions
// the writer chooses, unknown versions refused, the repairs of dangling links, the named
// records, the job's values and tags, and the details-fields dialog.
#include "plenwick/jobfile/tests/JobFileDetailsTestSupport.h"

#include "plenwick/document/DetailsSetup.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "shared/foundation/MyException.h"

namespace
{
// Leaving out the key makes a field with an empty one, the state in which the document has to
// assign a key itself.
DetailsField Field(const char* name, const char* key = "")
{
    DetailsField field;
    field.name = QString::fromLatin1(name);
    field.key = QString::fromLatin1(key);
    return field;
}

// Paths from the root of the compound file, one name per level, in the form that ReadStreamAt and
// RewriteStreamAt take.
const QStringList kAttributes = {QStringLiteral("@Details"), QStringLiteral("@Attributes")};
const QStringList kFile = {QStringLiteral("@Details"), QStringLiteral("@File")};

// Turns the outcome of an open into text, so a test can compare it with the expected message in
// one line. The result of OpenFile is not looked at: false without an exception also gives
// "<opened>".
QString OpenMessage(CTheDocumentZQB& doc, const QString& path)
{
    try
    {
        doc.OpenFile(path, 0);
    }
    catch (const CMyException& e)
    {
        return QString::fromLocal8Bit(e.Message());
    }
    return QStringLiteral("<opened>");
}
} // namespace

// Fills the details with a bit of each kind of record, saves and reopens, and reads them back
// through the public getters. Objects with and without a home folder or family set are both
// present, because the two cases are stored differently.
TEST_F(DetailsJobTest, SavedJobWithSubjectsFamiliesAndFoldersReopensEqual)
{
    DetailsFields subjectFields;
    subjectFields.Add(Field("Last name", "KLAST"));
    doc->SetSubjectFields(subjectFields);
    DetailsFields familyFields;
    familyFields.Add(Field("Account", "KACC"));
    doc->SetFamilyFields(familyFields);

    const ObjectID school = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    const ObjectID classA = doc->AddFolder(school, QStringLiteral("Class A"), {});
    // Set in capitals here and searched in small letters after the reopen, which shows that the
    // lookup ignores case.
    doc->SetFolderKey(classA, QStringLiteral("CLASSKEY"));
    doc->SetFolderTags(classA, {QStringLiteral("x"), QStringLiteral("y")});
    DetailsValues values;
    values.SetValue(QStringLiteral("KLAST"), Variant(u"Smith"));
    const ObjectID ann = doc->AddSubject(classA, QStringLiteral("Ann"), values);
    // Starts without a home folder and gets one two lines below, so the later change of home has
    // to reach the file as well.
    const ObjectID bob = doc->AddSubject(ObjectID(), QStringLiteral("Bob"), {});
    doc->AddSubjectFolder(bob, school);
    doc->SetSubjectHomeFolder(bob, classA);
    doc->SetSubjectRelationship(ann, school, QStringLiteral("sibling"));
    const ObjectID set = doc->AddFamilySet(QStringLiteral("Year 2026"));
    const ObjectID smiths = doc->AddFamily(set, classA, QStringLiteral("Smiths"), {});
    // Neither a family set nor a folder: this family must come back under the empty set id and
    // among the families without a folder.
    const ObjectID loners = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Loners"), {});
    doc->SetFamilyLabel(smiths, QStringLiteral("S"));
    doc->AddFamilyFolder(smiths, school);
    doc->AddFamilyMember(smiths, ann);
    doc->AddFamilyMember(smiths, bob);
    doc->SetFamilyMember(smiths, bob, FamilyMember{QStringLiteral("2"), true});
    doc->SetFileDetail(QStringLiteral("KJOB"), Variant(static_cast<LONG>(42)));
    doc->SetFileTags({QStringLiteral("b"), QStringLiteral("a")});
    // Taken before the save because the subject's key is made by the program; the test can compare
    // it but not predict it.
    const SubjectRecord annBefore = doc->GetSubjectRecord(ann);

    SaveAndReopen();
    // Assigning keys or rebuilding tables during the load must not mark an intact job as changed.
    EXPECT_FALSE(doc->IsModified());

    EXPECT_EQ(doc->GetDetailsSetup().subjectFields, subjectFields);
    EXPECT_EQ(doc->GetDetailsSetup().familyFields, familyFields);
    EXPECT_EQ(doc->GetFolders(), (ObjectIDList{school, classA}));
    EXPECT_EQ(doc->GetRootFolders(), ObjectIDList{school});
    EXPECT_EQ(doc->GetParentFolder(classA), school);
    EXPECT_EQ(doc->FindFolderByKey(QStringLiteral("classkey")), classA);
    EXPECT_EQ(doc->GetFolderTags(classA), (TextSet{QStringLiteral("x"), QStringLiteral("y")}));

    EXPECT_EQ(doc->GetSubjects(), (ObjectIDList{ann, bob}));
    const SubjectRecord annAfter = doc->GetSubjectRecord(ann);
    EXPECT_EQ(annAfter.key, annBefore.key);
    EXPECT_EQ(annAfter.label, QStringLiteral("Ann"));
    EXPECT_EQ(
        QString::fromStdU16String(Variant(doc->GetSubjectDetail(ann, QStringLiteral("KLAST"))).ToText()),
        QStringLiteral("Smith"));
    EXPECT_EQ(doc->GetSubjectHomeFolder(ann), classA);
    // The home folder is kept apart from the further folders: the list holds only the school,
    // while class A is reported as the home on the next line.
    EXPECT_EQ(doc->GetSubjectFolders(bob), ObjectIDList{school});
    EXPECT_EQ(doc->GetSubjectHomeFolder(bob), classA);
    EXPECT_EQ(doc->GetSubjectRelationship(ann, school), QStringLiteral("sibling"));

    EXPECT_EQ(doc->GetFamilySets(), ObjectIDList{set});
    EXPECT_EQ(doc->GetFamilySetName(set), QStringLiteral("Year 2026"));
    EXPECT_EQ(doc->GetFamilies(), (ObjectIDList{smiths, loners}));
    EXPECT_EQ(doc->GetFamilyFamilySet(smiths), set);
    // The empty id asks for the families that belong to no set.
    EXPECT_EQ(doc->GetFamilySetFamilies(ObjectID()), ObjectIDList{loners});
    EXPECT_EQ(doc->GetFamilyLabel(smiths), QStringLiteral("S"));
    EXPECT_EQ(doc->GetFamilyFolder(smiths), classA);
    EXPECT_EQ(doc->GetFamilyFolders(smiths), ObjectIDList{school});
    // The file keeps the member links in id order.
    ObjectIDList members = doc->GetFamilyMembers(smiths);
    ObjectIDList expectedMembers{ann, bob};
    // The ids are made at run time, so the order of ann and bob by id is not known here. Both
    // lists are sorted with the same comparison before they are compared.
    std::sort(members.begin(), members.end(), ObjectIDLess());
    std::sort(expectedMembers.begin(), expectedMembers.end(), ObjectIDLess());
    EXPECT_EQ(members, expectedMembers);
    EXPECT_TRUE(doc->GetFamilyMember(smiths, bob).responsible);
    EXPECT_EQ(doc->GetFamilyMember(smiths, bob).sortOrder, QStringLiteral("2"));
    // The home link to the empty folder is not kept by the file.
    EXPECT_EQ(doc->GetFamiliesWithoutFolder(), ObjectIDList{loners});

    EXPECT_EQ(Variant(doc->GetFileDetails().GetValue(QStringLiteral("KJOB"))).ToLong(), 42);
    EXPECT_EQ(doc->GetFileTags(), (TextSet{QStringLiteral("a"), QStringLiteral("b")}));
}

// The writer picks the version by content: 0x0100 for the basic setup, 0x0200 once the image tags
// differ from new ones, and 0x0300 once the family tags or family fields do. Reopening then shows
// that the chosen version lost none of these parts.
TEST_F(DetailsJobTest, AttributesVersionIsTheLowestThatHoldsTheSetup)
{
    struct Case
    {
        const char* what;
        std::function<void(CTheDocumentZQB&)> change;
        uint16_t version;
    };
    const std::vector<Case> cases = {
        {"family fields empty, family and image tags new", [](CTheDocumentZQB&) {}, 0x0100},
        {"image tags changed",
         [](CTheDocumentZQB& d)
         {
             DetailsTags tags;
             tags[1].text = QStringLiteral("@<id>");
             d.SetImageTagSet(tags);
         },
         0x0200},
        {"family tags changed",
         [](CTheDocumentZQB& d)
         {
             DetailsTags tags;
             tags[3].useDefault = true;
             d.SetFamilyTagSet(tags);
         },
         0x0300},
        {"one family field",
         [](CTheDocumentZQB& d)
         {
             DetailsFields fields;
             fields.Add(Field("Account"));
             d.SetFamilyFields(fields);
         },
         0x0300},
    };
    for (const Case& c : cases)
    {
        // Each case uses a job of its own rather than the fixture's document, so a change made by
        // one case cannot raise the version of the next.
        CTheDocumentZQB job(nullptr);
        const QString file = dir.filePath(QStringLiteral("attributes.zqb"));
        PropertyMap properties;
        properties.insert(QStringLiteral("Empty"), true);
        ASSERT_TRUE(job.NewFile(file, 0, properties, false));
        c.change(job);
        // A copy by value, so it stays valid after Close and can be compared with what the
        // reopened job holds.
        const DetailsSetup saved = job.GetDetailsSetup();
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());

        const QByteArray bytes = ReadStreamAt(file, kAttributes);
        EXPECT_EQ(VersionOf(bytes), c.version) << c.what;
        // Six parts follow version 0x0100: four empty field lists and two tag sets.
        if (c.version == 0x0100)
        {
            // The expected stream is put together by hand with the schema first and then the parts
            // in file order, so a change of order or an extra part shows up as different bytes.
            ArchiveMemory ar(4000);
            ar.WriteSchema(0x0100);
            // The four field lists are all empty here and write the same bytes, so writing one of
            // them four times gives the right result.
            for (int i = 0; i < 4; ++i)
                saved.fileFields.Write(ar);
            saved.folderTags.Write(ar);
            saved.subjectTags.Write(ar);
            EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size())) << c.what;
        }

        ASSERT_TRUE(job.OpenFile(file, 0));
        EXPECT_EQ(job.GetDetailsSetup().familyFields, saved.familyFields) << c.what;
        EXPECT_EQ(job.GetDetailsSetup().familyTags, saved.familyTags) << c.what;
        EXPECT_EQ(job.GetDetailsSetup().imageTags, saved.imageTags) << c.what;
        ASSERT_TRUE(job.Close());
        // The next case creates a job under the same name and should not meet the old file.
        QFile::remove(file);
    }
}

// Compares the "@File" stream of the same job before and after it gets tags: the version rises
// from 0x0100 to 0x0200 and the tags text is added at the end.
TEST_F(DetailsJobTest, FileStreamCarriesTheTagsOnlyWhenThereAreAny)
{
    const QByteArray plain = SavedStream(kFile);
    EXPECT_EQ(VersionOf(plain), 0x0100);

    doc->SetFileTags({QStringLiteral("b"), QStringLiteral("a")});
    const QByteArray bytes = SavedStream(kFile);
    EXPECT_EQ(VersionOf(bytes), 0x0200);
    // The tags text closes the record: length 3, then "a", a tab, "b".
    EXPECT_EQ(bytes.size(), plain.size() + 4);
    // The literal is split in two because a hexadecimal escape takes in all the hex digits that
    // follow it; written in one piece, the "a" would become part of the number.
    EXPECT_EQ(bytes.right(4), QByteArray("\x03"
                                         "a\tb",
                                         4));
}

TEST_F(DetailsJobTest, TagsTextsAreSplitAtEveryTab)
{
    struct Case
    {
        const char* text;
        TextSet tags;
    };
    // Two tabs in a row enclose an empty tag, which is kept. A repeated tag appears once, as the
    // result is a set. An empty text gives no tags at all rather than one empty tag.
    const Case cases[] = {
        {"a\tb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\t\tb", {QString(), QStringLiteral("a"), QStringLiteral("b")}},
        {"b\ta\tb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTheDocumentZQB::SplitTagsText(QString::fromLatin1(c.text)), c.tags) << c.text;
}

TEST_F(DetailsJobTest, SettingTheStoredFileDetailLeavesTheJobUnmodified)
{
    doc->SetFileDetail(QStringLiteral("K"), Variant(u"x"));
    // Saving clears the flag that the first assignment set, so the checks below see the effect of
    // the later assignments alone.
    ASSERT_TRUE(doc->Save());
    ASSERT_FALSE(doc->IsModified());
    doc->SetFileDetail(QStringLiteral("K"), Variant(u"x"));
    EXPECT_FALSE(doc->IsModified());
    doc->SetFileDetail(QStringLiteral("K"), Variant(u"y"));
    EXPECT_TRUE(doc->IsModified());
}

// Replaces one stream at a time with a version higher than the writer's own and expects the open
// to fail with message 573. The failed open must leave the document closed and empty, and the file
// byte for byte as it was.
TEST_F(DetailsJobTest, UnknownVersionsFailTheOpenWith573AndLeaveNothing)
{
    // With a subject and a folder in the file, the empty lists after the failed open show that
    // nothing already read was kept.
    doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    const QByteArray newer = []()
    {
        ArchiveMemory ar(64);
        // 0x0400 is above 0x0300, the highest version the attributes test sees written. The stream
        // holds nothing after the version, so the refusal must come from the version itself.
        ar.WriteSchema(0x0400);
        return QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size());
    }();
    const QStringList streams[] = {
        kAttributes,
        kFile,
        {QStringLiteral("@Details"), QStringLiteral("@Folders"), QStringLiteral("@List")},
        {QStringLiteral("@Details"), QStringLiteral("@Subjects"), QStringLiteral("@List")},
        {QStringLiteral("@Details"), QStringLiteral("@Families"), QStringLiteral("@Sets")},
        {QStringLiteral("@Details"), QStringLiteral("@Match"), QStringLiteral("@Table")},
    };
    // Each pass starts again from these bytes, so just the one stream under test has the unknown
    // version.
    const QByteArray saved = FileBytes(path);
    for (const QStringList& stream : streams)
    {
        QFile::remove(path);
        {
            // The inner block closes the file before the next step opens it as a compound file.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(saved);
        }
        RewriteStreamAt(path, stream, newer);
        // Taken after the stream was replaced, so the comparison at the end of the pass shows
        // whether the failed open wrote to the file.
        const QByteArray refused = FileBytes(path);
        DetailsDocument job(nullptr);
        EXPECT_EQ(OpenMessage(job, path), JobFileString(573)) << stream.join('/').toStdString();
        EXPECT_FALSE(job.IsOpen());
        EXPECT_TRUE(job.GetSubjects().isEmpty());
        EXPECT_TRUE(job.GetFolders().isEmpty());
        EXPECT_EQ(FileBytes(path), refused);
    }
}

// The whole storage is taken out, not just one stream in it. The job must open without an error
// and with empty lists.
TEST_F(DetailsJobTest, JobWithoutDetailsStorageOpensEmpty)
{
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    RewriteStreamAt(path, {QStringLiteral("@Details")}, {}, true);
    DetailsDocument job(nullptr);
    ASSERT_TRUE(job.OpenFile(path, 0));
    EXPECT_EQ(job.GetDetailsSetup().subjectFields.GetCount(), 0);
    EXPECT_TRUE(job.GetSubjects().isEmpty());
    EXPECT_TRUE(job.GetFolders().isEmpty());
    EXPECT_TRUE(job.GetFamilies().isEmpty());
    // Without "@Match" the table is built from the images, whatever else is missing.
    EXPECT_EQ(job.rebuilds, 1);
}

TEST_F(DetailsJobTest, MissingMatchTableIsRebuilt)
{
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    // Here the table alone goes and the rest of "@Details" stays, so its absence by itself must
    // lead to one rebuild.
    RewriteStreamAt(path, {QStringLiteral("@Details"), QStringLiteral("@Match"), QStringLiteral("@Table")},
                    {}, true);
    DetailsDocument job(nullptr);
    ASSERT_TRUE(job.OpenFile(path, 0));
    EXPECT_EQ(job.rebuilds, 1);
}

// Writes a setup whose fields have names but empty keys and checks that loading fills in the keys.
// Each of the four lists holds one field, so a list that was passed over would show.
TEST_F(DetailsJobTest, FieldsWithoutKeysGetKeysOnLoad)
{
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    DetailsFields keyless;
    keyless.Add(Field("Room"));
    RewriteStreamAt(path, kAttributes,
                    StreamBytes(
                        [&](Archive& ar)
                        {
                            DetailsFields none;
                            // The order of the calls is the file format: file, folder, subject and
                            // image fields, then the tags of folders and of subjects. Version
                            // 0x0100 ends there.
                            keyless.Write(ar); // file
                            keyless.Write(ar); // folders
                            keyless.Write(ar); // subjects
                            keyless.Write(ar); // images
                            DetailsTags().Write(ar);
                            DetailsTags().Write(ar);
                        }));
    DetailsDocument job(nullptr);
    ASSERT_TRUE(job.OpenFile(path, 0));
    const DetailsSetup& setup = job.GetDetailsSetup();
    for (const DetailsFields* fields :
         {&setup.fileFields, &setup.folderFields, &setup.subjectFields, &setup.imageFields})
    {
        ASSERT_EQ(fields->GetCount(), 1);
        // The key goes from empty to 22 characters while the name stays as it was stored.
        EXPECT_EQ(fields->GetAt(0).key.size(), 22);
        EXPECT_EQ(fields->GetAt(0).name, QStringLiteral("Room"));
    }
}

TEST_F(DetailsJobTest, NewJobsFieldsCarryKeys)
{
    DetailsSetup setup;
    setup.subjectFields.Add(Field("First name"));
    doc->AdoptDetailsSetup(setup);
    EXPECT_EQ(doc->GetDetailsSetup().subjectFields.GetAt(0).key.size(), 22);
    // The keys go into the document's own copy; the setup that the caller passed in keeps its
    // empty key.
    EXPECT_TRUE(setup.subjectFields.GetAt(0).key.isEmpty());
    // Taking over a setup, with the keys it adds, does not count as a change by the user.
    EXPECT_FALSE(doc->IsModified());
}

// Links naming objects that are gone are dropped when the job is read, the job opens modified,
// and the saved repair opens clean.
TEST_F(DetailsJobTest, DanglingLinksAreDroppedOnLoadAndTheRepairIsSaved)
{
    // These objects exist and keep their links. The streams written further down add links to ids
    // that no list holds, so the load has to separate the two.
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    const ObjectID ann = doc->AddSubject(folder, QStringLiteral("Ann"), {});
    const ObjectID smiths = doc->AddFamily(ObjectID(), folder, QStringLiteral("Smiths"), {});
    doc->AddFamilyMember(smiths, ann);
    doc->m_imageFolderLinks.Link(ObjectID("IMG1"), folder);
    doc->m_imageFolderLinks.Link(ObjectID("IMG-GONE"), folder);
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());

    const QString gone = QStringLiteral("GONE");
    const QStringList folders = {QStringLiteral("@Details"), QStringLiteral("@Folders")};
    // One link with both ends present, one with a missing folder and one with a missing subject,
    // so both sides of the table have to be checked.
    ObjectLinksManyMany further;
    further.Link(ann, folder);
    further.Link(ann, ObjectID(gone + "-FOLDER"));
    further.Link(ObjectID(gone + "-SUBJECT"), folder);
    RewriteStreamAt(path, folders + QStringList{QStringLiteral("@Links#Subjects")},
                    StreamBytes([&](Archive& ar) { further.Write(ar); }));
    // Here a missing subject points once to a folder that exists and once to one that does not;
    // neither link may remain.
    ObjectLinksOneMany homes;
    homes.Link(ann, folder);
    homes.Link(ObjectID(gone + "-SUBJECT2"), folder);
    homes.Link(ObjectID(gone + "-SUBJECT3"), ObjectID(gone + "-FOLDER"));
    RewriteStreamAt(path, folders + QStringList{QStringLiteral("@Links#SubjectsHome")},
                    StreamBytes([&](Archive& ar) { homes.Write(ar); }));
    ObjectLinksManyMany members;
    members.Link(ann, smiths);
    members.Link(ObjectID(gone + "-SUBJECT"), smiths);
    RewriteStreamAt(
        path, {QStringLiteral("@Details"), QStringLiteral("@Families"), QStringLiteral("@Links#Subjects")},
        StreamBytes([&](Archive& ar) { members.Write(ar); }));

    // Names the one image that counts as present at the reopen, so the saved link of "IMG-GONE" is
    // dangling while that of "IMG1" is kept.
    images = {QStringLiteral("IMG1")};
    Reopen();
    // Dropping links changes the job, and the flag makes sure that the repair can be saved.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetFolderSubjects(folder), ObjectIDList{ann});
    EXPECT_EQ(doc->GetSubjectFolders(ann), ObjectIDList{folder});
    EXPECT_EQ(doc->GetHomeFolderSubjects(folder), ObjectIDList{ann});
    EXPECT_TRUE(doc->GetHomeFolderSubjects(ObjectID(gone + "-FOLDER")).isEmpty());
    EXPECT_EQ(doc->GetFamilyMembers(smiths), ObjectIDList{ann});
    EXPECT_EQ(doc->m_imageFolderLinks.GetLinkedObjects(folder), ObjectIDList{ObjectID("IMG1")});

    // The second round shows that the repair reached the file: a link that was still there would
    // be dropped again and mark the job as modified.
    SaveAndReopen();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetFolderSubjects(folder), ObjectIDList{ann});
    EXPECT_EQ(doc->GetFamilyMembers(smiths), ObjectIDList{ann});
}

// Links of families that the families list does not hold go from every family table, and so
// do member links of subjects that are gone; the gone ids sort before, between and after the
// held ones.
TEST_F(DetailsJobTest, LinksOfGoneFamiliesAreDroppedFromEveryTable)
{
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    const ObjectID ann = doc->AddSubject(folder, QStringLiteral("Ann"), {});
    const ObjectID bob = doc->AddSubject(folder, QStringLiteral("Bob"), {});
    const ObjectID smiths = doc->AddFamily(ObjectID(), folder, QStringLiteral("Smiths"), {});
    const ObjectID jones = doc->AddFamily(ObjectID(), folder, QStringLiteral("Jones"), {});
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());

    // The middle id has a real family id as its beginning, so a comparison that looked at the
    // common part alone would wrongly keep it.
    const ObjectIDList gone = {ObjectID("++GONE"), ObjectID(smiths.Text() + "-GONE"), ObjectID("zzzGONE")};
    const QStringList folders = {QStringLiteral("@Details"), QStringLiteral("@Folders")};
    ObjectLinksManyMany members;
    members.Link(ann, smiths);
    members.Link(bob, jones);
    // A missing subject in a family that exists: this link must go for its other end, although the
    // family side is in order.
    members.Link(ObjectID("++SUBJECT-GONE"), smiths);
    ObjectLinksManyMany further;
    further.Link(smiths, folder);
    further.Link(jones, folder);
    ObjectLinksOneMany homes;
    homes.Link(smiths, folder);
    homes.Link(jones, folder);
    // Both subjects are linked to the missing families as well as to their own, so the repair has
    // to drop single links and must not clear all links of a subject.
    for (const ObjectID& family : gone)
    {
        members.Link(ann, family);
        members.Link(bob, family);
        further.Link(family, folder);
        homes.Link(family, folder);
    }
    RewriteStreamAt(
        path, {QStringLiteral("@Details"), QStringLiteral("@Families"), QStringLiteral("@Links#Subjects")},
        StreamBytes([&](Archive& ar) { members.Write(ar); }));
    RewriteStreamAt(path, folders + QStringList{QStringLiteral("@Links#Families")},
                    StreamBytes([&](Archive& ar) { further.Write(ar); }));
    RewriteStreamAt(path, folders + QStringList{QStringLiteral("@Links#FamiliesHome")},
                    StreamBytes([&](Archive& ar) { homes.Write(ar); }));

    Reopen();
    EXPECT_TRUE(doc->IsModified());
    // The member links to the missing subject and to the missing families are gone, and each
    // family still has the member it started with.
    EXPECT_EQ(doc->GetFamilyMembers(smiths), ObjectIDList{ann});
    EXPECT_EQ(doc->GetFamilyMembers(jones), ObjectIDList{bob});
    for (const ObjectID& family : gone)
    {
        // Asking for a family that does not exist gives an empty list, so what remained in the
        // table would be visible here.
        EXPECT_TRUE(doc->GetFamilyMembers(family).isEmpty()) << family.Text().toStdString();
        EXPECT_TRUE(doc->GetFamilyFolders(family).isEmpty()) << family.Text().toStdString();
    }
    EXPECT_EQ(doc->GetFamilyFolders(smiths), ObjectIDList{folder});
    EXPECT_EQ(doc->GetFamilyFolders(jones), ObjectIDList{folder});
    // The home links in the order the file lists them, that of the family ids.
    const ObjectIDList held =
        ObjectIDLess()(smiths, jones) ? ObjectIDList{smiths, jones} : ObjectIDList{jones, smiths};
    // Which family comes first depends on ids made at run time, so the expected list is built with
    // the same comparison instead of being written out.
    EXPECT_EQ(doc->GetFolderFamilies(folder), held);

    SaveAndReopen();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetFolderFamilies(folder), held);
}

// Rewrites the parent table without class A. The folder must not be lost with its link: it appears
// as a root folder with an empty parent.
TEST_F(DetailsJobTest, FolderMissingFromTheParentLinksIsARootFolder)
{
    const ObjectID school = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    const ObjectID classA = doc->AddFolder(school, QStringLiteral("Class A"), {});
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    ObjectLinksOneMany parents;
    // The empty id as the parent marks a root folder, so the school is in the table and class A is
    // missing from it altogether.
    parents.Link(school, ObjectID());
    RewriteStreamAt(path, {QStringLiteral("@Details"), QStringLiteral("@Folders"), QStringLiteral("@Links")},
                    StreamBytes([&](Archive& ar) { parents.Write(ar); }));
    Reopen();
    EXPECT_EQ(doc->GetRootFolders(), (ObjectIDList{school, classA}));
    EXPECT_TRUE(doc->GetParentFolder(classA).IsEmpty());
}

TEST_F(DetailsJobTest, SubjectsListCopiesHoldTheSameBytes)
{
    doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    doc->AddSubject(ObjectID(), QStringLiteral("Bob"), {});
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    const QStringList subjects = {QStringLiteral("@Details"), QStringLiteral("@Subjects")};
    const QByteArray list = ReadStreamAt(path, subjects + QStringList{QStringLiteral("@List")});
    // Makes sure that the list has content, as three missing streams would also be equal to each
    // other.
    ASSERT_GT(list.size(), 8);
    EXPECT_EQ(VersionOf(list), 0x0100);
    EXPECT_EQ(ReadStreamAt(path, subjects + QStringList{QStringLiteral("@List_copy")}), list);
    EXPECT_EQ(ReadStreamAt(path, subjects + QStringList{QStringLiteral("@List_2")}), list);
}

// Saves the same job three times: with a table that was never filled, with one link in it, and
// with the link removed again.
TEST_F(DetailsJobTest, EmptyLinkTableMakesNoStreamButEmptiesOneThatExists)
{
    const QStringList relationships = {QStringLiteral("@Details"), QStringLiteral("@Folders"),
                                       QStringLiteral("@Links#SubjectsRelationships")};
    const ObjectID folder = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    EXPECT_TRUE(SavedStream(relationships).isEmpty());

    doc->AddSubjectRelationship(ann, folder);
    EXPECT_GT(SavedStream(relationships).size(), 8);

    doc->RemoveSubjectRelationships(ann);
    // The stream stays and now holds an empty table. If the save passed over the empty table here
    // as it did the first time, the old link would still be in the file and return at the next
    // open.
    EXPECT_EQ(SavedStream(relationships), StreamBytes([](Archive& ar) { ItemRelationships().Write(ar); }));
}

TEST_F(DetailsJobTest, DetailsFieldsDialogTakesOverWhatChangedWithItsEvents)
{
    // The dialog is set for the class and not for one document. The destructor clears it also when
    // an ASSERT leaves the test early, so no later test calls a lambda whose locals are gone.
    struct Reset
    {
        ~Reset() { CTheDocumentZQB::SetDetailsFieldsDialog({}); }
    } reset;
    bool accept = true;
    std::function<void(DetailsSetup&)> edit;
    // `edit` and `accept` are captured by reference, so changing them between the calls changes
    // what the same dialog does.
    CTheDocumentZQB::SetDetailsFieldsDialog(
        [&](QWidget*, DetailsSetup& setup)
        {
            edit(setup);
            return accept;
        });

    edit = [](DetailsSetup& setup)
    {
        setup.subjectFields.Add(Field("Grade"));
        setup.imageFields.Add(Field("Pose"));
        setup.familyTags[1].text = QStringLiteral("@<name>");
    };
    // The three changes give one event for each changed part, followed by one general event for
    // fields and one for tags. Two field lists changed, yet the general fields event comes once.
    EXPECT_EQ(
        EventsOf([&] { EXPECT_TRUE(doc->EditDetailsSetup(nullptr)); }),
        (QStringList{QStringLiteral("DetailItemsFieldsChangedEvent"),
                     QStringLiteral("DetailImagesFieldsChangedEvent"),
                     QStringLiteral("DetailFamiliesTagsChangedEvent"),
                     QStringLiteral("DetailFieldsChangedEvent"), QStringLiteral("DetailTagsChangedEvent")}));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(doc->GetDetailsSetup().subjectFields.GetCount(), 1);
    // A field added in the dialog has no key and gets one when the setup is taken over.
    EXPECT_EQ(doc->GetDetailsSetup().subjectFields.GetAt(0).key.size(), 22);

    ASSERT_TRUE(doc->Save());
    accept = false;
    // The edit does take place before the dialog is refused, so the empty list below shows that
    // the dialog works on a copy.
    edit = [](DetailsSetup& setup) { setup.fileFields.Add(Field("Season")); };
    EXPECT_TRUE(EventsOf([&] { EXPECT_FALSE(doc->EditDetailsSetup(nullptr)); }).isEmpty());
    EXPECT_EQ(doc->GetDetailsSetup().fileFields.GetCount(), 0);
    EXPECT_FALSE(doc->IsModified());

    accept = true;
    // An accepted dialog without a change still returns true, but sends no event and leaves the
    // job unmodified.
    edit = [](DetailsSetup&) {};
    EXPECT_TRUE(EventsOf([&] { EXPECT_TRUE(doc->EditDetailsSetup(nullptr)); }).isEmpty());
    EXPECT_FALSE(doc->IsModified());
}
