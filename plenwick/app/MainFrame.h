// The main window of Plenwick: it owns the five mode frames, shows one at a time, builds the
// menu bar and accelerators of the current mode, routes commands and asks the save question
// when the program exits.
#pragma once

#include "plenwick/app/MenuSpec.h"
#include "plenwick/app/ModeFrame.h"
#include "plenwick/document/commands/JobCommands.h"
#include "shared/foundation/EventSink.h"

#include <QMainWindow>

#include <array>
#include <memory>

class CTheDocument;
class CVeltraneApp;
class QAction;
class QMenu;

/// Removes from the File popup (the first popup of `menu`) what the job types do not offer,
/// then tidies it: no separator directly after another, no emptied sub-popup.
void PruneFileMenu(MenuSpec& menu, int jobTypes);

class CMainFrame_School : public QMainWindow, public EventSink
{
public:
    CMainFrame_School(CVeltraneApp& app, CTheDocument& document);
    ~CMainFrame_School() override;

    /// Creates the mode frames and switches to the saved last mode, or to Images.
    bool Create(int lastMode);
    /// Shows the frame of `mode` (1-5) with its menu and accelerators; false for another number.
    bool SwitchMode(int mode);
    int GetCurrentMode() const { return m_currentMode; }
    CModeFrame* GetModeFrame(int mode) const;
    /// Runs the command `id` along the routing: the frame's own commands, the job commands,
    /// the active mode frame, then the other mode frames (Poses only while active).
    bool OnCommand(int id);
    /// Whether command `id` is enabled now.
    bool IsCommandEnabled(int id) const;
    /// Grays the menu bar and disables the mode frames (Poses keeps its state) while busy.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }
    /// The window title: "Plenwick", and behind it the job's name.
    void SetMainFrameTitle(const QString& fileName);
    static QString GetBaseTitle();
    /// The menu bar of the current mode, as data.
    const MenuSpec& CurrentMenu() const { return m_menu; }
    const std::vector<Accelerator>& CurrentAccelerators() const { return m_accelerators; }

    int OnEvent(EventSource* source, const Event* event) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    JobCommandServices CommandServices();
    void BuildMenuBar();
    void FillMenu(QMenu* menu, const std::vector<MenuSpecItem>& items);
    void UpdateMenu(QMenu* menu);

    CVeltraneApp& m_app;
    CTheDocument& m_document;
    CJobCommands m_commands;
    int m_currentMode = Mode::None;
    bool m_busy = false;
    std::array<CModeFrame*, 5> m_frames{};
    CModeFrame* m_activeFrame = nullptr;
    MenuSpec m_menu;
    std::vector<Accelerator> m_accelerators;
    std::vector<QAction*> m_acceleratorActions;
};
