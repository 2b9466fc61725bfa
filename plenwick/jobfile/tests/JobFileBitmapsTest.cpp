// Tests of the bitmaps of the job file on real job files in a temporary folder: stored and
// linked pictures through save and reopen, the preview budget, the stream header, linked files
// by name and extension, the display bitmaps through the image cache, and failures of the
// bitmap storages.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDateTime>

#include <cstring>
#include <map>

namespace
{
using testsupport::HasMask;
using testsupport::MakeChannelBitmap;
using testsupport::SamePixels;

// Both values start at 0, so a failed getter reports its HRESULT and leaves a defined size. The
// pointer is dereferenced unchecked, so callers must be sure the bitmap exists.
QSize SizeOf(jvxImage::IBitmap* bitmap)
{
    LONG w = 0, h = 0;
    EXPECT_EQ(bitmap->GetWidth(&w), S_OK);
    EXPECT_EQ(bitmap->GetHeight(&h), S_OK);
    return QSize(w, h);
}

// Turns the outcome of an action into an HRESULT the tests can compare: the code of a thrown
// CMyException, or S_OK when nothing is thrown. Other exception types pass through and fail the
// test. A result the action returns is dropped.
HRESULT ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const CMyException& e)
    {
        return e.Error();
    }
    return S_OK;
}

// A job-file back end whose image records are given by the test.
class BitmapJob : public CTheDocumentZQB
{
public:
    BitmapJob() : CTheDocumentZQB(nullptr) {}

    // Held only in memory and not written to the job file, so a reopened job needs a copy of this
    // map. Tests change entries directly to set flags, corrections or keys.
    std::map<QString, ImageRecord> records;

    // Enters or updates a record. Entering an id again keeps the fields not set here, such as the
    // color correction. The returned reference stays valid when more records are added, since
    // std::map does not move its nodes.
    ImageRecord& AddRecord(const ObjectID& id, int type, uint32_t flags, const QString& file = {})
    {
        ImageRecord& record = records[id];
        record.id = id;
        record.type = type;
        // The lookup above has already inserted the record, so the size counts it: the first
        // record gets number 1, the second 2.
        record.number = static_cast<int>(records.size());
        record.flags = flags;
        record.file = file;
        return record;
    }
    // An unknown id gives type 0 here, whereas GetImageRecord throws for it.
    int GetImageType(const ObjectID& id) const override
    {
        const auto it = records.find(id);
        return it == records.end() ? 0 : it->second.type;
    }
    // Returns a copy, so changes to the result do not reach the map. An unknown id throws
    // E_INVALIDARG, and GetImageFilename passes that on.
    ImageRecord GetImageRecord(const ObjectID& id) const override
    {
        const auto it = records.find(id);
        if (it == records.end())
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
        return it->second;
    }
    QString GetImageFilename(const ObjectID& id) const override { return GetImageRecord(id).file; }
    // Lets the job write a new file name back into the record, which the refresh test reads
    // afterwards. An unknown id would gain a new, otherwise default record through operator[].
    void SetImageFile(const ObjectID& id, const QString& file, const QString& maskFile) override
    {
        records[id].file = file;
        records[id].maskFile = maskFile;
    }
};

// Gives the same key for every image id. The key is returned by value, so a test can change it
// between calls and the next query sees the new one.
class ProfileKeys : public ChromaKeyProfileSource
{
public:
    ChromaKey key;
    ChromaKey GetProfileChromaKey(const ObjectID&) override { return key; }
};

// Serves both as an image's own key and as the profile's key, so the two paths are tested with
// equal settings. Fields not set here keep their defaults.
ChromaKey GreenScreen()
{
    ChromaKey key;
    key.enabled = true;
    key.mode = 0;
    key.screenColor = 1;
    return key;
}

