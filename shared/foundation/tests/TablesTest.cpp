// The start-up tables and the cell layout and picture fitting arithmetic.
#include "shared/foundation/CellLayout.h"
#include "shared/foundation/StaticTables.h"

#include "shared/foundation/RegKey.h"
#include "shared/foundation/WindowState.h"

#include "platform/win/RegistryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
TEST(StaticTables, ColumnKinds)
{
    const auto& kinds = DetailsColumnKinds();
    // Asserted, not just expected: the lines that follow read entry 14 and mean nothing without
    // it.
    ASSERT_TRUE(kinds.contains(14));
    EXPECT_EQ(kinds[14].name, "Paper orders");
    EXPECT_EQ(kinds[14].toolTip, "The paper orders");
    EXPECT_TRUE(kinds[14].bold);
    EXPECT_FALSE(kinds[14].italic);
    EXPECT_FALSE(kinds.contains(0));
    EXPECT_FALSE(kinds.contains(21));
    EXPECT_EQ(kinds.size(), 20);
    EXPECT_TRUE(kinds[10].italic && kinds[11].italic);
}

TEST(StaticTables, DefaultColumnsShowSevenKinds)
{
    const auto& columns = DefaultDetailsColumns();
    ASSERT_EQ(columns.size(), 15);
    QList<int> shown;
    for (const DetailsColumn& column : columns)
        if (column.shown)
            shown.append(column.kind);
    // Compares the order as well as the choice, since the shown kinds are collected in the order
    // of the table.
    EXPECT_EQ(shown, (QList<int>{1, 2, 3, 10, 11, 12, 13}));
    // A column's place in the table is not its kind: places 8 and 9 hold kinds 20 and 19.
    EXPECT_EQ(columns[8].kind, 20);
    EXPECT_EQ(columns[9].kind, 19);
}

TEST(StaticTables, ReservedKeysBeginWithATab)
{
    // The leading tab keeps reserved keys apart from ordinary ones, so a plain "key" cannot clash
    // with them. The lists are walked by address, which relies on the functions returning
    // references to tables that outlive the loop.
    for (const auto* keys :
         {&FamiliesListReservedKeys(), &FoldersListReservedKeys(), &ItemsListReservedKeys()})
        for (const QString& key : *keys)
            EXPECT_TRUE(key.startsWith('\t')) << key.toStdString();
    EXPECT_FALSE(ItemsListReservedKeys().contains("key"));
    EXPECT_TRUE(ItemsListReservedKeys().contains("\tsort-order"));
    EXPECT_FALSE(FoldersListReservedKeys().contains("\tlabel"));
    EXPECT_FALSE(ItemsListReservedKeys().contains("\tname"));
    EXPECT_EQ(BuiltInValueTokens().size(), 24);
}

TEST(StaticTables, LayoutSizesFromDialogBaseUnits)
{
    // The arguments are the width and height of the dialog base units in pixels. Grid boxes come
    // out odd in both directions, so 8 by 16 and 7 by 15 units both end at 9 by 9.
    DialogLayoutSizes a = ComputeDialogLayoutSizes(8, 16);
    EXPECT_EQ(a.detailsListX, 23);
    EXPECT_EQ(a.detailsListY, 18);
    EXPECT_EQ(a.gridBoxX, 9);
    EXPECT_EQ(a.gridBoxY, 9);
    DialogLayoutSizes b = ComputeDialogLayoutSizes(7, 15);
    EXPECT_EQ(b.gridBoxX, 9); // 8 rounded up to odd
    EXPECT_EQ(b.gridBoxY, 9); // exactly 9, kept
    EXPECT_EQ(b.posesViewY[5], 30);
}

// One picture fitted into one target. `fit` picks the rule under test, and `width` and `height`
// are the picture's size, which may be zero.
struct FitCase
{
    const char* name;
    QRect (*fit)(const QRect&, int, int);
    QRect target;
    int width, height;
    QRect expected;
};

