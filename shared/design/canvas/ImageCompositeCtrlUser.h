// CImageCompositeCtrlUser: the owner of a composite canvas hears everything that happens in it
// through these calls, on the user-interface thread, from inside the canvas's handlers.
#pragma once

#include "platform/com/Variant.h"
#include "platform/win/Types.h"

class CImageCompositeCtrlUser
{
public:
    virtual ~CImageCompositeCtrlUser() = default;

    /// Every left-button press, right after the canvas captured the mouse.
    virtual void OnMouseCaptured() = 0;
    /// A left-button double click; the canvas does nothing else with it.
    virtual void OnDblClick() = 0;
    /// In insert mode, when a press started the insert rectangle.
    virtual void OnBeginInsertRect() = 0;
    /// After each mouse move that changed the insert rectangle.
    virtual void OnTrackInsertRect() = 0;
    /// When the insert rectangle ended; GetInsertFrame gives it in layout units.
    virtual void OnEndInsertRect() = 0;
    /// After the selection changed or was re-resolved; GetSelection gives it.
    virtual void OnChanged() = 0;
    /// Before an element frame is written during a move, resize or nudge: the frame travels in
    /// `frame` (48 bytes, FrameToVariant) and what the owner leaves there is written. `kind` is 9
    /// for moves and keyboard nudges, 1 to 8 the handle of a mouse resize.
    virtual void OnAdjustFrame(VARIANT* frame, USHORT kind) = 0;
    /// After every change of the layout (by the canvas or reported by the engine).
    virtual void OnModified() = 0;
    /// A press started a move or resize of the selection.
    virtual void OnBeginBatch() = 0;
    /// That move or resize ended.
    virtual void OnEndBatch() = 0;
};
