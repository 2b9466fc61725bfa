// Image views and the adjustments of images on the real server: the queued writes (how many,
// in which order, one image per tick), the rotation limit, the view-relative crop, the
// chroma-key and mark rows, and the list operations.
#include "ImagesTestSupport.h"

#include "plenwick/database/backend/DeferredWrites.h"

namespace
{
using ImageAdjustmentsTest = ImagesDatabaseTest;

// Set takes red first and saturation last, with the four values between them left at 0, so a test
// can change the first and the last corrected column and trace both.
ColorCorrect Correction(int red, int saturation = 0)
{
    ColorCorrect cc;
    cc.Set(red, 0, 0, 0, 0, saturation);
    return cc;
}

// Setters change the cached value and raise their event at once, while the SQL waits for a tick.
// The queue keeps the latest value of a kind, not the list of changes, so three calls end in one
// statement.
TEST_F(ImageAdjustmentsTest, ChangesAreAnnouncedAtOnceAndWrittenOncePerKind)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    // Empties the recording, so that statements run while the image was made are not counted
    // below.
    recording->Take();
    for (const int red : {5, 10, 15})
        document->SetImageColorCorrection(id, Correction(red));
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageColorCorrectChangeEvent", "ImageColorCorrectChangeEvent",
                                         "ImageColorCorrectChangeEvent"}));
    EXPECT_EQ(document->GetImageColorCorrection(id).red, 15) << "the getter sees the change before the write";
    EXPECT_TRUE(recording->Take({"UPDATE", "INSERT", "DELETE"}).isEmpty()) << "nothing written yet";
    EXPECT_TRUE(deferred_writes::IsWaiting(document.get()));
    // The row still has 0 although the getter above already gives 15: until the tick, the change
    // exists only in the back end's memory.
    EXPECT_EQ(Scalar("SELECT CcRed FROM Images WHERE ImageID=" + id.Text().toLatin1()), "0");

    deferred_writes::Tick();
    // The changes 5, 10 and 15 end in a single UPDATE carrying 15, the last value and not the sum
    // 30. It sets the six colour columns together, even though only red differs.
    EXPECT_EQ(
        recording->Take({"UPDATE", "INSERT", "DELETE"}),
        (QStringList{"UPDATE Images SET CcRed=?,CcGreen=?,CcBlue=?,CcIntensity=?,CcContrast=?,CcSaturation=? "
                     "WHERE ImageID=?"}));
    EXPECT_EQ(Scalar("SELECT CcRed FROM Images WHERE ImageID=" + id.Text().toLatin1()), "15");
    EXPECT_TRUE(TakeEvents().isEmpty()) << "the write announces nothing";
    // The test asks whether the document is still waiting only after a further tick that finds
    // nothing to write. It makes no claim that the document leaves the waiting list within the
    // tick that wrote.
    deferred_writes::Tick();
    EXPECT_FALSE(deferred_writes::IsWaiting(document.get()));
}