// Each test gets its own fixture object and so its own temporary folder. The global options are
// pointed at that folder for the length of the test and put back afterwards, so no test sees
// another's files or search paths.
class JobFileBitmapsTest : public ::testing::Test
{
protected:
    JobFileBitmapsTest()
    {
        jvxImage::RegisterEngineClasses();
        // The old values must be read before the assignments below overwrite them, as the
        // destructor restores from these copies. The image search list is cleared so that folders
        // configured on the machine cannot supply a picture.
        m_oldFilesPath = GetOptions().filesPath;
        m_oldSearch = GetOptions().paths.images;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        GetOptions().paths.images.clear();
    }
    ~JobFileBitmapsTest() override
    {
        GetOptions().filesPath = m_oldFilesPath;
        GetOptions().paths.images = m_oldSearch;
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // The draft size is the byte budget of a preview at three bytes per pixel; the tests with 0
    // expect previews of the picture's own size. A failed assertion here leaves only this helper,
    // and the calling test runs on.
    void NewJob(BitmapJob& job, const QString& name, int draftSize)
    {
        PropertyMap properties;
        properties.insert(QStringLiteral("DraftSize"), draftSize);
        ASSERT_TRUE(job.NewFile(Path(name), CTheDocumentZQB::kNewKeepOriginalSize, properties, false));
    }

    // Writes a JPEG picture file of the given size.
    void WritePicture(const QString& path, int width, int height)
    {
        // Some tests write into subfolders such as "shots", which do not exist yet in the fresh
        // temporary folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        BitmapPtr bitmap = MakeChannelBitmap(width, height);
        ASSERT_EQ(bitmap->SaveFile(reinterpret_cast<const OLECHAR*>(path.utf16()), 90, 24, 0), S_OK);
    }

    // Stores a picture as an image of the job and enters its record.
    ObjectID StoreImage(BitmapJob& job, const QString& id, int width, int height, bool linked = false,
                        const QString& file = {})
    {
        BitmapPtr bitmap = MakeChannelBitmap(width, height);
        // Passed by reference, so the check after the call can prove that the job kept the
        // requested id and did not assign another.
        ObjectID stored(id);
        QString key;
        EXPECT_TRUE(job.StoreImportedImage(IndividualImageType, bitmap, stored, key, linked, {}, true));
        EXPECT_EQ(stored, ObjectID(id));
        EXPECT_FALSE(key.isEmpty());
        // The record is entered only after the bitmaps are stored. The linked flag must agree with
        // the one given to StoreImportedImage, because it decides later whether the full picture
        // comes from the job or from the file.
        job.AddRecord(stored, IndividualImageType, linked ? ImageRecord::FlagLinked : 0u, file);
        return stored;
    }

    // Tells whether an image has the named stream or, with a null stream, whether it has a storage
    // at all. Any failure to open the storage counts as absent. The exclusive handles are released
    // on return, so later calls can open the same storage.
    bool HasElement(BitmapJob& job, const ObjectID& id, const char* stream)
    {
        ComPtr<IStorage> images = job.OpenImagesStorage(IndividualImageType);
        ComPtr<IStorage> storage;
        if (FAILED(images->OpenStorage(Ole(CTheDocumentZQB::ImageStorageName(id)).c_str(), nullptr,
                                       STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                                       storage.ReleaseAndGetAddressOf())))
            return false;
        return !stream || CTheDocumentZQB::SubStreamExists(storage.Get(), QString::fromLatin1(stream));
    }

    // Created before the constructor body uses its path. It deletes the folder with everything in
    // it once the fixture's destructor body has run.
    QTemporaryDir dir;
    ScriptedUi ui;
    QString m_oldFilesPath;
    QStringList m_oldSearch;
};
} // namespace

// Follows one stored and one linked picture through a save, a close and a second job object. The
// linked id contains a bar, so the mapping from id to storage name is tested with punctuation as
// well.
TEST_F(JobFileBitmapsTest, StoredAndLinkedPicturesRoundTripThroughSaveAndReopen)
{
    WritePicture(Path(QStringLiteral("outside.jpg")), 64, 48);
    BitmapJob job;
    NewJob(job, QStringLiteral("round.zqb"), 300000);
    // Made by the same call with the same size as the bitmap inside StoreImage, so it can serve as
    // the expected pixels after reopening.
    BitmapPtr original = MakeChannelBitmap(120, 80);
    const ObjectID stored = StoreImage(job, QStringLiteral("A1"), 120, 80);
    const ObjectID linked =
        StoreImage(job, QStringLiteral("B|2"), 64, 48, true, QStringLiteral("outside.jpg"));
    ASSERT_TRUE(job.Save());
    ASSERT_TRUE(job.Close());

    BitmapJob reopened;
    ASSERT_TRUE(reopened.OpenFile(Path(QStringLiteral("round.zqb")), 0));
    // The records of this test class are not part of the saved file. Without the copy the reopened
    // job would know neither image.
    reopened.records = job.records;
    EXPECT_TRUE(HasElement(reopened, stored, "@Bitmap-Final"));
    EXPECT_TRUE(HasElement(reopened, stored, "@Bitmap-Draft"));
    EXPECT_TRUE(HasElement(reopened, linked, "@Bitmap-Draft"));
    // With no full picture in the job, LoadImageBitmap below has to read the linked one from
    // outside.jpg.
    EXPECT_FALSE(HasElement(reopened, linked, "@Bitmap-Final"));

    BitmapPtr full = reopened.LoadImageBitmap(stored);
    ASSERT_TRUE(full);
    EXPECT_EQ(SizeOf(full.Get()), QSize(120, 80));
    EXPECT_TRUE(SamePixels(full.Get(), original.Get()));
    BitmapPtr outside = reopened.LoadImageBitmap(linked);
    ASSERT_TRUE(outside);
    EXPECT_EQ(SizeOf(outside.Get()), QSize(64, 48));
    // The second argument of LoadStoredBitmap selects the full picture when true and the preview
    // when false. The preview of a linked image is readable without its file.
    EXPECT_EQ(SizeOf(reopened.LoadStoredBitmap(linked, false).Get()), QSize(64, 48));
    EXPECT_EQ(reopened.CheckImage(stored), S_OK);
    EXPECT_EQ(reopened.CheckImage(linked), S_OK);
    EXPECT_EQ(reopened.GetImageFilePath(linked), Path(QStringLiteral("outside.jpg")));
}

