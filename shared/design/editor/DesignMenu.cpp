/*
 * Builds the menu bar as a plain tree of MenuItem values: popups that hold commands, separators
 * and further popups. The Edit popup is put together first, because its content depends on the
 * options, and is then moved into the tree between File and Layout. Nothing is executed or enabled
 * here; a command is only its id and caption, and most of the ids are also keys of
 * DesignCommandPrompt.
 */
#include "shared/design/editor/DesignMenu.h"

namespace
{
// Takes the caption as Latin-1 text, where "&" marks the mnemonic and a tab parts the name from
// the shortcut. The shortcut is caption text only, so a change of key has to be made wherever the
// key is handled too.
MenuItem Item(UINT id, const char* text)
{
    return MenuItem::Command(id, QString::fromLatin1(text));
}
} // namespace

std::vector<MenuItem> DesignEditorMenu(const DesignMenuOptions& options)
{
    // One separator value serves for the whole tree, since each initializer list takes a copy of
    // it.
    const MenuItem separator = MenuItem::Separator();
    // A named vector rather than a nested list, so that the effects popup can still be appended.
    // The curved text entry bypasses Item because its caption is already a QString from the
    // options.
    std::vector<MenuItem> edit = {
        Item(57643, "&Undo\tCtrl+Z"),
        Item(57644, "&Redo\tCtrl+Y"),
        separator,
        Item(57635, "Cu&t\tCtrl+X"),
        Item(57634, "&Copy\tCtrl+C"),
        Item(57637, "&Paste\tCtrl+V"),
        separator,
        Item(57632, "&Delete\tDel"),
        separator,
        MenuItem::Popup(QStringLiteral("&Insert object"),
                        {Item(33612, "&Hole (for image)"), Item(33609, "&Graphic"), Item(33610, "&Text"),
                         MenuItem::Command(33652, options.curvedText), Item(33611, "&Barcode"),
                         Item(33657, "&2D Barcode"), Item(33613, "&Labeled image"), Item(33653, "&Fill")}),
    };
    // Must run before the return below, which moves the vector away.
    if (options.effectsPopup)
        edit.push_back(MenuItem::Popup(QStringLiteral("Object &effects"),
                                       {Item(34720, "&Set ...\tCtrl+E"), Item(34721, "&Copy\tShift+Alt+E"),
                                        Item(34722, "&Paste\tShift+Ctrl+E")}));
    return {
        MenuItem::Popup(QStringLiteral("&File"),
                        {Item(33605, "&New\tCtrl+N"), Item(33606, "&Open\tCtrl+O"),
                         Item(33607, "&Save\tCtrl+S"), Item(33608, "Save &As ..."),
                         // The empty accelerator text keeps Qt from eliding the caption to
                         // "Close ...compact" when it is the widest of the menu.
                         Item(33661, "Close && &compact\t"), separator, Item(33645, "Options ..."), separator,
                         Item(57665, "E&xit")}),
        MenuItem::Popup(QStringLiteral("&Edit"), std::move(edit)),
        MenuItem::Popup(
            QStringLiteral("&Layout"),
            {Item(33643, "Show &Rulers"), Item(33644, "Show &Cut Marks"), Item(33641, "Show &Grid"),
             Item(33642, "&Snap to Grid"), separator,
             MenuItem::Popup(QStringLiteral("&Move"),
                             {Item(33617, "&Up\tShift+Ctrl+PgUp"), Item(33616, "&Down\tShift+Ctrl+PgDn"),
                              Item(33615, "To &Top\tShift+Ctrl+Home"),
                              Item(33614, "To &Bottom\tShift+Ctrl+End")}),
             MenuItem::Popup(
                 QStringLiteral("&Align"),
                 {Item(33664, "&Left\tShift+Ctrl+L"), Item(33668, "Centered &vertically\tShift+Ctrl+Y"),
                  Item(33665, "&Right\tShift+Ctrl+R"), Item(33666, "&Top\tShift+Ctrl+T"),
                  Item(33669, "Centered &horizontally\tShift+Ctrl+X"), Item(33667, "&Bottom\tShift+Ctrl+B")}),
             MenuItem::Popup(QStringLiteral("Resi&ze"), {Item(33670, "Same &width\tShift+Ctrl+W"),
                                                         Item(33671, "Same &height\tShift+Ctrl+H"),
                                                         Item(33672, "Same &size\tShift+Ctrl+S"), separator,
                                                         Item(33673, "Same &angle\tShift+Ctrl+A")})}),
        MenuItem::Popup(QStringLiteral("&Image"), {Item(33633, "Set &Mask"), separator, Item(33628, "Fil&l"),
                                                   Item(33629, "Fi&t"), Item(33630, "&Stretch")}),
    };
}
