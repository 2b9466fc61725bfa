// CTheDocumentSQL: the image index (the ids of each image type in number order), the image
// records read on demand with their details, extras, views and marks, the per-image type, mask
// and background, and the removal of an image from the store and from every cache.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/PathFunctions.h"

#include <optional>

namespace
{
// The fixed columns of the record statement, after the detail columns.
enum RecordColumn : int
{
    // The order must match kRecordColumns exactly, because ReadFixedColumns fetches by position. A
    // new column goes into both at the same place, before kFixedColumns, which serves as the
    // count.
    ColType,
    ColGID,
    ColKey,
    ColPath,
    ColFilename,
    ColOrientation,
    ColFlipVertical,
    ColFlipHorizontal,
    ColRotate,
    ColTrimX,
    ColTrimY,
    ColScale,
    ColCropX,
    ColCropY,
    ColSharpenOn,
    ColSharpenKernel,
    ColSharpenStrength,
    ColCcRed,
    ColCcGreen,
    ColCcBlue,
    ColCcIntensity,
    ColCcContrast,
    ColCcSaturation,
    ColKeyIsOn,
    ColKeyProfile,
    ColKeyOpaque,
    ColKeyGarbage,
    ColIsOff,
    ColIsTagged,
    ColIsDuplicate,
    ColIsInLab,
    ColPreference,
    ColMaskOn,
    ColMaskID,
    ColBackgroundOn,
    ColBackgroundID,
    ColThumbnailIsNull,
    ColThumbnailHead,
    ColMaskFilename,
    kFixedColumns
};

// LoadImageRecord puts "SELECT" and the detail columns in front of this text. The left joins keep
// an image that has no row in a side table, whose columns then read as NULL. Of the thumbnail only
// a NULL test and the first 26 bytes are fetched, enough for IsPngWithAlpha without transferring
// the whole picture.
const char kRecordColumns[] =
    "Images.Type,Images.ImageGID,Images.ImageKey,Images.Path,Images.Filename,Images.Orientation,"
    "Images.FlipVertical,Images.FlipHorizontal,Images.Rotate,Images.TrimX,Images.TrimY,Images.Scale,"
    "Images.CropX,Images.CropY,Images.SharpenOn,Images.SharpenKernel,Images.SharpenStrength,Images.CcRed,"
    "Images.CcGreen,Images.CcBlue,Images.CcIntensity,Images.CcContrast,Images.CcSaturation,ck.IsOn,"
    "ck.Profile,ck.Opaque,ck.Garbage,Images.IsOff,Images.IsTagged,Images.IsDuplicate,Images.IsInLab,"
    "Images.Preference,Images.MaskOn,Images.MaskID,Images.BackgroundOn,Images.BackgroundID,"
    "ISNULL(ImageBitmaps.Thumbnail),MID(ImageBitmaps.Thumbnail,1,26),ImageMasks.Filename FROM Images "
    "LEFT JOIN ImageDetails AS details USING (ImageID) LEFT JOIN ImageChromaKeys AS ck USING (ImageID) "
    "LEFT JOIN ImageBitmaps USING (ImageID) LEFT JOIN ImageMasks USING (ImageID) WHERE Images.ImageID=? "
    "ORDER BY Number";

// A folder and a file name as one path. A folder written by a Windows client (with "\" and no
// "/") keeps its own separator, so the name after it is found as that client stored it.
QString JoinStoredPath(const sql::Value& folder, const QString& name)
{
    if (folder.IsNull())
        return name;
    const QString path = folder.ToString();
    // The folder C:\Shots and the name a.jpg give C:\Shots\a.jpg. A folder that has a "/" or
    // already ends in "\" is left to AddTrailingSeparator.
    if (path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('/')) &&
        !path.endsWith(QLatin1Char('\\')))
        return path + QLatin1Char('\\') + name;
    return AddTrailingSeparator(path) + name;
}

