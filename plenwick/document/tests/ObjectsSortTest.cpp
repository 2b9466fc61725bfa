// The sorts of subjects, families and folders, and that a sort computes each object's sort
// texts once.
#include "InfoJobFixture.h"

#include "plenwick/document/SortTextCache.h"

namespace
{
QStringList Texts(const ObjectIDList& ids)
{
    QStringList texts;
    for (const ObjectID& id : ids)
        texts.append(id.Text());
    return texts;
}
} // namespace

class ObjectsSorting : public InfoJobFixture
{
protected:
    void SetUp() override
    {
        InfoJobFixture::SetUp();
        job->subjects.clear();
        job->m_setup.subjectTags[3].text = "@Grade";
        // grade, name key, primary image
        AddSubject("A", 10, "amy", "I7");
        AddSubject("B", 9, "bob", "");
        AddSubject("C", 9, "al", "I8");
        AddSubject("D", 2, "dan", "");
    }
    void AddSubject(const QString& id, int grade, const QString& nameKey, const QString& image)
    {
        InfoTestJob::Subject& s = job->subjects[id];
        s.key = "K" + id;
        s.nameKey = nameKey;
        s.primary = image;
        InfoTestJob::Set(s.values, "s3", Variant(LONG(grade)));
    }
    ObjectIDSet All() const
    {
        ObjectIDSet set;
        for (const QString& id : job->subjects.keys())
            set.insert(id);
        return set;
    }
};

TEST_F(ObjectsSorting, WithoutKeysSubjectsSortBySortTextThenNameKey)
{
    EXPECT_EQ(Texts(document.SortSubjects(All(), CItemsSort())), (QStringList{"D", "C", "B", "A"}));
}

TEST_F(ObjectsSorting, KeysDecideInOrderAndDescendingKeysAreNegated)
{
    CItemsSort sort;
    sort.keys[0] = {1, "{image:no}", true}; // without an image last
    EXPECT_EQ(Texts(document.SortSubjects(All(), sort)), (QStringList{"A", "C", "D", "B"}));
    sort.keys[0] = {1, "Grade", false};
    // Equal grades fall to the tie-break, which no key's direction turns round.
    EXPECT_EQ(Texts(document.SortSubjects(All(), sort)), (QStringList{"A", "C", "B", "D"}));
    sort.keys[0] = {1, "", true}; // name keys
    EXPECT_EQ(Texts(document.SortSubjects(All(), sort)), (QStringList{"C", "A", "B", "D"}));
    sort.keys[0] = {300, "x", true};
    const ObjectsCompare byIdDescending =
        [](const ObjectID& a, const ObjectID& b, int kind, const QString& name)
    {
        EXPECT_EQ(kind, 44);
        EXPECT_EQ(name, "x");
        return b.Text().compare(a.Text());
    };
    EXPECT_EQ(Texts(document.SortSubjects(All(), sort, byIdDescending)), (QStringList{"D", "C", "B", "A"}));
}

TEST_F(ObjectsSorting, MissingSubjectsComeFirstInIdOrder)
{
    ObjectIDSet set = All();
    set.insert("Z");
    set.insert("10");
    EXPECT_EQ(Texts(document.SortSubjects(set, CItemsSort())), (QStringList{"10", "Z", "D", "C", "B", "A"}));
}

TEST_F(ObjectsSorting, EachSortTextIsExpandedOncePerSort)
{
    job->subjects.clear();
    ObjectIDSet set;
    for (int i = 0; i < 300; ++i)
    {
        const QString id = QString::number(1000 + i);
        AddSubject(id, (i * 37) % 50, "n" + QString::number(i % 7), "");
        set.insert(id);
    }
    CItemsSort sort;
    sort.keys[0] = {1, "{sort}", true};
    job->subjectDetailReads = 0;
    const ObjectIDList sorted = document.SortSubjects(set, sort);
    // Each subject's details are read for its short and full sort text and its display name.
    EXPECT_LE(job->subjectDetailReads, 3 * 300);

    // The same order as a sort that works every text out again for every comparison.
    const PreparedSort keys = document.PrepareSubjectSort(sort);
    ObjectIDList naive(set.begin(), set.end());
    std::stable_sort(naive.begin(), naive.end(),
                     [&](const ObjectID& a, const ObjectID& b)
                     {
                         SortTextCache fresh;
                         return document.CompareSubjects(a, b, keys, {}, fresh) < 0;
                     });
    EXPECT_EQ(Texts(sorted), Texts(naive));
}