// Two orders are checked here: between images the lower id goes first, whatever was changed first,
// and within an image the kinds have a fixed order. A tick writes one image with everything queued
// for it.
TEST_F(ImageAdjustmentsTest, QueuedImagesAreWrittenInIdOrderOneImagePerTick)
{
    const ObjectID a = NewImage(IndividualImageType, 1);
    const ObjectID b = NewImage(IndividualImageType, 2);
    Run("INSERT INTO ImageViewSets (JobID,Code) VALUES (" + Job() + ",'web')");
    // The id has to be read straight after the insert, because the next insert on this connection
    // would replace it.
    const ObjectID view(QString::number(qlonglong(connection->LastInsertId())));
    recording->Take();
    // Image b is changed first, and its kinds in the reverse of their write order.
    document->SetImageMarks(b, 0.1, -1.0, 0.3);
    document->SetImageRotation(b, 12);
    ChromaKey key;
    key.mode = 1;
    key.enabled = true;
    key.keyerSettings = "settings";
    document->SetImageChromaKey(b, key);
    document->SetImageColorCorrection(b, Correction(3));
    // This setter takes the crop relative to the image's own. Setting the own scale to 0.9 on the
    // next line therefore leaves the 1.2 of the view as it is, which the fresh back end confirms
    // below.
    document->SetImageViewCropScale(b, view, MakeCropScale(0.1, 0.0, 1.2));
    document->SetImageCropScale(b, MakeCropScale(0.2, 0.1, 0.9), {});
    document->SetImageRotation(a, -5);

    const QStringList writes = {"UPDATE", "INSERT", "DELETE"};
    // Image a was queued last but has the lower id, so the first tick belongs to it alone.
    deferred_writes::Tick();
    EXPECT_EQ(recording->Take(writes), (QStringList{"UPDATE Images SET Rotate=? WHERE ImageID=?"}))
        << "image a";
    deferred_writes::Tick();
    const QStringList second = recording->Take(writes);
    // The size is asserted because the next lines index the list. The six statements are own crop,
    // view crop, colour, chroma key, rotation and marks, exactly the reverse of the calls above.
    ASSERT_EQ(second.size(), 6);
    EXPECT_TRUE(second[0].startsWith("UPDATE Images SET Scale=?,CropX=?,CropY=?"));
    EXPECT_TRUE(second[1].startsWith("INSERT INTO ImageViews"));
    EXPECT_TRUE(second[2].startsWith("UPDATE Images SET CcRed"));
    EXPECT_TRUE(second[3].startsWith("INSERT INTO ImageChromaKeys"));
    EXPECT_TRUE(second[4].startsWith("UPDATE Images SET Rotate"));
    EXPECT_TRUE(second[5].startsWith("INSERT INTO ImageMarks"));
    // False means that no entry was left to write, so two ticks were enough for two images.
    EXPECT_FALSE(document->FlushPendingAdjustment());

    // What a fresh back end reads is what was queued.
    auto fresh = FreshBackEnd();
    // A fresh back end has none of the cached values, so these getters can only pass if the rows
    // were written.
    EXPECT_EQ(fresh->GetImageRotation(a), -5);
    EXPECT_EQ(fresh->GetImageRotation(b), 12);
    EXPECT_EQ(fresh->GetImageColorCorrection(b).red, 3);
    EXPECT_DOUBLE_EQ(fresh->GetImageCropScale(b, {}).scale, 0.9);
    EXPECT_DOUBLE_EQ(fresh->GetImageCropScale(b, view).scale, 1.2);
    EXPECT_EQ(fresh->GetImageChromaKey(b).keyerSettings, QByteArray("settings"));
    EXPECT_TRUE(fresh->GetImageChromaKey(b).enabled);
    const ImageMarks marks = fresh->GetImageMarks(b);
    EXPECT_DOUBLE_EQ(marks.head, 0.1);
    EXPECT_DOUBLE_EQ(marks.feet, -1.0);
    // A mark of -1.0 stands for "not set": the row holds NULL for it, and reading the row gives
    // -1.0 again, as the feet mark shows.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ImageMarks WHERE Feet IS NULL AND ImageID=" + b.Text().toLatin1()),
              "1");
}

// SetImageRotation adds its change to the present rotation. A sum of 900 or more in either
// direction is refused as a whole: it is not clamped, nothing is stored and no event is raised.
TEST_F(ImageAdjustmentsTest, RotationStaysBelowNinetyDegrees)
{
    struct Case
    {
        std::vector<int> changes;
        int stored;
        int events;
    };
    // The limit applies to the sum, not to the single change: 500 + 400 = 900 is refused, so 500
    // stays with one event, while 500 + 399 = 899 passes with two. The same holds below zero,
    // where -450 - 450 = -900 leaves -450.
    const Case cases[] = {
        {{899}, 899, 1},      {{900}, 0, 0},        {{-900}, 0, 0},          {{-899}, -899, 1},
        {{500, 400}, 500, 1}, {{500, 399}, 899, 2}, {{-450, -450}, -450, 1},
    };
    int number = 1;
    for (const Case& c : cases)
    {
        const ObjectID id = NewImage(IndividualImageType, number++);
        // Drops what making the image may have announced, so that the count below is that of the
        // rotation calls.
        TakeEvents();
        for (const int change : c.changes)
            document->SetImageRotation(id, change);
        EXPECT_EQ(TakeEvents().size(), c.events);
        // The column lags behind the getter until the queue is written, so the flush must come
        // before the row is read.
        document->FlushDeferredWrites();
        EXPECT_EQ(document->GetImageRotation(id), c.stored);
        // As text: an image without a row reads as empty, not as a rotation of 0.
        EXPECT_EQ(Scalar("SELECT Rotate FROM Images WHERE ImageID=" + id.Text().toLatin1()),
                  QString::number(c.stored));
    }
    // The list form applies the limit image by image.
    const ObjectID low = NewImage(IndividualImageType, number++, "Rotate", "100");
    const ObjectID high = NewImage(IndividualImageType, number++, "Rotate", "850");
    // 100 + 60 = 160 is accepted and 850 + 60 = 910 is refused. The refusal of one image does not
    // hold back the other.
    document->SetImagesRotation({low, high}, 60);
    EXPECT_EQ(document->GetImageRotation(low), 160);
    EXPECT_EQ(document->GetImageRotation(high), 850);
}

