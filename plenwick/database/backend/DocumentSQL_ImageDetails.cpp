// CTheDocumentSQL: the detail values of images (column fields in ImageDetails, extra fields in
// ImageExtras rows by field id) and their named extras (ImageExtras rows by name).
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/MyException.h"

namespace
{
const char kValueColumns[] = "TextValue,IntegerValue,FloatValue,DateValue,BlobValue";

// Which of TextValue, IntegerValue, FloatValue and DateValue (0 to 3) a field's value goes into.
int ValueSlot(int32_t type)
{
    switch (type)
    {
    case DetailFieldInteger:
    case DetailFieldYesNo:
        return 1;
    case DetailFieldReal:
        return 2;
    case DetailFieldDate:
        return 3;
    default:
        return 0;
    }
}

// A column field's value as its column takes it: a date field's value converted to a date.
sql::Value ColumnValue(const DetailsField& field, const VARIANT& value)
{
    if (field.type != DetailFieldDate)
        return sql::Value(value);
    Variant converted;
    ConvertToFieldType(value, DetailFieldDate, converted);
    return sql::Value(static_cast<const VARIANT&>(converted));
}

// Equal kind and value, as the cache compares before storing.
bool SameValue(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    switch (a.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_I2:
    case VT_BOOL:
        return a.iVal == b.iVal;
    case VT_I4:
        return a.lVal == b.lVal;
    case VT_R8:
    case VT_DATE:
        return a.dblVal == b.dblVal;
    case VT_CY:
        return a.cyVal.int64 == b.cyVal.int64;
    case VT_BSTR:
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(a.bstrVal ? a.bstrVal : u"")) ==
               QString::fromUtf16(reinterpret_cast<const char16_t*>(b.bstrVal ? b.bstrVal : u""));
    default:
        return VariantToText(a) == VariantToText(b);
    }
}

void RollBackQuietly(sql::Server& server)
{
    try
    {
        server.Rollback();
    }
    catch (...)
    {
    }
}
} // namespace

void CTheDocumentSQL::SetImageDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value)
{
    ImageRecord& record = LoadImageRecord(id);
    if (SameValue(record.details.GetValue(fieldKey), value))
        return;
    const DetailsFields& fields = GetDetailsSetup().imageFields;
    if (!fields.HasFieldKey(fieldKey))
        return;
    const DetailsField& field = fields.GetFieldByKey(fieldKey);
    if (field.scope != 0)
    {
        if (value.vt == VT_EMPTY)
        {
            auto remove = m_statements->Prepare("DELETE FROM ImageExtras WHERE ImageID=? AND FieldID=?", 2);
            remove->SetParam(0, sql::Value(id.Text()));
            remove->SetParam(1, sql::Value(field.key));
            remove->Execute();
        }
        else
        {
            auto upsert = m_statements->Prepare(
                QByteArray("INSERT INTO ImageExtras (ImageID,FieldID,") + kValueColumns +
                    ") VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue="
                    "VALUES(IntegerValue),FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),"
                    "BlobValue=VALUES(BlobValue)",
                7);
            upsert->ClearParams(); // the value columns of another type stay NULL
            upsert->SetParam(0, sql::Value(id.Text()));
            upsert->SetParam(1, sql::Value(field.key));
            upsert->SetParam(2 + ValueSlot(field.type), sql::Value(value));
            upsert->Execute();
        }
    }
    else
    {
        sql::Server& server = Server();
        const QByteArray q = server.QuoteIdentifier(field.name);
        const QByteArray text = "INSERT INTO ImageDetails SET ImageID=?," + q +
                                "=? ON DUPLICATE KEY UPDATE " + q + "=VALUES(" + q + ")";
        sql::PreparedStmt& statement = m_images.detailStatements[field.key].Get(server, text, 2);
        statement.SetParam(0, sql::Value(id.Text()));
        statement.SetParam(1, ColumnValue(field, value));
        statement.Execute();
    }
    LoadImageRecord(id).details.SetValue(fieldKey, value);
    FireEvent(ImageChangedEvent(id, GetImageNumber(id), false));
}

void CTheDocumentSQL::SetImageDetails(const ObjectID& id, const DetailsValues& values)
{
    LoadImageRecord(id);
    const DetailColumns split(GetDetailsSetup().imageFields, values, true);
    sql::Server& server = Server();
    const bool transaction = split.GetExtraCount() > 0;
    if (transaction)
        server.BeginTransaction();
    try
    {
        if (split.GetCount() > 0)
        {
            QByteArray text = "INSERT INTO ImageDetails SET ImageID=?";
            QByteArray updates;
            for (int i = 0; i < split.GetCount(); ++i)
            {
                const QByteArray q = server.QuoteIdentifier(split.GetField(i).name);
                text += "," + q + "=?";
                updates += (i ? "," : "") + q + "=VALUES(" + q + ")";
            }
            sql::PreparedStmt& statement = m_images.detailsStatement.Get(
                server, text + " ON DUPLICATE KEY UPDATE " + updates, split.GetCount() + 1);
            statement.SetParam(0, sql::Value(id.Text()));
            for (int i = 0; i < split.GetCount(); ++i)
            {
                const VARIANT& value = split.GetValue(i);
                if (value.vt == VT_EMPTY)
                    statement.SetParam(i + 1);
                else
                    statement.SetParam(i + 1, ColumnValue(split.GetField(i), value));
            }
            statement.Execute();
        }
        for (int i = 0; i < split.GetExtraCount(); ++i)
            SetImageDetail(id, split.GetExtraField(i).key, split.GetExtraValue(i));
        if (transaction)
            server.Commit();
    }
    catch (...)
    {
        if (transaction)
            RollBackQuietly(server);
        // What the extras stored before the failure is gone again: the record is read afresh.
        m_images.records.erase(id);
        throw;
    }
    LoadImageRecord(id).details = values;
    FireEvent(ImageChangedEvent(id, GetImageNumber(id), false));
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
                upsert->SetParam(2 + ValueSlot(field.type), sql::Value(value));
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
        RollBackQuietly(server);
        throw;
    }
    ImageRecord& record = LoadImageRecord(id);
    record.extraDetails = extras;
    FireEvent(ImageChangedEvent(id, GetImageNumber(id), false));
}
