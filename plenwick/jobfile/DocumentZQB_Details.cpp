// CTheDocumentZQB: the job's details setup, its detail values and tags, the details-fields
// dialog, the cached lookups of subjects and families, and the clearing of all details data.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/com/Bstr.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/jobfile/DocumentZQB_DetailsInternal.h"
#include "shared/foundation/TextFunctions.h"

#include <cstring>

namespace
{
// Holds the job's details setup, its file-level values and tags, and the cached lookups built from
// subjects and families. The field setters copy the given list, then fill in missing keys, and the
// subject and family ones also drop the lookups that depend on them. Those setters leave the dirty
// flag alone, while the setters of values and tags set it, as does the dialog route when something
// was really taken over. The dialog is a function-local static, so one installed callback serves
// all documents in the process.
CTheDocumentZQB::DetailsFieldsDialog& FieldsDialog()
{
    static CTheDocumentZQB::DetailsFieldsDialog dialog;
    return dialog;
}
} // namespace

// ---- Setup

void CTheDocumentZQB::AssignMissingFieldKeys(DetailsFields& fields)
{
    // The list is rebuilt in its old order because the key is put into a copy of the field. Only
    // an empty key is replaced: detail values are looked up by field key, so a new key on an
    // existing field would cut it off from its stored values.
    DetailsFields keyed;
    for (int i = 0; i < fields.GetCount(); ++i)
    {
        DetailsField field = fields.GetAt(i);
        if (field.key.isEmpty())
            field.key = NewUniqueKey();
        keyed.Add(field);
    }
    fields = keyed;
}

// Copies the whole setup before keying its five lists, so the caller's setup keeps its blank keys.
void CTheDocumentZQB::AdoptDetailsSetup(const DetailsSetup& setup)
{
    m_detailsSetup = setup;
    AssignMissingFieldKeys(m_detailsSetup.fileFields);
    AssignMissingFieldKeys(m_detailsSetup.folderFields);
    AssignMissingFieldKeys(m_detailsSetup.subjectFields);
    AssignMissingFieldKeys(m_detailsSetup.familyFields);
    AssignMissingFieldKeys(m_detailsSetup.imageFields);
}

void CTheDocumentZQB::ApplyDefaultDetailsSetup()
{
    AdoptDetailsSetup(GetDefaultDetailsSetup());
}

void CTheDocumentZQB::SetFileFields(const DetailsFields& fields)
{
    m_detailsSetup.fileFields = fields;
    AssignMissingFieldKeys(m_detailsSetup.fileFields);
}

void CTheDocumentZQB::SetFolderFields(const DetailsFields& fields)
{
    m_detailsSetup.folderFields = fields;
    AssignMissingFieldKeys(m_detailsSetup.folderFields);
}

void CTheDocumentZQB::SetSubjectFields(const DetailsFields& fields)
{
    m_detailsSetup.subjectFields = fields;
    AssignMissingFieldKeys(m_detailsSetup.subjectFields);
    // Runs after the new list is in place, so a later lookup can't be answered from results made
    // with the old fields.
    DiscardAllSubjectLookups();
}

void CTheDocumentZQB::SetFamilyFields(const DetailsFields& fields)
{
    m_detailsSetup.familyFields = fields;
    AssignMissingFieldKeys(m_detailsSetup.familyFields);
    DiscardFamilyLookups();
}

void CTheDocumentZQB::SetImageFields(const DetailsFields& fields)
{
    m_detailsSetup.imageFields = fields;
    AssignMissingFieldKeys(m_detailsSetup.imageFields);
}

void CTheDocumentZQB::SetFolderTagSet(const DetailsTags& tags)
{
    m_detailsSetup.folderTags = tags;
}

void CTheDocumentZQB::SetSubjectTagSet(const DetailsTags& tags)
{
    m_detailsSetup.subjectTags = tags;
    DiscardAllSubjectLookups();
}

void CTheDocumentZQB::SetFamilyTagSet(const DetailsTags& tags)
{
    m_detailsSetup.familyTags = tags;
}

void CTheDocumentZQB::SetImageTagSet(const DetailsTags& tags)
{
    m_detailsSetup.imageTags = tags;
}

void CTheDocumentZQB::SetDetailsFieldsDialog(DetailsFieldsDialog dialog)
{
    // FieldsDialog() returns a reference, so this replaces the shared callback; installing an
    // empty one makes EditDetailsSetup return false.
    FieldsDialog() = std::move(dialog);
}

