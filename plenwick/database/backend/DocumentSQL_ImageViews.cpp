// CTheDocumentSQL: the job's image views and the adjustments of one image (crop and scale, also
// per view, colour correction, chroma key, fine rotation and marks). A change patches the
// cached record and is announced at once; its write waits for the deferred writer, which
// stores one image's queued changes per tick.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRecordRules.h"

namespace
{
// Serves as both the front and the back end of a write queue. With m_images.deferAdjustments on, a
// setter stores its value in the image's pending entry, patches the cached record and fires its
// event; with it off, the same setter runs the SQL, patches the record again and stays silent.
// FlushPendingAdjustment relies on this: it takes the first pending image, turns the switch off
// and replays the queued parts through those setters. The job's list of views stands apart, being
// written directly and read again after each change.
bool IsIdentity(const CropScale& cropScale)
{
    return cropScale.x == 0.0 && cropScale.y == 0.0 && cropScale.scale == 1.0 && !cropScale.fit;
}

// An unset mark (-1.0) binds NULL.
void BindMark(sql::PreparedStmt& statement, int index, double mark)
{
    // The exact comparison works because -1.0 has an exact double value; a mark of -0.99 would be
    // stored as a number.
    if (mark == -1.0)
        statement.SetParam(index);
    else
        statement.SetParam(index, sql::Value(mark));
}

// An empty column text binds NULL.
void BindColumnText(sql::PreparedStmt& statement, int index, const QByteArray& text)
{
    if (text.isEmpty())
        statement.SetParam(index);
    else
        statement.SetParam(index, sql::Value(text));
}
} // namespace

// ---- Image views

ImageViewList CTheDocumentSQL::GetImageViews() const
{
    if (m_images.viewsStale)
    {
        auto statement = m_statements->Prepare("SELECT ImageViewID,Code FROM ImageViewSets WHERE JobID=?", 1);
        statement->SetParam(0, sql::Value(m_jobId));
        auto result = statement->Execute();
        sql::Value id;
        sql::Value code;
        // Assigning through the code replaces the id but not the key, so among codes that count as
        // equal the spelling of the first row read is kept.
        while (result->Next())
        {
            result->Get(0, &id);
            result->Get(1, &code);
            // Codes that differ only in case are one view: the row read later gives the id.
            m_images.views[code.ToString()] = ObjectID(id.ToString());
        }
        // Set after the loop, so a read that fails partway is repeated by the next call.
        m_images.viewsStale = false;
    }
    ImageViewList views;
    for (const auto& [code, id] : m_images.views)
        views.append(ImageView{id, code});
    return views;
}

// A code the job already has gives that view's id and stores the new code text in its row.
ObjectID CTheDocumentSQL::AddImageView(const QString& code)
{
    // On a duplicate, LAST_INSERT_ID(ImageViewID) makes MySQL report the existing row's id as the
    // inserted one, so InsertedId works for a new and for a known code alike. The key comes from
    // an SQL function, which is why three columns need only two parameters.
    auto insert = m_statements->Prepare(
        "INSERT INTO ImageViewSets (JobID,Code,ImageViewKey) VALUES (?,?,RandomUserKey()) ON DUPLICATE KEY "
        "UPDATE ImageViewID=LAST_INSERT_ID(ImageViewID),Code=VALUES(Code)",
        2);
    insert->SetParam(0, sql::Value(m_jobId));
    insert->SetParam(1, sql::Value::KeepEmpty(code)); // empty stays text
    const ObjectID id = InsertedId(*insert->Execute());
    // Loading only adds to the map, so it has to be emptied whenever it is marked stale; otherwise
    // deleted or renamed codes would survive the next read.
    m_images.views.clear();
    m_images.viewsStale = true;
    FireEvent(ImageViewsChangeEvent());
    return id;
}

// The map is keyed by code, so a rename would have to move an entry; dropping the whole map and
// reading it again avoids that.
void CTheDocumentSQL::RenameImageView(const ObjectID& viewId, const QString& code)
{
    auto update = m_statements->Prepare("UPDATE ImageViewSets SET Code=? WHERE ImageViewID=?", 2);
    update->SetParam(0, sql::Value::KeepEmpty(code));
    update->SetParam(1, sql::Value(viewId.Text()));
    update->Execute();
    m_images.views.clear();
    m_images.viewsStale = true;
    FireEvent(ImageViewsChangeEvent());
}

