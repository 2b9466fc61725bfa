/*
 * Shows the images of the open job as a sorted grid of cells and keeps it in step with the
 * document's events. Each cell's data holds an image id, and m_CellMap leads from that id to the
 * cell's key, so the two must change together. OnEvent passes an event to HandleDocumentEvent
 * first, which turns it into reloads, single-cell changes or selections. Work that comes too early
 * is kept: reloads and selections until Activate, additions until the list loses the mouse
 * capture. Reload does nothing until OnFileOpened has set m_loaded.
 */
#include "plenwick/images/ImagesView.h"
#include "plenwick/imaging/dialogs/ImagePrimatteDlg.h"
#include "plenwick/imaging/dialogs/ImageToolPanels.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/app/dialogs/OptionsDlg.h"
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageCorrectEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/document/PrimatteEvents.h"
#include "plenwick/images/ImagesResources.h"
#include "plenwick/images/SelectFieldDlg.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/AlphaToolBar.h"
#include "shared/controls/CellSizeCtl.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/shell/CommandLineEvents.h"
#include "shared/window/DialogTemplate.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
constexpr int kMaxAcross = 20, kMaxDown = 20;
const char16_t* const kProfileSection = u"Settings\\ImageList";

// GetDialogBaseUnits packs the horizontal unit in the low word and the vertical one in the high
// word. The vertical unit is the height of eight dialog units, which is why the sizes below
// multiply by 0.125.
int VerticalBaseUnit()
{
    return int((GetDialogBaseUnits() >> 16) & 0xFFFF);
}

// The number at the start of a text as the C runtime reads it: blanks, an optional sign and the
// leading digits; no digits give 0.
int LeadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    // Digits are taken until the value reaches 2^31, so the 64-bit sum cannot overflow however
    // long the text is; the clamp below then brings it into int range. "-12abc" gives -12, and
    // "99999999999" gives 2147483647.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < (int64_t(1) << 31))
        value = value * 10 + (text[i++].unicode() - u'0');
    value = std::min<int64_t>(value, INT32_MAX);
    return int(negative ? -value : value);
}

// What a cell holds: its image's id, and the image's number as last read for a sort.
struct CellData
{
    ObjectID id;
    int number = 0;
};

CellData* CellOf(void* data)
{
    return static_cast<CellData*>(data);
}
} // namespace

// Ten vertical dialog units in pixels: a base unit of 16 gives 20. The cast drops fractions, as in
// the two heights below, where 7.8 units give 15 and not 15.6.
int CellMargin()
{
    return int(VerticalBaseUnit() * 10 * 0.125);
}

int CellLineHeight()
{
    return int(VerticalBaseUnit() * 12 * 0.125);
}

int CaptionBoxHeight()
{
    return int(VerticalBaseUnit() * 7.8 * 0.125);
}

// ---- the list control

CImagesView::CListCtl::CListCtl(CImagesView* view)
    : COwnerCellCtl(1, 1, OCS_DEFERDRAW | OCS_MULTISELECT, view), m_view(view)
{
}

// The list is created before the indicator in OnCreate, so the pointer can still be null here.
void CImagesView::CListCtl::OnSetFocus(HWND oldWindow)
{
    COwnerCellCtl::OnSetFocus(oldWindow);
    if (m_view->m_focusIndicator)
        m_view->m_focusIndicator->show();
}

void CImagesView::CListCtl::OnKillFocus(HWND newWindow)
{
    COwnerCellCtl::OnKillFocus(newWindow);
    if (m_view->m_focusIndicator)
        m_view->m_focusIndicator->hide();
}

// Images added while the list held the capture were queued by AddImageCell. They are put in once
// the capture has gone to another window or to none.
void CImagesView::CListCtl::OnCaptureChanged(HWND newCapture)
{
    COwnerCellCtl::OnCaptureChanged(newCapture);
    if (newCapture != this)
        m_view->ApplyPendingAdds();
}

// ---- the view