// The first 26 bytes of a stored thumbnail: a PNG whose header chunk gives colour type 4 (grey
// with alpha) or 6 (RGBA).
bool IsPngWithAlpha(const QByteArray& head)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (head.size() < 26 || !head.startsWith(QByteArray(kSignature, 8)))
        return false;
    // The colour type is at offset 25: 8 bytes of signature, 4 of chunk length, 4 of chunk type, 4
    // each of width and height, and 1 of bit depth come before it. That is why 26 bytes are needed
    // and fewer are refused.
    const auto colourType = static_cast<unsigned char>(head.at(25));
    return colourType == 4 || colourType == 6;
}

bool IsSet(const sql::Value& value)
{
    return value.ToInt() != 0;
}

// Keeps NULL apart from an empty text, so that ChromaKey::FromColumns can tell a column that was
// not stored from one stored empty.
std::optional<QByteArray> OptionalText(const sql::Value& value)
{
    if (value.IsNull())
        return std::nullopt;
    return UnpackKeyerText(value.ToStringA());
}

// The first of the five value columns from `first` on that is not NULL; false when all are.
bool FirstValue(sql::Result& result, int first, Variant& out)
{
    // The order of the columns decides when several are filled: TextValue comes before
    // IntegerValue, FloatValue, DateValue and BlobValue. With `first` at 2, columns 2 to 6 are
    // looked at. `out` is left unchanged when the answer is false.
    sql::Value value;
    for (int column = first; column < first + 5; ++column)
        if (result.Get(column, &value) && !value.IsNull())
        {
            out = value.ToVariant();
            return true;
        }
    return false;
}

