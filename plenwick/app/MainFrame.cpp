#include "plenwick/app/MainFrame.h"

#include "plenwick/app/AppEvents.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/app/settings/Options.h"
#include "plenwick/document/TheDocument.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QMenuBar>
#include <QStatusBar>

namespace
{
namespace J = JobCommandId;

void TidyPopup(std::vector<MenuSpecItem>& items)
{
    // Emptied popups first, so that the separators around one become neighbours.
    std::erase_if(items, [](const MenuSpecItem& item) { return item.isPopup && item.popup.empty(); });
    for (std::size_t i = 0; i < items.size();)
    {
        if (items[i].IsSeparator() && i + 1 < items.size() && items[i + 1].IsSeparator())
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

int ModeOfCommand(int id)
{
    switch (id)
    {
    case ModeCommandId::Details:
        return Mode::Details;
    case ModeCommandId::Images:
        return Mode::Images;
    case ModeCommandId::Poses:
        return Mode::Poses;
    case ModeCommandId::Match:
        return Mode::Match;
    case ModeCommandId::TemplateDesigner:
        return Mode::TemplateDesigner;
    default:
        return Mode::None;
    }
}

// Resource ids of the mode frames, in mode order.
constexpr int ModeMenuIds[5] = {510, 511, 720, 537, 512};
} // namespace

void PruneFileMenu(MenuSpec& menu, int jobTypes)
{
    if (menu.empty() || !menu.front().isPopup)
        return;
    std::vector<MenuSpecItem>& file = menu.front().popup;
    std::vector<int> remove;
    switch (jobTypes)
    {
    case 0:
        remove = {J::FileNewSqlJob, J::FileOpenSqlJob};
        break;
    case 1:
        remove = {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb};
        break;
    default:
        remove = {J::FileNewZqbFile, J::FileOpenZqbFile, J::FileImportZqb, J::FileNewSqlJob,
                  J::FileOpenSqlJob};
        if (jobTypes == 3)
        {
            remove.push_back(35400);
            remove.push_back(35401);
        }
        break;
    }
    for (int id : {J::FileMerge, J::FileMergeZqb, J::FileMergeSql, 32830, 32841})
        remove.push_back(id);
    bool removed = false;
    for (int id : remove)
        removed = RemoveMenuCommand(file, id) || removed;
    if (removed)
        TidyPopup(file);
}

CMainFrame_School::CMainFrame_School(CVeltraneApp& app, CTheDocument& document)
    : m_app(app), m_document(document), m_commands(document, CommandServices())
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(GetBaseTitle());
    app.Connect(this);
}

CMainFrame_School::~CMainFrame_School()
{
    m_app.Disconnect(this);
}

JobCommandServices CMainFrame_School::CommandServices()
{
    JobCommandServices services;
    services.mainWindow = this;
    services.setTitle = [this](const QString& name) { SetMainFrameTitle(name); };
    return services;
}

QString CMainFrame_School::GetBaseTitle()
{
    return QStringLiteral("Plenwick");
}

void CMainFrame_School::SetMainFrameTitle(const QString& fileName)
{
    setWindowTitle(fileName.isEmpty() ? GetBaseTitle() : GetBaseTitle() + QStringLiteral(" - ") + fileName);
}

bool CMainFrame_School::Create(int lastMode)
{
    statusBar()->showMessage(QStringLiteral("Ready"));
    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The frames share the client area; they follow its size.
    auto* layout = new QGridLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int mode = Mode::Details; mode <= Mode::TemplateDesigner; ++mode)
    {
        auto* frame = new CModeFrame(mode, ModeMenuIds[mode - 1], client);
        m_frames[static_cast<std::size_t>(mode - 1)] = frame;
        layout->addWidget(frame, 0, 0);
    }
    resize(1024, 720);
    if (!SwitchMode(lastMode))
        SwitchMode(Mode::Images);
    return true;
}

CModeFrame* CMainFrame_School::GetModeFrame(int mode) const
{
    if (mode < Mode::Details || mode > Mode::TemplateDesigner)
        return nullptr;
    return m_frames[static_cast<std::size_t>(mode - 1)];
}

