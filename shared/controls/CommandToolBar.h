// Tool bars of picture buttons with tool tips that carry out commands by their ids, and the cell views' tool
// bar.
#pragma once

#include "shared/controls/CommandPictures.h"

#include "platform/win/Types.h"

#include <QString>

#include <functional>
#include <span>

class QToolBar;
class QWidget;

/// One button of a command tool bar; a null text stands for a separator.
struct ToolBarButton
{
    UINT id;
    const char* text;
    /// The button's picture; None takes the picture of the command id.
    CommandPicture picture = CommandPicture::None;
};

/// Adds `buttons` to `bar` in order: each an action named "command<id>" with the button's
/// picture, its text as text and tool tip, whose trigger calls `run(id)`; a separator for a
/// button without text.
void AddToolBarButtons(QToolBar& bar, std::span<const ToolBarButton> buttons,
                       const std::function<void(UINT)>& run);

/// The commands of a cell view's tool bar, each view with its own ids.
struct CellViewToolBarCommands
{
    UINT arrangeOff;
    UINT arrangeOn;
    UINT cellSize;
    UINT lockCellSize;
};

/// The cell view's tool bar (539), a child of `parent` named `objectName` with 12 x 12 icons:
/// "One cell", "Grid of cells", a separator, "Cell size" and "Lock cell size". A button calls
/// `run` with its command; what `run` throws is reported (ReportCurrentException).
QToolBar* CreateCellViewToolBar(QWidget* parent, const QString& objectName,
                                const CellViewToolBarCommands& commands, std::function<void(UINT)> run);
