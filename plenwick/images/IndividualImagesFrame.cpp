/*
 * Builds the window for working with individual images: an image view in the centre, a tool bar,
 * two bars docked on the left for correcting and finding images, and a floating panel of import
 * options. OnCreate makes them in one go and gives up with -1 if the view, the tool bar or the
 * find dialog cannot be made; the other methods test the view and dialog pointers before use.
 * Commands pass from the view to the frame's own cases and then to the correction and find
 * dialogs, until one takes them. A change of mode is passed on to the find dialog and the view.
 */
#include "plenwick/images/IndividualImagesFrame.h"

#include "plenwick/images/ImagesResources.h"
#include "plenwick/images/ImagesView.h"
#include "plenwick/images/hot/dialogs/ImagesFromHotDlg.h"
#include "plenwick/images/import/dialogs/ImagesFromDiskDlg.h"
#include "plenwick/images/import/dialogs/ImagesImportPanelDlg.h"
#include "plenwick/imaging/dialogs/ImageCorrectDlg.h"
#include "plenwick/match/FindAndMatchDlg.h"
#include "shared/controls/AlphaToolBar.h"
#include "shared/window/DialogTemplate.h"
#include "shared/window/SystemInfo.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

namespace
{
constexpr UINT kImportFromDisk = 33001;
constexpr UINT kImportFromHot = 33020;
constexpr UINT kImportOptionsPanel = 33019;
constexpr UINT kFilmScanner = 33000;
} // namespace

CIndividualImagesFrame::CIndividualImagesFrame(CTheDocument& document, int mode, UINT menuId)
    : CModeFrame(mode, menuId), CTheDocumentUser(&document)
{
}

CIndividualImagesFrame::~CIndividualImagesFrame() = default;

int CIndividualImagesFrame::OnEvent(EventSource*, const Event*)
{
    return 0;
}

// The dialog template serves only for its size: the bar gets an empty widget at least that large,
// which OnCreate later replaces with the real content. If the template does not load, the size
// stays 0 by 0 and sets no minimum. The id goes into the object name, as in bar162.
QDockWidget* CIndividualImagesFrame::MakeBar(UINT id, UINT templateId, const QString& title)
{
    auto* bar = new QDockWidget(title, this);
    bar->setObjectName(QStringLiteral("bar%1").arg(id));
    auto* content = new QWidget(bar);
    DialogTemplate dialog;
    SIZE size{0, 0};
    if (dialog.Load(templateId))
        dialog.GetSizeInPixels(size);
    dialog.Free();
    content->setMinimumSize(size.cx, size.cy);
    bar->setWidget(content);
    return bar;
}

// Shows content through a scroll area whose minimum height is the smaller of the content's hint
// and shortest: a hint of 600 with shortest 240 gives 240, a hint of 150 stays 150.
void CIndividualImagesFrame::ScrollInBar(QDockWidget* bar, QWidget* content, int shortest)
{
    auto* scroll = new QScrollArea(bar);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumSize(content->sizeHint().width() + 16,
                           std::min(content->sizeHint().height(), shortest));
    // The scroll area has taken content over as its child by now, so deleting the bar's old widget
    // cannot delete it too.
    delete bar->widget();
    bar->setWidget(scroll);
}

