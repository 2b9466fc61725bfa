// The job file's graphics on real job files: keys from content, one stream per graphic, the
// reduced copy and the source file, the search for graphic files, and the removal of graphics
// that the image fields no longer use.
#include "plenwick/jobfile/tests/JobFileGraphicsSupport.h"

#include "plenwick/details/values/UniqueKey.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

namespace
{
// Runs the job file's graphics against real compound files in the fixture's temporary folder.
// AddGraphic turns a picture into a key and a stream under "@Graphics", GetGraphic reads it back
// at quality 0 for the reduced copy or 1 for the full picture, and Save drops graphics that image
// fields have let go. Several tests open the file again with a second job object, so that the
// answers come from the file and not from memory. Tests that alter streams by hand release their
// own storage and stream pointers before the job goes on.
const QString kGraphics = QStringLiteral("@Graphics");

// The leading "-" keeps graphic streams apart from "@List" and "@Links" in the same storage.
QString StreamOf(const QString& key)
{
    return QStringLiteral("-") + key;
}
} // namespace

using JobFileGraphicsTest = GraphicsJobTest;

TEST_F(JobFileGraphicsTest, TheSamePictureIsStoredOnceUnderOneKey)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("once.zqb"), 0, {}, false));
    // Saving the empty job first clears the modified flag, so the check after the first AddGraphic
    // speaks of that call alone.
    ASSERT_TRUE(job.Save());

    const BitmapPtr picture = testsupport::MakeBmpBitmap(40, 30, 7);
    const QString key = job.AddGraphic(GraphicValue::kBitmap, picture, nullptr, -1, nullptr, QString());
    // The key text of the job file: standard base64 of the record's MD5, "/" written as "-".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+-]{22}$")).match(key).hasMatch())
        << key.toStdString();
    const GraphicContentKey digest =
        GraphicRecordDigest(GraphicValue(picture.Get(), GraphicContentKey{}), [&](jvxImage::IBitmap* full)
                            { return ConvertBitmapToRgb24(full, job.GetDraftSize(0), true); });
    // The digest is 16 bytes, or 128 bits. At six bits a character that takes 22 characters
    // without padding, the length the pattern above asks for.
    uint8_t bytes[16];
    std::memcpy(bytes, digest.data(), 16);
    EXPECT_EQ(key, GuidToKeyText(bytes));
    EXPECT_TRUE(job.IsModified());
    ASSERT_TRUE(job.Save());

    // The same pixels in another bitmap object: the same key, nothing written, not modified.
    const QString again = job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(40, 30, 7),
                                         nullptr, -1, nullptr, QStringLiteral("other.png"));
    EXPECT_EQ(again, key);
    // A picture whose key is already in the index changes neither the index nor the flag, so the
    // new source name "other.png" is dropped as well.
    EXPECT_FALSE(job.IsModified());
    EXPECT_EQ(job.GetGraphicSource(key), QString()); // the first entry stays

    // Another picture, and the same picture with a mask colour, are graphics of their own.
    const QString other = job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(40, 30, 8),
                                         nullptr, -1, nullptr, QString());
    // The mask colour is part of the record that is digested, so 0xFFFFFF instead of -1 gives
    // another key for identical pixels.
    const QString masked =
        job.AddGraphic(GraphicValue::kBitmap, picture, nullptr, 0xFFFFFF, nullptr, QString());
    EXPECT_NE(other, key);
    EXPECT_NE(masked, key);
    QStringList expected{key, other, masked};
    // GetGraphics returns the keys in the index's ObjectIDLess order, while ElementNames sorts as
    // plain strings. The two expected lists therefore need different sorts.
    std::sort(expected.begin(), expected.end(), ObjectIDLess());
    EXPECT_EQ(job.GetGraphics(), expected);
    QStringList streams{StreamOf(key), StreamOf(other), StreamOf(masked)};
    streams.sort();
    // The filter leaves out "@List" and "@Links", which contain no "-". Three streams for four
    // AddGraphic calls show that the repeated picture was not written twice.
    EXPECT_EQ(ElementNames(job.GetRootStorage(), kGraphics).filter(QStringLiteral("-")), streams);

    // Both qualities read back the stored pictures: the full bitmap and the reduced copy.
    const GraphicValue full = job.GetGraphic(key, 1);
    ASSERT_EQ(full.GetKind(), GraphicValue::kBitmap);
    EXPECT_EQ(WidthOf(full.Bitmap().Get()), 40);
    // The reduced copy carries the mask colour too, so a caller drawing at quality 0 does not need
    // the full picture to learn it.
    const GraphicValue screen = job.GetGraphic(masked, 0);
    ASSERT_EQ(screen.GetKind(), GraphicValue::kBitmap);
    EXPECT_EQ(screen.MaskColor(), 0xFFFFFF);
    EXPECT_NE(full.StoredKey(), job.GetGraphic(key, 0).StoredKey()); // keys name the quality
}

