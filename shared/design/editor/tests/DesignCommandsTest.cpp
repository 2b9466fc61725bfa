/*
 * Checks, from a table, when the design view's commands are enabled and checked. Each row starts
 * from one common state, an open design with a single text selected, and alters just the fields
 * its rule depends on. The state is plain data, so no window or real design is needed. The row's
 * description is printed with a failure to identify the rule.
 */
#include "shared/design/editor/DesignCommands.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The baseline for the table. Fields not set here keep their defaults, which the rows rely on: the
// clipboard is empty, there is nothing to undo or redo, and cut marks are not allowed.
DesignViewState OpenWithOne(ElementKind kind)
{
    DesignViewState s;
    s.designOpen = s.hasLayout = true;
    s.allowsHoles = true;
    s.selected = 1;
    s.single = kind;
    return s;
}
} // namespace

TEST(DesignCommandsTest, EveryCommandFollowsItsRule)
{
    struct Case
    {
        const char* what;
        unsigned command;
        // Edits the baseline in place; an empty function tests the baseline itself. A row can also
        // replace the state altogether, as the first one does to get a view without a design.
        std::function<void(DesignViewState&)> set;
        bool enabled;
        bool checked;
    };
    // Many rules appear as a pair, one row on each side of the condition, such as cut marks with
    // and without the design's permission. When a rule changes, both rows need another look.
    const Case cases[] = {
        {"options need a layout and stay unchecked without one", DesignCmd::ShowRulers,
         [](DesignViewState& s) { s = DesignViewState{}; }, false, false},
        {"rulers checked from the option", DesignCmd::ShowRulers, [](DesignViewState&) {}, true, true},
        {"grid unchecked by default", DesignCmd::ShowGrid, [](DesignViewState&) {}, true, false},
        {"cut marks need a design that allows them", DesignCmd::EditCutMarks, [](DesignViewState&) {}, false,
         false},
        {"cut marks allowed", DesignCmd::EditCutMarks, [](DesignViewState& s) { s.allowsCutMarks = true; },
         true, false},
        {"fill on a hole, checked by its mode", DesignCmd::ImageFill,
         [](DesignViewState& s)
         {
             s.single = ElementKind::Hole;
             // Fill mode 2 belongs to the fill command, so that one is checked; the next row keeps
             // the same mode and expects fit to be enabled but unchecked.
             s.singleFill = 2;
         },
         true, true},
        {"fit on a hole in fill mode unchecked", DesignCmd::ImageFit,
         [](DesignViewState& s)
         {
             s.single = ElementKind::Hole;
             s.singleFill = 2;
         },
         true, false},
        {"stretch on a text disabled", DesignCmd::ImageStretch, [](DesignViewState&) {}, false, false},
        {"attributes of a text", DesignCmd::ObjectAttributes, [](DesignViewState&) {}, true, false},
        {"attributes of a hole disabled", DesignCmd::ObjectAttributes,
         [](DesignViewState& s) { s.single = ElementKind::Hole; }, false, false},
        {"attributes of curved text disabled", DesignCmd::ObjectAttributes,
         [](DesignViewState& s) { s.single = ElementKind::CurvedText; }, false, false},
        {"mask of a maskable element", DesignCmd::SetMask,
         [](DesignViewState& s) { s.singleMaskable = true; }, true, false},
        {"mask of a text", DesignCmd::SetMask, [](DesignViewState&) {}, false, false},
        {"set effects needs exactly one", DesignCmd::SetEffects, [](DesignViewState& s) { s.selected = 2; },
         false, false},
        {"paste effects on two", DesignCmd::PasteEffects, [](DesignViewState& s) { s.selected = 2; }, true,
         false},
        {"text tool checked while current", DesignCmd::InsertText,
         [](DesignViewState& s) { s.insertTool = 2; }, true, true},
        {"barcode disabled for abstract designs", DesignCmd::InsertBarcode,
         [](DesignViewState& s) { s.abstract = true; }, false, false},
        {"2D barcode for absolute designs", DesignCmd::InsertBarcode2D, [](DesignViewState&) {}, true, false},
        {"hole disabled where holes are not allowed", DesignCmd::InsertHole,
         [](DesignViewState& s) { s.allowsHoles = false; }, false, false},
        {"hole checked with tool 6", DesignCmd::InsertHole, [](DesignViewState& s) { s.insertTool = 6; },
         true, true},
        {"insert tools need a design", DesignCmd::InsertFill,
         [](DesignViewState& s) { s.designOpen = false; }, false, false},
        {"cut with the layout selected", DesignCmd::EditCut,
         [](DesignViewState& s) { s.layoutSelected = true; }, false, false},
        {"copy of one element", DesignCmd::EditCopy, [](DesignViewState&) {}, true, false},
        {"paste with an empty clipboard", DesignCmd::EditPaste, [](DesignViewState&) {}, false, false},
        {"paste with elements kept", DesignCmd::EditPaste, [](DesignViewState& s) { s.clipboardFull = true; },
         true, false},
        {"delete follows the canvas", DesignCmd::EditDelete,
         [](DesignViewState& s) { s.canDeleteSelection = true; }, true, false},
        {"undo at the oldest step", DesignCmd::EditUndo, [](DesignViewState&) {}, false, false},
        {"redo when a step is ahead", DesignCmd::EditRedo, [](DesignViewState& s) { s.canRedo = true; }, true,
         false},
        {"move up of one element", DesignCmd::MoveUp, [](DesignViewState&) {}, true, false},
        {"move up with the layout selected", DesignCmd::MoveToTop,
         [](DesignViewState& s)
         {
             // Two elements are selected so that the count can't be what disables the command; the
             // selected layout is the cause.
             s.selected = 2;
             s.layoutSelected = true;
         },
         false, false},
        {"align needs two", DesignCmd::AlignLeft, [](DesignViewState&) {}, false, false},
        {"align two", DesignCmd::AlignCentreHorizontally, [](DesignViewState& s) { s.selected = 2; }, true,
         false},
        {"same size with the layout among them", DesignCmd::SameSize,
         [](DesignViewState& s)
         {
             // Three elements are more than enough for same size, so the disabled result comes
             // from the layout being among them.
             s.selected = 3;
             s.layoutSelected = true;
         },
         false, false},
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, so that one row's changes can't leak into the next.
        DesignViewState s = OpenWithOne(ElementKind::Text);
        c.set(s);
        const CommandState state = DesignViewCommandState(c.command, s);
        // Handled is separate from enabled: a command that is greyed out must still be reported as
        // handled by the view.
        EXPECT_TRUE(state.handled) << c.what;
        EXPECT_EQ(state.enabled, c.enabled) << c.what;
        EXPECT_EQ(state.checked, c.checked) << c.what;
    }
    // A command outside the view's own set comes back as not handled, even with a design open and
    // an element selected, which a caller can tell apart from a disabled one.
    EXPECT_FALSE(DesignViewCommandState(33605, OpenWithOne(ElementKind::Text)).handled);
}
