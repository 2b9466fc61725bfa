#include "plenwick/match/MatchFrame.h"

#include "plenwick/match/FindAndMatchDlg.h"
#include "plenwick/match/MatchView.h"
#include "shared/controls/CommandToolBar.h"
#include "shared/window/WinDefs.h"

#include <QDockWidget>
#include <QScrollArea>
#include <QToolBar>

CMatchFrame::CMatchFrame(CTheDocument& document, EventSource* application, int mode, UINT menuId)
    : CModeFrame(mode, menuId), CTheDocumentUser(&document), m_application(application)
{
    setObjectName(QStringLiteral("MatchFrame"));
}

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
                                     {33709, "Move left"},
                                     {33708, "Move right"},
                                     {33711, "Slide left"},
                                     {33710, "Slide right"},
                                     {0, nullptr},
                                     {33712, "Lock/unlock match"},
                                     {33713, "Remove matched object"}};
    AddToolBarButtons(*bar, buttons, [this](UINT id) { RouteCommand(id); });
    bar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    bar->show();

    m_findBar = new CFindAndMatchDlg(*GetDocument(), m_application);
    if (!m_findBar->Create())
        return -1;
    auto* dock = new QDockWidget(QStringLiteral("Find & Match"), this);
    dock->setObjectName(QStringLiteral("dialogbar544"));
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
    return 0;
}

void CMatchFrame::OnActivateMode()
{
    CModeFrame::OnActivateMode();
    if (m_findBar && !m_findBar->IsActive())
        m_findBar->SetActive(true);
    if (m_view)
    {
        m_view->setFocus();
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
