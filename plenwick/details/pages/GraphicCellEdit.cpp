/*
 * Edits the graphic behind a cell and keeps the job's stored graphics in step with the detail
 * values. EditGraphicCell() loads the graphic, runs the dialog and then either stores a new
 * graphic or empties the cell. It knows nothing of the cell's owner: the caller's `store` function
 * writes the key. GraphicNamedInDetails() is the search that decides whether an emptied graphic
 * may go.
 */
#include "plenwick/details/pages/GraphicCellEdit.h"

#include "plenwick/details/pages/OtherDetailsView.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/TheDocument.h"
#include "shared/design/NamedGraphicValue.h"
#include "shared/design/dialogs/GraphicDlg.h"
#include "shared/foundation/UiServices.h"

#include <QApplication>
#include <QPointer>

namespace
{
// The runner lives in a function so that it is created at its first use, whichever caller comes
// first. While it is empty, the dialog runs itself.
GraphicDialogRunner& Runner()
{
    static GraphicDialogRunner runner;
    return runner;
}

// Only fields of the graphic type are collected, so a text value that happens to equal a graphic
// key does not count as a use.
QStringList GraphicKeys(const DetailsFields& fields)
{
    QStringList keys;
    for (int i = 0; i < fields.GetCount(); ++i)
    {
        if (fields.GetAt(i).type == DetailFieldGraphic)
            keys << fields.GetAt(i).key;
    }
    return keys;
}

bool Names(const DetailsValues& values, const QStringList& fieldKeys, const QString& key)
{
    for (const QString& field : fieldKeys)
    {
        if (VariantToText(values.GetValue(field)) == key)
            return true;
    }
    return false;
}
} // namespace

void SetGraphicDialogRunner(GraphicDialogRunner runner)
{
    Runner() = std::move(runner);
}

// Searches from the job's own details to the subjects and stops at the first hit. A kind of object
// without graphic fields is skipped before its objects are listed.
bool GraphicNamedInDetails(CTheDocument& document, const QString& key)
{
    if (key.isEmpty())
        return false;
    if (const QStringList fields = GraphicKeys(document.GetFileFields());
        !fields.isEmpty() && Names(document.GetFileDetails(), fields, key))
        return true;
    if (const QStringList fields = GraphicKeys(document.GetFolderFields()); !fields.isEmpty())
    {
        for (const ObjectID& folder : document.GetFolders())
        {
            if (Names(document.GetFolderDetails(folder), fields, key))
                return true;
        }
    }
    if (const QStringList fields = GraphicKeys(document.GetFamilyFields()); !fields.isEmpty())
    {
        for (const ObjectID& family : document.GetFamilies())
        {
            if (Names(document.GetFamilyDetails(family), fields, key))
                return true;
        }
    }
    if (const QStringList fields = GraphicKeys(document.GetSubjectFields()); !fields.isEmpty())
    {
        for (const ObjectID& subject : document.GetSubjects())
        {
            if (Names(document.GetSubjectDetails(subject), fields, key))
                return true;
        }
    }
    return false;
}

GraphicCellResult EditGraphicCell(CTheDocument& document, const QString& key, QWidget* parent,
                                  const std::function<void(const QString& key)>& store)
{
    GraphicCellResult result;
    NamedGraphicValue value;
    if (!key.isEmpty())
        value = NamedGraphicValue(document.GetGraphic(key, 0), document.GetGraphicSource(key),
                                  document.GetGraphicFilePath(key));
    CGraphicDlg dialog(value, parent);
    // The focused widget may be destroyed while the dialog is open; the guarded pointer is then
    // null and no focus is set.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int answer = Runner() ? Runner()(dialog) : dialog.DoModal();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    if (answer != IDOK)
        return result;
    // Redraws the area the dialog covered at once, before the storing work holds up the event
    // loop.
    if (parent)
        parent->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor takes the wait cursor away on both return paths below, and also if a call
    // throws.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    result.changed = true;
    if (dialog.IsEmpty())
    {
        // The cell must lose the key before the search below, or it would itself count as a user
        // of the graphic and the graphic would never be deleted.
        store(QString());
        // A database job keeps every graphic row (other sessions' designs may name it), so only
        // a job file looks for other users of the graphic.
        if (!key.isEmpty() &&
            (document.GetBackEndType() == BackEndDatabase || !GraphicNamedInDetails(document, key)))
            document.DeleteGraphic(key);
        return result;
    }
    const GraphicValue graphic = dialog.GetValue();
    const QString source = dialog.GetReference();
    result.key = document.AddGraphic(int(graphic.GetKind()), graphic.Bitmap(), graphic.Graphic().Get(),
                                     int(graphic.MaskColor()), graphic.Mask(), source);
    result.text = ShortGraphicSourceText(source);
    // The graphic is added first because its key is known only then; the cell's object never gets
    // a key that has no graphic yet.
    store(result.key);
    return result;
}
