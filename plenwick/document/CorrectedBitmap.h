// The full picture of an image prepared for output, the same in both back ends: its fine
// rotation, its chroma key and its colour correction, applied to the picture in place.
#pragma once

#include "platform/engine/IBitmap.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ColorCorrect.h"

#include <QByteArray>

#include <functional>

/// The fill colour of the outside keyer for a settings text (0x00BBGGRR); false when there is
/// no keyer, and the caller's fill then stays as it was.
using KeyerFillFunction = std::function<bool(const QByteArray& settings, jvxImage::COLORREF& fill)>;

/// The outside keyer's background colour for a settings text; false when no keyer can be made
/// or it gives no colour.
bool KeyerBackgroundColor(const QByteArray& settings, jvxImage::COLORREF& fill);

/// In this order, on `bitmap` in place:
/// 1. a fine rotation of `rotation` tenths of a degree (when not 0): with the outside keyer's key
///    on and a bitmap that turns with a fill, the corners get the keyer's fill colour (white
///    when `fill` gives none), otherwise the engine's plain turn;
/// 2. the chroma key when it is on: the outside keyer's settings (when the bitmap takes them),
///    then its protect and garbage samples, turned with the picture; or, for the hue keyer with
///    a screen colour, the engine's hue key;
/// 3. the colour correction when it is not neutral: the tone curves, then (saturation set and a
///    bitmap that adjusts saturation) the saturation factor.
/// False when a rotation or keying step failed: the picture is then not to be used. A failed
/// saturation step raises _com_error.
bool ApplyOutputCorrections(jvxImage::IBitmap* bitmap, const ChromaKey& key, int rotation,
                            const ColorCorrect& correction,
                            const KeyerFillFunction& fill = KeyerBackgroundColor);