void CTheDocumentSQL::DeleteImageView(const ObjectID& viewId)
{
    auto remove = m_statements->Prepare("DELETE FROM ImageViewSets WHERE ImageViewID=?", 1);
    remove->SetParam(0, sql::Value(viewId.Text()));
    remove->Execute();
    m_images.views.clear();
    m_images.viewsStale = true;
    FireEvent(ImageViewsChangeEvent());
}

// ---- Crop and scale: a view's crop is kept relative to the image's own

CropScale CTheDocumentSQL::GetImageViewCropScale(const ObjectID& id, const ObjectID& viewId) const
{
    // Offsets add and scales multiply. With the image at x 0.1 and scale 2, and the view at x 0.05
    // and scale 1.5, MakeCropScale is given x 0.15 and scale 3. Since the view stores only the
    // difference, a change to the image's own crop carries its views along.
    const CropScale base = GetImageCropScale(id, {});
    if (viewId.IsEmpty())
        return base;
    const CropScale relative = GetImageCropScale(id, viewId);
    return MakeCropScale(relative.x + base.x, relative.y + base.y, relative.scale * base.scale);
}

void CTheDocumentSQL::SetImageCropScale(const ObjectID& id, const CropScale& cropScale,
                                        const ObjectID& viewId)
{
    // With a view, the crop passed in is the full one and is turned into a relative one here.
    // SetImageViewCropScale expects a crop that is already relative, so the two must not be
    // swapped.
    if (!viewId.IsEmpty())
    {
        SetImageViewCropScale(id, viewId, RelativeViewCropScale(GetImageCropScale(id, {}), cropScale));
        return;
    }
    // A later change overwrites the value still waiting in the entry, so dragging a crop through
    // many positions leaves only the last one to write.
    if (m_images.deferAdjustments)
        QueueAdjustment(id, PendingAdjustments::CropScalePart).cropScale = cropScale;
    else
    {
        auto update = m_statements->Prepare("UPDATE Images SET Scale=?,CropX=?,CropY=? WHERE ImageID=?", 4);
        update->SetParam(0, sql::Value(cropScale.scale));
        update->SetParam(1, sql::Value(cropScale.x));
        update->SetParam(2, sql::Value(cropScale.y));
        update->SetParam(3, sql::Value(id.Text()));
        update->Execute();
    }
    // Only the offsets and the scale are stored: the record keeps the trim it was read with, so a
    // crop handed out with the type's trim does not fix that trim in the cache.
    CropScale& own = LoadImageRecord(id).cropScale;
    own.x = cropScale.x;
    own.y = cropScale.y;
    own.scale = cropScale.scale;
    if (m_images.deferAdjustments)
        FireEvent(ImageCropScaleChangeEvent(id, -1, true, {}));
}

// Waiting crops are kept per view, so changes to two views of one image do not displace each
// other.
void CTheDocumentSQL::QueueViewCropScale(const ObjectID& id, const ObjectID& viewId,
                                         const CropScale& cropScale)
{
    QueueAdjustment(id, PendingAdjustments::ViewCropScalesPart).viewCropScales[viewId] = cropScale;
}

void CTheDocumentSQL::SetImageViewCropScale(const ObjectID& id, const ObjectID& viewId,
                                            const CropScale& cropScale)
{
    // This cannot bounce back and forth: SetImageCropScale returns here only for a view id that is
    // not empty.
    if (viewId.IsEmpty())
    {
        SetImageCropScale(id, cropScale, {});
        return;
    }
    if (m_images.deferAdjustments)
        QueueViewCropScale(id, viewId, cropScale);
    else if (IsIdentity(cropScale))
    {
        // A view that adds nothing to the image's own crop is stored as no row at all, so
        // returning a view to offsets 0 and scale 1 deletes its row.
        auto remove = m_statements->Prepare("DELETE FROM ImageViews WHERE ImageViewID=? AND ImageID=?", 2);
        remove->SetParam(0, sql::Value(viewId.Text()));
        remove->SetParam(1, sql::Value(id.Text()));
        remove->Execute();
    }
    else
    {
        auto upsert =
            m_statements->Prepare("INSERT INTO ImageViews (ImageViewID,ImageID,Scale,CropX,CropY) VALUES "
                                  "(?:5) ON DUPLICATE KEY UPDATE Scale=VALUES(Scale),CropX=VALUES(CropX),"
                                  "CropY=VALUES(CropY)",
                                  5);
        upsert->SetParam(0, sql::Value(viewId.Text()));
        upsert->SetParam(1, sql::Value(id.Text()));
        upsert->SetParam(2, sql::Value(cropScale.scale));
        upsert->SetParam(3, sql::Value(cropScale.x));
        upsert->SetParam(4, sql::Value(cropScale.y));
        upsert->Execute();
    }
    // The record gets an entry for the view even when its row was deleted, so the cache holds the
    // identity crop explicitly.
    LoadImageRecord(id).viewCropScales[viewId] = cropScale;
    if (m_images.deferAdjustments)
    {
        // Fired only while queueing. The later replay stores what listeners have already been
        // told.
        FireEvent(ImageViewChangeEvent(id, -1, true, viewId));
        FireEvent(ImageCropScaleChangeEvent(id, -1, true, viewId));
    }
}