// With a source, quality 1 is loaded from that file and quality 0 comes from the job's stream. The
// test checks both while the file exists, then removes it and reads again.
TEST_F(JobFileGraphicsTest, AGraphicWithASourceKeepsOnlyItsReducedCopy)
{
    const QString source = Path("crest.bmp");
    WritePicture(source, 900, 50);
    GraphicsJob job;
    PropertyMap properties;
    properties.insert(QStringLiteral("DraftSize"), 3000); // a reduced copy well below the source
    ASSERT_TRUE(job.NewFile(Path("source.zqb"), 0, properties, false));
    BitmapPtr picture = jvxImage::CreateBitmap();
    ASSERT_EQ(picture->LoadFile(reinterpret_cast<const OLECHAR*>(source.utf16()), 24), S_OK);
    // The mask has the source picture's size, 900 by 3. It has no file of its own, so it has to be
    // kept in the job even though the full picture is not.
    const BitmapPtr mask = testsupport::MakeBmpBitmap(900, 3, 1);
    const QString key = job.AddGraphic(GraphicValue::kBitmap, picture, nullptr, -1, mask, source);
    EXPECT_EQ(job.GetGraphicSource(key), source);
    EXPECT_EQ(job.GetGraphicFilePath(key), source);

    const GraphicValue full = job.GetGraphic(key, 1);
    ASSERT_EQ(full.GetKind(), GraphicValue::kBitmap);
    EXPECT_EQ(WidthOf(full.Bitmap().Get()), 900);
    EXPECT_TRUE(full.Mask()); // the stored mask goes with the picture loaded from the file
    const GraphicValue screen = job.GetGraphic(key, 0);
    ASSERT_EQ(screen.GetKind(), GraphicValue::kBitmap);
    EXPECT_LT(WidthOf(screen.Bitmap().Get()), 900);
    ASSERT_TRUE(job.Save());
    ASSERT_TRUE(job.Close());

    // The source has gone: the full picture is no more, the reduced copy still shows.
    ASSERT_TRUE(QFile::remove(source));
    // A new job object holds no picture cached by the first one, so a request for quality 1 has to
    // go to the removed file and comes back empty instead of throwing.
    GraphicsJob reopened;
    ASSERT_TRUE(reopened.OpenFile(Path("source.zqb"), 0));
    EXPECT_TRUE(reopened.GetGraphic(key, 1).IsEmpty());
    EXPECT_EQ(reopened.GetGraphic(key, 0).GetKind(), GraphicValue::kBitmap);
}

