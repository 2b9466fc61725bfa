/*
 * Checks how a button's pictures are derived from one source picture and which of them is drawn in
 * a given state. Single colours are checked first, with worked values; whole pictures are then
 * compared against those same pixel results, so a wrong formula shows up in the first test and
 * wrong handling of transparency in the second. The choice of slot is a plain function of a state
 * record and needs no window.
 */
#include "shared/controls/ButtonSTPictures.h"

#include <gtest/gtest.h>

using namespace ButtonST;

TEST(ButtonSTPictures, DerivedPixels)
{
    struct Case
    {
        COLORREF in;
        Derived kind;
        COLORREF out;
    };
    // Fractions are cut off, not rounded: three quarters of 3 is 2.25 and gives 2, three quarters
    // of 255 is 191.25 and gives 191, and 156.75 gives 156.
    const Case cases[] = {
        {RGB(200, 100, 3), Derived::Darker, RGB(150, 75, 2)},
        {RGB(255, 255, 255), Derived::Darker, RGB(191, 191, 191)},
        // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2
        {RGB(200, 100, 50), Derived::Grey, RGB(124, 124, 124)},
        {RGB(255, 0, 0), Derived::Grey, RGB(76, 76, 76)},
        // L = 124: (255 - 124) * 0.25 + 124 = 156.75
        {RGB(200, 100, 50), Derived::LightGrey, RGB(156, 156, 156)},
        {RGB(0, 0, 0), Derived::LightGrey, RGB(63, 63, 63)},
        {RGB(255, 255, 255), Derived::LightGrey, RGB(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DerivePixel(c.in, c.kind), c.out) << std::hex << c.in << " kind " << int(c.kind);
}

TEST(ButtonSTPictures, TransparentPixelsStayAndMaskShowsThem)
{
    // A COLORREF keeps red in the low byte, a QRgb keeps blue there. Red and blue differ by one in
    // this colour, so a conversion that swaps them would no longer match the transparent pixel.
    const COLORREF transparent = 0xFE00FF; // RGB(255, 0, 254)
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 254));
    picture.setPixel(1, 0, qRgb(200, 100, 50));
    for (Derived kind : {Derived::Darker, Derived::Grey, Derived::LightGrey})
    {
        const QImage d = DerivePicture(picture, transparent, kind);
        // The mask drops the alpha byte, which is not part of the comparison.
        EXPECT_EQ(d.pixel(0, 0) & 0xFFFFFF, qRgb(255, 0, 254) & 0xFFFFFF);
        const COLORREF expected = DerivePixel(RGB(200, 100, 50), kind);
        EXPECT_EQ(d.pixel(1, 0) & 0xFFFFFF,
                  qRgb(GetRValue(expected), GetGValue(expected), GetBValue(expected)) & 0xFFFFFF);
    }
    const QImage mask = MakeMask(picture, transparent);
    EXPECT_EQ(mask.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(mask.pixel(1, 0) & 0xFFFFFF, 0u);
    const QImage black = BlackenTransparent(picture, transparent);
    EXPECT_EQ(black.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(black.pixel(1, 0), picture.pixel(1, 0));
}

TEST(ButtonSTPictures, SlotForState)
{
    struct Case
    {
        const char* what;
        SlotState state;
        Slot slot;
    };
    // The other states are copies of this one, so each differs from it just in the fields set
    // below. A check box does not change picture while pressed, and a tick without a picture of
    // its own falls back to the out picture.
    SlotState grey; // out picture -2: grey at rest, colour under the mouse or pressed
    grey.hasOutPicture = true;
    SlotState hovered = grey, pressed = grey, disabled = grey, disabledHidden = grey;
    hovered.hovered = true;
    pressed.pressed = true;
    disabled.disabled = true;
    disabledHidden.disabled = true;
    disabledHidden.showDisabledPicture = false;
    SlotState tickedBox = grey, tickedNoPicture = grey, pressedBox = grey;
    tickedBox.isCheckBox = tickedNoPicture.isCheckBox = pressedBox.isCheckBox = true;
    tickedBox.ticked = tickedNoPicture.ticked = true;
    tickedBox.hasTickedPicture = true;
    pressedBox.pressed = true;
    const Case cases[] = {
        {"at rest", grey, SlotOut},
        {"hovered", hovered, SlotIn},
        {"pressed", pressed, SlotIn},
        {"disabled", disabled, SlotDisabled},
        {"disabled without its picture shown", disabledHidden, SlotOut},
        {"ticked check box", tickedBox, SlotTicked},
        {"ticked without a ticked picture", tickedNoPicture, SlotOut},
        {"pressed check box at rest", pressedBox, SlotOut},
        {"no out picture", SlotState{}, SlotIn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSlot(c.state), c.slot) << c.what;
}