// ---- Colour correction, chroma key, rotation and marks

void CTheDocumentSQL::SetImageColorCorrection(const ObjectID& id, const ColorCorrect& correction)
{
    if (m_images.deferAdjustments)
        QueueAdjustment(id, PendingAdjustments::ColorCorrectPart).colorCorrect = correction;
    else
    {
        auto update = m_statements->Prepare("UPDATE Images SET CcRed=?,CcGreen=?,CcBlue=?,CcIntensity=?,"
                                            "CcContrast=?,CcSaturation=? WHERE ImageID=?",
                                            7);
        // The order has to follow the columns in the statement, because the loop binds by
        // position: red at 0 up to saturation at 5, then the image id at 6.
        const int32_t values[] = {correction.red,       correction.green,    correction.blue,
                                  correction.intensity, correction.contrast, correction.saturation};
        for (int i = 0; i < 6; ++i)
            update->SetParam(i, sql::Value(values[i]));
        update->SetParam(6, sql::Value(id.Text()));
        update->Execute();
    }
    LoadImageRecord(id).colorCorrect = correction;
    // An image held in the image cache carries its own copy of the adjustment, which would
    // otherwise keep the old colours. Images not held there are passed over.
    if (m_imageCache.Contains(id.Text()))
        m_imageCache.SetColorCorrect(id.Text(), correction);
    if (m_images.deferAdjustments)
        FireEvent(ImageColorCorrectChangeEvent(id, -1, true));
}

void CTheDocumentSQL::SetImageChromaKey(const ObjectID& id, const ChromaKey& chromaKey)
{
    if (m_images.deferAdjustments)
        QueueAdjustment(id, PendingAdjustments::ChromaKeyPart).chromaKey = chromaKey;
    else
    {
        const QByteArray profile = ChromaKeyProfileColumnText(chromaKey);
        const QByteArray opaque = ChromaKeyOpaqueColumnText(chromaKey);
        const QByteArray garbage = ChromaKeyGarbageColumnText(chromaKey);
        // The row goes only when there is nothing left to keep. A key that is switched off but
        // still has a profile, opaque or garbage text keeps its row with IsOn 0, so switching it
        // on again finds those settings.
        if (!chromaKey.enabled && profile.isEmpty() && opaque.isEmpty() && garbage.isEmpty())
        {
            auto remove = m_statements->Prepare("DELETE FROM ImageChromaKeys WHERE ImageID=?", 1);
            remove->SetParam(0, sql::Value(id.Text()));
            remove->Execute();
        }
        else
        {
            auto upsert = m_statements->Prepare(
                "INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile,Opaque,Garbage) VALUES (?:5) ON DUPLICATE "
                "KEY "
                "UPDATE "
                "IsOn=VALUES(IsOn),Profile=VALUES(Profile),Opaque=VALUES(Opaque),Garbage=VALUES(Garbage)",
                5);
            upsert->SetParam(0, sql::Value(id.Text()));
            upsert->SetParam(1, sql::Value(int16_t(chromaKey.enabled ? 1 : 0)));
            BindColumnText(*upsert, 2, profile);
            BindColumnText(*upsert, 3, opaque);
            BindColumnText(*upsert, 4, garbage);
            upsert->Execute();
        }
    }
    LoadImageRecord(id).chromaKey = chromaKey;
    if (m_imageCache.Contains(id.Text()))
        m_imageCache.SetChromaKey(id.Text(), chromaKey);
    if (m_images.deferAdjustments)
        FireEvent(ImageChromaKeyChangeEvent(id, -1, true));
}