TEST_F(JobFileGraphicsTest, VectorPicturesAreStoredAndReadBack)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("vector.zqb"), 0, {}, false));
    const ComPtr<jvxImage::IGraphic> picture = testsupport::MakeGraphic(Path("art.bmp"), 9);
    // For kVector the picture goes in the third argument and the bitmap stays null.
    const QString key = job.AddGraphic(GraphicValue::kVector, nullptr, picture.Get(), -1, nullptr, QString());
    ASSERT_TRUE(job.Save());
    ASSERT_TRUE(job.Close());
    GraphicsJob reopened;
    ASSERT_TRUE(reopened.OpenFile(Path("vector.zqb"), 0));
    EXPECT_EQ(reopened.GetGraphics(), QStringList{key});
    // A vector picture has no reduced bitmap: both qualities return the vector kind.
    EXPECT_EQ(reopened.GetGraphic(key, 0).GetKind(), GraphicValue::kVector);
    EXPECT_EQ(reopened.GetGraphic(key, 1).GetKind(), GraphicValue::kVector);
    // A kind outside the known ones is refused with a COM error, not stored as an empty graphic.
    EXPECT_THROW(reopened.AddGraphic(3, nullptr, nullptr, -1, nullptr, QString()), _com_error);
}

TEST_F(JobFileGraphicsTest, DeletedGraphicsLoseTheirStream)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("delete.zqb"), 0, {}, false));
    const QString key = job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(5, 5, 1), nullptr,
                                       -1, nullptr, QString());
    // Holding this value keeps its bitmap alive through the flush. A bitmap loaded later then
    // cannot reuse the same address, which is what makes the pointer comparisons below meaningful.
    const GraphicValue cached = job.GetGraphic(key, 0);
    ASSERT_TRUE(cached.Bitmap());
    EXPECT_EQ(job.GetGraphic(key, 0).Bitmap().Get(), cached.Bitmap().Get());
    job.FlushGraphicCaches(); // both caches of the job's graphics
    EXPECT_NE(job.GetGraphic(key, 0).Bitmap().Get(), cached.Bitmap().Get());
    ASSERT_TRUE(job.Save());
    // Deleting a key that is not in the index does nothing and leaves the job unmodified. The save
    // just before gives a clear flag to test against.
    job.DeleteGraphic(QStringLiteral("unknown"));
    EXPECT_FALSE(job.IsModified());
    job.DeleteGraphic(key);
    EXPECT_TRUE(job.IsModified());
    EXPECT_TRUE(job.GetGraphics().isEmpty());
    // The stream goes with the call itself and does not wait for the next save.
    EXPECT_FALSE(ElementNames(job.GetRootStorage(), kGraphics).contains(StreamOf(key)));
    EXPECT_TRUE(job.GetGraphic(key, 0).IsEmpty()); // no longer a key: a file name that finds nothing
}

