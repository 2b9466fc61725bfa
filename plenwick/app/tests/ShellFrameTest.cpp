/*
 * Drives the running program through its main window: the fixture starts it, then the tests send
 * commands, keys and messages to Frame() and check menus, titles, modes, events and message boxes.
 * Where a command would open a window or rescan the designs, a test can hand the frame its own
 * MainFrameServices callbacks and watch them being called. Modal windows hold up the command that
 * opens them, so their answers are queued on a zero timer beforehand. Delays pass through
 * AdvanceTime, with ProcessEvents after it where the outcome is delivered by the event loop. Local
 * event sinks are connected to the application and disconnected before they go out of scope.
 */
#include "ShellTestSupport.h"

#include "plenwick/app/dialogs/OptionsDlg.h"
#include "shared/controls/BusyIndicator.h"
#include "shared/design/Designs.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Clipboard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <functional>
#include <map>

namespace
{
namespace C = ModeCommandId;

// Counts the events that are a DesignsChange, found by dynamic_cast, and passes over others, so
// unrelated events sent by the application do not disturb the number.
class DesignsChangeCounter : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (dynamic_cast<const DesignsChange*>(event))
            ++count;
        return 0;
    }
    int count = 0;
};

class ShellFrameTest : public ShellTest
{
protected:
    void SetUp() override
    {
        // Comes before Start, because the start-up goes by the job types.
        SetJobTypes(3);
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to use
        // Frame() after a failed start.
        ASSERT_TRUE(Start({}));
    }
};

TEST_F(ShellFrameTest, TheProgramsMessagesAndClipboardFormatsAreRegisteredOnce)
{
    const RegisteredIds& ids = ProgramRegisteredIds();
    // Registering a name again gives back the id it already has, so an equal id proves that the
    // program registered exactly this string.
    EXPECT_EQ(ids.bitmapMessage, RegisterWindowMessage(QStringLiteral("VorbelBitmap")));
    EXPECT_EQ(ids.bitmapNoMessage, RegisterWindowMessage(QStringLiteral("VorbelBitmapNo")));
    EXPECT_NE(ids.bitmapMessage, ids.bitmapNoMessage);
    const std::pair<UINT, const char*> formats[] = {{ids.imageIds, "vj_hqe_ImageIDs"},
                                                    {ids.itemIds, "vj_hqe_ItemIDs"},
                                                    {ids.familyIds, "vj_hqe_FamilyIDs"},
                                                    {ids.folderIds, "vj_hqe_FolderIDs"}};
    // Zero is what a failed registration gives. The name is read back from the id, which also
    // catches two formats whose ids were swapped.
    for (const auto& [format, name] : formats)
    {
        EXPECT_NE(format, 0u) << name;
        EXPECT_EQ(GetClipboardFormatName(format), QString::fromLatin1(name));
    }
}

TEST_F(ShellFrameTest, TheCaptureProgramsMessagesReachEveryWindowBelowTheMainWindow)
{
    auto* deep = new MessageRecorder();
    // The recorder hangs under the Images mode's frame and not directly under the main window, so
    // the message has to be passed down through more than one level to reach it.
    deep->Create(QString(), QString(), WS_CHILD, RECT{0, 0, 10, 10}, Frame().GetModeFrame(Mode::Images), 7);
    const UINT message = ProgramRegisteredIds().bitmapNoMessage;
    EXPECT_EQ(SendMessage(&Frame(), message, 12, 0), 0);
    // Exactly one: a window reached by two routes would record the message twice. The size is
    // asserted first because front() on an empty list is undefined.
    ASSERT_EQ(deep->Of({message}).size(), 1u);
    EXPECT_EQ(deep->Of({message}).front().wParam, WPARAM(12));
}