// Fills the record from the fixed columns from `first` on.
void ReadFixedColumns(sql::Result& result, int first, ImageRecord& record)
{
    // Shifts the columns so that the enum can index them: after three detail columns, Images.Type
    // is result column 3 but v[ColType] is v[0].
    sql::Value v[kFixedColumns];
    for (int c = 0; c < kFixedColumns; ++c)
        result.Get(first + c, &v[c]);

    // Without a stored GID the record keeps none: GetImageGID derives it from the id, so no
    // two such images share one.
    if (!v[ColGID].IsNull() && !v[ColGID].ToString().isEmpty())
        record.gid = GidToText(ObjectID(v[ColGID].ToString()));
    record.type = v[ColType].ToInt();
    record.key = v[ColKey].ToString();
    // Any Filename that is not NULL makes the image linked, even an empty one.
    const bool linked = !v[ColFilename].IsNull();
    const QString fileName = v[ColFilename].ToString();
    if (linked)
        record.file = JoinStoredPath(v[ColPath], fileName);
    // ImageMasks holds only a file name, as SetImageFile stores it, so the mask is placed in the
    // image's own folder.
    if (!v[ColMaskFilename].IsNull())
        record.maskFile = JoinStoredPath(v[ColPath], v[ColMaskFilename].ToString());

    const double cropX = v[ColCropX].ToDouble();
    const double cropY = v[ColCropY].ToDouble();
    const double scale = v[ColScale].ToDouble();
    // The trims count only as a pair; if either is NULL, the crop is built from position and scale
    // alone.
    if (!v[ColTrimX].IsNull() && !v[ColTrimY].IsNull())
        record.cropScale =
            CropScale::FromValues(cropX, cropY, scale, v[ColTrimX].ToInt(), v[ColTrimY].ToInt());
    else
        record.cropScale = MakeCropScale(cropX, cropY, scale);

    // The conversion cuts the fraction off before the clamping: 12.9 becomes 12 and -12.9 becomes
    // -12.
    record.colorCorrect.SetClamped(int32_t(v[ColCcRed].ToDouble()), int32_t(v[ColCcGreen].ToDouble()),
                                   int32_t(v[ColCcBlue].ToDouble()), int32_t(v[ColCcIntensity].ToDouble()),
                                   int32_t(v[ColCcContrast].ToDouble()),
                                   int32_t(v[ColCcSaturation].ToDouble()));
    // Stays without a value when the image has no ImageChromaKeys row, which is different from a
    // key that is switched off.
    std::optional<bool> keyOn;
    if (!v[ColKeyIsOn].IsNull())
        keyOn = v[ColKeyIsOn].IsBool(true);
    record.chromaKey = ChromaKey::FromColumns(keyOn, OptionalText(v[ColKeyProfile]),
                                              OptionalText(v[ColKeyOpaque]), OptionalText(v[ColKeyGarbage]));
    // Not to be confused with adjustments.rotation below: this one comes from the Rotate column,
    // the other counts the quarter turns of the Orientation column.
    record.rotation = v[ColRotate].ToInt();

    ImageAdjustments adjustments;
    const int orientation = v[ColOrientation].ToInt();
    // Only 0 to 3 quarter turns are valid, the range SetImageOrientation writes. Another stored
    // number is read as not turned.
    adjustments.rotation = orientation >= 0 && orientation <= 3 ? orientation : 0;
    adjustments.flipY = v[ColFlipVertical].IsBool(true);
    adjustments.flipX = v[ColFlipHorizontal].IsBool(true);
    adjustments.sharpen.on = v[ColSharpenOn].IsBool(true);
    adjustments.sharpen.kernel = static_cast<int16_t>(v[ColSharpenKernel].ToInt());
    adjustments.sharpen.strength = static_cast<int16_t>(v[ColSharpenStrength].ToInt());
    record.SetAdjustments(adjustments);

    uint32_t flags = record.flags;
    // An image is empty only when it has neither a thumbnail nor a file name. A linked image
    // without a thumbnail goes on to the alpha test with no bytes, which fails the length check,
    // so it gets neither flag.
    if (IsSet(v[ColThumbnailIsNull]) && fileName.isEmpty())
        flags |= ImageRecord::FlagEmpty;
    else if (IsPngWithAlpha(v[ColThumbnailHead].IsNull() ? QByteArray() : v[ColThumbnailHead].GetBytes()))
        flags |= ImageRecord::FlagThumbnailAlpha;
    if (linked)
        flags |= ImageRecord::FlagLinked;
    const std::pair<RecordColumn, uint32_t> bits[] = {
        {ColIsOff, ImageRecord::FlagOff},
        {ColIsTagged, ImageRecord::FlagTagged},
        {ColIsDuplicate, ImageRecord::FlagDuplicate},
        {ColIsInLab, ImageRecord::FlagInLab},
        {ColMaskOn, ImageRecord::FlagMaskOn},
        {ColBackgroundOn, ImageRecord::FlagBackgroundOn},
    };
    for (const auto& [column, bit] : bits)
        if (IsSet(v[column]))
            flags |= bit;
    // The preference shares the flags word, from bit 4 upwards: a preference of 3 adds 48.
    flags |= uint32_t(v[ColPreference].ToInt()) << 4;
    record.flags = flags;
}
} // namespace

// ---- The index

ImageTypeList& CTheDocumentSQL::ImageIdsOfType(int imageType) const
{
    // The caller gets the cached list itself, not a copy. If the query or the reading throws, the
    // list is still marked stale and the next call starts again. ImageID as second sort key gives
    // images with equal numbers a fixed order.
    ImageTypeList& list = m_images.typeLists[imageType];
    if (!list.stale)
        return list;
    list.Clear(); // stays stale until the whole list is read
    auto statement = m_statements->Prepare(
        "SELECT ImageID FROM Images WHERE JobID=? AND Type=? ORDER BY Number,ImageID", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value(int16_t(imageType)));
    auto result = statement->Execute();
    sql::Value value;
    while (result->Next())
    {
        result->Get(0, &value);
        list.Append(ObjectID(value.ToString()));
    }
    list.stale = false;
    return list;
}

// ---- Records

