// Tests of the image records of the job file: adding, inserting, replacing, duplicating,
// copying, removing and renumbering, on real job files, with the events they fire.
#include "plenwick/jobfile/tests/JobFileImagesTestSupport.h"

using namespace imagestest;

namespace
{
// Adds nothing to ImagesTest; TEST_F takes the suite name from the class, so a class of its own
// keeps these tests apart from other tests built on ImagesTest.
class ImageRecordsTest : public ImagesTest
{
};

// The numbers come in the order of the ids given, not sorted, so one comparison shows both which
// numbers are in use and which image holds each. An id the job does not know would show up as 0.
QList<int> NumbersOf(CTheDocumentZQB& job, const ObjectIDList& ids)
{
    QList<int> numbers;
    for (const ObjectID& id : ids)
        numbers << job.GetImageNumber(id);
    return numbers;
}
} // namespace

TEST_F(ImageRecordsTest, AddingAtTheEndAndAtTheStart)
{
    TestJob job(&owner);
    NewJob(job, "add.zqb");
    // The exact event list at the end of this test holds only the two images added later, so it
    // relies on AddPictures leaving the log empty.
    const ObjectIDList ids = AddPictures(job, 5);
    EXPECT_EQ(NumbersOf(job, ids), QList<int>({1, 2, 3, 4, 5}));
    GetImageImportPosition().followImages = true;

    // Position -1 appends: behind five images the new one gets number 6.
    const ObjectID last = job.AddImage(IndividualImageType, -1, Picture(QStringLiteral("last.jpg")), 0, {});
    EXPECT_EQ(job.GetImageNumber(last), 6);
    // Positions count from 0 while image numbers count from 1, so position 0 gives number 1. The
    // images already there all move up by one: the five to 2 to 6, and the appended one from 6 to
    // 7.
    const ObjectID first = job.AddImage(IndividualImageType, 0, Picture(QStringLiteral("first.jpg")), 0, {});
    EXPECT_EQ(job.GetImageNumber(first), 1);
    EXPECT_EQ(NumbersOf(job, ids), QList<int>({2, 3, 4, 5, 6}));
    EXPECT_EQ(job.GetImageNumber(last), 7);
    EXPECT_EQ(job.GetImages(IndividualImageType).first(), first);
    // Making room fires nothing; the new image is announced with the follow-images setting.
    EXPECT_EQ(log.Take(), QStringList({Ev("ImageAddedEvent", last, 6), Ev("ImageAddedEvent", first, 1)}));

    const ImageRecord record = job.GetImageRecord(first);
    EXPECT_EQ(first.Text().size(), 22);
    EXPECT_EQ(record.key.size(), 8);
    EXPECT_EQ(record.file, QStringLiteral("first.jpg"));
    EXPECT_EQ(record.type, IndividualImageType);
    // The flags are tested bit by bit, so other bits in the word do not matter here. A stored
    // picture is in the lab from the start and is neither empty nor linked.
    EXPECT_EQ(record.flags & ImageRecord::FlagEmpty, 0u);
    EXPECT_NE(record.flags & ImageRecord::FlagInLab, 0u);
    EXPECT_EQ(record.flags & ImageRecord::FlagLinked, 0u);
    EXPECT_TRUE(job.IsModified());
    EXPECT_TRUE(HasBitmapStorage(job, IndividualImageType, CTheDocumentZQB::ImageStorageName(first)));
}

