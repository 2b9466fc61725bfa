// The bitmaps of a saved job read by an independent compound-file reader (python3-olefile):
// a stored picture has both bitmap streams, a linked one only its preview, each starting with
// the magic "<jvx>\0" and the schema word 0x0100.
#include "plenwick/jobfile/tests/JobFileImagesTestSupport.h"

using namespace imagestest;

namespace
{
class JobFileBitmapsPeerTest : public ImagesTest
{
};
} // namespace

TEST_F(JobFileBitmapsPeerTest, OlefileReadsTheFramedBitmapStreams)
{
    SKIP_WITHOUT_OLEFILE();
    const QString path = Path("bitmaps-peer.zqb");
    ObjectID stored;
    ObjectID linked;
    {
        TestJob job(nullptr);
        NewJob(job, "bitmaps-peer.zqb");
        stored = job.AddImage(IndividualImageType, -1, Picture(QStringLiteral("s.jpg")), 0, {});
        linked = job.AddImage(IndividualImageType, -1, Picture(QStringLiteral("l.jpg")), 1, {});
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
    }
    // Each bitmap stream below "@Images-Individual" with its first eight bytes.
    QStringList listing;
    ASSERT_NO_FATAL_FAILURE(listing = OlefileListing(path));
    QStringList lines;
    for (const QString& line : listing)
    {
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        if (name.section(QLatin1Char('/'), 0, 0) == QStringLiteral("@Images-Individual") &&
            name.section(QLatin1Char('/'), -1).startsWith(QStringLiteral("@Bitmap-")))
            lines << name + QLatin1Char(' ') + line.section(QLatin1Char(' '), 1).left(16);
    }
    lines.sort();
    const QString header = QStringLiteral(" 3c6a76783e000001");
    const auto element = [](const ObjectID& id, const char* stream)
    {
        return QStringLiteral("@Images-Individual/") + CTheDocumentZQB::ImageStorageName(id) +
               QLatin1Char('/') + QString::fromLatin1(stream);
    };
    QStringList expected = {element(stored, "@Bitmap-Draft") + header,
                            element(stored, "@Bitmap-Final") + header,
                            element(linked, "@Bitmap-Draft") + header};
    expected.sort();
    EXPECT_EQ(lines, expected);
}

// Python's zlib inflates the pixel plane of every bitmap stream to the size its header gives,
// undoing the row predictor leaves rows of the picture's width, and nothing follows the plane.
TEST_F(JobFileBitmapsPeerTest, ZlibInflatesEveryBitmapStream)
{
    SKIP_WITHOUT_OLEFILE();
    const QString path = Path("bitmaps-inflate.zqb");
    {
        TestJob job(nullptr);
        NewJob(job, "bitmaps-inflate.zqb");
        job.AddImage(IndividualImageType, -1, Picture(QStringLiteral("s.jpg")), 0, {});
        job.AddImage(IndividualImageType, -1, Picture(QStringLiteral("l.jpg")), 1, {});
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
    }
    static const char* const script = R"(
import sys, struct, zlib, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=False):
    if not entry[-1].startswith('@Bitmap-'):
        continue
    data = ole.openstream(entry).read()
    form = data[8:]
    width, height = struct.unpack_from('<II', form, 8)
    bpp = 3 if form[16] == 1 else 1
    pixels, mask, extra = struct.unpack_from('<III', form, 24)
    d = zlib.decompressobj()
    rows = d.decompress(form[36:36 + pixels])
    whole = d.eof and not d.unused_data and len(rows) == width * height * bpp
    print(entry[-1], width > 0 and height > 0 and whole and 36 + pixels + mask + extra == len(form))
)";
    QStringList lines;
    ASSERT_NO_FATAL_FAILURE(RunOlefileScript(script, path, lines));
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("@Bitmap-Draft True"), QStringLiteral("@Bitmap-Draft True"),
                                  QStringLiteral("@Bitmap-Final True")}));
}
