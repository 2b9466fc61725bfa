// The images of a saved job read by an independent compound-file reader (python3-olefile):
// each type's storage holds its "@List" and one storage per image named "-" and the id.
#include "plenwick/jobfile/tests/JobFileImagesTestSupport.h"

using namespace imagestest;

namespace
{
class JobFileImagesPeerTest : public ImagesTest
{
};
} // namespace

TEST_F(JobFileImagesPeerTest, OlefileFindsTheListsAndTheBitmapStorages)
{
    SKIP_WITHOUT_OLEFILE();
    const QString path = Path("peer.zqb");
    ObjectIDList ids;
    {
        TestJob job(nullptr);
        NewJob(job, "peer.zqb");
        ids = AddPictures(job, 2);
        ids << job.AddImage(GroupImageType, -1, Picture(QStringLiteral("g.jpg")), 0, {});
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
    }
    // The elements below the storage, streams with their bytes.
    QStringList lines;
    ASSERT_NO_FATAL_FAILURE(lines = OlefileListing(path));
    lines = lines.filter(QRegularExpression(QStringLiteral("^@Images-")));

    const auto list = [&lines](const QString& storage)
    {
        const QStringList found = lines.filter(QRegularExpression(QStringLiteral("^") + storage + "/@List "));
        return found.size() == 1 ? found.first().section(QLatin1Char(' '), 1) : QString();
    };
    // The list's schema word, the records' list schema, two reserved words and the count.
    EXPECT_TRUE(list(QStringLiteral("@Images-Individual"))
                    .startsWith(QStringLiteral("0001"
                                               "0001"
                                               "00000000"
                                               "00000000"
                                               "02000000")));
    EXPECT_TRUE(list(QStringLiteral("@Images-Group"))
                    .startsWith(QStringLiteral("0001"
                                               "0001"
                                               "00000000"
                                               "00000000"
                                               "01000000")));
    for (int i = 0; i < ids.size(); ++i)
    {
        const QString storage =
            i < 2 ? QStringLiteral("@Images-Individual") : QStringLiteral("@Images-Group");
        const QString element = storage + QLatin1Char('/') + CTheDocumentZQB::ImageStorageName(ids[i]);
        EXPECT_TRUE(lines.contains(element + QLatin1Char('/'))) << element.toStdString();
        EXPECT_EQ(lines.filter(element + QStringLiteral("/@Bitmap-Draft ")).size(), 1)
            << element.toStdString();
    }
}
