// The Poses mode on a database job on the MariaDB server that scripts/services.sh starts: the
// first subject's three images get the poses A, B and C, "Get next" moves to the second subject,
// and the job opened again over a new connection holds the poses.
#include "platform/engine/Engine.h"
#include "plenwick/database/MySql.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/match/poses/PosesFrame.h"
#include "plenwick/match/poses/PosesImagesView.h"
#include "plenwick/match/poses/PosesItemsView.h"
#include "plenwick/match/poses/tests/PosesTestJob.h"
#include "shared/testsupport/TestBitmaps.h"
#include "shared/window/testing/WindowTest.h"

namespace
{
// Gives the test a database fixture and a fixed pose set. CPoses is one shared instance, so SetUp
// and TearDown both call ResetPoses to keep this set from reaching other tests.
class PosesDatabaseTest : public WindowTest
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(testServer);
        fixture = std::make_unique<DatabaseJobFixture>(testServer);
        ResetPoses({{QStringLiteral("studio"),
                     QStringLiteral("Studio"),
                     {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
        // CurrentSet holds a set's key, not its description, so it must match the first field
        // given above.
        CPoses::Instance().CurrentSet = QStringLiteral("studio");
    }
    void TearDown() override
    {
        // Runs before the fixture is tested, so the poses are reset even when SetUp ended without
        // making one.
        ResetPoses();
        if (!fixture)
            return;
        fixture.reset();
        WindowTest::TearDown();
    }
    void NewDatabaseJob(CTheDocument& doc, const QString& name, const QString& folder)
    {
        fixture->NewJob(doc, name, QStringLiteral("poses"), folder);
    }

    std::unique_ptr<DatabaseJobFixture> fixture;
};

TEST_F(PosesDatabaseTest, PosesGivenInThePosesModeAreStoredInTheDatabaseJob)
{
    QTemporaryDir files;
    QString path;
    ObjectIDList firstImages;
    {
        // The block ends the first document and its frame before the job is reopened. The frame is
        // declared later and so is destroyed first, while the document it refers to still exists.
        CTheDocument job(BackEndJobFile, 0);
        NewDatabaseJob(job, QStringLiteral("Poses job"), files.path());
        ASSERT_TRUE(job.IsOpen());
        ASSERT_EQ(job.GetBackEndType(), BackEndDatabase);
        DetailsField lastName;
        lastName.name = QStringLiteral("Last");
        lastName.type = DetailFieldText;
        lastName.specialCode = DetailSpecialLastName;
        DetailsFields setup;
        setup.Add(lastName);
        job.SetSubjectFields(setup);
        // The key is read back from the job because the values below are set by key, not by the
        // name "Last".
        const QString last = job.GetSubjectFields().GetSpecialField(DetailSpecialLastName).key;
        ObjectIDList subjects;
        for (const char* name : {"Adams", "Baker"})
        {
            DetailsValues values;
            values.SetValue(last, Variant(QString::fromLatin1(name).toStdU16String()));
            subjects.push_back(job.AddSubject(ObjectID(), QString(), values));
        }
        // Integer division shares out the six images: i = 0 to 2 go to Adams and 3 to 5 to Baker,
        // named IMG_0001.JPG to IMG_0006.JPG.
        for (int i = 0; i < 6; ++i)
        {
            ImageImportItem item;
            item.bitmap = testsupport::MakeBitmap(8, 6, uint8_t(i + 1));
            item.name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
            const ObjectID image = job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
            job.MatchImageToSubject(job.GetImageMatchRow(image), subjects[size_t(i / 3)]);
        }
        firstImages = job.GetObjectImages(ObjectRef{ObjectKindSubject, subjects[0]});
        ASSERT_EQ(firstImages.size(), 3);

        CPosesFrame frame(job, nullptr);
        ASSERT_TRUE(frame.Create(Host(900, 600), RECT{0, 0, 900, 600}, 3));
        // With a poster that does nothing, completing the third pose cannot move on by itself; the
        // move to Baker comes from the explicit command below.
        frame.ImagesView()->SetGetNextPoster([] {});
        frame.Activate();
        ProcessEvents();
        frame.OnCmdMsg(PosesCommandId::GetNext, nullptr);
        ASSERT_EQ(frame.ImagesView()->ShownObject().id, subjects[0]);
        ASSERT_EQ(frame.ImagesView()->CellImages(), firstImages);
        // Each call gives the strip's current pose, which then moves on, so the images get A, B
        // and C in turn.
        for (const ObjectID& image : firstImages)
            frame.ImagesView()->AssignPose(image);
        frame.OnCmdMsg(PosesCommandId::GetNext, nullptr);
        EXPECT_EQ(frame.ItemsView()->GetCurrentObject().id, subjects[1]);
        EXPECT_EQ(frame.ImagesView()->ShownObject().id, subjects[1]);
        path = job.GetPathName();
        ASSERT_TRUE(job.Close());
    }
    // The global connection is replaced so that the reopened job reads the poses over a new one.
    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(fixture->database.Connect());
    CTheDocument reopened(BackEndDatabase, 0);
    ASSERT_TRUE(reopened.OpenFile(path, 9));
    const QStringList expected = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int i = 0; i < 3; ++i)
    {
        const PoseSet poses = reopened.GetImagePoses(firstImages[i]);
        // Comparing whole lists also catches an extra pose: for i = 1 the image must hold exactly
        // B.
        EXPECT_EQ(QStringList(poses.begin(), poses.end()), QStringList{expected[i]}) << i;
    }
    reopened.Close();
}
} // namespace
