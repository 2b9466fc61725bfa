/*
 * Checks the viewer's start-up from the INI file to the main window without showing one.
 * RunStartUp calls a recorder that notes each step by name, while settings, database and access
 * layer are made by the real functions; the tests then compare the noted order and what the
 * recorder kept. The later tests call the settings reader, the INI look-up and the database opener
 * directly, on files written to a private folder.
 */
#include "folidex/window/StartUp.h"
#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/window/SchoolDatabase.h"
#include "folidex/window/ViewerSettings.h"
#include "folidex/window/tests/WindowTestSupport.h"

#include <wx/confbase.h>

#include <gmock/gmock.h>

#include <stdexcept>
#include <vector>

using fxwtest::Scratch;
using fxwtest::WriteFile;
using testing::ElementsAre;

namespace
{
// Records the steps; the database and the later steps use the real settings and opener.
class RecordingSteps : public StartUpSteps
{
public:
    // `ini` is the file that is read, `base` the folder against which a relative database path in
    // it is resolved.
    RecordingSteps(std::string ini, std::string base) : m_ini(std::move(ini)), m_base(std::move(base)) {}
    std::vector<std::string> steps;
    // Stays empty unless showStartUpError was called, so it can be printed with a failed check.
    std::string error;
    ViewerSettings settings;

    void showSplash() override { steps.push_back("splash"); }
    void setTitle() override { steps.push_back("title"); }
    void initPlatform() override { steps.push_back("platform"); }
    void initLocale() override { steps.push_back("locale"); }
    void seedRandom() override { steps.push_back("random"); }
    void loadSettings(ViewerSettings& s) override
    {
        steps.push_back("settings");
        s = LoadViewerSettings(*OpenViewerIni(m_ini), m_ini, m_base);
        // RunStartUp owns the settings it passes in; the copy lets a test look at them after it
        // has returned.
        settings = s;
    }
    std::shared_ptr<Db> openDatabase(const ViewerSettings& s) override
    {
        steps.push_back("database");
        return OpenSchoolDatabase(s.databaseFolder);
    }
    std::unique_ptr<DbInterface> createDbInterface(const std::shared_ptr<Db>& db,
                                                   const ViewerSettings& s) override
    {
        steps.push_back("access");
        return std::make_unique<DbInterface>(*db, s.imagesFolder, s.templatesFolder, s.graphicsFolder);
    }
    void createMainWindow(const ViewerSettings&, std::unique_ptr<DbInterface> db) override
    {
        steps.push_back("window");
        // Kept here in place of a window, so that the access layer outlives RunStartUp and can
        // still be asked.
        access = std::move(db);
    }
    void sizeAndShowMainWindow() override { steps.push_back("show"); }
    void showStartUpError(const std::string& message) override
    {
        steps.push_back("error");
        error = message;
    }
    // Null until createMainWindow has run.
    std::unique_ptr<DbInterface> access;

private:
    std::string m_ini, m_base;
};
} // namespace

TEST(FolidexStartUp, OpensTheExportInOrderAndResolvesItsPathAgainstTheIniFolder)
{
    Scratch scratch;
    const std::string folder = fxwtest::ExportClasses(scratch);
    if (folder.empty())
        GTEST_SKIP() << "the export's test program is not built in this tree";
    // Started elsewhere: "Path=." still names the INI file's own folder.
    RecordingSteps steps(folder + "/folidex.ini", folder);
    ASSERT_TRUE(RunStartUp(steps)) << steps.error;
    // ElementsAre compares the whole list, so a missing, extra or swapped step fails.
    EXPECT_THAT(steps.steps, ElementsAre("splash", "title", "platform", "locale", "random", "settings",
                                         "database", "access", "window", "show"));
    EXPECT_EQ(steps.settings.databaseFolder, folder);
    EXPECT_EQ(steps.settings.title, "Lincoln 2026");
    EXPECT_DOUBLE_EQ(steps.settings.importAspectRatio, 0.8);
    EXPECT_EQ(steps.settings.imagesFolder, folder + "/images");
    ASSERT_TRUE(steps.access);
    EXPECT_EQ(steps.access->subjectColumns().size(), 8u);
}

TEST(FolidexStartUp, AMissingOrEmptyDatabasePathEndsTheStartUpNamingTheIniFile)
{
    Scratch scratch;
    // No Path key at all, an empty one, and one of blanks only; the title in the second does not
    // make up for the path.
    for (const char* ini :
         {"[Images]\nImportAR=1.5\n", "[Database]\nPath=\nTitle=X\n", "[Database]\nPath=   \n"})
    {
        WriteFile(scratch / "folidex.ini", ini);
        RecordingSteps steps(scratch / "folidex.ini", scratch.path());
        EXPECT_FALSE(RunStartUp(steps));
        // The run ends between "settings" and "database": no opening is tried without a path.
        EXPECT_THAT(steps.steps,
                    ElementsAre("splash", "title", "platform", "locale", "random", "settings", "error"));
        EXPECT_EQ(steps.error, "Database path missing from " + (scratch / "folidex.ini") + "!") << ini;
    }
}

