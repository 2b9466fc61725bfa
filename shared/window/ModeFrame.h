// The frame of one mode of the main window: a CChildFrame with the mode's number and its menu and
// accelerator resource id. The main frame shows one frame at a time and routes commands to it. A
// mode's own frame derives from it; a mode without one gets this frame, which names the mode.
#pragma once

#include "shared/window/ChildFrame.h"
#include "shared/window/Commands.h"

class CModeFrame : public CChildFrame, public CommandTarget
{
public:
    CModeFrame(int mode, UINT menuId);

    int GetMode() const { return m_mode; }
    UINT GetMenuID() override { return m_menuId; }
    void SetViewFocus() override;
    /// The frame's command handlers; false when the command is not the frame's.
    bool OnCmdMsg(UINT id, CCmdUI* update) override;
    /// Carries out a command of the frame's tool bars: the main window routes it (file commands
    /// are its own); without one the frame's own routing answers, and what it throws is reported.
    void RouteCommand(UINT id);

protected:
    int OnCreate(const CREATESTRUCT& cs) override;

private:
    int m_mode;
    UINT m_menuId;
};
