// Menus as data: the items of a menu bar's popups, built per mode and pruned by the job types
// before they become Qt menus.
#pragma once

#include <QString>

#include <vector>

struct MenuSpecItem
{
    int id = 0;                      // command id; 0 for a separator or a popup
    QString text;                    // empty for a separator
    std::vector<MenuSpecItem> popup; // the items of a popup
    bool isPopup = false;

    static MenuSpecItem Command(int id, const QString& text) { return {id, text, {}, false}; }
    static MenuSpecItem Separator() { return {}; }
    static MenuSpecItem Popup(const QString& text, std::vector<MenuSpecItem> items)
    {
        return {0, text, std::move(items), true};
    }
    bool IsSeparator() const { return id == 0 && !isPopup; }
};

using MenuSpec = std::vector<MenuSpecItem>; // the popups of a menu bar

/// Removes the command `id` wherever it stands in `items` (sub-popups included); true when
/// something was removed.
bool RemoveMenuCommand(std::vector<MenuSpecItem>& items, int id);
/// True when `id` is somewhere in `items`.
bool HasMenuCommand(const std::vector<MenuSpecItem>& items, int id);
