// Designer offscreen: start-up and exit with the settings lists, the recent files, the window
// placement, the title, the menu's shortcuts and the close question.
#include "DesignerTestSupport.h"

#include "designer/DesignerMenu.h"

#include "shared/design/editor/DesignCommands.h"
#include "shared/design/elements/DesignElements.h"
#include "shared/window/Clipboard.h"

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>

#include <string>
#include <vector>

namespace
{
// Keeps the list's order, so comparing the result checks both which calls are listed and their
// sequence, and runs none of them.
std::vector<std::string> Names(const std::vector<ModuleSettingsCall>& list)
{
    std::vector<std::string> names;
    for (const ModuleSettingsCall& call : list)
        names.push_back(call.name);
    return names;
}

// An absent value and an empty one both come back as an empty array, so callers tell them from a
// real record by its size. The array is a copy and outlives the local vector.
QByteArray StoredPlacement()
{
    std::vector<BYTE> bytes;
    if (!RegistryStore::ForApplication(u"Designer")
             .GetProfileBinary(u"Window State", u"MainPlacement", bytes))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

// Writes the bytes as they are, with no check of length, so a test can store a malformed record.
// Call it while the application is stopped: the exit writes its own placement over this value.
void StorePlacement(const QByteArray& bytes)
{
    RegistryStore::ForApplication(u"Designer")
        .WriteProfileBinary(u"Window State", u"MainPlacement", bytes.constData(), size_t(bytes.size()));
}

// Only the length, the show command and the normal rectangle are set; the other members keep their
// defaults. The rectangle is x, y, width, height.
DesignerPlacement PlacementAt(const QRect& rect, quint32 show = SW_SHOWNORMAL)
{
    DesignerPlacement placement;
    placement.length = kDesignerPlacementSize;
    placement.showCommand = show;
    placement.normal = rect;
    return placement;
}

// The command items of a menu with the key text of their captions (a caption may end in a tab
// with no key text).
void CaptionKeys(const std::vector<MenuItem>& items, std::vector<std::pair<UINT, QString>>& keys)
{
    // Popups are walked depth first into the same list and add no entry of their own. In "New",
    // tab, "Ctrl+N" the tab is at 3, so the text from 4 on, "Ctrl+N", is kept. With nothing behind
    // the tab, 3 + 1 < 4 fails and the item is left out.
    for (const MenuItem& item : items)
    {
        if (item.flags & MF_POPUP)
            CaptionKeys(item.items, keys);
        else if (const int tab = int(item.text.indexOf(QLatin1Char('\t')));
                 tab >= 0 && tab + 1 < item.text.size())
            keys.emplace_back(item.id, item.text.mid(tab + 1));
    }
}
} // namespace

TEST_F(DesignerTest, StartAndExitRunTheSettingsListsInTheirOrders)
{
    EXPECT_EQ(Names(ModuleLoadList()),
              (std::vector<std::string>{"LoadWindowState", "LoadDesignSizes", "LoadDesignerSettings",
                                        "StartDesignFolderWatchers", "RescanDesignCatalogues"}));
    // The rescan of the load list has no counterpart here, while the watchers started there are
    // stopped as the last step.
    EXPECT_EQ(Names(ModuleSaveList()),
              (std::vector<std::string>{"SaveWindowState", "SaveDesignSizes", "SaveDesignerSettings",
                                        "StopDesignFolderWatchers"}));

    // ExitInstance is called directly because Stop would destroy the application and its trace
    // with it. The fixture's destructor still calls Stop, so ExitInstance runs a second time on
    // this object.
    ASSERT_TRUE(Start());
    app->ExitInstance();
    // Thirteen steps of the start, then two of the exit. "recent files" stands twice: read before
    // the settings are loaded, written after they are saved. The whole trace is compared, so an
    // added or moved step fails here too.
    const std::vector<QString> expected = {
        "locale",        "screen",   "splash",         "application names", "recent files",
        "load settings", "random",   "window classes", "main frame",        "splash loop",
        "show command",  "switches", "show",           "save settings",     "recent files"};
    EXPECT_EQ(app->Trace(), expected);
    // Every section of the exit is in the profile afterwards.
    EXPECT_EQ(StoredPlacement().size(), kDesignerPlacementSize);
    EXPECT_TRUE(Profile().KeyExists(u"Design"));
    EXPECT_TRUE(Profile().KeyExists(u"Designer Settings"));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Designer"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Corvane"));
}

