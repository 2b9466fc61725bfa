// CChildFrame: the base of the mode frames. Each mode frame is a frame window of its own (a
// QMainWindow with its views and bars) living as a child of the main frame; the main frame shows
// one at a time through Activate and Deactivate and asks each for its menu id.
#pragma once

#include "shared/window/Wnd.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QToolBar;

/// The creation parameters a frame may change before its window exists.
struct CREATESTRUCT
{
    DWORD style = 0;
    DWORD dwExStyle = 0;
    RECT rect;
    QWidget* parent = nullptr;
    UINT id = 0;
    QString className;
    QString name;
};

class CChildFrame : public QMainWindow, public MessageTarget
{
public:
    CChildFrame();
    ~CChildFrame() override;

    /// Creates the frame as a child of the main frame with the rectangle and id (style child and
    /// visible, no class name, no title); the frame stays hidden until Activate.
    BOOL Create(QWidget* mainFrame, const RECT& rect, UINT id);
    /// When not active: marks it active, shows it, then OnActivateMode.
    void Activate();
    /// When active: marks it inactive, hides it, then OnDeactivateMode.
    void Deactivate();
    bool IsActive() const { return m_active; }
    int GetDlgCtrlID() const { return m_id; }

    /// The frame has just been hidden (the main frame's old menu still exists).
    virtual void OnDeactivateMode();
    /// The frame has just been shown, with its own menu and accelerators in place.
    virtual void OnActivateMode();
    /// Gives the keyboard focus to the frame's main view.
    virtual void SetViewFocus();
    /// The id of the mode's menu and accelerator table (0 for none).
    virtual UINT GetMenuID();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The frame's tool bar, made empty with the frame and added by frames that need one.
    QToolBar* ToolBar() const { return m_toolBar; }

    /// Dynamic creation: frames register a factory under their class name.
    using Factory = std::function<std::unique_ptr<CChildFrame>()>;
    static void RegisterFrameClass(const QString& name, Factory factory);
    /// A new frame object of the class, or null for a name not registered.
    static std::unique_ptr<CChildFrame> CreateObject(const QString& name);

protected:
    /// Clears the visible style, so that every frame is created hidden.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    /// The frame's own creation; -1 fails it.
    virtual int OnCreate(const CREATESTRUCT& cs);

private:
    bool m_active = false;
    int m_id = 0;
    QToolBar* m_toolBar;
};
