// CDetailsFoldersView: the upper-left pane of the Details mode: one tree of the job's
// organisation: "All", the folder hierarchy under "Folders", the families of no named set under
// "Families", then each named family set with its families. Choosing a node tells the owner what
// to show; the tree follows the document's events, creates, renames and deletes folders, family
// sets and families, moves folders dragged inside it, and takes subjects and families dropped on
// it from the pages (the drop target of the tree).
#pragma once

#include "plenwick/document/ObjectID.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Commands.h"
#include "shared/window/DragDropTarget.h"

#include <QHash>
#include <QWidget>

class CDetailsFoldersViewOwner;
class CTheDocument;
class QTreeWidget;
class QTreeWidgetItem;

class CDetailsFoldersView : public QWidget, public CDragDropTarget, public EventSink, public CommandTarget
{
public:
    using Node = QTreeWidgetItem*;

    /// The tree's control id.
    static constexpr UINT TreeId = 3016;

    CDetailsFoldersView(CTheDocument& document, CDetailsFoldersViewOwner* owner, QWidget* parent = nullptr);
    ~CDetailsFoldersView() override;

    /// Makes the tree, registers it as the drop target, connects to the events and fills the
    /// tree when a job is open.
    bool Create();

    QTreeWidget* Tree() const { return m_tree; }
    Node AllNode() const { return m_all; }
    Node FoldersNode() const { return m_folders; }
    Node FamiliesNode() const { return m_families; }
    /// The node of a folder, family set or family id; null when there is none.
    Node FolderNode(const ObjectID& folder) const;
    Node FamilySetNode(const ObjectID& set) const;
    Node FamilyNode(const ObjectID& family) const;
    bool IsFolderNode(Node node) const { return node && m_nodeFolder.contains(node); }
    bool IsFamilySetNode(Node node) const { return node && m_nodeSet.contains(node); }
    bool IsFamilyNode(Node node) const { return node && m_nodeFamily.contains(node); }
    bool IsSpecialNode(Node node) const
    {
        return node && (node == m_all || node == m_folders || node == m_families);
    }
    ObjectID NodeId(Node node) const;
    Node SelectedNode() const;
    /// Selects `node` (null: none); the owner hears of it unless the tree is creating.
    void SelectNode(Node node);
    bool IsAllSelected() const { return m_all && SelectedNode() == m_all; }
    void SelectAll() { SelectNode(m_all); }
    void SelectFolder(const ObjectID& folder) { SelectNode(FolderNode(folder)); }
    /// The node whose label is being edited (null when none).
    Node EditedNode() const { return m_editing; }

    // Commands (menu 510), also for the tests.
    bool OnCmdMsg(UINT id, CCmdUI* update) override;
    void NewSubFolder();
    void NewRootFolder();
    void NewFamily();
    void NewFamilySet();
    void Rename();
    /// Asks, then deletes the selected node's object.
    void DeleteSelected();

    // Label editing.
    /// False (refused) for the special nodes.
    bool BeginLabelEdit(Node node);
    /// The end of a label edit: `text` null when the edit was cancelled.
    void EndLabelEdit(Node node, const QString* text);

    // Moving a folder inside the tree.
    /// Starts dragging the node (folder nodes only); false when it cannot be dragged.
    bool BeginFolderDrag(Node node);
    /// Releases the dragged folder over `target` (null: empty space, the root).
    void EndFolderDrag(Node target);
    void CancelFolderDrag();
    bool IsDraggingFolder() const { return m_dragged != nullptr; }

    // The drop target of subjects and families.
    /// The drop effect of the offered data with the key state (MK_SHIFT, MK_CONTROL).
    static DROPEFFECT DropEffect(const QMimeData* data, DWORD keyState);
    /// Drops the offered data on `target` with the effect; true when the drop was taken.
    bool DropOn(const QMimeData* data, DROPEFFECT effect, Node target);
    Node DropHighlight() const { return m_dropHighlight; }

    BOOL OnDrop(QWidget* window, COleDataObject* data, DROPEFFECT effect, POINT point) override;
    DROPEFFECT OnDragEnter(QWidget* window, COleDataObject* data, DWORD keyState, POINT point) override;
    void OnDragLeave(QWidget* window) override;
    DROPEFFECT OnDragOver(QWidget* window, COleDataObject* data, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragScroll(QWidget* window, DWORD keyState, POINT point) override;

protected:
    int OnEvent(EventSource* source, const Event* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void Clear();
    Node InsertFolder(Node parent, const ObjectID& folder);
    void InsertChildFolders(Node parent, const ObjectID& folder);
    Node InsertFamily(Node parent, const ObjectID& family);
    Node InsertFamilySet(const ObjectID& set, bool attach = true);
    /// Deletes the node with everything under it, dropping their map entries.
    void DeleteNode(Node node);
    void Forget(Node node);
    void OnSelectionChanged(Node node);
    void OpenLabel(Node node);
    void SetDropHighlight(Node node);
    /// Selects a new node and opens its label while creating; else expands its parent.
    void Created(Node node);
    Node NodeAt(POINT point) const;

    CTheDocument& m_document;
    CDetailsFoldersViewOwner* m_owner;
    QTreeWidget* m_tree = nullptr;
    bool m_creating = false;
    bool m_clearing = false;
    bool m_settingText = false;
    Node m_reselect = nullptr;
    Node m_all = nullptr;
    Node m_folders = nullptr;
    Node m_families = nullptr;
    QHash<QString, Node> m_folderNode;
    QHash<Node, QString> m_nodeFolder;
    QHash<QString, Node> m_setNode;
    QHash<Node, QString> m_nodeSet;
    QHash<QString, Node> m_familyNode;
    QHash<Node, QString> m_nodeFamily;
    Node m_editing = nullptr;
    bool m_editCommitted = false;
    QString m_editText;
    Node m_dragged = nullptr;
    Node m_pressed = nullptr;
    QPoint m_pressPoint;
    Node m_dropHighlight = nullptr;
};