TEST_F(DesignerTest, AStartThatEndsEarlySavesNoSettings)
{
    // Smaller than the 800x600 the message asks for. The override is static and outlasts the
    // application object; the fixture's destructor takes it back.
    CVeltraneApp::SetScreenSizeForTesting(QSize(640, 480));
    // Has to be queued before Start, because the box is answered while InitInstance runs.
    ui.ExpectMessageBox(IDOK, QStringLiteral("Screen area must be at least 800x600 pixels"));
    EXPECT_FALSE(Start());
    ui.Verify();
    // The exit must cope with a start that never reached the load step. Saving at this point would
    // replace the stored settings with values that were never read from the profile.
    app->ExitInstance();
    EXPECT_FALSE(Traced("load settings"));
    EXPECT_FALSE(Traced("save settings"));
    EXPECT_FALSE(Profile().KeyExists(u"Window State"));
}

TEST_F(DesignerTest, RecentFilesMoveAnEqualEntryUpOrDropTheOldest)
{
    // One run: the list put into the profile, the path added to it, and the list expected in
    // memory and again after a restart.
    struct Case
    {
        QStringList before;
        QString added;
        QStringList after;
    };
    // In the first case the third entry moves to the top and the others keep their order. In the
    // second the path is new, so a, b and c move down one place and d is dropped.
    const Case cases[] = {
        {{"/t/a.pit", "/t/b.pit", "/t/c.pit", "/t/d.pit"},
         "/t/c.pit",
         {"/t/c.pit", "/t/a.pit", "/t/b.pit", "/t/d.pit"}},
        {{"/t/a.pit", "/t/b.pit", "/t/c.pit", "/t/d.pit"},
         "/t/e.pit",
         {"/t/e.pit", "/t/a.pit", "/t/b.pit", "/t/c.pit"}},
        // Only the first three entries are compared: the fourth falls off and comes back on top.
        {{"/t/a.pit", "/t/b.pit", "/t/c.pit", "/t/d.pit"},
         "/t/d.pit",
         {"/t/d.pit", "/t/a.pit", "/t/b.pit", "/t/c.pit"}},
        // Letter case makes a new entry; a path is kept as given.
        {{"/t/a.pit", "/t/b.pit"}, "/t/A.pit", {"/t/A.pit", "/t/a.pit", "/t/b.pit"}},
        {{"/t/a.pit"}, "b.pit", {"b.pit", "/t/a.pit"}},
    };
    for (const Case& c : cases)
    {
        // The profile lasts through all cases, so all four values are set or deleted each time.
        // Without the delete, File3 and File4 of a four-entry case would turn up in the two-entry
        // case after it.
        for (int i = 0; i < 4; ++i)
        {
            // The value names count from 1: File1 holds before[0], the newest entry.
            const std::u16string name = QStringLiteral("File%1").arg(i + 1).toStdU16String();
            if (i < c.before.size())
                Profile().WriteProfileString(u"Recent File List", name, c.before[i].toStdU16String());
            else
                Profile().DeleteValue(u"Recent File List", name);
        }
        ASSERT_TRUE(Start());
        EXPECT_EQ(app->RecentFiles().Entries(), c.before);
        app->RecentFiles().Add(c.added);
        EXPECT_EQ(app->RecentFiles().Entries(), c.after) << c.added.toStdString();
        Stop();
        // Written back at exit, read at the next start.
        ASSERT_TRUE(Start());
        EXPECT_EQ(app->RecentFiles().Entries(), c.after);
        Stop();
    }
}

