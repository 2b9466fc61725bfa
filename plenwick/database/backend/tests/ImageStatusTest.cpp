// Status flags, masks, backgrounds, poses and primary images of a database job's images on the
// real server, with their statements and events.
#include "ImagesTestSupport.h"

#include "plenwick/document/DocumentEvents.h"

namespace
{
using ImageStatusTest = ImagesDatabaseTest;

// Runs a table of setter calls against one image row. For each call it checks the number of UPDATE
// statements, the announced event and the stored value. The rows run in order and build on each
// other, so moving one can change whether a later call counts as a change.
TEST_F(ImageStatusTest, FlagSettersWriteOnlyChanges)
{
    // Starts with preference 1 and tagged, so tagging it again is a no-op and clearing the tag is
    // a change.
    const ObjectID id = NewImage(IndividualImageType, 1, "Preference,IsTagged", "1,1");
    const ObjectID other = NewImage(IndividualImageType, 2, "Preference,IsOff", "1,1");
    const QByteArray row = " FROM Images WHERE ImageID=" + id.Text().toLatin1();
    struct Case
    {
        const char* what;
        std::function<void()> set;
        // Column and stored value are checked after every case, including those that must not
        // write.
        const char* column;
        const char* stored;
        const char* event; // empty: nothing written, nothing announced
    };
    // The preference goes 1 to 2, 2 again, then 0: two writes with a no-op between them. "off
    // again" is a no-op only because "off" ran just before it.
    const Case cases[] = {
        {"off", [&] { document->SetImageOff(id, true); }, "IsOff", "1", "ImageStatusEvent"},
        {"off again", [&] { document->SetImageOff(id, true); }, "IsOff", "1", ""},
        {"tagged as it is", [&] { document->SetImageTagged(id, true); }, "IsTagged", "1", ""},
        {"untagged", [&] { document->SetImageTagged(id, false); }, "IsTagged", "0", "ImageStatusEvent"},
        {"in lab", [&] { document->SetImageInLab(id, true); }, "IsInLab", "1", "ImageStatusEvent"},
        {"preference 2", [&] { document->SetImagePreference2(id); }, "Preference", "2", "ImageStatusEvent"},
        {"preference 2 again", [&] { document->SetImagePreference2(id); }, "Preference", "2", ""},
        {"preference 0", [&] { document->SetImagePreference0(id); }, "Preference", "0", "ImageStatusEvent"},
        {"mask on", [&] { document->SetImageMaskOn(id, true); }, "MaskOn", "1", "ImageChangedEvent"},
        {"background on", [&] { document->SetImageBackgroundOn(id, true); }, "BackgroundOn", "1",
         "ImageChangedEvent"},
        {"background off", [&] { document->SetImageBackgroundOn(id, false); }, "BackgroundOn", "0",
         "ImageChangedEvent"},
    };
    document->GetImageRecord(id);
    for (const Case& c : cases)
    {
        // Both logs are emptied first, so the checks below see only what this case's setter did.
        recording->Take();
        TakeEvents();
        c.set();
        // An empty event name stands for the whole no-op expectation: zero UPDATEs and no event.
        // Any other name demands exactly one of each.
        const bool changed = *c.event != '\0';
        EXPECT_EQ(recording->Take({"UPDATE"}).size(), changed ? 1 : 0) << c.what;
        EXPECT_EQ(TakeEvents(), changed ? QStringList{c.event} : QStringList{}) << c.what;
        EXPECT_EQ(Scalar(QByteArray("SELECT ") + c.column + row), c.stored) << c.what;
    }
    // The cached flags: everything set above, nothing else.
    EXPECT_TRUE(document->IsImageOff(id));
    EXPECT_FALSE(document->IsImageTagged(id));
    EXPECT_TRUE(document->IsImageInLab(id));
    EXPECT_TRUE(document->IsImagePreference0(id));
    EXPECT_TRUE(document->IsImageMaskOn(id));
    EXPECT_FALSE(document->IsImageBackgroundOn(id));
    // Preference 2 over 1 leaves the other flags.
    document->SetImagePreference2(other);
    // The mask looks at bits 0x02, 0x10 and 0x20 and ignores the rest. The result 0x22 needs 0x02
    // and 0x20 set and 0x10 clear.
    EXPECT_EQ(document->GetImageRecord(other).flags & 0x0032u, 0x0022u);
    // The status event carries the image's number.
    struct Numbers : EventSink
    {
        int OnEvent(EventSource*, const Event* event) override
        {
            // TakeEvents gives only event names, so this sink reads the number from the typed
            // event. Other event types fail the cast and are skipped.
            if (auto* image = dynamic_cast<const ImageStatusEvent*>(event))
                seen << image->number;
            return 0;
        }
        QList<int> seen;
    } numbers;
    owner->Connect(&numbers);
    // This image was inserted with IsOff 1, so clearing it is a real change and raises an event.
    // Its number is 2, the value expected below.
    document->SetImageOff(other, false);
    // The sink is a local object, so it is disconnected before the test ends.
    owner->Disconnect(&numbers);
    EXPECT_EQ(numbers.seen, (QList<int>{2}));
}

// The back end is set to the fixture's job, while the image row belongs to a second job. Both
// setters get a valid image id, so only the job can keep the row from being updated.
TEST_F(ImageStatusTest, FlagsOfAnotherJobsImageAreNotWritten)
{
    Run("INSERT INTO Jobs (Name) VALUES ('other')");
    const QByteArray other = QByteArray::number(qlonglong(connection->LastInsertId()));
    Run("INSERT INTO Images (JobID,Type,Number) VALUES (" + other + ",-2,1)");
    const QByteArray foreign = QByteArray::number(qlonglong(connection->LastInsertId()));
    document->SetImageOff(ObjectID(QString::fromLatin1(foreign)), true);
    document->SetImageMask(ObjectID(QString::fromLatin1(foreign)), ObjectID("7"));
    // The insert named neither IsOff nor MaskID, so 0 and NULL are the column defaults. Anything
    // else would be a write by the setters.
    EXPECT_EQ(Scalar("SELECT IsOff FROM Images WHERE ImageID=" + foreign), "0");
    EXPECT_EQ(Scalar("SELECT ISNULL(MaskID) FROM Images WHERE ImageID=" + foreign), "1");
}

TEST_F(ImageStatusTest, MasksAndBackgrounds)
{
    Run("INSERT INTO Masks (JobID,MaskKey) VALUES (" + Job() + ",'maskkey')");
    const ObjectID mask(QString::number(qlonglong(connection->LastInsertId())));
    const ObjectID id = NewImage(IndividualImageType, 1);
    const QByteArray row = " FROM Images WHERE ImageID=" + id.Text().toLatin1();
    // The image was inserted without a MaskID, and NULL must come back as an empty id.
    EXPECT_TRUE(document->GetImageMask(id).IsEmpty());
    TakeEvents();
    document->SetImageMask(id, mask);
    EXPECT_EQ(document->GetImageMask(id), mask);
    EXPECT_EQ(Scalar("SELECT MaskID" + row), mask.Text());
    document->ClearImageMask(id);
    EXPECT_EQ(Scalar("SELECT ISNULL(MaskID)" + row), "1");
    EXPECT_TRUE(document->GetImageMask(id).IsEmpty());
    document->SetImageMask(id, mask);
    document->SetImageMask(id, ObjectID());
    EXPECT_EQ(Scalar("SELECT ISNULL(MaskID)" + row), "1") << "an empty id stores NULL";
    // One event for each of the four calls since the last take: set, clear, set, and set with an
    // empty id. Taking them here also leaves the background part with an empty log.
    EXPECT_EQ(TakeEvents().size(), 4);

    Run("INSERT INTO Backgrounds (JobID,BackgroundKey) VALUES (" + Job() + ",'backgroundkey')");
    const ObjectID background(QString::number(qlonglong(connection->LastInsertId())));
    document->SetImageBackground(id, background);
    EXPECT_EQ(Scalar("SELECT BackgroundID" + row), background.Text());
    // A newly built back end has not seen the setter call, so the right answer must come from the
    // stored row.
    EXPECT_EQ(FreshBackEnd()->GetImageBackground(id), background);
    document->ClearImageBackground(id);
    EXPECT_TRUE(document->GetImageBackground(id).IsEmpty());
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageChangedEvent", "ImageChangedEvent"}));
}

// Adds subjects and image matches written directly with SQL, so building the test data does not go
// through the back end's own setters. Setting a pose needs a matched image; an image from NewImage
// alone is refused.
class ImagePosesTest : public ImagesDatabaseTest
{
protected:
    ObjectID NewSubject()
    {
        Run("INSERT INTO Subjects (JobID) VALUES (" + Job() + ")");
        return ObjectID(QString::number(qlonglong(connection->LastInsertId())));
    }
    ObjectID MatchedImage(int number, const ObjectID& subject)
    {
        const ObjectID image = NewImage(IndividualImageType, number);
        Run("INSERT INTO ImageMatches (ImageID,SubjectID) VALUES (" + image.Text().toLatin1() + "," +
            subject.Text().toLatin1() + ")");
        return image;
    }
    // Keeps the set's own iteration order, so comparing the list checks sorting as well as
    // content.
    static QStringList Names(const PoseSet& poses) { return QStringList(poses.begin(), poses.end()); }
};

// Two images matched to the same subject compete for pose 1, which one image per subject can hold.
// A third image without a match covers the refusal.
TEST_F(ImagePosesTest, GivingASubjectsPoseToAnotherImageMovesIt)
{
    const ObjectID subject = NewSubject();
    const ObjectID first = MatchedImage(1, subject);
    const ObjectID second = MatchedImage(2, subject);
    const ObjectID unmatched = NewImage(IndividualImageType, 3);

    EXPECT_TRUE(document->SetImagePose(first, "1"));
    EXPECT_EQ(TakeEvents(), (QStringList{"MatchChangedEvent"}));
    EXPECT_EQ(Names(document->GetImagePoses(first)), (QStringList{"1"}));

    // Pose 1 moves to the second image: the row now names it; both images are announced.
    struct Keys : EventSink
    {
        int OnEvent(EventSource*, const Event* event) override
        {
            // Keys are kept in order of arrival, so the test can tell which image was announced
            // first.
            if (auto* match = dynamic_cast<const MatchChangedEvent*>(event))
                seen << match->key;
            return 0;
        }
        ObjectIDList seen;
    } keys;
    owner->Connect(&keys);
    EXPECT_TRUE(document->SetImagePose(second, "1"));
    owner->Disconnect(&keys);
    // The image losing the pose is announced before the one gaining it.
    EXPECT_EQ(keys.seen, (ObjectIDList{first, second}));
    // A count of one shows the move left no second row for the subject.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImagePoses WHERE SubjectID=" + subject.Text().toLatin1()), 1);
    EXPECT_EQ(Scalar("SELECT ImageID FROM ImagePoses WHERE SubjectID=" + subject.Text().toLatin1()),
              second.Text());
    EXPECT_TRUE(document->GetImagePoses(first).empty());
    EXPECT_EQ(Names(document->GetImagePoses(second)), (QStringList{"1"}));

    // Giving it to the image that has it announces that image twice.
    TakeEvents();
    document->SetImagePose(second, "1");
    EXPECT_EQ(TakeEvents(), (QStringList{"MatchChangedEvent", "MatchChangedEvent"}));
    // Nothing for an empty pose or an unmatched image.
    recording->Take();
    EXPECT_FALSE(document->SetImagePose(second, QString()));
    EXPECT_FALSE(document->SetImagePose(unmatched, "2"));
    // Only INSERT and DELETE are ruled out here, so a refused call may still read from the
    // database.
    EXPECT_TRUE(recording->Take({"INSERT", "DELETE"}).isEmpty());
    EXPECT_TRUE(TakeEvents().isEmpty());

    document->DeleteImagePoses(second);
    EXPECT_EQ(TakeEvents(), (QStringList{"MatchChangedEvent"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImagePoses WHERE ImageID=" + second.Text().toLatin1()), 0);
    EXPECT_TRUE(document->GetImagePoses(second).empty());
}

// Covers the sorted list of poses in use and how long the back end keeps it, together with the
// per-image answers.
TEST_F(ImagePosesTest, PosesInUseInPoseOrder)
{
    const ObjectID subject = NewSubject();
    ObjectIDList images;
    int number = 1;
    // Six spellings give four poses. Numbers compare by value, so "02" equals "2" and 2 comes
    // before 10. Text follows the numbers without regard to case, so "Front" equals "front", and
    // "front" sorts before "Side", which plain character order would reverse.
    for (const char* pose : {"10", "2", "Side", "front", "Front", "02"})
    {
        // Every pose gets its own image and subject, so no two of these rows compete for one
        // subject.
        const ObjectID image = MatchedImage(number++, NewSubject());
        // The subject id is copied from the match row, so it need not be kept in a variable.
        Run(QByteArray("INSERT INTO ImagePoses (ImageID,SubjectID,Pose) SELECT ImageID,SubjectID,'") + pose +
            "' FROM ImageMatches WHERE ImageID=" + image.Text().toLatin1());
    }
    EXPECT_EQ(Names(document->GetPosesOfSubjects()), (QStringList{"2", "10", "front", "Side"}));
    // The images are matched to subjects only, so the family list stays empty.
    EXPECT_TRUE(document->GetPosesOfFamilies().empty());
    // Read once: a row added behind the back end's back is not seen until a pose change.
    const ObjectID late = MatchedImage(number++, subject);
    Run("INSERT INTO ImagePoses (ImageID,SubjectID,Pose) VALUES (" + late.Text().toLatin1() + "," +
        subject.Text().toLatin1() + ",'Back')");
    recording->Take();
    EXPECT_EQ(document->GetPosesOfSubjects().size(), 4u);
    EXPECT_TRUE(recording->Take().isEmpty());
    // An image without poses is read once.
    const ObjectID bare = NewImage(IndividualImageType, number++);
    EXPECT_TRUE(document->GetImagePoses(bare).empty());
    // Drops the statements of the first read, so the second call must answer without any; an empty
    // result has to be remembered too.
    recording->Take();
    EXPECT_TRUE(document->GetImagePoses(bare).empty());
    EXPECT_TRUE(recording->Take().isEmpty());
    EXPECT_EQ(document->GetImagePoses(late).size(), 1u);
    document->SetImagePose(late, "3");
    // The pose change makes the list be read again: the four from before, 'Back' added by SQL, and
    // the new "3" make six. 'Back' is still there, so a second pose for the same image does not
    // replace its first.
    EXPECT_EQ(document->GetPosesOfSubjects().size(), 6u);
}

// Making one image primary must clear the mark on the subject's other images, however many carry
// it.
TEST_F(ImagePosesTest, PrimaryImageOfASubject)
{
    const ObjectID subject = NewSubject();
    const ObjectID a = MatchedImage(1, subject);
    const ObjectID b = MatchedImage(2, subject);
    const ObjectID c = MatchedImage(3, subject);
    // Marks two images at once, so clearing just one previous primary would not be enough.
    Run("UPDATE ImageMatches SET IsPrimary=1 WHERE ImageID IN (" + a.Text().toLatin1() + "," +
        b.Text().toLatin1() + ")");
    document->SetImagePrimary(c);
    // The ids rise in order of insertion, so the joined text reads a, b, c: "0,0,1" means only c
    // is primary.
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(IsPrimary ORDER BY ImageID) FROM ImageMatches WHERE SubjectID=" +
                     subject.Text().toLatin1()),
              "0,0,1");
    EXPECT_EQ(document->GetSubjectPrimaryImage(subject), c);
    // An unmatched image changes nothing.
    TakeEvents();
    document->SetImagePrimary(NewImage(IndividualImageType, 4));
    EXPECT_TRUE(TakeEvents().isEmpty());
}
} // namespace
