/*
 * Looks a column id up in the table of column kinds; an unknown id gives the struct's defaults.
 */
#include "plenwick/details/pages/DetailsColumnTitles.h"

#include "shared/foundation/StaticTables.h"

DetailsColumnTitle GetDetailsColumnTitle(int id)
{
    const auto& kinds = DetailsColumnKinds();
    const auto found = kinds.find(id);
    if (found == kinds.end())
        return {};
    return {found->name, found->toolTip, found->bold, found->italic};
}
