/*
 * Shows the mode's name in a centred label as the content of its frame and passes commands on.
 * RouteCommand sends WM_COMMAND to the top-level window when the frame sits inside one, and
 * otherwise calls OnCmdMsg itself. The base OnCmdMsg handles nothing, so a derived frame supplies
 * its own handlers.
 */
#include "shared/window/ModeFrame.h"

#include "shared/foundation/ErrorReporting.h"
#include "shared/window/WinDefs.h"
#include "shared/window/Wnd.h"

#include <QLabel>

namespace
{
const char* ModeName(int mode)
{
    static const char* const names[] = {"", "Details", "Images", "Poses", "Match", "Template designer"};
    return mode >= 1 && mode <= 5 ? names[mode] : "";
}
} // namespace

CModeFrame::CModeFrame(int mode, UINT menuId) : m_mode(mode), m_menuId(menuId)
{
    setObjectName(QStringLiteral("ModeFrame%1").arg(mode));
    setFocusPolicy(Qt::StrongFocus);
}

int CModeFrame::OnCreate(const CREATESTRUCT&)
{
    // Until the mode is built, its frame names the mode.
    auto* label = new QLabel(QString::fromLatin1(ModeName(m_mode)), this);
    label->setAlignment(Qt::AlignCenter);
    label->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(label);
    return 0;
}

void CModeFrame::SetViewFocus()
{
    setFocus(Qt::OtherFocusReason);
}

bool CModeFrame::OnCmdMsg(UINT, CCmdUI*)
{
    return false;
}

void CModeFrame::RouteCommand(UINT id)
{
    // A widget that is itself top-level gets itself from window(), hence the comparison with this.
    if (QWidget* top = window(); top && top != this)
        ::SendMessage(top, WM_COMMAND, id, 0);
    else
    {
        try
        {
            OnCmdMsg(id, nullptr);
        }
        catch (...)
        {
            ReportCurrentException();
        }
    }
}
