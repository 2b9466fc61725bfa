// Tests of the image record's archive form: the writer's version choice, each version read
// from bytes, the adjustment fields, refused versions and short streams.
#include "plenwick/document/ImagesList.h"

#include "TestArchiveHelpers.h"
#include "shared/foundation/Archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Appends the eight bytes of v as they lie in memory, with no conversion of byte order. It returns
// the same Bytes, so calls nest from the inside out: F64(F64(F64(b, 0.25), -0.5), 2.0) appends
// 0.25 first and 2.0 last.
Bytes& F64(Bytes& b, double v)
{
    char raw[8];
    std::memcpy(raw, &v, 8);
    b.data.append(raw, 8);
    return b;
}

// The group choice is not something the reader can find out from the bytes, so a caller must pass
// the same value here and to ReadBack.
QByteArray Written(const ImageRecord& record, bool group = false)
{
    return WriteBytes([&](Archive& ar) { WriteImageRecord(ar, record, group); });
}

// Reads into a fresh record, so a field the reader forgets to reset goes unnoticed here.
// ReadsEveryVersionFromBytes fills its record with other values first for that reason.
ImageRecord ReadBack(const QByteArray& bytes, bool group = false)
{
    ImageRecord record;
    ReadBytes(bytes, [&](Archive& ar) { ReadImageRecord(ar, record, group); });
    return record;
}

// Sets nothing that needs a later version, so any rise above 0x0100 in a test comes from the field
// that the test itself changes.
ImageRecord Basic()
{
    ImageRecord record;
    record.id = ObjectID("IMG1");
    record.number = 3;
    record.file = "a.jpg";
    return record;
}

/// The bytes every version begins with, for a record with the given id, number 7, file
/// "a.jpg", crop (0.25, -0.5, 2), no colour correction and the given flags.
Bytes Head(uint16_t schema, const char* id, uint32_t flags = 0)
{
    Bytes b;
    // The 0x0100 at the end belongs to the crop, not to the record: the same two bytes stand
    // before the three doubles of each view crop further down.
    b.u16(schema).id(id).u32(0).u32(7).str("a.jpg").u16(0x0100);
    F64(F64(F64(b, 0.25), -0.5), 2.0);
    // The nested parts come from their own writers, so only the record's own layout is fixed by
    // hand here.
    b.data += WriteBytes([](Archive& ar) { WriteColorCorrect(ar, ColorCorrect()); });
    // With FlagAdjustments among the flags the reader expects the adjustment fields after these
    // bytes, and the caller has to append them.
    b.u32(flags).u32(0);
    b.data += WriteBytes([](Archive& ar) { DetailsValues().Write(ar); });
    b.data += WriteBytes([](Archive& ar) { WriteDetails(ar, Details()); });
    return b;
}
} // namespace

// Each case changes one field of a plain record; the writer must pick the lowest version that
// holds it, and the record must read back to the same bytes with the field kept.
struct SchemaCase
{
    const char* name;
    // Applied to a copy of Basic(), so the cases do not influence each other.
    std::function<void(ImageRecord&)> change;
    uint16_t schema;
    // Looks at the record after it was written and read, not at the one that was changed.
    std::function<bool(const ImageRecord&)> kept;
};

