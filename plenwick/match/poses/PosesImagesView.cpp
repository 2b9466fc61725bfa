/*
 * Shows the images of one object as cells, under a status strip and a strip of poses, and lets
 * clicks on the cells set the primary image and assign poses. ShowObject starts a history entry
 * and LoadCells brings the cells in line with the document, taking a snapshot on request that Undo
 * later restores. Document events then reload the cells or refresh the status, while pose settings
 * rebuild the strip. While the view is inactive a load is only noted, and SetActive carries it
 * out. After a pose or primary change, CheckAutoNext decides whether to ask for the next object.
 */
#include "plenwick/match/poses/PosesImagesView.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/match/poses/PosesAssignCtl.h"
#include "plenwick/match/poses/PosesLogInternal.h"
#include "shared/controls/CommandToolBar.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/Gdi.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QToolBar>

namespace
{
// The largest grid the cell-size picker offers.
constexpr int MaxAcross = 12;
constexpr int MaxDown = 12;

QString Section()
{
    return QStringLiteral("Settings\\PosesImageList");
}

RegistryStore& Profile()
{
    return RegistryStore::ForApplication(ApplicationName().toStdU16String());
}

// Takes tenths of a horizontal dialog unit, rounding down to whole pixels. At a base width of 8,
// 25 tenths give 8 * 25 / 40 = 5 pixels and 35 tenths give 7.
int UnitsX(int tenths)
{
    return LOWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 40;
}

// The same for the height, where a dialog unit is an eighth of the base: at a base height of 16,
// 160 tenths give 32 pixels.
int UnitsY(int tenths)
{
    return HIWORD(uintptr_t(GetDialogBaseUnits())) * tenths / 80;
}

// A cell's data is a pointer to its image id. The id is copied out, so the result stays usable
// after the cell is deleted; null gives an empty id.
ObjectID KeyOf(void* data)
{
    return data ? *static_cast<const ObjectID*>(data) : ObjectID();
}

// The primary row of a list of rows: the first flagged one, from the front or from the back as
// the job says.
ObjectID FindPrimaryRow(CTheDocument& document, const ObjectIDList& rows)
{
    // The direction matters when several rows are flagged: with rows A, B, C and flags on B and C,
    // the front gives B and the back gives C. Without a flagged row the result is empty.
    if (document.IsPrimaryImageFirst())
    {
        for (const ObjectID& row : rows)
            if (document.IsMatchPrimary(row))
                return row;
    }
    else
    {
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            if (document.IsMatchPrimary(*it))
                return *it;
    }
    return ObjectID();
}
} // namespace

// ---- The status strip

CPosesImagesView::CStatusCtl::CStatusCtl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("control100"));
}

int CPosesImagesView::CStatusCtl::StripWidth()
{
    // A negative value means not yet worked out; UpdateStatusSlots sets it back to -1 when the
    // slots change.
    if (cachedWidth < 0)
    {
        // The primary icon is always there and each enabled slot adds one. At a base width of 8,
        // three icons take two gaps of 5, two margins of 7 and 48 for the pictures, 72 pixels in
        // all; one icon takes 30.
        const int n = 1 + (showPoseSlot ? 1 : 0) + (showRetouchSlot ? 1 : 0);
        cachedWidth = (n - 1) * UnitsX(25) + 2 * UnitsX(35) + 16 * n;
    }
    return cachedWidth;
}

std::vector<int> CPosesImagesView::CStatusCtl::Icons() const
{
    std::vector<int> icons;
    // Without an object there are no icons, so the strip is painted as a bare panel of unchanged
    // width.
    if (!hasObject)
        return icons;
    // The order here is the order on the strip. A slot that is switched on but has nothing to
    // report yields 0, an empty picture, so the icons after it keep their places.
    icons.push_back(primaryState);
    if (showPoseSlot)
        icons.push_back(posesMissing ? 4 : 0);
    if (showRetouchSlot)
        icons.push_back(retouchNeeded ? 5 : 0);
    return icons;
}

