/*
 * Builds the Match mode's window and routes its commands. OnCreate lays out the tool bar, the
 * docked find bar and the central view, then hooks an idle updater to the program's event source
 * if there is one. A command goes through OnCmdMsg to the find bar, the view and the base class,
 * stopping at the first that takes it; UpdateToolBar sends a query down the same path to learn
 * which buttons to enable. Mode changes are passed on to both children, which are null until
 * OnCreate has made them.
 */
#include "plenwick/match/MatchFrame.h"

#include "plenwick/match/FindAndMatchDlg.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchLogInternal.h"
#include "plenwick/match/MatchView.h"
#include "shared/controls/CommandToolBar.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/EventSource.h"
#include "shared/window/WinDefs.h"

#include <QAction>
#include <QDockWidget>
#include <QScrollArea>
#include <QToolBar>

CMatchFrame::CMatchFrame(CTheDocument& document, EventSource* application, int mode, UINT menuId)
    : CModeFrame(mode, menuId), CTheDocumentUser(&document), m_application(application)
{
    setObjectName(QStringLiteral("MatchFrame"));
}

// The idle updater leaves the program's event source as it goes.
CMatchFrame::~CMatchFrame() = default;

int CMatchFrame::OnCreate(const CREATESTRUCT&)
{
    // The tool bar (533): the file commands and the view's moves and match commands, carried
    // out through the main window's command routing.
    QToolBar* bar = ToolBar();
    bar->setObjectName(QStringLiteral("toolbar533"));
    bar->setWindowTitle(QStringLiteral("Control Bar"));
    const ToolBarButton buttons[] = {{57600, "New"},
                                     {57601, "Open"},
                                     {57603, "Save"},
                                     {0, nullptr},
                                     {33709, "Move left from selected"},
                                     {33708, "Move right from selected"},
                                     {33711, "Slide left"},
                                     {33710, "Slide right"},
                                     {0, nullptr},
                                     {33712, "Lock/unlock match"},
                                     {33713, "Remove matched object"}};
    AddToolBarButtons(*bar, buttons, [this](UINT id) { RouteCommand(id); });
    // Separators have no text and get no entry. The others are looked up by object name, such as
    // "command33711", which must agree with the name AddToolBarButtons gives the action.
    for (const ToolBarButton& button : buttons)
        if (button.text)
            if (QAction* action = bar->findChild<QAction*>(QStringLiteral("command%1").arg(button.id)))
                m_barActions.emplace_back(button.id, action);
    bar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    bar->show();

    m_findBar = new CFindAndMatchDlg(*GetDocument(), m_application);
    if (!m_findBar->Create())
        return -1;
    auto* dock = new QDockWidget(QStringLiteral("Find & Match"), this);
    dock->setObjectName(QStringLiteral("dialogbar544"));
    // Without DockWidgetClosable the dock has no close button, so the user can move or float the
    // bar but not close it there.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* scroll = new QScrollArea(dock);
    scroll->setWidget(m_findBar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    dock->setWidget(scroll);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    m_view = new CMatchView(*GetDocument(), m_application, this);
    if (!m_view->Create())
        return -1;
    setCentralWidget(m_view);
    if (m_application)
    {
        m_idle = std::make_unique<IdleUpdater>(*this);
        m_application->Connect(m_idle.get());
    }
    // Sets the first state of the buttons; without an event source no idle updates follow.
    UpdateToolBar();
    return 0;
}

int CMatchFrame::IdleUpdater::OnEvent(EventSource*, const Event* event)
{
    // Only idle events with a count of 0 do the work, and only in a visible frame, so the buttons
    // are not queried on every idle event.
    if (const auto* idle = dynamic_cast<const IdleTimeEvent*>(event); idle && idle->Count() == 0)
    {
        if (m_frame.isVisible())
            m_frame.UpdateToolBar();
    }
    return 0;
}

void CMatchFrame::UpdateToolBar()
{
    for (const auto& [id, action] : m_barActions)
    {
        CCmdUI ui(id);
        bool known = false;
        try
        {
            // Passing `ui` makes this a query that carries nothing out. If it throws, `known`
            // stays false, this button keeps its state and the loop goes on to the next.
            known = OnCmdMsg(id, &ui);
        }
        catch (...)
        {
            LogSwallowedException(MatchLog(), "a tool bar button keeps its state");
        }
        if (known)
            action->setEnabled(ui.m_enabled);
        if (const QString tip = MatchMoveCommandTip(id, MatchFilterMode()); !tip.isEmpty())
        {
            action->setToolTip(tip);
            action->setStatusTip(tip);
        }
    }
}

void CMatchFrame::OnActivateMode()
{
    CModeFrame::OnActivateMode();
    if (m_findBar && !m_findBar->IsActive())
        m_findBar->SetActive(true);
    if (m_view)
    {
        m_view->setFocus();
        // The view catches up here on filling and selection it put off while inactive.
        if (!m_view->IsActive())
            m_view->SetActive(true);
    }
}

void CMatchFrame::OnDeactivateMode()
{
    CModeFrame::OnDeactivateMode();
    if (m_findBar && m_findBar->IsActive())
        m_findBar->SetActive(false);
    if (m_view && m_view->IsActive())
        m_view->SetActive(false);
}

void CMatchFrame::SetViewFocus()
{
    if (m_view)
        m_view->setFocus();
}

bool CMatchFrame::OnCmdMsg(UINT id, CCmdUI* update)
{
    if (m_findBar && m_findBar->OnCmdMsg(id, update))
        return true;
    if (m_view && m_view->OnCmdMsg(id, update))
        return true;
    return CModeFrame::OnCmdMsg(id, update);
}
