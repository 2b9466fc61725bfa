// Tests of what the open of a damaged or incomplete job file mends and saves: a match table
// built afresh from the images, a cycle in the folders' parent links, and a subjects list that
// is gone while its copies remain.
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/jobfile/tests/JobFileDetailsTestSupport.h"
#include "plenwick/jobfile/tests/JobFileImagesTestSupport.h"

namespace
{
const QString kDetails = QStringLiteral("@Details");

ObjectIDList Sorted(ObjectIDList ids)
{
    std::sort(ids.begin(), ids.end(), ObjectIDLess());
    return ids;
}

QStringList RowTexts(const CTheDocumentZQB& job)
{
    QStringList rows;
    for (const MatchRow& row : job.GetMatchRows())
        rows << QStringLiteral("%1 %2 %3").arg(row.key.Text()).arg(row.number).arg(row.kind);
    return rows;
}

class MatchRepairTest : public imagestest::ImagesTest
{
protected:
    // A saved job of three individual images, closed, whose file then loses `element`.
    void SavedJobWithout(const QStringList& element)
    {
        imagestest::TestJob job(&owner);
        NewJob(job, "match.zqb");
        AddPictures(job, 3);
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
        RewriteStreamAt(Path("match.zqb"), element, {}, true);
    }
};
} // namespace

