// Matching imported images to the subjects and folders their identification texts name.
#include "plenwick/images/import/ImportMatching.h"

#include "plenwick/exchange/FromImagesSettings.h"
#include "plenwick/images/import/tests/ImportJobSupport.h"

#include <gtest/gtest.h>

using importjob::MatchOf;

namespace
{
// Runs the matching against a real job file and checks which subject or folder an image ends up
// with. A test first adds its subjects and folders, then calls Prepare, then Import, which adds an
// image, hands its texts to the matching and reads the match back from the document. The matching
// object lives for the whole test, so later imports can find what earlier ones made.
class MatchingTest : public ::testing::Test
{
protected:
    ObjectRef Import(const QString& barcode, QStringList extra = {}, bool dontMatch = false,
                     bool create = false)
    {
        // The name counts only the images added through Import: the first is IMG_1.jpg, whatever
        // else the job holds.
        const ObjectID image = job.AddImage(QStringLiteral("IMG_%1.jpg").arg(++m_count));
        ImportMatchRequest request;
        request.barcode = barcode;
        request.extraIds = extra;
        request.dontMatch = dontMatch;
        matching.OnImageAdded(*job.doc, image, request, create);
        return MatchOf(*job.doc, image);
    }
    importjob::JobFile job;
    ImportMatching matching;

private:
    int m_count = 0;
};
} // namespace

TEST_F(MatchingTest, PrefixesNameSubjectsAndFoldersWhichAreMadeOnce)
{
    const ObjectID ann = job.AddSubject(QStringLiteral("1001"));
    const ObjectID folder = job.doc->AddFolder(ObjectID(), QStringLiteral("Class 5"), DetailsValues());
    job.doc->SetFolderKey(folder, QStringLiteral("FK000001"));
    matching.Prepare(*job.doc);

    EXPECT_EQ(Import(QStringLiteral("/%S1001")).id, ann);
    EXPECT_EQ(Import(QStringLiteral("/%f") + QStringLiteral("Class 5")).id, folder);
    EXPECT_EQ(Import(QStringLiteral("/%K") + QStringLiteral("FK000001")).id, folder);

    // A new id makes one subject, taken again by the next image with that text.
    const ObjectRef made = Import(QStringLiteral("/%S2002"));
    EXPECT_EQ(made.kind, ObjectKindSubject);
    EXPECT_NE(made.id, ann);
    EXPECT_EQ(importjob::ValueOf(*job.doc, made.id, "ID"), QStringLiteral("2002"));
    // The same text without a prefix finds the subject too, so three imports share one subject.
    EXPECT_EQ(Import(QStringLiteral("2002")).id, made.id);
    EXPECT_EQ(Import(QStringLiteral("/%S2002")).id, made.id);

    // An unknown folder name makes a folder at the top.
    const ObjectRef newFolder = Import(QStringLiteral("/%FClass 6"));
    EXPECT_EQ(job.doc->GetFolderName(newFolder.id), QStringLiteral("Class 6"));
    // Ann and the subject 2002 are the only two; the folder texts made no subject.
    EXPECT_EQ(job.doc->GetSubjects().size(), 2);
}

TEST_F(MatchingTest, SeveralCandidatesGiveNoMatchAndNoNewObject)
{
    // The text ABCD1234 is the ID of this subject and the key of the next one, so without a prefix
    // it has two candidates.
    const ObjectID a = job.AddSubject(QStringLiteral("ABCD1234"));
    job.AddSubject(QStringLiteral("5555"), QStringLiteral("ABCD1234")); // another subject's key
    job.doc->AddFolder(ObjectID(), QStringLiteral("Twin"), DetailsValues());
    job.doc->AddFolder(ObjectID(), QStringLiteral("Twin"), DetailsValues());
    matching.Prepare(*job.doc);
    const int subjects = job.doc->GetSubjects().size(), folders = job.doc->GetFolders().size();

    // The last argument asks for a new subject, yet an ambiguous text must not make one; the
    // counts below prove it.
    EXPECT_EQ(Import(QStringLiteral("ABCD1234"), {}, false, true).kind, ObjectKindNone);
    EXPECT_EQ(Import(QStringLiteral("/%FTwin"), {}, false, true).kind, ObjectKindNone);
    EXPECT_EQ(job.doc->GetSubjects().size(), subjects);
    EXPECT_EQ(job.doc->GetFolders().size(), folders);
    // The subject prefix settles the case: the ID counts and the other subject's key does not.
    EXPECT_EQ(Import(QStringLiteral("/%SABCD1234")).id, a);
}

TEST_F(MatchingTest, DetailTextsFillTheSubjectAndALeadImageIsNotMatched)
{
    const ObjectID ann = job.AddSubject(QStringLiteral("1001"));
    matching.Prepare(*job.doc);
    // The last argument is dontMatch: the image stays unmatched, but the detail text still reaches
    // the subject that the barcode names. "/%dGrade%5" puts 5 into the field Grade.
    EXPECT_EQ(
        Import(QStringLiteral("/%S1001"), {QStringLiteral("/%dGrade%5"), QStringLiteral("/%FClass 9")}, true)
            .kind,
        ObjectKindNone);
    EXPECT_EQ(importjob::ValueOf(*job.doc, ann, "Grade"), QStringLiteral("5"));
    EXPECT_TRUE(job.doc->GetFolders().isEmpty()); // extra texts never match
}

TEST_F(MatchingTest, AnImageWithoutTextGetsASubjectOnlyWhenAsked)
{
    DetailsFromImagesSettings& s = GetDetailsFromImagesSettings();
    // The settings are reached by reference and shared by the whole program, so a copy is kept to
    // restore them.
    const DetailsFromImagesSettings saved = s;
    s.useImageNo = true;
    s.imageNoField = QStringLiteral("Grade");
    s.useImageFilename = true;
    s.imageFilenameField = QStringLiteral("Last");
    matching.Prepare(*job.doc);
    // Eleven other images push the image number away from the number in the file name. The second
    // Import below adds the job's 13th image but names it IMG_2.jpg, so Grade must be 13 and Last
    // must be IMG_2, without its extension.
    for (int i = 0; i < 11; ++i)
        job.AddImage(QStringLiteral("pad.jpg"));
    EXPECT_EQ(Import(QString()).kind, ObjectKindNone);
    const ObjectRef made = Import(QString(), {}, false, true);
    // Restored before the ASSERT, which would leave the test at once on failure and let the
    // changed settings reach other tests.
    s = saved;
    ASSERT_EQ(made.kind, ObjectKindSubject);
    EXPECT_EQ(importjob::ValueOf(*job.doc, made.id, "Grade"), QStringLiteral("13"));
    EXPECT_EQ(importjob::ValueOf(*job.doc, made.id, "Last"), QStringLiteral("IMG_2"));
}