CImagesView::CImagesView(CTheDocument* document) : CTheDocumentUser(document), m_list(this)
{
    // The delay, the field choice, the grid popup and the height dialog are kept as callables, so
    // the code that uses them does not depend on a real dialog or a real wait.
    m_failureDelay = [](int ms) { QThread::msleep(ulong(ms)); };
    m_chooseField = [this](const DetailsFields& fields, QString& name)
    { return RunSelectFieldDialog(fields, name, this); };
    m_trackGridSize = [this](POINT screen, int& across, int& down)
    {
        // `across` and `down` start the popup and are written back only when it reports a choice;
        // a cancelled popup leaves them alone. The height dialog below treats its settings the
        // same way.
        CCellSizeCtl popup;
        popup.m_nCols = across;
        popup.m_nRows = down;
        if (!popup.TrackPopup(screen, this))
            return false;
        across = popup.m_nCols;
        down = popup.m_nRows;
        return true;
    };
    m_editHeightSettings = [this](HeightSettings& settings)
    {
        CHeightSettingsDlg dialog(settings, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        settings = dialog.Settings();
        return true;
    };
}

CImagesView::~CImagesView()
{
    // A view deleted with its frame is destroyed first, so that its arrangement is saved.
    if (IsWindow())
        DestroyWindow();
    // The cells' ids belong to the view.
    for (int i = 0; i < m_list.GetCellCount(); ++i)
        delete CellOf(m_list.GetCellData(COwnerCellCtl::CELLREF::Index(i)));
    if (EventSource* app = OwnerCtlEventSource::Get())
        app->Disconnect(this);
}

BOOL CImagesView::Create(QWidget* parent, const RECT& rect, UINT id)
{
    return Wnd::Create(QString(), QString(), WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// Builds the children in an order that matters: registered resources before the tool bar and
// panels that load them, and the list, tool bar and indicator before RecalcLayout, which does
// nothing while one is missing. Returning -1 reports that the window could not be created.
int CImagesView::OnCreate()
{
    if (Wnd::OnCreate() == -1)
        return -1;
    RegisterImagesResources();
    COwnerCellCtl::RegisterWindowClass();

    m_toolBar = new CAlphaToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar135"));
    m_toolBar->LoadToolBar(kImagesViewToolBar, 1);

    // The tool panels keep the size of their templates; their controls come with their tools.
    auto makePanel = [this](UINT templateId)
    {
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("panel%1").arg(templateId));
        DialogTemplate dialog;
        SIZE size{0, 0};
        // When the template does not load, the size stays 0 x 0, and the height in `fill` then
        // comes from the panel's own size hint.
        if (dialog.Load(templateId))
            dialog.GetSizeInPixels(size);
        dialog.Free();
        panel->resize(size.cx, size.cy);
        panel->hide();
        return panel;
    };
    // The tools' panels: face detection, heights, and the chroma-key palette.
    auto fill = [this, &makePanel](QWidget* dialog, UINT templateId)
    {
        // The placeholder serves to measure the template in pixels and is deleted again. The real
        // panel takes the template's width and the larger of the two heights, so its controls are
        // not cut off.
        QWidget* placeholder = makePanel(templateId);
        // The palette's template height is kept apart because RecalcLayout changes the panel's own
        // height later.
        if (templateId == kPrimattePanelTemplate)
            m_primatteTemplateHeight = placeholder->height();
        dialog->resize(placeholder->width(), std::max(placeholder->height(), dialog->sizeHint().height()));
        delete placeholder;
        dialog->hide();
        return dialog;
    };
    auto* faces = new CImageFacesDlg(&Doc(), OwnerCtlEventSource::Get());
    faces->Create(this);
    m_facesPanel = fill(faces, kFacesPanelTemplate);
    auto* heights = new CImageHeightsDlg(&Doc(), OwnerCtlEventSource::Get());
    heights->Create(this);
    m_heightsPanel = fill(heights, kHeightsPanelTemplate);
    auto* palette = new CImagePrimatteDlg(&Doc(), OwnerCtlEventSource::Get());
    palette->Create(this);
    // The palette's buttons start from the view's chroma-key state; the change events keep them.
    palette->MirrorKeyerState(m_KeyerViewMode, m_KeyerOperation);
    m_primattePanel = fill(palette, kPrimattePanelTemplate);
    m_primattePanel->installEventFilter(this);

    if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 0, 0}, this, UINT(-1)))
        return -1;
    m_list.setObjectName(QStringLiteral("ImagesList"));
    // The view sees the key messages of itself and its cell list first.
    m_list.installEventFilter(this);
    installEventFilter(this);

    m_focusIndicator = new QLabel(this);
    m_focusIndicator->setPixmap(QPixmap::fromImage(FocusIndicatorPicture()));
    m_focusIndicator->hide();

    if (EventSource* app = OwnerCtlEventSource::Get())
        app->Connect(this);

    const RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
    m_arrangement.Load(profile, QString::fromUtf16(kProfileSection), QStringLiteral("Cell"));
    // Each colour member passes its present value as the default, so a missing registry value
    // leaves the colour as it was.
    m_colorVoid = profile.GetProfileInt(kProfileSection, u"ColorVoid", int(m_colorVoid));
    m_colorSelected = profile.GetProfileInt(kProfileSection, u"ColorSelected", int(m_colorSelected));
    m_colorBackground = profile.GetProfileInt(kProfileSection, u"ColorBackground", int(m_colorBackground));
    m_colorText = profile.GetProfileInt(kProfileSection, u"ColorText", int(m_colorText));
    m_faceDetectionOn = GetOptions().useFaceDetection;

    const int base = VerticalBaseUnit();
    m_NumberFont.CreateFont(int(base * 7.2 / 8), 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                            QStringLiteral("MS Shell Dlg 2"));
    m_CaptionFont.CreateFont(base * 7 / 8, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                             QStringLiteral("MS Shell Dlg 2"));
    m_LabelFont.CreateFont(base * 7 / 8, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                           QStringLiteral("MS Shell Dlg 2"));

    // The list needs its place before UpdateGrid can read its client area. OnFileClosed then sets
    // the empty, disabled state from which an open job is loaded.
    RecalcLayout(width(), height());
    UpdateGrid();
    OnFileClosed();
    // A job opened before the view existed is shown as if it had just been opened.
    if (Doc().IsOpen())
        OnFileOpened();
    return 0;
}

