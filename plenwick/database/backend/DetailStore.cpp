// DetailStore: the column-field versus extra-row storage of one object kind's detail values, and
// its tags.
#include "plenwick/database/backend/DetailStore.h"

#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "platform/com/VariantCompare.h"

#include "platform/com/Bstr.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/StatementCache.h"
#include "plenwick/details/values/DetailValues.h"
#include "shared/foundation/MyException.h"

#include <cstring>

namespace
{
// A value as a statement binds it; a VARIANT type the database cannot take is refused before
// anything is written for it.
sql::Value BoundValue(const VARIANT& value)
{
    try
    {
        return sql::Value(value);
    }
    catch (int32_t)
    {
        throw CMyException(E_INVALIDARG, QByteArray("A detail value of VARIANT type ") +
                                             QByteArray::number(value.vt) + " cannot be stored");
    }
}

// The value as the field's column takes it: a date field's value converted to a date first.
sql::Value FieldValue(const DetailsField& field, const VARIANT& value)
{
    // An empty value skips the conversion, so a cleared date is bound as empty instead of being
    // turned into some date.
    if (field.type != DetailFieldDate || value.vt == VT_EMPTY)
        return BoundValue(value);
    Variant converted;
    ConvertToFieldType(value, DetailFieldDate, converted);
    return BoundValue(converted);
}

QByteArray Text(const char* a, const char* b = "", const char* c = "", const char* d = "", const char* e = "")
{
    return QByteArray(a) + b + c + d + e;
}
} // namespace

// The slot is an offset from TextValue, to which the callers add the position of that parameter in
// their own statement. Types not listed go into the text column; no type gives a slot for
// BlobValue.
int ExtraValueSlot(int32_t fieldType)
{
    switch (fieldType)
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

// Meant for a catch block that rethrows afterwards: an error of the rollback itself is only
// logged, so the caller's `throw;` still passes on the first error.
void RollBackAfterFailure(sql::Server& server)
{
    try
    {
        server.Rollback();
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "the rollback after a failed write failed too");
    }
}

// With prefix "," and suffix "=?" the fields A and B give ",A=?,B=?", the names quoted. The
// leading comma lets the list follow the id column directly, and a split without column fields
// adds nothing.
QByteArray DetailStore::ColumnList(const sql::Server& server, const DetailColumns& split,
                                   const QByteArray& prefix, const QByteArray& suffix)
{
    QByteArray list;
    for (int i = 0; i < split.GetCount(); ++i)
        list += prefix + server.QuoteIdentifier(split.GetField(i).name) + suffix;
    return list;
}

// Result column `first + i` is taken for field i, so the SELECT must have listed its columns from
// the same split, as ColumnList does. A NULL leaves the field without an entry in `values`.
void DetailStore::ReadColumns(sql::Result& result, int first, const DetailColumns& split,
                              DetailsValues& values)
{
    sql::Value value;
    for (int i = 0; i < split.GetCount(); ++i)
        if (result.Get(first + i, &value) && !value.IsNull())
            values.SetValue(split.GetField(i).key, value.ToVariant());
}

void DetailStore::ReadExtras(StatementCache& statements, const sql::Value& id, const DetailsFields& fields,
                             DetailsValues& values) const
{
    auto select =
        statements.Prepare(Text("SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue "
                                "FROM ",
                                m_tables.extras, " WHERE ", m_tables.id, "=?"),
                           1);
    select->SetParam(0, id);
    auto result = select->Execute();
    sql::Value value;
    while (result->Next())
    {
        result->Get(0, &value);
        const QString key = value.ToString();
        // Scope 0 marks a field that has its own column in the details table.
        if (!fields.HasFieldKey(key) || fields.GetFieldByKey(key).scope == 0)
            continue; // a row of a field that is gone (or now a column) stays unread
        for (int column = 1; column <= 5; ++column)
            if (result->Get(column, &value) && !value.IsNull())
            {
                values.SetValue(key, value.ToVariant());
                break;
            }
    }
}

// Only for a kind that has a tags table, since its name goes straight into the statement.
TextSet DetailStore::ReadTags(StatementCache& statements, const sql::Value& id) const
{
    auto select =
        statements.Prepare(Text("SELECT Tag FROM ", m_tables.tags, " WHERE ", m_tables.id, "=?"), 1);
    select->SetParam(0, id);
    auto result = select->Execute();
    TextSet tags;
    sql::Value value;
    while (result->Next())
    {
        result->Get(0, &value);
        tags.insert(value.ToString());
    }
    return tags;
}