// The caller gives the crop wanted in the view, and the row keeps it relative to the image's own
// crop: offsets as a difference, scale as a quotient.
TEST_F(ImageAdjustmentsTest, ViewCropIsKeptRelativeToTheImagesOwn)
{
    Run("INSERT INTO ImageViewSets (JobID,Code) VALUES (" + Job() + ",'web')");
    const ObjectID view(QString::number(qlonglong(connection->LastInsertId())));
    const ObjectID id = NewImage(IndividualImageType, 1, "Scale,CropX,CropY", "0.8,0.1,-0.2");
    struct Case
    {
        double x, y, scale;          // wanted in the view
        double storedX, storedScale; // the ImageViews row (none for the identity)
        bool row;
    };
    // The own crop is x 0.1, y -0.2, scale 0.8. The first case stores 0.1 - 0.1 = 0 and 1.0 / 0.8
    // = 1.25, the second 0.3 - 0.1 = 0.2 and 1.6 / 0.8 = 2. The cases run on the same image, so
    // the third must also remove the row left by the second.
    const Case cases[] = {
        {0.1, -0.2, 1.0, 0.0, 1.25, true},
        {0.3, -0.2, 1.6, 0.2, 2.0, true},
        {0.1, -0.2, 0.8, 0.0, 1.0, false}, // the image's own crop: the identity, no row
    };
    for (const Case& c : cases)
    {
        TakeEvents();
        document->SetImageCropScale(id, MakeCropScale(c.x, c.y, c.scale), view);
        // One call with a view raises two events, the one for the view before the one for the
        // crop.
        EXPECT_EQ(TakeEvents(), (QStringList{"ImageViewChangeEvent", "ImageCropScaleChangeEvent"}));
        document->FlushDeferredWrites();
        const CropScale effective = document->GetImageViewCropScale(id, view);
        EXPECT_DOUBLE_EQ(effective.scale, c.scale);
        EXPECT_DOUBLE_EQ(effective.x, c.x);
        const QByteArray where = " FROM ImageViews WHERE ImageID=" + id.Text().toLatin1();
        // Asserted, because the reads of Scale and CropX below need the row to be there.
        ASSERT_EQ(Count("SELECT COUNT(*)" + where), c.row ? 1 : 0) << c.scale;
        if (c.row)
        {
            EXPECT_DOUBLE_EQ(Scalar("SELECT Scale" + where).toDouble(), c.storedScale);
            // Compared with a tolerance, since 0.3 - 0.1 is not exactly 0.2 in binary floating
            // point.
            EXPECT_NEAR(Scalar("SELECT CropX" + where).toDouble(), c.storedX, 1e-9);
        }
        // GetImageViewCropScale above gives the combined crop, whereas this getter, asked with a
        // view, gives the relative part. Without a row it gives the identity, scale 1.0.
        const CropScale relative = document->GetImageCropScale(id, view);
        EXPECT_DOUBLE_EQ(relative.scale, c.storedScale);
    }
    // Without a view the setters of the own crop and of the view crop are one.
    document->SetImageViewCropScale(id, {}, MakeCropScale(0.0, 0.0, 1.5));
    // With an empty view the event for a view change is absent, since only the own crop was set.
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageCropScaleChangeEvent"}));
    EXPECT_DOUBLE_EQ(document->GetImageViewCropScale(id, {}).scale, 1.5);
}

