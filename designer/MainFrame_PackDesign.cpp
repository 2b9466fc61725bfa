#include "designer/MainFrame_PackDesign.h"

#include "designer/DesignerMenu.h"
#include "designer/DesignerPlacement.h"

#include "shared/design/Designs.h"
#include "shared/design/editor/DesignFrame.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/shell/RecentFileList.h"
#include "shared/shell/ShellApp.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPainter>

namespace
{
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
    return SharedRegisteredIds();
}

CMainFrame_PackDesign::CMainFrame_PackDesign(CShellApp& app, CMyRecentFileList& recentFiles)
    : CShellMainFrame(app), m_app(app), m_recentFiles(recentFiles)
{
    DesignerTitle(this, QString());
    setWindowIcon(DesignerIcon());
    DesignerIds();
    // Item templates only.
    m_designFrame = new CDesignFrame(5, 512, 2);
}

CMainFrame_PackDesign::~CMainFrame_PackDesign()
{
    if (!m_designFrame->parent())
        delete m_designFrame;
}

bool CMainFrame_PackDesign::LoadDesignFrame()
{
    resize(1024, 720);
    QGridLayout* layout = CreateClientArea();
    QWidget* client = centralWidget();
    if (!m_designFrame->Create(client, RECT{0, 0, client->width(), client->height()}, 1))
        return false;
    layout->addWidget(m_designFrame, 0, 0);
    // An exit is refused while the user cancels the save question (or a save fails).
    m_designFrame->KeepSink(
        ConnectExitCheck(m_app, [frame = m_designFrame] { return frame->CanCloseDesign(); }));

    // The saved position and size, without showing the window (start-up shows it); without one
    // the record starts from the window as it is.
    if (!ApplyPlacement(this, SavedPlacement()))
        SavedPlacement() = PlacementOf(this);

    InstallReadyStatusBar(this);
    return ActivateDesignFrame();
}

bool CMainFrame_PackDesign::ActivateDesignFrame()
{
    ActivateWithMenu(m_designFrame, DesignerMenu(), DesignerAccelerators(), DesignerCommandPrompt);
    return true;
}

std::vector<CModeFrame*> CMainFrame_PackDesign::RoutedFrames() const
{
    return {m_designFrame};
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
        update->Enable(!IsBusy());
    else if (!IsBusy())
        close();
    return true;
}

void CMainFrame_PackDesign::RescanDesigns()
{
    if (RescanDesignCatalogues(false))
        m_app.FireEvent(DesignsChange());
}

void CMainFrame_PackDesign::closeEvent(QCloseEvent* event)
{
    if (!IsBusy() && m_app.CanExit())
    {
        SavedPlacement() = PlacementOf(this);
        event->accept();
        return;
    }
    event->ignore();
}