bool CMainFrame_School::SwitchMode(int mode)
{
    CModeFrame* frame = GetModeFrame(mode);
    if (!frame)
        return false;
    if (mode == m_currentMode)
    {
        frame->SetViewFocus();
        return true;
    }
    m_currentMode = mode;
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    if (m_activeFrame)
        m_activeFrame->Deactivate();

    m_menu = LoadModeMenu(frame->GetMenuID());
    PruneFileMenu(m_menu, GetOptions().jobTypes);
    RemoveMenuCommand(m_menu.front().popup, ModeCommandId::PrintSetup);
    if (mode == Mode::Images)
        m_menu.push_back(MenuSpecItem::Popup(QStringLiteral("Chroma &key"), {}));
    m_menu.push_back(ModeMenuPopup());
    m_menu.push_back(HelpMenuPopup());
    // The quick-start help file does not exist on this platform: its item goes.
    RemoveMenuCommand(m_menu.back().popup, ModeCommandId::QuickStart);
    if (!m_menu.back().popup.empty() && m_menu.back().popup.front().IsSeparator())
        m_menu.back().popup.erase(m_menu.back().popup.begin());
    BuildMenuBar();

    for (QAction* action : m_acceleratorActions)
        delete action;
    m_acceleratorActions.clear();
    m_accelerators = LoadModeAccelerators(frame->GetMenuID());
    for (const Accelerator& accelerator : m_accelerators)
    {
        auto* action = new QAction(this);
        action->setShortcut(accelerator.key);
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = accelerator.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        addAction(action);
        m_acceleratorActions.push_back(action);
    }

    m_activeFrame = frame;
    frame->Activate();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        frame->SetViewFocus();
    return true;
}

void CMainFrame_School::BuildMenuBar()
{
    menuBar()->clear();
    for (const MenuSpecItem& popup : m_menu)
    {
        QMenu* menu = menuBar()->addMenu(popup.text);
        FillMenu(menu, popup.popup);
    }
}

void CMainFrame_School::FillMenu(QMenu* menu, const std::vector<MenuSpecItem>& items)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    for (const MenuSpecItem& item : items)
    {
        if (item.IsSeparator())
            menu->addSeparator();
        else if (item.isPopup)
            FillMenu(menu->addMenu(item.text), item.popup);
        else
        {
            QAction* action = menu->addAction(item.text);
            action->setData(item.id);
            const int id = item.id;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
    }
}

void CMainFrame_School::UpdateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions())
    {
        if (action->isSeparator() || action->menu())
            continue;
        const int id = action->data().toInt();
        action->setEnabled(IsCommandEnabled(id));
        const int mode = ModeOfCommand(id);
        action->setCheckable(mode != Mode::None);
        if (mode != Mode::None)
            action->setChecked(mode == m_currentMode);
    }
}

bool CMainFrame_School::IsCommandEnabled(int id) const
{
    if (ModeOfCommand(id) != Mode::None || id == ModeCommandId::About)
        return true;
    if (id == ModeCommandId::Exit)
        return !m_document.IsBusy();
    if (CJobCommands::FindCommand(id))
        return m_commands.IsEnabled(id);
    return false;
}

bool CMainFrame_School::OnCommand(int id)
{
    if (const int mode = ModeOfCommand(id); mode != Mode::None)
        return SwitchMode(mode);
    if (id == ModeCommandId::Exit)
    {
        if (!m_document.IsBusy())
            close();
        return true;
    }
    if (CJobCommands::FindCommand(id))
    {
        if (!m_commands.IsEnabled(id))
            return true;
        return m_commands.Execute(id);
    }
    if (m_activeFrame && m_activeFrame->OnCommand(id))
        return true;
    for (int mode : {Mode::Details, Mode::Images, Mode::Match, Mode::TemplateDesigner})
    {
        CModeFrame* frame = GetModeFrame(mode);
        if (frame != m_activeFrame && frame->OnCommand(id))
            return true;
    }
    return false;
}

void CMainFrame_School::SetBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    for (QAction* action : menuBar()->actions())
        action->setEnabled(!busy);
    for (int mode : {Mode::Details, Mode::Images, Mode::Match, Mode::TemplateDesigner})
        GetModeFrame(mode)->setEnabled(!busy);
    for (QAction* action : m_acceleratorActions)
        action->setEnabled(!busy);
}

int CMainFrame_School::OnEvent(EventSource*, const Event* event)
{
    if (const auto* exiting = dynamic_cast<const ExitingEvent*>(event))
    {
        if (!m_document.SaveModified())
            exiting->cancel = true;
    }
    return 0;
}

void CMainFrame_School::closeEvent(QCloseEvent* event)
{
    if (!m_document.IsBusy() && m_app.CanExit())
    {
        m_app.SetWindowState(m_currentMode, saveGeometry());
        m_document.Close();
        event->accept();
        return;
    }
    event->ignore();
}
