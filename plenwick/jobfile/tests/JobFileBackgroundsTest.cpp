// Backgrounds, aspect ratios and the offer of real job files: content ids, the bitmap-pair
// streams of "@Backgrounds", the caches, and what a save and a reopen give back.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/MyException.h"
#include "shared/testsupport/EventRecorder.h"
#include "shared/testsupport/TestBitmaps.h"

#include <typeinfo>

namespace
{
using testsupport::MakeBitmap;
using testsupport::SizeOf;

// A back end that shows its image-background links.
class Document : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;
    // Hands out the live member, not a copy, so links made through it are the ones a later Save
    // writes.
    ObjectLinksOneMany& BackgroundLinks() { return m_imageBackgroundLinks; }
};

// Returns the sorted element names directly inside one sub-storage of root. A storage that can't
// be opened or listed gives an empty list, the same answer as an empty storage, so a test that
// expects no names can't tell these cases apart. The storage is opened for exclusive use and let
// go on return, so no other open pointer to it may be held during the call.
QStringList StreamsOf(IStorage* root, const QString& storageName)
{
    QStringList names;
    ComPtr<IStorage> storage;
    if (FAILED(root->OpenStorage(Ole(storageName).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                 0, storage.ReleaseAndGetAddressOf())))
        return names;
    ComPtr<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.ReleaseAndGetAddressOf())))
        return names;
    STATSTG stat{};
    ULONG fetched = 0;
    // Asking for one element at a time makes the end plain: Next then returns S_FALSE with nothing
    // fetched, and the loop stops.
    while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1)
    {
        // The enumerator allocates the name and the caller owns it, so it is copied into the
        // QString before being freed.
        names << QString::fromStdU16String(stat.pwcsName ? std::u16string(stat.pwcsName) : std::u16string());
        CoTaskMemFree(stat.pwcsName);
    }
    // Sorted so that comparisons don't depend on the order in which the storage lists its
    // elements.
    names.sort();
    return names;
}

// Gives each test its own temporary folder and points the shared filesPath option there for as
// long as the test runs. The old value is kept and put back, because the options outlive the
// fixture.
class JobFileBackgroundsTest : public ::testing::Test
{
protected:
    JobFileBackgroundsTest()
    {
        // Done before any test body runs, since the tests create, save and load bitmaps through
        // the engine.
        jvxImage::RegisterEngineClasses();
        m_oldFilesPath = GetOptions().filesPath;
        // QTemporaryDir::path() has no closing slash, so one is added here.
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
    }
    // The body runs before the members are destroyed, so the option stops pointing at the folder
    // before QTemporaryDir removes it.
    ~JobFileBackgroundsTest() override { GetOptions().filesPath = m_oldFilesPath; }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    ScriptedUi ui;
    QString m_oldFilesPath;
};
} // namespace

