// The pictures of a database job's images on the real server with a real auxiliary SQLite file:
// how they are encoded, which stored picture a read takes, the image checks, the display and
// corrected pictures, and adding, duplicating, replacing and inserting images.
#include "BackEndTestSupport.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/Sqlite.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <stdexcept>

namespace
{
using testsupport::HasMask;
using testsupport::MakeGradientBitmap;
using testsupport::SamePixelsAndMask;
using testsupport::WidthOf;

// Turns a thrown CMyException into its code, so that a test can compare it. S_OK means that
// nothing was thrown; an exception of another type passes through and fails the test.
HRESULT CodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const CMyException& error)
    {
        return error.Error();
    }
    return S_OK;
}

// The payloads of the events the tests look at.
class Payloads : public EventSink
{
public:
    // The values are copied out during the call, so the tests can look at them after the event is
    // gone.
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* added = dynamic_cast<const MatchAddedEvent*>(event))
            followers << added->before;
        if (const auto* image = dynamic_cast<const ImageEvent*>(event))
            numbers << image->number;
        return 0;
    }
    QList<ObjectID> followers;
    QList<int> numbers;
};

// Gives the same key whatever profile is asked for, so a test can switch a profile's key on by
// setting one member.
class ProfileKey : public ChromaKeyProfileSource
{
public:
    ChromaKey GetProfileChromaKey(const ObjectID&) override { return key; }
    ChromaKey key;
};

// Sets up a job with an auxiliary store for previews of 100 and 400, and an owner document whose
// events are recorded. The server trigger and the shared options outlive a test, so SetUp and
// TearDown both reset them.
class ImagePicturesTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        // A trigger left behind by a run that broke off would refuse the picture rows of the tests
        // that follow.
        connection->Execute("DROP TRIGGER IF EXISTS PicturesRefuse");
        connection->Execute("INSERT INTO SubSamples (Type,Description) VALUES (-2,'pictures')");
        // Read before the sizes are inserted, since it is the id their rows refer to.
        const auto subSample = static_cast<int32_t>(connection->LastInsertId());
        Run("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (" + QByteArray::number(subSample) +
            ",100,1),(" + QByteArray::number(subSample) + ",400,2)");
        jobId = InsertTestJob(*connection, QStringLiteral("Pictures"));
        owner.Connect(&events);
        document = std::make_unique<TestDocumentSQL>(Connect(), &owner);
        document->SetJob(jobId, QStringLiteral("Pictures"));
        auxiliaryPath = folder.filePath(QStringLiteral("pics.auxiliary"));
        // The thumbnail shown, as chosen in the preview dialog, unless a test chooses a size: a
        // store opened while no size is chosen would show its largest preview.
        GetOptions().SetImageSizeBudget(-2, 0);
        GetOptions().SetImageSizeBudget(-1, 0);
        ASSERT_TRUE(document->CreateAuxiliaryStore(QStringLiteral("pics"), auxiliaryPath, subSample));
        GetImageImportPosition().followImages = false;
    }
    void TearDown() override
    {
        if (connection)
            connection->Execute("DROP TRIGGER IF EXISTS PicturesRefuse");
        GetOptions().SetImageSizeBudget(-2, 0);
        GetOptions().SetImageSizeBudget(-1, 0);
        // The document only has a pointer to the source. A test's source is a local that is
        // already gone when TearDown runs, so the pointer is cleared.
        if (document)
            document->SetChromaKeyProfileSource(nullptr);
    }

    void Run(const QByteArray& sql) { connection->Execute(sql); }
    int64_t Count(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToInt(); }
    // Gives an empty array for NULL as well as for a value that is not binary, so isEmpty tells
    // that no picture is stored.
    QByteArray Bytes(const QByteArray& sql)
    {
        const sql::Value value = connection->Execute(sql)->GetScalar();
        return value.GetType() == sql::Value::Binary ? value.GetBytes() : QByteArray();
    }
    QByteArray Id(const ObjectID& id) const { return id.Text().toUtf8(); }
    // The numbers of the job's individual images in index order.
    QList<int> Numbers()
    {
        QList<int> numbers;
        auto rows = connection->Execute("SELECT Number FROM Images WHERE JobID=" + QByteArray::number(jobId) +
                                        " AND Type=-2 ORDER BY Number");
        sql::Value value;
        while (rows->Next())
        {
            rows->Get(0, &value);
            numbers << value.ToInt();
        }
        return numbers;
    }
    // Keeps the order of the given ids, so comparing with 1, 2, 3 checks the order of a list and
    // not just which numbers exist.
    QList<int> NumbersOf(const ObjectIDList& ids)
    {
        QList<int> numbers;
        for (const ObjectID& id : ids)
            numbers << static_cast<int>(Count("SELECT Number FROM Images WHERE ImageID=" + Id(id)));
        return numbers;
    }
    // Position -1 adds at the end. Flag 1 makes the image a link to the file called name, and a
    // null picture with an empty name makes an image without a picture.
    ObjectID Add(BitmapPtr picture, int position = -1, int flags = 0,
                 const QString& name = QStringLiteral("p.jpg"))
    {
        ImageImportItem item;
        item.bitmap = std::move(picture);
        item.name = name;
        return document->AddImage(IndividualImageType, position, item, flags, ImageAdjustments());
    }
    // Reads the stored bytes past the document and its caches, so a test sees what the row itself
    // holds. The result is null if they cannot be decoded.
    BitmapPtr DecodeThumbnail(const ObjectID& id)
    {
        const QByteArray bytes = Bytes("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(id));
        BitmapPtr bitmap = jvxImage::CreateBitmap();
        QByteArray copy = bytes;
        const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&copy);
        if (FAILED(bitmap.As<jvxImage::IBitmap3>()->LoadFromStreamEx(stream.Get(), 0)))
            return nullptr;
        return bitmap;
    }
    // Stored previews (Size, Quality, PNG) of an image in the auxiliary file.
    QStringList Previews(const ObjectID& id)
    {
        // Reads the auxiliary file over a connection of its own, so only previews that were really
        // stored are found. Ordered by size, the list of an image with both previews reads
        // 100/1/png, 400/2/png.
        auto store = sql::Sqlite::Open(auxiliaryPath, true);
        auto rows =
            store->Prepare("SELECT Size,Quality,Image FROM Images WHERE ExtImageID=? ORDER BY Size", 1);
        rows->SetParam(0, sql::Value(id.Text()));
        auto result = rows->Execute();
        QStringList previews;
        sql::Value size, quality, image;
        while (result->Next())
        {
            result->Get(0, &size);
            result->Get(1, &quality);
            result->Get(2, &image);
            previews << QStringLiteral("%1/%2/%3")
                            .arg(size.ToInt())
                            .arg(quality.ToInt())
                            .arg(image.GetBytes().startsWith("\x89PNG") ? "png" : "other");
        }
        return previews;
    }

    std::shared_ptr<sql::MySql> connection;
    int32_t jobId = 0;
    // Declared before the document, which holds a pointer to it: members are destroyed in reverse
    // order, so the owner outlives the document.
    CTheDocument owner{0};
    testsupport::EventRecorder events;
    std::unique_ptr<TestDocumentSQL> document;
    QTemporaryDir folder;
    QString auxiliaryPath;
};