// At three bytes per pixel, 300000 bytes hold 100000 pixels, and a square of that area has sides
// of about 316.2. 316 x 316 takes 299568 bytes and fits, while 317 x 317 would take 301467.
// Without reduction the preview keeps 1000 x 1000 and goes over the budget.
TEST_F(JobFileBitmapsTest, PreviewKeepsWithinThePreviewBudget)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("budget.zqb"), 300000);
    BitmapPtr picture = MakeChannelBitmap(1000, 1000);
    const struct
    {
        const char* id;
        bool reduce;
        QSize preview;
    } cases[] = {{"R", true, QSize(316, 316)}, {"F", false, QSize(1000, 1000)}};
    for (const auto& c : cases)
    {
        // Returns the preview it has written, so the size is checked on the returned bitmap and
        // again on the one read back from the job.
        BitmapPtr preview =
            job.StoreImageBitmaps(ObjectID(c.id), false, {}, picture, IndividualImageType, c.reduce);
        job.AddRecord(ObjectID(c.id), IndividualImageType, 0);
        ASSERT_TRUE(preview);
        EXPECT_EQ(SizeOf(preview.Get()), c.preview) << c.id;
        EXPECT_EQ(SizeOf(job.LoadStoredBitmap(ObjectID(c.id), false).Get()), c.preview) << c.id;
        // A stored bitmap size of 0 keeps the imported size.
        EXPECT_EQ(SizeOf(job.LoadStoredBitmap(ObjectID(c.id), true).Get()), QSize(1000, 1000)) << c.id;
    }
    // A null picture gives a null preview and must not leave even an empty storage behind.
    EXPECT_FALSE(job.StoreImageBitmaps(ObjectID("N"), false, {}, nullptr, IndividualImageType, true));
    EXPECT_FALSE(HasElement(job, ObjectID("N"), nullptr));
}

// One quarter turn makes 20 x 40 out of 40 x 20 in both bitmaps, while sharpening may change only
// the full picture. The draft size of 0 matters: a scaled preview could not be compared pixel by
// pixel with the expected bitmap.
TEST_F(JobFileBitmapsTest, AdjustmentsReachTheFullPictureAndThePreviewWithoutSharpening)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("adjust.zqb"), 0);
    ImageAdjustments turn;
    turn.rotation = 1;
    turn.sharpen.on = true;
    BitmapPtr picture = MakeChannelBitmap(40, 20);
    BitmapPtr preview = job.StoreImageBitmaps(ObjectID("T"), false, turn, picture, IndividualImageType, true);
    job.AddRecord(ObjectID("T"), IndividualImageType, 0);
    EXPECT_EQ(SizeOf(preview.Get()), QSize(20, 40));
    EXPECT_EQ(SizeOf(job.LoadStoredBitmap(ObjectID("T"), true).Get()), QSize(20, 40));
    EXPECT_EQ(SizeOf(picture.Get()), QSize(40, 20)) << "the imported bitmap stays as it was";

    ImageAdjustments turnOnly;
    turnOnly.rotation = 1;
    BitmapPtr expectedPreview = MakeChannelBitmap(40, 20);
    // Works in place, so the expected bitmap is built fresh and turned without sharpening. It
    // matches the preview and must differ from the full picture.
    ASSERT_TRUE(ApplyImageAdjustments(expectedPreview.Get(), turnOnly));
    EXPECT_TRUE(SamePixels(preview.Get(), expectedPreview.Get()));
    EXPECT_FALSE(SamePixels(job.LoadStoredBitmap(ObjectID("T"), true).Get(), expectedPreview.Get()))
        << "the full picture is sharpened";
}