void CImagesView::OnDestroy()
{
    m_arrangement.Save(RegistryStore::ForApplication(u"Plenwick"), QString::fromUtf16(kProfileSection),
                       QStringLiteral("Cell"));
    Wnd::OnDestroy();
}

void CImagesView::OnSize(UINT type, int cx, int cy)
{
    // RecalcLayout must come before UpdateGrid, since the number of cells is worked out from the
    // list's new size.
    Wnd::OnSize(type, cx, cy);
    RecalcLayout(cx, cy);
    UpdateGrid();
}

void CImagesView::OnSetFocus(HWND oldWindow)
{
    Wnd::OnSetFocus(oldWindow);
    // The view keeps no focus for itself: it passes it on to the cell list, then tells the
    // document that the images have it.
    if (m_list.IsWindow())
        m_list.setFocus(Qt::OtherFocusReason);
    Doc().FireEvent(ImagesFocusEvent());
}

BOOL CImagesView::OnEraseBkgnd(CDC*)
{
    // TRUE says that the background is done, so none is drawn beneath the children.
    return TRUE;
}

void CImagesView::OnPaint()
{
    // The children cover the client area.
}

// Stacks the shown tool panels from the top, puts the tool bar at the bottom and gives the list
// what is left. Size changes can arrive while OnCreate is still building the children, hence the
// test at the start.
void CImagesView::RecalcLayout(int cx, int cy)
{
    if (!m_toolBar || !m_list.IsWindow() || !m_focusIndicator)
        return;
    int y = 0;
    auto place = [&](QWidget* panel, bool shown)
    {
        if (shown)
        {
            // A panel is at least as high as its template and as its controls need at this
            // width (the palette's option page comes and goes).
            const int needed =
                panel->hasHeightForWidth() ? panel->heightForWidth(cx) : panel->sizeHint().height();
            // The palette is measured from its template height, so it shrinks again when its
            // option page closes. The other panels use their present height as the minimum and
            // therefore never get lower here.
            const int h =
                std::max(panel == m_primattePanel ? m_primatteTemplateHeight : panel->height(), needed);
            panel->setGeometry(0, y, cx, h);
            panel->show();
            y += h;
        }
        else
        {
            panel->hide();
        }
    };
    place(m_facesPanel, m_CurrentTool == 1 && m_faceDetectionOn);
    place(m_heightsPanel, m_CurrentTool == 4);
    place(m_primattePanel, m_CurrentTool == 3);
    const int h = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, cy - h, cx, h);
    // In a window lower than the panels and the tool bar together the remainder is negative, so it
    // is held at 0.
    m_list.MoveWindow(0, y, cx, std::max(0, cy - h - y));
    m_focusIndicator->setGeometry(cx - 16, cy - 16, 11, 11);
}

void CImagesView::UpdateGrid()
{
    if (!m_list.IsWindow())
        return;
    int across = 1, down = 1;
    // Tool 2 works on one large cell; with another tool the saved arrangement decides the grid
    // from the list's size, up to 20 x 20.
    if (m_CurrentTool != 2)
    {
        RECT client;
        m_list.GetClientRect(&client);
        m_arrangement.GetGrid(QRect(0, 0, client.right, client.bottom), kMaxAcross, kMaxDown, across, down);
    }
    m_list.SetLayout(across, down);
}

// ---- the cell list

BOOL CImagesView::AcceptImage(const ObjectID&)
{
    return TRUE;
}

// Asks the document for both numbers at each comparison. CompareCells takes this way when no
// numbers have been read into the cells beforehand.
int CImagesView::CompareImages(const ObjectID& id1, const ObjectID& id2)
{
    return CompareNumbered(id1, Doc().GetImageNumber(id1), id2, Doc().GetImageNumber(id2));
}

int CImagesView::CompareNumbered(const ObjectID& id1, int n1, const ObjectID& id2, int n2)
{
    if (n1 != n2)
        return n2 < n1 ? 1 : -1;
    // Equal numbers go by id, so that two cells never swap places between sorts.
    if (ObjectIDLess()(id2, id1))
        return 1;
    return ObjectIDLess()(id1, id2) ? -1 : 0;
}

int CImagesView::CompareCells(COwnerCellCtl*, int, void* data1, int, void* data2)
{
    const CellData* a = CellOf(data1);
    const CellData* b = CellOf(data2);
    // While m_numbersRead is set, the numbers stored in the cells are compared, so a sort does not
    // go to the document for each pair. They may be list positions instead of image numbers, so
    // the two kinds must not be mixed within one sort.
    if (m_numbersRead)
        return CompareNumbered(a->id, a->number, b->id, b->number);
    return CompareImages(a->id, b->id);
}

void CImagesView::OnDeleteCell(COwnerCellCtl*, void* data)
{
    // Frees the CellData that InsertCell allocated for this cell.
    delete CellOf(data);
}

// An index outside the list, such as -1 for no cell, gives an empty id, which callers test for.
ObjectID CImagesView::GetCellImageId(int index) const
{
    if (index < 0 || index >= m_list.GetCellCount())
        return {};
    const void* data = m_list.GetCellData(COwnerCellCtl::CELLREF::Index(index));
    return data ? static_cast<const CellData*>(data)->id : ObjectID();
}

