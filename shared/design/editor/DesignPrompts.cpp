/*
 * Looks up the status-bar text and tool tip of a command id in a constant table. The table covers
 * more commands than DesignEditorMenu shows, and leaves out the menu's ids from 57632 up, such as
 * Undo and Exit. For those, as for any unknown id, the caller gets a prompt with two empty strings
 * and no error.
 */
#include "shared/design/editor/DesignPrompts.h"

namespace
{
// Holds bare literals instead of QString, so that the whole table can be constexpr and needs no
// construction at program start.
struct Entry
{
    unsigned id;
    const char* status;
    const char* tip;
};

// The entries are grouped by subject and not sorted by id, so a binary search would not work on
// them. Each id occurs once; of two entries with the same id the lookup would only ever find the
// first. The texts are read as Latin-1, so characters outside that set would come out wrong.
constexpr Entry kPrompts[] = {
    {33605, "Create a new template design", "New"},
    {33606, "Open an existing template design", "Open"},
    {33607, "Save the template design", "Save"},
    {33608, "Save the template design under a new name", "Save As"},
    {33661, "Close the current file and compact it", "Close/Compact"},
    {33645, "Setup designer options", "Designer Options"},
    {33623, "Edit file properties", "File Properties"},
    {33619, "Set different versions depending on the orientation of the source image",
     "Different Orientation Versions"},
    {33620, "Discard the different versions depending on the orientation of the source image",
     "Same Orientation Version"},
    {33621, "Open the version used for horizontal source images", "Horizontal Version"},
    {33622, "Open the version used for vertical source images", "Vertical Version"},
    {33658, "Open the normal version used for printing", "Printable Version"},
    {34901, "Make a version for displaying in print queue", "Make Preview Version"},
    {34902, "Discard version displayed in print queue", "Discard Preview Version"},
    {34903, "Open the version displayed in print queue", "Printable Version"},
    {34905, "Make a version for displaying to customers", "Make Customer Version"},
    {34906, "Discard version displayed to customers", "Discard Customer Version"},
    {34907, "Open the version displayed to customers", "Customer Version"},
    {33612, "Insert a hole for an image", "Hole"},
    {33609, "Insert a graphic from a picture file", "Graphic"},
    {33610, "Insert a text", "Text"},
    {33652, "Insert a curved text", "Curved Text"},
    {33611, "Insert a barcode", "Barcode"},
    {33657, "Insert a two-dimensional barcode", "2D Barcode"},
    {33613, "Insert a labeled image", "Labeled Image"},
    {33653, "Insert a fill", "Fill"},
    {33660, "Add an area for another page", "Add Page"},
    {33643, "Show or hide the rulers", "Show Rulers"},
    {33644, "Show or hide the cut marks", "Show Cut Marks"},
    {33641, "Show or hide the grid", "Show Grid"},
    {33642, "Snap elements to the grid", "Snap to Grid"},
    {33631, "Edit layout cut marks", "Edit Cut Marks"},
    {33617, "Move the selected elements one step up", "Move Up"},
    {33616, "Move the selected elements one step down", "Move Down"},
    {33615, "Move the selected elements to the top", "Move to Top"},
    {33614, "Move the selected elements to the bottom", "Move to Bottom"},
    {33664, "Align the selected elements at their left edges", "Align Left"},
    {33668, "Centre the selected elements vertically", "Centre Vertically"},
    {33665, "Align the selected elements at their right edges", "Align Right"},
    {33666, "Align the selected elements at their top edges", "Align Top"},
    {33669, "Centre the selected elements horizontally", "Centre Horizontally"},
    {33667, "Align the selected elements at their bottom edges", "Align Bottom"},
    {33670, "Give the selected elements the same width", "Same Width"},
    {33671, "Give the selected elements the same height", "Same Height"},
    {33672, "Give the selected elements the same size", "Same Size"},
    {33673, "Give the selected elements the same angle", "Same Angle"},
    {33633, "Set the mask of the selected picture", "Set Mask"},
    {33628, "Fill the frame with the image, cutting off what overhangs", "Fill"},
    {33629, "Fit the whole image into the frame", "Fit"},
    {33630, "Stretch the image to the frame", "Stretch"},
    {33636, "Edit the attributes of the selected element", "Object Attributes"},
    {34720, "Set the effects of the selected element", "Set Effects"},
    {34721, "Copy the effects of the selected element", "Copy Effects"},
    {34722, "Paste the copied effects onto the selected elements", "Paste Effects"},
};
} // namespace

// Builds fresh strings on each call, so the result is the caller's own. For 33661 it returns
// "Close the current file and compact it" as the status and "Close/Compact" as the tip.
DesignPrompt DesignCommandPrompt(unsigned id)
{
    // A linear scan is enough for a table of this length.
    for (const Entry& entry : kPrompts)
    {
        if (entry.id == id)
            return {QString::fromLatin1(entry.status), QString::fromLatin1(entry.tip)};
    }
    // Value initialization leaves both strings empty, so a caller can test for an unknown command
    // with isEmpty.
    return {};
}
