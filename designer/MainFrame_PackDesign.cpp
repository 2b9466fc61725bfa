#include "designer/MainFrame_PackDesign.h"

#include "designer/DesignerMenu.h"
#include "designer/DesignerPlacement.h"

#include "shared/design/Designs.h"
#include "shared/design/editor/DesignFrame.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/shell/RecentFileList.h"
#include "shared/shell/ShellApp.h"
#include "shared/shell/ShellEvents.h"
#include "shared/window/Clipboard.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QStatusBar>

namespace
{
constexpr UINT WM_RESCAN_DESIGNS = WM_USER + 3;

void SetPrompts(QMenu* menu)
{
    for (QAction* action : menu->actions())
    {
        if (QMenu* sub = action->menu())
            SetPrompts(sub);
        else if (action->data().isValid())
            action->setStatusTip(DesignerCommandPrompt(action->data().toUInt()));
    }
}

// The design frame refuses the close while the user cancels the save question (or a save
// fails).
class DesignExitCheck : public EventSink
{
public:
    explicit DesignExitCheck(CDesignFrame& frame) : m_frame(frame) {}
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* exiting = dynamic_cast<const ExitingEvent*>(event);
            exiting && !m_frame.CanCloseDesign())
            exiting->cancel = true;
        return 0;
    }

private:
    CDesignFrame& m_frame;
};

// The window's icon: a sheet with a picture hole and a text line.
QIcon DesignerIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(40, 60, 70));
    painter.setBrush(Qt::white);
    painter.drawRect(4, 2, 23, 27);
    painter.fillRect(8, 6, 15, 12, QColor(28, 84, 92));
    painter.fillRect(8, 21, 15, 3, QColor(110, 196, 190));
    return QIcon(pixmap);
}
} // namespace

void DesignerTitle(QWidget* mainWindow, const QString& path)
{
    if (!mainWindow)
        return;
    const QString base = QStringLiteral("Designer");
    mainWindow->setWindowTitle(path.isEmpty() ? base : base + QStringLiteral(" - ") + path);
}

const DesignerRegisteredIds& DesignerIds()
{
    static const DesignerRegisteredIds ids = []
    {
        DesignerRegisteredIds r;
        r.bitmapMessage = RegisterWindowMessage(QStringLiteral("VorbelBitmap"));
        r.bitmapNoMessage = RegisterWindowMessage(QStringLiteral("VorbelBitmapNo"));
        r.imageIds = RegisterClipboardFormat(QStringLiteral("vj_hqe_ImageIDs"));
        r.itemIds = RegisterClipboardFormat(QStringLiteral("vj_hqe_ItemIDs"));
        return r;
    }();
    return ids;
}

CMainFrame_PackDesign::CMainFrame_PackDesign(CShellApp& app, CMyRecentFileList& recentFiles)
    : m_app(app), m_recentFiles(recentFiles), m_router([this] { return RoutingChain(); })
{
    setObjectName(QStringLiteral("MainFrame"));
    DesignerTitle(this, QString());
    setWindowIcon(DesignerIcon());
    DesignerIds();
    app.Connect(this);
    // Item templates only.
    m_designFrame = new CDesignFrame(5, 512, 2);
}

CMainFrame_PackDesign::~CMainFrame_PackDesign()
{
    m_app.Disconnect(this);
    if (!m_designFrame->parent())
        delete m_designFrame;
}

bool CMainFrame_PackDesign::LoadDesignFrame()
{
    resize(1024, 720);
    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* layout = new QGridLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!m_designFrame->Create(client, RECT{0, 0, client->width(), client->height()}, 1))
        return false;
    layout->addWidget(m_designFrame, 0, 0);
    // An exit is refused while the user cancels the save question.
    auto check = std::make_unique<DesignExitCheck>(*m_designFrame);
    m_app.Connect(check.get());
    m_designFrame->KeepSink(std::move(check));

    // The saved position and size, without showing the window (start-up shows it); without one
    // the record starts from the window as it is.
    if (!ApplyPlacement(this, SavedPlacement()))
        SavedPlacement() = PlacementOf(this);

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->showMessage(QStringLiteral("Ready"));
    connect(statusBar(), &QStatusBar::messageChanged, this,
            [this](const QString& message)
            {
                if (message.isEmpty())
                    statusBar()->showMessage(QStringLiteral("Ready"));
            });
    return ActivateDesignFrame();
}

