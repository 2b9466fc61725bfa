// A job with backgrounds, an offer and colour profiles, saved, reopened and compacted, read by
// an independent compound-file reader (python3-olefile): every element is listed with its
// bytes, and no temporary file stays behind.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/testsupport/TestBitmaps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace
{
using testsupport::MakeBitmap;

// Hands out the background links by reference, so that the test can set a link before the save and
// look it up again in the reopened job.
class Document : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;
    ObjectLinksOneMany& BackgroundLinks() { return m_imageBackgroundLinks; }
};

// Runs a writer against an archive in memory and returns its bytes as lower-case hex, the form of
// the element texts they are compared with. The expected bytes thus come from the job's own
// writers; only the prefixes spelled out below are fixed by hand.
QString Hex(const std::function<void(Archive&)>& write)
{
    ArchiveMemory ar;
    write(ar);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size()).toHex());
}

// Byte i is i * 13 modulo 256: 0, 13, 26 and so on, with 247 at i = 19 and 4 at i = 20. The
// pattern repeats after 256 bytes, so a loss of exactly 256 bytes shows only in the length.
QByteArray ProfileBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13) & 0xFF);
    return bytes;
}

// Uses EXPECT because an ASSERT cannot return from a function with a result; after a failed write
// the caller's comparison sees whatever reached the sink.
QByteArray WrittenProfile(CTheDocumentZQB& doc, int type)
{
    const ComPtr<CBytes_IStream> sink = MakeCom<CBytes_IStream>();
    EXPECT_TRUE(doc.WriteColorProfile(sink.Get(), type));
    return sink->Bytes();
}
} // namespace