TEST_F(ImageRecordsTest, InsertingTakesTheSettingsForNewImagesAndLinkedKeepsAdjustments)
{
    TestJob job(&owner);
    NewJob(job, "insert.zqb");
    const ObjectIDList ids = AddPictures(job, 3);
    // The defaults lie outside the job and outlive it. They are copied here and put back right
    // after the add, so the checks below also show that the image took the values when it was
    // added and does not look them up later.
    const ImageDefaults saved = GetImageDefaults();
    GetImageDefaults().colorCorrect.red = 12;
    GetImageDefaults().cropScale = MakeCropScale(0.1, 0.2, 1.5);
    ImageAdjustments adjustments;
    adjustments.rotation = 1;
    // Position 1 is the place between the first and the second image, so the new image gets number
    // 2 and the old ones end up as 1, 3 and 4. The 1 after the picture makes the image a linked
    // one.
    const ObjectID linked =
        job.AddImage(IndividualImageType, 1, Picture(QStringLiteral("/pictures/x.jpg")), 1, adjustments);
    GetImageDefaults() = saved;

    EXPECT_EQ(NumbersOf(job, ids), QList<int>({1, 3, 4}));
    EXPECT_EQ(job.GetImageNumber(linked), 2);
    const ImageRecord record = job.GetImageRecord(linked);
    EXPECT_EQ(record.colorCorrect.red, 12);
    EXPECT_DOUBLE_EQ(record.cropScale.scale, 1.5);
    EXPECT_TRUE(job.IsImageLinked(linked));
    EXPECT_NE(record.flags & ImageRecord::FlagAdjustments, 0u);
    ImageAdjustments stored;
    job.GetImageCorrections(linked, stored);
    EXPECT_EQ(stored.rotation, 1);
    // A linked picture keeps only its preview in the job.
    EXPECT_FALSE(HasBitmapStream(job, linked, QStringLiteral("@Bitmap-Final")));
    // The draft stream has to be there even for a linked picture; together with the missing final
    // stream it tells a linked image from one whose bitmaps were not written at all.
    EXPECT_TRUE(HasBitmapStream(job, linked, QStringLiteral("@Bitmap-Draft")));

    // Flag bit 2: the adjustments given are ignored.
    const ObjectID plain =
        job.AddImage(IndividualImageType, -1, Picture(QStringLiteral("y.jpg")), 1 | 4, adjustments);
    // The variable still holds rotation 1 from the linked image, so the 0 below also shows that
    // the call overwrites what it is given when an image has no adjustments.
    job.GetImageCorrections(plain, stored);
    EXPECT_EQ(stored.rotation, 0);
}

TEST_F(ImageRecordsTest, ReplacingKeepsIdentityDetailsAndMarksAndTakesTheNewPicture)
{
    TestJob job(&owner);
    NewJob(job, "replace.zqb");
    const ObjectIDList ids = AddPictures(job, 3);
    const ObjectID id = ids[1];
    const QString key = job.GetImageKey(id);
    // The three values are head, feet and navel in that order. The -1.0 has to come back unchanged
    // too, not replaced by some default.
    job.SetImageMarks(id, 0.2, 0.9, -1.0);
    job.SetImageDetail(id, QStringLiteral("7"), Variant(std::u16string(u"Anna")));
    job.SetImageTagged(id, true);
    job.SetImageRotation(id, 30);
    // The lambda is called on the spot to pass a correction with only red set. Red 5 differs from
    // the 0 of the defaults, so the check after the replacement can tell a kept value from a reset
    // one.
    job.SetImageColorCorrection(id,
                                []
                                {
                                    ColorCorrect c;
                                    c.red = 5;
                                    return c;
                                }());
    // The setters above fire events of their own; without clearing them the exact list after the
    // replacement would not match.
    log.names.clear();

    // Position 1 counted from 0 is image number 2, that is ids[1]. The result is the id of the
    // image that was there, so links and marks held under that id go on working.
    const ObjectID result =
        job.ReplaceImage(IndividualImageType, 1, Picture(QStringLiteral("new.jpg")), 0, {});
    EXPECT_EQ(result, id);
    EXPECT_EQ(log.Take(), QStringList({Ev("ImageReplacedEvent", id, 2)}));
    const ImageRecord record = job.GetImageRecord(id);
    EXPECT_EQ(record.key, key);
    EXPECT_EQ(record.number, 2);
    EXPECT_EQ(record.file, QStringLiteral("new.jpg"));
    // The lookup by file name has to follow the replacement, not just the name in the record.
    EXPECT_EQ(job.FindImageByFilename(QStringLiteral("new.jpg"), IndividualImageType), ObjectIDList({id}));
    EXPECT_DOUBLE_EQ(job.GetImageMarks(id).head, 0.2);
    EXPECT_DOUBLE_EQ(job.GetImageMarks(id).navel, -1.0);
    EXPECT_EQ(QString::fromStdU16String(job.GetImageDetail(id, QStringLiteral("7")).ToText()),
              QStringLiteral("Anna"));
    EXPECT_TRUE(job.IsImageTagged(id));
    EXPECT_EQ(job.GetImageRotation(id), 30);
    EXPECT_EQ(record.colorCorrect.red, 0); // the settings for new images
    EXPECT_EQ(job.GetImageCount(IndividualImageType), 3);

    // The new bitmaps took the place of the old ones under the image's id.
    int storages = 0;
    for (const ObjectID& each : ids)
        storages +=
            HasBitmapStorage(job, IndividualImageType, CTheDocumentZQB::ImageStorageName(each)) ? 1 : 0;
    EXPECT_EQ(storages, 3);
    // The loop above asks only for the three names it expects. Counting the storages themselves
    // also finds one too many, such as bitmaps left behind under another id than the one the image
    // kept.
    ComPtr<IStorage> images =
        job.OpenSubStorage(job.GetRootStorage(), QStringLiteral("@Images-Individual"), false);
    ComPtr<IEnumSTATSTG> elements;
    ASSERT_EQ(images->EnumElements(0, nullptr, 0, elements.ReleaseAndGetAddressOf()), S_OK);
    int count = 0;
    STATSTG stat{};
    while (elements->Next(1, &stat, nullptr) == S_OK)
    {
        // Streams can lie beside the image storages in the same place, so only elements of the
        // storage type are counted.
        if (stat.type == STGTY_STORAGE)
            ++count;
        // Next allocates the name of each element and leaves it to the caller to free, for streams
        // as well as storages, which is why this stands outside the condition.
        CoTaskMemFree(stat.pwcsName);
    }
    EXPECT_EQ(count, 3);
}