// Runs the details-fields dialog (SetDetailsFieldsDialog) on the job's setup; on OK the
// lists and tag sets that differ are taken over with their events. False when cancelled
// or when no dialog is installed.
bool CTheDocumentZQB::EditDetailsSetup(QWidget* parent)
{
    const DetailsFieldsDialog& dialog = FieldsDialog();
    if (!dialog)
        return false;
    // The dialog works on a copy, so cancelling leaves the job's setup as it was.
    DetailsSetup edited = m_detailsSetup;
    if (!dialog(parent, edited))
        return false;

    // OK without a difference still returns true, but doesn't mark the job as changed.
    if (TakeOverDetailsSetup(edited))
        SetDirty();
    return true;
}

// ---- The job's values and tags

void CTheDocumentZQB::SetFileDetails(const DetailsValues& values)
{
    m_fileDetails = values;
    SetDirty();
}

void CTheDocumentZQB::SetFileDetail(const QString& fieldKey, const VARIANT& value)
{
    // Setting an equal value again must not make the job dirty; SetFileDetails makes no such
    // comparison.
    if (SameVariantValue(m_fileDetails.GetValue(fieldKey), value))
        return;
    m_fileDetails.SetValue(fieldKey, value);
    SetDirty();
}

TextSet CTheDocumentZQB::GetFileTags() const
{
    return SplitTagsText(m_fileTags);
}

void CTheDocumentZQB::SetFileTags(const TextSet& tags)
{
    // A tab goes before a tag only once the text holds something, so empty tags at the start
    // leave no separator behind.
    QString text;
    for (const QString& tag : tags)
    {
        if (!text.isEmpty())
            text += QLatin1Char('\t');
        text += tag;
    }
    m_fileTags = text;
    SetDirty();
}

// Unlike SetFileTags, this keeps a leading empty tag: "", "a", "b" become a tab, "a", a tab and
// "b", where SetFileTags would give just "a", a tab and "b".
QString CTheDocumentZQB::JoinTagsText(const TextSet& tags)
{
    QString text;
    bool first = true;
    for (const QString& tag : tags)
    {
        if (!first)
            text += QLatin1Char('\t');
        text += tag;
        first = false;
    }
    return text;
}

TextSet CTheDocumentZQB::SplitTagsText(const QString& text)
{
    TextSet tags;
    QString rest = text;
    // Each pass takes one field off the front of the copy until nothing is left. Empty text
    // therefore gives an empty set, so a set holding only an empty tag doesn't survive joining and
    // splitting.
    while (!rest.isEmpty())
        tags.insert(ExtractDelimitedField(rest, QLatin1Char('\t')));
    return tags;
}

// ---- Cached lookups

void CTheDocumentZQB::DiscardSubjectLookups(const ObjectID& subject)
{
    // Name keys are held per subject, so one entry can go alone, but the ID index is dropped
    // whole. The stale flag marks it as needing a rebuild, which emptiness alone would not show.
    m_subjectNameKeys.erase(subject);
    m_subjectIdIndex.clear();
    m_subjectIdIndexStale = true;
}

void CTheDocumentZQB::DiscardAllSubjectLookups()
{
    m_subjectNameKeys.clear();
    m_subjectIdIndex.clear();
    m_subjectIdIndexStale = true;
}

void CTheDocumentZQB::DiscardFamilyLookups()
{
    m_familyIdIndex.clear();
    m_familyIdIndexStale = true;
}

// ---- Clearing

void CTheDocumentZQB::ClearDetailsData()
{
    m_detailsSetup = DetailsSetup();
    m_fileDetails = DetailsValues();
    m_fileExtraDetails = Details();
    m_fileTags.clear();
    m_folders.Clear();
    m_folderParentLinks.Clear();
    m_subjects.Clear();
    m_subjectFolderLinks.Clear();
    m_subjectHomeLinks.Clear();
    m_subjectRelationships.Clear();
    m_familySets.Clear();
    m_families.Clear();
    m_familySetLinks.Clear();
    m_familyMemberLinks.Clear();
    m_familyMembers.Clear();
    m_familyFolderLinks.Clear();
    m_familyHomeLinks.Clear();
    m_imageFolderLinks.Clear();
    m_folderImageLinks.Clear();
    m_groupLinks.Clear();
    m_compositeLinks.Clear();
    m_matchTable.Clear();
    // The lookups go too, since they would still describe the subjects and families just cleared.
    DiscardAllSubjectLookups();
    DiscardFamilyLookups();
}

DetailsValues CTheDocumentZQB::GetFileDetails() const
{
    return m_fileDetails;
}

// Returns a reference to the live member, so later setter calls show through it; copy it to keep a
// snapshot, as EditDetailsSetup does.
const DetailsSetup& CTheDocumentZQB::GetDetailsSetup() const
{
    return m_detailsSetup;
}
