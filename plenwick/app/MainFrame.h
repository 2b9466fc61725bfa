// The main window of Plenwick: it owns the five mode frames, shows one at a time, builds the
// menu bar and accelerators of the current mode, routes commands, carries the status bar, handles
// the program-wide commands and asks the save question when the program exits.
#pragma once

#include "plenwick/app/ModeMenus.h"
#include "plenwick/document/commands/JobCommands.h"
#include "shared/shell/ShellFrame.h"
#include "shared/shell/ShellMainFrame.h"
#include "shared/window/ModeFrame.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class CTheDocument;
class CVeltraneApp;
class QAction;
class QMenu;

/// Removes from the File popup (the first popup of `menu`) what the job types do not offer,
/// then tidies it: no separator directly after another, no emptied sub-popup.
void PruneFileMenu(MenuBar& menu, int jobTypes);

/// The windows of the program-wide commands that other parts of the program provide. A command
/// whose window is not given is disabled.
struct MainFrameServices
{
    std::function<void(QWidget* parent)> options;         // "Options ..." (32824)
    std::function<void(QWidget* parent)> colorManagement; // "Color management ..." (32826)
    std::function<void(QWidget* parent)> exportJob;       // "&Export ..." (32829)
    std::function<void(QWidget* parent)> about;           // "&About Plenwick ..." (57664)
    std::function<bool(bool full)> rescanDesigns;         // every design catalogue rescanned
};

/// The registered window messages and clipboard formats of the program: those every program
/// registers, and the main program's own.
struct RegisteredIds : ShellRegisteredIds
{
    UINT familyIds = 0; // "vj_hqe_FamilyIDs"
    UINT folderIds = 0; // "vj_hqe_FolderIDs"
};
const RegisteredIds& ProgramRegisteredIds();

class CMainFrame_School : public CShellMainFrame
{
public:
    CMainFrame_School(CVeltraneApp& app, CTheDocument& document);
    ~CMainFrame_School() override;

    /// Creates the status bar and the mode frames, puts the window where `placement` says
    /// (hidden) when it is a placement of ours, and switches to `lastMode`, or to Images.
    bool Create(int lastMode, const QByteArray& placement = QByteArray());
    /// Shows the frame of `mode` (1-5) with its menu and accelerators; false for another number.
    /// While busy (SetBusy) the menu bar, the accelerators, the window's close and the mode
    /// frames but Poses are grayed.
    bool SwitchMode(int mode);
    int GetCurrentMode() const { return m_currentMode; }
    CModeFrame* GetModeFrame(int mode) const;
    /// The window title: "Plenwick", and behind it the job's name.
    void SetMainFrameTitle(const QString& fileName);
    static QString GetBaseTitle();
    /// The menu bar of the current mode, as data (its accelerator table: CurrentAccelerators).
    const MenuBar& CurrentMenu() const { return m_menu; }
    /// The manual beside the program and the quick-start help file (which does not exist here).
    const QString& ManualPath() const { return m_manualPath; }
    const QString& ProgramFolder() const { return m_programFolder; }
    void SetServices(MainFrameServices services) { m_services = std::move(services); }
    /// A template folder changed: the rescan follows 1000 ms after the last change.
    void OnDesignFolderChanged();
    /// Puts the recent-files list into the File menu, before "E&xit" (done before it shows);
    /// the texts of the items, in order.
    QStringList UpdateRecentFileItems();
    /// Opens the recent file of the index (0-3); an entry that does not open leaves the list.
    void OpenRecentFile(int index);

    bool OnCmdMsg(UINT id, CCmdUI* update) override;
    int OnEvent(EventSource* source, const Event* event) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    /// The other frames hear the commands after the active one and follow the busy state,
    /// except the poses frame, which hears them only while active and keeps its state.
    std::vector<CModeFrame*> RoutedFrames() const override;
    void RescanDesigns() override;

private:
    JobCommandServices CommandServices();
    void OnManual();

    CVeltraneApp& m_app;
    CTheDocument& m_document;
    CJobCommands m_commands;
    MainFrameServices m_services;
    int m_currentMode = Mode::None;
    std::array<CModeFrame*, 5> m_frames{};
    MenuBar m_menu;
    QString m_programFolder;
    QString m_quickStartPath;
    bool m_quickStartExists = false;
    QString m_manualPath;
    UINT_PTR m_rescanTimer = 0;
    QPointer<QMenu> m_fileMenu;
    std::vector<QAction*> m_recentItems;
};
