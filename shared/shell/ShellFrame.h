// What the programs' main windows share: the menu bar built from its data with the status-bar
// prompts of its items, the shortcuts of an accelerator table, the busy state of both, the
// "Ready" status bar, a frame made active, the registered messages and clipboard formats of
// the programs with the bitmap messages passed down to every window, and the listener that
// refuses the exit while a frame's save question is cancelled.
#pragma once

#include "shared/foundation/EventSink.h"
#include "shared/foundation/MenuItem.h"
#include "shared/window/Commands.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CModeFrame;
class EventSource;
class QMainWindow;
class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

/// Gives every item of `menu` and of its sub-popups that carries a command id the status-bar
/// prompt `prompt` names for it.
void SetMenuPrompts(QMenu* menu, const std::function<QString(UINT id)>& prompt);
/// Clears `bar` and puts in the popups, each item routed by `router` and with its prompt; the
/// popups' menus, in order.
std::vector<QMenu*> BuildMenuBar(QMenuBar* bar, const std::vector<MenuItem>& popups, CommandRouter& router,
                                 const std::function<QString(UINT id)>& prompt);
/// Deletes `shortcuts` and puts in those of `table` on `window`, routed by `router` and
/// enabled as `enabled` says.
void ReplaceShortcuts(QWidget* window, std::vector<QShortcut*>& shortcuts, const std::vector<ACCEL>& table,
                      CommandRouter& router, bool enabled);
/// Enables or grays the popups of `bar` and the shortcuts (the main window's busy state).
void EnableMenuBar(QMenuBar* bar, const std::vector<QShortcut*>& shortcuts, bool enabled);
/// The main window's status bar ("StatusBar"): one pane, the message line, which shows a
/// command's prompt while its item is hovered and "Ready" otherwise.
void InstallReadyStatusBar(QMainWindow* window);
/// Activates `frame` in `window`; the frame's view takes the focus unless a window of
/// `window` already has it.
void ActivateFrame(QWidget* window, CModeFrame* frame);

/// The registered window messages and clipboard formats every program registers.
struct ShellRegisteredIds
{
    UINT bitmapMessage = 0;   // "VorbelBitmap"
    UINT bitmapNoMessage = 0; // "VorbelBitmapNo"
    UINT imageIds = 0;        // "vj_hqe_ImageIDs"
    UINT itemIds = 0;         // "vj_hqe_ItemIDs"
};
const ShellRegisteredIds& SharedRegisteredIds();
/// A bitmap message (either of the two) goes on to every window below `window`, at every
/// level; true when `message` is one.
bool ForwardBitmapMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam);

/// A listener connected to `app` that refuses the program's exit (ExitingEvent) while
/// `canClose` answers false; the caller keeps it as long as the window it asks about.
std::unique_ptr<EventSink> ConnectExitCheck(EventSource& app, std::function<bool()> canClose);
