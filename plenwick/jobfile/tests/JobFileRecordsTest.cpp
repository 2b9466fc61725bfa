// Tests of the job file's root records: exact bytes, version choice and refusals.
#include "plenwick/jobfile/JobFileRecords.h"

#include "shared/foundation/Archive.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint8_t> Bytes(const ArchiveMemory& ar)
{
    return std::vector<uint8_t>(ar.Data(), ar.Data() + ar.Size());
}

ArchiveMemory FromBytes(const std::vector<uint8_t>& bytes)
{
    ArchiveMemory ar;
    ar.Write(bytes.data(), static_cast<int>(bytes.size()));
    ar.Seek(0, 0);
    return ar;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<uint8_t> kMagic = {0x40, 0x7A, 0x71, 0x62, 0x40, 0x00};
const std::vector<uint8_t> kGid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const std::vector<uint8_t> kKeyAndCount = {0x08, 'K',  'E',  'Y', '2', '3', '4', '5', '6', // key
                                           0x03, 0x00, 0x00, 0x00};                        // save count
} // namespace

TEST(JobHeaderTest, WritesMagicVersionGidKeyAndCount)
{
    JobHeader header;
    std::copy(kGid.begin(), kGid.end(), header.gid.begin());
    header.key = QStringLiteral("KEY23456");
    header.saveCount = 3;
    ArchiveMemory ar;
    header.Write(ar);
    const auto expected = Concat({kMagic, {0x00, 0x01}, kGid, {0x00, 0x00}, kKeyAndCount});
    EXPECT_EQ(Bytes(ar), expected);
}

TEST(JobHeaderTest, ReadsBothMajorsAndRefusesOthers)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        JobHeader::ReadResult result;
    };
    const Case cases[] = {
        {"major 1", Concat({kMagic, {0x00, 0x01}, kGid, {0x00, 0x00}, kKeyAndCount}),
         JobHeader::ReadResult::Ok},
        {"major 1 minor", Concat({kMagic, {0x35, 0x01}, kGid, {0x7F, 0x7F}, kKeyAndCount}),
         JobHeader::ReadResult::Ok},
        {"major 2 skips a value", Concat({kMagic, {0x00, 0x02}, {9, 9, 9, 9}, kGid, {0, 0}, kKeyAndCount}),
         JobHeader::ReadResult::Ok},
        {"major 3", Concat({kMagic, {0x00, 0x03}, kGid, {0, 0}, kKeyAndCount}),
         JobHeader::ReadResult::UnknownVersion},
        // No version writes a major of 0: a damaged header, not a newer one.
        {"major 0", Concat({kMagic, {0xFF, 0x00}, kGid, {0, 0}, kKeyAndCount}),
         JobHeader::ReadResult::BadVersion},
        {"magic without zero",
         Concat({{0x40, 0x7A, 0x71, 0x62, 0x40, 0x01}, {0x00, 0x01}, kGid, {0, 0}, kKeyAndCount}),
         JobHeader::ReadResult::BadMagic},
    };
    for (const Case& c : cases)
    {
        ArchiveMemory ar = FromBytes(c.bytes);
        JobHeader header;
        EXPECT_EQ(header.Read(ar), c.result) << c.name;
        if (c.result == JobHeader::ReadResult::Ok)
        {
            EXPECT_EQ(header.key, QStringLiteral("KEY23456")) << c.name;
            EXPECT_EQ(header.saveCount, 3) << c.name;
            EXPECT_EQ(header.gid[15], 16) << c.name;
        }
    }
}

TEST(JobHeaderTest, ShortHeaderIsEndOfFile)
{
    auto bytes = Concat({kMagic, {0x00, 0x01}, kGid, {0x00, 0x00}, kKeyAndCount});
    for (size_t cut : {size_t{3}, size_t{7}, size_t{20}, bytes.size() - 1})
    {
        ArchiveMemory ar =
            FromBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        JobHeader header;
        EXPECT_THROW(header.Read(ar), Archive::EndOfFile) << cut;
    }
}

TEST(JobAttributesTest, WriterChoosesLowestVersionForTheTexts)
{
    struct Case
    {
        const char* text1;
        const char* folder;
        const char* text2;
        const char* text3;
        bool primary;
        uint16_t schema;
    };
    const Case cases[] = {
        {"", "", "", "", false, 0x0100}, {"", "", "", "", true, 0x0101},   {"a", "", "", "", false, 0x0200},
        {"", "f", "", "", true, 0x0201}, {"", "", "b", "", false, 0x0300}, {"a", "", "", "c", true, 0x0301},
    };
    for (const Case& c : cases)
    {
        JobAttributes attributes;
        attributes.text1 = QString::fromLatin1(c.text1);
        attributes.templateFolder = QString::fromLatin1(c.folder);
        attributes.text2 = QString::fromLatin1(c.text2);
        attributes.text3 = QString::fromLatin1(c.text3);
        attributes.primaryIsFirst = c.primary;
        attributes.indexed = true;
        attributes.storedBitmapSize = 300000;
        attributes.previewBitmapSize = 65536;
        EXPECT_EQ(attributes.WrittenSchema(), c.schema);
        ArchiveMemory ar;
        attributes.Write(ar);
        ASSERT_GE(ar.Size(), 2);
        EXPECT_EQ(ar.Data()[0] | (ar.Data()[1] << 8), c.schema);
        ar.Seek(0, 0);
        JobAttributes read;
        read.Read(ar);
        EXPECT_EQ(read.text1, attributes.text1);
        EXPECT_EQ(read.templateFolder, attributes.templateFolder);
        EXPECT_EQ(read.text2, attributes.text2);
        EXPECT_EQ(read.text3, attributes.text3);
        EXPECT_EQ(read.primaryIsFirst, c.primary);
        EXPECT_TRUE(read.indexed);
        EXPECT_EQ(read.storedBitmapSize, 300000u);
        EXPECT_EQ(read.previewBitmapSize, 65536u);
        EXPECT_EQ(ar.Remaining(), 0);
    }
}

