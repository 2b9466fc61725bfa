// CTheDocumentSQL: an image's status flags (off, tagged, in lab, preference), its mask and
// background with their on flags, the poses images carry for what they are matched to, and
// the primary image of a matched object. Each change is written at once, then cached and
// announced.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRecordRules.h"

namespace
{
// Writes an image's state to the database and keeps the document's cached copies in step with it.
// The flag setters all pass through SetImageStatusBits, which patches the loaded record, while
// mask and background go through WriteAssignment and then into maps keyed by image. Pose changes
// patch nothing: they drop the cached pose sets and the entries of the images concerned, and the
// getters read them again when next asked. In each of these setters the statement runs before the
// cache is touched and the event comes last, so listeners find the new state.
constexpr uint32_t kPreferenceShift = 4;

// An id binds NULL when it is empty.
void BindId(sql::PreparedStmt& statement, int index, const ObjectID& id)
{
    if (id.IsEmpty())
        statement.SetParam(index);
    else
        statement.SetParam(index, sql::Value(id.Text()));
}
} // namespace

// ---- Status flags: nothing is written or announced when the flags already are so

void CTheDocumentSQL::SetImageStatusBits(const ObjectID& image, uint32_t mask, uint32_t value,
                                         const char* statement, int16_t columnValue, bool statusEvent)
{
    // The record is held by reference, so the assignment after the write changes the cached copy.
    // The column value is not derived from the flag bits: a caller passes both for the same state,
    // as 2u << 4 (0x20) and 2 for preference 2.
    ImageRecord& record = LoadImageRecord(image);
    const uint32_t flags = WithImageFlags(record.flags, mask, value);
    if (flags == record.flags)
        return;
    // Only an image of the open job is changed, whatever id a caller hands in.
    auto update = m_statements->Prepare(statement, 3);
    update->SetParam(0, sql::Value(columnValue));
    update->SetParam(1, sql::Value(image.Text()));
    update->SetParam(2, sql::Value(m_jobId));
    update->Execute();
    // Set only once the row is written. If it were set earlier and the write threw, a repeat of
    // the same call would find the flags equal and return without writing.
    record.flags = flags;
    const int number = GetImageNumber(image);
    // Off, tagged, in lab and preference ask for the status event; the mask and background
    // switches pass false and announce a general image change.
    if (statusEvent)
        FireEvent(ImageStatusEvent(record.id, number, false));
    else
        FireEvent(ImageChangedEvent(record.id, number, false));
}

void CTheDocumentSQL::SetImageOff(const ObjectID& id, bool off)
{
    SetImageStatusBits(id, ImageRecord::FlagOff, ImageFlagIf(off, ImageRecord::FlagOff),
                       "UPDATE Images SET IsOff=? WHERE ImageID=? AND JobID=?", off ? 1 : 0, true);
}

void CTheDocumentSQL::SetImageTagged(const ObjectID& id, bool tagged)
{
    SetImageStatusBits(id, ImageRecord::FlagTagged, ImageFlagIf(tagged, ImageRecord::FlagTagged),
                       "UPDATE Images SET IsTagged=? WHERE ImageID=? AND JobID=?", tagged ? 1 : 0, true);
}

void CTheDocumentSQL::SetImageInLab(const ObjectID& id, bool inLab)
{
    SetImageStatusBits(id, ImageRecord::FlagInLab, ImageFlagIf(inLab, ImageRecord::FlagInLab),
                       "UPDATE Images SET IsInLab=? WHERE ImageID=? AND JobID=?", inLab ? 1 : 0, true);
}

namespace
{
const char kSetPreference[] = "UPDATE Images SET Preference=? WHERE ImageID=? AND JobID=?";
}

// Level 0 has no bits of its own: the value is 0, and the mask alone says which bits are to go.
void CTheDocumentSQL::SetImagePreference0(const ObjectID& id)
{
    SetImageStatusBits(id, ImageRecord::FlagPreferenceMask, 0u << kPreferenceShift, kSetPreference, 0, true);
}

// The level sits in the flags from bit 4 up, while the column takes the plain number. The mask
// names the whole field because levels share bits: going from level 3 (0x30) to level 1 (0x10) has
// to clear 0x20 as well.
void CTheDocumentSQL::SetImagePreference1(const ObjectID& id)
{
    SetImageStatusBits(id, ImageRecord::FlagPreferenceMask, 1u << kPreferenceShift, kSetPreference, 1, true);
}

void CTheDocumentSQL::SetImagePreference2(const ObjectID& id)
{
    SetImageStatusBits(id, ImageRecord::FlagPreferenceMask, 2u << kPreferenceShift, kSetPreference, 2, true);
}

void CTheDocumentSQL::SetImagePreference3(const ObjectID& id)
{
    SetImageStatusBits(id, ImageRecord::FlagPreferenceMask, 3u << kPreferenceShift, kSetPreference, 3, true);
}