TEST(ImageRecordArchive, WriterChoosesLowestVersionAndRoundTrips)
{
    const std::vector<SchemaCase> cases = {
        {"plain", [](ImageRecord&) {}, 0x0100,
         [](const ImageRecord& r) { return r.key.isEmpty() && r.file == "a.jpg"; }},
        {"hue key on", [](ImageRecord& r) { r.chromaKey.enabled = true; }, 0x0200,
         [](const ImageRecord& r) { return r.chromaKey.enabled; }},
        {"outside keyer with settings",
         [](ImageRecord& r)
         {
             // The settings text is enough to need 0x0200: enabled stays off in this case and the
             // key is still written.
             r.chromaKey.mode = 1;
             r.chromaKey.keyerSettings = "k=1";
         },
         0x0200,
         [](const ImageRecord& r) { return r.chromaKey.mode == 1 && r.chromaKey.keyerSettings == "k=1"; }},
        {"outside keyer without settings",
         [](ImageRecord& r)
         {
             // Mode 1 with no settings text counts as no key at all, even with enabled set. The
             // version stays 0x0100, and both mode and enabled are back at their defaults after
             // reading.
             r.chromaKey.mode = 1;
             r.chromaKey.enabled = true;
         },
         0x0100, [](const ImageRecord& r) { return r.chromaKey == ChromaKey(); }},
        {"rotation", [](ImageRecord& r) { r.rotation = 5; }, 0x0300,
         [](const ImageRecord& r) { return r.rotation == 5; }},
        {"key", [](ImageRecord& r) { r.key = "K7"; }, 0x0400,
         [](const ImageRecord& r) { return r.key == "K7"; }},
        {"view crop", [](ImageRecord& r) { r.viewCropScales[ObjectID("V")] = MakeCropScale(0.1, 0.2, 1.5); },
         0x0500,
         [](const ImageRecord& r)
         { return r.viewCropScales.size() == 1 && r.viewCropScales.at(ObjectID("V")).scale == 1.5; }},
        {"feet mark", [](ImageRecord& r) { r.feet = 0.75; }, 0x0600,
         [](const ImageRecord& r) { return !r.head && r.feet == 0.75 && !r.navel; }},
        {"mask file",
         [](ImageRecord& r)
         {
             // One changed number of each kind, an integer and a double, shows that the settings
             // travel along with the file name.
             r.maskFile = "m.png";
             r.mask.white = 200;
             r.mask.blur = 1.5;
         },
         0x0700,
         [](const ImageRecord& r)
         { return r.maskFile == "m.png" && r.mask.white == 200 && r.mask.blur == 1.5; }},
    };
    for (const SchemaCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageRecord record = Basic();
        c.change(record);
        EXPECT_EQ(ImageRecordSchema(record), c.schema);
        const QByteArray bytes = Written(record);
        // The next check indexes the second byte, so a shorter result has to end the test here.
        ASSERT_GE(bytes.size(), 2);
        // The version is stored low byte first, so its high byte is the second one: 0x0300 lies in
        // the stream as 00 03, and bytes[1] is 3.
        EXPECT_EQ(static_cast<uint8_t>(bytes[1]), c.schema >> 8);
        ImageRecord back = ReadBack(bytes);
        EXPECT_EQ(back.number, 3);
        EXPECT_TRUE(c.kept(back));
        // Comparing the bytes again also catches a change in a field that the case's own check
        // does not look at.
        EXPECT_EQ(Written(back), bytes);
        // Basic() sets no gid, so the text expected here has to follow from the id.
        EXPECT_EQ(back.GetGID(), GidToText(ObjectID("IMG1")));
    }
}

// Each version read from hand-made bytes: the fields it holds, and the defaults of the
// later ones (the record read into starts with other values, which must not survive).
struct VersionCase
{
    uint16_t schema;
    // What follows the bytes of Head() in this version; empty for the versions that add nothing to
    // them.
    QByteArray tail;
    std::function<bool(const ImageRecord&)> check;
};

