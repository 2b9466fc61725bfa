/*
 * Turns a cell's ellipsis mode into a DrawText flag; modes outside 1 to 3 give 0.
 */
#include "shared/controls/GridCell.h"

UINT CGridCell::EllipsisFlag() const
{
    switch (ellipsis)
    {
    case 1:
        return grid::DT_END_ELLIPSIS;
    case 2:
        return grid::DT_PATH_ELLIPSIS;
    case 3:
        return grid::DT_WORD_ELLIPSIS;
    default:
        return 0;
    }
}
