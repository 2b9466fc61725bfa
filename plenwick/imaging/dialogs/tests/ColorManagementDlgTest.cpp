// The colour-management sheet offscreen: its pages, the "Load..." errors, "Set Default", the one
// Apply of a sheet and the default space given to a job without one.
#include "plenwick/imaging/dialogs/ColorManagementDlg.h"

#include "shared/color/tests/IccBuilder.h"

#include "platform/icm/ColorProfiles.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/TheDocumentImplDefaults.h"
#include "shared/window/testing/WindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <lcms2.h>

#include <map>

namespace
{
// A job back end that is always open and keeps its colour state in memory. Kind 0 means no space
// and -2 a profile of its own. Every attempt to store is logged in stores, including refused ones,
// so a test can check both what was written and how often.
class ColorJob : public CTheDocumentImplDefaults
{
public:
    using CTheDocumentImplDefaults::CTheDocumentImplDefaults;
    bool IsOpen() const override { return true; }
    int GetColorProfileKind(int imageType) const override
    {
        const auto it = kinds.find(imageType);
        return it == kinds.end() ? 0 : it->second;
    }
    bool SetColorProfileKind(int kind, int imageType) override
    {
        stores.push_back("kind " + std::to_string(kind));
        // Refusing these kinds gives the tests a store that fails: a default space of 0 leads
        // here.
        if (kind == 0 || kind == -2)
            return false;
        kinds[imageType] = kind;
        return true;
    }
    bool SetColorProfile(const QString& path, int imageType) override
    {
        stores.push_back("profile " + path.toStdString());
        // Storing a profile changes the kind as well, as later queries for this image type report
        // -2.
        kinds[imageType] = -2;
        return true;
    }
    bool WriteColorProfile(IStream* sink, int) override
    {
        // An empty profile makes the call fail, so a test that wants a job profile must fill
        // embedded as well as set the kind.
        ULONG done = 0;
        return !embedded.empty() && SUCCEEDED(sink->Write(embedded.data(), ULONG(embedded.size()), &done));
    }
    std::map<int, int> kinds;
    std::vector<uint8_t> embedded;
    std::vector<std::string> stores;
};

std::vector<uint8_t> Profile(const char* deviceClass, const char* space, const std::string& description)
{
    IccBuilder b;
    b.deviceClass = deviceClass;
    b.colorSpace = space;
    b.Add("desc", IccBuilder::Desc(description)).Add("cprt", IccBuilder::Text("(c) " + description));
    return b.Build();
}

// Gives each test its own profile folders, default settings and a document with a ColorJob behind
// it, and puts the process-wide state back afterwards.
class ColorManagementDlgTest : public WindowTest
{
protected:
    // The settings are global, so they are copied before the body resets them.
    ColorManagementDlgTest() : m_saved(GetColorManagementSettings())
    {
        m_oldHome = Env("XDG_DATA_HOME");
        m_oldDirs = Env("XDG_DATA_DIRS");
        // Both variables point into the temporary folder, so profiles installed on the machine
        // cannot change the expected lists. The second folder is never created.
        setenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("home")).constData(), 1);
        setenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("sys")).constData(), 1);
        QDir(dir.path()).mkpath("home/icc");
        Write("home/icc/studio.icc", Profile("mntr", "RGB ", "Studio Monitor"));
        Write("home/icc/press.icc", Profile("prtr", "CMYK", "Press")); // not listed
        // The registration has to precede the document, whose constructor names the back end by
        // this id.
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(ColorJob),
                                      [](CTheDocument* d) { return std::make_shared<ColorJob>(d); });
        doc = std::make_unique<CTheDocument>(BackEndJobFile);
        // A borrowed pointer: the document owns the job, so it must not be used after doc is
        // reset.
        job = static_cast<ColorJob*>(doc->GetBackEnd().get());
        GetColorManagementSettings() = ColorManagementSettings();
        main = Host();
    }
    ~ColorManagementDlgTest() override
    {
        // The document goes first, while its back end is still registered; the settings and
        // environment follow.
        doc.reset();
        CTheDocument::UnregisterBackEnds();
        GetColorManagementSettings() = m_saved;
        Restore("XDG_DATA_HOME", m_oldHome);
        Restore("XDG_DATA_DIRS", m_oldDirs);
    }
    static std::optional<std::string> Env(const char* name)
    {
        const char* v = std::getenv(name);
        // Keeps an unset variable apart from an empty one, so that Restore can remove it again
        // instead of leaving it empty.
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& v)
    {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }
    void Write(const QString& name, const std::vector<uint8_t>& bytes)
    {
        // The file is closed when the helper returns, so its bytes are on disk before a sheet
        // reads them. A failed open ends only this helper and is reported as a test failure.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    // Opens a new sheet on the same job and lets pending events run, so that the controls are
    // ready to be checked. The caller owns the sheet.
    std::unique_ptr<CColorManagementDlg> Show()
    {
        auto sheet = std::make_unique<CColorManagementDlg>(main, doc.get());
        sheet->Prepare();
        sheet->show();
        ProcessEvents();
        return sheet;
    }
    static QStringList Names(const CColorManagementBitmapsPpg& page)
    {
        QStringList names;
        // Separators appear as empty strings. An entry with a path but no name is written as the
        // path in angle brackets, so it cannot be mistaken for a separator.
        for (const ColorSpaceEntry& e : page.Rows())
            names << (e.name.isEmpty() && e.id == -2 ? QStringLiteral("<") + e.path + ">" : e.name);
        return names;
    }
    template <class T> static T* Child(QWidget* w, const char* name)
    {
        T* child = w->findChild<T*>(QString::fromLatin1(name));
        // Reports the missing name but still returns null, so the line that uses the result would
        // fail next.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> doc;
    ColorJob* job = nullptr;
    QWidget* main = nullptr;
    ColorManagementSettings m_saved;
    std::optional<std::string> m_oldHome, m_oldDirs;
};
} // namespace

