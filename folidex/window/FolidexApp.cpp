#include "folidex/window/FolidexApp.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/ExportFolder.h"
#include "folidex/data/Image.h"
#include "folidex/data/Mdb.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/PendingPicture.h"
#include "folidex/window/SchoolDatabase.h"
#include "folidex/window/SplashScreen.h"
#include "folidex/window/ViewerGlobals.h"
#include "folidex/window/WindowLogInternal.h"

#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <unistd.h>

FolidexApp::FolidexApp() = default;

FolidexApp::~FolidexApp() = default;

bool FolidexApp::OnInit()
{
    RegisterPictureEngine();
    return RunStartUp(*this);
}

void FolidexApp::showSplash()
{
    m_splash = new SplashScreen(ViewerBitmap("IDB_Splash", 0), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT,
                                1500, nullptr, wxID_ANY);
    m_splash->Update();
}

void FolidexApp::setTitle()
{
    SetApplicationTitle(Tr("Student Folidex"));
}

void FolidexApp::initLocale()
{
    std::setlocale(LC_ALL, "");
    {
        // A system without the user's language still runs, in English.
        wxLogNull quiet;
        m_locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
        m_locale.AddCatalog("Folidex");
    }
    ViewerLocale locale;
    locale.translate = [](const char* text)
    { return ToUtf8(wxGetTranslation(wxString::FromUTF8(text), "Folidex")); };
    SetViewerLocale(locale);
    RefreshTextCollation();
}

void FolidexApp::seedRandom()
{
    std::srand(unsigned(std::time(nullptr)));
}

void FolidexApp::LoadSettings(ViewerSettings& settings)
{
    settings = LoadViewerSettings(*m_config, ToUtf8(m_iniFile.GetFullPath()), ToUtf8(m_iniFile.GetPath()));
}

std::shared_ptr<Db> FolidexApp::OpenDatabase(const ViewerSettings& settings)
{
    auto db = std::make_shared<SqliteDb>();
    db->connect(FindExportFolder(settings.databaseFolder).databasePath);
    return db;
}

std::unique_ptr<DbInterface> FolidexApp::createDbInterface(const std::shared_ptr<Db>& db,
                                                           const ViewerSettings& settings)
{
    auto access = std::make_unique<DbInterface>(*db, settings.imagesFolder, settings.templatesFolder,
                                                settings.graphicsFolder);
    // A viewer that ended while it saved a picture left a second name or a temporary file.
    if (dynamic_cast<const SqliteDb*>(db.get()))
    {
        try
        {
            RecoverPictureSaves(*access);
        }
        catch (const std::exception& e)
        {
            pw::DebugLine(kWindowLog, "unfinished picture saves not looked at: %s", e.what());
        }
    }
    return access;
}

void FolidexApp::createMainWindow(const ViewerSettings& settings, std::unique_ptr<DbInterface> db)
{
    m_mainWindow = new MainWindow(settings.title, std::move(db), settings.importAspectRatio);
    SetMainWindowSlot(m_mainWindow);
    if (!m_mainWindow->create())
    {
        // The window destroyed itself: nothing may show it.
        m_mainWindow = nullptr;
        SetMainWindowSlot(nullptr);
        throw std::runtime_error(ToUtf8(Tr("The main window could not be created.")));
    }
}

void FolidexApp::sizeAndShowMainWindow()
{
    const wxDisplay display(0u);
    const wxRect screen = display.GetGeometry();
    if (screen.GetWidth() >= 1024 && screen.GetHeight() >= 768)
        m_mainWindow->SetSize(850, 600);
    else
    {
        // The window's own size may be narrower than its tool bars: it grows to show every tool,
        // as far as the screen goes.
        const wxRect area = display.GetClientArea();
        const wxSize own = m_mainWindow->GetSize();
        const wxSize needed = m_mainWindow->GetBestSize();
        m_mainWindow->SetSize(std::min(std::max(own.GetWidth(), needed.GetWidth()), area.GetWidth()),
                              std::min(own.GetHeight(), area.GetHeight()));
    }
    m_mainWindow->CentreOnScreen(wxBOTH);
    m_mainWindow->Show();
    SetTopWindow(m_mainWindow);
}

void FolidexApp::showStartUpError(const std::string& message)
{
    // The splash stays on top while it waits for a main window that will not come: it goes
    // before the box, which would be hidden under it.
    if (m_splash)
    {
        m_splash->Hide();
        m_splash->Destroy();
        m_splash = nullptr;
    }
    wxMessageBox(FromUtf8(message), ApplicationTitle(), wxOK | wxICON_ERROR);
}

void FolidexAppWin::InitPlatform()
{
    const wxString argument = argc > 1 ? argv[1] : wxString();
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    m_iniFile = wxFileName(FromUtf8(ViewerIniPath(ToUtf8(argument), ToUtf8(program.GetPath()))));
    m_iniFile.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    // Relative paths in the INI file are taken from its own folder.
    if (::chdir(m_iniFile.GetPath().utf8_str()) != 0)
    {
        // The folder is missing: the settings then name no database.
    }
    m_config = OpenViewerIni(ToUtf8(m_iniFile.GetFullPath()));
}

std::shared_ptr<Db> FolidexAppWin::OpenDatabase(const ViewerSettings& settings)
{
    // The Access reader of older exports: their "school.mdb" wins over "school.db", read-only.
    SetAccessDbOpener(OpenAccessSchoolDatabase);
    return OpenSchoolDatabase(settings.databaseFolder);
}
