#include "shared/controls/InPlaceStart.h"

InPlaceStart InPlaceStartFor(UINT startChar)
{
    InPlaceStart start;
    // Opened by the mouse the caret keys move the caret; by navigation they leave the cell.
    start.exitOnArrows = startChar != 1;
    if (startChar == 1 || startChar == 9 || startChar == 10 || (startChar >= 32 && startChar <= 40) ||
        startChar == 0)
        return start;
    if (startChar == 8)
    {
        start.selectAll = false;
        start.feed = 8;
        return start;
    }
    if (startChar == 13)
    {
        start.selectAll = false;
        return start;
    }
    start.feed = startChar;
    return start;
}
