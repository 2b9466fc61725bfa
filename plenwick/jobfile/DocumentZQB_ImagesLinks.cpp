// CTheDocumentZQB: the links of images to masks, backgrounds and folders, and the poses and
// primary images that the match rows of the individual images keep.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/DocumentEvents.h"

namespace
{
const QChar kPoseEnd = QLatin1Char('\t');

// The poses of a row's text: each pose is followed by a tab; empty pieces are none.
void AddPoses(const QString& text, PoseSet& poses)
{
    // "Front\tSide\t" gives "Front" and "Side". Skipping empty parts drops the piece after the
    // last tab, which would otherwise count as a pose without a name.
    for (const QString& piece : text.split(kPoseEnd, Qt::SkipEmptyParts))
        poses.insert(piece);
}
} // namespace

// ---- Masks and backgrounds: the links change, the records do not.

ObjectID CTheDocumentZQB::GetImageMask(const ObjectID& id) const
{
    return m_imageMaskLinks.GetOne(id);
}

// The mask id is not checked here; only the image has to exist.
void CTheDocumentZQB::SetImageMask(const ObjectID& id, const ObjectID& maskId)
{
    // Read before anything changes, so an unknown id fails here and leaves the links and the dirty
    // state alone. The other setters of masks and backgrounds keep the same order.
    const int number = ImageRecordOf(id).number;
    m_imageMaskLinks.Link(id, maskId);
    SetDirty();
    FireEvent(ImageChangedEvent(id, number, false));
}

void CTheDocumentZQB::ClearImageMask(const ObjectID& id)
{
    const int number = ImageRecordOf(id).number;
    // The link goes, but the record's mask-on flag is not touched by this method.
    m_imageMaskLinks.Unlink(id);
    SetDirty();
    FireEvent(ImageChangedEvent(id, number, false));
}

ObjectID CTheDocumentZQB::GetImageBackground(const ObjectID& id) const
{
    return m_imageBackgroundLinks.GetOne(id);
}

void CTheDocumentZQB::SetImageBackground(const ObjectID& id, const ObjectID& backgroundId)
{
    const int number = ImageRecordOf(id).number;
    m_imageBackgroundLinks.Link(id, backgroundId);
    SetDirty();
    FireEvent(ImageChangedEvent(id, number, false));
}

void CTheDocumentZQB::ClearImageBackground(const ObjectID& id)
{
    const int number = ImageRecordOf(id).number;
    m_imageBackgroundLinks.Unlink(id);
    SetDirty();
    FireEvent(ImageChangedEvent(id, number, false));
}

// ---- Folders: the folder an image belongs to, and the one image a folder may have.

void CTheDocumentZQB::SetImageFolder(const ObjectID& id, const ObjectID& folder)
{
    // An empty folder means taking the image out of its folder; the event then carries the empty
    // folder id. Unlike the mask setters, this does not look up the image's record first.
    if (folder.IsEmpty())
        m_imageFolderLinks.Unlink(id);
    else
        m_imageFolderLinks.Link(id, folder);
    SetDirty();
    FireEvent(ImageFolderEvent(id, folder));
}

bool CTheDocumentZQB::HasImageFolder(const ObjectID& id) const
{
    return !GetImageFolder(id).IsEmpty();
}

ObjectID CTheDocumentZQB::GetImageFolder(const ObjectID& id) const
{
    return m_imageFolderLinks.GetOne(id);
}

// Joins two separate kinds of links: the images that belong to the folder come first, the folder's
// own image last. The own image is appended without checking whether it is already among the
// others.
ObjectIDList CTheDocumentZQB::GetFolderLinkedImages(const ObjectID& folder) const
{
    ObjectIDList images = m_imageFolderLinks.GetLinkedObjects(folder);
    const ObjectID own = GetFolderImage(folder);
    if (!own.IsEmpty())
        images.append(own);
    return images;
}

void CTheDocumentZQB::SetFolderImage(const ObjectID& folder, const ObjectID& image)
{
    const ObjectID current = GetFolderImage(folder);
    // Setting the same image again neither fires an event nor makes the document dirty.
    if (current == image)
        return;
    if (!current.IsEmpty())
    {
        m_folderImageLinks.RemoveSecond(current);
        // Fired after the old link is gone, so a listener that asks for the folder's image no
        // longer gets the old one.
        FireEvent(ImageForFolderEvent(folder, current));
    }
    if (!image.IsEmpty())
    {
        // Takes the image from the folder that had it, so that an image serves one folder at most.
        // If A has image 1 and B has image 2, giving 2 to A drops both links and leaves only A
        // with 2; the events name A for both images. With an empty folder id the image just loses
        // its folder.
        m_folderImageLinks.RemoveSecond(image);
        if (!folder.IsEmpty())
            m_folderImageLinks.Link(folder, image);
    }
    FireEvent(ImageForFolderEvent(folder, image));
    SetDirty();
}

bool CTheDocumentZQB::HasFolderImage(const ObjectID& folder) const
{
    return !GetFolderImage(folder).IsEmpty();
}

