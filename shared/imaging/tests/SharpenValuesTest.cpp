/*
 * Checks the sharpening values in their two stored forms, which follow different rules. The
 * archive record is an exact run of eight bytes, and reading it checks marker, schema and length
 * but takes the values as they are. The registry form has separate entries under a section per
 * source, with its own default strength and a check of the kernel. A value written in either form
 * must compare equal when read back.
 */
#include "shared/imaging/SharpenValues.h"

#include "platform/win/RegistryStore.h"
#include "shared/foundation/Archive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Marker 42, schema 0x0100, on, kernel, strength.
TEST(SharpenValues, ArchiveFormIsByteExactAndRoundTrips)
{
    SharpenValues v;
    EXPECT_FALSE(v.on);
    EXPECT_EQ(v.kernel, 3);
    EXPECT_EQ(v.strength, 100);
    v.on = true;
    v.kernel = 7;
    // 260 is 0x0104, so it needs both bytes and shows their order: 04, then 01.
    v.strength = 260;
    ArchiveMemory ar(4000);
    v.Write(ar);
    EXPECT_EQ(std::vector<uint8_t>(ar.Data(), ar.Data() + ar.Size()),
              (std::vector<uint8_t>{42, 0x00, 0x01, 0x01, 0x07, 0x00, 0x04, 0x01}));
    ar.Seek(0, 0);
    SharpenValues back;
    back.Read(ar);
    EXPECT_EQ(back, v);
}

TEST(SharpenValues, BadMarkerSchemaOrLengthIsRefused)
{
    const struct
    {
        std::vector<uint8_t> bytes;
        bool badSchema;
    } cases[] = {
        {{41, 0x00, 0x01, 0x01, 0x03, 0x00, 0x32, 0x00}, true},
        {{42, 0x00, 0x02, 0x01, 0x03, 0x00, 0x32, 0x00}, true},
        {{42, 0x00, 0x01, 0x01, 0x03, 0x00, 0x32}, false},
        {{42, 0x00}, false},
    };
    // Copied per case because ArchiveMemory needs writable bytes.
    for (auto c : cases)
    {
        ArchiveMemory ar(c.bytes.data(), static_cast<int>(c.bytes.size()));
        SharpenValues v;
        if (c.badSchema)
            EXPECT_THROW(v.Read(ar), Archive::BadSchema);
        else
            EXPECT_THROW(v.Read(ar), Archive::EndOfFile);
        // In the seven-byte case the on flag is already readable as 1 before the strength runs
        // out, so Read may not store anything until the whole record is in.
        EXPECT_EQ(v, SharpenValues());
    }
    // Values are taken as they are.
    std::vector<uint8_t> odd = {42, 0x07, 0x01, 0x09, 0x04, 0x00, 0xFF, 0xFF};
    ArchiveMemory ar(odd.data(), static_cast<int>(odd.size()));
    SharpenValues v;
    v.Read(ar);
    EXPECT_TRUE(v.on);
    EXPECT_EQ(v.kernel, 4);
    EXPECT_EQ(v.strength, -1);
}

TEST(SharpenValues, RegistryDefaultsAndKernelCheck)
{
    QTemporaryDir dir;
    RegistryStore store(u"Plenwick", dir.path().toStdString());
    SharpenValues v;
    LoadSharpenValues(store, "ImportFromDisk", v);
    EXPECT_FALSE(v.on);
    EXPECT_EQ(v.kernel, 3);
    EXPECT_EQ(v.strength, 50); // the registry's default, not the record's

    const struct
    {
        int stored;
        int loaded;
    } kernels[] = {{4, 3}, {7, 7}, {5, 5}, {0, 3}, {-3, 3}};
    // Anything but 3, 5 or 7 loads as 3. The stored 0 follows a loaded 5, so the fallback is the
    // fixed value and not the previous one.
    for (const auto& k : kernels)
    {
        store.WriteProfileInt(u"Sharpen\\ImportFromDisk", u"Kernel", k.stored);
        LoadSharpenValues(store, "ImportFromDisk", v);
        EXPECT_EQ(v.kernel, k.loaded) << k.stored;
    }
    v.on = true;
    v.kernel = 7;
    v.strength = 80;
    SaveSharpenValues(store, "ImportFromHot", v);
    EXPECT_EQ(store.GetProfileInt(u"Sharpen\\ImportFromHot", u"On", 0), 1u);
    store.WriteProfileInt(u"Sharpen\\ImportFromHot", u"On", 9); // any non-zero value is on
    SharpenValues back;
    LoadSharpenValues(store, "ImportFromHot", back);
    EXPECT_EQ(back, v);
}

// The tests above write to this section by its literal name, so a change to the format breaks them
// too.
TEST(SharpenValues, SectionName)
{
    EXPECT_EQ(SharpenValuesSection(QStringLiteral("ImportFromDisk")),
              QStringLiteral("Sharpen\\ImportFromDisk"));
}
} // namespace
