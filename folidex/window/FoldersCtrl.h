// The class tree: the root "All" and the classes in their hierarchy, sorted by name at every
// level and always expanded; the tree the access layer's FillFoldersTree fills.
#pragma once

#include "folidex/data/DbInterface.h"

#include <wx/treectrl.h>

#include <vector>

/// The toolkit's tree with a drop highlight and check boxes on items.
class TreeCtrl : public wxTreeCtrl
{
public:
    wxTreeItemId dropHighlight(const wxPoint& point);
    wxTreeItemId dropHighlightItem() const { return m_dropHighlight; }
    void clearDropHighlight();
    bool checkState(const wxTreeItemId& item) const;
    void setCheckState(const wxTreeItemId& item, bool checked);

private:
    wxTreeItemId m_dropHighlight;
};

class FoldersCtrl : public TreeCtrl, public FoldersTreeControl
{
public:
    bool create(wxWindow* parent, wxWindowID id);

    /// The class key of an item (empty for "All"); none for no item.
    std::optional<std::string> keyOf(const wxTreeItemId& item) const;
    /// True while the program itself changes the selection.
    bool selectingProgrammatically() const { return m_programmatic > 0; }
    void selectProgrammatically(const wxTreeItemId& item);
    void unselectProgrammatically();
    /// The item of a class key; invalid when there is none.
    wxTreeItemId itemOfKey(const std::string& key) const;

    // FoldersTreeControl
    void Freeze() override { wxTreeCtrl::Freeze(); }
    void Thaw() override { wxTreeCtrl::Thaw(); }
    std::optional<std::string> selectedKey() const override;
    void deleteAllItems() override;
    Item addRoot(const std::string& text, int image, int selectedImage, const std::string& key) override;
    void setBold(Item item) override;
    Item appendItem(Item parent, const std::string& text, int image, int selectedImage,
                    const std::string& key) override;
    void sortChildren(Item parent) override;
    void expand(Item item) override;
    void selectItem(Item item) override;
    void clearSelection() override;
    bool hasSelection() const override;

protected:
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

private:
    Item remember(const wxTreeItemId& id);

    std::vector<wxTreeItemId> m_items;
    int m_programmatic = 0;
};
