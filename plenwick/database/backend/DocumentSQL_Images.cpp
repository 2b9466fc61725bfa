// CTheDocumentSQL: the image slots answered from the image index and the record cache (counts,
// numbers, records, crops, corrections, marks, details, status flags, names), the finders by
// global id, key and file name, and the image keys. Operations not written yet throw E_NOTIMPL.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/document/ImageRecordRules.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/PathFunctions.h"

#include <stdexcept>

namespace
{
// The first column of the first row as an id; empty without a row.
ObjectID FirstId(sql::PreparedStmt& statement)
{
    const sql::Value value = statement.Execute()->GetScalar();
    return value.IsNull() ? ObjectID() : ObjectID(value.ToString());
}
} // namespace

// ---- The index

int CTheDocumentSQL::GetImageCount(int imageType) const
{
    return int(ImageIdsOfType(imageType).ids.size());
}

ObjectIDList CTheDocumentSQL::GetImages(int imageType) const
{
    const std::vector<ObjectID>& ids = ImageIdsOfType(imageType).ids;
    return ObjectIDList(ids.begin(), ids.end());
}

ObjectID CTheDocumentSQL::GetImageByNumber(int number, int imageType) const
{
    const std::vector<ObjectID>& ids = ImageIdsOfType(imageType).ids;
    if (number < 1 || size_t(number) > ids.size())
        throw std::out_of_range("no image of that number");
    return ids[size_t(number - 1)];
}

int CTheDocumentSQL::GetImageNumber(const ObjectID& id) const
{
    return ImageIdsOfType(GetImageType(id)).PositionOf(id) + 1;
}

bool CTheDocumentSQL::IsValidImageNumber(int number, int imageType) const
{
    return unsigned(number - 1) < ImageIdsOfType(imageType).ids.size();
}

bool CTheDocumentSQL::ImageExists(const ObjectID& id) const
{
    const int type = GetImageType(id);
    return type != 0 && ImageIdsOfType(type).PositionOf(id) >= 0;
}

// ---- The record and its parts (what it holds alone is answered by the base)

const ImageRecord& CTheDocumentSQL::StoredImageRecord(const ObjectID& id) const
{
    return LoadImageRecord(id);
}

// The own crop carries its trim; without one the type's trim applies when it is on. A view
// answers its stored crop (relative to the own one), or the neutral one.
CropScale CTheDocumentSQL::GetImageCropScale(const ObjectID& id, const ObjectID& viewId) const
{
    const ImageRecord& record = LoadImageRecord(id);
    if (!viewId.IsEmpty())
    {
        const auto view = record.viewCropScales.find(viewId);
        return view != record.viewCropScales.end() ? view->second : CropScale();
    }
    if (record.cropScale.fit)
        return record.cropScale;
    return WithTypeTrim(record.cropScale, GetAspectRatios(record.type));
}

// ---- Status flags

bool CTheDocumentSQL::HasImageAlpha(const ObjectID& id) const
{
    return HasImageFlag(LoadImageRecord(id), ImageRecord::FlagThumbnailAlpha);
}

bool CTheDocumentSQL::GetPrimaryImageFirst() const
{
    return IsPrimaryImageFirst();
}

// ---- Global ids, keys and finders (the finders ask the database every time)

QByteArray CTheDocumentSQL::GetImageGID(const ObjectID& id)
{
    return LoadImageRecord(id).GetGID(); // derived from the id, in the cache only
}

ObjectID CTheDocumentSQL::FindImageByGID(const QByteArray& gid) const
{
    auto statement = m_statements->Prepare("SELECT ImageID FROM Images WHERE JobID=? AND ImageGID=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    if (gid.isEmpty())
        statement->SetParam(1);
    else
        statement->SetParam(1, sql::Value(gid));
    return FirstId(*statement);
}

ObjectID CTheDocumentSQL::FindImageByKey(const QString& key) const
{
    auto statement = m_statements->Prepare("SELECT ImageID FROM Images WHERE JobID=? AND ImageKey=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value::KeepEmpty(key)); // empty stays text
    return FirstId(*statement);
}

ObjectID CTheDocumentSQL::FindImageByKeyInAnyJob(const QString& key) const
{
    auto statement = m_statements->Prepare("SELECT ImageID FROM Images WHERE ImageKey=?", 1);
    statement->SetParam(0, sql::Value::KeepEmpty(key));
    return FirstId(*statement);
}

ObjectIDList CTheDocumentSQL::FindImageByFilename(const QString& name, int imageType) const
{
    auto statement = m_statements->Prepare(
        "SELECT ImageID FROM Images WHERE JobID=? AND (Filename=? OR Name=?) AND Type=?", 4);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value(name));
    statement->SetParam(2, sql::Value(name));
    statement->SetParam(3, sql::Value(int32_t(imageType)));
    ObjectIDList ids;
    auto result = statement->Execute();
    sql::Value value;
    while (result->Next())
    {
        result->Get(0, &value);
        ids.append(ObjectID(value.ToString()));
    }
    return ids;
}

// Every row gets its key when it is inserted, so none is made here.
QString CTheDocumentSQL::GetOrMakeImageKey(const ObjectID& id)
{
    return GetImageKey(id);
}

QString CTheDocumentSQL::RenewImageKey(const ObjectID& id)
{
    const QString key = RandomUserKey();
    auto statement = m_statements->Prepare("UPDATE Images SET ImageKey=? WHERE ImageID=?");
    statement->SetParam(0, sql::Value(key));
    statement->SetParam(1, sql::Value(id.Text()));
    statement->Execute();
    const auto cached = m_images.records.find(id);
    if (cached != m_images.records.end())
        cached->second.key = key;
    return key;
}

// ---- File names

QString CTheDocumentSQL::GetImageFilename(const ObjectID& id) const
{
    return LoadImageRecord(id).file;
}

// The linked file as the job's image folders resolve it; empty when none is found.
QString CTheDocumentSQL::GetImageFilePath(const ObjectID& id) const
{
    return FindRenamedImageFile(LoadImageRecord(id).file);
}

QStringList CTheDocumentSQL::GetImageNames(const ObjectID& id, bool withExtension) const
{
    const ImageRecord& record = LoadImageRecord(id);
    const bool linked = HasImageFlag(record, ImageRecord::FlagLinked);
    const auto name = [&](const QString& path)
    {
        if (!linked)
            return path;
        return withExtension ? FileNameOf(path) : FileTitleOf(path);
    };
    return {name(record.file), record.maskFile.isEmpty() ? QString() : name(record.maskFile)};
}

// ---- Preview size

int CTheDocumentSQL::GetImagePreviewSize(int imageType) const
{
    return GetOptions().GetImageSizeBudget(imageType);
}

// ---- Operations of job files only

bool CTheDocumentSQL::HasImageFolder(const ObjectID&) const
{
    return false;
}

ObjectID CTheDocumentSQL::GetImageFolder(const ObjectID&) const
{
    return {};
}

ObjectIDList CTheDocumentSQL::GetFolderLinkedImages(const ObjectID&) const
{
    return {};
}

bool CTheDocumentSQL::HasFolderImage(const ObjectID&) const
{
    return false;
}

ObjectID CTheDocumentSQL::GetFolderImage(const ObjectID&) const
{
    return {};
}

bool CTheDocumentSQL::IsFolderImage(const ObjectID&) const
{
    return false;
}

ObjectID CTheDocumentSQL::GetFolderForImage(const ObjectID&) const
{
    return {};
}

// ---- Not written yet

void CTheDocumentSQL::SetImageFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("SetImageFolder");
}

void CTheDocumentSQL::SetFolderImage(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("SetFolderImage");
}
