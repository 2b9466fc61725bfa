// The info sources of subjects and families.
#include "plenwick/document/ObjectInfoSources.h"

#include "plenwick/details/values/DetailNames.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/ObjectInfoSourcesInternal.h"
#include "plenwick/document/TheDocument.h"

using namespace info_internal;

namespace
{
// Reads both names from the fields and values of one set of details. JoinNames puts the blank in
// only when there is a first name: "Ann" and "Lee" give "Ann Lee", an empty first name and "Lee"
// give "Lee" with no leading blank.
QString FirstAndLastName(const Details& details)
{
    const FieldsView fields(details.fields);
    const ValuesView values(details.values);
    return JoinNames(GetFirstName(fields, values), GetLastName(fields, values));
}
} // namespace

// ---- subjects

CItemInfoSource::CItemInfoSource(CTheDocument& document, const ObjectID& subject, const ObjectID& image)
    : CObjectInfoSource(document, image), m_subject(subject)
{
}

// Collects the details that Answer searches. Afterwards m_folder and m_family are either empty or
// name an object that existed during the load, so Answer tests only for an empty id before it asks
// the back end for their names and keys.
void CItemInfoSource::Load(CTheDocumentImpl& backEnd)
{
    const DetailsSetup& setup = backEnd.GetDetailsSetup();
    m_exists = !m_subject.IsEmpty() && backEnd.SubjectExists(m_subject);
    if (m_exists)
    {
        m_folder = backEnd.GetSubjectHomeFolder(m_subject);
        m_family = backEnd.GetSubjectFamily(m_subject);
        m_details = Details{setup.subjectFields, backEnd.GetSubjectDetails(m_subject)};
        // An id whose folder is gone is reset together with leaving its details unfilled; a stale
        // id would otherwise reach the name and key calls in Answer.
        if (!m_folder.IsEmpty() && backEnd.FolderExists(m_folder))
            m_folderDetails = Details{setup.folderFields, backEnd.GetFolderDetails(m_folder)};
        else
            m_folder = ObjectID();
        if (!m_family.IsEmpty() && backEnd.FamilyExists(m_family))
            m_familyDetails = Details{setup.familyFields, backEnd.GetFamilyDetails(m_family)};
        else
            m_family = ObjectID();
    }
    // Loaded outside the check above, so the file's details can answer even when the subject does
    // not exist.
    m_jobDetails = Details{setup.fileFields, backEnd.GetFileDetails()};
    // The primary image is asked for only when the subject exists; a missing subject hands over an
    // empty id instead.
    LoadContextImage(backEnd, m_exists ? backEnd.GetSubjectPrimaryImage(m_subject) : ObjectID());
}

// Tries the sources from the most specific to the most general and stops at the first that
// answers, so the order of the steps decides which value wins when several sources know the same
// name.
bool CItemInfoSource::Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name, int flags,
                             VARIANT& result, int mode)
{
    // A named source limits the search to its own details: a miss there, or an unknown source,
    // ends the search without trying the document. Source and field names are compared without
    // regard to case.
    if (source)
    {
        if (Is(*source, "folder"))
            return Lookup(backEnd, m_folderDetails, name, flags, result, mode);
        if (Is(*source, "family"))
            return Lookup(backEnd, m_familyDetails, name, flags, result, mode);
        if (Is(*source, "file"))
            return Lookup(backEnd, m_jobDetails, name, flags, result, mode);
        return false;
    }
    const bool text = mode == kTextMode;
    if (text)
    {
        // An empty folder name does not count as an answer: the search goes on, and a details
        // field called "folder" can still supply the value. The family below works the same way.
        if (Is(name, "folder") && SetNonEmpty(result, FolderName(backEnd, m_folder)))
            return true;
        if (Is(name, "family") &&
            SetNonEmpty(result, m_family.IsEmpty() ? QString() : backEnd.GetFamilyName(m_family)))
            return true;
        if (AnswerContextImage(backEnd, name, result))
            return true;
    }
    // A stored "name" field goes first. Without one, text mode builds the name from first and last
    // name and answers even when that is empty, so no folder, family or file name can stand in for
    // the subject's. Other modes go on to the lookups below.
    if (Is(name, "name"))
    {
        if (Lookup(backEnd, m_details, name, flags, result, mode))
            return true;
        if (text)
        {
            SetText(result, FirstAndLastName(m_details));
            return true;
        }
    }
    if (text)
    {
        // Keys and height answer in text mode even when empty, so a missing subject gives an empty
        // key rather than a value from a more general source. The namespace is spelled out because
        // the member Answer hides the helper of the same name.
        if (Is(name, "key"))
            return info_internal::Answer(result, m_exists ? backEnd.GetSubjectKey(m_subject) : QString());
        if (Is(name, "folderkey"))
            return info_internal::Answer(result,
                                         m_folder.IsEmpty() ? QString() : backEnd.GetFolderKey(m_folder));
        if (Is(name, "familykey"))
            return info_internal::Answer(result,
                                         m_family.IsEmpty() ? QString() : backEnd.GetFamilyKey(m_family));
        if (Is(name, "jobkey"))
            return info_internal::Answer(result, backEnd.GetFileKey());
        if (Is(name, "height"))
            return info_internal::Answer(result, m_exists ? backEnd.GetSubjectHeight(m_subject) : QString());
    }
    // The order sets the precedence: the subject's own value hides one of its folder, that one
    // hides the family's, and the file's comes last. The || stops at the first hit, so later calls
    // cannot overwrite the result.
    if (LookupValue(backEnd, m_details, name, flags, result, mode) ||
        LookupFolders(backEnd, m_folder, m_folderDetails, name, flags, result, mode) ||
        LookupValue(backEnd, m_familyDetails, name, flags, result, mode) ||
        LookupValue(backEnd, m_jobDetails, name, flags, result, mode))
        return true;
    // The image's details come after all those of the subject's surroundings, and only when there
    // is an image.
    if (!m_image.IsEmpty() && Lookup(backEnd, m_imageDetails, name, flags, result, mode))
        return true;
    // Last resort: the document is asked without a source, and its outcome becomes the outcome
    // here.
    return m_document.GetValue(nullptr, name, flags, result, mode);
}

