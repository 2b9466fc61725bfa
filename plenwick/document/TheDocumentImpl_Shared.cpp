// Back-end operations with one implementation for both back ends, built on the pure ones.
#include "plenwick/document/TheDocumentImpl.h"

#include "platform/com/Bstr.h"
#include "plenwick/details/values/DetailNames.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/DocumentLogInternal.h"

namespace
{
// True when the pose set holds the pose; numeric poses compare as numbers (1, 01, 1A).
bool HasPose(const PoseSet& poses, const QString& pose)
{
    return poses.count(pose) != 0;
}

// The first match in list order wins; an empty id means that no image has the pose.
ObjectID FindImageByPose(const CTheDocumentImpl& backEnd, const ObjectIDList& images, const QString& pose)
{
    for (const ObjectID& image : images)
        if (HasPose(backEnd.GetImagePoses(image), pose))
            return image;
    return ObjectID();
}

// Every pose of every image of the list, in one set.
PoseSet UnionOfPoses(const CTheDocumentImpl& backEnd, const ObjectIDList& images)
{
    PoseSet all;
    for (const ObjectID& image : images)
    {
        // Held in a local because both iterators must come from the same set; two calls would give
        // iterators into two different ones.
        const PoseSet own = backEnd.GetImagePoses(image);
        all.insert(own.begin(), own.end());
    }
    return all;
}
} // namespace

ObjectIDList CTheDocumentImpl::GetAllImages() const
{
    // Individual images always come before group images, whatever their order in the job.
    ObjectIDList all = GetImages(IndividualImageType);
    all.append(GetImages(GroupImageType));
    return all;
}

// True only when the move is allowed and would change something. With A holding B and B holding C,
// moving A under C climbs C, B, A and is refused; moving C under A passes, since C's parent is B.
bool CTheDocumentImpl::CanMoveFolder(const ObjectID& folder, const ObjectID& newParent) const
{
    // This also refuses two empty ids, which the climb below would not look at.
    if (folder == newParent)
        return false;
    // The folder may not move below itself or one of its descendants.
    int guard = 0;
    // Climbs from the new parent to the top; an empty parent skips the loop. The guard ends the
    // climb after 100000 steps should the parent links form a ring.
    for (ObjectID at = newParent; !at.IsEmpty() && guard < 100000; at = GetParentFolder(at), ++guard)
        if (at == folder)
            return false;
    // A folder that already lies directly in the new parent has nothing to move.
    return !(GetParentFolder(folder) == newParent);
}

PoseSet CTheDocumentImpl::GetFolderImagePoses(const ObjectID& folder) const
{
    return UnionOfPoses(*this, GetFolderImages(folder));
}

ObjectID CTheDocumentImpl::FindFolderImageByPose(const ObjectID& folder, const QString& pose) const
{
    return FindImageByPose(*this, GetFolderImages(folder), pose);
}

ObjectID CTheDocumentImpl::AddSubjectWithID(const ObjectID& homeFolder, const QString& idValue,
                                            const QString& label)
{
    // The ID goes into the field that the setup marks as unique. Without such a field no subject
    // is added and the empty id is returned.
    const QString key = GetUniqueFieldName(FieldsView(GetDetailsSetup().subjectFields));
    if (key.isEmpty())
        return ObjectID();
    DetailsValues values;
    values.SetValue(key, Variant(idValue.toStdU16String()));
    return AddSubject(homeFolder, label, values);
}

// Searches in three steps, each used only when the one before found nothing: relationship to the
// folder, label with this home folder, label anywhere. The result may therefore hold subjects
// outside the folder.
ObjectIDList CTheDocumentImpl::FindFolderSubjectsByRelationship(const ObjectID& folder,
                                                                const QString& text) const
{
    ObjectIDList result;
    for (const ObjectID& subject : GetFolderRelatedSubjects(folder))
        if (GetSubjectRelationship(subject, folder).compare(text, Qt::CaseInsensitive) == 0)
            result.append(subject);
    if (!result.isEmpty())
        return result;
    // Kept whole, because it is also the answer when none of these subjects has the folder as its
    // home.
    const ObjectIDList labelled = FindSubjectsByLabel(text);
    for (const ObjectID& subject : labelled)
        if (GetSubjectHomeFolder(subject) == folder)
            result.append(subject);
    return result.isEmpty() ? labelled : result;
}

