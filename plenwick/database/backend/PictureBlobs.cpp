// Blob columns of pictures.
#include "plenwick/database/backend/PictureBlobs.h"

#include "plenwick/database/SqlValue.h"

sql::Value BlobValue(const QByteArray& bytes)
{
    sql::Value value;
    if (!bytes.isEmpty())
        value.SetBytes(bytes);
    return value;
}

QByteArray BlobBytes(const sql::Value& column)
{
    if (column.IsNull())
        return {};
    if (column.GetType() == sql::Value::Binary)
        return column.GetBytes();
    return QByteArray::fromStdString(column.ToStdString());
}