TEST_F(ColorManagementDlgTest, BasicsPageShowsTheSettingsAndEnablesByTheCheckBox)
{
    GetColorManagementSettings().Enabled = false;
    GetColorManagementSettings().Intent = 1; // relative colorimetric: third in the list
    auto sheet = Show();
    auto* enable = Child<QCheckBox>(sheet.get(), "check3300");
    auto* intent = Child<QComboBox>(sheet.get(), "combo3303");
    EXPECT_FALSE(enable->isChecked());
    EXPECT_EQ(intent->currentIndex(), 2);
    EXPECT_FALSE(intent->isEnabled());
    enable->setChecked(true);
    EXPECT_TRUE(intent->isEnabled());
    // Stays disabled even with colour management switched on.
    EXPECT_FALSE(Child<QWidget>(sheet.get(), "radio3302")->isEnabled());
    // List positions and stored values differ: position 1 is stored as 2, just as the stored 1 was
    // shown at position 2.
    intent->setCurrentIndex(1); // saturation
    // Gives the job a space before OK, so the sheet has no reason to assign the default and show
    // its message.
    job->kinds[IndividualImageType] = 3;
    ASSERT_TRUE(sheet->PressOK());
    EXPECT_TRUE(GetColorManagementSettings().Enabled);
    EXPECT_EQ(GetColorManagementSettings().Intent, 2);
    // The Bitmaps page was never shown: the job keeps its space.
    EXPECT_TRUE(job->stores.empty());
    EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
}

TEST_F(ColorManagementDlgTest, BitmapsPageListsTheSpacesTheJobsProfileAndInstalledRgbProfiles)
{
    job->kinds[IndividualImageType] = -2;
    job->embedded = Profile("mntr", "RGB ", "Job Profile");
    auto sheet = Show();
    ASSERT_TRUE(sheet->SetActivePage(1));
    CColorManagementBitmapsPpg& page = sheet->Bitmaps();
    // The job's profile forms a group of its own between separators, which moves the installed
    // profile to position 13. The CMYK profile in the same folder is left out.
    EXPECT_EQ(Names(page),
              (QStringList{"None", "sRGB", "Adobe RGB (1998)", "Apple RGB", "CIE RGB", "ColorMatch RGB",
                           "NTSC (1953)", "EBU (PAL/SECAM)", "SMPTE-C", "Wide Gamut RGB", "", "Job Profile",
                           "", "Studio Monitor", "", "Load..."}));
    EXPECT_EQ(page.Selection(), 11);
    EXPECT_EQ(page.Rows()[13].path, QStringLiteral("studio.icc")); // relative to the colour folder
    EXPECT_EQ(Child<QLabel>(sheet.get(), "static3306")->text(),
              QStringLiteral("This profile is stored in the job file."));
    EXPECT_EQ(Child<QLabel>(sheet.get(), "static3309")->text(), QStringLiteral("(c) Job Profile"));
    EXPECT_FALSE(Child<QPushButton>(sheet.get(), "button3312")->isEnabled());

    // Separators are skipped in the direction of travel.
    page.OnSelChange(9);
    // Position 10 is a separator. Coming from 9 the selection goes on to 11; coming from 11 it
    // goes back to 9.
    page.OnSelChange(10);
    EXPECT_EQ(page.Selection(), 11);
    page.OnSelChange(10);
    EXPECT_EQ(page.Selection(), 9);
}