TEST_F(DesignerTest, APlacementOfAnyLengthBut44IsIgnoredAndTheExitWrites44Bytes)
{
    const QRect saved(120, 90, 900, 650);
    ASSERT_TRUE(Start());
    // The geometry used when no placement is stored; a refused record has to lead back to exactly
    // this one.
    const QRect fresh = Frame().geometry();
    Stop();
    // Were the two equal, the loop below could not tell a refused record from an accepted one.
    ASSERT_NE(fresh, saved);

    const QByteArray record = PlacementAt(saved).ToBytes();
    ASSERT_EQ(record.size(), 44);
    // Nothing at all, a shorter record, one byte off on either side, and twice the length.
    for (int length : {0, 32, 43, 45, 88})
    {
        // Short lengths cut the record and long ones pad it with zeros: 32 gives its first 32
        // bytes, 45 the full 44 and one zero. The long ones thus begin with a complete valid
        // record, and only their length can get them refused.
        QByteArray bytes = record.left(std::min(length, 44));
        bytes.append(QByteArray(std::max(0, length - 44), '\0'));
        StorePlacement(bytes);
        ASSERT_TRUE(Start());
        EXPECT_EQ(Frame().geometry(), fresh) << length;
        Stop();
        // The exit replaces the malformed value, so it does not come back at the following start.
        EXPECT_EQ(StoredPlacement().size(), 44) << length;
    }
    // The counter-check: the same record at its proper length is followed.
    StorePlacement(record);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().geometry(), saved);
    // Moved by the user: the next start comes back there.
    Frame().setGeometry(QRect(60, 40, 980, 700));
    // Lets the move and resize be handled before the window is closed.
    ProcessEvents();
    Frame().close();
    ProcessEvents();
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().geometry(), QRect(60, 40, 980, 700));
}

TEST_F(DesignerTest, ASavedMaximisedPlacementOpensMaximisedUnlessStartedMinimised)
{
    StorePlacement(PlacementAt(QRect(100, 100, 900, 650), SW_SHOWMAXIMIZED).ToBytes());
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->GetShowCommand(), SW_SHOWMAXIMIZED);
    EXPECT_TRUE(Frame().isMaximized());
    Stop();
    // Stored again because the exit in between has written a placement of its own.
    StorePlacement(PlacementAt(QRect(100, 100, 900, 650), SW_SHOWMAXIMIZED).ToBytes());
    // The show command the program is started with wins over the maximised state in the record.
    ASSERT_TRUE(Start({}, SW_SHOWMINIMIZED));
    EXPECT_EQ(app->GetShowCommand(), SW_SHOWMINIMIZED);
}

TEST_F(DesignerTest, TheTitleNamesTheOpenTemplatesPathAndTheRecentFilesGetIt)
{
    // Start puts the program name in front, so these are the second and third arguments.
    ASSERT_TRUE(Start({QStringLiteral("-x"), templateDir.filePath(QStringLiteral("ignored.pit"))}));
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Designer"));
    EXPECT_FALSE(Layout()); // a path on the command line is not opened
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(Layout());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Designer"));

    // This one element later tells the reopened file from an empty new template, whose count is 0.
    Insert(33610, 0.1, 0.1, 0.5, 0.3);
    const QString path = templateDir.filePath(QStringLiteral("Class photo.pit"));
    // A file that does not exist yet is created only after a Yes; No shows the chooser again.
    ui.ExpectChooseFile(true, path);
    ui.ExpectMessageBox(IDNO, QStringLiteral("This file does not exist.\nDo you want to create it?"));
    ui.ExpectChooseFile(true, path);
    // Only part of the message quoted in full above; the expected text need not be the whole text.
    ui.ExpectMessageBox(IDYES, QStringLiteral("This file does not exist."));
    // The dialogs come up inside this call, which is why all four answers are queued ahead of it,
    // in the order they are asked for.
    Frame().OnCommand(DesignerCommandId::SaveAs);
    ui.Verify();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Designer - ") + path);
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList{path});

    // No save question is queued: the template has just been saved and is unchanged since.
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Designer"));
    ui.ExpectChooseFile(true, path);
    Key(Qt::Key_O, Qt::ControlModifier);
    ui.Verify();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Designer - ") + path);
    // The chooser offered item templates.
    const auto chosen = ui.CallsOf(QStringLiteral("ChooseFile"));
    ASSERT_FALSE(chosen.empty());
    // The list also holds the two choosers of the save; the last call is the one made by Ctrl+O.
    EXPECT_EQ(chosen.back().caption, QStringLiteral("Open job"));
    EXPECT_EQ(chosen.back().text, QStringLiteral("Item templates (*.pit)|*.pit|All Files (*.*)|*.*||"));

    // The title function needs no Designer window. An empty path gives the bare program name
    // without the dash.
    QWidget plain;
    DesignerTitle(&plain, QString());
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Designer"));
    DesignerTitle(&plain, QStringLiteral("/t/a.pit"));
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Designer - /t/a.pit"));
}

