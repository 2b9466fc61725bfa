/*
 * Passes selections between the folders tree, the items view and the images view, and ties them to
 * document and application events. A choice of folders arrives through an owner callback, empties
 * the images view and refills the items view; a chosen item goes on to the images view. Selection
 * events from elsewhere act at once while the mode is shown, and otherwise wait in one slot for an
 * object and one for an image until OnActivateMode applies them. OnCreate must have built the
 * views before a selection can be carried out. The layout is read in OnCreate and written once, on
 * closing or destruction.
 */
#include "plenwick/match/poses/PosesFrame.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/match/poses/PoseSetsDlg.h"
#include "plenwick/match/poses/PosesEvents.h"
#include "plenwick/match/poses/PosesFoldersView.h"
#include "plenwick/match/poses/PosesImagesView.h"
#include "plenwick/match/poses/PosesItemsView.h"
#include "plenwick/match/poses/PosesToolsDlg.h"
#include "shared/controls/CommandToolBar.h"
#include "shared/controls/MySplitterWnd.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/WinDefs.h"

#include <QDockWidget>
#include <QEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>

namespace
{
const QString kSplit1 = QStringLiteral("Poses Frame\\Split 1\\");
const QString kSplit2 = QStringLiteral("Poses Frame\\Split 2\\");
const std::u16string kBars = u"Poses Frame\\Bars\\";

RegistryStore& Profile()
{
    return RegistryStore::ForApplication(ApplicationName().toStdU16String());
}
} // namespace

CPosesFrame::CPosesFrame(CTheDocument& document, EventSource* application, int mode, UINT menuId)
    : CModeFrame(mode, menuId), CTheDocumentUser(&document), m_application(application)
{
    setObjectName(QStringLiteral("PosesFrame"));
    if (m_application)
        m_application->Connect(this);
    // exec() runs its own event loop, so by default the command returns only after the dialog is
    // closed.
    m_runPoseSets = [](QWidget* parent)
    {
        CPoseSetsDlg dialog(CPoses::Instance(), parent);
        dialog.exec();
    };
    // The timer lambda captures nothing of the frame, so it may still fire after the frame is
    // gone.
    m_delayedBeep = [] { QTimer::singleShot(200, [] { GetUiServices().MessageBeep(MB_OK); }); };
}

CPosesFrame::~CPosesFrame()
{
    // Covers a frame destroyed without a close event. The splitters still exist here, because Qt
    // deletes child widgets in the base class destructors, which run later.
    SaveLayout();
}

void CPosesFrame::SaveLayout()
{
    // Closing and destruction both come here, and m_layoutSaved lets only the first call write.
    // Without both splitters OnCreate did not get far enough, and the stored layout is left alone.
    if (m_layoutSaved || !m_outer || !m_inner)
        return;
    m_layoutSaved = true;
    m_outer->SaveRowSizes(kSplit1);
    m_inner->SaveRowSizes(kSplit2);
    // saveState() covers tool bars and docks but not the central splitters, so those are stored
    // separately above.
    const QByteArray state = saveState();
    Profile().WriteProfileBinary(kBars, u"State", state.constData(), size_t(state.size()));
}

void CPosesFrame::closeEvent(QCloseEvent* event)
{
    SaveLayout();
    CModeFrame::closeEvent(event);
}