TEST_F(ShellFrameTest, TheStatusBarShowsAPromptThenReadyAgain)
{
    EXPECT_EQ(Frame().statusBar()->currentMessage(), QStringLiteral("Ready"));
    Frame().statusBar()->showMessage(QStringLiteral("Open details screen"));
    EXPECT_EQ(Frame().statusBar()->currentMessage(), QStringLiteral("Open details screen"));
    Frame().statusBar()->clearMessage();
    // A plain QStatusBar would be empty after clearMessage, so the frame itself has to put the
    // idle text back.
    EXPECT_EQ(Frame().statusBar()->currentMessage(), QStringLiteral("Ready"));
    // The mode commands carry their prompts.
    QMenu* modeMenu = nullptr;
    for (QAction* popup : Frame().menuBar()->actions())
        if (popup->text() == QStringLiteral("&Mode"))
            modeMenu = popup->menu();
    ASSERT_NE(modeMenu, nullptr);
    EXPECT_EQ(modeMenu->actions().front()->statusTip(), QStringLiteral("Open details screen"));

    // The Images mode's menus: each spill and matte tool's prompt names its own tool.
    ASSERT_TRUE(Frame().SwitchMode(Mode::Images));
    // Keyed by the full caption, including the ampersand and the shortcut after the tab. If two
    // items share a caption, the one visited later wins.
    std::map<QString, QString> prompts;
    // A std::function and not auto, because the lambda calls itself for submenus and needs a
    // declared name to capture.
    std::function<void(QMenu*)> collect = [&](QMenu* menu)
    {
        for (QAction* action : menu->actions())
            if (action->menu())
                collect(action->menu());
            else if (!action->isSeparator())
                prompts[action->text()] = action->statusTip();
    };
    for (QAction* popup : Frame().menuBar()->actions())
        if (popup->menu())
            collect(popup->menu());
    const std::pair<const char*, const char*> expected[] = {
        {"Spill plus", "Select spill plus tool"},
        {"Spill minus", "Select spill minus tool"},
        {"Matte plus", "Select matte plus tool"},
        {"Matte minus", "Select matte minus tool"},
        {"Fine &tune", "Fine tune a particular olor"},
        {"&Edit image ...\tCtrl+E", "Edit image with editing program"},
    };
    // A caption that is missing from the menus makes operator[] insert an empty prompt, so the
    // check fails with the caption printed instead of crashing.
    for (const auto& [caption, prompt] : expected)
        EXPECT_EQ(prompts[QString::fromUtf8(caption)].toStdString(), prompt) << caption;

    // The Details mode's Subjects menu.
    ASSERT_TRUE(Frame().SwitchMode(Mode::Details));
    // Without this, a caption left over from the Images mode could satisfy the checks for the
    // Details mode.
    prompts.clear();
    for (QAction* popup : Frame().menuBar()->actions())
        if (popup->menu())
            collect(popup->menu());
    EXPECT_EQ(prompts[QStringLiteral("&Import text file ...\tCtrl+I")], "Import subjects from a text file");
    EXPECT_EQ(prompts[QStringLiteral("&Export text file ...")], "Export subjects to a text file");
}

TEST_F(ShellFrameTest, TheManualOpensThroughTheDesktopOrSaysWhereItBelongs)
{
    // Missing: string 1792 with the program folder, as an information box.
    ui.ExpectMessageBox(IDOK,
                        QStringLiteral("Cannot find the user manual file. Please download it from our web "
                                       "site and copy it to:\n\n") +
                            Frame().ProgramFolder());
    EXPECT_TRUE(Frame().OnCommand(C::Manual));
    ui.Verify();
    ASSERT_EQ(ui.CallsOf(QStringLiteral("MessageBox")).size(), 1u);
    // The mask leaves only the icon bits, so the buttons in the style do not matter here.
    EXPECT_EQ(ui.CallsOf(QStringLiteral("MessageBox")).front().style & MB_ICONMASK, MB_ICONINFORMATION);

    // An empty file is enough to turn the command from the message to opening the manual.
    QFile manual(Frame().ManualPath());
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    EXPECT_TRUE(Frame().OnCommand(C::Manual));
    // Removed before the assertions, since a failing ASSERT returns at once and would leave the
    // file behind.
    QFile::remove(Frame().ManualPath());
    ASSERT_EQ(ui.CallsOf(QStringLiteral("OpenDocument")).size(), 1u);
    EXPECT_EQ(ui.CallsOf(QStringLiteral("OpenDocument")).front().text, Frame().ManualPath());
}

