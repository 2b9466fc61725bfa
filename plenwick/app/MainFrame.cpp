/*
 * Runs the main window: it builds one frame per mode, shows one at a time and rebuilds the menu
 * bar on each switch. Commands arrive in OnCmdMsg, which either reports a command's state or
 * carries it out, and passes what it does not know to the exchange and job commands. Create must
 * succeed before modes can be switched, since the frames are made there. The recent-file items
 * live in the current File menu and are rebuilt each time it opens. Closing depends on the
 * document, the application and the saving of queued changes.
 */
#include "plenwick/app/MainFrame.h"

#include "plenwick/app/AppEvents.h"
#include "plenwick/app/ModeFrames.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/app/dialogs/OptionsDlg.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/dialogs/ExchangeCommands.h"
#include "plenwick/settings/Options.h"
#include "shared/design/Designs.h"
#include "shared/foundation/UiServices.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/Clipboard.h"
#include "shared/window/TimerService.h"
#include "shared/window/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QScreen>

namespace
{
namespace J = JobCommandId;
namespace C = ModeCommandId;

// The quiet time needed after the last change in the design folder before a rescan is requested.
constexpr UINT kRescanDelayMs = 1000;

void TidyPopup(std::vector<MenuItem>& items)
{
    // Emptied popups first, so that the separators around one become neighbours.
    std::erase_if(items, [](const MenuItem& item) { return IsPopup(item) && item.items.empty(); });
    // The index stays put after an erase, so a run of three or more separators also shrinks to
    // one. For example: Open, separator, empty popup, separator, Exit ends as Open, separator,
    // Exit.
    for (std::size_t i = 0; i < items.size();)
    {
        if (IsSeparator(items[i]) && i + 1 < items.size() && IsSeparator(items[i + 1]))
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Mode::None tells OnCmdMsg that the id is not a mode command and must be looked up further.
int ModeOfCommand(UINT id)
{
    switch (id)
    {
    case C::Details:
        return Mode::Details;
    case C::Images:
        return Mode::Images;
    case C::Poses:
        return Mode::Poses;
    case C::Match:
        return Mode::Match;
    case C::TemplateDesigner:
        return Mode::TemplateDesigner;
    default:
        return Mode::None;
    }
}

// The status-bar prompts of the main frame's commands.
QString CommandPrompt(UINT id)
{
    switch (id)
    {
    case C::Details:
        return QStringLiteral("Open details screen");
    case C::Images:
        return QStringLiteral("Open images screen");
    case C::Poses:
        return QStringLiteral("Open poses screen");
    case C::Match:
        return QStringLiteral("Open match screen");
    case C::TemplateDesigner:
        return QStringLiteral("Open template designer screen");
    case C::Manual:
        return QStringLiteral("Open user manual");
    default:
        return ModeCommandPrompt(id);
    }
}

// A job's name in at most `length` characters: a long path keeps its file name and the start
// of its folders ("/studio/.../Spring.zqb"); a database reference is cut at the end.
QString AbbreviatedJobName(const QString& name, int length)
{
    if (name.size() <= length)
        return name;
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (name.startsWith(QLatin1String("SQL:")) || slash < 0)
        return name.left(length - 3) + QStringLiteral("...");
    const QString file = name.mid(slash + 1);
    // The 5 is the length of "/.../". With length 30 and "Spring.zqb" (10 characters), 15
    // characters of the folders stay: 15 + 5 + 10 = 30.
    const int keep = length - int(file.size()) - 5;
    // No room for any folder part: the file name stands alone, and is itself cut if it is longer
    // than the limit.
    if (keep <= 0)
        return file.size() <= length ? file : file.left(length - 3) + QStringLiteral("...");
    return name.left(keep) + QStringLiteral("/.../") + file;
}

// Resource ids of the mode frames, in mode order.
constexpr UINT ModeMenuIds[5] = {510, 511, 720, 537, 512};
} // namespace

const RegisteredIds& ProgramRegisteredIds()
{
    // The static initializer runs once, on the first call. It copies the shared ids into the base
    // part and then adds the two formats of this program.
    static const RegisteredIds ids = []
    {
        RegisteredIds r;
        static_cast<ShellRegisteredIds&>(r) = SharedRegisteredIds();
        r.familyIds = RegisterClipboardFormat(QStringLiteral("vj_hqe_FamilyIDs"));
        r.folderIds = RegisterClipboardFormat(QStringLiteral("vj_hqe_FolderIDs"));
        return r;
    }();
    return ids;
}

// Removes File menu commands that do not fit the configured job types: 0 drops the SQL commands, 1
// the ZQB ones, and other values drop both. It expects File to be the first popup of the bar, so
// it must run on a freshly loaded menu.
void PruneFileMenu(MenuBar& menu, int jobTypes)
{
    if (menu.empty() || !IsPopup(menu.front()))
        return;
    std::vector<MenuItem>& file = menu.front().items;
    std::vector<UINT> remove;
    switch (jobTypes)
    {
    case 0:
        remove = {J::FileNewSqlJob, J::FileOpenSqlJob};
        break;
    case 1:
        remove = {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb};
        break;
    default:
        remove = {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb, J::FileNewSqlJob,
                  J::FileOpenSqlJob};
        // Only type 3 also loses the two lookup commands.
        if (jobTypes == 3)
        {
            remove.push_back(C::LookupSubject);
            remove.push_back(C::LookupImage);
        }
        break;
    }
    // These go whatever the job type is.
    for (UINT id :
         {UINT(J::FileMerge), UINT(J::FileMergeZqb), UINT(J::FileMergeSql), C::SendToLab, C::Upload})
        remove.push_back(id);
    bool removed = false;
    // The removal is called first in the expression; the other way round, || would skip all
    // removals after the first success.
    for (UINT id : remove)
        removed = RemoveMenuCommand(file, id) || removed;
    // A menu that lost nothing keeps its separators as they were loaded.
    if (removed)
        TidyPopup(file);
}

// CommandServices runs while the members are still being built. That works because its callbacks
// only capture this and read the members when they are called.
CMainFrame_School::CMainFrame_School(CVeltraneApp& app, CTheDocument& document)
    : CShellMainFrame(app), m_app(app), m_document(document), m_commands(document, CommandServices())
{
    setWindowTitle(GetBaseTitle());
    // Called for its side effect: the clipboard formats are registered at start.
    ProgramRegisteredIds();

    // Help files beside the program: the extension of the program file goes (only from its
    // name, never from a folder).
    const QFileInfo program(QCoreApplication::applicationFilePath());
    m_programFolder = program.absolutePath() + QLatin1Char('/');
    QString base = program.fileName();
    // A dot in first place is not taken as an extension. "Plenwick.exe" gives
    // "PlenwickQuickStart.hlp" and "ManualPlenwick.pdf".
    if (const int dot = base.lastIndexOf(QLatin1Char('.')); dot > 0)
        base.truncate(dot);
    m_quickStartPath = m_programFolder + base + QStringLiteral("QuickStart.hlp");
    // Looked up once and used at each mode switch, so a quick-start file added later shows only
    // after a restart.
    m_quickStartExists = QFileInfo::exists(m_quickStartPath);
    m_manualPath = m_programFolder + QStringLiteral("Manual") + base + QStringLiteral(".pdf");
}

CMainFrame_School::~CMainFrame_School()
{
    // The timer's callback holds this, so it must not fire after the window is gone.
    if (m_rescanTimer != 0)
        KillTimer(nullptr, m_rescanTimer);
}

// Gives the job commands their way back to this window: importing from a folder, and setting the
// title once a job's name changes.
JobCommandServices CMainFrame_School::CommandServices()
{
    JobCommandServices services;
    services.mainWindow = this;
    services.importFromCd = [this](const QString& folder)
    { return NewJobFromPspaCd(m_document, this, folder); };
    services.setTitle = [this](const QString& name)
    {
        SetMainFrameTitle(name);
        // Only an open document enters the recent list, so setting the title without one adds
        // nothing.
        if (m_document.IsOpen())
            m_app.RecentFiles().Add(m_document.GetPathName());
    };
    return services;
}

QString CMainFrame_School::GetBaseTitle()
{
    return QStringLiteral("Plenwick");
}

void CMainFrame_School::SetMainFrameTitle(const QString& fileName)
{
    setWindowTitle(fileName.isEmpty() ? GetBaseTitle() : GetBaseTitle() + QStringLiteral(" - ") + fileName);
}

bool CMainFrame_School::Create(int lastMode, const QByteArray& placement)
{
    // The saved normal position and size, without showing the window; the application shows
    // it later.
    // Within the screen's free area: the smallest screen the program runs on is 800 x 600.
    QSize size(1024, 720);
    // On a screen with 800 x 560 free, the size becomes 800 x 560.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    // The default size comes first, so that the saved placement can override it.
    resize(size);
    ApplyWindowPlacement(this, placement);

    // One pane, the message line: a command's prompt while its item is hovered, else "Ready".
    InstallReadyStatusBar(this);
    QGridLayout* layout = CreateClientArea();
    QWidget* client = centralWidget();
    const RECT rect{0, 0, client->width(), client->height()};
    // Mode numbers must run from 1 to 5 without gaps: mode - 1 indexes both the menu ids and the
    // frame array.
    for (int mode = Mode::Details; mode <= Mode::TemplateDesigner; ++mode)
    {
        CModeFrame* frame = MakeModeFrame(m_document, mode, ModeMenuIds[mode - 1]);
        if (!frame->Create(client, rect, UINT(mode)))
        {
            // A frame that failed to create is not yet in the array and is deleted here; Create
            // then fails as a whole.
            delete frame;
            return false;
        }
        m_frames[static_cast<std::size_t>(mode - 1)] = frame;
        // All frames share one grid cell.
        layout->addWidget(frame, 0, 0);
    }
    // A saved mode outside the valid range is refused by SwitchMode, and the images screen opens
    // instead.
    if (!SwitchMode(lastMode))
        SwitchMode(Mode::Images);
    return true;
}

CModeFrame* CMainFrame_School::GetModeFrame(int mode) const
{
    if (mode < Mode::Details || mode > Mode::TemplateDesigner)
        return nullptr;
    return m_frames[static_cast<std::size_t>(mode - 1)];
}

// Makes a mode current: the old frame is deactivated, a menu bar is put together for the new one,
// and the frame is activated with it. Returns false, with nothing changed, when the mode has no
// frame.
bool CMainFrame_School::SwitchMode(int mode)
{
    CModeFrame* frame = GetModeFrame(mode);
    if (!frame)
        return false;
    // Choosing the current mode again only gives its view the focus; the menus are not rebuilt.
    if (mode == m_currentMode)
    {
        frame->SetViewFocus();
        return true;
    }
    m_currentMode = mode;
    // Focus is taken away before the old frame is deactivated, so a field being edited gets its
    // focus-out event while its frame is still active.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    if (CModeFrame* active = ActiveFrame())
        active->Deactivate();

    m_menu = LoadMenuResource(int(frame->GetMenuID()));
    // Must precede the appended popups only in the sense that it works on the first one, File.
    PruneFileMenu(m_menu, GetOptions().jobTypes);
    if (!m_menu.empty())
        RemoveMenuCommand(m_menu.front().items, C::PrintSetup);
    if (mode == Mode::Images)
        AppendMenuPopup(m_menu, MenuResource::ChromaKeyMenu);
    AppendMenuPopup(m_menu, MenuResource::ModeMenu);
    // Help has to be appended last, because the quick-start code below finds it as the last popup.
    AppendMenuPopup(m_menu, MenuResource::HelpMenu);
    if (!m_quickStartExists)
    {
        // No quick-start help file: its item goes, and the separator after it.
        std::vector<MenuItem>& help = m_menu.back().items;
        RemoveMenuCommand(help, C::QuickStart);
        if (!help.empty() && IsSeparator(help.front()))
            help.erase(help.begin());
    }
    // These pointers belong to the previous File menu, which is the parent of the items. They are
    // dropped before new menus are built, so that no update can touch them.
    m_recentItems.clear();
    m_fileMenu = nullptr;
    std::vector<ACCEL> accelerators;
    LoadAcceleratorTable(int(frame->GetMenuID()), accelerators);
    if (const std::vector<QMenu*> menus =
            ActivateWithMenu(frame, m_menu, std::move(accelerators), CommandPrompt);
        !menus.empty())
    {
        m_fileMenu = menus.front();
        // The recent files are filled in each time the menu opens, so a change to the list needs
        // no other refresh.
        connect(m_fileMenu, &QMenu::aboutToShow, this, [this] { UpdateRecentFileItems(); });
    }
    return true;
}

std::vector<CModeFrame*> CMainFrame_School::RoutedFrames() const
{
    std::vector<CModeFrame*> frames;
    // Poses is not among the routed frames, although it has a frame and can be the current mode.
    for (int mode : {Mode::Details, Mode::Images, Mode::Match, Mode::TemplateDesigner})
        frames.push_back(GetModeFrame(mode));
    return frames;
}

// With an update object the call only reports whether a command is enabled or checked; with null
// it carries the command out. True means the id is handled here, even if the command was disabled
// and did nothing.
bool CMainFrame_School::OnCmdMsg(UINT id, CCmdUI* update)
{
    if (const int mode = ModeOfCommand(id); mode != Mode::None)
    {
        if (update)
            update->SetCheck(mode == m_currentMode ? 1 : 0);
        else
            SwitchMode(mode);
        return true;
    }
    // A program-wide window: known only when someone provides it.
    auto window = [&](const std::function<void(QWidget*)>& show, bool enabled)
    {
        // Without a provider the command counts as unknown, and OnCmdMsg returns false for it.
        if (!show)
            return false;
        if (update)
            update->Enable(enabled);
        else if (enabled)
            show(this);
        return true;
    };
    switch (id)
    {
    // Unlike the windows opened through the helper above, this one has a built-in fallback, so the
    // command is available without a provider.
    case C::Options:
        if (update)
            update->Enable(TRUE);
        else if (m_services.options)
            m_services.options(this);
        else
            EditOptions(this); // all pages; OK copies back, tells about a restart, OptionsChange
        return true;
    case C::ColorManagement:
        return window(m_services.colorManagement, true);
    case C::Export:
        // Exporting needs an open job that is not busy; the same condition is tested again when
        // the command runs.
        return window(m_services.exportJob, m_document.IsOpen() && !m_document.IsBusy());
    case C::About:
        if (update)
            update->Enable(TRUE);
        else if (m_services.about)
            m_services.about(this);
        else
        {
            // The splash window in about mode, until a click or key.
            CSplashWnd::ShowSplashScreen(false, this);
            CSplashWnd::RunModalLoop();
        }
        return true;
    case C::AspectRatios:
        if (update)
            update->Enable(m_document.IsOpen());
        else if (m_document.IsOpen())
            m_document.EditAspectRatios(this);
        return true;
    case C::Manual:
        if (!update)
            OnManual();
        return true;
    case C::QuickStart:
        // The help engine of the quick-start file does not exist on this system.
        return false;
    case C::Exit:
        if (update)
            update->Enable(!m_document.IsBusy());
        else if (!m_document.IsBusy())
            close();
        return true;
    default:
        break;
    }
    // The exchange commands are asked before the job commands and get the same update pointer, so
    // they follow the same query-or-run rule.
    if (ExchangeCommand(m_document, this, id, update))
        return true;
    if (CJobCommands::FindCommand(int(id)))
    {
        if (update)
            update->Enable(m_commands.IsEnabled(int(id)));
        else
            m_commands.Execute(int(id));
        return true;
    }
    return false;
}

void CMainFrame_School::OnManual()
{
    // Checked on every call, so a manual copied into the folder while the program runs is found.
    if (!QFileInfo::exists(m_manualPath))
    {
        GetUiServices().MessageBox(
            QStringLiteral("Cannot find the user manual file. Please download it from our "
                           "web site and copy it to:\n\n%1")
                .arg(m_programFolder),
            ApplicationName(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    GetUiServices().OpenDocument(m_manualPath);
}

// Rebuilds the recent-file items just above Exit and returns their texts. The result is empty, and
// no items are shown, when there is no File menu, no Exit item or no recent file.
QStringList CMainFrame_School::UpdateRecentFileItems()
{
    QStringList texts;
    if (!m_fileMenu)
        return texts;
    // Deleting an action also takes it out of the menu, so the old items must go before the new
    // ones are inserted.
    for (QAction* item : m_recentItems)
        delete item;
    m_recentItems.clear();
    QAction* exitItem = nullptr;
    // Exit is found by the command id in its data, not by its text.
    for (QAction* action : m_fileMenu->actions())
        if (!action->isSeparator() && action->data().isValid() && action->data().toUInt() == C::Exit)
            exitItem = action;
    const QStringList& entries = m_app.RecentFiles().Entries();
    if (!exitItem || entries.isEmpty())
        return texts;
    for (int i = 0; i < entries.size(); ++i)
    {
        // The name is substituted last, so a percent sign in a path is not taken for a
        // placeholder. The first entry reads "&1 " and the name, which makes 1 its shortcut key.
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(AbbreviatedJobName(entries[i], 30));
        auto* item = new QAction(text, m_fileMenu);
        m_fileMenu->insertAction(exitItem, item);
        // The index stays valid because the items are rebuilt from the list at each opening of the
        // menu.
        connect(item, &QAction::triggered, this, [this, i] { OpenRecentFile(i); });
        item->setEnabled(!IsBusy() && !m_document.IsBusy());
        m_recentItems.push_back(item);
        texts << text;
    }
    auto* separator = new QAction(m_fileMenu);
    separator->setSeparator(true);
    // Each insertion goes directly before Exit, so the entries keep their order and this separator
    // ends up between them and Exit.
    m_fileMenu->insertAction(exitItem, separator);
    m_recentItems.push_back(separator);
    return texts;
}

void CMainFrame_School::OpenRecentFile(int index)
{
    const QStringList& entries = m_app.RecentFiles().Entries();
    if (index < 0 || index >= entries.size() || m_document.IsBusy())
        return;
    // A copy, not a reference: opening the job can change the recent list through the setTitle
    // callback, and the path is still needed afterwards.
    const QString path = entries[index];
    // A job that fails to open is dropped from the list.
    if (!m_commands.OpenDocumentFile(path))
        m_app.RecentFiles().Remove(path);
}

void CMainFrame_School::OnDesignFolderChanged()
{
    // Passing the running timer's id restarts it, so a burst of changes leads to one rescan.
    // Changes at 0, 400 and 900 ms post a single message at about 1900 ms.
    m_rescanTimer = SetTimer(nullptr, m_rescanTimer, kRescanDelayMs,
                             [this](UINT_PTR id)
                             {
                                 // The timer would repeat otherwise. Clearing the id tells the
                                 // destructor that nothing is left to stop.
                                 KillTimer(nullptr, id);
                                 m_rescanTimer = 0;
                                 PostMessage(this, kRescanDesignsMessage);
                             });
}

void CMainFrame_School::RescanDesigns()
{
    // Listeners hear of a change only if a rescan function is provided and returns true.
    if (m_services.rescanDesigns && m_services.rescanDesigns(false))
        m_app.FireEvent(DesignsChange());
}

int CMainFrame_School::OnEvent(EventSource*, const Event* event)
{
    if (const auto* exiting = dynamic_cast<const ExitingEvent*>(event))
    {
        // If the changes are not saved or given up, the exit is called off through the event
        // itself; the return value plays no part.
        if (!m_document.SaveModified())
            exiting->cancel = true;
    }
    return 0;
}

void CMainFrame_School::closeEvent(QCloseEvent* event)
{
    // The busy tests come first, so the application is not asked at all while work is running.
    if (!IsBusy() && !m_document.IsBusy() && m_app.CanExit())
    {
        // Mode and placement are stored before the document closes, and so are kept even if
        // closing then fails.
        m_app.SetWindowState(m_currentMode, WindowPlacementOf(this));
        // A job whose queued changes could not be written (and said so) keeps the program open.
        if (m_document.Close())
        {
            event->accept();
            return;
        }
    }
    event->ignore();
}
