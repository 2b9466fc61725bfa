// The "Details Import", "Details Export" and "Details From Images" settings in the profile.
#include "plenwick/exchange/ExportSettings.h"
#include "plenwick/exchange/FromImagesSettings.h"
#include "plenwick/exchange/ImportSettings.h"
#include "plenwick/exchange/tests/MemoryProfile.h"

#include <gtest/gtest.h>

namespace
{
// Round-trip tests for the import, export and from-images settings and for the export values, each
// run against its own in-memory profile. Most cases fill a settings object, save it, load a second
// object from the same profile and compare the two. They also look at the raw entries, because a
// value that equals its default reads back correctly whether or not its entry was written or
// removed.
const QString kImport = QStringLiteral("Details Import");

TEST(ImportSettings, SavedValuesReadBackAndZeroPartsAreRemoved)
{
    MemoryProfile profile;
    DetailsImportSettings s;
    s.path = QStringLiteral("/rosters/");
    s.fileType = 0;
    s.different = 3;
    s.importChromakey = true;
    s.itemUniqueField = QStringLiteral("{key}");
    // The three parts are from, to and number, so this stores FieldFolder_To as 5, while the zero
    // number leaves no FieldFolder_No entry.
    s.fieldFolder = {1, 5, 0};
    s.fieldMapItem.Set(QStringLiteral("Last name"), {6, 20, 0});
    // Keys() is a separate set of columns beside the named ones, so K1 must come back through
    // Keys() and not through Lookup().
    s.fieldMapItem.Keys()[QStringLiteral("K1")] = {0, 0, 3};
    s.Save(profile);
    EXPECT_EQ(profile.GetProfileInt(kImport, QStringLiteral("FieldFolder_To"), -1), 5);
    EXPECT_FALSE(profile.Has(kImport, QStringLiteral("FieldFolder_No")));
    EXPECT_EQ(profile.GetProfileString(kImport + QStringLiteral("\\FieldMapItem\\Names"),
                                       QStringLiteral("Key1"), {}),
              QStringLiteral("Last name"));

    DetailsImportSettings read;
    read.Load(profile);
    EXPECT_EQ(read.path, s.path);
    EXPECT_EQ(read.fileType, 0);
    EXPECT_EQ(read.different, 3);
    EXPECT_TRUE(read.importChromakey);
    EXPECT_EQ(read.fieldFolder, s.fieldFolder);
    EXPECT_EQ(read.fieldMapItem.Lookup(QStringLiteral("Last name")), (ImportColumn{6, 20, 0}));
    EXPECT_TRUE(read.fieldMapItem.Lookup(QStringLiteral("last name")).IsZero()) << "names compare with case";
    EXPECT_EQ(read.fieldMapItem.Keys()[QStringLiteral("K1")], (ImportColumn{0, 0, 3}));

    // A shorter map removes the entries beyond it.
    read.fieldMapItem.Set(QStringLiteral("Last name"), {});
    read.Save(profile);
    EXPECT_FALSE(profile.Has(kImport + QStringLiteral("\\FieldMapItem\\Names"), QStringLiteral("Key1")));
    EXPECT_FALSE(
        profile.Has(kImport + QStringLiteral("\\FieldMapItem\\Names"), QStringLiteral("Field1_From")));
}

TEST(ImportSettings, ChoicesOutOfRangeBecomeZero)
{
    MemoryProfile profile;
    // 2, -1 and 4 are outside the choices of their entries, and each loads as 0 instead of being
    // clamped to the nearest valid choice.
    profile.WriteProfileInt(kImport, QStringLiteral("FileType"), 2);
    profile.WriteProfileInt(kImport, QStringLiteral("Different"), -1);
    profile.WriteProfileInt(kImport, QStringLiteral("MatchImage"), 4);
    profile.WriteProfileInt(kImport, QStringLiteral("FieldLineBreak"), '|');
    DetailsImportSettings s;
    s.Load(profile);
    EXPECT_EQ(s.fileType, 0);
    EXPECT_EQ(s.different, 0);
    EXPECT_EQ(s.matchImage, 0);
    EXPECT_EQ(s.fieldLineBreak, '|');
    // Emptying the profile first means that a FieldLineBreak entry found afterwards could only
    // have come from Save.
    profile.values.clear();
    s.Save(profile);
    EXPECT_FALSE(profile.Has(kImport, QStringLiteral("FieldLineBreak"))) << "read at start only";
}

TEST(ExportSettings, ColumnListSavesAndForgetsRemovedColumns)
{
    MemoryProfile profile;
    DetailsExportSettings s;
    s.columns.AddToken(QStringLiteral("{name}"), 20);
    // Entries are numbered from 1, so this column is number 2. It has a name but no token, hence
    // no ID2, and its zero length leaves out Length2.
    s.columns.AddField(QStringLiteral("Grade"), 0);
    s.columns.AddEmpty(3);
    s.columns.AddToken(QStringLiteral("{key}"), 0);
    s.columns.AddToken(QStringLiteral("{image:no}"), 5);
    s.utf8TextFiles = true;
    s.Save(profile);
    const QString section = QStringLiteral("Details Export\\FieldMapItem");
    EXPECT_FALSE(profile.Has(section, QStringLiteral("Length2")));
    EXPECT_FALSE(profile.Has(section, QStringLiteral("ID2")));
    DetailsExportSettings read;
    read.Load(profile);
    EXPECT_EQ(read.columns, s.columns);
    EXPECT_TRUE(read.utf8TextFiles);
    // The test never assigns this member, so 4 is its default after a save and a load.
    EXPECT_EQ(read.imageCroppingFormat, 4);

    read.columns.RemoveAll();
    // Five columns become four, so the entries numbered 5 must go while Count drops to 4. The
    // repeated token also shows that duplicate columns are kept.
    for (int i = 0; i < 4; ++i)
        read.columns.AddToken(QStringLiteral("{label}"), 1);
    read.Save(profile);
    for (const char* entry : {"ID5", "Name5", "Length5"})
        EXPECT_FALSE(profile.Has(section, QLatin1String(entry))) << entry;
    EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("Count"), 0), 4);
}