int CIndividualImagesFrame::OnCreate(const CREATESTRUCT&)
{
    // Comes first, since the tool bar and the bars' templates are loaded by id further down.
    RegisterImagesResources();
    m_view = new CIndividualImagesView(GetDocument());
    if (!m_view->Create(this, RECT{0, 0, 100, 100}, 0xE900))
    {
        delete m_view;
        m_view = nullptr;
        return -1;
    }
    m_view->setObjectName(QStringLiteral("ImagesView"));
    setCentralWidget(m_view);

    m_toolBar = new CAlphaToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar532"));
    m_toolBar->setWindowTitle(QStringLiteral("Control Bar"));
    m_toolBar->setMovable(false);
    if (!m_toolBar->LoadToolBar(kImagesFrameToolBar, 1))
        return -1;
    // The buttons' commands go to the main window, which routes them as its menu's.
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr)
        m_toolBar->SetOwner(top);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    m_correctionsBar = MakeBar(162, kImageCorrectionsTemplate, QStringLiteral("Image Corrections"));
    m_correctDlg = new CImageCorrectDlg(GetDocument());
    m_correctDlg->Create(m_correctionsBar);
    m_findBar = MakeBar(193, kImageFindTemplate, QStringLiteral("Image Find"));
    m_imageFind = new CImageFindDlg(*GetDocument(), m_application);
    // The dialog must be created before ScrollInBar reads its size hint.
    if (!m_imageFind->Create())
        return -1;
    // The docked bars scroll their contents rather than making the window taller than the
    // screen: together they take at most about the height of an 800 x 600 screen's window.
    ScrollInBar(m_correctionsBar, m_correctDlg, 240);
    ScrollInBar(m_findBar, m_imageFind, 200);
    for (QDockWidget* bar : {m_findBar, m_correctionsBar})
    {
        bar->setAllowedAreas(Qt::LeftDockWidgetArea);
        addDockWidget(Qt::LeftDockWidgetArea, bar, Qt::Vertical);
        bar->show();
    }

    // The import options panel only floats, near the bottom right of the main window.
    m_importPanel = MakeBar(504, kImportPanelTemplate, QStringLiteral("Images Import Options Panel"));
    m_importPanel->setWidget(new CImagesImportPanelDlg(*GetDocument(), m_importPanel));
    // With no dock area allowed, the panel cannot be docked by dragging. It starts hidden and is
    // shown by its command.
    m_importPanel->setAllowedAreas(Qt::NoDockWidgetArea);
    m_importPanel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                               QDockWidget::DockWidgetFloatable);
    m_importPanel->setFloating(true);
    m_importPanel->hide();
    // The low word is the width of four horizontal dialog units and the high word the height of
    // eight vertical ones. With 8 and 16, the panel's top left corner lies 280 pixels left of and
    // 100 above the window's bottom right.
    const LONG units = GetDialogBaseUnits();
    const int dx = 140 * int(units & 0xFFFF) / 4, dy = 50 * int((units >> 16) & 0xFFFF) / 8;
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr)
    {
        const QRect frame = top->geometry();
        m_importPanel->move(frame.right() - dx, frame.bottom() - dy);
    }
    return 0;
}

bool CIndividualImagesFrame::OnCmdMsg(UINT id, CCmdUI* update)
{
    // The view is offered every command first.
    if (m_view && m_view->OnCmdMsg(id, update))
        return true;
    switch (id)
    {
    case kImportOptionsPanel:
        // With update given, the command is only asked for its state; without it, the command is
        // carried out. The cases below follow the same rule. True means that the command is taken
        // and not offered further.
        if (update)
        {
            update->Enable(TRUE);
            update->SetCheck(m_importPanel && m_importPanel->isVisible() ? 1 : 0);
        }
        else if (m_importPanel)
        {
            m_importPanel->setVisible(!m_importPanel->isVisible());
        }
        return true;
    case kFilmScanner:
        if (update)
            update->Enable(TRUE);
        return true;
    case kImportFromDisk:
        if (update)
        {
            // Checked while the dialog is open.
            update->Enable(TRUE);
            // The dialog is looked for among the direct children by its object name; when there is
            // none, the item is unchecked.
            const QWidget* dialog =
                findChild<QWidget*>(QStringLiteral("ImagesFromDiskDlg"), Qt::FindDirectChildrenOnly);
            update->SetCheck(dialog && dialog->isVisible() ? 1 : 0);
        }
        else
            ToggleImagesFromDiskDialog(this, *GetDocument());
        return true;
    case kImportFromHot:
        if (update)
        {
            update->Enable(TRUE);
            const QWidget* dialog =
                findChild<QWidget*>(QStringLiteral("ImagesFromHotDlg"), Qt::FindDirectChildrenOnly);
            update->SetCheck(dialog && dialog->isVisible() ? 1 : 0);
        }
        else
            ToggleImagesFromHotDialog(this, *GetDocument());
        return true;
    default:
        // The image correction bar's commands (Adjust menu), then the image find bar's (Find menu).
        if (m_correctDlg && m_correctDlg->OnCmdMsg(id, update))
            return true;
        return m_imageFind && m_imageFind->OnCmdMsg(id, update);
    }
}

void CIndividualImagesFrame::OnActivateMode()
{
    // Tested first, so that a repeated activation does not call SetActive again.
    if (m_imageFind && !m_imageFind->IsActive())
        m_imageFind->SetActive(true);
    if (m_view)
    {
        m_view->Activate(TRUE);
        m_view->SetFocus();
    }
}

void CIndividualImagesFrame::OnDeactivateMode()
{
    if (m_imageFind && m_imageFind->IsActive())
        m_imageFind->SetActive(false);
    if (m_view)
        m_view->Activate(FALSE);
}

void CIndividualImagesFrame::SetViewFocus()
{
    if (m_view)
        m_view->SetFocus();
}