// A result of 90 degrees or more either way changes nothing at all.
void CTheDocumentSQL::SetImageRotation(const ObjectID& id, int change)
{
    // The argument is a change, not the new angle. The sum is taken in 64 bits so that a very
    // large change is refused by the range check instead of overflowing an int.
    const int64_t rotation = int64_t{GetImageRotation(id)} + change;
    if (!IsImageRotationAllowed(rotation))
        return;
    const int value = static_cast<int>(rotation);
    // The resulting rotation is queued, not the change, so several steps before a flush add up in
    // the record and only their sum is written.
    if (m_images.deferAdjustments)
        QueueAdjustment(id, PendingAdjustments::RotationPart).rotation = value;
    else
    {
        // There is no early return for a change of 0, and the flush depends on that: by then the
        // record usually holds the queued value already, and the write must still happen.
        auto update = m_statements->Prepare("UPDATE Images SET Rotate=? WHERE ImageID=?", 2);
        update->SetParam(0, sql::Value(int32_t(value)));
        update->SetParam(1, sql::Value(id.Text()));
        update->Execute();
    }
    LoadImageRecord(id).rotation = value;
    if (m_imageCache.Contains(id.Text()))
        m_imageCache.SetRotation(id.Text(), value);
    if (m_images.deferAdjustments)
        FireEvent(ImageRotationChangeEvent(id, -1, true));
}

void CTheDocumentSQL::SetImageMarks(const ObjectID& id, double head, double feet, double navel)
{
    if (m_images.deferAdjustments)
        QueueAdjustment(id, PendingAdjustments::MarksPart).marks = ImageMarks{head, feet, navel};
    else
    {
        // All three marks are written together, so a caller changing one has to pass the present
        // values of the other two. Three unset marks leave a row of NULLs rather than deleting it.
        auto upsert =
            m_statements->Prepare("INSERT INTO ImageMarks (ImageID,Head,Feet,Navel) VALUES (?:4) ON "
                                  "DUPLICATE KEY UPDATE Head=VALUES(Head),Feet=VALUES(Feet),"
                                  "Navel=VALUES(Navel)",
                                  4);
        upsert->SetParam(0, sql::Value(id.Text()));
        BindMark(*upsert, 1, head);
        BindMark(*upsert, 2, feet);
        BindMark(*upsert, 3, navel);
        upsert->Execute();
    }
    SetImageRecordMarks(LoadImageRecord(id), head, feet, navel);
    if (m_images.deferAdjustments)
        FireEvent(ImageMarksChangeEvent(id, -1, true));
}

// ---- Several images: each is queued and announced by itself, in list order

void CTheDocumentSQL::SetImagesCropScale(const ObjectIDList& ids, double deltaX, double deltaY,
                                         double scaleFactor, const ObjectID&)
{
    // The step applies to each image's own values, so differences between the images remain. An id
    // listed twice is moved twice, since the second pass starts from the record the first one
    // patched.
    for (const ObjectID& id : ids)
    {
        // A step that leaves the ranges keeps the image's values; the image is still written.
        CropScale& own = LoadImageRecord(id).cropScale;
        SetImageCropScale(id, own.Offset(deltaX, deltaY, scaleFactor), {});
    }
}

// Whatever the view, the images' own crop and scale move.
void CTheDocumentSQL::SetImagesViewCropScale(const ObjectIDList& ids, const ObjectID&, double deltaX,
                                             double deltaY, double scaleFactor)
{
    SetImagesCropScale(ids, deltaX, deltaY, scaleFactor, {});
}

void CTheDocumentSQL::SetImagesColorCorrection(const ObjectIDList& ids, const ColorCorrect& changes)
{
    for (const ObjectID& id : ids)
    {
        // The changes are added channel by channel to what the image has, so red 10 with a change
        // of 5 gives 15. The sum is built in a separate value, and the record is changed only by
        // SetImageColorCorrection.
        const ColorCorrect& c = LoadImageRecord(id).colorCorrect;
        ColorCorrect value;
        value.SetClamped(changes.red + c.red, changes.green + c.green, changes.blue + c.blue,
                         changes.intensity + c.intensity, changes.contrast + c.contrast,
                         changes.saturation + c.saturation);
        SetImageColorCorrection(id, value);
    }
}