TEST_F(ImageRecordsTest, ReplacingANumberThatNoImageHasStoresNothing)
{
    TestJob job(&owner);
    NewJob(job, "replace-none.zqb");
    AddPictures(job, 2);
    // Position 2 is one past the last of the two images. The item gets an id of its own so that
    // the name of the storage it would be written to is known beforehand: a "-" followed by the
    // id.
    ImageImportItem item = Picture(QStringLiteral("z.jpg"));
    item.id = ObjectID(QStringLiteral("stray"));
    EXPECT_EQ(CodeOf([&] { job.ReplaceImage(IndividualImageType, 2, item, 0, {}); }), E_INVALIDARG);
    // Refusing the call is not enough: the position has to be rejected without leaving the bitmaps
    // of the new picture in the file.
    EXPECT_FALSE(HasBitmapStorage(job, IndividualImageType, QStringLiteral("-stray")));
    EXPECT_TRUE(log.Take().isEmpty());
}

TEST_F(ImageRecordsTest, AFailedStorageRenameOnReplacePassesOnAndKeepsTheRecord)
{
    TestJob job(&owner);
    NewJob(job, "replace-fail.zqb");
    // An id from an old file that no element name can hold: no storage can take its name.
    ImageRecord old;
    // An element name in a compound file holds at most 31 characters, so a name made from these 40
    // is too long.
    old.id = ObjectID(QString(40, QLatin1Char('a')));
    old.number = 1;
    old.file = QStringLiteral("old.jpg");
    // Only the record goes in, with no bitmaps. That is how an image with such an id gets into the
    // job without failing earlier, when its storage would be created.
    job.InsertImage(nullptr, IndividualImageType, old);
    log.names.clear();

    // The code comes from the failed storage call, so the test asks only that the failure reaches
    // the caller and not for one certain value.
    EXPECT_NE(
        CodeOf([&] { job.ReplaceImage(IndividualImageType, 0, Picture(QStringLiteral("new.jpg")), 0, {}); }),
        S_OK);
    // The record may take the new file name, and the event may fire, only once the storage has its
    // final name. In any other order a failure would leave a record that describes a picture the
    // job does not have.
    EXPECT_EQ(job.GetImageRecord(old.id).file, QStringLiteral("old.jpg"));
    EXPECT_TRUE(log.Take().isEmpty());
}

