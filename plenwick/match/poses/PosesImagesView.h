// CPosesImagesView: the right-hand view of the Poses mode. It shows the images of one subject,
// family or folder as cells, with a status strip (primary image, missing poses, retouching) and
// the pose strip above them. Shift-click gives an image the current pose, Ctrl-click makes it
// the primary image; the view keeps the previous, current and next objects shown, so that it
// can go back and forth and undo what was changed on the current object.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/match/poses/Poses.h"
#include "plenwick/match/poses/PosesOwners.h"
#include "shared/controls/Active.h"
#include "shared/controls/CellListView.h"
#include "shared/controls/OwnerCellCtl.h"
#include "shared/foundation/CellLayout.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Commands.h"

#include <QWidget>

#include <functional>
#include <map>

class CFont;
class CPosesAssignCtl;
class CTheDocument;
class EventSource;
class QLabel;
class QToolBar;

/// One object the view has shown: whether it was changed while shown, the object, its primary
/// image and the poses of each of its images when it was shown.
struct PosesHistoryEntry
{
    bool changed = false;
    ObjectRef object;
    ObjectID primaryImage;
    std::map<ObjectID, PoseSet, ObjectIDLess> poses;

    bool HasObject() const { return object.kind != 0 && !object.id.IsEmpty(); }
};

/// What the status strip shows of an object.
struct PosesObjectState
{
    MatchSummary summary;
    PoseSet poses;
    bool posesMissing = false;
    bool retouchNeeded = false;
};

class CPosesImagesView : public CCellListView, public CActive, public COwnerCellCtlOwner, public EventSink
{
public:
    /// The status strip: the primary state, the pose state and the retouching state as icons.
    class CStatusCtl;

    /// `application` is the program's event source; it may be null.
    CPosesImagesView(CTheDocument& document, EventSource* application, CPosesImagesViewOwner* owner,
                     QWidget* parent = nullptr);
    ~CPosesImagesView() override;

    bool Create();

    void ShowObject(const ObjectRef& object);
    void ClearObject();
    void SetActive(bool active) override;
    ObjectID GetSelectedImage() const;
    void SelectImage(const ObjectID& image);
    bool OnCmdMsg(UINT id, CCmdUI* update);

    void SetObject(const ObjectRef& object, bool snapshot);
    void LoadCells(bool snapshot);
    void Clear();
    void ApplyLayout() override;
    void RebuildPoses();
    void UpdateStatus();
    void UpdateStatusSlots();
    PosesObjectState AssessObject() const;
    void AssignPose(const ObjectID& image);
    void MakePrimary(const ObjectID& image);
    void CheckAutoNext();
    void Undo();
    void ForgetObject(const ObjectRef& object);

    /// Where "Get next" goes: by default posted to the main window as WM_COMMAND 35250.
    void SetGetNextPoster(std::function<void()> poster) { m_postGetNext = std::move(poster); }

    COwnerCellCtl* Cells() const { return m_cells; }
    CPosesAssignCtl* PoseStrip() const { return m_poseStrip; }
    CStatusCtl* StatusStrip() const { return m_status; }
    const ObjectRef& ShownObject() const { return m_shown; }
    const PosesHistoryEntry& Previous() const { return m_previous; }
    const PosesHistoryEntry& Current() const { return m_current; }
    const PosesHistoryEntry& Next() const { return m_next; }
    const QStringList& PosesOnOffer() const { return m_offered; }
    bool IsLoadPending() const { return m_loadPending; }
    CellLayout& Layout() { return m_layout; }
    bool ShowImageNumbers() const { return m_showNumbers; }
    bool ShowImageTags() const { return m_showTags; }
    /// The image keys of the cells in cell order.
    ObjectIDList CellImages() const;
    ObjectID ImageOfCell(int index) const;
    int CellOfImage(const ObjectID& image) const;

    // COwnerCellCtlOwner
    void OnDeleteCell(COwnerCellCtl* ctl, void* data) override;
    BOOL DrawCell(COwnerCellCtl* ctl, CDC* dc, int index, const RECT& cell, const RECT& clip,
                  int mode) override;
    int CompareCells(COwnerCellCtl* ctl, int index1, void* data1, int index2, void* data2) override;
    void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override;
    void OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                             POINT point) override;
    void OnCellChar(COwnerCellCtl* ctl, UINT ch, UINT repeat, UINT flags) override;
    void OnCellClick(COwnerCellCtl* ctl, UINT flags, int index) override;
    void OnCellSelChanged(COwnerCellCtl* ctl, int index) override;

    int OnEvent(EventSource* source, const Event* event) override;

private:
    void LoadSettings();
    void SaveSettings() const;
    void MakeFonts();
    void PlaceChildren() override;
    void PickCellSize();
    void RebuildIndex();
    void RedrawImage(const ObjectID& image);
    ObjectID PrimaryRow() const;
    bool IsShown(const ObjectRef& object) const;
    bool DrawImage(CDC* dc, const RECT& area, const ObjectID& image, bool quick);
    bool DrawPoseLabel(CDC* dc, const RECT& band, const ObjectID& image);

    CTheDocument& m_document;
    EventSource* m_application;
    CPosesImagesViewOwner* m_owner;
    std::map<ObjectID, int, ObjectIDLess> m_index;
    CStatusCtl* m_status = nullptr;
    CPosesAssignCtl* m_poseStrip = nullptr;
    QToolBar* m_toolBar = nullptr;
    CFont* m_labelFont = nullptr;
    CFont* m_numberFont = nullptr;
    CFont* m_tagFont = nullptr;
    bool m_loadPending = false;
    QStringList m_offered;
    PosesHistoryEntry m_previous;
    PosesHistoryEntry m_current;
    PosesHistoryEntry m_next;
    ObjectRef m_shown;
    bool m_unmatchPending = false;
    bool m_matchMoving = false;
    ObjectID m_lastClicked;
    bool m_created = false;
    std::function<void()> m_postGetNext;
};

/// The status strip of the poses images view.
class CPosesImagesView::CStatusCtl : public QWidget
{
public:
    explicit CStatusCtl(QWidget* parent);
    /// The strip's width for its slots: one icon, plus the pose and retouching slots shown.
    int StripWidth();

    bool hasObject = false;
    bool showPoseSlot = false;
    bool showRetouchSlot = false;
    int primaryState = 0;
    bool posesMissing = false;
    bool retouchNeeded = false;
    int cachedWidth = -1;

    /// The picture of one of the seven status icons (16 x 16).
    static QPixmap Icon(int index);
    /// The icon indexes shown now, in order.
    std::vector<int> Icons() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
