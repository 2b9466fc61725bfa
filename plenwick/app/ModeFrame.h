// The frame of one mode of the main window. Until a mode is built its frame is an empty window
// with the mode's menu and accelerator resource id; the main frame shows one frame at a time.
#pragma once

#include "plenwick/app/MenuSpec.h"

#include <QKeySequence>
#include <QWidget>

#include <vector>

/// Mode numbers; the frames' window ids are the same numbers.
namespace Mode
{
constexpr int None = 0;
constexpr int Details = 1;
constexpr int Images = 2;
constexpr int Poses = 3;
constexpr int Match = 4;
constexpr int TemplateDesigner = 5;
} // namespace Mode

/// Command ids of the Mode and Help menus.
namespace ModeCommandId
{
constexpr int Details = 33202;
constexpr int Images = 33203;
constexpr int Poses = 35211;
constexpr int Match = 33204;
constexpr int TemplateDesigner = 33201;
constexpr int QuickStart = 34702;
constexpr int Manual = 34703;
constexpr int About = 57664;
constexpr int Exit = 57665;
constexpr int Options = 32824;
constexpr int ColorManagement = 32826;
constexpr int Export = 32829;
constexpr int PrintSetup = 32823;
} // namespace ModeCommandId

/// One accelerator: a key and the command it gives.
struct Accelerator
{
    QKeySequence key;
    int command;
};

class CModeFrame : public QWidget
{
public:
    CModeFrame(int mode, int menuId, QWidget* parent);

    int GetMode() const { return m_mode; }
    /// The id of the frame's menu and accelerator resource.
    int GetMenuID() const { return m_menuId; }
    /// Shows the frame.
    virtual void Activate();
    /// Hides the frame.
    virtual void Deactivate();
    /// Gives the keyboard focus to the frame's main view.
    virtual void SetViewFocus();
    /// The frame's command handler; false when the command is not the frame's.
    virtual bool OnCommand(int id);

private:
    int m_mode;
    int m_menuId;
};

/// The menu of a resource id (the File popup first), and its accelerator table (empty when
/// the resource has none).
MenuSpec LoadModeMenu(int menuId);
std::vector<Accelerator> LoadModeAccelerators(int menuId);
/// The "&Mode" and "&Help" popups appended to every mode's menu bar.
MenuSpecItem ModeMenuPopup();
MenuSpecItem HelpMenuPopup();
