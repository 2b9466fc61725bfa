// The import settings' registry forms and their load rules.
#include "plenwick/images/import/ImportSettings.h"

#include "platform/win/RegistryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Writes values into a registry store kept in a temporary folder, loads the settings from it and
// checks what they become. Tests either put raw values in by section and name or let one settings
// object save and another load. The folder is declared before the store, which takes its path when
// it is built.
class SettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RegistryStore store{u"Plenwick", dir.path().toStdString()};
};
} // namespace

TEST_F(SettingsTest, StoredValuesOutsideTheirRangesLoadAsTheirDefaults)
{
    // 7 is no valid rotation, and -1 further down tries the other end of the range; both load as
    // 0.
    store.WriteProfileInt(u"Image From Disk", u"Rotate", 7);
    store.WriteProfileInt(u"Sharpen\\ImportFromDisk", u"Kernel", 4);
    store.WriteProfileInt(u"Image Export", u"Type", 2);
    store.WriteProfileInt(u"Image Export", u"Bits", 16);
    ImportFromDiskSettings disk;
    disk.Load(store);
    EXPECT_EQ(disk.rotate, 0);
    EXPECT_EQ(disk.sharpen.kernel, 3);
    EXPECT_EQ(disk.sharpen.strength, 50); // missing: 50, not the 100 of a block never loaded
    EXPECT_TRUE(disk.reference);
    EXPECT_TRUE(disk.keepPath);
    store.WriteProfileInt(u"Image From Disk", u"Rotate", -1);
    disk.Load(store);
    EXPECT_EQ(disk.rotate, 0);
    // The stored type 2 and depth 16 are not accepted either and give way to 10 and 24.
    ImageExportSettings exported;
    exported.Load(store);
    EXPECT_EQ(exported.type, 10);
    EXPECT_EQ(exported.bits, 24);
}

TEST_F(SettingsTest, CreateSubjectIsOnOnlyAtTheFirstStart)
{
    // Nothing is stored yet, so the argument for the first start alone decides the value.
    LoadImagesImportSwitches(store, true);
    EXPECT_TRUE(GetImagesImportSwitches().createSubject);
    LoadImagesImportSwitches(store, false);
    EXPECT_FALSE(GetImagesImportSwitches().createSubject);
    GetImagesImportSwitches().useMasks = true;
    // This also stores createSubject as false, so the later load with a first start no longer
    // turns it on.
    SaveImagesImportSwitches(store);
    GetImagesImportSwitches().useMasks = false;
    LoadImagesImportSwitches(store, true);
    EXPECT_TRUE(GetImagesImportSwitches().useMasks);
    EXPECT_FALSE(GetImagesImportSwitches().createSubject); // stored now
    // The switches are shared by the program, so the changed one is put back for other tests.
    GetImagesImportSwitches().useMasks = false;
}

TEST_F(SettingsTest, TheExportBlockKeepsItsSharpenValuesApartFromTheHotSource)
{
    ImportFromHotSettings hot;
    hot.sharpen.on = true;
    hot.sharpen.strength = 77;
    hot.Save(store);
    // Its sharpen values are left at their defaults. If both blocks wrote to the same place, the
    // save below would overwrite the 77.
    ImageExportSettings exported;
    exported.path = QStringLiteral("/out");
    exported.pathEdit = QStringLiteral("/out");
    // An old value has to be there first, or the check below could not tell removing it from never
    // writing it.
    store.WriteProfileString(u"Image Export", u"PathEdit", u"/old");
    exported.Save(store); // saved at exit after the hot-source block
    ImportFromHotSettings back;
    back.Load(store);
    EXPECT_TRUE(back.sharpen.on);
    EXPECT_EQ(back.sharpen.strength, 77);
    // PathEdit equal to Path is removed.
    EXPECT_EQ(store.GetProfileString(u"Image Export", u"PathEdit", u"none"), u"none");
}