void CImagesView::InsertCell(const ObjectID& id, int position)
{
    // The map entry is claimed first, with a provisional key of 0, so an image that already has a
    // cell is left alone. The real key replaces the 0 once the control has made the cell.
    const auto [it, inserted] = m_CellMap.try_emplace(id, 0u);
    if (!inserted)
        return;
    auto* data = new CellData{id, 0};
    // The new cell needs a number of the same kind as its neighbours: the list position when the
    // caller gives one, as Reload does, else the image's number from the document.
    if (m_numbersRead)
        data->number = position >= 0 ? position : Doc().GetImageNumber(id);
    const COwnerCellCtl::CELLID cell = m_list.InsertCellSorted(data, VARIANT{});
    // The control did not take the cell, so both the data and the claimed map entry are undone;
    // otherwise the id would point to a cell that does not exist.
    if (!cell.IsValid())
    {
        delete data;
        m_CellMap.erase(it);
        return;
    }
    it->second = cell.key;
}

void CImagesView::ReportCurrentError()
{
    ReportCurrentException();
}

// Brings the cells in line with GetImageList without rebuilding those that stay, which keeps their
// keys. With cells A, B, C and a new list C, A, D, first all get -1, then C gets 0 and A gets 1; B
// keeps -1 and is removed, D is inserted with 2, and the sort gives C, A, D.
void CImagesView::Reload()
{
    if (!m_loaded)
        return;
    // An inactive view just notes that a reload is due; Activate carries it out, so several
    // changes in the meantime cost one reload.
    if (!m_active)
    {
        m_reloadPending = true;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list.SetRedraw(false);
    try
    {
        const ObjectIDList list = GetImageList();
        // The list is in number order: its position stands for the number in this sort. The
        // cells of images still listed take their numbers from it, the cells of images that
        // left it go, and each new image's cell is appended where the sort puts it.
        for (int i = 0; i < m_list.GetCellCount(); ++i)
            CellOf(m_list.GetCellData(COwnerCellCtl::CELLREF::Index(i)))->number = -1;
        std::vector<int> added;
        for (int i = 0; i < list.size(); ++i)
        {
            const auto it = m_CellMap.find(list[i]);
            if (it == m_CellMap.end())
                added.push_back(i);
            else
                CellOf(m_list.GetCellData(COwnerCellCtl::CELLREF::Key(it->second)))->number = i;
        }
        // The ids are collected before anything is deleted, because a deletion shifts the indexes
        // this loop walks over.
        std::vector<ObjectID> gone;
        for (int i = 0; i < m_list.GetCellCount(); ++i)
        {
            const CellData* cell = CellOf(m_list.GetCellData(COwnerCellCtl::CELLREF::Index(i)));
            if (cell->number < 0)
                gone.push_back(cell->id);
        }
        for (const ObjectID& id : gone)
            RemoveImageCell(id);
        // Must be set before the first InsertCell, so that the insertions and the final sort both
        // compare the positions stored above.
        m_numbersRead = true;
        m_CellMap.reserve(size_t(list.size()));
        for (const int i : added)
            InsertCell(list[i], i);
        // The insertions alone are not enough: cells that stayed may have changed places among
        // themselves.
        m_list.SortCells();
        // The stored positions hold for this sort alone. A flag left set would make later
        // comparisons use outdated numbers, so the error path clears it too.
        m_numbersRead = false;
        m_unreadable.clear();
    }
    catch (...)
    {
        m_numbersRead = false;
        ReportCurrentError();
    }
    // Stands after the catch block, so drawing and the cursor come back when the reload failed as
    // well.
    m_list.SetRedraw(true);
    UpdateGrid();
    QApplication::restoreOverrideCursor();
}

void CImagesView::AddImageCell(const ObjectID& id, BOOL select)
{
    try
    {
        if (!AcceptImage(id))
            return;
        // A new cell would shift the others during a mouse action, so the id waits for
        // ApplyPendingAdds. The latest addition decides whether the waiting images are to be
        // selected.
        if (GetCapture() == &m_list)
        {
            m_PendingAdds.append(id);
            m_pendingAddSelect = select != FALSE;
            return;
        }
        // Reads each cell's number once, so that the insertion and the sort need no further calls
        // to the document. The existing numbers may also have changed since they were last read.
        ReadCellNumbers();
        InsertCell(id);
        m_list.SortCells();
        m_numbersRead = false;
        if (select)
        {
            // Looks the key up again, because InsertCell may have made no cell.
            const auto it = m_CellMap.find(id);
            if (it != m_CellMap.end())
                m_list.SelectCell(COwnerCellCtl::CELLREF::Key(it->second), true);
        }
    }
    catch (...)
    {
        m_numbersRead = false;
        ReportCurrentError();
    }
}

// Fills in the numbers for a sort: the document's image numbers, or the positions in `order` when
// it is given. An id missing from `order` gets -1 and so sorts to the front. m_numbersRead is left
// set, and the caller has to clear it after its sort.
void CImagesView::ReadCellNumbers(const ObjectIDList* order)
{
    QHash<QString, int> positions;
    if (order)
    {
        positions.reserve(order->size());
        for (int i = 0; i < order->size(); ++i)
            positions.insert(order->at(i).Text(), i);
    }
    for (int i = 0; i < m_list.GetCellCount(); ++i)
    {
        CellData* cell = CellOf(m_list.GetCellData(COwnerCellCtl::CELLREF::Index(i)));
        cell->number = order ? positions.value(cell->id.Text(), -1) : Doc().GetImageNumber(cell->id);
    }
    m_numbersRead = true;
}

void CImagesView::ApplyPendingAdds()
{
    if (m_PendingAdds.isEmpty())
        return;
    // The queue is emptied before the loop, because AddImageCell may put ids back into it if the
    // list has the capture again.
    const QList<ObjectID> pending = std::exchange(m_PendingAdds, {});
    const bool select = std::exchange(m_pendingAddSelect, false);
    // Of several waiting images just the last is selected: with three of them, the one at i = 2.
    for (int i = 0; i < pending.size(); ++i)
        AddImageCell(pending[i], select && i == pending.size() - 1);
}

bool CImagesView::RemoveImageCell(const ObjectID& id)
{
    const auto it = m_CellMap.find(id);
    if (it == m_CellMap.end())
        return false;
    // The key is copied out first, as erasing the entry ends the iterator. The id is also dropped
    // from the per-image maps here, so a later image with the same id starts without old zoom or
    // face data.
    const unsigned key = it->second;
    m_CellMap.erase(it);
    m_ChromaKeyZoom.erase(id);
    m_FaceMap.erase(id);
    m_unreadable.erase(id);
    m_list.DeleteCell(COwnerCellCtl::CELLREF::Key(key));
    return true;
}

void CImagesView::RedrawImageCell(const ObjectID& id)
{
    const auto it = m_CellMap.find(id);
    if (it == m_CellMap.end())
        return;
    // The id leaves m_unreadable even when its cell is out of sight, so the mark does not outlive
    // a change to the image.
    m_unreadable.erase(id);
    const COwnerCellCtl::CELLREF ref = COwnerCellCtl::CELLREF::Key(it->second);
    if (m_list.IsWindow() && m_list.IsCellVisible(ref))
        m_list.RedrawCellNow(ref);
}

void CImagesView::OnFileOpened()
{
    // Must come first, since Reload returns at once while it is false. In an inactive view the
    // reload is merely noted, but the list is enabled all the same.
    m_loaded = true;
    try
    {
        Reload();
        m_list.EnableWindow(TRUE);
    }
    catch (...)
    {
        ReportCurrentError();
    }
}

// Clearing m_loaded first keeps a Reload from filling the list again. The cells and m_CellMap are
// emptied together, and the ids kept for the view, the snapshots and the sample go too, as they
// belong to the closed job.
void CImagesView::OnFileClosed()
{
    m_loaded = false;
    m_list.EnableWindow(FALSE);
    m_list.DeleteAllCells();
    m_CellMap.clear();
    m_ChromaKeyZoom.clear();
    m_unreadable.clear();
    m_ViewName = ObjectID();
    m_SnapshotValues.clear();
    m_FaceMap.clear();
    m_PreviewKeyerSettings.clear();
    // The exchange sets the member to 0 as it hands over the old timer id, so the same timer is
    // not stopped twice.
    if (m_SampleTimer)
        KillTimer(std::exchange(m_SampleTimer, 0));
    m_sampleImage = ObjectID();
}

// Takes the name of the first kind of match that applies, in the order subject, folder, family,
// miscellaneous. An image outside the match table, without a row or without such a match has an
// empty caption.
QString CImagesView::GetCaptionText(const ObjectID& id)
{
    CTheDocument& doc = Doc();
    if (!doc.IsImageInMatchTable(id))
        return {};
    const ObjectID row = doc.GetImageMatchRow(id);
    if (row.IsEmpty())
        return {};
    if (doc.IsMatchedToSubject(row))
        return doc.GetSubjectDisplayName(doc.GetMatchedSubject(row));
    if (doc.IsMatchedToFolder(row))
        return doc.GetFolderDisplayName(doc.GetMatchedFolder(row));
    if (doc.IsMatchedToFamily(row))
        return doc.GetFamilyDisplayName(doc.GetMatchedFamily(row));
    if (doc.IsMatchedToMisc(row))
        return doc.GetMatchMiscText(row);
    return {};
}

// ---- selection

void CImagesView::FireSelectionChange()
{
    Doc().FireEvent(ImageSelectionChangeEvent());
}

void CImagesView::SelectImage(const ObjectID& id)
{
    // The request waits for Activate, because the cells may be out of date until then. Clearing
    // the list of waiting ids lets the latest request win; SelectImages does the reverse.
    if (!m_active)
    {
        m_pendingKey = id;
        m_pendingKeys.clear();
        return;
    }
    const auto it = m_CellMap.find(id);
    if (it != m_CellMap.end())
        m_list.SelectCell(COwnerCellCtl::CELLREF::Key(it->second), true);
}

void CImagesView::SelectImages(const QList<ObjectID>& ids)
{
    if (!m_active)
    {
        m_pendingKeys = ids;
        m_pendingKey = ObjectID();
        return;
    }
    if (ids.size() == 1)
    {
        SelectImage(ids.front());
        return;
    }
    // Switching the events off turns one message per changed cell into a single one at the end:
    // selecting 50 images fires one ImageSelectionChangeEvent. Ids without a cell are passed over.
    m_SelectionEvents = false;
    for (int i = 0; i < m_list.GetCellCount(); ++i)
        m_list.SetCellSelected(COwnerCellCtl::CELLREF::Index(i), false);
    for (const ObjectID& id : ids)
    {
        const auto it = m_CellMap.find(id);
        if (it != m_CellMap.end())
            m_list.SetCellSelected(COwnerCellCtl::CELLREF::Key(it->second), true);
    }
    m_SelectionEvents = true;
    FireSelectionChange();
}

void CImagesView::SelectAll(bool select)
{
    m_SelectionEvents = false;
    for (int i = 0; i < m_list.GetCellCount(); ++i)
        m_list.SetCellSelected(COwnerCellCtl::CELLREF::Index(i), select);
    m_SelectionEvents = true;
    FireSelectionChange();
}

// m_SelectionEvents holds back just the general selection event. The snapshot and the subject's
// selection below follow for each reported cell, also during SelectImages and SelectAll.
void CImagesView::OnCellSelChanged(COwnerCellCtl*, int index)
{
    if (m_SelectionEvents)
        FireSelectionChange();
    const ObjectID id = GetCellImageId(index);
    if (id.IsEmpty())
        return;
    try
    {
        CTheDocument& doc = Doc();
        // Keeps the crop for the current image view, the colour correction and the marks as they
        // are at this moment, replacing an older snapshot of the same image.
        m_SnapshotValues[id] = Snapshot{doc.GetImageViewCropScale(id, m_ViewName),
                                        doc.GetImageColorCorrection(id), doc.GetImageMarks(id)};
        if (doc.IsImageInMatchTable(id))
        {
            const ObjectID row = doc.GetImageMatchRow(id);
            if (!row.IsEmpty() && doc.IsMatchedToSubject(row))
                doc.FireEvent(ItemSelectEvent(0, doc.GetMatchedSubject(row), {}, 3));
        }
    }
    catch (...)
    {
        ReportCurrentError();
    }
}

void CImagesView::OnCellClick(COwnerCellCtl* ctl, UINT flags, int index)
{
    // The flag is used up by one click, so the next one is handled normally again.
    if (m_drag.swallowClick)
    {
        m_drag.swallowClick = false;
        return;
    }
    // With the chroma-key tool a click on a cell that is already selected leaves the selection as
    // it is.
    if (m_CurrentTool == 3 && index >= 0 && m_list.IsCellSelected(COwnerCellCtl::CELLREF::Index(index)))
        return;
    COwnerCellCtlOwner::OnCellClick(ctl, flags, index);
}

// The empty body keeps the owner class's own handling of typed characters from running.
void CImagesView::OnCellChar(COwnerCellCtl*, UINT, UINT, UINT) {}

void CImagesView::Activate(BOOL active)
{
    // Has to be set before the calls below, which would otherwise put their work off again. The
    // reload goes before the selection, so that images added in the meantime have cells to select.
    m_active = active != FALSE;
    if (!m_active)
        return;
    if (m_reloadPending)
    {
        m_reloadPending = false;
        Reload();
    }
    if (!m_pendingKey.IsEmpty())
    {
        SelectImage(std::exchange(m_pendingKey, ObjectID()));
    }
    else if (!m_pendingKeys.isEmpty())
    {
        SelectImages(std::exchange(m_pendingKeys, {}));
    }
}

// ---- requests and selection by code

void CImagesView::AnswerSelectionRequest(const Event* event)
{
    const auto* request = static_cast<const ImageSelectionRequestEvent*>(event);
    std::vector<std::pair<unsigned, ObjectID>> selected;
    for (int i = 0; i < m_list.GetCellCount(); ++i)
    {
        // IsCellSelected gives a nonzero stamp and not a plain yes or no. Sorting by it returns
        // the images in stamp order instead of grid order: cells with stamps 7, 3 and 5 are
        // reported as 3, 5, 7.
        if (const unsigned stamp = m_list.IsCellSelected(COwnerCellCtl::CELLREF::Index(i)))
            selected.emplace_back(stamp, GetCellImageId(i));
    }
    std::sort(selected.begin(), selected.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    request->ids.clear();
    request->id = ObjectID();
    // 2 stands for two or more. A single image is returned in `id` with `ids` empty; several are
    // returned in `ids` with `id` empty.
    request->count = selected.empty() ? 0 : selected.size() == 1 ? 1 : 2;
    if (selected.size() == 1)
        request->id = selected.front().second;
    else
        for (const auto& entry : selected)
            request->ids.append(entry.second);
    request->answered = true;
}

// Answers by `kind`, in grid order. With five cells, index 1 as the first selected cell and index
// 3 selected too, kind 0 gives 0 to 4, kind 1 gives 1 to 4, kind 2 gives 1 and 3, and kind 3 gives
// 2. Without a selection kinds 1 to 3 give an empty list; an unknown kind does so too, and still
// counts as handled.
void CImagesView::AnswerSetRequest(const Event* event)
{
    const auto* request = static_cast<const ImageSetRequestEvent*>(event);
    QList<ObjectID> ids;
    const int count = m_list.GetCellCount();
    const COwnerCellCtl::CELLID first = m_list.GetFirstSelectedCell();
    switch (request->kind)
    {
    case 0:
        for (int i = 0; i < count; ++i)
            ids.append(GetCellImageId(i));
        break;
    case 1:
        if (first.IsValid())
            for (int i = first.index; i < count; ++i)
                ids.append(GetCellImageId(i));
        break;
    case 2:
        for (int i = 0; i < count; ++i)
            if (m_list.IsCellSelected(COwnerCellCtl::CELLREF::Index(i)))
                ids.append(GetCellImageId(i));
        break;
    case 3:
        if (first.IsValid() && first.index + 1 < count)
            ids.append(GetCellImageId(first.index + 1));
        break;
    default:
        break;
    }
    request->ids = ids;
    request->handled = true;
}

bool CImagesView::SelectByNumber(const QString& text)
{
    CTheDocument& doc = Doc();
    const int number = LeadingNumber(text);
    const int type = CTheDocument::IndividualImageType();
    if (!doc.IsValidImageNumber(number, type))
        return false;
    const ObjectID id = doc.GetImageByNumber(number, type);
    if (id.IsEmpty())
        return false;
    // The view does not select the cell itself: it fires the event that HandleDocumentEvent
    // answers with SelectImage, so other listeners learn of the choice too. True therefore means
    // that the image was found, not that its cell is selected.
    doc.FireEvent(ImageSelectEvent(0, id, {}, 2));
    return true;
}

bool CImagesView::SelectByName(const QString& text)
{
    CTheDocument& doc = Doc();
    const ObjectIDList ids = doc.FindImageByFilename(text, CTheDocument::IndividualImageType());
    if (ids.isEmpty())
        return false;
    // Flag 1 with a list selects all images that carry the name, through SelectImages.
    doc.FireEvent(ImageSelectEvent(1, {}, ids, 2));
    return true;
}

// The first character, in either case, says how to read the rest. "N12" looks for number 12, "F"
// or "T" for a file name, and "/12" for a file named 12 first and for number 12 if there is none.
// An empty text, a closed job or another first character fails.
bool CImagesView::SelectByCode(const QString& text, bool beep)
{
    bool done = false;
    if (!text.isEmpty() && Doc().IsOpen())
    {
        const QString rest = text.mid(1);
        switch (text[0].toUpper().unicode())
        {
        case u'/':
            done = SelectByName(rest) || SelectByNumber(rest);
            break;
        case u'F':
        case u'T':
            done = SelectByName(rest);
            break;
        case u'N':
            done = SelectByNumber(rest);
            break;
        default:
            break;
        }
    }
    if (!done && beep)
    {
        // The default callable sleeps, so the calling thread stands still for 200 ms before the
        // beep.
        if (m_failureDelay)
            m_failureDelay(200);
        GetUiServices().MessageBeep(0);
    }
    return done;
}

// ---- events

void CImagesView::ShowStatus(const QString& text)
{
    // The text is kept even when the view's top window is no QMainWindow and has no status bar to
    // show it for ten seconds.
    m_statusText = text;
    if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(text, 10000);
}

// Returns true when the event was one of those listed, which tells OnEvent to stop there. The
// tests run from top to bottom and the first match wins, so an event class derived from another
// one listed has to be tested before it.
bool CImagesView::HandleDocumentEvent(const Event* event)
{
    // The cast is unchecked, so this may be called only in branches whose event type derives from
    // ImageEvent.
    const auto imageId = [event]() { return static_cast<const ImageEvent*>(event)->id; };
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        OnFileOpened();
    else if (dynamic_cast<const FileCloseEvent*>(event))
        OnFileClosed();
    else if (const auto* added = dynamic_cast<const ImageAddedEvent*>(event))
    {
        // Between the begin and end events of a batch, single additions and removals are skipped;
        // the Reload at the end finds them all in one pass.
        if (!m_batch)
            AddImageCell(added->id, added->flag);
    }
    else if (dynamic_cast<const ImageRemovedEvent*>(event))
    {
        if (!m_batch)
            RemoveImageCell(imageId());
    }
    else if (dynamic_cast<const ImageReplacedEvent*>(event) || dynamic_cast<const ImageChangedEvent*>(event))
    {
        if (dynamic_cast<const ImageReplacedEvent*>(event))
            m_FaceMap.erase(imageId()); // a new picture is searched again
        if (!m_batch)
            RedrawImageCell(imageId());
    }
    else if (dynamic_cast<const ImageStatusEvent*>(event) ||
             dynamic_cast<const ImageRetouchedEvent*>(event) ||
             dynamic_cast<const ImageCropScaleChangeEvent*>(event) ||
             dynamic_cast<const ImageColorCorrectChangeEvent*>(event) ||
             dynamic_cast<const ImageChromaKeyChangeEvent*>(event) ||
             dynamic_cast<const ImageRotationChangeEvent*>(event) ||
             dynamic_cast<const ImageMarksChangeEvent*>(event))
        RedrawImageCell(imageId());
    else if (const auto* forFolder = dynamic_cast<const ImageForFolderEvent*>(event))
        RedrawImageCell(forFolder->image);
    else if (dynamic_cast<const AspectRatiosChangeEvent*>(event))
        m_list.Redraw();
    else if (dynamic_cast<const ImageDraftSizeChanged*>(event))
        m_list.RedrawDelayed(250);
    else if (const auto* view = dynamic_cast<const ImageViewSelectEvent*>(event))
    {
        // The cells show, and the tools edit, the crop of the image view chosen in the
        // corrections bar.
        m_ViewName = view->view;
        m_list.RedrawDelayed(250);
    }
    else if (dynamic_cast<const ImageSelectionRequestEvent*>(event))
        AnswerSelectionRequest(event);
    else if (dynamic_cast<const ImageSetRequestEvent*>(event))
        AnswerSetRequest(event);
    else if (const auto* select = dynamic_cast<const ImageSelectEvent*>(event))
    {
        if (select->flag == 0)
            SelectImage(select->id);
        else if (select->flag == 1)
            SelectImages(select->ids);
    }
    else if (dynamic_cast<const ImageMultipleBeginEvent*>(event))
        m_batch = true;
    else if (dynamic_cast<const ImageMultipleEndEvent*>(event))
    {
        // The flag is cleared before the reload, so that changes reported from here on are applied
        // singly again.
        m_batch = false;
        Reload();
    }
    else if (dynamic_cast<const ImageFilterEvent*>(event) ||
             dynamic_cast<const PrimaryImageIsFirstChangeEvent*>(event) ||
             dynamic_cast<const FileRefreshEvent*>(event))
        Reload();
    else
        return false;
    return true;
}

// Exceptions stop here and are reported, so they do not run back into the event source. The result
// is 0 whether or not the event was used.
int CImagesView::OnEvent(EventSource*, const Event* event)
{
    try
    {
        if (HandleDocumentEvent(event))
            return 0;
        if (dynamic_cast<const PrimatteViewChange*>(event))
            m_list.Redraw();
        else if (const auto* values = dynamic_cast<const PrimatteAutoComputeValues*>(event))
            OnAutoComputeValues(values->fg, values->bg, values->apply);
        else if (const auto* spill = dynamic_cast<const PrimatteSpillSuppressColorValues*>(event))
            OnSpillColorValues(int(spill->colour), spill->apply);
        else if (const auto* settings = dynamic_cast<const TmpPrimatte*>(event))
            OnTemporaryKeyerSettings(settings->settings, settings->apply);
        else if (const auto* param = dynamic_cast<const CmdLineParamEvent*>(event))
        {
            const QString& text = param->param;
            // The length test keeps text[2] in range and asks for more than the bare "FI". "FIN12"
            // selects number 12, and "FIT" takes the rest as a file name. Failure is silent here,
            // unlike a barcode event, which beeps.
            if (text.size() > 2 && text.startsWith(QStringLiteral("FI"), Qt::CaseInsensitive))
            {
                const QChar how = text[2].toUpper();
                if (how == u'N')
                    SelectByNumber(text.mid(3));
                else if (how == u'T')
                    SelectByName(text.mid(3));
            }
        }
        else if (const auto* code = dynamic_cast<const BCImageEvent*>(event))
            SelectByCode(code->text, true);
        else if (const auto* offered = dynamic_cast<const MessageEvent*>(event))
        {
            // A message that another listener has already handled is not routed again, and the
            // mark is set just when this view used it.
            if (offered->msg && !offered->handled && RouteMessageEvent(*offered->msg))
                offered->handled = true;
        }
        else if (dynamic_cast<const OptionsChange*>(event))
        {
            // Other option changes have no effect here. The panels are laid out again only with
            // tool 1, whose panel depends on this option.
            if (GetOptions().useFaceDetection != m_faceDetectionOn)
            {
                m_faceDetectionOn = GetOptions().useFaceDetection;
                if (m_CurrentTool == 1)
                    RecalcLayout(width(), height());
                UpdateGrid();
            }
        }
    }
    catch (...)
    {
        ReportCurrentError();
    }
    return 0;
}

// ---- the view of the individual images

ObjectIDList CIndividualImagesView::GetImageList()
{
    return GetDocument()->GetImages(CTheDocument::IndividualImageType());
}

int CIndividualImagesView::OnEvent(EventSource* source, const Event* event)
{
    // A folder event changes which images count here, so the list is read again. The base class
    // gets the event afterwards as well. This call lies outside the base method's try block and so
    // needs its own.
    if (dynamic_cast<const ImageFolderEvent*>(event))
    {
        try
        {
            Reload();
        }
        catch (...)
        {
            ReportCurrentException();
        }
    }
    return CImagesView::OnEvent(source, event);
}