int CPosesFrame::OnCreate(const CREATESTRUCT&)
{
    // The tool bar (721): the file commands and "Edit image", carried out through the main
    // window's command routing.
    QToolBar* bar = ToolBar();
    // saveState() and restoreState() recognise bars by object name. This name and the dock's must
    // stay unique and unchanged, or stored layouts no longer fit.
    bar->setObjectName(QStringLiteral("toolbar721"));
    bar->setWindowTitle(QStringLiteral("Control Bar"));
    const ToolBarButton buttons[] = {
        {57600, "New"}, {57601, "Open"}, {57603, "Save"}, {0, nullptr}, {33003, "Edit image"}};
    // Shared by the tool bar and the tools dialog, so a command from either takes the same way
    // through RouteCommand.
    auto route = [this](UINT id) { RouteCommand(id); };
    AddToolBarButtons(*bar, buttons, route);
    bar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    bar->show();

    m_tools = new CPosesToolsDlg(*GetDocument());
    if (!m_tools->Create(m_application))
        return -1;
    m_tools->SetCommandSink([route](unsigned id) { route(id); });
    auto* dock = new QDockWidget(QStringLiteral("Tools"), this);
    dock->setObjectName(QStringLiteral("dialogbar544"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* scroll = new QScrollArea(dock);
    scroll->setWidget(m_tools);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    dock->setWidget(scroll);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    // The bars as the user left them; a missing or unreadable state changes nothing.
    std::vector<BYTE> state;
    // This must come after both bars are added, since restoreState() can place only bars the
    // window already has.
    if (Profile().GetProfileBinary(kBars, u"State", state) && !state.empty())
        restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), int(state.size())));

    // The client: the outer splitter of two columns, the inner one of two rows in its first.
    m_outer = new CMySplitterWnd(1, 2, this, 0xE900);
    m_inner = new CMySplitterWnd(2, 1, this, 0xE901);
    CTheDocument& document = *GetDocument();
    m_folders = new CPosesFoldersView(document, m_application, this);
    m_items = new CPosesItemsView(document, m_application, this);
    m_images = new CPosesImagesView(document, m_application, this);
    m_inner->SetPane(0, 0, m_folders);
    m_inner->SetPane(1, 0, m_items);
    m_outer->SetPane(0, 0, m_inner);
    m_outer->SetPane(0, 1, m_images);
    // The first view that fails stops the chain, and -1 reports the failed creation.
    if (!m_folders->Create() || !m_items->Create() || !m_images->Create())
        return -1;
    for (QWidget* pane : std::initializer_list<QWidget*>{m_inner, m_folders, m_items, m_images})
        pane->show();
    setCentralWidget(m_outer);
    // Each splitter remembers for itself whether stored sizes were found, so one can be restored
    // while the other gets its first sizes.
    m_outerLoaded = m_outer->LoadRowSizes(kSplit1);
    m_innerLoaded = m_inner->LoadRowSizes(kSplit2);
    ApplyInitialSizes();
    // The frame reaches its size only when the main window is laid out: until the user moves a
    // splitter, every new size lays the panes out again from their first sizes.
    m_outer->installEventFilter(this);
    for (CMySplitterWnd* splitter : {m_outer, m_inner})
        connect(splitter, &QSplitter::splitterMoved, this, [this] { m_userMoved = true; });
    return 0;
}

void CPosesFrame::ApplyInitialSizes()
{
    // Without stored sizes the folders and items column takes a third of the width and the
    // folders tree two thirds of its height; the frame's size counts as it is when first shown.
    const QSize client = m_outer->size();
    // The low word is the base width of the dialog font and the high word its height, so 50 * 8 /
    // 4 and 50 * 16 / 8 both make 50 dialog units into 100 pixels. With a client of 900 by 600 the
    // first column gets 300 and the first row 400.
    const LONG units = GetDialogBaseUnits();
    if (!m_outerLoaded)
    {
        m_outer->SetColumnInfo(0, client.width() / 3, 50 * LOWORD(units) / 4);
        m_outer->SetColumnInfo(1, 0, 0);
    }
    if (!m_innerLoaded)
    {
        m_inner->SetRowInfo(0, client.height() * 2 / 3, 50 * HIWORD(units) / 8);
        m_inner->SetRowInfo(1, 0, 0);
    }
    // Runs for stored sizes too, because eventFilter comes here on each resize until the user
    // moves a splitter.
    m_outer->RecalcLayout();
    m_inner->RecalcLayout();
}

bool CPosesFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_outer && event->type() == QEvent::Resize && !m_userMoved)
        ApplyInitialSizes();
    return CModeFrame::eventFilter(watched, event);
}