// Overwrites the preview stream of a valid image with bad bytes. A good header is 3C 6A 76 78 3E
// 00 followed by the schema word 0x0100, low byte first, so the bytes 00 02 at the end mean
// 0x0200.
TEST_F(JobFileBitmapsTest, DamagedBitmapStreamsThrow)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("damaged.zqb"), 0);
    StoreImage(job, QStringLiteral("D"), 8, 8);
    const struct
    {
        std::vector<uint8_t> bytes;
        HRESULT error;
    } cases[] = {
        {{0x3C, 0x6A, 0x76, 0x78, 0x3F, 0x00, 0x00, 0x01}, E_FAIL},       // wrong magic
        {{0x3C, 0x6A, 0x76, 0x78, 0x3E, 0x00, 0x00, 0x02}, E_FAIL},       // schema major 2
        {{0x3C, 0x6A, 0x76}, E_FAIL},                                     // cut short
        {{0x3C, 0x6A, 0x76, 0x78, 0x3E, 0x00, 0x00, 0x01, 0x12}, E_FAIL}, // no bitmap after it
    };
    for (const auto& c : cases)
    {
        {
            // The inner block releases the stream and both storages before the load below. They
            // are opened for exclusive access, so a handle still open would make the load fail for
            // the wrong reason.
            ComPtr<IStorage> images = job.OpenImagesStorage(IndividualImageType);
            ComPtr<IStorage> storage = job.OpenSubStorage(images.Get(), QStringLiteral("-D"), false);
            ComPtr<IStream> stream;
            // STGM_CREATE replaces the preview stream that StoreImage or the previous case has
            // written, so nothing of the old content remains behind the short data.
            ASSERT_EQ(storage->CreateStream(u"@Bitmap-Draft",
                                            STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                            stream.ReleaseAndGetAddressOf()),
                      S_OK);
            ULONG written = 0;
            ASSERT_EQ(stream->Write(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), &written), S_OK);
        }
        EXPECT_EQ(ErrorOf([&] { job.LoadStoredBitmap(ObjectID("D"), false); }), c.error);
    }
    // An image without a storage is told apart from one with damaged data, which gives E_FAIL.
    EXPECT_EQ(ErrorOf([&] { job.LoadStoredBitmap(ObjectID("missing"), false); }), STG_E_FILENOTFOUND);
}

// Checks which file a linked picture resolves to when its recorded name no longer fits exactly.
// The job's title "Spring" matters, since the folders "Spring pictures" and "Spring#images" are
// both named after it.
TEST_F(JobFileBitmapsTest, LinkedPicturesAreFoundByTheExtensionOrderWithoutRegardToCase)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("Spring.zqb"), 0);
    // For this job the entry has to lead to the folder "Spring pictures", where search.jpg lies.
    // "Spring#images" is not listed and must be found all the same.
    GetOptions().paths.images = QStringList{QStringLiteral("@+ pictures")};
    WritePicture(Path(QStringLiteral("shots/PIC.Png")), 10, 10);
    WritePicture(Path(QStringLiteral("shots/other.jpeg")), 10, 10);
    WritePicture(Path(QStringLiteral("shots/other.png")), 10, 10);
    WritePicture(Path(QStringLiteral("Spring pictures/search.jpg")), 10, 10);
    WritePicture(Path(QStringLiteral("Spring#images/beside.jpg")), 10, 10);
    // In the second case there is no other.jpg, but both other.jpeg and other.png exist, so the
    // order of extensions decides. In the third the recorded folder does not exist here, and only
    // the file name helps. A picture found nowhere gives an empty path and no exception.
    const struct
    {
        const char* file;
        QString found;
    } cases[] = {
        {"shots/pic.jpg", Path(QStringLiteral("shots/PIC.Png"))},     // gone as .jpg, found as .png
        {"shots/other.JPG", Path(QStringLiteral("shots/other.png"))}, // PNG comes before JPEG
        {"C:\\old\\search.jpg", Path(QStringLiteral("Spring pictures/search.jpg"))},
        {"beside.jpg", Path(QStringLiteral("Spring#images/beside.jpg"))},
        {"nowhere.jpg", QString()},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const ObjectID id(QString::number(++n));
        QString file = QString::fromLatin1(c.file);
        // Only these cases get a full path into the temporary folder. The others keep their
        // foreign path or bare name, so the search folders have to find them.
        if (file.startsWith(QLatin1String("shots/")))
            file = Path(file);
        job.AddRecord(id, IndividualImageType, ImageRecord::FlagLinked, file);
        EXPECT_EQ(job.GetImageFilePath(id), c.found) << c.file;
    }
    // GetImageRecord throws for this id, yet asking for the path must give an empty string.
    EXPECT_EQ(job.GetImageFilePath(ObjectID("unknown")), QString());
}