TEST_F(DesignerTest, EveryShortcutThatAMenuCaptionNamesCarriesOutItsCommand)
{
    std::vector<std::pair<UINT, QString>> keys;
    CaptionKeys(DesignerMenu(), keys);
    // A lower bound, so that the loop cannot pass by having few or no captions to look at.
    ASSERT_GE(keys.size(), 25u);
    const std::vector<ACCEL> table = DesignerAccelerators();
    for (const auto& [id, text] : keys)
    {
        // Qt spells the page keys "PgUp" and "PgDown".
        const QKeySequence sequence =
            QKeySequence::fromString(QString(text).replace(QStringLiteral("PgDn"), QStringLiteral("PgDown")),
                                     QKeySequence::PortableText);
        ASSERT_FALSE(sequence.isEmpty()) << text.toStdString();
        // Command and key have to match in the same entry. A command may own several entries, as
        // redo does with the two keys tried below, and one match is enough. Accelerators that no
        // caption names are not checked.
        const bool bound =
            std::any_of(table.begin(), table.end(),
                        [&](const ACCEL& a) { return a.cmd == id && KeySequenceOf(a) == sequence; });
        EXPECT_TRUE(bound) << id << " " << text.toStdString();
    }

    // The keys work on the window: new, delete, undo, redo (both redo keys).
    ASSERT_TRUE(Start());
    Key(Qt::Key_N, Qt::ControlModifier);
    // Count gives -1 when no template is open, so 0 also shows that Ctrl+N made one.
    ASSERT_EQ(Count(), 0);
    Insert(33610, 0.1, 0.1, 0.5, 0.3);
    ASSERT_EQ(Count(), 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Count(), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Count(), 1);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Count(), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Count(), 1);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Count(), 0);

    // Ctrl+S saves under the template's name once it has one.
    Key(Qt::Key_Z, Qt::ControlModifier);
    const QString path = templateDir.filePath(QStringLiteral("keys.pit"));
    // The template has no name yet, so this first Ctrl+S goes through the chooser and the create
    // question.
    ui.ExpectChooseFile(true, path);
    ui.ExpectMessageBox(IDYES, QStringLiteral("Do you want to create it?"));
    Key(Qt::Key_S, Qt::ControlModifier);
    ui.Verify();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(Design().GetDesignInstance()->IsModified());
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList{path});
}

TEST_F(DesignerTest, CancellingTheSaveQuestionKeepsDesignerOpenAndTheTemplateUnchanged)
{
    ASSERT_TRUE(Start());
    Key(Qt::Key_N, Qt::ControlModifier);
    Insert(33612, 0.2, 0.2, 0.6, 0.7);
    ASSERT_EQ(Count(), 1);
    ui.ExpectMessageBox(IDCANCEL, QStringLiteral("Template design has not been saved. Save?"));
    // The drawn element makes the template modified, which raises the question; Cancel makes close
    // return false.
    EXPECT_FALSE(Frame().close());
    ui.Verify();
    ProcessEvents();
    // Checked after the events have run, so a delayed closing would show, and before Frame, which
    // dereferences this pointer.
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(Design().GetDesignInstance()->IsModified());

    // No: the window closes without saving.
    ui.ExpectMessageBox(IDNO, QStringLiteral("Template design has not been saved. Save?"));
    Frame().OnCommand(DesignerCommandId::Exit);
    ui.Verify();
    ProcessEvents();
    // The frame may be gone or only hidden by now, so the pointer is tested before Frame uses it.
    EXPECT_TRUE(!app->GetMainFrame() || !Frame().isVisible());
}