void CPosesFrame::OnActivateMode()
{
    CModeFrame::OnActivateMode();
    if (QWidget* top = window(); top && top != this && GetDocument()->IsOpen())
    {
        // Only the part before the first " - " is kept, so repeated activation does not pile up
        // names: "App - old" becomes "App - new", and plain "App" if the document has no name.
        const QString name = GetDocument()->GetFileName();
        const QString base = top->windowTitle().section(QStringLiteral(" - "), 0, 0);
        top->setWindowTitle(name.isEmpty() ? base : base + QStringLiteral(" - ") + name);
    }
    if (!m_folders)
        return;
    // The views are woken before the pending selections are applied, because the images view only
    // notes a load while it is inactive.
    m_folders->SetActive(true);
    m_items->SetActive(true);
    m_images->SetActive(true);
    if (m_pending.kind != 0 && !m_pending.id.IsEmpty())
    {
        // Copied and cleared first, so the selection is applied once even if the calls below lead
        // to new events.
        const ObjectRef pending = m_pending;
        m_pending.id = ObjectID();
        SelectObject(pending);
    }
    if (!m_pendingImage.IsEmpty())
    {
        // The image comes after the object, since the images view can select only an image that
        // already has a cell.
        const ObjectID image = m_pendingImage;
        m_pendingImage = ObjectID();
        SelectImage(image);
    }
}

void CPosesFrame::OnDeactivateMode()
{
    CModeFrame::OnDeactivateMode();
    // The views are null until OnCreate has made them. They are made together, so one test stands
    // for all three.
    if (!m_folders)
        return;
    m_folders->SetActive(false);
    m_items->SetActive(false);
    m_images->SetActive(false);
}

void CPosesFrame::SetViewFocus()
{
    if (m_images)
        m_images->setFocus();
}

bool CPosesFrame::OnCmdMsg(UINT id, CCmdUI* update)
{
    // The items view is asked first, then the images view, then the frame and its base class; the
    // first to return true ends the search. With `update` set only the command's state is asked
    // for, and with null the command is carried out.
    if (m_items && m_items->OnCmdMsg(id, update))
        return true;
    if (m_images && m_images->OnCmdMsg(id, update))
        return true;
    if (id == PosesCommandId::PoseSets)
    {
        if (update)
            update->Enable(TRUE);
        else if (m_runPoseSets)
            m_runPoseSets(this);
        return true;
    }
    return CModeFrame::OnCmdMsg(id, update);
}

void CPosesFrame::SelectObject(const ObjectRef& object)
{
    // An object that is already current is left alone, so the folder check boxes are not changed
    // without need.
    const ObjectRef current = m_items->GetCurrentObject();
    if (current.kind == object.kind && current.id == object.id)
        return;
    // Only subjects have a home folder looked up. A family gets an empty id here and so leads to
    // SelectAll below.
    const ObjectID home =
        object.kind == ObjectKindSubject ? GetDocument()->GetSubjectHomeFolder(object.id) : ObjectID();
    // The folders are set before the item is selected, so that the items view lists the object by
    // then. A narrower choice of folders is replaced by the subject's home folder.
    if (m_folders->IsAllChecked() || home.IsEmpty())
        m_folders->SelectAll();
    else
        m_folders->SelectFolder(home);
    m_items->SelectObject(object, true);
}

void CPosesFrame::SelectImage(const ObjectID& image)
{
    // Selecting again is skipped when this image is already the only one selected.
    if (m_images->GetSelectedImage() != image)
        m_images->SelectImage(image);
}

void CPosesFrame::OnAllFoldersChosen()
{
    // ClearObject goes through the images view's history, so an object changed by the user can
    // still be reached with the previous-subject command.
    m_images->ClearObject();
    m_items->ShowAllFolders();
}

void CPosesFrame::OnFoldersChosen(const FolderIdSet& folders)
{
    m_images->ClearObject();
    m_items->ShowFolders(folders);
}

void CPosesFrame::OnNoObjectChosen()
{
    m_images->ClearObject();
    // Only the id is cleared; the kind stays, so an empty id is the sign that nothing is shown.
    m_shown.id = ObjectID();
}

void CPosesFrame::OnObjectChosen(const ObjectRef& object)
{
    m_shown = object;
    m_images->ShowObject(object);
}

void CPosesFrame::OnObjectShown(const ObjectRef& object)
{
    m_shown = object;
    // The images view calls this while stepping through its history and loads the object itself
    // afterwards. Calling ShowObject here would start a new history entry and lose the stored one.
    m_items->SelectObject(object, false);
}

