/*
 * Runs the program object through start-up, mode switching, idle processing, closing and message
 * routing. Most tests set the job types, call Start, act on the frame or the app, and read the
 * result from the start-up trace, the profile or a connected event sink. Message boxes are
 * announced to ui before the step that raises them. Tests that need sinks or a show command in
 * place during start-up build the app themselves and call InitInstance. The menu and accelerator
 * tables are also checked directly from their resources, without a running program.
 */
#include "ShellTestSupport.h"

#include "plenwick/app/AppEvents.h"
#include "plenwick/app/ModeFrames.h"
#include "plenwick/app/ModeMenus.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/document/BarcodeEvents.h"
#include "shared/foundation/EventSink.h"
#include "shared/testsupport/EventRecorder.h"
#include "shared/window/WindowPlacement.h"
#include "shared/window/WndClass.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <vector>

namespace
{
namespace J = JobCommandId;
namespace C = ModeCommandId;

TEST_F(ShellTest, StartsOnTheNamedJobInOrderAndSwitchesModesByTheirKeys)
{
    SetJobTypes(1);
    const QString path = MakeJob("Spring.zqb");
    ASSERT_TRUE(Start({path}));
    // The trace is compared as a whole, so a step that is added, dropped or moved fails here.
    // Settings are loaded before the document and the main frame exist, and the switches are
    // handled before the window is shown.
    EXPECT_EQ(app->Trace(),
              (std::vector<QString>{"locale", "screen", "command line", "splash", "application names",
                                    "recent files", "load settings", "trim settings", "random",
                                    "database library", "document", "window classes", "main frame",
                                    "splash loop", "first job", "show command", "switches", "show"}));
    EXPECT_EQ(app->GetDocument()->GetBackEndType(), BackEndJobFile);
    EXPECT_EQ(app->GetDocument()->GetPathName(), path);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Plenwick - Spring.zqb"));
    EXPECT_EQ(Frame().GetCurrentMode(), Mode::Images);
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList{path});
    // Activation takes effect through events, so the queue is run before the first key is sent.
    Frame().activateWindow();
    QApplication::processEvents();

    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int mode;
    };
    // The rows depend on their order, because a key is looked up in the mode the row before has
    // reached. From Images, F4 leads to Details, F10 to the designer, Shift+F5 to Match and F6 to
    // Poses, where F5 then changes nothing.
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
        // Expects true for the current mode and false for the others in the range, so a frame left
        // visible after a switch is caught as well as one that was not shown.
        for (int mode = Mode::Details; mode <= Mode::TemplateDesigner; ++mode)
            EXPECT_EQ(Frame().GetModeFrame(mode)->isVisible(), mode == c.mode) << mode;
    }
}

TEST_F(ShellTest, TheSplashWindowWaitsForTheMainFrameAndClosesAfterItsTime)
{
    SetJobTypes(3);
    CSplashWnd::SetPicture(QImage(480, 300, QImage::Format_RGB32));
    bool shownDuringTheLoop = false;
    bool frameHidden = false;
    // A zero timer fires when an event loop next runs, which here is the splash loop inside Start.
    // The lambda notes what it sees there and then moves the time on by the close delay, which
    // lets the splash close and Start return.
    QTimer::singleShot(0,
                       [&]
                       {
                           shownDuringTheLoop = CSplashWnd::Current() != nullptr;
                           frameHidden = app->GetMainFrame() && !app->GetMainFrame()->isVisible();
                           AdvanceTime(int(CSplashWnd::CloseDelayMs));
                       });
    ASSERT_TRUE(Start({}));
    EXPECT_TRUE(shownDuringTheLoop);
    EXPECT_TRUE(frameHidden); // the main window exists but is shown only after the splash
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(Frame().isVisible());
}

