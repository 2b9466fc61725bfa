/*
 * Checks how settings and the recent file list travel between memory and the profile. One test
 * pins the order of the central load and save lists and runs both against recording hooks. Another
 * runs the program twice on one profile and resets the values in memory between the runs, so that
 * what comes back must have been stored. The rest covers section names and the recent file list,
 * which one object writes and a second one reads.
 */
#include "ShellTestSupport.h"

#include "plenwick/app/PendingModuleSettings.h"
#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/NameCase.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ExportValues.h"
#include "shared/shell/RecentFileList.h"

#include <QDir>

namespace
{
// Reduces the calls to their names, so that a whole list can be compared at once: a missing, extra
// or swapped call fails, and the message prints both lists.
std::vector<std::string> Names(const std::vector<ModuleSettingsCall>& list)
{
    std::vector<std::string> names;
    for (const ModuleSettingsCall& call : list)
        names.push_back(call.name);
    return names;
}

TEST_F(ShellTest, TheCentralListsCallEveryModuleInTheirFixedOrders)
{
    // The comparison is by position, so a module added to the load list needs its name here at the
    // same place.
    EXPECT_EQ(Names(ModuleLoadList()), (std::vector<std::string>{"LoadWindowState",
                                                                 "Options::Load",
                                                                 "LoadColorManagementSettings",
                                                                 "ImageFromDiskSettings::Load",
                                                                 "ImagesFromHotSettings::Load",
                                                                 "LoadImagesImportSettings",
                                                                 "ImageExportSettings::Load",
                                                                 "LoadGraphicsSettings",
                                                                 "LoadDetailsImportSettings",
                                                                 "LoadDetailsExportSettings",
                                                                 "LoadDetailsFromImagesSettings",
                                                                 "LoadDetailsPopulateSettings",
                                                                 "LoadDetailsChangeCaseSettings",
                                                                 "LoadMasksSettings",
                                                                 "LoadBackgroundsSettings",
                                                                 "PathLists::Load",
                                                                 "LoadDesignSizes",
                                                                 "LoadDesignerSettings",
                                                                 "StartDesignFolderWatchers",
                                                                 "RescanDesignCatalogues",
                                                                 "LoadExportSettings",
                                                                 "LoadHeadGuideSettings"}));
    // Follows the load order, with two differences: stopping the watchers stands where loading has
    // the start and the rescan, and the release of the LUT lists comes last with no counterpart in
    // loading.
    EXPECT_EQ(Names(ModuleSaveList()), (std::vector<std::string>{"SaveWindowState",
                                                                 "Options::Save",
                                                                 "SaveColorManagementSettings",
                                                                 "ImageFromDiskSettings::Save",
                                                                 "ImagesFromHotSettings::Save",
                                                                 "SaveImagesImportSettings",
                                                                 "ImageExportSettings::Save",
                                                                 "SaveGraphicsSettings",
                                                                 "SaveDetailsImportSettings",
                                                                 "SaveDetailsExportSettings",
                                                                 "SaveDetailsFromImagesSettings",
                                                                 "SaveDetailsPopulateSettings",
                                                                 "SaveDetailsChangeCaseSettings",
                                                                 "SaveMasksSettings",
                                                                 "SaveBackgroundsSettings",
                                                                 "PathLists::Save",
                                                                 "SaveDesignSizes",
                                                                 "SaveDesignerSettings",
                                                                 "StopDesignFolderWatchers",
                                                                 "SaveExportSettings",
                                                                 "SaveHeadGuideSettings",
                                                                 "ReleaseLutLists"}));
    // The design rows run the catalogues' hooks: watchers, then one rescan that is not full.
    QStringList calls;
    // The third hook uses the comma operator to record the call and then return true. All three
    // capture the local list by reference.
    SetDesignCatalogueHooks({[&] { calls << "start"; }, [&] { calls << "stop"; },
                             [&](bool full) { return calls << (full ? "full rescan" : "rescan"), true; }});
    // Loading accounts for "start" and "rescan", saving for "stop"; no call other than these two
    // may reach the hooks.
    LoadModuleSettings();
    SaveModuleSettings();
    // Takes the hooks out before the list they refer to goes out of scope; a later load or save
    // would otherwise write into a destroyed object.
    SetDesignCatalogueHooks({});
    EXPECT_EQ(calls, (QStringList{"start", "rescan", "stop"}));
}

TEST_F(ShellTest, AFreshProfileStartsFromTheDefaultsAndTheExitWritesEverySection)
{
    // The getters hand out references to shared values, so these are put into a known state before
    // the first run.
    GetMasksSettings() = PictureFolderSettings();
    GetExportValues().trimOn = false;
    GetExportValues().trimCx = GetExportValues().trimCy = 0;
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(GetMasksSettings().path, QString());
    EXPECT_FALSE(GetExportValues().trimOn);
    // Changes made during the run reach the profile at exit only.
    GetMasksSettings().path = QStringLiteral("/studio/masks");
    GetMasksSettings().keepPath = true;
    GetExportValues().trimOn = true;
    GetExportValues().trimCx = 800;
    GetExportValues().trimCy = 1000;
    GetChangeCaseSettings().field = QStringLiteral("LastName");
    // Neither the start nor the assignments above have created the section, which shows that
    // saving is left to the exit.
    EXPECT_FALSE(Profile().KeyExists(u"Masks"));
    app->ExitInstance();
    for (const char16_t* section :
         {u"Settings", u"Window State", u"Color Management", u"Sharpen\\ImportFromDisk",
          u"Sharpen\\ImportFromHot", u"Graphics", u"Details Change Case", u"Masks", u"Backgrounds",
          u"Paths\\Images", u"Head Guide"})
        EXPECT_TRUE(Profile().KeyExists(section)) << QString::fromStdU16String(section).toStdString();
    // The fallbacks 0 and -1 differ from the expected 800 and 3, so a missing key cannot pass for
    // a stored one.
    EXPECT_EQ(Profile().GetProfileInt(u"Settings", u"TrimCx", 0), 800u);
    EXPECT_EQ(Profile().GetProfileInt(u"Settings", u"JobTypes", -1), 3u);

    // Clears the values in memory again. Without this the second start would find the first run's
    // values still there, and the checks below would pass even if nothing had been loaded.
    GetMasksSettings() = PictureFolderSettings();
    GetExportValues().trimOn = false;
    GetExportValues().trimCx = GetExportValues().trimCy = 0;
    GetChangeCaseSettings() = ChangeCaseSettings();
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(GetMasksSettings().path, QStringLiteral("/studio/masks"));
    EXPECT_TRUE(GetMasksSettings().keepPath);
    EXPECT_TRUE(GetExportValues().trimOn);
    EXPECT_EQ(GetExportValues().trimCy, 1000);
    EXPECT_EQ(GetChangeCaseSettings().field, QStringLiteral("LastName"));
}

TEST_F(ShellTest, SharpenSectionsAreNamedAfterTheirOwner)
{
    EXPECT_EQ(SettingsSection(), QStringLiteral("Settings"));
    // The doubled backslash is one character in the string, so the owner's name follows "Sharpen"
    // and a single backslash, the same form the exit test looks up.
    EXPECT_EQ(SharpenSection(QStringLiteral("ImportFromDisk")), QStringLiteral("Sharpen\\ImportFromDisk"));
}

TEST_F(ShellTest, TheRecentFileListKeepsFourJobsWithDatabaseReferencesAsTheyAre)
{
    // Relative names such as "a.zqb" are completed from the current directory, which belongs to
    // the whole process. It is moved to the job folder here and put back at the end.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(jobDir.path()));
    struct Case
    {
        // Names in the order they are added, oldest first; the expected list below runs the other
        // way, newest first.
        QStringList added;
        QStringList listed;
    };
    const QString dir = jobDir.path() + QLatin1Char('/');
    // Traced for the third row: after four additions the list is Jones, c, b, a; adding Smith puts
    // it on top and drops a. In the last row w, z, y, x already fill the four places, and adding w
    // again changes nothing.
    const Case cases[] = {
        // The same database job twice: one entry, at the top.
        {{"SQL:Smith:4", "a.zqb", "SQL:Smith:4"}, {"SQL:Smith:4", dir + "a.zqb"}},
        // A job file is made absolute and moved up; names differing in case are two files.
        {{"a.zqb", "b.zqb", dir + "a.zqb", "A.zqb"}, {dir + "A.zqb", dir + "a.zqb", dir + "b.zqb"}},
        // A fifth job drops the oldest; a reference not among the first three pushes the last out.
        {{"a.zqb", "b.zqb", "c.zqb", "SQL:Jones", "SQL:Smith"},
         {"SQL:Smith", "SQL:Jones", dir + "c.zqb", dir + "b.zqb"}},
        {{"SQL:x", "SQL:y", "SQL:z", "SQL:w", "SQL:w"}, {"SQL:w", "SQL:z", "SQL:y", "SQL:x"}},
    };
    for (const Case& c : cases)
    {
        // The predicate tells the list which names are database references, to be kept as given
        // instead of being made absolute.
        CMyRecentFileList list(u"Plenwick", IsDatabaseJobPath);
        for (const QString& name : c.added)
            list.Add(name);
        EXPECT_EQ(list.Entries(), c.listed) << c.added.join(' ').toStdString();
        list.WriteList();
        // Nothing is added to this second list, so its entries can only come from what WriteList
        // stored.
        CMyRecentFileList read(u"Plenwick", IsDatabaseJobPath);
        read.ReadList();
        EXPECT_EQ(read.Entries(), c.listed);
    }
    // Only EXPECT checks stand between the change of directory and this line, so it is reached
    // even when a case fails.
    QDir::setCurrent(cwd);
}
} // namespace
