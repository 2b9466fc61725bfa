// Blob columns of pictures in the job database and its auxiliary store.
#pragma once

#include <QByteArray>

namespace sql
{
class Value;
}

/// The bytes as a blob parameter; NULL for no bytes.
sql::Value BlobValue(const QByteArray& bytes);
/// The bytes of a blob column; empty for NULL.
QByteArray BlobBytes(const sql::Value& column);