TEST_F(JobFileGraphicsTest, GraphicFilesAreFoundBySearchOrderIgnoringCase)
{
    const QString root = dir.path();
    for (const char* folder :
         {"Jobs/local", "Jobs/Spring#graphics", "Jobs/Spring#images", "shared/Spring", "abs", "Jobs/beside"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
    // "one.png" lies in two searched folders and "logo" has two extensions, so a wrong search
    // order finds the wrong file. The other names occur once, each in a place that one rule must
    // reach.
    const char* files[] = {"shared/Spring/one.png",
                           "Jobs/local/two.png",
                           "Jobs/three.png",
                           "Jobs/Spring#graphics/four.png",
                           "Jobs/Spring#images/five.png",
                           "abs/six.png",
                           "Jobs/Seven.PnG",
                           "Jobs/beside/eight.png",
                           "Jobs/local/one.png",
                           "Jobs/logo.jpeg",
                           "Jobs/logo.png"};
    for (const char* file : files)
    {
        // Opening for writing creates an empty file, which is enough: the search goes by name and
        // does not need a picture inside.
        QFile f(root + QLatin1Char('/') + QString::fromLatin1(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // For Jobs/Spring.zqb, "@+" stands for the job's name, so "shared/@+" becomes "shared/Spring".
    // "./local" starts at the job's folder and becomes "Jobs/local". The first two entries yield
    // no file here and must not stop the search from reaching the later ones.
    GetOptions().paths.graphics = QStringList{QStringLiteral("\\\\server"), QStringLiteral("C:relative"),
                                              root + QStringLiteral("/shared/@+"), QStringLiteral("./local"),
                                              QStringLiteral("@\\beside")};
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(root + QStringLiteral("/Jobs/Spring.zqb"), 0, {}, false));

    struct Case
    {
        QString name;
        const char* found; // relative to the temporary folder; "" for none
    };
    // In the first case the drive path is cut to "one.png". The configured folders are tried in
    // order, so "shared/Spring" wins over "Jobs/local". The files three, four and five are in no
    // configured folder: the job's own folder and its "Spring#graphics" and "Spring#images"
    // folders are searched as well.
    const Case cases[] = {
        {QStringLiteral("C:\\Graphics\\one.png"), "shared/Spring/one.png"}, // drive paths search by file name
        {QStringLiteral("two.png"), "Jobs/local/two.png"},
        {QStringLiteral("\\\\server\\share\\three.png"), "Jobs/three.png"},
        {QStringLiteral("four.png"), "Jobs/Spring#graphics/four.png"},
        {QStringLiteral("five.png"), "Jobs/Spring#images/five.png"},
        {root + QStringLiteral("/abs/six.png"), "abs/six.png"}, // one leading "/" is absolute here
        {QStringLiteral("SEVEN.png"), "Jobs/Seven.PnG"},
        {QStringLiteral("eight.png"), "Jobs/beside/eight.png"}, // "@\" is the job's folder
        {QStringLiteral("missing.png"), ""},
        {QString(), ""},
    };
    for (const Case& c : cases)
    {
        // An empty text in the table means that nothing is found, and FindGraphicFile reports that
        // as an empty string. The root must not be put in front of it.
        const QString expected =
            *c.found ? root + QLatin1Char('/') + QString::fromLatin1(c.found) : QString();
        // Both paths are cleaned because a result put together from an entry such as "./local" may
        // still hold dot parts.
        EXPECT_EQ(QDir::cleanPath(job.FindGraphicFile(c.name)), QDir::cleanPath(expected))
            << c.name.toStdString();
    }
    // Without an extension of its own, "JPG", "JPEG", "PNG" and "TIF" are tried in this order,
    // whatever the case of the file's extension.
    EXPECT_EQ(QFileInfo(job.FindGraphicFileWithExtensions(QStringLiteral("LOGO"))).fileName(),
              QStringLiteral("logo.jpeg"));
}

TEST_F(JobFileGraphicsTest, AnUntitledJobSearchesOnlyAbsoluteFolders)
{
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("abs")));
    for (const char* file : {"abs/one.png", "two.png"})
    {
        QFile f(root + QLatin1Char('/') + QString::fromLatin1(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // An untitled job has no name for "@+" and no folder for "@\" or ".", so these entries must be
    // passed over. The last entry is absolute without a placeholder and still finds "one.png".
    GetOptions().paths.graphics = QStringList{root + QStringLiteral("/@+"), QStringLiteral("@\\"),
                                              QStringLiteral("."), root + QStringLiteral("/abs")};
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(QString(), 0, {}, false));
    EXPECT_EQ(QDir::cleanPath(job.FindGraphicFile(QStringLiteral("one.png"))),
              root + QStringLiteral("/abs/one.png"));
    // "two.png" lies directly in the root. It would turn up if "@+" were replaced by an empty
    // name, since "/@+" would then lead to the root itself.
    EXPECT_EQ(job.FindGraphicFile(QStringLiteral("two.png")), QString());
    ASSERT_TRUE(job.Close());
}

// A graphic goes at a save when an image field held it at the save before and none holds it now.
// One that was not held by a field at either save stays, because it may be in use elsewhere in the
// job.
TEST_F(JobFileGraphicsTest, GraphicsThatImageFieldsStopUsingGoAtTheNextSave)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("purge.zqb"), 0, {}, false));
    // Values count as uses of a graphic when their field has the graphic type, so "g1" has to be
    // in the details setup before the first save.
    job.AddGraphicField(QStringLiteral("g1"));
    auto add = [&](uint8_t shade)
    {
        return job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(6, 6, shade), nullptr, -1,
                              nullptr, QString());
    };
    const QString used = add(1);
    const QString kept = add(2);       // held by the image at the last save, still held
    const QString familyOnly = add(3); // never held by an image field
    job.images["1"]["g1"] = used;
    job.images["2"]["g1"] = kept;
    // This save takes note of which graphics the fields hold. Nothing has been let go yet, so all
    // three remain, including the one without a field.
    ASSERT_TRUE(job.Save());
    EXPECT_EQ(job.GetGraphics().size(), 3);

    // The field keeps its entry with an empty text, which no longer names a graphic. At the next
    // save "used" goes, "kept" is still held by image "2", and "familyOnly" has no earlier use to
    // lose.
    job.images["1"]["g1"].clear();
    ASSERT_TRUE(job.Save());
    QStringList expected{kept, familyOnly};
    std::sort(expected.begin(), expected.end(), ObjectIDLess());
    EXPECT_EQ(job.GetGraphics(), expected);
    EXPECT_FALSE(ElementNames(job.GetRootStorage(), kGraphics).contains(StreamOf(used)));
    ASSERT_TRUE(job.Close());

    // Reopened, the index and the stream of every graphic left are there.
    GraphicsJob reopened;
    ASSERT_TRUE(reopened.OpenFile(Path("purge.zqb"), 0));
    EXPECT_EQ(reopened.GetGraphics(), expected);
    EXPECT_EQ(reopened.GetGraphic(familyOnly, 1).GetKind(), GraphicValue::kBitmap);
}