// With an empty key the id comes from the picture's content; with a key, the key is the id. In
// both cases an id that already exists keeps its first name and picture.
TEST_F(JobFileBackgroundsTest, ThePictureGivesTheIdAndIsStoredOnce)
{
    Document doc(nullptr);
    ASSERT_TRUE(doc.NewFile(Path("same.zqb"), 0, {}, false));
    const ObjectID first = doc.AddBackground(MakeBitmap(40, 30, 3), QStringLiteral("Blue"), QString());
    EXPECT_EQ(first.Text().size(), 22);
    EXPECT_EQ(first.Text(), CTheDocumentZQB::BitmapContentKey(MakeBitmap(40, 30, 3).Get()));
    EXPECT_TRUE(doc.IsModified());
    // Same pixels under another name: the content id is the same, so the call returns the first
    // background and its name stays "Blue".
    const ObjectID again = doc.AddBackground(MakeBitmap(40, 30, 3), QStringLiteral("Other"), QString());
    EXPECT_EQ(again, first);
    EXPECT_EQ(doc.GetBackgrounds(), ObjectIDList{first});
    EXPECT_EQ(doc.GetBackgroundCode(first), QStringLiteral("Blue"));
    // Two adds leave one stream, named "-" plus the id. It is already there although Save has not
    // been called.
    EXPECT_EQ(StreamsOf(doc.GetRootStorage(), QStringLiteral("@Backgrounds")),
              QStringList{QLatin1Char('-') + first.Text()});

    // A key that is present changes nothing.
    const ObjectID keyed =
        doc.AddBackground(MakeBitmap(8, 8, 5), QStringLiteral("Keyed"), QStringLiteral("KEY1"));
    EXPECT_EQ(keyed, ObjectID(QStringLiteral("KEY1")));
    // Both the size and the name differ from the first "KEY1" picture, so the checks below would
    // show either one being overwritten.
    EXPECT_EQ(doc.AddBackground(MakeBitmap(9, 9, 1), QStringLiteral("Changed"), QStringLiteral("KEY1")),
              keyed);
    EXPECT_EQ(doc.GetBackgroundCode(keyed), QStringLiteral("Keyed"));
    EXPECT_EQ(SizeOf(doc.LoadBackgroundBitmap(keyed)), std::make_pair(LONG{8}, LONG{8}));

    // Keys are the ids themselves.
    EXPECT_EQ(doc.GetBackgroundKey(keyed), QStringLiteral("KEY1"));
    EXPECT_EQ(doc.FindBackgroundByKey(QStringLiteral("KEY1")), keyed);
    const BackgroundKeyMap keys = doc.GetBackgroundKeys();
    // Four adds so far, but two ids: the content id and "KEY1".
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at(first.Text()), first);
    EXPECT_TRUE(doc.GetBackgroundCode(ObjectID(QStringLiteral("nothing"))).isEmpty());
    EXPECT_FALSE(doc.GetBackgroundBitmap(ObjectID(QStringLiteral("nothing")), 0));
    EXPECT_FALSE(doc.LoadBackgroundBitmap(ObjectID(QStringLiteral("nothing"))));
    // A null bitmap has no content to make an id from, so the result is the empty id.
    EXPECT_TRUE(doc.AddBackground(BitmapPtr(), QStringLiteral("none"), QString()).IsEmpty());
}

TEST_F(JobFileBackgroundsTest, PictureDataIsDecodedAndBadDataGivesNoId)
{
    Document doc(nullptr);
    ASSERT_TRUE(doc.NewFile(Path("data.zqb"), 0, {}, false));
    const QString jpeg = dir.filePath(QStringLiteral("picture.jpg"));
    // The encoded bytes come from a real file written by the engine. JPEG is lossy, so only the
    // name and the size are compared afterwards, not the pixels.
    ASSERT_EQ(MakeBitmap(64, 32, 1)->SaveFile(Ole(jpeg).c_str(), 90, 24, 0), S_OK);
    const ObjectID id = doc.AddBackgroundData(QString(), QStringLiteral("Photo"),
                                              QStringLiteral("picture.jpg"), FileBytes(jpeg));
    ASSERT_FALSE(id.IsEmpty());
    EXPECT_EQ(doc.GetBackgroundCode(id), QStringLiteral("Photo"));
    EXPECT_EQ(SizeOf(doc.LoadBackgroundBitmap(id)), std::make_pair(LONG{64}, LONG{32}));
    EXPECT_TRUE(
        doc.AddBackgroundData(QString(), QStringLiteral("Bad"), QString(), QByteArray("not a picture"))
            .IsEmpty());
    // The failed add left no entry behind; only the photo is listed.
    EXPECT_EQ(doc.GetBackgrounds().size(), 1);
}

TEST_F(JobFileBackgroundsTest, MissingPictureStreamGivesNoneForDisplayAndAnErrorAtFullSize)
{
    Document doc(nullptr);
    ASSERT_TRUE(doc.NewFile(Path("missing.zqb"), 0, {}, false));
    const ObjectID id = doc.AddBackground(MakeBitmap(20, 20, 9), QStringLiteral("Gone"), QString());
    {
        // Opened in a block of its own so that the storage is released before the document needs
        // it again.
        ComPtr<IStorage> storage =
            doc.OpenSubStorage(doc.GetRootStorage(), QStringLiteral("@Backgrounds"), false);
        // Removes only the picture's stream. The document's list in memory still has the id, which
        // is the state under test.
        ASSERT_EQ(storage->DestroyElement(Ole(QLatin1Char('-') + id.Text()).c_str()), S_OK);
    }
    // The display path reports a missing picture as a null pointer, while the full-size load below
    // throws with a specific error code.
    EXPECT_FALSE(doc.GetBackgroundBitmap(id, 0));
    try
    {
        doc.LoadBackgroundBitmap(id);
        ADD_FAILURE() << "no exception";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_CANNOT_FIND_IMAGE_FILE);
    }
    // Deleting it still takes it out of the job.
    doc.DeleteBackground(id);
    EXPECT_TRUE(doc.GetBackgrounds().isEmpty());
}

