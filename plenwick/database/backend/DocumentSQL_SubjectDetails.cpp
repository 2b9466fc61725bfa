// CTheDocumentSQL: the detail values of subjects in SubjectDetails (column-stored fields) and
// SubjectExtras (row-stored fields): one value, all values, and those of a new subject.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/backend/DetailStore.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/DocumentEvents.h"

namespace
{
// The value as the field's column takes it: a date field's value converted to a date.
sql::Value ColumnValue(const DetailsField& field, const VARIANT& value)
{
    // Only date fields are converted here; the value of a field of another type goes to the column
    // with the variant type it came with.
    if (field.type != DetailFieldDate)
        return sql::Value(value);
    Variant converted;
    ConvertToFieldType(value, DetailFieldDate, converted);
    return sql::Value(static_cast<const VARIANT&>(converted));
}

// A text made only of tabs, line feeds, carriage returns and spaces (or none at all).
bool IsBlankText(const VARIANT& value)
{
    // Call this only after IsText has said yes, as the variant's union is read as a string here
    // without a check. A null string counts as blank, whether held directly or by reference.
    const BSTR text =
        value.vt == (VT_BSTR | VT_BYREF) ? (value.pbstrVal ? *value.pbstrVal : nullptr) : value.bstrVal;
    if (!text)
        return true;
    for (const OLECHAR* c = text; *c; ++c)
        if (*c != u'\t' && *c != u'\n' && *c != u'\r' && *c != u' ')
            return false;
    return true;
}

bool IsText(const VARIANT& value)
{
    return value.vt == VT_BSTR || value.vt == (VT_BSTR | VT_BYREF);
}

// Each field gives prefix, quoted name, suffix. For fields A and B, "," and "=?" give ",A=?,B=?"
// with the names quoted. The leading comma lets the list follow SubjectID directly and an empty
// split add nothing.
QByteArray QuotedColumnList(const sql::Server& server, const DetailColumns& split, const char* prefix,
                            const char* suffix)
{
    QByteArray list;
    for (int i = 0; i < split.GetCount(); ++i)
        list += prefix + server.QuoteIdentifier(split.GetField(i).name) + suffix;
    return list;
}
} // namespace

// Must run directly after the insert of the Subjects row and on the same connection, because
// LAST_INSERT_ID() supplies the SubjectID. Another insert that generates an id in between would
// attach the details to the wrong subject.
void CTheDocumentSQL::InsertSubjectDetails(const DetailColumns& split)
{
    sql::Server& server = Server();
    if (split.GetCount() > 0)
    {
        // With two columns A and B the text becomes "(SubjectID,A,B) VALUES
        // (LAST_INSERT_ID(),?,?)", so parameter i belongs to field i and the subject needs none.
        QByteArray text = "INSERT INTO SubjectDetails (SubjectID" + QuotedColumnList(server, split, ",", "") +
                          ") VALUES (LAST_INSERT_ID()";
        for (int i = 0; i < split.GetCount(); ++i)
            text += ",?";
        text += ")";
        auto insert = server.Prepare(text, split.GetCount());
        for (int i = 0; i < split.GetCount(); ++i)
            insert->SetParam(i, ColumnValue(split.GetField(i), split.GetValue(i)));
        insert->Execute();
    }
    if (split.GetExtraCount() == 0)
        return;
    // One statement serves all rows of the loop. Parameter 0 is the field key and 1 to 5 are the
    // value columns in the order listed.
    auto extras = m_statements->Prepare("INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue,IntegerValue,"
                                        "FloatValue,DateValue,BlobValue) VALUES (LAST_INSERT_ID(),?:6)",
                                        6);
    for (int i = 0; i < split.GetExtraCount(); ++i)
    {
        const DetailsField& field = split.GetExtraField(i);
        const VARIANT& value = split.GetExtraValue(i);
        // Empty, null and blank text values get no row, so a new subject starts with rows only for
        // fields that hold something.
        if (value.vt == VT_EMPTY || value.vt == VT_NULL || (IsText(value) && IsBlankText(value)))
            continue;
        // Each row fills just one of the five value columns. Without the clearing, a text bound
        // for one field would be stored again in the row of a following integer field.
        extras->ClearParams();
        extras->SetParam(0, sql::Value(field.key));
        extras->SetParam(1 + ExtraValueSlot(field.type), ColumnValue(field, value));
        extras->Execute();
    }
}