TEST_F(JobFileGraphicsTest, BadIndexSchemasRefuseTheJob)
{
    for (const char* stream : {"@List", "@Links"})
    {
        const QString path = Path("bad.zqb");
        {
            GraphicsJob job;
            ASSERT_TRUE(job.NewFile(path, 0, {}, false));
            ASSERT_TRUE(job.Save());
            ComPtr<IStorage> graphics = job.OpenSubStorage(job.GetRootStorage(), kGraphics, false);
            ComPtr<IStream> list = job.OpenSubStream(graphics.Get(), QString::fromLatin1(stream), false);
            // Low byte first this is schema 0x0200, where the job file writes 0x0100. Two bytes at
            // the start of the stream replace the schema alone and leave the rest as saved.
            const uint8_t schema[2] = {0x00, 0x02};
            ASSERT_EQ(list->Write(schema, 2, nullptr), S_OK);
            // The stream and then its storage are released before the root is committed, so that
            // the changed bytes are in the file when the job closes.
            list.Reset();
            graphics.Reset();
            ASSERT_EQ(job.GetRootStorage()->Commit(STGC_DEFAULT), S_OK);
            ASSERT_TRUE(job.Close());
        }
        GraphicsJob reader;
        EXPECT_THROW(reader.OpenFile(path, 0), CMyException) << stream;
        // A refused file must not leave the job half open: after the exception it reports itself
        // closed.
        EXPECT_FALSE(reader.IsOpen());
        QFile::remove(path);
    }
}