TEST_F(JobFileBackgroundsTest, CachedBitmapsByKindAndDeleteRemovesTheStream)
{
    Document doc(nullptr);
    PropertyMap properties;
    properties.insert(QStringLiteral("DraftSize"), 30 * 20 * 3); // a reduced copy of 30 × 20
    ASSERT_TRUE(doc.NewFile(Path("kinds.zqb"), 0, properties, false));
    // At 3 bytes a pixel the picture takes 300 × 200 × 3 = 180000 bytes against a limit of 1800,
    // so the reduced copy must have at most a hundredth of the pixels, about a tenth along each
    // side.
    const ObjectID id = doc.AddBackground(MakeBitmap(300, 200, 3), QStringLiteral("Big"), QString());
    const BitmapPtr reduced = doc.GetBackgroundBitmap(id, 2);
    ASSERT_TRUE(reduced);
    EXPECT_LE(SizeOf(reduced).first * SizeOf(reduced).second * 3, 30 * 20 * 3);
    // The raw pointers are compared, so this asks for the very same bitmap object and not just an
    // equal one.
    EXPECT_EQ(doc.GetBackgroundBitmap(id, 0).Get(), reduced.Get()) << "the cached bitmap as loaded";
    EXPECT_TRUE(doc.GetBackgroundBitmap(id, 4));
    // Kinds 0, 2 and 4 give a bitmap here; kind 1 is refused with an exception, not a null
    // pointer.
    EXPECT_THROW(doc.GetBackgroundBitmap(id, 1), CMyException);
    // The full-size load goes to the stored picture and isn't affected by the reduced copy in the
    // cache.
    EXPECT_EQ(SizeOf(doc.LoadBackgroundBitmap(id)), std::make_pair(LONG{300}, LONG{200}));

    doc.BackgroundLinks().Link(ObjectID(QStringLiteral("7")), id);
    // Saving first means the delete below is tried on a background that is already part of a saved
    // job.
    ASSERT_TRUE(doc.Save());
    doc.DeleteBackground(id);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetBackgrounds().isEmpty());
    EXPECT_FALSE(doc.GetBackgroundBitmap(id, 0));
    // After the save this storage also holds "@List" and "@Links", so only names with a dash, as
    // picture streams have, must be gone.
    EXPECT_TRUE(StreamsOf(doc.GetRootStorage(), QStringLiteral("@Backgrounds"))
                    .filter(QStringLiteral("-"))
                    .isEmpty());
    EXPECT_EQ(doc.BackgroundLinks().GetOne(ObjectID(QStringLiteral("7"))), id)
        << "links are left as they are";

    // The same picture added again is stored afresh, not taken from a cache.
    EXPECT_EQ(doc.AddBackground(MakeBitmap(300, 200, 3), QStringLiteral("Again"), QString()), id);
    EXPECT_EQ(SizeOf(doc.LoadBackgroundBitmap(id)), std::make_pair(LONG{300}, LONG{200}));
}