TEST_F(ShellTest, AScreenSmallerThan800By600EndsTheStartUp)
{
    struct Case
    {
        QSize screen;
        bool starts;
    };
    SetJobTypes(3);
    // The failing sizes are one pixel short in one direction each, so width and height are tested
    // separately; 800x600 itself is enough.
    for (const Case c : {Case{{799, 600}, false}, Case{{800, 599}, false}, Case{{800, 600}, true}})
    {
        CVeltraneApp::SetScreenSizeForTesting(c.screen);
        if (!c.starts)
            ui.ExpectMessageBox(IDOK, QStringLiteral("Screen area must be at least 800x600 pixels for this "
                                                     "application to run. You can adjust this in the display "
                                                     "settings of your desktop."));
        EXPECT_EQ(Start({}), c.starts) << c.screen.width() << "x" << c.screen.height();
        // Verifying inside the loop ties a message box that did not appear to the screen size that
        // should have raised it.
        ui.Verify();
        EXPECT_EQ(app->GetMainFrame() != nullptr, c.starts);
    }
    // The size is set through a static function and so outlives the app; an invalid QSize takes
    // the test value away again.
    CVeltraneApp::SetScreenSizeForTesting(QSize());
}

TEST_F(ShellTest, IdlePassesFireIdleTimeAndTheIdleTimerBringsThemBack)
{
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    // Notes the count carried by each idle event and asks for a further pass as long as moreWanted
    // lasts.
    struct IdleSink : EventSink
    {
        std::vector<long> counts;
        int moreWanted = 0;
        int OnEvent(EventSource*, const Event* event) override
        {
            if (const auto* idle = dynamic_cast<const IdleTimeEvent*>(event))
            {
                counts.push_back(idle->Count());
                // The first operand keeps the counter from dropping below zero; the second uses up
                // one request and is true whenever it is evaluated. With 2 wanted, the events
                // counted 0 and 1 ask for more and the event counted 2 does not, which gives three
                // passes.
                if (moreWanted > 0 && moreWanted--)
                    idle->RequestMoreIdle();
            }
            return 0;
        }
    } sink;
    // Uses up the idle passes left over from the start before the sink is connected, so that the
    // recorded counts begin at 0.
    RunIdle();
    app->Connect(&sink);
    sink.moreWanted = 2;
    AdvanceTime(250); // the idle timer: idle processing starts again without other input
    EXPECT_EQ(RunIdle(), 3);
    EXPECT_EQ(sink.counts, (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(RunIdle(), 0); // exhausted until input or the timer
    // Tests the timer's interval from both sides: 249 ms bring no idle pass, and one more
    // millisecond completes the 250. Only one pass follows, since moreWanted has reached 0.
    AdvanceTime(249);
    EXPECT_EQ(RunIdle(), 0);
    AdvanceTime(1);
    EXPECT_EQ(RunIdle(), 1);
    // The sink is a local object while the app belongs to the fixture and lives on, so it must be
    // disconnected before the test returns.
    app->Disconnect(&sink);
}

TEST_F(ShellTest, PumpMessageProcessesWhatIsPendingOnce)
{
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    int delivered = 0;
    // A queued call is only posted, even within the same thread. The counter therefore stays at 0
    // until PumpMessage handles the queue, and 1 afterwards shows a single delivery.
    QMetaObject::invokeMethod(
        &Frame(), [&] { ++delivered; }, Qt::QueuedConnection);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(app->PumpMessage(), TRUE);
    EXPECT_EQ(delivered, 1);
}

TEST_F(ShellTest, TheControlsWindowClassesAreRegisteredAtStartUp)
{
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    for (const char* name : {"hqeMenuListCtl", "hqePickListCtl", "jvxOwnerCtl", "jvxOwnerCellCtl",
                             "hqeGridCtl", "jvxButtonListCtl"})
    {
        WNDCLASS info;
        // The lookup finds a class by name only if it has been registered, so its success is the
        // whole test and the contents of info are not read.
        EXPECT_TRUE(GetClassInfo(QString::fromLatin1(name), &info)) << name;
    }
}

TEST_F(ShellTest, SwitchModeRebuildsTheMenuAndTheAccelerators)
{
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    // Reads the frame's menu afresh at each call, so the same lambda serves before and after a
    // switch.
    auto popupTitles = [this]
    {
        QStringList titles;
        for (const MenuItem& popup : Frame().CurrentMenu())
            titles << popup.text;
        return titles;
    };
    // Counts the entries for the Poses command instead of looking for one, so a duplicate would
    // show up as 2.
    auto posesKeys = [this]
    {
        const std::vector<ACCEL>& table = Frame().CurrentAccelerators();
        return std::count_if(table.begin(), table.end(), [](const ACCEL& a) { return a.cmd == C::Poses; });
    };
    EXPECT_EQ(popupTitles(), (QStringList{"&File", "&Edit", "&Images", "&Adjust", "Fi&nd", "Chroma &key",
                                          "&Mode", "&Help"}));
    // The eight titles above come from the menu data; this checks that the visible menu bar was
    // built from them with as many entries.
    EXPECT_EQ(Frame().menuBar()->actions().size(), 8);
    EXPECT_EQ(posesKeys(), 0);
    ASSERT_TRUE(Frame().SwitchMode(Mode::Match));
    EXPECT_EQ(popupTitles(), (QStringList{"&File", "&Edit", "F&ind", "&View", "&Mode", "&Help"}));
    EXPECT_EQ(posesKeys(), 1); // F6 to the poses, in the match frame only
    ASSERT_TRUE(Frame().SwitchMode(Mode::Poses));
    EXPECT_TRUE(Frame().CurrentAccelerators().empty());
    // 0 and 6 lie outside the valid modes. The call must return false and leave the current mode
    // as it was, which the check after these two confirms.
    EXPECT_FALSE(Frame().SwitchMode(0));
    EXPECT_FALSE(Frame().SwitchMode(6));
    EXPECT_EQ(Frame().GetCurrentMode(), Mode::Poses);
    // The mode commands carry the check mark of the current mode.
    EXPECT_EQ(Frame().UpdateCommand(C::Poses).m_check, 1);
    EXPECT_EQ(Frame().UpdateCommand(C::Details).m_check, 0);
    // No print set-up, no quick start (its help file does not exist here).
    EXPECT_FALSE(HasMenuCommand(Frame().CurrentMenu().front().items, C::PrintSetup));
    EXPECT_FALSE(HasMenuCommand(Frame().CurrentMenu().back().items, C::QuickStart));
    // With the quick start item gone, the Help menu must not begin with a separator.
    EXPECT_FALSE(IsSeparator(Frame().CurrentMenu().back().items.front()));
    // Switching to the current mode focuses its view without rebuilding the menu.
    QAction* firstPopup = Frame().menuBar()->actions().front();
    ASSERT_TRUE(Frame().SwitchMode(Mode::Poses));
    EXPECT_EQ(Frame().menuBar()->actions().front(), firstPopup);
}

TEST(ModeMenusTest, TheChromaKeyMenuHoldsTheToolsCommandsAndTheImagesKeysZoomAndPan)
{
    const MenuBar menu = LoadMenuResource(MenuResource::ChromaKeyMenu);
    ASSERT_EQ(menu.size(), 1u);
    // The range holds 36 ids, of which the eight palette ids must be absent and the other 28
    // present; an item that appears unexpectedly fails just like one that is missing.
    for (UINT id = 35322; id <= 35357; ++id)
    {
        // The palette's own tools and the algorithms have no menu item.
        const bool palette = id == 35332 || id == 35333 || id == 35335 || id == 35336 || id == 35343 ||
                             id == 35344 || id == 35345 || id == 35349;
        EXPECT_EQ(HasMenuCommand(menu.front().items, id), !palette) << id;
    }
    std::vector<ACCEL> table;
    ASSERT_TRUE(LoadAcceleratorTable(511, table));
    // The flags must match exactly, so an entry for the same key with another modifier does not
    // count. The result is 0 when there is no entry.
    const auto command = [&table](BYTE flags, WORD key)
    {
        for (const ACCEL& a : table)
            if (a.fVirt == flags && a.key == key)
                return UINT(a.cmd);
        return 0u;
    };
    EXPECT_EQ(command(FVIRTKEY | FALT, 0x22), 35355u); // Alt+Page Down: zoom in
    EXPECT_EQ(command(FVIRTKEY | FALT, 0x24), 35357u); // Alt+Home: zoom reset
    EXPECT_EQ(command(FVIRTKEY | FALT, 0x28), 35361u); // Alt+Down: pan down
}

TEST_F(ShellTest, PruneFileMenuFollowsTheJobTypes)
{
    struct Case
    {
        int jobTypes;
        std::vector<UINT> kept, removed;
    };
    // These commands must be gone for each job type in the table, so they are kept apart from its
    // rows.
    const std::vector<UINT> always = {J::FileMerge, J::FileMergeZqb, J::FileMergeSql, C::SendToLab,
                                      C::Upload};
    // Type 0 keeps the ZQB commands and type 1 the SQL ones. Type 2 loses the commands for a new
    // job of either kind, and type 3 the separate open commands, while the plain FileNew stays.
    const Case cases[] = {
        {0,
         {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb, C::LookupSubject},
         {J::FileNewSqlJob, J::FileOpenSqlJob}},
        {1,
         {J::FileNewSqlJob, J::FileOpenSqlJob, C::LookupSubject},
         {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb}},
        {2,
         {C::LookupSubject, C::LookupImage},
         {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb, J::FileNewSqlJob}},
        {3,
         {J::FileNew, J::FileSave, J::FileProperties},
         {J::FileOpenZqbFile, J::FileOpenSqlJob, C::LookupSubject, C::LookupImage}},
    };
    for (const Case& c : cases)
    {
        // PruneFileMenu changes the menu it is given, so it is loaded again for each row;
        // otherwise items removed for one type would be missing for the next.
        MenuBar menu = LoadMenuResource(511);
        PruneFileMenu(menu, c.jobTypes);
        const std::vector<MenuItem>& file = menu.front().items;
        for (UINT id : c.kept)
            EXPECT_TRUE(HasMenuCommand(file, id)) << c.jobTypes << " " << id;
        for (UINT id : c.removed)
            EXPECT_FALSE(HasMenuCommand(file, id)) << c.jobTypes << " " << id;
        for (UINT id : always)
            EXPECT_FALSE(HasMenuCommand(file, id)) << c.jobTypes << " " << id;
        // Removing items can leave a submenu with nothing in it or two separators side by side.
        // Both are looked for among the direct items of the File menu.
        for (std::size_t i = 0; i < file.size(); ++i)
        {
            EXPECT_FALSE(IsPopup(file[i]) && file[i].items.empty())
                << c.jobTypes << " " << file[i].text.toStdString();
            if (i + 1 < file.size())
            {
                EXPECT_FALSE(IsSeparator(file[i]) && IsSeparator(file[i + 1])) << c.jobTypes << " at " << i;
            }
        }
    }
}

TEST_F(ShellTest, TheDetailsMenuSetsHomeFoldersAndResponsibleMembersUnderSubjects)
{
    const MenuBar menu = LoadMenuResource(510);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[1].text, QStringLiteral("&Edit"));
    EXPECT_EQ(menu[2].text, QStringLiteral("&Subjects"));
    // Both menus are checked, so a command that appears in Edit as well as in Subjects fails too.
    for (UINT id : {34003u, 34010u})
    {
        EXPECT_FALSE(HasMenuCommand(menu[1].items, id)) << id;
        EXPECT_TRUE(HasMenuCommand(menu[2].items, id)) << id;
    }
}

TEST_F(ShellTest, ClosingAsksTheSaveQuestionAndCancelKeepsTheWindow)
{
    SetJobTypes(1);
    const QString path = MakeJob("Autumn.zqb");
    ASSERT_TRUE(Start({path}));
    // Renewing the key marks the job as modified, which brings up the save question. The key is
    // kept to prove at the end that the answer Yes really wrote the file.
    const QString key = app->GetDocument()->RenewFileKey();
    ASSERT_TRUE(app->GetDocument()->IsModified());

    ui.ExpectMessageBox(IDCANCEL, QStringLiteral("Job file has not been saved. Save it now?"));
    EXPECT_FALSE(Frame().close());
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetDocument()->IsOpen());

    // The program starts in Images, so leaving it in Details makes the stored last mode
    // distinguishable from the starting one.
    ASSERT_TRUE(Frame().SwitchMode(Mode::Details));
    ui.ExpectMessageBox(IDYES, QStringLiteral("Job file has not been saved. Save it now?"));
    EXPECT_TRUE(Frame().close());
    // Closing only schedules the window's deletion; sending the deferred delete events carries it
    // out now, so that the app no longer has a main frame.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->ExitInstance(), 0);
    const std::vector<QString>& trace = app->Trace();
    // Guards the iterator arithmetic below, which steps back five entries from the end of the
    // trace.
    ASSERT_GE(trace.size(), 5u);
    // The document is deleted and the database closed before the settings are saved, and the
    // recent files are written last.
    EXPECT_EQ(std::vector<QString>(trace.end() - 5, trace.end()),
              (std::vector<QString>{"delete document", "close database", "save settings", "trim settings",
                                    "recent files"}));
    EXPECT_EQ(app->GetDocument(), nullptr);

    WindowState state;
    LoadWindowState(Profile(), state);
    EXPECT_EQ(state.lastMode, Mode::Details);
    EXPECT_TRUE(state.found); // the placement is a record of ours
    EXPECT_EQ(QString::fromStdU16String(Profile().GetProfileString(u"Recent File List", u"File1")), path);

    // A separate document object reads the file from disk, so the key can match only if the save
    // took place.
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
    // Closed before the start so that the text is on disk when the program tries to open the file.
    file.close();
    ui.ExpectMessageBox(IDOK);
    EXPECT_FALSE(Start({path}));
    // The trace ends with the step that failed: the show command, the switches and the showing of
    // the window are not reached.
    EXPECT_EQ(app->Trace().back(), QStringLiteral("first job"));
    EXPECT_FALSE(app->GetDocument()->IsOpen());
}