int CPosesFrame::OnEvent(EventSource*, const Event* event)
{
    CTheDocument& document = *GetDocument();
    if (dynamic_cast<const FileClosingEvent*>(event))
    {
        // Ids of the closing document must not be applied to the next one. OnActivateMode tests
        // the id as well as the kind, so clearing the ids is enough.
        m_shown.id = ObjectID();
        m_pending.id = ObjectID();
        m_pendingImage = ObjectID();
    }
    else if (const auto* barcode = dynamic_cast<const BCSubjectEvent*>(event))
    {
        // Barcodes act only while the mode is shown; unlike selections, they are not kept as
        // pending.
        if (!IsShownMode() || !document.IsOpen())
            return 0;
        const ObjectIDList subjects = document.FindSubjectsByID(barcode->text);
        // Exactly one match is needed: with none or with several there is no clear choice, and the
        // beep says so.
        if (subjects.size() == 1)
        {
            const ObjectID subject = subjects.front();
            SelectObject(ObjectRef{ObjectKindSubject, subject});
            if (!subject.IsEmpty())
            {
                // Tells the rest of the program about the subject and then its primary image, in
                // that order. The frame hears document events too, but while shown it follows an
                // ItemSelectEvent only with flag 0 and mode 2.
                ItemSelectEvent select(0, subject, {}, 3);
                document.FireEvent(select);
                const ObjectID primary = document.GetSubjectPrimaryImage(subject);
                if (!primary.IsEmpty())
                {
                    ImageSelectEvent image(0, primary, {}, 2);
                    document.FireEvent(image);
                }
            }
        }
        else if (m_delayedBeep)
            m_delayedBeep();
    }
    else if (const auto* removedItem = dynamic_cast<const RemoveItemEvent*>(event))
    {
        // The kind is compared too, because the single pending slot holds either a subject or a
        // family.
        if (m_pending.kind == ObjectKindSubject && m_pending.id == removedItem->id)
            m_pending = ObjectRef();
    }
    else if (const auto* removedFamily = dynamic_cast<const RemoveFamilyEvent*>(event))
    {
        if (m_pending.kind == ObjectKindFamily && m_pending.id == removedFamily->id)
            m_pending = ObjectRef();
    }
    else if (const auto* item = dynamic_cast<const ItemSelectEvent*>(event))
    {
        if (item->flag != 0)
            return 0;
        // While shown, only mode 2 moves the selection. While hidden, the mode is not looked at
        // and the newest subject or family replaces whatever was pending.
        if (IsShownMode())
        {
            if (item->mode == 2)
                SelectObject(ObjectRef{ObjectKindSubject, item->id});
        }
        else
            m_pending = ObjectRef{ObjectKindSubject, item->id};
    }
    else if (const auto* family = dynamic_cast<const FamilySelectEvent*>(event))
    {
        if (family->flag != 0)
            return 0;
        if (IsShownMode())
        {
            if (family->mode == 2)
                SelectObject(ObjectRef{ObjectKindFamily, family->id});
        }
        else
            m_pending = ObjectRef{ObjectKindFamily, family->id};
    }
    else if (const auto* removedImage = dynamic_cast<const ImageRemovedEvent*>(event))
    {
        // Without this, activation would try to select an image that no longer exists.
        if (m_pendingImage == removedImage->id)
            m_pendingImage = ObjectID();
    }
    else if (const auto* image = dynamic_cast<const ImageSelectEvent*>(event))
    {
        if (image->flag != 0)
            return 0;
        if (IsShownMode())
        {
            if (image->mode == 1)
                SelectImage(image->id);
        }
        else
            m_pendingImage = image->id;
    }
    else if (dynamic_cast<const ImageSelectionChangeEvent*>(event))
    {
        // The change event carries no image, so the selection is asked for with a second event.
        // Listeners must fill in `request` during FireEvent, as it is read right after; only a
        // count of 1 gives an image to follow.
        ImageSelectionRequestEvent request;
        document.FireEvent(request);
        if (request.count == 1)
        {
            if (IsShownMode())
                SelectImage(request.id);
            else
                m_pendingImage = request.id;
        }
    }
    return 0;
}
