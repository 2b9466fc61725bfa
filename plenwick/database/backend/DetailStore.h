// DetailStore: where the database back end keeps the detail values and tags of one object kind
// (job, folders, families, ...): a details table with one column per field defined for all jobs,
// an extras table with one row per value of any other field, and a tags table.
#pragma once

#include "plenwick/database/backend/SubjectCaches.h"
#include "plenwick/document/DetailColumns.h"
#include "plenwick/document/DocumentTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class StatementCache;
namespace sql
{
class Result;
class Server;
class Value;
} // namespace sql

/// Which of the value columns TextValue, IntegerValue, FloatValue and DateValue (0 to 3) of an
/// extras table a value of a field of the type goes into.
int ExtraValueSlot(int32_t fieldType);

/// The tables of one kind. `tags` is null for a kind without tags.
struct DetailTables
{
    const char* details; // "FolderDetails"
    const char* extras;  // "FolderExtras"
    const char* tags;    // "FolderTags"
    const char* id;      // "FolderID"
};

/// The statements of one kind and the statements built from its column fields, held until the
/// job's state is reset (rebuilt when the column fields change). Every column name is a field's
/// name from the kind's list and goes through `sql::Server::QuoteIdentifier`, which refuses a
/// name no column can have; every value is bound. Main thread only.
class DetailStore
{
public:
    explicit DetailStore(const DetailTables& tables) : m_tables(tables) {}

    const DetailTables& Tables() const { return m_tables; }

    /// `prefix` + quoted name + `suffix` for each column field of the split, in field order.
    static QByteArray ColumnList(const sql::Server& server, const DetailColumns& split,
                                 const QByteArray& prefix, const QByteArray& suffix);
    /// The non-NULL columns `first` .. of the current row as the values of the split's column
    /// fields.
    static void ReadColumns(sql::Result& result, int first, const DetailColumns& split,
                            DetailsValues& values);
    /// The extras rows of one object: the first non-NULL value column of each row whose FieldID
    /// is the key of a field of `fields` that is not a column field.
    void ReadExtras(StatementCache& statements, const sql::Value& id, const DetailsFields& fields,
                    DetailsValues& values) const;
    /// The tags of one object.
    TextSet ReadTags(StatementCache& statements, const sql::Value& id) const;

    /// Stores one value: the field's column (NULL for an empty value), or its extras row (deleted
    /// for an empty value). The caller's cache is not touched.
    void WriteValue(StatementCache& statements, const sql::Value& id, const DetailsField& field,
                    const VARIANT& value);
    /// Stores every value of `values` for the fields of `fields` in one transaction (when there
    /// are extra fields): the column fields in one statement (a missing value gives NULL), then
    /// each extra field whose value differs from `held`. Answers the keys of the extra fields
    /// written, in field order. A failure rolls back and propagates.
    std::vector<QString> WriteAll(StatementCache& statements, const sql::Value& id,
                                  const DetailsFields& fields, const DetailsValues& held,
                                  const DetailsValues& values);
    /// The values of an object whose row was inserted just before in the same transaction
    /// (LAST_INSERT_ID() is its id): only the fields the split holds.
    void InsertNew(StatementCache& statements, const DetailColumns& split);
    /// Replaces the tags of one object in one transaction; a failure rolls back and propagates.
    void ReplaceTags(StatementCache& statements, const sql::Value& id, const TextSet& tags);

    /// Drops the held statements.
    void Reset();

private:
    DetailTables m_tables;
    HeldStatement m_allColumns;                      // every column value of one object
    std::map<QString, HeldStatement> m_fieldColumns; // one column value, by field key
};

/// Rolls back without hiding the error that made the caller give up.
void RollBackAfterFailure(sql::Server& server);
