// What the canvas asks of a layout before it draws it through the screen's render device.
#pragma once

#include "platform/engine/IComposite.h"

/// True when an element of the layout (not of its nested layouts) has a drawn effect: its
/// drawing then reaches beyond the element's rectangle.
bool LayoutHasDrawnEffects(jvxImage::IComposite* layout);