// Either way the table is missing, the open builds one unmatched row per individual image and
// keeps it: the job opens modified, and once saved the rows keep their keys.
TEST_F(MatchRepairTest, TableBuiltAtOpenIsSavedWithItsRowKeys)
{
    const std::vector<QStringList> missing = {
        {kDetails, QStringLiteral("@Match"), QStringLiteral("@Table")},
        {kDetails},
    };
    for (const QStringList& element : missing)
    {
        SCOPED_TRACE(element.join('/').toStdString());
        SavedJobWithout(element);
        QStringList built;
        {
            imagestest::TestJob job(&owner);
            ASSERT_TRUE(job.OpenFile(Path("match.zqb"), 0));
            built = RowTexts(job);
            ASSERT_EQ(built.size(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(built[i].endsWith(QStringLiteral(" %1 0").arg(i + 1))) << built[i].toStdString();
            EXPECT_TRUE(job.IsModified());
            ASSERT_TRUE(job.Save());
            ASSERT_TRUE(job.Close());
        }
        imagestest::TestJob job(&owner);
        ASSERT_TRUE(job.OpenFile(Path("match.zqb"), 0));
        EXPECT_EQ(RowTexts(job), built);
        EXPECT_FALSE(job.IsModified());
        ASSERT_TRUE(job.Close());
    }
}

// A job without images and without a table has nothing to mend and opens unmodified.
TEST_F(MatchRepairTest, EmptyJobWithoutTableOpensUnmodified)
{
    {
        imagestest::TestJob job(&owner);
        NewJob(job, "empty.zqb");
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
    }
    RewriteStreamAt(Path("empty.zqb"), {kDetails}, {}, true);
    imagestest::TestJob job(&owner);
    ASSERT_TRUE(job.OpenFile(Path("empty.zqb"), 0));
    EXPECT_TRUE(job.GetMatchRows().isEmpty());
    EXPECT_FALSE(job.IsModified());
}

// Parent links that run in a circle: the folder whose parent closes the circle, walking up
// from the first folder of the list, becomes a root; the mend is saved.
TEST_F(DetailsJobTest, ParentCycleOfFoldersIsBrokenOnOpenAndSaved)
{
    const ObjectID school = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
    const ObjectID classA = doc->AddFolder(school, QStringLiteral("Class A"), {});
    const ObjectID classB = doc->AddFolder(classA, QStringLiteral("Class B"), {});
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());

    struct Case
    {
        const char* what;
        std::vector<std::pair<ObjectID, ObjectID>> parents; // folder, parent
        ObjectIDList roots;
    };
    const std::vector<Case> cases = {
        {"three folders in a circle", {{school, classB}, {classA, school}, {classB, classA}}, {classA}},
        {"a folder its own parent",
         {{school, ObjectID()}, {classA, school}, {classB, classB}},
         {school, classB}},
    };
    const QStringList links = {kDetails, QStringLiteral("@Folders"), QStringLiteral("@Links")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (doc->IsOpen())
        {
            ASSERT_TRUE(doc->Close());
        }
        ObjectLinksOneMany parents;
        for (const auto& [folder, parent] : c.parents)
            parents.Link(folder, parent);
        RewriteStreamAt(path, links, StreamBytes([&](Archive& ar) { parents.Write(ar); }));
        Reopen();
        EXPECT_EQ(Sorted(doc->GetRootFolders()), Sorted(c.roots));
        EXPECT_TRUE(doc->IsModified());
        SaveAndReopen();
        EXPECT_EQ(Sorted(doc->GetRootFolders()), Sorted(c.roots));
        EXPECT_FALSE(doc->IsModified());
    }
}

// A subjects list that is gone while its copies still hold bytes is a damaged file: the open
// refuses it rather than drop every subject and the links to them.
TEST_F(DetailsJobTest, MissingSubjectsListWithCopiesLeftRefusesTheOpen)
{
    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    const ObjectID smiths = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Smiths"), {});
    doc->AddFamilyMember(smiths, ann);
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    const QStringList subjects = {kDetails, QStringLiteral("@Subjects")};

    RewriteStreamAt(path, subjects + QStringList{QStringLiteral("@List")}, {}, true);
    const QByteArray damaged = FileBytes(path);
    DetailsDocument job(nullptr);
    QString message;
    try
    {
        job.OpenFile(path, 0);
    }
    catch (const CMyException& e)
    {
        message = QString::fromLocal8Bit(e.Message());
    }
    EXPECT_EQ(message, JobFileString(572));
    EXPECT_FALSE(job.IsOpen());
    EXPECT_EQ(FileBytes(path), damaged);

    // Without the copies too there is nothing to tell that subjects were lost.
    RewriteStreamAt(path, subjects + QStringList{QStringLiteral("@List_copy")}, {}, true);
    RewriteStreamAt(path, subjects + QStringList{QStringLiteral("@List_2")}, {}, true);
    ASSERT_TRUE(job.OpenFile(path, 0));
    EXPECT_TRUE(job.GetSubjects().isEmpty());
}

// A value-type word that names no stored type is damage, reported as an invalid file; only a
// record version above the known ones means a newer program wrote the file.
TEST_F(DetailsJobTest, DamagedValueTypeWordReportsAnInvalidFile)
{
    DetailsValues values;
    values.SetValue(QStringLiteral("KLAST"), Variant(u"Smith"));
    doc->AddSubject(ObjectID(), QStringLiteral("Ann"), values);
    doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Smiths"), values);
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    // "Smith" in UTF-16, after its value's type word VT_BSTR and byte length.
    const QByteArray stored = QByteArray::fromHex("53006d00690074006800");
    const QByteArray saved = FileBytes(path);

    const std::vector<QStringList> lists = {
        {kDetails, QStringLiteral("@Subjects"), QStringLiteral("@List")},
        {kDetails, QStringLiteral("@Families"), QStringLiteral("@List")},
    };
    for (const QStringList& list : lists)
    {
        SCOPED_TRACE(list.join('/').toStdString());
        QFile::remove(path);
        QFile restore(path);
        ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
        restore.write(saved);
        restore.close();
        QByteArray bytes = ReadStreamAt(path, list);
        const int at = bytes.indexOf(stored) - 6;
        ASSERT_GE(at, 0);
        ASSERT_EQ(bytes[at], char(VT_BSTR));
        bytes[at] = 0x7F; // a type no version stores
        RewriteStreamAt(path, list, bytes);
        DetailsDocument job(nullptr);
        QString message;
        try
        {
            job.OpenFile(path, 0);
        }
        catch (const CMyException& e)
        {
            message = QString::fromLocal8Bit(e.Message());
        }
        EXPECT_EQ(message, JobFileString(572));
        EXPECT_FALSE(job.IsOpen());
    }
}