// Fills a job with backgrounds, links, offer, products and ratios, saves and closes it, then
// compares everything through a second document that has only the file to read from.
TEST_F(JobFileBackgroundsTest, BackgroundsLinksAspectRatiosAndOfferReopenEqual)
{
    const QString path = Path("reopen.zqb");
    Offer offer(QStringLiteral("OF1"), QStringLiteral("SPRING"), QStringLiteral("Spring"),
                QStringLiteral("GBP"));
    Package package{QStringLiteral("PK"), QStringLiteral("A"), QStringLiteral("Package A"), {}};
    package.products.append(PackageProduct{
        Product(QStringLiteral("P8"), QStringLiteral("8x10"), QStringLiteral("Print"), 1, 2,
                QStringLiteral("s"), QStringLiteral("v"), 3, QStringLiteral("T"), QStringLiteral("x")),
        1, 2, 300});
    offer.packages.append(package);
    offer.hasPackages = true;
    // The two codes differ only in case, which lets the lookups after the reopen show that "P8"
    // and "p8" are separate products.
    const ProductList products = {
        package.products[0].product,
        Product(QStringLiteral("p8"), {}, QStringLiteral("lower"), 0, 0, {}, {}, 0, {}, {})};
    AspectRatios ratios = AspectRatios::BuiltIn();
    // These changes move the list away from the built-in one, so a reopen that merely fell back to
    // the defaults would not compare equal.
    ratios.entries[1].on = false;
    ratios.trim = true;
    ratios.headGuide = true;
    ratios.headTop = 0.1f;

    ObjectIDList ids;
    {
        Document doc(nullptr);
        ASSERT_TRUE(doc.NewFile(path, 0, {}, false));
        ids << doc.AddBackground(MakeBitmap(50, 40, 3), QStringLiteral("One"), QString());
        // A slash is not allowed in a compound file element name, so this key checks that such an
        // id still finds its picture after a reopen.
        ids << doc.AddBackground(MakeBitmap(50, 40, 4), QStringLiteral("Two"), QStringLiteral("KEY/2"));
        // Links 1 and 2 go to the same background and link 3 to the other, so the file must keep
        // several links to one id.
        doc.BackgroundLinks().Link(ObjectID(QStringLiteral("1")), ids[0]);
        doc.BackgroundLinks().Link(ObjectID(QStringLiteral("2")), ids[0]);
        doc.BackgroundLinks().Link(ObjectID(QStringLiteral("3")), ids[1]);
        EXPECT_TRUE(doc.SetOffer(offer, 0));
        doc.SetProducts(products);
        doc.SetAspectRatios(IndividualImageType, ratios);
        ASSERT_TRUE(doc.Save());
        // The file has to be closed before the second document opens it.
        ASSERT_TRUE(doc.Close());
    }
    // GetBackgrounds is expected in ObjectIDLess order after a reopen. The content id's place
    // relative to "KEY/2" isn't known beforehand, so the expected list is sorted the same way.
    std::sort(ids.begin(), ids.end(), ObjectIDLess());

    Document doc(nullptr);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    EXPECT_EQ(doc.GetBackgrounds(), ids);
    EXPECT_EQ(doc.GetBackgroundCode(ObjectID(QStringLiteral("KEY/2"))), QStringLiteral("Two"));
    EXPECT_EQ(doc.BackgroundLinks().GetOne(ObjectID(QStringLiteral("2"))),
              doc.BackgroundLinks().GetOne(ObjectID(QStringLiteral("1"))));
    EXPECT_EQ(doc.BackgroundLinks().GetOne(ObjectID(QStringLiteral("3"))), ObjectID(QStringLiteral("KEY/2")));
    for (const ObjectID& id : ids)
    {
        const BitmapPtr full = doc.LoadBackgroundBitmap(id);
        ASSERT_TRUE(full) << id.Text().toStdString();
        EXPECT_EQ(SizeOf(full), std::make_pair(LONG{50}, LONG{40}));
        // The id of "KEY/2" is the key it was given, not a content key, so the recomputed key can
        // only be compared for the other picture.
        if (id.Text() != QStringLiteral("KEY/2"))
        {
            EXPECT_EQ(CTheDocumentZQB::BitmapContentKey(full.Get()), id.Text())
                << "the stored picture is the same";
        }
    }
    EXPECT_EQ(doc.GetOffer(), offer);
    EXPECT_EQ(doc.GetProducts(), products);
    EXPECT_EQ(doc.GetProduct(QStringLiteral("p8")).description, QStringLiteral("lower"));
    EXPECT_EQ(doc.GetProduct(QStringLiteral("P8")), products[0]);
    // An unknown code gives a default Product, not an error.
    EXPECT_EQ(doc.GetProduct(QStringLiteral("p9")), Product());
    // The list was set for individual images but is read here for group images: both kinds give
    // the same list.
    EXPECT_EQ(doc.GetAspectRatios(GroupImageType), ratios);
    EXPECT_FALSE(doc.IsModified());

    // Offer and products are no change the user is asked to save.
    EXPECT_TRUE(doc.SetOffer(Offer(), 1));
    doc.SetProducts({});
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.GetOffer().exists);
}

