/*
 * Builds the designer's tool bars and view, keeps the button states current, and carries out the
 * file, version and orientation commands. A command ends in OnCmdMsg, which fills in its state
 * when given a CCmdUI and runs it when given null. New and Open pass through CanCloseDesign first
 * and SetDesign last, so a refused, cancelled or failed attempt leaves the current design in
 * place. The window title is written while the frame is active, and the earlier one returns when
 * the mode is left. Two free functions compact a template file and hook up the file chooser.
 */
#include "shared/design/editor/DesignFrame.h"

#include "shared/design/editor/DesignEffectsDlg.h"
#include "shared/design/editor/DesignNewDlg.h"
#include "shared/design/editor/DesignOptionsDlg.h"
#include "shared/design/editor/DesignPrompts.h"
#include "shared/design/editor/DesignPropertiesDlg.h"
#include "shared/design/editor/EditorLogInternal.h"

#include "shared/controls/OwnerCtlEvents.h"

#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/WinDefs.h"

#include "platform/storage/StorageApi.h"
#include "platform/win/RegistryStore.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QToolBar>

#include <cstdio>

namespace
{
// OnFileOpen answers this error with a fixed message box; other errors go to the general report.
constexpr HRESULT kFileInvalid = HRESULT(0x80040200);

// An entry with null text stands for a separator, and its id is not used.
struct BarButton
{
    UINT id;
    const char* text;
};

const std::u16string kBars = u"Design Frame\\Bars\\";

RegistryStore& Profile()
{
    return RegistryStore::ForApplication(ApplicationName().toStdU16String());
}

// The buttons whose commands show a check mark in their menus.
bool IsCheckedCommand(UINT id)
{
    switch (id)
    {
    case DesignCmd::ShowRulers:
    case DesignCmd::ShowCutMarks:
    case DesignCmd::ShowGrid:
    case DesignCmd::SnapToGrid:
    case DesignCmd::ImageFill:
    case DesignCmd::ImageFit:
    case DesignCmd::ImageStretch:
        return true;
    default:
        // Insert commands are recognised by a positive result from InsertToolOf. UpdateToolBars
        // sets a check mark just on buttons made checkable here, so a command left out would not
        // show its mark.
        return InsertToolOf(id) > 0;
    }
}
} // namespace

void SetMainFrameTitle(QWidget* mainWindow, const QString& text)
{
    if (!mainWindow)
        return;
    const QString base = ApplicationName();
    mainWindow->setWindowTitle(text.isEmpty() ? base : base + QStringLiteral(" - ") + text);
}