TEST_F(ShellTest, SwitchesOfTheCommandLineArriveBeforeTheWindowIsShown)
{
    SetJobTypes(1);
    testsupport::EventRecorder recorder;
    recorder.describe =
        testsupport::EventsOf<CmdLineParamEvent>([](const CmdLineParamEvent& event) { return event.param; });
    // Built by hand because the sinks must be connected before InitInstance, during which the
    // switches are sent as events.
    app = std::make_unique<CVeltraneApp>();
    app->Connect(&recorder);
    // Notes at each switch whether the main frame is already visible, which the recorder above
    // does not do: it keeps the switch's text.
    struct Shown : EventSink
    {
        CVeltraneApp* app;
        std::vector<bool> visible;
        int OnEvent(EventSource*, const Event* event) override
        {
            if (dynamic_cast<const CmdLineParamEvent*>(event))
                visible.push_back(app->GetMainFrame() && app->GetMainFrame()->isVisible());
            return 0;
        }
    } shown;
    // The member has no initial value and OnEvent dereferences it, so it must be set before the
    // sink is connected.
    shown.app = app.get();
    app->Connect(&shown);
    ASSERT_TRUE(
        app->InitInstance({QStringLiteral("Plenwick"), QStringLiteral("/x"), QStringLiteral("-debug")}));
    EXPECT_EQ(app->GetDocument()->GetPathName(), QString()); // a new untitled job
    // A slash and a dash both introduce a switch and are removed: "/x" arrives as "x" and "-debug"
    // as "debug", in the order given.
    EXPECT_EQ(recorder.names, (QStringList{"x", "debug"}));
    EXPECT_EQ(shown.visible, (std::vector<bool>{false, false})); // the window exists, not yet shown
    EXPECT_TRUE(app->GetDocument()->IsOpen());                   // switches are not job names
    app->Disconnect(&recorder);
    app->Disconnect(&shown);
}