ImageRecord& CTheDocumentSQL::LoadImageRecord(const ObjectID& image) const
{
    // Returns a reference into the cache, so setters such as SetImageFile change the held record
    // through it, and erasing the entry makes the next call read the store again. An image without
    // a row also gets a cached record, with type 0, and is not queried again.
    const auto cached = m_images.records.find(image);
    if (cached != m_images.records.end())
        return cached->second;

    ImageRecord record;
    record.id = image;
    record.type = 0; // without a row the image has no type
    const DetailsFields& fields = GetDetailsSetup().imageFields;
    const DetailColumns columns(fields, DetailsValues(), true);
    sql::Server& server = Server();
    // The statement is held with the text it was built from: a changed field list builds a new
    // one, so the detail columns always match the fields they are read for.
    QByteArray text = "SELECT ";
    // The detail columns come first, so their count is the offset at which ReadFixedColumns
    // starts. The names come from the field list and are quoted because they become part of the
    // statement's text.
    for (int i = 0; i < columns.GetCount(); ++i)
        text += "details." + server.QuoteIdentifier(columns.GetField(i).name) + ",";
    text += kRecordColumns;
    sql::PreparedStmt& query = m_images.recordQuery.Get(server, text, 1);
    query.SetParam(0, sql::Value(image.Text()));
    {
        auto result = query.Execute();
        if (result->Next())
        {
            sql::Value value;
            // A NULL column sets nothing, so the detail stays absent from the record instead of
            // being held as an empty value.
            for (int i = 0; i < columns.GetCount(); ++i)
                if (result->Get(i, &value) && !value.IsNull())
                    record.details.SetValue(columns.GetField(i).key, value.ToVariant());
            ReadFixedColumns(*result, columns.GetCount(), record);
        }
    }

    auto extras =
        m_statements->Prepare("SELECT FieldID,FieldName,TextValue,IntegerValue,FloatValue,DateValue,"
                              "BlobValue FROM ImageExtras WHERE ImageID=?",
                              1);
    extras->SetParam(0, sql::Value(image.Text()));
    {
        auto result = extras->Execute();
        sql::Value fieldId;
        sql::Value fieldName;
        while (result->Next())
        {
            result->Get(0, &fieldId);
            result->Get(1, &fieldName);
            Variant value;
            // Rows with a FieldID belong to the detail fields, rows without one to the named
            // extras. A detail row is taken only if its field still exists and has a scope other
            // than 0; other rows with an id are passed over.
            if (!fieldId.IsNull())
            {
                const QString key = fieldId.ToString();
                if (fields.HasFieldKey(key) && fields.GetFieldByKey(key).scope != 0 &&
                    FirstValue(*result, 2, value))
                    record.details.SetValue(key, value);
                continue;
            }
            const QString name = fieldName.ToString();
            if (fieldName.IsNull() || name.isEmpty())
                continue;
            DetailsField field;
            field.scope = 2;
            field.key = name;
            field.name = name;
            // The field is added before its value is looked for: SetImageExtras writes a row
            // without a value for an empty extra, and its name must come back on reading. The name
            // serves as the key too.
            record.extraDetails.fields.Add(field);
            if (FirstValue(*result, 2, value))
                record.extraDetails.values.SetValue(name, value);
        }
    }

    auto views =
        m_statements->Prepare("SELECT ImageViewID,Scale,CropX,CropY FROM ImageViews WHERE ImageID=?", 1);
    views->SetParam(0, sql::Value(image.Text()));
    {
        auto result = views->Execute();
        sql::Value v[4];
        while (result->Next())
        {
            for (int c = 0; c < 4; ++c)
                result->Get(c, &v[c]);
            // The statement gives the scale before the crop position, while MakeCropScale takes it
            // last, hence the indexes 2, 3, 1.
            record.viewCropScales[ObjectID(v[0].ToString())] =
                MakeCropScale(v[2].ToDouble(), v[3].ToDouble(), v[1].ToDouble());
        }
    }

    auto marks = m_statements->Prepare("SELECT Head,Feet,Navel FROM ImageMarks WHERE ImageID=?", 1);
    marks->SetParam(0, sql::Value(image.Text()));
    {
        auto result = marks->Execute();
        if (result->Next())
        {
            // The targets stand in the order of the selected columns. A NULL leaves the mark
            // unset, which is different from a mark at 0.
            std::optional<double>* targets[] = {&record.head, &record.feet, &record.navel};
            sql::Value value;
            for (int c = 0; c < 3; ++c)
            {
                result->Get(c, &value);
                if (!value.IsNull())
                    *targets[c] = value.ToDouble();
            }
        }
    }
    // The record enters the cache only after all its queries have succeeded, so an exception on
    // the way leaves no half-filled record behind.
    return m_images.records[image] = std::move(record);
}