// A compound file keeps the space of streams that were deleted or shrunk. Copying the live
// contents into a new file leaves that space behind. The copy stands beside the original, with
// ".cmp" added to the name, so that the rename stays within one directory.
void CompactDesignFile(const QString& path)
{
    const QString copyPath = path + QStringLiteral(".cmp");
    auto name = [](const QString& p) { return reinterpret_cast<const OLECHAR*>(p.utf16()); };
    {
        // Both storages live in this inner block, so they are released, and their exclusive opens
        // end, before the rename below.
        ComPtr<IStorage> source;
        HRESULT hr = StgOpenStorage(name(path), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                                    source.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            throw CMyException(hr, "hr", "DesignFrame", 558);
        ComPtr<IStorage> copy;
        hr = StgCreateDocfile(name(copyPath), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                              copy.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            throw CMyException(hr, "hr", "DesignFrame", 564);
        // No excluded interface ids and no excluded names: the whole tree of storages and streams
        // is copied.
        hr = source->CopyTo(0, nullptr, nullptr, copy.Get());
        // The copy is opened in direct mode, where Commit on the root flushes what is still
        // buffered. A failed flush is handled like a failed copy, before the template is touched.
        if (SUCCEEDED(hr))
            hr = copy->Commit(STGC_DEFAULT);
        if (FAILED(hr))
        {
            // The copy is let go first, so that the file is no longer held open when it is
            // removed.
            copy.Reset();
            QFile::remove(copyPath);
            throw CMyException(hr, "hr", "DesignFrame", 568);
        }
    }
    // The flushed copy replaces the template in one step, so that a failure leaves the
    // template under its name.
    if (std::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(path).constData()) != 0)
    {
        QFile::remove(copyPath);
        throw CMyException(E_FAIL, QStringLiteral("The compacted copy could not replace %1.").arg(path));
    }
}

void InstallDesignFileDialog(bool askBeforeCreating)
{
    SetDesignFileDialog(
        [askBeforeCreating](void*, const QString& title, const QString& filter,
                            const QString& defaultExtension, bool save, int&, QString& path)
        {
            // Runs until the user cancels the chooser or a path is accepted. After a No, path
            // still holds the refused name when the chooser is called again.
            for (;;)
            {
                if (!GetUiServices().ChooseFile(save, title, filter, defaultExtension, path))
                    return false;
                // Opening needs no question, nor does saving over a file that exists; the question
                // below is about creating a new one.
                if (!save || !askBeforeCreating || QFileInfo::exists(path))
                    return true;
                // No: the chooser again.
                if (GetUiServices().MessageBox(
                        path + QStringLiteral("\nThis file does not exist.\nDo you want to create it?"),
                        title, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
                    return true;
            }
        });
}

// The bars, the tools panel and the view are made later, in OnCreate. Until then m_view and
// m_tools are null, which is why the other methods test them.
CDesignFrame::CDesignFrame(int mode, UINT menuId, int kind) : CModeFrame(mode, menuId), m_kind(kind)
{
    setObjectName(QStringLiteral("DesignFrame"));
    InstallDesignEffectsDialog(); // what "Set Effects" of the view shows
}

CDesignFrame::~CDesignFrame()
{
    // The updater must leave the event source before m_idle is freed, or the source would keep a
    // dangling pointer. The source is looked up again because it may be gone by now.
    if (m_idle)
    {
        if (EventSource* application = OwnerCtlEventSource::Get())
            application->Disconnect(m_idle.get());
    }
    if (CDesignTemplate* design = Template())
        design->Close();
    // Without buttons OnCreate has not built the bars, and saving now would overwrite the user's
    // stored layout with an empty one.
    if (!m_barActions.empty())
        SaveBarState();
}

// The order matters: bars first, then the proxy for panel and view, then the stored layout, and
// the idle updates last. A result of -1 reports that the view could not be created.
int CDesignFrame::OnCreate(const CREATESTRUCT&)
{
    const struct
    {
        const char* name;
        const char* title;
        bool breakBefore;
        std::vector<BarButton> buttons;
    } bars[] = {
        {"toolbar581", "Main", false, {{33605, "New"}, {33606, "Open"}, {33607, "Save"}}},
        {"toolbar521",
         "Components",
         false,
         {{33612, "Hole"},
          {0, nullptr},
          {33609, "Graphic"},
          {33653, "Fill"},
          {33610, "Text"},
          {33652, "Curved text"},
          {33611, "Barcode"},
          {33657, "2D Barcode"},
          {0, nullptr},
          {33613, "Labeled image"}}},
        {"toolbar619",
         "Layout",
         false,
         {{33633, "Mask"}, {0, nullptr}, {33628, "Fill"}, {33629, "Fit"}, {33630, "Stretch"}}},
        // The tools bar starts a row of its own, so that the bars fit a window of 1200 pixels.
        {"toolbar520", "Tools", true, {{33643, "Rulers"},   {33644, "Cut marks"}, {33641, "Grid"},
                                       {33642, "Snap"},     {0, nullptr},         {33617, "Up"},
                                       {33616, "Down"},     {33615, "To top"},    {33614, "To bottom"},
                                       {0, nullptr},        {33664, "Left"},      {33668, "Centre V"},
                                       {33665, "Right"},    {0, nullptr},         {33666, "Top"},
                                       {33669, "Centre H"}, {33667, "Bottom"},    {0, nullptr},
                                       {33670, "Width"},    {33671, "Height"},    {33672, "Size"},
                                       {33673, "Angle"}}},
    };
    for (const auto& bar : bars)
    {
        auto* toolBar = new QToolBar(QString::fromLatin1(bar.title), this);
        // Qt's saveState and restoreState find a bar by its object name, so a changed name loses
        // the position the user gave that bar.
        toolBar->setObjectName(QString::fromLatin1(bar.name));
        for (const BarButton& button : bar.buttons)
        {
            if (!button.text)
            {
                toolBar->addSeparator();
                continue;
            }
            QAction* action = toolBar->addAction(QString::fromLatin1(button.text));
            action->setObjectName(QStringLiteral("command%1").arg(button.id));
            // This must agree with the commands whose update rule calls SetCheck; for other
            // buttons the check value is ignored.
            action->setCheckable(IsCheckedCommand(button.id));
            const DesignPrompt prompt = DesignCommandPrompt(button.id);
            if (!prompt.status.isEmpty())
                action->setStatusTip(prompt.status);
            if (!prompt.tip.isEmpty())
                action->setToolTip(prompt.tip);
            // The handler runs long after this loop, when the local table is gone, so it captures
            // a copy of the id and not the button.
            const UINT id = button.id;
            connect(action, &QAction::triggered, this,
                    [this, id]
                    {
                        // Through the main window's routing; a frame in a window that routes
                        // no commands answers them itself.
                        if (QWidget* top = window(); top && top != this && dynamic_cast<MessageTarget*>(top))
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
                        // A click has already toggled a checkable button by itself. Asking the
                        // update rules again shows the real state, for example when the command
                        // was refused or failed.
                        UpdateToolBars();
                    });
            m_barActions.emplace_back(id, action);
        }
        if (bar.breakBefore)
            addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, toolBar);
    }
    m_tools = new CDesignToolsDlg(this);
    auto* toolsBar = new QToolBar(QStringLiteral("Tools"), this);
    toolsBar->setObjectName(QStringLiteral("toolbar101"));
    toolsBar->addWidget(m_tools);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, toolsBar);
    // The panel and the view start with the frame's present proxy; later changes reach them
    // through SetDesign.
    m_tools->SetDesignProxy(GetDesignProxy());
    m_view = new CDesignImageView(this);
    if (!m_view->Create())
        return -1;
    setCentralWidget(m_view);
    m_view->SetDesignProxy(GetDesignProxy());
    // The bars as the user left them; a missing or unreadable state leaves the default layout.
    std::vector<BYTE> state;
    // This has to follow the creation of the bars, because restoreState places just those that
    // already exist.
    if (Profile().GetProfileBinary(kBars, u"State", state) && !state.empty())
        restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), int(state.size())));
    // The buttons follow the update rules of the menus whenever the program is idle.
    if (EventSource* application = OwnerCtlEventSource::Get())
    {
        m_idle = std::make_unique<IdleUpdater>(*this);
        application->Connect(m_idle.get());
    }
    // Gives the buttons their first state without waiting for an idle event.
    UpdateToolBars();
    return 0;
}