TEST_F(ShellFrameTest, ProgramWideCommandsRunTheirWindowsAndAreGrayWithoutThem)
{
    QStringList shown;
    MainFrameServices services;
    services.options = [&](QWidget* parent)
    {
        EXPECT_EQ(parent, &Frame());
        shown << "options";
    };
    services.about = [&](QWidget*) { shown << "about"; };
    // The program gives the colour-management sheet and the export (a job is open).
    EXPECT_TRUE(Frame().UpdateCommand(C::ColorManagement).m_enabled);
    EXPECT_TRUE(Frame().UpdateCommand(C::Export).m_enabled);
    // The new set replaces the program's own as a whole. Only options and about are filled in, so
    // colour management and export, enabled a moment ago, lose their windows and turn gray.
    Frame().SetServices(services);
    EXPECT_FALSE(Frame().UpdateCommand(C::ColorManagement).m_enabled); // gray without its window
    EXPECT_TRUE(Frame().UpdateCommand(C::Options).m_enabled);
    EXPECT_TRUE(Frame().OnCommand(C::Options));
    EXPECT_TRUE(Frame().OnCommand(C::About));
    EXPECT_FALSE(Frame().UpdateCommand(C::Export).m_enabled); // gray without its window
    EXPECT_EQ(shown, (QStringList{"options", "about"}));
    EXPECT_TRUE(Frame().UpdateCommand(C::AspectRatios).m_enabled); // a job is open
    EXPECT_TRUE(Frame().UpdateCommand(C::Exit).m_enabled);
}

TEST_F(ShellFrameTest, TheRecentFilesStandBeforeExitAndOpenTheirJobs)
{
    const QString spring = MakeJob("Spring.zqb");
    const QString gone = jobDir.filePath(QStringLiteral("Gone.zqb"));
    const QString longName = QStringLiteral("/studio/jobs/2026/autumn/Lincoln Elementary.zqb");
    // The newest entry goes to the front, so adding in this order gives spring, gone, longName,
    // numbered 1 to 3 in the menu.
    app->RecentFiles().Add(longName);
    app->RecentFiles().Add(gone);
    app->RecentFiles().Add(spring);
    const QStringList items = Frame().UpdateRecentFileItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0].startsWith("&1 ") && items[0].endsWith("/Spring.zqb")) << items[0].toStdString();
    // The number prefix takes 3 characters and the path at most 30. The 47 characters of longName
    // shrink to "/st/.../" (8) plus the file name (22), which is exactly 30.
    EXPECT_LE(items[0].size(), 33);
    EXPECT_EQ(items[2], QStringLiteral("&3 /st/.../Lincoln Elementary.zqb"));
    // A job that does not open gives the job file's message and leaves the list.
    ui.ExpectMessageBox(IDOK);
    // The index counts from zero, so 1 is the item shown as "&2", the missing job. Once it has
    // left the list, index 0 is still spring.
    Frame().OpenRecentFile(1);
    ui.Verify();
    EXPECT_EQ(app->RecentFiles().Entries(), (QStringList{spring, longName}));
    Frame().OpenRecentFile(0);
    EXPECT_EQ(app->GetDocument()->GetPathName(), spring);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Plenwick - Spring.zqb"));
    // The items stand directly before Exit, with a separator of their own after them.
    Frame().UpdateRecentFileItems();
    const QList<QAction*> file = Frame().menuBar()->actions().front()->menu()->actions();
    // Two recent files, the separator and Exit make four; the check also keeps the indexes counted
    // from the end in range.
    ASSERT_GE(file.size(), 4);
    EXPECT_EQ(file.back()->data().toUInt(), C::Exit);
    EXPECT_TRUE(file[file.size() - 2]->isSeparator());
    EXPECT_TRUE(file[file.size() - 3]->text().startsWith("&2 "));
}

