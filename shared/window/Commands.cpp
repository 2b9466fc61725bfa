// Command routing, menus from data, accelerators.
#include "shared/window/Commands.h"

#include "shared/window/Keys.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>

CommandTarget::~CommandTarget() = default;

bool CommandRouter::Execute(UINT id)
{
    // The chain is asked for anew on each command, so the routing follows the frame that is active
    // now. Null entries are skipped.
    for (CommandTarget* target : m_chain())
        if (target && target->OnCmdMsg(id, nullptr))
            return true;
    return false;
}

CCmdUI CommandRouter::Update(UINT id)
{
    CCmdUI state(id);
    for (CommandTarget* target : m_chain())
        if (target && target->OnCmdMsg(id, &state))
            return state;
    state.m_enabled = false;
    return state;
}

void CommandRouter::UpdateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions())
    {
        // Submenus are left out because BuildMenu connects each to its own aboutToShow; actions
        // without an id have nothing to ask for.
        if (action->isSeparator() || action->menu() || !action->data().isValid())
            continue;
        CCmdUI state = Update(action->data().toUInt());
        action->setEnabled(state.m_enabled);
        // An item that was once checkable stays so. It must be checkable before setChecked, which
        // has no effect otherwise.
        action->setCheckable(state.m_check != 0 || action->isCheckable());
        action->setChecked(state.m_check != 0);
        if (state.m_hasText)
            action->setText(state.m_text);
    }
}

void CommandRouter::BuildMenu(QMenu* menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items)
    {
        if (item.flags & MF_SEPARATOR)
        {
            menu->addSeparator();
            continue;
        }
        if (item.flags & MF_POPUP)
        {
            BuildMenu(menu->addMenu(item.text), item.items);
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setData(item.id);
        // The id is copied because the item is gone when the action fires. The router is captured
        // by pointer and must outlive the menu.
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, menu, [this, id] { Execute(id); });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { UpdateMenu(menu); });
}

QKeySequence KeySequenceOf(const ACCEL& accel)
{
    int key = 0;
    // A character is raised to upper case because Qt's letter keys equal the capitals: 'a' becomes
    // 0x41, Qt::Key_A.
    if (accel.fVirt & FVIRTKEY)
        key = QtKeyOfVirtualKey(accel.key);
    else
        key = QChar(accel.key).toUpper().unicode();
    if (key == 0 || key == Qt::Key_unknown)
        return QKeySequence();
    // Qt keeps modifiers in bits above the key code, so they can be combined with it by or.
    if (accel.fVirt & FSHIFT)
        key |= Qt::SHIFT;
    if (accel.fVirt & FCONTROL)
        key |= Qt::CTRL;
    if (accel.fVirt & FALT)
        key |= Qt::ALT;
    return QKeySequence(key);
}

std::vector<QShortcut*> InstallAccelerators(QWidget* window, const std::vector<ACCEL>& table,
                                            CommandRouter& router)
{
    std::vector<QShortcut*> shortcuts;
    for (const ACCEL& accel : table)
    {
        QKeySequence sequence = KeySequenceOf(accel);
        // Entries whose key has no Qt equivalent get no shortcut, so the result can be shorter
        // than the table and its indices need not match.
        if (sequence.isEmpty())
            continue;
        auto* shortcut = new QShortcut(sequence, window);
        shortcut->setContext(Qt::WindowShortcut);
        const UINT id = accel.cmd;
        // The router is captured by reference and must outlive the window's shortcuts.
        QObject::connect(shortcut, &QShortcut::activated, window, [&router, id] { router.Execute(id); });
        shortcuts.push_back(shortcut);
    }
    return shortcuts;
}
