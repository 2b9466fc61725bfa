/*
 * Builds what the main window needs for its commands: the menu, the key table and the status-bar
 * texts. The three functions keep no state and are tied together only by the numeric command ids,
 * which must agree with each other and with the ids in DesignerCommandId. The menu itself comes
 * from the shared design editor, while the keys and prompts are listed here, so a changed id has
 * to be followed in both tables.
 */
#include "designer/DesignerMenu.h"

#include "shared/design/editor/DesignMenu.h"

#include <iterator>

namespace
{
struct Prompt
{
    UINT id;
    const char* text;
};

// Order does not matter to the lookup, but each id should occur once, since only the first match
// is returned. The texts are decoded as Latin-1, so they must stay within that character set.
constexpr Prompt kPrompts[] = {
    {33605, "Create new file"},
    {33606, "Open existing file"},
    {33607, "Save file"},
    {33608, "Save file as"},
    {33661, "Close the current file and compact it"},
    {33645, "Setup designer options"},
    {57665, "Quit the application"},
    {57643, "Undo the last action"},
    {57644, "Redo the previously undone action"},
    {57635, "Cut the selection and put it on the Clipboard"},
    {57634, "Copy the selection and put it on the Clipboard"},
    {57637, "Insert Clipboard contents"},
    {57632, "Erase the selection"},
    {33612, "Add a hole object"},
    {33609, "Add a graphic object"},
    {33610, "Add a text object"},
    {33652, "Add a curved text object"},
    {33611, "Add a barcode object"},
    {33657, "Add a 2D barcode object"},
    {33613, "Add a labeled image object"},
    {33653, "Add a fill object"},
    {34720, "Set effect(s) for the selected object(s)"},
    {34721, "Copy effects from the selected object"},
    {34722, "Paste effects into the selected object(s)"},
    {33643, "Show the layout rulers"},
    {33644, "Show the layout's cut marks"},
    {33641, "Show the layout grid"},
    {33642, "Snap to grid"},
    {33617, "Move selected object(s) up one"},
    {33616, "Move selected object(s) down one"},
    {33615, "Move selected object(s) to top"},
    {33614, "Move selected object(s) to bottom"},
    {33664, "Left align selected objects"},
    {33668, "Center align selected objects vertically"},
    {33665, "Right align selected objects"},
    {33666, "Top align selected objects"},
    {33669, "Center align selected objects horizontally"},
    {33667, "Bottom align selected objects"},
    {33670, "Set the same width for all selected objects"},
    {33671, "Set the same height for all selected objects"},
    {33672, "Set the same size for all selected objects"},
    {33673, "Set the same angle for all selected objects"},
    {33633, "Set mask for selected object"},
    {33628, "Set image fill to fill the area"},
    {33629, "Set image fill to fit in area"},
    {33630, "Set image fill to stretch in area"},
};
} // namespace

std::vector<MenuItem> DesignerMenu()
{
    return DesignEditorMenu({QStringLiteral("&Curved Text"), true});
}

std::vector<ACCEL> DesignerAccelerators()
{
    // Letter keys need no constant here, because the virtual-key code of a letter equals its
    // upper-case ASCII code.
    constexpr WORD VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_DELETE = 0x2E;
    // FVIRTKEY makes the key value a virtual-key code instead of a character code.
    constexpr BYTE CT = FVIRTKEY | FCONTROL, CS = FVIRTKEY | FCONTROL | FSHIFT;
    // Modifiers are part of each binding: Ctrl+Z is undo (57643), while Ctrl+Shift+Z is redo
    // (57644), the same command as Ctrl+Y.
    return {
        {CT, 'N', 33605},     {CT, 'O', 33606},
        {CT, 'S', 33607},     {CT, 'Z', 57643},
        {CT, 'Y', 57644},     {CS, 'Z', 57644},
        {CT, 'X', 57635},     {CT, 'C', 57634},
        {CT, 'V', 57637},     {FVIRTKEY, VK_DELETE, 57632},
        {CT, 'E', 34720},     {FVIRTKEY | FSHIFT | FALT, 'E', 34721},
        {CS, 'E', 34722},     {CS, VK_PRIOR, 33617},
        {CS, VK_NEXT, 33616}, {CS, VK_HOME, 33615},
        {CS, VK_END, 33614},  {CS, 'L', 33664},
        {CS, 'Y', 33668},     {CS, 'R', 33665},
        {CS, 'T', 33666},     {CS, 'X', 33669},
        {CS, 'B', 33667},     {CS, 'W', 33670},
        {CS, 'H', 33671},     {CS, 'S', 33672},
        {CS, 'A', 33673},
    };
}

QString DesignerCommandPrompt(UINT id)
{
    // A linear scan is enough for so short a table; 33607, for instance, stops at the third entry
    // and gives "Save file".
    for (const Prompt& prompt : kPrompts)
        if (prompt.id == id)
            return QString::fromLatin1(prompt.text);
    return QString();
}
