// The mask list and its record, the mask settings, and the cache of decoded mask bitmaps.
#include "plenwick/document/Masks.h"
#include "platform/engine/Engine.h"
#include "plenwick/document/MaskImageCache.h"
#include "plenwick/document/tests/TempSettings.h"
#include "plenwick/document/tests/TestArchiveHelpers.h"
#include "plenwick/document/tests/TestErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks the mask list down to its bytes, the saving and loading of the mask settings, and which
// bitmaps the cache keeps. The list tests build archives by hand with Bytes, so they fix the
// layout independently of the writing code. Bad archives go through ReadFailure, which reads them
// into a fresh list and gives the exception's text, or an empty string if nothing was thrown. The
// cache tests work with small capacities and look at what remains after each change.
std::string ReadFailure(const QByteArray& bytes)
{
    Masks list;
    try
    {
        ReadBytes(bytes, [&](Archive& ar) { list.Read(ar); });
    }
    catch (const Archive::Exception& e)
    {
        return e.what();
    }
    return {};
}
} // namespace

TEST(Masks, ListIsWrittenInIdOrderAndReadsBack)
{
    Masks list;
    // The entries are set out of order on purpose of the check: numbers come first by value, so
    // "9" precedes "10", and the letter follows.
    list.Set("10", {"ten", "", 0});
    list.Set("A", {"letter", "src", 7});
    list.Set("9", {"nine", "", 0});
    const QByteArray bytes = WriteBytes([&](Archive& ar) { list.Write(ar); });
    // The layout is a schema and a count, then for each entry its id, its own schema, code,
    // source, value and a closing 32-bit zero.
    const QByteArray expected = Bytes()
                                    .u16(0x0100)
                                    .u32(3)
                                    .id("9")
                                    .u16(0x0100)
                                    .str("nine")
                                    .str("")
                                    .u32(0)
                                    .u32(0)
                                    .id("10")
                                    .u16(0x0100)
                                    .str("ten")
                                    .str("")
                                    .u32(0)
                                    .u32(0)
                                    .id("A")
                                    .u16(0x0100)
                                    .str("letter")
                                    .str("src")
                                    .u32(7)
                                    .u32(0)
                                    .data;
    EXPECT_EQ(bytes, expected);

    Masks back;
    // This entry must be gone afterwards, which shows that Read replaces the content and does not
    // add to it.
    back.Set("old", {"gone", "", 0});
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_FALSE(back.Contains("old"));
    EXPECT_EQ(back.Get("A").source, "src");
    EXPECT_EQ(back.Get("A").value, 7);
}

TEST(Masks, BadRecordsAreRefused)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* failure;
    };
    // The first two cases carry a schema that is refused, for the list and for an entry. The last
    // two stop early: one has two of the value's four bytes, the other lacks the closing 32-bit
    // field.
    const Case cases[] = {
        {"list schema", Bytes().u16(0x0200).u32(0).data, "Masks(162)"},
        {"entry schema", Bytes().u16(0x0100).u32(1).id("m").u16(0x0300).data, "Masks(134)"},
        {"short value", Bytes().u16(0x0100).u32(1).id("m").u16(0x0100).str("c").str("").u16(1).data,
         "End of file"},
        {"missing reserved", Bytes().u16(0x0100).u32(1).id("m").u16(0x0100).str("c").str("").u32(1).data,
         "End of file"},
    };
    // If nothing is thrown, the text is empty and does not contain the expected failure, so the
    // case fails.
    for (const Case& c : cases)
        EXPECT_NE(ReadFailure(c.bytes).find(c.failure), std::string::npos)
            << c.what << ": " << ReadFailure(c.bytes);

    // A negative count reads nothing; a later duplicate replaces the earlier entry.
    Masks list;
    // 0xFFFFFFFF is -1 as a signed 32-bit count.
    ReadBytes(Bytes().u16(0x0100).u32(0xFFFFFFFFu).data, [&](Archive& ar) { list.Read(ar); });
    EXPECT_EQ(list.GetCount(), 0);
    ReadBytes(Bytes()
                  .u16(0x0100)
                  .u32(2)
                  .id("m")
                  .u16(0x0100)
                  .str("first")
                  .str("")
                  .u32(0)
                  .u32(0)
                  .id("m")
                  .u16(0x0100)
                  .str("second")
                  .str("")
                  .u32(0)
                  .u32(0)
                  .data,
              [&](Archive& ar) { list.Read(ar); });
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Get("m").code, "second");
}