TEST_F(ShellTest, TheShowCommandFollowsTheCallerAndTheSavedPlacement)
{
    struct Case
    {
        int callerCommand;
        bool savedMaximised;
        int shownWith;
    };
    // A normal show command gives way to the saved placement and becomes SW_RESTORE or
    // SW_SHOWMAXIMIZED; any saved state is ignored when the caller asks for a minimised window.
    const Case cases[] = {
        {SW_SHOWNORMAL, false, SW_RESTORE},
        {SW_SHOWNORMAL, true, SW_SHOWMAXIMIZED},
        {SW_SHOWMINIMIZED, true, SW_SHOWMINIMIZED}, // a caller's command stays
    };
    SetJobTypes(3);
    for (const Case& c : cases)
    {
        QWidget model;
        model.setGeometry(40, 50, 900, 700);
        if (c.savedMaximised)
            model.setWindowState(Qt::WindowMaximized);
        QByteArray placement = WindowPlacementOf(&model);
        // A WINDOWPLACEMENT begins with two 32-bit fields, the length and the flags, so offset 8
        // is the low byte of the show command, and SW_SHOWMAXIMIZED, which is 3, fits into it.
        if (c.savedMaximised)
            placement[8] = char(SW_SHOWMAXIMIZED); // the record's show command
        // The previous run must end before the profile is written below, or its exit would
        // overwrite the placement with its own. An app that has already exited has no document and
        // is skipped.
        if (app && app->GetDocument())
            app->ExitInstance(); // the exit writes the last run's state
        Profile().WriteProfileBinary(u"Window State", u"MainPlacement", placement.constData(),
                                     std::size_t(placement.size()));
        app = std::make_unique<CVeltraneApp>();
        // Must come before InitInstance, which combines the caller's command with the saved
        // placement.
        app->SetShowCommand(c.callerCommand);
        ASSERT_TRUE(app->InitInstance({QStringLiteral("Plenwick")}));
        EXPECT_EQ(app->GetShowCommand(), c.shownWith) << c.callerCommand << " " << c.savedMaximised;
        // The normal geometry is the size outside the maximised or minimised state, so the saved
        // 900x700 can be checked in all three rows.
        EXPECT_EQ(Frame().normalGeometry().size(), QSize(900, 700));
    }
    // A placement of another size (such as another system's) is no saved placement.
    app->ExitInstance();
    // The first field announces 0x2c, or 44, bytes, but the stored record is only four bytes long.
    // It is treated as not found, and the show command falls back to SW_RESTORE.
    Profile().WriteProfileBinary(u"Window State", u"MainPlacement", "\x2c\x00\x00\x00", 4);
    app = std::make_unique<CVeltraneApp>();
    ASSERT_TRUE(app->InitInstance({QStringLiteral("Plenwick")}));
    EXPECT_FALSE(ProgramWindowState().found);
    EXPECT_EQ(app->GetShowCommand(), SW_RESTORE);
}