TEST(FromImagesSettings, ValuesReadBack)
{
    MemoryProfile profile;
    DetailsFromImagesSettings s;
    s.useImageTag = true;
    s.imageTagField = QStringLiteral("FIRSTNAME");
    s.Save(profile);
    DetailsFromImagesSettings read;
    read.Load(profile);
    EXPECT_TRUE(read.useImageTag);
    // Only useImageTag was switched on, so its neighbour must stay false after loading.
    EXPECT_FALSE(read.useImageNo);
    EXPECT_EQ(read.imageTagField, QStringLiteral("FIRSTNAME"));
}
} // namespace

#include "plenwick/exchange/ExportValues.h"

namespace
{
TEST(ExportValues, SchoolSettingsComeFromSettingsThenExportAndMigratePoses)
{
    MemoryProfile profile;
    const QString exportSection = QStringLiteral("Export"), settings = QStringLiteral("Settings");
    // Poses and Path exist only in Export, while TrimCx and UseDrafts exist only in Settings, so
    // each checked value shows which section supplied it.
    profile.WriteProfileInt(exportSection, QStringLiteral("Poses"), 1);
    profile.WriteProfileString(exportSection, QStringLiteral("Path"), QStringLiteral("/export"));
    profile.WriteProfileInt(settings, QStringLiteral("TrimCx"), 70000);
    profile.WriteProfileInt(settings, QStringLiteral("UseDrafts"), 1);

    ExportValues values;
    EXPECT_TRUE(values.dosFilenames);
    EXPECT_EQ(values.typeCategory, -1);
    values.Load(profile, exportSection);
    // The order matters: the second load overrides what Settings contains and keeps the Export
    // result for entries it lacks, such as Path.
    values.Load(profile, settings);
    values.LoadTrim(profile);
    EXPECT_EQ(values.whatImages, 1) << "Poses gives the default of WhatImages";
    EXPECT_EQ(values.path, "/export") << "a value only in Export is used";
    EXPECT_TRUE(values.useDrafts);
    // 70000 - 65536 = 4464, the part that fits in 16 bits. TrimCy has no entry, so it keeps its
    // default of 1.
    EXPECT_EQ(values.trimCx, 4464) << "16-bit truncation";
    EXPECT_EQ(values.trimCy, 1);

    // Both sections receive the merged values, so Path now appears in Settings too, and WhatImages
    // replaces Poses.
    values.Save(profile, exportSection);
    values.Save(profile, settings);
    values.SaveTrim(profile);
    for (const QString& section : {exportSection, settings})
    {
        EXPECT_FALSE(profile.Has(section, QStringLiteral("Poses")));
        EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("WhatImages"), -1), 1);
        EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("Path"), {}), "/export");
        EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("DOSFilenames"), -1), 1);
        EXPECT_TRUE(profile.Has(section, QStringLiteral("TitleField_Name")));
    }
    // SaveTrim writes the truncated number back, so the original 70000 is gone from the profile
    // after one load and save.
    EXPECT_EQ(profile.GetProfileInt(settings, QStringLiteral("TrimCx"), 0), 4464);
}
} // namespace