TEST(JobFileOfferPeerTest, BackgroundsOfferAndColourProfilesSurviveSaveReopenAndCompaction)
{
    // Stands before the changes to filesPath and TMPDIR, so a skipped run has nothing to put back.
    SKIP_WITHOUT_OLEFILE();
    jvxImage::RegisterEngineClasses();
    QTemporaryDir dir;
    ScriptedUi ui;
    const QString oldFilesPath = GetOptions().filesPath;
    GetOptions().filesPath = dir.path() + QStringLiteral("/");
    // Empty means that TMPDIR was not set, which differs from set to an empty text. The value is
    // copied because setenv may invalidate the pointer from getenv.
    std::optional<std::string> oldTmp;
    if (const char* old = std::getenv("TMPDIR"))
        oldTmp = old;
    QDir(dir.path()).mkpath(QStringLiteral("tmp"));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    // A folder of its own keeps temporary files apart from the job, so that one left behind can be
    // found by listing it.
    setenv("TMPDIR", QFile::encodeName(tmp).constData(), 1);

    const QString path = dir.filePath(QStringLiteral("peer.zqb"));
    Offer offer(QStringLiteral("OF"), QStringLiteral("AUT"), QStringLiteral("Autumn"), QStringLiteral("EUR"));
    Package package{QStringLiteral("PK1"), QStringLiteral("A"), QStringLiteral("Basic"), {}};
    package.products.append(
        PackageProduct{Product(QStringLiteral("P1"), QStringLiteral("5x7"), QStringLiteral("Print"), 1, 0, {},
                               {}, 2, QStringLiteral("T57"), {}),
                       2, 3, 300});
    offer.packages.append(package);
    offer.hasPackages = true;
    const ProductList products = {package.products[0].product};
    // 263144 bytes, which is 513 sectors of 512 bytes and 488 bytes more, so the last sector is
    // only partly filled.
    const QByteArray profile = ProfileBytes(0x40000 + 1000);

    ObjectIDList ids;
    {
        // The scope ends this object before the next one opens the file, so what is checked there
        // was read from the disk.
        Document doc(nullptr);
        ASSERT_TRUE(doc.NewFile(path, 0, {}, false));
        ids << doc.AddBackground(MakeBitmap(60, 40, 3), QStringLiteral("Blue"), QString());
        ids << doc.AddBackground(MakeBitmap(30, 20, 5), QStringLiteral("Red"), QString());
        // Only the second background gets a link; the link joins two ids, and no image is added to
        // this job.
        doc.BackgroundLinks().Link(ObjectID(QStringLiteral("1")), ids[1]);
        doc.SetOffer(offer, 0);
        doc.SetProducts(products);
        // The stream takes a pointer to the array, so it gets a modifiable copy and the expected
        // bytes stay const.
        QByteArray source = profile;
        ASSERT_TRUE(
            doc.SetColorProfileFromStream(MakeCom<CBytes_IStream>(&source).Get(), IndividualImageType));
        ASSERT_TRUE(doc.SetColorProfileKind(4, GroupImageType));
        ASSERT_TRUE(doc.Save());
        ASSERT_TRUE(doc.Close());
    }
    EXPECT_TRUE(QDir(tmp).entryList(QDir::Files).isEmpty());
    {
        Document doc(nullptr);
        ASSERT_TRUE(doc.OpenFile(path, 0));
        EXPECT_EQ(doc.GetOffer(), offer);
        EXPECT_EQ(doc.GetProducts(), products);
        EXPECT_EQ(doc.GetBackgrounds().size(), 2);
        EXPECT_EQ(doc.GetBackgroundCode(ids[0]), QStringLiteral("Blue"));
        EXPECT_EQ(doc.BackgroundLinks().GetOne(ObjectID(QStringLiteral("1"))), ids[1]);
        EXPECT_EQ(WrittenProfile(doc, IndividualImageType), profile);
        EXPECT_EQ(doc.GetColorProfileKind(GroupImageType), 4);
        ASSERT_TRUE(doc.CloseAndCompact());
    }
    EXPECT_TRUE(QDir(tmp).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("peer.zqb")});

    const std::map<QString, QString> elements = OlefileElements(path);
    // A missing element gives a text of its own instead of an empty one, because an empty value is
    // what a storage is expected to have.
    const auto at = [&](const QString& name) -> QString
    {
        const auto it = elements.find(name);
        EXPECT_NE(it, elements.end()) << name.toStdString();
        return it == elements.end() ? QStringLiteral("<missing>") : it->second;
    };
    EXPECT_EQ(at(QStringLiteral("@Offer")), Hex([&](Archive& ar) { offer.Write(ar); }));
    EXPECT_EQ(at(QStringLiteral("@Products")), Hex([&](Archive& ar) { WriteProductList(ar, products); }));
    EXPECT_EQ(at(QStringLiteral("@Images-Individual/")), QString());
    // Four bytes precede the profile, so the stream is 263148 bytes long. The group images have a
    // kind but no profile: their stream is just the 4 as a little-endian 32-bit number.
    EXPECT_EQ(at(QStringLiteral("@Images-Individual/@ICM")),
              QStringLiteral("feffffff") + QString::fromLatin1(profile.toHex()));
    EXPECT_EQ(at(QStringLiteral("@Images-Group/@ICM")), QStringLiteral("04000000"));
    EXPECT_EQ(at(QStringLiteral("@Backgrounds/")), QString());
    EXPECT_TRUE(at(QStringLiteral("@AspectRatios")).startsWith(QStringLiteral("0001")));

    // "@Backgrounds" holds the list, the links and one bitmap-pair stream per background.
    Backgrounds list;
    list.Set(ids[0], Backgrounds::Entry{QStringLiteral("Blue"), QString(), 0});
    list.Set(ids[1], Backgrounds::Entry{QStringLiteral("Red"), QString(), 0});
    // The two leading bytes are not part of what Backgrounds::Write produces, so they are put in
    // front here; the links below need the same.
    EXPECT_EQ(at(QStringLiteral("@Backgrounds/@List")),
              QStringLiteral("0001") + Hex([&](Archive& ar) { Backgrounds::Write(ar, list); }));
    ObjectLinksOneMany links;
    links.Link(ObjectID(QStringLiteral("1")), ids[1]);
    EXPECT_EQ(at(QStringLiteral("@Backgrounds/@Links")),
              QStringLiteral("0001") + Hex([&](Archive& ar) { links.Write(ar); }));
    for (const ObjectID& id : ids)
    {
        // fromHex skips characters that are no hex digits, so the text for a missing element
        // becomes an empty record and the size check stops the test.
        const QByteArray record =
            QByteArray::fromHex(at(QStringLiteral("@Backgrounds/-") + id.Text()).toLatin1());
        // The smallest record: two leading bytes and two four-byte lengths, with nothing after
        // either.
        ASSERT_GE(record.size(), 10) << id.Text().toStdString();
        EXPECT_EQ(record.left(2).toHex(), QByteArray("0001"));
        uint32_t reduced = 0;
        std::memcpy(&reduced, record.constData() + 2, 4);
        // Must hold before the second length is read, or the copy below could run past the record.
        // With reduced = 100 that length lies at 106 to 109, so the record needs at least 110
        // bytes.
        ASSERT_LE(2 + 4 + static_cast<int64_t>(reduced) + 4, record.size());
        uint32_t full = 0;
        std::memcpy(&full, record.constData() + 6 + reduced, 4);
        EXPECT_EQ(static_cast<int64_t>(2 + 4 + reduced + 4 + full), record.size())
            << "both lengths cover the record";
    }
    // Nothing but the elements of a job: no element of the old file was left out by the copy.
    for (const auto& [name, bytes] : elements)
        EXPECT_TRUE(name.startsWith(QLatin1Char('@'))) << name.toStdString();

    GetOptions().filesPath = oldFilesPath;
    if (oldTmp)
        setenv("TMPDIR", oldTmp->c_str(), 1);
    else
        unsetenv("TMPDIR");
}