TEST_F(ShellTest, TheWheelGoesToTheWindowUnderTheCursorUnlessTheMouseIsCaptured)
{
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    QWidget* host = Host(400, 300);
    auto* list = new MessageRecorder();
    // The two windows lie side by side, from 10 to 110 and from 200 to 300 across, so the point
    // 50,50 inside the first is well outside the second.
    list->Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 110}, host, 1);
    auto* focus = new MessageRecorder();
    focus->Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{200, 10, 300, 110}, host, 2);
    ProcessEvents();
    const QPoint over = list->mapToGlobal(QPoint(50, 50));
    // Packs the screen position as a wheel message carries it, with y in the high word and x in
    // the low word.
    const LPARAM point = LPARAM((DWORD(WORD(over.y())) << 16) | WORD(over.x()));
    // The wheel distance is a signed value in the high word: -120 becomes 0xFF88, giving
    // 0xFF880000. The casts to WORD and DWORD keep the sign from spreading into higher bits.
    const WPARAM delta = WPARAM(DWORD(WORD(short(-120))) << 16);

    // True means that the message was dealt with and must not go on to the focused window; the
    // list receives it with the wheel distance unchanged.
    EXPECT_TRUE(app->PreTranslateMessage(MSG{focus, WM_MOUSEWHEEL, delta, point}));
    ASSERT_EQ(list->Of({WM_MOUSEWHEEL}).size(), 1u);
    EXPECT_EQ(list->Of({WM_MOUSEWHEEL}).front().wParam, delta);
    // Over the window the message is for, nothing is redirected.
    EXPECT_FALSE(app->PreTranslateMessage(MSG{list, WM_MOUSEWHEEL, delta, point}));
    // While a window has the capture, the wheel goes its usual way.
    focus->SetCapture();
    EXPECT_FALSE(app->PreTranslateMessage(MSG{focus, WM_MOUSEWHEEL, delta, point}));
    ReleaseCapture();
    // Still one message, so neither of the two calls that returned false passed the wheel on to
    // the list.
    EXPECT_EQ(list->Of({WM_MOUSEWHEEL}).size(), 1u);
}
} // namespace