TEST(FolidexStartUp, ADatabaseThatCannotBeOpenedIsShownAndEndsTheStartUp)
{
    Scratch scratch;
    WriteFile(scratch / "folidex.ini", "[Database]\nPath=.\n");
    struct Case
    {
        const char* bytes; // null: no school.db at all
        // Null where only some non-empty message is required, not its exact text.
        const char* message;
    };
    for (const Case& c :
         {Case{nullptr, "Database file not found"}, Case{"not a database, just text", nullptr}})
    {
        // Each case starts without the file; removing one that is not there is no error.
        std::filesystem::remove(scratch / "school.db");
        // 25 characters of text and 4096 of filling make 4121 bytes, so the file is refused for
        // its content, not for being too short for a SQLite header.
        if (c.bytes)
            WriteFile(scratch / "school.db", std::string(c.bytes) + std::string(4096, 'x'));
        RecordingSteps steps(scratch / "folidex.ini", scratch.path());
        EXPECT_FALSE(RunStartUp(steps));
        // "database" is noted before the opening is tried, so it is in the list although the
        // opening fails; "access" must not follow.
        EXPECT_THAT(steps.steps, ElementsAre("splash", "title", "platform", "locale", "random", "settings",
                                             "database", "error"));
        EXPECT_FALSE(steps.error.empty());
        if (c.message)
        {
            EXPECT_EQ(steps.error, c.message);
        }
    }
}

TEST(FolidexSettings, PathTitleAndImportRatioAreReadAsTheViewerAlwaysDid)
{
    Scratch scratch;
    std::filesystem::create_directories(scratch / "viewer");
    std::filesystem::create_directories(scratch / "data");
    struct Case
    {
        std::string ini;
        std::string folder;
        // Without a Title key the expected title is the last part of the database folder, "data"
        // for <scratch>/data.
        const char* title;
        // 0 stands for a missing ratio and for one that is not a number as a whole: "1.5x" gives
        // 0, not 1.5.
        double ratio;
    };
    // Between them the paths are relative with a backslash, absolute with trailing blanks and a
    // tab, "." for the INI folder itself, and relative with a closing slash; the expected folder
    // has neither the blanks nor the slash.
    const Case cases[] = {
        // A Windows-style relative path, with the backslash kept by the reader.
        {"[Database]\r\nPath=..\\data\r\n", scratch / "data", "data", 0},
        {"[Database]\nPath=" + (scratch / "data") + "   \t\n[Images]\nImportAR=1.5\n", scratch / "data",
         "data", 1.5},
        {"[Database]\nPath=.\nTitle=Lincoln 2026\n[Images]\nImportAR=abc\n", scratch / "viewer",
         "Lincoln 2026", 0},
        {"[Database]\nPath=../data/\n[Images]\nImportAR=1.5x\n", scratch / "data", "data", 0},
    };
    for (const Case& c : cases)
    {
        WriteFile(scratch / "viewer/folidex.ini", c.ini);
        const ViewerSettings settings =
            LoadViewerSettings(*OpenViewerIni(scratch / "viewer/folidex.ini"), "ini", scratch / "viewer");
        EXPECT_EQ(settings.databaseFolder, c.folder) << c.ini;
        EXPECT_EQ(settings.title, c.title) << c.ini;
        EXPECT_DOUBLE_EQ(settings.importAspectRatio, c.ratio) << c.ini;
        EXPECT_EQ(settings.imagesFolder, c.folder + "/images");
    }
}

TEST(FolidexSettings, TheIniFileIsTheNamedOneOrTheOneInTheNamedFolderInAnySpelling)
{
    Scratch scratch;
    WriteFile(scratch / "FOLIDEX.INI", "[Database]\nPath=.\n");
    // A folder is given, and the file in it is found although its name is in capitals.
    EXPECT_EQ(ViewerIniPath(scratch.path(), "/opt/folidex"), scratch / "FOLIDEX.INI");
    // No such file exists here; the path still comes back as it was given.
    EXPECT_EQ(ViewerIniPath(scratch / "other.ini", "/opt/folidex"), scratch / "other.ini");
    EXPECT_EQ(ViewerIniPath("", scratch.path()), scratch / "FOLIDEX.INI");
}

TEST(FolidexSchoolDatabase, AnAccessDatabaseIsPreferredOnceItsReaderIsInstalled)
{
    Scratch scratch;
    const std::string folder = fxwtest::ExportClasses(scratch);
    if (folder.empty())
        GTEST_SKIP() << "the export's test program is not built in this tree";
    // The content does not matter, as the opener set below only notes the path.
    WriteFile(folder + "/School.MDB", "access bytes");
    // Without the Access reader the SQLite database beside it opens.
    EXPECT_TRUE(std::dynamic_pointer_cast<SqliteDb>(OpenSchoolDatabase(folder)));
    std::string opened;
    // The opener stays set after this call and holds a reference to the local `opened`.
    SetAccessDbOpener(
        [&opened](const std::string& path) -> std::shared_ptr<Db>
        {
            opened = path;
            throw Db::NotVeltraneDatabaseError();
        });
    // The exception must come through: a failing Access reader does not lead back to the SQLite
    // file beside it.
    EXPECT_THROW(OpenSchoolDatabase(folder), Db::NotVeltraneDatabaseError);
    // The path carries the file's own spelling, capitals included.
    EXPECT_EQ(opened, folder + "/School.MDB");
    // Needed before `opened` goes out of scope, or a later opening in this process could write to
    // it. The checks after the setting are EXPECTs, which go on after a failure, so this line is
    // still reached.
    SetAccessDbOpener(nullptr);
}