TEST(CellLayout, FittingPicturesIntoTargets)
{
    // Inside, 400 by 300 shrinks to 100 by 75 and the top is (100 - 75) / 2 = 12.5, rounded to 13.
    // Around, it becomes 133 by 100 and the left is -16.5, rounded to -17, so halves go away from
    // zero. A picture with a zero side has no ratio, and the target comes back unchanged.
    const FitCase cases[] = {
        {"inside", FitInside, {0, 0, 100, 100}, 400, 300, {0, 13, 100, 75}},
        {"around", FitAround, {0, 0, 100, 100}, 400, 300, {-17, 0, 133, 100}},
        {"zero width", FitInside, {5, 6, 70, 80}, 0, 300, {5, 6, 70, 80}},
        {"zero height", FitAround, {5, 6, 70, 80}, 10, 0, {5, 6, 70, 80}},
        {"offset target", FitInside, {10, 20, 50, 100}, 100, 100, {10, 45, 50, 50}},
        {"odd difference", FitInside, {0, 0, 11, 10}, 10, 10, {1, 0, 10, 10}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(c.fit(c.target, c.width, c.height), c.expected) << c.name;
    // The size is 7 * 2 by 3 * 2, centred on the target: left (10 - 14) / 2 = -2 and top (10 - 6)
    // / 2 = 2. The result may reach outside the target.
    EXPECT_EQ(ScaleCentred({0, 0, 10, 10}, 2.0f, 7, 3), QRect(-2, 2, 14, 6));
}

TEST(CellLayout, LockedLayoutDerivesAndClampsItsGrid)
{
    CellLayout layout;
    layout.IsLocked = true;
    layout.LockedX = 150;
    layout.LockedY = 100;
    int across = 0, down = 0;
    // A locked layout works out its grid from the area and the locked cell size, not from the
    // stored counts. The result is also written back to NoAcross and NoDown, which the last two
    // checks of this block cover.
    layout.GetGrid({0, 0, 620, 330}, 3, 10, across, down);
    EXPECT_EQ(across, 3);
    EXPECT_EQ(down, 3);
    EXPECT_EQ(layout.NoAcross, 3);
    EXPECT_EQ(layout.NoDown, 3);

    CellLayout single;
    // Without arranging there is a single cell, whatever NoAcross says.
    single.Arrange = false;
    single.NoAcross = 5;
    single.GetGrid({0, 0, 1000, 1000}, 8, 8, across, down);
    EXPECT_EQ(across, 1);
    EXPECT_EQ(down, 1);

    CellLayout empty;
    // Counts below 1 are raised to 1, so that code dividing an area by the grid never divides by
    // zero.
    empty.NoAcross = 0;
    empty.NoDown = -3;
    empty.GetGrid({0, 0, 10, 10}, 4, 4, across, down);
    EXPECT_EQ(across, 1);
    EXPECT_EQ(down, 1);
}

TEST(CellLayout, SavesAndLoadsUnderTheViewPrefix)
{
    QTemporaryDir dir;
    RegistryStore profile(u"Plenwick", dir.path().toStdString());
    CellLayout layout;
    layout.Arrange = false;
    layout.NoAcross = 4;
    layout.IsLocked = true;
    layout.LockedX = 120;
    layout.Save(profile, "Views", "Images");
    // The default 9 tells a stored 0 from a missing value. The value's name is the view prefix
    // followed by the field's name.
    EXPECT_EQ(profile.GetProfileInt(u"Views", u"ImagesArrange", 9), 0u);

    profile.WriteProfileInt(u"Views", u"ImagesIsLocked", 7); // any value but 0 locks
    // Replaces the number that Save wrote by text, to see how Load treats a value of the wrong
    // type.
    profile.WriteProfileString(u"Views", u"ImagesNoDown", u"junk");
    CellLayout back;
    back.Load(profile, "Views", "Images");
    EXPECT_FALSE(back.Arrange);
    EXPECT_EQ(back.NoAcross, 4);
    EXPECT_EQ(back.NoDown, 2); // a value of another type: the current value stays
    EXPECT_TRUE(back.IsLocked);
    EXPECT_EQ(back.LockedX, 120);

    profile.WriteProfileInt(u"Views", u"ImagesArrange", 2); // only 1 arranges
    // Set to true first, so that the false below must come from the loaded 2 and not from a value
    // left alone.
    back.Arrange = true;
    back.Load(profile, "Views", "Images");
    EXPECT_FALSE(back.Arrange);
}

TEST(WindowState, PlacementAndLastModeRoundTrip)
{
    QTemporaryDir dir;
    RegistryStore profile(u"Plenwick", dir.path().toStdString());
    WindowState empty;
    // Set before loading, because Load leaves the mode as it is when the store has none. `found`
    // tells the caller which of the two happened.
    empty.lastMode = 3;
    empty.Load(profile);
    EXPECT_FALSE(empty.found);
    EXPECT_EQ(empty.lastMode, 3); // the default when nothing was saved

    WindowState state;
    // The length is given because the placement is raw bytes: two control bytes and eight letters,
    // without the terminating NUL.
    state.placement = QByteArray("\x01\x02geometry", 10);
    state.lastMode = 4;
    state.Save(profile);
    WindowState back;
    back.Load(profile);
    EXPECT_TRUE(back.found);
    EXPECT_EQ(back.placement, state.placement);
    EXPECT_EQ(back.lastMode, 4);

    // A second store on the same folder while the first is still open, so the placement must have
    // reached the disk during Save and not wait for the first store to close.
    RegistryStore reopened(u"Plenwick", dir.path().toStdString());
    WindowState fromDisk;
    fromDisk.Load(reopened);
    EXPECT_EQ(fromDisk.placement, state.placement);
}
TEST(RegKey, ReadsOnlyWellFormedTextValues)
{
    QTemporaryDir dir;
    RegistryStore store(u"Plenwick", dir.path().toStdString());
    store.WriteProfileString(u"General\\Paths", u"Images", u"/srv/images");
    const DWORD number = 5;
    store.SetValue(u"General\\Paths", u"Count", REG_DWORD, &number, sizeof number);
    // Three bytes cannot be a whole number of 16-bit characters, so the value is malformed
    // although its type is text.
    const char odd[] = {'a', 0, 'b'};
    store.SetValue(u"General\\Paths", u"Odd", REG_SZ, odd, sizeof odd);
    // The size counts bytes: 2 covers the one character and leaves out its terminator. QueryString
    // must still accept it, and the value's type may be REG_EXPAND_SZ as well as REG_SZ.
    store.SetValue(u"General\\Paths", u"Bare", REG_EXPAND_SZ, u"x", 2); // no terminating NUL

    RegKey key;
    QString text = "kept";
    // Querying before a successful Open fails with its own code. The order matters: the key is
    // opened only further down.
    EXPECT_EQ(key.QueryString("Images", text), LONG(ERROR_INVALID_HANDLE));
    EXPECT_EQ(key.Open(store, "General\\Missing"), LONG(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(key.Open(store, "General\\Paths"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(key.QueryString("Images", text), LONG(ERROR_SUCCESS));
    EXPECT_EQ(text, "/srv/images");
    EXPECT_EQ(key.QueryString("Bare", text), LONG(ERROR_SUCCESS));
    EXPECT_EQ(text, "x");
    // Reset so that the last check shows that none of the three failing queries touched the
    // caller's string.
    text = "kept";
    EXPECT_EQ(key.QueryString("Count", text), LONG(ERROR_INVALID_DATA));
    EXPECT_EQ(key.QueryString("Odd", text), LONG(ERROR_INVALID_DATA));
    EXPECT_EQ(key.QueryString("None", text), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(text, "kept");
}
} // namespace
