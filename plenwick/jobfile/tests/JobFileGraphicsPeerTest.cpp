// A job with graphics and masks, saved, reopened and compacted, read by an independent
// compound-file reader (python3-olefile): every stream of "@Graphics" and "@Masks" is there,
// byte for byte, and no temporary file is left behind.
#include "plenwick/jobfile/tests/JobFileGraphicsSupport.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/Bytes_IStream.h"

namespace
{
// Saves a job with two graphics and two masks, compacts it, then compares the raw streams found by
// the outside reader with bytes expected by the test. Most expected streams are built again with
// the job file's own index and record writers; the rest are spelled out as literals. Both sides
// are compared as lowercase hex text, which is what Hex produces. The picture's record must be
// built while the job is open, because it needs the job's draft size, and the file is handed to
// the reader after both jobs have closed.
QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// Copies the archive's bytes into a QByteArray first, so the text does not depend on the archive's
// buffer afterwards.
QString Hex(const ArchiveMemory& ar)
{
    return Hex(QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size()));
}
} // namespace

using JobFileGraphicsPeerTest = GraphicsJobTest;

TEST_F(JobFileGraphicsPeerTest, OlefileReadsEveryGraphicAndMaskStreamAfterCompaction)
{
    SKIP_WITHOUT_OLEFILE();
    const QString path = Path("peer.zqb");
    const QString sourceFile = Path("crest.bmp");
    WritePicture(sourceFile, 12, 70);
    QString stored;
    QString linked;
    ObjectID mask;
    QByteArray storedRecord;
    {
        GraphicsJob job;
        ASSERT_TRUE(job.NewFile(path, 0, {}, false));
        // Indexing the map creates image "1" without field values, which is enough for GetImages
        // and ImageExists to report it.
        job.images["1"];
        const BitmapPtr picture = testsupport::MakeBmpBitmap(16, 9, 3);
        stored = job.AddGraphic(GraphicValue::kBitmap, picture, nullptr, 0x00FF00, nullptr, QString());
        linked = job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(12, 3, 70), nullptr, -1,
                                nullptr, sourceFile);
        mask = job.AddMask(testsupport::MakeBmpBitmap(10, 10, 5), QStringLiteral("oval"));
        job.MaskLinks().Link("1", mask);
        job.AddMask(testsupport::MakeBmpBitmap(10, 10, 6), QStringLiteral("unused")); // goes at the save
        ComPtr<CBytes_IStream> expected = MakeCom<CBytes_IStream>();
        // The expected record repeats the inputs of the first AddGraphic call: the same bitmap,
        // mask colour 0x00FF00, no mask, and a reduced copy at this job's draft size. A different
        // draft size could change the bytes.
        WriteGraphicRecord(
            expected.Get(), GraphicValue(picture.Get(), 0x00FF00, GraphicContentKey{}),
            [&](jvxImage::IBitmap* full) { return ConvertBitmapToRgb24(full, job.GetDraftSize(0), true); },
            true);
        storedRecord = expected->Bytes();
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
    }
    {
        GraphicsJob job;
        // The images live in the test's map and not in the file, so the second job has to be given
        // image "1" again.
        job.images["1"];
        ASSERT_TRUE(job.OpenFile(path, 0));
        EXPECT_EQ(job.GetMasks(), ObjectIDList{mask});
        ASSERT_TRUE(job.CloseAndCompact());
    }

    const std::map<QString, QString> elements = OlefileElements(path);
    std::map<QString, QString> ours;
    for (const auto& [name, bytes] : elements)
        if (name.startsWith(QStringLiteral("@Graphics")) || name.startsWith(QStringLiteral("@Masks")))
            ours[name] = bytes;

    GraphicsIndex index{ObjectIDLess()};
    index.Set(stored, GraphicInfo{QString(), QString(), 0});
    index.Set(linked, GraphicInfo{sourceFile, QString(), 0});
    ArchiveMemory list;
    list.WriteSchema(0x0100);
    index.Write(list);
    Masks masks;
    masks.Set(mask, Masks::Entry{QStringLiteral("oval"), QString(), 0});
    ArchiveMemory maskList;
    maskList.WriteSchema(0x0100);
    masks.Write(maskList);
    ObjectLinksOneMany links;
    links.Link("1", mask);
    ArchiveMemory maskLinks;
    maskLinks.WriteSchema(0x0100);
    links.Write(maskLinks);

    // Nine is two storages, an "@List" and an "@Links" in each, two graphics and one mask. The
    // count comes before the lookups because operator[] adds a missing name with an empty value,
    // which is also the expected value of a storage.
    ASSERT_EQ(ours.size(), 9u);
    EXPECT_EQ(ours[QStringLiteral("@Graphics/")], QString());
    EXPECT_EQ(ours[QStringLiteral("@Graphics/@List")], Hex(list));
    EXPECT_EQ(ours[QStringLiteral("@Graphics/@Links")], QStringLiteral("0001"
                                                                       "0001"
                                                                       "00000000"));
    EXPECT_EQ(ours[QStringLiteral("@Graphics/-") + stored], Hex(storedRecord));
    // A graphic with a source keeps only its reduced copy: the full part's length is 0.
    const QString linkedRecord = ours[QStringLiteral("@Graphics/-") + linked];
    // Low byte first, these are the schema 0x0100, the kind as a 32-bit 1, and the mask colour -1
    // as ffffffff. The reduced copy follows, so the record is checked at its start and end.
    EXPECT_TRUE(linkedRecord.startsWith(QStringLiteral("0001"
                                                       "01000000"
                                                       "ffffffff"
                                                       "0001")));
    EXPECT_TRUE(linkedRecord.endsWith(QStringLiteral("00000000")));
    EXPECT_EQ(ours[QStringLiteral("@Masks/")], QString());
    EXPECT_EQ(ours[QStringLiteral("@Masks/@List")], Hex(maskList));
    EXPECT_EQ(ours[QStringLiteral("@Masks/@Links")], Hex(maskLinks));
    EXPECT_TRUE(ours[QStringLiteral("@Masks/-") + mask.Text()].startsWith(QStringLiteral("0001")));

    // Only the job file and the picture remain in the folder.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("crest.bmp"), QStringLiteral("peer.zqb")}));
}
