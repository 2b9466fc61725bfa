/*
 * Carries student keys from a drag to a drop on the class tree. The source hands out its packed
 * list as bytes, the target's data object unpacks them again, and the drop target finds the tree
 * item under the mouse and sends the keys to the tree in an event. That event only borrows the
 * keys, so a handler that needs them later must copy them.
 */
#include "folidex/window/SubjectsDataObject.h"

#include "folidex/window/FoldersCtrl.h"
#include "platform/win/Random.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

wxDEFINE_EVENT(EVT_FOLDERS_SUBJECTS_DROP, FoldersSubjectsDropEvent);

// Without a window the name holds only the process ID, as eight hex digits: process 4660 gives
// "dfSubjectIds:00001234". For a window a random token follows, so each call gives a new name and
// the caller has to keep the one it got.
std::string SubjectIdsFormatName(bool forWindow)
{
    char name[96];
    if (!forWindow)
    {
        std::snprintf(name, sizeof name, "dfSubjectIds:%08lx", (unsigned long)::getpid());
        return name;
    }
    // A random token instead of the window's address, which other clients of the display
    // would see in the format's name.
    unsigned long long token = 0;
    GenRandomBytes(&token, sizeof token);
    std::snprintf(name, sizeof name, "dfSubjectIds:%08lx:%016llx", (unsigned long)::getpid(), token);
    return name;
}

SubjectsDataObject::SubjectsDataObject(const wxDataFormat& format) : wxDataObjectSimple(format) {}

bool SubjectsDataObject::GetDataHere(void* buffer) const
{
    // The buffer must have room for GetDataSize() bytes, which is the same size as copied here.
    std::memcpy(buffer, m_keys.data(), m_keys.size());
    return true;
}

bool FoldersDataObject::SetData(size_t size, const void* buffer)
{
    std::vector<std::string> keys;
    // Parsing goes into a local list, so bytes that are refused leave the earlier keys as they
    // were.
    if (!PackedStrings::parse(size, static_cast<const char*>(buffer), keys))
        return false;
    m_keys = std::move(keys);
    return true;
}

FoldersSubjectsDropEvent::FoldersSubjectsDropEvent(wxTreeCtrl* tree, const wxTreeItemId& item,
                                                   const std::vector<std::string>* keys, bool copy)
    : wxTreeEvent(EVT_FOLDERS_SUBJECTS_DROP, tree, item), m_keys(keys), m_copy(copy)
{
}

FoldersDropTarget::FoldersDropTarget(FoldersCtrl* tree, const wxDataFormat& format)
    : m_tree(tree), m_data(new FoldersDataObject(format))
{
    // The base class takes ownership of the data object; m_data stays as a typed pointer to it and
    // must not be deleted here.
    SetDataObject(m_data);
}

wxDragResult FoldersDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested)
{
    // The highlight call also answers whether a usable item lies under the point; without one the
    // drop is refused.
    return m_tree->dropHighlight(wxPoint(x, y)).IsOk() ? suggested : wxDragNone;
}

void FoldersDropTarget::OnLeave()
{
    m_tree->clearDropHighlight();
}

wxDragResult FoldersDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    bool copy = false;
    switch (suggested)
    {
    case wxDragCopy:
        copy = true;
        break;
    case wxDragMove:
        break;
    case wxDragLink:
        return wxDragNone;
    default:
        return suggested;
    }
    // The toolkit leaves the target before the drop: the item is the one under the point.
    const wxTreeItemId item = m_tree->dropHighlight(wxPoint(x, y));
    m_tree->clearDropHighlight();
    // GetData() fills m_data, so the keys can be looked at only after it has succeeded.
    if (!item.IsOk() || !GetData() || m_data->keys().empty())
        return wxDragNone;
    FoldersSubjectsDropEvent event(m_tree, item, &m_data->keys(), copy);
    // Handled before this returns, while the item and the borrowed keys are still valid.
    m_tree->GetEventHandler()->ProcessEvent(event);
    return copy ? wxDragCopy : wxDragMove;
}