TEST_F(JobFileGraphicsTest, DamagedGraphicStreamsAreRefusedOrReadAsNothing)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("damaged.zqb"), 0, {}, false));
    auto add = [&](uint8_t shade)
    {
        return job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(6, 6, shade), nullptr, -1,
                              nullptr, QString());
    };
    const QString unknown = add(1);
    const QString cut = add(2);
    ComPtr<IStorage> graphics = job.OpenSubStorage(job.GetRootStorage(), kGraphics, false);
    {
        // A schema from a newer build: the graphic reads as nothing.
        ComPtr<IStream> stream = job.OpenSubStream(graphics.Get(), StreamOf(unknown), false);
        // This reads as schema 0x0300. An unknown schema in one graphic costs that graphic alone,
        // unlike one in the index streams, which refuses the whole job.
        const uint8_t schema[2] = {0x00, 0x03};
        ASSERT_EQ(stream->Write(schema, 2, nullptr), S_OK);
    }
    {
        // Cut inside the kind field: a short record.
        ComPtr<IStream> stream = job.OpenSubStream(graphics.Get(), StreamOf(cut), false);
        ULARGE_INTEGER size{};
        // Four bytes hold the two of the schema and half of the 32-bit kind. The schema is
        // accepted and the read of the kind then runs past the end.
        size.QuadPart = 4;
        ASSERT_EQ(stream->SetSize(size), S_OK);
    }
    // A storage inside a compound file is opened exclusively, so the test gives up its own hold
    // before the job reads the streams.
    graphics.Reset();
    EXPECT_TRUE(job.GetGraphic(unknown, 0).IsEmpty());
    EXPECT_TRUE(job.GetGraphic(unknown, 1).IsEmpty());
    // A cut record throws, so the caller can tell damage from a graphic that merely reads as
    // nothing.
    EXPECT_THROW(job.GetGraphic(cut, 0), Archive::EndOfFile);
    EXPECT_EQ(job.GetGraphics().size(), 2); // nothing is dropped on reading
}

namespace
{
// The real job file with a graphic-type image field added to its details setup.
class JobWithGraphicField : public CTheDocumentZQB
{
public:
    // Nothing is overridden here, unlike in GraphicsJob. Images, their details and their masks
    // come from the job's own records.
    JobWithGraphicField() : CTheDocumentZQB(nullptr) {}
    using CTheDocumentZQB::InsertImageRecord;
    void AddGraphicField(const QString& key)
    {
        DetailsField field;
        field.key = key;
        field.name = QStringLiteral("Graphic ") + key;
        field.type = DetailFieldGraphic;
        m_detailsSetup.imageFields.Add(field);
    }
};
} // namespace

// Checks the purge rule with stored images instead of the test's map, and for masks too: clearing
// the field and deleting the image must release both the graphic and the mask.
TEST_F(JobFileGraphicsTest, TheJobsOwnImagesDecideWhichGraphicsAndMasksTheSaveKeeps)
{
    JobWithGraphicField job;
    ASSERT_TRUE(job.NewFile(Path("images.zqb"), 0, {}, false));
    job.AddGraphicField(QStringLiteral("g"));
    auto add = [&](uint8_t shade)
    {
        return job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(6, 6, shade), nullptr, -1,
                              nullptr, QString());
    };
    const QString used = add(1);
    const QString unused = add(2);
    const ObjectID image = job.InsertImageRecord(IndividualImageType, -1, ObjectID(), QString(), QString(),
                                                 QString(), false, ImageAdjustments());
    ASSERT_FALSE(image.IsEmpty());
    // The field's value is the graphic's key as text. The save compares such values with the keys
    // in the index to find the graphics in use.
    job.SetImageDetail(image, QStringLiteral("g"), Variant(used.toStdU16String()));
    const ObjectID mask = job.AddMask(testsupport::MakeBmpBitmap(6, 6, 3), QStringLiteral("oval"));
    job.SetImageMask(image, mask);
    ASSERT_TRUE(job.Save());
    EXPECT_EQ(job.GetMasks(), ObjectIDList{mask});
    // The unused graphic survives, as no field has held it, while the mask stays because the image
    // refers to it.
    EXPECT_EQ(job.GetGraphics().size(), 2);

    job.SetImageDetail(image, QStringLiteral("g"), Variant());
    job.DeleteImage(image);
    ASSERT_TRUE(job.Save());
    // The field held "used" at the save before and now holds nothing, so it goes. The mask has
    // lost its last image and goes in the same save.
    EXPECT_EQ(job.GetGraphics(), QStringList{unused});
    EXPECT_TRUE(job.GetMasks().isEmpty());
    ASSERT_TRUE(job.Close());

    JobWithGraphicField reopened;
    ASSERT_TRUE(reopened.OpenFile(Path("images.zqb"), 0));
    EXPECT_EQ(reopened.GetGraphics(), QStringList{unused});
    EXPECT_TRUE(reopened.GetMasks().isEmpty());
}