TEST_F(ImageRecordsTest, PuttingIndexedImagesKeepsGapsAndReplacesAtANumber)
{
    TestJob job(&owner);
    NewJob(job, "indexed.zqb", true);
    // Everything below depends on gaps being allowed, so the test stops here if the job was not
    // created with indexed images.
    ASSERT_TRUE(job.HasIndexedImages(IndividualImageType));
    // PutIndexedImage takes an image number, counted from 1, and not a position as AddImage does.
    // The first image of the job can therefore be number 5, with nothing at 1 to 4.
    const ObjectID five =
        job.PutIndexedImage(IndividualImageType, 5, Picture(QStringLiteral("five.jpg")), 0, {});
    const ObjectID two =
        job.PutIndexedImage(IndividualImageType, 2, Picture(QStringLiteral("two.jpg")), 0, {});
    // The list is ordered by number, not by the order of adding: 2 comes before 5 although it was
    // put in later.
    EXPECT_EQ(job.GetImages(IndividualImageType), ObjectIDList({two, five}));
    EXPECT_EQ(NumbersOf(job, {two, five}), QList<int>({2, 5}));
    // New images have the in-lab flag set. Clearing it first makes it possible to see whether the
    // replacement keeps the flag or sets it again.
    job.SetImageInLab(five, false);
    log.names.clear();

    // Number 5 is taken, so this replaces the image there and gives back its id. Unlike
    // ReplaceImage, which takes over the new file name, this path keeps the old one.
    const ObjectID again =
        job.PutIndexedImage(IndividualImageType, 5, Picture(QStringLiteral("other.jpg")), 0, {});
    EXPECT_EQ(again, five);
    EXPECT_EQ(log.Take(), QStringList({Ev("ImageReplacedEvent", five, 5)}));
    // Its files and its in-lab flag stay.
    EXPECT_EQ(job.GetImageFilename(five), QStringLiteral("five.jpg"));
    EXPECT_FALSE(job.IsImageInLab(five));
}

TEST_F(ImageRecordsTest, DuplicatingAStoredImageGivesAStoredCopyRightBehindIt)
{
    TestJob job(&owner);
    NewJob(job, "duplicate.zqb");
    const ObjectIDList ids = AddPictures(job, 3);
    const ObjectID source = ids[0];
    job.SetImageRotation(source, 100);
    job.SetImageMask(source, ObjectID(QStringLiteral("mask1")));
    // The mask link and the switch that turns the mask on are two separate settings. Each is
    // copied by a step of its own and so gives one of the two change events expected below.
    job.SetImageMaskOn(source, true);
    job.SetImageCropScale(source, MakeCropScale(0.1, 0.0, 1.2), {});
    job.SetImageDetail(source, QStringLiteral("7"), Variant(LONG{3}));
    log.names.clear();

    // With false the match is left behind. The copy takes number 2 right behind its source at 1,
    // and the images that had 2 and 3 move on to 3 and 4.
    const ObjectID copy = job.DuplicateImage(source, false);
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_EQ(job.GetImageNumber(copy), 2);
    EXPECT_EQ(NumbersOf(job, ids), QList<int>({1, 3, 4}));
    EXPECT_TRUE(job.IsImageDuplicate(copy));
    EXPECT_FALSE(job.IsImageDuplicate(source));
    // A stored source stays stored: the copy's full picture is its own "@Bitmap-Final".
    EXPECT_FALSE(job.IsImageLinked(copy));
    EXPECT_TRUE(HasBitmapStream(job, copy, QStringLiteral("@Bitmap-Final")));
    EXPECT_EQ(job.GetImageRotation(copy), 100);
    EXPECT_EQ(job.GetImageMask(copy), ObjectID(QStringLiteral("mask1")));
    EXPECT_TRUE(job.IsImageMaskOn(copy));
    EXPECT_DOUBLE_EQ(job.GetImageCropScale(copy, {}).scale, 1.2);
    EXPECT_TRUE(job.GetImageDetails(copy).IsEmpty()); // details only with the match
    EXPECT_EQ(job.GetImageFilename(copy), job.GetImageFilename(source));
    // The order is part of the check. The start and stop events enclose the whole copy, the image
    // is announced before its settings, and the colour event fires although this test sets no
    // colour on the source.
    EXPECT_EQ(log.Take(), QStringList({
                              Ev("ImageImportStartEvent"),
                              Ev("ImageAddedEvent", copy, 2),
                              QStringLiteral("ImageCropScaleChangeEvent(%1,-1)").arg(copy.Text()),
                              QStringLiteral("ImageColorCorrectChangeEvent(%1,-1)").arg(copy.Text()),
                              QStringLiteral("ImageRotationChangeEvent(%1,-1)").arg(copy.Text()),
                              Ev("ImageChangedEvent", copy, 2), // the mask link
                              Ev("ImageChangedEvent", copy, 2), // mask on
                              Ev("ImageImportStopEvent"),
                          }));
}