TEST(ImageRecordArchive, ReadsEveryVersionFromBytes)
{
    // From 0x0200 on this block is part of the stream. Enabled is set so that a block that was
    // skipped would be noticed.
    const QByteArray hueKey = WriteBytes(
        [](Archive& ar)
        {
            ChromaKey k;
            k.enabled = true;
            WriteChromaKey(ar, k);
        });
    // One entry of the view crop list: the view's id, then a crop of x 0.5, y 0 and the given
    // scale.
    const auto crop = [](const char* view, double scale)
    {
        Bytes b;
        b.id(view).u16(0x0100);
        F64(F64(F64(b, 0.5), 0.0), scale);
        return b.data;
    };
    // Each mark is a presence byte, followed by a double only when that byte is 1. The three stand
    // in the order head, feet, navel, 19 bytes in this example.
    const QByteArray marks = []
    {
        Bytes b;
        b.u8(1);
        // The 0 is the missing feet mark, which has no double after it; the 1 announces the navel
        // mark of 0.3.
        F64(b, 0.1).u8(0).u8(1);
        F64(b, 0.3);
        return b.data;
    }();
    const QByteArray maskTail = []
    {
        Bytes b;
        // Three different integers and five different doubles, so that two fields read in the
        // wrong order give unequal settings.
        b.str("m.png").u16(1).u16(2).u16(3);
        for (double v : {0.1, 0.2, 1.1, 4.0, 0.5})
            F64(b, v);
        return b.data;
    }();
    // Each version adds its fields after those of the one before, so the tails are built up from
    // one another.
    const QByteArray upTo3 = hueKey + Bytes().u32(12).data;
    const QByteArray upTo4 = upTo3 + Bytes().str("K1").data;
    // The 2 is the number of crops that follow. V stands before W because the record is written
    // again and compared byte for byte, so the order here has to be the writer's.
    const QByteArray upTo5 = upTo4 + Bytes().u32(2).data + crop("V", 3.0) + crop("W", 0.5);
    const QByteArray upTo6 = upTo5 + marks;

    // Head() gets the id as "A|1", and the record must hold it as "A/1": the bar becomes a slash
    // in reading.
    const auto common = [](const ImageRecord& r)
    {
        return r.id == ObjectID("A/1") && r.number == 7 && r.file == "a.jpg" && r.cropScale.x == 0.25 &&
               r.cropScale.y == -0.5 && r.cropScale.scale == 2.0;
    };
    const auto noMask = [](const ImageRecord& r)
    { return r.maskFile.isEmpty() && r.mask == ImageMaskSettings(); };
    const auto noMarks = [](const ImageRecord& r) { return !r.head && !r.feet && !r.navel; };
    // 0x0150 is accepted and read like 0x0100, with the later fields at their defaults, although
    // the writer does not produce it.
    const std::vector<VersionCase> cases = {
        {0x0100,
         {},
         [&](const ImageRecord& r)
         {
             return r.chromaKey == ChromaKey() && r.rotation == 0 && r.key.isEmpty() &&
                    r.viewCropScales.empty() && noMarks(r) && noMask(r);
         }},
        {0x0150, {}, [&](const ImageRecord& r) { return r.chromaKey == ChromaKey() && r.key.isEmpty(); }},
        {0x0200, hueKey,
         [&](const ImageRecord& r) { return r.chromaKey.enabled && r.rotation == 0 && r.key.isEmpty(); }},
        {0x0300, upTo3,
         [&](const ImageRecord& r)
         { return r.rotation == 12 && r.key.isEmpty() && r.viewCropScales.empty(); }},
        {0x0400, upTo4,
         [&](const ImageRecord& r) { return r.key == "K1" && r.viewCropScales.empty() && noMarks(r); }},
        {0x0500, upTo5,
         [&](const ImageRecord& r)
         {
             return r.viewCropScales.size() == 2 && r.viewCropScales.at(ObjectID("V")).scale == 3.0 &&
                    r.viewCropScales.at(ObjectID("W")).scale == 0.5 && noMarks(r) && noMask(r);
         }},
        {0x0600, upTo6,
         [&](const ImageRecord& r) { return r.head == 0.1 && !r.feet && r.navel == 0.3 && noMask(r); }},
        {0x0700, upTo6 + maskTail,
         [&](const ImageRecord& r)
         {
             // The members are given in the order in which maskTail writes them.
             const ImageMaskSettings m{1, 2, 3, 0.1, 0.2, 1.1, 4.0, 0.5};
             return r.head == 0.1 && r.maskFile == "m.png" && r.mask == m;
         }},
    };
    for (const VersionCase& c : cases)
    {
        SCOPED_TRACE(c.schema);
        ImageRecord record;
        // None of these values may be left after reading a version that does not store the field.
        // For 0x0100, for instance, key must be empty and rotation 0 again.
        record.key = "old";
        record.rotation = 99;
        record.maskFile = "old.png";
        record.mask.white = 1;
        record.head = 5.0;
        // In the 0x0500 case the stream holds a crop for W too, so this entry must give way to the
        // one with scale 0.5; in earlier versions it must disappear.
        record.viewCropScales[ObjectID("W")] = CropScale();
        record.chromaKey.enabled = true;
        record.chromaKey.mode = 1;
        const QByteArray bytes = Head(c.schema, "A|1").data + c.tail;
        ReadBytes(bytes, [&](Archive& a) { ReadImageRecord(a, record, false); });
        EXPECT_TRUE(common(record));
        EXPECT_TRUE(c.check(record));
        // The writer picks the lowest version that holds the record, so one read as 0x0150 would
        // be written as 0x0100 and its bytes would differ.
        if (c.schema != 0x0150)
        {
            EXPECT_EQ(Written(record), Head(c.schema, "A/1").data + c.tail); // the same bytes back
        }
    }
}

