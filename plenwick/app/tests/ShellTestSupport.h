// The fixture of the shell's tests: a private profile, job files in a temporary folder, and the
// application object started with the program's arguments.
#pragma once

#include "platform/win/RegistryStore.h"
#include "plenwick/app/MainFrame.h"
#include "plenwick/app/ModuleSettings.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/testing/WindowTest.h"

#include <QTemporaryDir>

#include <algorithm>
#include <memory>

// Swaps process-wide state for the length of one test. The constructor saves the options, the
// window state and the splash picture, and the destructor puts them back once the application
// object is gone, so a test does not inherit what another left in them.
class ShellTest : public WindowTest
{
protected:
    ShellTest()
    {
        // Goes first, so that the set-up steps below already run with the temporary profile folder
        // in place.
        RegistryStore::SetFolderForTesting(profileDir.path().toStdString());
        m_oldOptions = GetOptions();
        m_oldWindowState = ProgramWindowState();
        ProgramWindowState() = WindowState();
        // No splash window unless a test asks for one: its loop would wait for the clock.
        m_oldPicture = CSplashWnd::Picture();
        CSplashWnd::SetPicture(QImage());
    }
    ~ShellTest() override
    {
        if (app && app->GetDocument())
            app->ExitInstance();
        // Destroyed while the temporary profile folder is still set and before the options return,
        // so its destructor cannot disturb the restored state.
        app.reset();
        GetOptions() = m_oldOptions;
        ProgramWindowState() = m_oldWindowState;
        CTheDocument::UnregisterBackEnds();
        CTheDocument::SetDatabaseConnectionCheck({});
        RegistryStore::SetFolderForTesting({});
        CSplashWnd::SetPicture(m_oldPicture);
    }

    static RegistryStore& Profile() { return RegistryStore::ForApplication(u"Plenwick"); }
    void SetJobTypes(int jobTypes) { Profile().WriteProfileInt(u"Settings", u"JobTypes", jobTypes); }

    QString MakeJob(const char* name)
    {
        const QString path = jobDir.filePath(QString::fromLatin1(name));
        CTheDocumentZQB job(nullptr);
        // A failed step is reported but does not stop the helper: the path comes back either way.
        EXPECT_TRUE(job.NewFile(path, 0, PropertyMap(), false));
        EXPECT_TRUE(job.Save());
        EXPECT_TRUE(job.Close());
        return path;
    }

    bool Start(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("Plenwick"));
        if (app && app->GetDocument())
            app->ExitInstance();
        // The new object is built before the assignment destroys the old one, so both exist for a
        // moment.
        app = std::make_unique<CVeltraneApp>();
        return app->InitInstance(arguments);
    }

    bool Traced(const char* step) const
    {
        // Needs an earlier Start, as does Frame: both dereference `app`.
        const std::vector<QString>& trace = app->Trace();
        return std::find(trace.begin(), trace.end(), QString::fromLatin1(step)) != trace.end();
    }

    CMainFrame_School& Frame() { return *app->GetMainFrame(); }

    QTemporaryDir profileDir;
    QTemporaryDir jobDir;
    std::unique_ptr<CVeltraneApp> app;

private:
    Options m_oldOptions;
    WindowState m_oldWindowState;
    QImage m_oldPicture;
};
