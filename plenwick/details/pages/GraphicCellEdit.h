// The graphic cells of the Details mode (the grid pages and the other-details list): the
// graphic a cell names is edited in the "Graphic value" dialog, and the result is stored in
// the job or the old graphic deleted.
#pragma once

#include <QString>

#include <functional>

class CGraphicDlg;
class CTheDocument;
class QWidget;

/// Runs the dialog modally: IDOK or IDCANCEL. The default is CGraphicDlg::DoModal; the tests
/// give one that works the dialog's own buttons.
using GraphicDialogRunner = std::function<int(CGraphicDlg& dialog)>;
void SetGraphicDialogRunner(GraphicDialogRunner runner);

/// The outcome of editing one graphic cell.
struct GraphicCellResult
{
    /// The user confirmed the dialog; nothing else is set otherwise.
    bool changed = false;
    /// The key to store in the cell (empty when the graphic was emptied).
    QString key;
    /// The text the cell shows: empty for no graphic, else the short form of its source.
    QString text;
};

/// Opens the graphic dialog on the graphic `key` names (none for an empty key), with the
/// window that had the focus given it back afterwards. On OK a graphic is stored in the job
/// with the dialog's reference text, and `store` puts the new key (empty for an emptied
/// graphic) into the cell's object. An emptied graphic is then deleted from the job unless a
/// detail value still names it (graphics are keyed by their content, so two objects showing
/// the same logo share one). The old graphic stays when replaced.
GraphicCellResult EditGraphicCell(CTheDocument& document, const QString& key, QWidget* parent,
                                  const std::function<void(const QString& key)>& store);

/// Whether a detail value of the job names the graphic: the job's, a folder's, a family's or a
/// subject's.
bool GraphicNamedInDetails(CTheDocument& document, const QString& key);