QString CTheDocumentImpl::GetSubjectLastName(const ObjectID& subject) const
{
    // The name is worked out from the subject's record together with the subject fields of the
    // setup, so a change to those fields can change the answer for the same record.
    const DetailsValues values = GetSubjectDetails(subject);
    return GetLastName(FieldsView(GetDetailsSetup().subjectFields), ValuesView(values));
}

QString CTheDocumentImpl::GetSubjectFirstName(const ObjectID& subject) const
{
    const DetailsValues values = GetSubjectDetails(subject);
    return GetFirstName(FieldsView(GetDetailsSetup().subjectFields), ValuesView(values));
}

QString CTheDocumentImpl::GetSubjectMiddleName(const ObjectID& subject) const
{
    const DetailsValues values = GetSubjectDetails(subject);
    return GetMiddleName(FieldsView(GetDetailsSetup().subjectFields), ValuesView(values));
}

bool CTheDocumentImpl::HasSubjectHomeFolder(const ObjectID& subject) const
{
    return !GetSubjectHomeFolder(subject).IsEmpty();
}

PoseSet CTheDocumentImpl::GetSubjectImagePoses(const ObjectID& subject) const
{
    return UnionOfPoses(*this, GetSubjectImages(subject));
}

ObjectID CTheDocumentImpl::FindSubjectImageByPose(const ObjectID& subject, const QString& pose) const
{
    return FindImageByPose(*this, GetSubjectImages(subject), pose);
}

// True says that the setup has a height field and the value was handed on; false means nothing was
// stored.
bool CTheDocumentImpl::SetSubjectHeight(const ObjectID& subject, const QString& height)
{
    const QString key = GetHeightFieldName(FieldsView(GetDetailsSetup().subjectFields));
    if (key.isEmpty())
        return false;
    SetSubjectDetail(subject, key, Variant(height.toStdU16String()));
    return true;
}

// An empty text has several causes: no height field, no stored value, a value that is itself
// empty, or one that does not convert.
QString CTheDocumentImpl::GetSubjectHeight(const ObjectID& subject) const
{
    const QString key = GetHeightFieldName(FieldsView(GetDetailsSetup().subjectFields));
    if (key.isEmpty())
        return QString();
    const Variant value = GetSubjectDetail(subject, key);
    if (value.IsEmpty())
        return QString();
    try
    {
        return QString::fromStdU16String(value.ToText());
    }
    catch (...)
    {
        // The failure is only logged, so one odd value does not stop a caller that walks through
        // many subjects.
        LogSwallowedException(DocumentLog(), "a value did not convert to text");
        return QString();
    }
}

// Prefers families in the folder but falls back to every family with the label, so callers must
// not assume that the results belong to the folder.
ObjectIDList CTheDocumentImpl::FindFolderFamiliesByLabel(const ObjectID& folder, const QString& label) const
{
    const ObjectIDList all = FindFamiliesByLabel(label);
    ObjectIDList inFolder;
    for (const ObjectID& family : all)
        if (GetFamilyFolder(family) == folder)
            inFolder.append(family);
    return inFolder.isEmpty() ? all : inFolder;
}

ObjectID CTheDocumentImpl::GetSubjectFamily(const ObjectID& subject) const
{
    // The empty second id names no particular set. When the subject has several families, the
    // first of the list is taken.
    const ObjectIDList families = GetSubjectFamiliesInSet(subject, ObjectID());
    return families.isEmpty() ? ObjectID() : families.front();
}

bool CTheDocumentImpl::HasSubjectFamily(const ObjectID& subject) const
{
    // Asks the same question as GetSubjectFamily, so the two agree on whether there is a family.
    return !GetSubjectFamiliesInSet(subject, ObjectID()).isEmpty();
}

bool CTheDocumentImpl::HasFamilyFolder(const ObjectID& family) const
{
    return !GetFamilyFolder(family).IsEmpty();
}

PoseSet CTheDocumentImpl::GetFamilyImagePoses(const ObjectID& family) const
{
    return UnionOfPoses(*this, GetFamilyImages(family));
}

// With several matches the order of GetFamilyImages decides which image is returned.
ObjectID CTheDocumentImpl::FindFamilyImageByPose(const ObjectID& family, const QString& pose) const
{
    return FindImageByPose(*this, GetFamilyImages(family), pose);
}
