// The commands of the design view and the rules by which it enables and checks them.
#pragma once

#include "shared/design/canvas/DesignerSettings.h"
#include "shared/design/elements/DesignElementKinds.h"

#include <cstdint>

namespace DesignCmd
{
enum : unsigned
{
    SelectGraphic = 33609,
    InsertText = 33610,
    InsertBarcode = 33611,
    InsertHole = 33612,
    InsertLabeled = 33613,
    MoveToBottom = 33614,
    MoveToTop = 33615,
    MoveDown = 33616,
    MoveUp = 33617,
    ImageFill = 33628,
    ImageFit = 33629,
    ImageStretch = 33630,
    EditCutMarks = 33631,
    SetMask = 33633,
    ObjectAttributes = 33636,
    ShowGrid = 33641,
    SnapToGrid = 33642,
    ShowRulers = 33643,
    ShowCutMarks = 33644,
    InsertCurvedText = 33652,
    InsertFill = 33653,
    InsertBarcode2D = 33657,
    InsertPage = 33660,
    AlignLeft = 33664,
    AlignRight = 33665,
    AlignTop = 33666,
    AlignBottom = 33667,
    AlignCentreVertically = 33668,
    AlignCentreHorizontally = 33669,
    SameWidth = 33670,
    SameHeight = 33671,
    SameSize = 33672,
    SameAngle = 33673,
    SetEffects = 34720,
    CopyEffects = 34721,
    PasteEffects = 34722,
    EditDelete = 57632,
    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditUndo = 57643,
    EditRedo = 57644,
};
}

/// The tool of an insert command, or -1.
int InsertToolOf(unsigned command);

/// The kinds of elements the view tells apart.
enum class ElementKind
{
    None,
    Bitmap,
    Graphic,
    Text,
    CurvedText,
    Barcode,
    Barcode2D,
    Hole,
    Labeled,
    Fill,
    Page,
};

/// What the view knows when it asks for a command's state.
struct DesignViewState
{
    bool designOpen = false;
    bool hasLayout = false;
    bool allowsCutMarks = false;
    bool allowsHoles = false;
    bool abstract = false;
    int selected = 0;
    bool layoutSelected = false;
    /// The kind of the one selected element (None unless exactly one element is selected).
    ElementKind single = ElementKind::None;
    bool singleMaskable = false;
    int singleFill = 0; ///< 1 fit, 2 fill, 3 stretch
    int insertTool = 0;
    bool clipboardFull = false;
    bool canUndo = false;
    bool canRedo = false;
    bool canDeleteSelection = false;
    DesignerSettings options;
};

struct CommandState
{
    bool handled = false; ///< the command is one of the view's
    bool enabled = false;
    bool checked = false;
};

CommandState DesignViewCommandState(unsigned command, const DesignViewState& state);
