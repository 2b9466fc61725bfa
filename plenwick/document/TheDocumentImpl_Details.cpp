// The part of the details-fields dialog's edit that both back ends take the same way.
#include "plenwick/document/TheDocumentImpl.h"

#include "plenwick/document/DocumentEvents.h"

bool CTheDocumentImpl::TakeOverDetailsSetup(const DetailsSetup& edited)
{
    // The slots change the setup this refers to, each list or set only after its comparison.
    const DetailsSetup& held = GetDetailsSetup();
    bool fieldsChanged = false;
    if (edited.fileFields != held.fileFields)
    {
        SetFileFields(edited.fileFields);
        FireEvent(DetailFileFieldsChangedEvent());
        fieldsChanged = true;
    }
    if (edited.folderFields != held.folderFields)
    {
        SetFolderFields(edited.folderFields);
        FireEvent(DetailFoldersFieldsChangedEvent());
        fieldsChanged = true;
    }
    if (edited.subjectFields != held.subjectFields)
    {
        SetSubjectFields(edited.subjectFields);
        FireEvent(DetailItemsFieldsChangedEvent());
        fieldsChanged = true;
    }
    if (edited.familyFields != held.familyFields)
    {
        SetFamilyFields(edited.familyFields);
        FireEvent(DetailFamiliesFieldsChangedEvent());
        fieldsChanged = true;
    }
    if (edited.imageFields != held.imageFields)
    {
        SetImageFields(edited.imageFields);
        FireEvent(DetailImagesFieldsChangedEvent());
        fieldsChanged = true;
    }
    bool tagsChanged = false;
    if (edited.folderTags != held.folderTags)
    {
        SetFolderTagSet(edited.folderTags);
        FireEvent(DetailFoldersTagsChangedEvent());
        tagsChanged = true;
    }
    if (edited.subjectTags != held.subjectTags)
    {
        SetSubjectTagSet(edited.subjectTags);
        FireEvent(DetailItemsTagsChangedEvent());
        tagsChanged = true;
    }
    if (edited.familyTags != held.familyTags)
    {
        SetFamilyTagSet(edited.familyTags);
        FireEvent(DetailFamiliesTagsChangedEvent());
        tagsChanged = true;
    }
    if (edited.imageTags != held.imageTags)
    {
        SetImageTagSet(edited.imageTags);
        FireEvent(DetailImagesTagsChangedEvent());
        tagsChanged = true;
    }
    if (fieldsChanged)
        FireEvent(DetailFieldsChangedEvent());
    if (tagsChanged)
        FireEvent(DetailTagsChangedEvent());
    return fieldsChanged || tagsChanged;
}