// First checks which image type may change the list and what that sends out, then edits the closed
// file directly to see which of its two stored lists is used on opening.
TEST_F(JobFileBackgroundsTest, AspectRatiosOfGroupImagesAreIgnoredAndTheStreamWinsOverAttributes)
{
    // The owner has no back end of its own; it is here to pass the back end's events on to the
    // recorder.
    CTheDocument owner(BackEndNone);
    testsupport::EventRecorder events;
    owner.Connect(&events);
    auto backEnd = std::make_unique<CTheDocumentZQB>(&owner);
    CTheDocumentZQB* doc = backEnd.get();
    const QString path = Path("ratios.zqb");
    ASSERT_TRUE(doc->NewFile(path, 0, {}, false));
    const AspectRatios before = doc->GetAspectRatios(IndividualImageType);
    AspectRatios other;
    other.Append(
        AspectRatios::Entry{false, ObjectID(QStringLiteral("9")), QStringLiteral("1:1"), 1, 1, 0xFF, true});
    // Forgets whatever was recorded up to now, so the count below covers just the SetAspectRatios
    // calls.
    events.names.clear();
    doc->SetAspectRatios(GroupImageType, other);
    EXPECT_EQ(doc->GetAspectRatios(IndividualImageType), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(events.names.isEmpty());
    doc->SetAspectRatios(IndividualImageType, other);
    EXPECT_TRUE(doc->IsModified());
    // One event in total: the ignored group call sent none and the individual call sent one.
    ASSERT_EQ(events.names.size(), 1);
    EXPECT_TRUE(events.names[0].contains(QStringLiteral("AspectRatiosChangeEvent")));
    ASSERT_TRUE(doc->Save());
    ASSERT_TRUE(doc->Close());
    owner.Disconnect(&events);
    // The back end goes away before the file is opened directly, because that open asks for
    // exclusive access. The raw pointer doc must not be used after this.
    backEnd.reset();

    // "@AspectRatios" holds another list than "@Attributes": it is read last and wins.
    AspectRatios streamList = AspectRatios::BuiltIn();
    // Dropping the last built-in entry makes this list differ both from the defaults and from the
    // saved list, so the reopen shows which source was read.
    streamList.entries.removeLast();
    ArchiveMemory ar;
    // The version word comes before the list: 0x0100 has major 1 in its high byte.
    ar.WriteValue(uint16_t{0x0100});
    AspectRatios::Write(ar, streamList);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Ole(path).c_str(), nullptr,
                                 STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, nullptr, 0,
                                 root.ReleaseAndGetAddressOf()),
                  S_OK);
        ComPtr<IStream> stream;
        // STGM_CREATE replaces the stream that the save wrote under this name.
        ASSERT_EQ(root->CreateStream(u"@AspectRatios", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                     0, stream.ReleaseAndGetAddressOf()),
                  S_OK);
        ULONG written = 0;
        ASSERT_EQ(stream->Write(ar.Data(), static_cast<ULONG>(ar.Size()), &written), S_OK);
        stream.Reset();
        // The root is opened transacted, so without this commit the new stream would be dropped
        // when the root is released.
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    {
        CTheDocumentZQB reopened(nullptr);
        ASSERT_TRUE(reopened.OpenFile(path, 0));
        EXPECT_EQ(reopened.GetAspectRatios(IndividualImageType), streamList);
    }
    // Without "@AspectRatios" the list comes from "@Attributes".
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Ole(path).c_str(), nullptr,
                                 STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, nullptr, 0,
                                 root.ReleaseAndGetAddressOf()),
                  S_OK);
        // Only the dedicated stream is removed; the copy in "@Attributes" is still the one from
        // the earlier save.
        ASSERT_EQ(root->DestroyElement(u"@AspectRatios"), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    {
        CTheDocumentZQB reopened(nullptr);
        ASSERT_TRUE(reopened.OpenFile(path, 0));
        // Getting the saved list back here also shows that Save wrote it to both places.
        EXPECT_EQ(reopened.GetAspectRatios(IndividualImageType), other);
    }
}

