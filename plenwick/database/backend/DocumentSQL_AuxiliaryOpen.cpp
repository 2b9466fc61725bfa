// Opening and creating a job's auxiliary store: the server's store, or an SQLite file
// (opened read-only at the open, made new for a new job). Size lists and blobs are elsewhere.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/Sqlite.h"
#include "shared/foundation/PathFunctions.h"

#include <QFile>

bool CTheDocumentSQL::OpenAuxiliaryStore(const QString& name, const QString& path)
{
    if (!name.isEmpty() && !sql::Sqlite::Open(path, true))
        return false;
    m_auxiliaryName = name;
    m_auxiliaryPath = name.isEmpty() ? QString() : path;
    m_hasAuxiliary = true;
    return true;
}

bool CTheDocumentSQL::CreateAuxiliaryStore(const QString& name, const QString& path, int32_t)
{
    if (!name.isEmpty())
    {
        if (!CreateDirectoryPath(FolderOf(path)))
            return false;
        QFile::remove(path);
        if (!sql::Sqlite::Create(path))
            return false;
    }
    m_auxiliaryName = name;
    m_auxiliaryPath = name.isEmpty() ? QString() : path;
    m_hasAuxiliary = true;
    return true;
}