namespace
{
TEST_F(ShellTest, AScannedCodeBecomesAnEventAndTypesNothingIntoTheFocusedEdit)
{
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    testsupport::EventRecorder codes;
    codes.describe =
        testsupport::EventsOf<BCSubjectEvent>([](const BCSubjectEvent& event) { return event.text; });
    app->Connect(&codes);
    QWidget* host = Host();
    auto* edit = new QLineEdit(host);
    edit->show();
    edit->setFocus();
    ProcessEvents();
    // The characters "/%s" introduce the code and Return ends it. The event carries only "12345",
    // and the edit stays empty because none of the keys reaches it.
    TypeText(edit, QStringLiteral("/%s12345"));
    SendKey(edit, Qt::Key_Return);
    EXPECT_EQ(codes.names, QStringList{QStringLiteral("12345")});
    EXPECT_EQ(edit->text(), QString());
    // A slash that starts no code reaches the edit at once, before the next character.
    TypeText(edit, QStringLiteral("/x"));
    EXPECT_EQ(edit->text(), QStringLiteral("/x"));
    app->Disconnect(&codes);
}

TEST_F(ShellTest, KeyBarcodesReachTheDatabaseBackEndsThroughTheProgram)
{
    SetJobTypes(3);
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(CTheDocumentSQL::ProgramEventSource(), app.get());
    app->ExitInstance();
    app.reset();
    // The back ends hold a pointer to the app, so it must be cleared once the app is gone;
    // otherwise it would point to a destroyed object.
    EXPECT_EQ(CTheDocumentSQL::ProgramEventSource(), nullptr);
}
} // namespace

