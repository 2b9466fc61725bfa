// Commands: ids with update handlers, routed from the active frame to the main frame to the
// application; menus as data turned into Qt menus whose items are updated before they show;
// accelerator tables turned into Qt shortcuts.
#pragma once

#include "shared/window/WinDefs.h"

#include "shared/foundation/MenuItem.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QShortcut;
class QWidget;

/// The state an update handler gives a command's menu item or button.
class CCmdUI
{
public:
    explicit CCmdUI(UINT id = 0) : m_nID(id) {}
    void Enable(BOOL on = TRUE) { m_enabled = on != FALSE; }
    bool IsEnabled() const { return m_enabled; }
    void SetCheck(int check = 1) { m_check = check; }
    void SetRadio(BOOL on = TRUE) { m_check = on ? 1 : 0; }
    void SetText(const QString& text)
    {
        m_text = text;
        m_hasText = true;
    }
    UINT m_nID;
    bool m_enabled = true;
    int m_check = 0;
    QString m_text;
    bool m_hasText = false;
};

/// Something that handles commands: a frame, a view, the application.
class CommandTarget
{
public:
    virtual ~CommandTarget();
    /// With `update` null, carries out the command; otherwise fills its state. True when this
    /// target knows the command (the routing stops there).
    virtual bool OnCmdMsg(UINT id, CCmdUI* update) = 0;
};

/// The routing: each command goes to the targets in order (active frame, main frame,
/// application) until one knows it; a command that no target knows is disabled.
class CommandRouter
{
public:
    using Chain = std::function<std::vector<CommandTarget*>()>;
    explicit CommandRouter(Chain chain) : m_chain(std::move(chain)) {}
    /// Carries out the command; false when no target knows it.
    bool Execute(UINT id);
    /// The state of the command after the update handlers.
    CCmdUI Update(UINT id);
    /// Builds `menu` from the items; each item is updated before the menu shows and carries out
    /// its command when chosen.
    void BuildMenu(QMenu* menu, const std::vector<MenuItem>& items);
    /// Updates the menu's command items now (what happens before it shows).
    void UpdateMenu(QMenu* menu);

private:
    Chain m_chain;
};

// Accelerator tables.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL
{
    BYTE fVirt = FVIRTKEY;
    WORD key = 0;
    WORD cmd = 0;
};

/// The key sequence of an accelerator (a virtual key with FVIRTKEY, else a character).
QKeySequence KeySequenceOf(const ACCEL& accel);
/// Puts the table on `window` as shortcuts that carry out their commands through the router;
/// the shortcuts belong to the window.
std::vector<QShortcut*> InstallAccelerators(QWidget* window, const std::vector<ACCEL>& table,
                                            CommandRouter& router);