// ---- Type, mask and background

int CTheDocumentSQL::GetImageType(const ObjectID& id) const
{
    // Has a cache of its own and asks for a single column, so that a caller who needs just the
    // type does not cause a whole record to be read.
    const auto cached = m_images.types.find(id);
    if (cached != m_images.types.end())
        return cached->second;
    auto statement = m_statements->Prepare("SELECT Type FROM Images WHERE ImageID=?", 1);
    statement->SetParam(0, sql::Value(id.Text()));
    const int type = statement->Execute()->GetScalar().ToInt();
    m_images.types[id] = type;
    return type;
}

namespace
{
// `text` must select one column and have one placeholder for the image id. The cache is keyed by
// image alone, so each column needs its own map. A NULL is cached as an empty text, which spares
// an image without a mask or background a second query.
QString CachedIdColumn(StatementCache& statements, const char* text, const ObjectID& id,
                       ImageIdTextMap& cache)
{
    const auto cached = cache.find(id);
    if (cached != cache.end())
        return cached->second;
    auto statement = statements.Prepare(text, 1);
    statement->SetParam(0, sql::Value(id.Text()));
    const sql::Value value = statement->Execute()->GetScalar();
    const QString answer = value.IsNull() ? QString() : value.ToString();
    cache[id] = answer;
    return answer;
}
} // namespace

ObjectID CTheDocumentSQL::GetImageMask(const ObjectID& id) const
{
    return CachedIdColumn(*m_statements, "SELECT MaskID FROM Images WHERE ImageID=?", id, m_images.masks);
}

ObjectID CTheDocumentSQL::GetImageBackground(const ObjectID& id) const
{
    return CachedIdColumn(*m_statements, "SELECT BackgroundID FROM Images WHERE ImageID=?", id,
                          m_images.backgrounds);
}

// ---- Removing an image

void CTheDocumentSQL::RemoveImage(const ObjectID& image)
{
    // The number is taken while the row still exists, as both the removing and the removed event
    // carry it. The first event is fired before anything is deleted, the last once the store and
    // the caches no longer hold the image.
    const int number = GetImageNumber(image); // caches the type before the row goes
    FireEvent(ImageRemovingEvent(image, number, false));
    // The job id in the condition keeps an id from another job from deleting that job's image.
    auto remove = m_statements->Prepare("DELETE FROM Images WHERE ImageID=? AND JobID=?", 2);
    remove->SetParam(0, sql::Value(image.Text()));
    remove->SetParam(1, sql::Value(m_jobId));
    remove->Execute();
    if (m_imageCache.Contains(image.Text()))
        m_imageCache.Remove(image.Text());
    RemoveImageMatchRows(image);
    FireEvent(MatchRemovedEvent(image));
    // Must come before the types entry is erased below: the row is gone, so only the cached type
    // still tells which list held the image.
    const int type = GetImageType(image);
    // Looks the list up without creating or reading it. A stale list needs no change, since
    // ImageIdsOfType reads it again in full before its next use.
    const auto list = m_images.typeLists.find(type);
    if (list != m_images.typeLists.end() && !list->second.stale)
        list->second.Remove(image);
    // Each cache keyed by the image has to be cleared here; one left out would go on answering for
    // an image that no longer exists.
    m_images.records.erase(image);
    m_images.types.erase(image);
    m_images.masks.erase(image);
    m_images.backgrounds.erase(image);
    m_images.imagePoses.erase(image);
    // A later flush must not write rows for an image that is gone.
    m_images.pending.erase(image);
    FireEvent(ImageRemovedEvent(image, number, false));
}