int CDesignFrame::IdleUpdater::OnEvent(EventSource*, const Event* event)
{
    // An idle event with a count above zero is passed over, so a long idle stretch does not repeat
    // the work. A hidden frame is left alone as well.
    if (const auto* idle = dynamic_cast<const IdleTimeEvent*>(event); idle && idle->Count() == 0)
    {
        if (m_frame.isVisible())
            m_frame.UpdateToolBars();
    }
    return 0;
}

// Each command is queried with a CCmdUI of its own. The pointer must not be null here, as a null
// one would run the command.
void CDesignFrame::UpdateToolBars()
{
    for (const auto& [id, action] : m_barActions)
    {
        CCmdUI ui(id);
        bool known = false;
        try
        {
            known = OnCmdMsg(id, &ui);
        }
        catch (...)
        {
            // known is still false when the query throws, so the button goes grey and the loop
            // carries on with the next one.
            LogSwallowedException(EditorLog(), "a tool bar button is shown disabled");
        }
        action->setEnabled(known && ui.m_enabled);
        // A disabled command loses its check mark too. setChecked does not emit triggered, so
        // setting the mark does not run the command.
        if (action->isCheckable())
            action->setChecked(known && ui.m_enabled && ui.m_check != 0);
    }
}

void CDesignFrame::SaveBarState()
{
    const QByteArray state = saveState();
    Profile().WriteProfileBinary(kBars, u"State", state.constData(), size_t(state.size()));
}

