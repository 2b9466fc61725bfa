#include "platform/win/RegistryStore.h"
#include "plenwick/app/AppEvents.h"
#include "plenwick/app/MainFrame.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/app/settings/Options.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/WindowState.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>

#include <algorithm>

namespace
{
namespace J = JobCommandId;

class ShellTest : public WindowTest
{
protected:
    ShellTest()
    {
        RegistryStore::SetFolderForTesting(profileDir.path().toStdString());
        m_oldOptions = GetOptions();
    }
    ~ShellTest() override
    {
        app.reset();
        GetOptions() = m_oldOptions;
        CTheDocument::UnregisterBackEnds();
        RegistryStore::SetFolderForTesting({});
    }

    void SetJobTypes(int jobTypes)
    {
        RegistryStore::ForApplication(u"Plenwick").WriteProfileInt(u"Settings", u"JobTypes", jobTypes);
    }

    QString MakeJob(const char* name)
    {
        const QString path = jobDir.filePath(QString::fromLatin1(name));
        CTheDocumentZQB job(nullptr);
        EXPECT_TRUE(job.NewFile(path, 0, PropertyMap(), false));
        EXPECT_TRUE(job.Save());
        EXPECT_TRUE(job.Close());
        return path;
    }

    bool Start(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("Plenwick"));
        app = std::make_unique<CVeltraneApp>();
        return app->InitInstance(arguments);
    }

    CMainFrame_School& Frame() { return *app->GetMainFrame(); }

    QTemporaryDir profileDir;
    QTemporaryDir jobDir;
    std::unique_ptr<CVeltraneApp> app;

private:
    Options m_oldOptions;
};

class SwitchRecorder : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* param = dynamic_cast<const CmdLineParamEvent*>(event))
            params.push_back(param->param);
        return 0;
    }
    std::vector<QString> params;
};

TEST_F(ShellTest, StartsOnTheNamedJobInOrderAndSwitchesModesByTheirKeys)
{
    SetJobTypes(1);
    const QString path = MakeJob("Spring.zqb");
    ASSERT_TRUE(Start({path}));
    EXPECT_EQ(app->Trace(),
              (std::vector<QString>{"locale", "screen", "command line", "application names", "load settings",
                                    "random", "document", "main frame", "first job", "switches", "show"}));
    EXPECT_EQ(app->GetDocument()->GetBackEndType(), BackEndJobFile);
    EXPECT_EQ(app->GetDocument()->GetPathName(), path);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Plenwick - Spring.zqb"));
    EXPECT_EQ(Frame().GetCurrentMode(), Mode::Images);
    Frame().activateWindow();
    QApplication::processEvents();

    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int mode;
    };
    const Case cases[] = {
        {Qt::Key_F4, Qt::NoModifier, Mode::Details},  {Qt::Key_F10, Qt::NoModifier, Mode::TemplateDesigner},
        {Qt::Key_F5, Qt::ShiftModifier, Mode::Match}, {Qt::Key_F6, Qt::NoModifier, Mode::Poses},
        {Qt::Key_F5, Qt::NoModifier, Mode::Poses}, // the poses frame has no accelerators
    };
    for (const Case& c : cases)
    {
        SendKey(&Frame(), c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(Frame().GetCurrentMode(), c.mode) << c.key;
        EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Plenwick - Spring.zqb"));
        for (int mode = Mode::Details; mode <= Mode::TemplateDesigner; ++mode)
            EXPECT_EQ(Frame().GetModeFrame(mode)->isVisible(), mode == c.mode) << mode;
    }
}

TEST_F(ShellTest, SwitchModeRebuildsTheMenuAndTheAccelerators)
{
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    auto popupTitles = [this]
    {
        QStringList titles;
        for (const MenuSpecItem& popup : Frame().CurrentMenu())
            titles << popup.text;
        return titles;
    };
    auto keys = [this]
    {
        std::vector<int> commands;
        for (const Accelerator& a : Frame().CurrentAccelerators())
            commands.push_back(a.command);
        return std::count(commands.begin(), commands.end(), ModeCommandId::Poses);
    };
    EXPECT_EQ(popupTitles(), (QStringList{"&File", "Chroma &key", "&Mode", "&Help"}));
    EXPECT_EQ(Frame().menuBar()->actions().size(), 4);
    EXPECT_EQ(keys(), 0);
    ASSERT_TRUE(Frame().SwitchMode(Mode::Match));
    EXPECT_EQ(popupTitles(), (QStringList{"&File", "&Mode", "&Help"}));
    EXPECT_EQ(keys(), 1); // F6 to the poses, in the match frame only
    ASSERT_TRUE(Frame().SwitchMode(Mode::Poses));
    EXPECT_TRUE(Frame().CurrentAccelerators().empty());
    EXPECT_FALSE(Frame().SwitchMode(0));
    EXPECT_FALSE(Frame().SwitchMode(6));
    EXPECT_EQ(Frame().GetCurrentMode(), Mode::Poses);
    // No print set-up, no quick start (its help file does not exist here).
    EXPECT_FALSE(HasMenuCommand(Frame().CurrentMenu().front().popup, ModeCommandId::PrintSetup));
    EXPECT_FALSE(HasMenuCommand(Frame().CurrentMenu().back().popup, ModeCommandId::QuickStart));
    EXPECT_FALSE(Frame().CurrentMenu().back().popup.front().IsSeparator());
}