// The same failure shows up in three ways: the load functions throw it, CheckImage returns it as a
// code, and RefreshImages answers false.
TEST_F(JobFileBitmapsTest, MissingOrUnreadableLinkedPictureGivesItsError)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("missing.zqb"), 0);
    // No gone.jpg is ever written. Storing still works because the bitmap is handed in directly,
    // and the file is needed only when the full picture is loaded.
    const ObjectID missing = StoreImage(job, QStringLiteral("M"), 8, 8, true, QStringLiteral("gone.jpg"));
    EXPECT_EQ(ErrorOf([&] { job.LoadImageBitmap(missing); }), E_CANNOT_FIND_IMAGE_FILE);
    EXPECT_EQ(ErrorOf([&] { job.GetCorrectedImageBitmap(missing); }), E_CANNOT_FIND_IMAGE_FILE);
    EXPECT_EQ(job.CheckImage(missing), E_CANNOT_FIND_IMAGE_FILE);
    EXPECT_FALSE(job.RefreshImages(missing));

    // This file exists but holds no picture, which separates "cannot open" from "cannot find". It
    // is closed before use so that the bytes have reached the disk.
    QFile junk(Path(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    const ObjectID unreadable = StoreImage(job, QStringLiteral("U"), 8, 8, true, QStringLiteral("junk.png"));
    EXPECT_EQ(ErrorOf([&] { job.LoadImageBitmap(unreadable); }), E_CANNOT_OPEN_IMAGE_FILE);
    EXPECT_EQ(job.CheckImage(unreadable), E_CANNOT_OPEN_IMAGE_FILE);

    // No bitmaps are stored for this image. The empty flag alone must give S_FALSE and a size of 0
    // x 0, not an error about a missing storage.
    job.AddRecord(ObjectID("E"), IndividualImageType, ImageRecord::FlagEmpty);
    EXPECT_EQ(job.CheckImage(ObjectID("E")), S_FALSE);
    EXPECT_EQ(job.GetImageBitmapSize(ObjectID("E"), true), QSize(0, 0));
    EXPECT_EQ(job.GetImageBitmapSize(ObjectID("E"), false), QSize(0, 0));
}

// Kind 0 is the plain preview, 1 the color-corrected one and 2 the keyed one, which carries a
// mask. GetImageBitmap builds what is missing, whereas GetCachedBitmap only looks it up and gives
// null if it is not there.
TEST_F(JobFileBitmapsTest, CorrectedAndKeyedBitmapsAreBuiltAndCached)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("cache.zqb"), 0);
    ProfileKeys profile;
    // The source is a local declared after the job and so is destroyed first. The test sets the
    // source back to null before that happens.
    job.SetChromaKeyProfileSource(&profile);
    const ObjectID own = StoreImage(job, QStringLiteral("K"), 30, 20);
    // The corrections and keys are set before the first GetImageBitmap call, so the cached bitmaps
    // are built with them.
    job.records[own].colorCorrect.intensity = 20;
    job.records[own].chromaKey = GreenScreen();
    const ObjectID byProfile = StoreImage(job, QStringLiteral("P"), 30, 20);
    profile.key = GreenScreen();

    EXPECT_FALSE(job.GetCachedBitmap(own, 1)) << "not cached yet";
    // Kinds 0 to 4 are used in this test; 5 is out of range and must throw instead of giving null.
    EXPECT_EQ(ErrorOf([&] { job.GetCachedBitmap(own, 5); }), E_UNEXPECTED);
    BitmapPtr original = job.GetImageBitmap(own, 0);
    BitmapPtr corrected = job.GetImageBitmap(own, 1);
    BitmapPtr keyed = job.GetImageBitmap(own, 2);
    ASSERT_TRUE(original && corrected && keyed);
    EXPECT_TRUE(SamePixels(original.Get(), job.LoadStoredBitmap(own, false).Get()));
    EXPECT_FALSE(SamePixels(corrected.Get(), original.Get()));
    EXPECT_FALSE(HasMask(corrected.Get()));
    EXPECT_TRUE(HasMask(keyed.Get()));
    // Compares pointers, not pixels: kinds 3 and 4 must hand out the very bitmaps cached for kinds
    // 1 and 2.
    EXPECT_EQ(job.GetCachedBitmap(own, 3).Get(), corrected.Get());
    EXPECT_EQ(job.GetCachedBitmap(own, 4).Get(), keyed.Get());
    ASSERT_TRUE(job.GetImageCache().FindEntry(own));
    // The entry keeps the correction its bitmaps were built with.
    EXPECT_EQ(job.GetImageCache().FindEntry(own)->colorCorrect.intensity, 20);

    // The profile's key applies while the image's own key is off.
    EXPECT_TRUE(HasMask(job.GetImageBitmap(byProfile, 2).Get()));
    // The profile's key must stay out of the corrected bitmap and show only in the keyed one.
    EXPECT_FALSE(HasMask(job.GetImageBitmap(byProfile, 1).Get()));

    // The corrected full picture follows the same settings.
    BitmapPtr full = job.GetCorrectedImageBitmap(own);
    ASSERT_TRUE(full);
    EXPECT_TRUE(HasMask(full.Get()));
    EXPECT_FALSE(SamePixels(full.Get(), job.LoadImageBitmap(own).Get()));
    EXPECT_EQ(job.GetImageBitmapSize(own, true), QSize(30, 20));

    // A new profile source empties the cache.
    job.SetChromaKeyProfileSource(nullptr);
    EXPECT_EQ(job.GetImageCache().GetCount(), 0u);
}

