// Helpers shared by the sources of the database back end.
#pragma once

/// Throws CMyException E_NOTIMPL: "<operation> is not available for database jobs yet".
[[noreturn]] void NotYetInDatabase(const char* operation);

#include "plenwick/document/ObjectID.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace sql
{
class Result;
class Value;
} // namespace sql

/// The id of the row the insert (or upsert with LAST_INSERT_ID(id)) of `result` gave, read
/// inside the unit of work that made it; throws when the server gave none.
ObjectID InsertedId(const sql::Result& result);

/// A text bound as NULL when it is empty.
sql::Value TextOrNull(const QString& text);
/// A picture's bytes bound as a blob; no bytes (a picture that could not be encoded) as NULL.
sql::Value BlobOrNull(const QByteArray& bytes);
/// A yes/no column's value: 1 or 0.
int16_t Flag(bool on);

#include "shared/foundation/Logging.h"

/// The back end's logging category.
PW_LOGGING_CATEGORY(DatabaseBackEndLog, "plenwick.database.backend")
