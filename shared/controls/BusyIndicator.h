// CBusyIndicator: the scoped please-wait indicator of long operations on the main thread. While
// any indicator lives the main window is grayed; nested indicators share one small window that
// shows the innermost message after the first one's delay, with a Cancel button when the
// operation allows it.
//
// The window lives on the main thread: the long operation keeps it painted and sees a Cancel
// click by calling IsCancelled or SetText now and then. While it does, input meant for other
// windows is dropped (the main window is grayed), paint, timers and the window's own input go on.
//
// Entry points for the program: SetBusyMainWindow once the main window exists (its SetBusy
// grays and enables the menus and frames); BeginBusyIndicator/EndBusyIndicator serve the user-
// interface services' BeginBusy/EndBusy.
#pragma once

#include "shared/window/Wnd.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

/// One live indicator that shows something.
struct BusyEntry
{
    QString text;
    bool cancellable = false;
    bool cancelled = false;
    bool ownThread = false;
};

/// The main window the busy window is owned by, and the function that grays it (true) and
/// enables it again (false). Either may be null.
void SetBusyMainWindow(QWidget* mainWindow, std::function<void(bool busy)> setBusy);

class CBusyIndicator
{
public:
    /// The private messages of the busy window: 0x7FFF shows an entry (lParam, after the delay
    /// in wParam) or hides (lParam 0); 0x7FFD answers whether Cancel was pressed.
    static constexpr UINT WM_BUSY_SHOW = 0x7FFF;
    static constexpr UINT WM_BUSY_CANCELLED = 0x7FFD;

    /// `text` is the message (empty: none); `delaySeconds` before the window shows; the window
    /// of its own for `ownThread`; a Cancel button for `cancellable`.
    explicit CBusyIndicator(const QString& text = QString(), int delaySeconds = 1, bool ownThread = false,
                            bool cancellable = false);
    ~CBusyIndicator();
    CBusyIndicator(const CBusyIndicator&) = delete;
    CBusyIndicator& operator=(const CBusyIndicator&) = delete;

    /// Whether the user pressed Cancel; keeps the window painted. FALSE for an indicator that
    /// shows nothing.
    BOOL IsCancelled();
    /// Replaces the innermost message at once (an empty text leaves it).
    void SetText(const QString& text);

    /// The depth of this indicator's entry on the stack, 0 when it shows nothing.
    int Depth() const { return m_depth; }

    /// How many indicators live (shown or not).
    static int NestingCount();

private:
    int m_depth = 0;
};

/// The dialog of the busy window (static 3515 with the message, button 2 "Cancel").
class CBusyDlg : public QDialog, public MessageTarget
{
public:
    explicit CBusyDlg(QWidget* owner);
    ~CBusyDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Cancelled() const { return m_cancelled; }
    QLabel* Message() const { return m_message; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    /// Escape: what Cancel does while Cancel can be pressed; the window never hides on it.
    void reject() override;

private:
    void OnCancel();
    void ShowNow();

    QLabel* m_message;
    QPushButton* m_cancel;
    bool m_cancelled = false;
    UINT_PTR m_timer = 0;
};

/// The busy window of the kind (its own window for `ownThread`, else the one owned by the main
/// window), created on first use; null when it cannot be made.
CBusyDlg* GetBusyWindow(bool ownThread);
/// Destroys both busy windows.
void CloseBusyWindows();

/// The user-interface services' busy calls: a nested indicator with `text` shown after
/// `delayMs`, and the end of the innermost one.
void BeginBusyIndicator(const QString& text, int delayMs);
void EndBusyIndicator();