void CDesignFrame::OnActivateMode()
{
    CModeFrame::OnActivateMode();
    // The other modes show the job in the title and do not set it again when they are shown, so
    // the title the designer found is put back when it is left; it shows a design's path only
    // while a design is open.
    if (QWidget* top = window(); top && top != this)
        m_keptTitle = top->windowTitle();
    // Starts a new activation: the kept title goes back later only if SetTitle has written one
    // since this point.
    m_titleSet = false;
    if (CDesignTemplate* design = Template())
        SetTitle(design->GetPath());
    if (m_view)
        m_view->setFocus();
}

void CDesignFrame::OnDeactivateMode()
{
    CModeFrame::OnDeactivateMode();
    // When SetTitle wrote nothing, the window may carry a title set by other code, and that one is
    // left as it is.
    if (QWidget* top = window(); top && top != this && m_titleSet)
        top->setWindowTitle(m_keptTitle);
    m_titleSet = false;
}

void CDesignFrame::SetViewFocus()
{
    if (m_view)
        m_view->setFocus();
}

// An inactive frame must not overwrite the title that another mode shows. Nothing is lost, since
// OnActivateMode sets the title again from the design's path.
void CDesignFrame::SetTitle(const QString& path)
{
    if (!IsActive())
        return;
    if (QWidget* top = window(); top && top != this)
    {
        SetMainFrameTitle(top, path);
        // An empty path counts as well: it shows the bare application name, which also has to be
        // undone when the mode is left.
        m_titleSet = true;
    }
}

bool CDesignFrame::CanCloseDesign()
{
    CDesignInstance* design = GetDesignInstance();
    // No design, or an unmodified one, needs no question.
    if (!design || !design->IsModified())
        return true;
    const int answer = GetUiServices().MessageBox(QStringLiteral("Template design has not been saved. Save?"),
                                                  ApplicationName(), MB_YESNOCANCEL);
    if (answer == IDNO)
        return true;
    // Cancel, and any answer other than Yes or No, keeps the design open.
    if (answer != IDYES)
        return false;
    try
    {
        // A false result from Save, for instance, means the design is not saved, so the caller
        // must not replace it. An exception is reported and has the same effect.
        return Template() && Template()->Save(this);
    }
    catch (...)
    {
        ReportCurrentException();
        return false;
    }
}

// A null design gives a null proxy, which empties the frame, the panel and the view. All three
// must get the same proxy, or they would work on different designs.
void CDesignFrame::SetDesign(std::unique_ptr<CDesign> design)
{
    std::shared_ptr<CDesignProxy> proxy =
        design ? std::make_shared<CDesignProxy>(std::move(design)) : nullptr;
    SetDesignProxy(proxy);
    if (m_tools)
        m_tools->SetDesignProxy(proxy);
    if (m_view)
        m_view->SetDesignProxy(proxy);
}