QPixmap CPosesImagesView::CStatusCtl::Icon(int index)
{
    // 0 empty, 1 a dark grey corner, 2 a red corner, 3 a pale corner crossed by a line, 4 a
    // face, 5 a brush, 6 a tag.
    QPixmap picture(16, 16);
    picture.fill(QColor(236, 236, 236));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The lower right triangle shared by pictures 1 to 3, which differ in colour and, for 3, in
    // the line across.
    const QPolygon corner({QPoint(15, 15), QPoint(3, 15), QPoint(15, 3)});
    switch (index)
    {
    case 1:
        p.setBrush(QColor(32, 32, 32));
        p.setPen(Qt::NoPen);
        p.drawPolygon(corner);
        break;
    case 2:
        p.setBrush(QColor(255, 96, 96));
        p.setPen(Qt::NoPen);
        p.drawPolygon(corner);
        break;
    case 3:
        p.setBrush(QColor(196, 196, 196));
        p.setPen(Qt::NoPen);
        p.drawPolygon(corner);
        p.setPen(QPen(QColor(160, 0, 0), 1.5));
        p.drawLine(2, 14, 14, 2);
        break;
    case 4:
        p.setBrush(QColor(255, 210, 150));
        p.setPen(QColor(120, 80, 40));
        p.drawEllipse(2, 2, 12, 12);
        p.drawPoint(6, 6);
        p.drawPoint(10, 6);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc runs from 200 to 340 degrees, the lower part of the ellipse, and so forms a smile.
        p.drawArc(5, 7, 6, 5, 200 * 16, 140 * 16);
        break;
    case 5:
        p.setPen(QPen(QColor(140, 90, 40), 2));
        p.drawLine(4, 13, 11, 4);
        p.setBrush(QColor(60, 60, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(10, 1, 5, 5);
        break;
    case 6:
        p.setBrush(QColor(250, 230, 120));
        p.setPen(QColor(120, 100, 20));
        p.drawPolygon(QPolygon({QPoint(2, 5), QPoint(11, 5), QPoint(14, 8), QPoint(11, 11), QPoint(2, 11)}));
        break;
    default:
        break;
    }
    return picture;
}

void CPosesImagesView::CStatusCtl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    auto sys = [](int index)
    {
        const COLORREF c = GetSysColor(index);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    const QRect r = rect();
    // Light lines on the top and left and dark ones on the bottom and right make the strip look
    // raised; the icon frames below use the reverse and look sunken.
    p.fillRect(r, sys(COLOR_BTNFACE));
    p.setPen(sys(COLOR_BTNHIGHLIGHT));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(sys(COLOR_BTNSHADOW));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // The margin here and the step at the end of the loop must agree with StripWidth, or the last
    // icon no longer fits the strip.
    int x = r.left() + UnitsX(35);
    for (int icon : Icons())
    {
        const int y = r.top() + (r.height() - 16) / 2;
        // One pixel larger than the 16 by 16 picture on each side, so the frame lines do not cover
        // it.
        const QRect frame(x - 1, y - 1, 18, 18);
        p.setPen(sys(COLOR_3DDKSHADOW));
        p.drawLine(frame.topLeft(), frame.topRight());
        p.drawLine(frame.topLeft(), frame.bottomLeft());
        p.setPen(sys(COLOR_BTNHIGHLIGHT));
        p.drawLine(frame.bottomLeft(), frame.bottomRight());
        p.drawLine(frame.topRight(), frame.bottomRight());
        p.drawPixmap(x, y, Icon(icon));
        x += 16 + UnitsX(25);
    }
}

// ---- The view

CPosesImagesView::CPosesImagesView(CTheDocument& document, EventSource* application,
                                   CPosesImagesViewOwner* owner, QWidget* parent)
    : CCellListView(parent), m_document(document), m_application(application), m_owner(owner)
{
    setObjectName(QStringLiteral("PosesImagesView"));
    setFocusPolicy(Qt::StrongFocus);
    // The command is posted, not sent, so it runs only after the current click has been handled
    // and cannot replace the cells in the middle of it. A view that is itself the top window posts
    // nothing.
    m_postGetNext = [this]
    {
        QWidget* top = window();
        if (top && top != this)
            ::PostMessage(top, WM_COMMAND, PosesCommandId::GetNext, 0);
    };
}

CPosesImagesView::~CPosesImagesView()
{
    // Settings are written only if Create came to its end, so a failed creation does not overwrite
    // the stored ones.
    if (m_created)
        SaveSettings();
    if (m_cells)
    {
        // The cells' keys go with them while the owner still exists.
        m_cells->DeleteAllCells();
    }
    delete m_labelFont;
    delete m_numberFont;
    delete m_tagFont;
}

bool CPosesImagesView::Create()
{
    m_status = new CStatusCtl(this);
    m_status->show();
    // The poses strip can fail to be created. The view then stops before it connects to any event
    // source or sets m_created.
    m_poseStrip = new CPosesAssignCtl(this);
    if (!m_poseStrip->Create(QRect(0, 0, 100, 20), this, 101))
        return false;
    // Tool bar buttons call OnCmdMsg directly with a null `update`, which means carry out and not
    // query.
    m_toolBar = CreateCellViewToolBar(this, QStringLiteral("toolbar135"),
                                      {PosesCommandId::ArrangeOff, PosesCommandId::ArrangeOn,
                                       PosesCommandId::CellSize, PosesCommandId::LockCellSize},
                                      [this](UINT id) { OnCmdMsg(id, nullptr); });
    if (!CreateCells(this, QStringLiteral("PosesCells")))
        return false;
    MakeFonts();
    // Up to three sources report to the same OnEvent: the application if given, the document and
    // the pose settings.
    if (m_application)
        m_application->Connect(this);
    m_document.Connect(this);
    CPoses::Instance().Connect(this);
    LoadSettings();
    m_created = true;
    PlaceChildren();
    ApplyLayout();
    // This places the children again, because the width of the status strip depends on which slots
    // are switched on.
    UpdateStatusSlots();
    RebuildPoses();
    // Clear leaves the cells disabled, so they are enabled again below if a document is already
    // open. Otherwise the file events do that later.
    Clear();
    if (m_document.IsOpen())
        m_cells->EnableWindow(TRUE);
    return true;
}

void CPosesImagesView::MakeFonts()
{
    // The fonts scale with the dialog font: a base height of 20 gives 17 for 70 tenths and 18 for
    // 72, while at 16 both round down to 14. A positive lfHeight is the height of the whole
    // character cell.
    const int base = HIWORD(uintptr_t(GetDialogBaseUnits()));
    auto make = [base](int tenths)
    {
        auto* font = new CFont;
        LOGFONT lf{};
        lf.lfHeight = base * tenths / 80;
        lf.lfWeight = 400;
        lf.lfFaceName = QStringLiteral("MS Shell Dlg 2");
        font->CreateFontIndirect(&lf);
        return font;
    };
    m_labelFont = make(70);
    m_numberFont = make(72);
    m_tagFont = make(70);
}

void CPosesImagesView::LoadSettings()
{
    LoadCellSettings(Profile(), Section());
}

void CPosesImagesView::SaveSettings() const
{
    SaveCellSettings(Profile(), Section());
}

void CPosesImagesView::PlaceChildren()
{
    // Nothing is placed until all the children exist, so a call during creation does no harm.
    if (!m_cells || !m_status || !m_poseStrip || !m_toolBar || !m_focusMarker)
        return;
    // From top to bottom come the strips, the cells and the tool bar, with the cells taking what
    // is left. With a height of 300, strips of 32 and a tool bar of 26 the cells get 242. Sizes
    // are held at zero or more for a very small view.
    const int cx = width();
    const int cy = height();
    const int strip = UnitsY(160);
    const int statusWidth = m_status->StripWidth();
    m_status->setGeometry(0, 0, statusWidth, strip);
    m_poseStrip->setGeometry(statusWidth, 0, std::max(0, cx - statusWidth), strip);
    const int t = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, cy - t, cx, t);
    m_cells->setGeometry(0, strip, cx, std::max(0, cy - t - strip));
    // The marker lies over the right end of the tool bar and must be raised to stay visible.
    m_focusMarker->setGeometry(cx - 16, cy - 16, 11, 11);
    m_focusMarker->raise();
}

void CPosesImagesView::ApplyLayout()
{
    if (!m_cells)
        return;
    RECT client{};
    // The grid is worked out from the size of the cells control, so PlaceChildren has to run first
    // for a new size to count.
    m_cells->GetClientRect(&client);
    int across = 1;
    int down = 1;
    m_layout.GetGrid(QRect(client.left, client.top, client.right - client.left, client.bottom - client.top),
                     MaxAcross, MaxDown, across, down);
    // With arranging off there is one cell at a time, whatever grid was worked out.
    if (!m_layout.Arrange)
        across = down = 1;
    m_cells->SetLayout(across, down);
}

// ---- Objects and history

void CPosesImagesView::ShowObject(const ObjectRef& object)
{
    // Only an entry the user changed moves to m_previous; one that was just looked at is dropped.
    // After a change on A and then a look at B and C, the previous entry is still A.
    if (m_current.changed)
    {
        m_previous = m_current;
        m_current = PosesHistoryEntry();
    }
    SetObject(object, true);
}

void CPosesImagesView::ClearObject()
{
    // Going through ShowObject keeps a changed entry in the history, which Clear would throw away.
    ShowObject(ObjectRef());
}

void CPosesImagesView::SetActive(bool active)
{
    // The base class is told first, since LoadCells tests IsActive and would otherwise postpone
    // the load again.
    CActive::SetActive(active);
    if (active && m_loadPending)
    {
        // However many loads were asked for while the view was inactive, one is enough, because
        // LoadCells reads the document afresh.
        m_loadPending = false;
        LoadCells(false);
    }
}

void CPosesImagesView::SetObject(const ObjectRef& object, bool snapshot)
{
    m_index.clear();
    // The old cells go before m_shown changes, and LoadCells then fills an empty control.
    if (m_cells)
        m_cells->DeleteAllCells();
    // Forgetting the last click keeps the second half of a double click from acting on the new
    // object's cells.
    m_lastClicked = ObjectID();
    m_shown = object;
    LoadCells(snapshot);
    if (m_poseStrip)
        m_poseStrip->Reset();
}

bool CPosesImagesView::IsShown(const ObjectRef& object) const
{
    // The test on the kind keeps an empty reference from matching an empty view, as when an
    // event's row belongs to no object.
    return object.kind == m_shown.kind && object.id == m_shown.id && m_shown.kind != 0;
}

// Compares the document's images with the cells, adds the missing and deletes the surplus, so
// cells that stay are not made again. With `snapshot` it also records the primary image and the
// poses as they are now; without it m_current is left alone, so that Undo still goes back to the
// state before the user's changes.
void CPosesImagesView::LoadCells(bool snapshot)
{
    if (!IsActive())
    {
        m_loadPending = true;
        return;
    }
    if (!m_cells)
        return;
    if (snapshot)
    {
        // A fresh entry also resets `changed`, so Undo is not offered until the user changes
        // something.
        m_current = PosesHistoryEntry();
        m_current.object = m_shown;
    }
    try
    {
        const bool hasObject = m_shown.kind != 0 && !m_shown.id.IsEmpty() && m_document.IsOpen();
        if (snapshot && hasObject)
        {
            // The snapshot keeps the image and not the match row; Undo looks the row up again from
            // the image.
            const ObjectID primary = FindPrimaryRow(m_document, m_document.GetMatchesForObject(m_shown));
            if (!primary.IsEmpty())
                m_current.primaryImage = m_document.GetMatchImage(primary);
        }
        const ObjectIDList images = hasObject ? m_document.GetObjectImages(m_shown) : ObjectIDList();
        std::set<QString> wanted;
        for (const ObjectID& image : images)
        {
            wanted.insert(image.Text());
            if (CellOfImage(image) < 0)
            {
                VARIANT empty{};
                // The cell takes ownership of the new id, which OnDeleteCell frees.
                m_cells->InsertCellSorted(new ObjectID(image), empty);
                // The insertion is sorted and may push later cells along, so their old positions
                // no longer hold.
                RebuildIndex();
            }
            // Recorded for each image, also for those without a pose, so that Undo can bring such
            // an image back to having none.
            if (snapshot)
                m_current.poses[image] = m_document.GetImagePoses(image);
        }
        // The index moves on only when a cell is kept, because the next cell slides into the place
        // of a deleted one. With A, B, C and B surplus, index 1 is looked at twice: first as B,
        // then as C.
        for (int i = 0; i < m_cells->GetCellCount();)
        {
            if (!wanted.count(ImageOfCell(i).Text()))
                m_cells->DeleteCell(COwnerCellCtl::CELLREF::Index(i));
            else
                ++i;
        }
        ApplyLayout();
    }
    catch (...)
    {
        // An error while reading the document is reported here and goes no further; the index and
        // status below are still brought up to date with the cells there are.
        ReportCurrentException();
    }
    RebuildIndex();
    UpdateStatus();
}

void CPosesImagesView::RebuildIndex()
{
    m_index.clear();
    if (!m_cells)
        return;
    for (int i = 0; i < m_cells->GetCellCount(); ++i)
        m_index[ImageOfCell(i)] = i;
}

void CPosesImagesView::Clear()
{
    // The whole history goes, because its ids belong to the document being closed.
    m_previous = PosesHistoryEntry();
    m_current = PosesHistoryEntry();
    m_next = PosesHistoryEntry();
    m_index.clear();
    m_shown = ObjectRef();
    m_lastClicked = ObjectID();
    if (m_cells)
    {
        m_cells->DeleteAllCells();
        // The cells stay disabled until a document is created or opened.
        m_cells->EnableWindow(FALSE);
    }
    UpdateStatus();
}

ObjectIDList CPosesImagesView::CellImages() const
{
    ObjectIDList keys;
    if (m_cells)
        for (int i = 0; i < m_cells->GetCellCount(); ++i)
            keys.push_back(ImageOfCell(i));
    return keys;
}

ObjectID CPosesImagesView::ImageOfCell(int index) const
{
    // An index outside the cells, such as -1 for no cell, gives an empty id, which spares the
    // callers a range test.
    if (!m_cells || index < 0 || index >= m_cells->GetCellCount())
        return ObjectID();
    return KeyOf(m_cells->GetCellData(COwnerCellCtl::CELLREF::Index(index)));
}

int CPosesImagesView::CellOfImage(const ObjectID& image) const
{
    if (!m_cells)
        return -1;
    // Asks the cells themselves and not m_index, so the answer also holds while LoadCells is
    // adding and deleting.
    for (int i = 0; i < m_cells->GetCellCount(); ++i)
        if (ImageOfCell(i) == image)
            return i;
    return -1;
}

ObjectID CPosesImagesView::GetSelectedImage() const
{
    // None or several selected cells both give an empty id, so callers can rely on one clear
    // image.
    if (!m_cells || m_cells->GetSelCount() != 1)
        return ObjectID();
    return ImageOfCell(m_cells->GetFirstSelectedCell().index);
}

void CPosesImagesView::SelectImage(const ObjectID& image)
{
    const int cell = CellOfImage(image);
    // An image of another object has no cell here, and the selection then stays as it is.
    if (cell < 0)
        return;
    m_cells->SelectCell(COwnerCellCtl::CELLREF::Index(cell), false);
    m_cells->EnsureVisible(COwnerCellCtl::CELLREF::Index(cell));
}

void CPosesImagesView::ForgetObject(const ObjectRef& object)
{
    // The same object can stand in more than one entry, so all three are looked at. Clearing
    // `changed` also takes Undo away for an object that is gone.
    for (PosesHistoryEntry* entry : {&m_previous, &m_current, &m_next})
    {
        if (entry->object.kind == object.kind && entry->object.id == object.id)
        {
            entry->object.id = ObjectID();
            entry->primaryImage = ObjectID();
            entry->poses.clear();
            entry->changed = false;
        }
    }
}

void CPosesImagesView::RedrawImage(const ObjectID& image)
{
    const int cell = CellOfImage(image);
    if (cell >= 0)
        m_cells->InvalidateCell(COwnerCellCtl::CELLREF::Index(cell));
}

// ---- State and poses

PosesObjectState CPosesImagesView::AssessObject() const
{
    // Returned with its defaults when there is no object or no open document; otherwise read from
    // the document at each call, so it reflects a change made just before.
    PosesObjectState state;
    if (m_shown.kind == 0 || m_shown.id.IsEmpty() || !m_document.IsOpen())
        return state;
    state.summary = m_document.GetObjectMatchSummary(m_shown);
    state.poses = m_document.GetObjectImagePoses(m_shown);
    state.posesMissing = PosesMissing(m_offered, state.poses);
    return state;
}

void CPosesImagesView::UpdateStatus()
{
    if (!m_status || !m_poseStrip)
        return;
    // Without an object both strips are emptied and disabled, so no pose marks of the last object
    // remain.
    if (m_shown.kind == 0 || m_shown.id.IsEmpty() || !m_document.IsOpen())
    {
        m_status->hasObject = false;
        m_status->update();
        m_status->setEnabled(false);
        m_poseStrip->ClearUsedPoses();
        m_poseStrip->setEnabled(false);
        return;
    }
    const PosesObjectState state = AssessObject();
    // Picks the corner picture, with blanks going before the other tests. Three matches with a
    // flagged one give 1, three without give 2, a single match gives 1 even without a flag, and no
    // match gives 0.
    int primary = 2;
    if (state.summary.blanks)
        primary = 3;
    else if (state.summary.count == 0)
        primary = 0;
    else if (state.summary.count == 1 || state.summary.primary)
        primary = 1;
    m_status->primaryState = primary;
    m_status->posesMissing = state.posesMissing;
    m_status->retouchNeeded = false;
    m_status->hasObject = true;
    m_status->update();
    // A set, so a pose used on several images counts once.
    PoseNameSet used(state.poses.begin(), state.poses.end());
    m_poseStrip->SetUsedPoses(used);
    m_status->setEnabled(true);
    m_poseStrip->setEnabled(true);
}

void CPosesImagesView::UpdateStatusSlots()
{
    if (!m_status)
        return;
    m_status->showPoseSlot = CPoses::Instance().FindRequiresPose;
    m_status->showRetouchSlot = CPoses::Instance().FindRequiresRetouching;
    // The cached width must be dropped before PlaceChildren, which asks for it and would otherwise
    // use the old slots.
    m_status->cachedWidth = -1;
    m_status->update();
    PlaceChildren();
}

void CPosesImagesView::RebuildPoses()
{
    m_offered.clear();
    const CPoses& poses = CPoses::Instance();
    // With any other setting no poses are offered, and the strip is emptied too.
    if (poses.Assign != 1 && poses.Assign != 2)
    {
        if (m_poseStrip)
            m_poseStrip->ClearPoses();
        UpdateStatus();
        return;
    }
    // m_offered is set before UpdateStatus, because the test for missing poses compares it with
    // the poses in use.
    m_offered = poses.OfferedPoses();
    if (m_poseStrip)
    {
        m_poseStrip->SetPoses(m_offered);
        m_poseStrip->Advance();
    }
    UpdateStatus();
}

void CPosesImagesView::AssignPose(const ObjectID& image)
{
    // Does nothing while assigning is switched off or the strip has no current pose.
    if (CPoses::Instance().Assign == 0 || !m_poseStrip || !m_poseStrip->HasCurrentPose())
        return;
    // The pose is stored before the strip advances, and the check for the next object comes last
    // so that it judges the new state.
    m_document.SetImagePose(image, m_poseStrip->GetCurrentPose());
    m_current.changed = true;
    m_poseStrip->Advance();
    CheckAutoNext();
}

void CPosesImagesView::MakePrimary(const ObjectID& image)
{
    // All rows of the object lose their flag before this one gets it, so the object ends with a
    // single primary.
    const ObjectID row = m_document.GetImageMatchRow(image);
    for (const ObjectID& other : m_document.GetMatchesForObject(m_shown))
        m_document.SetMatchPrimary(other, false);
    m_document.SetMatchPrimary(row, true);
    m_current.changed = true;
    // All cells are redrawn, because the former primary image changes as well as the new one.
    m_cells->Redraw();
    CheckAutoNext();
}

void CPosesImagesView::CheckAutoNext()
{
    const CPoses& poses = CPoses::Instance();
    if (!poses.AutoFindNext)
        return;
    // Each requirement that is switched on and not met keeps the current object. A primary is
    // asked for only with more than one match: three matches without a flag stay, a single one may
    // go on.
    const PosesObjectState state = AssessObject();
    if (poses.FindRequiresPrimary && state.summary.count > 1 && !state.summary.primary)
        return;
    if (poses.FindRequiresRetouching && state.retouchNeeded)
        return;
    if (poses.FindRequiresPose && state.posesMissing)
        return;
    // repaint() draws at once, so the user sees the last change before the posted command can
    // bring the next object.
    repaint();
    if (m_postGetNext)
        m_postGetNext();
}

void CPosesImagesView::Undo()
{
    // An empty id means there was no primary at the time of the snapshot, and then no row is
    // flagged again below.
    const ObjectID primaryRow =
        m_current.primaryImage.IsEmpty() ? ObjectID() : m_document.GetImageMatchRow(m_current.primaryImage);
    for (const ObjectID& row : m_document.GetMatchesForObject(m_shown))
        m_document.SetMatchPrimary(row, false);
    if (!primaryRow.IsEmpty())
        m_document.SetMatchPrimary(primaryRow, true);
    // A copy: the match events of the changes below reload the cells.
    const auto snapshot = m_current.poses;
    for (const auto& [image, poses] : snapshot)
    {
        // An image can have several poses, so they are all deleted and the recorded ones set again
        // one by one. Images that came after the snapshot are not in it and keep their poses.
        m_document.DeleteImagePoses(image);
        for (const QString& pose : poses)
            m_document.SetImagePose(image, pose);
    }
    m_cells->Redraw();
    UpdateStatus();
    m_poseStrip->Reset();
}

// ---- Cells

void CPosesImagesView::OnDeleteCell(COwnerCellCtl*, void* data)
{
    // The counterpart of the `new ObjectID` in LoadCells; the control must call this once for each
    // deleted cell.
    delete static_cast<ObjectID*>(data);
}

int CPosesImagesView::CompareCells(COwnerCellCtl*, int, void* data1, int, void* data2)
{
    // By image number; equal numbers keep their order by key, so that the order is strict.
    const ObjectID a = KeyOf(data1);
    const ObjectID b = KeyOf(data2);
    const int na = m_document.GetImageNumber(a);
    const int nb = m_document.GetImageNumber(b);
    // A positive result puts the first cell after the second: number 12 against 7 gives 1, and 7
    // against 12 gives -1.
    if (na != nb)
        return na > nb ? 1 : -1;
    return a == b ? 0 : (ObjectIDLess()(a, b) ? -1 : 1);
}

void CPosesImagesView::OnCellLButtonDown(COwnerCellCtl*, int index, const RECT&, UINT flags, POINT)
{
    if (index < 0)
        return;
    const ObjectID image = ImageOfCell(index);
    // Ctrl is tested first and wins when Shift is held too. A click without either key does
    // nothing here and is left to OnCellClick.
    if (flags & MK_CONTROL)
        MakePrimary(image);
    else if (flags & MK_SHIFT)
        AssignPose(image);
}

void CPosesImagesView::OnCellClick(COwnerCellCtl* ctl, UINT flags, int index)
{
    if (index < 0)
        return;
    // Remembered for clicks with Ctrl or Shift as well, since OnCellLButtonDblClk compares against
    // it. Only plain clicks go on to the control's own handling.
    m_lastClicked = ImageOfCell(index);
    if (!(flags & (MK_CONTROL | MK_SHIFT)))
        ctl->OnCellClick(flags, index);
}

void CPosesImagesView::OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const RECT&, UINT flags, POINT)
{
    // A double click counts only if it ends on the image of the last click. The first click may
    // have completed the object and brought up another, whose image would then lie under the
    // mouse.
    if (index < 0 || ImageOfCell(index) != m_lastClicked)
        return;
    // Ctrl here selects the image, as the first press has already made it primary; Shift assigns
    // one more pose, the one now current on the strip.
    if (flags & MK_CONTROL)
        ctl->SelectCell(COwnerCellCtl::CELLREF::Index(index), false);
    else if (flags & MK_SHIFT)
        AssignPose(ImageOfCell(index));
}