TEST_F(ImageRecordsTest, DuplicatingALinkedImageKeepsItLinkedWithItsAdjustments)
{
    TestJob job(&owner);
    NewJob(job, "duplicate-linked.zqb");
    ImageAdjustments adjustments;
    adjustments.rotation = 3;
    adjustments.flipX = true;
    const ObjectID source =
        job.AddImage(IndividualImageType, -1, Picture(QStringLiteral("/in/a.jpg")), 1, adjustments);
    const ObjectID copy = job.DuplicateImage(source, false);
    EXPECT_TRUE(job.IsImageLinked(copy));
    ImageAdjustments copied;
    job.GetImageCorrections(copy, copied);
    EXPECT_EQ(copied.rotation, 3);
    EXPECT_TRUE(copied.flipX);

    // This record is marked as having no picture, so there is nothing to copy. Its number 3
    // continues behind the source and its copy.
    ImageRecord empty;
    empty.id = ObjectID(QStringLiteral("nopicture"));
    empty.number = 3;
    empty.flags = ImageRecord::FlagEmpty;
    job.InsertImage(nullptr, IndividualImageType, empty);
    // Nothing is thrown: an empty id reports that no copy was made, and the count stays at three,
    // the source, its copy and this record.
    EXPECT_TRUE(job.DuplicateImage(empty.id, false).IsEmpty());
    EXPECT_EQ(job.GetImageCount(IndividualImageType), 3);
}

