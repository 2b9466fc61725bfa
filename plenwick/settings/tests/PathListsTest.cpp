/*
 * Checks how path lists and single folders are written to a settings profile and read back, with
 * an in-memory profile standing in for a real store. A list occupies one section as a Count value
 * plus entries numbered from Path1, and PathLists bundles several such lists with single folder
 * values. The tests save or write raw values first, then compare what is stored or loaded. No
 * profile is shared between tests, so their order does not matter.
 */
#include "plenwick/settings/PathLists.h"

#include "plenwick/settings/tests/MemoryProfileInternal.h"

#include <gtest/gtest.h>

namespace
{
const QString Section = QStringLiteral("Paths\\Images");

TEST(PathLists, ShrinkingListLeavesNoStaleEntries)
{
    MemoryProfile profile;
    SavePathList(profile, {"a", "b", "c", "d", "e"}, Section);
    // The second save is shorter, so Path3 to Path5 have to be removed, not merely left out of
    // Count.
    SavePathList(profile, {"x", "y"}, Section);
    EXPECT_EQ(profile.Get(Section, "Count"), QVariant(2));
    EXPECT_EQ(profile.Get(Section, "Path1"), QVariant("x"));
    EXPECT_EQ(profile.Get(Section, "Path2"), QVariant("y"));
    for (const char* gone : {"Path3", "Path4", "Path5"})
        EXPECT_FALSE(profile.Has(Section, gone)) << gone;
}

TEST(PathLists, LoadReadsCountEntriesWithMissingOnesEmpty)
{
    MemoryProfile profile;
    profile.WriteProfileInt(Section, "Count", 3);
    // Path2 is left out on purpose: it must load as an empty entry, so that "/c" keeps its third
    // place.
    profile.WriteProfileString(Section, "Path1", "/a");
    profile.WriteProfileString(Section, "Path3", "/c");
    // The old entry shows that loading replaces the list instead of appending to it.
    QStringList list{"old"};
    LoadPathList(profile, list, Section);
    EXPECT_EQ(list, (QStringList{"/a", "", "/c"}));

    // The list still holds three entries here, so an empty result proves that a negative count
    // clears it.
    profile.WriteProfileInt(Section, "Count", -4);
    LoadPathList(profile, list, Section);
    EXPECT_TRUE(list.isEmpty());

    // A corrupt count cannot make an unbounded list.
    profile.WriteProfileInt(Section, "Count", 2000000000);
    LoadPathList(profile, list, Section);
    EXPECT_EQ(list.size(), MaxPathListCount);
}

TEST(PathLists, AllListsAndFoldersSurviveSaveAndLoad)
{
    MemoryProfile profile;
    PathLists p;
    p.images = QStringList{"/img/@+", ""};
    p.graphics = QStringList{"/g"};
    p.backgrounds = QStringList{"/b1", "/b2"};
    p.designs = QStringList{"/d"};
    p.jobImages = QStringList{"/job"}; // the job's lists are not stored
    p.designFiles = "/df";
    p.designGraphics = "/dg";
    p.imageMasks = "/m";
    p.cd = "/cd";
    p.Save(profile);
    EXPECT_EQ(profile.Get("Paths\\Backgrounds", "Path2"), QVariant("/b2"));
    EXPECT_EQ(profile.Get("Paths", "Image Masks"), QVariant("/m"));

    PathLists back;
    back.Load(profile);
    EXPECT_EQ(back.images, p.images);
    EXPECT_EQ(back.graphics, p.graphics);
    EXPECT_EQ(back.backgrounds, p.backgrounds);
    EXPECT_EQ(back.designs, p.designs);
    EXPECT_TRUE(back.jobImages.isEmpty());
    EXPECT_EQ(back.designFiles, p.designFiles);
    EXPECT_EQ(back.designGraphics, p.designGraphics);
    EXPECT_EQ(back.imageMasks, p.imageMasks);
    EXPECT_EQ(back.cd, p.cd);
    EXPECT_EQ(back.ImagePaths(false), p.images);
    EXPECT_TRUE(back.ImagePaths(true).isEmpty());
}

TEST(PathLists, EqualityIsOrderedAndCaseSensitive)
{
    EXPECT_TRUE(PathListsEqual({}, {}));
    EXPECT_TRUE(PathListsEqual({"/a", "/b"}, {"/a", "/b"}));
    EXPECT_FALSE(PathListsEqual({"/a", "/b"}, {"/b", "/a"}));
    EXPECT_FALSE(PathListsEqual({"/a"}, {"/A"}));
    // An empty entry at the end still counts: one entry against two is a difference.
    EXPECT_FALSE(PathListsEqual({"/a"}, {"/a", ""}));
}
} // namespace