// Runs no transaction of its own, so WriteAll can call it inside one. Both paths insert or update
// in one statement, which relies on a unique key: the object's id in the details table, the id
// with FieldID in the extras table.
void DetailStore::WriteValue(StatementCache& statements, const sql::Value& id, const DetailsField& field,
                             const VARIANT& value)
{
    sql::Server& server = statements.GetServer();
    if (field.scope == 0)
    {
        // Bound before the statement is fetched, so a value that cannot be converted or stored
        // throws with nothing written.
        const sql::Value bound = FieldValue(field, value);
        const QByteArray quoted = server.QuoteIdentifier(field.name);
        const QByteArray text = Text("INSERT INTO ", m_tables.details, " SET ", m_tables.id, "=?,") + quoted +
                                "=? ON DUPLICATE KEY UPDATE " + quoted + "=VALUES(" + quoted + ")";
        sql::PreparedStmt& statement = m_fieldColumns[field.key].Get(server, text, 2);
        statement.SetParam(0, id);
        statement.SetParam(1, bound);
        statement.Execute();
        return;
    }
    // An extra field without a value has no row at all, so the row is deleted rather than filled
    // with NULLs.
    if (value.vt == VT_EMPTY)
    {
        auto remove = statements.Prepare(
            Text("DELETE FROM ", m_tables.extras, " WHERE ", m_tables.id, "=? AND FieldID=?"), 2);
        remove->SetParam(0, id);
        remove->SetParam(1, sql::Value(field.key));
        remove->Execute();
        return;
    }
    const sql::Value bound = FieldValue(field, value);
    // The seven parameters are the id, the field key and the five value columns. All five are
    // updated on a duplicate key, so when a field's type has changed, the column that held the old
    // value does not keep it.
    auto upsert = statements.Prepare(
        Text("INSERT INTO ", m_tables.extras, " (", m_tables.id,
             ",FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) ON DUPLICATE KEY "
             "UPDATE "
             "TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),FloatValue=VALUES(FloatValue),"
             "DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)"),
        7);
    // The statement is shared: the value columns another field's type chose are cleared.
    upsert->ClearParams();
    upsert->SetParam(0, id);
    upsert->SetParam(1, sql::Value(field.key));
    // Parameters 0 and 1 are the id and the key, so TextValue is parameter 2. A date has slot 3
    // and goes to parameter 5, DateValue.
    upsert->SetParam(2 + ExtraValueSlot(field.type), bound);
    upsert->Execute();
}

// `held` should be what the database has now, since an extra value equal to it is not written. The
// column fields are written without that comparison. The answer is returned only after the commit,
// so a caller can update its cache from it.
std::vector<QString> DetailStore::WriteAll(StatementCache& statements, const sql::Value& id,
                                           const DetailsFields& fields, const DetailsValues& held,
                                           const DetailsValues& values)
{
    const DetailColumns split(fields, values, true);
    sql::Server& server = statements.GetServer();
    std::vector<QString> written;
    // Without extra fields there is at most one statement, which needs no transaction around it.
    const bool transaction = split.GetExtraCount() > 0;
    if (transaction)
        server.BeginTransaction();
    try
    {
        // Without column fields the UPDATE list would be empty and the statement not valid SQL.
        if (split.GetCount() > 0)
        {
            // Every value is converted before the statement is built, so a refused one stops the
            // write before any column is sent.
            std::vector<sql::Value> bound;
            for (int i = 0; i < split.GetCount(); ++i)
                bound.push_back(FieldValue(split.GetField(i), split.GetValue(i)));
            QByteArray updates;
            for (int i = 0; i < split.GetCount(); ++i)
            {
                const QByteArray quoted = server.QuoteIdentifier(split.GetField(i).name);
                updates += (i ? "," : "") + quoted + "=VALUES(" + quoted + ")";
            }
            const QByteArray text = Text("INSERT INTO ", m_tables.details, " SET ", m_tables.id, "=?") +
                                    ColumnList(server, split, ",", "=?") + " ON DUPLICATE KEY UPDATE " +
                                    updates;
            // For fields A and B the text sets the id, A and B, then updates A and B from VALUES,
            // so it takes 3 parameters: the id at 0 and field i at i + 1.
            sql::PreparedStmt& statement = m_allColumns.Get(server, text, split.GetCount() + 1);
            statement.SetParam(0, id);
            for (int i = 0; i < split.GetCount(); ++i)
                statement.SetParam(i + 1, bound[size_t(i)]);
            statement.Execute();
        }
        for (int i = 0; i < split.GetExtraCount(); ++i)
        {
            const DetailsField& field = split.GetExtraField(i);
            const VARIANT& value = split.GetExtraValue(i);
            if (SameVariantValue(held.GetValue(field.key), value))
                continue;
            WriteValue(statements, id, field, value);
            written.push_back(field.key);
        }
        if (transaction)
            server.Commit();
    }
    catch (...)
    {
        // Rolls back only what was begun here; a lone column statement has nothing to undo.
        if (transaction)
            RollBackAfterFailure(server);
        throw;
    }
    return written;
}