// ---- families

CFamilyInfoSource::CFamilyInfoSource(CTheDocument& document, const ObjectID& family, const ObjectID& image)
    : CObjectInfoSource(document, image), m_family(family)
{
}

// Works as the subject's load does, with the family as the object itself: its details go to
// m_details, and m_folder is kept only while that folder exists.
void CFamilyInfoSource::Load(CTheDocumentImpl& backEnd)
{
    const DetailsSetup& setup = backEnd.GetDetailsSetup();
    m_exists = !m_family.IsEmpty() && backEnd.FamilyExists(m_family);
    if (m_exists)
    {
        m_set = backEnd.GetFamilyFamilySet(m_family);
        m_folder = backEnd.GetFamilyFolder(m_family);
        m_details = Details{setup.familyFields, backEnd.GetFamilyDetails(m_family)};
        if (!m_folder.IsEmpty() && backEnd.FolderExists(m_folder))
            m_folderDetails = Details{setup.folderFields, backEnd.GetFolderDetails(m_folder)};
        else
            m_folder = ObjectID();
    }
    m_jobDetails = Details{setup.fileFields, backEnd.GetFileDetails()};
    LoadContextImage(backEnd, m_exists ? backEnd.GetFamilyPrimaryImage(m_family) : ObjectID());
}

bool CFamilyInfoSource::Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name,
                               int flags, VARIANT& result, int mode)
{
    if (source)
    {
        if (Is(*source, "folder"))
            return Lookup(backEnd, m_folderDetails, name, flags, result, mode);
        // The object itself is the family here, so this source reads m_details.
        if (Is(*source, "family"))
            return Lookup(backEnd, m_details, name, flags, result, mode);
        if (Is(*source, "file"))
            return Lookup(backEnd, m_jobDetails, name, flags, result, mode);
        return false;
    }
    const bool text = mode == kTextMode;
    if (text)
    {
        if (Is(name, "set") &&
            SetNonEmpty(result, m_set.IsEmpty() ? QString() : backEnd.GetFamilySetName(m_set)))
            return true;
        if (Is(name, "folder") && SetNonEmpty(result, FolderName(backEnd, m_folder)))
            return true;
        if (AnswerContextImage(backEnd, name, result))
            return true;
    }
    // For a family both words mean its own name. A details field goes first; in text mode the back
    // end's family name follows and ends the search, empty for a missing family.
    if (Is(name, "name") || Is(name, "family"))
    {
        if (Lookup(backEnd, m_details, name, flags, result, mode))
            return true;
        if (text)
        {
            SetText(result, m_exists ? backEnd.GetFamilyName(m_family) : QString());
            return true;
        }
    }
    if (text)
    {
        // Both words give the same key. An empty one still answers, which keeps the folder and
        // file details from supplying another "key".
        if (Is(name, "key") || Is(name, "familykey"))
            return info_internal::Answer(result, m_exists ? backEnd.GetFamilyKey(m_family) : QString());
        if (Is(name, "jobkey"))
            return info_internal::Answer(result, backEnd.GetFileKey());
    }
    // Own details first, then folder, then file; there is no separate family step because
    // m_details already holds the family's.
    if (LookupValue(backEnd, m_details, name, flags, result, mode) ||
        LookupFolders(backEnd, m_folder, m_folderDetails, name, flags, result, mode) ||
        LookupValue(backEnd, m_jobDetails, name, flags, result, mode))
        return true;
    if (!m_image.IsEmpty() && Lookup(backEnd, m_imageDetails, name, flags, result, mode))
        return true;
    return m_document.GetValue(nullptr, name, flags, result, mode);
}
