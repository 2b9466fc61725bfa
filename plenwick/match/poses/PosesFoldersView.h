// CPosesFoldersView: the folder tree of the Poses mode, with a check box on every folder and on
// the root "All". The folders checked choose which subjects, families and folders the items view
// lists. A click on a check box toggles that folder (checking takes its subtree along); a click
// on a folder's name checks only that folder and its subtree.
#pragma once

#include "plenwick/match/poses/PosesOwners.h"
#include "shared/controls/Active.h"
#include "shared/foundation/EventSink.h"

#include <QWidget>

#include <map>

class CTheDocument;
class EventSource;
class QTreeWidget;
class QTreeWidgetItem;

class CPosesFoldersView : public QWidget, public CActive, public EventSink
{
public:
    CPosesFoldersView(CTheDocument& document, EventSource* application, CPosesFoldersViewOwner* owner,
                      QWidget* parent = nullptr);
    ~CPosesFoldersView() override;

    bool Create();

    void SetActive(bool active) override;
    bool IsAllChecked() const;
    void SelectAll();
    void SelectFolder(const ObjectID& folder);

    void Build();
    void Rebuild();
    void Toggle(QTreeWidgetItem* item, bool report);
    void CheckOnly(QTreeWidgetItem* item);
    void NotifyOwner();

    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidgetItem* Root() const { return m_root; }
    QTreeWidgetItem* ItemOf(const ObjectID& folder) const;
    bool IsChecked(QTreeWidgetItem* item) const;
    const FolderIdSet& Checked() const { return m_checked; }
    bool IsStale() const { return m_stale; }

    int OnEvent(EventSource* source, const Event* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fill(QTreeWidgetItem* parent, const ObjectID& folder);
    void SetChecked(QTreeWidgetItem* item, bool checked);
    void CheckSubtree(QTreeWidgetItem* item);
    void Empty();

    CTheDocument& m_document;
    EventSource* m_application;
    CPosesFoldersViewOwner* m_owner;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    std::map<ObjectID, QTreeWidgetItem*, ObjectIDLess> m_items;
    std::map<QTreeWidgetItem*, ObjectID> m_folders;
    FolderIdSet m_checked;
    bool m_stale = false;
};