// An unknown id gives E_INVALIDARG from both Get and Remove, while asking for the entry at the end
// position gives E_HANDLE.
TEST(Masks, MissingIdsThrow)
{
    Masks list;
    EXPECT_EQ(ErrorOf([&] { list.Get("x"); }), E_INVALIDARG);
    EXPECT_EQ(ErrorOf([&] { list.Remove("x"); }), E_INVALIDARG);
    EXPECT_EQ(ErrorOf([&] { list.EntryAt(list.end()); }), E_HANDLE);
}

using MaskSettingsTest = TempSettings;

TEST_F(MaskSettingsTest, AbsentValuesGiveDefaultsAndSavedOnesReadBack)
{
    // All four fields start away from their defaults, so the checks below pass only if loading
    // sets each of them.
    GetMaskSettings() = MaskSettings{QStringLiteral("x"), false, false, QStringLiteral("y")};
    LoadMaskSettings();
    EXPECT_TRUE(GetMaskSettings().path.isEmpty());
    EXPECT_TRUE(GetMaskSettings().reference);
    EXPECT_TRUE(GetMaskSettings().keepPath);
    EXPECT_TRUE(GetMaskSettings().fromField.isEmpty());

    GetMaskSettings() = MaskSettings{QStringLiteral("/masks"), false, true, QStringLiteral("Mask file")};
    SaveMaskSettings();
    // Memory is reset before loading, so the values checked next can only come from the saved
    // settings.
    GetMaskSettings() = MaskSettings();
    LoadMaskSettings();
    EXPECT_EQ(GetMaskSettings().path, QStringLiteral("/masks"));
    EXPECT_FALSE(GetMaskSettings().reference);
    EXPECT_EQ(GetMaskSettings().fromField, QStringLiteral("Mask file"));
}

TEST(MaskImageCache, FullCacheDropsTheLeastRecentlyUsedEntryEvenWithinOneTick)
{
    MaskImageCache cache(16);
    // All puts come within one millisecond; the cache must still stay at its capacity.
    for (int i = 0; i < 16; ++i)
        cache.Put(QString::number(i), 0, jvxImage::CreateBitmap());
    ASSERT_EQ(cache.Size(), 16u);
    // This use makes "1" the entry unused for longest, so the put of "16" has to drop "1" and keep
    // "0".
    ASSERT_TRUE(cache.Get(QStringLiteral("0"), 0)); // now the most recently used
    cache.Put(QStringLiteral("16"), 0, jvxImage::CreateBitmap());
    EXPECT_EQ(cache.Size(), 16u);
    EXPECT_TRUE(cache.Contains(QStringLiteral("0"), 0));
    EXPECT_FALSE(cache.Contains(QStringLiteral("1"), 0));
    EXPECT_TRUE(cache.Contains(QStringLiteral("16"), 0));
    // These are 83 more new names in varying rotations, and each put must make room for itself.
    for (int i = 17; i < 100; ++i)
        cache.Put(QString::number(i), i % 4, jvxImage::CreateBitmap());
    EXPECT_EQ(cache.Size(), 16u);
}

TEST(MaskImageCache, PutOnACachedKeyReplacesTheBitmapAndRemovesNothing)
{
    MaskImageCache cache(2);
    const BitmapPtr first = jvxImage::CreateBitmap();
    const BitmapPtr second = jvxImage::CreateBitmap();
    cache.Put(QStringLiteral("m"), 0, first);
    cache.Put(QStringLiteral("n"), 0, first);
    // The cache is full at two entries, but the key is already there, so the put must not push out
    // "n".
    cache.Put(QStringLiteral("m"), 0, second);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Get(QStringLiteral("m"), 0).Get(), second.Get());
    EXPECT_EQ(cache.Get(QStringLiteral("n"), 0).Get(), first.Get());
    EXPECT_FALSE(cache.Get(QStringLiteral("M"), 0)); // ids compare by exact text
}

TEST(MaskImageCache, RemoveNameKeepsTheTurnedCopies)
{
    MaskImageCache cache(16);
    for (int rotation = 0; rotation < 4; ++rotation)
        cache.Put(QStringLiteral("m"), rotation, jvxImage::CreateBitmap());
    EXPECT_TRUE(cache.ContainsName(QStringLiteral("m")));
    // The rotation is part of the key. RemoveName and ContainsName concern rotation 0 alone, so
    // the name counts as absent while rotations 1 to 3 are still cached.
    cache.RemoveName(QStringLiteral("m"));
    EXPECT_FALSE(cache.ContainsName(QStringLiteral("m")));
    for (int rotation = 1; rotation < 4; ++rotation)
        EXPECT_TRUE(cache.Contains(QStringLiteral("m"), rotation));
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
}