TEST_F(ShellFrameTest, OptionsRunsTheOptionsSheetAndAnnouncesTheChange)
{
    struct OptionsSink : EventSink
    {
        int changes = 0;
        int OnEvent(EventSource*, const Event* event) override
        {
            changes += dynamic_cast<const OptionsChange*>(event) ? 1 : 0;
            return 0;
        }
    } sink;
    app->Connect(&sink);
    QString title;
    // OnCommand does not return until the sheet closes, so the answer is queued first and runs
    // inside the sheet's own event loop. If no dialog is active by then, title stays empty and the
    // check after the command fails.
    QTimer::singleShot(0,
                       [&]
                       {
                           if (auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                           {
                               title = sheet->windowTitle();
                               sheet->accept();
                           }
                       });
    EXPECT_TRUE(Frame().UpdateCommand(C::Options).m_enabled);
    EXPECT_TRUE(Frame().OnCommand(C::Options));
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(sink.changes, 1); // nothing that needs a restart changed: no message
    app->Disconnect(&sink);
}

TEST_F(ShellFrameTest, ColorManagementOpensTheColorManagementSheet)
{
    QString title;
    QStringList pages;
    QTimer::singleShot(0,
                       [&]
                       {
                           if (auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                           {
                               title = sheet->windowTitle();
                               // Pages are looked up by object name and listed in the order of
                               // this loop, so the comparison proves that both exist but says
                               // nothing about their order in the sheet.
                               for (const char* name : {"dialog656", "dialog658"})
                                   if (sheet->findChild<QWidget*>(QString::fromLatin1(name)))
                                       pages << QString::fromLatin1(name);
                               sheet->reject();
                           }
                       });
    EXPECT_TRUE(Frame().UpdateCommand(C::ColorManagement).m_enabled);
    EXPECT_TRUE(Frame().OnCommand(C::ColorManagement));
    EXPECT_EQ(title, QStringLiteral("Color Management"));
    EXPECT_EQ(pages, (QStringList{"dialog656", "dialog658"}));
}

TEST_F(ShellFrameTest, AboutShowsTheSplashWindowUntilAKey)
{
    CSplashWnd::SetPicture(QImage(480, 300, QImage::Format_RGB32));
    bool shown = false;
    QTimer::singleShot(0,
                       [&]
                       {
                           AdvanceTime(10000); // no timer closes the about window
                           // Noted while the window is still up, because by the time OnCommand
                           // returns the key has closed it. The null check keeps SendKey from
                           // getting no window.
                           shown = CSplashWnd::Current() != nullptr;
                           if (shown)
                               SendKey(CSplashWnd::Current(), Qt::Key_Space);
                       });
    EXPECT_TRUE(Frame().UpdateCommand(C::About).m_enabled);
    EXPECT_TRUE(Frame().OnCommand(C::About));
    EXPECT_TRUE(shown);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(ShellFrameTest, ABurstOfTemplateFolderChangesGivesOneRescan)
{
    int rescans = 0;
    MainFrameServices services;
    // The result tells the frame whether the rescan found a change; true leads to one
    // DesignsChange event.
    services.rescanDesigns = [&](bool full)
    {
        EXPECT_FALSE(full);
        ++rescans;
        return true;
    };
    Frame().SetServices(services);
    DesignsChangeCounter counter;
    app->Connect(&counter);
    // Ten notices 100 ms apart let 1000 ms pass without a rescan, although a single notice is
    // answered within 1000 ms further down. That holds only if each notice starts the wait afresh,
    // so at the end of the loop just 100 ms of the last wait have gone by.
    for (int i = 0; i < 10; ++i)
    {
        Frame().OnDesignFolderChanged();
        AdvanceTime(100);
    }
    ProcessEvents();
    EXPECT_EQ(rescans, 0);
    AdvanceTime(1000);
    ProcessEvents();
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(counter.count, 1);
    // The wait runs out once and does not repeat: five more seconds bring no second rescan.
    AdvanceTime(5000);
    ProcessEvents();
    EXPECT_EQ(rescans, 1);
    // No change found: no event.
    services.rescanDesigns = [&](bool) { return ++rescans, false; };
    Frame().SetServices(services);
    Frame().OnDesignFolderChanged();
    AdvanceTime(1000);
    ProcessEvents();
    // The rescan still runs, taking rescans from 1 to 2, while the event count stays at 1 because
    // the callback returned false.
    EXPECT_EQ(rescans, 2);
    EXPECT_EQ(counter.count, 1);
    app->Disconnect(&counter);
}

TEST_F(ShellFrameTest, BusyInThePosesModeGraysTheMenuBarAndKeepsThePosesFrame)
{
    ASSERT_TRUE(Frame().SwitchMode(Mode::Match));
    ASSERT_TRUE(Frame().SwitchMode(Mode::Poses));
    Frame().SetBusy(true);
    for (QAction* popup : Frame().menuBar()->actions())
        EXPECT_FALSE(popup->isEnabled()) << popup->text().toStdString();
    EXPECT_TRUE(Frame().GetModeFrame(Mode::Poses)->isEnabled());
    for (int mode : {Mode::Details, Mode::Images, Mode::Match, Mode::TemplateDesigner})
        EXPECT_FALSE(Frame().GetModeFrame(mode)->isEnabled()) << mode;
    // The window's close is refused while busy, without a question.
    EXPECT_FALSE(Frame().close());
    // The refused close must also leave the job untouched, not merely keep the window.
    EXPECT_TRUE(app->GetDocument()->IsOpen());
    // A switch while busy keeps the accelerators off.
    ASSERT_TRUE(Frame().SwitchMode(Mode::Details));
    SendKey(&Frame(), Qt::Key_F5);
    ProcessEvents();
    EXPECT_EQ(Frame().GetCurrentMode(), Mode::Details);
    Frame().SetBusy(false);
    for (QAction* popup : Frame().menuBar()->actions())
        EXPECT_TRUE(popup->isEnabled());
    // Relies on the mode ids being consecutive from Details to TemplateDesigner.
    for (int mode = Mode::Details; mode <= Mode::TemplateDesigner; ++mode)
        EXPECT_TRUE(Frame().GetModeFrame(mode)->isEnabled()) << mode;
}

TEST_F(ShellFrameTest, ALongOperationGraysTheMainWindowWhileItsIndicatorsLive)
{
    {
        CBusyIndicator outer;
        EXPECT_TRUE(Frame().IsBusy());
        {
            CBusyIndicator inner;
            EXPECT_TRUE(Frame().IsBusy());
        }
        // The end of the inner indicator must not clear the busy state while the outer one lives;
        // only the last one to go gives the menu bar back.
        EXPECT_TRUE(Frame().IsBusy());
        EXPECT_FALSE(Frame().menuBar()->actions().front()->isEnabled());
    }
    EXPECT_FALSE(Frame().IsBusy());
    EXPECT_TRUE(Frame().menuBar()->actions().front()->isEnabled());
}

TEST_F(ShellFrameTest, ALastModeOfPosesStartsWithoutModeAccelerators)
{
    struct Case
    {
        int lastMode;
        int startsIn;
        bool accelerators;
    };
    // A stored 3 starts in Poses with an empty accelerator table and 1 starts in Details with a
    // filled one. A stored 9 starts in Images, also with its accelerators.
    for (const Case c :
         {Case{3, Mode::Poses, false}, Case{1, Mode::Details, true}, Case{9, Mode::Images, true}})
    {
        // The order matters: an exit after the profile write would overwrite LastMode with the
        // mode of the run just ended, and Start would then not see the case's value.
        app->ExitInstance(); // the exit writes the last run's state
        Profile().WriteProfileInt(u"Window State", u"LastMode", c.lastMode);
        ASSERT_TRUE(Start({}));
        EXPECT_EQ(Frame().GetCurrentMode(), c.startsIn) << c.lastMode;
        EXPECT_EQ(!Frame().CurrentAccelerators().empty(), c.accelerators) << c.lastMode;
    }
}
} // namespace