// The cache has two limits, 32 entries and kCostLimit bytes, and passing either drops the oldest
// entry.
TEST_F(JobFileBitmapsTest, TheImageCacheEvictsByCountAndByCost)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("evict.zqb"), 0);
    uint64_t now = 0;
    // A counter replaces the real clock, so every reading is later than the one before. With real
    // time, quick accesses could share a time stamp and leave the oldest entry undecided.
    job.GetImageCache().SetClock([&now] { return ++now; });
    for (int i = 1; i <= 33; ++i)
    {
        const ObjectID id = StoreImage(job, QString::number(i), 4, 4);
        ASSERT_TRUE(job.GetImageBitmap(id, 1));
    }
    // The 33rd image goes over the limit by one, so only image 1, the one used longest ago, is
    // dropped.
    EXPECT_EQ(job.GetImageCache().GetCount(), 32u);
    EXPECT_FALSE(job.GetImageCache().Contains(QStringLiteral("1")));
    EXPECT_TRUE(job.GetImageCache().Contains(QStringLiteral("33")));

    // Full-size previews of 11.5 MB each: the third passes 32 MiB and the oldest goes.
    job.GetImageCache().Clear();
    for (const char* id : {"big1", "big2", "big3"})
    {
        BitmapPtr picture = MakeChannelBitmap(2400, 1600);
        // Stored as linked and without reduction, so only the preview is written, at full size.
        // Each costs 2400 x 1600 x 3 = 11520000 bytes: two make 23040000 and fit, three make
        // 34560000 and pass the limit of 33554432.
        job.StoreImageBitmaps(ObjectID(id), true, {}, picture, IndividualImageType, false);
        job.AddRecord(ObjectID(id), IndividualImageType, ImageRecord::FlagLinked);
        ASSERT_TRUE(job.GetImageBitmap(ObjectID(id), 0));
    }
    EXPECT_EQ(job.GetImageCache().GetCount(), 2u);
    EXPECT_FALSE(job.GetImageCache().Contains(QStringLiteral("big1")));
    EXPECT_LE(job.GetImageCache().GetTotalCost(), ImageCache::kCostLimit);
}

// The budget of 3000 bytes holds 1000 pixels. The first picture needs 1200 bytes and fits as it
// is, while the 60 x 30 replacement needs 5400 and has to be scaled down.
TEST_F(JobFileBitmapsTest, ReplacedPictureRewritesBothBitmapsAndTheCache)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("replace.zqb"), 3000);
    const ObjectID id = StoreImage(job, QStringLiteral("R"), 20, 20);
    // Fills the cache before the replacement. An entry left stale would still give 20 x 20 when
    // the size is compared with the new preview below.
    ASSERT_TRUE(job.GetImageBitmap(id, 0));
    BitmapPtr edited = MakeChannelBitmap(60, 30, 3);
    ASSERT_TRUE(job.ReplaceImageBitmap(id, edited));
    EXPECT_TRUE(SamePixels(job.LoadImageBitmap(id).Get(), edited.Get()));
    const QSize preview = SizeOf(job.LoadStoredBitmap(id, false).Get());
    EXPECT_LE(preview.width() * preview.height() * 3, 3000);
    EXPECT_EQ(SizeOf(job.GetImageBitmap(id, 0).Get()), preview);

    // A linked image loses its full picture.
    job.records[id].flags |= ImageRecord::FlagLinked;
    ASSERT_TRUE(job.ReplaceImageBitmap(id, edited));
    // The full picture written by the first replacement must be removed, not just left unused.
    EXPECT_FALSE(HasElement(job, id, "@Bitmap-Final"));
    EXPECT_TRUE(HasElement(job, id, "@Bitmap-Draft"));
}