TEST_F(ShellTest, PruneFileMenuFollowsTheJobTypes)
{
    struct Case
    {
        int jobTypes;
        std::vector<int> kept, removed;
    };
    const std::vector<int> always = {J::FileMerge, J::FileMergeZqb, J::FileMergeSql, 32830, 32841};
    const Case cases[] = {
        {0,
         {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb, 35400},
         {J::FileNewSqlJob, J::FileOpenSqlJob}},
        {1,
         {J::FileNewSqlJob, J::FileOpenSqlJob, 35400},
         {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb}},
        {2, {35400, 35401}, {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb, J::FileNewSqlJob}},
        {3,
         {J::FileNew, J::FileSave, J::FileProperties},
         {J::FileOpenZqbFile, J::FileOpenSqlJob, 35400, 35401}},
    };
    for (const Case& c : cases)
    {
        MenuSpec menu = LoadModeMenu(511);
        PruneFileMenu(menu, c.jobTypes);
        const std::vector<MenuSpecItem>& file = menu.front().popup;
        for (int id : c.kept)
            EXPECT_TRUE(HasMenuCommand(file, id)) << c.jobTypes << " " << id;
        for (int id : c.removed)
            EXPECT_FALSE(HasMenuCommand(file, id)) << c.jobTypes << " " << id;
        for (int id : always)
            EXPECT_FALSE(HasMenuCommand(file, id)) << c.jobTypes << " " << id;
        for (std::size_t i = 0; i < file.size(); ++i)
        {
            EXPECT_FALSE(file[i].isPopup && file[i].popup.empty())
                << c.jobTypes << " " << file[i].text.toStdString();
            if (i + 1 < file.size())
            {
                EXPECT_FALSE(file[i].IsSeparator() && file[i + 1].IsSeparator()) << c.jobTypes << " at " << i;
            }
        }
    }
}

TEST_F(ShellTest, ClosingAsksTheSaveQuestionAndCancelKeepsTheWindow)
{
    SetJobTypes(1);
    const QString path = MakeJob("Autumn.zqb");
    ASSERT_TRUE(Start({path}));
    const QString key = app->GetDocument()->RenewFileKey();
    ASSERT_TRUE(app->GetDocument()->IsModified());

    ui.ExpectMessageBox(IDCANCEL, QStringLiteral("Job file has not been saved. Save it now?"));
    EXPECT_FALSE(Frame().close());
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetDocument()->IsOpen());

    ASSERT_TRUE(Frame().SwitchMode(Mode::Details));
    ui.ExpectMessageBox(IDYES, QStringLiteral("Job file has not been saved. Save it now?"));
    EXPECT_TRUE(Frame().close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_EQ(app->Trace().back(), QStringLiteral("save settings"));
    EXPECT_EQ(app->GetDocument(), nullptr);

    WindowState state;
    state.Load(RegistryStore::ForApplication(u"Plenwick"));
    EXPECT_EQ(state.lastMode, Mode::Details);

    CTheDocumentZQB reopened(nullptr);
    ASSERT_TRUE(reopened.OpenFile(path, 0));
    EXPECT_EQ(reopened.GetFileKey(), key);
}

TEST_F(ShellTest, AJobThatCannotBeOpenedEndsTheProgram)
{
    SetJobTypes(1);
    const QString path = jobDir.filePath(QStringLiteral("broken.zqb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a job file at all");
    file.close();
    ui.ExpectMessageBox(IDOK);
    EXPECT_FALSE(Start({path}));
    EXPECT_EQ(app->Trace().back(), QStringLiteral("first job"));
    EXPECT_FALSE(app->GetDocument()->IsOpen());
}

TEST_F(ShellTest, DatabaseJobTypesReportTheMissingDatabaseAndEndOnlyForDatabaseOnly)
{
    struct Case
    {
        int jobTypes;
        bool starts;
    };
    for (const Case c : {Case{0, true}, Case{2, false}})
    {
        SetJobTypes(c.jobTypes);
        ui.ExpectMessageBox(IDOK, QStringLiteral("Database jobs are not available"));
        EXPECT_EQ(Start({}), c.starts) << c.jobTypes;
        ui.Verify();
        const std::vector<QString>& trace = app->Trace();
        EXPECT_NE(std::find(trace.begin(), trace.end(), QStringLiteral("connect")), trace.end());
        if (c.starts)
        {
            EXPECT_EQ(app->GetDocument()->GetBackEndType(), BackEndJobFile);
            EXPECT_TRUE(app->GetDocument()->IsOpen());
            EXPECT_EQ(Frame().windowTitle().left(11), QStringLiteral("Plenwick - "));
        }
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(ShellTest, SwitchesOfTheCommandLineArriveBeforeTheWindowIsShown)
{
    SetJobTypes(1);
    SwitchRecorder recorder;
    app = std::make_unique<CVeltraneApp>();
    app->Connect(&recorder);
    ASSERT_TRUE(
        app->InitInstance({QStringLiteral("Plenwick"), QStringLiteral("/x"), QStringLiteral("-debug")}));
    EXPECT_EQ(app->GetDocument()->GetPathName(), QString()); // a new untitled job
    EXPECT_EQ(recorder.params, (std::vector<QString>{"x", "debug"}));
    EXPECT_TRUE(app->GetDocument()->IsOpen()); // switches are not job names
    app->Disconnect(&recorder);
}
} // namespace