// A getter fills in the trim of the image's type, so a caller that reads a crop, changes it and
// sets it again hands that trim back. The setter must not make it the image's own, or later
// changes of the type would no longer reach the image.
TEST_F(ImageAdjustmentsTest, ACropHandedOutWithTheTypesTrimDoesNotFixThatTrim)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    document->ratios[IndividualImageType].trim = true;
    document->ratios[IndividualImageType].trimWidth = 4;
    document->ratios[IndividualImageType].trimHeight = 5;
    // The new image has no trim of its own, so fit is true here only because of the type's ratio.
    CropScale crop = document->GetImageCropScale(id, {});
    ASSERT_TRUE(crop.fit);
    crop.x = 0.2;
    document->SetImageCropScale(id, crop, {});
    // With the type's trim off, a fit that is still reported could only come from the cached crop
    // or from the row.
    document->ratios[IndividualImageType].trim = false;
    const CropScale after = document->GetImageCropScale(id, {});
    EXPECT_FALSE(after.fit) << "the cache holds what the row holds";
    EXPECT_DOUBLE_EQ(after.x, 0.2);
    document->FlushDeferredWrites();
    EXPECT_FALSE(FreshBackEnd()->GetImageCropScale(id, {}).fit);
}

// The list forms apply steps to what an image has: offsets are added and the scale is multiplied.
// A scale that would leave the range is refused for that image, while colour steps are clamped.
TEST_F(ImageAdjustmentsTest, ListCropStepsStayInRange)
{
    const ObjectID a = NewImage(IndividualImageType, 1);
    const ObjectID b = NewImage(IndividualImageType, 2, "Scale", "2");
    Run("INSERT INTO ImageViewSets (JobID,Code) VALUES (" + Job() + ",'web')");
    const ObjectID view(QString::number(qlonglong(connection->LastInsertId())));
    TakeEvents();
    // Image a goes from 1 to 2.4 and image b from 2 to 4.8. The offset 0.014 is kept as 0.01,
    // rounded to two decimals.
    document->SetImagesCropScale({a, b}, 0.014, 0.0, 2.4, {});
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageCropScaleChangeEvent", "ImageCropScaleChangeEvent"}));
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(a, {}).scale, 2.4);
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(a, {}).x, 0.01);
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(b, {}).scale, 4.8);
    document->SetImagesCropScale({b}, 0.0, 0.0, 1.1, {});
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(b, {}).scale, 4.8) << "5.28 is out of range";
    // 2.4 × 10 = 24 is far out of range. The two events checked next come from this call and the
    // refused one before it.
    document->SetImagesCropScale({a}, 0.0, 0.0, 10.0, {});
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageCropScaleChangeEvent", "ImageCropScaleChangeEvent"}))
        << "out of range: kept, still announced";
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(a, {}).scale, 2.4);
    // With a view the images' own crop moves; no view row is made.
    document->SetImagesViewCropScale({a}, view, 0.1, 0.0, 1.0);
    document->FlushDeferredWrites();
    // 0.01 from the first step plus 0.1 gives 0.11 in the own crop, although a view was named.
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(a, {}).x, 0.11);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageViews WHERE ImageID=" + a.Text().toLatin1()), 0);
    // The colour list form adds and clamps.
    document->SetImagesColorCorrection({a}, Correction(30, 30));
    document->SetImagesColorCorrection({a}, Correction(30, 30));
    // Two steps of 30 add up to 60, and both values end at their maximum instead of being refused
    // as the scale was.
    EXPECT_EQ(document->GetImageColorCorrection(a).red, ColorCorrect::BalanceMax);
    EXPECT_EQ(document->GetImageColorCorrection(a).saturation, ColorCorrect::SaturationMax);
}

