// A saved job read by an independent compound-file reader (python3-olefile): the root holds
// exactly the job's streams, each record byte for byte.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Archive.h"

#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

namespace
{
// Lower-case hex of everything written to the archive, to be joined with the hex literals of the
// expected records.
QString Hex(const ArchiveMemory& ar)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size()).toHex());
}
} // namespace

TEST(JobFilePeerTest, OlefileReadsTheJobsStreamsByteForByte)
{
    SKIP_WITHOUT_OLEFILE();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("golden.zqb"));
    CTheDocumentZQB doc(nullptr);
    // These values come back in the expected bytes: the file key in the header, the draft size in
    // the attributes.
    PropertyMap properties;
    properties.insert(QStringLiteral("Empty"), true);
    properties.insert(QStringLiteral("FileKey"), QStringLiteral("KEY23456"));
    properties.insert(QStringLiteral("DraftSize"), 300000);
    properties.insert(QStringLiteral("PrimaryIsFirst"), true);
    ASSERT_TRUE(doc.NewFile(path, CTheDocumentZQB::kNewKeepOriginalSize, properties, false));
    doc.SetHeightSettings(
        HeightSettings{QStringLiteral("A"), QStringLiteral("150"), QStringLiteral("B"), QString()});
    ASSERT_TRUE(doc.Save());
    // The id differs from job to job, so the expected header is built from the one this job
    // reports; it is read while the job is still open. The size check catches a text that does not
    // decode to 16 bytes.
    const QByteArray gid = QByteArray::fromBase64(doc.GetFileGID(), QByteArray::Base64UrlEncoding);
    ASSERT_EQ(gid.size(), 16);
    const FileStamp saved = doc.GetLastSaveStamp();
    ASSERT_TRUE(doc.Close());

    QStringList lines = OlefileListing(path);
    lines.sort();
    // The root's own streams; the storages of the kinds of job data have tests of their own.
    lines = lines.filter(QRegularExpression(QStringLiteral("^[^/ ]+ ")));

    // The ratios of a default object are expected twice: at the end of the attributes, and after
    // two leading bytes in a stream of their own.
    ArchiveMemory ratios;
    AspectRatios::Write(ratios, AspectRatios());
    // Eight fixed bytes, the 16 bytes of the id, two zero bytes, the key as a length byte and its
    // eight characters, then a little-endian 1: 39 bytes in all.
    const QString header = QStringLiteral("407a716240000001") + QString::fromLatin1(gid.toHex()) +
                           QStringLiteral("0000") + QStringLiteral("08") +
                           QString::fromLatin1(QByteArray("KEY23456").toHex()) + QStringLiteral("01000000");
    // The last four bytes before the ratios are the draft size in little-endian order: 300000 is
    // 0x000493E0, written as e0 93 04 00.
    const QString attributes = QStringLiteral("0101"
                                              "00"
                                              "00000000"
                                              "e0930400") +
                               Hex(ratios);
    // Each element by name: other kinds of job data add elements of their own.
    std::map<QString, QString> elements;
    for (const QString& line : lines)
    {
        // A line is the name, a blank and the bytes in hex, split at the first blank.
        const int blank = line.indexOf(QLatin1Char(' '));
        elements[blank < 0 ? line : line.left(blank)] = blank < 0 ? QString() : line.mid(blank + 1);
    }
    // Looking up a missing name yields an empty text, which fails here because each expected
    // record has bytes.
    EXPECT_EQ(elements[QStringLiteral("@Attributes")], attributes);
    EXPECT_EQ(elements[QStringLiteral("@Header")], header);
    // The two units are two bytes each, 41 00 for "A". The values are a length byte and the text:
    // "150" is 03 31 35 30 and the empty one is just 00.
    EXPECT_EQ(elements[QStringLiteral("@HeightSettings")], QStringLiteral("0001"
                                                                          "4100"
                                                                          "03313530"
                                                                          "4200"
                                                                          "00"));
    EXPECT_EQ(elements[QStringLiteral("@ImageViews")], QStringLiteral("0001"
                                                                      "00000000"));
    EXPECT_EQ(elements[QStringLiteral("@AspectRatios")], QStringLiteral("0001") + Hex(ratios));
    EXPECT_EQ(elements[QStringLiteral("@Offer")], QStringLiteral("0001"
                                                                 "0000"));
    EXPECT_EQ(elements[QStringLiteral("@Products")], QStringLiteral("0001"
                                                                    "00000000"));
    // This record holds the time of the save, so it cannot be a fixed text: its start is checked
    // here and the rest is read back below.
    const QString usageLine = QStringLiteral("@Usage ") + elements[QStringLiteral("@Usage")];
    ASSERT_TRUE(usageLine.startsWith(QStringLiteral("@Usage 0001")));

    // The stamps as the reader saw them: the first save made both the same.
    const QByteArray usage = QByteArray::fromHex(usageLine.mid(7).toLatin1());
    // Position 7 is just past "@Usage ", so the two leading bytes stay in and JobUsage::Read gets
    // the whole record. The archive must go back to its start after the write, or the read would
    // begin at the end.
    ArchiveMemory ar;
    ar.Write(usage.constData(), usage.size());
    ar.Seek(0, 0);
    FileStamp creation;
    FileStamp last;
    JobUsage::Read(ar, creation, last);
    EXPECT_EQ(last, saved);
    EXPECT_EQ(creation, saved);
    // Nothing may be left over: bytes after the two stamps would go unnoticed by the comparisons
    // above.
    EXPECT_EQ(ar.Remaining(), 0);
}