TEST_F(ObjectsSorting, ASortByHomeFolderReadsEachSubjectsFolderOnceAndKeepsTheOrder)
{
    job->subjects.clear();
    for (int f = 0; f < 5; ++f)
    {
        InfoTestJob::Folder& folder = job->folders["F" + QString::number(f)];
        folder.name = "Room " + QString::number((f * 3) % 5);
        folder.key = "FK" + QString::number(f);
    }
    ObjectIDSet set;
    for (int i = 0; i < 300; ++i)
    {
        const QString id = QString::number(2000 + i);
        AddSubject(id, i % 9, "n" + QString::number((i * 7) % 11), "");
        // Some subjects have no home folder, some one that no longer exists.
        job->subjects[id].folder = i % 13 == 0   ? ObjectID()
                                   : i % 17 == 0 ? ObjectID("gone")
                                                 : ObjectID("F" + QString::number(i % 5));
        set.insert(id);
    }
    CItemsSort sort;
    sort.keys[0] = {2, "", true};
    sort.keys[1] = {1, "", false};
    job->homeFolderReads = 0;
    const ObjectIDList sorted = document.SortSubjects(set, sort);
    // Once for the folder key, the rest for the subjects' sort texts; not once per comparison.
    EXPECT_LE(job->homeFolderReads, 3 * 300);

    const PreparedSort keys = document.PrepareSubjectSort(sort);
    ObjectIDList naive(set.begin(), set.end());
    std::stable_sort(naive.begin(), naive.end(),
                     [&](const ObjectID& a, const ObjectID& b)
                     {
                         SortTextCache fresh;
                         return document.CompareSubjects(a, b, keys, {}, fresh) < 0;
                     });
    EXPECT_EQ(Texts(sorted), Texts(naive));
}

TEST_F(ObjectsSorting, FamiliesSortByFolderThenSortText)
{
    job->families.clear();
    const auto addFamily = [&](const QString& id, const QString& name, const QString& folder)
    {
        InfoTestJob::Family& f = job->families[id];
        f.name = name;
        f.folder = folder;
    };
    addFamily("M1", "Berg", "F1");
    addFamily("M2", "Adler", "F1");
    addFamily("M3", "Cole", "F0");
    addFamily("M4", "Dahl", "");
    CFamiliesSort sort;
    sort.keys[0] = {2, "", true}; // by folder name: Class 3A before Hillside, none last
    ObjectIDSet set{"M1", "M2", "M3", "M4"};
    EXPECT_EQ(Texts(document.SortFamilies(set, sort)), (QStringList{"M2", "M1", "M3", "M4"}));
    sort.keys[0] = {1, "{sort}", true}; // families have no sort pseudo-field: the tie-break decides
    EXPECT_EQ(Texts(document.SortFamilies(set, sort)), (QStringList{"M2", "M1", "M3", "M4"}));
}

TEST_F(ObjectsSorting, FoldersSortByNumberFirstSortTexts)
{
    job->folders.clear();
    for (const auto& [id, name] : {std::pair{"F1", "10 B"}, {"F2", "9 A"}, {"F3", "Art"}, {"F4", "art"}})
        job->folders[id].name = name;
    const ObjectIDList sorted = document.SortFolders(ObjectIDSet{"F1", "F2", "F3", "F4"});
    EXPECT_EQ(Texts(sorted).mid(0, 2), (QStringList{"F2", "F1"}));
    QStringList rest = Texts(sorted).mid(2); // "Art" and "art" differ only in case
    rest.sort();
    EXPECT_EQ(rest, (QStringList{"F3", "F4"}));
}
