// CTheDocument: editing images in the external image editor.
#include "plenwick/document/TheDocument.h"

#include "shared/foundation/UiServices.h"
#include "shared/imageeditor/ExternalImageEdit.h"

bool CTheDocument::HasExternalEditor() const
{
    return CExternalImageEdit::HasEditor();
}

void CTheDocument::EditImage(const ObjectID& id)
{
    // Shares the list version, so one image gets the same linked-file and retouch handling.
    EditImages(ObjectIDList{id});
}

void CTheDocument::EditImages(const ObjectIDList& ids)
{
    CExternalImageEdit edit;
    for (const ObjectID& id : ids)
    {
        // A linked image goes to the editor as its file, any other as its corrected bitmap.
        if (IsImageLinked(id))
        {
            const QString path = GetImageFilePath(id);
            if (path.isEmpty())
            {
                GetUiServices().MessageBox(
                    QStringLiteral("Cannot find bitmap image file %1").arg(GetImageFilename(id)),
                    ApplicationName(), MB_OK | MB_ICONWARNING);
                // One missing file ends the whole command before the editor runs, including for
                // images already added.
                return;
            }
            edit.AddFile(id.Text(), path);
        }
        else
        {
            edit.AddImage(id.Text(), GetCorrectedImageBitmap(id));
        }
    }
    if (!edit.Run())
        return;
    for (const ObjectID& id : ids)
    {
        if (!edit.Contains(id.Text()))
            continue;
        // A null bitmap means nothing to store, so unchanged images are neither replaced nor
        // marked retouched.
        const BitmapPtr changed = edit.GetChangedImage(id.Text());
        if (!changed)
            continue;
        ReplaceImageBitmap(id, changed);
        MarkImageRetouched(id);
    }
}
