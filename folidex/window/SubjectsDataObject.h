// Dragging students from the student list onto a class of the class tree: the private format
// that only the window the drag started in accepts, the data on both ends and the event that a
// drop on the tree sends.
#pragma once

#include "folidex/data/PackedStrings.h"
#include "folidex/window/DragFormat.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

class FoldersCtrl;

/// The drag source's data: the student keys as a packed list.
class SubjectsDataObject : public wxDataObjectSimple
{
public:
    explicit SubjectsDataObject(const wxDataFormat& format);
    void append(const std::string& key) { m_keys.append(key); }
    size_t GetDataSize() const override { return m_keys.size(); }
    bool GetDataHere(void* buffer) const override;
    bool SetData(size_t, const void*) override { return false; }

private:
    PackedStrings m_keys = PackedStrings::EmptyList();
};

/// The drop target's data: the keys that arrived.
class FoldersDataObject : public wxDataObjectSimple
{
public:
    explicit FoldersDataObject(const wxDataFormat& format) : wxDataObjectSimple(format) {}
    size_t GetDataSize() const override { return 0; }
    bool GetDataHere(void*) const override { return false; }
    /// False for bytes that are no packed list.
    bool SetData(size_t size, const void* buffer) override;
    const std::vector<std::string>& keys() const { return m_keys; }

private:
    std::vector<std::string> m_keys;
};

/// Sent by the tree, synchronously, when students are dropped on one of its items.
class FoldersSubjectsDropEvent : public wxTreeEvent
{
public:
    FoldersSubjectsDropEvent(wxTreeCtrl* tree, const wxTreeItemId& item, const std::vector<std::string>* keys,
                             bool copy);
    wxEvent* Clone() const override { return new FoldersSubjectsDropEvent(*this); }
    const std::vector<std::string>* keys() const { return m_keys; }
    bool copy() const { return m_copy; }

private:
    const std::vector<std::string>* m_keys;
    bool m_copy;
};
wxDECLARE_EVENT(EVT_FOLDERS_SUBJECTS_DROP, FoldersSubjectsDropEvent);

class FoldersDropTarget : public wxDropTarget
{
public:
    FoldersDropTarget(FoldersCtrl* tree, const wxDataFormat& format);
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

private:
    FoldersCtrl* m_tree;
    FoldersDataObject* m_data;
};
