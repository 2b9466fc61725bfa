// CTheDocumentSQL: the detail values of images through the detail store that every kind shares
// (column fields in ImageDetails, extra fields in ImageExtras rows by field id) and their named
// extras (ImageExtras rows by name).
#include "platform/com/VariantCompare.h"
#include "plenwick/database/backend/DetailStore.h"
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/MyException.h"

namespace
{
const char kValueColumns[] = "TextValue,IntegerValue,FloatValue,DateValue,BlobValue";
} // namespace

void CTheDocumentSQL::SetImageDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value)
{
    ImageRecord& record = LoadImageRecord(id);
    if (SameVariantValue(record.details.GetValue(fieldKey), value))
        return;
    const DetailsFields& fields = GetDetailsSetup().imageFields;
    if (!fields.HasFieldKey(fieldKey))
        return;
    m_images.details.WriteValue(*m_statements, sql::Value(id.Text()), fields.GetFieldByKey(fieldKey), value);
    LoadImageRecord(id).details.SetValue(fieldKey, value);
    FireEvent(ImageChangedEvent(id, GetImageNumber(id), false));
}

// The column fields in one statement, the extra fields that changed by their rows, all in one
// transaction when there are extra fields; the cache follows only what was committed.
void CTheDocumentSQL::SetImageDetails(const ObjectID& id, const DetailsValues& values)
{
    const DetailsValues held = LoadImageRecord(id).details;
    const std::vector<QString> written = m_images.details.WriteAll(
        *m_statements, sql::Value(id.Text()), GetDetailsSetup().imageFields, held, values);
    ImageRecord& record = LoadImageRecord(id);
    record.details = values;
    const int number = GetImageNumber(id);
    // One notice per extra field stored, as its single-value store gives, then one for all.
    for (size_t i = 0; i < written.size(); ++i)
        FireEvent(ImageChangedEvent(id, number, false));
    FireEvent(ImageChangedEvent(id, number, false));
}

void CTheDocumentSQL::SetImageExtras(const ObjectID& id, const Details& extras)
{
    LoadImageRecord(id);
    sql::Server& server = Server();
    const int count = extras.fields.GetCount();
    // One placeholder per kept name: the server takes at most 65535 in a statement.
    if (count > 65000)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "DocumentImagesSQL", __LINE__);
    server.BeginTransaction();
    try
    {
        auto upsert = m_statements->Prepare(
            QByteArray("INSERT INTO ImageExtras (ImageID,FieldName,") + kValueColumns +
                ") VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue="
                "VALUES(IntegerValue),FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),"
                "BlobValue=VALUES(BlobValue)",
            7);
        for (int i = 0; i < count; ++i)
        {
            const DetailsField& field = extras.fields.GetAt(i);
            const VARIANT& value = extras.values.GetValue(field.key);
            upsert->ClearParams();
            upsert->SetParam(0, sql::Value(id.Text()));
            upsert->SetParam(1, sql::Value(field.name));
            if (value.vt != VT_EMPTY)
                upsert->SetParam(2 + ExtraValueSlot(field.type), sql::Value(value));
            upsert->Execute();
        }
        QByteArray text = "DELETE FROM ImageExtras WHERE ImageID=? AND FieldName IS NOT NULL";
        for (int i = 0; i < count; ++i)
            text += " AND FieldName!=?";
        auto remove = server.Prepare(text, count + 1);
        remove->SetParam(0, sql::Value(id.Text()));
        for (int i = 0; i < count; ++i)
            remove->SetParam(i + 1, sql::Value(extras.fields.GetAt(i).name));
        remove->Execute();
        server.Commit();
    }
    catch (...)
    {
        RollBackAfterFailure(server);
        throw;
    }
    ImageRecord& record = LoadImageRecord(id);
    record.extraDetails = extras;
    FireEvent(ImageChangedEvent(id, GetImageNumber(id), false));
}