TEST(ModeAcceleratorsTest, EveryImagesModeKeyReachesOneCommandAsItsKeyTableSays)
{
    std::vector<ACCEL> table;
    ASSERT_TRUE(LoadAcceleratorTable(511, table));
    // Grouping by Qt's key value brings together table entries that amount to the same key press,
    // so two commands on one key show up as a list of two.
    std::map<int, std::vector<UINT>> commandsOf; // key sequence -> commands
    for (const ACCEL& accel : table)
        commandsOf[KeySequenceOf(accel)[0]].push_back(accel.cmd);
    for (const auto& [key, commands] : commandsOf)
        EXPECT_EQ(commands.size(), 1u) << QKeySequence(key).toString().toStdString();

    // One command may have several keys, as 57643 has both Ctrl+Z and Alt+Backspace, but a key may
    // have only one command.
    const std::pair<const char*, UINT> keys[] = {
        {"Ctrl+Ins", 57634},
        {"Shift+Ins", 57637},
        {"Ctrl+A", 57642},
        {"Ctrl+Z", 57643},
        {"Alt+Backspace", 57643},
        {"Ctrl+Shift+Z", 57644},
        {"Ctrl+E", 33003},
        {"Ctrl+D", 35310},
        {"Ctrl+F3", 35251},
        {"Ctrl+Shift+F3", 35425},
        {"Ctrl+Shift+L", 35252},
        {"Ctrl+Shift+R", 35253},
        {"Ctrl+Shift+U", 35254},
        {"Ctrl+Shift+Right", 35305},
        {"Ctrl+Shift+Left", 35306},
        {"Ctrl+K", 35317},
        {"Ctrl+Shift+K", 35318},
        {"Shift+Alt+K", 35319},
        {"Ctrl+M", 35315},
        {"Ctrl+Shift+M", 35313},
        {"Shift+Alt+M", 35314},
        {"Shift+Alt+F", 33011},
        {"F3", 33001},
        {"Ctrl+W", 32800},
        {"Ctrl+X", 32801},
        {"Ctrl+Y", 32802},
        {"Ctrl+Q", 32817},
        {"Ctrl+I", 32803},
        {"Ctrl+C", 32804},
        {"Ctrl+U", 32816},
        {"Ctrl+R", 32805},
        {"Ctrl+G", 32807},
        {"Ctrl+B", 32806},
        {"Ctrl+Shift+S", 33724},
        {"Ctrl+Shift+F", 33723},
        {"Ctrl+Shift+G", 33731},
        {"Ctrl+]", 33725},
        {"Ctrl+[", 33726},
        // The Chroma key menu's keys.
        {"Ctrl+Alt+1", 35322},
        {"Ctrl+Alt+2", 35323},
        {"Ctrl+Alt+3", 35324},
        {"Ctrl+Alt+4", 35325},
        {"Ctrl+Alt+A", 35326},
        {"Ctrl+Alt+S", 35327},
        {"Ctrl+Alt+B", 35328},
        {"Ctrl+Alt+F", 35329},
    };
    for (const auto& [text, command] : keys)
    {
        const auto it = commandsOf.find(QKeySequence(QString::fromLatin1(text))[0]);
        // Stops the test at a missing key, because the next line dereferences the iterator.
        ASSERT_NE(it, commandsOf.end()) << text;
        EXPECT_EQ(it->second, std::vector<UINT>{command}) << text;
    }
    // The keys that menu 511 only shows have no entry.
    for (const char* text : {"Del", "Alt+Del", "Ctrl+Alt+K", "Ctrl+Alt+M"})
        EXPECT_EQ(commandsOf.count(QKeySequence(QString::fromLatin1(text))[0]), 0u) << text;
}