TEST_F(ColorManagementDlgTest, LoadRefusesBadProfilesAndKeepsTheSelection)
{
    job->kinds[IndividualImageType] = 2;
    Write("elsewhere-cmyk.icc", Profile("prtr", "CMYK", "Press"));
    // Longer than the 128-byte ICC header, so the refusal depends on the contents and not on a
    // file that is too short.
    Write("text.icc", std::vector<uint8_t>(300, 'x'));
    auto sheet = Show();
    ASSERT_TRUE(sheet->SetActivePage(1));
    CColorManagementBitmapsPpg& page = sheet->Bitmaps();
    ASSERT_EQ(page.Selection(), 2);
    // "Load..." is the last row. Refused files add nothing, so the index stays valid throughout
    // the loop.
    const int load = int(page.Rows().size()) - 1;
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"elsewhere-cmyk.icc", "doesn't look like a valid profile for use as an RGB source"},
        {"text.icc", "not a valid ICC color profile"},
        {"gone.icc", "a problem occured accessing that file"},
    };
    for (const auto& c : cases)
    {
        // The answers are queued before the selection changes, because choosing "Load..." opens
        // the file dialog and the message box within that call.
        ui.ExpectChooseFile(true, dir.filePath(c.file));
        ui.ExpectMessageBox(IDOK, c.message);
        page.OnSelChange(load);
        ui.Verify();
        EXPECT_EQ(page.Selection(), 2) << c.file;
    }
    EXPECT_EQ(int(ui.CallsOf("Beep").size()), 3);
    // A cancelled file dialog also restores the selection, without a message or another file being
    // tried.
    ui.ExpectChooseFile(false);
    page.OnSelChange(load);
    EXPECT_EQ(page.Selection(), 2);

    // A good profile from elsewhere is added before "Load..." and selected.
    Write("elsewhere.icc", Profile("scnr", "RGB ", "Scanner"));
    ui.ExpectChooseFile(true, dir.filePath("elsewhere.icc"));
    page.OnSelChange(load);
    // The new entry takes the old position of "Load...", which moves down by one.
    EXPECT_EQ(page.Selection(), load);
    EXPECT_EQ(page.Rows()[size_t(load)].name, QStringLiteral("Scanner"));
    EXPECT_EQ(page.Rows().back().name, QStringLiteral("Load..."));
}

TEST_F(ColorManagementDlgTest, SetDefaultChangesTheSettingsAtOnce)
{
    job->kinds[IndividualImageType] = 2;
    // Differs from the job's space 2, so the button starts out enabled and has something to
    // change.
    GetColorManagementSettings().BitmapSpace = 1;
    auto sheet = Show();
    ASSERT_TRUE(sheet->SetActivePage(1));
    auto* status = Child<QLabel>(sheet.get(), "static3306");
    auto* setDefault = Child<QPushButton>(sheet.get(), "button3312");
    EXPECT_EQ(status->text(),
              QStringLiteral("Click here to make this the default color space for new files."));
    ASSERT_TRUE(setDefault->isEnabled());
    setDefault->click();
    EXPECT_EQ(GetColorManagementSettings().BitmapSpace, 2);
    EXPECT_EQ(status->text(),
              QStringLiteral("This is the default color space that will be assigned to new files."));
    EXPECT_FALSE(setDefault->isEnabled());

    // Without a job profile there is one group less, so the installed profile is at 11 here and
    // not at 13.
    sheet->Bitmaps().OnSelChange(11); // Studio Monitor
    setDefault->click();
    EXPECT_EQ(GetColorManagementSettings().BitmapSpace, -2);
    // A space given by file is stored as -2 plus the file name relative to the colour folder.
    EXPECT_EQ(GetColorManagementSettings().BitmapSpaceIccFile, u"studio.icc");
    sheet->PressCancel();
    EXPECT_EQ(GetColorManagementSettings().BitmapSpace, -2); // kept though cancelled
    EXPECT_TRUE(job->stores.empty());
}

