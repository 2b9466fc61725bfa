// CPosesItemsView: the lower left view of the Poses mode: on three tabs the subjects, families
// and folders of the folders chosen in the folders tree. Choosing a row shows the object's images
// (through the frame). Its commands work on whole objects: "Get next" finds the next object that
// still needs work, auto assign numbers the poses of every image that has none, and two commands
// remove poses.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/match/poses/PosesOwners.h"
#include "shared/controls/Active.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Commands.h"
#include "shared/window/Wnd.h"

#include <QWidget>

#include <map>

class CGridCtrl;
class CTheDocument;
class EventSource;
class QTabBar;

/// Whether an object's ids order before another's: by kind, then id in ObjectID order.
struct ObjectRefLess
{
    bool operator()(const ObjectRef& a, const ObjectRef& b) const
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return ObjectIDLess()(a.id, b.id);
    }
};

class CPosesItemsView : public QWidget, public CActive, public EventSink, public MessageTarget
{
public:
    CPosesItemsView(CTheDocument& document, EventSource* application, CPosesItemsViewOwner* owner,
                    QWidget* parent = nullptr);
    ~CPosesItemsView() override;

    bool Create();

    void SetActive(bool active) override;
    void ShowAllFolders();
    void ShowFolders(const FolderIdSet& folders);
    void SelectObject(const ObjectRef& object, bool notify);
    ObjectRef GetCurrentObject() const;
    bool OnCmdMsg(UINT id, CCmdUI* update);

    void Reload();
    void FillRows(int kind);
    void SortRows(int kind);
    void PurgeRows(int kind);
    void PurgeAll();
    /// "Get next": the next row of the current tab whose object needs work; false (and a beep)
    /// when none does.
    bool FindNext();
    void AutoAssignPoses();
    void RemoveObjectPoses(const ObjectRef& object);
    void ShowTab(int index);

    CGridCtrl* Grid(int kind) const;
    int CurrentKind() const;
    int CurrentRow(int kind) const;
    /// The objects of a kind's rows, top to bottom.
    std::vector<ObjectRef> RowObjects(int kind) const;
    QTabBar* Tabs() const { return m_tabs; }
    int FilterMode() const { return m_filterMode; }
    bool IsReloadPending() const { return m_reloadPending; }

    int OnEvent(EventSource* source, const Event* event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CGridCtrl* CreateTable(int kind, UINT id);
    void AddRow(int kind, const ObjectID& id);
    void ClearRow(const ObjectRef& object);
    void AddSubject(const ObjectID& subject);
    void RemoveSubject(const ObjectID& subject);
    void OnRowChosen(int kind, int row);
    ObjectRef RowObject(int kind, int row) const;
    void SetRowObject(int kind, int row, const ObjectRef& object);
    void SelectRow(const ObjectRef& object);
    void PlaceChildren();

    CTheDocument& m_document;
    EventSource* m_application;
    CPosesItemsViewOwner* m_owner;
    QTabBar* m_tabs = nullptr;
    std::map<int, CGridCtrl*> m_tables;
    int m_filterMode = 1;
    FolderIdSet m_folders;
    std::map<int, std::map<ObjectRef, int, ObjectRefLess>> m_rowIndex;
    std::map<int, int> m_currentRow;
    // The object of every row, by the number each row holds as its data.
    std::map<LONG, ObjectRef> m_rowObjects;
    LONG m_nextRowId = 1;
    bool m_reloadPending = false;
    bool m_changedWhileInactive = false;
    bool m_suppressOwnerCalls = false;
};