// Goes through renaming, copying and removing of bitmap storages, first on a writable job and then
// on the same file opened read-only.
TEST_F(JobFileBitmapsTest, StorageFailuresArePropagatedAndKeepTheBitmaps)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("fail.zqb"), 0);
    const ObjectID old = StoreImage(job, QStringLiteral("OLD"), 10, 10);
    BitmapPtr oldFull = job.LoadStoredBitmap(old, true);

    // Renaming bitmaps that are not there leaves the image's own bitmaps in place.
    EXPECT_EQ(ErrorOf([&] { job.RenameImageStorage(old, ObjectID("NEVER")); }), STG_E_FILENOTFOUND);
    EXPECT_TRUE(SamePixels(job.LoadStoredBitmap(old, true).Get(), oldFull.Get()));

    // A replacement's new bitmaps take over the image's name in one step.
    BitmapPtr newer = MakeChannelBitmap(12, 6, 5);
    // The new bitmaps are first stored under a temporary id that has no record, so the old ones
    // stay untouched until the rename.
    job.StoreImageBitmaps(ObjectID("NEW"), false, {}, newer, IndividualImageType, true);
    job.RenameImageStorage(old, ObjectID("NEW"));
    EXPECT_TRUE(SamePixels(job.LoadStoredBitmap(old, true).Get(), newer.Get()));
    EXPECT_FALSE(HasElement(job, ObjectID("NEW"), nullptr));

    // A duplicate of a stored image has its own full picture.
    job.CopyImageStorageAs(ObjectID("DUP"), old);
    // CopyImageStorageAs takes the new id first and the source second, and it copies bitmaps only.
    // The record has to be added before LoadImageBitmap can look the image up.
    job.AddRecord(ObjectID("DUP"), IndividualImageType, 0);
    EXPECT_TRUE(SamePixels(job.LoadImageBitmap(ObjectID("DUP")).Get(), newer.Get()));
    EXPECT_TRUE(HasElement(job, old, "@Bitmap-Final"));

    job.RemoveImageStorage(ObjectID("DUP"));
    EXPECT_FALSE(HasElement(job, ObjectID("DUP"), nullptr));
    EXPECT_NO_THROW(job.RemoveImageStorage(ObjectID("DUP"))) << "a missing storage is no failure";
    ASSERT_TRUE(job.Save());
    ASSERT_TRUE(job.Close());

    // A read-only job fails every write and keeps what it has.
    BitmapJob readOnly;
    ASSERT_TRUE(readOnly.OpenFile(Path(QStringLiteral("fail.zqb")), CTheDocumentZQB::kOpenReadOnly));
    // The storage of "DUP" was removed before saving, so its record is taken out of the copy to
    // match the file.
    readOnly.records = job.records;
    readOnly.records.erase(QStringLiteral("DUP"));
    // Only the fact of failure is checked, not a particular code. The last check reads the picture
    // back to show that the three refused writes changed nothing.
    EXPECT_NE(ErrorOf([&] { readOnly.RemoveImageStorage(old); }), S_OK);
    EXPECT_NE(ErrorOf([&] { readOnly.WritePreviewBitmap(old, newer.Get(), IndividualImageType); }), S_OK);
    EXPECT_NE(ErrorOf([&] { readOnly.ReplaceImageBitmap(old, newer); }), S_OK);
    EXPECT_TRUE(SamePixels(readOnly.LoadStoredBitmap(old, true).Get(), newer.Get()));
}

// The source job is still open and unsaved when its storage is copied. Only the bitmaps travel, so
// the target needs its own record. An id the source lacks gives STG_E_FILENOTFOUND.
TEST_F(JobFileBitmapsTest, CopiesBitmapStoragesFromAnotherJob)
{
    BitmapJob source;
    NewJob(source, QStringLiteral("source.zqb"), 0);
    const ObjectID id = StoreImage(source, QStringLiteral("S"), 16, 9);
    BitmapJob target;
    NewJob(target, QStringLiteral("target.zqb"), 0);
    target.CopyImageStorage(&source, id);
    target.AddRecord(id, IndividualImageType, 0);
    EXPECT_TRUE(SamePixels(target.LoadImageBitmap(id).Get(), source.LoadImageBitmap(id).Get()));
    EXPECT_EQ(ErrorOf([&] { target.CopyImageStorage(&source, ObjectID("none")); }), STG_E_FILENOTFOUND);
}

