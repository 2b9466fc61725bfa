/*
 * Checks the popup's table, geometry and key movement, and the picker's notification rules, as
 * plain calculations with no window. Cells are numbered 0 to 39 row by row, eight to a row, and a
 * Boxes value says whether the default and custom boxes exist beside them. Most tests run a table
 * of cases through one function. The last one feeds a sequence of popup messages to a
 * ColourPickerLogic, whose colour and active flag carry over from step to step.
 */
#include "shared/controls/ColourPopupModel.h"

#include <gtest/gtest.h>

using namespace ColourPopup;

// Samples the table at both ends and in between. Names are compared exactly, so the blank at the
// end of "Pale green " is part of what callers get.
TEST(ColourPopupModel, TableHoldsFortyNamedColoursInCellOrder)
{
    const auto& t = ColourTable();
    struct Case
    {
        int index;
        COLORREF colour;
        const char* name;
    };
    const Case cases[] = {
        {0, RGB(0, 0, 0), "Black"},
        {9, RGB(255, 104, 32), "Orange"},
        {23, RGB(127, 127, 127), "Grey - 50"},
        {35, RGB(152, 251, 152), "Pale green "},
        {39, RGB(255, 255, 255), "White"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(t[c.index].colour, c.colour) << c.index;
        EXPECT_STREQ(t[c.index].name, c.name) << c.index;
    }
}

// A colour outside the table falls to the custom box and CLR_DEFAULT to the default box, but only
// if that box exists; otherwise the answer is NoCell.
TEST(ColourPopupModel, ChosenCellForTheOpeningColour)
{
    const Boxes both{true, true}, none{false, false};
    struct Case
    {
        Boxes boxes;
        COLORREF colour;
        int chosen;
    };
    const Case cases[] = {
        {both, CLR_DEFAULT, DefaultBox},
        {none, CLR_DEFAULT, NoCell},
        {both, RGB(255, 0, 0), 16},
        {both, RGB(1, 2, 3), CustomBox},
        {Boxes{true, false}, RGB(1, 2, 3), NoCell},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChosenCellFor(c.boxes, c.colour), c.chosen) << std::hex << c.colour;
}

// Row 2, column 3 gives 2 * 8 + 3 = 19. A box is named by passing its constant as either row or
// column, and counts only if present. Row 5 and column 8 are the first ones outside the grid.
TEST(ColourPopupModel, IndexAtRowAndColumn)
{
    const Boxes both{true, true}, none{false, false};
    EXPECT_EQ(IndexAt(both, 2, 3), 19);
    EXPECT_EQ(IndexAt(both, CustomBox, 0), CustomBox);
    EXPECT_EQ(IndexAt(both, 0, DefaultBox), DefaultBox);
    EXPECT_EQ(IndexAt(none, CustomBox, 0), NoCell);
    EXPECT_EQ(IndexAt(both, 5, 0), NoCell);
    EXPECT_EQ(IndexAt(both, 0, 8), NoCell);
    EXPECT_EQ(IndexAt(both, -1, 0), NoCell);
}

// The boxes and cells form a ring: default box, cells 0 to 39, custom box, and round again, with a
// missing box left out. Down from 35 would be 43, past the end, so it goes to the custom box, else
// the default box, else cell 0. Up from 3 would be -5 and goes to the default box, else the custom
// box, else 39. Leaving the grid vertically loses the column.
TEST(ColourPopupModel, ArrowKeysMoveTheHighlight)
{
    const Boxes both{true, true}, onlyDefault{true, false}, onlyCustom{false, true}, none{false, false};
    struct Case
    {
        Boxes boxes;
        int from;
        Arrow key;
        int to;
    };
    const Case cases[] = {
        // Down
        {both, DefaultBox, Arrow::Down, 0},
        {both, CustomBox, Arrow::Down, DefaultBox},
        {onlyCustom, CustomBox, Arrow::Down, 0},
        {both, 3, Arrow::Down, 11},
        {both, 35, Arrow::Down, CustomBox},
        {onlyDefault, 35, Arrow::Down, DefaultBox},
        {none, 35, Arrow::Down, 0},
        // Up
        {both, DefaultBox, Arrow::Up, CustomBox},
        {onlyDefault, DefaultBox, Arrow::Up, 39},
        {both, CustomBox, Arrow::Up, 39},
        {both, 11, Arrow::Up, 3},
        {both, 3, Arrow::Up, DefaultBox},
        {onlyCustom, 3, Arrow::Up, CustomBox},
        {none, 3, Arrow::Up, 39},
        // Right
        {both, DefaultBox, Arrow::Right, 0},
        {both, CustomBox, Arrow::Right, DefaultBox},
        {onlyCustom, CustomBox, Arrow::Right, 0},
        {both, 7, Arrow::Right, 8},
        {both, 39, Arrow::Right, CustomBox},
        {onlyDefault, 39, Arrow::Right, DefaultBox},
        {none, 39, Arrow::Right, 0},
        // Left
        {both, DefaultBox, Arrow::Left, CustomBox},
        {onlyDefault, DefaultBox, Arrow::Left, 39},
        {both, CustomBox, Arrow::Left, 39},
        {both, 8, Arrow::Left, 7},
        {both, 0, Arrow::Left, DefaultBox},
        {onlyCustom, 0, Arrow::Left, CustomBox},
        {none, 0, Arrow::Left, 39},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Navigate(c.boxes, c.from, c.key), c.to)
            << "from " << c.from << " key " << int(c.key) << " boxes " << c.boxes.hasDefault
            << c.boxes.hasCustom;
}

// Cell 9 is row 1, column 1, so one cell of 18 and the margin of 2 put its left edge at 20. The
// default box adds its height of 20 and a further margin, giving a top of 42. With a height of 0
// that further margin goes as well, and the top is 20.
TEST(ColourPopupModel, CellsSitBelowTheDefaultBox)
{
    const RECT r = CellRect(9, 18, 2, 20);
    EXPECT_EQ(r.left, 18 + 2);
    EXPECT_EQ(r.top, 18 + 2 + 20 + 2);
    EXPECT_EQ(r.right - r.left, 18);
    const RECT noDefault = CellRect(9, 18, 2, 0);
    EXPECT_EQ(noDefault.top, 18 + 2);
}

// Sideways the window moves just far enough: a right edge at 850 shifts it by 50, a left edge at
// -30 by 30. At the bottom it jumps over the picker instead: 150 for its own height plus 20 for
// the picker takes the top from 500 to 330. The size stays the same in all cases.
TEST(ColourPopupModel, PopupStaysOnTheScreen)
{
    struct Case
    {
        RECT window;
        RECT expected;
    };
    // Screen 800 x 600, picker 20 pixels high; the popup is 100 x 150.
    const Case cases[] = {
        {{10, 100, 110, 250}, {10, 100, 110, 250}},
        {{750, 100, 850, 250}, {700, 100, 800, 250}},
        {{-30, 100, 70, 250}, {0, 100, 100, 250}},
        {{10, 500, 110, 650}, {10, 330, 110, 480}},
    };
    for (const Case& c : cases)
    {
        const RECT r = KeepOnScreen(c.window, 800, 600, 20);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

// Each case starts from a fresh picker set to red and opened by a click. Cancelling after a
// tracked change goes back to red with codes 3 and 5, without another code 1 for the return.
TEST(ColourPickerLogic, NotificationSequences)
{
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    struct Step
    {
        unsigned message;
        COLORREF colour;
        // The codes this one message must return, in order. An empty list means that the owner
        // hears nothing, as when red is chosen again.
        std::vector<int> codes;
        COLORREF after;
    };
    struct Case
    {
        const char* what;
        bool track;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"pick a new colour", false, {{SelEndOkMessage, blue, {3, 4, 1}, blue}}},
        {"pick the colour already set", false, {{SelEndOkMessage, red, {}, red}}},
        {"cancel restores the initial colour",
         true,
         {{SelChangeMessage, blue, {1}, blue}, {SelEndCancelMessage, red, {3, 5}, red}}},
        {"moving without tracking sends nothing",
         false,
         {{SelChangeMessage, blue, {}, red}, {SelChangeMessage, CLR_DEFAULT, {}, red}}},
        {"moving with tracking sends code 1 per cell",
         true,
         {{SelChangeMessage, blue, {1}, blue}, {SelChangeMessage, CLR_DEFAULT, {1}, CLR_DEFAULT}}},
        {"Automatic", false, {{SelEndOkMessage, CLR_DEFAULT, {3, 4, 1}, CLR_DEFAULT}}},
    };
    for (const Case& c : cases)
    {
        ColourPickerLogic picker;
        picker.colour = red;
        picker.trackSelection = c.track;
        EXPECT_EQ(picker.OnClick(), std::vector<int>{ColourPickerLogic::DropDown}) << c.what;
        EXPECT_TRUE(picker.active);
        for (const Step& s : c.steps)
        {
            EXPECT_EQ(picker.OnPopupMessage(s.message, s.colour), s.codes) << c.what;
            EXPECT_EQ(picker.colour, s.after) << c.what;
        }
        // A highlight change leaves the popup open, so the flag is checked only for sequences that
        // end in a choice or a cancel. Choosing the colour already set must clear it too, though
        // it returns no codes.
        if (c.steps.back().message != SelChangeMessage)
        {
            EXPECT_FALSE(picker.active) << c.what;
        }
    }
}