ObjectID CTheDocumentZQB::GetFolderImage(const ObjectID& folder) const
{
    return m_folderImageLinks.GetSecond(folder);
}

bool CTheDocumentZQB::IsFolderImage(const ObjectID& id) const
{
    return !GetFolderForImage(id).IsEmpty();
}

ObjectID CTheDocumentZQB::GetFolderForImage(const ObjectID& id) const
{
    return m_folderImageLinks.GetFirst(id);
}

// ---- Poses and primary images

PoseSet CTheDocumentZQB::GetImagePoses(const ObjectID& id) const
{
    PoseSet poses;
    const ObjectID row = GetImageMatchRow(id);
    if (!row.IsEmpty())
        AddPoses(m_matchTable.GetRow(row).poses, poses);
    return poses;
}

PoseSet CTheDocumentZQB::GetPosesOfMatchKind(int kind) const
{
    PoseSet poses;
    // The cast is only for walking the table with Begin and Next; the loop reads the rows and
    // changes none.
    auto& table = const_cast<MatchTable&>(m_matchTable);
    for (auto at = table.Begin(); at.valid; at = table.Next(at))
    {
        const MatchRow& row = at.Row();
        if (row.kind == kind)
            AddPoses(row.poses, poses);
    }
    return poses;
}

PoseSet CTheDocumentZQB::GetPosesOfFolders() const
{
    return GetPosesOfMatchKind(1);
}

PoseSet CTheDocumentZQB::GetPosesOfSubjects() const
{
    return GetPosesOfMatchKind(2);
}

PoseSet CTheDocumentZQB::GetPosesOfFamilies() const
{
    return GetPosesOfMatchKind(4);
}

// A pose belongs to at most one image of a matched object: giving it to this image takes it
// from the object's other images.
bool CTheDocumentZQB::SetImagePose(const ObjectID& id, const QString& pose)
{
    const ObjectID own = GetImageMatchRow(id);
    if (own.IsEmpty())
        return false;
    const MatchRow& ownRow = m_matchTable.GetRow(own);
    ObjectIDList rows;
    switch (ownRow.kind)
    {
    case 1:
        rows = GetFolderMatches(ownRow.objectId);
        break;
    case 2:
        rows = GetSubjectMatches(ownRow.objectId);
        break;
    case 4:
        rows = GetFamilyMatches(ownRow.objectId);
        break;
    default:
        return true;
    }

    for (const ObjectID& key : rows)
    {
        // A copy: a change to it counts only once SetRow has written it back.
        MatchRow row = m_matchTable.GetRow(key);
        if (MatchTable::IsBlank(row))
            continue;
        // Rows name their image by number, not by id, so the number has to be turned into an id
        // before it can be compared.
        const ObjectID rowImage = GetImageByNumber(row.number, IndividualImageType);
        int start = 0;
        while (start < row.poses.size())
        {
            // With the text "Front\tSide\t" and the pose "side", the first piece runs from 0 to 5
            // and differs; the second runs from 6 to 10 and matches, as case is ignored.
            int end = row.poses.indexOf(kPoseEnd, start);
            // The last pose may lack its tab; it then runs to the end of the text.
            if (end < 0)
                end = row.poses.size();
            const QStringView piece = QStringView(row.poses).mid(start, end - start);
            if (piece.size() == pose.size() && piece.compare(pose, Qt::CaseInsensitive) == 0)
            {
                // The image already has the pose, so its row is left as it is and nothing is added
                // a second time.
                if (rowImage == id)
                    return true;
                // The tab goes with the pose: in the example above 5 characters are removed from 6
                // on, which leaves "Front\t". The minimum keeps the count within a text without a
                // final tab.
                row.poses.remove(start, std::min<int>(end + 1, row.poses.size()) - start);
                m_matchTable.SetRow(key, row);
                SetDirty();
                FireEvent(MatchChangedEvent(key));
                break;
            }
            start = end + 1;
        }
    }

    MatchRow row = m_matchTable.GetRow(own);
    // The tab after the pose is what separates it from the next one, so the text must be empty or
    // end with a tab before this line.
    row.poses += pose + kPoseEnd;
    m_matchTable.SetRow(own, row);
    SetDirty();
    FireEvent(MatchChangedEvent(own));
    return true;
}

void CTheDocumentZQB::DeleteImagePoses(const ObjectID& id)
{
    const ObjectID own = GetImageMatchRow(id);
    if (own.IsEmpty())
        return;
    MatchRow row = m_matchTable.GetRow(own);
    row.poses.clear();
    m_matchTable.SetRow(own, row);
    SetDirty();
    FireEvent(MatchChangedEvent(own));
}

void CTheDocumentZQB::SetImagePrimary(const ObjectID& id)
{
    const ObjectID own = GetImageMatchRow(id);
    if (own.IsEmpty())
        return;
    // An image that is not matched to a folder, subject or family cannot be primary, and the call
    // is then ignored.
    const int kind = m_matchTable.GetRow(own).kind;
    if (kind == 1 || kind == 2 || kind == 4)
        SetMatchPrimary(own, true);
}