void CPosesImagesView::OnCellChar(COwnerCellCtl*, UINT, UINT, UINT) {}

void CPosesImagesView::OnCellSelChanged(COwnerCellCtl*, int index)
{
    // An index without a cell gives an empty id, and then no event is sent.
    const ObjectID image = ImageOfCell(index);
    if (image.IsEmpty())
        return;
    ImageSelectEvent select(0, image, {}, 2);
    m_document.FireEvent(select);
}

void CPosesImagesView::PickCellSize()
{
    // The picker wants screen coordinates, so the view's corner is converted and the rectangle
    // built from it.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    PickCellSizeAt(RECT{origin.x(), origin.y(), origin.x() + width(), origin.y() + height()}, MaxAcross,
                   MaxDown);
}

// ---- Commands

bool CPosesImagesView::OnCmdMsg(UINT id, CCmdUI* update)
{
    namespace P = PosesCommandId;
    // For the commands below, a null `update` means carry out and otherwise only the state is set.
    // Returning true means the command belongs to this view, even if it is disabled at the moment.
    const bool hasObject = m_shown.kind != 0 && !m_shown.id.IsEmpty();
    switch (id)
    {
    case P::ArrangeOff:
    case P::ArrangeOn:
        // Exactly one of the two commands is checked: with Arrange false, ArrangeOff compares
        // false with false and gets the mark.
        if (update)
            update->SetCheck((id == P::ArrangeOn) == m_layout.Arrange ? 1 : 0);
        else
        {
            m_layout.Arrange = id == P::ArrangeOn;
            ApplyLayout();
        }
        return true;
    case P::CellSize:
        // The lock is tested again on carrying out, because a command can arrive without its state
        // having been asked for.
        if (update)
            update->Enable(!m_layout.IsLocked);
        else if (!m_layout.IsLocked)
            PickCellSize();
        return true;
    case P::LockCellSize:
    {
        const QRect client = rect();
        // Unlocking is possible at any time, but locking needs a view with some size to measure.
        const bool enabled = m_layout.IsLocked || !client.isEmpty();
        if (update)
        {
            update->Enable(enabled);
            update->SetCheck(m_layout.IsLocked ? 1 : 0);
        }
        else if (enabled)
        {
            m_layout.IsLocked = !m_layout.IsLocked;
            if (m_layout.IsLocked)
            {
                // A width of 600 with 4 cells across locks 150. The lower bound of 1 prevents a
                // division by zero.
                m_layout.LockedX = client.width() / std::max(1, m_layout.NoAcross);
                m_layout.LockedY = client.height() / std::max(1, m_layout.NoDown);
            }
        }
        return true;
    }
    case P::Undo:
        if (update)
            update->Enable(m_current.changed);
        else if (m_current.changed)
            Undo();
        return true;
    case P::Retouching:
        if (update)
        {
            update->Enable(hasObject);
            update->SetCheck(0);
        }
        else if (hasObject)
        {
            m_current.changed = true;
            CheckAutoNext();
        }
        return true;
    case P::EditImage:
    {
        // A single cell needs no selection; with more, exactly one must be selected, or the image
        // stays empty and the command disabled.
        ObjectID image;
        if (m_cells && m_cells->GetCellCount() == 1)
            image = ImageOfCell(0);
        else if (m_cells && m_cells->GetSelCount() == 1)
            image = ImageOfCell(m_cells->GetFirstSelectedCell().index);
        const bool enabled = m_document.IsOpen() && !m_document.IsReadOnly() &&
                             m_document.HasExternalEditor() && !image.IsEmpty() &&
                             !m_document.IsImageEmpty(image);
        if (update)
            update->Enable(enabled);
        else if (enabled)
            m_document.EditImage(image);
        return true;
    }
    case P::RemoveImagePoses:
    {
        // Unlike editing, this needs a selected cell even when there is only one.
        const bool enabled = m_cells && m_cells->GetSelCount() == 1 && m_document.IsOpen();
        if (update)
            update->Enable(enabled);
        else if (enabled)
        {
            const ObjectID image = ImageOfCell(m_cells->GetFirstSelectedCell().index);
            m_document.DeleteImagePoses(image);
            RedrawImage(image);
            UpdateStatus();
        }
        return true;
    }
    case P::PreviousSubject:
    case P::NextSubject:
    {
        const bool back = id == P::PreviousSubject;
        const PosesHistoryEntry& source = back ? m_previous : m_next;
        if (update)
            update->Enable(source.HasObject());
        else if (source.HasObject())
        {
            // The current entry changes places so that the way back stays open. After a change on
            // A and a move to B, going back makes A current and B next, and going forward makes B
            // current and A previous.
            if (back)
            {
                m_next = m_current;
                m_current = m_previous;
            }
            else
            {
                m_previous = m_current;
                m_current = m_next;
            }
            // A copy, so the object passed on stays the same whatever the owner's call does to
            // m_current.
            const ObjectRef object = m_current.object;
            if (m_owner)
                m_owner->OnObjectShown(object);
            // Loaded without a snapshot: the entry keeps its recorded state, so Undo also works on
            // an object returned to.
            SetObject(object, false);
        }
        return true;
    }
    case P::ImageNumbers:
    case P::ImageTags:
    {
        // A reference to the member itself, so one piece of code can show and flip either option.
        bool& flag = id == P::ImageNumbers ? m_showNumbers : m_showTags;
        if (update)
            update->SetCheck(flag ? 1 : 0);
        else
        {
            flag = !flag;
            m_cells->Redraw();
        }
        return true;
    }
    default:
        // False lets the frame go on to its own commands and its base class.
        return false;
    }
}

