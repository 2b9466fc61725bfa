// Tests of the images of the job file: the "@List" streams through save and reopen, lookups,
// settings with their events, links to folders and masks, poses and primary images.
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/jobfile/tests/JobFileImagesTestSupport.h"

using namespace imagestest;

namespace
{
// Adds nothing to ImagesTest; it gives the tests of lists, lookups and settings a suite name of
// their own.
class JobFileImagesTest : public ImagesTest
{
};

// Rewrites the first two bytes (the schema word) of "@List" in the type's storage of a closed
// job file.
void PatchListSchema(const QString& path, const QString& storageName, uint16_t schema)
{
    // This goes to the compound file directly and not through a job, which would not write a
    // schema other than its own. The access is exclusive, so no job may have the file open at this
    // point.
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Ole(path).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                             root.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IStorage> images;
    ASSERT_EQ(root->OpenStorage(Ole(storageName).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                nullptr, 0, images.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IStream> list;
    ASSERT_EQ(images->OpenStream(u"@List", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                 list.ReleaseAndGetAddressOf()),
              S_OK);
    // The word is stored low byte first: 0x0200 becomes the bytes 00 02.
    const uint8_t bytes[2] = {static_cast<uint8_t>(schema), static_cast<uint8_t>(schema >> 8)};
    ULONG written = 0;
    // A stream that was just opened is written from its start, so this replaces the two bytes of
    // the word and leaves the rest of the list as it was.
    ASSERT_EQ(list->Write(bytes, 2, &written), S_OK);
    // The stream and then its storage are let go before the root is committed, from the inside
    // out.
    list.Reset();
    images.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}
} // namespace

TEST_F(JobFileImagesTest, ListsGoThroughSaveAndReopen)
{
    // NewJob below is given the same file name, so this path leads to the file it creates.
    const QString path = Path("roundtrip.zqb");
    ObjectIDList individual;
    ObjectID group;
    {
        // The first job lives only in this block. What the second one knows can therefore come
        // from the file alone and not from memory.
        TestJob job(nullptr);
        NewJob(job, "roundtrip.zqb");
        individual = AddPictures(job, 3);
        group = job.AddImage(GroupImageType, -1, Picture(QStringLiteral("class.jpg")), 0, {});
        job.SetImageMarks(individual[1], 0.25, 0.75, 0.5);
        job.SetImageDetail(individual[1], QStringLiteral("3"), Variant(LONG{42}));
        job.SetImageViewCropScale(individual[2], ObjectID(QStringLiteral("view")),
                                  MakeCropScale(0.1, 0.1, 1.1));
        job.SetImagePreference2(individual[0]);
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
        // Closing empties the lists, so a closed job does not go on answering for the file it had
        // open.
        EXPECT_EQ(job.GetImageCount(IndividualImageType), 0);
    }
    TestJob job(nullptr);
    ASSERT_TRUE(job.OpenFile(path, 0));
    // Filling the lists from the file must not count as a change, or every job would ask to be
    // saved right after opening.
    EXPECT_FALSE(job.IsModified());
    // The ids themselves are stored, and the order comes back as it was.
    EXPECT_EQ(job.GetImages(IndividualImageType), individual);
    EXPECT_EQ(job.GetImages(GroupImageType), ObjectIDList({group}));
    // Individual images come first, then the group images, whatever the order of adding.
    EXPECT_EQ(job.GetAllImages(), individual + ObjectIDList({group}));
    EXPECT_EQ(job.GetImageType(group), GroupImageType);
    EXPECT_EQ(job.GetImageRecord(individual[1]).type, IndividualImageType);
    EXPECT_EQ(job.GetImageFilename(individual[2]), QStringLiteral("p3.jpg"));
    EXPECT_DOUBLE_EQ(job.GetImageMarks(individual[1]).feet, 0.75);
    EXPECT_EQ(job.GetImageDetail(individual[1], QStringLiteral("3")).ToLong(), 42);
    EXPECT_DOUBLE_EQ(job.GetImageCropScale(individual[2], ObjectID(QStringLiteral("view"))).scale, 1.1);
    EXPECT_TRUE(job.IsImagePreference2(individual[0]));
    // Only preference 2 was set. Asking for another one shows that the preferences are kept apart
    // in the file.
    EXPECT_FALSE(job.IsImagePreference0(individual[0]));
    const QString key = job.GetImageKey(individual[0]);
    EXPECT_EQ(job.FindImageByKey(key), individual[0]);
    // Keys are compared with their case: the same key in lower case finds no image.
    EXPECT_TRUE(job.FindImageByKey(key.toLower()).IsEmpty());
    EXPECT_EQ(job.FindImageByGID(job.GetImageGID(group)), group);
    EXPECT_TRUE(HasBitmapStorage(job, GroupImageType, CTheDocumentZQB::ImageStorageName(group)));
}

TEST_F(JobFileImagesTest, BothListsAreWrittenEvenWhenEmpty)
{
    TestJob job(nullptr);
    NewJob(job, "empty.zqb");
    ASSERT_TRUE(job.Save());
    for (const int type : {IndividualImageType, GroupImageType})
    {
        const ComPtr<IStorage> images =
            job.OpenSubStorage(job.GetRootStorage(), CTheDocumentZQB::ImagesStorageName(type), false);
        // The whole stream is compared, so any change of the layout shows up here. Both schema
        // words are 0x0100, stored low byte first as 00 01.
        const auto bytes = ReadRootStream(images.Get(), QStringLiteral("@List"));
        // The list's schema word, the records' list schema, two reserved words and no records.
        EXPECT_EQ(bytes, std::vector<uint8_t>({0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
}

TEST_F(JobFileImagesTest, AListOfANewerVersionRefusesTheFileAndLeavesItAsItWas)
{
    const QString path = Path("newer.zqb");
    {
        TestJob job(nullptr);
        NewJob(job, "newer.zqb");
        AddPictures(job, 2);
        job.AddImage(GroupImageType, -1, Picture(QStringLiteral("g.jpg")), 0, {});
        ASSERT_TRUE(job.Save());
        // The job has to be closed before the file is patched, since the patch opens it
        // exclusively.
        ASSERT_TRUE(job.Close());
    }
    // One list at a time is made newer while the other stays readable, which shows that either of
    // them alone is enough to refuse the file.
    for (const char* storage : {"@Images-Individual", "@Images-Group"})
    {
        PatchListSchema(path, QString::fromLatin1(storage), 0x0200);
        // The bytes are read after the patch, so the comparison below sees only what the refused
        // opening might have written.
        const QByteArray before = FileBytes(path);
        TestJob job(nullptr);
        // A newer list makes OpenFile throw with a message for the user; it does not just return
        // false.
        EXPECT_EQ(MessageOf([&] { job.OpenFile(path, 0); }), JobFileString(573)) << storage;
        EXPECT_FALSE(job.IsOpen());
        // No images may be left over from a refused file, also in the second round, where the
        // individual list is readable and only the group list is not.
        EXPECT_EQ(job.GetImageCount(IndividualImageType), 0);
        EXPECT_EQ(FileBytes(path), before) << storage;
        // Puts the old word back, so that the next round has only one bad list and the last
        // opening works. The refused job still exists here and the patch needs exclusive access,
        // so a failed opening has to let go of the file.
        PatchListSchema(path, QString::fromLatin1(storage), 0x0100);
    }
    TestJob job(nullptr);
    ASSERT_TRUE(job.OpenFile(path, 0));
    EXPECT_EQ(job.GetImageCount(IndividualImageType), 2);
    EXPECT_EQ(job.GetImageCount(GroupImageType), 1);
}

TEST_F(JobFileImagesTest, LookupsOfUnknownIdsAndNumbers)
{
    TestJob job(nullptr);
    NewJob(job, "unknown.zqb");
    AddPictures(job, 2);
    const ObjectID unknown(QStringLiteral("nothere"));
    // Two images exist, so 3 is the first number past the end. Number 1 is in use, but not among
    // the group images.
    EXPECT_TRUE(job.GetImageByNumber(3, IndividualImageType).IsEmpty());
    EXPECT_TRUE(job.GetImageByNumber(1, GroupImageType).IsEmpty());
    EXPECT_FALSE(job.IsValidImageNumber(3, IndividualImageType));
    EXPECT_TRUE(job.IsValidImageNumber(2, IndividualImageType));
    // Numbers start at 1, so 0 can stand for no image. The type of an unknown id is 0 in the same
    // way.
    EXPECT_EQ(job.GetImageNumber(unknown), 0);
    EXPECT_EQ(job.GetImageType(unknown), 0);
    EXPECT_FALSE(job.ImageExists(unknown));
    EXPECT_TRUE(job.GetImageFilename(unknown).isEmpty());
    // Two empty entries come back and not an empty list, so a caller can read both names without
    // checking the size first.
    EXPECT_EQ(job.GetImageNames(unknown, true), QStringList({QString(), QString()}));
    // This setter passes over an unknown id in silence, while the flag and mask setters below
    // throw. GetImageRecord throws as well, since it has no plain value that could mean "none".
    job.SetImageFile(unknown, QStringLiteral("x.jpg"), {});
    EXPECT_EQ(CodeOf([&] { job.GetImageRecord(unknown); }), E_INVALIDARG);
    EXPECT_EQ(CodeOf([&] { job.SetImageOff(unknown, true); }), E_INVALIDARG);
    EXPECT_EQ(CodeOf([&] { job.SetImageMask(unknown, ObjectID(QStringLiteral("m"))); }), E_INVALIDARG);
}

TEST_F(JobFileImagesTest, NamesOfStoredAndLinkedImages)
{
    TestJob job(nullptr);
    NewJob(job, "names.zqb");
    ImageImportItem stored = Picture(QStringLiteral("/a/Stored.JPG"));
    stored.sourcePath = QStringLiteral("/a/mask.png");
    const ObjectID s = job.AddImage(IndividualImageType, -1, stored, 0, {});
    ImageImportItem linked = Picture(QStringLiteral("/b/Linked.tif"));
    linked.sourcePath = QStringLiteral("/b/lmask.png");
    const ObjectID l = job.AddImage(IndividualImageType, -1, linked, 1, {});
    // The two kinds differ. A stored image gives its name without folder and extension and the
    // source path in full, while a linked one gives both as bare file names and keeps the
    // extensions. With false, the linked names lose their extensions too.
    EXPECT_EQ(job.GetImageNames(s, true),
              QStringList({QStringLiteral("Stored"), QStringLiteral("/a/mask.png")}));
    EXPECT_EQ(job.GetImageNames(l, true),
              QStringList({QStringLiteral("Linked.tif"), QStringLiteral("lmask.png")}));
    EXPECT_EQ(job.GetImageNames(l, false), QStringList({QStringLiteral("Linked"), QStringLiteral("lmask")}));

    // Stripping the paths keeps the file names and is no change of the job by itself.
    ASSERT_TRUE(job.Save());
    // Adding the images changed the job, so it was saved first; otherwise the last check could not
    // tell whether stripping the paths marks it as modified.
    job.ClearStoredPaths();
    EXPECT_EQ(job.GetImageFilename(l), QStringLiteral("Linked.tif"));
    EXPECT_EQ(job.GetImageFilename(s), QStringLiteral("Stored.JPG"));
    // The lookup has to find the shortened name, and it ignores case: "linked.tif" finds
    // "Linked.tif".
    EXPECT_EQ(job.FindImageByFilename(QStringLiteral("linked.tif"), IndividualImageType), ObjectIDList({l}));
    EXPECT_FALSE(job.IsModified());
}

TEST_F(JobFileImagesTest, FlagSettersFireOnlyForAChange)
{
    TestJob job(&owner);
    NewJob(job, "flags.zqb");
    // The second of two pictures is used, so the events have to carry number 2.
    const ObjectID id = AddPictures(job, 2)[1];
    // Saving resets the modified state, which lets the check below show that setting a flag to the
    // value it has leaves the job unmodified.
    ASSERT_TRUE(job.Save());
    log.names.clear();

    job.SetImageOff(id, false); // unchanged
    EXPECT_FALSE(job.IsModified());
    job.SetImageOff(id, true);
    job.SetImageTagged(id, true);
    job.SetImagePreference3(id);
    job.SetImagePreference3(id);
    job.SetImageInLab(id, true); // new images are in the lab already
    job.SetImageMaskOn(id, true);
    job.SetImageBackgroundOn(id, true);
    // Seven calls follow the check above, but only five change anything: the repeated preference
    // and the in-lab flag fire nothing. Off, tagged and the preference give status events, the
    // mask and background switches give change events.
    EXPECT_EQ(log.Take(), QStringList({Ev("ImageStatusEvent", id, 2), Ev("ImageStatusEvent", id, 2),
                                       Ev("ImageStatusEvent", id, 2), Ev("ImageChangedEvent", id, 2),
                                       Ev("ImageChangedEvent", id, 2)}));
    EXPECT_TRUE(job.IsModified());
    EXPECT_TRUE(job.IsImageOff(id));
    EXPECT_TRUE(job.IsImageTagged(id));
    EXPECT_TRUE(job.IsImagePreference3(id));
    EXPECT_TRUE(job.IsImageMaskOn(id));
    EXPECT_TRUE(job.IsImageBackgroundOn(id));
    // No setter above touches these two flags, so they show that switching a mask or background on
    // does not set a neighbouring bit.
    EXPECT_FALSE(job.HasImageAlpha(id));
    EXPECT_FALSE(job.IsImageRetouched(id));
}

TEST_F(JobFileImagesTest, RotationStaysWithinTheLimit)
{
    TestJob job(&owner);
    NewJob(job, "rotation.zqb");
    const ObjectID id = AddPictures(job, 1)[0];
    job.SetImageRotation(id, 600);
    log.names.clear();
    // The value is added to the present rotation. 600 and 500 would make 1100, which is past the
    // limit, so the call is dropped as a whole: the rotation is not cut down to the limit and no
    // event fires.
    job.SetImageRotation(id, 500);
    EXPECT_EQ(job.GetImageRotation(id), 600);
    EXPECT_TRUE(log.Take().isEmpty());
    // A step back is allowed: 600 less 500 gives 100.
    job.SetImageRotation(id, -500);
    EXPECT_EQ(job.GetImageRotation(id), 100);
    EXPECT_EQ(log.Take(), QStringList({QStringLiteral("ImageRotationChangeEvent(%1,-1)").arg(id.Text())}));
}

TEST_F(JobFileImagesTest, SettingsOfSeveralImages)
{
    TestJob job(&owner);
    NewJob(job, "several.zqb");
    const ObjectIDList ids = AddPictures(job, 2);
    ColorCorrect high;
    // Red 35 is accepted alone but leaves too little room for the 10 added below, since 45 is out
    // of range.
    high.red = 35;
    job.SetImageColorCorrection(ids[1], high);
    log.names.clear();

    ColorCorrect change;
    change.red = 10;
    // The change is added to what each image has, so the first goes from 0 to 10. An image that
    // cannot take it does not stop the others.
    job.SetImagesColorCorrection(ids, change);
    // The second would leave its range: it keeps its values but is still announced.
    EXPECT_EQ(job.GetImageColorCorrection(ids[0]).red, 10);
    EXPECT_EQ(job.GetImageColorCorrection(ids[1]).red, 35);
    EXPECT_EQ(log.Take(),
              QStringList({QStringLiteral("ImageColorCorrectChangeEvent(%1,-1)").arg(ids[0].Text()),
                           QStringLiteral("ImageColorCorrectChangeEvent(%1,-1)").arg(ids[1].Text())}));

    job.SetImageCropScale(ids[1], MakeCropScale(0, 0, 4.5), {});
    // The offsets are added and the scale is multiplied. The first image goes from 1.0 to 1.2; the
    // second would reach 4.5 times 1.2, or 5.4, and keeps its 4.5.
    job.SetImagesCropScale(ids, 0.1, 0.0, 1.2, {});
    EXPECT_DOUBLE_EQ(job.GetImageCropScale(ids[0], {}).scale, 1.2);
    EXPECT_DOUBLE_EQ(job.GetImageCropScale(ids[0], {}).x, 0.1);
    EXPECT_DOUBLE_EQ(job.GetImageCropScale(ids[1], {}).scale, 4.5);

    ChromaKey key;
    key.enabled = true;
    job.SetImageChromaKey(ids[0], key);
    log.names.clear();
    // The first image has this key already, so only the second is announced. The colour
    // corrections above behave differently and announce an image that kept its values.
    job.SetImagesChromaKey(ids, key);
    EXPECT_EQ(log.Take(),
              QStringList({QStringLiteral("ImageChromaKeyChangeEvent(%1,-1)").arg(ids[1].Text())}));
}

TEST_F(JobFileImagesTest, CachedPictureTakesTheProfileKeyWhileTheImagesOwnKeyIsOff)
{
    // A source that gives the same key for each image. It is declared before the job and so
    // outlives it, which matters because the job calls it again whenever it needs the profile's
    // key.
    struct ProfileKey : ChromaKeyProfileSource
    {
        ChromaKey key;
        ChromaKey GetProfileChromaKey(const ObjectID&) override { return key; }
    } profile;
    profile.key.enabled = true;
    profile.key.screenColor = 2;
    TestJob job(&owner);
    NewJob(job, "profile.zqb");
    job.SetChromaKeyProfileSource(&profile);
    const ObjectID id = AddPictures(job, 1)[0];
    // Loading the picture creates the cache entry that the rest of the test looks at.
    ASSERT_TRUE(job.GetImageBitmap(id, 0));
    // The entry is used through its pointer below, so the test stops here if there is none.
    ASSERT_TRUE(job.GetImageCache().FindEntry(id.Text()));

    ChromaKey own;
    own.enabled = true;
    // The screen colour differs from the profile's 2, so the comparisons can tell which of the two
    // keys the entry holds.
    own.screenColor = 1;
    job.SetImageChromaKey(id, own);
    EXPECT_TRUE(job.GetImageCache().FindEntry(id.Text())->chromaKey == own);
    own.enabled = false;
    // Switching the image's own key off does not leave the picture without a key: the entry goes
    // back to the one of the profile. It is updated in place, without loading the picture again.
    job.SetImageChromaKey(id, own);
    EXPECT_TRUE(job.GetImageCache().FindEntry(id.Text())->chromaKey == profile.key);
    job.SetChromaKeyProfileSource(nullptr);
}

TEST_F(JobFileImagesTest, ViewCropScalesAreKeptRelativeToTheImagesOwn)
{
    TestJob job(&owner);
    NewJob(job, "views.zqb");
    const ObjectID id = AddPictures(job, 1)[0];
    const ObjectID view(QStringLiteral("v1"));
    job.SetImageCropScale(id, MakeCropScale(0.1, 0.2, 2.0), {});
    log.names.clear();
    // The values passed are those wanted in the view. What is stored is the difference from the
    // image's own crop: 0.3 less 0.1 is 0.2, 0.2 less 0.2 is 0, and 3.0 divided by 2.0 is 1.5.
    job.SetImageCropScale(id, MakeCropScale(0.3, 0.2, 3.0), view);
    const CropScale entry = job.GetImageCropScale(id, view);
    EXPECT_DOUBLE_EQ(entry.x, 0.2);
    EXPECT_DOUBLE_EQ(entry.y, 0.0);
    EXPECT_DOUBLE_EQ(entry.scale, 1.5);
    // Reading for use puts the two together again: 0.1 plus 0.2 gives 0.3, and 2.0 times 1.5 gives
    // 3.0.
    const CropScale effective = job.GetImageViewCropScale(id, view);
    EXPECT_DOUBLE_EQ(effective.x, 0.3);
    EXPECT_DOUBLE_EQ(effective.scale, 3.0);
    EXPECT_EQ(log.Take(), QStringList({QStringLiteral("ImageViewChangeEvent(%1,-1)").arg(id.Text()),
                                       QStringLiteral("ImageCropScaleChangeEvent(%1,-1)").arg(id.Text())}));
    // A view without an entry gives a neutral one that changes nothing when combined with the
    // image's own crop.
    const CropScale none = job.GetImageCropScale(id, ObjectID(QStringLiteral("other")));
    EXPECT_DOUBLE_EQ(none.scale, 1.0);
    EXPECT_EQ(none.fitWidth, 1);

    // Several images in a view: their own crops change.
    job.SetImagesViewCropScale({id}, view, 0.1, 0.0, 1.0);
    // The image's own x goes from 0.1 to 0.2 while the entry of the view stays at 0.2. As the
    // entry is relative, the crop seen in the view moves along, from 0.3 to 0.4.
    EXPECT_DOUBLE_EQ(job.GetImageCropScale(id, {}).x, 0.2);
    EXPECT_DOUBLE_EQ(job.GetImageCropScale(id, view).x, 0.2);
}

TEST_F(JobFileImagesTest, KeysDetailsAndFiles)
{
    TestJob job(&owner);
    NewJob(job, "keys.zqb");
    const ObjectID id = AddPictures(job, 1)[0];
    // An image has a key from the moment it is added, so this only reads it and fires nothing.
    const QString key = job.GetOrMakeImageKey(id);
    EXPECT_TRUE(log.Take().isEmpty());
    const QString renewed = job.RenewImageKey(id);
    EXPECT_NE(renewed, key);
    // The new key has to work at once and the old one must stop finding the image, so the lookup
    // follows the renewal in both directions.
    EXPECT_EQ(job.FindImageByKey(renewed), id);
    EXPECT_TRUE(job.FindImageByKey(key).IsEmpty());
    EXPECT_EQ(log.Take(), QStringList({Ev("ImageChangedEvent", id, 1)}));

    job.SetImageDetail(id, QStringLiteral("5"), Variant(std::u16string(u"x")));
    // The same value a second time is no change, which is why one event is expected for the two
    // calls.
    job.SetImageDetail(id, QStringLiteral("5"), Variant(std::u16string(u"x")));
    EXPECT_EQ(log.Take(), QStringList({Ev("ImageChangedEvent", id, 1)}));

    job.SetImageFile(id, QStringLiteral("renamed.jpg"), {});
    EXPECT_EQ(job.FindImageByFilename(QStringLiteral("renamed.jpg"), IndividualImageType),
              ObjectIDList({id}));
    // Unlike a changed detail, a changed file name is not announced.
    EXPECT_TRUE(log.Take().isEmpty());
    const QByteArray gid = job.GetImageGID(id);
    EXPECT_EQ(gid.size(), 22);
}

TEST_F(JobFileImagesTest, FolderImageAndImageFolderLinks)
{
    TestJob job(&owner);
    NewJob(job, "folders.zqb");
    const ObjectIDList ids = AddPictures(job, 3);
    const ObjectID a(QStringLiteral("A")), b(QStringLiteral("B"));
    // There are two separate links: the folder an image belongs to, which several images can
    // share, and the one image that stands for a folder. They fire different events.
    job.SetImageFolder(ids[0], a);
    job.SetImageFolder(ids[1], a);
    job.SetFolderImage(a, ids[2]);
    // The result joins both links: first the images that belong to the folder, then the image that
    // stands for it.
    EXPECT_EQ(job.GetFolderLinkedImages(a), ObjectIDList({ids[0], ids[1], ids[2]}));
    EXPECT_EQ(log.Take(), QStringList({QStringLiteral("ImageFolderEvent(%1,A)").arg(ids[0].Text()),
                                       QStringLiteral("ImageFolderEvent(%1,A)").arg(ids[1].Text()),
                                       QStringLiteral("ImageForFolderEvent(A,%1)").arg(ids[2].Text())}));

    job.SetFolderImage(a, ids[2]); // already the folder's image
    EXPECT_TRUE(log.Take().isEmpty());
    // Giving the image to another folder frees it from the first.
    job.SetFolderImage(b, ids[2]);
    EXPECT_TRUE(job.GetFolderImage(a).IsEmpty());
    EXPECT_EQ(job.GetFolderForImage(ids[2]), b);
    EXPECT_TRUE(job.IsFolderImage(ids[2]));
    job.SetFolderImage(b, ids[0]);
    // The first event is the move of the image to B. The other two come from giving B another
    // image: the one it loses is announced before the one it gets. A gets no event for the image
    // it lost.
    EXPECT_EQ(log.Take(), QStringList({QStringLiteral("ImageForFolderEvent(B,%1)").arg(ids[2].Text()),
                                       QStringLiteral("ImageForFolderEvent(B,%1)").arg(ids[2].Text()),
                                       QStringLiteral("ImageForFolderEvent(B,%1)").arg(ids[0].Text())}));
    EXPECT_FALSE(job.IsFolderImage(ids[2]));
    // An empty folder id removes the link, for this image only.
    job.SetImageFolder(ids[0], {});
    EXPECT_FALSE(job.HasImageFolder(ids[0]));
    EXPECT_TRUE(job.HasImageFolder(ids[1]));
}

TEST_F(JobFileImagesTest, APoseMovesBetweenTheImagesOfOneSubject)
{
    TestJob job(&owner);
    NewJob(job, "poses.zqb");
    const ObjectIDList ids = AddPictures(job, 3);
    const ObjectID subject(QStringLiteral("S1"));
    const ObjectID row1 = job.MatchRowOf(1, 2, subject);
    // Each pose in the text ends with a tab. This row has the pose in lower case, so the move
    // below also has to match it without regard to case.
    const ObjectID row2 = job.MatchRowOf(2, 2, subject, QStringLiteral("1\thead\tSmile\t"));
    job.MatchRowOf(3, 3, {});
    log.names.clear();

    // Both rows belong to S1, so the pose is taken from the second row and given to the first, in
    // the spelling passed here. The other poses of the second row stay in their order, and the row
    // that loses the pose is announced first.
    EXPECT_TRUE(job.SetImagePose(ids[0], QStringLiteral("Head")));
    EXPECT_EQ(job.m_matchTable.GetRow(row2).poses, QStringLiteral("1\tSmile\t"));
    EXPECT_EQ(job.m_matchTable.GetRow(row1).poses, QStringLiteral("Head\t"));
    EXPECT_EQ(log.names, QStringList({QStringLiteral("MatchChangedEvent(%1)").arg(row2.Text()),
                                      QStringLiteral("MatchChangedEvent(%1)").arg(row1.Text())}));
    EXPECT_EQ(job.GetImagePoses(ids[1]), PoseSet({QStringLiteral("1"), QStringLiteral("Smile")}));
    // The poses of all rows matched to subjects are put together. No row here is matched to a
    // folder, so the same question for folders gives an empty set.
    EXPECT_EQ(job.GetPosesOfSubjects(),
              PoseSet({QStringLiteral("1"), QStringLiteral("Smile"), QStringLiteral("Head")}));
    EXPECT_TRUE(job.GetPosesOfFolders().empty());
    log.names.clear();

    // Case is ignored here too. The call succeeds, but the row keeps its spelling "Head" and
    // nothing is announced.
    EXPECT_TRUE(job.SetImagePose(ids[0], QStringLiteral("HEAD"))); // it has it already
    // This row belongs to no subject. The call still returns true, and S1 does not lose its pose
    // to it.
    EXPECT_TRUE(job.SetImagePose(ids[2], QStringLiteral("Head"))); // a miscellaneous text
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_EQ(job.m_matchTable.GetRow(row1).poses, QStringLiteral("Head\t"));

    job.DeleteImagePoses(ids[1]);
    EXPECT_TRUE(job.GetImagePoses(ids[1]).empty());
    EXPECT_EQ(log.names, QStringList({QStringLiteral("MatchChangedEvent(%1)").arg(row2.Text())}));

    // An image without a row has no poses to take.
    job.m_matchTable.Erase(row2);
    // Only the missing row makes this false; the calls above that changed nothing returned true.
    EXPECT_FALSE(job.SetImagePose(ids[1], QStringLiteral("Head")));
    EXPECT_TRUE(job.GetImagePoses(ids[1]).empty());
}

TEST_F(JobFileImagesTest, APrimaryImageIsOnePerMatchedObject)
{
    TestJob job(&owner);
    NewJob(job, "primary.zqb");
    const ObjectIDList ids = AddPictures(job, 3);
    const ObjectID family(QStringLiteral("F1"));
    const ObjectID row1 = job.MatchRowOf(1, 4, family);
    const ObjectID row2 = job.MatchRowOf(2, 4, family);
    const ObjectID row3 = job.MatchRowOf(3, 0, {});
    job.SetImagePrimary(ids[0]);
    // Both rows are matched to F1, so making the second image primary takes the mark away from the
    // first.
    job.SetImagePrimary(ids[1]);
    job.SetImagePrimary(ids[2]); // not matched: nothing
    // The mark is the bit 0x8000 in the flags of the match row, not in the image record, which is
    // why an image without a match cannot carry it.
    EXPECT_EQ(job.m_matchTable.GetRow(row1).flags & 0x8000u, 0u);
    EXPECT_NE(job.m_matchTable.GetRow(row2).flags & 0x8000u, 0u);
    EXPECT_EQ(job.m_matchTable.GetRow(row3).flags & 0x8000u, 0u);
}