// Unlike the other setters for several images, this one takes no difference: the same key replaces
// whatever each image had.
void CTheDocumentSQL::SetImagesChromaKey(const ObjectIDList& ids, const ChromaKey& chromaKey)
{
    for (const ObjectID& id : ids)
        SetImageChromaKey(id, chromaKey);
}

// The limit is checked for each image separately, so one that would turn too far stays as it is
// while the rest still turn.
void CTheDocumentSQL::SetImagesRotation(const ObjectIDList& ids, int change)
{
    for (const ObjectID& id : ids)
        SetImageRotation(id, change);
}

// ---- The queue

namespace
{
// A row refused because the row it refers to is missing (a child row's insert or update).
bool IsForeignKeyFailure(int32_t error)
{
    return error == 1452 || error == 1216;
}
} // namespace

// Asks the database and not the cache, which can still hold a record for an image that is gone.
// COUNT(*) gives one row even when nothing matches, so there is always a scalar to read.
bool CTheDocumentSQL::ImageRowExists(const ObjectID& id)
{
    auto query = m_statements->Prepare("SELECT COUNT(*) FROM Images WHERE ImageID=?", 1);
    query->SetParam(0, sql::Value(id.Text()));
    return query->Execute()->GetScalar().ToInt() != 0;
}

// Creates the entry on the image's first change and adds the part to its flags on later ones. The
// caller fills in the value after this returns, so ScheduleDeferredWrites must only arrange the
// write: a flush inside the call would miss the value and erase the entry the reference points to.
PendingAdjustments& CTheDocumentSQL::QueueAdjustment(const ObjectID& image, int part)
{
    PendingAdjustments& entry = m_images.pending[image];
    entry.flags |= part;
    ScheduleDeferredWrites();
    return entry;
}

// Returns true while other images are still waiting, so the caller knows whether to come back.
bool CTheDocumentSQL::FlushPendingAdjustment()
{
    if (m_images.pending.empty())
        return false;
    const auto first = m_images.pending.begin();
    const ObjectID id = first->first;
    const PendingAdjustments entry = first->second; // stays queued whole until every part is written
    // Puts the switch back on every way out, including a throw. Without it, a failed write would
    // leave deferral off, and later changes would be written directly and without their events.
    struct Restore
    {
        bool& flag;
        bool previous;
        ~Restore() { flag = previous; }
    } restore{m_images.deferAdjustments, m_images.deferAdjustments};
    m_images.deferAdjustments = false;
    try
    {
        // If a part throws, the entry remains and the next try repeats the parts already written.
        // That does no harm, because each part stores a final value and not a step.
        if (entry.flags & PendingAdjustments::CropScalePart)
            SetImageCropScale(id, entry.cropScale, {});
        // The queued view crops are already relative, so they go straight to the view setter;
        // SetImageCropScale would take the image's own crop out of them a second time.
        if (entry.flags & PendingAdjustments::ViewCropScalesPart)
            for (const auto& [viewId, cropScale] : entry.viewCropScales)
                SetImageViewCropScale(id, viewId, cropScale);
        if (entry.flags & PendingAdjustments::ColorCorrectPart)
            SetImageColorCorrection(id, entry.colorCorrect);
        if (entry.flags & PendingAdjustments::ChromaKeyPart)
            SetImageChromaKey(id, entry.chromaKey);
        // The setter wants a change, so the present rotation is subtracted here and added again
        // there. With 5 queued and 5 in the record the change is 0 and 5 is written; had the
        // record been read afresh with 0, the change would be 5 and the result the same.
        if (entry.flags & PendingAdjustments::RotationPart)
            SetImageRotation(id, entry.rotation - GetImageRotation(id));
        if (entry.flags & PendingAdjustments::MarksPart)
            SetImageMarks(id, entry.marks.head, entry.marks.feet, entry.marks.navel);
    }
    catch (const sql::DatabaseError& e)
    {
        // An image another program deleted refuses its satellite rows at every try: its changes
        // have nowhere to go, and they must not hold up the other images' changes behind them.
        if (!IsForeignKeyFailure(e.ErrorNumber()) || ImageRowExists(id))
            throw;
        qCDebug(DatabaseBackEndLog) << "dropped the queued changes of image" << id.Text()
                                    << "whose row is gone:" << e.what();
    }
    // Reached after a full write or after dropping a deleted image's changes. With deferral off,
    // the setters above add nothing to the queue, so no newer change of theirs is lost with the
    // entry.
    m_images.pending.erase(id);
    return !m_images.pending.empty();
}