// ---- Events

int CPosesImagesView::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
    {
        // The document now being open, the cells are loaded and the control that Clear disabled is
        // enabled.
        LoadCells(false);
        if (m_cells)
            m_cells->EnableWindow(TRUE);
    }
    else if (dynamic_cast<const FileCloseEvent*>(event))
        Clear();
    else if (const auto* removed = dynamic_cast<const ImageRemovedEvent*>(event))
    {
        // Images of other objects have no cell, and their removal needs no reload.
        if (CellOfImage(removed->id) >= 0)
            LoadCells(false);
    }
    else if (dynamic_cast<const ImageChangedEvent*>(event) ||
             dynamic_cast<const ImageReplacedEvent*>(event) || dynamic_cast<const ImageStatusEvent*>(event) ||
             dynamic_cast<const ImageCropScaleChangeEvent*>(event) ||
             dynamic_cast<const ImageColorCorrectChangeEvent*>(event))
    {
        // The cast relies on all five event types above deriving from ImageEvent; a type added to
        // that condition must do so too.
        RedrawImage(static_cast<const ImageEvent*>(event)->id);
        UpdateStatus();
    }
    else if (const auto* item = dynamic_cast<const RemoveItemEvent*>(event))
        ForgetObject(ObjectRef{ObjectKindSubject, item->id});
    else if (const auto* family = dynamic_cast<const RemoveFamilyEvent*>(event))
        ForgetObject(ObjectRef{ObjectKindFamily, family->id});
    else if (const auto* folder = dynamic_cast<const RemoveFolderEvent*>(event))
        ForgetObject(ObjectRef{ObjectKindFolder, folder->id});
    else if (const auto* changedItem = dynamic_cast<const ChangeItemEvent*>(event))
    {
        // A changed object keeps its cells, and only the status strip is worked out again.
        if (IsShown(ObjectRef{ObjectKindSubject, changedItem->id}))
            UpdateStatus();
    }
    else if (const auto* changedFamily = dynamic_cast<const ChangeFamilyEvent*>(event))
    {
        if (IsShown(ObjectRef{ObjectKindFamily, changedFamily->id}))
            UpdateStatus();
    }
    else if (const auto* changedFolder = dynamic_cast<const ChangeFolderEvent*>(event))
    {
        if (IsShown(ObjectRef{ObjectKindFolder, changedFolder->id}))
            UpdateStatus();
    }
    else if (dynamic_cast<const AspectRatiosChangeEvent*>(event))
    {
        if (m_cells)
            m_cells->Redraw();
    }
    else if (const auto* with = dynamic_cast<const MatchedWithEvent*>(event))
    {
        if (IsShown(m_document.GetMatchedObject(with->key)))
            LoadCells(false);
    }
    else if (const auto* unmatching = dynamic_cast<const UnmatchingWithEvent*>(event))
        m_unmatchPending = IsShown(m_document.GetMatchedObject(unmatching->key));
    else if (const auto* changed = dynamic_cast<const MatchChangedEvent*>(event))
    {
        // UnmatchingWithEvent noted whether the row belonged to the shown object before it was
        // detached. That answer is used here once, in place of looking up the row's object after
        // the change.
        if (m_unmatchPending)
        {
            m_unmatchPending = false;
            LoadCells(false);
        }
        else if (!m_matchMoving)
        {
            // Reached only outside a move, since reloading at each step would show half-moved
            // rows.
            if (IsShown(m_document.GetMatchedObject(changed->key)))
                LoadCells(false);
            if (m_document.MatchRowHasImage(changed->key))
            {
                // The cell is redrawn even if the object was not reloaded; RedrawImage ignores an
                // image without a cell.
                RedrawImage(m_document.GetMatchImage(changed->key));
                UpdateStatus();
            }
        }
    }
    else if (dynamic_cast<const MatchMovingEvent*>(event))
        m_matchMoving = true;
    else if (dynamic_cast<const MatchMovedEvent*>(event))
    {
        // One reload makes up for the changes skipped since MatchMovingEvent, without asking
        // whether the shown object took part.
        m_matchMoving = false;
        LoadCells(false);
    }
    else if (dynamic_cast<const PosesFindReqChange*>(event))
        UpdateStatusSlots();
    else if (dynamic_cast<const PosesAssignChange*>(event) ||
             dynamic_cast<const PosesCurrentSetChange*>(event) ||
             dynamic_cast<const PosesToNumberChange*>(event))
        RebuildPoses();
    else if (dynamic_cast<const ImageDraftSizeChanged*>(event))
    {
        if (m_cells)
            m_cells->RedrawDelayed(250);
    }
    return 0;
}
