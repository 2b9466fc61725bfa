/*
 * Answers, from a snapshot of the view, whether a design command is handled, enabled and checked.
 * DesignViewCommandState keeps no state of its own: it derives a few selection tests, picks the
 * rule for the command and passes the result through State. InsertToolOf links insert commands to
 * tools, so that the active tool's command can be shown checked.
 */
#include "shared/design/editor/DesignCommands.h"

int InsertToolOf(unsigned command)
{
    switch (command)
    {
    case DesignCmd::SelectGraphic:
        return kToolGraphic;
    case DesignCmd::InsertText:
        return kToolText;
    case DesignCmd::InsertCurvedText:
        return kToolCurvedText;
    case DesignCmd::InsertBarcode:
        return kToolBarcode;
    case DesignCmd::InsertBarcode2D:
        return kToolBarcode2D;
    case DesignCmd::InsertHole:
        return kToolHole;
    case DesignCmd::InsertLabeled:
        return kToolLabeled;
    case DesignCmd::InsertFill:
        return kToolFill;
    case DesignCmd::InsertPage:
        return kToolPage;
    default:
        return -1;
    }
}

namespace
{
// A disabled command is never checked: with no layout, ShowGrid comes out unchecked even when the
// grid option is on.
CommandState State(bool enabled, bool checked = false)
{
    return {true, enabled, enabled && checked};
}

bool ImageElement(ElementKind kind)
{
    return kind == ElementKind::Bitmap || kind == ElementKind::Graphic || kind == ElementKind::Hole ||
           kind == ElementKind::Labeled;
}
} // namespace

CommandState DesignViewCommandState(unsigned command, const DesignViewState& s)
{
    // `one` looks only at the count, while `elements` and `several` also require that the layout
    // itself is not selected. Clipboard and ordering commands need the latter; the effects
    // commands go by the count.
    const bool one = s.selected == 1;
    const bool elements = s.selected >= 1 && !s.layoutSelected;
    const bool several = s.selected >= 2 && !s.layoutSelected;
    switch (command)
    {
    case DesignCmd::ShowRulers:
        return State(s.hasLayout, s.options.showRulers);
    case DesignCmd::ShowCutMarks:
        return State(s.hasLayout, s.options.showCutMarks);
    case DesignCmd::ShowGrid:
        return State(s.hasLayout, s.options.showGrid);
    case DesignCmd::SnapToGrid:
        return State(s.hasLayout, s.options.snapToGrid);
    case DesignCmd::EditCutMarks:
        return State(s.designOpen && s.allowsCutMarks);
    case DesignCmd::ImageFill:
    case DesignCmd::ImageFit:
    case DesignCmd::ImageStretch:
    {
        // These numbers must match singleFill, which does not follow the command order: fill is 2,
        // fit is 1, stretch is 3. An element with singleFill 1 therefore checks ImageFit only.
        const int mode = command == DesignCmd::ImageFill ? 2 : command == DesignCmd::ImageFit ? 1 : 3;
        return State(one && ImageElement(s.single), s.singleFill == mode);
    }
    case DesignCmd::ObjectAttributes:
        return State(s.designOpen && one &&
                     (s.single == ElementKind::Bitmap || s.single == ElementKind::Text ||
                      s.single == ElementKind::Barcode || s.single == ElementKind::Barcode2D ||
                      s.single == ElementKind::Labeled));
    case DesignCmd::SetMask:
        return State(one && (s.singleMaskable || s.single == ElementKind::Bitmap));
    case DesignCmd::SetEffects:
    case DesignCmd::CopyEffects:
        return State(s.designOpen && one);
    case DesignCmd::PasteEffects:
        return State(s.designOpen && s.selected >= 1);
    case DesignCmd::SelectGraphic:
    case DesignCmd::InsertText:
    case DesignCmd::InsertCurvedText:
    case DesignCmd::InsertFill:
    case DesignCmd::InsertPage:
    case DesignCmd::InsertLabeled:
        // Each command listed here needs its case in InsertToolOf; without one it would be
        // compared with -1 instead of its tool.
        return State(s.designOpen, s.insertTool == InsertToolOf(command));
    case DesignCmd::InsertBarcode:
    case DesignCmd::InsertBarcode2D:
        return State(s.designOpen && !s.abstract, s.insertTool == InsertToolOf(command));
    case DesignCmd::InsertHole:
        return State(s.designOpen && s.allowsHoles, s.insertTool == kToolHole);
    case DesignCmd::EditCut:
    case DesignCmd::EditCopy:
        return State(elements);
    case DesignCmd::EditPaste:
        return State(s.clipboardFull);
    case DesignCmd::EditDelete:
        return State(s.canDeleteSelection);
    case DesignCmd::EditUndo:
        return State(s.canUndo);
    case DesignCmd::EditRedo:
        return State(s.canRedo);
    case DesignCmd::MoveUp:
    case DesignCmd::MoveDown:
    case DesignCmd::MoveToTop:
    case DesignCmd::MoveToBottom:
        return State(elements);
    case DesignCmd::AlignLeft:
    case DesignCmd::AlignRight:
    case DesignCmd::AlignTop:
    case DesignCmd::AlignBottom:
    case DesignCmd::AlignCentreVertically:
    case DesignCmd::AlignCentreHorizontally:
    case DesignCmd::SameWidth:
    case DesignCmd::SameHeight:
    case DesignCmd::SameSize:
    case DesignCmd::SameAngle:
        return State(several);
    default:
        // `handled` stays false, which lets the caller tell a command foreign to the view from one
        // that is merely disabled.
        return {};
    }
}
