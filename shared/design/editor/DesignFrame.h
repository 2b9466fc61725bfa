// CDesignFrame: the Template designer mode's frame: its tool bars, the design view, the file
// commands (New, Open, Save, Save As, Close & compact), the version and orientation commands,
// and the check for unsaved changes before a design is replaced or the program ends.
#pragma once

#include "shared/design/editor/DesignImageView.h"
#include "shared/design/editor/DesignToolsDlg.h"
#include "shared/design/editor/DesignUser.h"

#include "shared/window/ModeFrame.h"

class QAction;

#include <memory>
#include <utility>
#include <vector>

class CDesignFrame : public CModeFrame, public CDesignUser
{
public:
    /// `kind` is the template kind New makes and Open accepts (-1 any kind).
    CDesignFrame(int mode = 5, UINT menuId = 512, int kind = 2);
    ~CDesignFrame() override;

    void OnActivateMode() override;
    void OnDeactivateMode() override;
    void SetViewFocus() override;
    bool OnCmdMsg(UINT id, CCmdUI* update) override;

    /// May the open design be replaced or the program end? Asks to save a modified design.
    bool CanCloseDesign();
    /// Wraps the design in a new holder shared by the frame, the view and the tools bar.
    void SetDesign(std::unique_ptr<CDesign> design);
    CDesignImageView* View() const { return m_view; }
    CDesignToolsDlg* ToolsBar() const { return m_tools; }
    CDesignTemplate* Template() const { return dynamic_cast<CDesignTemplate*>(GetDesign()); }

    /// Keeps a listener that lives as long as the frame (the program's exit check).
    void KeepSink(std::unique_ptr<EventSink> sink) { m_sinks.push_back(std::move(sink)); }

    /// Gives every tool bar button the state its command's update rule gives its menu item
    /// (enabled, checked); run on every idle pass of the program and after each button.
    void UpdateToolBars();
    /// The tool bar's action of a command, or null.
    QAction* BarAction(UINT id) const
    {
        for (const auto& [command, action] : m_barActions)
            if (command == id)
                return action;
        return nullptr;
    }
    /// Writes the bars' layout under "Design Frame\Bars\" (also done when the frame goes).
    void SaveBarState();

    void OnFileNew();
    void OnFileOpen();
    void OnFileSave(bool as);
    void OnFileCloseCompact();

protected:
    int OnCreate(const CREATESTRUCT& cs) override;

private:
    void SetTitle(const QString& path);
    bool VersionCommand(UINT id, CCmdUI* update);

    class IdleUpdater : public EventSink
    {
    public:
        explicit IdleUpdater(CDesignFrame& frame) : m_frame(frame) {}
        int OnEvent(EventSource* source, const Event* event) override;

    private:
        CDesignFrame& m_frame;
    };

    int m_kind;
    std::vector<std::pair<UINT, QAction*>> m_barActions;
    std::unique_ptr<IdleUpdater> m_idle;
    CDesignImageView* m_view = nullptr;
    CDesignToolsDlg* m_tools = nullptr;
    std::vector<std::unique_ptr<EventSink>> m_sinks;
    QString m_keptTitle;
    bool m_titleSet = false;
};

/// The main window's title: the application's name, and " - " with the text when there is one.
void SetMainFrameTitle(QWidget* mainWindow, const QString& text);
/// Close & compact's copy: the template's storage copied into a fresh file that replaces it; a
/// failure throws and leaves the template as it was.
void CompactDesignFile(const QString& path);
/// Installs the template file dialog of the design model over the program's file chooser
/// (UiServices::ChooseFile); with `askBeforeCreating`, a file chosen for saving that does not
/// exist yet is created only when the user says Yes (No shows the chooser again).
void InstallDesignFileDialog(bool askBeforeCreating = false);
