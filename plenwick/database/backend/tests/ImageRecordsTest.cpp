// The image index and the record cache of a database job on the real server: number order,
// the flag bits and conversions of a record as a table of rows, details and extras, the one
// prepared record statement, the finders and keys, and the removal of an image.
#include "ImagesTestSupport.h"

#include "plenwick/database/backend/ImageRecordCache.h"
#include "plenwick/document/DocumentEvents.h"

#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/settings/Options.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace
{
using ImageRecordsTest = ImagesDatabaseTest;

// Goes through the variant's own text form, so an integer and a string are compared the same way:
// the integer 12 gives "12".
QString Text(const Variant& value)
{
    return QString::fromStdU16String(value.ToText());
}

// A PNG signature and header chunk of a 1 x 1 picture whose colour type is `colourType`.
QByteArray PngHead(char colourType)
{
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. The 25 bytes are signature 8, chunk length 4, chunk name 4, width 4, height 4 and bit
    // depth 1.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08", 25);
    // The colour type therefore sits at offset 25. A head cut to 20 bytes ends before it.
    png += colourType;
    // Stands in for the rest of the header and its checksum. The checksum is zero, so these bytes
    // suit code that looks at the header, not a real PNG decoder.
    png += QByteArray("\0\0\0\0\0\0\0\0", 8);
    return png;
}

TEST_F(ImageRecordsTest, TypeListsInNumberOrderThenById)
{
    // The image with the higher number is inserted first, so a list in plain id order would put it
    // first and fail the test.
    const ObjectID second = NewImage(IndividualImageType, 2);
    const ObjectID firstA = NewImage(IndividualImageType, 1);
    const ObjectID firstB = NewImage(IndividualImageType, 1);
    const ObjectID group = NewImage(GroupImageType, 1);

    EXPECT_EQ(document->GetImages(IndividualImageType), (ObjectIDList{firstA, firstB, second}));
    EXPECT_EQ(document->GetImageCount(IndividualImageType), 3);
    // The number of an image is its place in the list of its type, counted from 1, not the stored
    // Number column: this row stores 2 but comes third, after the two rows that store 1.
    EXPECT_EQ(document->GetImageNumber(second), 3);
    // Each type counts on its own, so the group image is number 1 although three individual images
    // exist.
    EXPECT_EQ(document->GetImageNumber(group), 1);
    EXPECT_EQ(document->GetImageByNumber(2, IndividualImageType), firstB);
    EXPECT_TRUE(document->ImageExists(group));
    EXPECT_EQ(document->GetImageType(group), GroupImageType);

    // A type without images, and an id without a row.
    const int empty = 5;
    EXPECT_EQ(document->GetImageCount(empty), 0);
    EXPECT_FALSE(document->IsValidImageNumber(1, empty));
    // Callers must check a number with IsValidImageNumber first: the check answers false for a bad
    // number, while the lookup throws.
    EXPECT_THROW(document->GetImageByNumber(1, empty), std::out_of_range);
    EXPECT_FALSE(document->IsValidImageNumber(0, IndividualImageType));
    EXPECT_TRUE(document->IsValidImageNumber(3, IndividualImageType));
    EXPECT_FALSE(document->IsValidImageNumber(4, IndividualImageType));
    EXPECT_THROW(document->GetImageByNumber(0, IndividualImageType), std::out_of_range);
    EXPECT_FALSE(document->ImageExists(ObjectID("999999")));
    // Zero cannot be mistaken for a real place, because places start at 1.
    EXPECT_EQ(document->GetImageNumber(ObjectID("999999")), 0);
    EXPECT_EQ(document->GetImageType(ObjectID("999999")), 0);
}

// Each case inserts one row, adds a thumbnail if it has one, and compares the whole flag word. A
// bit that is set without reason fails the case just as a missing one does.
TEST_F(ImageRecordsTest, RecordFlagsFollowTheRow)
{
    const QByteArray jpeg("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xdb\0\x43\0\x08", 28);
    struct Case
    {
        const char* what;
        // Pasted as SQL text into the insert, so columns and values must agree in count and order,
        // and strings carry their own quotes.
        QByteArray columns;
        QByteArray values;
        // No value means that no thumbnail is stored at all.
        std::optional<QByteArray> thumbnail;
        uint32_t flags;
    };
    // Part of the expected flags of every case, even for rows that set no adjustment column.
    const uint32_t adj = ImageRecord::FlagAdjustments;
    // The first three cases separate two flags. A file name that is present, even an empty one,
    // makes the image linked; it counts as empty when it has neither a thumbnail nor a non-empty
    // file name. PNG colour types 4 and 6 carry an alpha channel, type 2 does not, and the short
    // PNG ends before its colour type, so it reports no alpha. IsInLab holds 3 to show that the
    // flag does not need the value 1.
    const Case cases[] = {
        {"no file, no thumbnail", "", "", std::nullopt, adj | ImageRecord::FlagEmpty},
        {"empty file name, no thumbnail", "Filename", "''", std::nullopt,
         adj | ImageRecord::FlagEmpty | ImageRecord::FlagLinked},
        {"linked file", "Filename", "'a.jpg'", std::nullopt, adj | ImageRecord::FlagLinked},
        {"JPEG thumbnail", "", "", jpeg, adj},
        {"PNG of colour type 2", "", "", PngHead(2), adj},
        {"PNG of colour type 4", "", "", PngHead(4), adj | ImageRecord::FlagThumbnailAlpha},
        {"PNG of colour type 6", "", "", PngHead(6), adj | ImageRecord::FlagThumbnailAlpha},
        {"short PNG", "", "", PngHead(6).left(20), adj},
        {"preference 2", "Preference", "2", jpeg, adj | 0x20u},
        {"off and tagged", "IsOff,IsTagged", "1,1", jpeg,
         adj | ImageRecord::FlagOff | ImageRecord::FlagTagged},
        {"duplicate and in lab", "IsDuplicate,IsInLab", "1,3", jpeg,
         adj | ImageRecord::FlagDuplicate | ImageRecord::FlagInLab},
        {"mask and background on", "MaskOn,BackgroundOn", "1,1", jpeg,
         adj | ImageRecord::FlagMaskOn | ImageRecord::FlagBackgroundOn},
    };
    int number = 1;
    for (const Case& c : cases)
    {
        const ObjectID id = NewImage(IndividualImageType, number++, c.columns, c.values);
        if (c.thumbnail)
            SetThumbnail(id, *c.thumbnail);
        EXPECT_EQ(document->GetImageRecord(id).flags, c.flags) << c.what;
    }
    // Preference bits answered by the status getters.
    const ObjectID two = NewImage(IndividualImageType, number++, "Preference", "2");
    const ObjectID three = NewImage(IndividualImageType, number++, "Preference", "3");
    const ObjectID zero = NewImage(IndividualImageType, number++);
    // Writes the four answers as digits in the order 0 to 3, so "0010" means that preference 2
    // says yes and the others say no. One comparison thus also proves that no two getters agree at
    // once.
    const auto preferences = [&](const ObjectID& id)
    {
        return QString("%1%2%3%4")
            .arg(document->IsImagePreference0(id))
            .arg(document->IsImagePreference1(id))
            .arg(document->IsImagePreference2(id))
            .arg(document->IsImagePreference3(id));
    };
    EXPECT_EQ(preferences(two), "0010");
    EXPECT_EQ(preferences(three), "0001");
    // A row that leaves the column out counts as preference 0.
    EXPECT_EQ(preferences(zero), "1000");
    // An id without a row: no flags at all, type 0.
    const ImageRecord none = document->GetImageRecord(ObjectID("999999"));
    // Even FlagAdjustments is missing here, which sets an absent row apart from an existing row
    // without content.
    EXPECT_EQ(none.flags, 0u);
    EXPECT_EQ(none.type, 0);
    // Both answers follow from flags of zero: no preference bit reads as preference 0, and without
    // FlagEmpty the image is not reported as empty.
    EXPECT_TRUE(document->IsImagePreference0(ObjectID("999999")));
    EXPECT_FALSE(document->IsImageEmpty(ObjectID("999999")));
}

// One row is filled with values that need converting, together with its mask, marks and view rows,
// and then read through the getters that share it. Values are chosen so that a mixed-up column
// shows, such as Orientation 7 against Rotate -25.
TEST_F(ImageRecordsTest, RecordConversions)
{
    const ObjectID id =
        NewImage(IndividualImageType, 1,
                 "ImageGID,ImageKey,Path,Filename,Orientation,FlipVertical,SharpenOn,SharpenKernel,"
                 "SharpenStrength,Rotate,Scale,CropX,CropY,TrimX,CcRed,CcSaturation",
                 "'ABCDEFGHIJKLMNOPQRSTUV','K2345678','/srv/photos','IMG_1.JPG',7,1,1,5,80,-25,0.8,"
                 "0.25,-0.5,3,55,-7");
    Run("INSERT INTO ImageMasks (ImageID,Filename) VALUES (" + id.Text().toLatin1() + ",'IMG_1.mask.png')");
    // Feet is left out on purpose; it must come back as -1, which cannot be taken for a mark at
    // position 0.
    Run("INSERT INTO ImageMarks (ImageID,Head,Navel) VALUES (" + id.Text().toLatin1() + ",0.2,0.6)");
    Run("INSERT INTO ImageViewSets (JobID,Code) VALUES (" + Job() + ",'web')");
    // The new id has to be picked up before the next insert replaces it. The ImageViews row below
    // uses it to name its view.
    const QByteArray view = QByteArray::number(qlonglong(connection->LastInsertId()));
    Run("INSERT INTO ImageViews (ImageViewID,ImageID,Scale,CropX,CropY) VALUES (" + view + "," +
        id.Text().toLatin1() + ",1.5,0.1,0.2)");

    const ImageRecord record = document->GetImageRecord(id);
    EXPECT_EQ(record.gid, QByteArray("ABCDEFGHIJKLMNOPQRSTUV"));
    EXPECT_EQ(record.key, "K2345678");
    EXPECT_EQ(record.file, "/srv/photos/IMG_1.JPG");
    // The mask row stores a bare name; the folder comes from the Path of the image.
    EXPECT_EQ(record.maskFile, "/srv/photos/IMG_1.mask.png");
    ImageAdjustments adjustments;
    document->GetImageCorrections(id, adjustments);
    // This rotation comes from the Orientation column. The free angle in Rotate is a separate
    // value, read with GetImageRotation below.
    EXPECT_EQ(adjustments.rotation, 0) << "orientation 7 is no quarter turn";
    EXPECT_TRUE(adjustments.flipY);
    EXPECT_FALSE(adjustments.flipX);
    EXPECT_TRUE(adjustments.sharpen.on);
    EXPECT_EQ(adjustments.sharpen.kernel, 5);
    EXPECT_EQ(adjustments.sharpen.strength, 80);
    EXPECT_EQ(document->GetImageRotation(id), -25);
    const ColorCorrect cc = document->GetImageColorCorrection(id);
    // The row stores 55, which is cut to 40, while the saturation of -7 is within its range and
    // passes unchanged.
    EXPECT_EQ(cc.red, 40) << "clamped";
    EXPECT_EQ(cc.saturation, -7);
    const ImageMarks marks = document->GetImageMarks(id);
    EXPECT_DOUBLE_EQ(marks.head, 0.2);
    EXPECT_DOUBLE_EQ(marks.feet, -1.0);
    EXPECT_DOUBLE_EQ(marks.navel, 0.6);
    const CropScale viewCrop = document->GetImageCropScale(id, ObjectID(QString::fromLatin1(view)));
    EXPECT_DOUBLE_EQ(viewCrop.scale, 1.5);
    EXPECT_DOUBLE_EQ(viewCrop.y, 0.2);
    // A view without a row gets the neutral scale of 1.0, not the 0.8 of the image itself.
    const CropScale noView = document->GetImageCropScale(id, ObjectID("424242"));
    EXPECT_DOUBLE_EQ(noView.scale, 1.0);
    EXPECT_FALSE(noView.fit);

    // TrimX without TrimY is no trim: the type's trim applies when it is on, never to views.
    CropScale own = document->GetImageCropScale(id, {});
    EXPECT_FALSE(own.fit);
    EXPECT_DOUBLE_EQ(own.scale, 0.8);
    // Set directly in the document's memory, so the next call sees it without any change to the
    // database.
    document->ratios[IndividualImageType].trim = true;
    document->ratios[IndividualImageType].trimWidth = 4;
    document->ratios[IndividualImageType].trimHeight = 5;
    own = document->GetImageCropScale(id, {});
    EXPECT_TRUE(own.fit);
    EXPECT_EQ(own.fitWidth, 4);
    EXPECT_EQ(own.fitHeight, 5);
    // The trim of the type adds the 4 by 5 fit but leaves the image's own crop position alone.
    EXPECT_DOUBLE_EQ(own.x, 0.25);
    EXPECT_FALSE(document->GetImageCropScale(id, ObjectID(QString::fromLatin1(view))).fit);
    // Its own trim wins over the type's.
    const ObjectID trimmed = NewImage(IndividualImageType, 2, "TrimX,TrimY", "7,9");
    // The type's trim of 4 by 5 is still on at this point, so 7 by 9 proves which one takes
    // precedence.
    own = document->GetImageCropScale(trimmed, {});
    EXPECT_TRUE(own.fit);
    EXPECT_EQ(own.fitWidth, 7);
    EXPECT_EQ(own.fitHeight, 9);
}

TEST_F(ImageRecordsTest, FilesStoredByWindowsClientsKeepTheirNames)
{
    struct Case
    {
        // Backslashes are escaped twice, once for C++ and once for SQL: four in the source become
        // two in the statement and one in the stored path.
        QByteArray path; // SQL literal
        QByteArray file;
        QString expectedFile;
        QString name;
        QString title;
    };
    // The joining separator follows the style of the stored path, whatever system the test runs
    // on: a backslash for drive and share paths, a slash for the others. A path that already ends
    // in a separator gets no second one, and a NULL path leaves the bare file name.
    const Case cases[] = {
        {"'C:\\\\Photos\\\\2024'", "'IMG_7.JPG'", "C:\\Photos\\2024\\IMG_7.JPG", "IMG_7.JPG", "IMG_7"},
        {"'\\\\\\\\server\\\\share\\\\'", "'b.tif'", "\\\\server\\share\\b.tif", "b.tif", "b"},
        {"'/srv/p'", "'c.png'", "/srv/p/c.png", "c.png", "c"},
        {"NULL", "'d.jpeg'", "d.jpeg", "d.jpeg", "d"},
    };
    int number = 1;
    for (const Case& c : cases)
    {
        const ObjectID id = NewImage(IndividualImageType, number++, "Path,Filename", c.path + "," + c.file);
        EXPECT_EQ(document->GetImageFilename(id), c.expectedFile);
        // The list has two entries, picture then mask. The second stays empty when there is no
        // mask, so callers can rely on the positions. The flag decides whether the extension is
        // kept.
        EXPECT_EQ(document->GetImageNames(id, true), (QStringList{c.name, QString()}));
        EXPECT_EQ(document->GetImageNames(id, false), (QStringList{c.title, QString()}));
    }
    const ObjectID masked = NewImage(IndividualImageType, number++, "Path,Filename", "'D:\\\\x','p.JPG'");
    Run("INSERT INTO ImageMasks (ImageID,Filename) VALUES (" + masked.Text().toLatin1() + ",'p.mask.png')");
    EXPECT_EQ(document->GetImageNames(masked, true), (QStringList{"p.JPG", "p.mask.png"}));
    // Just the last extension is dropped, so "p.mask.png" becomes "p.mask".
    EXPECT_EQ(document->GetImageNames(masked, false), (QStringList{"p", "p.mask"}));
}

TEST_F(ImageRecordsTest, TheTypesTrimComesFromTheJobsTrimRow)
{
    const ObjectID id = NewImage(GroupImageType, 1, "Scale", "0.9");
    EXPECT_FALSE(document->GetImageCropScale(id, {}).fit);
    Run("INSERT INTO ImageTrims (JobID,ImageType,IsOn,X,Y) VALUES (" + Job() + ",-1,1,5,7)");
    // The row was inserted behind the back of the open document, so a new back end is used to read
    // the job's settings from the database.
    const auto fresh = FreshBackEnd();
    const CropScale trimmed = fresh->GetImageCropScale(id, {});
    EXPECT_TRUE(trimmed.fit);
    EXPECT_EQ(trimmed.fitWidth, 5);
    EXPECT_EQ(trimmed.fitHeight, 7);
    // The scale still comes from the image; the trim row supplies nothing but the fit.
    EXPECT_DOUBLE_EQ(trimmed.scale, 0.9);
}

TEST_F(ImageRecordsTest, LinkedFilesWrittenByWindowsClientsAreFoundInTheImageFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("pictures")));
    QFile file(root.filePath(QStringLiteral("pictures/img_7.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The table is emptied first, so that the temporary folder is the one place to search.
    Run("DELETE FROM Paths");
    // Bound as a parameter, so the temporary path needs no SQL quoting.
    auto insert = connection->Prepare("INSERT INTO Paths (Type,Sequence,Path) VALUES (1,1,?)", 1);
    insert->SetParam(0, sql::Value(root.filePath(QStringLiteral("pictures"))));
    insert->Execute();
    // The folders are loaded into the document; the new row counts from this call on.
    document->LoadJobPaths(false);

    const ObjectID windows =
        NewImage(IndividualImageType, 1, "Path,Filename", "'C:\\Photos\\2024','IMG_7.JPG'");
    const ObjectID share =
        NewImage(IndividualImageType, 2, "Path,Filename", "'\\\\server\\jobs','img_7.JPG'");
    const ObjectID missing = NewImage(IndividualImageType, 3, "Path,Filename", "'C:\\Photos','IMG_8.JPG'");
    // The result carries the spelling on disk. The stored name IMG_7.JPG differs from it in case
    // and must still match.
    const QString found = root.filePath(QStringLiteral("pictures/img_7.jpg"));
    EXPECT_EQ(document->GetImageFilePath(windows), found);
    EXPECT_EQ(document->GetImageFilePath(share), found);
    // No file of this name is in the folder, and the answer is an empty path rather than the
    // stored one.
    EXPECT_TRUE(document->GetImageFilePath(missing).isEmpty());
    EXPECT_TRUE(document->GetImageFilePath(NewImage(IndividualImageType, 4)).isEmpty()) << "not linked";
    // Both the loaded folders and the row are removed, because the temporary directory disappears
    // with this test.
    document->ClearJobPaths();
    Run("DELETE FROM Paths");
}

TEST_F(ImageRecordsTest, PreviewSizeOfAType)
{
    // The options live outside the document, so the size is put to a known value here and set back
    // at the end for later tests.
    GetOptions().SetImageSizeBudget(IndividualImageType, 0);
    EXPECT_EQ(document->GetImagePreviewSize(IndividualImageType), 0);
    // Empties the event list, so the next check sees nothing but what the change itself raises.
    TakeEvents();
    document->ChangeImagePreviewSize(0, IndividualImageType);
    EXPECT_TRUE(TakeEvents().isEmpty()) << "the size it has";
    document->ChangeImagePreviewSize(200, IndividualImageType);
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageDraftSizeChanged"}));
    EXPECT_EQ(document->GetImagePreviewSize(IndividualImageType), 200);
    // The size is kept per type, so the other type stays at 0.
    EXPECT_EQ(document->GetImagePreviewSize(GroupImageType), 0);
    GetOptions().SetImageSizeBudget(IndividualImageType, 0);
}

// Details are the configured fields: some are columns of ImageDetails, others are ImageExtras rows
// found by FieldID. Extras are the rows that carry a FieldName instead. Both kinds share one
// table, so the test mixes them and checks that each row lands on the right side.
TEST_F(ImageRecordsTest, DetailsAndExtras)
{
    const ObjectID id = NewImage(IndividualImageType, 1);
    const QByteArray image = id.Text().toLatin1();
    Run("INSERT INTO ImageDetails (ImageID,Photographer,Taken) VALUES (" + image + ",'Ann','2024-05-06')");
    Run("INSERT INTO ImageExtras (ImageID,FieldID,TextValue) VALUES (" + image + ",401,'left')");
    Run("INSERT INTO ImageExtras (ImageID,FieldID,IntegerValue) VALUES (" + image + ",402,12)");
    // A row for a column field and one for an unknown field are ignored.
    Run("INSERT INTO ImageExtras (ImageID,FieldID,TextValue) VALUES (" + image + ",301,'not me')");
    Run("INSERT INTO ImageExtras (ImageID,FieldID,TextValue) VALUES (" + image + ",999,'nobody')");
    // With no text in the row the integer is used, so the value keeps its integer type VT_I4.
    Run("INSERT INTO ImageExtras (ImageID,FieldName,TextValue,IntegerValue) VALUES (" + image +
        ",'Source',NULL,7)");
    Run("INSERT INTO ImageExtras (ImageID,FieldName) VALUES (" + image + ",'Empty')");
    Run("INSERT INTO ImageExtras (ImageID,FieldName,TextValue) VALUES (" + image + ",'','skipped')");

    // Field 301 is answered by the Photographer column; the ImageExtras row with the same id must
    // not override it.
    EXPECT_EQ(Text(document->GetImageDetail(id, "301")), "Ann");
    EXPECT_EQ(document->GetImageDetail(id, "302").vt, VT_DATE);
    EXPECT_EQ(Text(document->GetImageDetail(id, "401")), "left");
    EXPECT_EQ(Text(document->GetImageDetail(id, "402")), "12");
    // The four are 301, 302, 401 and 402. The row for the unknown field 999 adds nothing.
    EXPECT_EQ(document->GetImageDetails(id).GetCount(), 4);
    const Details extras = document->GetImageExtras(id);
    // "Source" and "Empty" remain: the row with an empty name is skipped, while a named row
    // without a value is kept and holds VT_EMPTY.
    ASSERT_EQ(extras.fields.GetCount(), 2);
    EXPECT_EQ(extras.fields.GetAt(0).name, "Source");
    EXPECT_EQ(extras.fields.GetAt(0).scope, 2);
    EXPECT_EQ(extras.values.GetValue("Source").vt, VT_I4);
    EXPECT_EQ(extras.fields.GetAt(1).name, "Empty");
    EXPECT_EQ(extras.values.GetValue("Empty").vt, VT_EMPTY);
}

TEST_F(ImageRecordsTest, ChromaKeyColumnsArePackedText)
{
    const QByteArray settings("Primatte 3 0.25 0.5 [mode=rt+]");
    const QByteArray packed = PackKeyerText(settings);
    EXPECT_NE(packed, settings);
    EXPECT_EQ(UnpackKeyerText(packed), settings);
    EXPECT_EQ(PackKeyerText(QByteArray()), QByteArray());
    // The settings text itself contains a plus sign, so this also shows that the text is not
    // merely passed through.
    EXPECT_FALSE(packed.contains('+') || packed.contains('/'));
    // A long settings text that packs far better than 16:1 comes back whole.
    const QByteArray repetitive(200000, 'x');
    // An unpacker that sized its output as a small fixed multiple of the packed length would cut
    // this text short.
    EXPECT_EQ(UnpackKeyerText(PackKeyerText(repetitive)), repetitive);

    struct Case
    {
        const char* what;
        QByteArray isOn;
        // No value stores NULL, which is a different case from an empty text; the last table entry
        // uses one of each.
        std::optional<QByteArray> profile;
        std::optional<QByteArray> opaque;
        bool enabled;
        QByteArray expectedSettings;
        size_t samples;
    };
    // Ten numbers make two samples, so each sample takes five of them.
    const QByteArray samples = PackKeyerText(" 0 1 2 3 4 1 5 6 7 8");
    // A profile that is not in packed form must come back unchanged, as the second case shows.
    const Case cases[] = {
        {"packed profile and samples", "1", PackKeyerText(settings), samples, true, settings, 2},
        {"plain profile text", "0", QByteArray("plain text, not base64!"), std::nullopt, false,
         "plain text, not base64!", 0},
        {"empty opaque text", "1", std::nullopt, QByteArray(""), true, "", 0},
    };
    int number = 1;
    for (const Case& c : cases)
    {
        const ObjectID id = NewImage(IndividualImageType, number++);
        auto insert = connection->Prepare(
            "INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile,Opaque) VALUES (?,?,?,?)", 4);
        insert->SetParam(0, sql::Value(id.Text()));
        insert->SetParam(1, sql::Value(c.isOn));
        if (c.profile)
            insert->SetParam(2, sql::Value(*c.profile));
        else
            insert->SetParam(2);
        if (c.opaque)
            insert->SetParam(3, sql::Value(*c.opaque));
        else
            insert->SetParam(3);
        insert->Execute();
        const ChromaKey key = document->GetImageChromaKey(id);
        // The insert names no mode column, so 1 is what a row gets without one.
        EXPECT_EQ(key.mode, 1) << c.what;
        EXPECT_EQ(key.enabled, c.enabled) << c.what;
        EXPECT_EQ(key.keyerSettings, c.expectedSettings) << c.what;
        EXPECT_EQ(key.firstSamples.size(), c.samples) << c.what;
    }
    // No row: the outside keyer, off, without samples.
    const ChromaKey none = document->GetImageChromaKey(NewImage(IndividualImageType, number));
    EXPECT_EQ(none.mode, 1);
    EXPECT_FALSE(none.enabled);
    EXPECT_TRUE(none.keyerSettings.isEmpty());
}

TEST_F(ImageRecordsTest, OneHeldRecordStatementAndCachedRecords)
{
    const ObjectID a = NewImage(IndividualImageType, 1);
    const ObjectID b = NewImage(IndividualImageType, 2);
    document->GetImageRecord(a);
    document->GetImageRecord(b);
    // Recognises the record statement by its text, so other prepared statements do not disturb the
    // count.
    const auto isRecordStatement = [](const QByteArray& text)
    { return text.startsWith("SELECT details.") && text.contains("ISNULL(ImageBitmaps.Thumbnail)"); };
    // Two different images were read, so the second could not come from the cache and must have
    // reused the prepared statement.
    EXPECT_EQ(std::count_if(recording->prepared.begin(), recording->prepared.end(), isRecordStatement), 1);
    // Cached: reading again runs nothing.
    recording->Take();
    document->GetImageRecord(a);
    document->IsImageOff(b);
    document->GetImageKey(a);
    EXPECT_TRUE(recording->Take().isEmpty());
    // A changed field list builds the statement anew, with the new columns.
    document->Setup().imageFields.RemoveByKey("302");
    // A new image is needed here, since a and b are answered from the cache and would never reach
    // the statement.
    document->GetImageRecord(NewImage(IndividualImageType, 3));
    EXPECT_EQ(std::count_if(recording->prepared.begin(), recording->prepared.end(), isRecordStatement), 2);
    // Field 302 was the Taken column, so the newest statement must no longer ask for it.
    EXPECT_FALSE(recording->prepared.back().contains("`Taken`"));
}

TEST_F(ImageRecordsTest, FindersAndKeys)
{
    const ObjectID a = NewImage(IndividualImageType, 1, "ImageKey,Filename,ImageGID",
                                "'KEYAAAAA','x.jpg','ABCDEFGHIJKLMNOPQRSTUV'");
    const ObjectID b = NewImage(IndividualImageType, 2, "Name", "'x.jpg'");
    const ObjectID c = NewImage(GroupImageType, 1, "Filename", "'x.jpg'");
    const ObjectID noKey = NewImage(IndividualImageType, 3);
    Run("INSERT INTO Jobs (Name) VALUES ('other')");
    const QByteArray other = QByteArray::number(qlonglong(connection->LastInsertId()));
    Run("INSERT INTO Images (JobID,Type,Number,ImageKey) VALUES (" + other + ",-2,1,'KEYOTHER')");

    EXPECT_EQ(document->FindImageByKey("KEYAAAAA"), a);
    // The search stays within the open job; the InAnyJob variant below finds the same key.
    EXPECT_TRUE(document->FindImageByKey("KEYOTHER").IsEmpty()) << "a key of another job";
    EXPECT_FALSE(document->FindImageByKeyInAnyJob("KEYOTHER").IsEmpty());
    EXPECT_EQ(document->JobOfImage(document->FindImageByKeyInAnyJob("KEYOTHER")), other.toInt());
    EXPECT_TRUE(document->FindImageByKeyInAnyJob("NOSUCHKY").IsEmpty());
    EXPECT_TRUE(document->FindImageByKey("").IsEmpty());
    EXPECT_EQ(document->FindImageByGID("ABCDEFGHIJKLMNOPQRSTUV"), a);
    EXPECT_TRUE(document->FindImageByGID("").IsEmpty());
    // Image b has no Filename, just the Name "x.jpg", and is still found. The group image with the
    // same file name is left out because the type must match as well.
    EXPECT_EQ(document->FindImageByFilename("x.jpg", IndividualImageType), (ObjectIDList{a, b}));
    EXPECT_EQ(document->FindImageByFilename("x.jpg", GroupImageType), (ObjectIDList{c}));
    EXPECT_TRUE(document->FindImageByFilename("y.jpg", IndividualImageType).isEmpty());

    // GIDs: a stored one as it is; none stored: the digest of the id, the same every time and
    // different for every image.
    EXPECT_EQ(document->GetImageGID(a), QByteArray("ABCDEFGHIJKLMNOPQRSTUV"));
    EXPECT_EQ(document->GetImageGID(b), GidToText(b));
    EXPECT_EQ(document->GetImageGID(b), document->GetImageGID(b));
    EXPECT_NE(document->GetImageGID(b), document->GetImageGID(c));
    EXPECT_EQ(document->GetImageGID(b).size(), 22);
    EXPECT_EQ(document->FindImageByGID(GidToText(b)), ObjectID()) << "a derived GID is not stored";

    EXPECT_TRUE(document->GetOrMakeImageKey(noKey).isEmpty());
    // A new key of an image that is not cached leaves the cache alone; it is read afterwards.
    const QString renewed = document->RenewImageKey(b);
    EXPECT_EQ(renewed.size(), 8);
    EXPECT_EQ(document->GetImageKey(b), renewed);
    // A cached one is patched.
    const QString again = document->RenewImageKey(b);
    EXPECT_EQ(document->GetImageKey(b), again);
    // Compared with the table too, so a key that was changed in the cache alone would be noticed.
    EXPECT_EQ(Scalar("SELECT ImageKey FROM Images WHERE ImageID=" + b.Text().toLatin1()), again);
    // Neither the lookups nor the two key renewals announce anything to listeners.
    EXPECT_TRUE(TakeEvents().isEmpty());

    // Operations of job files only.
    EXPECT_FALSE(document->HasImageFolder(a));
    EXPECT_TRUE(document->GetImageFolder(a).IsEmpty());
    EXPECT_TRUE(document->GetFolderLinkedImages(ObjectID("1")).isEmpty());
    EXPECT_FALSE(document->HasFolderImage(ObjectID("1")));
    EXPECT_TRUE(document->GetFolderImage(ObjectID("1")).IsEmpty());
    EXPECT_FALSE(document->IsFolderImage(a));
    EXPECT_TRUE(document->GetFolderForImage(a).IsEmpty());
}

// An image lives in several places at once: its row, the number list of its type and the queue of
// unwritten adjustments. Each is filled before the removal and checked after it.
TEST_F(ImageRecordsTest, RemovingAnImageForgetsItEverywhere)
{
    const ObjectID a = NewImage(IndividualImageType, 1);
    const ObjectID b = NewImage(IndividualImageType, 2);
    const ObjectID c = NewImage(IndividualImageType, 3);
    // Loads the list before the removal, so the later check shows that a list already in memory is
    // corrected.
    EXPECT_EQ(document->GetImageNumber(c), 3);
    document->SetImageMarks(b, 0.1, 0.2, 0.3); // queued, not written
    document->SetImageRotation(b, 15);
    // Marks and rotation of the same image count as one pending entry, not two.
    ASSERT_EQ(document->PendingAdjustmentCount(), 1u);
    TakeEvents();

    document->RemoveImage(b);
    // The order matters to listeners: the first event arrives before the removal is announced as
    // done, and the match event comes between the two.
    EXPECT_EQ(TakeEvents(), (QStringList{"ImageRemovingEvent", "MatchRemovedEvent", "ImageRemovedEvent"}));
    EXPECT_EQ(document->GetImages(IndividualImageType), (ObjectIDList{a, c}));
    // The place moves up from 3 to 2 once b has left the list; the stored Number plays no part in
    // this.
    EXPECT_EQ(document->GetImageNumber(c), 2);
    EXPECT_FALSE(document->ImageExists(b));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Images WHERE ImageID=" + b.Text().toLatin1()), 0);
    // The queued adjustments went with it: a flush writes no row for the image.
    EXPECT_EQ(document->PendingAdjustmentCount(), 0u);
    // Had the queue kept its entry, this flush would try to write marks for an image that no
    // longer exists.
    document->FlushDeferredWrites();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMarks WHERE ImageID=" + b.Text().toLatin1()), 0);
    // An id of another job is not deleted.
    Run("INSERT INTO Jobs (Name) VALUES ('other')");
    const QByteArray other = QByteArray::number(qlonglong(connection->LastInsertId()));
    Run("INSERT INTO Images (JobID,Type,Number) VALUES (" + other + ",-2,1)");
    const QByteArray foreign = QByteArray::number(qlonglong(connection->LastInsertId()));
    // The id is valid on the server but belongs to a different job, so the call must leave the row
    // in place.
    document->RemoveImage(ObjectID(QString::fromLatin1(foreign)));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Images WHERE ImageID=" + foreign), 1);
}

// The order inside the refresh is what counts: dropping the cached data before writing the queue
// would lose the rotation of 40.
TEST_F(ImageRecordsTest, ARefreshWritesTheQueueThenReadsEverythingAgain)
{
    const int32_t job = OpenNewTestJob(*document, *connection, QStringLiteral("refresh"));
    Run("INSERT INTO Images (JobID,Type,Number) VALUES (" + QByteArray::number(job) + ",-2,1)");
    const ObjectID id(QString::number(qlonglong(connection->LastInsertId())));
    document->SetImageRotation(id, 40);
    // Reads the list into memory, so the row inserted next stays unknown to the document until the
    // refresh.
    EXPECT_EQ(document->GetImageCount(IndividualImageType), 1);
    // Number 0 sorts before the first image, so the new row must appear at the front of the
    // refreshed list.
    Run("INSERT INTO Images (JobID,Type,Number,IsOff) VALUES (" + QByteArray::number(job) + ",-2,0,1)");
    const ObjectID added(QString::number(qlonglong(connection->LastInsertId())));
    Run("UPDATE Images SET IsTagged=1 WHERE ImageID=" + id.Text().toLatin1());
    EXPECT_FALSE(document->IsImageTagged(id)) << "cached";
    document->RefreshFile();
    // Read from the table itself, which proves that the queued rotation was written and not just
    // kept in memory.
    EXPECT_EQ(Scalar("SELECT Rotate FROM Images WHERE ImageID=" + id.Text().toLatin1()), "40");
    EXPECT_EQ(document->GetImages(IndividualImageType), (ObjectIDList{added, id}));
    EXPECT_TRUE(document->IsImageTagged(id));
    EXPECT_EQ(document->GetImageRotation(id), 40);
    document->Close();
}

TEST_F(ImageRecordsTest, RemovingCarriesTheFormerNumberInBothImageEvents)
{
    // Collects the number from every ImageEvent. Other events fail the cast and are passed over,
    // so the match event leaves no entry.
    struct Numbers : EventSink
    {
        int OnEvent(EventSource*, const Event* event) override
        {
            if (auto* image = dynamic_cast<const ImageEvent*>(event))
                seen << image->number;
            return 0;
        }
        QList<int> seen;
    } numbers;
    NewImage(IndividualImageType, 1);
    const ObjectID second = NewImage(IndividualImageType, 2);
    document->GetImages(IndividualImageType);
    owner->Connect(&numbers);
    document->RemoveImage(second);
    // The sink is a local object, so it is disconnected before it goes out of scope.
    owner->Disconnect(&numbers);
    // The second event comes after the image has left the list, so its former place 2 has to be
    // remembered from before.
    EXPECT_EQ(numbers.seen, (QList<int>{2, 2}));
}

// An import appends: each image is its row and its pictures in one transaction of four round
// trips, numbered after the type's highest number, and read back the same over a fresh connection.
TEST_F(ImageRecordsTest, AnAppendedImageTakesFourRoundTripsAndTheNextNumber)
{
    // Set here rather than taken as found, because the position is held outside the document.
    GetImageImportPosition().followImages = false;
    // The numbers 7 and 20 tell the possible rules apart: the next number is 8, not 2 as a count
    // would give, and not 21 as the highest of all types would.
    NewImage(IndividualImageType, 7);
    NewImage(GroupImageType, 20);
    // Loads the list now, so that its query is not counted among the round trips of the first
    // import.
    document->GetImages(IndividualImageType);
    recording->Take();
    ObjectIDList added;
    for (int i = 0; i < 3; ++i)
    {
        ImageImportItem item;
        item.bitmap = testsupport::MakeBitmap(8, 6);
        item.name = QStringLiteral("/photos/new.jpg");
        added << document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        // Taking the records also empties them, so each image is counted by itself.
        EXPECT_EQ(recording->Take().size(), 4) << "START, the image row, its pictures, COMMIT";
    }
    // A second connection sees committed data, so a missing COMMIT would show here.
    auto fresh = Connect();
    QStringList numbers;
    for (const ObjectID& id : added)
        numbers << fresh->Execute("SELECT Number FROM Images WHERE ImageID=" + id.Text().toUtf8())
                       ->GetScalar()
                       .ToString();
    EXPECT_EQ(numbers, (QStringList{"8", "9", "10"}));
    // Skips the image inserted with number 7. The document's own list must match what a new back
    // end reads from the server.
    EXPECT_EQ(document->GetImages(IndividualImageType).mid(1), added);
    EXPECT_EQ(FreshBackEnd()->GetImages(IndividualImageType).mid(1), added);
}
} // namespace
