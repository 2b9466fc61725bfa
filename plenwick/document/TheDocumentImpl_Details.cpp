// The part of the details-fields dialog's edit that both back ends take the same way.
#include "plenwick/document/TheDocumentImpl.h"

#include "plenwick/document/DocumentEvents.h"

// Compares an edited setup with the one the job holds and stores just the parts that differ, so an
// unchanged edit stores nothing and fires nothing. One local helper does the work for each part,
// and two flags collect its answers, one for field lists and one for tag sets. The flags then
// decide the closing events and the result.
bool CTheDocumentImpl::TakeOverDetailsSetup(const DetailsSetup& edited)
{
    // The slots change the setup this refers to, each list or set only after its comparison.
    const DetailsSetup& held = GetDetailsSetup();
    // The member pointer picks the same part from both setups, and calling the slot through this
    // reaches the override of the actual back end.
    const auto takeOver = [&](auto part, auto slot, const Event& event)
    {
        if (edited.*part == held.*part)
            return false;
        (this->*slot)(edited.*part);
        // Fired after the slot, so handlers that read the setup find the new part.
        FireEvent(event);
        return true;
    };
    bool fieldsChanged =
        takeOver(&DetailsSetup::fileFields, &CTheDocumentImpl::SetFileFields, DetailFileFieldsChangedEvent());
    // The |= always evaluates its right side; a short-circuiting || would skip the remaining lists
    // after the first change.
    fieldsChanged |= takeOver(&DetailsSetup::folderFields, &CTheDocumentImpl::SetFolderFields,
                              DetailFoldersFieldsChangedEvent());
    fieldsChanged |= takeOver(&DetailsSetup::subjectFields, &CTheDocumentImpl::SetSubjectFields,
                              DetailItemsFieldsChangedEvent());
    fieldsChanged |= takeOver(&DetailsSetup::familyFields, &CTheDocumentImpl::SetFamilyFields,
                              DetailFamiliesFieldsChangedEvent());
    fieldsChanged |= takeOver(&DetailsSetup::imageFields, &CTheDocumentImpl::SetImageFields,
                              DetailImagesFieldsChangedEvent());
    bool tagsChanged = takeOver(&DetailsSetup::folderTags, &CTheDocumentImpl::SetFolderTagSet,
                                DetailFoldersTagsChangedEvent());
    tagsChanged |= takeOver(&DetailsSetup::subjectTags, &CTheDocumentImpl::SetSubjectTagSet,
                            DetailItemsTagsChangedEvent());
    tagsChanged |= takeOver(&DetailsSetup::familyTags, &CTheDocumentImpl::SetFamilyTagSet,
                            DetailFamiliesTagsChangedEvent());
    tagsChanged |=
        takeOver(&DetailsSetup::imageTags, &CTheDocumentImpl::SetImageTagSet, DetailImagesTagsChangedEvent());
    // Sent once all parts are stored: changed folder and image fields give two specific events,
    // then one DetailFieldsChangedEvent.
    if (fieldsChanged)
        FireEvent(DetailFieldsChangedEvent());
    if (tagsChanged)
        FireEvent(DetailTagsChangedEvent());
    return fieldsChanged || tagsChanged;
}