TEST(ImageRecordArchive, RefusesUnknownVersionsBeforeChangingTheRecord)
{
    // 0x0250 is refused although 0x0150 can be read, and 0x0701 is refused although it is just one
    // above the highest version written here.
    for (uint16_t schema : {0x0000, 0x0250, 0x0701, 0x0800, 0xFF00})
    {
        SCOPED_TRACE(schema);
        ImageRecord record = Basic();
        // The bytes carry id "X" and number 7, unlike Basic() with "IMG1" and 3, so a reader that
        // stored either of them before checking the version would be caught below.
        const QByteArray bytes = Head(schema, "X").data;
        EXPECT_THROW(ReadBytes(bytes, [&](Archive& ar) { ReadImageRecord(ar, record, false); }),
                     Archive::BadSchema);
        EXPECT_EQ(record.id, ObjectID("IMG1"));
        EXPECT_EQ(record.number, 3);
    }
}

// A full record (group text, adjustments, every late field) cut at each length must give
// EndOfFile, never another failure or a crash.
TEST(ImageRecordArchive, EveryTruncationIsEndOfFile)
{
    ImageRecord record = Basic();
    record.groupText = "row 1";
    record.key = "K";
    record.rotation = -40;
    record.chromaKey.mode = 1;
    // Without this text a key of mode 1 would be left out of the stream, and no cut would fall
    // inside it.
    record.chromaKey.keyerSettings = "abc";
    // One sample puts the reading of the sample list under the cuts as well.
    record.chromaKey.firstSamples.push_back(ChromaKeySample{});
    record.viewCropScales[ObjectID("V")] = CropScale();
    record.head = 0.2;
    record.maskFile = "m.png";
    ImageAdjustments adjustments;
    adjustments.rotation = 1;
    adjustments.sharpen.on = true;
    // Also sets FlagAdjustments, without which the adjustment fields would not be in the bytes.
    record.SetAdjustments(adjustments);
    const QByteArray bytes = Written(record, true);
    // The whole stream must read back first; otherwise the failures below could come from
    // something other than the cut.
    EXPECT_EQ(Written(ReadBack(bytes, true), true), bytes);
    // Starts with an empty stream and stops one byte short of the whole, since the full length
    // reads without an error.
    for (int n = 0; n < bytes.size(); ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_THROW(ReadBack(bytes.left(n), true), Archive::EndOfFile);
    }
}

TEST(ImageRecordArchive, AdjustmentFieldsOnlyWithTheirFlag)
{
    ImageRecord record = Basic();
    // These fields are set directly and the flag stays off, so the writer must pass over them and
    // the bytes equal those of a plain record.
    record.orientation = 2;
    record.flipVertical = 1;
    record.lutBlock = "xyz";
    const QByteArray without = Written(record);
    EXPECT_EQ(without, Written(Basic()));
    EXPECT_EQ(ReadBack(without).GetAdjustments().rotation, 0);

    ImageAdjustments adjustments;
    adjustments.rotation = 3;
    // Just one of the two flips is set, so a mix-up of the axes between storing and reading would
    // show in the checks of flipX and flipY.
    adjustments.flipX = true;
    adjustments.lut.key = "L1";
    adjustments.lut.description = "warm";
    adjustments.sharpen.on = true;
    adjustments.sharpen.kernel = 5;
    adjustments.sharpen.strength = 70;
    record.SetAdjustments(adjustments);
    // The fields are written only with this flag, and the test does not set it itself:
    // SetAdjustments must do so.
    EXPECT_TRUE(record.flags & ImageRecord::FlagAdjustments);
    const ImageAdjustments back = ReadBack(Written(record)).GetAdjustments();
    EXPECT_EQ(back.rotation, 3);
    EXPECT_FALSE(back.flipY);
    EXPECT_TRUE(back.flipX);
    EXPECT_EQ(back.lut.key, "L1");
    EXPECT_EQ(back.lut.description, "warm");
    EXPECT_EQ(back.sharpen, adjustments.sharpen);
}

