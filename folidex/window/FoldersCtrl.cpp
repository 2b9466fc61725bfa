/*
 * Shows the classes as a tree and lets the data layer fill it through FoldersTreeControl, which
 * names items by number. An item's number is its position in m_items and holds until
 * deleteAllItems starts the count again. The class key travels with the item as its data, so keyOf
 * and itemOfKey lead from item to key and back. Selection changes made by the program raise
 * m_programmatic, so a handler can tell them from the user's.
 */
#include "folidex/window/FoldersCtrl.h"

#include "folidex/window/ViewerGlobals.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

namespace
{
// The tree owns this data and deletes it together with its item.
class FolderKey : public wxTreeItemData
{
public:
    explicit FolderKey(std::string key) : key(std::move(key)) {}
    std::string key;
};

// The tree's four images, 16 by 15: the root and a class, each normal and selected.
wxImageList* FolderImages()
{
    auto* images = new wxImageList(16, 15, true);
    const wxColour colours[] = {wxColour(90, 90, 160), wxColour(40, 40, 200), wxColour(200, 160, 60),
                                wxColour(230, 140, 20)};
    for (const wxColour& colour : colours)
    {
        wxBitmap bitmap(16, 15, 24);
        wxMemoryDC dc(bitmap);
        // Magenta is the mask colour given to Add below: what the two rectangles leave uncovered
        // becomes transparent.
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(wxPen(colour.ChangeLightness(70)));
        dc.DrawRectangle(1, 3, 14, 10);
        dc.DrawRectangle(1, 1, 6, 3);
        // The bitmap has to leave the drawing context before the image list reads it.
        dc.SelectObject(wxNullBitmap);
        images->Add(bitmap, wxColour(255, 0, 255));
    }
    return images;
}
} // namespace

wxTreeItemId TreeCtrl::dropHighlight(const wxPoint& point)
{
    int flags = 0;
    wxTreeItemId item = HitTest(point, flags);
    // A point off the rows, such as the space below the last item, counts as no item, so the old
    // highlight goes and none replaces it.
    if (!(flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMRIGHT |
                   wxTREE_HITTEST_ONITEMINDENT)))
        item = wxTreeItemId();
    if (item != m_dropHighlight)
    {
        if (m_dropHighlight.IsOk())
            SetItemDropHighlight(m_dropHighlight, false);
        if (item.IsOk())
            SetItemDropHighlight(item, true);
        m_dropHighlight = item;
    }
    return item;
}

void TreeCtrl::clearDropHighlight()
{
    if (m_dropHighlight.IsOk())
        SetItemDropHighlight(m_dropHighlight, false);
    m_dropHighlight = wxTreeItemId();
}

bool TreeCtrl::checkState(const wxTreeItemId& item) const
{
    // State 1 is unchecked and setCheckState writes 2 for checked; an invalid item counts as
    // unchecked.
    return item.IsOk() && GetItemState(item) != 1;
}

void TreeCtrl::setCheckState(const wxTreeItemId& item, bool checked)
{
    SetItemState(item, checked ? 2 : 1);
}

bool FoldersCtrl::create(wxWindow* parent, wxWindowID id)
{
    if (!Create(parent, id, wxDefaultPosition, wxDefaultSize,
                wxTR_NO_LINES | wxTR_FULL_ROW_HIGHLIGHT | wxTR_NO_BUTTONS | wxTR_SINGLE, wxDefaultValidator,
                "treeCtrl"))
        return false;
    // Assigning, unlike setting, makes the tree the owner of the list.
    AssignImageList(FolderImages());
    return true;
}

std::optional<std::string> FoldersCtrl::keyOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return std::nullopt;
    // The cast holds because addRoot and appendItem give their items a FolderKey and no other
    // data.
    auto* data = static_cast<FolderKey*>(GetItemData(item));
    return data ? std::optional<std::string>(data->key) : std::nullopt;
}

void FoldersCtrl::selectProgrammatically(const wxTreeItemId& item)
{
    // A counter, not a flag, so that nested changes stay marked until the outermost ends. The tree
    // sends its selection event inside SelectItem, while the count is still raised.
    ++m_programmatic;
    SelectItem(item);
    --m_programmatic;
}

void FoldersCtrl::unselectProgrammatically()
{
    ++m_programmatic;
    UnselectAll();
    --m_programmatic;
}

wxTreeItemId FoldersCtrl::itemOfKey(const std::string& key) const
{
    for (const wxTreeItemId& id : m_items)
        if (keyOf(id) == key)
            return id;
    return wxTreeItemId();
}

std::optional<std::string> FoldersCtrl::selectedKey() const
{
    return keyOf(GetSelection());
}

void FoldersCtrl::deleteAllItems()
{
    // Deleting the selected item can send a selection event too, so it counts as the program's
    // change.
    ++m_programmatic;
    DeleteAllItems();
    --m_programmatic;
    m_items.clear();
}

FoldersCtrl::Item FoldersCtrl::remember(const wxTreeItemId& id)
{
    m_items.push_back(id);
    // The first item gets 0. A number that was never given out makes the at() calls below throw.
    return Item(m_items.size() - 1);
}

FoldersCtrl::Item FoldersCtrl::addRoot(const std::string& text, int image, int selectedImage,
                                       const std::string& key)
{
    return remember(AddRoot(FromUtf8(text), image, selectedImage, new FolderKey(key)));
}

void FoldersCtrl::setBold(Item item)
{
    SetItemBold(m_items.at(size_t(item)), true);
}

FoldersCtrl::Item FoldersCtrl::appendItem(Item parent, const std::string& text, int image, int selectedImage,
                                          const std::string& key)
{
    return remember(
        AppendItem(m_items.at(size_t(parent)), FromUtf8(text), image, selectedImage, new FolderKey(key)));
}

void FoldersCtrl::sortChildren(Item parent)
{
    SortChildren(m_items.at(size_t(parent)));
}

void FoldersCtrl::expand(Item item)
{
    Expand(m_items.at(size_t(item)));
}

void FoldersCtrl::selectItem(Item item)
{
    selectProgrammatically(m_items.at(size_t(item)));
}

void FoldersCtrl::clearSelection()
{
    unselectProgrammatically();
}

bool FoldersCtrl::hasSelection() const
{
    return GetSelection().IsOk();
}

int FoldersCtrl::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b)
{
    // SortChildren calls this for two items at a time; upper and lower case do not affect the
    // order.
    return CollateIgnoringCase(ToUtf8(GetItemText(a)), ToUtf8(GetItemText(b)));
}