// A chroma key row exists only while it has something to say: the key is on, or it has settings or
// samples. A marks row has no such rule and stays even when no mark is set.
TEST_F(ImageAdjustmentsTest, ChromaKeyRowsAndMarks)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    const QByteArray where = " FROM ImageChromaKeys WHERE ImageID=" + id.Text().toLatin1();
    ChromaKey withSamples;
    withSamples.mode = 1;
    withSamples.firstSamples.push_back(ChromaKeySample{{0, 1, 2, 3, 4}});
    document->SetImageChromaKey(id, withSamples);
    document->FlushDeferredWrites();
    EXPECT_EQ(Scalar("SELECT IsOn" + where), "0") << "off with samples keeps its row";
    // A key that names no profile is stored with NULL rather than an empty value.
    EXPECT_EQ(Scalar("SELECT ISNULL(Profile)" + where), "1");
    // The Opaque column holds the first samples as packed text, so it is unpacked before it is
    // compared with the formatted samples.
    EXPECT_EQ(UnpackKeyerText(Scalar("SELECT Opaque" + where).toLatin1()),
              FormatChromaKeySamples(withSamples.firstSamples));
    auto fresh = FreshBackEnd();
    EXPECT_EQ(fresh->GetImageChromaKey(id).firstSamples.size(), 1u);

    document->SetImageChromaKey(id, ChromaKey());
    document->FlushDeferredWrites();
    EXPECT_EQ(Count("SELECT COUNT(*)" + where), 0) << "off without settings or samples: no row";

    document->SetImageMarks(id, -1.0, -1.0, -1.0);
    document->FlushDeferredWrites();
    // Three unset marks still leave one row, with NULL in its three columns.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM ImageMarks WHERE Head IS NULL AND Feet IS NULL AND Navel IS NULL AND "
              "ImageID=" +
              id.Text().toLatin1()),
        1);
}

// An entry leaves the queue only when everything queued for its image has been written. A failure
// in a later kind keeps the earlier ones queued too, so the next flush writes the image again in
// full.
TEST_F(ImageAdjustmentsTest, AFailedWriteKeepsTheWholeEntryQueued)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    document->SetImageRotation(id, 20);
    document->SetImageMarks(id, 0.5, -1.0, -1.0);
    // Marks are written after the rotation, so with the table away the failure comes in the middle
    // of the entry.
    Run("ALTER TABLE ImageMarks RENAME TO ImageMarksAway");
    EXPECT_ANY_THROW(document->FlushPendingAdjustment());
    Run("ALTER TABLE ImageMarksAway RENAME TO ImageMarks");
    // The queue counts images, not kinds: a rotation and marks are waiting, but the count is 1.
    EXPECT_EQ(document->PendingAdjustmentCount(), 1u);
    TakeEvents();
    // The setters announce again once the writer is out of its write.
    document->SetImageRotation(id, 1);
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageRotationChangeEvent"}));
    document->FlushDeferredWrites();
    // 20 + 1 = 21: the 20 queued before the failure was neither lost nor added twice.
    EXPECT_EQ(Scalar("SELECT Rotate FROM Images WHERE ImageID=" + id.Text().toLatin1()), "21");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMarks WHERE ImageID=" + id.Text().toLatin1()), 1);
}

// View codes are matched without regard to case within a job, and the list is kept in cache until
// a change of the views drops it.
TEST_F(ImageAdjustmentsTest, ImageViewsOfTheJob)
{
    TakeEvents();
    const ObjectID web = document->AddImageView("web");
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageViewsChangeEvent"}));
    const ObjectID print = document->AddImageView("Print");
    EXPECT_EQ(document->AddImageView("WEB"), web) << "a code the job has gives its view";
    ImageViewList views = document->GetImageViews();
    ASSERT_EQ(views.size(), 2);
    // The list is in code order, not in the order of adding: web was added first but comes second.
    EXPECT_EQ(views[0].code, "Print");
    EXPECT_EQ(views[1].code, "WEB") << "the new code text is stored";
    EXPECT_EQ(views[1].id, web);
    document->RenameImageView(print, "proof");
    document->DeleteImageView(web);
    views = document->GetImageViews();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0].code, "proof");
    EXPECT_EQ(views[0].id, print);
    // The event of the first add was taken above. The four left are those of adding Print, adding
    // WEB again, the rename and the delete, so adding a code that exists is announced as well.
    EXPECT_EQ(TakeEvents().size(), 4);
    // Other jobs' views are not listed.
    Run("INSERT INTO Jobs (Name) VALUES ('other')");
    Run("INSERT INTO ImageViewSets (JobID,Code) VALUES (" +
        QByteArray::number(qlonglong(connection->LastInsertId())) + ",'elsewhere')");
    document->RenameImageView(print, "proof"); // drops the cache
    EXPECT_EQ(document->GetImageViews().size(), 1);
}