TEST(ImageRecordArchive, RepeatedViewKeepsTheLastCrop)
{
    Bytes b = Head(0x0500, "A");
    // A stream of version 0x0500 holds the key block even when the key is at its defaults, so it
    // has to be here before the rotation.
    b.data += WriteBytes([](Archive& ar) { WriteChromaKey(ar, ChromaKey()); });
    // Rotation 0, an empty key, and two view crops to follow.
    b.u32(0).str("").u32(2);
    // Both entries name view V: the second, with scale 4, replaces the one with scale 2, and the
    // announced count of two ends as one entry.
    for (double scale : {2.0, 4.0})
    {
        b.id("V").u16(0x0100);
        F64(F64(F64(b, 0.0), 0.0), scale);
    }
    const ImageRecord record = ReadBack(b.data);
    ASSERT_EQ(record.viewCropScales.size(), 1u);
    EXPECT_EQ(record.viewCropScales.at(ObjectID("V")).scale, 4.0);
}

TEST(ImageRecordArchive, BlockLongerThanTheStreamIsEndOfFile)
{
    Bytes b = Head(0x0100, "A", ImageRecord::FlagAdjustments);
    // The last number announces a block of 2,147,483,632 bytes and nothing follows it. It is still
    // positive as a signed 32-bit number, so only a comparison with what the stream holds can
    // refuse it.
    b.u32(0).u8(0).u8(0).u32(0x7FFFFFF0);
    EXPECT_THROW(ReadBack(b.data), Archive::EndOfFile);
}

TEST(ImageRecordArchive, GroupTextIsPartOfTheFormat)
{
    ImageRecord record = Basic();
    record.groupText = "back row";
    const QByteArray group = Written(record, true);
    EXPECT_EQ(ReadBack(group, true).groupText, "back row");
    // Without the group choice the text is dropped silently, and the bytes are those of a record
    // that never had one.
    EXPECT_EQ(Written(record, false), Written(Basic(), false));
    // The reader takes the extra text for the fields that come next, so what fails first depends
    // on the content; the test asks only that something does.
    EXPECT_ANY_THROW(ReadBack(group, false));
}

// A stored LUT of another object type is refused, and the image's other adjustments still
// apply: the picture is used without that LUT, and the stored block is kept as it was.
TEST(ImageRecordArchive, ALutOfAnotherTypeIsLeftOutAndTheOtherAdjustmentsStay)
{
    ImageAdjustments adjustments;
    adjustments.rotation = 1;
    adjustments.lut.key = "L2";
    QByteArray saved;
    // The bytes are appended one at a time because one of them is zero, which would end a plain C
    // string early.
    for (char c : {'\x10', '\x5E', '\xB6', '\x12', '\x1C', '\x17', '\xD3', '\x11', '\xBD', '\x0F', '\x00',
                   '\x80', '\xC8', '\xE4', '\xAF', '\xC3'})
        saved.append(c);
    ASSERT_TRUE(adjustments.lut.SetSavedLut(saved + "table"));
    ImageRecord record = Basic();
    record.SetAdjustments(adjustments);
    // Looked up rather than assumed, so the test does not depend on what the block holds ahead of
    // the saved LUT.
    const int at = record.lutBlock.indexOf(saved);
    ASSERT_GE(at, 0);
    record.lutBlock[at] = '\x11'; // another type id
    const QByteArray block = record.lutBlock;

    // Reading the record does not look into the block, so it succeeds; the LUT is refused only
    // when GetAdjustments is called.
    const ImageRecord back = ReadBack(Written(record));
    ImageAdjustments read;
    ASSERT_NO_THROW(read = back.GetAdjustments());
    EXPECT_EQ(read.rotation, 1);
    EXPECT_FALSE(read.lut.HasLut());
    EXPECT_EQ(back.lutBlock, block);
}