// RefreshImages rereads the linked file, while RefreshRenamedImages also looks for a newer file
// with the same title and another extension. The pictures differ in size, so the preview's size
// shows which file it was made from.
TEST_F(JobFileBitmapsTest, RefreshedLinkedPictureRewritesThePreview)
{
    BitmapJob job;
    NewJob(job, QStringLiteral("refresh.zqb"), 0);
    WritePicture(Path(QStringLiteral("face.jpg")), 20, 10);
    const ObjectID id = StoreImage(job, QStringLiteral("F"), 20, 10, true, QStringLiteral("face.jpg"));
    EXPECT_FALSE(job.RefreshRenamedImages(id)) << "the stored file is the newest of its title";

    WritePicture(Path(QStringLiteral("face.jpg")), 40, 30);
    EXPECT_TRUE(job.RefreshImages(id));
    EXPECT_EQ(SizeOf(job.LoadStoredBitmap(id, false).Get()), QSize(40, 30));

    // A newer file of the same title under another extension takes over.
    WritePicture(Path(QStringLiteral("face.png")), 8, 6);
    QFile::setPermissions(Path(QStringLiteral("face.png")), QFile::ReadOwner | QFile::WriteOwner);
    QFile png(Path(QStringLiteral("face.png")));
    ASSERT_TRUE(png.open(QIODevice::ReadWrite));
    // Both files are written within moments and could carry equal times. Moving the PNG 60 seconds
    // ahead makes it clearly the newer one.
    ASSERT_TRUE(png.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    png.close();
    EXPECT_TRUE(job.RefreshRenamedImages(id));
    // The record gets the bare file name without a folder, and the preview is rewritten from the
    // new file as well.
    EXPECT_EQ(job.records[id].file, QStringLiteral("face.png"));
    EXPECT_EQ(SizeOf(job.LoadStoredBitmap(id, false).Get()), QSize(8, 6));
}

// The same pictures through the image records of the job file itself.
TEST_F(JobFileBitmapsTest, ImagesOfTheJobKeepTheirPicturesThroughSaveReopenTurnsAndDuplicates)
{
    WritePicture(Path(QStringLiteral("linked.jpg")), 50, 40);
    const QString path = Path(QStringLiteral("records.zqb"));
    ObjectID stored;
    ObjectID linked;
    BitmapPtr picture = MakeChannelBitmap(90, 60);
    {
        CTheDocumentZQB job(nullptr);
        PropertyMap properties;
        // The 90 x 60 picture needs 16200 bytes, so its preview has to be scaled down and differs
        // from the full picture.
        properties.insert(QStringLiteral("DraftSize"), 3000);
        ASSERT_TRUE(job.NewFile(path, CTheDocumentZQB::kNewKeepOriginalSize, properties, false));
        ImageImportItem item;
        item.bitmap = picture;
        item.name = QStringLiteral("stored.jpg");
        // The fourth argument of AddImage is 0 for a stored picture and 1 for a linked one, as the
        // later checks on the two images show.
        stored = job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        item.bitmap = MakeChannelBitmap(50, 40);
        item.name = QStringLiteral("linked.jpg");
        linked = job.AddImage(IndividualImageType, -1, item, 1, ImageAdjustments());
        ASSERT_FALSE(stored.IsEmpty());
        ASSERT_FALSE(linked.IsEmpty());
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
    }
    CTheDocumentZQB job(nullptr);
    ASSERT_TRUE(job.OpenFile(path, 0));
    EXPECT_TRUE(SamePixels(job.LoadImageBitmap(stored).Get(), picture.Get()));
    // Only the size is compared, because the linked file was saved as JPEG and need not give back
    // the exact pixels.
    EXPECT_EQ(SizeOf(job.LoadImageBitmap(linked).Get()), QSize(50, 40));
    EXPECT_EQ(job.GetImageFilePath(linked), Path(QStringLiteral("linked.jpg")));
    const QSize preview = SizeOf(job.GetImageBitmap(stored, 0).Get());
    EXPECT_LE(preview.width() * preview.height() * 3, 3000);

    // Two quarter turns: the preview turns twice, the full picture stays as stored and gets
    // the turn through the record's orientation.
    job.SetImageOrientation(stored, 1);
    // The orientation is added to the present one and not set: 1 + 1 gives the rotation 2 read
    // back below.
    job.SetImageOrientation(stored, 1);
    ImageAdjustments adjustments;
    job.GetImageCorrections(stored, adjustments);
    EXPECT_EQ(adjustments.rotation, 2);
    EXPECT_TRUE(SamePixels(job.LoadStoredBitmap(stored, true).Get(), picture.Get()));
    BitmapPtr turned = MakeChannelBitmap(90, 60);
    ImageAdjustments half;
    half.rotation = 2;
    ASSERT_TRUE(ApplyImageAdjustments(turned.Get(), half));
    EXPECT_TRUE(SamePixels(job.GetCorrectedImageBitmap(stored).Get(), turned.Get()));
    // One quarter turn would swap width and height; the second swaps them back, so the cached
    // preview has its first size again.
    EXPECT_EQ(SizeOf(job.GetImageBitmap(stored, 0).Get()), preview);
    job.SetImageOrientation(stored, -1);
    job.GetImageCorrections(stored, adjustments);
    EXPECT_EQ(adjustments.rotation, 1) << "a turn back stays within 0..3";
    // 1 + 3 makes 4, which wraps round to 0.
    job.SetImageOrientation(stored, 3);
    job.GetImageCorrections(stored, adjustments);
    EXPECT_EQ(adjustments.rotation, 0);

    // A duplicate of a stored image takes its full picture from its own copied storage.
    const ObjectID duplicate = job.DuplicateImage(stored, false);
    ASSERT_FALSE(duplicate.IsEmpty());
    EXPECT_FALSE(job.IsImageLinked(duplicate));
    EXPECT_TRUE(SamePixels(job.LoadImageBitmap(duplicate).Get(), picture.Get()));

    // Replacing the picture gives the image the new bitmaps under its own id.
    ImageImportItem other;
    other.bitmap = MakeChannelBitmap(30, 30, 9);
    other.name = QStringLiteral("other.jpg");
    // Index 0 is the stored picture, as it was added first. The returned id must be the old one,
    // so references to the image stay valid.
    EXPECT_EQ(job.ReplaceImage(IndividualImageType, 0, other, 0, ImageAdjustments()), stored);
    EXPECT_TRUE(SamePixels(job.LoadImageBitmap(stored).Get(), other.bitmap.Get()));
    ASSERT_TRUE(job.Save());
}