// No tick and no flush runs here, so Close itself has to write what is still queued.
TEST_F(ImageAdjustmentsTest, ClosingWritesTheQueue)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    document->SetImageColorCorrection(id, Correction(-12));
    document->Close();
    EXPECT_EQ(Scalar("SELECT CcRed FROM Images WHERE ImageID=" + id.Text().toLatin1()), "-12");
}

// Close must not drop changes it cannot write. It reports the failure once, returns false and
// leaves document and queue as they were, so that closing can be tried again.
TEST_F(ImageAdjustmentsTest, CloseThatCannotWriteTheQueueSaysSoAndKeepsTheJobOpenWithItsQueue)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    document->SetImageRotation(id, 7);
    document->SetImageMarks(id, 0.25, -1.0, 0.5);
    // Another program holds the image's row: every write waits a second and then fails.
    Run("SET SESSION innodb_lock_wait_timeout=1");
    auto holder = Killer();
    // The lock of SELECT ... FOR UPDATE lasts as long as its transaction. Without one it would be
    // gone before Close tries to write.
    holder->BeginTransaction();
    holder->Execute("SELECT * FROM Images WHERE ImageID=" + id.Text().toLatin1() + " FOR UPDATE");
    RecordedMessages messages;
    EXPECT_FALSE(document->Close());
    ASSERT_EQ(messages.messages.size(), 1);
    // 1205 is MySQL's error number for a lock wait that timed out, so the message passes on the
    // server's own reason.
    EXPECT_TRUE(messages.messages[0].contains(QStringLiteral("1205"))) << messages.messages[0].toStdString();
    EXPECT_TRUE(document->IsOpen());
    EXPECT_TRUE(deferred_writes::IsWaiting(document.get()));
    EXPECT_EQ(document->GetImageRotation(id), 7);

    // Ends the lock without changing the row. The same queue can now be written, and the second
    // Close succeeds.
    holder->Rollback();
    EXPECT_TRUE(document->Close());
    auto fresh = Connect();
    const QByteArray where = " WHERE ImageID=" + id.Text().toLatin1();
    EXPECT_EQ(fresh->Execute("SELECT Rotate FROM Images" + where)->GetScalar().ToInt(), 7);
    EXPECT_EQ(fresh->Execute("SELECT Head FROM ImageMarks" + where)->GetScalar().ToDouble(), 0.25);
}

// An image that another connection deleted can no longer take its queued writes. They are dropped
// without a message, so that they neither block the queue nor keep the other image from being
// stored.
TEST_F(ImageAdjustmentsTest, ImageDeletedElsewhereDropsItsQueuedWritesAndTheOthersAreStored)
{
    const ObjectID gone = NewImage(IndividualImageType, 1);
    const ObjectID kept = NewImage(IndividualImageType, 2);
    document->SetImageMarks(gone, 0.1, 0.2, 0.3); // an ImageMarks row refers to the image
    document->SetImageColorCorrection(gone, Correction(4));
    document->SetImageMarks(kept, 0.4, 0.5, 0.6);
    document->SetImageRotation(kept, -3);
    // Deleted over another connection, so the document's cache and queue know nothing of it.
    Killer()->Execute("DELETE FROM Images WHERE ImageID=" + gone.Text().toLatin1());

    RecordedMessages messages;
    // The number of ticks is limited, so that an entry that never leaves the queue fails the check
    // below instead of looping without end.
    for (int tick = 0; tick < 4 && deferred_writes::IsWaiting(document.get()); ++tick)
        deferred_writes::Tick();
    EXPECT_FALSE(deferred_writes::IsWaiting(document.get()));
    // The streamed text is evaluated only if the expectation fails, and then the list has a first
    // entry to index.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].toStdString();
    auto fresh = Connect();
    const QByteArray where = " WHERE ImageID=" + kept.Text().toLatin1();
    EXPECT_EQ(fresh->Execute("SELECT Feet FROM ImageMarks" + where)->GetScalar().ToDouble(), 0.5);
    EXPECT_EQ(fresh->Execute("SELECT Rotate FROM Images" + where)->GetScalar().ToInt(), -3);
    EXPECT_EQ(fresh->Execute("SELECT COUNT(*) FROM ImageMarks WHERE ImageID=" + gone.Text().toLatin1())
                  ->GetScalar()
                  .ToInt(),
              0);
    EXPECT_TRUE(document->Close());
}
} // namespace
