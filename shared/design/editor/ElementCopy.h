// Independent copies of placed elements: an element together with its effects, copied through
// the engine's stream form so that nothing is shared with the original.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IComposite.h"

/// The element at `index` of `layout`, copied with its effect list; the copy's own effects are
/// given in `effects` (a new list holding copies). Throws _com_error on an engine failure.
ComPtr<IUnknown> CopyLayoutElement(jvxImage::IComposite* layout, LONG index,
                                   ComPtr<jvxImage::IEffects>* effects);
/// A copy of the element with its own flags, properties, geometry and fill mode that shows the
/// same picture object as the original (texts, holes and pictures of the engine's own kinds;
/// other kinds are copied whole). What the undo ring keeps: pictures are never changed in place
/// once placed (an edit puts an independent copy in their place), so a step costs in proportion
/// to the layout's element count, not to its pictures' sizes.
ComPtr<IUnknown> CopyElementSharingPicture(IUnknown* element);
/// Inserts `element` at the end of `layout` at `frame`, with the effects of `effects` (may be
/// null) added to its list. Throws _com_error on an engine failure.
void InsertElement(jvxImage::IComposite* layout, IUnknown* element, const jvxImage::TJvxFrame& frame,
                   jvxImage::IEffects* effects);
/// The index of the element in the layout (COM identity), or -1.
LONG IndexOfElement(jvxImage::IComposite* layout, IUnknown* element);
/// The element at the index (a new reference).
ComPtr<IUnknown> ItemOf(jvxImage::IComposite* layout, LONG index);
/// Moves the element at `from` to the place `to` in the stacking order, with its frame and effects.
void MoveElement(jvxImage::IComposite* layout, LONG from, LONG to);