// The format follows the picture: with a mask it has to be PNG, as JPEG has no alpha channel.
// Previews are PNG in either case.
TEST_F(ImagePicturesTest, StoredPicturesArePngWithAlphaElseJpegAndPreviewsAreAlwaysPng)
{
    const ObjectID opaque = Add(MakeGradientBitmap(300, 200));
    const ObjectID masked = Add(MakeGradientBitmap(300, 200, true));
    struct Case
    {
        ObjectID id;
        const char* signature;
    };
    // A JPEG file starts with FF D8 FF, a PNG file with its signature of eight bytes, so the first
    // bytes tell how a picture was encoded.
    for (const Case& c : {Case{opaque, "\xFF\xD8\xFF"}, Case{masked, "\x89PNG\r\n\x1a\n"}})
    {
        EXPECT_TRUE(
            Bytes("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(c.id)).startsWith(c.signature));
        EXPECT_TRUE(
            Bytes("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(c.id)).startsWith(c.signature));
        EXPECT_EQ(Previews(c.id), (QStringList{QStringLiteral("100/1/png"), QStringLiteral("400/2/png")}));
    }
    // The mask comes back with the picture.
    GetOptions().SetImageSizeBudget(-2, 400);
    // At a preview size of 400 the display read (false) takes the stored preview, while true reads
    // the original, so the mask is checked on both ways.
    EXPECT_TRUE(HasMask(document->ReadImagePicture(masked, false).Get()));
    EXPECT_TRUE(HasMask(document->ReadImagePicture(masked, true).Get()));
    EXPECT_FALSE(HasMask(document->ReadImagePicture(opaque, true).Get()));
}

// A display read never goes above the chosen preview size and never falls back to the original.
// Without a fitting preview it takes the thumbnail.
TEST_F(ImagePicturesTest, ADisplayReadTakesTheLargestPreviewNotAboveThePreviewSize)
{
    // 800 × 600: the thumbnail (64 KiB) is 170 wide, the 100 KiB preview 213, the 400 KiB one 426.
    const ObjectID id = Add(MakeGradientBitmap(800, 600));
    // The same job without its auxiliary store: the previews are out of reach, so the thumbnail is
    // the only display picture at any size.
    TestDocumentSQL withoutStore(Connect(), nullptr);
    withoutStore.SetJob(jobId, QStringLiteral("Pictures"));
    struct Case
    {
        int previewSize;
        int width;
        int widthWithoutStore;
    };
    // At 50 the smallest preview, 100, is already too large, so the thumbnail is taken. At 250 the
    // 400 one is too large and 100 is taken; at 1000 the 400 one is the largest there is. The
    // widths fit three bytes a pixel: 213 × 160 × 3 = 102240, just under 100 KiB.
    for (const Case& c : {Case{0, 170, 170}, Case{50, 170, 170}, Case{100, 213, 170}, Case{250, 213, 170},
                          Case{400, 426, 170}, Case{1000, 426, 170}})
    {
        GetOptions().SetImageSizeBudget(-2, c.previewSize);
        EXPECT_EQ(WidthOf(document->ReadImagePicture(id, false).Get()), c.width) << c.previewSize;
        EXPECT_EQ(WidthOf(withoutStore.ReadImagePicture(id, false).Get()), c.widthWithoutStore)
            << c.previewSize;
        // The full read gives the original's 800 whatever preview size is chosen.
        EXPECT_EQ(WidthOf(document->ReadImagePicture(id, true).Get()), 800) << c.previewSize;
    }
    // The display picture of the image cache follows the same choice.
    GetOptions().SetImageSizeBudget(-2, 250);
    EXPECT_EQ(document->GetImageBitmapSize(id, false), QSize(213, 160));
}

TEST_F(ImagePicturesTest, CheckImageTellsEachKindOfPicture)
{
    const QString pictureFile = folder.filePath(QStringLiteral("linked.jpg"));
    ASSERT_EQ(MakeGradientBitmap(40, 30)->SaveFile(reinterpret_cast<const OLECHAR*>(pictureFile.utf16()), 90,
                                                   24, 0),
              S_OK);
    // Has the name of a picture but text inside, so it can be found but not decoded.
    const QString textFile = folder.filePath(QStringLiteral("notes.jpg"));
    {
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    const ObjectID stored = Add(MakeGradientBitmap(40, 30));
    const ObjectID withoutOriginal = Add(MakeGradientBitmap(40, 30));
    // Taken away by SQL, which leaves the image with its thumbnail only.
    Run("UPDATE ImageBitmaps SET Original=NULL WHERE ImageID=" + Id(withoutOriginal));
    const ObjectID blank = Add(nullptr, -1, 0, QString());
    const ObjectID linked = Add(MakeGradientBitmap(40, 30), -1, 1, pictureFile);
    // This file is never made. Adding works all the same, because the picture is handed over with
    // the item.
    const ObjectID missing =
        Add(MakeGradientBitmap(40, 30), -1, 1, folder.filePath(QStringLiteral("gone.jpg")));
    const ObjectID unreadable = Add(MakeGradientBitmap(40, 30), -1, 1, textFile);
    struct Case
    {
        ObjectID id;
        HRESULT code;
    };
    // A stored image without its original and a link without its file give the same code, and a
    // file that is there but no picture gives another. An image without a picture gives S_FALSE,
    // which still counts as success, so callers must compare with S_OK.
    for (const Case& c : {Case{stored, S_OK}, Case{withoutOriginal, E_CANNOT_FIND_IMAGE_FILE},
                          Case{blank, S_FALSE}, Case{linked, S_OK}, Case{missing, E_CANNOT_FIND_IMAGE_FILE},
                          Case{unreadable, E_CANNOT_OPEN_IMAGE_FILE}})
        EXPECT_EQ(document->CheckImage(c.id), c.code) << c.id.Text().toStdString();
    // The thumbnail of the image without an original is still shown.
    EXPECT_TRUE(document->GetImageBitmap(withoutOriginal, 0));
    // A linked image's file is read, never changed.
    EXPECT_TRUE(QFileInfo::exists(pictureFile));
}

// Which key applies depends on the image: its own if that is on, else the one of the profile
// source. Kind 2 and the corrected picture are keyed, kind 1 is not.
TEST_F(ImagePicturesTest, DisplayKindsEmptyImagesAndTheProfileKey)
{
    const ObjectID id = Add(MakeGradientBitmap(60, 40, false, 255));
    const ObjectID blank = Add(nullptr, -1, 0, QString());
    // Without a picture the answer is null for kind 5 as well, the kind that throws for an image
    // with a picture.
    for (int kind = 0; kind <= 5; ++kind)
    {
        EXPECT_FALSE(document->GetImageBitmap(blank, kind)) << kind;
        EXPECT_FALSE(document->GetCachedBitmap(blank, kind)) << kind;
    }
    EXPECT_FALSE(document->GetCorrectedImageBitmap(blank));
    EXPECT_EQ(CodeOf([&] { document->GetImageBitmap(id, 5); }), E_UNEXPECTED);
    EXPECT_FALSE(document->GetCachedBitmap(id, 0)); // the failed call read nothing
    ASSERT_TRUE(document->GetImageBitmap(id, 0));
    // Asked again now that kind 0 is cached: a filled cache entry does not let the wrong kind
    // through either.
    EXPECT_EQ(CodeOf([&] { document->GetImageBitmap(id, 5); }), E_UNEXPECTED);

    EXPECT_FALSE(HasMask(document->GetImageBitmap(id, 2).Get()));
    EXPECT_FALSE(HasMask(document->GetCorrectedImageBitmap(id).Get()));
    // The image's own key is off; the profile's green-screen key is on and keys both.
    ProfileKey profile;
    profile.key.enabled = true;
    profile.key.screenColor = 1;
    // Setting a source empties the picture cache, because pictures keyed with the former key would
    // be wrong.
    document->SetChromaKeyProfileSource(&profile);
    EXPECT_FALSE(document->GetCachedBitmap(id, 0)); // the cache was emptied
    EXPECT_TRUE(HasMask(document->GetImageBitmap(id, 2).Get()));
    // Kind 1 stays without a mask even while the profile's key is on.
    EXPECT_FALSE(HasMask(document->GetImageBitmap(id, 1).Get()));
    EXPECT_TRUE(HasMask(document->GetCorrectedImageBitmap(id).Get()));
}

// Positions count from 0 and numbers from 1. The images from the position onwards move up by one,
// so the numbers stay without gaps and the index stays in their order.
TEST_F(ImagePicturesTest, AddingNumbersTheImageAtItsPosition)
{
    struct Case
    {
        const char* name;
        int existing;
        int position;
        int number;   // the new image's Number and image number
        int listedAt; // its place in the index
    };
    // With five images, position 3 gives number 4 and -1 gives 6. In an empty type, position 3 is
    // not refused but gives number 1.
    for (const Case& c : {Case{"at the end", 5, -1, 6, 5}, Case{"first", 5, 0, 1, 0},
                          Case{"in between", 5, 3, 4, 3}, Case{"into an empty type", 0, 3, 1, 0}})
    {
        Run("DELETE FROM Images WHERE JobID=" + QByteArray::number(jobId));
        // The rows were deleted past the document, so its caches still list them and have to be
        // dropped.
        document->ResetJobCaches();
        ASSERT_TRUE(document->CreateAuxiliaryStore(QStringLiteral("pics"), auxiliaryPath, 0));
        for (int i = 0; i < c.existing; ++i)
            Add(MakeGradientBitmap(20, 20));
        // The images added for the start have announced themselves too; only the add under test is
        // to be compared.
        events.names.clear();
        const ObjectID id = Add(MakeGradientBitmap(20, 20), c.position);
        EXPECT_EQ(Count("SELECT Number FROM Images WHERE ImageID=" + Id(id)), c.number) << c.name;
        EXPECT_EQ(document->GetImageNumber(id), c.number) << c.name;
        QList<int> expected;
        for (int i = 1; i <= c.existing + 1; ++i)
            expected << i;
        EXPECT_EQ(Numbers(), expected) << c.name;
        const ObjectIDList listed = document->GetImages(IndividualImageType);
        EXPECT_EQ(listed.indexOf(id), c.listedAt) << c.name;
        EXPECT_EQ(NumbersOf(listed), expected) << c.name; // the index is in number order
        EXPECT_EQ(events.names,
                  (QStringList{QStringLiteral("MatchAddedEvent"), QStringLiteral("MatchImageAddedEvent"),
                               QStringLiteral("ImageAddedEvent")}))
            << c.name;
        EXPECT_EQ(document->GetImageKey(id).size(), 8) << c.name;
    }
}

// Numbers, index, caches and events must be as before, whether the add fails before its first
// statement or in the middle.
TEST_F(ImagePicturesTest, AFailedAddChangesNothing)
{
    for (int i = 0; i < 5; ++i)
        Add(MakeGradientBitmap(20, 20));
    const ObjectIDList before = document->GetImages(IndividualImageType);
    const int64_t rows = Count("SELECT COUNT(*) FROM Images");
    events.names.clear();

    // With five images, position 7 is beyond the end and is refused.
    EXPECT_THROW(Add(MakeGradientBitmap(20, 20), 7), std::out_of_range);
    // A failure in the middle of the inserts: the numbers moved for the new image move back.
    Run("CREATE TRIGGER PicturesRefuse BEFORE INSERT ON ImageBitmaps FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'");
    // Position 0 means that all five images have to move up before the new one goes in. The
    // trigger then refuses its picture row, and the move must be undone with the rest.
    EXPECT_THROW(Add(MakeGradientBitmap(20, 20), 0), std::exception);

    EXPECT_EQ(Count("SELECT COUNT(*) FROM Images"), rows);
    EXPECT_EQ(Numbers(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(NumbersOf(before), (QList<int>{1, 2, 3, 4, 5}));
    // The cached index has to be unchanged as well, or it would name an image that the server does
    // not have.
    EXPECT_EQ(document->GetImages(IndividualImageType), before);
    EXPECT_EQ(document->GetMatchCache().rows.size(), 5u);
    // An add is announced only once it has succeeded, so listeners never hear of an image that was
    // rolled back.
    EXPECT_TRUE(events.names.isEmpty());
}

// The copy goes directly behind its source, with a key of its own and the stored pictures taken
// over byte for byte.
TEST_F(ImagePicturesTest, ADuplicateFollowsItsSourceWithItsPreviews)
{
    ObjectIDList ids;
    // The widths 30 to 33 make the pictures differ, so a copy of the wrong image would be noticed.
    for (int i = 0; i < 4; ++i)
        ids.append(Add(MakeGradientBitmap(30 + i, 20)));
    events.names.clear();
    Payloads payloads;
    owner.Connect(&payloads);
    const ObjectID copy = document->DuplicateImage(ids[1], false);
    ASSERT_FALSE(copy.IsEmpty());

    // The source has number 2, so the copy takes 3 and the former 3 and 4 become 4 and 5.
    EXPECT_EQ(NumbersOf(ids), (QList<int>{1, 2, 4, 5}));
    EXPECT_EQ(Count("SELECT Number FROM Images WHERE ImageID=" + Id(copy)), 3);
    EXPECT_EQ(Count("SELECT IsDuplicate FROM Images WHERE ImageID=" + Id(copy)), 1);
    EXPECT_NE(document->GetImageKey(copy), document->GetImageKey(ids[1]));
    EXPECT_EQ(document->GetImages(IndividualImageType).indexOf(copy), 2);
    EXPECT_EQ(Previews(copy), Previews(ids[1]));
    EXPECT_EQ(Previews(copy).size(), 2);
    EXPECT_EQ(Bytes("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(copy)),
              Bytes("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(ids[1])));
    EXPECT_EQ(payloads.followers, QList<ObjectID>{ids[2]}); // the former third image follows the copy
    EXPECT_EQ(payloads.numbers, QList<int>{3});
    EXPECT_EQ(events.names,
              (QStringList{QStringLiteral("ImageImportStartEvent"), QStringLiteral("MatchAddedEvent"),
                           QStringLiteral("MatchImageAddedEvent"), QStringLiteral("ImageAddedEvent"),
                           QStringLiteral("ImageImportStopEvent")}));

    // No such image: nothing is copied and the connection's earlier insert is not taken for one.
    events.names.clear();
    const int64_t rows = Count("SELECT COUNT(*) FROM Images");
    // The last insert id of the connection still belongs to the copy made above. An unknown source
    // must give an empty id, not that one.
    EXPECT_TRUE(document->DuplicateImage(ObjectID(QStringLiteral("999999")), false).IsEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Images"), rows);
    // The start and stop events frame the call even when nothing was copied.
    EXPECT_EQ(events.names,
              (QStringList{QStringLiteral("ImageImportStartEvent"), QStringLiteral("ImageImportStopEvent")}));
}

// Replacing changes the picture, the file name and the mask, but the image stays the same one:
// other data may refer to its id and key.
TEST_F(ImagePicturesTest, AReplacedPictureKeepsIdKeyAndNumber)
{
    ObjectIDList ids;
    for (int i = 0; i < 3; ++i)
        ids.append(Add(MakeGradientBitmap(30, 20), -1, 0, QStringLiteral("/old/p%1.jpg").arg(i)));
    const QString key = document->GetImageKey(ids[0]);
    const QByteArray oldOriginal = Bytes("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(ids[0]));
    // Puts the old display picture into the cache, so that the check for a width of 64 below fails
    // if it is not dropped.
    ASSERT_TRUE(document->GetImageBitmap(ids[0], 0));
    events.names.clear();
    Payloads payloads;
    owner.Connect(&payloads);

    ImageImportItem item;
    item.bitmap = MakeGradientBitmap(64, 48, true);
    item.name = QStringLiteral("/new/replacement.png");
    item.sourcePath = QStringLiteral("/masks/replacement-mask.png");
    // The position counts from 0 and the return value is the id of the image found there, here
    // unchanged.
    EXPECT_EQ(document->ReplaceImage(IndividualImageType, 0, item, 0, ImageAdjustments()), ids[0]);
    EXPECT_EQ(document->GetImageKey(ids[0]), key);
    EXPECT_EQ(document->GetImageNumber(ids[0]), 1);
    EXPECT_EQ(NumbersOf(ids), (QList<int>{1, 2, 3}));
    EXPECT_EQ(document->GetImageFilename(ids[0]), QStringLiteral("/new/replacement.png"));
    EXPECT_NE(Bytes("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(ids[0])), oldOriginal);
    EXPECT_EQ(WidthOf(document->GetImageBitmap(ids[0], 0).Get()), 64); // the old display picture went
    // The mask row keeps only the file name, without its folder.
    EXPECT_EQ(connection->Execute("SELECT Filename FROM ImageMasks WHERE ImageID=" + Id(ids[0]))
                  ->GetScalar()
                  .ToString(),
              QStringLiteral("replacement-mask.png"));
    EXPECT_EQ(events.names,
              (QStringList{QStringLiteral("ImageReplacedEvent"), QStringLiteral("MatchChangedEvent")}));
    EXPECT_EQ(payloads.numbers, QList<int>{1});

    // A linked replacement keeps no original and no mask row without a mask file.
    item.sourcePath.clear();
    // Flag 1 makes the image a link: the original stays in the file, so the column is emptied, and
    // the mask row of the first replacement is removed.
    EXPECT_EQ(document->ReplaceImage(IndividualImageType, 0, item, 1, ImageAdjustments()), ids[0]);
    EXPECT_TRUE(Bytes("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(ids[0])).isEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMasks WHERE ImageID=" + Id(ids[0])), 0);
    EXPECT_TRUE(document->IsImageLinked(ids[0]));

    events.names.clear();
    // With three images the last position is 2. The refusal comes before any event.
    EXPECT_THROW(document->ReplaceImage(IndividualImageType, 3, item, 0, ImageAdjustments()),
                 std::out_of_range);
    EXPECT_TRUE(events.names.isEmpty());
}

// An image has to survive the way from a job file into the database: pixels, mask and corrected
// picture are compared between the two back ends.
TEST_F(ImagePicturesTest, EveryImageOfAJobFileInsertedReadsBackTheSameFromBothBackEnds)
{
    const QString path = folder.filePath(QStringLiteral("source.zqb"));
    CTheDocumentZQB file(nullptr);
    PropertyMap properties;
    properties.insert(QStringLiteral("DraftSize"), 65536);
    ASSERT_TRUE(file.NewFile(path, CTheDocumentZQB::kNewKeepOriginalSize, properties, false));
    for (int i = 0; i < 3; ++i)
    {
        ImageImportItem item;
        // Widths of 120, 130 and 140 and a different last argument make the pictures differ, so
        // mixed up images would not compare equal.
        item.bitmap = MakeGradientBitmap(120 + 10 * i, 90, true, static_cast<uint8_t>(40 * i));
        item.name = QStringLiteral("source%1.png").arg(i);
        ASSERT_FALSE(file.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments()).IsEmpty());
    }
    Add(MakeGradientBitmap(20, 20)); // the database job has an image of its own at number 1

    const ObjectIDList sources = file.GetImages(IndividualImageType);
    ObjectIDList inserted;
    // The record brings its number along. The first source goes in as number 1 and moves the job's
    // own image to 2; after the third it stands at 4.
    for (const ObjectID& source : sources)
        inserted.append(document->InsertImage(&file, IndividualImageType, file.GetImageRecord(source)));
    ASSERT_EQ(inserted.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        // Adds the index to the message of a failure inside the loop.
        SCOPED_TRACE(i);
        BitmapPtr fromFile = file.LoadImageBitmap(sources[i]);
        TestDocumentSQL fresh(Connect(), nullptr); // nothing from the first back end's caches
        fresh.SetJob(jobId, QStringLiteral("Pictures"));
        BitmapPtr fromDatabase = fresh.LoadImageBitmap(inserted[i]);
        // Both sides are read at full size. A display picture would depend on the previews and the
        // chosen size.
        EXPECT_TRUE(SamePixelsAndMask(fromFile.Get(), fromDatabase.Get()));
        EXPECT_TRUE(SamePixelsAndMask(file.GetCorrectedImageBitmap(sources[i]).Get(),
                                      fresh.GetCorrectedImageBitmap(inserted[i]).Get()));
        EXPECT_EQ(fresh.GetImageFilename(inserted[i]), QStringLiteral("source%1.png").arg(i));
    }
    // Each took the number of its record, before the job's own image; the index stays in order.
    EXPECT_EQ(NumbersOf(inserted), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Numbers(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(NumbersOf(document->GetImages(IndividualImageType)), (QList<int>{1, 2, 3, 4}));
    file.Close();
}

// Writes a picture file: JPEG, or PNG for a name ending in "png" (any case); its modification
// time `age` seconds ago.
void WritePictureFile(const QString& path, jvxImage::IBitmap* picture, int age = 0)
{
    std::vector<uint8_t> bytes;
    const bool png = path.endsWith(QLatin1String("png"), Qt::CaseInsensitive);
    // An ASSERT in a helper only ends the helper, so the calling test goes on after a failure
    // here.
    ASSERT_EQ(jvxImage::EncodeBitmapFile(
                  picture, png ? jvxImage::EncodedFileKind::Png : jvxImage::EncodedFileKind::Jpeg, 90, bytes),
              S_OK);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.flush(); // the time is set after the last write
    // Qt sets file times on open files only, so this has to come before the file is closed.
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
}

// A refresh is for linked images, whose file may have changed. It returns whether something was
// read again; a stored image or a link without its file gives false and raises no event.
TEST_F(ImagePicturesTest, ARefreshReadsTheLinkedFileAgainAndLeavesStoredImagesAlone)
{
    const QString path = folder.filePath(QStringLiteral("linked.jpg"));
    WritePictureFile(path, MakeGradientBitmap(40, 30).Get());
    const ObjectID linked = Add(MakeGradientBitmap(40, 30), -1, 1, path);
    // The same path as the linked image but without flag 1: the path is only kept as its name, and
    // the file must not be read for it.
    const ObjectID stored = Add(MakeGradientBitmap(40, 30), -1, 0, path);
    const ObjectID missing =
        Add(MakeGradientBitmap(40, 30), -1, 1, folder.filePath(QStringLiteral("gone.jpg")));
    const QByteArray storedThumbnail =
        Bytes("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(stored));
    WritePictureFile(path, MakeGradientBitmap(80, 60).Get()); // edited outside the program
    events.names.clear();

    EXPECT_TRUE(document->RefreshImages(linked));
    // 80 instead of 40: the thumbnail is made anew from the changed file, so a display read shows
    // the edit.
    EXPECT_EQ(WidthOf(document->ReadImagePicture(linked, false).Get()), 80);
    EXPECT_EQ(events.names, QStringList{QStringLiteral("ImageChangedEvent")});
    EXPECT_FALSE(document->RefreshImages(stored));
    EXPECT_EQ(Bytes("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(stored)), storedThumbnail);
    EXPECT_FALSE(document->RefreshImages(missing));
    EXPECT_EQ(events.names.size(), 1);
    EXPECT_TRUE(QFileInfo(path).isFile());
}

// A linked photo may have been saved again in another format. The link moves to the file with the
// same title only if that file is newer than the one it has.
TEST_F(ImagePicturesTest, ARenamedRefreshTakesOnlyANewerFileOfTheSameTitle)
{
    const QString jpeg = folder.filePath(QStringLiteral("photo.jpg"));
    WritePictureFile(jpeg, MakeGradientBitmap(40, 30).Get(), 100);
    const ObjectID id = Add(MakeGradientBitmap(40, 30), -1, 1, jpeg);
    // An age counts backwards: 200 seconds ago is older than the JPEG's 100, so this file is not
    // taken. With an age of 10 it is the newer one.
    WritePictureFile(folder.filePath(QStringLiteral("photo.PNG")), MakeGradientBitmap(70, 50).Get(), 200);
    EXPECT_FALSE(document->RefreshRenamedImages(id)); // older than the stored file
    EXPECT_EQ(document->GetImageFilename(id), jpeg);

    WritePictureFile(folder.filePath(QStringLiteral("photo.PNG")), MakeGradientBitmap(70, 50).Get(), 10);
    EXPECT_TRUE(document->RefreshRenamedImages(id));
    EXPECT_EQ(FileNameOf(document->GetImageFilename(id)), QStringLiteral("photo.PNG"));
    // Name is the title without the extension, so it stays the same while the file name changes.
    EXPECT_EQ(connection->Execute("SELECT Name FROM Images WHERE ImageID=" + Id(id))->GetScalar().ToString(),
              QStringLiteral("photo"));
    EXPECT_EQ(WidthOf(document->ReadImagePicture(id, false).Get()), 70);
    EXPECT_TRUE(QFileInfo(jpeg).isFile()); // the old file is left where it is
}

// The orientation counts quarter turns from 0 to 3, and a call adds to what the image has.
TEST_F(ImagePicturesTest, TurningAnImageStoresItsOrientationAndItsTurnedThumbnail)
{
    ImageAdjustments halfTurn;
    halfTurn.rotation = 2;
    ImageImportItem item;
    item.bitmap = MakeGradientBitmap(60, 40);
    item.name = QStringLiteral("turn.jpg");
    const ObjectID id = document->AddImage(IndividualImageType, -1, item, 0, halfTurn);
    const QStringList previews = Previews(id);
    // A half turn keeps 60 × 40 as it is, so the width changes only with the turn below.
    ASSERT_EQ(WidthOf(document->ReadImagePicture(id, false).Get()), 60);
    events.names.clear();

    document->SetImageOrientation(id, 3);
    // 2 + 3 = 5 quarter turns, which is one full turn and 1 more. The thumbnail then stands
    // upright, 40 wide.
    EXPECT_EQ(Count("SELECT Orientation FROM Images WHERE ImageID=" + Id(id)), 1);
    EXPECT_EQ(WidthOf(DecodeThumbnail(id).Get()), 40);
    EXPECT_EQ(Previews(id), previews); // previews are stored without the adjustments
    EXPECT_EQ(document->GetImageRecord(id).GetAdjustments().rotation, 1);
    EXPECT_EQ(events.names, QStringList{QStringLiteral("ImageChangedEvent")});

    const ObjectID blank = Add(nullptr, -1, 0, QString());
    events.names.clear();
    document->SetImageOrientation(blank, 1);
    // Without a picture there is nothing to turn: the orientation stays 0 and nothing is
    // announced.
    EXPECT_EQ(Count("SELECT Orientation FROM Images WHERE ImageID=" + Id(blank)), 0);
    EXPECT_TRUE(events.names.isEmpty());
}

// What happens to the cached display picture depends on what is shown. If it is the thumbnail, the
// new one is at hand and put in at once; if it is a preview, the cache is only emptied.
TEST_F(ImagePicturesTest, AnEditedBitmapReplacesThePictureAndTheShownThumbnail)
{
    const ObjectID id = Add(MakeGradientBitmap(40, 30));
    const QByteArray original = Bytes("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(id));
    ASSERT_EQ(WidthOf(document->GetImageBitmap(id, 0).Get()), 40);
    events.names.clear();

    EXPECT_TRUE(document->ReplaceImageBitmap(id, MakeGradientBitmap(50, 50)));
    EXPECT_EQ(WidthOf(document->GetCachedBitmap(id, 0).Get()), 50); // shown at once
    EXPECT_NE(Bytes("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(id)), original);
    // The full picture is the edited one too, not only the display picture.
    EXPECT_EQ(WidthOf(document->LoadImageBitmap(id).Get()), 50);
    EXPECT_EQ(events.names,
              (QStringList{QStringLiteral("ImageReplacedEvent"), QStringLiteral("MatchChangedEvent")}));

    GetOptions().SetImageSizeBudget(-2, 100);
    EXPECT_TRUE(document->ReplaceImageBitmap(id, MakeGradientBitmap(64, 64)));
    EXPECT_FALSE(document->GetCachedBitmap(id, 0)); // a preview is shown: read again when needed
    // Without a bitmap there is nothing to store, which the return value tells.
    EXPECT_FALSE(document->ReplaceImageBitmap(id, nullptr));
}

TEST_F(ImagePicturesTest, RetouchesAreRecordedPerImageAndDeletesGoInListOrder)
{
    const ObjectID first = Add(MakeGradientBitmap(20, 20));
    const ObjectID second = Add(MakeGradientBitmap(20, 20));
    const ObjectID third = Add(MakeGradientBitmap(20, 20));
    events.names.clear();
    // Two calls leave two rows, so the table is a record of the retouches and not a flag.
    document->MarkImageRetouched(first);
    document->MarkImageRetouched(first);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageRetouches WHERE ImageID=" + Id(first) +
                    " AND RetouchedBy LIKE '%@%'"),
              2);
    EXPECT_TRUE(document->IsImageRetouched(first));
    EXPECT_FALSE(document->IsImageRetouched(second));
    EXPECT_EQ(events.names,
              (QStringList{QStringLiteral("ImageRetouchedEvent"), QStringLiteral("ImageRetouchedEvent")}));

    // Without a source document nothing is copied and the id is empty.
    EXPECT_TRUE(document->CopyImageFrom(nullptr, first, 0, false).IsEmpty());
    document->DeleteImages(ObjectIDList());
    EXPECT_EQ(document->GetImages(IndividualImageType).size(), 3);
    ObjectIDList doomed;
    // The list is not in index order, and the image between the two must be left alone.
    doomed.append(third);
    doomed.append(first);
    document->DeleteImages(doomed);
    EXPECT_EQ(document->GetImages(IndividualImageType), ObjectIDList{second});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Images WHERE JobID=" + QByteArray::number(jobId)), 1);
}

// An image id is unique on the server, so the id of another job's image finds a row. The changing
// calls therefore have to check the job as well.
TEST_F(ImagePicturesTest, AnImageOfAnotherJobIsNeverChangedThroughThisOne)
{
    const int32_t otherJob = InsertTestJob(*connection, QStringLiteral("Other"));
    TestDocumentSQL other(Connect(), nullptr);
    other.SetJob(otherJob, QStringLiteral("Other"));
    ImageImportItem item;
    item.bitmap = MakeGradientBitmap(30, 20);
    item.name = QStringLiteral("/theirs/photo.jpg");
    const ObjectID theirs = other.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
    const QByteArray thumbnail = Bytes("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(theirs));

    // These two calls return nothing, so only the rows read below can show that they had no
    // effect. ReplaceImageBitmap reports it with false.
    document->SetImageFile(theirs, QStringLiteral("/ours/changed.jpg"), QStringLiteral("/ours/mask.png"));
    document->SetImageOrientation(theirs, 1);
    EXPECT_FALSE(document->ReplaceImageBitmap(theirs, MakeGradientBitmap(50, 50)));
    // The column holds the file name without the folder it was added with, so an untouched row
    // reads photo.jpg.
    EXPECT_EQ(connection->Execute("SELECT Filename FROM Images WHERE ImageID=" + Id(theirs))
                  ->GetScalar()
                  .ToString(),
              QStringLiteral("photo.jpg"));
    EXPECT_EQ(Count("SELECT Orientation FROM Images WHERE ImageID=" + Id(theirs)), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMasks WHERE ImageID=" + Id(theirs)), 0);
    EXPECT_EQ(Bytes("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(theirs)), thumbnail);
}

} // namespace
