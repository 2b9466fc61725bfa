// What the editor's tests share: layouts of plain picture elements told apart by their flags.
#pragma once

#include "shared/design/editor/DesignImageView.h"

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

/// The insert dialogs answered OK with what a user would type into them: "Text" for a text, a
/// Code 128 "12345678" for a barcode, a QR code "Plenwick" for a 2D barcode; other kinds as they
/// come. Installed as the view's dialog runner until ResetInsertDialogs.
void AcceptInsertDialogs();
void ResetInsertDialogs();