// For each of five streams, saves an empty job, changes that stream's version to major 2, and
// expects the open to fail as a whole.
TEST_F(JobFileBackgroundsTest, UnknownMajorsOfTheNewElementsRefuseTheFile)
{
    struct Case
    {
        // An empty name means that the stream lies directly in the root.
        const char* storage;
        const char* stream;
    };
    const Case cases[] = {{"", "@AspectRatios"},
                          {"", "@Offer"},
                          {"", "@Products"},
                          {"@Backgrounds", "@List"},
                          {"@Backgrounds", "@Links"}};
    int n = 0;
    for (const Case& c : cases)
    {
        // The counter gives each case its own file. The temporary byte array lives until the end
        // of the full expression, so the pointer is valid while Path reads it.
        const QString path = Path(QStringLiteral("major%1.zqb").arg(n++).toLatin1().constData());
        {
            // Even an empty job must be saved here: OpenStream below doesn't create anything, so
            // the stream has to be in the file already.
            CTheDocumentZQB doc(nullptr);
            ASSERT_TRUE(doc.NewFile(path, 0, {}, false));
            ASSERT_TRUE(doc.Save());
            ASSERT_TRUE(doc.Close());
        }
        {
            ComPtr<IStorage> root;
            ASSERT_EQ(StgOpenStorage(Ole(path).c_str(), nullptr,
                                     STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, nullptr, 0,
                                     root.ReleaseAndGetAddressOf()),
                      S_OK);
            // Starts as a second reference to the root. For a nested stream it is swapped for the
            // sub-storage, while root keeps its own reference for the commit.
            ComPtr<IStorage> parent = root;
            if (*c.storage)
            {
                ASSERT_EQ(root->OpenStorage(Ole(QString::fromLatin1(c.storage)).c_str(), nullptr,
                                            STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                            parent.ReleaseAndGetAddressOf()),
                          S_OK);
            }
            ComPtr<IStream> stream;
            ASSERT_EQ(parent->OpenStream(Ole(QString::fromLatin1(c.stream)).c_str(), nullptr,
                                         STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                         stream.ReleaseAndGetAddressOf()),
                      S_OK);
            // Read low byte first, 00 02 is 0x0200: major 2, where the other test writes 0x0100
            // for major 1.
            const uint8_t major2[] = {0x00, 0x02};
            ULONG written = 0;
            // A newly opened stream starts at position 0, so only the version word is overwritten
            // and the rest of the record stays as saved.
            ASSERT_EQ(stream->Write(major2, 2, &written), S_OK);
            stream.Reset();
            // The stream and then its storage are let go before the root's commit writes the
            // change to the file.
            parent.Reset();
            ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        }
        CTheDocumentZQB doc(nullptr);
        try
        {
            doc.OpenFile(path, 0);
            ADD_FAILURE() << c.stream << ": opened";
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(QString::fromLocal8Bit(e.Message()), JobFileString(573)) << c.stream;
        }
        // A refused file must leave nothing half open: the document is closed and has no offer,
        // whichever stream caused the refusal.
        EXPECT_FALSE(doc.IsOpen());
        EXPECT_FALSE(doc.GetOffer().exists);
    }
}

// The length of the reduced copy is an unsigned word: one above 2 GiB skips forward (here past
// the end of the record) and never back onto the record's own bytes.
TEST_F(JobFileBackgroundsTest, LengthWordAbove2GiBIsNoBackwardSkip)
{
    Document doc(nullptr);
    ASSERT_TRUE(doc.NewFile(Path("length.zqb"), 0, {}, false));
    const ObjectID id = doc.AddBackground(MakeBitmap(20, 20, 9), QStringLiteral("Long"), QString());
    {
        // The storage and stream pointers live only in this block, so they are released before
        // LoadBackgroundBitmap opens the same stream.
        ComPtr<IStorage> storage =
            doc.OpenSubStorage(doc.GetRootStorage(), QStringLiteral("@Backgrounds"), false);
        ComPtr<IStream> stream = doc.OpenSubStream(storage.Get(), QLatin1Char('-') + id.Text(), false);
        // 0xFFFFFFFC read as a signed seek would go back onto the word itself, take it as the
        // full picture's length and load the reduced copy in its place.
        LARGE_INTEGER at{};
        // The length word fills bytes 2 to 5, so reading goes on from byte 6. A signed skip of -4
        // would land on byte 2, the word itself; the unsigned value 4294967292 leads far past the
        // end instead.
        at.QuadPart = 2;
        ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
        // Lowest byte first, as the word is stored: FC FF FF FF is 0xFFFFFFFC.
        const uint8_t word[4] = {0xFC, 0xFF, 0xFF, 0xFF};
        ULONG written = 0;
        ASSERT_EQ(stream->Write(word, 4, &written), S_OK);
    }
    // The full-size load reads the changed stream directly, without a save or reopen, and the skip
    // past the end surfaces as the archive's own exception.
    EXPECT_THROW(doc.LoadBackgroundBitmap(id), Archive::EndOfFile);
}
