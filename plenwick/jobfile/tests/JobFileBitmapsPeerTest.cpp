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