bool CMainFrame_PackDesign::ActivateDesignFrame()
{
    menuBar()->clear();
    for (const MenuItem& popup : DesignerMenu())
    {
        QMenu* menu = menuBar()->addMenu(popup.text);
        m_router.BuildMenu(menu, popup.items);
        SetPrompts(menu);
    }
    for (QShortcut* shortcut : m_shortcuts)
        delete shortcut;
    m_accelerators = DesignerAccelerators();
    m_shortcuts = InstallAccelerators(this, m_accelerators, m_router);
    for (QShortcut* shortcut : m_shortcuts)
        shortcut->setEnabled(!m_busy);

    m_activeChild = m_designFrame;
    m_designFrame->Activate();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        m_designFrame->SetViewFocus();
    return true;
}

std::vector<CommandTarget*> CMainFrame_PackDesign::RoutingChain()
{
    std::vector<CommandTarget*> chain{this};
    if (m_activeChild)
        chain.push_back(m_activeChild);
    if (m_designFrame != m_activeChild)
        chain.push_back(m_designFrame);
    return chain;
}

bool CMainFrame_PackDesign::OnCommand(UINT id)
{
    return m_router.Execute(id);
}

CCmdUI CMainFrame_PackDesign::UpdateCommand(UINT id)
{
    return m_router.Update(id);
}

void CMainFrame_PackDesign::NoteRecentFile()
{
    CDesignTemplate* design = m_designFrame->Template();
    if (design && design->IsOpen() && !design->GetPath().isEmpty())
        m_recentFiles.Add(design->GetPath());
}

bool CMainFrame_PackDesign::OnCmdMsg(UINT id, CCmdUI* update)
{
    if (id == DesignerCommandId::Open || id == DesignerCommandId::Save || id == DesignerCommandId::SaveAs)
    {
        // The design frame's file commands, by menu, key or tool bar; a template opened or
        // saved under a name goes to the top of the recent files.
        if (update || !m_designFrame->OnCmdMsg(id, nullptr))
            return false;
        NoteRecentFile();
        return true;
    }
    if (id != DesignerCommandId::Exit)
        return false;
    if (update)
        update->Enable(!m_busy);
    else if (!m_busy)
        close();
    return true;
}

LRESULT CMainFrame_PackDesign::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A command of a tool bar of the design frame takes the menu's routing.
    if (message == WM_COMMAND)
    {
        OnCommand(LOWORD(wParam));
        return 0;
    }
    if (message == WM_RESCAN_DESIGNS)
    {
        if (RescanDesignCatalogues(false))
            m_app.FireEvent(DesignsChange());
        return 0;
    }
    const DesignerRegisteredIds& ids = DesignerIds();
    if (message == ids.bitmapMessage || message == ids.bitmapNoMessage)
    {
        // On to every window below this one, at every level.
        for (QWidget* child : findChildren<QWidget*>())
            SendMessage(child, message, wParam, lParam);
        return 0;
    }
    return 0;
}

int CMainFrame_PackDesign::OnEvent(EventSource*, const Event*)
{
    return 0;
}

void CMainFrame_PackDesign::SetBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    for (QAction* action : menuBar()->actions())
        action->setEnabled(!busy);
    menuBar()->update();
    for (QShortcut* shortcut : m_shortcuts)
        shortcut->setEnabled(!busy);
    m_designFrame->setEnabled(!busy);
}

void CMainFrame_PackDesign::closeEvent(QCloseEvent* event)
{
    if (!m_busy && m_app.CanExit())
    {
        SavedPlacement() = PlacementOf(this);
        event->accept();
        return;
    }
    event->ignore();
}