TEST_F(DesignerTest, BusyGraysTheMenusAndRefusesTheClose)
{
    ASSERT_TRUE(Start());
    Frame().SetBusy(true);
    EXPECT_FALSE(Design().isEnabled());
    EXPECT_FALSE(Frame().UpdateCommand(DesignerCommandId::Exit).IsEnabled());
    // The greyed Exit command does not cover a close sent straight to the window, so that has to
    // be refused separately.
    EXPECT_FALSE(Frame().close());
    Frame().SetBusy(false);
    EXPECT_TRUE(Design().isEnabled());
    EXPECT_TRUE(Frame().UpdateCommand(DesignerCommandId::Exit).IsEnabled());
}

TEST_F(DesignerTest, TheHotSourceMessagesOfTheMainProgramReachEveryWindowBelowTheFrame)
{
    ASSERT_TRUE(Start());
    // The same registered names as the main program's, so its capture program reaches Designer.
    EXPECT_EQ(DesignerIds().bitmapMessage, RegisterWindowMessage(QStringLiteral("VorbelBitmap")));
    // Registering a name again returns the id it already has, so equal ids mean equal names.
    EXPECT_EQ(DesignerIds().itemIds, RegisterClipboardFormat(QStringLiteral("vj_hqe_ItemIDs")));
    auto* deep = new MessageRecorder();
    // The parent is the design view, inside the design frame, so the recorder is no direct child
    // of the main frame and sees a message only if it is passed down through the levels.
    deep->Create(QString(), QString(), WS_CHILD, RECT{0, 0, 10, 10}, Design().View(), 7);
    for (UINT message : {DesignerIds().bitmapMessage, DesignerIds().bitmapNoMessage})
    {
        EXPECT_EQ(SendMessage(&Frame(), message, 12, 0), 0);
        // Exactly one copy: a window must not get the message again through a second path.
        ASSERT_EQ(deep->Of({message}).size(), 1u);
        EXPECT_EQ(deep->Of({message}).front().wParam, WPARAM(12));
    }
}

TEST_F(DesignerTest, TheWheelGoesToTheWindowUnderTheCursorNotToTheFocus)
{
    ASSERT_TRUE(Start());
    Key(Qt::Key_N, Qt::ControlModifier);
    auto* under = new MessageRecorder();
    // A 100 by 100 window over the canvas; the point used below, 50,50, is its middle.
    under->Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{20, 20, 120, 120}, &Canvas(), 9);
    under->show();
    under->raise();
    ProcessEvents();
    // The message is addressed to a tool bar field, as the wheel is sent to the focus window,
    // while the cursor is over the recorder.
    QWidget* focus = Design().ToolsBar()->Field(0);
    const QPoint point = under->mapToGlobal(QPoint(50, 50));
    ASSERT_EQ(QApplication::widgetAt(point), under);
    // The y coordinate goes into the high word and x into the low one. Going through short and
    // WORD keeps a negative coordinate to its 16 bits: -5 becomes 0xFFFB and does not spill into
    // the other half. The wheel delta is packed the same way, -120 giving 0xFF880000.
    const LPARAM where = LPARAM((DWORD(WORD(short(point.y()))) << 16) | DWORD(WORD(short(point.x()))));
    const MSG wheel{focus, WM_MOUSEWHEEL, WPARAM(DWORD(WORD(short(-120))) << 16), where};
    // True means the message is used up, so the field does not scroll as well.
    EXPECT_TRUE(app->PreTranslateMessage(wheel));
    ASSERT_EQ(under->Of({WM_MOUSEWHEEL}).size(), 1u);
    // Over the window that has it, the wheel goes its own way.
    const MSG own{under, WM_MOUSEWHEEL, wheel.wParam, where};
    // False leaves the message to normal dispatch; passing it on here too would scroll twice.
    EXPECT_FALSE(app->PreTranslateMessage(own));
}

TEST_F(DesignerTest, TheDesignFramesToolBarsFollowTheTemplateWhenDesignerIsIdle)
{
    ASSERT_TRUE(Start());
    auto* hole = Design().findChild<QAction*>(QStringLiteral("command33612"));
    ASSERT_NE(hole, nullptr);
    EXPECT_FALSE(hole->isEnabled()); // no template yet
    Key(Qt::Key_N, Qt::ControlModifier);
    // The buttons are brought up to date in the idle pass, so the check has to come after one.
    RunIdle();
    EXPECT_TRUE(hole->isEnabled());
}