TEST(JobAttributesTest, Version1BytesAreTheFlagsBudgetsAndAspectRatios)
{
    JobAttributes attributes;
    attributes.primaryIsFirst = true;
    attributes.storedBitmapSize = 0x01020304;
    attributes.previewBitmapSize = 0x000493E0; // 300,000
    ArchiveMemory ar;
    attributes.Write(ar);
    ArchiveMemory ratios;
    AspectRatios::Write(ratios, attributes.aspectRatios);
    const auto expected =
        Concat({{0x01, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01, 0xE0, 0x93, 0x04, 0x00}, Bytes(ratios)});
    EXPECT_EQ(Bytes(ar), expected);
}

TEST(JobAttributesTest, Version3ReadsPastTheUnusedText)
{
    ArchiveMemory ratios;
    AspectRatios::Write(ratios, AspectRatios());
    const auto bytes = Concat({{0x01, 0x03},
                               {0x01, 'a', 0x01, 'f', 0x01, 'b', 0x01, 'c', 0x03, 'x', 'y', 'z'},
                               {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                               Bytes(ratios)});
    ArchiveMemory ar = FromBytes(bytes);
    JobAttributes read;
    read.Read(ar);
    EXPECT_TRUE(read.primaryIsFirst);
    EXPECT_EQ(read.text3, QStringLiteral("c"));
    EXPECT_TRUE(read.indexed);
}

TEST(JobAttributesTest, UnknownMajorAndShortRecordLeaveAttributesAlone)
{
    JobAttributes attributes;
    attributes.text1 = QStringLiteral("kept");
    ArchiveMemory unknown = FromBytes({0x00, 0x04, 0x00});
    EXPECT_THROW(attributes.Read(unknown), Archive::BadSchema);
    ArchiveMemory shortRecord = FromBytes({0x00, 0x02, 0x01, 'a'});
    EXPECT_THROW(attributes.Read(shortRecord), Archive::EndOfFile);
    EXPECT_EQ(attributes.text1, QStringLiteral("kept"));
}

TEST(JobImageViewsTest, LaterPairOfSameCodeInOtherCaseWins)
{
    ArchiveMemory ar;
    ar.WriteSchema(0x0100);
    ar.WriteValue(int32_t{3});
    const char* codes[] = {"Front", "side", "FRONT"};
    const char* ids[] = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i)
    {
        ar.WriteString(QString::fromLatin1(codes[i]));
        ObjectID::Write(ar, ObjectID(ids[i]));
    }
    ar.Seek(0, 0);
    ImageViewMap views;
    JobImageViews::Read(ar, views);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views.begin()->first, QStringLiteral("FRONT"));
    EXPECT_EQ(views.begin()->second, ObjectID("3"));

    ArchiveMemory written;
    JobImageViews::Write(written, views);
    const std::vector<uint8_t> expected = {0x00, 0x01, 0x02, 0x00, 0x00, 0x00, // schema, count
                                           0x05, 'F',  'R',  'O',  'N',  'T',  0x00, 0x01, 0x01,
                                           '3', // code, id
                                           0x04, 's',  'i',  'd',  'e',  0x00, 0x01, 0x01, '2'};
    EXPECT_EQ(Bytes(written), expected);
}

TEST(JobImageViewsTest, RefusesCountsTheStreamCannotHold)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {{0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},            // negative
        {{0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}},            // two thousand million pairs
        {{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 'a'}}, // one pair, cut short
    };
    for (const Case& c : cases)
    {
        ArchiveMemory ar = FromBytes(c.bytes);
        ImageViewMap views;
        views.emplace(QStringLiteral("old"), ObjectID("9"));
        EXPECT_THROW(JobImageViews::Read(ar, views), Archive::EndOfFile);
        EXPECT_EQ(views.size(), 1u);
    }
    ArchiveMemory wrongMajor = FromBytes({0x00, 0x02, 0x00, 0x00, 0x00, 0x00});
    ImageViewMap views;
    EXPECT_THROW(JobImageViews::Read(wrongMajor, views), Archive::BadSchema);
}

TEST(JobHeightSettingsTest, WritesCodesAsUnitsAndReadsThemBack)
{
    HeightSettings settings{QStringLiteral("H"), QStringLiteral("5'2\""), QString(), QStringLiteral("")};
    ArchiveMemory ar;
    JobHeightSettings::Write(ar, settings);
    const std::vector<uint8_t> expected = {0x00, 0x01, 'H', 0x00, 0x04, '5',
                                           '\'', '2',  '"', 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(ar), expected);
    ar.Seek(0, 0);
    HeightSettings read;
    JobHeightSettings::Read(ar, read);
    EXPECT_EQ(read.code1, QStringLiteral("H"));
    EXPECT_EQ(read.height1, settings.height1);
    EXPECT_TRUE(read.code2.isEmpty());

    ArchiveMemory wrongMajor = FromBytes({0x00, 0x02, 'H', 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_THROW(JobHeightSettings::Read(wrongMajor, read), Archive::BadSchema);
}

TEST(JobUsageTest, RefusesAnotherStreamMajor)
{
    ArchiveMemory ar = FromBytes({0x00, 0x02});
    FileStamp a;
    FileStamp b;
    EXPECT_THROW(JobUsage::Read(ar, a, b), Archive::BadSchema);
}