// The Images menu offers "&Purge ..." (asking which images first), and "&Import from disk ..."
// is checked while its dialog is open.
TEST_F(ShellTest, TheImagesMenuOffersPurgeAndChecksTheOpenImportDialog)
{
    InstallModeFrames(); // the real frames (each test runs in a process of its own)
    SetJobTypes(1);
    const QString path = MakeJob("Purge.zqb");
    ASSERT_TRUE(Start({path}));
    ASSERT_TRUE(Frame().SwitchMode(Mode::Images));
    const std::vector<MenuItem> menu = Frame().CurrentMenu();
    // Guards the index 2 used from here on.
    ASSERT_GE(menu.size(), 3u);
    ASSERT_EQ(menu[2].text, QStringLiteral("&Images"));
    EXPECT_TRUE(HasMenuCommand(menu[2].items, 35292));
    EXPECT_TRUE(Frame().UpdateCommand(35292).IsEnabled());
    ui.ExpectImagesPurge(false);
    EXPECT_TRUE(Frame().OnCommand(35292));
    ui.Verify();

    // The same command opens the dialog and closes it again, and the check mark follows: 0, then
    // 1, then 0.
    EXPECT_EQ(Frame().UpdateCommand(33001).m_check, 0);
    EXPECT_TRUE(Frame().OnCommand(33001));
    EXPECT_EQ(Frame().UpdateCommand(33001).m_check, 1);
    EXPECT_TRUE(Frame().OnCommand(33001));
    EXPECT_EQ(Frame().UpdateCommand(33001).m_check, 0);
}

// Every button of the mode frames' and views' tool bars shows a picture and has a tool tip.
TEST_F(ShellTest, TheModesToolBarButtonsShowPicturesWithToolTips)
{
    InstallModeFrames();
    SetJobTypes(1);
    const QString path = MakeJob("Pictures.zqb");
    ASSERT_TRUE(Start({path}));
    for (int mode : {Mode::Details, Mode::Images, Mode::Match, Mode::Poses})
    {
        ASSERT_TRUE(Frame().SwitchMode(mode));
        int buttons = 0;
        // findChildren searches the whole tree below the frame, so the tool bars of the views
        // inside it are included.
        for (QToolBar* bar : Frame().GetModeFrame(mode)->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
            {
                // 34407 is named by the Details tool bar alone: no command, text or picture.
                if (action->isSeparator() || action->objectName() == QStringLiteral("command34407"))
                    continue;
                ++buttons;
                EXPECT_FALSE(action->icon().isNull()) << mode << " " << action->objectName().toStdString();
                EXPECT_FALSE(action->toolTip().isEmpty())
                    << mode << " " << action->objectName().toStdString();
            }
        // Without a lower bound the test would also pass for a mode whose tool bars are missing,
        // since the loops above would then check nothing.
        EXPECT_GE(buttons, 4) << mode;
    }
}
