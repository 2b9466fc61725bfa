/*
 * Holds the popup's rules as plain calculations on indices, colours and rectangles, with no window
 * involved. Table order is cell order, so lookup, geometry and navigation all work on the same
 * index, while negative values name the boxes. ColourPickerLogic is the receiving side: it turns
 * popup messages into a stored colour, an active flag and the ordered notification codes the
 * picker is to send.
 */
#include "shared/controls/ColourPopupModel.h"

namespace ColourPopup
{

// An entry's position is its cell, so reordering moves colours on screen. Keep the list as long as
// ColourCount: surplus entries do not compile, and omitted ones would become black with a null
// name.
const std::array<ColourEntry, ColourCount>& ColourTable()
{
    static const std::array<ColourEntry, ColourCount> table = {{
        {RGB(0, 0, 0), "Black"},
        {RGB(165, 42, 0), "Brown"},
        {RGB(0, 64, 64), "Dark Olive Green"},
        {RGB(0, 85, 0), "Dark Green"},
        {RGB(0, 0, 94), "Dark Teal"},
        {RGB(0, 0, 139), "Dark blue"},
        {RGB(75, 0, 130), "Indigo"},
        {RGB(40, 40, 40), "Dark grey"},
        {RGB(139, 0, 0), "Dark red"},
        {RGB(255, 104, 32), "Orange"},
        {RGB(139, 139, 0), "Dark yellow"},
        {RGB(0, 147, 0), "Green"},
        {RGB(56, 142, 142), "Teal"},
        {RGB(0, 0, 255), "Blue"},
        {RGB(123, 123, 192), "Blue-grey"},
        {RGB(102, 102, 102), "Grey - 40"},
        {RGB(255, 0, 0), "Red"},
        {RGB(255, 173, 91), "Light orange"},
        {RGB(50, 205, 50), "Lime"},
        {RGB(60, 179, 113), "Sea green"},
        {RGB(127, 255, 212), "Aqua"},
        {RGB(125, 158, 192), "Light blue"},
        {RGB(128, 0, 128), "Violet"},
        {RGB(127, 127, 127), "Grey - 50"},
        {RGB(255, 192, 203), "Pink"},
        {RGB(255, 215, 0), "Gold"},
        {RGB(255, 255, 0), "Yellow"},
        {RGB(0, 255, 0), "Bright green"},
        {RGB(64, 224, 208), "Turquoise"},
        {RGB(192, 255, 255), "Skyblue"},
        {RGB(72, 0, 72), "Plum"},
        {RGB(192, 192, 192), "Light grey"},
        {RGB(255, 228, 225), "Rose"},
        {RGB(210, 180, 140), "Tan"},
        {RGB(255, 255, 224), "Light yellow"},
        {RGB(152, 251, 152), "Pale green "},
        {RGB(175, 238, 238), "Pale turquoise"},
        {RGB(104, 131, 139), "Pale blue"},
        {RGB(230, 230, 250), "Lavender"},
        {RGB(255, 255, 255), "White"},
    }};
    return table;
}

int IndexAt(const Boxes& boxes, int row, int column)
{
    // The boxes are tested before the range check, which would reject their negative values. A box
    // the popup lacks falls through to NoCell.
    if ((row == CustomBox || column == CustomBox) && boxes.hasCustom)
        return CustomBox;
    if ((row == DefaultBox || column == DefaultBox) && boxes.hasDefault)
        return DefaultBox;
    if (row < 0 || column < 0 || row >= Rows || column >= Columns)
        return NoCell;
    // Row 2, column 3 gives 19. The comparison matters only if ColourCount stops filling the last
    // row.
    const int index = row * Columns + column;
    return index < ColourCount ? index : NoCell;
}

// The first match in the table wins. CLR_DEFAULT without a default box is looked up like any other
// colour, and whatever is not found belongs to the custom box if there is one.
int ChosenCellFor(const Boxes& boxes, COLORREF colour)
{
    if (colour == CLR_DEFAULT && boxes.hasDefault)
        return DefaultBox;
    for (int i = 0; i < ColourCount; ++i)
        if (ColourTable()[i].colour == colour)
            return i;
    return boxes.hasCustom ? CustomBox : NoCell;
}

namespace
{

constexpr int LastCell = ColourCount - 1;

// Where a move past either end of the grid lands: the first box of `order` the popup has, else
// the cell `fallback`.
int FirstBox(const Boxes& boxes, int first, int second, int fallback)
{
    auto has = [&](int box) { return box == DefaultBox ? boxes.hasDefault : boxes.hasCustom; };
    if (has(first))
        return first;
    if (has(second))
        return second;
    return fallback;
}

} // namespace

// Moves in a ring of default box, cells and custom box, skipping boxes the popup lacks. Down from
// 10 gives 18; Down from 35 leaves the grid for the custom box, else the default box, else cell 0.
// Any other index, such as NoCell, comes back unchanged.
int Navigate(const Boxes& boxes, int current, Arrow key)
{
    const bool forward = key == Arrow::Down || key == Arrow::Right;
    // Naming the same box twice asks for that box alone before the fallback cell.
    if (current == DefaultBox)
        return forward ? 0 : FirstBox(boxes, CustomBox, CustomBox, LastCell);
    if (current == CustomBox)
        return forward ? FirstBox(boxes, DefaultBox, DefaultBox, 0) : LastCell;
    if (current < 0 || current > LastCell)
        return current;
    const int row = current / Columns;
    switch (key)
    {
    case Arrow::Down:
        if (IndexAt(boxes, row + 1, current % Columns) >= 0)
            return current + Columns;
        return FirstBox(boxes, CustomBox, DefaultBox, 0);
    case Arrow::Up:
        if (row > 0)
            return current - Columns;
        return FirstBox(boxes, DefaultBox, CustomBox, LastCell);
    case Arrow::Right:
        if (current < LastCell)
            return current + 1;
        return FirstBox(boxes, CustomBox, DefaultBox, 0);
    case Arrow::Left:
        if (current > 0)
            return current - 1;
        return FirstBox(boxes, DefaultBox, CustomBox, LastCell);
    }
    return current;
}

// Index 10 with cells of 18 and margin 2 is column 2, row 1: left 38, top 20, right 56, bottom 38.
// A default box 25 high moves it down by 27.
RECT CellRect(int index, int box, int margin, int defaultBoxHeight)
{
    RECT r;
    r.left = (index % Columns) * box + margin;
    r.top = (index / Columns) * box + margin;
    if (defaultBoxHeight > 0)
        r.top += defaultBoxHeight + margin;
    r.right = r.left + box;
    r.bottom = r.top + box;
    return r;
}

RECT KeepOnScreen(RECT window, int screenWidth, int screenHeight, int pickerHeight)
{
    if (window.right > screenWidth)
        OffsetRect(&window, screenWidth - window.right, 0);
    // Comes after the right-edge shift, so a window wider than the screen ends up at the left
    // edge.
    if (window.left < 0)
        OffsetRect(&window, -window.left, 0);
    // The window's top is the picker's lower edge, so moving up by both heights puts its bottom on
    // the picker's upper edge. On a screen 768 high, a window from 700 to 800 with a picker of 20
    // moves to 580 to 680.
    if (window.bottom > screenHeight)
        OffsetRect(&window, 0, -((window.bottom - window.top) + pickerHeight));
    return window;
}

} // namespace ColourPopup

std::vector<int> ColourPickerLogic::OnClick()
{
    active = true;
    return {DropDown};
}

std::vector<int> ColourPickerLogic::OnPopupMessage(unsigned message, COLORREF value)
{
    switch (message)
    {
    case ColourPopup::SelChangeMessage:
        // Without tracking, the highlight is ignored and the colour waits for the closing message.
        if (!trackSelection)
            return {};
        colour = value;
        return {SelChanged};
    case ColourPopup::SelEndOkMessage:
        active = false;
        if (value == colour)
            return {};
        colour = value;
        return {CloseUp, SelEndOk, SelChanged};
    case ColourPopup::SelEndCancelMessage:
        active = false;
        // The popup sends its initial colour here, which undoes changes taken while tracking.
        colour = value;
        return {CloseUp, SelEndCancel};
    default:
        return {};
    }
}