// A field with a nonzero scope is a row of SubjectExtras; one with scope 0 is a column of
// SubjectDetails. This writes the database only: the cached record and the events are left to the
// callers.
void CTheDocumentSQL::WriteSubjectDetail(const ObjectID& subject, const DetailsField& field,
                                         const VARIANT& value)
{
    if (field.scope != 0)
    {
        // Only VT_EMPTY deletes the row. Every other value, VT_NULL and blank text included, goes
        // to the insert below.
        if (value.vt == VT_EMPTY)
        {
            auto remove =
                m_statements->Prepare("DELETE FROM SubjectExtras WHERE SubjectID=? AND FieldID=?", 2);
            remove->SetParam(0, sql::Value(subject.Text()));
            remove->SetParam(1, sql::Value(field.key));
            remove->Execute();
            return;
        }
        // The update part names all five value columns, not just the one in use, so a value stored
        // earlier in another column does not remain beside the new one.
        auto upsert = m_statements->Prepare(
            "INSERT INTO SubjectExtras "
            "(SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) "
            "VALUES (?:7) ON DUPLICATE KEY UPDATE "
            "TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),"
            "FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)",
            7);
        upsert->ClearParams();
        upsert->SetParam(0, sql::Value(subject.Text()));
        upsert->SetParam(1, sql::Value(field.key));
        // The value columns start at parameter 2 here, after subject and field key, and not at 1
        // as in InsertSubjectDetails.
        upsert->SetParam(2 + ExtraValueSlot(field.type), ColumnValue(field, value));
        upsert->Execute();
        return;
    }
    sql::Server& server = Server();
    const QByteArray quoted = server.QuoteIdentifier(field.name);
    // The row of SubjectDetails may not exist yet, so this inserts it or, if it does, changes this
    // one column and leaves the others alone.
    const QByteArray text = "INSERT INTO SubjectDetails SET SubjectID=?," + quoted +
                            "=? ON DUPLICATE KEY UPDATE " + quoted + "=VALUES(" + quoted + ")";
    // Statements are kept by field key because the column name is part of the text.
    sql::PreparedStmt& statement = m_subjects.fieldStatements[field.key].Get(server, text, 2);
    statement.SetParam(0, sql::Value(subject.Text()));
    statement.SetParam(1, ColumnValue(field, value));
    statement.Execute();
}

// Needs at least one column: with none, the text would end after "UPDATE" and be invalid SQL.
// SetSubjectDetails checks the count before it calls.
void CTheDocumentSQL::WriteSubjectColumns(const ObjectID& subject, const DetailColumns& split)
{
    sql::Server& server = Server();
    const QByteArray text = "INSERT INTO SubjectDetails SET SubjectID=?" +
                            QuotedColumnList(server, split, ",", "=?") + " ON DUPLICATE KEY UPDATE ";
    QByteArray updates;
    for (int i = 0; i < split.GetCount(); ++i)
    {
        const QByteArray quoted = server.QuoteIdentifier(split.GetField(i).name);
        updates += (i ? "," : "") + quoted + "=VALUES(" + quoted + ")";
    }
    // VALUES(column) reuses the value given for the insert, so each is bound once: two columns
    // take three parameters, the subject at 0 and the values at 1 and 2.
    sql::PreparedStmt& statement =
        m_subjects.detailsStatement.Get(server, text + updates, split.GetCount() + 1);
    statement.SetParam(0, sql::Value(subject.Text()));
    for (int i = 0; i < split.GetCount(); ++i)
        statement.SetParam(i + 1, ColumnValue(split.GetField(i), split.GetValue(i)));
    statement.Execute();
}

void CTheDocumentSQL::SetSubjectDetail(const ObjectID& subject, const QString& fieldKey, const VARIANT& value)
{
    // An unknown field key is ignored without a write or an event.
    const DetailsFields& fields = GetDetailsSetup().subjectFields;
    if (!fields.HasFieldKey(fieldKey))
        return;
    WriteSubjectDetail(subject, fields.GetFieldByKey(fieldKey), value);
    // Makes sure that the subject's record is in the cache, which is why the result of find is
    // used without a test below.
    LoadSubject(subject);
    m_subjects.records.find(subject)->second.details.SetValue(fieldKey, value);
    // Has to follow the change of the record, as it reads the subject's unique ID again from the
    // cached details.
    InvalidateSubjectNameKey(subject);
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}

// Every value is written inside one transaction (when there are row-stored fields); the cache
// takes the new values and the events are fired only after the commit, so that a rolled-back
// store leaves neither the cache nor the listeners ahead of the database.
void CTheDocumentSQL::SetSubjectDetails(const ObjectID& subject, const DetailsValues& values)
{
    const DetailColumns split = SplitSubjectColumns(values, true);
    sql::Server& server = Server();
    // The column-stored fields go out in one statement, which succeeds or fails as a whole;
    // row-stored fields take a statement each and need the transaction to hold them together.
    const bool transaction = split.GetExtraCount() > 0;
    if (transaction)
        server.BeginTransaction();
    try
    {
        if (split.GetCount() > 0)
            WriteSubjectColumns(subject, split);
        for (int i = 0; i < split.GetExtraCount(); ++i)
            WriteSubjectDetail(subject, split.GetExtraField(i), split.GetExtraValue(i));
        if (transaction)
            server.Commit();
    }
    catch (...)
    {
        if (transaction)
        {
            // An exception from the rollback is logged and goes no further, so that the caller
            // gets the one that made the write fail.
            try
            {
                server.Rollback();
            }
            catch (...)
            {
                LogSwallowedException(DatabaseBackEndLog(),
                                      "the rollback after a failed detail write failed too");
            }
        }
        throw;
    }
    LoadSubject(subject);
    // The whole set is replaced, not merged: a field absent from the given values is absent from
    // the cached record afterwards.
    m_subjects.records.find(subject)->second.details = values;
    InvalidateSubjectNameKey(subject);
    // One notice per row-stored field, as its single-value store gives, then one for the whole.
    for (int i = 0; i < split.GetExtraCount(); ++i)
    {
        FireEvent(ChangeItemEvent(subject));
        FireEvent(ItemEvent());
    }
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}