// Each row takes its id from LAST_INSERT_ID(), so no statement that generates another
// auto-increment id may run between the object's own insert and the last row written here. The
// caller owns the transaction and rolls it back on failure.
void DetailStore::InsertNew(StatementCache& statements, const DetailColumns& split)
{
    sql::Server& server = statements.GetServer();
    if (split.GetCount() > 0)
    {
        QByteArray text = Text("INSERT INTO ", m_tables.details, " (", m_tables.id) +
                          ColumnList(server, split, ",", "") + ") VALUES (LAST_INSERT_ID()";
        for (int i = 0; i < split.GetCount(); ++i)
            text += ",?";
        text += ")";
        // Prepared for this call and not held, since its text depends on which fields the split
        // has. The id is not a parameter, so field i is bound at i.
        auto insert = server.Prepare(text, split.GetCount());
        for (int i = 0; i < split.GetCount(); ++i)
            insert->SetParam(i, FieldValue(split.GetField(i), split.GetValue(i)));
        insert->Execute();
    }
    if (split.GetExtraCount() == 0)
        return;
    auto extras = statements.Prepare(Text("INSERT INTO ", m_tables.extras, " (", m_tables.id,
                                          ",FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) "
                                          "VALUES (LAST_INSERT_ID(),?:6)"),
                                     6);
    for (int i = 0; i < split.GetExtraCount(); ++i)
    {
        const DetailsField& field = split.GetExtraField(i);
        const VARIANT& value = split.GetExtraValue(i);
        if (value.vt == VT_EMPTY)
            continue;
        // The same statement serves every row, so the value column chosen by the row before must
        // be cleared.
        extras->ClearParams();
        extras->SetParam(0, sql::Value(field.key));
        // One less than in WriteValue, because the id is not bound: a real number has slot 2 and
        // goes to parameter 3, FloatValue.
        extras->SetParam(1 + ExtraValueSlot(field.type), FieldValue(field, value));
        extras->Execute();
    }
}

// The tags to keep are inserted first and the others deleted after, so a tag that stays keeps its
// row. The transaction hides the state in between from other connections and undoes both steps on
// failure.
void DetailStore::ReplaceTags(StatementCache& statements, const sql::Value& id, const TextSet& tags)
{
    sql::Server& server = statements.GetServer();
    server.BeginTransaction();
    try
    {
        // An empty set needs its own statement, because NOT IN with an empty list is not valid
        // SQL.
        if (tags.empty())
        {
            auto remove =
                statements.Prepare(Text("DELETE FROM ", m_tables.tags, " WHERE ", m_tables.id, "=?"), 1);
            remove->SetParam(0, id);
            remove->Execute();
        }
        else
        {
            auto insert =
                statements.Prepare(Text("INSERT INTO ", m_tables.tags, " (", m_tables.id,
                                        ",Tag) VALUES (?,?) ON DUPLICATE KEY UPDATE Tag=VALUES(Tag)"),
                                   2);
            for (const QString& tag : tags)
            {
                insert->SetParam(0, id);
                insert->SetParam(1, sql::Value::KeepEmpty(tag)); // an empty tag is a tag
                insert->Execute();
            }
            // The other tags go in one statement that binds every tag kept.
            const QByteArray count = QByteArray::number(qulonglong(tags.size()));
            // Three tags give "?:3" and 4 parameters, the id first. Each number of tags makes a
            // different statement text.
            auto remove = statements.Prepare(
                Text("DELETE FROM ", m_tables.tags, " WHERE ", m_tables.id, "=? AND Tag NOT IN (?:") + count +
                    ")",
                int(tags.size()) + 1);
            int index = 0;
            remove->SetParam(index++, id);
            // Bound the same way as in the insert. A NULL in the list would keep NOT IN from ever
            // being true, and no old tag would be deleted.
            for (const QString& tag : tags)
                remove->SetParam(index++, sql::Value::KeepEmpty(tag));
            remove->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        RollBackAfterFailure(server);
        throw;
    }
}

// The table names stay, so the store can be used again at once; the next write builds its
// statements anew.
void DetailStore::Reset()
{
    m_allColumns.Reset();
    m_fieldColumns.clear();
}