// Only the switch changes here. MaskID and the cached mask id stay, so the same mask applies when
// it is turned on again.
void CTheDocumentSQL::SetImageMaskOn(const ObjectID& id, bool on)
{
    SetImageStatusBits(id, ImageRecord::FlagMaskOn, ImageFlagIf(on, ImageRecord::FlagMaskOn),
                       "UPDATE Images SET MaskOn=? WHERE ImageID=? AND JobID=?", on ? 1 : 0, false);
}

void CTheDocumentSQL::SetImageBackgroundOn(const ObjectID& id, bool on)
{
    SetImageStatusBits(id, ImageRecord::FlagBackgroundOn, ImageFlagIf(on, ImageRecord::FlagBackgroundOn),
                       "UPDATE Images SET BackgroundOn=? WHERE ImageID=? AND JobID=?", on ? 1 : 0, false);
}

// ---- Mask and background: written and announced without comparing first

namespace
{
void WriteAssignment(StatementCache& statements, const char* text, const ObjectID& image,
                     const ObjectID* value, int32_t jobId)
{
    // The text and the pointer must agree. With a value the text has three placeholders, bound as
    // value, image, job; with a null pointer it spells out NULL itself and has two, bound as
    // image, job. A pointer to an empty id is still a value and binds NULL through BindId.
    auto update = statements.Prepare(text, value ? 3 : 2);
    int index = 0;
    if (value)
        BindId(*update, index++, *value);
    update->SetParam(index++, sql::Value(image.Text()));
    update->SetParam(index, sql::Value(jobId));
    update->Execute();
}
} // namespace

// The record is loaded only for the id in the event; the mask itself is cached in a map beside the
// records. An empty mask id writes NULL to the column, as ClearImageMask does.
void CTheDocumentSQL::SetImageMask(const ObjectID& id, const ObjectID& maskId)
{
    const ImageRecord& record = LoadImageRecord(id);
    WriteAssignment(*m_statements, "UPDATE Images SET MaskID=? WHERE ImageID=? AND JobID=?", id, &maskId,
                    m_jobId);
    m_images.masks[id] = maskId.Text();
    FireEvent(ImageChangedEvent(record.id, GetImageNumber(id), false));
}

void CTheDocumentSQL::ClearImageMask(const ObjectID& id)
{
    const ImageRecord& record = LoadImageRecord(id);
    WriteAssignment(*m_statements, "UPDATE Images SET MaskID=NULL WHERE ImageID=? AND JobID=?", id, nullptr,
                    m_jobId);
    // The entry is set to a null string rather than erased, so the map goes on holding an answer
    // for this image.
    m_images.masks[id] = QString();
    FireEvent(ImageChangedEvent(record.id, GetImageNumber(id), false));
}

void CTheDocumentSQL::SetImageBackground(const ObjectID& id, const ObjectID& backgroundId)
{
    const ImageRecord& record = LoadImageRecord(id);
    WriteAssignment(*m_statements, "UPDATE Images SET BackgroundID=? WHERE ImageID=? AND JobID=?", id,
                    &backgroundId, m_jobId);
    m_images.backgrounds[id] = backgroundId.Text();
    FireEvent(ImageChangedEvent(record.id, GetImageNumber(id), false));
}

void CTheDocumentSQL::ClearImageBackground(const ObjectID& id)
{
    const ImageRecord& record = LoadImageRecord(id);
    WriteAssignment(*m_statements, "UPDATE Images SET BackgroundID=NULL WHERE ImageID=? AND JobID=?", id,
                    nullptr, m_jobId);
    m_images.backgrounds[id] = QString();
    FireEvent(ImageChangedEvent(record.id, GetImageNumber(id), false));
}

// ---- Poses

PoseSet CTheDocumentSQL::PosesInUse(const char* statement, PoseSet& poses, bool& stale) const
{
    // Both references point at cached members of the document, so the query runs once per change
    // and not once per call.
    if (stale)
    {
        // Whoever marks the set stale empties it.
        auto select = m_statements->Prepare(statement, 1);
        select->SetParam(0, sql::Value(m_jobId));
        auto result = select->Execute();
        sql::Value pose;
        while (result->Next())
        {
            result->Get(0, &pose);
            poses.insert(pose.ToString()); // a pose equal under the pose order is not added again
        }
        // Cleared only after the last row, so a read that throws midway is done again by the next
        // call.
        stale = false;
    }
    // The caller gets a copy, which later pose changes do not touch.
    return poses;
}

// The left join also yields subjects whose images carry no pose, with a NULL there; the NOT NULL
// condition drops those rows, so no empty pose enters the set.
PoseSet CTheDocumentSQL::GetPosesOfSubjects() const
{
    return PosesInUse("SELECT DISTINCT Pose FROM Subjects LEFT JOIN ImagePoses USING (SubjectID) WHERE "
                      "Subjects.JobID=? AND Pose IS NOT NULL",
                      m_images.subjectPoses, m_images.subjectPosesStale);
}

