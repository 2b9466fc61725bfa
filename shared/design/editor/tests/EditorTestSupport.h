// What the editor's tests share: layouts of plain picture elements told apart by their flags.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IComposite.h"

#include <vector>

/// A layout of the size, with elements at the frames; element i has the flags 100 + i.
ComPtr<jvxImage::IComposite> MakeLayout(LONG units, double width, double height,
                                        const std::vector<jvxImage::TJvxFrame>& frames);
/// The flags of each element, in layout order.
std::vector<LONG> FlagsOf(jvxImage::IComposite* layout);
jvxImage::TJvxFrame FrameAt(jvxImage::IComposite* layout, LONG index);
ComPtr<IUnknown> ItemAt(jvxImage::IComposite* layout, LONG index);
void SetFlagsAt(jvxImage::IComposite* layout, LONG index, LONG flags);