void CDesignFrame::OnFileNew()
{
    if (!CanCloseDesign())
        return;
    try
    {
        int kind = m_kind;
        // A negative kind is no kind at all but the request to ask the user.
        if (kind < 0)
        {
            // A frame without a fixed kind asks which kind of design to make.
            CDesignNewDlg dialog(this);
            if (dialog.exec() != QDialog::Accepted)
                return;
            kind = dialog.Kind();
        }
        std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(kind, this);
        // No template was made, so the current design stays, even if the user has just chosen not
        // to save it.
        if (!design)
            return;
        SetDesign(std::move(design));
        // A new design has no file yet, so the title falls back to the application name.
        SetTitle(QString());
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

void CDesignFrame::OnFileOpen()
{
    if (!CanCloseDesign())
        return;
    std::unique_ptr<CDesignTemplate> design;
    try
    {
        // The frame's kind decides which chooser runs: a negative one accepts any kind, while the
        // default of 2 limits the choice to that kind.
        design = m_kind < 0 ? ChooseAndOpenDesignTemplate(this, true)
                            : ChooseAndOpenDesignOfKind(m_kind, this, true);
    }
    catch (const CMyException& e)
    {
        if (e.Error() == kFileInvalid)
            GetUiServices().MessageBox(QStringLiteral("Cannot open template file!"), ApplicationName(),
                                       MB_ICONERROR);
        else
            ReportCurrentException();
        return;
    }
    catch (...)
    {
        ReportCurrentException();
        return;
    }
    if (!design)
        return;
    // The path is read before the move, which leaves design null.
    const QString path = design->GetPath();
    SetDesign(std::move(design));
    SetTitle(path);
}

void CDesignFrame::OnFileSave(bool as)
{
    CDesignTemplate* design = Template();
    if (!design)
        return;
    try
    {
        if (as)
            design->SaveAs(this);
        else
            design->Save(this);
    }
    catch (...)
    {
        // The design stays open and modified.
        design->SetModified(true);
        ReportCurrentException();
    }
    // Runs after success and failure alike, because Save As may have given the design another
    // path.
    SetTitle(design->GetPath());
}

// If the user answers No to saving, the file is compacted as it was last saved, without the open
// changes.
void CDesignFrame::OnFileCloseCompact()
{
    if (!CanCloseDesign())
        return;
    CDesignTemplate* design = Template();
    if (!design)
        return;
    // The path has to be copied while the design still exists; SetDesign(nullptr) below drops the
    // frame's hold on it.
    const QString path = design->GetPath();
    // CompactDesignFile opens the template for exclusive use, so the design must let go of the
    // file first.
    design->Close();
    SetDesign(nullptr);
    SetTitle(QString());
    GetUiServices().BeginBusy(QStringLiteral("Compacting file ... please wait."), 0);
    try
    {
        CompactDesignFile(path);
    }
    catch (...)
    {
        // The busy state ends on both paths, and here before the error is reported, so that the
        // message does not appear under a busy display.
        GetUiServices().EndBusy();
        ReportCurrentException();
        return;
    }
    GetUiServices().EndBusy();
}

// Works in two steps: the first switch decides whether the command is enabled and checked, and the
// second runs it. False means the id is not one of these commands and the caller should try
// elsewhere; true means it was dealt with, even if it was disabled. A new command needs a case in
// both switches.
bool CDesignFrame::VersionCommand(UINT id, CCmdUI* update)
{
    CDesign* d = GetDesign();
    bool enabled = false;
    bool checked = false;
    switch (id)
    {
    // Version 0 is the default one, 1 the preview and 2 the customer version, in GetVersion as in
    // HasVersion.
    case 33658:
        enabled = d;
        checked = d && GetVersion() == 0;
        break;
    case 34901:
        enabled = d && d->AllowsPreviewVersion() && !d->HasVersion(1);
        break;
    case 34902:
        enabled = d && d->AllowsPreviewVersion() && d->HasVersion(1);
        break;
    // Showing a version asks just whether it exists; making and discarding also ask whether the
    // design allows it.
    case 34903:
        enabled = d && d->HasVersion(1);
        checked = enabled && GetVersion() == 1;
        break;
    // A toggle, checked while the preview version exists. With HasVersion(1) true it appears
    // checked, and choosing it discards the version; with false it makes one.
    case 34904:
        enabled = d && d->AllowsPreviewVersion();
        checked = enabled && d->HasVersion(1);
        break;
    case 34905:
        enabled = d && d->AllowsCustomerVersion() && !d->HasVersion(2);
        break;
    case 34906:
        enabled = d && d->AllowsCustomerVersion() && d->HasVersion(2);
        break;
    case 34907:
        enabled = d && d->HasVersion(2);
        checked = enabled && GetVersion() == 2;
        break;
    case 34908:
        enabled = d && d->AllowsCustomerVersion();
        checked = enabled && d->HasVersion(2);
        break;
    case 33619:
        enabled = d && AllowsOrientationVersions() && !HasOrientationVersions();
        break;
    case 33620:
        enabled = d && AllowsOrientationVersions() && HasOrientationVersions();
        break;
    // 33621 stands for orientation 1 and 33622 for orientation 2; the one now shown is checked.
    case 33621:
    case 33622:
        enabled = d && AllowsOrientationVersions() && HasOrientationVersions();
        checked = enabled && GetOrientation() == (id == 33621 ? 1 : 2);
        break;
    default:
        return false;
    }
    if (update)
    {
        update->Enable(enabled);
        update->SetCheck(checked ? 1 : 0);
        return true;
    }
    // The rule that greys the menu item also guards the run: a disabled command is consumed
    // without effect. This also keeps a null design away from the calls below, since no command is
    // enabled without one.
    if (!enabled)
        return true;
    try
    {
        switch (id)
        {
        case 33658:
            ShowDefaultVersion();
            break;
        case 34901:
            MakePreviewVersion();
            break;
        case 34902:
            DiscardPreviewVersion();
            break;
        case 34903:
            ShowPreviewVersion();
            break;
        case 34904:
            d->HasVersion(1) ? DiscardPreviewVersion() : MakePreviewVersion();
            break;
        case 34905:
            MakeCustomerVersion();
            break;
        case 34906:
            DiscardCustomerVersion();
            break;
        case 34907:
            ShowCustomerVersion();
            break;
        case 34908:
            d->HasVersion(2) ? DiscardCustomerVersion() : MakeCustomerVersion();
            break;
        case 33619:
            MakeOrientationVersions();
            break;
        case 33620:
            // The orientation on show is the one that is kept: 1 keeps the horizontal version,
            // otherwise the vertical one stays.
            GetOrientation() == 1 ? KeepHorizontalVersion() : KeepVerticalVersion();
            break;
        // Just 33621 and 33622 arrive here, because unknown ids have already returned false in the
        // first switch.
        default:
            SelectOrientation(id == 33621 ? 1 : 2);
            break;
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
    return true;
}

// Offers a command to the frame's own cases first, then to the version commands, the view and the
// base class, and stops at the first that knows it. A known command returns true even when it
// cannot run now, so it is not passed on.
bool CDesignFrame::OnCmdMsg(UINT id, CCmdUI* update)
{
    CDesignTemplate* design = Template();
    // True only with a template present, so the cases below may use design once they have tested
    // open.
    const bool open = design && design->IsOpen();
    switch (id)
    {
    case 33605:
    case 33606:
        if (update)
            update->Enable(TRUE);
        else
            id == 33605 ? OnFileNew() : OnFileOpen();
        return true;
    // 33607 saves under the present name and 33608 asks for Save As; both need an open template.
    case 33607:
    case 33608:
        if (update)
            update->Enable(open);
        else if (open)
            OnFileSave(id == 33608);
        return true;
    case 33645:
        // The canvas is laid out again only when the options dialog returns true, so that changed
        // options show at once.
        if (update)
            update->Enable(TRUE);
        else if (RunDesignOptionsDialog(this) && m_view)
            m_view->Canvas().RefreshLayout();
        return true;
    case 33623:
        if (update)
            update->Enable(open);
        else if (open)
        {
            CDesignPropertiesDlg dialog(*design, this);
            // The header texts are saved with the template: a change is a change of the design.
            if (dialog.exec() == QDialog::Accepted)
                if (CDesignInstance* instance = GetDesignInstance())
                    instance->SetModified(true);
        }
        return true;
    case 33661:
    {
        // A file to compact: the design came from one, or a new design was saved into one (the
        // model keeps such a design "new" until it is opened again).
        const bool compactable = open && (!design->IsNew() || !design->GetPath().isEmpty());
        if (update)
            update->Enable(compactable);
        else if (compactable)
            OnFileCloseCompact();
        return true;
    }
    default:
        break;
    }
    if (VersionCommand(id, update))
        return true;
    // The view may not exist yet, as OnCreate makes it after the bars.
    if (m_view && m_view->OnCmdMsg(id, update))
        return true;
    return CModeFrame::OnCmdMsg(id, update);
}
