// One cell of the grid: its text (carriage returns kept as "¶"), value, type, state, format,
// colours, font and the owner's data.
#pragma once

#include "shared/controls/GridTypes.h"

#include <memory>

namespace grid
{
struct CellSortKey;
}

class CGridCell
{
public:
    QString text;
    /// True after creation and after the text was set from a null text.
    bool noText = true;
    Variant value;
    int type = grid::TypeText;
    int typeParameter = 0;
    UINT state = 0;
    UINT format = grid::DT_VCENTER | grid::DT_SINGLELINE;
    /// 0 none, 1 end ellipsis, 2 path ellipsis, 3 word ellipsis.
    int ellipsis = 1;
    int image = -1;
    COLORREF bkColour = grid::DefaultColour;
    COLORREF fgColour = grid::DefaultColour;
    QFont font;
    int extra = 0;
    Variant data;
    /// What the last sort compared this cell by, with the text it was made from: a later sort
    /// uses it again while the text, the column's compare type and the collation are the same.
    mutable std::shared_ptr<const grid::CellSortKey> sortKey;

    /// The DrawText flag of the ellipsis mode (0 for none).
    UINT EllipsisFlag() const;
};