TEST_F(ImageRecordsTest, DeletingInASequencedJobClosesTheNumbersAndLowersTheImportPosition)
{
    TestJob job(&owner);
    NewJob(job, "delete.zqb");
    const ObjectIDList ids = AddPictures(job, 5);
    // The mask and the folder link both refer to the image about to be deleted. They are treated
    // differently: the mask link goes with the image, the folder link does not.
    job.SetImageMask(ids[2], ObjectID(QStringLiteral("mask")));
    job.SetFolderImage(ObjectID(QStringLiteral("folder")), ids[2]);
    log.names.clear();
    // Deleting image 3 takes the import position from 4 down to 2, which is the place of that
    // image counted from 0, and not just one lower.
    GetImageImportPosition().position = 4;

    job.DeleteImage(ids[2]);
    // Both removal events carry the number the image had. Only then are the images behind it
    // announced, with the numbers they now have: 4 became 3 and 5 became 4. The two images in
    // front keep their numbers and are not mentioned.
    EXPECT_EQ(log.Take(),
              QStringList({Ev("ImageRemovingEvent", ids[2], 3), Ev("ImageRemovedEvent", ids[2], 3),
                           Ev("ImageChangedEvent", ids[3], 3), Ev("ImageChangedEvent", ids[4], 4)}));
    EXPECT_EQ(NumbersOf(job, {ids[0], ids[1], ids[3], ids[4]}), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(GetImageImportPosition().position, 2);
    EXPECT_FALSE(job.ImageExists(ids[2]));
    EXPECT_FALSE(HasBitmapStorage(job, IndividualImageType, CTheDocumentZQB::ImageStorageName(ids[2])));
    EXPECT_TRUE(job.m_imageMaskLinks.GetOne(ids[2]).IsEmpty());
    // The folder-image links stay as they are.
    EXPECT_EQ(job.GetFolderImage(ObjectID(QStringLiteral("folder"))), ids[2]);
}

TEST_F(ImageRecordsTest, DeletingInAnIndexedJobKeepsTheGap)
{
    TestJob job(&owner);
    NewJob(job, "delete-indexed.zqb", true);
    ObjectIDList ids;
    for (int n = 1; n <= 5; ++n)
        ids << job.PutIndexedImage(IndividualImageType, n, Picture(QStringLiteral("i.jpg")), 0, {});
    // The same position as in the sequenced job above, where it drops to 2. Here no image moves,
    // so it has to stay at 4.
    GetImageImportPosition().position = 4;
    log.names.clear();
    job.DeleteImage(ids[2]);
    EXPECT_EQ(log.Take(),
              QStringList({Ev("ImageRemovingEvent", ids[2], 3), Ev("ImageRemovedEvent", ids[2], 3)}));
    EXPECT_EQ(NumbersOf(job, {ids[3], ids[4]}), QList<int>({4, 5}));
    EXPECT_EQ(GetImageImportPosition().position, 4);
}

TEST_F(ImageRecordsTest, DeletingSeveralRenumbersEachTypeOnce)
{
    TestJob job(&owner);
    NewJob(job, "delete-many.zqb");
    const ObjectIDList ids = AddPictures(job, 4);
    // Group images are numbered on their own, so these two are 1 and 2 beside the individual
    // images 1 to 4.
    const ObjectID g1 = job.AddImage(GroupImageType, -1, Picture(QStringLiteral("g1.jpg")), 0, {});
    const ObjectID g2 = job.AddImage(GroupImageType, -1, Picture(QStringLiteral("g2.jpg")), 0, {});
    log.names.clear();
    // The ids mix both types on purpose, with a group image between two individual ones.
    job.DeleteImages({ids[0], g1, ids[2]});
    // The third image is still announced as number 3 although the first is already gone, so no
    // number changes until all the images are removed. Then each remaining image moves once: the
    // fourth goes straight from 4 to 2, with no event for 3 in between.
    EXPECT_EQ(log.Take(), QStringList({
                              Ev("ImageRemovingEvent", ids[0], 1),
                              Ev("ImageRemovedEvent", ids[0], 1),
                              Ev("ImageRemovingEvent", g1, 1),
                              Ev("ImageRemovedEvent", g1, 1),
                              Ev("ImageRemovingEvent", ids[2], 3),
                              Ev("ImageRemovedEvent", ids[2], 3),
                              Ev("ImageChangedEvent", ids[1], 1),
                              Ev("ImageChangedEvent", ids[3], 2),
                              Ev("ImageChangedEvent", g2, 1),
                          }));
}

TEST_F(ImageRecordsTest, RenumberingCountsTheChangedImagesBelowTheLimit)
{
    TestJob job(&owner);
    NewJob(job, "renumber.zqb", true);
    ObjectIDList ids;
    for (const int n : {2, 4, 7})
        ids << job.PutIndexedImage(IndividualImageType, n, Picture(QStringLiteral("i.jpg")), 0, {});
    log.names.clear();
    // All three images change, from 2, 4 and 7 to 1, 2 and 3, but the result is 2. The limit
    // bounds what is counted, not what is renumbered.
    EXPECT_EQ(job.RenumberImages(IndividualImageType, 2), 2);
    EXPECT_EQ(NumbersOf(job, ids), QList<int>({1, 2, 3}));
    EXPECT_EQ(log.Take(), QStringList({Ev("ImageChangedEvent", ids[0], 1), Ev("ImageChangedEvent", ids[1], 2),
                                       Ev("ImageChangedEvent", ids[2], 3)}));
    // The numbers have no gaps any more, so even with a higher limit nothing is counted and no
    // event fires.
    EXPECT_EQ(job.RenumberImages(IndividualImageType, 5), 0);
    EXPECT_TRUE(log.Take().isEmpty());
}

TEST_F(ImageRecordsTest, CopyingFromAnotherJobFileKeepsTheIdAndCopiesTheBitmaps)
{
    // The source job gets no owner, so adding its image leaves nothing in the log, and the list
    // below shows the events of the target alone.
    TestJob source(nullptr);
    ASSERT_TRUE(source.NewFile(Path("source.zqb"), CTheDocumentZQB::kNewSequentialNumbering, {}, false));
    const ObjectID id = source.AddImage(IndividualImageType, -1, Picture(QStringLiteral("s.jpg")), 0, {});
    const QString key = source.GetImageKey(id);

    TestJob job(&owner);
    NewJob(job, "target.zqb");
    const ObjectIDList ids = AddPictures(job, 2);
    // Position 0 puts the image in front, so it becomes number 1 and the two pictures move to 2
    // and 3. Its id and its key are taken over, not made anew.
    EXPECT_EQ(job.CopyImageFrom(&source, id, 0, false), id);
    EXPECT_EQ(job.GetImageNumber(id), 1);
    EXPECT_EQ(NumbersOf(job, ids), QList<int>({2, 3}));
    EXPECT_EQ(job.GetImageKey(id), key);
    EXPECT_TRUE(HasBitmapStream(job, id, QStringLiteral("@Bitmap-Final")));
    EXPECT_EQ(log.Take(), QStringList({Ev("ImageAddedEvent", id, 1)}));
    // The same image twice would give two records one id.
    EXPECT_EQ(CodeOf([&] { job.CopyImageFrom(&source, id, -1, true); }), E_INVALIDARG);
    EXPECT_EQ(job.GetImageCount(IndividualImageType), 3);

    // Only a job file can give its images this way.
    class OtherBackEnd : public CTheDocumentImplDefaults
    {
    public:
        OtherBackEnd() : CTheDocumentImplDefaults(nullptr) {}
    } other;
    // Another kind of back end is turned down with an empty id, while the repeated copy above
    // throws. Callers have to expect both.
    EXPECT_TRUE(job.CopyImageFrom(&other, id, -1, false).IsEmpty());
    EXPECT_EQ(job.GetImageCount(IndividualImageType), 3);
    EXPECT_TRUE(log.Take().isEmpty());
}

TEST_F(ImageRecordsTest, IdsWithSlashesLiveInStoragesNamedWithBars)
{
    TestJob job(&owner);
    NewJob(job, "slash.zqb");
    // AddImage keeps an id that the item brings along instead of making a new one, which lets the
    // test choose one with a slash.
    ImageImportItem item = Picture(QStringLiteral("old.jpg"));
    item.id = ObjectID(QStringLiteral("ab/cd+ef"));
    const ObjectID id = job.AddImage(IndividualImageType, -1, item, 0, {});
    EXPECT_EQ(id, item.id);
    // A slash is not allowed in the name of a compound file element, so it becomes a bar there.
    // The plus sign is allowed and stays, and the id itself is not changed.
    EXPECT_TRUE(HasBitmapStorage(job, IndividualImageType, QStringLiteral("-ab|cd+ef")));
    // Duplicating and deleting find the storage from the id, so they have to turn the slash into a
    // bar in the same way as adding did.
    const ObjectID copy = job.DuplicateImage(id, false);
    EXPECT_TRUE(HasBitmapStream(job, copy, QStringLiteral("@Bitmap-Final")));
    job.DeleteImage(id);
    EXPECT_FALSE(HasBitmapStorage(job, IndividualImageType, QStringLiteral("-ab|cd+ef")));
}

TEST_F(ImageRecordsTest, DuplicatingWithTheMatchCopiesTheTargetDetailsAndExtras)
{
    TestJob job(&owner);
    NewJob(job, "duplicate-match.zqb");
    const ObjectIDList ids = AddPictures(job, 3);
    const ObjectID subject(QStringLiteral("S1"));
    job.MatchImageToSubject(job.GetImageMatchRow(ids[0]), subject);
    job.SetImageDetail(ids[0], QStringLiteral("7"), Variant(LONG{3}));

    // With true the copy gets the match as well: a row of its own, matched to the same subject,
    // and the detail that a copy made with false lacks.
    const ObjectID copy = job.DuplicateImage(ids[0], true);
    EXPECT_EQ(job.GetImageNumber(copy), 2);
    const ObjectID row = job.GetImageMatchRow(copy);
    ASSERT_FALSE(row.IsEmpty());
    EXPECT_TRUE(job.IsMatchedToSubject(row));
    EXPECT_EQ(job.GetMatchedSubject(row), subject);
    EXPECT_EQ(job.GetImageDetail(copy, QStringLiteral("7")).ToLong(), 3);
    // The images behind it moved on with their own rows.
    EXPECT_EQ(NumbersOf(job, {ids[1], ids[2]}), QList<int>({3, 4}));
    // This image had number 2, which the copy has now. It must still be unmatched at number 3, so
    // the new match has not landed on it.
    EXPECT_FALSE(job.IsMatched(job.GetImageMatchRow(ids[1])));
}

TEST_F(ImageRecordsTest, DuplicatingInAnIndexedJobGoesBehindTheLastMatchedNumber)
{
    TestJob job(&owner);
    NewJob(job, "duplicate-indexed.zqb", true);
    const ObjectID two =
        job.PutIndexedImage(IndividualImageType, 2, Picture(QStringLiteral("two.jpg")), 0, {});
    const ObjectID five =
        job.PutIndexedImage(IndividualImageType, 5, Picture(QStringLiteral("five.jpg")), 0, {});
    // Number 3 is free right behind the source, but the copy goes to 6, behind the highest number
    // in use. The images at 2 and 5 therefore keep their numbers.
    const ObjectID copy = job.DuplicateImage(two, false);
    EXPECT_EQ(job.GetImageNumber(copy), 6);
    EXPECT_EQ(job.GetImageNumber(two), 2);
    EXPECT_EQ(job.GetImageNumber(five), 5);
}
