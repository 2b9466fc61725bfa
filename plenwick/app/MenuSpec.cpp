/*
 * Searches and prunes menu trees held as nested vectors, going down into each sub-popup.
 */
#include "plenwick/app/MenuSpec.h"

#include <algorithm>

bool RemoveMenuCommand(std::vector<MenuSpecItem>& items, int id)
{
    bool removed = false;
    for (auto it = items.begin(); it != items.end();)
    {
        if (it->isPopup)
            removed = RemoveMenuCommand(it->popup, id) || removed;
        // A popup stays even when its last command goes. erase returns the following item, so only
        // the other branch advances.
        if (!it->isPopup && it->id == id)
        {
            it = items.erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

bool HasMenuCommand(const std::vector<MenuSpecItem>& items, int id)
{
    return std::any_of(items.begin(), items.end(),
                       [id](const MenuSpecItem& item)
                       { return item.isPopup ? HasMenuCommand(item.popup, id) : item.id == id; });
}
