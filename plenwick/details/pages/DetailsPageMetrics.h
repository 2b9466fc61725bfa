// The sizes of the grid pages that come from the dialog base units, and their icons.
#pragma once

class CImageList;

struct PageMetrics
{
    int fixedRowHeight = 0;   // 9.2 dialog units
    int fixedColumnWidth = 0; // 11.5 dialog units
};

/// Computed once, at first use.
const PageMetrics& GetPageMetrics();

/// The eight 10 by 12 icons of the pages: 0 home folder (a dark diamond), 1 linked folder (a
/// plus), 2 relationship (a chain), 3 no images (an empty box), 4 images matched (a box half
/// grey), 5 several images without a primary (a box half red), 6 a blank match row (a box with
/// a diagonal), 7 another parent (a small dot).
void MakePageIcons(CImageList& list);