TEST_F(JobFileGraphicsTest, AnIndexKeyThatCannotNameAStreamIsStillDeleted)
{
    const QString path = Path("longkey.zqb");
    // Element names in a compound file have at most 31 characters. With its "-" this key makes 41,
    // so no stream can carry the name.
    const QString longKey = QString(40, QLatin1Char('K'));
    {
        GraphicsJob job;
        ASSERT_TRUE(job.NewFile(path, 0, {}, false));
        ASSERT_TRUE(job.Save());
        GraphicsIndex index{ObjectIDLess()};
        index.Set(longKey, GraphicInfo{QStringLiteral("old.png"), QString(), 0});
        ComPtr<IStorage> graphics = job.OpenSubStorage(job.GetRootStorage(), kGraphics, false);
        // The index is written by hand, since AddGraphic makes keys of 22 characters.
        // WriteVersionedStream supplies the schema, and the callback writes the entries after it.
        job.WriteVersionedStream(graphics.Get(), QStringLiteral("@List"),
                                 [&](Archive& ar) { index.Write(ar); });
        graphics.Reset();
        ASSERT_EQ(job.GetRootStorage()->Commit(STGC_DEFAULT), S_OK);
        ASSERT_TRUE(job.Close());
    }
    GraphicsJob job;
    ASSERT_TRUE(job.OpenFile(path, 0));
    ASSERT_EQ(job.GetGraphics(), QStringList{longKey});
    // The entry has neither a stream nor a source that can be found, so reading gives an empty
    // graphic.
    EXPECT_TRUE(job.GetGraphic(longKey, 0).IsEmpty());
    // The failure to reach a stream of that name must not keep the entry in the index, or it could
    // not be removed from the job at all.
    EXPECT_NO_THROW(job.DeleteGraphic(longKey));
    EXPECT_TRUE(job.GetGraphics().isEmpty());
    EXPECT_TRUE(job.Save());
}

// Clearing the stored paths leaves every graphic only the file name of its source, which a
// save keeps.
TEST_F(JobFileGraphicsTest, ClearingStoredPathsReducesGraphicSourcesToFileNames)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("paths.zqb"), 0, {}, false));
    // One source has a folder and one is a bare name: the first must be cut to "crest.bmp" and the
    // second left as it is.
    const QString withFolder =
        job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(8, 8, 1), nullptr, 0, nullptr,
                       QStringLiteral("/studio/graphics/crest.bmp"));
    const QString bare = job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(8, 8, 2), nullptr,
                                        0, nullptr, QStringLiteral("logo.png"));
    ASSERT_TRUE(job.Save());

    job.ClearStoredPaths();
    EXPECT_EQ(job.GetGraphicSource(withFolder), QStringLiteral("crest.bmp"));
    EXPECT_EQ(job.GetGraphicSource(bare), QStringLiteral("logo.png"));
    // Clearing the paths does not raise the modified flag, so a caller cannot rely on the flag to
    // learn that a save is due. The save below writes the shortened names all the same, as the
    // reopened job shows.
    EXPECT_FALSE(job.IsModified());
    ASSERT_TRUE(job.Save());
    ASSERT_TRUE(job.Close());
    GraphicsJob reopened;
    ASSERT_TRUE(reopened.OpenFile(Path("paths.zqb"), 0));
    EXPECT_EQ(reopened.GetGraphicSource(withFolder), QStringLiteral("crest.bmp"));
}
