/*
 * Supplies the pieces from which a main window builds its menu bar, shortcuts, status bar and exit
 * check, as free functions that keep no window state. The window passes in its own bar, router and
 * shortcut list, and BuildMenuBar and ReplaceShortcuts are run again for each new menu and
 * accelerator table. The registered ids are the one thing kept here, made once and shared by all
 * callers.
 */
#include "shared/shell/ShellFrame.h"

#include "shared/foundation/EventSource.h"
#include "shared/shell/ShellEvents.h"
#include "shared/window/Clipboard.h"
#include "shared/window/ModeFrame.h"
#include "shared/window/Wnd.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

namespace
{
class ExitCheck : public EventSink
{
public:
    explicit ExitCheck(std::function<bool()> canClose) : m_canClose(std::move(canClose)) {}
    int OnEvent(EventSource*, const Event* event) override
    {
        // `canClose` may put a question to the user, so it is asked for an ExitingEvent alone.
        // `cancel` is only ever set here, not cleared, so another listener's refusal stands.
        if (const auto* exiting = dynamic_cast<const ExitingEvent*>(event); exiting && !m_canClose())
            exiting->cancel = true;
        return 0;
    }

private:
    std::function<bool()> m_canClose;
};
} // namespace

void SetMenuPrompts(QMenu* menu, const std::function<QString(UINT id)>& prompt)
{
    for (QAction* action : menu->actions())
    {
        // A popup is entered rather than given a prompt itself; entries without a command id, such
        // as separators, are left as they are.
        if (QMenu* sub = action->menu())
            SetMenuPrompts(sub, prompt);
        else if (action->data().isValid())
            action->setStatusTip(prompt(action->data().toUInt()));
    }
}

std::vector<QMenu*> BuildMenuBar(QMenuBar* bar, const std::vector<MenuItem>& popups, CommandRouter& router,
                                 const std::function<QString(UINT id)>& prompt)
{
    bar->clear();
    std::vector<QMenu*> menus;
    for (const MenuItem& popup : popups)
    {
        QMenu* menu = bar->addMenu(popup.text);
        router.BuildMenu(menu, popup.items);
        SetMenuPrompts(menu, prompt);
        menus.push_back(menu);
    }
    return menus;
}

void ReplaceShortcuts(QWidget* window, std::vector<QShortcut*>& shortcuts, const std::vector<ACCEL>& table,
                      CommandRouter& router, bool enabled)
{
    // The old shortcuts go before the new ones are made: two enabled shortcuts with the same keys
    // in one window are ambiguous to Qt, and neither would carry out its command.
    for (QShortcut* shortcut : shortcuts)
        delete shortcut;
    shortcuts = InstallAccelerators(window, table, router);
    for (QShortcut* shortcut : shortcuts)
        shortcut->setEnabled(enabled);
}

void EnableMenuBar(QMenuBar* bar, const std::vector<QShortcut*>& shortcuts, bool enabled)
{
    // Only the popups' own entries in the bar change, so the items inside keep the enabled state
    // their commands gave them.
    for (QAction* action : bar->actions())
        action->setEnabled(enabled);
    bar->update();
    for (QShortcut* shortcut : shortcuts)
        shortcut->setEnabled(enabled);
}

void InstallReadyStatusBar(QMainWindow* window)
{
    QStatusBar* bar = window->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->showMessage(QStringLiteral("Ready"));
    QObject::connect(bar, &QStatusBar::messageChanged, window,
                     [bar](const QString& message)
                     {
                         // Qt reports an empty message when a prompt is cleared. Showing "Ready"
                         // raises the signal once more, but with text, so it ends there.
                         if (message.isEmpty())
                             bar->showMessage(QStringLiteral("Ready"));
                     });
}

void ActivateFrame(QWidget* window, CModeFrame* frame)
{
    frame->Activate();
    QWidget* focus = QApplication::focusWidget();
    // Focus in another top-level window, such as a dialog, does not count as focus in this one, so
    // the view still gets it.
    if (!focus || focus->window() != window)
        frame->SetViewFocus();
}

const ShellRegisteredIds& SharedRegisteredIds()
{
    static const ShellRegisteredIds ids = []
    {
        ShellRegisteredIds r;
        r.bitmapMessage = RegisterWindowMessage(QStringLiteral("VorbelBitmap"));
        r.bitmapNoMessage = RegisterWindowMessage(QStringLiteral("VorbelBitmapNo"));
        r.imageIds = RegisterClipboardFormat(QStringLiteral("vj_hqe_ImageIDs"));
        r.itemIds = RegisterClipboardFormat(QStringLiteral("vj_hqe_ItemIDs"));
        return r;
    }();
    return ids;
}

bool ForwardBitmapMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The ids are given out at run time, so they can be compared but not used as case labels.
    const ShellRegisteredIds& ids = SharedRegisteredIds();
    if (message != ids.bitmapMessage && message != ids.bitmapNoMessage)
        return false;
    for (QWidget* child : window->findChildren<QWidget*>())
        SendMessage(child, message, wParam, lParam);
    return true;
}

std::unique_ptr<EventSink> ConnectExitCheck(EventSource& app, std::function<bool()> canClose)
{
    auto check = std::make_unique<ExitCheck>(std::move(canClose));
    app.Connect(check.get());
    // The source was handed only a pointer; the caller owns the listener, and dropping the result
    // at once would destroy it.
    return check;
}