// Both pages have been shown when OK is pressed, yet the job receives a single store, with the
// profile chosen on the second page.
TEST_F(ColorManagementDlgTest, BothPagesApplyOnceFromTheBitmapsPage)
{
    job->kinds[IndividualImageType] = 2;
    auto sheet = Show();
    ASSERT_TRUE(sheet->SetActivePage(1));
    sheet->Bitmaps().OnSelChange(11);
    ASSERT_TRUE(sheet->PressOK());
    ASSERT_EQ(job->stores.size(), 1u);
    EXPECT_NE(job->stores[0].find("profile studio.icc"), std::string::npos);
}

TEST_F(ColorManagementDlgTest, AJobWithoutASpaceGetsTheDefaultWithMessage1808)
{
    GetColorManagementSettings().Enabled = true;
    GetColorManagementSettings().BitmapSpace = 5;
    auto sheet = Show();
    ASSERT_TRUE(sheet->SetActivePage(1));
    // No entry is selected, as the job reports kind 0 for an image type missing from kinds.
    EXPECT_EQ(sheet->Bitmaps().Selection(), -1);
    EXPECT_EQ(Child<QLabel>(sheet.get(), "static3306")->text(),
              QStringLiteral("A color space has not been set for this file."));
    ui.ExpectMessageBox(IDOK, "Default color space has been set in job.");
    ASSERT_TRUE(sheet->PressOK());
    ui.Verify();
    EXPECT_EQ(job->stores, (std::vector<std::string>{"kind 5"}));
    EXPECT_EQ(ui.CallsOf("MessageBox")[0].style & MB_ICONMASK, MB_ICONINFORMATION);

    // A failing store says so with a stop icon.
    job->kinds.clear();
    // ColorJob refuses kind 0, which makes the store fail. PressOK still succeeds: the error is
    // reported but does not hold the sheet open.
    GetColorManagementSettings().BitmapSpace = 0;
    auto second = Show();
    ui.ExpectMessageBox(IDOK, "An error occured writing the color space information to the document.");
    ASSERT_TRUE(second->PressOK());
    ui.Verify();
}

// The monitor profile typed on the Basics page is the screen's profile after OK; a file that is
// no profile is refused with the message and the sheet stays open, the setting unchanged.
TEST_F(ColorManagementDlgTest, TheMonitorProfileTypedIsKeptAndAFileThatIsNoProfileIsRefused)
{
    GetColorManagementSettings().Enabled = true;
    job->kinds[IndividualImageType] = 3; // the job has its space: no default to set
    Write("notes.txt", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    const QString monitor = dir.filePath("monitor.icc");
    // The library's built-in sRGB profile, saved to disk, serves as a valid monitor profile.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, QFile::encodeName(monitor).constData()));
    cmsCloseProfile(srgb);
    {
        auto sheet = Show();
        auto* edit = Child<QLineEdit>(sheet.get(), "edit3304");
        EXPECT_TRUE(edit->text().isEmpty());
        // The edit needs the focus before the simulated typing.
        edit->setFocus();
        TypeText(edit, dir.filePath("notes.txt"));
        ui.ExpectMessageBox(IDOK, QStringLiteral("not a valid ICC color profile"));
        EXPECT_FALSE(sheet->PressOK());
        ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
        EXPECT_TRUE(GetColorManagementSettings().MonitorProfileFile.empty());

        // The refused path is still in the edit, and typing would otherwise add to it.
        edit->clear();
        TypeText(edit, monitor);
        ASSERT_TRUE(sheet->PressOK());
    }
    // The setting is a UTF-16 string and is converted for the comparison. The first sheet is gone
    // by now, so the next one has to take the path from the settings.
    EXPECT_EQ(QString::fromStdU16String(GetColorManagementSettings().MonitorProfileFile), monitor);
    // Shown again, the page holds it.
    auto again = Show();
    EXPECT_EQ(Child<QLineEdit>(again.get(), "edit3304")->text(), monitor);
}