PoseSet CTheDocumentSQL::GetPosesOfFamilies() const
{
    return PosesInUse("SELECT DISTINCT Pose FROM Families LEFT JOIN ImagePoses USING (FamilyID) WHERE "
                      "Families.JobID=? AND Pose IS NOT NULL",
                      m_images.familyPoses, m_images.familyPosesStale);
}

PoseSet CTheDocumentSQL::GetPosesOfFolders() const
{
    return PosesInUse("SELECT DISTINCT Pose FROM Folders LEFT JOIN ImagePoses USING (FolderID) WHERE "
                      "Folders.JobID=? AND Pose IS NOT NULL",
                      m_images.folderPoses, m_images.folderPosesStale);
}

PoseSet CTheDocumentSQL::GetImagePoses(const ObjectID& id) const
{
    const auto cached = m_images.imagePoses.find(id);
    if (cached != m_images.imagePoses.end())
        return cached->second;
    // An empty id binds NULL, and a comparison with NULL matches no row, so the result is an empty
    // set.
    PoseSet poses;
    auto select = m_statements->Prepare("SELECT Pose FROM ImagePoses WHERE ImageID=?", 1);
    BindId(*select, 0, id);
    auto result = select->Execute();
    sql::Value pose;
    while (result->Next())
    {
        result->Get(0, &pose);
        poses.insert(pose.ToString());
    }
    // An image without poses is cached too, as an empty set, and is not queried again until its
    // entry is erased.
    return m_images.imagePoses[id] = std::move(poses);
}

// The object the image is matched to gets the pose from this image: its row for the pose moves
// here from the image that had it. Unmatched images and free texts take no pose.
bool CTheDocumentSQL::SetImagePose(const ObjectID& id, const QString& pose)
{
    if (pose.isEmpty())
        return false;
    // The match decides which table column owns the pose. Nothing has been written by this point,
    // so a false result leaves database and cache as they were.
    const MatchRow match = MatchOf(id);
    ObjectID previous;
    const char* statement = nullptr;
    switch (match.kind)
    {
    case ObjectKindFolder:
        // The present holder has to be looked up before the upsert; afterwards the search by pose
        // would no longer lead to it.
        previous = FindFolderImageByPose(match.objectId, pose);
        statement = "INSERT INTO ImagePoses (ImageID,FolderID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE "
                    "ImageID=VALUES(ImageID),FolderID=VALUES(FolderID),SubjectID=NULL";
        break;
    case ObjectKindSubject:
        previous = FindSubjectImageByPose(match.objectId, pose);
        statement = "INSERT INTO ImagePoses (ImageID,SubjectID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE "
                    "ImageID=VALUES(ImageID),SubjectID=VALUES(SubjectID),FolderID=NULL";
        break;
    case ObjectKindFamily:
        previous = FindFamilyImageByPose(match.objectId, pose);
        statement = "INSERT INTO ImagePoses (ImageID,FamilyID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE "
                    "ImageID=VALUES(ImageID),SubjectID=VALUES(SubjectID),FolderID=NULL";
        break;
    default:
        return false;
    }
    auto upsert = m_statements->Prepare(statement, 3);
    BindId(*upsert, 0, id);
    BindId(*upsert, 1, match.objectId);
    upsert->SetParam(2, sql::Value(pose));
    upsert->Execute();
    // The sets by kind and the entries of both images may all have changed, so all go before the
    // first event: a listener that asks for poses reads them from the database.
    m_images.DropPoseSets();
    m_images.imagePoses.erase(previous);
    m_images.imagePoses.erase(id);
    // The previous holder has lost a pose, so it is announced as well. An empty id means no image
    // had this pose.
    if (!previous.IsEmpty())
        FireEvent(MatchChangedEvent(previous));
    FireEvent(MatchChangedEvent(id));
    return true;
}

// Removes every pose the image carries, whatever it is matched to. The event follows even when
// there was no row to delete.
void CTheDocumentSQL::DeleteImagePoses(const ObjectID& id)
{
    auto remove = m_statements->Prepare("DELETE FROM ImagePoses WHERE ImageID=?", 1);
    BindId(*remove, 0, id);
    remove->Execute();
    m_images.DropPoseSets();
    m_images.imagePoses.erase(id);
    FireEvent(MatchChangedEvent(id));
}

// ---- Primary image

void CTheDocumentSQL::SetImagePrimary(const ObjectID& id)
{
    // The primary mark belongs to the match row, not to the image, so the image's own row is
    // needed to tell it from the others.
    const ObjectID row = GetImageMatchRow(id);
    const MatchRow match = MatchOf(id);
    if (match.kind == ObjectKindNone)
        return;
    const ObjectIDList rows = GetMatchesOfKind(match.kind, match.objectId);
    // The other rows are cleared before this one is set, so the object does not have two primary
    // images in between. Each other row is cleared without asking whether it was primary.
    for (const ObjectID& other : rows)
        if (other.Text() != row.Text())
            SetMatchPrimary(other, false);
    SetMatchPrimary(row, true);
}
