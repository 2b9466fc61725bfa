// The bitmap button's pictures that need no window: the pictures derived from the in picture,
// the monochrome mask and the choice of picture slot for a state.
#pragma once

#include "platform/win/Color.h"

#include <QImage>

namespace ButtonST
{

/// Picture slots.
enum Slot
{
    SlotIn = 0,
    SlotOut = 1,
    SlotDisabled = 2,
    SlotTicked = 3
};

/// How a picture is derived from the in picture; the numbers of Darker and Grey are the out
/// ids that ask for them.
enum class Derived
{
    Darker = -3,
    Grey = -2,
    LightGrey = 0
};

/// One pixel of a derived picture (each channel truncated to a whole value).
COLORREF DerivePixel(COLORREF pixel, Derived kind);

/// A copy of `picture` with every pixel derived, pixels of the transparent colour unchanged.
QImage DerivePicture(const QImage& picture, COLORREF transparent, Derived kind);

/// The mask of a picture: white where the picture has the transparent colour, else black.
QImage MakeMask(const QImage& picture, COLORREF transparent);

/// The picture with its transparent pixels turned black, ready for drawing over the mask.
QImage BlackenTransparent(const QImage& picture, COLORREF transparent);

/// The state the slot choice depends on.
struct SlotState
{
    bool disabled = false;
    bool showDisabledPicture = true;
    bool isCheckBox = false;
    bool ticked = false;
    bool pressed = false;
    bool hovered = false;
    bool hasOutPicture = false;
    bool hasTickedPicture = false;
};

/// The picture slot drawn for a state.
Slot ChooseSlot(const SlotState& state);

} // namespace ButtonST
