// Opening a job's auxiliary store at the job's open: the server's store, or an SQLite file
// that must open read-only. The store's size lists and its blobs are read by their own code.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/Sqlite.h"

bool CTheDocumentSQL::OpenAuxiliaryStore(const QString& name, const QString& path)
{
    if (!name.isEmpty() && !sql::Sqlite::Open(path, true))
        return false;
    m_auxiliaryName = name;
    m_auxiliaryPath = name.isEmpty() ? QString() : path;
    m_hasAuxiliary = true;
    return true;
}
